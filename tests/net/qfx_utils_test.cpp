/*
 * Covers small helpers for text, paths, numbers, ids and time, mostly with tables of inputs and
 * expected results. The text cases include two-byte GBK characters whose second byte equals a
 * separator. Two tests depend on their surroundings: one makes a folder in the temporary directory
 * and removes it, the other installs a manual clock and has to take it out again.
 */
#include "net/qfx_utils.h"

#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

TEST(QfxSplitFields, SplitsInPlaceUpToTheMaximum) {
    struct Case {
        const char* text;
        int maximum;
        std::vector<std::string> fields;
        // What is left behind the last field when the maximum is reached, or null when the text
        // was used up.
        const char* rest;
    };
    const Case cases[] = {
        {"a|b|c", 2, {"a", "b"}, "c"},
        {"a|b|c", 3, {"a", "b", "c"}, nullptr},
        {"a||b", 5, {"a", "", "b"}, nullptr},
        {"", 4, {""}, nullptr},
        {"a|", 4, {"a", ""}, nullptr},
        {"only", 1, {"only"}, nullptr},
        // The second byte of this GBK character is '|' (0x7C); it is not a separator.
        {"\x81\x7C|x", 4, {"\x81\x7C", "x"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Splitting writes into the text, so each case works on its own copy, terminator included.
        std::vector<char> text(c.text, c.text + std::strlen(c.text) + 1);
        std::vector<char*> fields(size_t(c.maximum), nullptr);
        // Neither null nor a usable address, so a null afterwards proves that the function wrote
        // it.
        char* rest = reinterpret_cast<char*>(1);
        const int count = QfxSplitFields(text.data(), fields.data(), c.maximum, &rest);
        ASSERT_EQ(count, int(c.fields.size()));
        for (int i = 0; i < count; ++i) EXPECT_EQ(std::string(fields[size_t(i)]), c.fields[size_t(i)]);
        if (c.rest) {
            ASSERT_NE(rest, nullptr);
            EXPECT_STREQ(rest, c.rest);
        } else {
            EXPECT_EQ(rest, nullptr);
        }
    }
    char* fields[2];
    // A null text has no fields, and a caller who does not want the rest may pass null for it.
    EXPECT_EQ(QfxSplitFields(nullptr, fields, 2, nullptr), 0);
}

TEST(QfxGetPathParts, JoinsTheSelectedParts) {
    struct Case {
        const char* path;
        // A sum of parts: 1 is the drive, 2 the folder with its last separator, 4 the name and 8
        // the extension with its dot. So 3 gives "C:\game\kwzp\" and 12 gives "Game.exe". Only the
        // last dot of the file name starts the extension, and a dot in a folder name does not
        // count.
        unsigned mask;
        const char* want;
    };
    const Case cases[] = {
        {"C:\\game\\kwzp\\Game.exe", 3, "C:\\game\\kwzp\\"},
        {"C:\\game\\kwzp\\Game.exe", 4, "Game"},
        {"C:\\game\\kwzp\\Game.exe", 8, ".exe"},
        {"C:\\game\\kwzp\\Game.exe", 12, "Game.exe"},
        {"C:\\game\\kwzp\\Game.exe", 15, "C:\\game\\kwzp\\Game.exe"},
        {"C:Game.exe", 3, "C:"},
        {"Game.exe", 3, ""},
        {"/opt/kwzp/skins/a.b.ini", 2, "/opt/kwzp/skins/"},
        {"/opt/kwzp/skins/a.b.ini", 8, ".ini"},
        {"dir.v2\\noext", 12, "noext"},
        // GBK name whose second byte is '\' (0x5C): still one character of the file name.
        {"skins\\\x95\x5C.ini", 4, "\x95\x5C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " mask " + std::to_string(c.mask));
        EXPECT_EQ(QfxGetPathParts(c.path, c.mask), c.want);
    }
}

TEST(QfxPathExists, DistinguishesFilesAndFolders) {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("qfx_utils_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // The stream is a temporary, so the file is closed by the end of this statement.
    std::ofstream(dir / "file.txt") << "x";
    const std::string folder = dir.string(), file = (dir / "file.txt").string();
    EXPECT_TRUE(QfxPathExists(folder, true));
    EXPECT_FALSE(QfxPathExists(folder, false));
    EXPECT_TRUE(QfxPathExists(file, false));
    EXPECT_FALSE(QfxPathExists(file, true));
    EXPECT_FALSE(QfxPathExists(folder + "/missing", false));
    std::filesystem::remove_all(dir);
}

TEST(QfxUtils, IntegerFunctions) {
    struct Log2 {
        int64_t n;
        int want;
    };
    // Zero and negative numbers give 0 and not an error. 1023 gives 9 and 1024 gives 10, which
    // checks the rounding down.
    for (const Log2 c : {Log2{-5, 0}, {0, 0}, {1, 0}, {2, 1}, {3, 1}, {1023, 9}, {1024, 10}})
        EXPECT_EQ(QfxFloorLog2(c.n), c.want) << c.n;
    struct Pow {
        int n;
        int64_t want;
    };
    // Negative exponents give 1. 2^40 needs a 64-bit shift, and 2^63 no longer fits int64_t, so 63
    // gives 0.
    for (const Pow c : {Pow{-1, 1}, {0, 1}, {1, 2}, {10, 1024}, {40, int64_t(1) << 40}, {63, 0}})
        EXPECT_EQ(QfxPowerOfTwo(c.n), c.want) << c.n;
}

TEST(QfxUtils, CopyTextAndHex) {
    char buffer[8];
    // Filling with 'z' leaves no stray zero in the buffer, so a terminator found later must come
    // from the copy.
    std::memset(buffer, 'z', sizeof buffer);
    QfxCopyText(buffer, "abc", -1);
    EXPECT_STREQ(buffer, "abc");
    std::memset(buffer, 'z', sizeof buffer);
    QfxCopyText(buffer, "abcdef", 3);
    EXPECT_EQ(std::string(buffer, 4), "abcz") << "strncpy adds no terminator when cut";
    // A null on either side must simply do nothing.
    QfxCopyText(nullptr, "abc", -1);
    QfxCopyText(buffer, nullptr, -1);

    std::string hex = "id:";
    const uint8_t bytes[] = {0x00, 0x0A, 0xFF, 0x5C};
    QfxBytesToHex(bytes, sizeof bytes, hex);
    // The digits are appended behind the text already there, two to a byte and in lower case, so
    // 0x0A becomes "0a".
    EXPECT_EQ(hex, "id:000aff5c");
}

TEST(QfxMakeUniqueIdIfEmpty, FillsOnlyEmptyTexts) {
    // Thirty hex digits and the terminator.
    char id[31] = "";
    ASSERT_EQ(QfxMakeUniqueIdIfEmpty(id), 1);
    ASSERT_EQ(std::strlen(id), 30u);
    EXPECT_EQ(std::string(id).find_first_not_of("0123456789abcdef"), std::string::npos);

    char kept[31] = "already";
    EXPECT_EQ(QfxMakeUniqueIdIfEmpty(kept), 0);
    EXPECT_STREQ(kept, "already");

    char other[31] = "";
    QfxMakeUniqueIdIfEmpty(other);
    EXPECT_STRNE(id, other);
}

TEST(QfxMakeUniqueIdIfEmpty, AFailingRandomSourceStillGivesDistinctIds) {
    // Stands in for a random source that reports failure and leaves only zeros, so the ids must
    // take their difference from elsewhere.
    auto failing = [](uint8_t* buffer, size_t count) {
        std::memset(buffer, 0, count);
        return 0;
    };
    char a[31] = "", b[31] = "";
    ASSERT_EQ(QfxMakeUniqueIdIfEmpty(a, failing), 1);
    ASSERT_EQ(QfxMakeUniqueIdIfEmpty(b, failing), 1);
    EXPECT_EQ(std::strlen(a), 30u);
    // Thirty zeros would mean that the failed source's buffer had been used as it was.
    EXPECT_STRNE(a, std::string(30, '0').c_str());
    EXPECT_STRNE(a, b);
}

TEST(QfxUtils, RandomBytesAndTime) {
    EXPECT_EQ(QfxRandomBytes(nullptr, 0), 1);
    uint8_t a[40] = {}, b[40] = {};
    ASSERT_EQ(QfxRandomBytes(a, sizeof a), 1);
    ASSERT_EQ(QfxRandomBytes(b, sizeof b), 1);
    // Two equal runs of 40 random bytes are too unlikely to upset the test.
    EXPECT_NE(std::memcmp(a, b, sizeof a), 0);

    plat::ManualClock clock;
    clock.SetUnixTime(1800000000);
    plat::SetClock(&clock);
    EXPECT_EQ(QfxGetCurrentTime(), 1800000000);
    // The installed clock is a local object, so it has to be taken out before the test returns and
    // the pointer dangles.
    plat::SetClock(nullptr);
}

}  // namespace
