// Opens the engine in a real window (SDL, the X11 driver under xvfb-run), restores the sample
// table on the board (or, with "empty", shows the empty table of an offline start with its start
// button) and writes what the window shows as a PNG:
//   kwzp_board_screenshot <out.png> <width> <height> <skin folder> [placeholders]
//                         [hud|declare|dance|autoplay|empty|lottery|lottery_phone|lottery_silver|qr]
// The skin's pictures are loaded from the folder when it exists (loose files and .ovr packs);
// missing pictures draw nothing. With "placeholders", plain framed rectangles stand in for the
// pictures the skin lacks, to see where every tile lies. With "hud" the table's controls are up as
// in the middle of a round (hud_scene.cpp), with "declare" and "autoplay" also the marks of a ting
// declaration or of the own seat on auto-play (marks_scene.cpp); "lottery", "lottery_phone" and "qr" show the side windows
// (side_windows_scene.cpp). Exit code 0 on success.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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
#include "platform/clock.h"
#include "platform/display.h"
#include "png_writer.h"
#include "support/shot_window.h"
#include "replay/game_replay.h"

// SDL and the X libraries keep their allocations for the life of the process.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace boardtest {
void ShowHudScene(CKwzpBoard* board, CGameApp* app);
void ShowDeclareScene(CKwzpBoard* board, CGameApp* app);
void ShowAutoPlayScene(CKwzpBoard* board, CGameApp* app);
void ShowDanceScene(CKwzpBoard* board, CGameApp* app);
void ShowLotteryScene(CKwzpBoard* board, int result);
void ShowQrScene(CKwzpBoard* board, BoardApp* app, FakeView* view);
}  // namespace boardtest

namespace {

struct Placeholder {
    std::string name;
    uint32_t w, h, colour;
};

// Framed rectangles of about the pictures' sizes, one colour per family.
std::vector<Placeholder> Placeholders() {
    std::vector<Placeholder> out;
    const int tiers[4] = {800, 1024, 1366, 1600};
    const uint32_t large[4][2] = {{50, 72}, {54, 78}, {58, 86}, {64, 94}};
    for (int t = 0; t < 4; ++t) {
        const std::string p = std::to_string(tiers[t]);
        const uint32_t w = large[t][0], h = large[t][1];
        out.push_back({p + "_largecard", w, h, 0xF4EEDC});
        out.push_back({p + "_tancard", w, h, 0xDCF4E4});
        out.push_back({p + "_side0", w / 2, h * 3 / 5, 0x4080C0});
        out.push_back({p + "_side2", w / 2, h * 3 / 5, 0x4080C0});
        out.push_back({p + "_side1", w * 3 / 5, h * 3 / 4, 0x4080C0});
        const uint32_t mw = w * 3 / 5, mh = h * 3 / 5;
        for (int k = 0; k < 4; ++k)
            out.push_back({p + "_middle" + std::to_string(k), k % 2 ? mw : mh, k % 2 ? mh : mw - 4, 0xE8E0C8});
        out.push_back({p + "_back02", mh, mw - 4, 0x2F6F4F});
        out.push_back({p + "_back13", mw, mh, 0x2F6F4F});
    }
    out.push_back({"1366_deal02", 30, 22, 0x2F6F4F});
    out.push_back({"1366_deal13", 22, 30, 0x2F6F4F});
    return out;
}

void AddPlaceholder(ResourceModule* res, const Placeholder& p) {
    std::vector<uint32_t> px(p.w * p.h);
    for (uint32_t y = 0; y < p.h; ++y)
        for (uint32_t x = 0; x < p.w; ++x) {
            const bool edge = x < 2 || y < 2 || x + 2 >= p.w || y + 2 >= p.h;
            px[y * p.w + x] = 0xFF000000u | (edge ? 0x303030u : p.colour);
        }
    const std::string png = testutil::EncodePng(px.data(), p.w, p.h);
    auto* block = static_cast<uint8_t*>(std::malloc(png.size()));
    std::memcpy(block, png.data(), png.size());
    res->AddMemory((p.name + ".png").c_str(), block, static_cast<uint32_t>(png.size()));
}

using shot::Pump;

}  // namespace

int main(int argc, char** argv) {
    InstallReplayBoards();
    if (argc < 5) {
        std::fprintf(stderr, "usage: kwzp_board_screenshot <out.png> <width> <height> <skin folder> [placeholders] "
                             "[hud|declare|dance|autoplay|empty|lottery|lottery_phone|lottery_silver|qr]\n");
        return 2;
    }
    const int W = std::atoi(argv[2]), H = std::atoi(argv[3]);
    const std::string skin = argv[4];
    bool placeholders = false, hud = false, empty = false, lottery = false, lotteryPhone = false, lotterySilver = false,
         qr = false, declare = false, autoPlay = false, dance = false;
    for (int i = 5; i < argc; ++i) {
        placeholders = placeholders || std::strcmp(argv[i], "placeholders") == 0;
        hud = hud || std::strcmp(argv[i], "hud") == 0;
        empty = empty || std::strcmp(argv[i], "empty") == 0;
        lottery = lottery || std::strcmp(argv[i], "lottery") == 0;
        lotteryPhone = lotteryPhone || std::strcmp(argv[i], "lottery_phone") == 0;
        lotterySilver = lotterySilver || std::strcmp(argv[i], "lottery_silver") == 0;
        qr = qr || std::strcmp(argv[i], "qr") == 0;
        declare = declare || std::strcmp(argv[i], "declare") == 0;
        autoPlay = autoPlay || std::strcmp(argv[i], "autoplay") == 0;
        dance = dance || std::strcmp(argv[i], "dance") == 0;
    }
    if (W < 640 || H < 480) return 2;

    boardtest::BoardApp app;
    app.Launch().chair = 1;
    if (!app.GetGameData()->StoreTableSnapshot(boardtest::SampleTable().bytes.data(), kwzp_record::SNAPSHOT_BYTES))
        return 8;

    CAurelonWnd wnd;
    shot::ShotEngine engine;
    if (const int failed = shot::StartShotEngine(wnd, "牌桌截图", W, H, &engine)) return failed;
    const auto [res, root, scene, paint] = engine;

    std::error_code ec;
    const int packs = shot::LoadSkinPacks(root, skin);
    if (placeholders)
        for (const Placeholder& p : Placeholders())
            if (!paint->GetPictureInfo(p.name.c_str(), 0).image) AddPlaceholder(res, p);
    std::printf("skin %s: %s, %d packs%s\n", skin.c_str(),
                std::filesystem::is_directory(skin, ec) ? "found" : "missing", packs,
                placeholders ? ", placeholders for missing pictures" : "");

    paint->FillBackground(0x2A5A2A);  // table green
    auto* board = new CKwzpBoard(GetGameApp());
    board->SetName("MainGame");
    scene->AddObject(board, root);
    EntityRect rect{0, 0, W, H};
    board->SetLayoutRect(&rect);
    if (empty) {
        app.SetOffline(1);
        board->OnInitDone();
    } else if (declare) {
        boardtest::ShowDeclareScene(board, &app);
    } else if (autoPlay) {
        boardtest::ShowAutoPlayScene(board, &app);
    } else if (dance) {
        boardtest::ShowDanceScene(board, &app);
    } else if (hud) {
        boardtest::ShowHudScene(board, &app);
    } else if (lottery || lotteryPhone || lotterySilver) {
        app.SetOffline(1);
        board->OnInitDone();
        boardtest::ShowLotteryScene(board, lotteryPhone ? 1 : lotterySilver ? 2 : 0);
    } else if (qr) {
        app.SetOffline(1);
        board->OnInitDone();
        static boardtest::FakeView view;
        boardtest::ShowQrScene(board, &app, &view);
    } else
        board->RestoreTable();
    scene->RedrawAll();

    shot::PumpMessages(500);
    Pump();
    if (const int failed = testutil::WriteWindowPng(wnd.GetWindow(), argv[1])) return failed;
    std::fflush(nullptr);
    std::_Exit(0);
}
