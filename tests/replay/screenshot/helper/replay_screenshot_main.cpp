// Opens the engine in a real window (SDL, the X11 driver under xvfb-run), restores the sample
// table on a board in replay mode, opens a replay file of six records with the replay board,
// plays it to its fourth record and writes what the window shows as a PNG:
//   kwzp_replay_screenshot <out.png> <width> <height> <skin folder> <work folder> [<file>]
// With a file, that replay is played to its end instead (the round's result window up); exit
// code 11 when the result window then covers the replay bar. The skin's pictures are loaded from
// the folder when it exists. Exit code 0 on success.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board/board_fixture.h"
#include "app/core/game_app.h"
#include "board/kwzp_board.h"
#include "engine/core/aurelon_wnd.h"
#include "engine/core/layout_object.h"
#include "engine/core/object_module.h"
#include "engine/graphics/gdi_paint_module.h"
#include "engine/graphics/resource_module.h"
#include "engine/widgets/button.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "png_writer.h"
#include "support/shot_window.h"
#include "replay/game_replay.h"
#include "support/replay_shot_file.h"

// SDL and the X libraries keep their allocations for the life of the process.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace {

class ReplayShotApp : public boardtest::BoardApp {
public:
    void EnterReplayMode() { SetReplayMode(1); }
};

// The main view the notification handlers reach the board through.
class ShotView : public boardtest::FakeView {
public:
    GameBoardServices* GetGameBoard() override { return board; }
    GameBoardServices* board = nullptr;
};

using shot::Pump;

}  // namespace

int main(int argc, char** argv) {
    InstallReplayBoards();
    if (argc < 6) {
        std::fprintf(stderr, "usage: kwzp_replay_screenshot <out.png> <width> <height> <skin folder> <work folder>\n");
        return 2;
    }
    const int W = std::atoi(argv[2]), H = std::atoi(argv[3]);
    const std::string skin = argv[4], work = argv[5];
    if (W < 640 || H < 480) return 2;
    const bool toEnd = argc > 6;
    const std::string path = toEnd ? std::string(argv[6]) : work + "/shot.lmrep";
    if (!toEnd) {
        const std::vector<uint8_t> file = shot::SampleReplayFile();
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        if (!out) return 9;
    }

    ReplayShotApp app;
    ShotView view;
    if (toEnd) app.view = &view;
    app.Launch().chair = 1;
    app.EnterReplayMode();
    if (!app.GetGameData()->StoreTableSnapshot(boardtest::SampleTable().bytes.data(), kwzp_record::SNAPSHOT_BYTES))
        return 8;

    CAurelonWnd wnd;
    shot::ShotEngine engine;
    if (const int failed = shot::StartShotEngine(wnd, "录像截图", W, H, &engine)) return failed;
    const auto [res, root, scene, paint] = engine;
    const int packs = shot::LoadSkinPacks(root, skin);
    std::printf("skin %s: %d packs\n", skin.c_str(), packs);

    paint->FillBackground(0x2A5A2A);  // table green
    SetReplayFileToOpen(path);
    auto* board = new CKwzpBoard(GetGameApp());
    board->SetName("MainGame");
    view.board = board;
    scene->AddObject(board, root);
    EntityRect rect{0, 0, W, H};
    board->SetLayoutRect(&rect);
    if (!toEnd) board->RestoreTable();
    auto* replay = dynamic_cast<CGameReplay*>(board->GetReplayBoard());
    if (!replay) return 5;
    // The file opens on the engine's next tick; then the start-up ends as in the client.
    const uint64_t start = plat::SteadyMs();
    while (!replay->Image().IsLoaded() && plat::SteadyMs() - start < 2000) {
        Pump();
        plat::SleepMs(5);
    }
    if (!replay->Image().IsLoaded()) return 10;
    board->OnInitDone();
    if (toEnd) {
        while (replay->GetRecordIndex() < replay->Image().RecordCount()) {
            replay->OnNextStep();
            const uint64_t step = plat::SteadyMs();
            while (plat::SteadyMs() - step < 20) {
                Pump();
                plat::SleepMs(2);
            }
        }
    } else {
        replay->OnNextStep();
        replay->OnNextStep();
        replay->OnNextStep();
    }
    replay->Draw();
    const ObjectEvent tip = MakeObjectEvent(replay->GetId(), UIE_REPLAY_TIP_SHOW,
                                            static_cast<intptr_t>(replay->GetButton(UIE_REPLAY_NEXT)->GetId()), 0);
    replay->HandleEvent(&tip);
    scene->RedrawAll();

    shot::PumpMessages(500);
    Pump();
    if (const int failed = testutil::WriteWindowPng(wnd.GetWindow(), argv[1])) return failed;
    int code = 0;
    if (toEnd) {
        SceneEntity* result = board->FindObjectByName(kResultWindowName);
        if (!result || !result->IsActive()) {
            std::fprintf(stderr, "no result window at the replay's end\n");
            code = 12;
        } else if (replay->GetLeft() < result->GetRight() && result->GetLeft() < replay->GetRight() &&
                   replay->GetTop() < result->GetBottom() && result->GetTop() < replay->GetBottom()) {
            std::fprintf(stderr, "the result window (%g,%g)-(%g,%g) covers the bar (%g,%g)-(%g,%g)\n",
                         result->GetLeft(), result->GetTop(), result->GetRight(), result->GetBottom(),
                         replay->GetLeft(), replay->GetTop(), replay->GetRight(), replay->GetBottom());
            code = 11;
        }
    }
    std::fflush(nullptr);
    std::_Exit(code);
}
