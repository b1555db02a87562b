// Builds one screen of the game window headless and checks it for legibility:
//   kwzp_layout_probe <screen> <width> <height> <out.png> <report.txt> [skin folder]
// Screens (probe_scenes.h): table (the sample table mid-round with its claim row), result (a win on
// a discard, then the round result), settings,
// exit (a running match's exit board), request (an exit request box and the force-quit board), card
// (the own player card), safebox, keypad (three digits typed), lottery, matchwait, matchlist,
// matchresult, replay (the replay board three steps in), faces (the face page open), chat (200 lines
// after the face page opened and closed), marks (ting, dance, offline and auto-play marks). The
// report holds one finding a line (see layout_check.h); the PNG is the frame the check sampled.
// Exit code 0 when the screen was built and checked.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "board/board_fixture.h"
#include "board/kwzp_board.h"
#include "engine/core/aurelon_wnd.h"
#include "engine/core/object_module.h"
#include "engine/graphics/resource_module.h"
#include "engine/kernel/game_core.h"
#include "layout_check.h"
#include "mainview/board_factory.h"
#include "mainview/kwzp_main_view.h"
#include "panels/sidebar/app_system_bar_host.h"
#include "panels/sidebar/kwzp_system_bar.h"
#include "platform/display.h"
#include "platform/textcodec.h"
#include "png_writer.h"
#include "probe_scenes.h"
#include "support/shot_skin.h"
#include "support/shot_view_host.h"

extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace {

boardtest::BoardApp* g_app = nullptr;

// Answers for the match from the application on the match screens; the exit board's screen plays
// a running match without one.
class ProbeHost : public shot::MatchShotViewHost {
public:
    ProbeHost(int w, int h, CGameApp* app) : MatchShotViewHost(w, h), m_app(app) {}
    bool IsGameStarted() override { return !waiting; }
    bool IsMatchStarted() override { return fromApp ? m_app->IsMatchStarted() != 0 : match; }
    bool IsMatchFinished() override { return fromApp && m_app->IsMatchFinished() != 0; }
    int GetUserId() override { return m_app->GetUserId(); }
    bool fromApp = false, waiting = false;

private:
    CGameApp* m_app;
};

GameBoardParts MakeBoard(CGameMainView*) {
    auto* board = new CKwzpBoard;
    return {board, board};
}

SystemBarParts MakeBar(CGameMainView*) {
    static AppSystemBarHost host(g_app);
    auto* bar = new CKwzpSystemBar(&host);
    return {bar, bar};
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: kwzp_layout_probe <screen> <w> <h> <out.png> <report.txt> [skin]\n");
        return 2;
    }
    const std::string kind = argv[1];
    const int W = std::atoi(argv[2]), H = std::atoi(argv[3]);
    const std::string skin = argc > 6 ? argv[6] : "";
    if (W < 640 || H < 480 || !probe::KnownScreen(kind)) return 2;
    boardtest::BoardApp app;
    g_app = &app;
    app.Launch().chair = 1;
    if (!app.GetGameData()->StoreTableSnapshot(boardtest::SampleTable().bytes.data(), kwzp_record::SNAPSHOT_BYTES))
        return 8;
    const char* names[4] = {"东风吹", "自己人", "南山客", "一二三四五六七八"};
    for (int c = 0; c < 4; ++c)
        if (GameUserRecord* r = app.SeatRecord(c)) {
            r->userId = 500 + c;
            r->character = 1;
            CopyFieldText(r->name, sizeof r->name, names[c]);
        }
    probe::Scene scene{&app, nullptr, nullptr, nullptr, std::filesystem::path(argv[5]).parent_path().string() + "/"};
    if (!probe::PrepareScreen(kind, &scene)) return 9;
    SetGameBoardFactory(MakeBoard);
    SetSystemBarFactory(MakeBar);
    plat::SetHeadlessScreen(W, H);
    layout::StartTextRecord();

    ProbeHost host(W, H, &app);
    host.match = kind == "exit";
    host.fromApp = app.IsMatchMode() != 0;
    host.waiting = kind == "matchwait";
    CAurelonWnd wnd;
    if (!wnd.Create("开心麻将", plat::WINDOW_VISIBLE, plat::Rect{0, 0, W, H})) {
        std::fprintf(stderr, "no window: %s\n", plat::DisplayError().c_str());
        return 3;
    }
    auto* view = new CKwzpMainView(&host);
    app.view = view;
    auto* res = new ResourceModule;
    shot::LoadSkin(res, skin);
    wnd.StartEngine(view, res);
    view->OnLayout();
    scene.view = view;
    scene.board = dynamic_cast<CKwzpBoard*>(view->GetMainGame());
    scene.bar = dynamic_cast<CKwzpSystemBar*>(view->GetSubSystem());
    if (!scene.board) return 4;
    if (probe::RestoresTable(kind)) scene.board->RestoreTable();
    shot::PumpMessages(200);
    if (const int failed = probe::OpenScreen(kind, &scene)) return failed;
    shot::PumpMessages(1200);
    int32_t w = 0, h = 0;
    const std::vector<uint32_t> frame = plat::ReadWindowPixels(wnd.GetWindow(), &w, &h);
    if (frame.empty()) return 6;
    auto* objects = dynamic_cast<ObjectModule*>(wnd.GetCore()->FindModule(MODULE_OBJECT));
    if (!objects) return 4;
    const std::vector<layout::Finding> findings = layout::CheckScene(objects, frame, w, h);
    if (!WriteFile(argv[4], testutil::EncodePng(frame.data(), uint32_t(w), uint32_t(h)))) return 7;
    if (!WriteFile(argv[5], layout::FormatFindings(findings))) return 7;
    std::fflush(nullptr);
    std::_Exit(0);
}
