/*
 * Replays the stored fuzz inputs through the fuzz entry as an ordinary test. Each file is decoded
 * twice: once by the libFuzzer function, which aborts the process on a broken layout, and once by
 * FuzzDecodeImage to get the picture. The file name decides what is expected: good pictures are
 * compared with a table, the others must be refused with the right status. JPEG pixels are set
 * aside during the walk and compared at the end.
 */
#include "tests/platform/fuzz/image_fuzz.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/corpus.h"

// The fuzz header does not declare this entry, so it is declared here; extern "C" must match the
// definition or the link fails.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

uint64_t Fnv1a(const std::vector<uint8_t>& bytes) {
    uint64_t h = 0xcbf29ce484222325ull;
    // Multiplication wraps modulo 2^64 by design. Only pixel bytes go in, so a PNG and a BMP with
    // the same indices share a hash whatever their palettes hold.
    for (uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
    return h;
}

struct Picture {
    uint32_t width, height, frames;
    bool indexed;
    uint64_t pixelHash;  // FNV-1a of the decoded pixels
};

// Each stored picture gives what it holds (size, frames, layout and pixels), and each broken or
// hostile file is refused whole.
TEST(ImageFuzzCorpus, EveryStoredInputGivesWhatItHolds) {
    // Pixel hashes of pictures whose pixels the fixtures set exactly; JPEG pixels depend on the
    // library's rounding, so those two are only compared with each other.
    static const std::map<std::string, Picture> known = {
        {"good-png-rgba", {8, 4, 1, false, 0x38f05348b0016025ull}},
        {"good-png-palette", {3, 2, 1, true, 0x9c971dbf09b56e37ull}},
        {"good-gif-animation", {4, 2, 3, true, 0x98c258a3ba1e2cb6ull}},
        {"good-jpeg-baseline", {24, 16, 1, false, 0}},
        {"good-jpeg-progressive", {24, 16, 1, false, 0}},
        {"good-bmp-8bit", {3, 2, 1, true, 0x9c971dbf09b56e37ull}},
        {"good-bmp-24bit", {2, 2, 1, false, 0x45e939e774115981ull}},
        {"good-ico", {2, 2, 1, false, 0xfd27ce11e52ba51bull}},
        {"good-tga-rle", {3, 1, 1, false, 0x82754dc924e13fb5ull}},
        {"good-pcx", {3, 2, 1, true, 0x88bfd29534c17d2dull}},
        {"good-wbmp", {10, 2, 1, true, 0xab9ecf43df4dd3c2ull}},
    };
    std::map<std::string, std::vector<uint8_t>> jpegPixels;
    int good = 0;
    corpus::ForEachInput(std::filesystem::path(KWZP_TEST_DATA_DIR) / "platform/images",
                         [&good, &jpegPixels](const std::string& name, const std::vector<uint8_t>& bytes) {
                             EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
                             plat::DecodedImage img;
                             const plat::ImageStatus status = FuzzDecodeImage(bytes.data(), bytes.size(), img);
                             if (name.rfind("good-", 0) == 0) {
                                 ++good;
                                 // A failed ASSERT leaves only this callback, so the remaining
                                 // files are still visited.
                                 ASSERT_EQ(status, plat::ImageStatus::Ok);
                                 const auto it = known.find(name);
                                 ASSERT_NE(it, known.end());
                                 EXPECT_EQ(img.width, it->second.width);
                                 EXPECT_EQ(img.height, it->second.height);
                                 EXPECT_EQ(img.frameCount, it->second.frames);
                                 EXPECT_EQ(img.indexed, it->second.indexed);
                                 // A zero in the table means that no hash is known, and the pixels
                                 // are kept for the comparison after the walk.
                                 if (it->second.pixelHash)
                                     EXPECT_EQ(Fnv1a(img.pixels), it->second.pixelHash);
                                 else
                                     jpegPixels[name] = img.pixels;
                             } else {
                                 EXPECT_EQ(status, name.rfind("unsupported-", 0) == 0 ? plat::ImageStatus::Unsupported
                                                                                      : plat::ImageStatus::Corrupt);
                                 EXPECT_TRUE(img.pixels.empty());
                             }
                         });
    // Catches a good picture missing from the directory, which the walk alone would not notice.
    EXPECT_EQ(good, int(known.size()));
    // Needed before the lookups below: operator[] makes an empty entry for a missing name, and two
    // empty entries would compare equal.
    ASSERT_EQ(jpegPixels.size(), 2u);
    EXPECT_EQ(jpegPixels["good-jpeg-baseline"], jpegPixels["good-jpeg-progressive"]);
}

}  // namespace
