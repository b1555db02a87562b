// Builds one screen of the game window headless and checks it for legibility:
//   kwzp_layout_probe <screen> <width> <height> <out.png> <report.txt> [skin folder]
// Screens: table (the sample table mid-round), result (the round result window), settings,
// exit (a running match's exit board), request (an exit request box and the force-quit board),
// card (the own player card), safebox (the safe box window), keypad (its keypad with three digits typed). The report holds one finding a line (see layout_check.h); the PNG
// is the frame the check sampled. Exit code 0 when the screen was built and checked.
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
#include "panels/safebox/deposit_amounts.h"
#include "panels/safebox/input_bar_silver_ops.h"
#include "panels/safebox/num_keypad_dlg.h"
#include "panels/safebox/safe_box_dlg.h"
#include "panels/safebox/safe_box_services.h"
#include "platform/display.h"
#include "platform/textcodec.h"
#include "png_writer.h"
#include "replay/game_replay.h"
#include "sample_result.h"
#include "support/fixed_safe_box.h"
#include "support/shot_skin.h"
#include "support/shot_view_host.h"

extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace {

using ProbeHost = shot::MatchShotViewHost;

using ProbeSafeBox = shot::FixedSafeBox;

GameBoardParts MakeBoard(CGameMainView*) {
    auto* board = new CKwzpBoard;
    return {board, board};
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    InstallReplayBoards();
    if (argc < 6) {
        std::fprintf(stderr, "usage: kwzp_layout_probe <screen> <w> <h> <out.png> <report.txt> [skin]\n");
        return 2;
    }
    const std::string kind = argv[1];
    const int W = std::atoi(argv[2]), H = std::atoi(argv[3]);
    const std::string skin = argc > 6 ? argv[6] : "";
    if (W < 640 || H < 480) return 2;
    boardtest::BoardApp app;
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
    SetGameBoardFactory(MakeBoard);
    plat::SetHeadlessScreen(W, H);
    layout::StartTextRecord();

    ProbeHost host(W, H);
    host.match = kind == "exit";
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
    auto* board = dynamic_cast<CKwzpBoard*>(view->GetMainGame());
    if (!board) return 4;
    board->RestoreTable();
    shot::PumpMessages(200);
    if (kind == "result") {
        const std::vector<uint8_t> record = shot::SampleResultRecord(false);
        if (!app.GetGameData()->StoreResultRecord(record.data(), record.size())) return 5;
        board->ShowResult();
    } else if (kind == "settings") {
        board->ToggleSettingsBoard();
    } else if (kind == "exit") {
        view->OnCloseRequest();
    } else if (kind == "request") {
        uint8_t payload[84] = {};
        const int32_t id = 1001;
        std::memcpy(payload, &id, 4);
        const char* reason = "家里有急事，请让我先走一步。";  // GBK: the program's text
        std::memcpy(payload + 20, reason, std::strlen(reason));
        view->ShowExitRequest(payload, sizeof payload);
        view->ShowForceQuitBoard();
    } else if (kind == "card") {
        if (GameUserRecord* own = app.SeatRecord(1)) {
            view->ShowPlayerCard(*own);
            view->ShowSmallPlayerBoard(own->userId, 120, 80);
        }
    } else if (kind == "safebox" || kind == "keypad") {
        auto* bar = new VisualObject;
        view->AddChild(bar);
        bar->SetName("InputBar");
        bar->Activate();
        static ProbeSafeBox services(std::filesystem::path(argv[5]).parent_path().string() + "/");
        static CInputBarSilver ops(bar, &services);
        ops.OpenSafeBox();
        if (!ops.GetSafeBox()) return 5;
        if (kind == "keypad") {
            ops.ShowNumKeyPad(1, 4711, 0);
            CNumKeyPadDlg* pad = ops.GetKeyPad();
            if (!pad) return 5;
            for (int key : {3, 1, 4}) {
                const ObjectEvent digit = MakeObjectEvent(pad->GetId(), UIE_KEYPAD_DIGIT, key, 0);
                pad->HandleEvent(&digit);
            }
        }
    } else if (kind != "table") {
        return 2;
    }
    shot::PumpMessages(1200);
    int32_t w = 0, h = 0;
    const std::vector<uint32_t> frame = plat::ReadWindowPixels(wnd.GetWindow(), &w, &h);
    if (frame.empty()) return 6;
    auto* scene = dynamic_cast<ObjectModule*>(wnd.GetCore()->FindModule(MODULE_OBJECT));
    if (!scene) return 4;
    const std::vector<layout::Finding> findings = layout::CheckScene(scene, frame, w, h);
    if (!WriteFile(argv[4], testutil::EncodePng(frame.data(), uint32_t(w), uint32_t(h)))) return 7;
    if (!WriteFile(argv[5], layout::FormatFindings(findings))) return 7;
    std::fflush(nullptr);
    std::_Exit(0);
}
