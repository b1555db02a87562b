/*
 * Builds the headless table on which the control tests run, and moves its time by hand. SetUp
 * installs the test clock, then creates the application, the engine, the main view and the board
 * in that order, and finally registers one-coloured pictures made in memory as BMP files. A test
 * then creates the controls, sets the window with SetView and lets time pass with Run, which
 * alternates clock steps and engine ticks. The pictures have to be registered before the controls
 * are created, so that these find their sizes.
 */
#include "board/hud_fixture.h"

#include <cstdlib>
#include <cstring>

namespace boardtest {

namespace {

// Low byte first, as BMP wants it: 54 becomes the bytes 36 00 in hex.
void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// A 24-bit bottom-up BMP of one colour.
std::vector<uint8_t> MakeBmp(int w, int h, uint32_t colour) {
    // BMP rows are padded to a multiple of four bytes: a width of 26 needs 78 bytes and takes 80.
    const uint32_t row = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;
    std::vector<uint8_t> b = {'B', 'M'};
    // The pixels start after 54 bytes of headers, 14 for the file and 40 for the bitmap.
    Put32(b, 54 + row * h);
    Put32(b, 0);
    Put32(b, 54);
    Put32(b, 40);
    Put32(b, static_cast<uint32_t>(w));
    Put32(b, static_cast<uint32_t>(h));
    Put16(b, 1);
    Put16(b, 24);
    // The last 24 header bytes; zero here means uncompressed, with no palette and no stated
    // resolution.
    for (int i = 0; i < 6; ++i) Put32(b, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // A COLORREF keeps red in its low byte while BMP stores blue first, so 0x0000FF is
            // written as 00 00 FF and shows red.
            b.push_back(static_cast<uint8_t>(colour >> 16));
            b.push_back(static_cast<uint8_t>(colour >> 8));
            b.push_back(static_cast<uint8_t>(colour));
        }
        for (uint32_t x = static_cast<uint32_t>(w) * 3; x < row; ++x) b.push_back(0);
    }
    return b;
}

}  // namespace

void HudTest::SetUp() {
    plat::SetClock(&clock);
    // The application has to exist before the board, whose constructor fetches it through
    // GetGameApp.
    auto* hudApp = new HudApp;
    app.reset(hudApp);
    app->Launch().chair = 1;
    core = std::make_unique<GameCore>();
    ResourceModule* resources = nullptr;
    ASSERT_TRUE(StartHeadlessEngine(core.get(), &resources, &scene, &paint));
    view = new HudView;
    root = view;
    scene->AddObject(root, nullptr);
    // Until this line GetMainView returns null.
    hudApp->view = view;
    hud = new HudBoard;
    board = hud;
    board->SetName("MainGame");
    EntityRect rect{0, 0, 1024, 768};
    board->SetLayoutRect(&rect);
    // The board must exist before the pictures, because AddPicture reaches the resource module
    // through it.
    scene->AddObject(board, root);
    // The skin's sizes of the pictures the controls use.
    const struct {
        const char* name;
        int w, h;
    } pictures[] = {
        {"PlayerBoardSmall", 240, 60},
        {"animation_AutoPlay", 36, 36},
        {"animation_Offline", 36, 36},
        {"animation_Ready", 36, 36},
        {"bit_Duan", 32, 32},
        {"banker_dice", 24, 28},
        {"flag_hua", 24, 24},
        {"digit_flower", 8, 12},
        {"听牌", 32, 32},
        {"跳舞小", 22, 22},
        {"Character1Type1", 32, 32},
        {"clock_hand_big", 80, 80},
        {"digit_Clock_big", 14, 20},
        {"btn_Guo_big", 64, 40},
        {"btn_Hu_big", 64, 40},
        {"btn_Gang_big", 64, 40},
        {"btn_Peng_big", 64, 40},
        {"btn_Chi_big", 64, 40},
        {"btn_StartGame", 120, 44},
        {"btn_AskCardView", 96, 30},
        {"btn_AutoPlay", 64, 28},
        {"btn_Volume", 64, 28},
        {"btn_Sort", 64, 28},
        {"btn_HideSkill", 20, 28},
        {"btn_ShowSkill", 20, 28},
        {"bit_skillbk", 236, 36},
        {"jokerinfo_bk", 80, 96},
        {"800_middle3", 26, 38},
        {"800_caishen", 80, 100},
        {"1024_caishen", 86, 108},
        {"1366_caishen", 92, 118},
        {"1600_caishen", 100, 128},
        {"dice1_00", 48, 48},
        {"dice1_01", 48, 48},
        {"dice3_00", 46, 46},
        {"dice4_01", 44, 44},
        {"dice2_00", 42, 42},
        {"dice5_01", 40, 40},
        {"btn_tingpai", 80, 36},
        {"btn_cancelTingpai", 96, 36},
        {"btn_tiaowu_auto", 96, 36},
        {"btn_tiaowu_shouxuan", 96, 36},
        {"btn_koudajiang", 80, 36},
    };
    // These take the default grey, as only their sizes matter; the info panel's get distinct
    // colours so that a test can tell digit, unit and label by one pixel.
    for (const auto& p : pictures) AddPicture(p.name, p.w, p.h);
    // The info panel: dark plate, white digits, red unit glyphs, blue labels.
    AddPicture("gameinfo_bk_big", 160, 84, 0x202020);
    AddPicture("gameinfo_bk_small", 132, 56, 0x202020);
    AddPicture("digit_basesdeposit_big", 11, 18, 0xFFFFFF);
    AddPicture("digit_basesdeposit_small", 8, 14, 0xFFFFFF);
    for (const char* unit : {"deposit_liang_big", "张"}) AddPicture(unit, 18, 18, 0x0000FF);
    for (const char* unit : {"deposit_liang_small", "张_samll"}) AddPicture(unit, 14, 14, 0x0000FF);
    for (const char* label : {"info_deposite_big", "info_left_cardsCounts"}) AddPicture(label, 48, 20, 0xFF0000);
    for (const char* label : {"info_deposite_small", "info_left_cardsCounts_small"})
        AddPicture(label, 40, 16, 0xFF0000);
}

void HudTest::AddPicture(const std::string& name, int w, int h, uint32_t colour) {
    const std::vector<uint8_t> bmp = MakeBmp(w, h, colour);
    // The vector ends with this function, so the module is given a heap block that outlives it.
    auto* block = static_cast<uint8_t*>(std::malloc(bmp.size()));
    std::memcpy(block, bmp.data(), bmp.size());
    board->GetResourceModule()->AddMemory((name + ".bmp").c_str(), block, static_cast<uint32_t>(bmp.size()));
}

void HudTest::CreateControls() { CreateHudControls(board); }

// The board's rectangle may be smaller than the window, as with a side panel open, so the two are
// passed separately.
void HudTest::SetView(int w, int h, EntityRect rect) {
    scene->SetViewSize(w, h);
    paint->SetViewSize(w, h);
    board->SetLayoutRect(&rect);
    board->Geometry().SetMetrics(0, 0);
}

// The clock moves before the tick, so each tick sees the new time. Time is rounded up to whole
// steps: 25 ms in steps of 10 gives three ticks and 30 ms, and 0 ms gives none. The step must not
// be 0, or the loop would not end.
void HudTest::Run(uint32_t ms, uint32_t step) {
    for (uint32_t t = 0; t < ms; t += step) {
        clock.Advance(step);
        core->Tick();
    }
}

void HudTest::SetSeat(int chair, int userId, const char* name) {
    GameUserRecord* r = app->SeatRecord(chair);
    ASSERT_NE(r, nullptr);
    r->userId = userId;
    r->character = 1;
    // The field's own size is passed as the limit for the copied name.
    CopyFieldText(r->name, sizeof r->name, name);
}

}  // namespace boardtest
