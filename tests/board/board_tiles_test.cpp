// Single-tile operations of the board: the own row, melds, the turn pointer and revealed tiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "board/board_fixture.h"
#include "rules/tiles/tile_ids.h"

namespace boardtest {
namespace {

class TilesTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        ASSERT_EQ(Store(Base()), 1);
    }
    // Positions 20..99 of the wall are dealt, so the pool has room for four hands.
    static Snapshot Base() {
        Snapshot s;
        s.Word(kwzp_record::RI_DEAL_START, 20);
        s.Word(kwzp_record::RI_HEAD_POSITION, 100);
        return s;
    }
    // Fresh hand objects in slots 1..13 of every seat; the own row holds `tiles` from slot 1.
    void OwnRow(std::vector<int32_t> tiles) {
        board->Wall().UpdateWall();
        board->Hand().CreateHandTiles();
        int32_t list[32];
        board->Tiles().ClearTileList(list);
        for (size_t i = 0; i < tiles.size(); ++i) list[i] = tiles[i];
        board->Hand().SetSeatHand(3, list);
        for (int s = 0; s < 3; ++s)
            for (int k = 1; k < 14; ++k) board->Hand().HandTile(s, k)->m_present = 1;
    }
    std::vector<int> RowTiles(int seat, int from, int to) {
        std::vector<int> out;
        for (int k = from; k <= to; ++k)
            out.push_back(board->Hand().HandTile(seat, k) ? board->Hand().HandTile(seat, k)->m_tile : -9);
        return out;
    }
};

TEST_F(TilesTest, ClockHandTurnsTheSameWayAcrossTheTable) {
    struct Turn {
        int from, to;
        std::vector<int> steps;
    } turns[] = {{6, 2, {5, 4, 3, 2}}, {2, 6, {1, 0, 7, 6}}, {0, 6, {7, 6}},
                 {6, 0, {7, 0}},       {2, 4, {3, 4}},       {4, 2, {3, 2}}};
    for (const Turn& t : turns) {
        board->Clock().SetClockDirection(t.from);
        board->Clock().TurnClockHand(t.from, t.to);
        EXPECT_EQ(board->Clock().GetClockTarget(), t.to);
        // The hand shows one step per 100 ms step event, then stays.
        std::vector<int> shown;
        int last = t.from;
        for (size_t i = 0; i < t.steps.size() + 3; ++i) {
            clock.Advance(100);
            core->Tick();
            core->Tick();
            const int now = board->m_roundState[CMahjongBoard::RS_CLOCK_SHOWN];
            if (now != last) shown.push_back(last = now);
        }
        EXPECT_EQ(shown, t.steps) << t.from << " -> " << t.to;
    }
}

TEST_F(TilesTest, AClockStepEventWithAnotherListStepsNothing) {
    board->Clock().SetClockDirection(6);
    board->Clock().TurnClockHand(6, 2);
    int32_t forged[10] = {2, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    const ObjectEvent step =
        MakeObjectEvent(board->GetId(), Wire(BoardEvent::ClockStep), reinterpret_cast<intptr_t>(forged), 0);
    board->OnTimedCommand(&step);
    EXPECT_EQ(board->m_roundState[CMahjongBoard::RS_CLOCK_SHOWN], 6) << "a foreign list is never read";
    EXPECT_EQ(forged[0], 2);
    // The clock's own steps still turn the hand to its target.
    for (int i = 0; i < 8; ++i) {
        clock.Advance(100);
        core->Tick();
        core->Tick();
    }
    EXPECT_EQ(board->m_roundState[CMahjongBoard::RS_CLOCK_SHOWN], 2);
}

TEST_F(TilesTest, OwnTileClickEventsFollowTheTurnAndMode) {
    OwnRow({1, 2, 3});
    CKwzpCardLayer* t = board->Hand().HandTile(3, 1);
    board->m_roundState[CMahjongBoard::RS_CLOCK_TARGET] = 2;
    board->HandTiles().SetTileCursor(t);
    EXPECT_EQ(t->m_clickEvent, Wire(BoardEvent::OwnIdle));
    board->m_roundState[CMahjongBoard::RS_CLOCK_TARGET] = 6;
    const std::pair<int, uint32_t> modes[] = {{3, Wire(BoardEvent::OwnChiPick)},
                                              {1, Wire(BoardEvent::OwnPengPick)},
                                              {2, Wire(BoardEvent::OwnGangPick)},
                                              {0, Wire(BoardEvent::OwnIdle)}};
    for (const auto& m : modes) {
        board->m_roundState[CMahjongBoard::RS_SELECTION_MODE] = m.first;
        board->HandTiles().SetTileCursor(t);
        EXPECT_EQ(t->m_clickEvent, m.second) << "mode " << m.first;
    }
    // With a drawn tile the own turn's normal click discards; another mode leaves the event alone.
    board->Wall().DrawFromWall(3, 0, 50);
    board->HandTiles().SetTileCursor(t);
    EXPECT_EQ(t->m_clickEvent, Wire(BoardEvent::OwnDiscard));
    board->m_roundState[CMahjongBoard::RS_SELECTION_MODE] = 7;
    board->HandTiles().SetTileCursor(t);
    EXPECT_EQ(t->m_clickEvent, Wire(BoardEvent::OwnDiscard));
    // Setting the mode it already has touches no tile.
    t->m_clickEvent = 1;
    board->SetSelectionMode(7);
    EXPECT_EQ(t->m_clickEvent, 1u);
}

TEST_F(TilesTest, TakeTileFromHandClosesTheRow) {
    OwnRow({30, 20, 10, 5});
    CKwzpCardLayer* taken = board->Hand().TakeTileFromHand(3, 20);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->m_tile, 20);
    EXPECT_EQ(RowTiles(3, 1, 3), (std::vector<int>{30, 10, 5}));
    EXPECT_EQ(board->Hand().HandTile(3, 2)->m_index, 2);
    EXPECT_EQ(board->Hand().TakeTileFromHand(3, 99), nullptr);
    TilePool::Return(taken);
}

TEST_F(TilesTest, SortPutsHighKindsFirstAndJokersLast) {
    Snapshot s = Base();
    s.Word(kwzp_record::RI_JOKER1, 6);  // tile 6: kind 7 of the first suit
    ASSERT_EQ(Store(s), 1);
    // Kinds: 9 -> 1, 110 -> 33, 6 and 15 -> 7 (jokers), 40 -> 15, 2 -> 3.
    OwnRow({9, 6, 110, 40, 15, 2, 3, 4, 45, 46, 47, 100, 101});
    board->Hand().SortTileRange(board->Hand().HandSlotsForTest(3), 1, 13);
    EXPECT_EQ(board->Hand().HandTile(3, 12)->m_tile, 6);
    EXPECT_EQ(board->Hand().HandTile(3, 13)->m_tile, 15);
    EXPECT_EQ(board->Hand().HandTile(3, 1)->m_tile, 110);
    EXPECT_EQ(board->Hand().HandTile(3, 11)->m_tile, 9);
}

TEST_F(TilesTest, SortCarriesEachTilesMarks) {
    // Marks set on the unsorted hand (a declaration clicked while the sort bar glides) stay on
    // their tiles, not on the slots.
    ASSERT_EQ(Store(Base()), 1);
    OwnRow({9, 110, 40, 2});
    board->Hand().HandTile(3, 1)->m_disabled = 1;  // 9
    board->Hand().HandTile(3, 3)->m_disabled = 1;  // 40
    board->Hand().HandTile(3, 4)->m_selected = 1;  // 2
    board->Hand().SortTileRange(board->Hand().HandSlotsForTest(3), 1, 4);
    for (int k = 1; k <= 4; ++k) {
        const CKwzpCardLayer* t = board->Hand().HandTile(3, k);
        SCOPED_TRACE(t->m_tile);
        EXPECT_EQ(t->m_disabled, t->m_tile == 9 || t->m_tile == 40 ? 1 : 0);
        EXPECT_EQ(t->m_selected, t->m_tile == 2 ? 1 : 0);
    }
}

TEST_F(TilesTest, TileKindsOfTheBoard) {
    EXPECT_EQ(board->Tiles().GetTileShape(-5), 0);
    EXPECT_EQ(board->Tiles().GetTileValue(-5), 0);
    EXPECT_EQ(board->Tiles().GetTileShape(200), -1);
    EXPECT_EQ(board->Tiles().GetTileValue(200), 0);
    EXPECT_EQ(board->Tiles().GetTileShape(140), 4);
    EXPECT_EQ(board->Tiles().GetTileShape(148), 5);
    EXPECT_EQ(board->Tiles().GetTileValue(148), 5);
    int32_t list[32];
    board->Tiles().ClearTileList(list);
    list[3] = 7;
    list[30] = 7;
    list[31] = 9;
    EXPECT_EQ(board->Tiles().CountTileList(list), 3);
    board->Tiles().RemoveFromTileList(list, 7);
    EXPECT_EQ(board->Tiles().CountTileList(list), 1);
}

// The board's tile kinds against the rules' ones: equal except where the board keeps its own
// table (negative ids, the eight flowers 144..151 as a sixth shape).
TEST_F(TilesTest, TileKindsAgreeWithTheRulesOutsideTheBoardsOwnIds) {
    struct Range {
        int first, last;
        int shapeShift;  // board shape - rules shape
        int valueShift;  // board value - rules value
    };
    const Range ranges[] = {
        {-40, -1, 1, 0},    // board: shape 0, value 0; rules: shape -1, value 0
        {0, 143, 0, 0},     // suits, honours and seasons
        {144, 151, 1, -8},  // board: shape 5, values 1..8; rules: shape 4, values 9..16
        {152, 400, 0, 0},   // no tile: -1, 0 in both
    };
    const TileFunctions& tiles = board->Tiles();
    for (const Range& r : ranges)
        for (int id = r.first; id <= r.last; ++id) {
            SCOPED_TRACE(id);
            EXPECT_EQ(tiles.GetTileShape(id), ::GetTileShape(id, 0) + r.shapeShift);
            EXPECT_EQ(tiles.GetTileValue(id), ::GetTileValue(id, 0) + r.valueShift);
        }
    // The board's own table, worked out independently.
    for (int id = 0; id < 152; ++id) {
        SCOPED_TRACE(id);
        const int shape = id < 108 ? id / 36 : id < 136 ? 3 : id < 144 ? 4 : 5;
        const int value = id < 108 ? id % 9 + 1 : id < 136 ? (id - 108) % 7 + 1 : (id - 136) % 8 + 1;
        EXPECT_EQ(tiles.GetTileShape(id), shape);
        EXPECT_EQ(tiles.GetTileValue(id), value);
    }
}

TEST_F(TilesTest, MeldFromThePreviousSeatLiesThird) {
    // Seat 0 (chair 2) pengs the tile seat 3 (chair 1, the own chair) threw.
    OwnRow({});
    CKwzpCardLayer* thrown = board->TakeFreeTile();
    thrown->m_place = PLACE_THROWN;
    board->Discards().SetThrownForTest(3, thrown);
    int32_t rec[MP_WORDS] = {};
    rec[MP_OWNER] = 2;
    rec[MP_SOURCE] = 1;
    rec[MP_CLAIMED] = 20;
    rec[MP_OWN] = 21;
    rec[MP_OWN + 1] = 22;
    board->Melds().PlaceMeld(0, 1, rec, 0);
    CKwzpCardLayer* p = board->Hand().HandTile(0, 18);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_tile, 21);
    EXPECT_EQ(p->m_direction, 2);
    EXPECT_EQ(board->Hand().HandTile(0, 17)->m_tile, 22);
    EXPECT_EQ(board->Hand().HandTile(0, 16)->m_tile, 20);
    EXPECT_EQ(board->Hand().HandTile(0, 16)->m_direction, 3);
    EXPECT_EQ(board->Hand().HandTile(0, 16)->m_claimedPlace, 2);
    EXPECT_EQ(board->Discards().ThrownTile(3), nullptr);
    // The next standing tile became the tile to discard.
    EXPECT_NE(board->Hand().HandTile(0, 0), nullptr);
    CheckPool();
}

TEST_F(TilesTest, RevealedTilesGroupNextToTheDrawnTile) {
    Snapshot s = Base();
    // The own chair (1) revealed kinds 4 and 9.
    s.Revealed(1, 4, 1);
    s.Revealed(1, 9, 1);
    ASSERT_EQ(Store(s), 1);
    board->m_revealedCounts[1][4] = 1;
    board->m_revealedCounts[1][9] = 1;
    OwnRow({1, 2, 4, 5, 3, 6, 7, 8, 12});  // kind 4 (tile 3) in slot 5, kind 9 (tile 8) in slot 8
    board->GroupRevealedTiles();
    EXPECT_EQ(RowTiles(3, 1, 9), (std::vector<int>{3, 8, 1, 2, 4, 5, 6, 7, 12}));
    EXPECT_EQ(board->Hand().HandTile(3, 1)->m_meldKind, 4);
    EXPECT_EQ(board->Hand().HandTile(3, 2)->m_meldKind, 4);
    EXPECT_EQ(board->m_shownFlags[1] + board->m_shownFlags[2], 2);
    EXPECT_EQ(board->m_shownFlags[3], 0);
    // The own counts are only read.
    EXPECT_EQ(board->m_revealedCounts[1][4], 1);
}

TEST_F(TilesTest, DeclarationMarkDisablesAllButTheDrawnTile) {
    OwnRow({1, 2, 3, 4});
    board->Wall().DrawFromWall(3, 0, 50);
    board->m_revealMarks[1][1] = 1;  // the own chair declared ting
    board->HandTiles().ClearTileMarks();
    EXPECT_EQ(board->Hand().HandTile(3, 0)->m_disabled, 0);
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(board->Hand().HandTile(3, k)->m_disabled, 1) << k;
}

TEST_F(TilesTest, LookOnShowsBacksInTheOwnRow) {
    app->Launch().lookOn = 1;
    Snapshot s = SampleTable();
    ASSERT_EQ(Store(s), 1);
    board->RestoreTable();
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(board->Hand().HandTile(3, k)->m_tile, kNoTile) << k;
}

// A watcher allowed to see the hand is sent it (229580): its jokers carry the joker cover (the 财
// mark and gold frame) as the player's own hand does.
TEST_F(TilesTest, TheWatchersShownHandMarksTheJokerAsThePlayersDoes) {
    auto covers = [this] {
        std::vector<std::pair<int, bool>> out;  // (tile, cover shown) of the own row, sorted by tile
        for (int k = 0; k < 14; ++k)
            if (CKwzpCardLayer* t = board->Hand().HandTile(3, k); t && t->m_present && t->m_tile != kNoTile)
                out.emplace_back(t->m_tile, t->IsJokerCoverShown());
        std::sort(out.begin(), out.end());
        return out;
    };
    // The watcher first: no tile object has met a joker of a seated user's hand before.
    const Snapshot s = SampleTable();
    app->Launch().lookOn = 1;
    ASSERT_EQ(Store(s), 1);
    board->RestoreTable();
    const std::vector<int32_t> hand{100, 111, 47, 46, 45, 10, 3, 2, 1, 6};
    std::vector<uint8_t> shown(12 + 4 * hand.size());
    plat::StoreLe32(shown.data() + 4, 1);  // the own chair
    plat::StoreLe32(shown.data() + 8, static_cast<uint32_t>(hand.size()));
    for (size_t i = 0; i < hand.size(); ++i) plat::StoreLe32(shown.data() + 12 + 4 * i, static_cast<uint32_t>(hand[i]));
    board->OnTilesShown(shown.data(), static_cast<uint32_t>(shown.size()));
    const std::vector<std::pair<int, bool>> watcher = covers();

    app->Launch().lookOn = 0;
    ASSERT_EQ(Store(s), 1);
    board->RestoreTable();
    const std::vector<std::pair<int, bool>> player = covers();
    ASSERT_NE(std::find(player.begin(), player.end(), std::pair<int, bool>{6, true}), player.end());
    EXPECT_EQ(watcher, player);
}

TEST_F(TilesTest, SelfDrawnWinLeavesTheWinningTileOutOfTheRow) {
    Snapshot s = SampleTable();
    s.At(kwzp_record::SN_OUT_KINDS + 4 * 1, 2);
    s.At(kwzp_record::SN_WIN_TILES + 4 * 1, 45);
    ASSERT_EQ(Store(s), 1);
    board->RestoreTable();
    // Laid down: nine tiles of the ten, the winning tile apart in slot 0.
    int shown = 0;
    for (int k = 1; k < 14; ++k) {
        CKwzpCardLayer* t = board->Hand().HandTile(3, k);
        if (t && t->m_place == PLACE_LAID_DOWN && t->m_tile != kNoTile && t->m_tile != 200) {
            EXPECT_NE(t->m_tile, 45);
            ++shown;
        }
    }
    EXPECT_GE(shown, 9);
    ASSERT_NE(board->Hand().HandTile(3, 0), nullptr);
    EXPECT_EQ(board->Hand().HandTile(3, 0)->m_tile, 45);
    CheckPool();
}

}  // namespace
}  // namespace boardtest
