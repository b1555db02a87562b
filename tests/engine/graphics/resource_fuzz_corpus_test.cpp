#include "engine/graphics/ovr_pack.h"
#include "engine/graphics/pps_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/corpus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// A decoded Pps picture, copied out of its descriptor.
struct PpsContent {
    uint32_t decoded = 0;
    uint16_t width = 0, height = 0, frames = 0, paletteCount = 0;
    uint32_t flags = 0, colorKey = 0;
    std::vector<uint8_t> pixels, palette;
    std::vector<uint32_t> delays;
    bool operator==(const PpsContent&) const = default;
};

PpsContent DecodeStoredPps(const std::vector<uint8_t>& file) {
    PpsContent c;
    ImageDescriptor picture{};
    c.decoded = DecodePps(file.data() + 1, file.size() - 1, picture);
    if (!c.decoded) return c;
    c.width = picture.width;
    c.height = picture.height;
    c.frames = picture.frameCount;
    c.flags = picture.flags;
    c.colorKey = picture.colorKey;
    c.paletteCount = picture.paletteCount;
    c.pixels.assign(picture.pixels, picture.pixels + picture.dataSize);
    if ((picture.flags & IMAGE_FLAG_PALETTE) && picture.palette)
        c.palette.assign(picture.palette, picture.palette + picture.paletteCount * 3);
    if ((picture.flags & IMAGE_FLAG_DELAYS) && picture.frameDelays)
        c.delays.assign(picture.frameDelays, picture.frameDelays + picture.frameCount);
    if ((picture.flags & IMAGE_FLAG_PALETTE_BLOCK) && !(picture.flags & IMAGE_FLAG_PALETTE)) std::free(picture.palette);
    FreeImageDescriptor(&picture);
    return c;
}

// Every stored input runs through the fuzz entry cleanly and gives what it holds: the valid
// pack its three entries, each Pps picture the same picture whatever its packing method, and
// the broken files nothing.
TEST(ResourceFuzzCorpus, EveryStoredInputGivesWhatItHolds) {
    std::map<std::string, std::map<int, PpsContent>> ppsByFlags;  // flags group -> method -> content
    int packs = 0;
    corpus::ForEachInput(std::filesystem::path(KWZP_TEST_DATA_DIR) / "engine/resources",
                         [&](const std::string& name, const std::vector<uint8_t>& bytes) {
                             EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
                             ASSERT_FALSE(bytes.empty());
                             if (name.rfind("pack-", 0) == 0) {
                                 ++packs;
                                 ASSERT_EQ(bytes[0] & 1, 0);
                                 PackMemoryReader reader(bytes.data() + 1, bytes.size() - 1);
                                 std::multiset<std::string> entries;
                                 if (reader.IsOpen()) {
                                     for (uint32_t i = 0; i < reader.GetRecordCount(); ++i) {
                                         if (uint8_t* entry = reader.ReadEntryAlloc(i)) {
                                             entries.insert(reinterpret_cast<const char*>(entry));
                                             std::free(entry);
                                         }
                                     }
                                 }
                                 // A pack cut inside its directory does not open; a pack claiming more entries than
                                 // it stores gives those it stores; an entry whose offset wraps is not read.
                                 static const std::map<std::string, std::multiset<std::string>> Expected = {
                                     {"pack-valid", {"PNGDATA", "ID3", "GIF89a"}},
                                     {"pack-claims-too-many", {"PNGDATA", "ID3", "GIF89a"}},
                                     {"pack-offset-wraps", {"ID3", "GIF89a"}},
                                     {"pack-cut", {}},
                                 };
                                 if (name == "pack-valid") {
                                     EXPECT_EQ(reader.GetRecordCount(), 3u);
                                     EXPECT_EQ(entries, Expected.at(name));
                                 } else {
                                     EXPECT_EQ(entries, Expected.at(name));
                                 }
                                 return;
                             }
                             ASSERT_EQ(name.rfind("pps-flags", 0), 0u);
                             ASSERT_EQ(bytes[0] & 1, 1);
                             const size_t dash = name.find('-', 9);
                             const std::string group = name.substr(0, dash);
                             const std::string kind = name.substr(dash + 1);
                             const PpsContent content = DecodeStoredPps(bytes);
                             if (kind == "bad-zlib") {
                                 EXPECT_EQ(content.decoded, 0u);
                                 return;
                             }
                             ASSERT_EQ(kind.rfind("method", 0), 0u);
                             EXPECT_GT(content.decoded, 0u);
                             EXPECT_GT(content.width, 0);
                             EXPECT_EQ(content.pixels.size(), content.decoded);
                             ppsByFlags[group][std::stoi(kind.substr(6))] = content;
                         });
    EXPECT_EQ(packs, 4);
    ASSERT_EQ(ppsByFlags.size(), 4u);
    // Every file holds one two-frame 6 x 3 picture whose stored bytes run 0,0,0,0,0,1,1,1,1,1,
    // 2,...,3,0,... . Raw packing keeps them; the empty method gives zeros; the others keep
    // them too, but for a 32-bit picture without alpha (flags 0) the fourth byte of a pixel
    // carries nothing and is not compared.
    for (const auto& [group, methods] : ppsByFlags) {
        SCOPED_TRACE(group);
        ASSERT_EQ(methods.size(), 6u);
        for (const auto& [method, content] : methods) {
            SCOPED_TRACE(method);
            EXPECT_EQ(content.width, 6);
            EXPECT_EQ(content.height, 3);
            EXPECT_EQ(content.frames, 2);
            EXPECT_EQ(content.flags, methods.at(PPS_METHOD_RAW).flags);
            EXPECT_EQ(content.palette, methods.at(PPS_METHOD_RAW).palette);
            const bool noAlpha = group == "pps-flags0" && method != PPS_METHOD_RAW;
            std::vector<uint8_t> got = content.pixels, want(got.size());
            for (size_t i = 0; i < want.size(); ++i) {
                want[i] = method == PPS_METHOD_EMPTY ? 0 : uint8_t(i / 5 % 4);
                if (noAlpha && i % 4 == 3) got[i] = want[i];
            }
            EXPECT_EQ(got, want);
        }
    }
}

}  // namespace
