// The sample table in the middle of a round with the table's controls up (name boards, info and
// joker panels, clock, claim row, control panel) in a real window under a virtual X server, with
// the generated skin, at three window sizes; the PNGs stay in the build tree to be looked at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/images.h"
#include "support/screenshot_run.h"

namespace {

void ShootHud(int w, int h) {
    const std::string out =
        std::string(KWZP_BOARD_SCREENSHOT_DIR) + "/board_hud_" + std::to_string(w) + "x" + std::to_string(h) + ".png";
    EXPECT_TRUE(shot::Shoot("1920x1080", KWZP_BOARD_SCREENSHOT_HELPER,
                            {out, std::to_string(w), std::to_string(h), KWZP_BOARD_SKIN_DIR, "hud"}, out, w, h));
}

TEST(BoardScreenshot, TableMidRoundWithItsControls) {
    if (!shot::HaveXvfbRun()) GTEST_SKIP() << "xvfb-run is not installed";
    if (!std::filesystem::is_directory(KWZP_BOARD_SKIN_DIR))
        GTEST_SKIP() << "no generated skin at " << KWZP_BOARD_SKIN_DIR;
    ShootHud(1024, 768);
    ShootHud(1920, 1080);
    ShootHud(800, 600);
}

}  // namespace
