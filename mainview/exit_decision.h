// What a wish to leave leads to, decided from the visit's state and the server's answers; the main
// view carries the step out.
#pragma once
#include <cstdint>

#include "mainview/main_view_host.h"

enum class ExitStep {
    LeaveNow,       // leave the table and close (the server is asked for its consent)
    CloseNow,       // no connection: close at once
    ShowExitBoard,  // a running match: the exit board
    QueryFailed,    // the running-game query got no answer: tell the user, stay
    WaitLine,       // a force-quit request is pending: the wait line in the chat pane
    ForceQuitBoard,
    ContinueBox,  // the room forbids leaving a running game
    WarningBox,   // leaving costs score and silver: ask
};

struct ExitDecision {
    ExitStep step = ExitStep::LeaveNow;
    int waitSeconds = 0;  // WaitLine: seconds left of the 30
};

constexpr uint32_t kForceQuitWaitMs = 30000;

// The match step of the window's close request; table mode goes on with DecideTableExit.
bool IsRunningMatch(MainViewHost& host);
// The steps of a wish to leave the table. Asks the server (QueryGameRunning) only when connected
// and not looking on.
ExitDecision DecideTableExit(MainViewHost& host);
// Both: the close request of the game window.
ExitDecision DecideClose(MainViewHost& host);
