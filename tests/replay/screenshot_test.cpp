// Screen captures: the bitmap's conversion to RGB at 16 and 32 bits, the JPEG written top row
// first and read back through libjpeg, and the failures that write nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include <jpeglib.h>

#include "platform/screenshot.h"
#include "support/temp_home.h"

namespace {

// Feeds hand-made bitmaps to the capture code through a callback in place of a real screen, then
// checks the pixels or files that come out. TwoBands gives an image whose top and bottom differ,
// so a flipped picture or swapped red and blue shows once ReadJpeg has decoded the written file.
// The 16-bit levels are compared straight after conversion, with no lossy JPEG step between.
struct Decoded {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// A file that can't be opened gives width and height 0, which the callers' size assertions catch.
// On corrupt data libjpeg's standard error handler exits the process instead of returning.
Decoded ReadJpeg(const std::filesystem::path& path) {
    Decoded d;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return d;
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    // Has to stand between reading the header, which sets the default output colour space, and
    // starting decompression, which uses it.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    d.width = int(cinfo.output_width);
    d.height = int(cinfo.output_height);
    d.rgb.resize(size_t(d.width) * d.height * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = d.rgb.data() + size_t(cinfo.output_scanline) * d.width * 3;
        // Advances output_scanline, which ends the loop and picks the next row's address.
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(f);
    return d;
}

// A 32-bit bitmap, rows bottom-up: the top half red, the bottom half blue.
ScreenImage TwoBands(int w, int h) {
    ScreenImage s;
    s.width = w;
    s.height = h;
    s.depth = 32;
    s.stride = w * 4;
    s.bits.resize(size_t(s.stride) * h);
    for (int row = 0; row < h; ++row) {
        // With h = 48, rows 24 to 47 in memory are red and form the upper half of the picture.
        const bool top = row >= h / 2;  // bottom-up: the last rows are the top of the screen
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &s.bits[size_t(row) * s.stride + size_t(x) * 4];
            p[0] = top ? 0 : 255;  // blue
            p[1] = 0;
            p[2] = top ? 255 : 0;  // red
            p[3] = 255;
        }
    }
    return s;
}

class ScreenshotTest : public testutil::TempHomeTest {};

TEST_F(ScreenshotTest, WrittenTopRowFirstAndReadBack) {
    const std::string path = (Home().string() + "/") + "shot.jpg";
    const ScreenshotResult r = CaptureScreenToJpeg(path, 75, [](ScreenImage* out) {
        *out = TwoBands(64, 48);
        return true;
    });
    ASSERT_TRUE(r.written) << r.error;
    const Decoded d = ReadJpeg(Home() / "shot.jpg");
    ASSERT_EQ(d.width, 64);
    ASSERT_EQ(d.height, 48);
    // Pixel (32, 2), and below it (32, 45): both lie well away from the colour border at row 24,
    // where JPEG compression blurs. The loose bounds allow for its losses.
    const uint8_t* top = &d.rgb[(2 * 64 + 32) * 3];
    const uint8_t* bottom = &d.rgb[(45 * 64 + 32) * 3];
    EXPECT_GT(top[0], 200);
    EXPECT_LT(top[2], 60);
    EXPECT_LT(bottom[0], 60);
    EXPECT_GT(bottom[2], 200);
}

// Five bits per channel, red highest. The expected values follow (level + 1) * 8 with 0 kept at 0
// and the top capped: 1 gives 16, 30 gives 248, 31 gives 255.
TEST_F(ScreenshotTest, SixteenBitLevels) {
    struct Case {
        uint16_t pixel;
        uint8_t r, g, b;
    } cases[] = {
        {0x7FFF, 255, 255, 255}, {0x0000, 0, 0, 0},   {0x0421, 16, 16, 16},
        {0x7C00, 255, 0, 0},     {0x03E0, 0, 255, 0}, {0x001E, 0, 0, 248},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixel);
        ScreenImage s;
        s.width = 1;
        s.height = 1;
        s.depth = 16;
        // Low byte first: 0x7C00 is stored as 00 7C.
        s.bits = {uint8_t(c.pixel & 0xFF), uint8_t(c.pixel >> 8)};
        std::vector<uint8_t> rgb;
        std::string error;
        ASSERT_TRUE(ConvertScreenToRgb(s, &rgb, &error)) << error;
        EXPECT_EQ(rgb, (std::vector<uint8_t>{c.r, c.g, c.b}));
    }
}

// Each case has one thing wrong. For 4x4 pixels, 48 and 16 bytes are the full size at 24 and 8
// bits, so the depth alone is refused; 10 bytes fall short of the 64 needed at 32 bits.
TEST_F(ScreenshotTest, RefusalsWriteNothing) {
    struct Case {
        const char* name;
        int depth;
        size_t bytes;
        bool source;
    } cases[] = {
        {"24 bits", 24, 48, true},
        {"8 bits", 8, 16, true},
        {"short bits", 32, 10, true},
        {"no screen", 32, 64, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (Home().string() + "/") + "x.jpg";
        const ScreenshotResult r = CaptureScreenToJpeg(path, 75, [&](ScreenImage* out) {
            out->width = 4;
            out->height = 4;
            out->depth = c.depth;
            out->bits.assign(c.bytes, 0);
            return c.source;
        });
        EXPECT_FALSE(r.written);
        EXPECT_FALSE(r.error.empty());
        EXPECT_FALSE(std::filesystem::exists(Home() / "x.jpg"));
    }
    const std::vector<uint8_t> rgb(12, 0);
    std::string error;
    EXPECT_EQ(WriteRgbJpeg((Home().string() + "/") + "missing/folder/y.jpg", rgb.data(), 2, 2, 75, &error), 0);
    EXPECT_NE(error.find("Can't open"), std::string::npos);
    // Null pixels must leave no file behind, even though this folder exists and could be written
    // to.
    EXPECT_EQ(WriteRgbJpeg((Home().string() + "/") + "z.jpg", nullptr, 2, 2, 75, &error), 0);
    EXPECT_FALSE(std::filesystem::exists(Home() / "z.jpg"));
}

}  // namespace
