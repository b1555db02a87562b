/*
 * Draws a clipped rectangle of source pixels into a 32-bit destination, upright or rotated, under
 * several blending rules. The public functions near the end choose a source reader for the pixel
 * format and, in most cases, a runner that turns opacity and blend colour into a per-pixel
 * operation. A walk then visits the destination pixels inside the clip, fetches the source pixel
 * for each and hands it to the operation. Readers, operations and walks are templates joined at
 * compile time, so the inner loops dispatch nothing. Smooth rotation has a walk of its own with
 * its blending built in. What a call needs travels in the BlendJob.
 */
#include "engine/graphics/blend_kernels.h"
#include "engine/graphics/pixel_ops.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using namespace pixel_ops;

// COLORREF (0x00BBGGRR) as a pixel word (red in bits 16..23, blue in the low byte).
inline uint32_t ColorRefToPixel(uint32_t c) { return (c & 0xff) << 16 | (c & 0xff00) | ((c >> 16) & 0xff); }

// ---- sources: Get answers false for pixels that are never drawn (the palette key) ----

struct Src32 {
    static constexpr bool kPalette = false;
    static constexpr bool kAlwaysDrawn = true;  // GetAt never answers false
    static constexpr size_t kBytes = 4;
    const uint8_t* base;
    size_t stride;  // bytes
    const uint8_t* Row(int64_t y) const { return base + size_t(y) * stride; }
    bool GetAt(const uint8_t* p, uint32_t& px) const {
        px = Load32(p);
        return true;
    }
    bool Get(const uint8_t* row, int64_t x, uint32_t& px) const { return GetAt(row + size_t(x) * kBytes, px); }
    uint32_t Colour(const uint8_t* row, int64_t x) const { return Load32(row + size_t(x) * 4); }
};

// One palette index per pixel. The key is a 32-bit number compared with an 8-bit index, so a key
// above 255 matches no pixel and the whole picture is drawn.
struct Src8 {
    static constexpr bool kPalette = true;
    static constexpr bool kAlwaysDrawn = false;
    static constexpr size_t kBytes = 1;
    const uint8_t* base;
    size_t stride;
    const uint32_t* lut;
    uint32_t key;
    const uint8_t* Row(int64_t y) const { return base + size_t(y) * stride; }
    bool GetAt(const uint8_t* p, uint32_t& px) const {
        const uint8_t i = p[0];
        if (i == key) return false;
        // The table from MakePaletteTable has zero in the top byte, so the pixel is made opaque
        // here: 0x00112233 becomes 0xff112233. Operations that skip alpha 0 would otherwise draw
        // nothing.
        px = lut[i] | 0xff000000u;
        return true;
    }
    bool Get(const uint8_t* row, int64_t x, uint32_t& px) const { return GetAt(row + size_t(x) * kBytes, px); }
    // Makes no key test, unlike GetAt: smooth sampling needs a colour for each neighbour it
    // averages.
    uint32_t Colour(const uint8_t* row, int64_t x) const { return lut[row[x]] | 0xff000000u; }
};

// Two bytes per pixel, the palette index and then its alpha: an index whose entry is 0x112233 with
// alpha 0x80 reads as 0x80112233. The table's top byte must be zero for the OR to give the right
// alpha.
struct Src8A {
    static constexpr bool kPalette = true;
    static constexpr bool kAlwaysDrawn = false;
    static constexpr size_t kBytes = 2;
    const uint8_t* base;
    size_t stride;
    const uint32_t* lut;
    uint32_t key;
    const uint8_t* Row(int64_t y) const { return base + size_t(y) * stride; }
    bool GetAt(const uint8_t* p, uint32_t& px) const {
        if (p[0] == key) return false;
        px = lut[p[0]] | uint32_t(p[1]) << 24;
        return true;
    }
    bool Get(const uint8_t* row, int64_t x, uint32_t& px) const { return GetAt(row + size_t(x) * kBytes, px); }
    uint32_t Colour(const uint8_t* row, int64_t x) const {
        const uint8_t* p = row + size_t(x) * 2;
        return lut[p[0]] | uint32_t(p[1]) << 24;
    }
};

// Source rows are taken as packed: the stride is srcWidth times the bytes per pixel, with no
// padding at the row's end.
Src32 MakeSrc32(const BlendJob& j) { return {j.src, size_t(j.srcWidth) * 4}; }
Src8 MakeSrc8(const BlendJob& j) { return {j.src, size_t(j.srcWidth), j.palette, j.colorKey}; }
Src8A MakeSrc8A(const BlendJob& j) { return {j.src, size_t(j.srcWidth) * 2, j.palette, j.colorKey}; }

// ---- per-pixel operations ----

struct OpCopy {
    // A pixel with any alpha above 0 replaces the destination whole, its alpha included; nothing
    // is mixed.
    void operator()(uint8_t* d, uint32_t px) const {
        if (px >> 24) Store32(d, px);
    }
};

template <bool Palette>
struct OpStraightBlend {
    // c is the blend colour as a pixel, t the alpha threshold from the top byte of blendColor, o
    // the weight of the source. The destination is not read: the source is mixed with c.
    uint32_t c, t, o;
    void operator()(uint8_t* d, uint32_t px) const {
        // Palette pixels arrive here with alpha 255, so only 32-bit sources are tested: with t =
        // 16, alpha 16 is left out and alpha 17 is drawn.
        if (!Palette && (px >> 24) <= t) return;
        Store32(d, Mix(px, c, o) | 0xff000000u);
    }
};

struct OpStraightMix {
    uint32_t o;
    // Source alpha only decides whether the pixel is drawn; the mixing weight is the opacity
    // alone, and the result is opaque.
    void operator()(uint8_t* d, uint32_t px) const {
        if (!(px >> 24)) return;
        Store32(d, Mix(px, Load32(d), o) | 0xff000000u);
    }
};

// k = 256 at full opacity (a = sa), else o255.
template <bool Palette>
struct OpAlphaBlend {
    uint32_t c, t, k;
    void operator()(uint8_t* d, uint32_t px) const {
        const uint32_t sa = px >> 24;
        // The threshold itself counts as drawn for palette pictures but not for 32-bit ones: with
        // t = 128, alpha 128 passes in the first case and is skipped in the second.
        if (Palette ? sa < t : sa <= t) return;
        Store32(d, Mix(px, c, (sa * k) >> 8) | 0xff000000u);
    }
};

struct OpAlphaMix {
    uint32_t k;
    void operator()(uint8_t* d, uint32_t px) const {
        const uint32_t sa = px >> 24;
        if (!sa) return;
        const uint32_t a = (sa * k) >> 8;
        const uint32_t dv = Load32(d);
        const uint32_t da = dv >> 24;
        // Over a visible pixel the colours mix and the larger alpha stays: 100 under 127 gives
        // 127. Where the destination alpha is 0 its colour means nothing, so the source colour
        // goes in unmixed and does not darken towards it.
        if (da)
            Store32(d, Mix(px, dv, a) | std::max(da, a) << 24);
        else
            Store32(d, (px & 0xffffffu) | a << 24);
    }
#if defined(__SSE2__)
    // The same rule on four neighbouring destination pixels, one channel per 16-bit lane: every
    // product and sum stays below 65536, so the results are those of the one-pixel form. A pixel
    // under a transparent source gets its own value back.
    void Four(uint8_t* d, __m128i px) const {
        const __m128i zero = _mm_setzero_si128();
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
        const __m128i kv = _mm_set1_epi16(int16_t(k));
        const __m128i c255 = _mm_set1_epi16(255);
        const __m128i alphaLanes = _mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1);
        // Handles two pixels widened to 16-bit lanes and gives both possible results: `mixed` for
        // a visible destination, `fresh` for an empty one. The choice is made later for whole
        // pixels.
        const auto half = [&](__m128i s, __m128i t, __m128i& mixed, __m128i& fresh) {
            // Copies lane 3 of each pixel, its alpha, into all four of that pixel's lanes.
            const __m128i sa = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xff), 0xff);
            // The shift has to be the logical one: 255 * 256 = 65280 has the lane's top bit set,
            // and an arithmetic shift would make it negative.
            const __m128i a = _mm_srli_epi16(_mm_mullo_epi16(sa, kv), 8);
            // The two weights add up to 255, so the sum is at most 65025. With s = 200, t = 100
            // and a = 127 it is 25400 + 12800 = 38200, and the shift gives 149.
            const __m128i m =
                _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(t, _mm_sub_epi16(c255, a))), 8);
            mixed = _mm_or_si128(_mm_andnot_si128(alphaLanes, m), _mm_and_si128(alphaLanes, _mm_max_epi16(t, a)));
            fresh = _mm_or_si128(_mm_andnot_si128(alphaLanes, s), _mm_and_si128(alphaLanes, a));
        };
        __m128i mixedLo, freshLo, mixedHi, freshHi;
        half(_mm_unpacklo_epi8(px, zero), _mm_unpacklo_epi8(dv, zero), mixedLo, freshLo);
        half(_mm_unpackhi_epi8(px, zero), _mm_unpackhi_epi8(dv, zero), mixedHi, freshHi);
        const __m128i mixed = _mm_packus_epi16(mixedLo, mixedHi);
        const __m128i fresh = _mm_packus_epi16(freshLo, freshHi);
        const __m128i alphaBytes = _mm_set1_epi32(int32_t(0xff000000u));
        const __m128i saZero = _mm_cmpeq_epi32(_mm_and_si128(px, alphaBytes), zero);
        const __m128i daZero = _mm_cmpeq_epi32(_mm_and_si128(dv, alphaBytes), zero);
        __m128i out = _mm_or_si128(_mm_and_si128(daZero, fresh), _mm_andnot_si128(daZero, mixed));
        // The transparent-source choice comes last so that it overrides the other one: over an
        // empty destination too, the old pixel stays unchanged, colour bytes included.
        out = _mm_or_si128(_mm_and_si128(saZero, dv), _mm_andnot_si128(saZero, out));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), out);
    }
#endif
};

// Draws only on destination pixels of alpha 255 and leaves them at 255, so a later drawing of this
// kind still finds the same area.
template <bool Palette>
struct OpInsideBlend {
    uint32_t c, t, k;
    void operator()(uint8_t* d, uint32_t px) const {
        const uint32_t sa = px >> 24;
        if (Palette ? sa < t : sa <= t) return;
        if ((Load32(d) >> 24) != 255) return;
        Store32(d, Mix(px, c, (sa * k) >> 8) | 0xff000000u);
    }
};

// As OpInsideBlend, but mixes with the destination's own colour; a destination alpha of 254 is
// already outside.
struct OpInsideMix {
    uint32_t k;
    void operator()(uint8_t* d, uint32_t px) const {
        const uint32_t sa = px >> 24;
        if (!sa) return;
        const uint32_t dv = Load32(d);
        if ((dv >> 24) != 255) return;
        Store32(d, Mix(px, dv, (sa * k) >> 8) | 0xff000000u);
    }
};

// The source serves only as a mask. A destination of 0x80102030 becomes 0xffefdfcf: the colour
// bits flip and the alpha is set to full.
struct OpInvert {
    void operator()(uint8_t* d, uint32_t px) const {
        if (!(px >> 24)) return;
        Store32(d, (~Load32(d) & 0xffffffu) | 0xff000000u);
    }
};

// ---- walks ----

template <class Src, class Op>
void WalkUnrotated(const BlendJob& j, const Src& s, const Op& op) {
    // Clipping at the left or top moves the source start by the same amount: with x0 = -5,
    // clip.left = 0, w = 20 and srcX = 3, the walk keeps 15 columns from source column 8. The clip
    // must lie inside the destination, since it is the only bound on the writes.
    int64_t x0 = j.x0, y0 = j.y0, w = j.w, h = j.h, sx = j.srcX, sy = j.srcY;
    if (x0 < j.clip.left) {
        const int64_t d = j.clip.left - x0;
        w -= d;
        sx += d;
        x0 = j.clip.left;
    }
    if (x0 + w >= j.clip.right) w = j.clip.right - x0;
    if (y0 < j.clip.top) {
        const int64_t d = j.clip.top - y0;
        h -= d;
        sy += d;
        y0 = j.clip.top;
    }
    if (y0 + h >= j.clip.bottom) h = j.clip.bottom - y0;
    // A rectangle wholly outside the clip ends up with a negative or zero size here, before any
    // address is formed.
    if (w <= 0 || h <= 0) return;
    for (int64_t y = 0; y < h; ++y) {
        uint8_t* d = j.dst + (size_t(y0 + y) * size_t(j.dstWidth) + size_t(x0)) * 4;
        const uint8_t* row = s.Row(sy + y);
        for (int64_t x = 0; x < w; ++x) {
            uint32_t px;
            if (s.Get(row, sx + x, px)) op(d + x * 4, px);
        }
    }
}

// Fixed-point cosine and sine of the angle, exact at the four right angles.
void Trig(double angle, int64_t one, int64_t& c, int64_t& s) {
    // The conversion below truncates, so a product just under `one` would lose a unit and the
    // error would grow along a row. Right angles therefore get exact values.
    if (angle == 0.0) {
        c = one;
        s = 0;
        return;
    }
    if (angle == 90.0) {
        c = 0;
        s = one;
        return;
    }
    if (angle == 180.0) {
        c = -one;
        s = 0;
        return;
    }
    if (angle == 270.0) {
        c = 0;
        s = -one;
        return;
    }
    const double a = angle * kEnginePi / 180.0;
    c = int64_t(std::cos(a) * double(one));
    s = int64_t(std::sin(a) * double(one));
}

// The radius of the circle around the picture, truncated: 30 x 40 gives 25, so the rotated walks
// sweep a square of 50 x 50.
int64_t HalfDiagonal(int64_t w, int64_t h) {
    if (w <= 0 || h <= 0) return 0;
    return int64_t(std::sqrt((w / 2.0) * (w / 2.0) + (h / 2.0) * (h / 2.0)));
}

// The part of the 2R x 2R sweep that lies inside the clip: [i0, i1) x [j0, j1).
struct SweepRange {
    int64_t i0, i1, j0, j1;
};

// For rotated drawing x0, y0 is the corner of the swept square, and the centre lies r further in.
// With x0 = -10, r = 25 and a clip from 0 to 100, i0 is 10 and i1 is 50. Outside the clip the
// range comes out empty or reversed, which the callers must allow for.
SweepRange ClipSweep(const BlendJob& j, int64_t r) {
    SweepRange s;
    s.i0 = std::max<int64_t>(0, int64_t(j.clip.left) - j.x0);
    s.i1 = std::min<int64_t>(2 * r, int64_t(j.clip.right) - j.x0);
    s.j0 = std::max<int64_t>(0, int64_t(j.clip.top) - j.y0);
    s.j1 = std::min<int64_t>(2 * r, int64_t(j.clip.bottom) - j.y0);
    return s;
}

// floor(a / b) and ceil(a / b) for b > 0.
inline int64_t FloorDiv(int64_t a, int64_t b) {
    // Division in C++ truncates towards zero: -7 / 2 gives -3 with a remainder, so the quotient is
    // lowered to the floor, -4.
    const int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}
inline int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// Narrows the steps [k0, k1) to those k with lo <= v + k * d < hi (a run, as v + k * d is
// monotonic in k).
inline void NarrowSpan(int64_t v, int64_t d, int64_t lo, int64_t hi, int64_t& k0, int64_t& k1) {
    // With no step the value is the same for the whole row: either all steps stay or the span is
    // emptied.
    if (d == 0) {
        if (v < lo || v >= hi) k1 = k0;
        return;
    }
    if (d < 0) {  // lo <= v + k d < hi  <=>  1 - hi <= -v - k d < 1 - lo
        const int64_t oldLo = lo;
        lo = 1 - hi;
        hi = 1 - oldLo;
        v = -v;
        d = -d;
    }
    // With v = -5, d = 3, lo = 0 and hi = 10, the steps are [2, 5), whose values are 1, 4 and 7.
    // The max and min only shrink the span, so limits from an earlier call are kept.
    k0 = std::max(k0, CeilDiv(lo - v, d));
    k1 = std::min(k1, FloorDiv(hi - 1 - v, d) + 1);
}

// Nearest-pixel rotation: destination pixel (ii, jj) of the swept square takes source pixel
// sx = cx + (ux >> 10), sy = cy - (uy >> 10). Each row walks only the steps whose source
// pixel lies in the picture, found from the two linear inequalities on ux and uy, so the
// inner loop has no bounds tests. Ops with a Four form take 32-bit sources four pixels at a time.
template <class Src, class Op>
void WalkRotated(const BlendJob& j, const Src& s, const Op& op) {
    const int64_t w = j.w, h = j.h;
    if (w <= 0 || h <= 0) return;
    const int64_t r = HalfDiagonal(w, h);
    int64_t c, sn;
    Trig(j.angle, 1024, c, sn);
    const SweepRange range = ClipSweep(j, r);
    if (range.i1 <= range.i0) return;
    // The source centre is rounded up: 3 for a width of 5, 2 for a width of 4.
    const int64_t cx = (w + 1) / 2, cy = (h + 1) / 2;
    const int64_t stride = int64_t(s.stride), bpp = int64_t(Src::kBytes);
    // Byte offset of the picture's pixel (cx, cy) in the source buffer.
    const int64_t origin = (int64_t(j.srcY) + cy) * stride + (int64_t(j.srcX) + cx) * bpp;
    for (int64_t jj = range.j0; jj < range.j1; ++jj) {
        // dy counts upwards from the centre row, positive above it, which is why sy is found by
        // subtraction.
        const int64_t dy = r - jj;
        // dx * c + dy * sn and dy * c - dx * sn at the first pixel of the row; they step by
        // c and -sn as dx grows by one.
        const int64_t ux0 = (range.i0 - r) * c + dy * sn;
        const int64_t uy0 = dy * c - (range.i0 - r) * sn;
        int64_t k0 = 0, k1 = range.i1 - range.i0;
        // As >> 10 rounds down, the condition on sx turns into exact limits for ux: with w = 5 and
        // cx = 3, ux must lie in [-3072, 2048).
        NarrowSpan(ux0, c, -cx * 1024, (w - cx) * 1024, k0, k1);             // 0 <= sx < w
        // sy falls as uy grows, so the limits swap: uy >> 10 must lie between cy - h + 1 and cy,
        // both included.
        NarrowSpan(uy0, -sn, (cy - h + 1) * 1024, (cy + 1) * 1024, k0, k1);  // 0 <= sy < h
        if (k0 >= k1) continue;
        uint8_t* d = j.dst + (size_t(j.y0 + jj) * size_t(j.dstWidth) + size_t(j.x0 + range.i0 + k0)) * 4;
        int64_t ux = ux0 + k0 * c, uy = uy0 - k0 * sn;
        // Relies on the shift rounding negative values down, as the limits of the span do. A
        // division would round them towards zero and pick other pixels than the span was worked
        // out for.
        const auto at = [&](int64_t u, int64_t v) {
            return s.base + size_t(origin + (u >> 10) * bpp - (v >> 10) * stride);
        };
        int64_t k = k0;
#if defined(__SSE2__)
        // Four has no means of leaving out key pixels, so only sources that always draw qualify.
        // OpAlphaMix is the operation that provides it.
        if constexpr (Src::kAlwaysDrawn && requires(__m128i v) { op.Four(d, v); }) {
            for (; k + 4 <= k1; k += 4, ux += 4 * c, uy -= 4 * sn, d += 16) {
                const __m128i px = _mm_setr_epi32(int32_t(Load32(at(ux, uy))), int32_t(Load32(at(ux + c, uy - sn))),
                                                  int32_t(Load32(at(ux + 2 * c, uy - 2 * sn))),
                                                  int32_t(Load32(at(ux + 3 * c, uy - 3 * sn))));
                op.Four(d, px);
            }
        }
#endif
        // Finishes the last one to three pixels after the groups of four, or does the whole span
        // when there is no such form.
        for (; k < k1; ++k, ux += c, uy -= sn, d += 4) {
            uint32_t px;
            if (s.GetAt(at(ux, uy), px)) op(d, px);
        }
    }
}

// A position outside the picture reads the nearest edge pixel with its alpha cleared: in a picture
// 10 wide, x = 12 gives the colour of column 9 with alpha 0. The width and height must be at least
// 1.
template <class Src>
uint32_t EdgeSample(const BlendJob& j, const Src& s, int64_t x, int64_t y) {
    bool clamped = false;
    if (x < 0) {
        x = 0;
        clamped = true;
    }
    if (x >= j.w) {
        x = j.w - 1;
        clamped = true;
    }
    if (y < 0) {
        y = 0;
        clamped = true;
    }
    if (y >= j.h) {
        y = j.h - 1;
        clamped = true;
    }
    const uint32_t px = s.Colour(s.Row(j.srcY + y), j.srcX + x);
    return clamped ? (px & 0xffffffu) : px;
}

// Rotates in 16.16 fixed point and averages four source pixels for places inside the picture.
// Opacity is the only blending input; blendColor is not used here.
template <class Src>
void WalkSmooth(const BlendJob& j, const Src& s) {
    const int64_t w = j.w, h = j.h;
    if (w <= 0 || h <= 0) return;
    const uint32_t o255 = Opacity255(j.opacity);
    const int64_t r = HalfDiagonal(w, h);
    int64_t c, sn;
    Trig(j.angle, 65536, c, sn);
    const SweepRange range = ClipSweep(j, r);
    for (int64_t jj = range.j0; jj < range.j1; ++jj) {
        const int64_t dy = r - jj;
        uint8_t* drow = j.dst + size_t(j.y0 + jj) * size_t(j.dstWidth) * 4;
        // (w + 1) << 15 is (w + 1) / 2 in 16.16, so unlike the nearest-pixel walk the centre keeps
        // its half: 2.5 for a width of 4.
        int64_t fx = ((w + 1) << 15) + (range.i0 - r) * c + dy * sn;
        int64_t fy = ((h + 1) << 15) - (dy * c - (range.i0 - r) * sn);
        for (int64_t ii = range.i0; ii < range.i1; ++ii, fx += c, fy += sn) {
            const int64_t ix = fx >> 16, iy = fy >> 16;
            // The span is not narrowed beforehand here, so each pixel is tested. Negative
            // positions shift to -1 or less and are not mistaken for column or row 0.
            if (ix < 0 || ix >= w || iy < 0 || iy >= h) continue;
            uint32_t sample;
            // The average reads one column to the right and one row below, so the last column and
            // row have to stay out. The whole border, first column and row included, takes its
            // single pixel.
            if (ix != 0 && ix != w - 1 && iy != 0 && iy != h - 1) {
                const uint8_t* r0 = s.Row(j.srcY + iy);
                const uint8_t* r1 = s.Row(j.srcY + iy + 1);
                const int64_t x = j.srcX + ix;
                // The top eight bits of the fraction are the weights: fx = 0x28000 is column 2
                // with weight 128.
                sample = Bilinear(s.Colour(r0, x), s.Colour(r0, x + 1), s.Colour(r1, x), s.Colour(r1, x + 1),
                                  uint32_t((fx >> 8) & 255), uint32_t((fy >> 8) & 255));
            } else {
                sample = EdgeSample(j, s, ix, iy);
            }
            uint8_t* d = drow + size_t(j.x0 + ii) * 4;
            Store32(d, BlendSmoothPixel(Load32(d), sample, o255));
        }
    }
}

// ---- families ----

template <bool Rotated, class Src, class Op>
void Walk(const BlendJob& j, const Src& s, const Op& op) {
    if constexpr (Rotated)
        WalkRotated(j, s, op);
    else
        WalkUnrotated(j, s, op);
}

template <bool Rotated, class Src>
void RunStraight(const BlendJob& j, const Src& s) {
    const double o = j.opacity;
    // Full opacity is decided before the blend colour is looked at, so blendColor has no effect
    // from 1 upwards.
    if (o >= 1) {
        Walk<Rotated>(j, s, OpCopy{});
        return;
    }
    // Written as a negation so that a NaN opacity also draws nothing.
    if (!(o > 0)) return;
    const uint32_t o255 = Opacity255(o);
    if (j.blendColor != NO_BLEND_COLOR)
        Walk<Rotated>(j, s, OpStraightBlend<Src::kPalette>{ColorRefToPixel(j.blendColor), j.blendColor >> 24, o255});
    else
        Walk<Rotated>(j, s, OpStraightMix{o255});
}

template <bool Rotated, class Src>
void RunAlpha(const BlendJob& j, const Src& s) {
    const double o = j.opacity;
    const bool blend = j.blendColor != NO_BLEND_COLOR;
    if (!Rotated && !blend && o == 0) return;
    const bool partial = Rotated ? (o >= 0 && o < 1) : (o > 0 && o < 1);
    // 256 stands for full strength because (sa * 256) >> 8 gives sa back exactly; 255 would turn
    // alpha 255 into 254.
    const uint32_t k = partial ? Opacity255(o) : 256;
    if (blend)
        Walk<Rotated>(j, s, OpAlphaBlend<Src::kPalette>{ColorRefToPixel(j.blendColor), j.blendColor >> 24, k});
    else
        Walk<Rotated>(j, s, OpAlphaMix{k});
}

// Only the upright walk is used for this family, so the job's angle is not read.
template <class Src>
void RunInside(const BlendJob& j, const Src& s) {
    const double o = j.opacity;
    const bool blend = j.blendColor != NO_BLEND_COLOR;
    if (!blend && o == 0) return;
    const uint32_t k = (o > 0 && o < 1) ? Opacity255(o) : 256;
    if (blend)
        WalkUnrotated(j, s, OpInsideBlend<Src::kPalette>{ColorRefToPixel(j.blendColor), j.blendColor >> 24, k});
    else
        WalkUnrotated(j, s, OpInsideMix{k});
}

}  // namespace

// Expands three-byte red, green, blue entries into pixel words with a zero top byte, as the
// palette readers expect: 0x11, 0x22, 0x33 becomes 0x00112233. IMAGE_FLAG_PALETTE wins if both
// flags are set. Indices past the entries, or all of them without a palette, become 0, so a stray
// index never reads beyond the palette.
void MakePaletteTable(const ImageDescriptor& image, uint32_t out[256]) {
    uint32_t entries = 0;
    if (image.palette) {
        if (image.flags & IMAGE_FLAG_PALETTE)
            entries = std::min<uint32_t>(image.paletteCount, 256);
        else if (image.flags & IMAGE_FLAG_PALETTE_BLOCK)
            entries = PALETTE_BLOCK_BYTES / 3;
    }
    for (uint32_t i = 0; i < 256; ++i) {
        if (i < entries) {
            const uint8_t* e = image.palette + size_t(i) * 3;
            out[i] = uint32_t(e[0]) << 16 | uint32_t(e[1]) << 8 | e[2];
        } else {
            out[i] = 0;
        }
    }
}

uint32_t BlendSmoothPixel(uint32_t dest, uint32_t sample, uint32_t o255) {
    // With full weight 255 and an opaque sample this is 65025 >> 8 = 254, the highest value a
    // reaches for weights up to 255.
    const uint32_t a = (o255 * (sample >> 24)) >> 8;
    if (dest >> 24) return Mix(sample, dest, a) | std::max(a, 255 - a) << 24;
    // An empty destination has no colour to mix with, so the sample's colour is kept and only its
    // alpha is scaled.
    return (sample & 0xffffffu) | a << 24;
}

// Takes x and y in the same coordinates as x0 and y0: with x0 = 10, w = 5 and x = 17, the offset 7
// is clamped to 4 and column 14 is read with alpha 0. The stride is in pixels.
uint32_t SampleEdge32(const uint8_t* pixels, int32_t stride, int32_t x0, int32_t y0, int32_t w, int32_t h, int64_t x,
                      int64_t y) {
    // Only the four fields that EdgeSample reads are filled in; if it comes to use another one,
    // that has to be set here too.
    BlendJob j;
    j.srcX = x0;
    j.srcY = y0;
    j.w = w;
    j.h = h;
    return EdgeSample(j, Src32{pixels, size_t(stride) * 4}, x - x0, y - y0);
}

void BlendStraight32(const BlendJob& j) { RunStraight<false>(j, MakeSrc32(j)); }
void BlendStraightRotated32(const BlendJob& j) { RunStraight<true>(j, MakeSrc32(j)); }
void BlendStraight8(const BlendJob& j) { RunStraight<false>(j, MakeSrc8(j)); }
void BlendStraightRotated8(const BlendJob& j) { RunStraight<true>(j, MakeSrc8(j)); }

void BlendAlpha32(const BlendJob& j) { RunAlpha<false>(j, MakeSrc32(j)); }
void BlendAlphaRotated32(const BlendJob& j) { RunAlpha<true>(j, MakeSrc32(j)); }
// The alpha family reads palette pictures as index and alpha pairs, while the straight family
// reads bare indices, so the job's buffer must have the layout that belongs to the function
// called.
void BlendAlpha8(const BlendJob& j) { RunAlpha<false>(j, MakeSrc8A(j)); }
void BlendAlphaRotated8(const BlendJob& j) { RunAlpha<true>(j, MakeSrc8A(j)); }

void BlendAlphaInside32(const BlendJob& j) { RunInside(j, MakeSrc32(j)); }
void BlendAlphaInside8(const BlendJob& j) { RunInside(j, MakeSrc8A(j)); }

void BlendSmoothRotated32(const BlendJob& j) { WalkSmooth(j, MakeSrc32(j)); }
void BlendSmoothRotated8(const BlendJob& j) { WalkSmooth(j, MakeSrc8(j)); }
void BlendAlphaSmoothRotated8(const BlendJob& j) { WalkSmooth(j, MakeSrc8A(j)); }

void InvertUnder32(const BlendJob& j) {
    // Opacity acts only as a switch: any other value inverts at full strength.
    if (j.opacity == 0) return;
    WalkRotated(j, MakeSrc32(j), OpInvert{});
}

void InvertUnder8(const BlendJob& j) {
    // srcHasAlpha must match the buffer, since it decides between two bytes and one per pixel.
    // Without alpha, each pixel other than the key inverts what lies under it.
    if (j.srcHasAlpha)
        WalkRotated(j, MakeSrc8A(j), OpInvert{});
    else
        WalkRotated(j, MakeSrc8(j), OpInvert{});
}
