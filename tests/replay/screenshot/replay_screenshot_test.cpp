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
#include "support/screenshot_run.h"

TEST(ReplayScreenshot, TheBarMidPlaybackOverTheTable) {
    if (!shot::HaveXvfbRun()) GTEST_SKIP() << "xvfb-run is not installed";
    const std::string dir = KWZP_REPLAY_SCREENSHOT_DIR;
    const std::string out = dir + "/replay_board_1024x768.png";
    EXPECT_TRUE(shot::Shoot("1280x1024", KWZP_REPLAY_SCREENSHOT_HELPER, {out, "1024", "768", KWZP_REPLAY_SKIN_DIR, dir},
                            out, 1024, 768));
}

// A match round played to its end: the result window comes up where it leaves the bar's controls
// free (the helper fails when the two overlap).
TEST(ReplayScreenshot, TheRoundsEndLeavesTheBarUsable) {
    if (!shot::HaveXvfbRun()) GTEST_SKIP() << "xvfb-run is not installed";
    const std::string dir = KWZP_REPLAY_SCREENSHOT_DIR;
    const std::string out = dir + "/replay_end_800x600.png";
    EXPECT_TRUE(shot::Shoot("1280x1024", KWZP_REPLAY_SCREENSHOT_HELPER,
                            {out, "800", "600", KWZP_REPLAY_SKIN_DIR, dir, KWZP_REPLAY_MATCH_FILE}, out, 800, 600));
}
