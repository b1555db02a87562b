// The side-panel pieces under a virtual X server: the user list with a row's menu open, the player
// card and the advert bar's score page, written as PNG files into the build tree (kept to be looked
// at). Checked here: each file is a whole window picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/images.h"

namespace {

bool HaveXvfbRun() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }

TEST(PanelsScreenshot, UserListCardAndScorePage) {
    if (!HaveXvfbRun()) GTEST_SKIP() << "xvfb-run is not installed";
    for (const char* kind : {"userlist", "card", "scores"}) {
        SCOPED_TRACE(kind);
        std::string out = KWZP_PANELS_SHOT_DIR;
        out += "/panels_";
        out += kind;
        out += ".png";
        std::filesystem::remove(out);
        std::string cmd = "xvfb-run -a -s '-screen 0 1024x768x24' env KWZP_PLATFORM=sdl SDL_VIDEODRIVER=x11 '";
        cmd += KWZP_PANELS_HELPER;
        cmd += "' ";
        cmd += kind;
        cmd += " '";
        cmd += out;
        cmd += "' '";
        cmd += KWZP_PANELS_SKIN_DIR;
        cmd += "' '";
        cmd += KWZP_PANELS_HALL_DIR;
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
    }
}

}  // namespace
