// This game's hu test and fans on worked hands, as the board evaluates them.
#include <gtest/gtest.h>

#include <climits>
#include <map>

#include "differential_hands.h"
#include "rules/tables/kwzp_table.h"
#include "tile_notation.h"

namespace {

// A table set up the way the board sets one up: chair 0's hand, jokers, melds from outside.
struct Board {
    // Public on purpose: the tests reach through it to set limits, check counts and chair marks
    // after the constructor has run.
    CKwzpTable t;
    // An empty joker string becomes -1, the value for no joker. No exposed melds are put into the
    // table; base stands for their value, and tests that need their suits set m_externalMeldShapes
    // as well.
    explicit Board(const std::string& hand, const std::string& joker = "", int base = 0) {
        t.HandCountsRef(0) = tn::Counts(hand);
        t.SetJokerTiles(joker.empty() ? -1 : tn::Tile(joker), -1);
        t.m_externalMelds = 1;
        t.m_externalBaseValue = base;
    }
    // The mode decides what the hand must hold. With HU_MODE_SCAN or 0 the hand has 13 tiles and
    // the tile comes on top; with HU_MODE_SELF_DRAWN the hand must already contain it, 14 tiles in
    // all. A caller that passes no record gets a cleared scratch one, so nothing carries over
    // between calls.
    int Eval(const std::string& tile, HuRecord* record = nullptr, uint32_t mode = HU_MODE_SCAN) {
        HuRecord scratch;
        ClearHuRecord(&scratch);
        return t.EvaluateHu(0, tn::Tile(tile), record ? record : &scratch, mode);
    }
};

// Keeps only the fans with a nonzero count, so comparing two maps also catches a fan that was
// given but not expected.
std::map<int, int> Fans(const HuRecord& r) {
    std::map<int, int> fans;
    for (int f = 0; f < HU_RECORD_FANS; ++f)
        if (r.fans[f]) fans[f] = r.fans[f];
    return fans;
}

// One row of the table: an empty joker means none, and a total of 0 means the hand must not win,
// in which case fans is left empty and not compared.
struct Worked {
    const char* name;
    const char* hand;
    const char* joker;
    int base;
    const char* tile;
    int total;
    std::map<int, int> fans;
};

// Rows run in the default scan mode, so each hand is written without its winning tile. The total
// is the sum of the fans, as in 10 + 2 + 1 = 13 for the first 楼上楼 row. The base value is not
// added: with base 1 a lone 自摸 wins, but the total stays 1.
TEST(KwzpFans, WorkedHands) {
    const Worked cases[] = {
        {"一条龙", "123456789m 234p 5p", "", 0, "5p", 11, {{FAN_YI_TIAO_LONG, 10}, {FAN_ZI_MO, 1}}},
        {"七对", "1122m 3344m 5566p 7p", "", 0, "7p", 11, {{FAN_QI_DUI, 10}, {FAN_ZI_MO, 1}}},
        {"七对 with a four as two pairs", "1111m 3344m 5566p 7p", "", 0, "7p", 11, {{FAN_QI_DUI, 10}, {FAN_ZI_MO, 1}}},
        {"楼上楼, its two dragon runs give no 红风",
         "123m 456m 99m 55z 66z 7z",
         "",
         0,
         "7z",
         13,
         {{FAN_LOU_SHANG_LOU, 10}, {FAN_GAN_SE, 2}, {FAN_ZI_MO, 1}}},
        {"楼上楼 over three dragon runs keeps one 红风",
         "555z 666z 77z 123m 99m",
         "",
         0,
         "7z",
         14,
         {{FAN_LOU_SHANG_LOU, 10}, {FAN_HONG_FENG, 1}, {FAN_GAN_SE, 2}, {FAN_ZI_MO, 1}}},
        {"扣大将", "111m 234m 456m 88m 56z", "", 0, "7z", 8, {{FAN_KOU_DA_JIANG, 5}, {FAN_GAN_SE, 2}, {FAN_ZI_MO, 1}}},
        {"红风 on a dragon run the tile does not touch",
         "567z 111m 234m 78m 99m",
         "",
         0,
         "6m",
         4,
         {{FAN_HONG_FENG, 1}, {FAN_GAN_SE, 2}, {FAN_ZI_MO, 1}}},
        {"黑风", "123z 234m 567m 999m 1m", "", 0, "1m", 4, {{FAN_HEI_FENG, 1}, {FAN_GAN_SE, 2}, {FAN_ZI_MO, 1}}},
        {"调王: the tile paired with a joker",
         "123m 456m 789p 555p 4z",
         "4z",
         0,
         "1m",
         2,
         {{FAN_DIAO_WANG, 1}, {FAN_ZI_MO, 1}}},
        {"only 自摸 with base value 0 does not win", "123m 456m 789p 234p 5p", "", 0, "5p", 0, {}},
        {"only 自摸 wins with base value 1", "123m 456m 789p 234p 5p", "", 1, "5p", 1, {{FAN_ZI_MO, 1}}},
        {"three suits never win", "123m 456p 789s 111m 2m", "", 5, "2m", 0, {}},
        {"a joker in the run takes 一条龙 away", "12m 456789m 234p 5p 4z", "4z", 1, "5p", 1, {{FAN_ZI_MO, 1}}},
        {"干色 of one suit", "111m 234m 567m 999m 8m", "", 0, "8m", 3, {{FAN_GAN_SE, 2}, {FAN_ZI_MO, 1}}},
    };
    for (const Worked& c : cases) {
        Board b(c.hand, c.joker, c.base);
        HuRecord record;
        ClearHuRecord(&record);
        EXPECT_EQ(b.Eval(c.tile, &record), c.total) << c.name;
        // On a refused hand only the 0 is checked; what the record then holds is not part of this
        // test.
        if (c.total > 0) {
            EXPECT_EQ(Fans(record), c.fans) << c.name;
        }
    }
}

// The worked table gives this hand 11 (七对 10 and 自摸 1); with a maximum of 5 the answer is exactly
// 5, not a refusal.
TEST(KwzpFans, PairsHandIsCutToTheMaximum) {
    Board b("1122m 3344m 5566p 7p");
    b.t.m_maxFan = 5;
    EXPECT_EQ(b.Eval("7p"), 5);
}

// Base value 1 lets the lone 自摸 win with a total of 1, so it is the minimum of 2 that turns the
// answer into 0.
TEST(KwzpFans, MinimumFanRefusesLowTotals) {
    Board b("123m 456m 789p 234p 5p", "", 1);
    b.t.m_minFan = 2;
    EXPECT_EQ(b.Eval("5p"), 0);
}

TEST(KwzpFans, ExternalMeldShapesDecideGanSe) {
    struct Case {
        int shapes;
        int base;
        int total;
    };
    // Exposed melds of the second suit make two suits; of honours, one suit with honours.
    for (const Case& c : {Case{0, 0, 3}, Case{10, 1, 1}, Case{1000, 0, 3}, Case{10, 0, 0}}) {
        Board b("111m 234m 567m 999m 8m", "", c.base);
        // Each decimal digit marks one kind of exposed meld: 10 is the second suit, 1000 the
        // honours. With 干色 the hand scores 2 + 1 = 3. Shape 10 takes 干色 away and leaves 自摸 alone,
        // which wins with base 1 and is refused with base 0.
        b.t.m_externalMeldShapes = c.shapes;
        EXPECT_EQ(b.Eval("8m"), c.total) << "shapes " << c.shapes << " base " << c.base;
    }
}

TEST(KwzpFans, ChairMarkSwitchesSelfDrawnFans) {
    // A self-drawn 扣大将 needs the chair mark; a self-drawn 调王 needs it clear.
    Board kou("111m 234m 456m 88m 567z");
    EXPECT_EQ(kou.Eval("7z", nullptr, HU_MODE_SELF_DRAWN), 4);  // 红风 in place of 扣大将
    kou.t.m_chairMark[0] = 1;
    // With the mark set, 扣大将 counts 5 where 红风 counted 1, so the total goes from 1 + 2 + 1 = 4 to
    // 5 + 2 + 1 = 8.
    EXPECT_EQ(kou.Eval("7z", nullptr, HU_MODE_SELF_DRAWN), 8);

    Board diao("123m 456m 789p 555p 1m 4z", "4z");
    // The joker 4z pairs with the drawn 1m: 调王 1 and 自摸 1.
    EXPECT_EQ(diao.Eval("1m", nullptr, HU_MODE_SELF_DRAWN), 2);
    diao.t.m_chairMark[0] = 1;
    EXPECT_EQ(diao.Eval("1m", nullptr, HU_MODE_SELF_DRAWN), 0);  // only 自摸 is left
}

TEST(KwzpFans, OnADiscardOnlyTheBaseFansCount) {
    // Without the self-drawn or scan bit only 七对 and 自摸 are given.
    Board b("123456789m 234p 5p", "", 1);
    // The same tiles score 11 in the worked table under the scan bit. Here the 10 for 一条龙 is not
    // given, and base 1 is what lets the remaining 自摸 win.
    EXPECT_EQ(b.Eval("5p", nullptr, 0), 1);
}

TEST(KwzpFans, SearchStopsAtTheMaximum) {
    CKwzpTable t;
    t.m_externalMelds = 1;
    // Called directly, the search wants the winning tile already in the counts: 14 tiles, with
    // both 7z.
    TileCounts counts = tn::Counts("123m 456m 99m 55z 66z 77z");
    const int tile = tn::Tile("7z");
    struct Case {
        int maxFan;
        int answer;
        int best;
    };
    // 13 is the best total; a lower maximum is reached at once and answered with the stop.
    for (const Case& c : {Case{20, 13, 13}, Case{5, SEARCH_STOP, 5}, Case{13, SEARCH_STOP, 13}}) {
        t.m_maxFan = c.maxFan;
        HuRecord best, work;
        ClearHuRecord(&best);
        ClearHuRecord(&work);
        int bestTotal = 0, counter = 0;
        const TileCounts before = counts;
        // 37 is the kind index of 7z: 30 for the honours plus 7. It has to name the same kind as
        // the tile id passed further on.
        EXPECT_EQ(t.SearchDecomposition(counts, 0, 0, 0, 0, 37, RULE_FLAGS_DEFAULT, HU_KINDS_DEFAULT, &best, &bestTotal,
                                        0, 0, tile, &work, HU_MODE_SCAN, c.maxFan, &counter),
                  c.answer)
            << "max " << c.maxFan;
        // Reaching the maximum is enough to stop, so 13 against a maximum of 13 gives SEARCH_STOP
        // too. The total is then read from bestTotal, since the return value no longer carries it.
        EXPECT_EQ(bestTotal, c.best) << "max " << c.maxFan;
        // The search works on the caller's counts by reference, so it must put back whatever it
        // takes out, also when it stops early. The next row relies on this.
        EXPECT_EQ(counts, before);
        // The counter must be back at 0 only after a search that ran to its end; a stopped one is
        // not held to that.
        if (c.answer != SEARCH_STOP) {
            EXPECT_EQ(counter, 0);
        }
    }
}

// The revealed tiles plus the winning tile must be exactly the tiles of some whole melds. Revealed
// 789m 5p with tile 5p gives the run 789m and the pair 55p, so it passes; 12m with 5p cuts a run
// and is refused. With nothing revealed the hand is not refused.
TEST(KwzpFans, CheckCountsMustMatchSomeMelds) {
    struct Case {
        const char* name;
        const char* check;
        const char* tile;
        int total;
    };
    const Case cases[] = {
        {"nothing revealed", "", "5p", 11},
        {"the revealed tile pairs with the tile", "5p", "5p", 11},
        {"revealed tiles are a run and half the pair", "789m 5p", "5p", 11},
        {"a revealed tile in no meld", "9p", "5p", 0},
        {"revealed tiles that split across melds", "12m", "5p", 0},
    };
    for (const Case& c : cases) {
        Board b("123456789m 234p 5p");
        b.t.m_checkCounts[0] = tn::Counts(c.check);
        EXPECT_EQ(b.Eval(c.tile), c.total) << c.name;
    }
}

TEST(KwzpFans, MatchMeldsToHandCountsJokerSlotsAsTheirKind) {
    CKwzpTable t;
    t.SetJokerTiles(tn::Tile("4z"), -1);
    HuRecord r;
    ClearHuRecord(&r);
    AppendMeld(&r, MELD_RUN, 1, 2, 3, 0);
    // A negative slot is a joker: -34 is a joker of kind 34, which is 4z, standing in beside 11,
    // which is 1p. The match must count it as 4z, not as the second 1p it replaces.
    AppendMeld(&r, MELD_PAIR, 11, -34, 0, 0);
    struct Case {
        const char* check;
        const char* tile;
        int32_t flags;
        int answer;
    };
    const Case cases[] = {
        {"4z", "1p", 0, 1},      // the pair: 1p and a joker
        {"4z 12m", "3m", 0, 0},  // 1m 2m 3m 4z: no subset has exactly these
        {"12m 4z", "1p", 0, 0},  // 1m 2m without 3m
        {"5p 6p", "5p", HU_KIND_PAIRS, 0},
    };
    for (const Case& c : cases) {
        t.m_checkCounts[0] = tn::Counts(c.check);
        // The melds stay the same for all rows; only the flags change. The last row marks them as
        // a pairs hand with two tiles revealed, which is neither one nor thirteen.
        r.flags = c.flags;
        EXPECT_EQ(t.MatchMeldsToHand(0, tn::Tile(c.tile), &r, 0), c.answer) << c.check;
    }
    // A pairs hand is matched only with one or thirteen tiles revealed.
    HuRecord pairs;
    ClearHuRecord(&pairs);
    pairs.flags = HU_KIND_PAIRS;
    AppendMeld(&pairs, MELD_PAIR, 15, 15, 0, 0);
    t.m_checkCounts[0] = tn::Counts("5p");
    EXPECT_EQ(t.MatchMeldsToHand(0, tn::Tile("5p"), &pairs, 0), 1);
}

TEST(KwzpScans, WaitValuesAndLists) {
    Board one("123m 456m 789p 234p 5p", "", 1);
    std::vector<int32_t> tiles;
    HuRecord best;
    ClearHuRecord(&best);
    EXPECT_EQ(one.t.ListWaitingTiles(0, &best, &tiles, 0), 1);
    // 2345p can leave either end as the pair, so both 2p and 5p complete the hand, and the list is
    // in ascending order.
    EXPECT_EQ(tiles, (std::vector<int32_t>{tn::Tile("2p"), tn::Tile("5p")}));

    // Best total 14 (8m: 一条龙, 黑风, 干色, 自摸); a lower maximum caps it at 2 or 3.
    struct Case {
        int maxFan;
        int value;
    };
    for (const Case& c : {Case{20, 1 << 13}, Case{2, 2}, Case{3, 4}}) {
        Board b("123z 234m 567m 999m 1m");
        b.t.m_maxFan = c.maxFan;
        // The value is a single bit, 1 << (best total - 1): 14 gives 1 << 13, a cap of 2 gives 2
        // and a cap of 3 gives 4. The 14 comes from 1m 234m 567m 8m 999m regrouped as 123m 456m
        // 789m 99m. No wait at all gives 0.
        EXPECT_EQ(b.t.ListWaitingTiles(0, nullptr, nullptr, 0), c.value) << c.maxFan;
    }
    Board none("159m 159p 1234z 5z");
    tiles.clear();
    EXPECT_EQ(none.t.ListWaitingTiles(0, nullptr, &tiles, 0), 0);
    EXPECT_TRUE(tiles.empty());
}

TEST(KwzpScans, FilteredListKeepsDragonFanWaits) {
    // 扣大将 waits on 7z; the same hand also wins on other tiles without the dragon fans.
    Board b("111m 234m 456m 88m 56z 5m", "", 1);
    b.t.HandCountsRef(0) = tn::Counts("111m 234m 45m 88m 567z");
    std::vector<int32_t> all, filtered;
    b.t.ListWaitingTiles(0, nullptr, &all, 0);
    b.t.ListWaitingTilesFiltered(0, nullptr, &filtered, 0);
    // 45m waits on both ends. The dragon run 567z is already whole, so neither wait completes it
    // and the filtered list stays empty.
    EXPECT_EQ(all, (std::vector<int32_t>{tn::Tile("3m"), tn::Tile("6m")}));
    EXPECT_TRUE(filtered.empty());

    Board kou("111m 234m 456m 88m 56z");
    kou.t.ListWaitingTilesFiltered(0, nullptr, &filtered, 0);
    EXPECT_EQ(filtered, (std::vector<int32_t>{tn::Tile("7z")}));
}

TEST(KwzpScans, BestWaitScoreGatesAndSpecialWaits) {
    Board kou("111m 234m 456m 88m 56z");
    int special = -5, only = -5;
    // The last argument turns the gates on. The scan then needs m_waitScanAllowed, and while
    // m_ganSeActive is set it needs m_ganSeAllowed too; the steps below open them one at a time.
    EXPECT_EQ(kou.t.GetBestWaitScore(0, nullptr, &special, &only, 1), 0);
    EXPECT_EQ(special, -5);  // refused before any scan
    kou.t.m_waitScanAllowed = 1;
    kou.t.m_ganSeActive = 1;
    EXPECT_EQ(kou.t.GetBestWaitScore(0, nullptr, &special, &only, 1), 0);
    kou.t.m_ganSeAllowed = 1;
    // 7z is worth 扣大将 5, 干色 2 and 自摸 1, a total of 8, hence bit 7. It is a dragon wait and the
    // only wait, so both outputs are 1.
    EXPECT_EQ(kou.t.GetBestWaitScore(0, nullptr, &special, &only, 1), 1 << 7);
    EXPECT_EQ(special, 1);
    EXPECT_EQ(only, 1);
    kou.t.m_waitScanAllowed = 0;
    // With the last argument 0 a cleared m_waitScanAllowed no longer refuses the scan.
    EXPECT_EQ(kou.t.GetBestWaitScore(0, nullptr, &special, &only, 0), 1 << 7);

    Board two("123z 234m 567m 999m 1m");
    EXPECT_EQ(two.t.GetBestWaitScore(0, nullptr, &special, &only, 0), 1 << 13);
    EXPECT_EQ(special, 0);
    EXPECT_EQ(only, 0);
}

// The best-score scan searches a candidate that cannot beat the best so far only above it; its
// value, record and special answers must still be those the full list scan gives.
TEST(KwzpScans, BestWaitScoreAgreesWithTheFullList) {
    std::mt19937 rng(4711);
    CKwzpTable t;
    diff::PrepareScanTable(t);
    int specials = 0;
    for (int h = 0; h < 3000; ++h) {
        const diff::Case c = diff::MakeCase(rng);
        // One table serves all the hands, so the counts, jokers and base value must all be
        // replaced each time.
        t.HandCountsRef(0) = c.counts;
        t.SetJokerTiles(c.joker1, c.joker2);
        t.m_externalBaseValue = c.base;
        HuRecord listed, scored;
        ClearHuRecord(&listed);
        ClearHuRecord(&scored);
        std::vector<int32_t> tiles;
        const int value = t.ListWaitingTiles(0, &listed, &tiles, 0);
        int special = 0, only = 0;
        ASSERT_EQ(t.GetBestWaitScore(0, &scored, &special, &only, 0), value) << c.Describe();
        // The records are compared byte by byte, which is why both are cleared before the scans.
        ASSERT_EQ(std::memcmp(&listed, &scored, sizeof listed), 0) << c.Describe();
        std::vector<int32_t> dragonWaits;
        t.ListWaitingTilesFiltered(0, nullptr, &dragonWaits, 0);
        // Only a dragon wait gives the special fans.
        if (dragonWaits.empty()) {
            EXPECT_EQ(special, 0) << c.Describe();
        }
        // The flag needs both conditions: a special wait, and a full list of exactly one tile.
        EXPECT_EQ(only, special && tiles.size() == 1) << c.Describe();
        specials += special;
    }
    // Without enough special hands in the set, the checks on special and only would pass while
    // proving little.
    EXPECT_GT(specials, 10);
}

TEST(KwzpFans, ShapeDigits) {
    const int32_t counts[5] = {1, 0, 3, 0, 2};
    // A count only matters as zero or not: 3 and 2 both become the digit 1.
    EXPECT_EQ(EncodeShapeDigits(counts), 10101);
    int32_t out[5] = {9, 9, 9, 9, 9};
    DecodeShapeDigits(101, out);
    // Slots beyond the highest digit are not written, so the last two keep their 9. Decoding 0
    // likewise leaves out[0] at the 1 from the call before, so callers must clear the array first.
    EXPECT_EQ(std::vector<int32_t>(out, out + 5), (std::vector<int32_t>{1, 0, 1, 9, 9}));
    DecodeShapeDigits(0, out);
    EXPECT_EQ(out[0], 1);
}

TEST(KwzpFans, LacksOneSuitLeavesJokersAndHonoursOut) {
    CKwzpTable t;
    t.HandCountsRef(0) = tn::Counts("123m 456p 7s 1234z");
    EXPECT_EQ(t.LacksOneSuit(0, 0), 0);
    t.SetJokerTiles(tn::Tile("7s"), -1);
    // Once 7s is the joker kind it no longer counts as a suit tile, which leaves only 123m and
    // 456p; the honours 1234z never filled the gap.
    EXPECT_EQ(t.LacksOneSuit(0, 0), 1);
    EXPECT_EQ(t.LacksOneSuit(9, 0), 0);
}

}  // namespace

namespace {

// The bad count goes into two neighbouring kinds, so sums are tried as well as single values: 1 <<
// 30 twice is 2^31, one more than int32_t can hold. The scan must answer 0, as for a hand with no
// waits.
TEST(KwzpFans, CountsNoHandCanHoldAreRefused) {
    struct Case {
        const char* name;
        int index;
        int32_t count;
    };
    for (const Case& c : {Case{"negative", 5, -3}, Case{"far too many", 5, 60}, Case{"huge", 14, 1 << 30},
                          Case{"the largest", 1, INT32_MAX}}) {
        Board b("123m 456m 789m 11p 2p");
        b.t.HandCountsRef(0)[size_t(c.index)] = c.count;
        b.t.HandCountsRef(0)[size_t(c.index) + 1] = c.count;
        EXPECT_EQ(b.t.ListWaitingTiles(0, nullptr, nullptr, 0), 0) << c.name;
    }
}

}  // namespace
