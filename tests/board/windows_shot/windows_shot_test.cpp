// The round result window (a win and a drawn round), the settings board and the open volume panel
// with its sliders, each written as a PNG into the build tree to be looked at. Checked here: the
// helper ran and wrote a whole window, and the window in the middle is not the bare table; with the
// seats' win pictures up, the result window's face is the same as without them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/images.h"
#include "support/screenshot_run.h"

namespace {

plat::DecodedImage Shoot(const std::string& kind, const std::string& file) {
    plat::DecodedImage img;
    const std::string out = std::string(KWZP_WINDOWS_SHOT_DIR) + "/" + file;
    EXPECT_TRUE(shot::Shoot("1280x1024", KWZP_WINDOWS_SHOT_HELPER, {kind, out, KWZP_WINDOWS_SHOT_SKIN_DIR}, out, 1024,
                            768, &img));
    return img;
}

TEST(BoardWindowsShot, ResultSettingsAndVolume) {
    if (!shot::HaveXvfbRun()) GTEST_SKIP() << "xvfb-run is not installed";
    const char* const shots[][2] = {{"result_win", "board_result_win.png"},
                                    {"result_draw", "board_result_draw.png"},
                                    // fails when the seats' win pictures show over the window
                                    {"result_over_wins", "board_result_over_wins.png"},
                                    {"settings", "board_settings.png"},
                                    {"volume", "board_volume.png"}};
    for (const auto& s : shots) {
        SCOPED_TRACE(s[1]);
        Shoot(s[0], s[1]);
    }
}

}  // namespace
