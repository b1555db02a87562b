// The mahjong table's round: wall, dice and dealing, draws, the concealed gang, the hu tests,
// the records and the settlement steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/profile.h"
#include "rules/tables/game_table_records.h"
#include "rules/tables/mahjong_table.h"
#include "tile_notation.h"

namespace {

using namespace mahjong_record;

// Opens the protected state of the table to the tests.
struct Table : CMahjongTable {
    explicit Table(const MahjongTableParams& p = MahjongTableParams{}) : CMahjongTable(p) {}
    using CMahjongTable::m_baseScore;
    using CMahjongTable::m_chiCounts;
    using CMahjongTable::m_claimMarks;
    using CMahjongTable::m_claimOptions;
    using CMahjongTable::m_dealer;
    using CMahjongTable::m_dealStart;
    using CMahjongTable::m_dice;
    using CMahjongTable::m_discards;
    using CMahjongTable::m_draws;
    using CMahjongTable::m_firstPlayer;
    using CMahjongTable::m_firstReceiver;
    using CMahjongTable::m_firstWinner;
    using CMahjongTable::m_flowers;
    using CMahjongTable::m_handCounts;
    using CMahjongTable::m_headCount;
    using CMahjongTable::m_headPosition;
    using CMahjongTable::m_huRecords;
    using CMahjongTable::m_huValues;
    using CMahjongTable::m_jokerIndicator;
    using CMahjongTable::m_jokerLockChair;
    using CMahjongTable::m_jokerLockCount;
    using CMahjongTable::m_loser;
    using CMahjongTable::m_melds;
    using CMahjongTable::m_pendingGangTile;
    using CMahjongTable::m_pengCounts;
    using CMahjongTable::m_replacementChain;
    using CMahjongTable::m_resultKind;
    using CMahjongTable::m_roundCounter;
    using CMahjongTable::m_scoreHistory;
    using CMahjongTable::m_scoreTotals;
    using CMahjongTable::m_status;
    using CMahjongTable::m_tailCount;
    using CMahjongTable::m_thinkTick;
    using CMahjongTable::m_wall;
    using CMahjongTable::m_winnerCount;
    using CMahjongTable::m_winningTile;

    // A wall of the given tile ids from position 0, all still in the wall.
    void Lay(const std::vector<int>& tiles) {
        m_wall.clear();
        FillWall(std::vector<int32_t>(tiles.begin(), tiles.end()));
    }
    // Gives the tile at a wall position to the chair's hand.
    void Give(int chair, int position) {
        // HeldId finds tiles by these two wall fields, so they must agree with the hand counts
        // that the tests read.
        m_wall[size_t(position)].status = TILE_IN_HAND;
        m_wall[size_t(position)].owner = chair;
        AddWallTileToHand(chair, position);
    }
    int concealedHooks = 0;
    // Counts its calls. ExecuteConcealedGang answers 0 both when it carries out a gang and when it
    // refuses one, so this count is what tells the two apart.
    int OnConcealedGangDone(const int32_t*, int) override { return ++concealedHooks; }
};

// The clear word is applied last, so a flag named in both words ends up off, as does a default
// flag that is cleared.
MahjongTableParams WithFlags(uint32_t set, uint32_t clear = 0) {
    MahjongTableParams p;
    p.ruleFlags = (RULE_FLAGS_DEFAULT | set) & ~clear;
    return p;
}

// Points the program folder at an empty temporary folder (no settings files).
class MahjongRoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together give each running test its own folder, so tests run in
        // parallel do not see each other's settings.
        m_home =
            std::filesystem::temp_directory_path() / ("mahjong_round_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_home);
        // The old value is copied into m_oldHome before setenv runs, because changing the
        // environment can invalidate the pointer that getenv returned.
        const char* old = std::getenv("KWZP_HOME");
        m_hadHome = old != nullptr;
        m_oldHome = old ? old : "";
        ::setenv("KWZP_HOME", m_home.c_str(), 1);
        ::setenv("KWZP_PROGRAM_DIR", m_home.c_str(), 1);
    }
    void TearDown() override {
        // An unset variable and an empty one are different states, so m_hadHome decides whether
        // KWZP_HOME is put back or removed.
        if (m_hadHome) {
            ::setenv("KWZP_HOME", m_oldHome.c_str(), 1);
            ::setenv("KWZP_PROGRAM_DIR", m_oldHome.c_str(), 1);
        } else {
            ::unsetenv("KWZP_HOME");
            ::unsetenv("KWZP_PROGRAM_DIR");
        }
        std::filesystem::remove_all(m_home);
    }
    std::filesystem::path m_home;
    std::string m_oldHome;
    bool m_hadHome = false;
};

// ---------------------------------------------------------------- wall and dealing

TEST_F(MahjongRoundTest, DealStartAndJokerIndicator) {
    struct Case {
        int dealer;
        int start;
        int indicator;
    };
    // With the same dice, a dealer two seats on moves the start by 68, half of the 136 positions.
    // In both rows the indicator lies 14 positions before the start: 48 - 14 = 34 and 116 - 14 =
    // 102.
    for (const Case& c : {Case{0, 48, 34}, Case{2, 116, 102}}) {
        Table t;
        t.m_dealer = c.dealer;
        t.m_dice[0] = 3, t.m_dice[1] = 4;
        EXPECT_EQ(t.GetDealStartPosition(), c.start) << c.dealer;
        // The start is stored before the indicator is asked for, in the same order as a round
        // finds them.
        t.m_dealStart = c.start;
        EXPECT_EQ(t.GetJokerIndicatorPosition(), c.indicator) << c.dealer;
    }
    Table plain(WithFlags(0, RULE_FLAG_JOKERS));
    EXPECT_EQ(plain.GetJokerIndicatorPosition(), -1);
    EXPECT_EQ(plain.GetJokerTile(), -1);
}

TEST_F(MahjongRoundTest, NextTileInCycle) {
    Table t;
    struct Case {
        int tile, next;
    };
    // Suit ids come in blocks of 36 with copies 9 apart, honours from 108 with copies 7 apart. A
    // suit wraps from 9 to 1; the honours form two cycles, 108 to 111 and 112 to 114. A wrap
    // answers the first copy: 118 is 108 + 7 + 3, the last of the first cycle, and gives 108.
    for (const Case& c : {Case{35, 0}, Case{71, 36}, Case{107, 72}, Case{5, 6}, Case{111, 108}, Case{118, 108},
                          Case{132, 108}, Case{114, 112}, Case{135, 112}, Case{110, 111}, Case{-1, -1}, Case{136, -1}})
        EXPECT_EQ(t.GetNextTileInCycle(c.tile), c.next) << c.tile;
}

TEST_F(MahjongRoundTest, PreparingARoundDealsEveryHand) {
    struct Case {
        uint32_t extraFlags;
        int hand;
    };
    for (const Case& c : {Case{0, 13}, Case{RULE_FLAG_SIXTEEN_TILES, 16}}) {
        Table t(WithFlags(c.extraFlags));
        t.m_dice[0] = 3, t.m_dice[1] = 4;
        t.ChooseDealer();
        t.ChooseDealer();  // a second preparation starts from a fresh wall
        ASSERT_EQ(t.Wall().size(), 136u);
        std::set<int> ids;
        for (const WallTile& w : t.Wall()) ids.insert(w.tile);
        // A set drops duplicates, so 136 entries prove that no tile id appears twice after the
        // second preparation.
        EXPECT_EQ(ids.size(), 136u);
        EXPECT_EQ(t.CheckWall(), 0);  // indexes 38, 39 and 41-48 hold no tile in this game
        ASSERT_GE(t.GetDealer(), 0);
        EXPECT_EQ(t.m_firstReceiver, t.GetDealer());
        EXPECT_EQ(t.m_dealStart, t.GetDealStartPosition());
        for (int chair = 0; chair < 4; ++chair) {
            // The dealer starts with one tile more, which is why the head count below is 4 * 13 +
            // 1 = 53, or 65 with sixteen-tile hands.
            const int expected = c.hand + (chair == t.GetDealer() ? 1 : 0);
            EXPECT_EQ(t.CountHandTiles(chair), expected) << chair;
            int32_t tiles[64];
            EXPECT_EQ(t.ListHandTiles(chair, tiles, 64), expected) << chair;
        }
        // The joker follows the indicator tile (this game's rule word has both joker bits).
        ASSERT_GE(t.m_jokerIndicator, 0);
        EXPECT_EQ(t.JokerTile1(), t.GetNextTileInCycle(t.GetWallTile(t.m_jokerIndicator)));
        EXPECT_EQ(t.CanStartRound(), 1);
        EXPECT_EQ(t.m_headCount, 4 * c.hand + 1);
        // The wall is a ring. A start of 116 with thirteen-tile hands leaves the head at (116 +
        // 53) % 136 = 33.
        EXPECT_EQ(t.m_headPosition, (t.m_dealStart + 4 * c.hand + 1) % 136);
    }
}

TEST_F(MahjongRoundTest, HeadDraws) {
    Table t;
    t.Lay({0, 9, 36, 45, 72});
    t.m_jokerIndicator = 2;
    // Leftovers of an earlier claim and gang. A draw from the head starts a fresh turn, so the
    // checks below want every one of them cleared.
    t.m_claimOptions[1] = 8, t.m_claimMarks[1] = 0x20;
    t.m_pendingGangTile = 5;
    t.AddStatus(TABLE_STATUS_ADDED_GANG_PENDING);
    t.m_replacementChain = 2;
    EXPECT_EQ(t.DrawFromHead(1), 0);
    EXPECT_EQ(t.m_claimOptions[1], 0);
    EXPECT_EQ(t.m_claimMarks[1], 0);
    EXPECT_EQ(t.m_pendingGangTile, -1);
    EXPECT_EQ(t.GetStatus() & TABLE_STATUS_ADDED_GANG_PENDING, 0u);
    EXPECT_EQ(t.m_replacementChain, 0);
    // Tile id 0 is counted under index 1: hand counts go by kind, while the wall goes by id.
    EXPECT_EQ(t.HandCounts(1)->at(1), 1);
    EXPECT_EQ(t.m_draws[1], 1);
    t.m_wall[1].status = TILE_OUT_OF_PLAY;  // burnt: the draw moves one on
    EXPECT_EQ(t.DrawFromHead(1), -1);       // ... onto the joker indicator, which stays
    EXPECT_EQ(t.m_wall[2].status, TILE_IN_WALL);
    // The head is put directly on the indicator. Here the draw steps over it and succeeds, unlike
    // the one above, which reached the indicator by passing a burnt tile.
    t.m_headPosition = 2;
    EXPECT_EQ(t.DrawFromHead(1), 3);  // the head steps over the indicator
    EXPECT_EQ(t.DrawFromHead(9), -1);
    // The wall still has a tile at its end, but a head count of 136 means that all positions have
    // been used, so the draw is refused.
    t.m_headCount = 136;
    EXPECT_EQ(t.DrawFromHead(1), -1);
    EXPECT_EQ(t.IsWallExhausted(0), 1);

    Table b;
    b.Lay({0, 9});
    // Burning returns 1 and counts as a head draw, though no chair receives the tile.
    EXPECT_EQ(b.BurnHeadTile(), 1);
    EXPECT_EQ(b.Wall()[0].status, TILE_OUT_OF_PLAY);
    EXPECT_EQ(b.m_headCount, 1);
}

TEST_F(MahjongRoundTest, TailDraws) {
    Table t;
    std::vector<int> ids;
    // Tile ids equal positions here, so the draws' return values can be read as either.
    for (int i = 0; i < 136; ++i) ids.push_back(i);
    t.Lay(ids);
    t.m_dealStart = 48;
    t.m_jokerIndicator = 45;
    // The tail runs backwards from the deal start in twos, the even position first: 46, 47, then
    // 44, 45.
    EXPECT_EQ(t.DrawFromTail(0), 46);
    EXPECT_EQ(t.DrawFromTail(0), 47);
    // 44, then 45 is the indicator: the draw takes the next position and the indicator goes
    // out of play for the drawing chair.
    EXPECT_EQ(t.DrawFromTail(2), 44);
    const int fourth = t.DrawFromTail(2);
    EXPECT_NE(fourth, 45);
    EXPECT_EQ(t.Wall()[45].status, TILE_OUT_OF_PLAY);
    EXPECT_EQ(t.Wall()[45].owner, 2);
    EXPECT_EQ(t.m_draws[2], 2);
    EXPECT_EQ(t.CountHandTiles(0), 2);
    // An entry already out of the wall is passed over, and never given twice.
    Table u;
    u.Lay(ids);
    u.m_dealStart = 48;
    u.m_wall[46].status = TILE_IN_HAND;
    EXPECT_EQ(u.DrawFromTail(1), 47);
    u.m_wall[47].status = TILE_IN_HAND;
    // Resetting the count sends the draw back to 46 and 47. Both are gone, and the expected answer
    // is -1, not a tile from further back.
    u.m_tailCount = 0;
    EXPECT_EQ(u.DrawFromTail(1), -1);
    EXPECT_EQ(u.DrawFromTail(7), -1);
}

TEST_F(MahjongRoundTest, ConcealedGangTakesTheReplacementTurn) {
    Table t;
    t.Lay({4, 13, 22, 31, 50});
    // Ids 4, 13, 22 and 31 are the four copies of 5m, 9 apart. The fifth tile stays in the wall.
    for (int p = 0; p < 4; ++p) t.Give(1, p);
    // The after-peng bit is set beforehand so that the status check below can show the gang
    // clearing it while keeping the own turn.
    t.AddStatus(TABLE_STATUS_OWN_TURN | TABLE_STATUS_AFTER_PENG);
    // Chair 1 is both maker and source, words 3 and 4. Word 5 is the fourth tile, 31, which the
    // meld lists after the three hand tiles from words 6 to 8.
    const int32_t request[10] = {0, 0, 0, 1, 1, 31, 4, 13, 22, 0};
    EXPECT_EQ(t.ExecuteConcealedGang(request, 10), 0);
    ASSERT_EQ(t.m_melds[1][MELDS_CONCEALED_GANG].size(), 1u);
    const TableMeld& m = t.m_melds[1][MELDS_CONCEALED_GANG][0];
    EXPECT_EQ(std::vector<int32_t>(m.tiles, m.tiles + 4), (std::vector<int32_t>{4, 13, 22, 31}));
    EXPECT_EQ(m.source, 1);
    EXPECT_EQ(t.CountHandTiles(1), 0);
    EXPECT_EQ(t.GetTileStatus(31), TILE_GANG_OWN);
    EXPECT_EQ(t.m_replacementChain, 1);
    EXPECT_EQ(t.GetStatus() & (TABLE_STATUS_OWN_TURN | TABLE_STATUS_AFTER_REPLACEMENT | TABLE_STATUS_AFTER_PENG),
              TABLE_STATUS_OWN_TURN | TABLE_STATUS_AFTER_REPLACEMENT);
    EXPECT_EQ(t.GetCurrentChair(), 1);
    EXPECT_EQ(t.concealedHooks, 1);
    EXPECT_EQ(t.ExecuteConcealedGang(request, 8), 0);  // too short for the hand tiles
    // Chair 6 does not sit at this table, so the request must change nothing, although its tiles
    // are well formed.
    const int32_t stranger[10] = {0, 0, 0, 6, 6, 31, 4, 13, 22, 0};
    EXPECT_EQ(t.ExecuteConcealedGang(stranger, 10), 0);
    EXPECT_EQ(t.concealedHooks, 1);
}

// ---------------------------------------------------------------- hu tests

TEST_F(MahjongRoundTest, HuTestsOfAChair) {
    // With jokers off, the winning tiles can be read straight from the hand; clearing the other
    // bit allows mode 1.
    MahjongTableParams open = WithFlags(0, RULE_FLAG_NO_HU_MODE1 | RULE_FLAG_JOKERS);
    Table t(open);
    // Thirteen tiles waiting for 1p or 4p to complete the run from 23p.
    t.m_handCounts[0] = tn::Counts("123456789m 11p 23p");
    HuRecord r;
    ClearHuRecord(&r);
    // Self-drawn with a tile the chair does not hold: the hand unchanged plus the tile.
    EXPECT_NE(t.TestHu(0, tn::Tile("4p"), &r, HU_MODE_SELF_DRAWN), 0);
    // Taking out the held 3p and adding it back leaves thirteen tiles, which cannot win. Had it
    // been added as an extra, the hand would have held fourteen.
    EXPECT_EQ(t.TestHu(0, tn::Tile("3p"), &r, HU_MODE_SELF_DRAWN), 0);  // held: taken out first
    EXPECT_EQ(t.TestSelfDrawnHu(0, -1), 0);
    EXPECT_EQ(t.TestHu(9, tn::Tile("4p"), &r, HU_MODE_1), 0);
    // Fourteen tiles that already win as three runs, 11p and 222p. Since 2p is held, it is taken
    // out and put back, and the hand is complete again.
    t.m_handCounts[0] = tn::Counts("123456789m 1122p 2p");
    EXPECT_NE(t.TestSelfDrawnHu(0, tn::Tile("2p")), 0);
    // 9s is not held, so it would be a fifteenth tile, and no win is left.
    EXPECT_EQ(t.TestSelfDrawnHu(0, tn::Tile("9s")), 0);
    ClearHuRecord(&r);
    EXPECT_EQ(t.TestHuForChair(0, tn::Tile("2p"), &r, HU_MODE_SELF_DRAWN), 8);
    // This layer has no fan value: the best hu is 0 and the record keeps only the mode bits.
    ClearHuRecord(&r);
    EXPECT_EQ(t.EvaluateBestHu(0, tn::Tile("2p"), &r, HU_MODE_SELF_DRAWN), 0);
    EXPECT_EQ(r.flags, int32_t(HU_MODE_SELF_DRAWN));
    EXPECT_EQ(r.meldCount, 0);
}

// ---------------------------------------------------------------- records

TEST_F(MahjongRoundTest, RoundInformation) {
    Table plain(WithFlags(0, RULE_FLAG_JOKERS));
    int32_t info[INFO_WORDS];
    // One word short is refused with 0. On success this record answers its size in bytes, four for
    // each word.
    EXPECT_EQ(plain.BuildRoundInfo(info, INFO_WORDS - 1), 0);
    ASSERT_EQ(plain.BuildRoundInfo(info, INFO_WORDS), INFO_WORDS * 4);
    for (int w : {INFO_JOKER_POSITION, INFO_JOKER1, INFO_JOKER2, INFO_JOKER_INDICATOR_TILE})
        EXPECT_EQ(info[w], -1) << w;
    EXPECT_EQ(info[INFO_WORD40], 2);
    EXPECT_EQ(info[INFO_CHI_ALLOWED], 0);
    EXPECT_EQ(info[INFO_DISCARD_WAIT], 15);
    EXPECT_EQ(info[INFO_CLAIM_WAIT], 10);

    Table t(WithFlags(0, RULE_FLAG_NO_HU_MODE1 | RULE_FLAG_JOKERS));
    t.Lay(tn::Ids("123456789m 1122p 2p"));
    for (int p = 0; p < 14; ++p) t.Give(0, p);
    // The winning hand must belong to the dealer and the round must be in play for the self-drawn
    // mark to be set.
    t.m_dealer = 0;
    t.AddStatus(TABLE_STATUS_PLAYING);
    t.BuildRoundInfo(info, INFO_WORDS);
    EXPECT_EQ(info[INFO_SELF_DRAWN_MARK], 8);  // the dealer's dealt hand already wins
    std::vector<uint8_t> compact(196, 0xAB);
    EXPECT_EQ(t.BuildExtraRecord(compact.data(), 195), 0);
    ASSERT_EQ(t.BuildExtraRecord(compact.data(), 196), 196);
    int32_t word15;
    // Copied bytewise, since the record is a plain byte buffer. The mark sits at the same word
    // offset as in the full round information.
    std::memcpy(&word15, compact.data() + 4 * INFO_SELF_DRAWN_MARK, 4);
    EXPECT_EQ(word15, 8);
}

TEST_F(MahjongRoundTest, MeldsRecordLayout) {
    MahjongTableParams three;
    three.chairCount = 3;
    Table t(three);
    TableMeld peng;
    peng.tiles[0] = 1, peng.tiles[1] = 10, peng.tiles[2] = 19, peng.source = 2;
    // Two more than a chair's list can hold, to show that the record stops at six instead of
    // running into the next chair's block.
    for (int k = 0; k < 8; ++k) t.m_melds[1][MELDS_PENG].push_back(peng);  // only six fit
    TableMeld gang = peng;
    gang.tiles[3] = 28;
    t.m_melds[2][MELDS_ADDED_GANG].push_back(gang);
    // Forty discards for thirty-six places. The values equal their positions, so word 35 holding
    // 35 shows that the first ones are kept.
    for (int k = 0; k < 40; ++k) t.m_discards[0].push_back(k);
    t.m_flowers[2].push_back(135);
    t.m_melds[3][MELDS_CHI].push_back(peng);  // chair 3 is not at a three-chair table
    // The filler 77 differs from both -1 and 0, so the checks on empty slots show that they were
    // written and not just left over.
    std::vector<int32_t> rec(MELDS_WORDS, 77);
    // The size is given and answered in words here, unlike the round information, which answers in
    // bytes.
    EXPECT_EQ(t.BuildMeldsRecord(rec.data(), MELDS_WORDS - 1), 0);
    ASSERT_EQ(t.BuildMeldsRecord(rec.data(), MELDS_WORDS), MELDS_WORDS);
    struct Case {
        const char* what;
        int word;
        int32_t value;
    };
    // A list block for each kind of meld holds a block for each chair. The peng list comes first,
    // so no list term is needed here. Discards and flowers take 36 words a chair, which puts chair
    // 2's flowers at 72.
    const int peng1 = MELDS_CHAIR_BLOCK * 1;
    const int added2 = MELDS_LIST_BLOCK * MELDS_ADDED_GANG + MELDS_CHAIR_BLOCK * 2;
    const Case cases[] = {
        {"chair 1 first peng", peng1, 1},
        {"chair 1 first peng's claimed tile", peng1 + 2, 19},
        {"chair 1 first peng's fourth tile", peng1 + 3, -1},
        {"chair 1 first peng's source", peng1 + 4, 2},
        {"chair 1 sixth peng", peng1 + 5 * MELD_WORDS, 1},
        {"chair 1 peng count (six of eight)", MELDS_LIST_COUNTS + 1, 6},
        {"chair 0 empty peng slot", 0, -1},
        {"chair 0 empty peng source", 4, -1},
        {"chair 0 empty peng unused word", 5, 0},
        {"chair 2 added gang's fourth tile", added2 + 3, 28},
        {"added gang count", MELDS_LIST_BLOCK * MELDS_ADDED_GANG + MELDS_LIST_COUNTS + 2, 1},
        {"chair 3 chi is not copied", MELDS_LIST_BLOCK * MELDS_CHI + MELDS_CHAIR_BLOCK * 3, -1},
        {"chair 3 chi count", MELDS_LIST_BLOCK * MELDS_CHI + MELDS_LIST_COUNTS + 3, 0},
        {"chair 0 discard 35", MELDS_DISCARDS + 35, 35},
        {"chair 0 discard count", MELDS_DISCARD_COUNTS, 36},
        {"chair 1 no discards", MELDS_DISCARDS + 36, -1},
        {"chair 2 flower", MELDS_FLOWERS + 72, 135},
        {"chair 2 flower count", MELDS_FLOWER_COUNTS + 2, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(rec[size_t(c.word)], c.value) << c.what;
}

TEST_F(MahjongRoundTest, SnapshotShowsOnlyTheViewersHand) {
    Table t;
    t.Lay({0, 9, 36, 45});
    // Two chairs get tiles so that both sides can be tested: what the viewer sees of the own hand
    // and what stays hidden of another's.
    t.Give(2, 0), t.Give(2, 1), t.Give(1, 2);
    t.m_dealer = 1;
    t.m_scoreTotals[3] = -12;
    TableMeld peng;
    peng.tiles[0] = 5;
    t.m_melds[0][MELDS_PENG].push_back(peng);
    std::vector<int32_t> snap(SNAPSHOT_WORDS);
    EXPECT_EQ(t.GetSnapshotSize(), 9436);
    // Snapshot sizes are in bytes, and one byte short is refused. The third argument is the
    // viewer's chair.
    EXPECT_EQ(t.BuildSnapshot(snap.data(), 9435, 2, 0), 0);
    ASSERT_EQ(t.BuildSnapshot(snap.data(), 9436, 2, 0), 9436);
    // Reads tile ids by chair and slot. -1 stands both for an empty slot, as in chair 2's third,
    // and for a tile the viewer may not see.
    auto hand = [&](int chair, int slot) { return snap[size_t(SNAP_HANDS + SNAP_HAND_SLOTS * chair + slot)]; };
    EXPECT_EQ(hand(2, 0), 0);
    EXPECT_EQ(hand(2, 1), 9);
    EXPECT_EQ(hand(2, 2), -1);
    EXPECT_EQ(hand(1, 0), -1);
    EXPECT_EQ(snap[SNAP_VIEWER_WORDS], -1);
    EXPECT_EQ(snap[SNAP_CHAIRS], 4);
    EXPECT_EQ(snap[SNAP_RULES], 136);
    EXPECT_EQ(snap[SNAP_WINNING_BID], 100);
    // Chair 0's peng is in the snapshot for viewer 2: exposed melds are open to all, unlike hands.
    EXPECT_EQ(snap[SNAP_MELDS], 5);
    EXPECT_EQ(snap[SNAP_SCORE_TOTALS + 3], -12);
    // With the last argument set, even the viewer's own hand is left out.
    ASSERT_EQ(t.BuildSnapshot(snap.data(), 9436, 2, 1), 9436);
    EXPECT_EQ(hand(2, 0), -1);
    ASSERT_EQ(t.BuildSnapshot(snap.data(), 9436, 1, 0), 9436);
    EXPECT_EQ(snap[SNAP_VIEWER_WORDS], 0);  // the dealer as viewer
    EXPECT_EQ(hand(1, 0), 36);
    // No chair 9 exists, so the snapshot is still built but shows nobody's hand.
    ASSERT_EQ(t.BuildSnapshot(snap.data(), 9436, 9, 0), 9436);
    for (int chair = 0; chair < 8; ++chair) EXPECT_EQ(hand(chair, 0), -1);
}

TEST_F(MahjongRoundTest, StatusRecordCarriesTheScoreHistory) {
    Table t;
    // The last of chair 1's thirty slots. In the record it lies at 30 + 29 = 59 from the start of
    // the history, as chair 0's thirty come first.
    t.m_scoreHistory[1][29] = 7;
    t.m_scoreTotals[7] = -3;
    // The filler shows that the record's last word is written as 0 and not skipped.
    std::vector<int32_t> rec(mahjong_record::STATUS_BYTES / 4, 55);
    EXPECT_EQ(t.BuildStatusRecord(rec.data(), mahjong_record::STATUS_BYTES - 1), 0);
    ASSERT_EQ(t.BuildStatusRecord(rec.data(), mahjong_record::STATUS_BYTES), mahjong_record::STATUS_BYTES);
    EXPECT_EQ(rec[table_record::STATUS_CHAIRS], 4);
    EXPECT_EQ(rec[STATUS_SCORE_HISTORY + 30 + 29], 7);
    EXPECT_EQ(rec[STATUS_SCORE_TOTALS + 7], -3);
    EXPECT_EQ(rec[mahjong_record::STATUS_BYTES / 4 - 1], 0);
}

// ---------------------------------------------------------------- settlement

TEST_F(MahjongRoundTest, ResultOfASelfDrawnHu) {
    Table t;
    t.m_dealer = 0;
    t.m_huValues[1] = 6;
    t.m_huRecords[1].flags = int32_t(HU_MODE_SELF_DRAWN);
    t.m_firstWinner = 1, t.m_winnerCount = 1, t.m_winningTile = 40;
    t.m_flowers[3].push_back(135);
    EXPECT_EQ(t.ComputeResultFlags(1), RESULT_FLAG_SELF_DRAWN);
    // The filler 99 makes visible which words this layer writes; the last word must still hold it
    // afterwards.
    std::vector<int32_t> result(mahjong_record::RESULT_WORDS, 99);
    ASSERT_EQ(t.GetResultRecordSize(), 688);
    EXPECT_EQ(t.BuildResult(result.data(), 0, 1), 1);
    EXPECT_EQ(result[RESULT_WINNERS + 1], 1);
    EXPECT_EQ(result[RESULT_WINNERS + 0], 0);
    EXPECT_EQ(result[RESULT_HU_VALUES + 1], 6);
    // A self-drawn hu has no discarder, so no chair is named as the loser.
    EXPECT_EQ(result[RESULT_LOSER], -1);
    EXPECT_EQ(result[RESULT_FIRST_WINNER], 1);
    EXPECT_EQ(result[RESULT_WINNER_COUNT], 1);
    EXPECT_EQ(result[RESULT_WINNING_TILE], 40);
    EXPECT_EQ(result[RESULT_FLOWERS + 3], 1);
    EXPECT_EQ(result[RESULT_NEXT_DEALER], 3);  // the dealer did not win: GetNextChair(0)
    EXPECT_EQ(result[RESULT_LIABLE_USER], 0);
    EXPECT_EQ(result[mahjong_record::RESULT_WORDS - 1], 99);  // words past this layer's are left alone
    EXPECT_EQ(result[table_record::RESULT_KIND], RESULT_FLAG_SELF_DRAWN);
    EXPECT_EQ(t.GetHuReplyCode(1), 10100);
    t.m_huValues[2] = -1000;
    EXPECT_EQ(t.GetHuReplyCode(2), 229100);

    // A second positive value with the discard mode turns the result into a hu on a discard with
    // several winners, although m_winnerCount is still 1: the chairs' values and records decide.
    t.m_huValues[2] = 3;
    t.m_huRecords[2].flags = int32_t(HU_MODE_1);
    EXPECT_EQ(t.ComputeResultFlags(1), RESULT_FLAG_HU_ON_DISCARD | RESULT_FLAG_SEVERAL_WINNERS);
}

TEST_F(MahjongRoundTest, NextDealerAndDealerStreak) {
    struct Case {
        const char* name;
        int32_t resultKind;
        int32_t winners;
        int dealerHu;
        int next;
    };
    // Play runs downwards through the chairs, so the chair after dealer 2 is 1. The dealer keeps
    // the seat only in the row where the dealer wins.
    const Case cases[] = {
        {"drawn round", RESULT_FLAG_DRAWN, 0, 0, 1},
        {"no winner", 0, 0, 0, 0},
        {"the dealer won", 0, 1, 5, 2},
        {"another chair won", 0, 1, 0, 1},
    };
    for (const Case& c : cases) {
        Table t;
        t.m_dealer = 2;
        t.m_resultKind = c.resultKind;
        t.m_huValues[2] = c.dealerHu;
        std::vector<int32_t> record(mahjong_record::RESULT_WORDS, 0);
        record[RESULT_WINNER_COUNT] = c.winners;
        EXPECT_EQ(t.ChooseNextDealer(record.data(), mahjong_record::RESULT_WORDS), c.next) << c.name;
    }
    Table t;
    t.m_dealer = 2;
    std::vector<int32_t> record(mahjong_record::RESULT_WORDS, 0);
    record[RESULT_NEXT_DEALER] = 2;
    record[RESULT_FIRST_ROUND_ADD] = 3;
    // The record names the present dealer again, so this call raises the streak to 2. SetupSeats
    // then makes the same choice once more, which brings it to 3.
    EXPECT_EQ(t.GetRandomChairFor(record.data(), mahjong_record::RESULT_WORDS), 2);
    EXPECT_EQ(t.DealerStreak(), 2);
    EXPECT_EQ(t.SetupSeats(record.data(), mahjong_record::RESULT_WORDS), 1);
    EXPECT_EQ(t.GetDealer(), 2);
    EXPECT_EQ(t.DealerStreak(), 3);
    EXPECT_EQ(t.GetFirstRoundFlag(record.data(), mahjong_record::RESULT_WORDS), 6);  // SetupSeats added 3 already
    // Another chair is to deal, so the streak starts again at 1.
    record[RESULT_NEXT_DEALER] = 1;
    EXPECT_EQ(t.GetRandomChairFor(record.data(), mahjong_record::RESULT_WORDS), 1);
    EXPECT_EQ(t.DealerStreak(), 1);
    // A record too short to name the next dealer: the streak stays, a random chair is chosen.
    const int chair = t.GetRandomChairFor(record.data(), RESULT_NEXT_DEALER);
    EXPECT_TRUE(chair >= 0 && chair < 4);
    EXPECT_EQ(t.DealerStreak(), 1);
    // Without the winner count the present dealer, 2, is kept.
    EXPECT_EQ(t.ChooseNextDealer(record.data(), RESULT_WINNER_COUNT), 2);
}

TEST_F(MahjongRoundTest, LiabilityMakesOneChairPayForAll) {
    Table t(WithFlags(RULE_FLAG_LIABILITY));
    ASSERT_EQ(t.AddPlayer(std::make_unique<TableUser>(70, 2, 0, 0)), 1);
    t.GetSeat(2)->flags = 4321;
    t.m_firstWinner = 0, t.m_winnerCount = 1;
    // The first index is the chair that discarded, the second the one that claimed.
    t.m_pengCounts[2][0] = 3;  // the winner made three pengs on chair 2's discards
    // The losses add up to the win: 3 + 4 + 2 = 9. Chair 2 takes over the whole sum, the other
    // losers drop to 0, and the winner's 9 stays, so the total remains zero.
    int32_t deltas[8] = {9, -3, -4, -2};
    EXPECT_EQ(t.ApplyLiability(nullptr, 0, 0, deltas), 2);
    EXPECT_EQ(std::vector<int32_t>(deltas, deltas + 4), (std::vector<int32_t>{9, 0, -9, 0}));

    // Through the settlement: the liable user's word 1 reaches the result record.
    t.m_huValues[0] = 1;
    std::vector<int32_t> result(mahjong_record::RESULT_WORDS, 0);
    t.BuildResult(result.data(), 0, 0);
    EXPECT_EQ(result[RESULT_LIABLE_USER], 4321);

    Table none;
    none.m_firstWinner = 0, none.m_winnerCount = 1;
    none.m_chiCounts[0][1] = 2;  // two are not enough
    int32_t same[8] = {9, -3, -4, -2};
    EXPECT_EQ(none.ApplyLiability(nullptr, 0, 0, same), -1);
    EXPECT_EQ(same[2], -4);
    none.m_winnerCount = 0;
    EXPECT_EQ(none.ApplyLiability(nullptr, 0, 0, same), -1);
}

TEST_F(MahjongRoundTest, DeltasAndTheThirtyRoundHistory) {
    Table t;
    // Scores in the record are in units of the base score: -3 at base 10 becomes -30.
    t.m_baseScore = 10;
    int32_t record[table_record::RESULT_WORDS] = {};
    record[table_record::RESULT_ROUND_SCORES + 1] = -3;
    int32_t scores[8] = {}, silver[8] = {5, 5, 5, 5, 5, 5, 5, 5};
    t.OnPlayersListed(record, 0, scores, silver);
    EXPECT_EQ(scores[1], -30);
    EXPECT_EQ(silver[1], 5);  // no base silver: silver deltas untouched

    record[table_record::RESULT_SCORE_DELTA + 3] = 4;
    // Rounds count from 1, so round 1 uses slot 0, and round 31 comes back to it, as 30 % 30 is 0.
    t.m_roundCounter = 1;
    t.ApplyResult(record);
    t.m_roundCounter = 31;  // the slot of round 1 again
    record[table_record::RESULT_SCORE_DELTA + 3] = -1;
    t.ApplyResult(record);
    // The old entry is replaced in the history, but the running total keeps both rounds: 4 - 1 =
    // 3.
    EXPECT_EQ(t.m_scoreHistory[3][0], -1);
    EXPECT_EQ(t.m_scoreTotals[3], 3);
    EXPECT_EQ(t.IsOnWinningSide(nullptr, 0, 0), 0);
    t.m_dealer = 1, t.m_winnerCount = 1, t.m_huValues[1] = 2;
    EXPECT_EQ(t.IsOnWinningSide(nullptr, 0, 0), 1);
    // A drawn result answers 0 even though the winner count and the dealer's hu value are still
    // set.
    t.m_resultKind = RESULT_FLAG_DRAWN;
    EXPECT_EQ(t.IsOnWinningSide(nullptr, 0, 0), 0);
    EXPECT_EQ(t.Negate(5), -8);
}

// ---------------------------------------------------------------- claims, fan checks, flowers

TEST_F(MahjongRoundTest, ClaimOptionsOnADiscard) {
    Table open(WithFlags(0, RULE_FLAG_NO_CHI | RULE_FLAG_NO_HU_MODE1));
    // 55m can claim a 5m as a peng and 46m as a chi, so one discard must bring both bits at once.
    open.m_handCounts[0] = tn::Counts("55m 46m 123456789p 11s");
    HuRecord r;
    ClearHuRecord(&r);
    EXPECT_EQ(open.GetClaimOptions(0, tn::Tile("5m"), &r, 15), RULE_RESULT_PENG | RULE_RESULT_CHI);
    open.m_handCounts[1] = tn::Counts("123456789m 1122p");
    ClearHuRecord(&r);
    EXPECT_EQ(open.GetClaimOptions(1, tn::Tile("1p"), &r, 15) & 8, 8);
    // The last argument is a mask of the claims asked for. 15 includes the hu bit 8; 7 leaves it
    // out, so it stays 0 for a hand that wins.
    EXPECT_EQ(open.GetClaimOptions(1, tn::Tile("1p"), &r, 7) & 8, 0);  // hu not wanted
    // This game's rule word forbids chi and the hu on a discard: never 4 or 8.
    Table t;
    t.m_handCounts[0] = open.m_handCounts[0];
    t.m_handCounts[1] = open.m_handCounts[1];
    for (int chair : {0, 1})
        for (const char* tile : {"5m", "1p"}) {
            ClearHuRecord(&r);
            EXPECT_EQ(t.GetClaimOptions(chair, tn::Tile(tile), &r, 15) & 12, 0) << chair << tile;
        }
    t.m_handCounts[2] = tn::Counts("555m 1p");
    // The third argument is the kind of gang. Three 5m in hand satisfy kind 1 but not kind 3; kind
    // 2 needs an exposed peng of the same tile.
    EXPECT_EQ(t.TestGang(2, tn::Tile("5m"), 1), RULE_RESULT_GANG);
    EXPECT_EQ(t.TestGang(2, tn::Tile("5m"), 3), 0);
    EXPECT_EQ(t.TestGang(2, tn::Tile("7m"), 2), 0);
    TableMeld peng;
    peng.tiles[0] = tn::Tile("7m");
    t.m_melds[2][MELDS_PENG].push_back(peng);
    // The peng was stored with one copy of 7m and is asked about with another, so the match goes
    // by kind and not by tile id.
    EXPECT_EQ(t.TestGang(2, tn::IdOf(7, 3), 2), RULE_RESULT_GANG);  // another copy of 7m
    EXPECT_EQ(t.TestPeng(9, tn::Tile("5m")), 0);
    TileCounts out{};
    EXPECT_EQ(t.CopyCountsIfOpen(0, t.m_handCounts[2], 0, 0, &out), 1);
    EXPECT_EQ(out, t.m_handCounts[2]);
    t.AddStatus(TABLE_STATUS_REQUESTS_REFUSED);
    // A refusal must leave the caller's counts alone: out still holds chair 2's hand from the call
    // before.
    EXPECT_EQ(t.CopyCountsIfOpen(0, t.m_handCounts[0], 0, 0, &out), 0);
    EXPECT_EQ(out, t.m_handCounts[2]);
}

TEST_F(MahjongRoundTest, FanChecks) {
    struct Case {
        const char* name;
        uint32_t ruleSet;
        int chair;
        const char* hand;
        int32_t recordFlags;
        uint32_t mode;
        // A member pointer lets each row name the check it runs. A check answers its mark bit when
        // it applies, else 0.
        int (CMahjongTable::*check)(int, int, HuRecord*, uint32_t);
        int answer;
    };
    const Case cases[] = {
        {"dealer win", 0, 0, "11m", 0, 0, &CMahjongTable::CheckDealerWin, 0x800},
        {"no dealer win for chair 1", 0, 1, "11m", 0, 0, &CMahjongTable::CheckDealerWin, 0},
        {"single tile left, self-drawn with two", 0, 1, "1m 2p", 0, HU_MODE_SELF_DRAWN,
         &CMahjongTable::CheckSingleTileLeft, 0x200000},
        {"no single tile on a discard with two", 0, 1, "1m 2p", HU_MODE_1, HU_MODE_1,
         &CMahjongTable::CheckSingleTileLeft, 0},
        {"all claimed on a discard", 0, 1, "1m", HU_MODE_1, HU_MODE_1, &CMahjongTable::CheckAllClaimedOnDiscard,
         0x20000000},
        {"concealed hand", 0, 1, "1m", 0, 0, &CMahjongTable::CheckConcealedHand, 0x10000000},
        {"heavenly hand of the dealer", 0, 0, "11m", 0, 0, &CMahjongTable::CheckHeavenlyHand, 0x100},
        {"earthly hand on a discard before any draw", 0, 2, "11m", HU_MODE_1, HU_MODE_1,
         &CMahjongTable::CheckEarthlyHand, 0x200},
        {"three jokers", 0, 3, "555z 1m", 0, 0, &CMahjongTable::CheckThreeJokers, 0x40000},
        {"not four jokers", 0, 3, "555z 1m", 0, 0, &CMahjongTable::CheckFourJokers, 0},
    };
    for (const Case& c : cases) {
        // A new table for each row: no draws and no melds carry over, which matters to checks such
        // as the earthly hand.
        Table t(WithFlags(c.ruleSet));
        t.m_dealer = 0;
        // 5z is the joker, so 555z in the last two rows means three jokers held.
        t.SetJokerTiles(tn::Tile("5z"), -1);
        t.m_handCounts[c.chair] = tn::Counts(c.hand);
        HuRecord r;
        ClearHuRecord(&r);
        r.flags = c.recordFlags;
        EXPECT_EQ((t.*c.check)(c.chair, -1, &r, c.mode), c.answer) << c.name;
        // The mark must also be in the record, not just in the return value. Rows that expect 0
        // pass this line without testing anything.
        EXPECT_EQ(r.flags & c.answer, c.answer) << c.name;
    }

    // Natural jokers answers 0 when no joker is held, leaving the no-joker bit set.
    Table t;
    t.SetJokerTiles(tn::Tile("5z"), -1);
    t.m_handCounts[0] = tn::Counts("123m 456m 789m 11p 23p");
    HuRecord r;
    ClearHuRecord(&r);
    EXPECT_EQ(t.CheckNaturalJokers(0, tn::Tile("4p"), &r, HU_MODE_1), 0);
    EXPECT_EQ(r.flags & 0x10000, 0x10000);
    // With a joker held, a record whose melds hold no joker slot is natural.
    t.m_handCounts[0] = tn::Counts("123m 456m 789m 11p 5z 3p");
    ClearHuRecord(&r);
    AppendMeld(&r, MELD_RUN, 1, 2, 3, 0);
    EXPECT_EQ(t.CheckNaturalJokers(0, tn::Tile("4p"), &r, HU_MODE_1), 0x20000);
    // A negative index marks a joker slot: 5z has index 35, and here it stands for 13.
    AppendMeld(&r, MELD_RUN, 12, -35, 14, 0);  // the joker plays 3p
    // Without this the natural-joker mark from the call before would still be in the record.
    r.flags = 0;
    EXPECT_EQ(t.CheckNaturalJokers(0, tn::Tile("4p"), &r, HU_MODE_1), 0);

    // One suit, honours: the record's melds and the chair's exposed melds together.
    Table s;
    HuRecord suit;
    ClearHuRecord(&suit);
    AppendMeld(&suit, MELD_RUN, 1, 2, 3, 0);
    // Run and pair are of one suit, so the pure check holds until the exposed 1z below turns the
    // hand into one suit with honours. The run also rules out all triplets.
    AppendMeld(&suit, MELD_PAIR, 5, 5, 0, 0);
    EXPECT_EQ(s.CheckPureOneSuit(0, -1, &suit, 0), 0x2000);
    TableMeld east;
    east.tiles[0] = tn::Tile("1z");
    s.m_melds[0][MELDS_PENG].push_back(east);
    EXPECT_EQ(s.CheckPureOneSuit(0, -1, &suit, 0), 0);
    EXPECT_EQ(s.CheckOneSuitWithHonours(0, -1, &suit, 0), 0x4000);
    EXPECT_EQ(s.CheckAllTriplets(0, -1, &suit, 0), 0);

    // The lock fan lives in word 1.
    Table lock(WithFlags(RULE_FLAG_JOKER_DISCARD_LOCK));
    // Both fields describe one lock, its holder and its count, so they are set together. The fan
    // goes to the holder, and another chair gets 0.
    lock.m_jokerLockChair = 2, lock.m_jokerLockCount = 1;
    ClearHuRecord(&r);
    EXPECT_EQ(lock.CheckJokerLock(2, -1, &r, 0), 2);
    EXPECT_EQ(r.flags2, 2);
    EXPECT_EQ(lock.CheckJokerLock(1, -1, &r, 0), 0);
}

TEST_F(MahjongRoundTest, CollectFansRunsTheEnabledChecks) {
    MahjongTableParams p = WithFlags(0, RULE_FLAG_NO_HU_MODE1 | RULE_FLAG_JOKERS);
    // Adding 0x800 enables the dealer win, so with the heavenly hand two checks are on. Their
    // marks together make 0x900.
    p.huKinds = int32_t(HU_KINDS_DEFAULT | 0x800);  // the default word enables the heavenly hand
    Table t(p);
    t.m_dealer = 0;
    t.m_handCounts[0] = tn::Counts("123456789m 11p 23p");
    HuRecord r;
    ClearHuRecord(&r);
    // The fan value stays 0 in this layer; the checks mark the record that is kept.
    EXPECT_EQ(t.EvaluateBestHu(0, tn::Tile("4p"), &r, HU_MODE_1), 0);
    HuRecord marked;
    ClearHuRecord(&marked);
    EXPECT_EQ(t.CollectFans(0, tn::Tile("4p"), &marked, HU_MODE_1), 0);
    EXPECT_EQ(marked.flags & 0x900, 0x900);
    EXPECT_EQ(marked.flags & 0x10000000, 0);  // a concealed hand, but that check is not enabled
}

TEST_F(MahjongRoundTest, FlowersAndTimeOuts) {
    // A hand-driven clock makes the time limits exact to the millisecond without waiting.
    plat::ManualClock clock{50000};
    plat::SetClock(&clock);
    Table t;
    std::vector<int> ids;
    for (int i = 0; i < 136; ++i) ids.push_back(i);
    // Tile id 3 gives way to a flower at position 3, so the wall keeps its length of 136.
    ids[3] = tn::IdOf(41);  // a flower in chair 1's hand
    t.Lay(ids);
    t.Give(1, 3);
    t.m_dealStart = 48;
    EXPECT_EQ(t.FindFlowerInHand(1), tn::IdOf(41));
    // The flower is laid out and its replacement drawn from the tail, which for a start of 48 is
    // position 46. The hand therefore ends with one tile.
    EXPECT_EQ(t.ReplaceFlower(1, tn::IdOf(41)), 46);
    EXPECT_EQ(t.FindFlowerInHand(1), -1);
    EXPECT_EQ(t.GetTileStatus(tn::IdOf(41)), TILE_FLOWER_LAID);
    EXPECT_EQ(t.m_flowers[1].size(), 1u);
    EXPECT_EQ(t.CountHandTiles(1), 1);
    EXPECT_EQ(t.GetCurrentChair(), 1);
    EXPECT_EQ(t.GetStatus() & TABLE_STATUS_AFTER_REPLACEMENT, TABLE_STATUS_AFTER_REPLACEMENT);
    EXPECT_EQ(t.m_replacementChain, 1);

    t.m_thinkTick = clock.TickCount();
    uint32_t elapsed = 0;
    // The limits lie 2000 ms above the waits of 10 and 15 in the round information. Exactly 12000
    // ms is still in time for a claim, one more is not.
    clock.Advance(12000);
    EXPECT_EQ(t.IsClaimTimedOut(1, &elapsed), 0);
    EXPECT_EQ(elapsed, 12000u);
    EXPECT_EQ(t.IsDiscardTimedOut(1), 0);
    clock.Advance(1);
    EXPECT_EQ(t.IsClaimTimedOut(1, &elapsed), 1);
    // The time adds up to 12001 + 5000 = 17001 ms, just past the discard limit.
    clock.Advance(5000);
    EXPECT_EQ(t.IsDiscardTimedOut(1), 1);  // more than 17000 ms

    // Seating names the first receiver and the first player (the dealer before the seating).
    t.m_dealer = 3;
    std::vector<int32_t> record(mahjong_record::RESULT_WORDS, 0);
    // The present dealer is 3 and the record names 2, so the checks can tell the first player,
    // taken before the seating, from the new dealer.
    record[RESULT_NEXT_DEALER] = 2;
    t.SetupSeats(record.data(), mahjong_record::RESULT_WORDS);
    EXPECT_EQ(t.m_firstPlayer, 3);
    EXPECT_TRUE(t.m_firstReceiver >= 0 && t.m_firstReceiver < 4);
    EXPECT_EQ(t.GetDealer(), 2);
    // The clock is a local object, so the global pointer must be reset before it goes away. The
    // checks above are all EXPECT, which do not leave the test early.
    plat::SetClock(nullptr);
}

// ---------------------------------------------------------------- turn flow and claims

// A table whose hu has a value, so that the resolution has winners.
struct Scoring : Table {
    using Table::Table;
    // A fixed 5 in place of this layer's 0: with a value of 0 the resolution would have no winner
    // to record.
    int CollectFans(int, int, HuRecord*, uint32_t) override { return 5; }
};

// Clears the rule bits that forbid chi and hu, so a test meets just the restrictions it sets
// itself.
MahjongTableParams Open(uint32_t set = 0) {
    return WithFlags(set, RULE_FLAG_NO_CHI | RULE_FLAG_NO_HU_MODE1 | RULE_FLAG_NO_HU_MODE4 | RULE_FLAG_JOKER_CLAIMABLE);
}

// Lays the hands: every listed chair's tiles from position 0 on, then the rest of the ids.
void LayHands(Table& t, const std::vector<std::pair<int, std::string>>& hands) {
    std::vector<int> ids;
    std::vector<int> owners;
    std::set<int> used;
    for (const auto& [chair, text] : hands)
        for (int32_t id : tn::Ids(text)) {
            // If an earlier tile has this id, the next copy is taken: a second 5m moves from id 4
            // to 13. The hands may hold at most four of a kind, as a fifth step would land in the
            // next suit.
            int free = id;
            while (used.count(free)) free += (free < 108 ? 9 : 7);  // the next copy of the kind
            used.insert(free);
            ids.push_back(free);
            owners.push_back(chair);
        }
    // The unused ids follow in rising order, so the wall holds 136 different tiles.
    for (int id = 0; id < 136; ++id)
        if (!used.count(id)) ids.push_back(id);
    t.Lay(ids);
    for (size_t p = 0; p < owners.size(); ++p) t.Give(owners[p], int(p));
}

int32_t HeldId(Table& t, int chair, const char* tile) {
    // Any copy of the kind will do, and the first in wall order is returned. Once its status
    // changes it is no longer found, so asking again gives another copy; -1 means none is left.
    for (const WallTile& w : t.Wall())
        if (w.owner == chair && w.status == TILE_IN_HAND && t.TileToIndex(w.tile) == t.TileToIndex(tn::Tile(tile)))
            return w.tile;
    return -1;
}

std::vector<int32_t> Discard(int32_t tile) {
    // The table takes a list of 64 tiles; -1 fills the unused places.
    std::vector<int32_t> tiles(64, -1);
    tiles[0] = tile;
    return tiles;
}

TEST_F(MahjongRoundTest, ADiscardOffersChiOnlyToTheNextChair) {
    for (bool noChi : {false, true}) {
        Table t(noChi ? WithFlags(RULE_FLAG_NO_CHI) : Open());
        // Chairs 1 and 3 can both make the run with 46m, so only the seating decides who may chi:
        // play passes from 0 to 3.
        LayHands(t, {{0, "5m 9p"}, {1, "46m 1s"}, {3, "46m 2s"}});
        const int32_t five = HeldId(t, 0, "5m");
        const auto tiles = Discard(five);
        ASSERT_EQ(t.DiscardTiles(0, tiles.data(), 64), 1);
        EXPECT_EQ(t.GetTileStatus(five), TILE_OUT_OF_PLAY);
        // The discarder stays the owner of the tile after it has left the hand.
        EXPECT_EQ(t.GetTileOwner(five), 0);
        EXPECT_EQ(t.m_discards[0].size(), 1u);
        EXPECT_EQ(t.CountHandTiles(0), 1);
        EXPECT_EQ(t.m_claimOptions[3], noChi ? 0 : RULE_RESULT_CHI) << noChi;  // chair 3 plays next
        EXPECT_EQ(t.m_claimOptions[1], 0) << noChi;
        EXPECT_EQ(t.m_claimMarks[3], noChi ? 0 : 0x20) << noChi;
    }
}

TEST_F(MahjongRoundTest, PengRequestsAndTheJokerDiscardLock) {
    Table t(Open(RULE_FLAG_JOKER_DISCARD_LOCK));
    LayHands(t, {{0, "5m 5z 6z"}, {2, "55m 1s"}});
    t.SetJokerTiles(tn::Tile("5z"), -1);
    auto discard = [&](const char* tile) {
        const auto tiles = Discard(HeldId(t, 0, tile));
        t.DiscardTiles(0, tiles.data(), 64);
        t.EnterClaimWindow();
    };
    // The id is looked up before the discards, as HeldId finds only tiles still in a hand.
    const int32_t five = HeldId(t, 0, "5m");
    discard("5z");  // a joker: chair 0 takes the lock
    EXPECT_EQ(t.m_jokerLockChair, 0);
    discard("5m");  // a plain tile releases it
    EXPECT_EQ(t.m_jokerLockChair, -1);
    std::vector<int32_t> request(10, -1);
    request[REQ_CHAIR] = 2, request[REQ_SOURCE] = 0, request[REQ_TILE] = five;
    // A peng request names real tile ids, so the two 5m of chair 2 are collected from the wall.
    // Index 5 is 5m.
    int32_t own[2] = {-1, -1};
    int k = 0;
    for (const WallTile& w : t.Wall())
        if (w.owner == 2 && w.status == TILE_IN_HAND && t.TileToIndex(w.tile) == 5 && k < 2) own[k++] = w.tile;
    request[REQ_HAND_TILES] = own[0], request[REQ_HAND_TILES + 1] = own[1];
    EXPECT_EQ(t.ValidatePengRequest(request.data(), 10), 1);
    EXPECT_EQ(t.ValidatePengRequest(request.data(), 9), 0);  // too short
    // The lock is set by hand to show that it alone blocks a request that was valid a moment ago,
    // then lifted so that the peng can go on.
    t.m_jokerLockChair = 0, t.m_jokerLockCount = 1;
    EXPECT_EQ(t.ValidatePengRequest(request.data(), 10), 0);  // locked
    t.m_jokerLockChair = -1, t.m_jokerLockCount = 0;
    ASSERT_EQ(t.ExecutePeng(request.data(), 10), 0);
    ASSERT_EQ(t.m_melds[2][MELDS_PENG].size(), 1u);
    // The claimed tile comes third, after the two from the hand, and gets a status of its own.
    EXPECT_EQ(t.m_melds[2][MELDS_PENG][0].tiles[2], five);
    EXPECT_EQ(t.GetTileStatus(five), TILE_PENG_CLAIMED);
    EXPECT_EQ(t.GetTileStatus(own[0]), TILE_PENG_OWN);
    EXPECT_EQ(t.m_discards[0].size(), 1u);  // the 5m left the discards, the joker stays
    EXPECT_EQ(t.CountHandTiles(2), 1);
    // Counted by discarder, then claimer. These counts are what the liability rule reads in the
    // settlement.
    EXPECT_EQ(t.m_pengCounts[0][2], 1);
    EXPECT_EQ(t.GetCurrentChair(), 2);
    EXPECT_EQ(t.GetStatus() & (TABLE_STATUS_OWN_TURN | TABLE_STATUS_AFTER_PENG | TABLE_STATUS_CLAIM_WINDOW),
              TABLE_STATUS_OWN_TURN | TABLE_STATUS_AFTER_PENG);
    // A self-drawn hu right after the peng is refused; after the chair's own draw it is not.
    const int32_t last = HeldId(t, 2, "1s");
    EXPECT_EQ(t.ValidateSelfDrawnHu(2, 2, last), 0);
}

TEST_F(MahjongRoundTest, SeveralWinnersOnOneDiscard) {
    for (bool several : {false, true}) {
        Scoring t(Open(several ? RULE_FLAG_MULTIPLE_WINNERS : 0));
        // Both hands wait for 4p with 23p, so one discard gives two chairs a hu.
        LayHands(t, {{0, "4p"}, {1, "123456789m 11p 23p"}, {3, "123456789s 11m 23p"}});
        const int32_t four = HeldId(t, 0, "4p");
        const auto tiles = Discard(four);
        t.DiscardTiles(0, tiles.data(), 64);
        t.EnterClaimWindow();
        EXPECT_EQ(t.m_claimOptions[1] & 8, 8);
        EXPECT_EQ(t.ValidateHuOnDiscard(1, 0, four), 1);
        EXPECT_EQ(t.ValidateHuOnDiscard(0, 0, four), 0);  // not on one's own discard
        std::vector<int32_t> request(10, 0);
        request[REQ_CHAIR] = 1, request[REQ_SOURCE] = 0, request[REQ_TILE] = four;
        request[REQ_HU_KIND] = int32_t(HU_MODE_1);
        EXPECT_EQ(t.ValidateHuRequest(request.data(), 10), 1);
        // Chair 1 asks, but without several winners chair 3 takes the hu, because turns go 0, 3,
        // 2, 1 and it comes first after the discarder.
        EXPECT_EQ(t.ExecuteHu(request.data(), 10), several ? 2 : 1);
        EXPECT_EQ(t.m_huValues[3], 5);  // chair 3 plays right after the discarder
        EXPECT_EQ(t.m_huValues[1], several ? 5 : 0);
        EXPECT_EQ(t.m_firstWinner, several ? 1 : 3);
        EXPECT_EQ(t.m_loser, 0);
        EXPECT_EQ(t.m_winningTile, four);
    }
}

TEST_F(MahjongRoundTest, RobbingAnAddedGang) {
    Scoring t(Open(RULE_FLAG_ROB_ADDED_GANG));
    LayHands(t, {{0, "4p 9s"}, {1, "123456789m 11p 23p"}, {2, "1z"}});
    const int32_t four = HeldId(t, 0, "4p");
    // The gang must come from the chair whose turn it is, so the turn is set up before the gang is
    // recorded.
    t.SetCurrentChair(0);
    t.EnterOwnTurn();
    std::vector<int32_t> gang(10, -1);
    gang[REQ_CHAIR] = 0, gang[REQ_SOURCE] = 0, gang[REQ_TILE] = four, gang[REQ_GANG_KIND] = 2;
    // Only announces the gang. While it is pending, its tile can be claimed for a hu by the other
    // chairs.
    t.RecordPendingGang(gang.data(), 10);
    EXPECT_EQ(t.GetStatus() & TABLE_STATUS_ADDED_GANG_PENDING, TABLE_STATUS_ADDED_GANG_PENDING);
    EXPECT_EQ(t.ValidateRobAddedGang(1, 0, four), 1);
    EXPECT_EQ(t.ValidateRobAddedGang(0, 0, four), 0);                // the gang's maker
    EXPECT_EQ(t.ValidateRobAddedGang(1, 0, HeldId(t, 0, "9s")), 0);  // another tile
    int32_t out[8] = {};
    // Word 2 of the answer is the tile, and from word 4 on there is one word for each chair: 8 if
    // it can hu, else 0.
    EXPECT_EQ(t.FindRobbers(gang.data(), 10, out, 8), 1);
    EXPECT_EQ(out[2], four);
    EXPECT_EQ(out[4 + 1], 8);
    EXPECT_EQ(out[4 + 2], 0);
    std::vector<int32_t> hu(10, 0);
    hu[REQ_CHAIR] = 1, hu[REQ_SOURCE] = 0, hu[REQ_TILE] = four;
    hu[REQ_HU_KIND] = int32_t(HU_MODE_OTHERS_TILE), hu[REQ_ROBBED_KIND] = 2;
    EXPECT_EQ(t.ValidateHuRequest(hu.data(), 10), 1);
    EXPECT_EQ(t.ExecuteHu(hu.data(), 10), 1);
    EXPECT_EQ(t.m_loser, 0);
    EXPECT_EQ(t.m_pendingGangTile, -1);  // a successful hu ends the pending gang
}

TEST_F(MahjongRoundTest, Bidding) {
    struct Bid {
        int chair, pass, value;
    };
    // Bids are made in turn order 0, 3, 2, 1 where several are listed. Dealer -1 with a winning
    // bid of 100 means that nobody has won the bidding.
    struct Case {
        const char* name;
        uint32_t flags;
        std::vector<Bid> bids;
        int done;
        int dealer;
        int winning;
    };
    const Case cases[] = {
        {"a high bid wins at once", 0, {{1, 0, 400}}, 1, 1, 400},
        {"by round: the later equal bid wins", 0x100000, {{0, 0, 150}, {3, 1, 0}, {2, 0, 150}, {1, 1, 0}}, 1, 2, 150},
        {"by round: four passes", 0x100000, {{0, 1, 0}, {3, 1, 0}, {2, 1, 0}, {1, 1, 0}}, 1, -1, 100},
        {"low bids: a bid at the low bid wins", 0x200000, {{3, 0, 0}}, 1, 3, 0},
        {"not done yet", 0x100000, {{0, 0, 150}}, 0, -1, 100},
    };
    for (const Case& c : cases) {
        Table t(WithFlags(c.flags));
        t.m_dealer = -1;
        t.SetCurrentChair(0);
        int done = 0;
        for (const Bid& b : c.bids) {
            const int32_t request[6] = {0, 0, 0, b.chair, b.pass, b.value};
            EXPECT_EQ(t.OnBid(request, 6, &done), 1) << c.name;
        }
        // In the last row the bid of 150 is accepted, yet neither dealer nor winning bid changes
        // until the bidding is done.
        EXPECT_EQ(done, c.done) << c.name;
        EXPECT_EQ(t.m_dealer, c.dealer) << c.name;
        EXPECT_EQ(t.WinningBid(), c.winning) << c.name;
    }
}

TEST_F(MahjongRoundTest, RecordingAndForcingTheWall) {
    Table t;
    std::vector<int32_t> wall;
    // Reversed, so that the recorded text starts with 135 and 134 and cannot be confused with a
    // plain rising list.
    for (int i = 0; i < 136; ++i) wall.push_back(135 - i);
    EXPECT_EQ(t.RecordOrForceWall(wall), 1);  // no file: Made 0 records
    int value = 17;
    EXPECT_EQ(t.RecordOrForceValue("Dice", &value), 17);
    const std::string file = (m_home / "test.ini").string();
    EXPECT_EQ(plat::ReadProfileString("Card", "Total", "", file).substr(0, 8), "135|134|");
    // Switches the same file from recording to forcing: from here on the calls take their values
    // from it.
    ASSERT_TRUE(plat::WriteProfileString("Card", "Made", "1", file));
    ASSERT_TRUE(plat::WriteProfileString("Card", "Total", "7|8|x", file));
    // The filler -5 tells a field that is missing from one that is there but not a number, which
    // gives 0.
    std::vector<int32_t> forced(136, -5);
    EXPECT_EQ(t.RecordOrForceWall(forced), 1);
    EXPECT_EQ(forced[0], 7);
    EXPECT_EQ(forced[1], 8);
    EXPECT_EQ(forced[2], 0);   // a field that is no number
    EXPECT_EQ(forced[3], -5);  // no field: left as it was
    // Cleared first, so that the 17 can only come from the file written earlier.
    value = 0;
    EXPECT_EQ(t.RecordOrForceValue("Dice", &value), 17);
    std::vector<int32_t> shortList(2, 0);
    EXPECT_EQ(t.RecordOrForceWall(shortList), 1);  // only as far as the list goes
    EXPECT_EQ(shortList[1], 8);
}

TEST_F(MahjongRoundTest, ChiAndAddedGangExecutions) {
    Table t(Open());
    LayHands(t, {{0, "5m 1s"}, {3, "46m 777p 2s"}});
    const int32_t five = HeldId(t, 0, "5m");
    const auto tiles = Discard(five);
    t.DiscardTiles(0, tiles.data(), 64);
    t.EnterClaimWindow();
    std::vector<int32_t> chi(10, -1);
    chi[REQ_CHAIR] = 3, chi[REQ_SOURCE] = 0, chi[REQ_TILE] = five;
    chi[REQ_HAND_TILES] = HeldId(t, 3, "4m"), chi[REQ_HAND_TILES + 1] = HeldId(t, 3, "6m");
    // The request is complete, but a chi has to wait until the turn has passed to the claimer.
    EXPECT_EQ(t.ValidateChiRequest(chi.data(), 10), 0);  // chair 3 is not the current chair yet
    t.SetCurrentChair(3);
    EXPECT_EQ(t.ValidateChiRequest(chi.data(), 10), 1);
    t.ExecuteChi(chi.data(), 10);
    EXPECT_EQ(t.GetTileStatus(five), TILE_CHI_CLAIMED);
    EXPECT_EQ(t.GetTileStatus(chi[REQ_HAND_TILES]), TILE_CHI_OWN);
    // Kept by discarder, then claimer, like the peng counts.
    EXPECT_EQ(t.m_chiCounts[0][3], 1);
    EXPECT_TRUE(t.m_discards[0].empty());
    EXPECT_EQ(t.GetStatus() & (TABLE_STATUS_OWN_TURN | TABLE_STATUS_AFTER_CHI),
              TABLE_STATUS_OWN_TURN | TABLE_STATUS_AFTER_CHI);

    // A peng of 7p (own tiles 10, claimed 30) upgraded by the fourth 7p drawn later.
    TableMeld peng;
    // Each tile's status is changed before the next lookup; otherwise HeldId would return the same
    // 7p three times.
    const int32_t a = HeldId(t, 3, "7p");
    t.SetTileStatus(a, TILE_PENG_OWN);
    const int32_t b = HeldId(t, 3, "7p");
    t.SetTileStatus(b, TILE_PENG_OWN);
    const int32_t c = HeldId(t, 3, "7p");
    t.SetTileStatus(c, TILE_PENG_CLAIMED);
    peng.tiles[0] = a, peng.tiles[1] = b, peng.tiles[2] = c, peng.source = 1;
    // Changing a status does not touch the hand counts, so the three tiles are also removed from
    // the hand. The count of 0 at the end depends on this.
    for (int32_t id : {a, b, c}) t.RemoveFromHand(3, id);  // the peng's tiles left the hand
    t.m_melds[3][MELDS_PENG].push_back(peng);
    // Index 17 is 7p, and 3 picks its fourth copy, which is still in the wall.
    const int32_t fourth = tn::IdOf(17, 3);
    const int position = t.FindWallIndex(fourth);
    t.Give(3, position);
    std::vector<int32_t> added(10, -1);
    added[REQ_CHAIR] = 3, added[REQ_SOURCE] = 3, added[REQ_TILE] = fourth;
    added[REQ_HAND_TILES] = a, added[REQ_HAND_TILES + 1] = b, added[REQ_HAND_TILES + 2] = c;
    added[REQ_GANG_KIND] = 2;
    t.EnterOwnTurn();
    EXPECT_EQ(t.ValidateAddedGangRequest(added.data(), 10), 1);
    EXPECT_EQ(t.ValidateGangRequest(added.data(), 10), 1);
    t.ExecuteAddedGang(added.data(), 10);
    // The upgrade keeps the difference between own and claimed tiles: a came from the hand, c from
    // another chair, and the added fourth tile counts as the chair's own.
    EXPECT_EQ(t.GetTileStatus(a), TILE_GANG_OWN);
    EXPECT_EQ(t.GetTileStatus(c), TILE_GANG_CLAIMED);
    EXPECT_EQ(t.GetTileStatus(fourth), TILE_GANG_OWN);
    EXPECT_EQ(t.m_melds[3][MELDS_ADDED_GANG].size(), 1u);
    EXPECT_EQ(t.m_melds[3][MELDS_PENG].size(), 1u);  // the peng stays in its list
    EXPECT_EQ(t.HandCounts(3)->at(17), 0);
    EXPECT_EQ(t.m_replacementChain, 1);
    EXPECT_EQ(t.GetStatus() & TABLE_STATUS_AFTER_REPLACEMENT, TABLE_STATUS_AFTER_REPLACEMENT);
}

}  // namespace
