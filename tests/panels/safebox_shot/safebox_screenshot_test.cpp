// The safe box window, the deposit dialog with its drop-down open and the keypad under a virtual X
// server, written as PNG files into the build tree (kept to be looked at). Checked here: the size,
// and that a dialog covers the middle of the table colour.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/images.h"
#include "support/screenshot_run.h"

namespace {

TEST(SafeBoxScreenshot, SafeBoxDepositDropDownAndKeypad) {
    if (!shot::HaveXvfbRun()) GTEST_SKIP() << "xvfb-run is not installed";
    for (const char* kind : {"box", "deposit", "keypad", "menu", "menu_locked"}) {
        SCOPED_TRACE(kind);
        const std::string out = std::string(KWZP_SAFEBOX_SHOT_DIR) + "/safebox_" + kind + ".png";
        plat::DecodedImage img;
        ASSERT_TRUE(shot::Shoot("1024x768", KWZP_SAFEBOX_HELPER, {kind, "800", "600", out, KWZP_SAFEBOX_SKIN_DIR}, out,
                                800, 600, &img));
        // The corner shows the table colour; the middle does not.
        const size_t bpp = img.pixels.size() / (size_t(img.width) * img.height);
        const uint8_t* corner = &img.pixels[(5 * size_t(img.width) + 5) * bpp];
        const uint8_t* middle = &img.pixels[(300 * size_t(img.width) + 400) * bpp];
        EXPECT_NEAR(corner[1], 0x6E, 8);
        if (std::string(kind).rfind("menu", 0) == 0) {
            // The menu opens at the bottom right, 50 pixels from the right edge.
            int covered = 0;
            for (int y = 300; y < 600; ++y)
                for (int x = 640; x < 750; ++x) {
                    const uint8_t* p = &img.pixels[(size_t(y) * img.width + x) * bpp];
                    covered += !(p[0] == corner[0] && p[1] == corner[1] && p[2] == corner[2]);
                }
            EXPECT_GT(covered, 100 * 120);
            continue;
        }
        EXPECT_FALSE(middle[0] == corner[0] && middle[1] == corner[1] && middle[2] == corner[2]);
    }
}

}  // namespace
