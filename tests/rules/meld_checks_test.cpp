/*
 * Runs counting helpers over hand-built hu records, where a negative slot is a joker, and checks
 * the order of draws from the wall's tail. Both table-driven tests hold their expected results in
 * the rows, and no wall or table object is needed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "rules/tiles/meld_checks.h"

namespace {

HuRecord RecordOf(const std::vector<MeldEntry>& melds) {
    // Zeroing matters twice: meldCount is the next write index, and unused entries must not count
    // as quads when a test inflates meldCount.
    HuRecord r{};
    for (const MeldEntry& m : melds) r.melds[r.meldCount++] = m;
    return r;
}

TEST(MeldChecks, JokerMeldsReadAsTheirOwnKind) {
    const int joker1 = 40;  // a 5p tile: index 15
    struct Case {
        const char* name;
        std::vector<MeldEntry> melds;
        int quads, slots, natural;
    } cases[] = {
        {"pair (5, -5)", {{MELD_PAIR, {5, -5, 0, 0}, {}}}, 0, 1, 1},
        {"pair (5, -15)", {{MELD_PAIR, {5, -15, 0, 0}, {}}}, 0, 1, 0},
        {"no jokers", {{MELD_RUN, {1, 2, 3, 0}, {}}, {MELD_QUAD, {7, 7, 7, 7}, {}}}, 1, 0, 0},
        {"run 3 -4 5 and triplet", {{MELD_RUN, {3, -4, 5, 0}, {}}, {MELD_TRIPLET, {9, -9, -9, 0}, {}}}, 0, 3, 2},
        {"run 3 -9 5", {{MELD_RUN, {3, -9, 5, 0}, {}}, {MELD_TRIPLET, {9, -9, -9, 0}, {}}}, 0, 3, 0},
        {"quad with a joker", {{MELD_QUAD, {6, 6, 6, -6}, {}}, {MELD_QUAD, {8, 8, 8, 8}, {}}}, 2, 1, 1},
        {"whole-hand type", {{MELD_SEVEN_HONOURS, {-31, 0, 0, 0}, {}}}, 0, 1, 0},
        {"slot beyond the indexes", {{MELD_RUN, {-70, 71, 72, 0}, {}}}, 0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HuRecord r = RecordOf(c.melds);
        EXPECT_EQ(CountQuadMelds(r), c.quads);
        EXPECT_EQ(CountJokerSlots(r), c.slots);
        // One joker out of place zeroes the total: 9 -9 -9 counts beside 3 -4 5, giving 2, but
        // beside 3 -9 5 the result is 0.
        EXPECT_EQ(CountNaturalJokerMelds(r, joker1, -1, RULE_FLAGS_DEFAULT), c.natural);
    }
}

TEST(MeldChecks, CorruptMeldCountReadsOnlyTheRecord) {
    HuRecord r = RecordOf({{MELD_QUAD, {1, 1, 1, -1}, {}}});
    r.meldCount = 500;
    EXPECT_EQ(CountQuadMelds(r), 1);
    // A negative count reads as empty, so the -1 slot still stored goes uncounted.
    r.meldCount = -3;
    EXPECT_EQ(CountJokerSlots(r), 0);
}

TEST(MeldChecks, TailStepping) {
    struct Case {
        // Draws go in pairs from the end, lower position first: 134, 135, 132, 133. A tailEnd of 0
        // starts from length.
        int tailEnd, skip, length, counter, position, skipped, counterAfter;
    } cases[] = {
        {0, 134, 136, 0, 135, 1, 2}, {0, -1, 136, 0, 134, 0, 1}, {0, -1, 136, 1, 135, 0, 2}, {0, -1, 136, 2, 132, 0, 3},
        {0, -1, 136, 3, 133, 0, 4},  {10, 9, 136, 1, 6, 1, 3},  // 9 is skipped: the next in draw order is 6
        {50, 48, 136, 0, 49, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tailEnd * 1000 + c.counter);
        // Starting at -1 exposes a call that leaves skipped unwritten.
        int counter = c.counter, skipped = -1;
        EXPECT_EQ(NextTailDrawPosition(c.tailEnd, c.skip, c.length, &counter, &skipped), c.position);
        EXPECT_EQ(skipped, c.skipped);
        EXPECT_EQ(counter, c.counterAfter);
    }
}

}  // namespace
