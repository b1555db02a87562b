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

namespace {

bool HaveXvfbRun() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }

TEST(SafeBoxScreenshot, SafeBoxDepositDropDownAndKeypad) {
    if (!HaveXvfbRun()) GTEST_SKIP() << "xvfb-run is not installed";
    for (const char* kind : {"box", "deposit", "keypad"}) {
        SCOPED_TRACE(kind);
        const std::string out = std::string(KWZP_SAFEBOX_SHOT_DIR) + "/safebox_" + kind + ".png";
        std::filesystem::remove(out);
        std::string cmd = "xvfb-run -a -s '-screen 0 1024x768x24' env KWZP_PLATFORM=sdl SDL_VIDEODRIVER=x11 '";
        cmd += KWZP_SAFEBOX_HELPER;
        cmd += "' ";
        cmd += kind;
        cmd += " 800 600 '";
        cmd += out;
        cmd += "' '";
        cmd += KWZP_SAFEBOX_SKIN_DIR;
        cmd += "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        std::ifstream in(out, std::ios::binary);
        ASSERT_TRUE(in.good());
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        plat::DecodedImage img;
        ASSERT_EQ(plat::DecodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                    plat::ImageFormat::Png, img),
                  plat::ImageStatus::Ok);
        EXPECT_EQ(img.width, 800u);
        EXPECT_EQ(img.height, 600u);
        // The corner shows the table colour; the middle does not.
        const size_t bpp = img.pixels.size() / (size_t(img.width) * img.height);
        const uint8_t* corner = &img.pixels[(5 * size_t(img.width) + 5) * bpp];
        const uint8_t* middle = &img.pixels[(300 * size_t(img.width) + 400) * bpp];
        EXPECT_NEAR(corner[1], 0x6E, 8);
        EXPECT_FALSE(middle[0] == corner[0] && middle[1] == corner[1] && middle[2] == corner[2]);
    }
}

}  // namespace
