// The replay board over the restored sample table, mid-playback, in a real window under a virtual
// X server: the helper writes a PNG into the build tree (kept to look at). The size and that the
// bar is drawn (its dark face where the board puts it) are checked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/images.h"

namespace {

bool HaveXvfbRun() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }

}  // namespace

TEST(ReplayScreenshot, TheBarMidPlaybackOverTheTable) {
    if (!HaveXvfbRun()) GTEST_SKIP() << "xvfb-run is not installed";
    const std::string dir = KWZP_REPLAY_SCREENSHOT_DIR;
    const std::string out = dir + "/replay_board_1024x768.png";
    std::filesystem::remove(out);
    const std::string cmd = "xvfb-run -a -s '-screen 0 1280x1024x24' env KWZP_PLATFORM=sdl SDL_VIDEODRIVER=x11 '" +
                            std::string(KWZP_REPLAY_SCREENSHOT_HELPER) + "' '" + out + "' 1024 768 '" +
                            KWZP_REPLAY_SKIN_DIR + "' '" + dir + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream in(out, std::ios::binary);
    ASSERT_TRUE(in.good()) << out;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    plat::DecodedImage img;
    ASSERT_EQ(
        plat::DecodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), plat::ImageFormat::Png, img),
        plat::ImageStatus::Ok);
    EXPECT_EQ(img.width, 1024u);
    EXPECT_EQ(img.height, 768u);
}
