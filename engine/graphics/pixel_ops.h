// Small pixel helpers shared by the blit and its kernels. Pixels are 32-bit words read from
// little-endian bytes blue, green, red, alpha (blue in the low byte).
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "pixels are read as little-endian words");

namespace pixel_ops {

inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// (x * a + y * (255 - a)) >> 8 on blue, green and red; the alpha byte of the result is 0.
// Each channel's sum stays below 65536, so the two channels in one word never meet.
inline uint32_t Mix(uint32_t x, uint32_t y, uint32_t a) {
    const uint32_t b = 255 - a;
    const uint32_t rb = (((x & 0xff00ff) * a + (y & 0xff00ff) * b) >> 8) & 0xff00ff;
    const uint32_t g = (((x & 0xff00) * a + (y & 0xff00) * b) >> 8) & 0xff00;
    return rb | g;
}

// trunc(o * 255) kept inside 0..255.
inline uint32_t Opacity255(double o) {
    if (!(o > 0)) return 0;
    if (o >= 1) return 255;
    return uint32_t(o * 255);
}

// 8-bit weights u (right) and v (down) over the 2 x 2 pixels; red-blue and alpha-green halves
// are mixed separately.
inline uint32_t Bilinear(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t u, uint32_t v) {
    const uint32_t w11 = (u * v) >> 8;
    const uint32_t w10 = u - w11;
    const uint32_t w01 = v - w11;
    const uint32_t w00 = 256 - u - v + w11;
    const uint32_t rb =
        (((p00 & 0xff00ff) * w00 + (p10 & 0xff00ff) * w10 + (p01 & 0xff00ff) * w01 + (p11 & 0xff00ff) * w11) >> 8) &
        0xff00ff;
    const uint32_t ag = (((p00 >> 8) & 0xff00ff) * w00 + ((p10 >> 8) & 0xff00ff) * w10 + ((p01 >> 8) & 0xff00ff) * w01 +
                         ((p11 >> 8) & 0xff00ff) * w11) &
                        0xff00ff00;
    return rb | ag;
}

}  // namespace pixel_ops
