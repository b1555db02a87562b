// The side panel under a virtual X server: the chat pane with the program's lines, players' lines
// with markup shown as text and faces, the face page open, and a chat that scrolls, written as PNG
// files into the build tree (kept to be looked at). Checked here: the size of each picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/images.h"
#include "support/screenshot_run.h"

namespace {

TEST(SidePanelScreenshot, ChatPaneAndFacePage) {
    if (!shot::HaveXvfbRun()) GTEST_SKIP() << "xvfb-run is not installed";
    const struct {
        const char* kind;
        const char* file;
    } shots[] = {{"chat", "side_panel_chat.png"},
                 {"faces", "side_panel_faces.png"},
                 {"overflow", "side_panel_chat_overflow.png"}};
    for (const auto& s : shots) {
        SCOPED_TRACE(s.file);
        const std::string out = std::string(KWZP_SIDE_PANEL_SHOT_DIR) + "/" + s.file;
        EXPECT_TRUE(shot::Shoot("1280x800", KWZP_SIDE_PANEL_HELPER,
                                {s.kind, "1024", "768", out, KWZP_SIDE_PANEL_SKIN_DIR}, out, 1024, 768));
    }
}

}  // namespace
