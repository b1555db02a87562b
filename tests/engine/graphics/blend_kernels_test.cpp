/*
 * Checks the blend kernels in two ways: small cases whose results are worked out by hand, and a
 * random comparison of the rotated and inverting kernels with a slow reference. For the reference,
 * RefRotated walks the sweep square and finds a source position, RefFetch turns it into a colour
 * with alpha, and RefApply writes the pixel by the rule of its family. Kernel and reference take
 * the same BlendJob, and only dst is changed between the two runs. The job holds plain pointers:
 * canvas, picture and palette table must outlive the call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "engine/graphics/blend_kernels.h"
#include "pixel_fixtures.h"

namespace {

// A job drawing the whole of a w x h 32-bit source at (x0, y0) into the canvas.
BlendJob Job(Canvas& c, const TestImage& src, int x0, int y0) {
    BlendJob j;
    j.dst = c.Pixels();
    j.dstWidth = c.w;
    j.x0 = x0;
    j.y0 = y0;
    j.clip = {0, 0, c.w, c.h};
    j.src = src.d.pixels;
    j.srcWidth = src.d.width;
    j.srcHeight = src.d.height;
    j.w = src.d.width;
    j.h = src.d.height;
    return j;
}

// The sample's alpha is first scaled: a = sa x o255 >> 8, so 255 gives 255 x 255 >> 8 = 254. In
// the second case red is 255 x 254 >> 8 = 0xfd and blue 255 x 1 >> 8 = 0. In the third a is 0, yet
// blue falls to 255 x 255 >> 8 = 0xfe. In the last a = 64 x 255 >> 8 = 63, and 255 - 63 = 0xc0
// becomes the alpha.
TEST(BlendKernels, SmoothPixelRules) {
    struct Case {
        const char* name;
        uint32_t dest, sample, o255, want;
    } cases[] = {
        {"onto transparent", 0x00000000, 0x80ff0000, 255, 0x7fff0000},
        {"opaque onto opaque", 0xff0000ff, 0xffff0000, 255, 0xfefd0000},
        {"alpha 0 sample still darkens an opaque pixel", 0xff0000ff, 0x00ff0000, 255, 0xff0000fe},
        {"alpha is the larger of a and 255 - a", 0x10000000, 0x40000000, 255, 0xc0000000},
    };
    for (const Case& c : cases) EXPECT_EQ(BlendSmoothPixel(c.dest, c.sample, c.o255), c.want) << c.name;
}

// At opacity 0 the unrotated alpha kernel draws nothing; the rotated one counts it as a
// partial opacity and writes the colour with alpha 0 onto transparent pixels.
TEST(BlendKernels, RotatedAlphaTakesOpacityZeroAsPartial) {
    TestImage pic = TestImage::Make32(2, 2, IMAGE_FLAG_ALPHA);
    pic.Fill(0xff336699);
    Canvas flat(2, 2), turned(2, 2);
    BlendJob j = Job(flat, pic, 0, 0);
    j.opacity = 0.0;
    BlendAlpha32(j);
    EXPECT_EQ(flat.At(0, 0), 0u);

    BlendJob r = Job(turned, pic, 0, 0);
    r.opacity = 0.0;
    r.angle = 90.0;
    BlendAlphaRotated32(r);  // sweep of radius 1: row 1 of the square is covered
    // With cosine 0 and sine 1 the source column is 1 + dy: row 0 has dy = 1 and asks for column
    // 2, outside the picture, while row 1 has dy = 0 and reads column 1.
    EXPECT_EQ(turned.At(0, 1), 0x00336699u);
    EXPECT_EQ(turned.At(1, 1), 0x00336699u);
    EXPECT_EQ(turned.At(0, 0), 0u);
}

TEST(BlendKernels, PaletteThresholdIsInclusive) {
    TestImage pal = TestImage::MakePalette(1, 1, {0x000000}, IMAGE_FLAG_ALPHA);
    pal.SetIndex(0, 0, 0, 0x80);
    uint32_t lut[256];
    MakePaletteTable(pal.d, lut);
    Canvas c(1, 1);
    BlendJob j = Job(c, pal, 0, 0);
    j.palette = lut;
    j.colorKey = IMAGE_NO_COLOR_KEY_INDEX;
    j.opacity = 1.0;
    j.blendColor = 0x800000ff;  // threshold 0x80, red
    BlendAlpha8(j);
    // a = sa = 0x80: red = 255 x 127 >> 8.
    EXPECT_EQ(c.At(0, 0), 0xff7e0000u);
}

// The 32-bit kernel takes opacity 0 as nothing to draw; the palette kernel inverts all the same,
// so black turns white. RefRotated needs the same exception to agree with both.
TEST(BlendKernels, InvertOpacityZero) {
    TestImage pic = TestImage::Make32(2, 2, IMAGE_FLAG_COLORKEY);
    pic.Fill(0xff000000);
    Canvas c32(2, 2, 0xff000000u);
    BlendJob j = Job(c32, pic, 0, 0);
    j.opacity = 0.0;
    InvertUnder32(j);
    EXPECT_EQ(c32.At(1, 1), 0xff000000u);

    TestImage pal = TestImage::MakePalette(2, 2, {0x000000});
    uint32_t lut[256];
    MakePaletteTable(pal.d, lut);
    Canvas c8(2, 2, 0xff000000u);
    BlendJob k = Job(c8, pal, 0, 0);
    k.palette = lut;
    k.opacity = 0.0;  // ignored by the palette kernel
    InvertUnder8(k);
    EXPECT_EQ(c8.At(0, 1), 0xffffffffu);
}

TEST(BlendKernels, PaletteTableAndEdgeSamples) {
    TestImage pal = TestImage::MakePalette(1, 1, {0x102030, 0x405060});
    uint32_t lut[256];
    MakePaletteTable(pal.d, lut);
    EXPECT_EQ(lut[0], 0x102030u);
    EXPECT_EQ(lut[1], 0x405060u);
    EXPECT_EQ(lut[2], 0u);
    // A palette block counts as 32 bytes: ten whole entries.
    uint8_t block[PALETTE_BLOCK_BYTES];
    for (uint32_t i = 0; i < PALETTE_BLOCK_BYTES; ++i) block[i] = uint8_t(i + 1);
    ImageDescriptor d;
    d.flags = IMAGE_FLAG_PALETTE_BLOCK;
    d.palette = block;
    MakePaletteTable(d, lut);
    // Entry i is made of bytes 3i to 3i + 2 with red first: entry 9 takes bytes 27 to 29, which
    // hold 28, 29 and 30. Entry 10 would need a byte past the block, so the two bytes left over
    // are dropped.
    EXPECT_EQ(lut[9], 0x1c1d1eu);
    EXPECT_EQ(lut[10], 0u);

    TestImage pic = TestImage::Make32(3, 3);
    pic.Set(2, 2, 0xff445566);
    EXPECT_EQ(SampleEdge32(pic.d.pixels, 3, 0, 0, 3, 3, 2, 2), 0xff445566u);
    EXPECT_EQ(SampleEdge32(pic.d.pixels, 3, 0, 0, 3, 3, 5, 9), 0x00445566u);  // clamped: alpha 0
    EXPECT_EQ(SampleClamped(pic.d.pixels, 3, 3, 2 << 16, 2 << 16), 0xff445566u);
    EXPECT_EQ(SampleClamped(pic.d.pixels, 3, 3, 3 << 16, 2 << 16), 0x00445566u);
}

// ---- reference for the rotated kernels: every pixel of the 2R x 2R square, one at a time ----

enum class RotFamily { Straight, Alpha, Invert };
enum class RotSource { Rgba, Index, IndexAlpha };

// (x * a + y * (255 - a)) >> 8 channel by channel on blue, green and red; alpha byte 0.
uint32_t RefMix(uint32_t x, uint32_t y, uint32_t a) {
    // The weights add up to 255 but the shift divides by 256, so even equal inputs darken: x = y =
    // 255 gives 255 x 255 >> 8 = 254. The kernels round the same way, and a division by 255 here
    // would break the comparison.
    uint32_t out = 0;
    for (int sh = 0; sh < 24; sh += 8) {
        const uint32_t xc = (x >> sh) & 255, yc = (y >> sh) & 255;
        out |= ((xc * a + yc * (255 - a)) >> 8) << sh;
    }
    return out;
}

// Written as !(o > 0) so that NaN gives 0 as well. The product is cut, not rounded: 0.5 gives 127
// and 0.001 gives 0.
uint32_t RefOpacity255(double o) { return !(o > 0) ? 0 : o >= 1 ? 255 : uint32_t(o * 255); }

// The source pixel (colour and alpha) at (sx, sy) of the drawn rectangle; false for the key index.
bool RefFetch(const BlendJob& j, RotSource src, int64_t sx, int64_t sy, uint32_t& px) {
    const int64_t x = j.srcX + sx, y = j.srcY + sy;
    if (src == RotSource::Rgba) {
        px = ReadPixel(j.src + (y * j.srcWidth + x) * 4);
        return true;
    }
    const int64_t bpp = src == RotSource::Index ? 1 : 2;
    const uint8_t* p = j.src + (y * j.srcWidth + x) * bpp;
    // The key is compared with the index before alpha is looked at, so a keyed pixel is skipped
    // even when its alpha byte is 255.
    if (p[0] == j.colorKey) return false;
    px = j.palette[p[0]] | (bpp == 1 ? 0xff000000u : uint32_t(p[1]) << 24);
    return true;
}

// One destination pixel under source pixel px, as each family's rules say.
void RefApply(const BlendJob& j, RotFamily fam, RotSource src, uint8_t* d, uint32_t px) {
    const uint32_t sa = px >> 24, dv = ReadPixel(d), da = dv >> 24;
    const double o = j.opacity;
    const bool palette = src != RotSource::Rgba;
    const bool blend = j.blendColor != NO_BLEND_COLOR;
    // Blend colours hold red in the lowest byte, pixels hold it in bits 16 to 23, so the two ends
    // are swapped: 0x0000ff becomes 0xff0000. The top byte is not colour but the alpha threshold.
    const uint32_t c = (j.blendColor & 0xff) << 16 | (j.blendColor & 0xff00) | ((j.blendColor >> 16) & 0xff);
    const uint32_t t = j.blendColor >> 24;
    switch (fam) {
    case RotFamily::Invert:
        if (sa) WritePixel(d, (~dv & 0xffffffu) | 0xff000000u);
        return;
    case RotFamily::Straight:
        // An opacity of 0 or less matches no branch and leaves the pixel alone. When tinting,
        // palette pixels ignore the threshold: blend colour 0xff123456 has threshold 255, which
        // even an opaque 32-bit pixel fails but a palette pixel passes.
        if (o >= 1) {
            if (sa) WritePixel(d, px);
        } else if (o > 0 && blend) {
            if (palette || sa > t) WritePixel(d, RefMix(px, c, RefOpacity255(o)) | 0xff000000u);
        } else if (o > 0) {
            if (sa) WritePixel(d, RefMix(px, dv, RefOpacity255(o)) | 0xff000000u);
        }
        return;
    case RotFamily::Alpha: {
        // Opacity from 0 up to but not including 1 scales the alpha; other values, even negative
        // ones, give 256, which leaves sa unchanged after the shift. So -0.5 draws at full
        // strength here but draws nothing in the Straight family.
        const uint32_t k = (o >= 0 && o < 1) ? RefOpacity255(o) : 256;
        const uint32_t a = (sa * k) >> 8;
        if (blend) {
            if (palette ? sa >= t : sa > t) WritePixel(d, RefMix(px, c, a) | 0xff000000u);
        } else if (sa) {
            // Over a destination with alpha 0 the colour is copied unmixed and a becomes the
            // alpha; otherwise the alpha never falls below da.
            WritePixel(d, da ? RefMix(px, dv, a) | std::max(da, a) << 24 : (px & 0xffffffu) | a << 24);
        }
        return;
    }
    }
}

// The rotation walk written plainly: 10-bit cosine and sine (pi as 3.14159, right angles
// exact), centre (w + 1) / 2, every pixel of the square tested against the clip and the picture.
void RefRotated(const BlendJob& j, RotFamily fam, RotSource src) {
    if (j.w <= 0 || j.h <= 0) return;
    if (fam == RotFamily::Invert && src == RotSource::Rgba && j.opacity == 0) return;
    const int64_t w = j.w, h = j.h;
    // The radius is cut to a whole number, so the square can be too small for the turned corners:
    // 4 x 2 gives sqrt(5), cut to 2, and a square of 4 x 4.
    const int64_t r = int64_t(std::sqrt((w / 2.0) * (w / 2.0) + (h / 2.0) * (h / 2.0)));
    int64_t c, sn;
    // Only these exact values take whole factors. 360 goes through the general branch, where the
    // short pi and the cut to an integer give a cosine of 1023 instead of 1024.
    if (j.angle == 0.0) {
        c = 1024;
        sn = 0;
    } else if (j.angle == 90.0) {
        c = 0;
        sn = 1024;
    } else if (j.angle == 180.0) {
        c = -1024;
        sn = 0;
    } else if (j.angle == 270.0) {
        c = 0;
        sn = -1024;
    } else {
        const double a = j.angle * 3.14159 / 180.0;
        c = int64_t(std::cos(a) * 1024.0);
        sn = int64_t(std::sin(a) * 1024.0);
    }
    for (int64_t jj = 0; jj < 2 * r; ++jj) {
        for (int64_t ii = 0; ii < 2 * r; ++ii) {
            const int64_t x = j.x0 + ii, y = j.y0 + jj;
            if (x < j.clip.left || x >= j.clip.right || y < j.clip.top || y >= j.clip.bottom) continue;
            const int64_t dx = ii - r, dy = r - jj;
            // The shift rounds negative products down, not toward zero: -1 >> 10 is -1, so a
            // division by 1024 would pick other pixels.
            const int64_t sx = (w + 1) / 2 + ((dx * c + dy * sn) >> 10);
            const int64_t sy = (h + 1) / 2 - ((dy * c - dx * sn) >> 10);
            if (sx < 0 || sx >= w || sy < 0 || sy >= h) continue;
            uint32_t px;
            if (RefFetch(j, src, sx, sy, px)) RefApply(j, fam, src, j.dst + (y * j.dstWidth + x) * 4, px);
        }
    }
}

// The rotated kernels against the plain walk, pixel for pixel, over random angles, sizes,
// source rectangles inside larger buffers, opacities, blend colours, keys and clips.
TEST(BlendKernels, RotatedKernelsMatchThePlainWalk) {
    struct Kernel {
        const char* name;
        void (*run)(const BlendJob&);
        RotFamily fam;
        RotSource src;
    } kernels[] = {
        {"BlendAlphaRotated32", BlendAlphaRotated32, RotFamily::Alpha, RotSource::Rgba},
        {"BlendAlphaRotated8", BlendAlphaRotated8, RotFamily::Alpha, RotSource::IndexAlpha},
        {"BlendStraightRotated32", BlendStraightRotated32, RotFamily::Straight, RotSource::Rgba},
        {"BlendStraightRotated8", BlendStraightRotated8, RotFamily::Straight, RotSource::Index},
        {"InvertUnder32", InvertUnder32, RotFamily::Invert, RotSource::Rgba},
        {"InvertUnder8 (index)", InvertUnder8, RotFamily::Invert, RotSource::Index},
        {"InvertUnder8 (index-alpha)", InvertUnder8, RotFamily::Invert, RotSource::IndexAlpha},
    };
    // The seed is fixed, so a reported iteration can be run again with the same build. Each case
    // depends on the numbers drawn before it: adding, removing or reordering a pick changes all
    // later cases.
    std::mt19937 rng(1214);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const double special[] = {90.0, 180.0, 270.0, 0.0,   30.0,   45.0,  -90.0, 360.0,
                              0.01, 0.05,  -0.03, 89.99, 179.97, 135.0, 1e-9};
    const double opacities[] = {1.0, 0.5, 0.0, 0.999, 0.001, 1.5, -0.5, 0.25};
    const uint32_t blends[] = {NO_BLEND_COLOR, NO_BLEND_COLOR, 0x0000ff, 0x800000ff, 0xff123456, 0x7f00ff00};
    uint32_t lut[256];
    for (auto& e : lut) e = uint32_t(rng()) & 0xffffffu;
    for (int iter = 0; iter < 4000; ++iter) {
        const Kernel& k = kernels[size_t(pick(0, 6))];
        const int w = pick(0, 9) == 0 ? pick(1, 120) : pick(1, 40);
        const int h = pick(0, 9) == 0 ? pick(1, 3) : pick(1, 40);
        const int bufW = w + pick(0, 5), bufH = h + pick(0, 5);
        const int bpp = k.src == RotSource::Rgba ? 4 : k.src == RotSource::Index ? 1 : 2;
        std::vector<uint8_t> pixels(size_t(bufW) * bufH * bpp);
        for (auto& b : pixels) b = uint8_t(rng());
        // Some pictures with runs of transparent pixels, as sprites have.
        if (bpp != 1 && pick(0, 2) == 0)
            for (size_t i = bpp - 1; i < pixels.size(); i += bpp)
                if (pick(0, 1)) pixels[i] = 0;

        Canvas ref(pick(1, 80), pick(1, 80), uint32_t(rng()));
        if (pick(0, 3) == 0)  // destination pixels with alpha 0 here and there
            for (int y = 0; y < ref.h; ++y)
                for (int x = 0; x < ref.w; ++x)
                    if (pick(0, 1)) ref.Set(x, y, ref.At(x, y) & 0xffffffu);
        Canvas got = ref;

        BlendJob j;
        j.dstWidth = ref.w;
        j.x0 = pick(-60, 70);
        j.y0 = pick(-60, 70);
        const int l = pick(0, ref.w), t = pick(0, ref.h);
        j.clip = pick(0, 2) ? EntityRect{0, 0, ref.w, ref.h} : EntityRect{l, t, pick(l, ref.w), pick(t, ref.h)};
        j.src = pixels.data();
        j.srcWidth = bufW;
        j.srcHeight = bufH;
        j.srcX = pick(0, bufW - w);
        j.srcY = pick(0, bufH - h);
        j.w = w;
        j.h = h;
        j.opacity = opacities[size_t(pick(0, 7))];
        j.blendColor = blends[size_t(pick(0, 5))];
        j.angle = pick(0, 2) ? std::uniform_real_distribution<double>(-720, 720)(rng) : special[size_t(pick(0, 14))];
        j.palette = lut;
        j.colorKey = pick(0, 1) ? uint32_t(pick(0, 255)) : IMAGE_NO_COLOR_KEY_INDEX;
        // InvertUnder8 serves both palette layouts, and this flag tells it whether a pixel takes
        // one byte or two; it must agree with the step used in RefFetch.
        j.srcHasAlpha = k.src == RotSource::IndexAlpha;

        j.dst = ref.Pixels();
        RefRotated(j, k.fam, k.src);
        j.dst = got.Pixels();
        k.run(j);
        // The guards are checked first because the pixel loop cannot see a write outside the
        // canvas.
        ASSERT_TRUE(got.GuardsIntact()) << k.name << ", iteration " << iter;
        for (int y = 0; y < ref.h; ++y)
            for (int x = 0; x < ref.w; ++x)
                ASSERT_EQ(got.At(x, y), ref.At(x, y))
                    << k.name << ", iteration " << iter << " at (" << x << ", " << y << "), angle " << j.angle << ", "
                    << w << " x " << h << ", opacity " << j.opacity;
    }
}

}  // namespace
