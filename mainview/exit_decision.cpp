/*
 * Turns a wish to leave into one ExitStep and carries nothing out itself. DecideClose settles
 * match mode alone and hands table mode to DecideTableExit, where the checks run in order and the
 * first one that applies wins. ExitAgreement gathers the answers to a force-quit request
 * separately; the decisions learn of it only through othersAgreed.
 */
#include "mainview/exit_decision.h"

#include <algorithm>

void ExitAgreement::Open() {
    m_open = true;
    m_agreed.clear();
}

void ExitAgreement::Drop() {
    m_open = false;
    m_agreed.clear();
}

bool ExitAgreement::OnAnswer(MainViewHost& host, int answerer, int requester, bool agreed) {
    // Answers are ignored while no request is open or when they belong to another user's request.
    if (!m_open || requester != host.GetUserId()) return false;
    if (!agreed) {
        // One refusal ends the request, as on the server.
        Drop();
        return false;
    }
    // Comparing before and after makes only the completing answer return true. With players 7 and
    // 9 seated, 7 gives false, 9 gives true and a repeated 9 gives false.
    const bool before = AllAgreed(host);
    if (std::find(m_agreed.begin(), m_agreed.end(), answerer) == m_agreed.end()) m_agreed.push_back(answerer);
    return !before && AllAgreed(host);
}

bool ExitAgreement::AllAgreed(MainViewHost& host) const {
    if (!m_open) return false;
    // The seats are read afresh on each call, so the ids of players who have left do no harm.
    const std::vector<int> others = host.GetOtherSeatedUsers();
    // all_of is true for an empty range, so an empty table would otherwise count as agreement.
    if (others.empty()) return false;
    return std::all_of(others.begin(), others.end(),
                       [&](int id) { return std::find(m_agreed.begin(), m_agreed.end(), id) != m_agreed.end(); });
}

bool IsRunningMatch(MainViewHost& host) {
    return host.IsMatchMode() && host.IsMatchStarted() && !host.IsMatchFinished();
}

ExitDecision DecideTableExit(MainViewHost& host, bool othersAgreed) {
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
    case RequestOutcome::Failed:  // taken as not running: the leave request decides
        d.step = ExitStep::LeaveNow;
        return d;
    case RequestOutcome::Yes:
        break;
    }
    // The others agreed to the user's request: the server lets the user go.
    if (othersAgreed) {
        d.step = ExitStep::LeaveNow;
        return d;
    }
    const uint32_t asked = host.GetExitRequestTick();
    // Unsigned subtraction stays right when the tick counter wraps past zero.
    const uint32_t elapsed = host.TickCount() - asked;
    if (host.IsGameStarted() && asked != 0 && elapsed < kForceQuitWaitMs) {
        d.step = ExitStep::WaitLine;
        // Whole seconds are cut off: 12500 ms elapsed leaves 30 - 12 = 18, and the last value
        // shown is 1.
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

ExitDecision DecideClose(MainViewHost& host, bool othersAgreed) {
    if (host.IsMatchMode()) {
        // Tested before the connection, so a running match shows the exit board even when offline.
        if (IsRunningMatch(host)) return ExitDecision{ExitStep::ShowExitBoard, 0};
        if (!host.IsConnected()) return ExitDecision{ExitStep::CloseNow, 0};
        return ExitDecision{ExitStep::LeaveNow, 0};
    }
    return DecideTableExit(host, othersAgreed);
}
