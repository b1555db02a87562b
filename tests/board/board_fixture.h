// A board in a headless engine (scene, resources, a paint module that draws nothing) with an
// application object whose game data the tests fill. Snapshots are built field by field.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/core/kwzp_app.h"
#include "board/kwzp_board.h"
#include "board/model/table_snapshot.h"
#include "engine/kernel/game_core.h"
#include "engine/core/layout_object.h"
#include "engine/core/object_module.h"
#include "engine/graphics/paint_module.h"
#include "engine/graphics/resource_module.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "rules/gamedata/kwzp_game_data.h"
#include "support/test_markup.h"

namespace boardtest {

class NullPaint : public PaintModule {
public:
    void SetViewSize(int32_t w, int32_t h) override { StoreViewSize(w, h); }
    void Render(DrawList* list) override { ReleaseDrawList(list); }
    void DrawItem(DrawListItem*, PictureHandle*) override {}
    void DrawPictureToBackground(const PictureInfo&, int32_t, int32_t, int32_t, int32_t, double) override {}
    void FillBackground(uint32_t) override {}
    DrawTarget GetBackgroundTarget() override { return {}; }
};

// A main view that writes down the boxes it is asked to show.
class FakeView : public MainViewServices {
public:
    GameBoardServices* GetGameBoard() override { return nullptr; }
    SystemBarServices* GetSystemBar() override { return nullptr; }
    void OnInitDone() override {}
    void ShowMessageBox(const Markup& text, const BoxAction&, const BoxAction&, int seconds, int style,
                        const char* face) override {
        boxes.push_back(TestText(text) + "|" + std::to_string(seconds) + "|" + std::to_string(style) + "|" +
                        (face ? face : ""));
    }
    void ShowCloseNotice(const Markup& text, int, int, const char*) override { boxes.push_back(TestText(text)); }
    int IsFitWorkArea() override { return fit; }
    std::vector<std::string> boxes;
    int fit = 1;
};

// The engine the board tests run in, 1024x768: resources, a scene and a paint module that draws
// nothing. False when a module does not load.
bool StartHeadlessEngine(GameCore* core, ResourceModule** resources, ObjectModule** scene, NullPaint** paint);

class BoardApp : public CKwzpApp {
public:
    ~BoardApp() override { m_networkLost = 0; }
    void SetOffline(int on) { m_offline = on; }
    void SetMatchMode(int on) { m_matchProgram = on; }
    MainViewServices* GetMainView() override { return view ? view : CKwzpApp::GetMainView(); }
    // The pages the board asks to open (no browser starts).
    void OpenUrlInBrowser(const std::string& url, int) override { urls.push_back(url); }
    MainViewServices* view = nullptr;
    std::vector<std::string> urls;
};

// A snapshot as the server would send it, with its words set by name.
struct Snapshot {
    std::array<uint8_t, kwzp_record::SNAPSHOT_BYTES> bytes{};
    Snapshot() {
        Word(kwzp_record::RI_JOKER1, -1);
        Word(kwzp_record::RI_JOKER2, -1);
        Word(kwzp_record::RI_JOKER_INDICATOR, -1);
        At(kwzp_record::SN_TAIL_POSITION, -1);
        for (int c = 0; c < 4; ++c) At(kwzp_record::SN_WIN_TILES + 4 * c, -1);
        for (int i = 0; i < 32; ++i) At(kwzp_record::SN_OWN_HAND + 4 * i, -1);
        for (int i = 0; i < 64; ++i) At(kwzp_record::SN_KEEP_LIST + 4 * i, -1);
    }
    void Word(int w, int32_t v) { At(4 * static_cast<size_t>(w), v); }
    void At(size_t byte, int32_t v) { plat::StoreLe32(bytes.data() + byte, static_cast<uint32_t>(v)); }
    int32_t Read(size_t byte) const { return static_cast<int32_t>(plat::LoadLe32(bytes.data() + byte)); }
    void Meld(int group, int chair, std::array<int32_t, 4> tiles, int source) {
        using namespace table_tiles;
        const size_t countAt = BLOCK + GROUP_BYTES * group + COUNTS + 4 * chair;
        const int n = Read(countAt);
        const size_t rec = BLOCK + GROUP_BYTES * group + CHAIR_BYTES * chair + RECORD_BYTES * n;
        for (int w = 0; w < 4; ++w) At(rec + 4 * w, tiles[w]);
        At(rec + 16, source);
        At(countAt, n + 1);
    }
    void Discards(int chair, const std::vector<int32_t>& tiles) {
        using namespace table_tiles;
        for (size_t i = 0; i < tiles.size(); ++i) At(BLOCK + DISCARDS + LIST_CHAIR_BYTES * chair + 4 * i, tiles[i]);
        if (tiles.size() < 36) At(BLOCK + DISCARDS + LIST_CHAIR_BYTES * chair + 4 * tiles.size(), -1);
        At(BLOCK + DISCARD_COUNTS + 4 * chair, static_cast<int32_t>(tiles.size()));
    }
    void OwnHand(const std::vector<int32_t>& tiles) {
        for (size_t i = 0; i < tiles.size(); ++i) At(kwzp_record::SN_OWN_HAND + 4 * i, tiles[i]);
    }
    void HandCount(int chair, int n) { At(kwzp_record::SN_HAND_COUNTS + 4 * chair, n); }
    void Revealed(int chair, int kind, int n) { At(kwzp_record::SN_CHECK_COUNTS + 4 * (64 * chair + kind), n); }
};

// The table of the screenshots and the restore tests: own chair 1, dealer 0, the turn at chair 2
// (no discard pending), melds and discards at every seat, revealed tiles at chair 3, a joker.
Snapshot SampleTable();
// The sample table at the own turn as a player who comes back mid-round gets it: the own chair
// deals (its plate shows the banker dice) and holds its whole hand, no meld, the drawn tile among
// it (the row reaches its right end).
Snapshot OwnTurnTable();

class BoardTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The board the fixture adds to the scene (a test's own kind of board), and what a test
    // prepares before the board enters the scene (pictures, the application's state).
    virtual CKwzpBoard* MakeBoard() { return new CKwzpBoard(GetGameApp()); }
    virtual void BeforeBoard() {}
    // A plain picture of that size under the name (framed, one colour).
    void AddPicture(const char* name, uint32_t w, uint32_t h);
    // Stores the snapshot in the game data (answers the store's result).
    int Store(const Snapshot& s);
    // Every sprite in use is filed in exactly one array entry, no free sprite is filed, and
    // every filed sprite is in use; answers the number in use.
    int CheckPool();
    // A picture of the scene for comparing two restores: every sprite's fields and position.
    std::vector<std::array<double, 12>> Scene();

    plat::ManualClock clock{5000};
    std::unique_ptr<BoardApp> app;
    std::unique_ptr<GameCore> core;
    ObjectModule* scene = nullptr;
    NullPaint* paint = nullptr;
    ResourceModule* resources = nullptr;
    LayoutObject* root = nullptr;
    CKwzpBoard* board = nullptr;
};

}  // namespace boardtest
