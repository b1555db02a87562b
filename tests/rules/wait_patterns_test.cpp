/*
 * Runs the wait tests, which ask whether one tile completes a hand through one kind of meld, first
 * on a table of written hands and then on seeded random ones. A test gets the counts without the
 * winning tile, that tile's id, the jokers, the rule flags and how the tile came, and fills a
 * HuRecord on success. The table pins down which waits succeed and the meld they complete, while
 * the random hands check that a record accounts for the whole hand. In a meld, a positive slot is
 * a tile index, a negative one a joker by its kind, and 0 is unused.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/tiles/wait_patterns.h"
#include "tile_notation.h"

namespace {

using WaitTest = int (*)(const TileCounts&, int, int, int, uint32_t, uint32_t, HuRecord*, uint32_t);

// Ties a wait test to the bit it has to set in the record's `flags2`. The name is matched as text
// against the winners of a WaitCase, so both spellings must agree exactly.
struct Pattern {
    const char* name;
    WaitTest test;
    int32_t bit;
};

const Pattern kPatterns[] = {
    {"joker pair", CanHuJokerPairWait, WAIT_JOKER_PAIR},
    {"pair", CanHuPairWait, WAIT_PAIR},
    {"triplet", CanHuTripletWait, WAIT_TRIPLET},
    {"middle", CanHuMiddleWait, WAIT_MIDDLE},
    {"edge", CanHuEdgeWait, WAIT_EDGE},
    {"two-sided", CanHuTwoSidedWait, WAIT_TWO_SIDED},
};

// The joker kind of the cases with jokers is 9s (index 29); the hands hold it as "9s".
const int kJoker = tn::IdOf(29, 3);

// The order of `winners` matters: only the last one's record is compared with `meld`. A row with
// winners needs all five numbers in `meld`, since they are read by position; a row without winners
// stops before that read and can leave it empty.
struct WaitCase {
    const char* name;
    const char* hand;  // without the tile
    const char* tile;  // notation of the tile, or "J" for a joker tile
    bool jokers;       // joker 1 = a 9s tile
    uint32_t flags;
    uint32_t kind;
    std::vector<std::string> winners;  // patterns that succeed
    std::vector<int32_t> meld;         // the completed meld: type and slots (winner's record)
};

// Gives type and slots as text, so a mismatch prints readably. The entry's last member is left out
// and has no effect on the comparison.
std::string Describe(const MeldEntry& m) {
    return std::to_string(m.type) + ": " + std::to_string(m.slots[0]) + " " + std::to_string(m.slots[1]) + " " +
           std::to_string(m.slots[2]) + " " + std::to_string(m.slots[3]);
}

// This game's word forbids a hu on a discard or a robbed gang; the cases lift both bans.
const uint32_t D = RULE_FLAGS_DEFAULT & ~(RULE_FLAG_NO_HU_MODE1 | RULE_FLAG_NO_HU_MODE4);
// Rows with this word show that a self-drawn joker still wins when the claimable bit is off.
const uint32_t kNoClaimable = D & ~RULE_FLAG_JOKER_CLAIMABLE;
const uint32_t DISCARD = HU_MODE_1, SELF = HU_MODE_SELF_DRAWN, ROB = HU_MODE_OTHERS_TILE;

// One tile can win through several waits. With 1-2-3-4m and a joker, 5m makes 4-5-joker as a
// middle and leaves 1-2-3, or makes 3-4-5 as two-sided and leaves 1-2 for the joker. That is why
// the row that bans a joker from the middle wait still wins as two-sided. The ban on a joker in
// the pair, in turn, stops a discard but not a self-drawn tile.
const WaitCase kWaitCases[] = {
    // Without jokers.
    {"5 between 4 and 6", "123m 46m 456p 789s 11z", "5m", false, D, DISCARD, {"middle"}, {MELD_RUN, 4, 5, 6, 0}},
    {"3 completing 1-2-3", "12m 456p 789p 123s 11z", "3m", false, D, DISCARD, {"edge"}, {MELD_RUN, 1, 2, 3, 0}},
    {"7 completing 7-8-9", "89m 456p 789p 123s 11z", "7m", false, D, DISCARD, {"edge"}, {MELD_RUN, 7, 8, 9, 0}},
    {"3 completing 3-4-5", "45m 456p 789p 123s 11z", "3m", false, D, DISCARD, {"two-sided"}, {MELD_RUN, 3, 4, 5, 0}},
    {"6 completing 4-5-6", "45m 456p 789p 123s 11z", "6m", false, D, DISCARD, {"two-sided"}, {MELD_RUN, 4, 5, 6, 0}},
    {"single wait", "123m 456p 789p 123s 1z", "1z", false, D, DISCARD, {"pair"}, {MELD_PAIR, 31, 31, 0, 0}},
    {"pair into triplet",
     "123m 456p 789p 11z 55s",
     "5s",
     false,
     D,
     DISCARD,
     {"triplet"},
     {MELD_TRIPLET, 25, 25, 25, 0}},
    {"third wind", "123m 456p 789p 11s 12z", "3z", false, D, DISCARD, {"two-sided"}, {MELD_RUN, 31, 32, 33, 0}},
    {"third wind without honour chi",
     "123m 456p 789p 11s 12z",
     "3z",
     false,
     D & ~RULE_FLAG_HONOUR_CHI,
     DISCARD,
     {},
     {}},
    {"no win", "123m 456p 789p 11s 19z", "3z", false, D, DISCARD, {}, {}},

    // Jokers in play, a natural tile.
    {"joker as the pair", "123m 456p 789p 123s 9s", "1z", true, D, DISCARD, {"pair"}, {MELD_PAIR, 31, -29, 0, 0}},
    {"joker pair refused", "123m 456p 789p 123s 9s", "1z", true, D | RULE_FLAG_PAIR_WAIT_NO_JOKER, DISCARD, {}, {}},
    {"joker pair self-drawn",
     "123m 456p 789p 123s 9s",
     "1z",
     true,
     D | RULE_FLAG_PAIR_WAIT_NO_JOKER,
     SELF,
     {"joker pair", "pair"},
     {MELD_PAIR, 31, -29, 0, 0}},
    {"joker pair on a robbed gang",
     "123m 456p 789p 123s 9s",
     "1z",
     true,
     D | RULE_FLAG_PAIR_WAIT_NO_JOKER_ON_ROB,
     ROB,
     {},
     {}},
    {"triplet of one and a joker",
     "123m 456p 789p 11z 5s 9s",
     "5s",
     true,
     D,
     DISCARD,
     {"pair", "triplet"},
     {MELD_TRIPLET, 25, 25, -29, 0}},
    {"triplet of two jokers",
     "123m 456p 789p 11z 99s",
     "5s",
     true,
     D,
     SELF,
     {"joker pair", "pair", "triplet"},
     {MELD_TRIPLET, 25, -29, -29, 0}},
    {"triplet of two jokers refused",
     "123m 456p 789p 11z 99s",
     "5s",
     true,
     D | RULE_FLAG_TRIPLET_WAIT_NO_JOKER,
     DISCARD,
     {"pair"},
     {MELD_PAIR, 25, -29, 0, 0}},
    {"middle with a joker above",
     "123m 4m 456p 789p 11z 9s",
     "5m",
     true,
     D,
     DISCARD,
     {"two-sided", "middle"},
     {MELD_RUN, 4, 5, -29, 0}},
    {"middle with a joker refused",
     "123m 4m 456p 789p 11z 9s",
     "5m",
     true,
     D | RULE_FLAG_MIDDLE_WAIT_NO_JOKER,
     DISCARD,
     {"two-sided"},
     {MELD_RUN, 3, 4, 5, 0}},
    {"two-sided with a joker in the middle",
     "123m 6m 456p 789p 11z 9s",
     "4m",
     true,
     D,
     DISCARD,
     {"two-sided"},
     {MELD_RUN, 4, -29, 6, 0}},

    // The tile is a joker.
    {"joker found a pair", "123m 456p 789p 123s 1z", "J", true, D, SELF, {"pair"}, {MELD_PAIR, 31, -29, 0, 0}},
    {"joker from a discard", "123m 456p 789p 123s 1z", "J", true, D, DISCARD, {}, {}},
    {"joker edge search", "12m 456p 789p 123s 11z", "J", true, D, SELF, {"edge"}, {MELD_RUN, 1, 2, -29, 0}},
    // The middle wait refuses a tile of value 1 or 9 even when it is a joker that would play
    // the middle.
    {"joker of value 9 in the middle", "13m 456p 789p 123s 11z", "J", true, D, SELF, {}, {}},
    {"joker not claimable, discard", "12m 456p 789p 123s 11z", "J", true, kNoClaimable, DISCARD, {}, {}},
    {"two-sided search skips 1-2 and 8-9",
     "12m 456p 789p 123s 11z",
     "J",
     true,
     kNoClaimable,
     SELF,
     {"edge"},
     {MELD_RUN, 1, 2, -29, 0}},
    {"two-sided search", "45m 456p 789p 123s 11z", "J", true, D, SELF, {"two-sided"}, {MELD_RUN, 4, 5, -29, 0}},
};

TEST(WaitPatterns, Table) {
    for (const WaitCase& c : kWaitCases) {
        SCOPED_TRACE(c.name);
        const TileCounts counts = tn::Counts(c.hand);
        const int tile = std::string(c.tile) == "J" ? kJoker : tn::Tile(c.tile);
        // The default flags already have jokers on, so it is the -1 here that makes a row
        // joker-free and turns its 9s into a natural tile.
        const int joker1 = c.jokers ? tn::IdOf(29, 2) : -1;
        // All the patterns run on every row, so a win that the row does not list fails as well.
        for (const Pattern& p : kPatterns) {
            SCOPED_TRACE(p.name);
            // A new record for each pattern keeps the bits and melds of an earlier win from
            // satisfying the checks below.
            HuRecord record{};
            const bool expected = std::find(c.winners.begin(), c.winners.end(), std::string(p.name)) != c.winners.end();
            const int result = p.test(counts, tile, joker1, -1, c.flags, HU_KINDS_DEFAULT, &record, c.kind);
            EXPECT_EQ(result, expected ? RULE_RESULT_HU : 0);
            // After a wrong verdict or an expected refusal the record is not read, as it may hold
            // no meld to compare.
            if (result != (expected ? RULE_RESULT_HU : 0)) continue;
            if (!expected) continue;
            EXPECT_EQ(record.flags2 & p.bit, p.bit);
            ASSERT_GE(record.meldCount, 1);
            if (std::string(p.name) != c.winners.back()) continue;
            // The meld completed by the winning tile is expected as the last entry of the record.
            const MeldEntry& last = record.melds[record.meldCount - 1];
            const MeldEntry want{c.meld[0], {c.meld[1], c.meld[2], c.meld[3], c.meld[4]}, {0, 0}};
            EXPECT_EQ(Describe(last), Describe(want));
        }
        // The counts are the caller's and stay as they were.
        EXPECT_EQ(tn::Format(counts), tn::Format(tn::Counts(c.hand)));
    }
}

TEST(WaitPatterns, JokerSearchOfTheMiddle) {
    // Joker kind 5s: the winning joker plays the 2 of 1-2-3.
    const TileCounts counts = tn::Counts("13m 456p 789p 123s 11z");
    // A 5s joker has value 5, so the middle wait's refusal of values 1 and 9, which stops the
    // table's 9s joker, does not apply. Copy 0 names the joker and copy 1 is the tile won on.
    const int joker1 = tn::IdOf(25, 0), tile = tn::IdOf(25, 1);
    // The claimable bit changes nothing here: the self-drawn joker wins and the same joker under
    // HU_MODE_1 gives 0, with the bit or without it.
    for (uint32_t flags : {D, D & ~RULE_FLAG_JOKER_CLAIMABLE}) {
        HuRecord record{};
        ASSERT_EQ(CanHuMiddleWait(counts, tile, joker1, -1, flags, HU_KINDS_DEFAULT, &record, HU_MODE_SELF_DRAWN),
                  RULE_RESULT_HU);
        // Reads as type 1, then 1, the joker of kind 25 in place of the 2, and 3. The ASSERT above
        // ends the test on a refusal, before an empty record could be indexed at -1.
        EXPECT_EQ(Describe(record.melds[record.meldCount - 1]), "1: 1 -25 3 0");
        EXPECT_EQ(CanHuMiddleWait(counts, tile, joker1, -1, flags, HU_KINDS_DEFAULT, &record, HU_MODE_1), 0);
    }
}

TEST(WaitPatterns, ThisGamesWordRefusesADiscard) {
    const TileCounts counts = tn::Counts("123m 46m 456p 789s 11z");
    // The same hand and tile win in the table's first row, where the two ban bits are cleared.
    // With the bits in place the discard is refused, and the self-drawn tile still wins.
    EXPECT_EQ(CanHuMiddleWait(counts, tn::Tile("5m"), -1, -1, RULE_FLAGS_DEFAULT, HU_KINDS_DEFAULT, nullptr, HU_MODE_1),
              0);
    EXPECT_EQ(CanHuMiddleWait(counts, tn::Tile("5m"), -1, -1, RULE_FLAGS_DEFAULT, HU_KINDS_DEFAULT, nullptr,
                              HU_MODE_SELF_DRAWN),
              RULE_RESULT_HU);
}

TEST(WaitPatterns, AnyPatternStopsAtTheFirstSuccess) {
    HuRecord record{};
    const TileCounts counts = tn::Counts("123m 46m 456p 789s 11z");
    EXPECT_EQ(CanHuAnyPattern(counts, tn::Tile("5m"), -1, -1, D, HU_KINDS_DEFAULT, &record, HU_MODE_1, 0),
              RULE_RESULT_HU);
    // Compared whole and not by mask, so a bit left by any other wait test would fail here.
    EXPECT_EQ(record.flags2, WAIT_MIDDLE);

    // Six pairs and the seventh: no wait test finds a meld, the pairs hand does.
    const TileCounts pairs = tn::Counts("11m 33m 55p 77p 99s 11z 5z");
    record = HuRecord{};
    EXPECT_EQ(CanHuAnyPattern(pairs, tn::Tile("5z"), -1, -1, D, HU_KINDS_DEFAULT, &record, HU_MODE_1, 0),
              RULE_RESULT_HU);
    EXPECT_EQ(CanHuAnyPattern(tn::Counts("123m 456p 789p 11s 19z"), tn::Tile("3z"), -1, -1, D, HU_KINDS_DEFAULT,
                              &record, HU_MODE_1, 0),
              0);
}

TEST(WaitPatterns, NoTileOrNullRecord) {
    const TileCounts counts = tn::Counts("123m 46m 456p 789s 11z");
    // Tile -1 gives 0 even for a hand that is waiting. The next check shows that a null record is
    // accepted and the verdict still comes back.
    EXPECT_EQ(CanHuMiddleWait(counts, -1, -1, -1, D, HU_KINDS_DEFAULT, nullptr, HU_MODE_1), 0);
    EXPECT_EQ(CanHuMiddleWait(counts, tn::Tile("5m"), -1, -1, D, HU_KINDS_DEFAULT, nullptr, HU_MODE_1), RULE_RESULT_HU);
}

}  // namespace

namespace {

// A complete hand of four melds and a pair (no honour runs), built from a seed.
TileCounts RandomCompleteHand(uint32_t& state) {
    // Advances the caller's `state`, which the tests read again afterwards for further choices.
    // The low 8 bits are dropped because the lowest bits of such a generator repeat quickly:
    // multiplier and increment are both odd, so bit 0 flips at each step and next(2) would merely
    // alternate.
    auto next = [&](int n) {
        state = state * 1103515245u + 12345u;
        return int((state >> 8) % uint32_t(n));
    };
    // The groups are drawn independently, so a kind can go past four copies. Such a hand is thrown
    // away whole and drawn again from the advanced state. An accepted hand has 4 x 3 + 2 = 14
    // tiles.
    for (;;) {
        TileCounts counts{};
        bool ok = true;
        for (int m = 0; m < 4 && ok; ++m) {
            if (next(2) == 0) {
                // A run starts at value 1 to 7, so its third tile stays in the suit: the highest
                // start in shape 2 gives 27, 28, 29.
                const int i = next(3) * 10 + 1 + next(7);
                for (int k = 0; k < 3; ++k) ok = ok && ++counts[size_t(i + k)] <= 4;
            } else {
                // About one triplet in four is an honour, 31-37; the others are values 1-9 of
                // shapes 0-2.
                const int i = next(4) == 3 ? 31 + next(7) : next(3) * 10 + 1 + next(9);
                counts[size_t(i)] += 3;
                ok = counts[size_t(i)] <= 4;
            }
        }
        const int pair = next(4) == 3 ? 31 + next(7) : next(3) * 10 + 1 + next(9);
        counts[size_t(pair)] += 2;
        // A pair of the same kind as a triplet makes 3 + 2 = 5 and is rejected here.
        if (ok && counts[size_t(pair)] <= 4) return counts;
    }
}

TEST(WaitPatterns, EveryCompleteHandHasAWaitAndRecordsItsTiles) {
    const uint32_t flags = D;
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        uint32_t state = seed;
        const TileCounts full = RandomCompleteHand(state);
        std::vector<int> kinds;
        for (int i = 1; i < TILE_COUNTS_SIZE; ++i)
            if (full[size_t(i)]) kinds.push_back(i);
        const int winning = kinds[state % kinds.size()];
        TileCounts hand = full;
        --hand[size_t(winning)];
        // The winning tile takes the first copy that the hand does not hold: with two left in the
        // hand it is copy 2, the third. At most three can be left, so the copy stays within 0-3.
        const int tile = tn::IdOf(winning, hand[size_t(winning)]);
        bool any = false;
        for (const Pattern& p : kPatterns) {
            HuRecord record{};
            // A refusal by one wait is no failure, since the tile need not fit each of them; `any`
            // demands that at least one succeeds.
            if (!p.test(hand, tile, -1, -1, flags, HU_KINDS_DEFAULT, &record, HU_MODE_1)) continue;
            any = true;
            // Adds up all the melds of the record, not just the completed one, so the sum has to
            // give back all 14 tiles.
            TileCounts recorded{};
            for (int m = 0; m < record.meldCount; ++m)
                for (int32_t slot : record.melds[m].slots)
                    if (slot > 0) ++recorded[size_t(slot)];
            ASSERT_EQ(tn::Format(recorded), tn::Format(full))
                << "seed " << seed << " pattern " << p.name << " hand " << tn::Format(hand) << " + " << winning;
        }
        EXPECT_TRUE(any) << "seed " << seed << " hand " << tn::Format(hand) << " + " << winning;
    }
}

}  // namespace

namespace {

// With one tile of a complete hand played by a joker (as a held joker or as the winning tile),
// every wait test that succeeds records each natural tile once and no more jokers than there are.
TEST(WaitPatterns, JokerHandsRecordTheirNaturalTiles) {
    // Slot 0 counts wins on a natural discard with a joker in the hand, slot 1 wins on a
    // self-drawn joker.
    int successes[2] = {};
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        uint32_t state = seed * 7919u;
        const TileCounts full = RandomCompleteHand(state);
        int jokerIndex = 0;
        // The joker kind must be absent from the hand, or its natural copies would turn into
        // jokers. One of these six is free for any hand: there are five groups, and each can
        // contain at most one of the six, because honours form no runs here and 19 and 29 lie in
        // different suits.
        for (int i : {37, 36, 35, 34, 29, 19})
            if (!full[size_t(i)]) {
                jokerIndex = i;
                break;
            }
        ASSERT_NE(jokerIndex, 0);
        const int joker1 = tn::IdOf(jokerIndex, 0);
        std::vector<int> kinds;
        for (int i = 1; i < TILE_COUNTS_SIZE; ++i)
            if (full[size_t(i)]) kinds.push_back(i);
        // Both choices come from the same state through different shifts, and they may name the
        // same kind.
        const int replaced = kinds[(state >> 3) % kinds.size()];
        const int winning = kinds[(state >> 9) % kinds.size()];

        // `natural` is what the record's positive slots must add up to: the hand with the winning
        // tile, less any joker.
        struct Variant {
            const char* name;
            TileCounts hand;
            int tile;
            uint32_t kind;
            TileCounts natural;
        };
        std::vector<Variant> variants;
        {  // a held joker stands for `replaced`; the natural `winning` tile comes from a discard
            TileCounts hand = full;
            --hand[size_t(replaced)];
            // Copied before the winning tile is taken out, so it has 13 tiles including that one,
            // and the joker is added to `hand` alone.
            TileCounts natural = hand;
            // If both choices are one kind and the hand had a single copy, no natural tile is left
            // to win on. The whole seed is then skipped, the second variant included.
            if (hand[size_t(winning)] == 0) continue;
            --hand[size_t(winning)];
            ++hand[size_t(jokerIndex)];
            // Between 0 and 3 copies of the winning kind remain in the hand, so 3 minus that
            // number is a valid copy as well.
            variants.push_back({"held joker", hand, tn::IdOf(winning, 3 - hand[size_t(winning)]), HU_MODE_1, natural});
        }
        {  // the self-drawn winning tile is a joker standing for `replaced`
            TileCounts hand = full;
            --hand[size_t(replaced)];
            // The 13 tiles left are all natural and the fourteenth is the joker, so the hand
            // itself is also the expected sum.
            variants.push_back({"winning joker", hand, tn::IdOf(jokerIndex, 1), HU_MODE_SELF_DRAWN, hand});
        }
        for (const Variant& v : variants) {
            for (const Pattern& p : kPatterns) {
                HuRecord record{};
                // Refusals are passed over, so this loop alone would accept wait tests that refuse
                // everything; the totals checked at the end rule that out.
                if (!p.test(v.hand, v.tile, joker1, -1, D, HU_KINDS_DEFAULT, &record, v.kind)) continue;
                ++successes[v.kind == HU_MODE_SELF_DRAWN];
                TileCounts recorded{};
                int jokers = 0;
                for (int m = 0; m < record.meldCount; ++m)
                    for (int32_t slot : record.melds[m].slots) {
                        if (slot > 0) ++recorded[size_t(slot)];
                        if (slot < 0) ++jokers;
                    }
                ASSERT_EQ(tn::Format(recorded), tn::Format(v.natural))
                    << "seed " << seed << " " << v.name << " pattern " << p.name << " hand " << tn::Format(v.hand);
                // Each variant has a single joker in play, either held or drawn, so a second
                // negative slot would mean it was used twice.
                ASSERT_LE(jokers, 1) << "seed " << seed << " " << v.name << " pattern " << p.name;
            }
        }
    }
    // Both kinds of case were really exercised.
    EXPECT_GT(successes[0], 100);
    EXPECT_GT(successes[1], 100);
}

}  // namespace
