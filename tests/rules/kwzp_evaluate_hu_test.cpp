// EvaluateHu on complete hands without jokers, where the meld tables may answer for the scored
// search: with the tables on and off (the search alone) every answer and record must be the
// same, and the virtual hu steps must still see every hand.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "rules/tables/kwzp_table.h"
#include "rules/tiles/meld_tables.h"
#include "tile_notation.h"

namespace {

// A record filled with a pattern, so that a record left alone is told from one written.
HuRecord PatternedHuRecord() {
    HuRecord r;
    auto* words = reinterpret_cast<int32_t*>(&r);
    for (int k = 0; k < HU_RECORD_WORDS; ++k) words[k] = int32_t(0x5A5A0000 + k);
    return r;
}

bool SameHuRecord(const HuRecord& a, const HuRecord& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct CompleteHandCase {
    std::string text;
    TileCounts hand{};  // without the tile
    int tile = -1;
    int joker = -1;
    uint32_t ruleFlags = RULE_FLAGS_DEFAULT;
    uint32_t mode = HU_MODE_SELF_DRAWN;
    int maxFan = 20, minFan = 0, base = 0, shapes = 0;
    bool external = true;
    std::vector<std::pair<MeldList, std::vector<int32_t>>> melds;  // tile ids
    TileCounts check{};
    int chairMark = 0;
};

// Complete hands of two suits and the honours: runs (a whole suit now and then, for 一条龙),
// triplets (fours of a kind among them), honour runs and a pair; exposed melds take the
// places of some hand melds.
CompleteHandCase MakeCompleteHand(std::mt19937& rng, int n) {
    auto below = [&](int k) { return int(rng() % unsigned(k)); };
    CompleteHandCase c;
    const int a = below(3), b = (a + 1 + below(2)) % 3;
    TileCounts used{};
    auto fits = [&](const std::vector<int>& t) {
        TileCounts d = used;
        for (int i : t)
            if (++d[size_t(i)] > 4) return false;
        return true;
    };
    auto take = [&](const std::vector<int>& t, std::vector<int>* tiles) {
        if (!fits(t)) return false;
        for (int i : t) ++used[size_t(i)], tiles->push_back(i);
        return true;
    };
    c.external = n % 4 != 3;
    const int exposed = c.external ? 0 : 1 + below(2);
    for (int m = 0; m < exposed;) {
        const MeldList lists[] = {MELDS_PENG, MELDS_CHI, MELDS_EXPOSED_GANG, MELDS_CONCEALED_GANG};
        const MeldList list = lists[below(4)];
        const int s = below(3) ? (below(2) ? a : b) : 3;
        std::vector<int> indexes;
        if (list == MELDS_CHI) {
            if (s == 3) continue;
            const int i = s * 10 + 1 + below(7);
            indexes = {i, i + 1, i + 2};
        } else {
            const int i = s == 3 ? 31 + below(7) : s * 10 + 1 + below(9);
            indexes.assign(list == MELDS_PENG ? 3 : 4, i);
        }
        std::vector<int> ignored;
        if (!take(indexes, &ignored)) continue;
        std::vector<int32_t> ids;
        TileCounts copies{};
        for (int i : indexes) ids.push_back(tn::IdOf(i, 3 - copies[size_t(i)]++));
        c.melds.emplace_back(list, ids);
        ++m;
    }
    std::vector<int> tiles;
    int melds = 4 - exposed;
    if (n % 9 == 4 && melds >= 3) {  // a whole suit in runs
        const int s = below(2) ? a : b;
        for (int v : {1, 4, 7}) take({s * 10 + v, s * 10 + v + 1, s * 10 + v + 2}, &tiles);
        melds -= 3;
    }
    while (melds > 0) {
        const int kind = below(12);
        const int s = below(2) ? a : b;
        std::vector<int> meld;
        if (kind < 5) {
            const int i = s * 10 + 1 + below(7);
            meld = {i, i + 1, i + 2};
        } else if (kind < 9) {
            const int i = kind == 8 ? 31 + below(7) : s * 10 + 1 + below(9);
            meld = {i, i, i};
        } else if (kind == 9) {
            meld = {35, 36, 37};
        } else if (kind == 10) {
            meld = {31, 32, 33 + below(2)};
        } else {  // next to a triplet of the same kind: four of a kind in the hand
            const int i = s * 10 + 1 + below(7);
            meld = {i, i, i, i, i + 1, i + 2};
            if (melds < 2) continue;
            if (take(meld, &tiles)) melds -= 2;
            continue;
        }
        melds -= take(meld, &tiles);
    }
    for (;;) {
        const int i = below(4) ? (below(2) ? a : b) * 10 + 1 + below(9) : 31 + below(7);
        if (take({i, i}, &tiles)) break;
    }
    // The winning tile: any of the hand's, a copy not taken yet.
    const int last = tiles[size_t(below(int(tiles.size())))];
    for (int i : tiles) ++c.hand[size_t(i)];
    --c.hand[size_t(last)];
    c.tile = tn::IdOf(last);

    const uint32_t modes[] = {
        HU_MODE_SELF_DRAWN, HU_MODE_SELF_DRAWN, HU_MODE_SCAN, HU_MODE_1, 0, HU_MODE_SCAN | HU_MODE_SELF_DRAWN};
    c.mode = modes[below(6)];
    if (c.mode & HU_MODE_SELF_DRAWN) ++c.hand[size_t(last)];
    const int maxFans[] = {20, 20, 13, 3, 2, 1};
    c.maxFan = maxFans[below(6)];
    c.minFan = below(5) == 0 ? 2 : 0;
    const int bases[] = {0, 0, 1, 2, 5};
    c.base = bases[below(5)];
    const int shapeDigits[] = {0, 0, 1, 10, 100, 1000, 11};
    c.shapes = shapeDigits[below(7)];
    if (n % 5 == 2) c.ruleFlags &= ~RULE_FLAG_HONOUR_CHI;
    c.chairMark = below(3) == 0;
    // Revealed tiles: none, the whole hand, or a meld's worth of it (some hands none matches).
    if (n % 6 == 1) c.check = c.hand;
    if (n % 6 == 2) {
        const size_t k = size_t(below(int(tiles.size()) - 2));
        for (size_t t = k; t < k + 3; ++t) ++c.check[size_t(tiles[t])];
    }
    // A joker kind: held, the search's; not held, the counts are searched without jokers.
    if (n % 3 == 1) {
        const int kind = below(3) ? 31 + below(7) : a * 10 + 1 + below(9);
        c.joker = tn::IdOf(kind);
    }
    c.text = "case " + std::to_string(n) + ": " + tn::Format(c.hand) + " tile " + std::to_string(c.tile) + " mode " +
             std::to_string(c.mode) + " max " + std::to_string(c.maxFan) + " min " + std::to_string(c.minFan) +
             " base " + std::to_string(c.base) + " melds " + std::to_string(c.melds.size());
    return c;
}

void InstallHandCase(CKwzpTable& t, const CompleteHandCase& c) {
    t.HandCountsRef(0) = c.hand;
    t.SetJokerTiles(c.joker, -1);
    t.m_maxFan = c.maxFan;
    t.m_minFan = c.minFan;
    t.m_externalMelds = c.external;
    t.m_externalBaseValue = c.base;
    t.m_externalMeldShapes = c.shapes;
    for (const auto& [list, ids] : c.melds) {
        TableMeld meld;
        for (size_t k = 0; k < ids.size() && k < 4; ++k) meld.tiles[k] = ids[k];
        meld.source = 1;
        t.MeldList(0, list).push_back(meld);
    }
    t.m_checkCounts[0] = c.check;
    t.m_chairMark[0] = c.chairMark;
}

struct EvaluateAnswers {
    int value = 0, tested = 0, inner = 0;
    HuRecord record{}, testRecord{}, innerRecord{};
};

// Keeps what the general test answered inside EvaluateHu, record and all.
struct KeepingTable : CKwzpTable {
    using CKwzpTable::CKwzpTable;
    int answer = -1;
    HuRecord record{};
    int TestHuWithJokers(const TileCounts& counts, int tile, int joker1, int joker2, uint32_t flags, uint32_t enable,
                         HuRecord* into, uint32_t mode, int chair) override {
        *into = PatternedHuRecord();  // what the test leaves alone shows
        answer = CKwzpTable::TestHuWithJokers(counts, tile, joker1, joker2, flags, enable, into, mode, chair);
        record = *into;
        return answer;
    }
};

EvaluateAnswers EvaluateWithTables(const CompleteHandCase& c, bool tables) {
    MahjongTableParams params = CKwzpTable::GameParams();
    params.ruleFlags = c.ruleFlags;
    KeepingTable t(params);
    InstallHandCase(t, c);
    SetMeldTablesEnabled(tables);
    EvaluateAnswers a;
    a.record = PatternedHuRecord();
    a.value = t.EvaluateHu(0, c.tile, &a.record, c.mode);
    // What the general test answered inside EvaluateHu, with its record on a hu (EvaluateHu
    // reads it only then).
    a.inner = t.answer;
    if (t.answer) a.innerRecord = t.record;
    // The virtual test on its own, whose record counts on every answer.
    TileCounts counts = c.hand;
    const int index = KindIndexOfTile(c.tile, c.ruleFlags);
    if ((c.mode & HU_MODE_SELF_DRAWN) && counts[size_t(index)] > 0) --counts[size_t(index)];
    a.testRecord = PatternedHuRecord();
    a.tested = t.TestHuWithJokers(counts, c.tile, c.joker, -1, c.ruleFlags, uint32_t(HU_KINDS_DEFAULT), &a.testRecord,
                                  c.mode, 0);
    SetMeldTablesEnabled(true);
    return a;
}

TEST(KwzpEvaluateHu, TablesAnswerAsTheSearchAlone) {
    std::mt19937 rng(20261216);
    int wins = 0, stops = 0, tested = 0;
    for (int n = 0; n < 3000; ++n) {
        const CompleteHandCase c = MakeCompleteHand(rng, n);
        const EvaluateAnswers search = EvaluateWithTables(c, false), tables = EvaluateWithTables(c, true);
        ASSERT_EQ(tables.value, search.value) << c.text;
        ASSERT_TRUE(SameHuRecord(tables.record, search.record)) << c.text;
        ASSERT_EQ(tables.tested, search.tested) << c.text;
        ASSERT_TRUE(SameHuRecord(tables.testRecord, search.testRecord)) << c.text;
        ASSERT_EQ(tables.inner, search.inner) << c.text;
        ASSERT_TRUE(SameHuRecord(tables.innerRecord, search.innerRecord)) << c.text;
        wins += search.value > 0;
        stops += search.tested == SEARCH_STOP;
        tested += search.tested != 0;
    }
    // The set must hold many wins, and searches stopped at the maximum.
    EXPECT_GT(wins, 600);
    EXPECT_GT(stops, 100);
    EXPECT_GT(tested, 800);
}

// A table whose hu steps are its own: EvaluateHu must ask them for a hand without jokers too.
struct OwnStepsTable : CKwzpTable {
    int tests = 0, searches = 0;
    bool refuse = false;
    TileCounts seen{};
    int seenTile = -1;
    int TestHuWithJokers(const TileCounts& counts, int tile, int joker1, int joker2, uint32_t flags, uint32_t enable,
                         HuRecord* record, uint32_t mode, int chair) override {
        ++tests;
        seen = counts;
        seenTile = tile;
        return CKwzpTable::TestHuWithJokers(counts, tile, joker1, joker2, flags, enable, record, mode, chair);
    }
    int SearchDecomposition(TileCounts& counts, int j1, int j2, int i1, int i2, int tileIndex, uint32_t flags,
                            uint32_t enable, HuRecord* best, int* bestTotal, int pairTaken, int chair, int tile,
                            HuRecord* work, uint32_t mode, int maxFan, int* counter) override {
        ++searches;
        if (refuse) return 0;
        return CKwzpTable::SearchDecomposition(counts, j1, j2, i1, i2, tileIndex, flags, enable, best, bestTotal,
                                               pairTaken, chair, tile, work, mode, maxFan, counter);
    }
};

TEST(KwzpEvaluateHu, OverriddenStepsSeeHandsWithoutJokers) {
    // 干色 and 自摸: a win whose decompositions all score alike.
    const std::string hand = "123m 456m 111m 777m 55m";
    CKwzpTable plain;
    plain.HandCountsRef(0) = tn::Counts(hand);
    plain.SetJokerTiles(-1, -1);
    plain.m_externalMelds = 1;
    HuRecord expected;
    ClearHuRecord(&expected);
    const int value = plain.EvaluateHu(0, tn::Tile("5m"), &expected, HU_MODE_SELF_DRAWN);
    ASSERT_GT(value, 0);

    OwnStepsTable t;
    t.HandCountsRef(0) = tn::Counts(hand);
    t.SetJokerTiles(-1, -1);
    t.m_externalMelds = 1;
    HuRecord record;
    ClearHuRecord(&record);
    EXPECT_EQ(t.EvaluateHu(0, tn::Tile("5m"), &record, HU_MODE_SELF_DRAWN), value);
    EXPECT_TRUE(SameHuRecord(record, expected));
    EXPECT_EQ(t.tests, 1);
    EXPECT_GE(t.searches, 1);
    // The test is given the hand without the self-drawn tile, and the counts stay as they were.
    TileCounts without = tn::Counts(hand);
    --without[size_t(KindIndexOfTile(tn::Tile("5m"), t.GetRuleFlags()))];
    EXPECT_EQ(t.seen, without);
    EXPECT_EQ(t.seenTile, tn::Tile("5m"));
    EXPECT_EQ(t.HandCountsRef(0), tn::Counts(hand));

    // A search of its own that finds nothing decides.
    t.refuse = true;
    ClearHuRecord(&record);
    EXPECT_EQ(t.EvaluateHu(0, tn::Tile("5m"), &record, HU_MODE_SELF_DRAWN), 0);
}

}  // namespace
