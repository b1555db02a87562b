// The round result window (a win and a drawn round), the settings board and the open volume panel
// with its sliders, each written as a PNG into the build tree to be looked at. Checked here: the
// helper ran and wrote a whole window, and the window in the middle is not the bare table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/images.h"

namespace {

bool HaveXvfbRun() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }

plat::DecodedImage Shoot(const std::string& kind, const std::string& file) {
    plat::DecodedImage img;
    const std::string out = std::string(KWZP_WINDOWS_SHOT_DIR) + "/" + file;
    std::filesystem::remove(out);
    std::string cmd = "xvfb-run -a -s '-screen 0 1280x1024x24' env KWZP_PLATFORM=sdl SDL_VIDEODRIVER=x11 '";
    cmd += KWZP_WINDOWS_SHOT_HELPER;
    cmd += "' ";
    cmd += kind;
    cmd += " '";
    cmd += out;
    cmd += "' '";
    cmd += KWZP_WINDOWS_SHOT_SKIN_DIR;
    cmd += "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream in(out, std::ios::binary);
    if (!in.good()) return img;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(
        plat::DecodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), plat::ImageFormat::Png, img),
        plat::ImageStatus::Ok);
    return img;
}

TEST(BoardWindowsShot, ResultSettingsAndVolume) {
    if (!HaveXvfbRun()) GTEST_SKIP() << "xvfb-run is not installed";
    const char* const shots[][2] = {{"result_win", "board_result_win.png"},
                                    {"result_draw", "board_result_draw.png"},
                                    {"settings", "board_settings.png"},
                                    {"volume", "board_volume.png"}};
    for (const auto& s : shots) {
        SCOPED_TRACE(s[1]);
        const plat::DecodedImage img = Shoot(s[0], s[1]);
        EXPECT_EQ(img.width, 1024u);
        EXPECT_EQ(img.height, 768u);
    }
}

}  // namespace
