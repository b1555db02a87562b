// The side panel under a virtual X server: the chat pane with the program's lines, players' lines
// with markup shown as text and faces, and the face page open, written as PNG files into the build
// tree (kept to be looked at). Checked here: the size of each picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/images.h"

namespace {

bool HaveXvfbRun() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }

TEST(SidePanelScreenshot, ChatPaneAndFacePage) {
    if (!HaveXvfbRun()) GTEST_SKIP() << "xvfb-run is not installed";
    const struct {
        const char* kind;
        const char* file;
    } shots[] = {{"chat", "side_panel_chat.png"}, {"faces", "side_panel_faces.png"}};
    for (const auto& s : shots) {
        SCOPED_TRACE(s.file);
        const std::string out = std::string(KWZP_SIDE_PANEL_SHOT_DIR) + "/" + s.file;
        std::filesystem::remove(out);
        std::string cmd = "xvfb-run -a -s '-screen 0 1280x800x24' env KWZP_PLATFORM=sdl SDL_VIDEODRIVER=x11 '";
        cmd += KWZP_SIDE_PANEL_HELPER;
        cmd += "' ";
        cmd += s.kind;
        cmd += " 1024 768 '";
        cmd += out;
        cmd += "' '";
        cmd += KWZP_SIDE_PANEL_SKIN_DIR;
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
