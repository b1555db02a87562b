#include "net/qfx_crc32.h"

#include <zlib.h>

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QFX_CRC_FOLDING 1
#endif

namespace {

uint32_t ZlibUpdate(uint32_t crc, const uint8_t* p, size_t length) {
    // zlib takes 32-bit lengths; walk larger inputs in slices.
    while (length) {
        const uInt slice = length > 0x40000000u ? 0x40000000u : uInt(length);
        crc = uint32_t(crc32(crc, p, slice));
        p += slice;
        length -= slice;
    }
    return crc;
}

#ifdef QFX_CRC_FOLDING

// Carry-less multiplication folds the input onto a 128-bit remainder (the method of Intel's "Fast
// CRC computation for generic polynomials using PCLMULQDQ"), which a Barrett step reduces to the
// CRC. Frames are CRC'd whole on both ends of the connection; zlib's table walk ran at a fraction
// of the cipher's speed. The input is a 64-byte head followed by the rest, so a frame can be
// checked with its CRC fields read as zero without copying it.
//
// The constants are x^n mod P bit-reflected and shifted left by one; folding across d bits takes
// n = d + 32 (low word) and n = d - 32 (high word).
#define QFX_CLMUL __attribute__((target("pclmul,sse4.1,ssse3")))
// The same code VEX-encoded: three-operand forms and unaligned memory operands take a third fewer
// instructions a block.
#define QFX_CLMUL_AVX __attribute__((target("pclmul,sse4.1,ssse3,avx")))
#define QFX_CLMUL_WIDE __attribute__((target("pclmul,sse4.1,ssse3,avx512f,avx512vl,avx512bw,vpclmulqdq")))
// Bodies inlined into each caller, so they take the caller's encoding: legacy SSE code run right
// after 512-bit code stalled on every call.
#define QFX_INLINE inline __attribute__((always_inline))

constexpr long long kFold16Lo = 0x1751997d0, kFold16Hi = 0x0ccaa009e;    // 128 bits
constexpr long long kFold64Lo = 0x154442bd4, kFold64Hi = 0x1c6e41596;    // 512 bits
constexpr long long kFold256Lo = 0x11542778a, kFold256Hi = 0x1322d1430;  // 2048 bits
constexpr long long kFold32Lo = 0x0f1da05aa, kFold32Hi = 0x15a546366;    // 256 bits
constexpr long long kFold48Lo = 0x03db1ecdc, kFold48Hi = 0x174359406;    // 384 bits
constexpr long long kFold128Lo = 0x1e88ef372, kFold128Hi = 0x14a7fe880;  // 1024 bits
constexpr long long kFold192Lo = 0x1821d8bc0, kFold192Hi = 0x12e958ac4;  // 1536 bits
constexpr long long kFold8 = 0x163cd6124;                                // 64 bits
constexpr long long kPoly = 0x1db710641, kMu = 0x1f7011641;              // P' and x^64 / P

// pshufb masks: bytes of (kShift + 16 + r) move a register r bytes down, (kShift + r) 16 - r up.
alignas(16) const uint8_t kShift[48] = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
                                        0x80, 0x80, 0x80, 0x80, 0,    1,    2,    3,    4,    5,    6,    7,
                                        8,    9,    10,   11,   12,   13,   14,   15,   0x80, 0x80, 0x80, 0x80,
                                        0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};

QFX_CLMUL QFX_INLINE __m128i Load(const uint8_t* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); }

// Loads 16 bytes and, when copying, stores them at the same offset of the copy.
template <bool kCopy>
QFX_CLMUL QFX_INLINE __m128i Take(const uint8_t* q, uint8_t* copy) {
    const __m128i v = Load(q);
    if constexpr (kCopy) _mm_storeu_si128(reinterpret_cast<__m128i*>(copy), v);
    return v;
}

// x carried across the constant's distance.
QFX_CLMUL QFX_INLINE __m128i Carry(__m128i x, __m128i k) {
    return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11));
}

// x carried across the constant's distance and added to next.
QFX_CLMUL QFX_INLINE __m128i Fold(__m128i x, __m128i k, __m128i next) { return _mm_xor_si128(Carry(x, k), next); }

// Four consecutive 16-byte remainders as one: each carried straight to the last one's place, so
// the carries run side by side rather than one after another.
QFX_CLMUL QFX_INLINE __m128i Join4(__m128i x0, __m128i x1, __m128i x2, __m128i x3) {
    const __m128i a = _mm_xor_si128(Carry(x0, _mm_set_epi64x(kFold48Hi, kFold48Lo)), x3);
    const __m128i b =
        _mm_xor_si128(Carry(x1, _mm_set_epi64x(kFold32Hi, kFold32Lo)), Carry(x2, _mm_set_epi64x(kFold16Hi, kFold16Lo)));
    return _mm_xor_si128(a, b);
}

// Folds the 16-byte blocks after a remainder x, takes in the last partial block (whose final 16
// bytes of input end at end) and reduces to the CRC. With kCopy the bytes from p on are copied
// to copy too.
template <bool kCopy>
QFX_CLMUL QFX_INLINE uint32_t Finish(__m128i x, const uint8_t* p, size_t length, const uint8_t* end, uint8_t* copy) {
    if constexpr (kCopy) std::memcpy(copy, p, length);
    const __m128i k16 = _mm_set_epi64x(kFold16Hi, kFold16Lo);
    while (length >= 16) {
        x = Fold(x, k16, Load(p));
        p += 16;
        length -= 16;
    }
    if (length) {
        // The remainder's first r bytes fold onto the last 16 bytes of the input: the rest of the
        // remainder followed by the r new bytes.
        const size_t r = length;
        const __m128i down = _mm_shuffle_epi8(x, Load(kShift + 16 + r));
        const __m128i up = _mm_shuffle_epi8(x, Load(kShift + r));
        const __m128i last = _mm_blendv_epi8(Load(end - 16), down, Load(kShift + r));
        x = Fold(up, k16, last);
    }
    // 128 -> 64 -> 32 bits, then Barrett reduction.
    const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);
    x = _mm_xor_si128(_mm_srli_si128(x, 8), _mm_clmulepi64_si128(x, k16, 0x10));
    x = _mm_xor_si128(_mm_srli_si128(x, 4),
                      _mm_clmulepi64_si128(_mm_and_si128(x, low32), _mm_set_epi64x(0, kFold8), 0x00));
    const __m128i poly = _mm_set_epi64x(kMu, kPoly);
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x, low32), poly, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), poly, 0x00);
    return ~uint32_t(_mm_extract_epi32(_mm_xor_si128(x, t), 1));
}

// Folds 64 bytes at q onto the four remainders (copying them to c with kCopy).
template <bool kCopy>
QFX_CLMUL QFX_INLINE void Turn(__m128i& x0, __m128i& x1, __m128i& x2, __m128i& x3, __m128i k64, const uint8_t* q,
                               uint8_t* c) {
    x0 = Fold(x0, k64, Take<kCopy>(q, c));
    x1 = Fold(x1, k64, Take<kCopy>(q + 16, c + 16));
    x2 = Fold(x2, k64, Take<kCopy>(q + 32, c + 32));
    x3 = Fold(x3, k64, Take<kCopy>(q + 48, c + 48));
}

// head: 64 bytes; rest: length bytes, at least 16 unless head and rest are one buffer. With kCopy
// the rest is also copied to copy (which must not overlap it).
template <bool kCopy>
QFX_CLMUL QFX_INLINE uint32_t FoldNarrow(uint32_t crc, const uint8_t* head, const uint8_t* p, size_t length,
                                         uint8_t* copy) {
    const uint8_t* end = p + length;
    const __m128i k64 = _mm_set_epi64x(kFold64Hi, kFold64Lo);
    __m128i x0 = _mm_xor_si128(Load(head), _mm_cvtsi32_si128(int(~crc)));
    __m128i x1 = Load(head + 16), x2 = Load(head + 32), x3 = Load(head + 48);
    // Two turns a round: the loop's own count and jump come once per 128 bytes.
    while (length >= 128) {
        Turn<kCopy>(x0, x1, x2, x3, k64, p, copy);
        Turn<kCopy>(x0, x1, x2, x3, k64, p + 64, kCopy ? copy + 64 : nullptr);
        p += 128;
        length -= 128;
        if constexpr (kCopy) copy += 128;
    }
    if (length >= 64) {
        Turn<kCopy>(x0, x1, x2, x3, k64, p, copy);
        p += 64;
        length -= 64;
        if constexpr (kCopy) copy += 64;
    }
    return Finish<kCopy>(Join4(x0, x1, x2, x3), p, length, end, copy);
}

QFX_CLMUL uint32_t FoldSse(uint32_t crc, const uint8_t* head, const uint8_t* p, size_t length, uint8_t* copy) {
    return copy ? FoldNarrow<true>(crc, head, p, length, copy) : FoldNarrow<false>(crc, head, p, length, nullptr);
}

QFX_CLMUL_AVX uint32_t FoldAvx(uint32_t crc, const uint8_t* head, const uint8_t* p, size_t length, uint8_t* copy) {
    return copy ? FoldNarrow<true>(crc, head, p, length, copy) : FoldNarrow<false>(crc, head, p, length, nullptr);
}

QFX_CLMUL_WIDE QFX_INLINE __m512i FoldWide(__m512i x, __m512i k, __m512i next) {
    return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(x, k, 0x00), _mm512_clmulepi64_epi128(x, k, 0x11), next,
                                     0x96);
}

template <bool kCopy>
QFX_CLMUL_WIDE QFX_INLINE __m512i TakeWide(const uint8_t* q, uint8_t* copy) {
    const __m512i v = _mm512_loadu_si512(q);
    if constexpr (kCopy) _mm512_storeu_si512(copy, v);
    return v;
}

// The same with four 512-bit lanes (256 bytes a turn); rest at least 192 bytes.
template <bool kCopy>
QFX_CLMUL_WIDE QFX_INLINE uint32_t FoldWideBody(uint32_t crc, const uint8_t* head, const uint8_t* p, size_t length,
                                                uint8_t* copy) {
    const uint8_t* end = p + length;
    __m512i z0 = _mm512_xor_si512(_mm512_loadu_si512(head), _mm512_zextsi128_si512(_mm_cvtsi32_si128(int(~crc))));
    __m512i z1 = TakeWide<kCopy>(p, copy), z2 = TakeWide<kCopy>(p + 64, copy + 64);
    __m512i z3 = TakeWide<kCopy>(p + 128, copy + 128);
    p += 192;
    length -= 192;
    if constexpr (kCopy) copy += 192;
    const __m512i k256 = _mm512_set_epi64(kFold256Hi, kFold256Lo, kFold256Hi, kFold256Lo, kFold256Hi, kFold256Lo,
                                          kFold256Hi, kFold256Lo);
    while (length >= 256) {
        z0 = FoldWide(z0, k256, TakeWide<kCopy>(p, copy));
        z1 = FoldWide(z1, k256, TakeWide<kCopy>(p + 64, copy + 64));
        z2 = FoldWide(z2, k256, TakeWide<kCopy>(p + 128, copy + 128));
        z3 = FoldWide(z3, k256, TakeWide<kCopy>(p + 192, copy + 192));
        p += 256;
        length -= 256;
        if constexpr (kCopy) copy += 256;
    }
    const __m512i k64 =
        _mm512_set_epi64(kFold64Hi, kFold64Lo, kFold64Hi, kFold64Lo, kFold64Hi, kFold64Lo, kFold64Hi, kFold64Lo);
    const __m512i k128 = _mm512_set_epi64(kFold128Hi, kFold128Lo, kFold128Hi, kFold128Lo, kFold128Hi, kFold128Lo,
                                          kFold128Hi, kFold128Lo);
    const __m512i k192 = _mm512_set_epi64(kFold192Hi, kFold192Lo, kFold192Hi, kFold192Lo, kFold192Hi, kFold192Lo,
                                          kFold192Hi, kFold192Lo);
    // Each accumulator carried straight to the last one's place: the carries run side by side.
    const __m512i near = FoldWide(z2, k64, z3);
    const __m512i far =
        _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(z1, k128, 0x00), _mm512_clmulepi64_epi128(z1, k128, 0x11),
                                  _mm512_clmulepi64_epi128(z0, k192, 0x00), 0x96);
    __m512i z = _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(z0, k192, 0x11), near, far, 0x96);
    while (length >= 64) {
        z = FoldWide(z, k64, TakeWide<kCopy>(p, copy));
        p += 64;
        length -= 64;
        if constexpr (kCopy) copy += 64;
    }
    // The first three 128-bit lanes carried to the fourth's place in one step, the fourth kept,
    // then the four added (through memory: GCC's lane extracts warn).
    const __m512i kLanes = _mm512_set_epi64(0, 0, kFold16Hi, kFold16Lo, kFold32Hi, kFold32Lo, kFold48Hi, kFold48Lo);
    z = _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(z, kLanes, 0x00), _mm512_clmulepi64_epi128(z, kLanes, 0x11),
                                  _mm512_maskz_mov_epi64(0xC0, z), 0x96);
    alignas(64) uint8_t lanes[64];
    _mm512_store_si512(lanes, z);
    const __m128i x =
        _mm_xor_si128(_mm_xor_si128(Load(lanes), Load(lanes + 16)), _mm_xor_si128(Load(lanes + 32), Load(lanes + 48)));
    return Finish<kCopy>(x, p, length, end, copy);
}

QFX_CLMUL_WIDE uint32_t FoldWideAny(uint32_t crc, const uint8_t* head, const uint8_t* p, size_t length, uint8_t* copy) {
    return copy ? FoldWideBody<true>(crc, head, p, length, copy) : FoldWideBody<false>(crc, head, p, length, nullptr);
}

bool CanFold() {
    static const bool can =
        __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("ssse3");
    return can;
}

bool CanFoldAvx() {
    static const bool can = CanFold() && __builtin_cpu_supports("avx");
    return can;
}

bool CanFoldWide() {
    static const bool can = CanFoldAvx() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                            __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("vpclmulqdq");
    return can;
}

// copy: null, or where rest is also copied to.
uint32_t FoldAny(uint32_t crc, const uint8_t* head, const uint8_t* rest, size_t restLength, uint8_t* copy) {
    if (restLength >= 192 && CanFoldWide()) return FoldWideAny(crc, head, rest, restLength, copy);
    if (CanFoldAvx()) return FoldAvx(crc, head, rest, restLength, copy);
    return FoldSse(crc, head, rest, restLength, copy);
}

#endif

}  // namespace

uint32_t QfxCrc32::Update(uint32_t crc, const void* data, size_t length) {
    if (!data) return crc;
    auto* p = static_cast<const uint8_t*>(data);
#ifdef QFX_CRC_FOLDING
    if (length >= 64 && CanFold()) return FoldAny(crc, p, p + 64, length - 64, nullptr);
#endif
    return ZlibUpdate(crc, p, length);
}

uint32_t QfxCrc32::Update(uint32_t crc, const void* head, size_t headLength, const void* rest, size_t restLength) {
    if (!head || !headLength) return Update(crc, rest, restLength);
    if (!rest || !restLength) return Update(crc, head, headLength);
#ifdef QFX_CRC_FOLDING
    if (headLength == 64 && restLength >= 16 && CanFold())
        return FoldAny(crc, static_cast<const uint8_t*>(head), static_cast<const uint8_t*>(rest), restLength, nullptr);
#endif
    return Update(Update(crc, head, headLength), rest, restLength);
}

uint32_t QfxCrc32::UpdateCopy(uint32_t crc, const void* head, size_t headLength, const void* rest, size_t restLength,
                              void* copy) {
    if (!rest || !restLength) return Update(crc, head, headLength);
#ifdef QFX_CRC_FOLDING
    if (head && headLength == 64 && restLength >= 16 && CanFold())
        return FoldAny(crc, static_cast<const uint8_t*>(head), static_cast<const uint8_t*>(rest), restLength,
                       static_cast<uint8_t*>(copy));
#endif
    std::memcpy(copy, rest, restLength);
    return Update(crc, head, headLength, rest, restLength);
}

uint32_t QfxCrc32::Compute(const void* data, size_t length) {
    if (!data || length == 0) return 0;
    return Update(0, data, length);
}
