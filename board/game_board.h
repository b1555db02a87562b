// CGameBoard, the game frame's layer of the game board ("MainGame"): a layout object that
// implements the board interface the application reaches (board_services.h). The main view creates
// the board, names it "MainGame" and adds it to the scene; the engine owns it from then on.
// UI thread only.
#pragma once
#include <cstdint>

#include "app/core/board_services.h"
#include "engine/core/layout_object.h"

class CGameApp;
class CKwzpGameData;
class DeferredMessageQueue;

class CGameBoard : public LayoutObject, public GameBoardServices {
public:
    CGameBoard() = default;
    ~CGameBoard() override = default;

    // ---- LayoutObject and the application's interface ----
    void OnInitDone() override {}
    void ClearTable() override {}
    void HideTableControls() override {}

    // ---- the frame's own operations, in their order ----
    virtual void OnEliminationRound() {}
    virtual void CreateReplayBoard() {}
    virtual void ReservedHook() {}
    virtual void RestoreTable() {}
    virtual void LoadStartWaitLimit() {}
    virtual void StartStartWaitTimer() {}
    virtual void StopStartWaitTimer() {}
    virtual int Request201302() { return 0; }
    virtual int GetDibaoConfig() { return 0; }
    virtual int TakeDibaoEx(int, int) { return 0; }
    virtual int TakeSilverAward(int) { return 0; }
    virtual void OnUiEvent80000063(intptr_t) {}
    virtual void OnUiEvent80000064(intptr_t) {}
    virtual void OnUiEvent80000066(intptr_t) {}
    virtual void OnUiEvent80000067(intptr_t) {}
    virtual void OnUiEvent80000068(intptr_t) {}
    virtual void OnUiEvent80000069(intptr_t) {}
    virtual void OnUiEvent80000070(intptr_t) {}

    // The application's game data (null without an application).
    CKwzpGameData* GetRoundRecord();
    // The application's main view (null before it exists).
    MainViewServices* GetMainView();
    // The main view's deferred message queue: not reachable through the main view's interface yet.
    DeferredMessageQueue* GetMessageQueue() { return nullptr; }

protected:
    SceneEntity* m_replayBoard = nullptr;
    uint64_t m_startWaitAction = 0;
    int32_t m_startWaitSeconds = -1;
};
