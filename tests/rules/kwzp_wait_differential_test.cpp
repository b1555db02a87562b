// The waiting-tile scans against an independent oracle: every candidate kind is tried by
// enumerating all decompositions of the hand with the tile and scoring each with a fan count
// written from the rules, on seeded random hands with and without jokers.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "rules/tables/kwzp_table.h"
#include "tile_notation.h"

namespace {

// Checks CKwzpTable's answers by brute force. Oracle::Total adds a candidate to the hand, tries
// the all-pairs reading, then takes the jokers out and lets Enumerate build decompositions
// recursively; each finished list of melds goes to Score and the highest result stays in best.
// Score and Enumerate read or raise the shared fields tile and best, so they have meaning only
// inside a Total call, which sets both. RandomHand supplies hands one tile short of complete. The
// first test compares the whole wait list and its value, the second each candidate's total with
// two joker kinds.
struct Meld {
    int type;      // MELD_RUN, MELD_TRIPLET, MELD_PAIR
    int slots[3];  // tile indexes; -joker index where a wild joker stands
    // Slots in use: 2 for a pair, else 3. A pair's third slot holds 0, which Score would count as
    // a suit tile if it looped past n.
    int n;
};

struct Oracle {
    int joker = 0;   // joker kind, 0 for none
    int joker2 = 0;  // second joker kind, 0 for none (only with a first one)
    int tile = 0;    // candidate index
    int best = 0;

    // Takes a plain index, so slots that may hold a negative joker go through abs first. The test
    // for 0 keeps "no joker" from matching index 0.
    bool IsJoker(int index) const { return joker != 0 && (index == joker || (joker2 != 0 && index == joker2)); }

    // Scores one complete decomposition for the current tile, from 1 to 20. An all-pairs hand in
    // one suit gives 10 + 2 + 1 = 13; a general hand with no fan gives 1, which Total treats as no
    // win.
    int Score(const std::vector<Meld>& melds, bool pairsHand) const {
        int total = pairsHand ? 10 : 0;
        const bool dragonTile = tile >= 35 && tile <= 37;
        int slotsEqual = 0, dragonRuns = 0, windRuns = 0;
        const Meld* pair = nullptr;
        bool suit[3][10] = {};
        int shapes[5] = {};
        for (const Meld& m : melds) {
            bool natural = true;
            for (int k = 0; k < m.n; ++k) {
                slotsEqual += m.slots[k] == tile;
                if (m.slots[k] < 0)
                    natural = false;
                else
                    ++shapes[m.slots[k] / 10];
            }
            if (m.type == MELD_PAIR) pair = &m;
            if (m.type != MELD_RUN || !natural) continue;
            const int a = m.slots[0], b = m.slots[1], c = m.slots[2];
            if (a == 35 && b == 36 && c == 37) ++dragonRuns;
            if (a >= 31 && c <= 34) ++windRuns;
            if (a < 30)
                for (int k = 0; k < 3; ++k) suit[m.slots[k] / 10][m.slots[k] % 10] = true;
        }
        const int r = dragonRuns, n = slotsEqual;
        auto pairWithJoker = [&] {
            if (!pair) return false;
            const int a = std::abs(pair->slots[0]), b = std::abs(pair->slots[1]);
            return (a == tile && IsJoker(b)) || (b == tile && IsJoker(a));
        };
        // Each natural dragon run holds the candidate once, so n - r copies stand elsewhere. With
        // r = 2, two more copies in a pair (n = 4) still pass; a whole triplet besides (n = 5)
        // does not and falls to the next test as n == r + 3.
        const bool lou = dragonTile && r >= 2 && n >= r && n <= r + 2;
        // One copy outside the runs counts only when it is paired with a joker: r = 1, n = 2
        // passes with 35 + joker as the pair, but not when the joker meld is a triplet.
        const bool kou =
            !lou && dragonTile &&
            ((n == r && n > 0) || (r > 0 && (n == r + 2 || n == r + 3)) || (r > 0 && n == r + 1 && pairWithJoker()));
        if (lou) total += 10;
        if (kou) total += 5;
        // The nine values may come from overlapping natural runs: 123 345 567 789 qualifies as
        // well as 123 456 789. The break pays this once.
        for (const auto& s : suit)
            if (std::all_of(s + 1, s + 10, [](bool b) { return b; })) {
                total += 10;
                break;
            }
        int used = 0, suits = 0;
        for (int k = 0; k < 5; ++k) used += shapes[k] != 0;
        for (int k = 0; k < 3; ++k) suits += shapes[k] != 0;
        // One group of tens, or one suit with honours. Counts {6,0,0,8,0} give used 2 and suits 1
        // and pass; {6,8,0,0,0} gives suits 2 and fails.
        if (used <= 1 || (used == 2 && suits < 2 && shapes[3] != 0)) total += 2;
        total += std::max(0, r - (lou ? 2 : kou ? 1 : 0)) + windRuns;
        for (const Meld& m : melds) {
            if (m.type != MELD_PAIR) continue;
            const int a = std::abs(m.slots[0]), b = std::abs(m.slots[1]);
            if ((a == tile || b == tile) && ((IsJoker(a) && IsJoker(b)) || (a == tile && b != tile && IsJoker(b)) ||
                                             (b == tile && a != tile && IsJoker(a)))) {
                total += 1;
                break;
            }
        }
        return std::min(total + 1, 20);
    }

    // Every multiset of melds that uses all tiles and w wild jokers, with at most one pair.
    void Enumerate(TileCounts& c, int w, bool pairUsed, std::vector<Meld>& melds) {
        // The lowest tile left must belong to some meld, so trying just the melds that start with
        // it reaches every decomposition without trying other starting points.
        int i = 1;
        while (i < 38 && c[size_t(i)] == 0) ++i;
        const int J = -joker;
        if (i == 38) {
            std::vector<Meld> done = melds;
            int left = w;
            // With no pair so far, two wild jokers must form it, and what is left must make whole
            // triplets: 5 jokers give a pair and a triplet, 4 leave 2 over and fail.
            if (!pairUsed) {
                if (left < 2) return;
                done.push_back({MELD_PAIR, {J, J, 0}, 2});
                left -= 2;
            }
            if (left % 3) return;
            for (; left > 0; left -= 3) done.push_back({MELD_TRIPLET, {J, J, J}, 3});
            best = std::max(best, Score(done, false));
            return;
        }
        // Takes the tiles, recurses and puts c and melds back, so the next attempt at this level
        // starts from the same state. A missing copy undoes the tiles already taken.
        auto tryMeld = [&](std::initializer_list<int> take, int jokers, Meld m, bool pair) {
            if (jokers > w || (pair && pairUsed)) return;
            TileCounts saved = c;
            for (int t : take) {
                if (c[size_t(t)] <= 0) {
                    c = saved;
                    return;
                }
                --c[size_t(t)];
            }
            melds.push_back(m);
            Enumerate(c, w - jokers, pairUsed || pair, melds);
            melds.pop_back();
            c = saved;
        };
        tryMeld({i, i, i}, 0, {MELD_TRIPLET, {i, i, i}, 3}, false);
        tryMeld({i, i}, 1, {MELD_TRIPLET, {i, i, J}, 3}, false);
        // A run of one tile and two jokers is not tried separately: it would score the same as
        // this triplet, since a meld with a joker earns nothing as a run.
        tryMeld({i}, 2, {MELD_TRIPLET, {i, J, J}, 3}, false);
        tryMeld({i, i}, 0, {MELD_PAIR, {i, i, 0}, 2}, true);
        tryMeld({i}, 1, {MELD_PAIR, {i, J, 0}, 2}, true);
        if (i < 30) {
            const int v = i % 10;
            if (v <= 7) tryMeld({i, i + 1, i + 2}, 0, {MELD_RUN, {i, i + 1, i + 2}, 3}, false);
            if (v <= 8) tryMeld({i, i + 1}, 1, {MELD_RUN, {i, i + 1, J}, 3}, false);
            if (v <= 7) tryMeld({i, i + 2}, 1, {MELD_RUN, {i, J, i + 2}, 3}, false);
        } else {
            // Honour runs need three natural tiles; no joker form is offered. Matching run[0] with
            // i is enough because i is the lowest tile left.
            const int runs[5][3] = {{31, 32, 33}, {31, 32, 34}, {32, 33, 34}, {31, 33, 34}, {35, 36, 37}};
            for (const auto& run : runs)
                if (run[0] == i) tryMeld({run[0], run[1], run[2]}, 0, {MELD_RUN, {run[0], run[1], run[2]}, 3}, false);
        }
    }

    // The candidate's total as the rules define it, 0 when it does not win.
    int Total(const TileCounts& hand, int candidate) {
        tile = candidate;
        int suits[3] = {};
        for (int i = 1; i < 30; ++i)  // joker kinds are left out of the suit count
            if (hand[size_t(i)] > 0 && !IsJoker(i)) suits[i / 10] = 1;
        // The suits are counted in the hand before the candidate joins it, so a candidate from a
        // third suit is not refused here.
        if (suits[0] + suits[1] + suits[2] > 2) return 0;
        TileCounts c = hand;
        ++c[size_t(candidate)];

        int pairsTotal = 0;
        bool allEven = true;
        std::vector<Meld> pairs;
        for (int i = 1; i < 64; ++i) {
            if (c[size_t(i)] % 2) allEven = false;
            for (int k = 0; k < c[size_t(i)] / 2; ++k) pairs.push_back({MELD_PAIR, {i, i, 0}, 2});
        }
        // Jokers are still in c at this point and count as their own kind, so they are not wild in
        // this reading. Four of a kind gives two pairs.
        if (allEven) pairsTotal = Score(pairs, true);

        best = 0;
        const int jokers = joker ? c[size_t(joker)] : 0;
        const int jokers2 = joker && joker2 ? c[size_t(joker2)] : 0;
        if (joker) c[size_t(joker)] = 0;
        if (joker && joker2) c[size_t(joker2)] = 0;
        // Each joker may also stand for its own kind.
        for (int own = 0; own <= jokers; ++own) {
            for (int own2 = 0; own2 <= jokers2; ++own2) {
                // With two jokers held, own runs 0, 1, 2 and leaves 2, 1, 0 of them wild.
                TileCounts withOwn = c;
                if (joker) withOwn[size_t(joker)] += own;
                if (joker2) withOwn[size_t(joker2)] += own2;
                std::vector<Meld> melds;
                Enumerate(withOwn, jokers - own + jokers2 - own2, false, melds);
            }
        }
        const int general = best >= 2 ? best : 0;
        return std::max(pairsTotal, general);
    }
};

// A hand of four melds and a pair from two suits and the honours, less one tile, with up to
// `jokers` tiles turned into the joker kind.
TileCounts RandomHand(std::mt19937& rng, int jokerKind, int jokers) {
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    const int suitA = pick(3), suitB = (suitA + 1 + pick(2)) % 3;
    TileCounts c{};
    // All or nothing: c changes only if no kind passes four copies. The result is added to melds,
    // so a failed pick is simply tried again.
    auto fits = [&](std::initializer_list<int> t) {
        TileCounts d = c;
        for (int i : t)
            if (++d[size_t(i)] > 4) return false;
        c = d;
        return true;
    };
    int melds = 0;
    while (melds < 4) {
        const int kind = pick(10);
        const int shape = pick(2) ? suitA : suitB;
        if (kind < 5) {
            const int v = 1 + pick(7);
            melds += fits({shape * 10 + v, shape * 10 + v + 1, shape * 10 + v + 2});
        } else if (kind < 8) {
            const int i = shape * 10 + 1 + pick(9);
            melds += fits({i, i, i});
        } else if (kind == 8) {
            const int i = 31 + pick(7);
            melds += fits({i, i, i});
        } else {
            melds += pick(2) ? fits({35, 36, 37}) : fits({31, 32, 33 + pick(2)});
        }
    }
    while (true) {
        const int i = pick(2) ? (pick(2) ? suitA : suitB) * 10 + 1 + pick(9) : 31 + pick(7);
        if (fits({i, i})) break;
    }
    std::vector<int> tiles;
    for (int i = 1; i < 38; ++i)
        for (int k = 0; k < c[size_t(i)]; ++k) tiles.push_back(i);
    std::shuffle(tiles.begin(), tiles.end(), rng);
    tiles.pop_back();
    for (int k = 0; k < jokers && k < int(tiles.size()); ++k) tiles[size_t(k)] = jokerKind;
    TileCounts hand{};
    for (int i : tiles) ++hand[size_t(i)];
    // The retry turns no tiles into jokers, and fits caps every kind at four, so it cannot recurse
    // a second time.
    if (hand[size_t(jokerKind)] > 4) return RandomHand(rng, jokerKind, 0);
    return hand;
}

TEST(KwzpWaitDifferential, ScansAgreeWithTheOracle) {
    const unsigned seed = 20261214;
    std::mt19937 rng(seed);
    int compared = 0, winning = 0;
    for (int round = 0; round < 480; ++round) {
        const int jokers = round % 3;
        const int kinds[] = {5, 14, 23, 31, 34, 35, 37, 19};
        const int jokerKind = kinds[rng() % 8];
        const TileCounts hand = RandomHand(rng, jokerKind, jokers);

        CKwzpTable t;
        t.HandCountsRef(0) = hand;
        t.SetJokerTiles(jokers ? tn::IdOf(jokerKind) : -1, -1);
        t.m_externalMelds = 1;
        std::vector<int32_t> tiles;
        const int value = t.ListWaitingTiles(0, nullptr, &tiles, 0);

        Oracle oracle;
        oracle.joker = jokers ? jokerKind : 0;
        int best = 0;
        std::vector<int32_t> expected;
        for (int32_t candidate : WAIT_CANDIDATES) {
            const int total = oracle.Total(hand, TileToIndex(candidate, RULE_FLAGS_DEFAULT));
            if (total >= 1) expected.push_back(candidate);
            best = std::max(best, total);
        }
        // The table's value is a power of two: a best total of 5 gives 16, none gives 0. The cap
        // of 20 keeps the shift within an int.
        const int expectedValue = best ? 1 << (best - 1) : 0;
        ++compared;
        winning += !expected.empty();
        ASSERT_EQ(tiles, expected) << "seed " << seed << " round " << round << " hand " << tn::Format(hand)
                                   << " joker kind " << oracle.joker;
        ASSERT_EQ(value, expectedValue) << "seed " << seed << " round " << round << " hand " << tn::Format(hand)
                                        << " joker kind " << oracle.joker;
    }
    EXPECT_GT(winning, compared / 3);  // the generator must give mostly waiting hands
}

}  // namespace

namespace {

// Two joker kinds. Which kind fills a joker slot only matters to a candidate of a joker kind, so
// those candidates are left out and each other candidate's total is compared.
TEST(KwzpWaitDifferential, TwoJokerKindsAgreeWithTheOracle) {
    const unsigned seed = 7319;
    std::mt19937 rng(seed);
    int winning = 0;
    for (int round = 0; round < 120; ++round) {
        const int kinds[][2] = {{5, 6}, {35, 36}, {14, 31}, {23, 37}};
        const auto& pair = kinds[rng() % 4];
        TileCounts hand = RandomHand(rng, pair[0], 1 + int(rng() % 2));
        // One more tile becomes the second joker kind.
        for (int i = 1; i < 38; ++i) {
            if (hand[size_t(i)] > 0 && i != pair[0] && hand[size_t(pair[1])] < 4 && rng() % 4 == 0) {
                --hand[size_t(i)];
                ++hand[size_t(pair[1])];
                break;
            }
        }
        CKwzpTable t;
        t.HandCountsRef(0) = hand;
        t.SetJokerTiles(tn::IdOf(pair[0]), tn::IdOf(pair[1]));
        t.m_externalMelds = 1;
        Oracle oracle;
        oracle.joker = pair[0];
        oracle.joker2 = pair[1];
        for (int32_t candidate : WAIT_CANDIDATES) {
            const int index = TileToIndex(candidate, RULE_FLAGS_DEFAULT);
            if (index == pair[0] || index == pair[1]) continue;
            HuRecord record;
            ClearHuRecord(&record);
            const int total = t.EvaluateHu(0, candidate, &record, HU_MODE_SCAN);
            winning += total > 0;
            ASSERT_EQ(total, oracle.Total(hand, index))
                << "seed " << seed << " round " << round << " hand " << tn::Format(hand) << " jokers " << pair[0] << ","
                << pair[1] << " candidate " << index;
        }
    }
    // Counts candidates, not hands: over 120 rounds this asks for more than four winning
    // candidates a round on average.
    EXPECT_GT(winning, 500);
}

}  // namespace
