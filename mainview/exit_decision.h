// What a wish to leave leads to, decided from the visit's state and the server's answers; the main
// view carries the step out.
#pragma once
#include <cstdint>
#include <vector>

#include "mainview/main_view_host.h"

enum class ExitStep {
    LeaveNow,       // leave the table and close (the server is asked for its consent)
    CloseNow,       // no connection: close at once
    ShowExitBoard,  // a running match: the exit board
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

// The answers to the user's own force-quit request. Every other seated player agreeing is what
// the server waits for before it lets the user leave a running round.
class ExitAgreement {
public:
    // A request was sent: earlier answers no longer count.
    void Open();
    // The server refused the leave after all: the agreement is void.
    void Drop();
    // An answer to requester's request; true when it completes the others' agreement.
    bool OnAnswer(MainViewHost& host, int answerer, int requester, bool agreed);
    bool AllAgreed(MainViewHost& host) const;

private:
    bool m_open = false;
    std::vector<int> m_agreed;  // user ids
};

// The match step of the window's close request; table mode goes on with DecideTableExit.
bool IsRunningMatch(MainViewHost& host);
// The steps of a wish to leave the table. Asks the server (QueryGameRunning) only when connected
// and not looking on. othersAgreed: every other player agreed to the user's force-quit request.
ExitDecision DecideTableExit(MainViewHost& host, bool othersAgreed = false);
// Both: the close request of the game window.
ExitDecision DecideClose(MainViewHost& host, bool othersAgreed = false);
