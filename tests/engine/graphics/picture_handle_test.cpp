/*
 * Exercises PictureHandle on hand-made descriptors, without a paint module. A handle keeps its own
 * copy of a PictureInfo, with the frame, size, source offset and serial, and points at a
 * descriptor that it shares with others. Frame changes therefore stay in the handle, while the
 * dirty mark lands in the descriptor's flags. Pixel queries combine the two: the frame picks the
 * part of the buffer, and the format decides what counts as transparent.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/graphics/picture_handle.h"
#include "pixel_fixtures.h"

namespace {

// The record points at d without owning it, so d must outlive the handles that use it. The serial
// is copied now, and a later change to d.serial makes the handle stale.
PictureInfo InfoFor(ImageDescriptor& d) {
    PictureInfo info;
    info.serial = d.serial;
    info.image = &d;
    info.width = d.width;
    info.height = d.height;
    info.blendColor = NO_BLEND_COLOR;
    return info;
}

// A 1 x 1 picture of `delays.size()` frames with a delay table.
TestImage Animated(std::vector<uint32_t> delays) {
    // The flag and the table belong together, with one 32-bit delay per frame.
    TestImage t = TestImage::Make32(1, 1, IMAGE_FLAG_DELAYS, int(delays.size()));
    t.d.frameDelays = static_cast<uint32_t*>(std::malloc(delays.size() * 4));
    for (size_t i = 0; i < delays.size(); ++i) t.d.frameDelays[i] = delays[i];
    return t;
}

TEST(PictureHandle, EmptyHandleAnswersDefaults) {
    PictureHandle h;
    EXPECT_EQ(h.GetImage(), nullptr);
    EXPECT_FALSE(h.IsCurrent());
    EXPECT_EQ(h.GetColorKey(), 0xff00ffu);
    EXPECT_EQ(h.GetFrameCount(), 0u);
    EXPECT_EQ(h.GetTotalDuration(), 0u);
    EXPECT_EQ(h.SetFrame(3), 0u);
    EXPECT_EQ(h.NextFrame(), 0u);
    // With no picture, the start value comes back unchanged.
    EXPECT_EQ(h.SetFrameByTime(500, 2), 2u);
    EXPECT_FALSE(h.HitTestPixel(0, 0));
    EXPECT_EQ(h.GetAlphaAt(0, 0), 0);
    EXPECT_EQ(h.GetColorAt(0, 0), 0u);
    EXPECT_EQ(h.IsEmpty(), 0);
    h.SetDirty();  // nothing to mark
}

TEST(PictureHandle, SetFrameWrapsMarksDirtyAndAnswersTheDelay) {
    TestImage t = Animated({100, 200, 300});
    PictureHandle h;
    h.SetInfo(InfoFor(t.d));
    // 7 mod 3 is frame 1, whose delay is 200. A negative number wraps from the end, so -1 below is
    // frame 2 with 300.
    EXPECT_EQ(h.SetFrame(7), 200u);
    EXPECT_EQ(h.GetFrame(), 1);
    EXPECT_TRUE(t.d.flags & IMAGE_FLAG_DIRTY);

    h.ClearDirty();
    EXPECT_EQ(h.SetFrame(1), 200u);  // already shown: no mark
    EXPECT_FALSE(t.d.flags & IMAGE_FLAG_DIRTY);
    EXPECT_EQ(h.SetFrame(-1), 300u);
    EXPECT_EQ(h.GetFrame(), 2);

    h.ClearDirty();
    // Stepping on from frame 2, the last, wraps to frame 0 and answers its delay of 100.
    EXPECT_EQ(h.NextFrame(), 100u);
    EXPECT_EQ(h.GetFrame(), 0);
    EXPECT_FALSE(t.d.flags & IMAGE_FLAG_DIRTY);  // NextFrame leaves the mark alone
    // -2 wraps to frame 1; asking for a delay does not move the handle.
    EXPECT_EQ(h.GetFrameDelay(-2), 200u);
    EXPECT_EQ(h.GetTotalDuration(), 600u);

    TestImage still = TestImage::Make32(1, 1);
    PictureHandle one;
    one.SetInfo(InfoFor(still.d));
    EXPECT_EQ(one.SetFrame(7), 0u);
    EXPECT_EQ(one.GetFrame(), 0);
}

// The elapsed time is reduced modulo the total of 600, then delays are added up from the start
// frame until the sum exceeds it. For 599 from frame 0 the sums are 100, 300 and 600, so frame 2
// is shown; for 250 the second sum is enough, which gives frame 1.
TEST(PictureHandle, SetFrameByTimeFollowsTheDelays) {
    struct Case {
        uint32_t elapsed, start;
        int32_t shownBefore, expectFrame;
    } cases[] = {
        {650, 0, 2, 0},                  // 650 mod 600 = 50: frame 0
        {250, 0, 0, 1}, {350, 2, 1, 0},  // frames visited 2, 0, 1: 300 < 350 < 400
        {50, 0, 0, 0},                   // no change: answers start
        {599, 0, 0, 2},
    };
    for (const Case& c : cases) {
        TestImage t = Animated({100, 200, 300});
        PictureHandle h;
        PictureInfo info = InfoFor(t.d);
        info.frame = c.shownBefore;
        h.SetInfo(info);
        const uint32_t answer = h.SetFrameByTime(c.elapsed, c.start);
        EXPECT_EQ(h.GetFrame(), c.expectFrame) << c.elapsed << " from " << c.start;
        // The answer has two meanings: the start frame when nothing changed, otherwise the delay
        // of the new frame. For 250 from 0 it is 200, for 50 from 0 it is 0.
        if (c.expectFrame == c.shownBefore)
            EXPECT_EQ(answer, c.start);
        else
            EXPECT_EQ(answer, t.d.frameDelays[c.expectFrame]);
    }
    // Without a delay table the start frame comes back and nothing moves.
    TestImage plain = TestImage::Make32(1, 1, 0, 3);
    PictureHandle h;
    h.SetInfo(InfoFor(plain.d));
    EXPECT_EQ(h.SetFrameByTime(1000, 1), 1u);
    EXPECT_EQ(h.GetFrame(), 0);
}

TEST(PictureHandle, IsCurrentComparesSerials) {
    TestImage t = TestImage::Make32(1, 1);
    t.d.serial = 7;
    PictureHandle h;
    h.SetInfo(InfoFor(t.d));
    EXPECT_TRUE(h.IsCurrent());
    t.d.serial = 8;  // the paint module replaced the picture
    EXPECT_FALSE(h.IsCurrent());
}

TEST(PictureHandle, HitTestAndPixelQueriesPerFormat) {
    // 32-bit: alpha decides, the colour key is not consulted.
    TestImage rgba = TestImage::Make32(2, 2, IMAGE_FLAG_ALPHA | IMAGE_FLAG_COLORKEY, 2);
    rgba.d.colorKey = 0x0000ff;
    rgba.Set(1, 0, 0x80ff0000);  // frame 0 (1, 0): red, alpha 128
    // Frames are stacked downwards, so row 3 of the buffer is row 1 of frame 1: 1 * 2 + 1.
    rgba.Set(0, 3, 0xff112233);  // frame 1 (0, 1)
    PictureHandle h;
    PictureInfo info = InfoFor(rgba.d);
    h.SetInfo(info);
    EXPECT_TRUE(h.HitTestPixel(1, 0));
    EXPECT_FALSE(h.HitTestPixel(0, 0));
    EXPECT_FALSE(h.HitTestPixel(-1, 0));
    EXPECT_FALSE(h.HitTestPixel(2, 0));
    EXPECT_EQ(h.GetColorAt(1, 0), 0x0000ffu);  // COLORREF red
    EXPECT_EQ(h.GetAlphaAt(1, 0), 128);
    h.SetFrame(1);
    EXPECT_TRUE(h.HitTestPixel(0, 1));
    // Colours come back with red in the low byte, so the stored 0x112233 reads as 0x332211.
    EXPECT_EQ(h.GetColorAt(0, 1), 0x332211u);
    // The source offset moves the hit test, not the colour query.
    info.frame = 0;
    // With an offset of 1, handle column 0 reads picture column 1, the red pixel. Column 1 is then
    // outside the width of 1.
    info.srcX = 1;
    info.width = 1;
    h.SetInfo(info);
    EXPECT_TRUE(h.HitTestPixel(0, 0));
    EXPECT_FALSE(h.HitTestPixel(1, 0));

    // Palette with alpha: the key index is never hit, whatever its alpha.
    TestImage pal = TestImage::MakePalette(2, 1, {0xff0000, 0x00ff00}, IMAGE_FLAG_ALPHA, 1);
    // The two pixels miss for different reasons: the first has the key index despite alpha 255,
    // the second an ordinary index with alpha 0.
    pal.SetIndex(0, 0, 1, 255);
    pal.SetIndex(1, 0, 0, 0);
    PictureHandle p;
    p.SetInfo(InfoFor(pal.d));
    EXPECT_FALSE(p.HitTestPixel(0, 0));
    EXPECT_FALSE(p.HitTestPixel(1, 0));
    // The alpha query answers the stored byte and does not apply the key, unlike the hit test.
    EXPECT_EQ(p.GetAlphaAt(0, 0), 255);
    EXPECT_EQ(p.GetColorAt(0, 0), 0x00ff00u);
    EXPECT_EQ(p.GetColorAt(1, 0), 0x0000ffu);

    // Palette without alpha: key index is transparent, every other index opaque.
    TestImage idx = TestImage::MakePalette(2, 1, {0x000000, 0xffffff}, 0, 0);
    idx.SetIndex(1, 0, 1);
    PictureHandle q;
    q.SetInfo(InfoFor(idx.d));
    EXPECT_FALSE(q.HitTestPixel(0, 0));
    EXPECT_TRUE(q.HitTestPixel(1, 0));
    // There is no stored alpha here, so it is derived from the index: 0 for the key, 255 for the
    // rest.
    EXPECT_EQ(q.GetAlphaAt(0, 0), 0);
    EXPECT_EQ(q.GetAlphaAt(1, 0), 255);
}

TEST(PictureHandle, GridPicturesAreAddressedByCell) {
    TestImage grid = TestImage::Make32(2, 1, IMAGE_FLAG_ALPHA, 1);
    // The buffer was sized for a single frame of 8 bytes, while the grid of four needs 32, so it
    // is replaced.
    std::free(grid.d.pixels);
    grid.d.frameCount = 4;
    grid.d.framesPerRow = 2;
    grid.d.dataSize = 2 * 2 * 2 * 4;  // 2 grid rows of 2 frames of 2 x 1
    grid.d.pixels = static_cast<uint8_t*>(std::calloc(grid.d.dataSize, 1));
    // Frame 3 sits in column 3 mod 2 = 1 and row 3 / 2 = 1, so its origin is (2, 1) and its pixel
    // (1, 0) is at (3, 1).
    grid.Set(3, 1, 0xff0000ff);  // frame 3, pixel (1, 0)
    PictureHandle h;
    h.SetInfo(InfoFor(grid.d));
    h.SetFrame(3);
    EXPECT_TRUE(h.HitTestPixel(1, 0));
    EXPECT_FALSE(h.HitTestPixel(0, 0));
    EXPECT_EQ(h.GetColorAt(1, 0), 0xff0000u);
    // A frame index past the buffer reads nothing.
    PictureInfo info = InfoFor(grid.d);
    // Frame 40 would be in grid row 20, which starts 320 bytes into a buffer of 32.
    info.frame = 40;
    h.SetInfo(info);
    EXPECT_FALSE(h.HitTestPixel(0, 0));
    EXPECT_EQ(h.GetAlphaAt(0, 0), 0);
}

TEST(PictureHandle, SettersAndInfoRoundTrip) {
    TestImage t = TestImage::Make32(4, 3);
    t.d.anchorX = -5;
    t.d.anchorY = 7;
    t.d.colorKey = 0x00ff00;
    PictureInfo info = InfoFor(t.d);
    info.nameKey = NameKey{1, 2, 3};
    PictureHandle h;
    h.SetInfo(info);
    // The size and blend colour change only the handle's copy, so the record read back says 9 x 8
    // while the picture itself stays 4 x 3.
    h.SetSize(9, 8);
    h.SetBlendColor(0x800000ff);
    PictureInfo out;
    EXPECT_EQ(h.GetInfo(&out), &out);
    EXPECT_EQ(out.width, 9);
    EXPECT_EQ(out.height, 8);
    EXPECT_EQ(out.blendColor, 0x800000ffu);
    NameKey key;
    h.GetNameKey(&key);
    EXPECT_EQ(key, (NameKey{1, 2, 3}));
    // The anchors and colour key were set on the descriptor, not in the record, and a negative
    // anchor keeps its sign.
    EXPECT_EQ(h.GetAnchorX(), -5);
    EXPECT_EQ(h.GetAnchorY(), 7);
    EXPECT_EQ(h.GetColorKey(), 0x00ff00u);
    TestImage other = TestImage::Make32(1, 1);
    h.SetImage(&other.d);
    EXPECT_EQ(h.GetImage(), &other.d);
    EXPECT_EQ(h.GetWidth(), 9);  // only the descriptor changed
}

}  // namespace
