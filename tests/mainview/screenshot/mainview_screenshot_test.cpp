// The game window under a virtual X server: the whole screen at two sizes, the exit board and the
// request boxes, written as PNG files into the build tree (kept to be looked at), with the generated
// skin and once without it. Checked here: the size, and that the frame's plain colour shows in the
// title bar when no skin is loaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/images.h"
#include "support/screenshot_run.h"

namespace {

struct Shot {
    const char* kind;
    int w, h;
    const char* file;
    bool skin;
};

TEST(MainViewScreenshot, WholeWindowBoardsAndBoxes) {
    if (!shot::HaveXvfbRun()) GTEST_SKIP() << "xvfb-run is not installed";
    const Shot shots[] = {{"screen", 1024, 768, "mainview_1024x768.png", true},
                          {"screen", 1920, 1080, "mainview_1920x1080.png", true},
                          {"exit", 1024, 768, "mainview_exit_board.png", true},
                          {"request", 1024, 768, "mainview_request_box.png", true},
                          {"restore", 1050, 600, "mainview_restored_1050x600.png", true},
                          {"screen", 1024, 768, "mainview_plain_1024x768.png", false}};
    for (const Shot& s : shots) {
        SCOPED_TRACE(s.file);
        const std::string out = std::string(KWZP_MAINVIEW_SHOT_DIR) + "/" + s.file;
        std::vector<std::string> args = {s.kind, std::to_string(s.w), std::to_string(s.h), out};
        if (s.skin) args.push_back(KWZP_MAINVIEW_SKIN_DIR);
        plat::DecodedImage img;
        ASSERT_TRUE(shot::Shoot("1920x1080", KWZP_MAINVIEW_HELPER, args, out, s.w, s.h, &img));
        if (s.skin) continue;
        // The title bar at (10, 3): the frame's plain green 0x4CB122 (green 0xB1 between 0x22 and 0x4C,
        // whichever channel order the decoder gives).
        const size_t bpp = img.pixels.size() / (size_t(img.width) * img.height);
        const uint8_t* p = &img.pixels[(3 * size_t(img.width) + 10) * bpp];
        EXPECT_NEAR(p[1], 0xB1, 8);
        EXPECT_NEAR(std::min(p[0], p[2]), 0x22, 8);
        EXPECT_NEAR(std::max(p[0], p[2]), 0x4C, 8);
    }
}

}  // namespace
