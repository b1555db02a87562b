/*
 * Checks how image descriptors are cut, freed and copied: taking one frame out of a grid,
 * releasing a descriptor's buffers, and deep copies with or without pixels. Each extracted frame
 * or copy has buffers of its own, so the tests free it separately from its source. The grid tests
 * mark every pixel with its frame number and position, which makes a wrong cell or swapped axes
 * visible in the value.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/graphics/image_descriptor.h"
#include "pixel_fixtures.h"

namespace {

// A grid of `frames` 2 x 2 frames, `perRow` frames to a row; every pixel holds its frame
// number in the low byte and its (x, y) inside the frame in the next two.
TestImage MakeGrid(int frames, int perRow) {
    // Rounds up, so a partly filled last row still gets its space: 5 frames at 4 per row need 2
    // rows.
    const int rows = (frames + perRow - 1) / perRow;
    TestImage t = TestImage::Make32(2, 2, IMAGE_FLAG_ALPHA | IMAGE_FLAG_DELAYS);
    // The first buffer has room for a single frame. Width and height stay those of one frame,
    // while dataSize covers the grid: 8 frames at 4 per row take 8 x 4 pixels, or 128 bytes.
    std::free(t.d.pixels);
    t.d.frameCount = uint16_t(frames);
    t.d.framesPerRow = perRow;
    t.d.dataSize = uint32_t(2 * perRow * 2 * rows * 4);
    t.d.pixels = static_cast<uint8_t*>(std::calloc(t.d.dataSize, 1));
    t.d.frameDelays = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * frames));
    for (int f = 0; f < frames; ++f) {
        t.d.frameDelays[f] = 10u * (f + 1);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                t.Set((f % perRow) * 2 + x, (f / perRow) * 2 + y,
                      0xff000000u | uint32_t(y) << 16 | uint32_t(x) << 8 | uint32_t(f));
    }
    return t;
}

TEST(ExtractGridFrame, TakesTheCellOfTheFrameWithoutDelays) {
    TestImage grid = MakeGrid(8, 4);
    grid.d.anchorX = -3;
    grid.d.colorKey = 0x123456;
    // Column 5 % 4 = 1 and row 5 / 4 = 1, so the cell starts at pixel (2, 2) of the grid.
    ImageDescriptor f = ExtractGridFrame(grid.d, 5);  // column 1 of grid row 1
    ASSERT_NE(f.pixels, nullptr);
    EXPECT_EQ(f.width, 2);
    EXPECT_EQ(f.height, 2);
    EXPECT_EQ(f.frameCount, 1);
    EXPECT_EQ(f.framesPerRow, 1);
    EXPECT_EQ(f.dataSize, 16u);
    EXPECT_EQ(f.flags, IMAGE_FLAG_ALPHA);  // the delay flag is dropped
    EXPECT_EQ(f.frameDelays, nullptr);
    EXPECT_EQ(f.anchorX, -3);
    EXPECT_EQ(f.colorKey, 0x123456u);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(ReadPixel(f.pixels + (y * 2 + x) * 4), 0xff000000u | uint32_t(y) << 16 | uint32_t(x) << 8 | 5u);
    FreeImageDescriptor(&f);
}

TEST(ExtractGridFrame, FrameOutsideTheBufferComesOutTransparent) {
    TestImage grid = MakeGrid(4, 2);
    // Frame 4 would start at byte 64, just where the 64-byte buffer ends; the others lie further
    // past it or before it. The result is still an allocated frame that has to be freed.
    for (int index : {4, 17, -1}) {
        ImageDescriptor f = ExtractGridFrame(grid.d, index);
        ASSERT_NE(f.pixels, nullptr);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(ReadPixel(f.pixels + i * 4), 0u) << index;
        FreeImageDescriptor(&f);
    }
}

TEST(FreeImageDescriptor, ZeroedAndNullDescriptorsAreHarmless) {
    FreeImageDescriptor(nullptr);
    ImageDescriptor d;
    FreeImageDescriptor(&d);
    EXPECT_EQ(d.pixels, nullptr);
    EXPECT_EQ(d.flags, 0u);

    TestImage t = TestImage::MakePalette(2, 2, {0x112233});
    t.d.serial = 9;
    FreeImageDescriptor(&t.d);
    // Pointers and serial are reset as well, so the descriptor no longer refers to the freed
    // buffers.
    EXPECT_EQ(t.d.pixels, nullptr);
    EXPECT_EQ(t.d.palette, nullptr);
    EXPECT_EQ(t.d.serial, 0u);
}

TEST(CopyImageDescriptor, DeepCopiesPaletteDelaysAndPixels) {
    TestImage s = TestImage::MakePalette(3, 2, {0x010203, 0x040506}, IMAGE_FLAG_ALPHA | IMAGE_FLAG_DELAYS);
    s.d.frameDelays = static_cast<uint32_t*>(std::malloc(4));
    s.d.frameDelays[0] = 70;
    s.d.serial = 5;
    s.d.registeredAt = 1234;
    s.SetIndex(2, 1, 1, 99);
    EXPECT_EQ(s.d.dataSize, 3u * 2u * 2u);  // index-alpha pairs

    ImageDescriptor t;
    CopyImageDescriptor(&s.d, &t, true);
    ASSERT_NE(t.pixels, nullptr);
    // Equal contents at different addresses prove a deep copy; shared buffers would be freed
    // twice.
    EXPECT_NE(t.pixels, s.d.pixels);
    EXPECT_NE(t.palette, s.d.palette);
    EXPECT_NE(t.frameDelays, s.d.frameDelays);
    EXPECT_EQ(std::memcmp(t.pixels, s.d.pixels, s.d.dataSize), 0);
    EXPECT_EQ(std::memcmp(t.palette, s.d.palette, 6), 0);
    EXPECT_EQ(t.frameDelays[0], 70u);
    EXPECT_EQ(t.serial, 5u);
    // The serial travels with the copy, but the registration time starts again at 0.
    EXPECT_EQ(t.registeredAt, 0u);
    EXPECT_EQ(t.dataSize, s.d.dataSize);

    // Copying again into the same target frees what it held first (checked by the sanitizer).
    CopyImageDescriptor(&s.d, &t, false);
    // Without pixels the data size drops to 0 too, while size, flags, palette and delays are still
    // copied.
    EXPECT_EQ(t.pixels, nullptr);
    EXPECT_EQ(t.dataSize, 0u);
    EXPECT_EQ(t.width, 3);
    EXPECT_EQ(t.flags, s.d.flags);
    ASSERT_NE(t.palette, nullptr);
    EXPECT_EQ(t.palette[5], 0x06);
    ASSERT_NE(t.frameDelays, nullptr);
    EXPECT_EQ(t.frameDelays[0], 70u);
    FreeImageDescriptor(&t);

    // A null source or a null target must be tolerated.
    CopyImageDescriptor(nullptr, &t, true);
    CopyImageDescriptor(&s.d, nullptr, true);
}

// A copy keeps the grid layout, so frame addressing still finds each frame in the copy.
TEST(CopyImageDescriptor, GridCopyKeepsItsFramesPerRow) {
    TestImage grid = MakeGrid(6, 3);
    ImageDescriptor t;
    CopyImageDescriptor(&grid.d, &t, true);
    EXPECT_EQ(t.framesPerRow, 3);
    // Frame 4 at 3 per row sits in column 1 of row 1. With 1 per row it would be sought in row 4
    // of a grid that has two.
    ImageDescriptor f = ExtractGridFrame(t, 4);
    EXPECT_EQ(ReadPixel(f.pixels) & 0xff, 4u);
    FreeImageDescriptor(&f);
    FreeImageDescriptor(&t);
}

}  // namespace
