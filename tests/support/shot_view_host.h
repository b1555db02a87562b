// What the screenshot programs share: the main view's host with a fixed work area that answers as a
// seated player in a running game with no server behind it (the message pump is shot_window.h's).
// A program derives from the host for what its pictures need.
#pragma once

#include <cstdint>
#include <string>

#include "mainview/main_view_host.h"
#include "support/current_app_match_host.h"
#include "support/shot_window.h"
#include "platform/clock.h"
#include "platform/display.h"

namespace shot {

class ShotViewHost : public MainViewHost {
public:
    ShotViewHost(int width, int height) : m_work{0, 0, width, height} {}
    plat::Rect GetWorkArea() override { return m_work; }
    plat::Rect GetWindowRect() override { return m_work; }
    plat::Point GetCursorPos() override { return {0, 0}; }
    void SetWindowPos(int, int, int, int) override {}
    void Minimize() override {}
    void PostClose() override {}
    bool IsConnected() override { return true; }
    bool IsLookOn() override { return false; }
    bool IsGameStarted() override { return true; }
    bool CanRequestForceQuit() override { return true; }
    MatchHost* GetMatchHost() override { return m_appMatch.Get(); }
    int GetExitRequestCount() override { return 0; }
    uint32_t GetExitRequestTick() override { return 0; }
    void CountExitRequest(uint32_t) override {}
    uint32_t TickCount() override { return 1; }
    std::string GetGameTitle() override { return "开心麻将"; }
    RequestOutcome QueryGameRunning() override { return RequestOutcome::Yes; }
    RequestOutcome LeaveGame(std::string*) override { return RequestOutcome::Yes; }
    void AskExit(const std::string&) override {}
    void AnswerExit(int, int) override {}

private:
    plat::Rect m_work;
    CurrentAppMatchHost m_appMatch;
};

// A host whose match mode the picture chooses, and who finds every user as one named player (the
// force-quit request's asker).
class MatchShotViewHost : public ShotViewHost {
public:
    using ShotViewHost::ShotViewHost;
    bool IsMatchMode() override { return match; }
    bool IsMatchStarted() override { return match; }
    bool FindUser(int, ExitRequestUser* out) override {
        out->name = "东风不败";
        return true;
    }
    bool match = false;
};

}  // namespace shot
