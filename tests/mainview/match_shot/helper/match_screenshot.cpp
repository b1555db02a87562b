// Opens the game window of a match visit and writes what it shows as a PNG:
// kwzp_match_screenshot <wait|signup|list|result|last-round|card> <width> <height> <out.png> [skin folder].
// wait: the countdown and the sign-up board with its fee; signup: the countdown running on while
// the sign-up's "报名成功" board is up; list: the match running with the ranking of several players
// and the clock; result: the match result dialog; last-round: the match result dialog shown while
// the last round's result window was still up; card: the player card docked with a match record.
// Exit code 0 on success.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/notifications/visit_data.h"
#include "board/board_fixture.h"
#include "app/core/game_app.h"
#include "board/kwzp_board.h"
#include "engine/core/aurelon_wnd.h"
#include "engine/graphics/resource_module.h"
#include "mainview/board_factory.h"
#include "mainview/kwzp_main_view.h"
#include "app/core/ui_events.h"
#include "panels/sidebar/app_system_bar_host.h"
#include "panels/sidebar/kwzp_system_bar.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "png_writer.h"
#include "support/match_shot_records.h"
#include "replay/game_replay.h"
#include "support/shot_start.h"
#include "support/shot_view_host.h"

extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace {

class ShotHost : public shot::ShotViewHost {
public:
    ShotHost(CGameApp* app, int w, int h) : ShotViewHost(w, h), m_app(app) {}
    bool IsGameStarted() override { return false; }
    bool IsMatchMode() override { return true; }
    bool IsMatchStarted() override { return m_app->IsMatchStarted() != 0; }
    bool IsMatchFinished() override { return m_app->IsMatchFinished() != 0; }
    bool CanRequestForceQuit() override { return false; }
    int GetUserId() override { return m_app->GetUserId(); }

private:
    CGameApp* m_app;
};

boardtest::BoardApp* g_app = nullptr;
CKwzpBoard* g_board = nullptr;

GameBoardParts MakeBoard(CGameMainView*) {
    auto* board = new CKwzpBoard(GetGameApp());
    g_board = board;
    return {board, board};
}

SystemBarParts MakeBar(CGameMainView*) {
    static AppSystemBarHost host(g_app);
    auto* bar = new CKwzpSystemBar(&host);
    return {bar, bar};
}

}  // namespace

int main(int argc, char** argv) {
    InstallReplayBoards();
    if (argc < 5) {
        std::fprintf(stderr,
                     "usage: kwzp_match_screenshot <wait|signup|list|result|last-round|card> <w> <h> <out.png>\n");
        return 2;
    }
    const std::string kind = argv[1];
    const int W = std::atoi(argv[2]), H = std::atoi(argv[3]);
    const std::string skin = argc > 5 ? argv[5] : "";
    boardtest::BoardApp app;
    g_app = &app;
    app.SetMatchMode(1);
    app.SetOffline(1);
    app.Launch().userId = 1001;
    app.Launch().chair = 0;
    shot::SetUpMatch(&app);
    SetGameBoardFactory(MakeBoard);
    SetSystemBarFactory(MakeBar);

    plat::SelectDisplay(plat::DisplayKind::Sdl);
    ShotHost host(&app, W, H);
    CAurelonWnd wnd;
    CKwzpMainView* view = shot::StartMainView(wnd, &host, app, W, H, skin);
    if (!view) return 3;
    shot::PumpMessages(200);
    if (kind == "wait") {
        shot::EnterMatch(g_app, 100, 3725);
        view->ShowMatchBoard(MatchBoard::NoSignUp);
    } else if (kind == "signup") {
        // The widest line: days, hours, minutes and seconds. The sign-up answer, then the
        // enter-match reply it asks for.
        shot::EnterMatch(g_app, 100, 90061);
        std::vector<uint8_t> ok(16, 0);
        app.Notify().OnNotify(211203, ok.data(), static_cast<uint32_t>(ok.size()));
        shot::EnterMatch(g_app, 100, 90061);
    } else {
        shot::EnterMatch(g_app, 500, -3724);
        shot::FillRanking(g_app);
        if (SystemBarServices* bar = view->GetSystemBar()) bar->RefreshMatchList();
        const ObjectEvent begin = MakeObjectEvent(0, Wire(UiEvent::BarMatchBegin), 0, 0);
        if (LayoutObject* side = view->GetSubSystem()) side->HandleEvent(&begin);
        if (kind == "last-round" && g_board) g_board->ShowResult();  // the round's result window, as it ended
        if (kind == "result" || kind == "last-round" || kind == "result-exchange") {
            if (kind == "last-round") {
                std::vector<uint8_t> end(40, 0);
                app.Notify().OnNotify(211190, end.data(), static_cast<uint32_t>(end.size()));
                shot::PumpMessages(1500);
            }
            shot::ShowMatchResult(&app, kind == "result-exchange");
        } else if (kind == "card") {
            shot::ShowMatchCard(&app, 0);
        }
    }
    shot::PumpMessages(2500);
    if (const int failed = testutil::WriteWindowPng(wnd.GetWindow(), argv[4])) return failed;
    std::fflush(nullptr);
    std::_Exit(0);
}
