#include "mainview/exit_decision.h"

bool IsRunningMatch(MainViewHost& host) {
    return host.IsMatchMode() && host.IsMatchStarted() && !host.IsMatchFinished();
}

ExitDecision DecideTableExit(MainViewHost& host) {
    ExitDecision d;
    // Without a connection nobody can object: close.
    if (!host.IsConnected()) {
        d.step = ExitStep::CloseNow;
        return d;
    }
    if (host.IsLookOn()) {
        d.step = ExitStep::LeaveNow;
        return d;
    }
    switch (host.QueryGameRunning()) {
    case RequestOutcome::No:
        d.step = ExitStep::LeaveNow;
        return d;
    case RequestOutcome::Failed:
        // Leaving a running round needs the server's consent; without an answer the user stays.
        d.step = ExitStep::QueryFailed;
        return d;
    case RequestOutcome::Yes:
        break;
    }
    const uint32_t asked = host.GetExitRequestTick();
    const uint32_t elapsed = host.TickCount() - asked;
    if (host.IsGameStarted() && asked != 0 && elapsed < kForceQuitWaitMs) {
        d.step = ExitStep::WaitLine;
        d.waitSeconds = static_cast<int>(30 - elapsed / 1000);
        return d;
    }
    if (host.CanRequestForceQuit()) {
        d.step = ExitStep::ForceQuitBoard;
        return d;
    }
    d.step = host.HasRoomOption4000() ? ExitStep::ContinueBox : ExitStep::WarningBox;
    return d;
}

ExitDecision DecideClose(MainViewHost& host) {
    if (host.IsMatchMode()) {
        if (IsRunningMatch(host)) return ExitDecision{ExitStep::ShowExitBoard, 0};
        if (!host.IsConnected()) return ExitDecision{ExitStep::CloseNow, 0};
        return ExitDecision{ExitStep::LeaveNow, 0};
    }
    return DecideTableExit(host);
}
