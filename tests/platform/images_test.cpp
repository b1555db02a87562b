/*
 * Decodes pictures built by image_fixtures and checks pixels, palettes, transparency and delays
 * exactly, or within a small tolerance for JPEG. Other tests feed cut, damaged or oversized files
 * and expect a refusal that leaves no pixels. The global operator new and delete are replaced for
 * the whole test program, so that a watch on the current thread can measure the peak memory of a
 * decode or make large requests fail. A test switches the watch on just around the decode and off
 * again before it checks results.
 */
#include "platform/images.h"

#include <gtest/gtest.h>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "tests/platform/image_fixtures.h"

// ---- memory watch: operator new counts what is live on this thread while a watch runs ----

namespace {
struct AllocationWatch {
    bool active = false;
    size_t refuseAbove = SIZE_MAX;  // larger requests fail as when memory runs out
    size_t live = 0;
    size_t peak = 0;
};
// One watch per thread, so allocations on other threads neither count nor get refused.
thread_local AllocationWatch t_watch;
// Holds the block's size and a flag byte in front of the memory handed out. 16 bytes are more than
// these need, but keep the alignment that malloc gives on the usual 64-bit platforms.
constexpr size_t kAllocHeader = 16;

// Takes memory from malloc, since using new here would call itself. The header records the size
// and whether a watch was active, so that CountedDelete can undo exactly what was added. Memory
// that a library takes from malloc directly is not counted.
void* CountedNew(size_t n) {
    // Refused before anything is allocated or counted, so a failed request leaves the totals as
    // they were.
    if (t_watch.active && n > t_watch.refuseAbove) throw std::bad_alloc();
    auto* p = static_cast<unsigned char*>(std::malloc(n + kAllocHeader));
    if (!p) throw std::bad_alloc();
    std::memcpy(p, &n, sizeof n);
    p[sizeof n] = t_watch.active ? 1 : 0;
    if (t_watch.active) {
        t_watch.live += n;
        t_watch.peak = std::max(t_watch.peak, t_watch.live);
    }
    return p + kAllocHeader;
}

void CountedDelete(void* q) noexcept {
    if (!q) return;
    auto* p = static_cast<unsigned char*>(q) - kAllocHeader;
    size_t n = 0;
    std::memcpy(&n, p, sizeof n);
    // Only blocks counted at allocation are taken off. The comparison keeps live from wrapping
    // below zero when a block counted under an earlier watch is freed during a later one.
    if (p[sizeof n] && t_watch.active && t_watch.live >= n) t_watch.live -= n;
    std::free(p);
}
}  // namespace

// These forms must be replaced together: each new puts the header in front of the block, and each
// delete steps back over it before freeing.
void* operator new(size_t n) { return CountedNew(n); }
void* operator new[](size_t n) { return CountedNew(n); }
// The nothrow forms have to turn the exception, a refusal by the watch included, into null.
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    try {
        return CountedNew(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
    try {
        return CountedNew(n);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { CountedDelete(p); }
void operator delete[](void* p) noexcept { CountedDelete(p); }
// The size argument is not needed, because the header already holds it.
void operator delete(void* p, size_t) noexcept { CountedDelete(p); }
void operator delete[](void* p, size_t) noexcept { CountedDelete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { CountedDelete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { CountedDelete(p); }

using plat::DecodedImage;
using plat::ImageFormat;
using plat::ImageStatus;
using namespace image_fixtures;

namespace {

// Frames lie one after another, each in rows from the top. In an indexed 4x2 animation, pixel
// (2,0) of frame 1 is at (1 * 2 + 0) * 4 + 2 = 10; colour pictures multiply that by 4. Coordinates
// are not checked.
const uint8_t* Px(const DecodedImage& img, uint32_t frame, uint32_t x, uint32_t y) {
    const size_t bpp = img.indexed ? 1 : 4;
    return &img.pixels[((static_cast<size_t>(frame) * img.height + y) * img.width + x) * bpp];
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failure
// the test goes on with whatever the picture holds.
DecodedImage MustDecode(const Bytes& data, ImageFormat format) {
    DecodedImage img;
    std::string error;
    EXPECT_EQ(plat::DecodeImage(data.data(), data.size(), format, img, &error), ImageStatus::Ok) << error;
    return img;
}

// ---- PNG ----

TEST(ImagesPng, PaletteKeepsIndicesAndTransparentIndex) {
    const Bytes palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    const Bytes rows = {0, 1, 2, 2, 1, 0};
    const Bytes trns = {255, 0};  // index 1 fully transparent
    const DecodedImage img = MustDecode(MakePng(3, 2, PNG_COLOR_TYPE_PALETTE, rows, palette, trns), ImageFormat::Png);
    ASSERT_TRUE(img.indexed);
    EXPECT_EQ(img.width, 3u);
    EXPECT_EQ(img.height, 2u);
    EXPECT_EQ(img.frameCount, 1u);
    EXPECT_EQ(img.pixels, rows);
    EXPECT_EQ(img.palette, palette);
    // Only one entry is fully transparent and the others are opaque, so an index is enough and no
    // alpha layer is made. Entry 2 has no tRNS value and counts as opaque.
    EXPECT_EQ(img.transparentIndex, 1);
    EXPECT_FALSE(img.hasAlpha);
    EXPECT_TRUE(img.delaysMs.empty());
}

TEST(ImagesPng, PalettePartialAlphaGivesAlphaLayer) {
    const Bytes palette = {10, 20, 30, 40, 50, 60};
    const Bytes rows = {0, 1, 1, 0};
    const DecodedImage img = MustDecode(MakePng(2, 2, PNG_COLOR_TYPE_PALETTE, rows, palette, {128}), ImageFormat::Png);
    ASSERT_TRUE(img.indexed);
    ASSERT_TRUE(img.hasAlpha);
    EXPECT_EQ(img.transparentIndex, -1);
    // Alpha 128 cannot be told by a transparent index, so each pixel gets its own value: index 0
    // gives 128, and index 1, which has no tRNS entry, gives 255.
    EXPECT_EQ(img.alpha, (Bytes{128, 255, 255, 128}));
}

TEST(ImagesPng, RgbaBecomesBgraWithAlpha) {
    const Bytes rows = {1, 2, 3, 4, 5, 6, 7, 8};
    const DecodedImage img = MustDecode(MakePng(2, 1, PNG_COLOR_TYPE_RGBA, rows), ImageFormat::Png);
    ASSERT_FALSE(img.indexed);
    EXPECT_TRUE(img.hasAlpha);
    // Red and blue change places and alpha stays: 1 2 3 4 becomes 3 2 1 4.
    EXPECT_EQ(img.pixels, (Bytes{3, 2, 1, 4, 7, 6, 5, 8}));
}

TEST(ImagesPng, RgbIsOpaque) {
    const Bytes rows = {1, 2, 3, 4, 5, 6};
    const DecodedImage img = MustDecode(MakePng(2, 1, PNG_COLOR_TYPE_RGB, rows), ImageFormat::Png);
    EXPECT_FALSE(img.hasAlpha);
    EXPECT_EQ(img.pixels, (Bytes{3, 2, 1, 255, 6, 5, 4, 255}));
}

// ---- JPEG ----

TEST(ImagesJpeg, EncodeThenDecodeKeepsSizeAndColour) {
    const uint32_t w = 16, h = 8;
    Bytes bgra(w * h * 4);
    for (size_t i = 0; i < bgra.size(); i += 4) {
        bgra[i] = 200;
        bgra[i + 1] = 100;
        bgra[i + 2] = 50;
        // Alpha is 0 on the way in, yet 255 is expected after decoding: JPEG has no alpha, so the
        // encoder must ignore this byte.
        bgra[i + 3] = 0;
    }
    Bytes jpeg;
    ASSERT_TRUE(plat::EncodeJpeg(bgra.data(), w, h, w * 4, 90, jpeg));
    ASSERT_GT(jpeg.size(), 100u);
    const DecodedImage img = MustDecode(jpeg, ImageFormat::Jpeg);
    ASSERT_FALSE(img.indexed);
    EXPECT_EQ(img.width, w);
    EXPECT_EQ(img.height, h);
    const uint8_t* p = Px(img, 0, 5, 5);
    // JPEG is lossy even for a single flat colour, so a difference of up to 4 is allowed.
    EXPECT_NEAR(p[0], 200, 4);
    EXPECT_NEAR(p[1], 100, 4);
    EXPECT_NEAR(p[2], 50, 4);
    EXPECT_EQ(p[3], 255);
}

TEST(ImagesJpeg, EncoderRefusesEmptyPicture) {
    Bytes out;
    const uint8_t px[4] = {};
    EXPECT_FALSE(plat::EncodeJpeg(px, 0, 1, 4, 90, out));
    EXPECT_FALSE(plat::EncodeJpeg(nullptr, 1, 1, 4, 90, out));
}

// ---- GIF ----

TEST(ImagesGif, AnimationFramesAreComposedWithDelays) {
    // Frame 0 fills the 4x2 screen with 1; frame 1 paints index 2 at (1,0)-(2,0) with index 3
    // transparent in the middle; frame 2 is restored to the background after it is shown.
    const std::vector<GifFrameSpec> frames = {
        {0, 0, 4, 2, Bytes(8, 1), 0, -1, DISPOSAL_UNSPECIFIED, {}},
        {1, 0, 2, 1, {2, 3}, 5, 3, DISPOSE_DO_NOT, {}},
        {0, 1, 1, 1, {2}, 12, 3, DISPOSE_BACKGROUND, {}},
    };
    const DecodedImage img = MustDecode(MakeGif(4, 2, kGifColours, frames), ImageFormat::Gif);
    ASSERT_TRUE(img.indexed);
    EXPECT_EQ(img.width, 4u);
    EXPECT_EQ(img.height, 2u);
    ASSERT_EQ(img.frameCount, 3u);
    // Delays are in hundredths of a second: 5 becomes 50 ms and 12 becomes 120 ms, while 0 is
    // replaced by the default.
    EXPECT_EQ(img.delaysMs, (std::vector<uint32_t>{plat::kGifDefaultDelayMs, 50, 120}));
    EXPECT_EQ(img.transparentIndex, 3);
    EXPECT_EQ(img.palette, kGifColours);
    // A frame is 4 * 2 = 8 index bytes, so frame 1 covers bytes 8 to 15.
    const Bytes frame1(img.pixels.begin() + 8, img.pixels.begin() + 16);
    EXPECT_EQ(frame1, (Bytes{1, 2, 1, 1, 1, 1, 1, 1}));  // transparent index kept the old pixel
    const Bytes frame2(img.pixels.begin() + 16, img.pixels.end());
    // Frame 1 is left in place, so its 2 at (1,0) is still there; frame 2 adds its own 2 at (0,1),
    // which is byte 4.
    EXPECT_EQ(frame2, (Bytes{1, 2, 1, 1, 2, 1, 1, 1}));
}

TEST(ImagesGif, SingleFrameHasNoDelays) {
    const DecodedImage img =
        MustDecode(MakeGif(2, 1, kGifColours, {{0, 0, 2, 1, {1, 2}, 7, -1, 0, {}}}), ImageFormat::Gif);
    EXPECT_EQ(img.frameCount, 1u);
    // The file gives a delay of 7, but a picture with one frame is not an animation and reports
    // none.
    EXPECT_TRUE(img.delaysMs.empty());
    EXPECT_EQ(img.transparentIndex, -1);
    EXPECT_EQ(img.pixels, (Bytes{1, 2}));
}

TEST(ImagesGif, DifferentLocalPalettesAreComposedInColour) {
    const Bytes local = {9, 8, 7, 6, 5, 4};
    const std::vector<GifFrameSpec> frames = {
        {0, 0, 2, 1, {1, 1}, 10, -1, 0, {}},
        {0, 0, 1, 1, {1}, 10, 0, 0, local},
    };
    const DecodedImage img = MustDecode(MakeGif(2, 1, kGifColours, frames), ImageFormat::Gif);
    // The two frames use different colour tables, which one shared palette does not cover here, so
    // the result is BGRA.
    ASSERT_FALSE(img.indexed);
    ASSERT_EQ(img.frameCount, 2u);
    EXPECT_EQ(Bytes(Px(img, 0, 0, 0), Px(img, 0, 0, 0) + 4), (Bytes{0, 0, 255, 255}));
    // Entry 1 of the local table is red 6, green 5, blue 4, stored as 4 5 6. Pixel (1,0) lies
    // outside this frame and keeps the red of frame 0.
    EXPECT_EQ(Bytes(Px(img, 1, 0, 0), Px(img, 1, 0, 0) + 4), (Bytes{4, 5, 6, 255}));
    EXPECT_EQ(Bytes(Px(img, 1, 1, 0), Px(img, 1, 1, 0) + 4), (Bytes{0, 0, 255, 255}));
}

// A stream cut anywhere, even after whole frames, is refused: no picture with frames missing.
TEST(ImagesGif, CutStreamIsRefused) {
    const std::vector<GifFrameSpec> frames = {
        {0, 0, 2, 1, {1, 1}, 10, -1, 0, {}},
        {0, 0, 2, 1, {2, 2}, 10, -1, 0, {}},
    };
    const Bytes gif = MakeGif(2, 1, kGifColours, frames);
    EXPECT_EQ(MustDecode(gif, ImageFormat::Gif).frameCount, 2u);
    // Cutting one byte removes only the trailer, so both frames are still whole and the file must
    // be refused all the same.
    for (const size_t cut : {size_t{1}, size_t{8}, gif.size() / 2}) {
        SCOPED_TRACE(cut);
        DecodedImage img;
        std::string error;
        EXPECT_EQ(plat::DecodeImage(gif.data(), gif.size() - cut, ImageFormat::Gif, img, &error), ImageStatus::Corrupt);
        EXPECT_TRUE(img.pixels.empty());
        EXPECT_FALSE(error.empty());
    }
}

// ---- BMP ----

TEST(ImagesBmp, EightBitKeepsPaletteAndRowOrder) {
    Bytes palette(256 * 4, 0);
    palette[4 * 1 + 2] = 255;  // index 1: red
    palette[4 * 2 + 1] = 255;  // index 2: green
    const Bytes bmp = MakeBmp(3, 2, 8, palette, {{0, 1, 2}, {2, 1, 0}});
    const DecodedImage img = MustDecode(bmp, ImageFormat::Bmp);
    ASSERT_TRUE(img.indexed);
    EXPECT_EQ(img.PaletteCount(), 256u);
    EXPECT_EQ(img.pixels, (Bytes{0, 1, 2, 2, 1, 0}));
    // The decoded palette has three bytes per entry in red, green, blue order, unlike the
    // four-byte BGRx entries in the file.
    EXPECT_EQ(img.palette[3], 255);  // red of index 1
    EXPECT_EQ(img.palette[2 * 3 + 1], 255);
}

TEST(ImagesBmp, TwentyFourBitIsOpaqueColour) {
    const Bytes bmp = MakeBmp(2, 2, 24, {}, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}});
    const DecodedImage img = MustDecode(bmp, ImageFormat::Bmp);
    ASSERT_FALSE(img.indexed);
    EXPECT_FALSE(img.hasAlpha);
    // Each stored row is 6 bytes of pixels and 2 of padding; the padding must not turn up between
    // the rows.
    EXPECT_EQ(img.pixels, (Bytes{1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255}));
}

TEST(ImagesBmp, ThirtyTwoBitWithoutAlphaIsOpaque) {
    // An alpha byte of 0 throughout the picture is taken as unused and becomes 255; the second
    // picture, with a 7 there, keeps it as real alpha.
    const DecodedImage zero = MustDecode(MakeBmp(1, 1, 32, {}, {{1, 2, 3, 0}}), ImageFormat::Bmp);
    EXPECT_FALSE(zero.hasAlpha);
    EXPECT_EQ(zero.pixels, (Bytes{1, 2, 3, 255}));
    const DecodedImage alpha = MustDecode(MakeBmp(1, 1, 32, {}, {{1, 2, 3, 7}}), ImageFormat::Bmp);
    EXPECT_TRUE(alpha.hasAlpha);
    EXPECT_EQ(alpha.pixels, (Bytes{1, 2, 3, 7}));
}

TEST(ImagesBmp, OutOfRangeIndexIsClamped) {
    const Bytes palette = {0, 0, 255, 0, 0, 255, 0, 0};  // two entries
    const Bytes bmp = MakeBmp(2, 1, 8, palette, {{1, 200}});
    const DecodedImage img = MustDecode(bmp, ImageFormat::Bmp);
    EXPECT_EQ(img.PaletteCount(), 2u);
    // Index 200 has no entry in a palette of two and becomes 0, so a lookup in the palette stays
    // inside it.
    EXPECT_EQ(img.pixels, (Bytes{1, 0}));
}

// A 16-bit picture with a run-length or embedded-picture compression is not decoded as
// uncompressed colour (it came out as a blank picture reported as decoded).
TEST(ImagesBmp, CompressionThatDoesNotFitTheDepthIsRefused) {
    // 3 is left out because it means colour masks, which is a valid choice for 16 bits.
    for (const uint32_t compression : {1u, 2u, 4u, 5u}) {
        SCOPED_TRACE(compression);
        Bytes bmp = MakeBmp(2, 1, 16, {}, {{1, 2, 3, 4}});
        bmp[30] = static_cast<uint8_t>(compression);  // info header's compression word
        DecodedImage img;
        EXPECT_EQ(plat::DecodeImage(bmp.data(), bmp.size(), ImageFormat::Bmp, img), ImageStatus::Corrupt);
    }
    // The same picture without the changed compression word decodes, so the refusals above come
    // from that word alone.
    EXPECT_EQ(MustDecode(MakeBmp(2, 1, 16, {}, {{1, 2, 3, 4}}), ImageFormat::Bmp).width, 2u);
}

// ---- ICO ----

TEST(ImagesIco, FirstImageWithMaskAsAlpha) {
    const DecodedImage img = MustDecode(MakeIco(), ImageFormat::Ico);
    ASSERT_FALSE(img.indexed);
    EXPECT_EQ(img.frameCount, 1u);
    EXPECT_TRUE(img.hasAlpha);
    // Rows come out from the top although the file stores them bottom first. Only the top-left
    // pixel has its mask bit set, so it alone gets alpha 0.
    EXPECT_EQ(img.pixels, (Bytes{1, 2, 3, 0, 4, 5, 6, 255, 10, 20, 30, 255, 40, 50, 60, 255}));
}

// ---- TGA, PCX, WBMP ----

TEST(ImagesOwnDecoders, TgaPcxWbmp) {
    const DecodedImage tga = MustDecode(MakeTgaRle(), ImageFormat::Tga);
    EXPECT_EQ(tga.pixels, (Bytes{1, 2, 3, 255, 1, 2, 3, 255, 4, 5, 6, 255}));

    const DecodedImage pcx = MustDecode(MakePcx8(), ImageFormat::Pcx);
    ASSERT_TRUE(pcx.indexed);
    EXPECT_EQ(pcx.width, 3u);
    EXPECT_EQ(pcx.height, 2u);
    // The fourth byte of each 4-byte line is filler and must not appear as a pixel.
    EXPECT_EQ(pcx.pixels, (Bytes{7, 7, 7, 5, 5, 5}));
    EXPECT_EQ(pcx.PaletteCount(), 256u);
    EXPECT_EQ(pcx.palette[7 * 3], 7);

    const DecodedImage wbmp = MustDecode(MakeWbmp(), ImageFormat::Wbmp);
    ASSERT_TRUE(wbmp.indexed);
    EXPECT_EQ(wbmp.width, 10u);
    // Each 10-pixel row uses the first 10 bits of its two bytes, and the next row starts on a new
    // byte.
    EXPECT_EQ(wbmp.pixels, (Bytes{1, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(ImagesFormats, MngWmfTiffAreNotDecodable) {
    const Bytes junk(64, 0x42);
    for (ImageFormat f : {ImageFormat::Mng, ImageFormat::Wmf, ImageFormat::Tiff}) {
        DecodedImage img;
        EXPECT_EQ(plat::DecodeImage(junk.data(), junk.size(), f, img), ImageStatus::Unsupported);
        EXPECT_TRUE(img.pixels.empty());
    }
}

// Every prefix of every fixture, and every fixture with a byte flipped, decodes or is refused
// without reading outside the input (the sanitizers watch).
TEST(ImagesFormats, DamagedInputsAreRefusedCleanly) {
    const Bytes rgba = {1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        const char* name;
        ImageFormat format;
        Bytes data;
    };
    const std::vector<Case> cases = {
        {"png", ImageFormat::Png, MakePng(2, 1, PNG_COLOR_TYPE_RGBA, rgba)},
        {"palette png", ImageFormat::Png, MakePng(2, 1, PNG_COLOR_TYPE_PALETTE, {0, 1}, {1, 2, 3, 4, 5, 6}, {255, 0})},
        {"gif", ImageFormat::Gif, MakeGif(2, 1, kGifColours, {{0, 0, 2, 1, {1, 2}, 7, -1, 0, {}}})},
        {"bmp", ImageFormat::Bmp, MakeBmp(2, 1, 8, Bytes(8, 0), {{1, 0}})},
        {"ico", ImageFormat::Ico, MakeIco()},
        {"tga", ImageFormat::Tga, MakeTgaRle()},
        {"pcx", ImageFormat::Pcx, MakePcx8()},
        {"wbmp", ImageFormat::Wbmp, MakeWbmp()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.data.empty());
        for (size_t n = 0; n < c.data.size(); ++n) {
            DecodedImage img;
            // A damaged file may still decode, since a flipped colour byte is only another colour.
            // The test therefore demands no status, only buffers that fit the reported size.
            if (plat::DecodeImage(c.data.data(), n, c.format, img) == ImageStatus::Ok) {
                const size_t bpp = img.indexed ? 1 : 4;
                EXPECT_EQ(img.pixels.size(), size_t{img.width} * img.height * img.frameCount * bpp);
            }
        }
        for (size_t i = 0; i < c.data.size(); ++i) {
            // Starts from an intact copy each time, so exactly one byte differs.
            Bytes bad = c.data;
            bad[i] ^= 0xFF;
            DecodedImage img;
            if (plat::DecodeImage(bad.data(), bad.size(), c.format, img) == ImageStatus::Ok) {
                const size_t bpp = img.indexed ? 1 : 4;
                EXPECT_EQ(img.pixels.size(), size_t{img.width} * img.height * img.frameCount * bpp);
                if (img.indexed) {
                    for (uint8_t v : img.pixels) EXPECT_LT(v, img.PaletteCount());
                }
            }
        }
    }
    DecodedImage img;
    // Null with length 0 must be refused without being read.
    EXPECT_EQ(plat::DecodeImage(nullptr, 0, ImageFormat::Png, img), ImageStatus::Corrupt);
}

TEST(ImagesFormats, HugeDeclaredSizeIsRefused) {
    Bytes wbmp = {0, 0};
    // Each number is in 7-bit groups with the high bit set on all but the last: 84 80 00 is 4 *
    // 128 * 128 = 65536.
    wbmp.insert(wbmp.end(), {0x84, 0x80, 0x00, 0x84, 0x80, 0x00});  // 65536 x 65536
    DecodedImage img;
    EXPECT_EQ(plat::DecodeImage(wbmp.data(), wbmp.size(), ImageFormat::Wbmp, img), ImageStatus::Corrupt);
    // A 1-pixel-wide PCX whose scanlines claim 65535 bytes in four planes, 60000 rows high.
    Bytes pcx = MakePcx8();
    pcx[3] = 8;
    pcx[65] = 4;
    pcx[8] = 0;
    // The last row is 0xEA5F = 59999, so there are 60000 rows. At 4 * 65535 bytes each, the
    // scanlines would come to more than 15 GB.
    pcx[10] = 0x5F;
    pcx[11] = 0xEA;
    pcx[66] = 0xFF;
    pcx[67] = 0xFF;
    EXPECT_EQ(plat::DecodeImage(pcx.data(), pcx.size(), ImageFormat::Pcx, img), ImageStatus::Corrupt);
}

// ---- hostile headers, cut files and the memory budget ----

// Decodes while watching what operator new holds; answers the peak live bytes.
size_t PeakBytesOfDecode(const Bytes& data, ImageFormat format, ImageStatus& status, DecodedImage& img) {
    // Starting from a new watch clears the peak of the previous decode. The picture's own buffers
    // count too, because they are allocated while the watch runs. It is switched off before
    // returning, so the checks made by the tests are not measured.
    t_watch = AllocationWatch{};
    t_watch.active = true;
    status = plat::DecodeImage(data.data(), data.size(), format, img);
    t_watch.active = false;
    return t_watch.peak;
}

TEST(ImagesHostile, HeadersClaimingMoreThanTheDataHoldsAllocateNothingLarge) {
    const std::vector<NamedInput> cases = HostileHeaders();
    for (const NamedInput& c : cases) {
        SCOPED_TRACE(c.name);
        ImageStatus status;
        DecodedImage img;
        const size_t peak = PeakBytesOfDecode(c.data, c.format, status, img);
        EXPECT_EQ(status, ImageStatus::Corrupt);
        // The smallest picture claimed has 4096 x 4096 pixels, or 16 MiB even at one byte each, so
        // a peak under 1 MiB shows that no room was made for it.
        EXPECT_LT(peak, size_t{1} << 20);
    }
}

// Decodes that succeed stay within a small multiple of the picture they give.
TEST(ImagesHostile, DecodingStaysWithinABudgetOfTheOutput) {
    std::vector<GifFrameSpec> many;
    for (int i = 0; i < 300; ++i)  // small frames on a small screen, each with its own table
        many.push_back({i % 4,
                        0,
                        1,
                        1,
                        {static_cast<uint8_t>(i % 2)},
                        1,
                        -1,
                        DISPOSE_DO_NOT,
                        Bytes{static_cast<uint8_t>(i % 3), 2, 3, 4, 5, 6}});
    Bytes tga = TgaHeader(10, 512, 256, 32);
    // 512 * 256 / 128 = 1024 packets of 128 pixels each fill the picture exactly.
    for (int i = 0; i < 512 * 256 / 128; ++i) tga.insert(tga.end(), {0xFF, 1, 2, 3, 4});
    Bytes bgra(300 * 200 * 4, 77);
    Bytes jpeg;
    ASSERT_TRUE(plat::EncodeJpeg(bgra.data(), 300, 200, 300 * 4, 80, jpeg));
    struct Case {
        const char* name;
        ImageFormat format;
        Bytes data;
    };
    const std::vector<Case> cases = {
        {"gif of many frames", ImageFormat::Gif, MakeGif(4, 1, kGifColours, many)},
        {"tga run-length", ImageFormat::Tga, tga},
        {"bmp", ImageFormat::Bmp, MakeBmp(64, 2, 24, {}, {Bytes(192, 1), Bytes(192, 2)})},
        {"jpeg", ImageFormat::Jpeg, jpeg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageStatus status;
        DecodedImage img;
        const size_t peak = PeakBytesOfDecode(c.data, c.format, status, img);
        ASSERT_EQ(status, ImageStatus::Ok);
        const size_t output = img.pixels.size() + img.alpha.size() + img.palette.size();
        // The fixed 64 KiB covers working memory that does not grow with the picture and matters
        // most for tiny outputs. For the JPEG, 300 * 200 * 4 = 240000 bytes of output allow a peak
        // of 785536.
        EXPECT_LE(peak, 3 * output + (64u << 10)) << "output " << output;
    }
}

// Memory running out while a picture is decoded answers "corrupt" instead of ending the process.
TEST(ImagesHostile, RunningOutOfMemoryIsCorrupt) {
    const Bytes bmp = MakeBmp(256, 2, 24, {}, {Bytes(768, 1), Bytes(768, 2)});
    const Bytes tga = [] {
        Bytes t = TgaHeader(2, 256, 4, 24);
        t.resize(t.size() + 256 * 4 * 3, 9);
        return t;
    }();
    for (const auto& [format, data] : {std::pair{ImageFormat::Bmp, bmp}, std::pair{ImageFormat::Tga, tga}}) {
        DecodedImage img;
        std::string error;
        t_watch = AllocationWatch{};
        // The decoded pictures need 256 * 2 * 4 = 2048 and 256 * 4 * 4 = 4096 bytes, so their
        // pixel buffers are refused, while small requests such as the error text still succeed.
        t_watch.refuseAbove = 1024;
        t_watch.active = true;
        const ImageStatus status = plat::DecodeImage(data.data(), data.size(), format, img, &error);
        t_watch.active = false;
        EXPECT_EQ(status, ImageStatus::Corrupt);
        EXPECT_NE(error.find("memory"), std::string::npos) << error;
        EXPECT_TRUE(img.pixels.empty());
        // With the watch off, the same bytes decode into the same object: the failure came from
        // memory alone, and a failed decode leaves the picture usable.
        EXPECT_EQ(plat::DecodeImage(data.data(), data.size(), format, img), ImageStatus::Ok);
    }
}

// ---- JPEG: cut and progressive files ----

// libjpeg pads a cut file and only warns: such a picture is refused, not shown half decoded.
TEST(ImagesJpeg, CutFilesAreRefused) {
    for (const bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        const Bytes jpeg = MakeJpeg(256, 256, progressive);
        EXPECT_EQ(MustDecode(jpeg, ImageFormat::Jpeg).width, 256u);
        // Two bytes less removes just the end marker, so all the image data is present and the
        // file still has to be refused. The 4096 only works as a cut while the encoded picture is
        // longer than that.
        for (const size_t keep : {jpeg.size() / 2, jpeg.size() - 2, size_t{4096}}) {
            SCOPED_TRACE(keep);
            DecodedImage img;
            std::string error;
            EXPECT_EQ(plat::DecodeImage(jpeg.data(), keep, ImageFormat::Jpeg, img, &error), ImageStatus::Corrupt);
            EXPECT_TRUE(img.pixels.empty());
            EXPECT_FALSE(error.empty());
        }
    }
}

// The first 4 KiB of a large progressive picture cannot hold it: refused before libjpeg makes
// room for its coefficients (an 8192 x 8192 one decoded to a whole padded picture in 454 MiB;
// that size is now beyond the largest picture accepted).
TEST(ImagesJpeg, StartOfALargeProgressiveFileIsRefusedEarly) {
    struct Case {
        uint8_t sideHigh;
        const char* reason;
    };
    // The value is the high byte of both sides and the low byte is 0, so 0x10 gives 4096 and 0x20
    // gives 8192. The first is an acceptable size without enough data, the second is refused for
    // its size, and the error text must tell them apart.
    for (const Case c : {Case{0x10, "too short"}, Case{0x20, "too large"}}) {  // 4096, 8192
        SCOPED_TRACE(c.reason);
        Bytes jpeg = MakeJpeg(64, 64, true);
        // The SOF2 marker's height and width fields.
        const uint8_t sof2[2] = {0xFF, 0xC2};
        const auto at = std::search(jpeg.begin(), jpeg.end(), sof2, sof2 + 2) - jpeg.begin();
        ASSERT_LT(static_cast<size_t>(at) + 9, jpeg.size());
        // After the two marker bytes come two of length and one of precision, so the height starts
        // at 5 and the width at 7, both with the high byte first.
        jpeg[at + 5] = c.sideHigh;
        jpeg[at + 6] = 0x00;
        jpeg[at + 7] = c.sideHigh;
        jpeg[at + 8] = 0x00;
        jpeg.resize(std::min<size_t>(jpeg.size(), 4096));
        ImageStatus status;
        DecodedImage img;
        const size_t peak = PeakBytesOfDecode(jpeg, ImageFormat::Jpeg, status, img);
        EXPECT_EQ(status, ImageStatus::Corrupt);
        EXPECT_LT(peak, size_t{1} << 20);
        std::string error;
        // Decoded a second time because PeakBytesOfDecode does not pass on the error text.
        plat::DecodeImage(jpeg.data(), jpeg.size(), ImageFormat::Jpeg, img, &error);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// ---- PNG: cut files ----

TEST(ImagesPng, CutFilesAreRefused) {
    Bytes rgba(64 * 64 * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(i * 13);
    const Bytes png = MakePng(64, 64, PNG_COLOR_TYPE_RGBA, rgba);
    EXPECT_EQ(MustDecode(png, ImageFormat::Png).height, 64u);
    // The closing IEND chunk is 12 bytes: length, type and checksum without data. Cutting 20 also
    // takes the checksum and last four data bytes of the chunk before it.
    for (const size_t cut : {size_t{12}, size_t{20}, png.size() / 2}) {  // IEND, the last IDAT's end, the middle
        SCOPED_TRACE(cut);
        DecodedImage img;
        EXPECT_EQ(plat::DecodeImage(png.data(), png.size() - cut, ImageFormat::Png, img), ImageStatus::Corrupt);
        EXPECT_TRUE(img.pixels.empty());
    }
}

}  // namespace
