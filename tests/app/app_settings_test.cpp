// Settings and paths: colours, wealth titles, GBK-safe cutting, the machine id, the GAMESET round
// trip, owner-only files and the connection key file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/core/app_settings.h"
#include "app/core/connection_key.h"
#include "app_test_support.h"
#include "platform/profile.h"
#include "platform/sync.h"

namespace {

// The loop passes 0x123456 as the default, a value no other row expects, so a fallback to it is
// recognisable. Expected values are laid out as 0x00BBGGRR: "255 128 0" puts 255 in the low byte,
// 128 (0x80) in the middle and 0 on top, which gives 0x0080FF.
TEST(ParseColor, TableOfTexts) {
    struct Case {
        const char* text;
        COLORREF expected;
    } cases[] = {
        {"", 0x123456},  // empty: the default
        {"255 128 0", 0x0080FF},
        {"0 0 0", 0},               // zeros are a colour, not the default
        {"200", 0xC8C8C8},          // one number: a grey
        {"10 20", 0x14140A},        // no third part: b repeats g
        {"8   88   53", 0x355808},  // runs of blanks between the parts
        {"256 257 -1", 0xFF0100},   // each part modulo 256
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseColor(c.text, 0x123456), c.expected);
    }
}

// The rows sit on both sides of a step. The first step is at 100 and the last two are 100 times a
// power of two: 13107200 is 100 * 2^17 and 26214400 is 100 * 2^18. Debt has a title of its own,
// and nothing follows the last step.
TEST(WealthTitle, StepsAtPowersOfTwo) {
    struct Case {
        // 64 bits are needed for the last row: 2^40 cut to 32 bits would be 0 and would earn the
        // title of an empty purse.
        int64_t silver;
        const char* title;
    } cases[] = {{-1, "负债"},
                 {0, "待业"},
                 {99, "待业"},
                 {100, "临时工"},
                 {199, "临时工"},
                 {200, "合同工"},
                 {13107199, "超级富豪"},
                 {13107200, "超级大富豪"},
                 {26214399, "超级大富豪"},
                 {26214400, "世界首富"},
                 {INT64_C(1) << 40, "世界首富"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.silver);
        EXPECT_EQ(GetWealthTitle(c.silver), c.title);
    }
}

// Sizes count the terminator, and a Chinese character counts as two bytes. In a field of eight,
// whole characters are taken until at least five bytes are used, then dots fill up to seven:
// "abcd" plus one character is six bytes, so there is room for one dot only. The fields of four
// and fewer get no dots.
TEST(CopyGbkTruncated, CutsOnCharacterBoundariesAndAlwaysTerminates) {
    struct Case {
        const char* name;
        std::string source;
        size_t size;
        std::string expected;
    } cases[] = {
        {"fits with room", "abc", 8, "abc"},
        {"one byte short of the field", "abcdefg", 8, "abcdefg"},
        {"exactly the field's size", "abcdefgh", 8, "abcde.."},
        {"ten ASCII bytes into eight", "abcdefghij", 8, "abcde.."},
        {"two-byte character at the cut", "abcd中文字", 8, "abcd中."},
        {"two-byte character reached over the cut", "abc中文字", 8, "abc中.."},
        {"walk by characters", "a中文字符", 8, "a中文.."},
        {"field of four: whole characters only", "中文字", 4, "中"},
        {"field of three", "a中文", 3, "a"},
        {"field of one", "abc", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Larger than every size in the table, so the byte just past the field exists and can be
        // checked.
        char field[32];
        std::memset(field, 'X', sizeof field);
        CopyGbkTruncated(c.source.c_str(), field, c.size);
        EXPECT_EQ(std::string(field), c.expected);
        // The terminator has to fit as well: a field of eight holds at most seven bytes of text.
        EXPECT_LE(std::strlen(field) + 1, c.size);
        EXPECT_EQ(field[c.size], 'X');  // nothing written past the field
    }
}

TEST(TrimSpaces, BothEndsAndBlankOnly) {
    std::string a = "  ab c  ";
    TrimSpaces(a);
    // The blank between the words stays; only the ends are trimmed.
    EXPECT_EQ(a, "ab c");
    std::string b = "   ";
    TrimSpaces(b);
    EXPECT_EQ(b, "");
}

TEST(MachineId, FromAdaptersStoredOrMade) {
    testutil::TempHome home;
    const std::string pointer = home.Text() + "system/rvtq.ini";

    // Two adapters: 12 hex digits of each, then 7 of the zero rest.
    const std::vector<plat::HardwareAddress> two = {{0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e},
                                                    {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}};
    // 12 + 12 + 7 makes 31 characters, the same length a stored id is cut to below.
    EXPECT_EQ(GetMachineUniqueId(two, pointer), "001a2b3c4d5eaabbccddeeff0000000");

    // No adapter and nothing stored: a random id, stored owner-only and used the next time.
    const std::string made = GetMachineUniqueId({}, pointer);
    // The length also shows that the adapter id above was not stored: that one has 31 characters
    // and would have been returned here.
    EXPECT_EQ(made.size(), 30u);
    // A second random id would differ, so equality means the value came from the file.
    EXPECT_EQ(GetMachineUniqueId({}, pointer), made);
    struct stat st {};
    ASSERT_EQ(::stat((home.Path() / "system/rvtq.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);

    // A stored id is trimmed and cut to 31 characters.
    ASSERT_TRUE(
        plat::WriteProfileString("SYSTEM", "UniqueID", "  0123456789abcdef0123456789abcdefXYZ", pointer.c_str()));
    // Without its two leading blanks the stored text has 35 characters. The first 31 are kept, so
    // the last "f" and "XYZ" fall away.
    EXPECT_EQ(GetMachineUniqueId({}, pointer), "0123456789abcdef0123456789abcde");
}

TEST(GameSettings, RoundTripWritesAllEightKeysOwnerOnly) {
    testutil::TempHome home;
    const std::string ini = home.Text() + "kwzp.ini";
    EXPECT_EQ(LoadGameSettingsFrom(ini).voice, 0);  // missing file: defaults

    // Every field gets a different value, so two keys swapped in saving or loading would show up
    // below.
    GameSettings s;
    s.quickCatch = 1;
    s.bkMusic = 2;
    s.soundEffect = 3;
    s.bkVolume = 40;
    s.soundVolume = 50;
    s.keepSilence = 0;  // unchanged values are written too
    s.rejectKanPaiAsk = 7;
    // A negative number must survive the trip through text.
    s.voice = -8;
    ASSERT_TRUE(SaveGameSettingsTo(s, ini));

    const GameSettings back = LoadGameSettingsFrom(ini);
    EXPECT_EQ(back.quickCatch, 1);
    EXPECT_EQ(back.bkMusic, 2);
    EXPECT_EQ(back.soundEffect, 3);
    EXPECT_EQ(back.bkVolume, 40);
    EXPECT_EQ(back.soundVolume, 50);
    EXPECT_EQ(back.keepSilence, 0);
    EXPECT_EQ(back.rejectKanPaiAsk, 7);
    EXPECT_EQ(back.voice, -8);
    // Reading back cannot tell a missing key from one holding its default, as with keepSilence.
    // Counting the entries of the section can.
    EXPECT_EQ(plat::ReadProfileSection("GAMESET", ini).size(), 8u);

    struct stat st {};
    ASSERT_EQ(::stat((home.Path() / "kwzp.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST(CommColors, SkinFileOverridesDefaultsKeyByKey) {
    testutil::TempHome home;
    // With neither a settings file nor a skin folder the path is empty, and an empty path makes
    // LoadCommColors return the defaults.
    EXPECT_EQ(FindSkinIniPath(home.Text() + "kwzp.ini", home.Text()), "");
    EXPECT_EQ(LoadCommColors("").advBk, 0xE5F1E1u);

    std::filesystem::create_directories(home.Path() / "skins");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // file is looked up.
    std::ofstream(home.Path() / "skins/skin.ini") << "[CommColors]\r\nAdvHeader=1 2 3\r\nAdvBk=\r\nTitleText=9\r\n";
    const std::string skin = FindSkinIniPath(home.Text() + "kwzp.ini", home.Text());
    ASSERT_EQ(skin, home.Text() + "skins/skin.ini");
    const CommColors c = LoadCommColors(skin);
    EXPECT_EQ(c.advHeader, 0x030201u);
    EXPECT_EQ(c.advBk, 0xE5F1E1u);  // empty value: the default
    // This key is not in the file at all; like the empty AdvBk it keeps its default.
    EXPECT_EQ(c.advGrid, 0xD9E6D8u);
    EXPECT_EQ(c.titleText, 0x090909u);

    // [SKIN] Path wins when its file exists.
    std::ofstream(home.Path() / "other.ini") << "[CommColors]\r\n";
    ASSERT_TRUE(plat::WriteProfileString("SKIN", "Path", (home.Text() + "other.ini").c_str(),
                                         (home.Text() + "kwzp.ini").c_str()));
    // skins/skin.ini still exists here, so this is a matter of precedence and not of the only file
    // left.
    EXPECT_EQ(FindSkinIniPath(home.Text() + "kwzp.ini", home.Text()), home.Text() + "other.ini");
}

TEST(ConnectionKey, CreatedOwnerOnlyThenReadBack) {
    testutil::TempHome home;
    const std::string path = home.Text() + kConnectionKeyFile;
    ConnectionKey first{};
    ASSERT_EQ(LoadConnectionKey(path, &first), ConnectionKeyStatus::Created);
    struct stat st {};
    ASSERT_EQ(::stat((home.Path() / kConnectionKeyFile).c_str(), &st), 0);
    // The whole mode is compared, so the owner's read and write bits must be set too.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    ConnectionKey again{};
    ASSERT_EQ(LoadConnectionKey(path, &again), ConnectionKeyStatus::Loaded);
    EXPECT_EQ(again, first);
    EXPECT_NE(first, ConnectionKey{});
}

TEST(ConnectionKey, RefusesFilesOthersCanReadAndBadValues) {
    testutil::TempHome home;
    const auto file = home.Path() / kConnectionKeyFile;
    const std::string path = home.Text() + kConnectionKeyFile;

    std::ofstream(file) << "[Connection]\r\nKey=000102030405060708090a0b0c0d0e0f\r\n";
    // permissions() replaces the mode by default, leaving 0440: one read bit for the group is
    // enough for a refusal.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    ConnectionKey key{};
    EXPECT_EQ(LoadConnectionKey(path, &key), ConnectionKeyStatus::NotPrivate);

    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // Same content, other mode: the refusal above was due to the permissions alone.
    ASSERT_EQ(LoadConnectionKey(path, &key), ConnectionKeyStatus::Loaded);
    EXPECT_EQ(key[1], 1);
    EXPECT_EQ(key[15], 15);

    // Rewriting an existing file keeps its mode, so the file is still private and the refusal is
    // due to the value: 10 hex digits are 5 bytes, not 16.
    std::ofstream(file) << "[Connection]\r\nKey=0001020304\r\n";
    EXPECT_EQ(LoadConnectionKey(path, &key), ConnectionKeyStatus::Invalid);
}

// The advert bar may be made before anything else has made the file: whichever key is asked first
// makes the file with all three keys, and the others are then read from it.
TEST(ConnectionKey, AnyKeyAskedFirstMakesTheFileWithAllThree) {
    using Loader = ConnectionKeyStatus (*)(const std::string&, ConnectionKey*);
    const struct {
        const char* name;
        Loader load;
    } keys[] = {{kConnectionKeyName, LoadConnectionKey}, {kHallKeyName, LoadHallKey}, {kAdvertKeyName, LoadAdvertKey}};
    for (const auto& first : keys) {
        SCOPED_TRACE(first.name);
        // A new home for each round, so the file is missing again when the next loader goes first.
        testutil::TempHome home;
        const std::string path = home.Text() + kConnectionKeyFile;
        ConnectionKey made{};
        ASSERT_EQ(first.load(path, &made), ConnectionKeyStatus::Created);
        EXPECT_NE(made, ConnectionKey{});
        for (const auto& each : keys) {
            SCOPED_TRACE(each.name);
            // Longer than the 32 digits and the terminator, so a value that is too long is not cut
            // to the right length.
            char text[64] = {};
            plat::GetProfileString(kConnectionKeySection, each.name, "", text, sizeof text, path.c_str());
            EXPECT_EQ(std::strlen(text), 32u);
            ConnectionKey read{};
            ASSERT_EQ(each.load(path, &read), ConnectionKeyStatus::Loaded);
            // Comparing the loaders tells whether this is the key that made the file. The other
            // two must differ from it.
            if (each.load == first.load)
                EXPECT_EQ(read, made);
            else
                EXPECT_NE(read, made);
        }
    }
}

// The local server makes the file (empty, owner-only) and writes its keys a moment later: the client
// reads those keys rather than adding its own, so both sides end up with the same key.
TEST(ConnectionKey, AnEmptyFileJustMadeByTheServerIsReadOnceWritten) {
    testutil::TempHome home;
    const auto file = home.Path() / kConnectionKeyFile;
    const std::string path = home.Text() + kConnectionKeyFile;
    // Braces matter: with parentheses the statement would declare a variable called file instead
    // of opening one.
    std::ofstream{file};
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::thread server([&] {
        // The pause lets the loader meet the file while it is still empty. Writing at once would
        // test only a plain load.
        plat::Event nap(true);
        nap.Wait(30);
        std::ofstream(file) << "[Connection]\r\nKey=000102030405060708090a0b0c0d0e0f\r\n";
    });
    ConnectionKey key{};
    // EXPECT and not ASSERT: leaving the test before join() would destroy a running std::thread,
    // which ends the program.
    EXPECT_EQ(LoadConnectionKey(path, &key), ConnectionKeyStatus::Loaded);
    server.join();
    // These bytes come from the server thread's text, so the client did not make a key of its own.
    EXPECT_EQ(key[1], 1);
    EXPECT_EQ(key[15], 15);
}

}  // namespace
