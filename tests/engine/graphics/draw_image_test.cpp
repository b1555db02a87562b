/*
 * Draws small pictures through DrawImage and compares the canvas with results worked out by hand,
 * then ends with random draws that check only that nothing outside the target or the clip changes.
 * The usual path is to make a picture, build a placement from its top left corner with PlaceAt,
 * draw, and compare pixels or a Snapshot. Draw passes its own copy of the placement, as DrawImage
 * can write to the one it is given; the test that reads the radius back calls DrawImage directly.
 * The resize routines are also called alone, and their caller frees the buffer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "engine/graphics/draw_image.h"
#include "pixel_fixtures.h"

namespace {

// Fills a 32-bit picture with distinct opaque pixels: alpha, then (x, y, frame row) in the colours.
void FillDistinct(TestImage& t, uint32_t alpha = 0xff) {
    // The height is that of one frame, so the whole strip of frames is filled. Pixels stay
    // distinct up to 255 columns and rows; y = 255 would carry 256 << 8 into the column's byte.
    const int rows = t.d.height * std::max<int>(1, t.d.frameCount);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < t.d.width; ++x)
            t.Set(x, y, alpha << 24 | uint32_t(x + 1) << 16 | uint32_t(y + 1) << 8 | 0x5a);
}

// Expected result of an unrotated, unscaled draw at (left, top): pixels of the box inside the
// clip become f(before, source), all others keep their value.
void ExpectBlit(Canvas& canvas, const std::vector<uint32_t>& before, const TestImage& pic, int left, int top,
                EntityRect clip, const std::function<uint32_t(uint32_t, uint32_t)>& f, const char* what) {
    // Right and bottom lie outside the clip. A failed ASSERT leaves only this helper, not the test
    // that called it, so later cases still run.
    for (int y = 0; y < canvas.h; ++y) {
        for (int x = 0; x < canvas.w; ++x) {
            const uint32_t old = before[size_t(y) * canvas.w + x];
            uint32_t want = old;
            const bool inBox = x >= left && x < left + pic.d.width && y >= top && y < top + pic.d.height;
            const bool inClip = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
            if (inBox && inClip) want = f(old, pic.Get(x - left, y - top));
            ASSERT_EQ(canvas.At(x, y), want) << what << " at (" << x << ", " << y << ")";
        }
    }
}

std::vector<uint32_t> Snapshot(Canvas& c) {
    std::vector<uint32_t> v;
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) v.push_back(c.At(x, y));
    return v;
}

// The placement is taken by value: a radius stored by DrawImage stays in this copy, and the caller
// can draw again with the same p.
void Draw(Canvas& c, DrawPlacement p, const TestImage& pic, double opacity = 1.0, uint32_t blend = NO_BLEND_COLOR) {
    DrawImage(c.Target(), p, pic.d, 0, 0, pic.d.width, pic.d.height, opacity, blend);
}

// Clipping at every edge, by the target and by the clip rectangle, for the row copy of opaque
// pictures and for the alpha kernel (which over a transparent destination copies exactly).
TEST(DrawImage, ClipsAtEveryEdge) {
    struct Case {
        const char* name;
        int left, top, pw, ph;
        bool useClip;
        EntityRect clip;
        int worldDx, worldDy;
    } cases[] = {
        {"inside", 2, 2, 4, 3, false, {}, 0, 0},
        {"off the left", -2, 1, 4, 3, false, {}, 0, 0},
        {"off the right", 6, 1, 4, 3, false, {}, 0, 0},
        {"off the top", 1, -2, 4, 3, false, {}, 0, 0},
        {"off the bottom", 1, 5, 4, 3, false, {}, 0, 0},
        {"over every edge", -2, -3, 12, 11, false, {}, 0, 0},
        {"wholly outside", 9, 1, 4, 3, false, {}, 0, 0},
        {"clip rectangle", 0, 0, 8, 7, true, {1, 2, 5, 4}, 0, 0},
        {"clip rectangle past the target", -1, -1, 10, 9, true, {-5, -5, 100, 100}, 0, 0},
        {"clip rectangle moved by the world offset", 0, 0, 8, 7, true, {1, 1, 3, 3}, 2, 1},
        {"empty clip rectangle", 0, 0, 8, 7, true, {3, 3, 3, 6}, 0, 0},
    };
    for (bool alpha : {false, true}) {
        for (const Case& c : cases) {
            TestImage pic = TestImage::Make32(c.pw, c.ph, alpha ? IMAGE_FLAG_ALPHA : 0);
            FillDistinct(pic);
            // The alpha run needs a transparent canvas: over an opaque one a source channel of 255
            // with alpha 255 would mix with black to 255 x 255 >> 8 = 254 and no longer equal the
            // source.
            Canvas canvas(8, 7, alpha ? 0x00000000u : 0xff102030u);
            const auto before = Snapshot(canvas);
            DrawPlacement p = PlaceAt(c.left, c.top, c.pw, c.ph, 0.0, c.useClip ? DRAW_FLAG_CLIP : 0);
            // Set even when the flag is off. Those cases have an empty rectangle, which would hide
            // the picture if it were used without DRAW_FLAG_CLIP.
            p.clip = c.clip;
            p.worldX = p.centreX + c.worldDx;
            p.worldY = p.centreY + c.worldDy;
            Draw(canvas, p, pic);
            EntityRect clip{0, 0, canvas.w, canvas.h};
            if (c.useClip) {
                // The clip moves by world position minus centre: {1, 1, 3, 3} with an offset of
                // (2, 1) becomes {3, 2, 5, 4}. It is then cut to the canvas, as {-5, -5, 100, 100}
                // becomes {0, 0, 8, 7}.
                clip.left = std::max(0, c.clip.left + c.worldDx);
                clip.top = std::max(0, c.clip.top + c.worldDy);
                clip.right = std::min(canvas.w, c.clip.right + c.worldDx);
                clip.bottom = std::min(canvas.h, c.clip.bottom + c.worldDy);
            }
            ExpectBlit(
                canvas, before, pic, c.left, c.top, clip, [](uint32_t, uint32_t s) { return s; }, c.name);
            EXPECT_TRUE(canvas.GuardsIntact()) << c.name;
        }
    }
}

TEST(DrawImage, OpaqueCopyKeepsTheSourceAlphaByte) {
    TestImage pic = TestImage::Make32(3, 2);
    FillDistinct(pic, 0x12);  // no alpha channel: the byte is copied as it is
    Canvas canvas(5, 4, 0xff808080u);
    const auto before = Snapshot(canvas);
    Draw(canvas, PlaceAt(1, 1, 3, 2), pic);
    ExpectBlit(
        canvas, before, pic, 1, 1, {0, 0, 5, 4}, [](uint32_t, uint32_t s) { return s; }, "copy");
}

TEST(DrawImage, ColourKeyedPixelsAreNotDrawn) {
    // With IMAGE_FLAG_COLORKEY an alpha of 0 means not drawn; without a flag the alpha byte is
    // plain data and is copied, as in the test above.
    TestImage pic = TestImage::Make32(3, 1, IMAGE_FLAG_COLORKEY);
    pic.Set(0, 0, 0xff00ff00);
    pic.Set(1, 0, 0x00ff00ff);  // the key colour, alpha 0
    pic.Set(2, 0, 0xff0000ff);
    Canvas canvas(3, 1, 0xff123456u);
    Draw(canvas, PlaceAt(0, 0, 3, 1), pic);
    EXPECT_EQ(canvas.At(0, 0), 0xff00ff00u);
    EXPECT_EQ(canvas.At(1, 0), 0xff123456u);
    EXPECT_EQ(canvas.At(2, 0), 0xff0000ffu);
}

// Mixing is (s x a + d x (255 - a)) >> 8, cut at each step. Straight at 0.5: a = 127, so white
// under black keeps 255 x 128 >> 8 = 0x7f. Alpha at half opacity: a = 255 x 127 >> 8 = 126, and
// 255 x 126 >> 8 = 0x7d. Alpha 0x81 above the threshold: a = 129 x 127 >> 8 = 63, which leaves red
// at 255 x 192 >> 8 = 0xbf. An alpha equal to the threshold is not drawn.
TEST(DrawImage, BlendRulesPerPixel) {
    struct Case {
        const char* name;
        uint32_t imageFlags;
        uint32_t src, dst;
        double opacity;
        uint32_t blend;
        uint32_t drawFlags;
        uint32_t want;
    } cases[] = {
        // Pictures without an alpha channel.
        {"straight half over white", 0, 0xff000000, 0xffffffff, 0.5, NO_BLEND_COLOR, 0, 0xff7f7f7f},
        {"straight half toward red", 0, 0xff000000, 0xffffffff, 0.5, 0x0000ff, 0, 0xff7f0000},
        {"straight at opacity 0", 0, 0xff000000, 0xffffffff, 0.0, NO_BLEND_COLOR, 0, 0xffffffff},
        // Alpha pictures.
        {"alpha 128 onto transparent", IMAGE_FLAG_ALPHA, 0x80ff0000, 0x00000000, 1.0, NO_BLEND_COLOR, 0, 0x80ff0000},
        {"alpha 128 onto opaque", IMAGE_FLAG_ALPHA, 0x80ff0000, 0xff0000ff, 1.0, NO_BLEND_COLOR, 0, 0xff7f007e},
        {"alpha 128 onto alpha 64", IMAGE_FLAG_ALPHA, 0x80ff0000, 0x400000ff, 1.0, NO_BLEND_COLOR, 0, 0x807f007e},
        {"alpha at half opacity", IMAGE_FLAG_ALPHA, 0xffffffff, 0xff000000, 0.5, NO_BLEND_COLOR, 0, 0xff7d7d7d},
        {"alpha at opacity 0", IMAGE_FLAG_ALPHA, 0xffffffff, 0xff000000, 0.0, NO_BLEND_COLOR, 0, 0xff000000},
        {"alpha toward red", IMAGE_FLAG_ALPHA, 0xff000000, 0x00000000, 0.5, 0x0000ff, 0, 0xff800000},
        {"alpha at the threshold", IMAGE_FLAG_ALPHA, 0x80000000, 0x00000000, 0.5, 0x800000ff, 0, 0x00000000},
        {"alpha above the threshold", IMAGE_FLAG_ALPHA, 0x81000000, 0x00000000, 0.5, 0x800000ff, 0, 0xffbf0000},
        // Inside: only over fully opaque destination pixels, whose alpha stays.
        {"inside over transparent", IMAGE_FLAG_ALPHA, 0xffffffff, 0x00000000, 1.0, NO_BLEND_COLOR, DRAW_FLAG_INSIDE,
         0x00000000},
        {"inside over half", IMAGE_FLAG_ALPHA, 0xffffffff, 0x80000000, 1.0, NO_BLEND_COLOR, DRAW_FLAG_INSIDE,
         0x80000000},
        {"inside over opaque", IMAGE_FLAG_ALPHA, 0x80ff0000, 0xff0000ff, 1.0, NO_BLEND_COLOR, DRAW_FLAG_INSIDE,
         0xff7f007e},
    };
    for (const Case& c : cases) {
        TestImage pic = TestImage::Make32(1, 1, c.imageFlags);
        pic.Set(0, 0, c.src);
        Canvas canvas(1, 1, c.dst);
        Draw(canvas, PlaceAt(0, 0, 1, 1, 0.0, c.drawFlags), pic, c.opacity, c.blend);
        EXPECT_EQ(canvas.At(0, 0), c.want) << c.name;
    }
}

TEST(DrawImage, NearestScaling) {
    TestImage pic = TestImage::Make32(2, 1);
    pic.Set(0, 0, 0xff0000aa);
    pic.Set(1, 0, 0xff0000bb);
    Canvas canvas(5, 1);
    Draw(canvas, PlaceAt(0, 0, 5, 1), pic);
    // First maps to first and last to last, so the step is (2 - 1) / (5 - 1) = 0.25: positions 0,
    // 0.25, 0.5, 0.75 and 1 round to 0, 0, 1, 1 and 1, with halves going up.
    const uint32_t want[] = {0xff0000aa, 0xff0000aa, 0xff0000bb, 0xff0000bb, 0xff0000bb};
    for (int x = 0; x < 5; ++x) EXPECT_EQ(canvas.At(x, 0), want[x]) << x;

    // Shrinking a 6 x 6 picture to 3 x 3: steps of 2.5 pixels, rounded.
    TestImage big = TestImage::Make32(6, 6);
    FillDistinct(big);
    Canvas small(3, 3);
    Draw(small, PlaceAt(0, 0, 3, 3), big);
    const int cols[] = {0, 3, 5};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(small.At(x, y), big.Get(cols[x], cols[y])) << x << "," << y;
}

// An alpha picture is scaled from its clipped rectangle when the placement's size differs from
// the request; unscaled, a clipped rectangle is not drawn (see FramesAndSourceClipping).
TEST(DrawImage, AlphaPicturesScaleFromTheClippedRectangle) {
    TestImage pic = TestImage::Make32(2, 1, IMAGE_FLAG_ALPHA);
    pic.Set(0, 0, 0xff0000aa);
    pic.Set(1, 0, 0x800000bb);
    Canvas canvas(4, 1);
    DrawPlacement p = PlaceAt(0, 0, 4, 1);
    DrawImage(canvas.Target(), p, pic.d, 0, 0, 2, 1, 1.0, NO_BLEND_COLOR);
    const uint32_t want[] = {0xff0000aa, 0xff0000aa, 0x800000bb, 0x800000bb};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(canvas.At(x, 0), want[x]) << x;

    Canvas unscaled(4, 1);
    p = PlaceAt(0, 0, 4, 1);
    // The request of 4 columns is cut to the 2 that exist, but it equals the placement's 4, so no
    // scaling takes place and nothing is drawn.
    DrawImage(unscaled.Target(), p, pic.d, 0, 0, 4, 1, 1.0, NO_BLEND_COLOR);  // reaches past the edge
    EXPECT_EQ(Snapshot(unscaled), std::vector<uint32_t>(4, 0u));

    Canvas scaled(3, 1);
    p = PlaceAt(0, 0, 3, 1);
    // Here the placement's 3 differs from the requested 4, so scaling runs and maps the first and
    // last canvas columns to the two real ones.
    DrawImage(scaled.Target(), p, pic.d, 0, 0, 4, 1, 1.0, NO_BLEND_COLOR);  // 2 remaining columns -> 3
    EXPECT_EQ(scaled.At(0, 0), 0xff0000aau);
    EXPECT_EQ(scaled.At(2, 0), 0x800000bbu);
}

TEST(DrawImage, SmoothScalingMixesInteriorPixels) {
    TestImage pic = TestImage::Make32(4, 4);
    FillDistinct(pic);
    const auto grey = [](uint32_t g) { return 0xff000000u | g << 16 | g << 8 | g; };
    pic.Set(1, 1, grey(0));
    pic.Set(2, 1, grey(100));
    pic.Set(1, 2, grey(200));
    pic.Set(2, 2, grey(40));
    // Four source pixels become seven, a step of 3 / 6 = 0.5. Canvas pixel 3 falls at 1.5 in both
    // directions, halfway between the four greys; pixel 2 falls on 1.0 exactly.
    Canvas canvas(7, 7);
    Draw(canvas, PlaceAt(0, 0, 7, 7, 0.0, DRAW_FLAG_SMOOTH_SCALE), pic);
    EXPECT_EQ(canvas.At(3, 3), grey(85));       // (0 + 100 + 200 + 40) / 4
    EXPECT_EQ(canvas.At(0, 0), pic.Get(0, 0));  // edges take the nearest pixel
    EXPECT_EQ(canvas.At(6, 6), pic.Get(3, 3));
    EXPECT_EQ(canvas.At(2, 2), pic.Get(1, 1));  // exactly on a source pixel
}

TEST(DrawImage, NinetyDegreesTurnsCounterClockwise) {
    TestImage pic = TestImage::Make32(4, 2);
    FillDistinct(pic);
    Canvas canvas(8, 8);
    const auto before = Snapshot(canvas);
    DrawPlacement p = PlaceAt(2, 3, 4, 2, 90);  // centred on (4, 4)
    DrawImage(canvas.Target(), p, pic.d, 0, 0, 4, 2, 1.0, NO_BLEND_COLOR);
    EXPECT_EQ(p.radius, 2);  // computed and stored
    // The sweep square starts at (2, 2); the top row of the picture becomes the left column.
    struct {
        int x, y, sx, sy;
    } hits[] = {
        {3, 3, 3, 0}, {3, 4, 2, 0}, {3, 5, 1, 0}, {4, 3, 3, 1}, {4, 4, 2, 1}, {4, 5, 1, 1},
    };
    // Around the centre (4, 4), canvas (x, y) reads source column 2 + (4 - y) and row 1 + (x - 4):
    // (3, 3) gives (3, 0). Source column 0 would need canvas row 6, but the square covers rows 2
    // to 5, so two of the eight source pixels are lost and six hits remain.
    std::vector<uint32_t> want = before;
    for (const auto& h : hits) want[size_t(h.y) * 8 + h.x] = pic.Get(h.sx, h.sy);
    EXPECT_EQ(Snapshot(canvas), want);
}

TEST(DrawImage, SmoothRotationKeepsAnOpaqueCentre) {
    TestImage pic = TestImage::Make32(6, 6, IMAGE_FLAG_ALPHA);
    pic.Fill(0xff204060);
    Canvas canvas(16, 16);
    // At full opacity the centre's alpha is 255 x 255 >> 8 = 254, hence 0xfe. The radius is
    // sqrt(18) cut to 4, so the square starts at (4, 4) and pixel (0, 0) is never reached.
    DrawPlacement p = PlaceAt(5, 5, 6, 6, 30.0, DRAW_FLAG_SMOOTH_ROTATE);
    Draw(canvas, p, pic);
    // Over a transparent destination: colour of the sample, alpha o255 x sa >> 8.
    EXPECT_EQ(canvas.At(8, 8), 0xfe204060u);
    EXPECT_EQ(canvas.At(0, 0), 0u);
}

TEST(DrawImage, AngleBelowOneDegreeDrawsUnrotatedAtTheSquareCorner) {
    TestImage pic = TestImage::Make32(4, 2);
    FillDistinct(pic);
    Canvas canvas(8, 8);
    const auto before = Snapshot(canvas);
    // PlaceAt puts the box at (2, 3), but with this angle the draw starts at centre minus radius,
    // (4 - 2, 4 - 2) = (2, 2), one row higher, even though the picture is not turned.
    DrawPlacement p = PlaceAt(2, 3, 4, 2, 0.5);  // centred on (4, 4)
    DrawImage(canvas.Target(), p, pic.d, 0, 0, 4, 2, 1.0, NO_BLEND_COLOR);
    ExpectBlit(
        canvas, before, pic, 2, 2, {0, 0, 8, 8}, [](uint32_t, uint32_t s) { return s; }, "0.5 degrees");
}

// An angle that is not a number (a skin or an action may set one) draws nothing, for every
// kernel that turns pictures, instead of converting a NaN sine to fixed point.
TEST(DrawImage, AngleThatIsNotANumberDrawsNothing) {
    const double angles[] = {std::nan(""), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    const uint32_t kinds[] = {0, IMAGE_FLAG_ALPHA};
    for (double angle : angles) {
        for (uint32_t flags : kinds) {
            for (uint32_t drawFlags : {0u, uint32_t(DRAW_FLAG_SMOOTH_ROTATE)}) {
                TestImage pic = TestImage::Make32(4, 4, flags);
                pic.Fill(0xff336699);
                Canvas canvas(8, 8);
                const auto before = Snapshot(canvas);
                Draw(canvas, PlaceAt(2, 2, 4, 4, angle, drawFlags), pic);
                EXPECT_EQ(Snapshot(canvas), before) << "angle " << angle << " flags " << flags;
            }
        }
    }
}

TEST(DrawImage, FramesAndSourceClipping) {
    for (bool alpha : {false, true}) {
        TestImage pic = TestImage::Make32(1, 20, alpha ? IMAGE_FLAG_ALPHA : 0, 3);
        for (int y = 0; y < 60; ++y) pic.Set(0, y, 0xff000000u | uint32_t(y));
        Canvas canvas(1, 20);
        DrawPlacement p = PlaceAt(0, 0, 1, 20);
        // The strip has 3 x 20 = 60 rows, numbered in the low bytes; row 40 is the start of the
        // third frame.
        DrawImage(canvas.Target(), p, pic.d, 0, 40, 1, 20, 1.0, NO_BLEND_COLOR);
        for (int y = 0; y < 20; ++y) EXPECT_EQ(canvas.At(0, y), 0xff000000u | uint32_t(40 + y));

        // Reaching past the last frame: clipped to 10 rows; alpha pictures are then skipped.
        Canvas cut(1, 20);
        p = PlaceAt(0, 0, 1, 20);
        DrawImage(cut.Target(), p, pic.d, 0, 50, 1, 20, 1.0, NO_BLEND_COLOR);
        for (int y = 0; y < 20; ++y) {
            // The 10 rows left no longer match the placement's 20. The opaque copy draws what is
            // there; the alpha path, unscaled because request and placement agree, draws nothing.
            const uint32_t want = (!alpha && y < 10) ? 0xff000000u | uint32_t(50 + y) : 0u;
            EXPECT_EQ(cut.At(0, y), want) << "alpha " << alpha << " row " << y;
        }
    }
}

// 300 frames of 300 rows: the strip is 90000 rows, more than 16 bits hold.
TEST(DrawImage, TallFrameStripsAreMeasuredIn32Bits) {
    TestImage pic = TestImage::Make32(1, 300, 0, 300);
    // Only the last frame is set to green. Kept in 16 bits, its first row 299 x 300 = 89700 would
    // wrap to 24164, in frame 80, and the strip's 90000 rows to 24464.
    for (int y = 299 * 300; y < 300 * 300; ++y) pic.Set(0, y, 0xff00ff00);
    Canvas canvas(1, 300);
    DrawPlacement p = PlaceAt(0, 0, 1, 300);
    DrawImage(canvas.Target(), p, pic.d, 0, 299 * 300, 1, 300, 1.0, NO_BLEND_COLOR);
    EXPECT_EQ(canvas.At(0, 0), 0xff00ff00u);
    EXPECT_EQ(canvas.At(0, 299), 0xff00ff00u);
}

TEST(DrawImage, SourceRectangleBeforeThePictureDrawsNothing) {
    TestImage pic = TestImage::Make32(4, 4);
    FillDistinct(pic);
    Canvas canvas(4, 4);
    DrawPlacement p = PlaceAt(0, 0, 4, 4);
    // A negative origin rejects the whole request; it is not cut to the columns that do exist, as
    // an opaque rectangle reaching past the far edge is.
    DrawImage(canvas.Target(), p, pic.d, -1, 0, 4, 4, 1.0, NO_BLEND_COLOR);
    DrawImage(canvas.Target(), p, pic.d, 0, -2, 4, 4, 1.0, NO_BLEND_COLOR);
    EXPECT_EQ(Snapshot(canvas), std::vector<uint32_t>(16, 0u));
}

TEST(DrawImage, EmptyPlacementsDrawNothing) {
    TestImage pic = TestImage::Make32(2, 2);
    FillDistinct(pic);
    Canvas canvas(4, 4);
    DrawPlacement zero = PlaceAt(0, 0, 0, 2);
    Draw(canvas, zero, pic);
    DrawPlacement negative = PlaceAt(0, 0, -3, 2);
    Draw(canvas, negative, pic);
    EXPECT_EQ(Snapshot(canvas), std::vector<uint32_t>(16, 0u));
}

// CountLine keeps its count here because the log callback gets only the text. The count is shared
// state: a test must set it to 0 before drawing.
int g_logLines = 0;
void CountLine(const char* line) {
    EXPECT_STREQ(line, "256color pic without rgbquad!");
    ++g_logLines;
}

TEST(DrawImage, PalettePictures) {
    // Without alpha: the key index is skipped, others become opaque palette colours.
    TestImage pal = TestImage::MakePalette(3, 1, {0x000000, 0xff0000, 0x00ff00}, 0, 0);
    pal.SetIndex(0, 0, 0);
    pal.SetIndex(1, 0, 1);
    pal.SetIndex(2, 0, 2);
    Canvas canvas(3, 1, 0x11223344u);
    Draw(canvas, PlaceAt(0, 0, 3, 1), pal);
    EXPECT_EQ(canvas.At(0, 0), 0x11223344u);
    EXPECT_EQ(canvas.At(1, 0), 0xffff0000u);
    EXPECT_EQ(canvas.At(2, 0), 0xff00ff00u);

    // Scaled 3 -> 6: nearest without rounding.
    Canvas wide(6, 1);
    Draw(wide, PlaceAt(0, 0, 6, 1), pal);
    // Palette pictures step by 3 / 6 = 0.5 from 0 and drop the fraction: 0, 0.5, 1, 1.5, 2 and 2.5
    // give 0, 0, 1, 1, 2 and 2. The 32-bit path in NearestScaling maps last onto last instead. The
    // first two pixels stay 0 because index 0 is the key.
    const uint32_t want[] = {0, 0, 0xffff0000u, 0xffff0000u, 0xff00ff00u, 0xff00ff00u};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(wide.At(x, 0), want[x]) << x;

    // With alpha: index-alpha pairs blend like 32-bit alpha pixels.
    TestImage pa = TestImage::MakePalette(2, 1, {0xff0000, 0x0000ff}, IMAGE_FLAG_ALPHA, 1);
    pa.SetIndex(0, 0, 0, 128);
    pa.SetIndex(1, 0, 1, 255);  // the key
    Canvas c2(2, 1, 0xff0000ffu);
    Draw(c2, PlaceAt(0, 0, 2, 1), pa);
    // With a = 128, red is 255 x 128 >> 8 = 0x7f and blue 255 x 127 >> 8 = 0x7e, the same as the
    // 32-bit case in BlendRulesPerPixel. The keyed pixel is skipped although its alpha is 255.
    EXPECT_EQ(c2.At(0, 0), 0xff7f007eu);
    EXPECT_EQ(c2.At(1, 0), 0xff0000ffu);

    // An index past the palette's end draws black rather than reading past it.
    TestImage shortPal = TestImage::MakePalette(1, 1, {0xffffff});
    shortPal.SetIndex(0, 0, 200);
    Canvas c3(1, 1, 0x00abcdefu);
    Draw(c3, PlaceAt(0, 0, 1, 1), shortPal);
    // Table entries past the palette's end are 0, and pixels without alpha are made opaque, hence
    // 0xff000000.
    EXPECT_EQ(c3.At(0, 0), 0xff000000u);
}

TEST(DrawImage, PalettePictureWithoutPaletteIsLoggedAndSkipped) {
    TestImage pal = TestImage::MakePalette(2, 2, {0xffffff});
    std::free(pal.d.palette);
    // The pointer must be cleared after the free: a null palette is the case under test, and a
    // stale pointer could be read or freed again.
    pal.d.palette = nullptr;
    Canvas canvas(2, 2);
    DrawTarget target = canvas.Target();
    target.log = CountLine;
    g_logLines = 0;
    for (int i = 0; i < 2; ++i) {
        DrawPlacement p = PlaceAt(0, 0, 2, 2);
        DrawImage(target, p, pal.d, 0, 0, 2, 2, 1.0, NO_BLEND_COLOR);
    }
    EXPECT_EQ(g_logLines, 2);
    EXPECT_EQ(Snapshot(canvas), std::vector<uint32_t>(4, 0u));
}

TEST(DrawImage, InvertTwiceRestoresTheDestination) {
    TestImage pic = TestImage::Make32(4, 4, IMAGE_FLAG_COLORKEY);
    pic.Fill(0xff000000);
    pic.Set(1, 1, 0x00ff00ff);  // transparent: not inverted
    Canvas canvas(6, 6);
    // The canvas must start opaque: inverting sets alpha to 0xff, so a lower alpha would not come
    // back after the second draw.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) canvas.Set(x, y, 0xff000000u | uint32_t(x * 40) << 16 | uint32_t(y * 40) << 8 | 7u);
    const auto before = Snapshot(canvas);
    DrawPlacement p = PlaceAt(1, 1, 4, 4, 0.0, DRAW_FLAG_INVERT);
    Draw(canvas, p, pic);
    // The picture lies at (1, 1), so its transparent pixel (1, 1) falls on canvas (2, 2). In rows
    // of 6, before[7] is canvas (1, 1), which is inverted.
    EXPECT_EQ(canvas.At(1, 1), (~before[7] & 0xffffffu) | 0xff000000u);
    EXPECT_EQ(canvas.At(2, 2), before[2 * 6 + 2]);
    EXPECT_EQ(canvas.At(0, 0), before[0]);
    Draw(canvas, p, pic);
    EXPECT_EQ(Snapshot(canvas), before);
}

TEST(ResizeRoutines, IndexAndNearest) {
    const uint8_t idx[4] = {10, 11, 12, 13};
    // The step is 4 / 2 = 2, so columns 0 and 2 are taken. The result belongs to the caller and is
    // released with std::free.
    uint8_t* half = ResizeIndexImage(idx, 4, 1, 0, 0, 4, 1, 2, 1, IMAGE_FLAG_PALETTE);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half[0], 10);
    EXPECT_EQ(half[1], 12);
    std::free(half);
    EXPECT_EQ(ResizeIndexImage(idx, 4, 1, 0, 0, 4, 1, 0, 1, IMAGE_FLAG_PALETTE), nullptr);

    TestImage pic = TestImage::Make32(3, 3);
    FillDistinct(pic);
    uint8_t* same = ResizeImage32(pic.d.pixels, 3, 3, 1, 1, 2, 2, 2, 2);
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(ReadPixel(same), pic.Get(1, 1));
    EXPECT_EQ(ReadPixel(same + 12), pic.Get(2, 2));
    std::free(same);
    EXPECT_EQ(ResizeImage32(pic.d.pixels, 3, 3, 0, 0, 3, 3, 5, 0), nullptr);
    // A rectangle that is not inside the buffer gives a zeroed picture, not a wild read.
    uint8_t* outside = ResizeImage32(pic.d.pixels, 3, 3, 2, 2, 4, 4, 2, 2);
    ASSERT_NE(outside, nullptr);
    EXPECT_EQ(ReadPixel(outside), 0u);
    std::free(outside);
}

// Whatever the picture, rectangle, placement, flags and opacity, drawing never writes outside
// the target nor outside its clip (and never reads outside the picture: the sanitizers watch).
TEST(DrawImage, RandomDrawsStayInsideTheTarget) {
    std::mt19937 rng(20261214);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const double angles[] = {0.0, 0.5, 30.0, 90.0, 180.0, 270.0, -45.0, 123.4, 359.9};
    const double opacities[] = {1.0, 0.0, 0.3, 0.999, 1.5, -0.5};
    const uint32_t blends[] = {NO_BLEND_COLOR, 0x0000ff, 0x800000ff, 0xff123456};
    const uint32_t flagBits[] = {DRAW_FLAG_CLIP, DRAW_FLAG_INSIDE, DRAW_FLAG_SMOOTH_ROTATE, DRAW_FLAG_INVERT,
                                 DRAW_FLAG_SMOOTH_SCALE};
    for (int iter = 0; iter < 3000; ++iter) {
        const int w = pick(1, 20), h = pick(1, 20), frames = pick(1, 3);
        TestImage pic;
        // Values 3 and 4 both take the default branch, so about two in five pictures have a
        // palette, with 1 to 256 entries. The random index bytes written below can point past the
        // end of a short one.
        switch (pick(0, 4)) {
        case 0:
            pic = TestImage::Make32(w, h, 0, frames);
            break;
        case 1:
            pic = TestImage::Make32(w, h, IMAGE_FLAG_COLORKEY, frames);
            break;
        case 2:
            pic = TestImage::Make32(w, h, IMAGE_FLAG_ALPHA, frames);
            break;
        default: {
            std::vector<uint32_t> entries(size_t(pick(1, 256)));
            for (auto& e : entries) e = uint32_t(rng()) & 0xffffff;
            pic = TestImage::MakePalette(w, h, entries, pick(0, 1) ? IMAGE_FLAG_ALPHA : 0,
                                         pick(0, 1) ? uint32_t(pick(0, 255)) : IMAGE_NO_COLOR_KEY_INDEX);
            pic.d.flags |= pick(0, 1) ? IMAGE_FLAG_COLORKEY : 0;
        }
        }
        for (uint32_t i = 0; i < pic.d.dataSize; ++i) pic.d.pixels[i] = uint8_t(rng());

        Canvas canvas(pick(1, 24), pick(1, 24), uint32_t(rng()));
        const auto before = Snapshot(canvas);
        DrawPlacement p;
        p.angle = angles[pick(0, 8)];
        p.centreX = pick(-30, 50);
        p.centreY = pick(-30, 50);
        p.worldX = p.centreX + pick(-5, 5);
        p.worldY = p.centreY + pick(-5, 5);
        p.width = pick(-2, 40);
        p.height = pick(-2, 40);
        p.radius = pick(0, 1) ? 0 : pick(-3, 30);
        for (uint32_t bit : flagBits)
            if (pick(0, 2) == 0) p.flags |= bit;
        // Left may exceed right. The clip then holds no pixel, and the check below covers the
        // whole canvas.
        p.clip = {pick(-10, 30), pick(-10, 30), pick(-10, 40), pick(-10, 40)};
        const int sx = pick(-3, w + 3), sy = pick(-3, h * frames + 3);
        const int sw = pick(-2, w + 4), sh = pick(-2, h * frames + 4);
        // Kept because DrawImage may store into p, while the clip below has to come from the
        // values asked for.
        const DrawPlacement original = p;
        DrawImage(canvas.Target(), p, pic.d, sx, sy, sw, sh, opacities[pick(0, 5)], blends[pick(0, 3)]);

        ASSERT_TRUE(canvas.GuardsIntact()) << "iteration " << iter;
        // The expected clip comes from GetDrawClip itself; ClipsAtEveryEdge checks the moved clip
        // with numbers of its own. Without the flag every canvas pixel may change, and only the
        // guards are tested.
        const EntityRect clip = (original.flags & DRAW_FLAG_CLIP) ? GetDrawClip(canvas.Target(), original)
                                                                  : EntityRect{0, 0, canvas.w, canvas.h};
        for (int y = 0; y < canvas.h; ++y) {
            for (int x = 0; x < canvas.w; ++x) {
                if (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom) continue;
                ASSERT_EQ(canvas.At(x, y), before[size_t(y) * canvas.w + x]) << "iteration " << iter;
            }
        }
    }
}

}  // namespace
