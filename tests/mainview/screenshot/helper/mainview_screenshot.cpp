// Opens the game window with the main view as its root and writes what it shows as a PNG:
// kwzp_mainview_screenshot <screen|exit|request|restore> <width> <height> <out.png> [skin folder]. The
// board shows the sample table mid-round; "restore" opens the window at 1366x768 and then resizes it
// to the given size, as the title bar's restore button does. With a skin folder its pictures and packs are loaded; without
// one the frame, boxes and buttons show their plain stand-ins. Exit code 0 on success.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "board/board_fixture.h"
#include "app/core/game_app.h"
#include "board/kwzp_board.h"
#include "engine/core/aurelon_wnd.h"
#include "engine/graphics/resource_module.h"
#include "mainview/board_factory.h"
#include "mainview/kwzp_main_view.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/window.h"
#include "png_writer.h"
#include "replay/game_replay.h"
#include "support/shot_skin.h"
#include "support/shot_view_host.h"

extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace {

using ShotHost = shot::MatchShotViewHost;

GameBoardParts MakeBoard(CGameMainView*) {
    auto* board = new CKwzpBoard(GetGameApp());
    return {board, board};
}

// Before the engine starts, so the frame and the board find their pictures when they are built.
}  // namespace

int main(int argc, char** argv) {
    InstallReplayBoards();
    if (argc < 5) {
        std::fprintf(stderr, "usage: kwzp_mainview_screenshot <screen|exit|request|restore> <w> <h> <out.png>\n");
        return 2;
    }
    const std::string kind = argv[1];
    const bool restore = kind == "restore";
    const int finalW = std::atoi(argv[2]), finalH = std::atoi(argv[3]);
    const int W = restore ? 1366 : finalW, H = restore ? 768 : finalH;
    const std::string skin = argc > 5 ? argv[5] : "";
    boardtest::BoardApp app;
    app.Launch().chair = 1;
    if (!app.GetGameData()->StoreTableSnapshot(boardtest::SampleTable().bytes.data(), kwzp_record::SNAPSHOT_BYTES))
        return 8;
    SetGameBoardFactory(MakeBoard);

    plat::SelectDisplay(plat::DisplayKind::Sdl);
    ShotHost host(W, H);
    host.match = kind == "exit";
    CAurelonWnd wnd;
    if (!wnd.Create("开心麻将", plat::WINDOW_VISIBLE, plat::Rect{0, 0, W, H})) {
        std::fprintf(stderr, "no window: %s\n", plat::DisplayError().c_str());
        return 3;
    }
    auto* view = new CKwzpMainView(&host);
    auto* res = new ResourceModule;
    shot::LoadSkin(res, skin);
    wnd.StartEngine(view, res);
    view->OnLayout();
    if (auto* board = dynamic_cast<CKwzpBoard*>(view->GetMainGame())) board->RestoreTable();
    shot::PumpMessages(200);
    if (restore) {
        plat::MoveWindow(wnd.GetWindow(), 0, 0, finalW, finalH);
        shot::PumpMessages(200);
    } else if (kind == "screen") {
        view->ShowMessageBox("网络连接已断开，请重新进入游戏。", BoxAction{}, BoxAction{}, 10, 0x30, "ovf抱歉");
    } else if (kind == "exit") {
        view->OnCloseRequest();  // a running match: the exit board
    } else if (kind == "request") {
        uint8_t payload[84] = {};
        const int32_t id = 1001;
        std::memcpy(payload, &id, 4);
        std::memcpy(payload + 20, "家里有急事，请让我先走一步。", std::strlen("家里有急事，请让我先走一步。"));
        view->ShowExitRequest(payload, sizeof payload);
        view->ShowForceQuitBoard();
    }
    shot::PumpMessages(1500);
    if (const int failed = testutil::WriteWindowPng(wnd.GetWindow(), argv[4])) return failed;
    std::fflush(nullptr);
    std::_Exit(0);
}
