/*
 * Checks which claims on a tile the rules allow (peng, gang, flower, chi) and which hand tiles
 * they list for it. Hands written in tile notation are parsed into counts per kind, for the yes or
 * no tests, and into tile ids, for the functions that also fill an output list. Where a claim has
 * both forms, the peng and concealed gang rows demand the same answer from each. A joker kind can
 * be claimed only if jokers are off or the flags make it claimable.
 */
#include "rules/tiles/claim_tests.h"

#include <gtest/gtest.h>

#include <vector>

#include "joker_flags.h"
#include "tile_notation.h"

namespace {

// The fill of -7 is neither a tile id nor the -1 the functions write, so a place never written can
// be told from one cleared.
std::vector<int32_t> Out(size_t n) { return std::vector<int32_t>(n, -7); }

// The indexes of the ids in out (stopping at the first -1 or -7).
std::vector<int> Indexes(const std::vector<int32_t>& out) {
    // An index is ten times the suit plus the value, with honours from 31 up: 5m is 5, 1p is 11,
    // 7s is 27 and 7z is 37. Copies of a kind share it.
    std::vector<int> r;
    for (int32_t id : out) {
        if (id < 0) break;
        r.push_back(TileToIndex(id, 0));
    }
    return r;
}

struct ClaimCase {
    const char* name;
    const char* hand;
    const char* tile;
    const char* joker;  // nullptr: no joker
    uint32_t flags;
    int expected;
};

// An id of -1 means no joker; 0 would not do, as it is a real tile, the first 1m.
int JokerId(const char* joker) { return joker ? tn::Tile(joker) : -1; }

TEST(ClaimPeng, Cases) {
    // The same 55m and 5m run through the joker rows, so only the flags decide. With jokers off
    // the named joker is ignored and the pair counts as usual.
    const ClaimCase cases[] = {
        {"pair of the kind", "55m 1p", "5m", nullptr, 0, RULE_RESULT_PENG},
        {"single of the kind", "5m 1p", "5m", nullptr, 0, 0},
        {"other suit", "55p", "5m", nullptr, 0, 0},
        {"joker tile, jokers not claimable", "55m 1p", "5m", "5m", J, 0},
        {"joker tile, jokers claimable", "55m 1p", "5m", "5m", JC, RULE_RESULT_PENG},
        {"joker named but jokers off", "55m 1p", "5m", "5m", 0, RULE_RESULT_PENG},
        {"this game's flags", "55m", "5m", "5m", RULE_FLAGS_DEFAULT, RULE_RESULT_PENG},
        {"no tile", "55m", nullptr, nullptr, 0, 0},
    };
    for (const ClaimCase& c : cases) {
        const tn::Hand h = tn::Parse(c.hand);
        const int tile = c.tile ? tn::Tile(c.tile) : -1;
        const int joker = JokerId(c.joker);
        EXPECT_EQ(CountsAllowPeng(h.counts, tile, joker, -1, c.flags), c.expected) << c.name;
        // CanPeng takes no capacity, so the caller must provide the room; the list is sized from
        // the hand with two places to spare.
        auto out = Out(h.ids.size() + 2);
        EXPECT_EQ(CanPeng(h.ids.data(), int(h.ids.size()), tile, joker, -1, c.flags, out.data()), c.expected) << c.name;
        // A refused claim must not leave a tile at the front of the list, where a reader would
        // take it for part of a meld.
        if (!c.expected) {
            EXPECT_TRUE(Indexes(out).empty()) << c.name;
        }
    }
}

TEST(ClaimPeng, ListsTheFirstTwoInHandOrder) {
    // Copies of a suit tile lie 9 apart, so 9, 18, 0 and 27 are one kind. The empty place and the
    // 3m (2) are passed over, 9 and 18 are taken, and the rest of the six places become -1.
    const int32_t hand[] = {-1, 9, 2, 18, 0, 27};  // -, 1m, 3m, 1m, 1m, 1m
    auto out = Out(6);
    EXPECT_EQ(CanPeng(hand, 6, 27, -1, -1, 0, out.data()), RULE_RESULT_PENG);
    EXPECT_EQ(out, (std::vector<int32_t>{9, 18, -1, -1, -1, -1}));
}

TEST(ClaimGang, ExposedNeedsThreeInTheHand) {
    const ClaimCase cases[] = {
        {"three of the kind", "777s 1z", "7s", nullptr, 0, RULE_RESULT_GANG},
        {"two of the kind", "77s 1z", "7s", nullptr, 0, 0},
        {"joker kind, not claimable", "777s", "7s", "7s", J, 0},
        {"joker kind, claimable", "777s", "7s", "7s", JC, RULE_RESULT_GANG},
    };
    for (const ClaimCase& c : cases) {
        const tn::Hand h = tn::Parse(c.hand);
        auto out = Out(h.ids.size() + 3);
        EXPECT_EQ(CanExposedGang(h.ids.data(), int(h.ids.size()), tn::Tile(c.tile), JokerId(c.joker), -1, c.flags,
                                 out.data()),
                  c.expected)
            << c.name;
        if (c.expected) {
            // Only the three tiles from the hand are listed; the claimed fourth is not among them.
            EXPECT_EQ(Indexes(out), (std::vector<int>{27, 27, 27})) << c.name;
        }
    }
}

TEST(ClaimGang, ConcealedFindsTheFirstExactFour) {
    struct Case {
        const char* name;
        const char* hand;
        const char* joker;
        uint32_t flags;
        int index;
    };
    // Index 0 stands for no four. The search goes by index and not by hand order: 2222s 9999m
    // gives 9, not 22. A joker four that may not be claimed does not end the search, so 5555m
    // 6666m with joker 5m gives 6.
    const Case cases[] = {
        {"one four", "1111p 23m", nullptr, 0, 11},
        {"lowest of two fours", "2222s 9999m", nullptr, 0, 9},
        {"three plus the tile in question", "999m 1p", nullptr, 0, 0},
        {"joker four, not claimable", "5555m", "5m", J, 0},
        {"joker four skipped for the next", "5555m 6666m", "5m", J, 6},
        {"joker four, claimable", "5555m", "5m", JC, 5},
        {"honour four", "7777z", nullptr, 0, 37},
    };
    for (const Case& c : cases) {
        const tn::Hand h = tn::Parse(c.hand);
        // The start value of -5 shows that a failed search writes 0 itself.
        int index = -5;
        EXPECT_EQ(FindConcealedGangIndex(h.counts, -1, JokerId(c.joker), -1, c.flags, &index),
                  c.index ? RULE_RESULT_GANG : 0)
            << c.name;
        EXPECT_EQ(index, c.index) << c.name;
        auto out = Out(h.ids.size() + 4);
        // The tile argument is ignored: naming the fourth tile does not make a four.
        const int ignored = tn::IdOf(9, 3);
        EXPECT_EQ(CanGang(h.ids.data(), int(h.ids.size()), ignored, JokerId(c.joker), -1, c.flags, out.data()),
                  c.index ? RULE_RESULT_GANG : 0)
            << c.name;
        if (c.index) {
            EXPECT_EQ(Indexes(out), std::vector<int>(4, c.index)) << c.name;
        }
        EXPECT_EQ(CanConcealedGang(h.ids.data(), int(h.ids.size()), JokerId(c.joker), -1, c.flags, out.data()),
                  c.index ? RULE_RESULT_GANG : 0)
            << c.name;
    }
}

TEST(ClaimFlower, HeldFlowersOnly) {
    const TileCounts counts = tn::Counts("3f 5m");
    EXPECT_EQ(CountsHoldFlower(counts, tn::Tile("3f"), -1, -1, 0), RULE_RESULT_FLOWER);
    EXPECT_EQ(CountsHoldFlower(counts, tn::Tile("4f"), -1, -1, 0), 0);
    // The 5m is held too, so being in the hand is not enough: the tile must also be a flower.
    EXPECT_EQ(CountsHoldFlower(counts, tn::Tile("5m"), -1, -1, 0), 0);  // not a flower
    EXPECT_EQ(CountsHoldFlower(counts, -1, -1, -1, 0), 0);
}

TEST(ClaimChi, WholeHandAnswer) {
    constexpr uint32_t H = RULE_FLAG_HONOUR_CHI;
    // Several rows repeat 24m with 3m, a plain run, and change only the flags: substitute or
    // claimable without jokers, or honour chi together with substitute, refuses even that run.
    // Honour chi needs three different winds or the three dragons, never a mix. With joker 2m
    // under J, 12m loses its 2m and no run is left for 3m.
    const ClaimCase cases[] = {
        {"middle of a run", "24m", "3m", nullptr, 0, RULE_RESULT_CHI},
        {"low end", "45m", "3m", nullptr, 0, RULE_RESULT_CHI},
        {"high end", "12m", "3m", nullptr, 0, RULE_RESULT_CHI},
        {"value 1 only upwards", "23m", "1m", nullptr, 0, RULE_RESULT_CHI},
        {"value 9 only downwards", "78p", "9p", nullptr, 0, RULE_RESULT_CHI},
        {"no run across suits", "89m", "1p", nullptr, 0, 0},
        {"no run across suits downwards", "9m 1p", "2p", nullptr, 0, 0},
        {"gap too wide", "15m", "3m", nullptr, 0, 0},
        {"no chi rule", "24m", "3m", nullptr, RULE_FLAG_NO_CHI, 0},
        {"this game's flags forbid chi", "24m", "3m", nullptr, RULE_FLAGS_DEFAULT, 0},
        {"wind with two other winds", "23z", "1z", nullptr, H, RULE_RESULT_CHI},
        {"wind with one other wind", "22z", "1z", nullptr, H, 0},
        {"winds without honour chi", "23z", "1z", nullptr, 0, 0},
        {"dragon with the other two", "67z", "5z", nullptr, H, RULE_RESULT_CHI},
        {"wind with dragons", "56z", "1z", nullptr, H, 0},
        {"substitute without jokers", "24m", "3m", nullptr, RULE_FLAG_SUBSTITUTE, 0},
        {"claimable without jokers", "24m", "3m", nullptr, RULE_FLAG_JOKER_CLAIMABLE, 0},
        {"honour chi with substitute", "24m", "3m", nullptr, H | J | RULE_FLAG_SUBSTITUTE, 0},
        {"joker kind taken out", "12m", "3m", "2m", J, 0},
        {"joker kind kept when claimable", "12m", "3m", "2m", JC, RULE_RESULT_CHI},
        {"claimed joker, not claimable", "12m", "3m", "3m", J, 0},
        {"claimed joker, claimable", "12m", "3m", "3m", JC, RULE_RESULT_CHI},
        {"no tile", "12m", nullptr, nullptr, 0, 0},
    };
    for (const ClaimCase& c : cases) {
        const tn::Hand h = tn::Parse(c.hand);
        const int tile = c.tile ? tn::Tile(c.tile) : -1;
        EXPECT_EQ(CountsAllowChi(h.counts, tile, JokerId(c.joker), -1, c.flags), c.expected) << c.name;
    }
}

TEST(ClaimChi, SubstituteClaimedAsJokerKind) {
    // Under the substitute rule the 7z plays joker 1's kind (4m here): 7z with 23m runs.
    const uint32_t flags = J | RULE_FLAG_SUBSTITUTE;
    const TileCounts counts = tn::Counts("23m");
    // Read as 4m the claimed tile completes 2-3-4; read as 6m, below, it has no run with 23m.
    EXPECT_EQ(CountsAllowChi(counts, tn::Tile("7z"), tn::Tile("4m"), -1, flags), RULE_RESULT_CHI);
    EXPECT_EQ(CountsAllowChi(counts, tn::Tile("7z"), tn::Tile("6m"), -1, flags), 0);
}

TEST(ClaimChi, ListsEveryPairInHandOrderUpToCapacity) {
    const tn::Hand h = tn::Parse("1245m");
    const int n = int(h.ids.size());
    const int tile = tn::Tile("3m");
    struct Case {
        const char* name;
        int capacity;
        std::vector<int> pairs;
    };
    // Around 3m the pairs are 1-2, 2-4 and 4-5. A pair is written only if both tiles fit, so
    // capacity 5 holds two pairs. The answer stays chi even at capacity 0: it tells whether the
    // claim is possible, not whether the list is complete.
    const Case cases[] = {
        {"room for all", 16, {1, 2, 2, 4, 4, 5}},
        {"room for two pairs", 4, {1, 2, 2, 4}},
        {"odd capacity leaves no half pair", 5, {1, 2, 2, 4}},
        {"room for none", 1, {}},
        {"no room at all", 0, {}},
    };
    for (const Case& c : cases) {
        // Four places beyond the stated capacity keep their -7 unless the function writes too far.
        std::vector<int32_t> out(size_t(c.capacity) + 4, -7);
        EXPECT_EQ(CanChi(h.ids.data(), n, tile, -1, -1, 0, out.data(), c.capacity), RULE_RESULT_CHI) << c.name;
        std::vector<int> got;
        // A list that fills its capacity exactly has no -1 after it, so the reader must stop at
        // the capacity as well.
        for (int k = 0; k < c.capacity && out[size_t(k)] >= 0; ++k) got.push_back(TileToIndex(out[size_t(k)], 0));
        EXPECT_EQ(got, c.pairs) << c.name;
        for (size_t k = size_t(c.capacity); k < out.size(); ++k)
            EXPECT_EQ(out[k], -7) << c.name << ": wrote past the capacity at " << k;
    }
}

TEST(ClaimChi, ListsNothingWhenChiIsForbidden) {
    const tn::Hand h = tn::Parse("1245m");
    std::vector<int32_t> out(8, -7);
    EXPECT_EQ(CanChi(h.ids.data(), 4, tn::Tile("3m"), -1, -1, RULE_FLAG_NO_CHI, out.data(), 8), 0);
    // On refusal as many places as the hand has tiles are cleared to -1; the other four stay as
    // they were, although the capacity is 8.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(out[size_t(k)], -1);
    for (int k = 4; k < 8; ++k) EXPECT_EQ(out[size_t(k)], -7);
}

TEST(ClaimChi, EmptyPlacesAreSkipped) {
    // The 1m has id 0, so an empty place must be recognised by a negative id, not by zero.
    const int32_t hand[] = {-1, 0, -1, 2};  // -, 1m, -, 3m
    int32_t out[4];
    EXPECT_EQ(CanChi(hand, 4, tn::Tile("2m"), -1, -1, 0, out, 4), RULE_RESULT_CHI);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 2);
    // The array was not filled beforehand, so this -1 is the end mark CanChi wrote after the one
    // pair.
    EXPECT_EQ(out[2], -1);
}

}  // namespace
