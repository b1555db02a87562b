#include "rules/tiles/meld_tables.h"

#include <algorithm>
#include <atomic>

namespace {

// A group's mask: bit k of the low half is set when the group lays out with k jokers and no
// pair, bit 16 + k when with k jokers and the one pair. Bit 15 marks a filled table entry.
constexpr int kMaxJokers = 14;
constexpr uint32_t kHalf = (1u << (kMaxJokers + 1)) - 1;
constexpr uint32_t kFilled = 1u << 15;
constexpr uint32_t kEmptyGroup = 1;  // no tiles: no jokers, no pair

constexpr int kSuitKeys = 1953125;  // 5^9
constexpr int kHonourKeys = 78125;  // 5^7
constexpr int kPow5[10] = {1, 5, 25, 125, 625, 3125, 15625, 78125, 390625, 1953125};

std::atomic<bool> g_enabled{true};

// The group's layouts with j more jokers in every one of its melds' count.
uint32_t Shift(uint32_t mask, int j) {
    const uint32_t p0 = (mask & kHalf) << j, p1 = ((mask >> 16) & kHalf) << j;
    return (p0 & kHalf) | (p1 & kHalf) << 16;
}
// The layouts without a pair of the rest, plus a pair taking j jokers.
uint32_t WithPair(uint32_t rest, int j) { return ((((rest & kHalf) << j) & kHalf) << 16); }

// Both groups together: the joker numbers add, and at most one of them holds the pair.
uint32_t Join(uint32_t a, uint32_t b, int jokers) {
    const uint32_t limit = (2u << jokers) - 1;
    uint32_t a0 = a & kHalf & limit, a1 = (a >> 16) & kHalf & limit;
    const uint32_t b0 = b & kHalf & limit, b1 = (b >> 16) & kHalf & limit;
    uint32_t r0 = 0, r1 = 0;
    for (int k = 0; a0 | a1; ++k, a0 >>= 1, a1 >>= 1) {
        if (a0 & 1) r0 |= b0 << k, r1 |= b1 << k;
        if (a1 & 1) r1 |= b0 << k;
    }
    return (r0 & limit) | (r1 & limit) << 16;
}

// The melds that hold the group's lowest tile i (n of them held), besides runs: quads,
// triplets and pairs with 0-2 jokers. sub(k) answers the rest's mask with k fewer of i.
template <class Sub>
uint32_t SetsOf(int n, bool quads, Sub sub) {
    uint32_t r = 0;
    if (quads && n >= 4) r |= sub(4);
    if (n >= 3) r |= sub(3);
    if (n >= 2) r |= Shift(sub(2), 1) | WithPair(sub(2), 0);
    r |= Shift(sub(1), 2) | WithPair(sub(1), 1);
    return r;
}

// ---- a suit: nine counts of 0-4, key base 5 (value 1 lowest) ----
std::atomic<uint32_t> g_suit[2][kSuitKeys];

uint32_t SuitMask(int key, bool quads) {
    if (key == 0) return kEmptyGroup;
    std::atomic<uint32_t>& slot = g_suit[quads][key];
    uint32_t m = slot.load(std::memory_order_relaxed);
    if (m & kFilled) return m & ~kFilled;
    int d[9];
    for (int v = 0, k = key; v < 9; ++v, k /= 5) d[v] = k % 5;
    int i = 0;
    while (d[i] == 0) ++i;
    const int at = kPow5[i];
    m = SetsOf(d[i], quads, [&](int k) { return SuitMask(key - k * at, quads); });
    if (i <= 6 && d[i + 1] > 0 && d[i + 2] > 0) m |= SuitMask(key - at - 5 * at - 25 * at, quads);
    if (i <= 7 && d[i + 1] > 0) m |= Shift(SuitMask(key - at - 5 * at, quads), 1);
    if (i <= 6 && d[i + 2] > 0) m |= Shift(SuitMask(key - at - 25 * at, quads), 1);
    slot.store(m | kFilled, std::memory_order_relaxed);
    return m;
}

// The filled entries without a call (the lookups sit in the searches' inner loops).
inline uint32_t SuitMaskAt(int key, bool quads) {
    const uint32_t m = key ? g_suit[quads][key].load(std::memory_order_relaxed) : (kEmptyGroup | kFilled);
    return m & kFilled ? m & ~kFilled : SuitMask(key, quads);
}

// ---- the honours: seven counts of 0-4 (the winds, then the dragons), key base 5 ----
// Variant: quads (bit 0), runs (bit 1), runs with a joker (bit 2).
std::atomic<uint32_t> g_honours[8][kHonourKeys];

uint32_t HonourMask(int key, int variant) {
    if (key == 0) return kEmptyGroup;
    std::atomic<uint32_t>& slot = g_honours[variant][key];
    uint32_t m = slot.load(std::memory_order_relaxed);
    if (m & kFilled) return m & ~kFilled;
    int d[7];
    for (int v = 0, k = key; v < 7; ++v, k /= 5) d[v] = k % 5;
    int i = 0;
    while (d[i] == 0) ++i;
    m = SetsOf(d[i], variant & 1, [&](int k) { return HonourMask(key - k * kPow5[i], variant); });
    if (variant & 2) {
        const int first = i < 4 ? 0 : 4, last = i < 4 ? 3 : 6;
        for (int a = first; a <= last; ++a) {
            if (a == i || d[a] == 0) continue;
            if (variant & 4) m |= Shift(HonourMask(key - kPow5[i] - kPow5[a], variant), 1);
            for (int b = a + 1; b <= last; ++b)
                if (b != i && d[b] > 0) m |= HonourMask(key - kPow5[i] - kPow5[a] - kPow5[b], variant);
        }
    }
    slot.store(m | kFilled, std::memory_order_relaxed);
    return m;
}

// ---- one kind on its own (no runs), 0-15 tiles ----
struct Singles {
    uint32_t mask[2][16];
    Singles() : mask() {
        for (int q = 0; q < 2; ++q) {
            mask[q][0] = kEmptyGroup;
            for (int n = 1; n < 16; ++n) mask[q][n] = SetsOf(n, q != 0, [&](int k) { return mask[q][n - k]; });
        }
    }
};
const Singles kSingles;

// Melds of jokers alone: triplets, and the pair.
constexpr uint32_t JokersAlone() {
    uint32_t m = 0;
    for (int k = 0; k <= kMaxJokers; k += 3) m |= 1u << k;
    for (int k = 2; k <= kMaxJokers; k += 3) m |= 1u << (16 + k);
    return m;
}

bool InRange(int32_t n) { return n >= 0 && n <= 4; }

}  // namespace

int FillMeldTables() {
    int filled = 0;
    for (int key = 1; key < kSuitKeys; ++key) {
        int sum = 0;
        for (int k = key; k; k /= 5) sum += k % 5;
        if (sum > 14) continue;
        for (int quads = 0; quads < 2; ++quads) SuitMask(key, quads != 0);
        filled += 2;
    }
    for (int key = 1; key < kHonourKeys; ++key)
        for (int variant = 0; variant < 8; ++variant, ++filled) HonourMask(key, variant);
    return filled;
}

void SetMeldTablesEnabled(bool on) { g_enabled.store(on, std::memory_order_relaxed); }
bool MeldTablesEnabled() { return g_enabled.load(std::memory_order_relaxed); }

namespace {

// The honours' mask, with the jokers of an honour kind also standing for their own kind in a
// run. False in *inside when a count lies outside the tables.
uint32_t HonoursMask(const TileCounts& c, const MeldLayout& layout, int ownJokers1, int ownJokers2, bool* inside,
                     bool* any) {
    int key = 0;
    for (int i = 37; i >= 31; --i) {
        if (!InRange(c[size_t(i)])) return *inside = false, 0;
        key = key * 5 + c[size_t(i)];
    }
    const int variant =
        int(layout.quads) | (layout.honourRuns ? 2 : 0) | (layout.honourRuns && layout.honourRunJokers ? 4 : 0);
    auto ownHonour = [&](int index, int n) { return layout.honourRuns && n > 0 && index >= 31 && index <= 37 ? n : 0; };
    const bool sameKind = layout.ownIndex2 == layout.ownIndex1;
    const int own1 = ownHonour(layout.ownIndex1, ownJokers1 + (sameKind ? ownJokers2 : 0));
    const int own2 = sameKind ? 0 : ownHonour(layout.ownIndex2, ownJokers2);
    if (own1 && c[size_t(layout.ownIndex1)] + own1 > 4) return *inside = false, 0;
    if (own2 && c[size_t(layout.ownIndex2)] + own2 > 4) return *inside = false, 0;
    uint32_t honours = 0;
    for (int a = 0; a <= own1; ++a)
        for (int b = 0; b <= own2; ++b) {
            int k = key;
            if (a) k += a * kPow5[layout.ownIndex1 - 31];
            if (b) k += b * kPow5[layout.ownIndex2 - 31];
            const uint32_t m = k ? g_honours[variant][k].load(std::memory_order_relaxed) : (kEmptyGroup | kFilled);
            honours |= Shift(m & kFilled ? m & ~kFilled : HonourMask(k, variant), a + b);
        }
    *any = key || own1 || own2;
    return honours;
}

int SuitKey(const TileCounts& c, int s, bool* inside) {
    int key = 0;
    for (int v = 9; v >= 1; --v) {
        const int32_t n = c[size_t(s * 10 + v)];
        if (!InRange(n)) return *inside = false, 0;
        key = key * 5 + n;
    }
    return key;
}

// The kinds that stand alone: 10, 20, 30 and from 38 on, joined into all.
bool JoinSingles(const TileCounts& c, bool quads, int jokers, uint32_t* all) {
    for (int i : {10, 20, 30}) {
        const int32_t n = c[size_t(i)];
        if (n == 0) continue;
        if (n < 0 || n > 15) return false;
        *all = Join(*all, kSingles.mask[quads][n], jokers);
    }
    // Hands rarely hold any: one pass without branches first.
    uint32_t held = 0;
    for (int i = 38; i < TILE_COUNTS_SIZE; ++i) held |= uint32_t(c[size_t(i)]);
    if (held == 0) return true;
    for (int i = 38; i < TILE_COUNTS_SIZE; ++i) {
        const int32_t n = c[size_t(i)];
        if (n == 0) continue;
        if (n < 0 || n > 15) return false;
        *all = Join(*all, kSingles.mask[quads][n], jokers);
    }
    return true;
}

bool Answer(uint32_t all, int jokers, bool pairTaken, const MeldLayout& layout) {
    if (layout.pairRequired) return (all >> (pairTaken ? jokers : 16 + jokers)) & 1;
    const uint32_t any = pairTaken ? all : all | all >> 16;
    return (any >> jokers) & 1;
}

}  // namespace

int KnownLayOut(const TileCounts& c, int jokers, bool pairTaken, const MeldLayout& layout, int ownJokers1,
                int ownJokers2) {
    if (jokers < 0 || jokers > kMaxJokers) return -1;
    uint32_t all = JokersAlone();
    for (int s = 0; s < 3; ++s) {
        bool inside = true;
        const int key = SuitKey(c, s, &inside);
        if (!inside) return -1;
        if (key) all = Join(all, SuitMaskAt(key, layout.quads), jokers);
        if (!all) return 0;
    }
    if (!JoinSingles(c, layout.quads, jokers, &all)) return -1;
    bool inside = true, any = false;
    const uint32_t honours = HonoursMask(c, layout, ownJokers1, ownJokers2, &inside, &any);
    if (!inside) return -1;
    if (any) all = Join(all, honours, jokers);
    return Answer(all, jokers, pairTaken, layout) ? 1 : 0;
}

bool MayLayOutMelds(const TileCounts& c, int jokers, bool pairTaken, const MeldLayout& layout, int ownJokers1,
                    int ownJokers2) {
    return KnownLayOut(c, jokers, pairTaken, layout, ownJokers1, ownJokers2) != 0;
}

bool MeldLayoutCheck::MayLayOut(const TileCounts& c, int from, int jokers, bool pairTaken, int ownJokers1,
                                int ownJokers2) {
    if (jokers < 0 || jokers > kMaxJokers) return true;
    uint32_t all = JokersAlone();
    for (int s = from < 1 ? 0 : std::min(from / 10, 3); s < 3; ++s) {
        bool inside = true;
        const int key = SuitKey(c, s, &inside);
        if (!inside) return true;
        if (!key) continue;
        if (key != m_suitKey[s]) {
            m_suitKey[s] = key;
            m_suitMask[s] = SuitMaskAt(key, m_layout.quads);
        }
        all = Join(all, m_suitMask[s], jokers);
        if (!all) return false;
    }
    // Three bits a count; any count outside the tables reads 7 (the mask is then not used).
    int key = 0;
    for (int i = 37; i >= 31; --i) key = key << 3 | (InRange(c[size_t(i)]) ? c[size_t(i)] : 7);
    if (key != m_honourKey || ownJokers1 != m_own1 || ownJokers2 != m_own2) {
        m_honourKey = key, m_own1 = ownJokers1, m_own2 = ownJokers2;
        bool inside = true, any = false;
        m_honours = HonoursMask(c, m_layout, ownJokers1, ownJokers2, &inside, &any);
        m_honoursInside = inside, m_honoursAny = any;
    }
    if (!m_honoursInside) return true;
    if (m_honoursAny) all = Join(all, m_honours, jokers);
    return Answer(all, jokers, pairTaken, m_layout);
}

MeldLayoutScan::MeldLayoutScan(const TileCounts& counts, int jokers, bool pairTaken, const MeldLayout& layout,
                               int ownJokers1, int ownJokers2)
    : m_counts(counts), m_jokers(jokers), m_pairTaken(pairTaken), m_layout(layout), m_own1(ownJokers1),
      m_own2(ownJokers2) {
    // Each group's mask once; a candidate changes one group, joined with the others' join.
    if (jokers < 0 || jokers > kMaxJokers) return;
    uint32_t suits[3];
    for (int s = 0; s < 3; ++s) {
        bool inside = true;
        m_keys[s] = SuitKey(counts, s, &inside);
        if (!inside) return;
        suits[s] = m_keys[s] ? SuitMask(m_keys[s], layout.quads) : kEmptyGroup;
    }
    uint32_t rest = JokersAlone();
    if (!JoinSingles(counts, layout.quads, jokers, &rest)) return;
    bool inside = true, any = false;
    const uint32_t honours = HonoursMask(counts, layout, ownJokers1, ownJokers2, &inside, &any);
    if (!inside) return;
    const uint32_t honoursPart = any ? honours : kEmptyGroup;
    for (int s = 0; s < 3; ++s) {
        uint32_t others = Join(rest, honoursPart, jokers);
        for (int t = 0; t < 3; ++t)
            if (t != s) others = Join(others, suits[t], jokers);
        m_othersOfSuit[s] = others;
    }
    m_othersOfHonours = Join(Join(Join(rest, suits[0], jokers), suits[1], jokers), suits[2], jokers);
    m_ready = true;
}

bool MeldLayoutScan::MayLayOutWith(int index) const {
    const int s = index / 10, v = index % 10;
    if (m_ready && index >= 1 && index < 30 && v != 0 && m_counts[size_t(index)] < 4) {
        const uint32_t group = SuitMask(m_keys[s] + kPow5[v - 1], m_layout.quads);
        return Answer(Join(m_othersOfSuit[s], group, m_jokers), m_jokers, m_pairTaken, m_layout);
    }
    TileCounts c = m_counts;
    if (IsCountIndex(index)) ++c[size_t(index)];
    if (m_ready && index >= 31 && index <= 37) {
        bool inside = true, any = false;
        const uint32_t honours = HonoursMask(c, m_layout, m_own1, m_own2, &inside, &any);
        if (inside)
            return Answer(Join(m_othersOfHonours, any ? honours : kEmptyGroup, m_jokers), m_jokers, m_pairTaken,
                          m_layout);
    }
    return MayLayOutMelds(c, m_jokers, m_pairTaken, m_layout, m_own1, m_own2);
}
