// The contact sheet: every picture of the skin on PNG pages in the build tree, made by the
// helper under a virtual X server as the other picture checks are, to be looked at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include "platform/images.h"

namespace {

TEST(SkinContactSheet, EveryPictureIsLaidOutOnPngPages) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    const std::string out = KWZP_CONTACT_SHEET_DIR;
    std::filesystem::remove_all(out);
    const std::string cmd = std::string("xvfb-run -a '") + KWZP_CONTACT_SHEET_HELPER + "' '" + KWZP_SKIN_APP_DIR +
                            "' '" + out + "' >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    int pages = 0;
    for (const auto& entry : std::filesystem::directory_iterator(out)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        plat::DecodedImage img;
        ASSERT_EQ(plat::DecodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                    plat::ImageFormat::Png, img),
                  plat::ImageStatus::Ok)
            << entry.path();
        EXPECT_EQ(img.width, 1280u);
        ++pages;
    }
    EXPECT_GE(pages, 2);
}

}  // namespace
