#include "rules/tiles/meld_tables.h"

#include <algorithm>
#include <atomic>
#include <initializer_list>

#include "rules/tiles/hu_tests.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// A group's mask: bit k of the low half is set when the group lays out with k jokers and no
// pair, bit 16 + k when with k jokers and the one pair. Bit 15 marks a filled table entry. A
// suit's entry also keeps the search's first meld without jokers in the bits no mask uses: the
// lowest kind held (bits 11-14) and, as a FirstMeld, the first meld of the first layout without
// a pair (bits 27-28) and with the pair (bits 29-30); bit 31 is set when, of the two, the
// layout with the pair comes first. A hand holds at most eight wild jokers.
constexpr int kMaxJokers = 10;
constexpr uint32_t kHalf = (1u << (kMaxJokers + 1)) - 1;
constexpr uint32_t kMaskBits = kHalf | kHalf << 16;
constexpr uint32_t kFilled = 1u << 15;
enum FirstMeld { FIRST_QUAD, FIRST_TRIPLET, FIRST_PAIR, FIRST_RUN };
constexpr int kLowestShift = 11, kNoPairShift = 27, kPairShift = 29, kPairFirstShift = 31;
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

// The joker numbers of two groups' 4-bit halves added (bit k: k jokers), up to 3.
struct SmallSums {
    uint8_t v[16][16];
    constexpr SmallSums() : v() {
        for (int a = 0; a < 16; ++a)
            for (int b = 0; b < 16; ++b)
                for (int i = 0; i < 4; ++i)
                    for (int j = 0; i + j < 4; ++j)
                        if ((a >> i & 1) && (b >> j & 1)) v[a][b] = uint8_t(v[a][b] | 1 << (i + j));
    }
};
constexpr SmallSums kSmallSums;

// Both groups together: the joker numbers add, and at most one of them holds the pair.
[[gnu::always_inline]] inline uint32_t Join(uint32_t a, uint32_t b, int jokers) {
    const uint32_t limit = (2u << jokers) - 1;
    if (jokers <= 3) {  // most questions: a few jokers, the halves looked up
        const uint32_t a0 = a & limit, a1 = (a >> 16) & limit, b0 = b & limit, b1 = (b >> 16) & limit;
        const uint32_t r0 = kSmallSums.v[a0][b0], r1 = kSmallSums.v[a0][b1] | kSmallSums.v[a1][b0];
        return (r0 & limit) | (r1 & limit) << 16;
    }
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

uint32_t SuitMask(int key, bool quads);

// A suit's whole entry (the mask and the first melds), filled if need be.
uint32_t SuitEntry(int key, bool quads) {
    if (key == 0) return kEmptyGroup | kFilled;
    const uint32_t e = g_suit[quads][key].load(std::memory_order_relaxed);
    if (e & kFilled) return e;
    SuitMask(key, quads);
    return g_suit[quads][key].load(std::memory_order_relaxed);
}

// The entry bits past the mask: at the lowest kind i (n held), the search's order without
// jokers is the quad, the triplet, the pair, the run; a meld is first for a layout when the
// rest of the suit still lays out after it.
uint32_t FirstMeldBits(int key, const int* d, int i, bool quads) {
    const int at = kPow5[i];
    struct Option {
        FirstMeld meld;
        bool held;
        int rest;
    };
    const Option options[4] = {
        {FIRST_QUAD, quads && d[i] >= 4, key - 4 * at},
        {FIRST_TRIPLET, d[i] >= 3, key - 3 * at},
        {FIRST_PAIR, d[i] >= 2, key - 2 * at},
        {FIRST_RUN, i <= 6 && d[i + 1] > 0 && d[i + 2] > 0, key - 31 * at},
    };
    uint32_t bits = uint32_t(i) << kLowestShift;
    bool noPair = false, pair = false, either = false;
    for (const Option& o : options) {
        if (!o.held) continue;
        const uint32_t rest = SuitEntry(o.rest, quads);
        const bool restNoPair = rest & 1, restPair = (rest >> 16) & 1;
        if (o.meld == FIRST_PAIR) {
            if (!restNoPair) continue;
            if (!pair) bits |= uint32_t(o.meld) << kPairShift, pair = true;
            if (!either) bits |= 1u << kPairFirstShift, either = true;
            continue;
        }
        if (restNoPair && !noPair) bits |= uint32_t(o.meld) << kNoPairShift, noPair = true;
        if (restPair && !pair) bits |= uint32_t(o.meld) << kPairShift, pair = true;
        if ((restNoPair || restPair) && !either) {
            // The rest's own first layout decides when it has both.
            const bool pairFirst = restNoPair && restPair ? (rest >> kPairFirstShift) & 1 : restPair;
            bits |= uint32_t(pairFirst) << kPairFirstShift;
            either = true;
        }
    }
    return bits;
}

uint32_t SuitMask(int key, bool quads) {
    if (key == 0) return kEmptyGroup;
    std::atomic<uint32_t>& slot = g_suit[quads][key];
    uint32_t m = slot.load(std::memory_order_relaxed);
    if (m & kFilled) return m & kMaskBits;
    int d[9];
    for (int v = 0, k = key; v < 9; ++v, k /= 5) d[v] = k % 5;
    int i = 0;
    while (d[i] == 0) ++i;
    const int at = kPow5[i];
    m = SetsOf(d[i], quads, [&](int k) { return SuitMask(key - k * at, quads); });
    if (i <= 6 && d[i + 1] > 0 && d[i + 2] > 0) m |= SuitMask(key - at - 5 * at - 25 * at, quads);
    if (i <= 7 && d[i + 1] > 0) m |= Shift(SuitMask(key - at - 5 * at, quads), 1);
    if (i <= 6 && d[i + 2] > 0) m |= Shift(SuitMask(key - at - 25 * at, quads), 1);
    slot.store(m | kFilled | FirstMeldBits(key, d, i, quads), std::memory_order_relaxed);
    return m;
}

// The filled entries without a call (the lookups sit in the searches' inner loops).
inline uint32_t SuitMaskAt(int key, bool quads) {
    const uint32_t m = key ? g_suit[quads][key].load(std::memory_order_relaxed) : (kEmptyGroup | kFilled);
    return m & kFilled ? m & kMaskBits : SuitMask(key, quads);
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

// The filled entries without a call.
inline uint32_t MaskOfHonours(int key, int variant) {
    const uint32_t m = g_honours[variant][key].load(std::memory_order_relaxed);
    return m & kFilled ? m & ~kFilled : HonourMask(key, variant);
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

#if defined(__SSE2__)
// The first eight of a suit's counts as 16-bit lanes (saturated: out of range stays out of range).
inline __m128i SuitLanes(const int32_t* n) {
    return _mm_packs_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(n)),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(n + 4)));
}
// The key of those lanes (each 0-4) and the ninth count: weighed in fours by one multiply-add,
// n0 + 5 n1 + 25 n2 + 125 n3 and the same of n4-n7.
inline int SuitKeyOfLanes(__m128i lanes, int32_t n8) {
    const __m128i sums = _mm_madd_epi16(lanes, _mm_setr_epi16(1, 5, 25, 125, 1, 5, 25, 125));
    const __m128i pairs = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(pairs) + 625 * _mm_cvtsi128_si32(_mm_unpackhi_epi64(pairs, pairs)) + 390625 * n8;
}
#endif

int SuitKey(const TileCounts& c, int s, bool* inside) {
    const int32_t* n = c.data() + s * 10 + 1;
#if defined(__SSE2__)
    const __m128i lanes = SuitLanes(n);
    const __m128i outside =
        _mm_or_si128(_mm_cmpgt_epi16(lanes, _mm_set1_epi16(4)), _mm_cmplt_epi16(lanes, _mm_setzero_si128()));
    if (_mm_movemask_epi8(outside) || uint32_t(n[8]) > 4u) return *inside = false, 0;
    return SuitKeyOfLanes(lanes, n[8]);
#else
    // One test for all nine counts after the loop.
    uint32_t outside = 0, key = 0;
    for (int v = 0; v < 9; ++v) {
        outside |= uint32_t(uint32_t(n[v]) > 4u);
        key += uint32_t(n[v]) * uint32_t(kPow5[v]);
    }
    if (outside) return *inside = false, 0;
    return int(key);
#endif
}

// SuitKey of nine counts known to lie in 0-4.
inline int SuitKeyInRange(const int32_t* n) {
#if defined(__SSE2__)
    return SuitKeyOfLanes(SuitLanes(n), n[8]);
#else
    int key = 0;
    for (int v = 8; v >= 0; --v) key = key * 5 + n[v];
    return key;
#endif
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
                int ownJokers2, uint64_t held) {
    if (jokers < 0 || jokers > kMaxJokers) return -1;
    uint32_t all = JokersAlone();
    for (int s = 0; s < 3; ++s) {
        if (!((held >> (10 * s + 1)) & 0x1FF)) continue;
        bool inside = true;
        const int key = SuitKey(c, s, &inside);
        if (!inside) return -1;
        if (key) all = Join(all, SuitMaskAt(key, layout.quads), jokers);
        if (!all) return 0;
    }
    // The kinds that stand alone: 10, 20, 30 and from 38 on.
    constexpr uint64_t kSingleKinds = (uint64_t(1) << 10) | (uint64_t(1) << 20) | (uint64_t(1) << 30) | ~0ull << 38;
    if ((held & kSingleKinds) && !JoinSingles(c, layout.quads, jokers, &all)) return -1;
    const bool ownHonours = layout.honourRuns && (ownJokers1 > 0 || ownJokers2 > 0);
    if (!ownHonours && !((held >> 31) & 0x7F)) return Answer(all, jokers, pairTaken, layout) ? 1 : 0;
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

uint32_t MeldLayoutCheck::SuitMaskOf(int suit, int key) {
    if (key != m_suitKey[suit]) {
        m_suitKey[suit] = key;
        m_suitMask[suit] = SuitMaskAt(key, m_layout.quads);
    }
    return m_suitMask[suit];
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
        all = Join(all, SuitMaskOf(s, key), jokers);
        if (!all) return false;
    }
    // Three bits a count; any count outside the tables reads 7 (the mask is then not used).
    int key = 0;
    for (int i = 37; i >= 31; --i) key = key << 3 | (InRange(c[size_t(i)]) ? c[size_t(i)] : 7);
    return JoinHonours(c, key, all, jokers, pairTaken, ownJokers1, ownJokers2);
}

// key: the honours' counts three bits each, 31 lowest; a count outside the tables reads 5-7.
bool MeldLayoutCheck::JoinHonours(const TileCounts& c, int key, uint32_t all, int jokers, bool pairTaken,
                                  int ownJokers1, int ownJokers2) {
    // A search goes back and forth between a few honour states (the jokers left for their own
    // kind among them): the last few masks are kept.
    HonoursEntry* entry = nullptr;
    for (HonoursEntry& e : m_honours)
        if (e.key == key && e.own1 == ownJokers1 && e.own2 == ownJokers2) entry = &e;
    if (!entry) {
        entry = &m_honours[m_nextHonours];
        m_nextHonours = (m_nextHonours + 1) % kHonoursEntries;
        entry->key = key, entry->own1 = ownJokers1, entry->own2 = ownJokers2;
        bool inside = true, any = false;
        entry->mask = HonoursMask(c, m_layout, ownJokers1, ownJokers2, &inside, &any);
        entry->inside = inside, entry->any = any;
    }
    if (!entry->inside) return true;
    if (entry->any) all = Join(all, entry->mask, jokers);
    return Answer(all, jokers, pairTaken, m_layout);
}

namespace {

// Three packed digits (0-7, the lowest first) as part of a base-5 key; kBadDigits where one
// lies past 4.
constexpr uint32_t kBadDigits = 1u << 30;
struct PackedDigits {
    uint32_t value[512];
    constexpr PackedDigits() : value() {
        for (int d = 0; d < 512; ++d) {
            const int a = d & 7, b = (d >> 3) & 7, c = d >> 6;
            value[d] = a > 4 || b > 4 || c > 4 ? kBadDigits : uint32_t(a + 5 * b + 25 * c);
        }
    }
};
constexpr PackedDigits kPackedDigits;

}  // namespace

bool MeldLayoutCheck::MayLayOutPacked(const TileCounts& c, uint64_t low, uint64_t high, int from, int jokers,
                                      bool pairTaken, int ownJokers1, int ownJokers2) {
    if (jokers < 0 || jokers > kMaxJokers) return true;
    const uint64_t digits[3] = {low & 0x7FFFFFF, (low >> 30) & 0x7FFFFFF,
                                ((low >> 60) & 7) | ((high >> 7) & 0xFFFFFF) << 3};
    uint32_t all = JokersAlone();
    for (int s = from < 1 ? 0 : std::min(from / 10, 3); s < 3; ++s) {
        const uint64_t d = digits[s];
        if (!d) continue;
        const uint32_t v0 = kPackedDigits.value[d & 511], v1 = kPackedDigits.value[(d >> 9) & 511],
                       v2 = kPackedDigits.value[d >> 18];
        if ((v0 | v1 | v2) & kBadDigits) return true;
        all = Join(all, SuitMaskOf(s, int(v0 + 125 * v1 + 15625 * v2)), jokers);
        if (!all) return false;
    }
    return JoinHonours(c, int((high >> 34) & 0x1FFFFF), all, jokers, pairTaken, ownJokers1, ownJokers2);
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
    // The candidates' entries lie far apart in the suit table: their loads start together.
    for (int s = 0; s < 3; ++s)
        for (int v = 1; v <= 9; ++v)
            if (counts[size_t(s * 10 + v)] < 4) __builtin_prefetch(&g_suit[layout.quads][m_keys[s] + kPow5[v - 1]]);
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

int PlanLayOut(const TileCounts& c, uint64_t held, bool pairTaken, bool countsInRange, uint8_t* plan, int* count) {
    constexpr uint64_t kSuits = uint64_t(0x1FF) << 1 | uint64_t(0x1FF) << 11 | uint64_t(0x1FF) << 21;
    if (held & ~kSuits & ~uint64_t(1)) return -1;
    int keys[3] = {};
    uint32_t entries[3] = {kEmptyGroup, kEmptyGroup, kEmptyGroup};
    for (int s = 0; s < 3; ++s) {
        if (!((held >> (10 * s + 1)) & 0x1FF)) continue;
        if (countsInRange) {
            keys[s] = SuitKeyInRange(c.data() + 10 * s + 1);
        } else {
            bool inside = true;
            keys[s] = SuitKey(c, s, &inside);
            if (!inside) return -1;
        }
        entries[s] = SuitEntry(keys[s], true);
        // A suit that lays out neither with nor without the pair: no hand.
        if (!(entries[s] & (1u | 1u << 16))) return 0;
    }
    // Whether the suits after s lay out without a pair (rest0) and with the one pair (rest1).
    bool rest0[3], rest1[3];
    rest0[2] = true, rest1[2] = false;
    for (int s = 2; s > 0; --s) {
        const bool m0 = entries[s] & 1, m1 = (entries[s] >> 16) & 1;
        rest0[s - 1] = m0 && rest0[s];
        rest1[s - 1] = (m1 && rest0[s]) || (m0 && rest1[s]);
    }
    bool pair = pairTaken;
    int n = 0;
    for (int s = 0; s < 3; ++s) {
        const bool m0 = entries[s] & 1, m1 = (entries[s] >> 16) & 1;
        // The suit's own layouts that leave the rest a layout: without a pair, with the pair.
        const bool noPair = m0 && (pair ? rest0[s] : rest0[s] || rest1[s]);
        const bool withPair = !pair && m1 && rest0[s];
        if (!noPair && !withPair) return 0;
        if (!keys[s]) continue;
        // 0: without a pair, 1: with it, 2: whichever comes first.
        int want = noPair && withPair ? 2 : withPair ? 1 : 0;
        static constexpr int kTiles[4] = {4, 3, 2, 31};  // base-5 digits taken at the lowest kind
        for (int key = keys[s]; key > 0;) {
            const uint32_t e = SuitEntry(key, true);
            const int v = int(e >> kLowestShift) & 15;
            if (want == 2) want = int(e >> kPairFirstShift) & 1;
            const int meld = int(e >> (want ? kPairShift : kNoPairShift)) & 3;
            if (n >= PLANNED_MELDS_MAX || v > 8) return -1;
            plan[n++] = uint8_t(10 * s + 1 + v + (meld << 6));
            key -= kTiles[meld] * kPow5[v];
            if (meld == FIRST_PAIR) want = 0, pair = true;
        }
    }
    *count = n;
    return 1;
}

namespace {

// Bit k of an 8-bit number moved to bit 7 - k.
struct Reversed8 {
    uint8_t v[256];
    constexpr Reversed8() : v() {
        for (int x = 0; x < 256; ++x)
            for (int k = 0; k < 8; ++k)
                if (x >> k & 1) v[x] = uint8_t(v[x] | 1 << (7 - k));
    }
};
constexpr Reversed8 kReversed8;
// Bit k of a mask's half (bits 0-15) moved to bit 15 - k.
uint32_t Reversed16(uint32_t half) { return uint32_t(kReversed8.v[half & 255]) << 8 | kReversed8.v[(half >> 8) & 255]; }

}  // namespace

int HuSearchGuide::Start(const TileCounts& c, uint64_t held, int jokers, bool pairTaken, bool honourRuns,
                         bool countsInRange) {
    constexpr uint64_t kGroups =
        uint64_t(0x1FF) << 1 | uint64_t(0x1FF) << 11 | uint64_t(0x1FF) << 21 | uint64_t(0x7F) << 31;
    if (jokers < 0 || jokers > kMaxJokers || (held & ~kGroups & ~uint64_t(1))) return -1;
    variant_ = 1 | (honourRuns ? 6 : 0);
    uint32_t masks[4] = {};
    for (int g = 0; g < 4; ++g) {
        keys_[g] = 0;
        if (!((held >> (10 * g + 1)) & (g < 3 ? 0x1FF : 0x7F))) continue;
        bool inside = true;
        if (g < 3 && countsInRange) {
            keys_[g] = SuitKeyInRange(c.data() + 10 * g + 1);
        } else if (g < 3) {
            keys_[g] = SuitKey(c, g, &inside);
        } else {
            for (int i = 37; i >= 31; --i) {
                inside = inside && InRange(c[size_t(i)]);
                keys_[g] = keys_[g] * 5 + c[size_t(i)];
            }
        }
        if (!inside) return -1;
        masks[g] = g < 3 ? SuitMaskAt(keys_[g], true) : MaskOfHonours(keys_[g], variant_);
    }
    // Most hands fail on the way. Joined from the last group, what lies after each is at hand
    // for Plan.
    uint32_t all = JokersAlone();
    for (int g = 3; g >= 0; --g) {
        after_[g] = all;
        if (keys_[g] && !(all = Join(all, masks[g], jokers))) return 0;
    }
    return Answer(all, jokers, pairTaken, MeldLayout{}) ? 1 : 0;
}

namespace {

// A group's n counts (each 0-4) as bytes in d, the rest of d 0; answers the digits not 0 as bits.
uint32_t GroupDigits(const int32_t* c, int n, int8_t* d) {
#if defined(__SSE2__)
    const auto* in = reinterpret_cast<const __m128i*>(c);
    const __m128i low = _mm_packs_epi32(_mm_loadu_si128(in), _mm_loadu_si128(in + 1));
    const __m128i high = _mm_packs_epi32(_mm_loadu_si128(in + 2), _mm_setzero_si128());
    const __m128i keep =
        _mm_cmplt_epi8(_mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15), _mm_set1_epi8(char(n)));
    const __m128i bytes = _mm_and_si128(_mm_packs_epi16(low, high), keep);
    _mm_store_si128(reinterpret_cast<__m128i*>(d), bytes);
    return ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()))) & 0xFFFFu;
#else
    uint32_t held = 0;
    for (int v = 0; v < 16; ++v) {
        d[v] = int8_t(v < n ? c[v] : 0);
        held |= uint32_t(d[v] != 0) << v;
    }
    return held;
#endif
}

// The walk of HuSearchGuide::Plan through one group (a suit, or the honours when kHonours): at
// the lowest kind held, the first meld in the search's order after which the group's rest and
// the groups after it (rest: reversed, as the guide keeps them) still lay out.
template <bool kHonours>
class GroupWalk {
public:
    // held: bit v set where d[v] is not 0.
    GroupWalk(int8_t* d, uint32_t held, int key, uint32_t rest, int first, int variant, PlannedMeld* plan, int* count,
              int* jokers, bool* pair)
        : d_(d), held_(held), key_(key), rest_(rest), first_(first), variant_(variant), plan_(plan), count_(count),
          jokers_(jokers), pair_(pair) {}

    bool Run() {
        while (held_)
            if (!Step(__builtin_ctz(held_))) return false;
        return true;
    }

private:
    uint32_t MaskOf(int key) const {
        if constexpr (kHonours) {
            return key ? MaskOfHonours(key, variant_) : kEmptyGroup;
        } else {
            return SuitMaskAt(key, true);
        }
    }
    // Whether the rest lays out once a meld leaves key, takes j jokers and the pair or not.
    bool Fits(int key, int j, bool pair) const {
        const int left = *jokers_ - j;
        if (left < 0) return false;
        const uint32_t m = MaskOf(key);
        const uint32_t x0 = (rest_ & 0xFFFF) >> (15 - left), x1 = rest_ >> (31 - left);
        if (pair) return (m & x0) != 0;
        return ((m & (x0 | x1)) | ((m >> 16) & x0)) != 0;
    }
    bool Take(int restKey, const int* kinds, int n, int32_t type, int index, int j, bool pair, int shape1, int shape2) {
        if (*count_ >= PLANNED_MELDS_MAX) return false;
        for (int k = 0; k < n; ++k) {
            const int v = kinds[k] - first_;
            if (--d_[v] == 0) held_ &= ~(1u << v);
        }
        key_ = restKey;
        plan_[(*count_)++] = PlannedMeld{type, int8_t(index), int8_t(j), int8_t(shape1), int8_t(shape2)};
        *jokers_ -= j;
        *pair_ = *pair_ || pair;
        return true;
    }
    // k tiles of the kind at digit v with j jokers.
    int Set(int v, int k, int j, int32_t type, bool pair) {
        const int restKey = key_ - k * kPow5[v];
        if (!Fits(restKey, j, *pair_ || pair)) return 0;
        const int i = first_ + v, same[4] = {i, i, i, i};
        return Take(restKey, same, k, type, i, j, pair, 0, 0) ? 1 : -1;
    }
    // A run of the kinds held (0: not held or its rest does not lay out, -1: no room).
    int Run(const int* kinds, int n, int j, int index, int shape1, int shape2) {
        int restKey = key_;
        for (int k = 0; k < n; ++k) {
            if (d_[kinds[k] - first_] <= 0) return 0;
            restKey -= kPow5[kinds[k] - first_];
        }
        if (!Fits(restKey, j, *pair_)) return 0;
        return Take(restKey, kinds, n, MELD_RUN, index, j, false, shape1, shape2) ? 1 : -1;
    }
    bool Step(int v) {
        const int n = d_[v], J = *jokers_, i = first_ + v;
        int r = 0;
        if ((n == 4 && (r = Set(v, 4, 0, MELD_QUAD, false))) || (n >= 3 && (r = Set(v, 3, 0, MELD_TRIPLET, false))) ||
            (n >= 2 && J >= 1 && (r = Set(v, 2, 1, MELD_TRIPLET, false))) ||
            (n >= 1 && J >= 2 && (r = Set(v, 1, 2, MELD_TRIPLET, false))) ||
            (!*pair_ && n >= 2 && (r = Set(v, 2, 0, MELD_PAIR, true))) ||
            (!*pair_ && n >= 1 && J >= 1 && (r = Set(v, 1, 1, MELD_PAIR, true))))
            return r > 0;
        if constexpr (!kHonours) {
            const int three[3] = {i, i + 1, i + 2}, near[2] = {i, i + 1}, apart[2] = {i, i + 2};
            if (v <= 6 && (r = Run(three, 3, 0, i, 0, 0))) return r > 0;
            if (J < 1) return false;
            if (v <= 7 && (r = Run(near, 2, 1, i, 2, 0))) return r > 0;
            if (v <= 6 && (r = Run(apart, 2, 1, i, 1, 0))) return r > 0;
            return false;
        } else {
            if (!(variant_ & 2)) return false;
            // Any run of the winds or the dragons, whether or not it holds the lowest kind; the
            // shapes are the ones the search records.
            struct HonourRun {
                int kinds[3], n, index, shape1, shape2;
            };
            static constexpr HonourRun kNatural[] = {
                {{31, 32, 33}, 3, 31, 0, 0}, {{31, 32, 34}, 3, 31, 0, 2}, {{32, 33, 34}, 3, 32, 0, 0},
                {{31, 33, 34}, 3, 31, 0, 1}, {{35, 36, 37}, 3, 35, 0, 0},
            };
            static constexpr HonourRun kWithJoker[] = {
                {{31, 32}, 2, 31, 2, 0}, {{31, 33}, 2, 31, 1, 0}, {{31, 34}, 2, 31, 1, 2},
                {{32, 33}, 2, 32, 2, 0}, {{32, 34}, 2, 32, 1, 0}, {{33, 34}, 2, 33, 0, 0},
                {{35, 36}, 2, 35, 2, 0}, {{35, 37}, 2, 35, 1, 0}, {{36, 37}, 2, 36, 0, 0},
            };
            for (const HonourRun& h : kNatural)
                if ((r = Run(h.kinds, h.n, 0, h.index, h.shape1, h.shape2))) return r > 0;
            if (J < 1) return false;
            for (const HonourRun& h : kWithJoker)
                if ((r = Run(h.kinds, h.n, 1, h.index, h.shape1, h.shape2))) return r > 0;
            return false;
        }
    }

    int8_t* d_;
    uint32_t held_;
    int key_;
    uint32_t rest_;
    int first_, variant_;
    PlannedMeld* plan_;
    int* count_;
    int* jokers_;
    bool* pair_;
};

}  // namespace

int HuSearchGuide::Plan(const TileCounts& c, int jokers, bool pairTaken, PlannedMeld* plan, int* count, int* jokersLeft,
                        bool* pairAfter) const {
    *count = 0;
    *jokersLeft = jokers;
    *pairAfter = pairTaken;
    for (int g = 0; g < 4; ++g) {
        if (!keys_[g]) continue;
        // The groups after it. With their halves reversed, "they lay out with jokers - a" is bit
        // a of them shifted right by 15 - jokers: each meld tried is then a few operations.
        const uint32_t rest = Reversed16(after_[g] & kHalf) | Reversed16((after_[g] >> 16) & kHalf) << 16;
        const int first = 10 * g + 1;
        alignas(16) int8_t d[16];
        const uint32_t held = GroupDigits(c.data() + first, g < 3 ? 9 : 7, d);
        const bool ok =
            g < 3 ? GroupWalk<false>(d, held, keys_[g], rest, first, variant_, plan, count, jokersLeft, pairAfter).Run()
                  : GroupWalk<true>(d, held, keys_[g], rest, first, variant_, plan, count, jokersLeft, pairAfter).Run();
        if (!ok) return -1;
    }
    return 1;
}
