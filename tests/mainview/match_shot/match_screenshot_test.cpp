// The match screens in the game window under a virtual X server, with the generated skin: the
// waiting board with its countdown and fee, the running match's list of several players, the
// result dialog and the docked player card, written as PNG files into the build tree to be
// looked at. Checked here: each file is a whole window of its size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/images.h"

namespace {

bool HaveXvfbRun() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }

TEST(MatchScreenshot, WaitingListResultAndCard) {
    if (!HaveXvfbRun()) GTEST_SKIP() << "xvfb-run is not installed";
    const char* const kinds[] = {"wait", "list", "result", "card"};
    for (const char* kind : kinds) {
        const std::string out = std::string(KWZP_MATCH_SHOT_DIR) + "/match_" + kind + ".png";
        SCOPED_TRACE(out);
        std::filesystem::remove(out);
        std::string cmd = "xvfb-run -a -s '-screen 0 1280x800x24' env KWZP_PLATFORM=sdl SDL_VIDEODRIVER=x11 '";
        cmd += KWZP_MATCH_HELPER;
        cmd += "' ";
        cmd += kind;
        cmd += " 1024 768 '";
        cmd += out;
        cmd += "' '";
        cmd += KWZP_MATCH_SKIN_DIR;
        cmd += "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        std::ifstream in(out, std::ios::binary);
        ASSERT_TRUE(in.good());
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        plat::DecodedImage img;
        ASSERT_EQ(plat::DecodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                    plat::ImageFormat::Png, img),
                  plat::ImageStatus::Ok);
        EXPECT_EQ(img.width, 1024u);
        EXPECT_EQ(img.height, 768u);
    }
}

}  // namespace
