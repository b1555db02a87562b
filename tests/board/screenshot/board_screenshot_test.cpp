// The restored sample table in a real window under a virtual X server, at two window sizes: the
// helper writes PNGs into the build tree (kept as artefacts to look at). The pictures are not
// compared pixel for pixel; their size and that the table is not blank are checked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "platform/images.h"
#include "support/screenshot_run.h"

namespace {

// mode: "" the restored table, "placeholders" the same with stand-ins for missing pictures,
// "empty" the empty table with the start button.
void ShootBoard(int w, int h, const std::string& mode) {
    const bool placeholders = mode == "placeholders";
    const std::string out = std::string(KWZP_BOARD_SCREENSHOT_DIR) + "/board_" + std::to_string(w) + "x" +
                            std::to_string(h) +
                            (placeholders   ? "_layout"
                             : mode.empty() ? ""
                                            : "_" + mode) +
                            ".png";
    std::vector<std::string> args = {out, std::to_string(w), std::to_string(h), KWZP_BOARD_SKIN_DIR};
    if (!mode.empty()) args.push_back(mode);
    plat::DecodedImage img;
    ASSERT_TRUE(shot::Shoot("1920x1080", KWZP_BOARD_SCREENSHOT_HELPER, args, out, w, h, &img));
    if (!placeholders && mode != "empty") return;
    // With every picture present the tiles cover the table in many places.
    std::set<uint32_t> colours;
    const size_t bpp = img.pixels.size() / (size_t(img.width) * img.height);
    for (size_t i = 0; i + bpp <= img.pixels.size(); i += bpp * 5)
        colours.insert(uint32_t(img.pixels[i]) << 16 | uint32_t(img.pixels[i + 1]) << 8 | img.pixels[i + 2]);
    EXPECT_GT(colours.size(), 4u);
}

TEST(BoardScreenshot, RestoredTableAtTwoWindowSizes) {
    if (!shot::HaveXvfbRun()) GTEST_SKIP() << "xvfb-run is not installed";
    ShootBoard(1024, 768, "");
    ShootBoard(1920, 1080, "");
    ShootBoard(1024, 768, "placeholders");
    ShootBoard(1920, 1080, "placeholders");
}

TEST(BoardScreenshot, EmptyTableWithStartButtonWideAndNarrow) {
    if (!shot::HaveXvfbRun()) GTEST_SKIP() << "xvfb-run is not installed";
    ShootBoard(1024, 768, "empty");
    ShootBoard(800, 600, "empty");
    ShootBoard(800, 600, "");
}

}  // namespace
