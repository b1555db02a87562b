// The match screens in the game window under a virtual X server, with the generated skin: the
// waiting board with its countdown and fee, the countdown on the sign-up's board, the running
// match's list of several players, the result dialog (alone and after the last round's result
// window) and the docked player card, written as PNG files into the build tree to be
// looked at. Checked here: each file is a whole window of its size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/images.h"
#include "support/screenshot_run.h"

namespace {

TEST(MatchScreenshot, WaitingSignUpListResultsAndCard) {
    if (!shot::HaveXvfbRun()) GTEST_SKIP() << "xvfb-run is not installed";
    const char* const kinds[] = {"wait", "signup", "list", "result", "result-exchange", "last-round", "card"};
    for (const char* kind : kinds) {
        const std::string out = std::string(KWZP_MATCH_SHOT_DIR) + "/match_" + kind + ".png";
        SCOPED_TRACE(out);
        EXPECT_TRUE(shot::Shoot("1280x800", KWZP_MATCH_HELPER, {kind, "1024", "768", out, KWZP_MATCH_SKIN_DIR}, out,
                                1024, 768));
    }
}

}  // namespace
