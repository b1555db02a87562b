// The board's tile model: seat mapping, the wall, restores from a snapshot and the sprite pool.
#include <gtest/gtest.h>

#include <random>

#include "board/board_fixture.h"

namespace boardtest {
namespace {

TEST_F(BoardTest, SeatMappingForEveryOwnChair) {
    // Own chair -> seats of chairs 0..3.
    const int seats[4][4] = {{3, 0, 1, 2}, {2, 3, 0, 1}, {1, 2, 3, 0}, {0, 1, 2, 3}};
    for (int my = 0; my < 4; ++my) {
        app->Launch().chair = my;
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(board->Seats().ChairToSeat(c), seats[my][c]) << "own " << my << " chair " << c;
            EXPECT_EQ(board->Seats().SeatToChair(seats[my][c]), c);
        }
        EXPECT_EQ(board->Seats().ChairToSeat(-1), -1);
        EXPECT_EQ(board->Seats().ChairToSeat(5), -1);
        EXPECT_EQ(board->Seats().SeatToChair(4), -1);
    }
}

TEST_F(BoardTest, FreshBoardStandsTheWholeWall) {
    EXPECT_EQ(board->Pool().CountInUse(), 136);
    EXPECT_EQ(CheckPool(), 136);
    for (int side = 0; side < 4; ++side) {
        EXPECT_EQ(board->Wall().GetWallSideStacks(side), 17);
        EXPECT_EQ(board->Wall().GetWallSideStart(side), 34 * ((side + 1) % 4));
    }
    // Depths by side: side 0 (chair 1, from 34) 1400 - pos over 1200 - pos; side 1 flat.
    EXPECT_EQ(board->Wall().WallTile(34)->m_depth, 1400u - 34);
    EXPECT_EQ(board->Wall().WallTile(35)->m_depth, 1200u - 34);
    EXPECT_EQ(board->Wall().WallTile(34)->m_seat, 0);
    EXPECT_EQ(board->Wall().WallTile(35)->m_index, 1);
    EXPECT_EQ(board->Wall().WallTile(69)->m_depth, 1000u);
    EXPECT_EQ(board->Wall().WallTile(0)->m_seat, 3);
    EXPECT_EQ(board->Wall().WallTile(0)->m_depth, 1600u);
}

TEST_F(BoardTest, UpdateWallTakesHeadAndTail) {
    Snapshot s = SampleTable();
    s.Word(kwzp_record::RI_TAIL_COUNT, 3);
    s.Word(kwzp_record::RI_JOKER_INDICATOR, -1);
    ASSERT_EQ(Store(s), 1);
    board->Wall().UpdateWall();
    for (int p = 20; p < 73; ++p) EXPECT_EQ(board->Wall().WallTile(p), nullptr) << p;
    EXPECT_NE(board->Wall().WallTile(73), nullptr);
    EXPECT_EQ(board->Wall().WallTile(18), nullptr);
    EXPECT_EQ(board->Wall().WallTile(19), nullptr);
    EXPECT_EQ(board->Wall().WallTile(16), nullptr);
    EXPECT_NE(board->Wall().WallTile(17), nullptr);
    EXPECT_EQ(CheckPool(), 136 - 53 - 3);
}

TEST_F(BoardTest, RestoreBuildsTheSampleTable) {
    ASSERT_EQ(Store(SampleTable()), 1);
    board->RestoreTable();
    EXPECT_EQ(board->m_rejectedSnapshots, 0);
    // The joker indicator lies face up, the tail tiles are gone.
    ASSERT_NE(board->Wall().WallTile(14), nullptr);
    EXPECT_EQ(board->Wall().WallTile(14)->m_tile, 5);
    EXPECT_EQ(board->Wall().WallTile(14)->m_faceShown, 1);
    // Own row: 10 standing tiles from slot 1, the peng in the top block.
    int32_t list[32];
    EXPECT_EQ(board->Hand().GetStandingTiles(3, list), 10);
    EXPECT_EQ(board->Hand().HandTile(3, 18)->m_meldKind, 1);
    EXPECT_EQ(board->Hand().HandTile(3, 18)->m_seat, 3);
    // Chair 0 (seat 2) took its gang tile from chair 3 (seat 1, playing after it): placed third.
    EXPECT_EQ(board->Hand().HandTile(2, 16)->m_tile, 129);
    EXPECT_EQ(board->Hand().HandTile(2, 16)->m_direction, 1);
    EXPECT_EQ(board->Hand().HandTile(2, 16)->m_claimedPlace, 2);
    EXPECT_EQ(board->Hand().HandTile(2, 18)->m_direction, 0);
    EXPECT_EQ(board->Hand().HandTile(2, 15)->m_tile, 122);
    // The turn is at chair 2; chair 3 played before it, its last discard is in the middle.
    ASSERT_NE(board->Discards().ThrownTile(1), nullptr);
    EXPECT_EQ(board->Discards().ThrownTile(1)->m_tile, 101);
    EXPECT_EQ(board->Discards().DiscardSlotTile(1, 7), nullptr);
    EXPECT_EQ(board->Clock().GetClockTarget(), 0);
    // Chair 3 (seat 1) shows its revealed tiles face up from slot 1.
    EXPECT_EQ(board->Hand().HandTile(1, 1)->m_tile, 74);
    EXPECT_EQ(board->Hand().HandTile(1, 2)->m_tile, 74);
    EXPECT_EQ(board->Hand().HandTile(1, 3)->m_tile, 108);
    EXPECT_EQ(board->Hand().HandTile(1, 1)->m_direction, 3);
    EXPECT_EQ(board->m_revealedCounts[3][23], 0);
    // The shared snapshot is not consumed.
    EXPECT_EQ(kwzp_record::ReadWord(app->GetGameData()->GetTableSnapshot(), kwzp_record::SNAPSHOT_BYTES,
                                    kwzp_record::SN_CHECK_COUNTS + 4 * (64 * 3 + 23)),
              2);
    const int inUse = CheckPool();
    // Wall 136 - 53 - 2, discards 30, hands 4 x 13 and two gang tiles.
    EXPECT_EQ(inUse, 81 + 30 + 52 + 2);
}

TEST_F(BoardTest, RestoreTwiceGivesTheSameScene) {
    ASSERT_EQ(Store(SampleTable()), 1);
    board->RestoreTable();
    const auto first = Scene();
    const int used = CheckPool();
    board->RestoreTable();
    EXPECT_EQ(Scene(), first);
    EXPECT_EQ(CheckPool(), used);
    board->ClearTable();
    board->RestoreTable();
    EXPECT_EQ(Scene(), first);
}

// Opening the side panel narrows the board: every tile on the table moves with it, the ones held
// in sprites past the wall's 136 as well (they ran under the panel at 800x600).
TEST_F(BoardTest, ANarrowerBoardMovesEveryTileOnTheTable) {
    ASSERT_EQ(Store(SampleTable()), 1);
    board->RestoreTable();
    const EntityRect narrow{1, 25, 549, 596};
    paint->SetViewSize(800, 600);
    board->SetLayoutRect(&narrow);
    int pastTheWall = 0;
    for (int i = 0; i < kTilePoolSize; ++i) {
        CKwzpCardLayer* t = board->Pool().At(i);
        if (!t || t->m_place == PLACE_FREE || !t->IsActive()) continue;
        if (i >= 136) ++pastTheWall;
        const double x = t->GetX(), y = t->GetY();
        t->Apply();
        EXPECT_EQ(x, t->GetX()) << "sprite " << i << " in place " << t->m_place << " seat " << t->m_seat;
        EXPECT_EQ(y, t->GetY()) << "sprite " << i << " in place " << t->m_place << " seat " << t->m_seat;
        EXPECT_LT(t->GetLeft(), narrow.right) << "sprite " << i;
    }
    EXPECT_GT(pastTheWall, 0);
}

TEST_F(BoardTest, PoolAccountingOverDealsDrawsClaimsAndRestores) {
    ASSERT_EQ(Store(SampleTable()), 1);
    for (int round = 0; round < 3; ++round) {
        board->ClearTable();
        board->ResetSeats();
        EXPECT_EQ(CheckPool(), 136);
        board->Deal().StartDealAnimation();
        CheckPool();
        // Chair 2 (seat 0) draws from the head, throws; the own seat claims it as a peng.
        CKwzpCardLayer* drawn = board->Wall().DrawFromWall(0, 73, 50);
        ASSERT_NE(drawn, nullptr);
        EXPECT_EQ(drawn->m_tile, kNoTile);
        EXPECT_EQ(board->Wall().DrawFromWall(0, 73, 50), nullptr);
        CheckPool();
        board->RestoreTable();
        CheckPool();
        board->Wall().DrawFromWall(3, 74, 60);
        board->Discards().MoveThrownToDiscards(1);
        CheckPool();
    }
    board->RestoreTable();
    board->RestoreTable();
    EXPECT_LE(CheckPool(), kTilePoolSize);
}

TEST_F(BoardTest, HostileSnapshotsChangeNothing) {
    ASSERT_EQ(Store(SampleTable()), 1);
    board->RestoreTable();
    const auto good = Scene();
    std::mt19937 rng(20261214);
    const Snapshot base = SampleTable();
    // Words the board reads: round information, table tiles, hands, marks and counts.
    const std::pair<size_t, size_t> regions[] = {{32, 196}, {196, 4820}, {4852, 5000}, {6024, 7500}};
    const int32_t values[] = {-1000000, -2, -1, 0,   3,   4,   5,   7,   14,  15,        32,
                              36,       37, 64, 135, 136, 143, 151, 152, 200, 0x7FFFFFFF};
    int rejected = 0;
    for (int run = 0; run < 150; ++run) {
        Snapshot s = base;
        const int changes = 1 + static_cast<int>(rng() % 4);
        std::string what;
        for (int c = 0; c < changes; ++c) {
            const auto& r = regions[rng() % 4];
            const size_t word = (r.first + rng() % (r.second - r.first)) / 4;
            const int32_t v = values[rng() % (sizeof values / sizeof values[0])];
            s.At(4 * word, v);
            what += " byte " + std::to_string(4 * word) + " := " + std::to_string(v);
        }
        SCOPED_TRACE(what);
        ASSERT_EQ(Store(s), 1);
        const int before = board->m_rejectedSnapshots;
        const auto sceneBefore = Scene();
        board->RestoreTable();
        if (board->m_rejectedSnapshots != before) {
            ++rejected;
            EXPECT_EQ(Scene(), sceneBefore) << "run " << run;
        }
        CheckPool();
        if (HasFailure()) break;
        // Back to the good table before the next run.
        ASSERT_EQ(Store(base), 1);
        board->RestoreTable();
        ASSERT_EQ(Scene(), good) << "run " << run;
    }
    EXPECT_GT(rejected, 5);
}

TEST_F(BoardTest, BadChairsAndCountsAreRejected) {
    struct Bad {
        const char* name;
        size_t byte;
        int32_t value;
    } cases[] = {
        {"current chair", 4 * kwzp_record::RI_CURRENT, 4},
        {"wall start", 4 * kwzp_record::RI_DEAL_START, 136},
        {"wall head", 4 * kwzp_record::RI_HEAD_POSITION, -1},
        {"tail count", 4 * kwzp_record::RI_TAIL_COUNT, 137},
        {"joker position", 4 * kwzp_record::RI_JOKER_POSITION, 500},
        {"hand count", kwzp_record::SN_HAND_COUNTS, 33},
        {"discard count", table_tiles::BLOCK + table_tiles::DISCARD_COUNTS, 37},
        {"meld count", table_tiles::BLOCK + table_tiles::COUNTS, 7},
        {"meld source", table_tiles::BLOCK + table_tiles::GROUP_BYTES * MELD_CHI + table_tiles::CHAIR_BYTES * 2 + 16,
         9},
        {"own hand tile", kwzp_record::SN_OWN_HAND, 400},
        {"revealed count", kwzp_record::SN_CHECK_COUNTS, -3},
    };
    for (const Bad& b : cases) {
        Snapshot s = SampleTable();
        s.At(b.byte, b.value);
        EXPECT_FALSE(CheckTableSnapshot(s.bytes.data(), s.bytes.size(), 136, 4).empty()) << b.name;
    }
    EXPECT_TRUE(CheckTableSnapshot(SampleTable().bytes.data(), kwzp_record::SNAPSHOT_BYTES, 136, 4).empty());
}

}  // namespace
}  // namespace boardtest
