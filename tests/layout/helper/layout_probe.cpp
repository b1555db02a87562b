// Builds one screen of the game window headless and checks it for legibility:
//   kwzp_layout_probe <screen> <width> <height> <out.png> <report.txt> [skin folder]
// Screens: table (the sample table mid-round), result (the round result window), settings,
// exit (a running match's exit board), request (an exit request box and the force-quit board),
// card (the own player card), safebox (the safe box window), keypad (its keypad with three digits typed),
// splitter (the table after two clicks on the splitter's arrow, as a player makes them: the side panel
// must change between folded and shown each time, and the arrow must show enough of itself to be found).
// The report holds one finding a line (see layout_check.h); the PNG is the frame the check sampled.
// Exit code 0 when the screen was built and checked.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "board/board_fixture.h"
#include "board/kwzp_board.h"
#include "engine/core/aurelon_wnd.h"
#include "engine/core/object_module.h"
#include "engine/core/surface_entity.h"
#include "engine/graphics/resource_module.h"
#include "engine/kernel/game_core.h"
#include "layout_check.h"
#include "mainview/board_factory.h"
#include "mainview/kwzp_main_view.h"
#include "panels/controls/splitter_bar.h"
#include "panels/safebox/deposit_amounts.h"
#include "panels/safebox/input_bar_silver_ops.h"
#include "panels/safebox/num_keypad_dlg.h"
#include "panels/safebox/safe_box_dlg.h"
#include "panels/safebox/safe_box_services.h"
#include "platform/display.h"
#include "platform/textcodec.h"
#include "png_writer.h"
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

// The narrowest arrow a player finds and hits at the window's edge, in pixels.
constexpr int kMinArrowColumns = 8;

bool HitsOrOwns(SceneEntity* hit, SceneEntity* target) {
    for (int depth = 0; hit && depth < 32; ++depth) {
        if (hit == target) return true;
        SceneEntity* up = hit->GetOwner() ? hit->GetOwner() : hit->GetParent();
        if (up == hit) break;
        hit = up;
    }
    return false;
}

// Columns of the arrow's middle row where the scene's hit test lands on the arrow inside the window;
// *x gets the middle one (-1 when none).
int ArrowColumns(ObjectModule* scene, SceneEntity* arrow, int W, int* x, int* y) {
    const int left = int(arrow->GetLeft()), w = int(arrow->GetWidth());
    *y = int(arrow->GetTop() + arrow->GetHeight() / 2);
    std::vector<int> hits;
    for (int cx = std::max(0, left); cx < std::min(W, left + w); ++cx)
        if (HitsOrOwns(scene->HitTest(cx, *y), arrow)) hits.push_back(cx);
    *x = hits.empty() ? -1 : hits[hits.size() / 2];
    return int(hits.size());
}

// The side panel shows when its rectangle starts inside the window with room for its panels (the
// probe builds no panels; the view lays out their rectangle all the same).
bool PanelShown(CGameMainView* view, int W) {
    const EntityRect r = view->GetSubSystemRect();
    return r.left > 0 && r.left < W - 200;
}

// Clicks the splitter's arrow twice through the window's input; each click must fold or unfold the
// side panel. Findings: "hidden" when the arrow shows too little of itself, "stuck" when a click left
// the panel as it was.
// The frame after each click goes to `shots` + "_click<n>.png".
std::vector<layout::Finding> ClickSplitter(CAurelonWnd* wnd, ObjectModule* scene, CGameMainView* view, int W,
                                           const std::string& shots) {
    std::vector<layout::Finding> out;
    CSplitterBar* splitter = view->GetSplitter();
    if (!splitter || !splitter->GetArrow()) return {{"hidden", "CSplitterBar", "-", "no arrow"}};
    for (int click = 1; click <= 2; ++click) {
        int x = -1, y = -1;
        const int columns = ArrowColumns(scene, splitter->GetArrow(), W, &x, &y);
        if (columns < kMinArrowColumns)
            out.push_back(
                {"hidden", "CSplitterBar arrow", "-",
                 std::to_string(columns) + " px wide uncovered @" + std::to_string(x) + "," + std::to_string(y)});
        if (x < 0) return out;
        const bool before = PanelShown(view, W);
        plat::input::MouseMove(wnd->GetWindow(), x, y);
        plat::input::MouseButtonEvent(wnd->GetWindow(), plat::MouseButton::Left, true, x, y);
        plat::input::MouseButtonEvent(wnd->GetWindow(), plat::MouseButton::Left, false, x, y);
        shot::PumpMessages(300);
        if (PanelShown(view, W) == before)
            out.push_back(
                {"stuck", "CSplitterBar arrow", "SubSystem",
                 std::string("click ") + std::to_string(click) + (before ? " left it shown" : " left it folded")});
        int32_t fw = 0, fh = 0;
        const std::vector<uint32_t> frame = plat::ReadWindowPixels(wnd->GetWindow(), &fw, &fh);
        if (!frame.empty())
            WriteFile(shots + "_click" + std::to_string(click) + ".png",
                      testutil::EncodePng(frame.data(), uint32_t(fw), uint32_t(fh)));
    }
    return out;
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
    } else if (kind != "table" && kind != "splitter") {
        return 2;
    }
    shot::PumpMessages(1200);
    auto* scene = dynamic_cast<ObjectModule*>(wnd.GetCore()->FindModule(MODULE_OBJECT));
    if (!scene) return 4;
    std::vector<layout::Finding> findings;
    if (kind == "splitter") {
        std::string shots = argv[4];
        if (shots.size() > 4 && shots.compare(shots.size() - 4, 4, ".png") == 0) shots.resize(shots.size() - 4);
        findings = ClickSplitter(&wnd, scene, view, W, shots);
    }
    int32_t w = 0, h = 0;
    const std::vector<uint32_t> frame = plat::ReadWindowPixels(wnd.GetWindow(), &w, &h);
    if (frame.empty()) return 6;
    // The folded and shown states are checked by the other screens; this one tells only the splitter's.
    if (kind != "splitter") findings = layout::CheckScene(scene, frame, w, h);
    if (!WriteFile(argv[4], testutil::EncodePng(frame.data(), uint32_t(w), uint32_t(h)))) return 7;
    if (!WriteFile(argv[5], layout::FormatFindings(findings))) return 7;
    std::fflush(nullptr);
    std::_Exit(0);
}
