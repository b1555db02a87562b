#include "platform/files.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include "support/utf8_text.h"

namespace fs = std::filesystem;

namespace {

// Narrow literals are GBK in this build; on-disk names are UTF-8.
using Files = testutil::TempHomeTest;

TEST_F(Files, ProgramFolderFollowsKwzpHome) {
    EXPECT_EQ(plat::ProgramFolder(), Home());
    EXPECT_EQ(plat::ProgramFolderText(), Home().string() + "/");

    setenv("KWZP_HOME", (Home().string() + "/").c_str(), 1);
    EXPECT_EQ(plat::ProgramFolder(), Home());

    setenv("KWZP_HOME", "", 1);  // empty counts as unset
    const fs::path exeFolder = fs::read_symlink("/proc/self/exe").parent_path();
    EXPECT_EQ(plat::ProgramFolder(), exeFolder);
    unsetenv("KWZP_HOME");
    EXPECT_EQ(plat::ProgramFolder(), exeFolder);
    // The file name ignores KWZP_HOME: it is always the running program's.
    EXPECT_EQ(plat::ProgramFileName(), "test_platform");
}

TEST_F(Files, MapsWindowsPathsCaseInsensitively) {
    Put("Skins/Skin.INI", "x");
    Put(U8(u8"数据/牌.txt"), "x");
    Put(U8(u8"乗/a.txt"), "x");  // GBK 0x81 0x5C: the trail byte is a backslash
    fs::create_directories(Home() / "Temp");
    const std::string home = Home().string();

    const struct {
        const char* name;
        std::string in;
        fs::path want;
    } cases[] = {
        {"same_case", "Skins\\Skin.INI", Home() / "Skins/Skin.INI"},
        {"other_case", "SKINS\\skin.ini", Home() / "Skins/Skin.INI"},
        {"slashes_too", "skins/skin.ini", Home() / "Skins/Skin.INI"},
        {"dots_and_doubled_separators", ".\\skins\\\\skin.ini", Home() / "Skins/Skin.INI"},
        {"new_file_in_existing_folder", "skins\\New.ini", Home() / "Skins/New.ini"},
        {"rest_kept_after_missing", "TEMP\\Sub\\A.log", Home() / "Temp/Sub/A.log"},
        {"trailing_backslash", "temp\\", Home() / "Temp"},
        {"gbk_names", "数据\\牌.txt", Home() / U8(u8"数据/牌.txt")},
        {"gbk_trail_byte_5c", "乗\\A.TXT", Home() / U8(u8"乗/a.txt")},
        {"absolute", home + "\\SKINS\\SKIN.INI", Home() / "Skins/Skin.INI"},
        {"empty", "", fs::path()},
        {"invalid_gbk", "a\xFF", fs::path()},
        {"embedded_nul", std::string("a\0b", 3), fs::path()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plat::MapPath(c.in), c.want);
    }
}

// Relative names with ".." stay inside the program folder: one that would climb above it is
// refused for reads and writes alike, while ".." inside it and absolute paths still work.
TEST_F(Files, RelativeNamesNeverLeaveTheProgramFolder) {
    const fs::path app = Home() / "app";
    fs::create_directories(app / "Skins");
    Put("secret.txt", "outside");
    setenv("KWZP_HOME", app.c_str(), 1);

    const struct {
        const char* name;
        std::string in;
        fs::path want;
    } maps[] = {
        {"back_inside", "skins\\..\\x.ini", app / "x.ini"},
        {"back_and_forth", "skins\\a\\..\\..\\Skins\\b", app / "Skins/b"},
        {"dot_dot_at_top", "..\\secret.txt", fs::path()},
        {"climbs_after_going_down", "skins\\..\\..\\x", fs::path()},
        {"many_levels", "..\\..\\..\\etc\\passwd", fs::path()},
        {"slashes_too", "skins/../../secret.txt", fs::path()},
        {"absolute_kept", (app / "Skins").string() + "\\..\\..\\secret.txt", app / "Skins/../../secret.txt"},
    };
    for (const auto& c : maps) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(plat::MapPath(c.in, &error), c.want);
        EXPECT_EQ(error.empty(), !c.want.empty()) << error;
    }

    std::string error;
    EXPECT_EQ(plat::ReadWholeFile("..\\secret.txt", 1024, &error), std::nullopt);
    EXPECT_NE(error.find("above the program folder"), std::string::npos) << error;
    EXPECT_EQ(plat::GetPathKind("skins\\..\\..\\secret.txt"), plat::PathKind::Missing);
    EXPECT_TRUE(plat::ListDirectory("..").empty());

    error.clear();
    EXPECT_FALSE(plat::WriteWholeFile("skins\\..\\..\\written.txt", "x", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(plat::AppendToFile("..\\appended.txt", "x"));
    EXPECT_FALSE(plat::MakeDirectories("..\\made\\deeper"));
    EXPECT_FALSE(fs::exists(Home() / "written.txt"));
    EXPECT_FALSE(fs::exists(Home() / "appended.txt"));
    EXPECT_FALSE(fs::exists(Home() / "made"));
    EXPECT_EQ(Get("secret.txt"), "outside");

    // Inside the folder the same names work, and an absolute path passed on purpose too.
    EXPECT_TRUE(plat::WriteWholeFile("skins\\..\\inside.txt", "y"));
    EXPECT_EQ(Get("app/inside.txt"), "y");
    EXPECT_EQ(plat::ReadWholeFile((app / "Skins").string() + "/../../secret.txt"), "outside");
}

TEST_F(Files, PathKinds) {
    Put("dir/f.txt", "x");
    EXPECT_EQ(plat::GetPathKind("DIR"), plat::PathKind::Directory);
    EXPECT_EQ(plat::GetPathKind("Dir\\F.TXT"), plat::PathKind::File);
    EXPECT_EQ(plat::GetPathKind("dir\\g.txt"), plat::PathKind::Missing);
    EXPECT_EQ(plat::GetPathKind(""), plat::PathKind::Missing);
}

TEST_F(Files, ListsAFolderSortedWithGbkNames) {
    Put("list/b.txt", "hello");
    Put("list/A.ini", "");
    Put(U8(u8"list/牌.dat"), "123");
    Put(U8(u8"list/x😀.txt"), "");  // cannot be named in GBK: left out
    fs::create_directories(Home() / "list/sub");

    const std::vector<plat::DirEntry> got = plat::ListDirectory("LIST\\");
    ASSERT_EQ(got.size(), 4u);
    const struct {
        std::string name;
        bool dir;
        uint64_t size;
    } want[] = {
        {"A.ini", false, 0},
        {"b.txt", false, 5},
        {"sub", true, 0},
        {"牌.dat", false, 3},
    };
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].name, want[i].name);
        EXPECT_EQ(got[i].isDirectory, want[i].dir);
        EXPECT_EQ(got[i].size, want[i].size);
    }
    EXPECT_TRUE(plat::ListDirectory("no-such-folder").empty());
}

TEST_F(Files, MakesDirectoryTrees) {
    fs::create_directories(Home() / "Temp");
    EXPECT_TRUE(plat::MakeDirectories("temp\\a\\B\\"));
    EXPECT_TRUE(fs::is_directory(Home() / "Temp/a/B"));
    EXPECT_FALSE(fs::exists(Home() / "temp"));         // the existing folder was reused
    EXPECT_TRUE(plat::MakeDirectories("TEMP\\A\\b"));  // already there
    EXPECT_TRUE(plat::MakeDirectories("新建\\文件夹"));
    EXPECT_TRUE(fs::is_directory(Home() / U8(u8"新建/文件夹")));

    Put("plain", "x");
    EXPECT_FALSE(plat::MakeDirectories("plain\\sub"));  // a file is in the way
    EXPECT_FALSE(plat::MakeDirectories(""));
}

TEST_F(Files, WholeFileReadWriteAndAppend) {
    const std::string bytes("a\0b\r\n\xC8\xB7\xFF", 8);
    ASSERT_TRUE(plat::WriteWholeFile("data.bin", bytes));
    EXPECT_EQ(Get("data.bin"), bytes);
    EXPECT_EQ(plat::ReadWholeFile("DATA.BIN"), bytes);

    ASSERT_TRUE(plat::WriteWholeFile("Data.bin", "short"));  // replaces, keeps the spelling
    EXPECT_EQ(Get("data.bin"), "short");
    EXPECT_FALSE(fs::exists(Home() / "Data.bin"));

    ASSERT_TRUE(plat::AppendToFile("log.txt", "one\n"));
    ASSERT_TRUE(plat::AppendToFile("LOG.TXT", "two\n"));
    EXPECT_EQ(Get("log.txt"), "one\ntwo\n");

    ASSERT_TRUE(plat::WriteWholeFile("empty", ""));
    EXPECT_EQ(plat::ReadWholeFile("empty"), "");

    // Only the written files are left: no temporary files behind.
    size_t count = 0;
    for (const auto& e : fs::directory_iterator(Home())) count += e.is_regular_file();
    EXPECT_EQ(count, 3u);
}

TEST_F(Files, ReadFailuresAreReported) {
    Put("big", std::string(100, 'x'));
    fs::create_directories(Home() / "folder");
    EXPECT_EQ(plat::ReadWholeFile("missing.txt"), std::nullopt);
    EXPECT_EQ(plat::ReadWholeFile("folder"), std::nullopt);
    EXPECT_EQ(plat::ReadWholeFile("big", 99), std::nullopt);
    EXPECT_EQ(plat::ReadWholeFile("big", 100), std::string(100, 'x'));
    EXPECT_EQ(plat::ReadWholeFile(""), std::nullopt);
    ASSERT_EQ(mkfifo((Home() / "pipe").c_str(), 0600), 0);
    EXPECT_EQ(plat::ReadWholeFile("pipe"), std::nullopt);  // refused, not waited on
}

TEST_F(Files, WriteFailuresLeaveNothingBehind) {
    EXPECT_FALSE(plat::WriteWholeFile("no-folder\\f.txt", "x"));
    EXPECT_FALSE(plat::AppendToFile("no-folder\\f.txt", "x"));
    EXPECT_FALSE(fs::exists(Home() / "no-folder"));
    fs::create_directories(Home() / "folder");
    EXPECT_FALSE(plat::WriteWholeFile("folder", "x"));  // a folder is not replaced
    EXPECT_TRUE(fs::is_directory(Home() / "folder"));
    EXPECT_FALSE(plat::WriteWholeFile("", "x"));
}

TEST_F(Files, PrivateFilesAreMadeOnceForTheirOwnerOnly) {
    const mode_t oldMask = umask(0);  // a wide umask must not open the file to others
    EXPECT_EQ(plat::CreatePrivateFile("secret.ini", "key=1"), plat::CreateStatus::Created);
    umask(oldMask);
    struct stat st {};
    ASSERT_EQ(stat((Home() / "secret.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(plat::ReadWholeFile("secret.ini").value_or(""), "key=1");
    // Made already (or by another process meanwhile): left as it is.
    EXPECT_EQ(plat::CreatePrivateFile("secret.ini", "key=2"), plat::CreateStatus::Exists);
    EXPECT_EQ(plat::ReadWholeFile("secret.ini").value_or(""), "key=1");
    // A link in its place is not followed.
    ASSERT_EQ(symlink((Home() / "elsewhere.ini").c_str(), (Home() / "link.ini").c_str()), 0);
    EXPECT_EQ(plat::CreatePrivateFile("link.ini", "x"), plat::CreateStatus::Exists);
    EXPECT_FALSE(fs::exists(Home() / "elsewhere.ini"));
    std::string error;
    EXPECT_EQ(plat::CreatePrivateFile("no-folder\\f.ini", "x", &error), plat::CreateStatus::Failed);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(plat::CreatePrivateFile("..\\..\\up.ini", "x"), plat::CreateStatus::Failed);
}

TEST_F(Files, RewriteKeepsTheFileMode) {
    Put("mode.txt", "old");
    ASSERT_EQ(chmod((Home() / "mode.txt").c_str(), 0640), 0);
    ASSERT_TRUE(plat::WriteWholeFile("mode.txt", "new"));
    struct stat st {};
    ASSERT_EQ(stat((Home() / "mode.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

}  // namespace
