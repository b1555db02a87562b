// The general hu test against a separate brute-force checker on many seeded random hands.
// The checker shares no code with the library: it gives every wild joker each possible kind,
// chooses which natural fours are quads, and checks the rest group by group (a suit greedily,
// the winds and dragons by trying every run count).
#include "rules/tiles/hu_tests.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tile_notation.h"

namespace {

using Kinds = std::array<int, 64>;

const std::vector<int>& AllKinds() {
    static const std::vector<int> kinds = [] {
        std::vector<int> k;
        for (int s = 0; s < 3; ++s)
            for (int v = 1; v <= 9; ++v) k.push_back(s * 10 + v);
        for (int v = 31; v <= 37; ++v) k.push_back(v);
        return k;
    }();
    return kinds;
}

// Triplets and runs only (no pair, no quad).
bool MeldsOnly(Kinds c, bool honourChi) {
    for (int s = 0; s < 3; ++s) {
        for (int v = 1; v <= 9; ++v) {
            const int i = s * 10 + v;
            if (c[i] < 0) return false;
            const int runs = c[i] % 3;  // three equal runs are three triplets
            if (runs == 0) continue;
            if (v > 7) return false;
            c[i + 1] -= runs;
            c[i + 2] -= runs;
        }
    }
    if (!honourChi) {
        for (int i = 31; i <= 37; ++i)
            if (c[i] % 3) return false;
        return true;
    }
    bool dragonsOk = false;
    for (int r = 0; r < 3 && !dragonsOk; ++r) {
        bool ok = true;
        for (int i = 35; i <= 37; ++i) ok = ok && c[i] - r >= 0 && (c[i] - r) % 3 == 0;
        dragonsOk = ok;
    }
    if (!dragonsOk) return false;
    // Wind runs: one of the four winds left out; up to two of each.
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            for (int d = 0; d < 3; ++d)
                for (int e = 0; e < 3; ++e) {
                    // a leaves out 31, b 32, d 33, e 34
                    const int w[4] = {c[31] - b - d - e, c[32] - a - d - e, c[33] - a - b - e, c[34] - a - b - d};
                    bool ok = true;
                    for (int x : w) ok = ok && x >= 0 && x % 3 == 0;
                    if (ok) return true;
                }
    return false;
}

bool MeldsAndAtMostOnePair(const Kinds& c, bool honourChi) {
    int total = 0;
    for (int n : c) total += n;
    if (total % 3 == 1) return false;
    if (total % 3 == 0) return MeldsOnly(c, honourChi);
    for (int k : AllKinds()) {
        if (c[k] < 2) continue;
        Kinds d = c;
        d[k] -= 2;
        if (MeldsOnly(d, honourChi)) return true;
    }
    return false;
}

bool AssignJokers(Kinds& c, int jokers, size_t from, bool honourChi) {
    if (jokers == 0) return MeldsAndAtMostOnePair(c, honourChi);
    const auto& kinds = AllKinds();
    for (size_t k = from; k < kinds.size(); ++k) {
        ++c[kinds[k]];
        const bool ok = AssignJokers(c, jokers - 1, k, honourChi);
        --c[kinds[k]];
        if (ok) return true;
    }
    return false;
}

// Natural fours may be quads (a joker never makes one).
bool BruteDecomposes(const Kinds& natural, int jokers, bool honourChi) {
    std::vector<int> fours;
    for (int k : AllKinds())
        if (natural[k] == 4) fours.push_back(k);
    for (unsigned mask = 0; mask < (1u << fours.size()); ++mask) {
        Kinds c = natural;
        for (size_t q = 0; q < fours.size(); ++q)
            if (mask & (1u << q)) c[fours[q]] -= 4;
        if (AssignJokers(c, jokers, 0, honourChi)) return true;
    }
    return false;
}

bool BrutePairsHand(const Kinds& natural, int jokers) {
    int total = jokers, odd = 0;
    for (int n : natural) {
        total += n;
        odd += n == 1 || n == 3;
    }
    return (total == 12 || total == 14) && odd <= jokers;
}

bool BruteHu(const Kinds& natural, int jokers, bool honourChi, bool pairsHand) {
    return (pairsHand && BrutePairsHand(natural, jokers)) || BruteDecomposes(natural, jokers, honourChi);
}

Kinds ToKinds(const TileCounts& counts) {
    Kinds k{};
    for (int i = 0; i < 64; ++i) k[i] = counts[size_t(i)];
    return k;
}

// Checks that a successful record spends exactly the hand: every meld valid, at most one pair,
// the naturals and both joker kinds used up.
std::string RecordProblem(const HuRecord& r, const TileCounts& counts, int j1, int j2, int i1, int i2, bool honourChi) {
    Kinds left = ToKinds(counts);
    int left1 = j1, left2 = j2, pairs = 0;
    for (int m = 0; m < r.meldCount; ++m) {
        const MeldEntry& e = r.melds[m];
        const int size = e.type == MELD_QUAD ? 4 : e.type == MELD_PAIR ? 2 : 3;
        std::vector<int> nat;
        for (int s = 0; s < size; ++s) {
            const int v = e.slots[s];
            if (v > 0) {
                nat.push_back(v);
                if (--left[v] < 0) return "meld " + std::to_string(m) + " uses a tile not held";
            } else if (v == -i1 && left1 > 0) {
                --left1;
            } else if (v == -i2 && left2 > 0) {
                --left2;
            } else {
                return "meld " + std::to_string(m) + " has a bad slot " + std::to_string(v);
            }
        }
        for (int s = size; s < 4; ++s)
            if (e.slots[s] != 0) return "meld " + std::to_string(m) + " fills an unused slot";
        if (e.type == MELD_PAIR) ++pairs;
        if (e.type == MELD_QUAD && int(nat.size()) != 4) return "quad with a joker";
        if (e.type == MELD_RUN) {
            for (size_t a = 0; a < nat.size(); ++a)
                for (size_t b = a + 1; b < nat.size(); ++b)
                    if (nat[a] == nat[b]) return "run repeats a kind";
            int lo = 99, hi = 0;
            for (int v : nat) lo = std::min(lo, v), hi = std::max(hi, v);
            const bool suit = hi < 30 && lo / 10 == hi / 10 && hi - lo <= 2;
            const bool winds = honourChi && lo >= 31 && hi <= 34;
            const bool dragons = honourChi && lo >= 35 && hi <= 37;
            if (!nat.empty() && !suit && !winds && !dragons) return "run of unrelated kinds";
        } else {
            for (int v : nat)
                if (v != nat[0]) return "set of mixed kinds";
        }
    }
    if (pairs > 1) return "more than one pair";
    for (int i = 0; i < 64; ++i)
        if (left[i]) return "tiles left over";
    if (left1 || left2) return "jokers left over";
    return "";
}

// Random hands: mostly built from melds (so that many win), some with one tile changed, some
// drawn straight from the wall; jokers replace random tiles.
struct HandMaker {
    std::mt19937 rng;
    explicit HandMaker(uint32_t seed) : rng(seed) {}

    int Below(int n) { return int(rng() % uint32_t(n)); }

    bool Add(Kinds& c, int k, int n = 1) {
        if (c[k] + n > 4) return false;
        c[k] += n;
        return true;
    }

    int RandomKind() { return AllKinds()[size_t(Below(int(AllKinds().size())))]; }

    Kinds Make(int tiles, bool honourChi) {
        Kinds c{};
        const int style = Below(10);
        if (style < 2) {  // straight from the wall
            int n = 0;
            while (n < tiles)
                if (Add(c, RandomKind())) ++n;
            return c;
        }
        int n = 0, guard = 0;
        const bool pair = tiles % 3 == 2;
        if (pair)
            while (!Add(c, RandomKind(), 2) && ++guard < 100) {}
        n = pair ? 2 : 0;
        while (n + 3 <= tiles && ++guard < 1000) {
            const int what = Below(10);
            if (what < 4) {
                if (Add(c, RandomKind(), 3)) n += 3;
            } else if (what < 9) {
                const int s = Below(3), v = 1 + Below(7), i = s * 10 + v;
                if (c[i] < 4 && c[i + 1] < 4 && c[i + 2] < 4) {
                    ++c[i], ++c[i + 1], ++c[i + 2];
                    n += 3;
                }
            } else if (honourChi) {
                const bool winds = Below(2);
                const int skip = winds ? 31 + Below(4) : 0;
                bool ok = true;
                const int lo = winds ? 31 : 35, hi = winds ? 34 : 37;
                for (int i = lo; i <= hi; ++i) ok = ok && (i == skip || c[i] < 4);
                if (ok) {
                    for (int i = lo; i <= hi; ++i)
                        if (i != skip) ++c[i];
                    n += 3;
                }
            }
        }
        while (n < tiles)
            if (Add(c, RandomKind())) ++n;
        if (style < 6) {  // change one tile
            std::vector<int> held;
            for (int k : AllKinds())
                if (c[k]) held.push_back(k);
            const int from = held[size_t(Below(int(held.size())))];
            int to = RandomKind();
            while (c[to] >= 4) to = RandomKind();
            --c[from];
            ++c[to];
        }
        return c;
    }

    // Takes jokers out of the hand: they become wild.
    int TakeJokers(Kinds& c, int jokers) {
        int taken = 0;
        while (taken < jokers) {
            const int k = RandomKind();
            if (c[k] > 0) {
                --c[k];
                ++taken;
            }
        }
        return taken;
    }
};

std::string Describe(uint32_t seed, const Kinds& c, int j1, int j2, uint32_t flags) {
    TileCounts t{};
    for (int i = 0; i < 64; ++i) t[size_t(i)] = c[i];
    std::ostringstream s;
    s << "seed " << seed << " hand " << tn::Format(t, j1 + j2) << "(jokers " << j1 << "+" << j2 << ") flags 0x"
      << std::hex << flags;
    return s.str();
}

void RunDifferential(uint32_t firstSeed, int hands, int maxJokers) {
    const int i1 = 5, i2 = 31;  // joker kinds 5m and 1z mark the record slots
    int wins = 0;
    for (int h = 0; h < hands; ++h) {
        const uint32_t seed = firstSeed + uint32_t(h);
        HandMaker maker(seed);
        const bool honourChi = maker.Below(2);
        const uint32_t flags = honourChi ? RULE_FLAG_HONOUR_CHI : 0;
        static const int sizes[] = {14, 14, 14, 14, 11, 8, 5, 2, 12, 13};
        const int tiles = sizes[maker.Below(10)];
        Kinds natural = maker.Make(tiles, honourChi);
        const int jokers = maxJokers ? maker.TakeJokers(natural, maker.Below(maxJokers + 1)) : 0;
        const int j1 = maker.Below(jokers + 1), j2 = jokers - j1;

        TileCounts counts{};
        for (int i = 0; i < 64; ++i) counts[size_t(i)] = natural[i];
        const std::string what = Describe(seed, natural, j1, j2, flags);

        // The decomposition alone, and with the game's enable word (pairs hand allowed).
        HuRecord r;
        const int alone = CanHu(counts, j1, j2, IndexToTile(i1, 0), IndexToTile(i2, 0), 0, flags, 0, &r, 0);
        ASSERT_EQ(alone != 0, BruteDecomposes(natural, jokers, honourChi)) << what;
        if (alone) {
            ++wins;
            const std::string problem = RecordProblem(r, counts, j1, j2, i1, i2, honourChi);
            ASSERT_EQ(problem, "") << what;
        }
        const int withPairs =
            CanHu(counts, j1, j2, IndexToTile(i1, 0), IndexToTile(i2, 0), 0, flags, HU_KINDS_DEFAULT, &r, 0);
        ASSERT_EQ(withPairs != 0, BruteHu(natural, jokers, honourChi, true)) << what;
    }
    // The generator must give both answers often enough to mean something.
    EXPECT_GT(wins, hands / 5);
    EXPECT_LT(wins, hands * 4 / 5);
}

TEST(HuDifferential, NoJokers) { RunDifferential(1000, 20000, 0); }

TEST(HuDifferential, UpToOneJoker) { RunDifferential(500000, 6000, 1); }

TEST(HuDifferential, UpToTwoJokers) { RunDifferential(900000, 4000, 2); }

// The entry point with real joker tiles under this game's rule word: a hand wins when it wins
// with the joker tiles as their own kind or with them wild.
TEST(HuDifferential, JokerTilesUnderTheGameRules) {
    int wins = 0;
    const int hands = 3000;
    for (int h = 0; h < hands; ++h) {
        const uint32_t seed = 77000 + uint32_t(h);
        HandMaker maker(seed);
        Kinds natural = maker.Make(14, true);
        // The joker kind: usually one the hand holds.
        int jokerKind = maker.RandomKind();
        for (int tries = 0; tries < 5 && natural[jokerKind] == 0; ++tries) jokerKind = maker.RandomKind();
        // Split off the winning tile.
        std::vector<int> held;
        for (int k : AllKinds())
            for (int n = 0; n < natural[k]; ++n) held.push_back(k);
        const int tileKind = held[size_t(maker.Below(int(held.size())))];
        TileCounts counts{};
        for (int i = 0; i < 64; ++i) counts[size_t(i)] = natural[i];
        --counts[size_t(tileKind)];
        const int tile = tn::IdOf(tileKind, natural[tileKind] - 1);
        const int joker = tn::IdOf(jokerKind, 0);

        Kinds wild = natural;
        const int jokers = wild[jokerKind];
        wild[jokerKind] = 0;
        const bool expected = BruteHu(natural, 0, true, true) || BruteHu(wild, jokers, true, true);
        HuRecord r;
        const int got =
            CanHuWithTile(counts, tile, joker, -1, RULE_FLAGS_DEFAULT, HU_KINDS_DEFAULT, &r, HU_MODE_SELF_DRAWN);
        ASSERT_EQ(got != 0, expected) << Describe(seed, natural, 0, 0, RULE_FLAGS_DEFAULT) << " joker kind "
                                      << jokerKind << " tile kind " << tileKind;
        wins += got != 0;
    }
    EXPECT_GT(wins, hands / 5);
}

}  // namespace
