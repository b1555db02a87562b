// The table in the middle of a round with the marks of a ting declaration (the seat effect, the
// two ting marks, the dance badge) and with the own seat on auto-play beside a player gone
// offline, in a real window under a virtual X server with the generated skin; the PNGs stay in
// the build tree to be looked at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/images.h"

namespace {

// Runs the helper for a scene and checks that it wrote a picture of the window.
void Shoot(const std::string& scene, int w, int h) {
    const std::string out = std::string(KWZP_BOARD_SCREENSHOT_DIR) + "/board_" + scene + "_" + std::to_string(w) + "x" +
                            std::to_string(h) + ".png";
    std::filesystem::remove(out);
    const std::string cmd = "xvfb-run -a -s '-screen 0 1920x1080x24' env KWZP_PLATFORM=sdl SDL_VIDEODRIVER=x11 '" +
                            std::string(KWZP_BOARD_SCREENSHOT_HELPER) + "' '" + out + "' " + std::to_string(w) + " " +
                            std::to_string(h) + " '" + KWZP_BOARD_SKIN_DIR + "' " + scene;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream in(out, std::ios::binary);
    ASSERT_TRUE(in.good()) << out;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    plat::DecodedImage img;
    ASSERT_EQ(
        plat::DecodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), plat::ImageFormat::Png, img),
        plat::ImageStatus::Ok);
    EXPECT_EQ(img.width, static_cast<uint32_t>(w));
    EXPECT_EQ(img.height, static_cast<uint32_t>(h));
}

TEST(BoardScreenshot, TingDeclarationAndAutoPlayMarks) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    if (!std::filesystem::is_directory(KWZP_BOARD_SKIN_DIR))
        GTEST_SKIP() << "no generated skin at " << KWZP_BOARD_SKIN_DIR;
    Shoot("declare", 1024, 768);
    Shoot("autoplay", 1024, 768);
    Shoot("declare", 1920, 1080);
}

}  // namespace
