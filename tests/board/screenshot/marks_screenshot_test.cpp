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
#include "support/screenshot_run.h"

namespace {

// Runs the helper for a scene and checks that it wrote a picture of the window.
void ShootMarks(const std::string& scene, int w, int h) {
    const std::string out = std::string(KWZP_BOARD_SCREENSHOT_DIR) + "/board_" + scene + "_" + std::to_string(w) + "x" +
                            std::to_string(h) + ".png";
    EXPECT_TRUE(shot::Shoot("1920x1080", KWZP_BOARD_SCREENSHOT_HELPER,
                            {out, std::to_string(w), std::to_string(h), KWZP_BOARD_SKIN_DIR, scene}, out, w, h));
}

TEST(BoardScreenshot, TingDeclarationAndAutoPlayMarks) {
    if (!shot::HaveXvfbRun()) GTEST_SKIP() << "xvfb-run is not installed";
    if (!std::filesystem::is_directory(KWZP_BOARD_SKIN_DIR))
        GTEST_SKIP() << "no generated skin at " << KWZP_BOARD_SKIN_DIR;
    ShootMarks("declare", 1024, 768);
    ShootMarks("autoplay", 1024, 768);
    ShootMarks("dance", 1024, 768);
    ShootMarks("declare", 1920, 1080);
}

}  // namespace
