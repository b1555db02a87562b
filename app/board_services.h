// What the application needs of the screens it does not build itself: the game board ("MainGame"),
// the main view (the engine's root object) and the system bar ("SubSystem"). The screens implement
// these; the application reaches them through its accessors and keeps no other pointer to them.
// All calls come from the UI thread. Texts are GBK.
#pragma once
#include <cstdint>
#include <string>

// The game board.
class GameBoardServices {
public:
    virtual ~GameBoardServices() = default;
    // The board's part of the end of start-up, called by the main view before the enter request.
    virtual void OnInitDone() = 0;
    // Reset the table, then hide every action control (a lost connection calls both, in this order).
    virtual void ClearTable() = 0;
    virtual void HideTableControls() = 0;
};

// The system bar with its named children.
class SystemBarServices {
public:
    virtual ~SystemBarServices() = default;
    // The bar's part of the end of start-up, called by the main view before the enter request.
    virtual void OnInitDone() = 0;
    // Has "AdvertBar" navigate its web view to the advert page.
    virtual void NavigateAdvert() = 0;
    // Has "MatchListBar" refresh its list (match mode).
    virtual void RefreshMatchList() = 0;
};

// The main view, root of the game window's scene; it owns the board and the system bar.
class MainViewServices {
public:
    virtual ~MainViewServices() = default;
    virtual GameBoardServices* GetGameBoard() = 0;
    virtual SystemBarServices* GetSystemBar() = 0;
    // Calls the init-done hooks of the system bar and the board, then the application's EnterGame.
    virtual void OnInitDone() = 0;
    // The system message box with a countdown (seconds), a style word and a face picture.
    virtual void ShowMessageBox(const std::string& text, uint32_t okEvent, uint32_t cancelEvent, int seconds,
                                int style, int face) = 0;
    // The same kind of box whose buttons close the window (leaving the table first).
    virtual void ShowCloseNotice(const std::string& text, int seconds, int style, int face) = 0;
};

// The game window (frame window) the application creates after connecting.
class GameFrameServices {
public:
    virtual ~GameFrameServices() = default;
    // The window id that network events are relayed to and that the hall is told about.
    virtual uint32_t GetWindowId() = 0;
    // The main view it hosts, or null before the engine runs.
    virtual MainViewServices* GetMainView() = 0;
    // Starts the 60-second pulse after the table was entered.
    virtual void StartPulse() = 0;
    // Asks the window to close (as WM_CLOSE).
    virtual void PostClose() = 0;
    // The wait cursor over the window while a request blocks the UI thread.
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
};
