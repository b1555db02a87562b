// The engine in a real window under a virtual X server: the screenshot helper draws a small
// scene and writes the window's pixels as a PNG into the build tree (kept as an artefact). The
// picture is not compared pixel for pixel; its size and that it is not blank are checked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "platform/files.h"
#include "platform/images.h"
#include "support/screenshot_run.h"

namespace {

TEST(EngineScreenshot, RealWindowUnderXvfbShowsTheScene) {
    if (!shot::HaveXvfbRun()) GTEST_SKIP() << "xvfb-run is not installed";
    const std::string out = KWZP_SCREENSHOT_FILE;
    plat::DecodedImage img;
    ASSERT_TRUE(shot::Shoot("1024x768", KWZP_SCREENSHOT_HELPER, {out}, out, 640, 480, &img));
    // Background, tiles, their frames, text and the ball: many colours, not one.
    std::set<uint32_t> colours;
    const size_t bpp = img.pixels.size() / (size_t(img.width) * img.height);
    for (size_t i = 0; i + bpp <= img.pixels.size(); i += bpp * 7)
        colours.insert(uint32_t(img.pixels[i]) << 16 | uint32_t(img.pixels[i + 1]) << 8 | img.pixels[i + 2]);
    EXPECT_GT(colours.size(), 20u);
}

}  // namespace
