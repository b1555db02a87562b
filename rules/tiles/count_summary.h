// What the hu tests ask of a hand's whole count array, from one pass over it: the kinds held
// as a bit mask (so the tests walk the held kinds with count-trailing-zeros instead of scanning
// 64 slots), the sum, the kinds held once or three times, whether any kind is held four times
// or more and whether any count lies outside 0..TILE_ID_COUNT.
#pragma once
#include <cstdint>

#include "rules/tiles/tile_ids.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

struct CountsSummary {
    uint64_t held = 0;  // bit i: counts[i] != 0
    int sum = 0;
    int odd = 0;  // counts of exactly 1 or 3
    bool quads = false;
    bool outside = false;
};

inline CountsSummary SummariseCounts(const TileCounts& counts) {
    CountsSummary s;
#if defined(__SSE2__)
    // Sixteen counts a step, packed to bytes (with saturation, so no count changes its sign or
    // becomes 0): the held kinds, the sum and the odd counts while every count lies in 0..3.
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi8(1);
    __m128i bits = zero, sum = zero, odd = zero;
    uint64_t empty = 0;
    const auto* in = reinterpret_cast<const __m128i*>(counts.data());
    for (int k = 0; k < TILE_COUNTS_SIZE / 16; ++k) {
        const __m128i lo = _mm_packs_epi32(_mm_loadu_si128(in + 4 * k), _mm_loadu_si128(in + 4 * k + 1));
        const __m128i hi = _mm_packs_epi32(_mm_loadu_si128(in + 4 * k + 2), _mm_loadu_si128(in + 4 * k + 3));
        const __m128i v = _mm_packs_epi16(lo, hi);
        empty |= uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)))) << (16 * k);
        bits = _mm_or_si128(bits, v);
        sum = _mm_add_epi64(sum, _mm_sad_epu8(v, zero));
        odd = _mm_add_epi64(odd, _mm_sad_epu8(_mm_and_si128(v, one), zero));
    }
    s.held = ~empty;
    if (!_mm_movemask_epi8(_mm_cmpgt_epi8(bits, _mm_set1_epi8(3))) && !_mm_movemask_epi8(bits)) {
        s.sum = _mm_cvtsi128_si32(sum) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(sum, sum));
        s.odd = _mm_cvtsi128_si32(odd) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(odd, odd));
        return s;
    }
    // A count of four or more (or one outside the game): each held count in full.
    uint32_t total = 0;
    for (uint64_t held = s.held; held; held &= held - 1) {
        const int32_t n = counts[size_t(__builtin_ctzll(held))];
        total += uint32_t(n);
        s.odd += int((n == 1) | (n == 3));
        s.quads |= n >= 4;
        s.outside |= n < 0 || n > TILE_ID_COUNT;
    }
    s.sum = int(total);
#else
    uint32_t sum = 0;
    for (int i = 0; i < TILE_COUNTS_SIZE; ++i) {
        const int32_t n = counts[size_t(i)];
        s.held |= uint64_t(n != 0) << i;
        sum += uint32_t(n);
        s.odd += int((n == 1) | (n == 3));
        s.quads |= n >= 4;
        s.outside |= n < 0 || n > TILE_ID_COUNT;
    }
    s.sum = int(sum);
#endif
    return s;
}
