// The meld tables beside the searches alone: seeded hands with 0-4 jokers under varied rule
// words, and the answers must be the same word for word. The Release benchmark programs run the
// same comparison on a million hands; this is the suite's smaller run.
#include "rules/tiles/meld_tables.h"

#include <gtest/gtest.h>

#include "differential_hands.h"
#include "tile_notation.h"

namespace {

TEST(MeldTablesDifferential, HuTestsAgreeWithTheSearchAlone) {
    const unsigned seed = 36001;
    std::mt19937 rng(seed);
    int wins = 0;
    const int hands = 60000;
    for (int h = 0; h < hands; ++h) {
        const diff::Case c = diff::MakeCase(rng);
        const std::string why = diff::CompareHu(c);
        ASSERT_TRUE(why.empty()) << "seed " << seed << " hand " << h << ": " << why;
        HuRecord r;
        wins += CanHuWithTile(c.counts, c.tile, c.joker1, c.joker2, c.flags, c.enable, &r, c.kind) != 0;
    }
    EXPECT_GT(wins, hands / 10);  // the generator must give enough winning hands
}

TEST(MeldTablesDifferential, WaitScansAgreeWithTheSearchAlone) {
    const unsigned seed = 36002;
    std::mt19937 rng(seed);
    CKwzpTable table;
    diff::PrepareScanTable(table);
    int waiting = 0;
    const int hands = 1500;
    for (int h = 0; h < hands; ++h) {
        const diff::Case c = diff::MakeCase(rng);
        const std::string why = diff::CompareScan(table, c);
        ASSERT_TRUE(why.empty()) << "seed " << seed << " hand " << h << ": " << why;
        waiting += diff::Scan(table, c).value > 0;
    }
    EXPECT_GT(waiting, hands / 10);
}

// The tables' "no" on hands whose answer is known.
TEST(MeldTables, AnswersKnownHands) {
    struct Row {
        const char* hand;
        int jokers;
        bool pairTaken, honourRuns, pairRequired, expected;
    };
    const Row rows[] = {
        {"123m 456m 789m 123p 55s", 0, false, false, false, true},
        {"123m 456m 789m 123p 56s", 0, false, false, false, false},
        {"123m 456m 789m 123p 56s", 1, false, false, false, true},
        {"123m 456m 789m 123p", 0, false, false, true, false},  // the pair is required
        {"123m 456m 789m 123p", 2, false, false, true, true},   // two jokers make it
        {"123z 567z 11z", 0, false, true, false, true},         // wind and dragon runs
        {"123z 567z 11z", 0, false, false, false, false},       // ... only with honour runs
        {"1111m 234p", 0, false, false, false, true},           // a quad
        {"19m 19p 19s 1234567z", 4, false, false, false, false},
        {"11m 22m", 0, true, false, false, false},  // no second pair
    };
    for (const Row& row : rows) {
        const tn::Hand hand = tn::Parse(row.hand);
        MeldLayout layout;
        layout.quads = !row.pairRequired;
        layout.honourRuns = row.honourRuns;
        layout.honourRunJokers = true;
        layout.pairRequired = row.pairRequired;
        EXPECT_EQ(MayLayOutMelds(hand.counts, row.jokers, row.pairTaken, layout), row.expected)
            << row.hand << " with " << row.jokers << " jokers";
    }
}

// Outside the tables the answer is always "may": the search decides.
TEST(MeldTables, CountsOutsideTheTablesLeaveItToTheSearch) {
    MeldLayout layout;
    TileCounts c{};
    c[1] = 5;
    EXPECT_TRUE(MayLayOutMelds(c, 0, false, layout));
    c[1] = -1;
    EXPECT_TRUE(MayLayOutMelds(c, 0, false, layout));
    c[1] = 1;
    EXPECT_TRUE(MayLayOutMelds(c, 15, false, layout));
}

// One more tile of each kind in turn, asked of the scan and of the counts in full: the same
// answers, for hands near a layout and far from one, with the counts at the tables' edges.
TEST(MeldLayoutScan, AnswersAsTheFullQuestion) {
    std::mt19937 rng(36003);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    int yes = 0, no = 0;
    for (int h = 0; h < 4000; ++h) {
        TileCounts c{};
        const int tiles = 4 + pick(10);
        for (int k = 0; k < tiles; ++k) {
            const int i = pick(2) ? 31 + pick(7) : pick(3) * 10 + 1 + pick(9);
            if (c[size_t(i)] < 4) ++c[size_t(i)];
        }
        if (pick(20) == 0) c[size_t(pick(3) * 10 + 1 + pick(9))] = 5;  // outside the tables
        if (pick(20) == 0) c[size_t(40 + pick(10))] = 1 + pick(3);     // a kind standing alone
        MeldLayout layout;
        layout.quads = pick(2);
        layout.honourRuns = pick(2);
        layout.honourRunJokers = pick(2);
        layout.pairRequired = pick(2);
        layout.ownIndex1 = pick(2) ? 31 + pick(7) : pick(2) ? 1 + pick(9) : 0;
        layout.ownIndex2 = pick(3) == 0 ? 31 + pick(7) : 0;
        const int own1 = pick(3), own2 = pick(2);
        const int jokers = own1 + own2 + pick(2);
        const bool pairTaken = pick(4) == 0;
        const MeldLayoutScan scan(c, jokers, pairTaken, layout, own1, own2);
        for (int index = 1; index < TILE_COUNTS_SIZE; ++index) {
            TileCounts more = c;
            ++more[size_t(index)];
            const bool expected = MayLayOutMelds(more, jokers, pairTaken, layout, own1, own2);
            ASSERT_EQ(scan.MayLayOutWith(index), expected) << "hand " << h << " index " << index;
            (expected ? yes : no) += 1;
        }
    }
    EXPECT_GT(yes, 10000);
    EXPECT_GT(no, 10000);
}

}  // namespace

// The counts as a search keeps them, three bits a kind: 1-21 from bit 0 of the low word,
// 22-37 from bit 7 of the high word.
void Pack(const TileCounts& c, uint64_t* low, uint64_t* high) {
    *low = *high = 0;
    for (int i = 1; i <= 37; ++i) {
        if (i <= 21)
            *low |= uint64_t(c[size_t(i)]) << (3 * (i - 1));
        else
            *high |= uint64_t(c[size_t(i)]) << (7 + 3 * (i - 22));
    }
}

// A search's questions in a row, asked of one check (packed and not) and of the counts in full:
// the same answers, with counts past the tables' edge (5-7), many jokers and few, and honour
// states that come back with other own-kind jokers (the check keeps the last few).
TEST(MeldLayoutCheck, AnswersAsTheFullQuestion) {
    std::mt19937 rng(36004);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    int yes = 0, no = 0;
    for (int h = 0; h < 1500; ++h) {
        MeldLayout layout;
        layout.honourRuns = pick(2);
        layout.pairRequired = pick(4) != 0;
        layout.ownIndex1 = pick(2) ? 31 + pick(7) : pick(2) ? 1 + pick(9) : 0;
        layout.ownIndex2 = pick(3) == 0 ? 31 + pick(7) : 0;
        MeldLayoutCheck packed(layout), plain(layout);
        TileCounts honours{};
        for (int k = 0; k < pick(6); ++k) ++honours[size_t(31 + pick(7))];
        for (int q = 0; q < 30; ++q) {
            TileCounts c = pick(3) ? honours : TileCounts{};
            const int tiles = pick(13);
            for (int k = 0; k < tiles; ++k) {
                const int i = pick(5) == 0 ? 31 + pick(7) : pick(3) * 10 + 1 + pick(9);
                if (c[size_t(i)] < 4) ++c[size_t(i)];
            }
            if (pick(25) == 0) c[size_t(pick(3) * 10 + 1 + pick(9))] = 5 + pick(3);
            if (pick(25) == 0) c[size_t(31 + pick(7))] = 5 + pick(3);
            int lowest = 1;
            while (lowest < 38 && c[size_t(lowest)] == 0) ++lowest;
            const int from = lowest - pick(std::min(lowest, 12));
            const int own1 = pick(3), own2 = pick(2);
            const int jokers = pick(6) == 0 ? 4 + pick(6) : own1 + own2 + pick(2);
            const bool pairTaken = pick(4) == 0;
            const bool expected = MayLayOutMelds(c, jokers, pairTaken, layout, own1, own2);
            uint64_t low = 0, high = 0;
            Pack(c, &low, &high);
            ASSERT_EQ(packed.MayLayOutPacked(c, low, high, from, jokers, pairTaken, own1, own2), expected)
                << "hand " << h << " question " << q;
            ASSERT_EQ(plain.MayLayOut(c, from, jokers, pairTaken, own1, own2), expected)
                << "hand " << h << " question " << q;
            (expected ? yes : no) += 1;
        }
    }
    EXPECT_GT(yes, 5000);
    EXPECT_GT(no, 5000);
}
