/*
 * Round-trips packs assembled by testpack::Build through the file reader and the memory reader.
 * Walk goes over either one through a PackFileReader reference, so both answer to the same
 * sequence of Rewind, Current and Next. The later cases patch single words of a good pack and
 * state how many records may still be walked and which record's bytes must be refused.
 */
#include "engine/graphics/ovr_pack.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/graphics/pack_builder.h"
#include "support/temp_home.h"

namespace {

using testpack::Item;

std::vector<Item> ThreeItems() {
    return {
        {"Button.imge", ".png", testpack::Bytes("PNGDATA")},
        {"Click.sound", ".mp3", testpack::Bytes("ID3")},
        {"Back.imge", ".gif", testpack::Bytes("GIF89a-bytes")},
    };
}

class PackFile : public testutil::TempHomeTest {
protected:
    std::string Write(const std::string& name, const std::vector<uint8_t>& pack) {
        Put(name, std::string(pack.begin(), pack.end()));
        return (Home() / name).string();
    }
};

// Walks a reader the way the resource module does and collects the records.
std::vector<OvrPackRecord> Walk(PackFileReader& r, uint32_t filter = 0) {
    // Rewind already stands on record 0, so that record is collected before the first Next and the
    // filter is not applied to it. With no records there is nothing to stand on, hence the early
    // return.
    std::vector<OvrPackRecord> out;
    if (r.GetRecordCount() == 0) return out;
    r.Rewind();
    out.push_back(r.Current());
    while (r.Next(filter)) out.push_back(r.Current());
    return out;
}

TEST_F(PackFile, DirectoryAndEntriesReadBack) {
    const std::string path = Write("skins/common.ovr", testpack::Build(ThreeItems()));
    std::string windowsPath = path;
    for (char& c : windowsPath)
        if (c == '/') c = '\\';
    for (const std::string& p : {path, windowsPath}) {
        SCOPED_TRACE(p);
        PackFileReader reader(p.c_str());
        ASSERT_TRUE(reader.IsOpen());
        const auto records = Walk(reader);
        ASSERT_EQ(records.size(), 3u);
        EXPECT_TRUE(records[0].Key() == MakeNameKey("Button.imge"));
        EXPECT_TRUE(records[2].Key() == MakeNameKey("Back.imge"));
        EXPECT_EQ(records[1].type, HashNameRs(".mp3"));

        uint8_t exact[7];
        ASSERT_TRUE(reader.ReadEntry(0, exact, sizeof exact));
        EXPECT_EQ(std::string(exact, exact + 7), "PNGDATA");
        // "PNGDATA" is 7 bytes, so a 6-byte buffer is refused outright rather than filled in part.
        uint8_t small[6];
        EXPECT_FALSE(reader.ReadEntry(0, small, sizeof small));
        EXPECT_FALSE(reader.ReadEntry(3, exact, sizeof exact));
        uint8_t* copy = reader.ReadEntryAlloc(2);
        ASSERT_NE(copy, nullptr);
        // Comparing as a C string works only because ReadEntryAlloc puts a zero after the entry's
        // 12 bytes. The block belongs to the caller and goes back through free.
        EXPECT_STREQ(reinterpret_cast<char*>(copy), "GIF89a-bytes");
        std::free(copy);
    }
}

TEST_F(PackFile, TypeFilterStopsOnlyOnThatType) {
    std::vector<Item> items = ThreeItems();
    items.push_back({"Tail.sound", ".wav", testpack::Bytes("w")});
    const std::string path = Write("a.ovr", testpack::Build(items));
    PackFileReader reader(path.c_str());
    reader.Rewind();
    // The search starts after the current record: from record 0 it skips the .mp3 and stops at
    // record 2. The next search passes the .wav and ends, without coming back round to the .png at
    // record 0.
    ASSERT_TRUE(reader.Next(HashNameRs(".gif")));
    EXPECT_TRUE(reader.Current().Key() == MakeNameKey("Back.imge"));
    EXPECT_FALSE(reader.Next(HashNameRs(".png")));  // no png after record 2
}

TEST_F(PackFile, MissingFileStaysClosed) {
    PackFileReader reader((Home() / "none.ovr").c_str());
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(reader.GetRecordCount(), 0u);
    EXPECT_EQ(reader.ReadEntryAlloc(0), nullptr);
}

TEST(PackMemory, ReadsFromTheBlock) {
    const std::vector<uint8_t> pack = testpack::Build(ThreeItems());
    PackMemoryReader reader(pack.data(), pack.size());
    ASSERT_TRUE(reader.IsOpen());
    EXPECT_EQ(Walk(reader).size(), 3u);
    uint8_t* copy = reader.ReadEntryAlloc(1);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(reinterpret_cast<char*>(copy), "ID3");
    std::free(copy);
    PackMemoryReader none(nullptr, 0);
    EXPECT_FALSE(none.IsOpen());
}

// Damaged packs: the reader either refuses the pack or refuses the bad record, and never
// reads outside the pack (the sanitizers watch the memory reader).
TEST(PackMemory, MalformedPacksAreRefusedCleanly) {
    const std::vector<uint8_t> good = testpack::Build(ThreeItems());
    // Patches one little-endian word in a copy, so cases do not affect each other. Records start
    // at 176 and take 32 bytes: 176 + 32 + 12 is the data offset of record 1, and 16 instead of 12
    // its size.
    auto with = [&](size_t at, uint32_t v) {
        auto b = good;
        testpack::Put32(b, at, v);
        return b;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> pack;
        bool opens;
        uint32_t walkable;
        int badRecord;  // a record whose bytes must not be read, -1 none
    };
    // The good pack has 176 + 3 * 32 + 22 = 294 bytes. A stored count of 0xFFFFFFFF would come to
    // a directory end of only 144 in 32-bit arithmetic, so the bound must be worked out wider. For
    // packs that open, the smaller of the two counts decides how far the walk goes.
    const std::vector<Case> cases = {
        {"shorter than the header", std::vector<uint8_t>(good.begin(), good.begin() + 100), false, 0, -1},
        {"directory past the end", with(104, 1000), false, 0, -1},
        {"stored count huge", with(104, 0xFFFFFFFF), false, 0, -1},
        {"claims more than stored", with(100, 50), true, 3, -1},
        {"claims fewer than stored", with(100, 2), true, 2, -1},
        {"no entries", with(100, 0), true, 0, -1},
        {"offset outside", with(176 + 32 + 12, 0x10000), true, 3, 1},
        {"size outside", with(176 + 32 + 16, 0x10000), true, 3, 1},
        {"offset plus size wraps",
         [&] {
             // In 32 bits 0xFFFFFFF0 + 0x20 is 0x10, which would look like an end inside the pack.
             auto b = with(176 + 12, 0xFFFFFFF0);
             testpack::Put32(b, 176 + 16, 0x20);
             return b;
         }(),
         true, 3, 0},
        {"cut inside the data", std::vector<uint8_t>(good.begin(), good.end() - 4), true, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackMemoryReader reader(c.pack.data(), c.pack.size());
        ASSERT_EQ(reader.IsOpen(), c.opens);
        EXPECT_EQ(reader.GetRecordCount(), c.walkable);
        EXPECT_EQ(Walk(reader).size(), c.walkable);
        for (uint32_t i = 0; i < c.walkable; ++i) {
            uint8_t* bytes = reader.ReadEntryAlloc(i);
            EXPECT_EQ(bytes == nullptr, static_cast<int>(i) == c.badRecord) << "record " << i;
            std::free(bytes);
        }
        // The index just past the walkable records is refused too, even when two are claimed and a
        // third is stored.
        EXPECT_EQ(reader.ReadEntryAlloc(c.walkable), nullptr);
    }
}

}  // namespace
