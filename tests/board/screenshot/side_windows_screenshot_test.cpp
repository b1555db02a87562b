// The lottery window (ready, and with the phone prize and a typed number) and the mobile-app QR
// board with a QR picture, in a real window under a virtual X server; the helper writes PNGs into
// the build tree to look at. Checked here: the size, and that the window's area is not blank.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "platform/images.h"
#include "support/screenshot_run.h"

namespace {

// Colours sampled in the rectangle [x0, x1) x [y0, y1) of the picture.
size_t ColoursIn(const plat::DecodedImage& img, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    std::set<uint32_t> colours;
    const size_t bpp = img.pixels.size() / (size_t(img.width) * img.height);
    for (uint32_t y = y0; y < y1 && y < img.height; y += 3)
        for (uint32_t x = x0; x < x1 && x < img.width; x += 3) {
            const size_t i = (size_t(y) * img.width + x) * bpp;
            colours.insert(uint32_t(img.pixels[i]) << 16 | uint32_t(img.pixels[i + 1]) << 8 | img.pixels[i + 2]);
        }
    return colours.size();
}

plat::DecodedImage ShootSideWindows(int w, int h, const std::string& mode) {
    const std::string out = std::string(KWZP_BOARD_SCREENSHOT_DIR) + "/board_" + mode + "_" + std::to_string(w) + "x" +
                            std::to_string(h) + ".png";
    plat::DecodedImage img;
    EXPECT_TRUE(shot::Shoot("1920x1080", KWZP_BOARD_SCREENSHOT_HELPER,
                            {out, std::to_string(w), std::to_string(h), KWZP_BOARD_SKIN_DIR, mode}, out, w, h, &img));
    return img;
}

TEST(SideWindowsScreenshot, LotteryWindowReadyAndWithThePhonePrize) {
    if (!shot::HaveXvfbRun()) GTEST_SKIP() << "xvfb-run is not installed";
    for (const char* mode : {"lottery", "lottery_phone", "lottery_silver"}) {
        SCOPED_TRACE(mode);
        const plat::DecodedImage img = ShootSideWindows(1024, 768, mode);
        ASSERT_EQ(img.width, 1024u);
        ASSERT_EQ(img.height, 768u);
        // The window sits in the middle, 40 pixels low.
        EXPECT_GT(ColoursIn(img, 312, 222, 712, 626), 4u);
    }
}

TEST(SideWindowsScreenshot, QrBoard) {
    if (!shot::HaveXvfbRun()) GTEST_SKIP() << "xvfb-run is not installed";
    const plat::DecodedImage img = ShootSideWindows(1024, 768, "qr");
    ASSERT_EQ(img.width, 1024u);
    // The QR board hangs from the top-right corner.
    EXPECT_GT(ColoursIn(img, 700, 60, 1024, 300), 2u);
}

}  // namespace
