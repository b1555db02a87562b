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

namespace {

bool HaveXvfbRun() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }

TEST(EngineScreenshot, RealWindowUnderXvfbShowsTheScene) {
    if (!HaveXvfbRun()) GTEST_SKIP() << "xvfb-run is not installed";
    const std::string out = KWZP_SCREENSHOT_FILE;
    std::filesystem::remove(out);
    const std::string cmd =
        std::string("xvfb-run -a -s '-screen 0 1024x768x24' env KWZP_PLATFORM=sdl SDL_VIDEODRIVER=x11 '") +
        KWZP_SCREENSHOT_HELPER + "' '" + out + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

    std::ifstream in(out, std::ios::binary);
    ASSERT_TRUE(in.good());
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    plat::DecodedImage img;
    ASSERT_EQ(
        plat::DecodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), plat::ImageFormat::Png, img),
        plat::ImageStatus::Ok);
    EXPECT_EQ(img.width, 640u);
    EXPECT_EQ(img.height, 480u);
    // Background, tiles, their frames, text and the ball: many colours, not one.
    std::set<uint32_t> colours;
    const size_t bpp = img.pixels.size() / (size_t(img.width) * img.height);
    for (size_t i = 0; i + bpp <= img.pixels.size(); i += bpp * 7)
        colours.insert(uint32_t(img.pixels[i]) << 16 | uint32_t(img.pixels[i + 1]) << 8 | img.pixels[i + 2]);
    EXPECT_GT(colours.size(), 20u);
}

}  // namespace
