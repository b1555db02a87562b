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
#include "support/screenshot_run.h"

namespace {

TEST(PanelsScreenshot, UserListCardAndScorePage) {
    if (!shot::HaveXvfbRun()) GTEST_SKIP() << "xvfb-run is not installed";
    for (const char* kind : {"userlist", "card", "scores"}) {
        SCOPED_TRACE(kind);
        const std::string out = std::string(KWZP_PANELS_SHOT_DIR) + "/panels_" + kind + ".png";
        EXPECT_TRUE(shot::Shoot("1024x768", KWZP_PANELS_HELPER, {kind, out, KWZP_PANELS_SKIN_DIR, KWZP_PANELS_HALL_DIR},
                                out, 800, 600));
    }
}

}  // namespace
