#include "net/qfx_crc32.h"

#include <zlib.h>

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

#define QFX_CLMUL __attribute__((target("pclmul,sse4.1")))

QFX_CLMUL inline __m128i Load(const uint8_t* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); }

// x times x^n mod P, folded onto the next 128 bits.
QFX_CLMUL inline __m128i Fold(__m128i x, __m128i k, __m128i next) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

// Carry-less multiplication folds 64 bytes at a time into four 128-bit lanes (the method of
// Intel's "Fast CRC computation for generic polynomials using PCLMULQDQ"); the last 16 bytes
// left after folding are handed to zlib with a zero register. Frames are CRC'd whole on both
// ends of the connection, and zlib's table walk was the slowest step of the message road.
QFX_CLMUL uint32_t FoldingUpdate(uint32_t crc, const uint8_t* p, size_t length) {
    // x^(4*128+32) and x^(4*128-32) mod P, then the same for 128 bits, bit-reflected.
    const __m128i k4lanes = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
    const __m128i k1lane = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
    __m128i x0 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(int(~crc)));
    __m128i x1 = Load(p + 16), x2 = Load(p + 32), x3 = Load(p + 48);
    p += 64;
    length -= 64;
    while (length >= 64) {
        x0 = Fold(x0, k4lanes, Load(p));
        x1 = Fold(x1, k4lanes, Load(p + 16));
        x2 = Fold(x2, k4lanes, Load(p + 32));
        x3 = Fold(x3, k4lanes, Load(p + 48));
        p += 64;
        length -= 64;
    }
    __m128i x = Fold(x0, k1lane, x1);
    x = Fold(x, k1lane, x2);
    x = Fold(x, k1lane, x3);
    while (length >= 16) {
        x = Fold(x, k1lane, Load(p));
        p += 16;
        length -= 16;
    }
    alignas(16) uint8_t rest[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(rest), x);
    // zlib's 0xFFFFFFFF starts it with a zero register, as the folded value expects.
    return ZlibUpdate(ZlibUpdate(0xFFFFFFFFu, rest, 16), p, length);
}

bool CanFold() {
    static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return can;
}

#endif

} // namespace

uint32_t QfxCrc32::Update(uint32_t crc, const void* data, size_t length) {
    if (!data)
        return crc;
    auto* p = static_cast<const uint8_t*>(data);
#ifdef QFX_CRC_FOLDING
    if (length >= 64 && CanFold())
        return FoldingUpdate(crc, p, length);
#endif
    return ZlibUpdate(crc, p, length);
}

uint32_t QfxCrc32::Compute(const void* data, size_t length) {
    if (!data || length == 0)
        return 0;
    return Update(0, data, length);
}
