#include <gtest/gtest.h>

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
    EXPECT_EQ(lut[9], 0x1c1d1eu);
    EXPECT_EQ(lut[10], 0u);

    TestImage pic = TestImage::Make32(3, 3);
    pic.Set(2, 2, 0xff445566);
    EXPECT_EQ(SampleEdge32(pic.d.pixels, 3, 0, 0, 3, 3, 2, 2), 0xff445566u);
    EXPECT_EQ(SampleEdge32(pic.d.pixels, 3, 0, 0, 3, 3, 5, 9), 0x00445566u);  // clamped: alpha 0
    EXPECT_EQ(SampleClamped(pic.d.pixels, 3, 3, 2 << 16, 2 << 16), 0xff445566u);
    EXPECT_EQ(SampleClamped(pic.d.pixels, 3, 3, 3 << 16, 2 << 16), 0x00445566u);
}

}  // namespace
