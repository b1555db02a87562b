#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "rules/tables/mahjong_table.h"

namespace {

// Exposes the round fields that the dealing and turn operations fill on a server.
class ProbeMahjongTable : public CMahjongTable {
public:
    using CMahjongTable::CMahjongTable;
    using CMahjongTable::m_dealerStreak;
    using CMahjongTable::m_discards;
    using CMahjongTable::m_handCounts;
    using CMahjongTable::m_melds;
    using CMahjongTable::m_ruleFlags;
    using CMahjongTable::m_scoreHistory;
    using CMahjongTable::m_scoreTotals;
    using CMahjongTable::m_wall;
    using CMahjongTable::WallChanged;

    // The wall holds ids 0..count-1 in order, all still in the wall.
    void FillOrderedWall(int count = TILE_WALL_COUNT) {
        m_wall.clear();
        for (int id = 0; id < count; ++id) {
            WallTile w;
            w.tile = id;
            w.shape = GetShape(id);
            w.value = GetValue(id);
            m_wall.push_back(w);
        }
        WallChanged();
    }
    // Hands the tiles to the chair as the deal does: owner, status 1 and the chair's counts.
    void Give(int chair, std::initializer_list<int> tiles) {
        for (int t : tiles) {
            SetTileOwner(t, chair);
            SetTileStatus(t, TILE_IN_HAND);
            AddToHand(chair, t);
        }
    }
    void AddMeld(int chair, MeldList list, std::initializer_list<int> tiles) {
        TableMeld m;
        int i = 0;
        for (int t : tiles) m.tiles[i++] = t;
        m_melds[chair][list].push_back(m);
    }
};

int CountAll(const TileCounts& c) {
    int n = 0;
    for (int v : c) n += v;
    return n;
}

// Tile ids of a kind: suit shape s, value v, copy k (0..3).
int Suit(int s, int v, int k = 0) { return s * 36 + k * 9 + (v - 1); }
int Honour(int v, int k = 0) { return 108 + k * 7 + (v - 1); }

class MahjongTableTest : public ::testing::Test {
protected:
    void SetUp() override { plat::SetClock(&clock); }
    void TearDown() override {
        plat::SetClock(nullptr);
        InstallTileCallbacks(DefaultTileCallbacks());
    }
    plat::ManualClock clock;
};

TEST_F(MahjongTableTest, FreshTableWithThisGamesParameters) {
    ProbeMahjongTable t;
    EXPECT_EQ(t.GetChairCount(), 4);
    EXPECT_EQ(t.GetRuleFlags(), 0xB001272Bu);
    EXPECT_TRUE(t.Wall().empty());
    for (int c = 0; c < GAME_TABLE_MAX_CHAIRS; ++c) EXPECT_EQ(CountAll(*t.HandCounts(c)), 0);
    EXPECT_EQ(t.JokerTile1(), -1);
    EXPECT_EQ(t.JokerTile2(), -1);
    EXPECT_EQ(t.WinningBid(), 100);
    EXPECT_EQ(t.DealerStreak(), 1);
    EXPECT_EQ(t.GetCurrentChair(), -1);
}

int OtherShape(int, uint32_t) { return 2; }
int OtherValue(int, uint32_t) { return 5; }

TEST_F(MahjongTableTest, EachTableKeepsItsCallbacksAndOtherThreadsKeepTheirs) {
    ProbeMahjongTable first;
    MahjongTableParams other;
    other.callbacks.shape = OtherShape;
    other.callbacks.value = OtherValue;
    ProbeMahjongTable second(other);
    EXPECT_EQ(first.TileToIndex(0), 1);  // a later table's set does not reach an earlier table
    EXPECT_EQ(second.TileToIndex(0), 25);
    EXPECT_EQ(::TileToIndex(0, 0), 25);  // this thread's rule code follows the set made last
    int onOtherThread = 0, tableOnOtherThread = 0;
    std::thread([&] {
        onOtherThread = ::TileToIndex(0, 0);
        tableOnOtherThread = second.TileToIndex(0);
    }).join();
    EXPECT_EQ(onOtherThread, 1);
    EXPECT_EQ(tableOnOtherThread, 25);
}

TEST_F(MahjongTableTest, ResetsClearAndKeep) {
    ProbeMahjongTable t;
    t.FillOrderedWall();
    t.Give(0, {0, 1, 2});
    t.SetJokerTiles(40, -1);
    t.m_dealerStreak = 3;
    t.m_scoreHistory[1][4] = 12;
    t.m_scoreTotals[1] = 12;
    t.AddMeld(1, MELDS_PENG, {5, 14, 23});
    t.MarkPlaying();
    t.AddStatus(TABLE_STATUS_AFTER_PENG | TABLE_STATUS_OWN_TURN);

    t.ResetRound();  // the round's tiles stay; the streak and history go
    EXPECT_EQ(t.Wall().size(), 136u);
    EXPECT_EQ(t.CountHandTiles(0), 3);
    EXPECT_EQ(t.JokerTile1(), 40);
    EXPECT_EQ(t.DealerStreak(), 1);
    EXPECT_EQ(t.m_scoreHistory[1][4], 0);
    EXPECT_EQ(t.m_scoreTotals[1], 0);

    t.m_dealerStreak = 3;
    t.m_scoreHistory[1][4] = 12;
    t.Reset(0);  // the round goes; the streak and history stay
    EXPECT_TRUE(t.Wall().empty());
    EXPECT_EQ(t.CountHandTiles(0), 0);
    EXPECT_EQ(t.JokerTile1(), -1);
    EXPECT_FALSE(t.HasExposedMelds(1));
    EXPECT_EQ(t.DealerStreak(), 3);
    EXPECT_EQ(t.m_scoreHistory[1][4], 12);
    EXPECT_EQ(t.GetStatus() & 0xE0u, 0u);

    t.Reset(1);
    EXPECT_EQ(t.DealerStreak(), 1);
    EXPECT_EQ(t.m_scoreHistory[1][4], 0);
}

TEST_F(MahjongTableTest, IndexToShape) {
    ProbeMahjongTable t;
    struct Case {
        int tile, shape;
    } tiles[] = {{0, 0}, {35, 0}, {36, 1}, {80, 2}, {108, 3}, {114, 3}, {135, 3}};
    for (const auto& c : tiles) EXPECT_EQ(t.IndexToShape(t.TileToIndex(c.tile), 0), c.shape) << c.tile;

    t.SetJokerTiles(Suit(1, 5), -1);      // a tile of index 15
    EXPECT_EQ(t.IndexToShape(37, 1), 3);  // substitute flag clear in this game's rule word
    t.m_ruleFlags |= RULE_FLAG_SUBSTITUTE;
    EXPECT_EQ(t.IndexToShape(37, 1), 1);
    EXPECT_EQ(t.IndexToShape(37, 0), 3);
    EXPECT_EQ(t.IndexToShape(36, 1), 3);
}

TEST_F(MahjongTableTest, WallLookups) {
    ProbeMahjongTable t;
    t.FillOrderedWall();
    t.Give(2, {7});
    EXPECT_EQ(t.FindWallIndex(7), 7);
    EXPECT_EQ(t.GetTileOwner(7), 2);
    EXPECT_EQ(t.GetTileStatus(7), TILE_IN_HAND);
    EXPECT_EQ(t.GetWallTile(135), 135);
    struct Absent {
        int tile;
    } absent[] = {{-1}, {136}, {151}, {100000}};
    for (const auto& a : absent) {
        SCOPED_TRACE(a.tile);
        EXPECT_EQ(t.FindWallIndex(a.tile), -1);
        EXPECT_EQ(t.GetTileOwner(a.tile), -1);
        EXPECT_EQ(t.GetTileStatus(a.tile), TILE_STATUS_ABSENT);
        EXPECT_EQ(t.SetTileStatus(a.tile, 1), 0);
        EXPECT_EQ(t.SetTileOwner(a.tile, 1), 0);
        EXPECT_EQ(t.RemoveFromHand(2, a.tile), 0);
        EXPECT_EQ(t.AddToHand(2, a.tile), 0);
    }
    EXPECT_EQ(t.GetWallTile(-1), -1);
    EXPECT_EQ(t.GetWallTile(136), -1);
    EXPECT_EQ(t.SetTileStatus(7, TILE_OUT_OF_PLAY), TILE_IN_HAND);
    EXPECT_EQ(t.FindTileOfIndex(15), Suit(1, 5));
    EXPECT_EQ(t.FindTileOfIndex(37), 114);
    EXPECT_EQ(t.FindTileOfIndex(10), -1);
    EXPECT_EQ(t.FindTileOfIndex(41), -1);  // no flowers in this wall
}

// The lookups by id answer from an index of the wall: they must follow tile ids exchanged in
// the wall (announced or not) and keep to the first entry of an id the wall holds twice.
TEST_F(MahjongTableTest, WallLookupsFollowChangedIds) {
    ProbeMahjongTable t;
    t.FillOrderedWall();
    EXPECT_EQ(t.FindWallIndex(20), 20);
    // Two ids exchanged without a word, as a deal adjustment may do.
    std::swap(t.m_wall[20].tile, t.m_wall[90].tile);
    EXPECT_EQ(t.FindWallIndex(20), 90);
    EXPECT_EQ(t.FindWallIndex(90), 20);
    EXPECT_EQ(t.SetTileStatus(20, TILE_OUT_OF_PLAY), TILE_IN_WALL);
    EXPECT_EQ(t.m_wall[90].status, TILE_OUT_OF_PLAY);
    EXPECT_EQ(t.m_wall[20].status, TILE_IN_WALL);
    EXPECT_TRUE(t.WallTileIs(20, -1, TILE_OUT_OF_PLAY));
    // An id held twice: the first entry answers, and a status or owner goes to every entry.
    t.m_wall[5].tile = 30;
    t.WallChanged();
    EXPECT_EQ(t.FindWallIndex(30), 5);
    EXPECT_EQ(t.SetTileOwner(30, 3), -1);
    EXPECT_EQ(t.m_wall[5].owner, 3);
    EXPECT_EQ(t.m_wall[30].owner, 3);
    EXPECT_EQ(t.FindWallIndex(5), -1);
    // A shorter wall: ids past its end are absent.
    t.FillOrderedWall(40);
    EXPECT_EQ(t.FindWallIndex(39), 39);
    EXPECT_EQ(t.FindWallIndex(90), -1);
    EXPECT_EQ(t.GetTileStatus(90), TILE_STATUS_ABSENT);
}

TEST_F(MahjongTableTest, HandHoldingAndCounts) {
    ProbeMahjongTable t;
    t.FillOrderedWall();
    t.Give(1, {Suit(0, 1), Suit(0, 1, 1), Suit(0, 2), Honour(5)});
    EXPECT_EQ(t.CountHandTiles(1), 4);
    EXPECT_EQ((*t.HandCounts(1))[1], 2);

    struct Case {
        const char* name;
        std::vector<int32_t> tiles;
        int holds;
    } cases[] = {
        {"all held", {Suit(0, 1), Suit(0, 2)}, 1}, {"with gaps", {-1, Suit(0, 2), -1}, 1}, {"only gaps", {-1, -1}, 0},
        {"twice", {Suit(0, 2), Suit(0, 2)}, 0},    {"not held", {Suit(0, 3)}, 0},          {"absent id", {500}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(t.HoldsTiles(1, c.tiles.data(), int(c.tiles.size())), c.holds) << c.name;
    EXPECT_EQ(t.HoldsTile(1, -1), 0);
    EXPECT_EQ(t.HoldsTile(2, Suit(0, 1)), 0);

    int32_t out[3];
    EXPECT_EQ(t.ListHandTiles(1, out, 3), 3);  // at most n
    EXPECT_EQ(out[0], Suit(0, 1));
    EXPECT_EQ(t.GetFirstHandTile(1), Suit(0, 1));
    EXPECT_EQ(t.GetFirstHandTile(3), -1);
    EXPECT_EQ(t.FindFlowerInHand(1), -1);

    // Moving a tile between hands moves its count.
    EXPECT_EQ(t.MoveTileToChair(Suit(0, 2), 3), 1);
    EXPECT_EQ(t.MoveTileToChair(Suit(0, 2), 3), 0);  // already there
    EXPECT_EQ(t.MoveTileToChair(Suit(0, 9), 3), 0);  // not in a hand
    EXPECT_EQ(t.MoveTileToChair(Suit(0, 1), 9), 0);  // no such chair
    EXPECT_EQ(t.CountHandTiles(1), 3);
    EXPECT_EQ(t.CountHandTiles(3), 1);

    // Removing more than the hand holds stops at 0.
    EXPECT_EQ(t.RemoveFromHand(3, Suit(0, 2)), 1);
    EXPECT_EQ(t.RemoveFromHand(3, Suit(0, 2)), 0);
    EXPECT_EQ(t.AddWallTileToHand(9, 0), 0);
    EXPECT_EQ(t.AddWallTileToHand(0, 136), 0);
    EXPECT_EQ(t.CountHandTiles(-1), 0);

    // Chair order walks GetNextChair: from 1 the next is 0, then 3, then 2.
    EXPECT_EQ(t.FindNextChairWithTiles(1), -1);
    t.Give(2, {Suit(2, 9)});
    EXPECT_EQ(t.FindNextChairWithTiles(1), 2);
    EXPECT_EQ(t.FindNextChairWithTiles(7), -1);
}

TEST_F(MahjongTableTest, JokersInHand) {
    ProbeMahjongTable t;
    t.FillOrderedWall();
    t.Give(0, {Suit(1, 5), Suit(1, 5, 1), Suit(1, 6), Honour(1)});
    t.SetJokerTiles(Suit(1, 5, 2), Suit(1, 6, 3));
    EXPECT_EQ(t.CountJokersInHand(0), 3);
    EXPECT_TRUE(t.IsJoker(Suit(1, 5, 3)));
    EXPECT_FALSE(t.IsJoker(Honour(1)));
    EXPECT_EQ(t.CountJokersInHand(8), 0);
}

TEST_F(MahjongTableTest, CountArrays) {
    ProbeMahjongTable t;
    t.FillOrderedWall();
    TileCounts counts{};
    const int32_t tiles[] = {Suit(0, 3), -1, Suit(0, 3, 1), Honour(7), Suit(2, 9)};
    EXPECT_EQ(t.CountTilesByIndex(tiles, 5, counts), 4);
    EXPECT_EQ(t.CountKinds(counts), 3);
    EXPECT_EQ(t.SumCounts(counts), 4);
    EXPECT_EQ(t.FirstKind(counts), 3);
    counts[55] = 1;  // beyond the scanned length of 49
    EXPECT_EQ(t.SumCountsB(counts), 4);
    EXPECT_EQ(t.FirstKindB(TileCounts{}), -1);

    // A count of 1 picks every list tile of that index.
    TileCounts pick{};
    pick[3] = 1;
    int32_t out[5];
    EXPECT_EQ(t.PickTilesByCounts(pick, tiles, 5, out), 2);
    EXPECT_EQ(out[0], Suit(0, 3));
    EXPECT_EQ(out[1], Suit(0, 3, 1));
    EXPECT_EQ(out[2], -1);

    t.Give(0, {Suit(0, 3), Suit(0, 3, 1), Suit(0, 4)});
    TileCounts want{};
    want[3] = 3;  // more than held: stops at the first miss
    want[4] = 1;
    int32_t taken[64];
    EXPECT_EQ(t.TakeHandTilesByCounts(want, taken, 0), 3);
    EXPECT_EQ(taken[2], Suit(0, 4));
    EXPECT_EQ(t.GetTileStatus(Suit(0, 3)), TILE_IN_HAND);  // the table's wall is untouched

    const int32_t shapes[5] = {0, 2, 0, 1, 0};
    EXPECT_EQ(t.CountUsedShapes(shapes), 2);
}

TEST_F(MahjongTableTest, PengMeldsAndAddedGangs) {
    ProbeMahjongTable t;
    t.FillOrderedWall();
    t.AddMeld(0, MELDS_PENG, {Suit(0, 5), Suit(0, 5, 1), Suit(0, 5, 2)});
    t.AddMeld(0, MELDS_ADDED_GANG, {Suit(1, 2), Suit(1, 2, 1), Suit(1, 2, 2), Suit(1, 2, 3)});
    const int32_t peng[] = {Suit(0, 5, 2), -1, Suit(0, 5), Suit(0, 5, 1)};
    const int32_t twice[] = {Suit(0, 5), Suit(0, 5), Suit(0, 5, 1)};
    const int32_t part[] = {Suit(0, 5), Suit(0, 5, 1)};
    EXPECT_EQ(t.IsPengMeld(0, peng, 4), 1);
    EXPECT_EQ(t.IsPengMeld(0, twice, 3), 0);
    EXPECT_EQ(t.IsPengMeld(0, part, 2), 0);
    EXPECT_EQ(t.IsPengMeld(5, peng, 4), 0);
    const int32_t gangPart[] = {-1, Suit(1, 2, 3), Suit(1, 2)};
    const int32_t gangWrong[] = {Suit(1, 2), Suit(1, 3)};
    EXPECT_EQ(t.HasAddedGangWith(0, gangPart, 3), 1);
    EXPECT_EQ(t.HasAddedGangWith(0, gangWrong, 2), 0);
    EXPECT_EQ(t.RemovePengMeld(0, peng, 4), 1);
    EXPECT_EQ(t.RemovePengMeld(0, peng, 4), 0);
    EXPECT_EQ(t.FindInList({4, 9, 4}, 4), 0);
    EXPECT_EQ(t.FindInList({4, 9}, 7), -1);
}

TEST_F(MahjongTableTest, ClassifyExposedMelds) {
    struct Case {
        const char* name;
        MeldList list;
        std::vector<int> tiles;
        int expected;
    } cases[] = {
        {"peng of 5", MELDS_PENG, {Suit(1, 5), Suit(1, 5, 1), Suit(1, 5, 2)}, 2},
        {"peng of east", MELDS_PENG, {Honour(1), Honour(1, 1), Honour(1, 2)}, 1},
        {"chi 3-4-5", MELDS_CHI, {Suit(0, 3), Suit(0, 4), Suit(0, 5)}, 0x10000000},
        {"gang of 8", MELDS_CONCEALED_GANG, {Suit(2, 8), Suit(2, 8, 1), Suit(2, 8, 2), Suit(2, 8, 3)}, 2},
    };
    for (const auto& c : cases) {
        ProbeMahjongTable t;
        EXPECT_EQ(t.ClassifyExposedMelds(0), 0) << "no melds";
        TableMeld m;
        for (size_t i = 0; i < c.tiles.size(); ++i) m.tiles[i] = c.tiles[i];
        t.m_melds[0][c.list].push_back(m);
        EXPECT_EQ(t.ClassifyExposedMelds(0), c.expected) << c.name;
    }
    ProbeMahjongTable t;
    EXPECT_EQ(t.ClassifyExposedMelds(4), 0);
}

TEST_F(MahjongTableTest, ShapeCountersOfMeldsAndRecords) {
    ProbeMahjongTable t;
    t.AddMeld(2, MELDS_CHI, {Suit(0, 3), Suit(0, 4), Suit(0, 5)});
    t.AddMeld(2, MELDS_PENG, {Honour(6), Honour(6, 1), Honour(6, 2)});
    t.AddMeld(2, MELDS_EXPOSED_GANG, {Suit(2, 1), Suit(2, 1, 1), Suit(2, 1, 2), Suit(2, 1, 3)});
    int32_t counters[SHAPE_COUNTERS] = {1, 0, 0, 0, 0};
    t.CountMeldShapes(2, 0, counters);  // adds to what was there
    EXPECT_EQ(counters[0], 2);
    EXPECT_EQ(counters[2], 1);
    EXPECT_EQ(counters[3], 1);

    HuRecord record{};
    record.meldCount = 2;
    record.melds[0] = MeldEntry{MELD_RUN, {21, 22, -15, 0}, {0, 0}};
    record.melds[1] = MeldEntry{MELD_PAIR, {37, 37, 0, 0}, {0, 0}};
    t.CountHuRecordShapes(record, 0, counters);  // clears first; joker slots do not count
    EXPECT_EQ(counters[0], 0);
    EXPECT_EQ(counters[2], 2);
    EXPECT_EQ(counters[3], 2);
    record.meldCount = 1000;  // a corrupt count reads no further than the record holds
    t.CountHuRecordShapes(record, 0, counters);
    EXPECT_EQ(counters[2], 2);
}

}  // namespace
