// CGameBoard, the game frame's layer of the game board ("MainGame"): a layout object that
// implements the board interface the application reaches (board_services.h). The main view creates
// the board, names it "MainGame" and adds it to the scene; the engine owns it from then on.
// The frame layer keeps the replay board, the start-wait timer (a seated player who does not start
// is asked to leave) and the subsidy and award request wrappers. UI thread only.
// Operations marked "never called in this game" belong to the board's named set of operations
// and stay for that reason; no code of this game reaches them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "app/core/board_services.h"
#include "engine/core/layout_object.h"

class CGameApp;
class CKwzpGameData;
class DeferredMessageQueue;

// Room type bits that the start-wait timer needs, both of them.
constexpr int32_t kStartWaitRoomBits = 0x40 | 0x80;

class CGameBoard : public LayoutObject, public GameBoardServices {
public:
    // The application the board serves, for its whole life (may be null in tests without one).
    explicit CGameBoard(CGameApp* app) : m_app(app) {}
    ~CGameBoard() override = default;

    // ---- LayoutObject and the application's interface ----
    void OnInitDone() override {}
    void ClearTable() override {}
    void HideTableControls() override {}
    // The frame layer's table (the later layers do not pass events on to it).
    uint32_t HandleEvent(const ObjectEvent* ev) override;
    // The application's events to the board go through the board's own handler.
    void OnBoardEvent(uint32_t code, intptr_t p1) override;

    // ---- the frame's own operations, in their order ----
    virtual void OnEliminationRound() {}
    virtual void CreateReplayBoard();
    virtual void ReservedHook() {}  // never called in this game
    virtual void RestoreTable() {}
    virtual void LoadStartWaitLimit();
    virtual void StartStartWaitTimer();  // never called in this game
    virtual void StopStartWaitTimer();
    virtual void RequestStartInRoom();  // never called in this game
    virtual void GetDibaoConfig(int activityId);
    void TakeDibao(int activityId, int destination) override;
    virtual void TakeDibaoEx(int p1, int p2);
    virtual void TakeSilverAward(int amount);
    virtual void OnBoardHook(intptr_t) {}
    virtual void OnUserCharacterChanged(intptr_t) {}
    virtual void OnLotteryStatus(intptr_t) {}
    virtual void OnLotteryUpdate(intptr_t) {}
    virtual void OnLotteryWin(intptr_t) {}
    virtual void OnLotteryBroadcast(intptr_t) {}
    virtual void OnSystemText(intptr_t) {}

    // The replay board, a match replay or a table replay, made and added as the board's child
    // (null: the replay boards are not part of this build).
    virtual SceneEntity* MakeReplayBoard(bool matchReplay) {
        (void)matchReplay;
        return nullptr;
    }
    // The loaded replay file's bytes and the replay's table block (null: none).
    virtual const uint8_t* GetReplayFileData(size_t* size) {
        *size = 0;
        return nullptr;
    }
    virtual const uint8_t* GetReplayTableBlock(size_t* size) {
        *size = 0;
        return nullptr;
    }

    // The application's game data (null without an application).
    CKwzpGameData* GetRoundRecord();  // never called in this game
    // The application's main view (null before it exists).
    MainViewServices* GetMainView();
    // The main view's deferred message queue (null without a main view or a queue).
    DeferredMessageQueue* GetMessageQueue();

    SceneEntity* GetReplayBoard() const { return m_replayBoard; }
    uint64_t GetStartWaitAction() const { return m_startWaitAction; }
    int32_t GetStartWaitSeconds() const { return m_startWaitSeconds; }

protected:
    CGameApp* BoardApp() const { return m_app; }
    bool HasStartWaitRoom();

    SceneEntity* m_replayBoard = nullptr;
    CGameApp* m_app;
    uint64_t m_startWaitAction = 0;
    int32_t m_startWaitSeconds = -1;
};
