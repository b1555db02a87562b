// Screens that do nothing, for the tests that run the real application where only what it sends
// and stores counts: the board, the system bar, a main view that drops its message boxes, and
// the game window holding a view.
#pragma once
#include <cstdint>
#include <string>

#include "app/core/board_services.h"

namespace quiet {

class Board : public GameBoardServices {
public:
    void OnInitDone() override {}
    void ClearTable() override {}
    void HideTableControls() override {}
};

class Bar : public SystemBarServices {
public:
    void OnInitDone() override {}
    void NavigateAdvert() override {}
    void RefreshMatchList() override {}
};

class View : public MainViewServices {
public:
    GameBoardServices* GetGameBoard() override { return &board; }
    SystemBarServices* GetSystemBar() override { return &bar; }
    void OnInitDone() override {}
    void ShowMessageBox(const Markup&, const BoxAction&, const BoxAction&, int, int, const char*) override {}
    void ShowCloseNotice(const Markup&, int, int, const char*) override {}
    Board board;
    Bar bar;
};

template <class ViewT = View>
class Frame : public GameFrameServices {
public:
    uint32_t GetWindowId() override { return 0; }
    MainViewServices* GetMainView() override { return &view; }
    void StartPulse() override {}
    void PostClose() override {}
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    ViewT view;
};

}  // namespace quiet
