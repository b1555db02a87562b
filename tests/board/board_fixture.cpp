/*
 * Builds two table snapshots and the headless engine, then gives board tests their set-up,
 * teardown and checks. A test fills a Snapshot, hands it to the application's game data through
 * Store, and inspects the board's sprites with CheckPool and Scene. SetUp brings up clock,
 * application, engine and board in that order, and TearDown releases core, application and clock.
 * The fixture's raw pointers are null until SetUp has reached the step that fills them.
 */
#include "board/board_fixture.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "png_writer.h"
#include "replay/game_replay.h"

namespace boardtest {

Snapshot SampleTable() {
    using namespace kwzp_record;
    Snapshot s;
    s.Word(RI_ROUND, 3);
    s.Word(RI_DEALER, 0);
    s.Word(RI_CURRENT, 2);
    s.Word(RI_STATUS, 0x1);
    s.Word(RI_DISCARD_WAIT, 15);
    s.Word(RI_CLAIM_WAIT, 10);
    s.Word(RI_DEAL_START, 20);
    s.Word(RI_HEAD_POSITION, 73);
    s.Word(RI_TAIL_COUNT, 2);
    s.Word(RI_JOKER_POSITION, 14);
    s.Word(RI_JOKER_INDICATOR, 5);
    s.Word(RI_JOKER1, 6);
    // Hands: chair 1 is the own chair (seat 3).
    s.HandCount(0, 10);
    s.HandCount(1, 10);
    s.HandCount(2, 10);
    s.HandCount(3, 7);
    s.OwnHand({100, 111, 47, 46, 45, 10, 3, 2, 1, 6});
    // Copies of one kind are 9 ids apart here (40, 49, 58) and 7 apart from 108 on (110, 117,
    // 124). A three-tile meld fills its fourth word with -1. No id occurs twice across own hand,
    // melds and discards.
    s.Meld(MELD_PENG, 1, {40, 49, 58, -1}, 0);
    s.Meld(MELD_CHI, 2, {73, 74, 72, -1}, 1);
    s.Meld(MELD_EXPOSED_GANG, 0, {108, 115, 122, 129}, 3);
    s.Meld(MELD_CONCEALED_GANG, 3, {0, 9, 18, 27}, 3);
    s.Meld(MELD_PENG, 3, {110, 117, 124, -1}, 0);
    s.Discards(0, {112, 30, 85, 90, 133, 20, 64, 99});
    s.Discards(1, {113, 31, 86, 91, 134, 21, 65});
    s.Discards(2, {114, 32, 87, 92, 135, 22, 66});
    s.Discards(3, {119, 33, 88, 93, 126, 23, 67, 101});
    // Chair 3 showed two tiles of kind 23 and one of kind 31 with its ting.
    s.Revealed(3, 23, 2);
    s.Revealed(3, 31, 1);
    s.At(SN_FIRST_READY + 4 * 3, 1);
    return s;
}

Snapshot OwnTurnTable() {
    using namespace kwzp_record;
    Snapshot s = SampleTable();
    s.Word(RI_DEALER, 1);
    s.Word(RI_CURRENT, 1);
    s.Word(RI_STATUS, 0x101);
    // The own peng goes back into the hand.
    s.At(table_tiles::BLOCK + table_tiles::GROUP_BYTES * MELD_PENG + table_tiles::COUNTS + 4 * 1, 0);
    s.HandCount(1, 14);
    s.OwnHand({100, 111, 47, 46, 45, 10, 3, 2, 1, 6, 40, 49, 58, 80});
    return s;
}

// The three pointers are set before the first load, so the caller gets them even when the result
// is false. Loading stops at the first module that fails, and the view sizes are then left unset.
bool StartHeadlessEngine(GameCore* core, ResourceModule** resources, ObjectModule** scene, NullPaint** paint) {
    InstallReplayBoards();  // the boards under test make the real replay board
    core->SetWindow(1);
    *resources = new ResourceModule;
    *scene = new ObjectModule;
    *paint = new NullPaint;
    if (core->LoadModule(*resources, true, true) != AURELON_RETURN_OK ||
        core->LoadModule(*scene, true, false) != AURELON_RETURN_OK ||
        core->LoadModule(*paint, true, true) != AURELON_RETURN_OK)
        return false;
    (*scene)->SetViewCentre(512, 384);
    (*scene)->SetViewSize(1024, 768);
    (*paint)->SetViewSize(1024, 768);
    return true;
}

void BoardTest::SetUp() {
    plat::SetClock(&clock);
    app = std::make_unique<BoardApp>();
    app->Launch().chair = 1;
    core = std::make_unique<GameCore>();
    // A failure here leaves SetUp at once, with root and board still null; the test body is then
    // skipped, but TearDown still runs.
    ASSERT_TRUE(StartHeadlessEngine(core.get(), &resources, &scene, &paint));
    root = new LayoutObject;
    scene->AddObject(root, nullptr);
    // Runs once the modules are loaded, because AddPicture needs resources, and before MakeBoard,
    // so a board can find the pictures already at construction.
    BeforeBoard();
    board = MakeBoard();
    board->SetName("MainGame");
    EntityRect rect{0, 0, 1024, 768};
    board->SetLayoutRect(&rect);
    scene->AddObject(board, root);
}

// Pass the name without its extension, as ".png" is appended here. The encoded bytes are copied to
// a heap block because the png string ends with this call, while the block is not freed here.
void BoardTest::AddPicture(const char* name, uint32_t w, uint32_t h) {
    std::vector<uint32_t> px(size_t(w) * h, 0xFF406080u);
    const std::string png = testutil::EncodePng(px.data(), w, h);
    auto* block = static_cast<uint8_t*>(std::malloc(png.size()));
    std::memcpy(block, png.data(), png.size());
    resources->AddMemory((std::string(name) + ".png").c_str(), block, static_cast<uint32_t>(png.size()));
}

void BoardTest::TearDown() {
    core.reset();
    app.reset();
    // The clock is a member of the fixture, so the global pointer to it must not outlive the test.
    plat::SetClock(nullptr);
}

int BoardTest::Store(const Snapshot& s) {
    return app->GetGameData()->StoreTableSnapshot(s.bytes.data(), s.bytes.size());
}

int BoardTest::CheckPool() {
    // Counts how many array entries hold each sprite. A thrown tile that also sat in a discard
    // slot would count 2 and fail below.
    std::map<CKwzpCardLayer*, int> filed;
    for (int p = 0; p < kWallEntries; ++p)
        if (CKwzpCardLayer* t = board->Wall().WallTile(p)) ++filed[t];
    for (int s = 0; s < kSeats; ++s) {
        for (int k = 0; k < kHandSlots; ++k)
            if (CKwzpCardLayer* t = board->Hand().HandTile(s, k)) ++filed[t];
        for (int k = 0; k < kDiscardSlots; ++k)
            if (CKwzpCardLayer* t = board->Discards().DiscardSlotTile(s, k)) ++filed[t];
        if (CKwzpCardLayer* t = board->Discards().ThrownTile(s)) ++filed[t];
    }
    int inUse = 0;
    for (int i = 0; i < kTilePoolSize; ++i) {
        CKwzpCardLayer* t = board->Pool().At(i);
        EXPECT_NE(t, nullptr);
        if (!t) continue;
        // Looked up with find, since indexing would insert missing sprites and spoil the size
        // comparison at the end.
        const auto it = filed.find(t);
        if (t->m_place == PLACE_FREE) {
            EXPECT_TRUE(it == filed.end()) << "free sprite " << i << " is still filed";
            EXPECT_FALSE(t->IsActive()) << "free sprite " << i << " is shown";
        } else {
            ++inUse;
            EXPECT_TRUE(it != filed.end()) << "sprite " << i << " in place " << t->m_place << " is filed nowhere";
            if (it != filed.end()) {
                EXPECT_EQ(it->second, 1) << "sprite " << i << " is filed twice";
            }
        }
    }
    // Catches what the loop over the pool can't see: with 20 sprites in use and 21 filed, the
    // extra one may be a pointer from outside the pool.
    EXPECT_EQ(static_cast<size_t>(inUse), filed.size());
    return inUse;
}

std::vector<std::array<double, 12>> BoardTest::Scene() {
    std::vector<std::array<double, 12>> out;
    for (int i = 0; i < kTilePoolSize; ++i) {
        CKwzpCardLayer* t = board->Pool().At(i);
        if (!t || t->m_place == PLACE_FREE) continue;
        out.push_back({double(t->m_place), double(t->m_seat), double(t->m_index), double(t->m_tile),
                       double(t->m_faceShown), double(t->m_meldKind), double(t->m_present), double(t->m_groupSize),
                       t->GetX(), t->GetY(), t->GetZ(), double(t->IsActive())});
    }
    // Sorting removes the pool order, so two restores compare equal even when the same tile was
    // given sprite 5 in one and sprite 9 in the other.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace boardtest
