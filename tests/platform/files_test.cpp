/*
 * Tests the layer that lets code written for Windows names work on a Linux disk. A GBK name with
 * backslashes is mapped to a UTF-8 path by matching each existing part without regard to case, and
 * the read, write, list and create calls accept the same kind of name. The tests build files under
 * a temporary home with Put, call the platform functions, then look at the disk through
 * std::filesystem, Get or stat, so a mapping error cannot hide itself. They also fix the limits:
 * relative names may not climb out, failed writes leave nothing behind, and new files are private
 * to their owner.
 */
#include "platform/files.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>

#include "platform/profile.h"
#include "support/utf8_text.h"

namespace fs = std::filesystem;

namespace {

// Narrow literals are GBK in this build; on-disk names are UTF-8.
using Files = testutil::TempHomeTest;

// The program folder (only read: the skin) and the data folder (what the program writes) are
// separate settings: naming a data folder leaves the program where its executable is.
TEST_F(Files, ProgramAndDataFoldersAreSeparateSettings) {
    // Linux keeps this link to the running executable, which gives an expected folder that does
    // not depend on the code under test.
    const fs::path exeFolder = fs::read_symlink("/proc/self/exe").parent_path();
    const fs::path data = Home() / "data";
    const fs::path program = Home() / "program";
    const fs::path xdg = Home() / "xdg";
    const fs::path user = Home() / "user";
    struct Case {
        const char* name;
        const char* home;     // KWZP_HOME; null: unset
        const char* dir;      // KWZP_PROGRAM_DIR; null: unset
        const char* xdgHome;  // XDG_DATA_HOME; null: unset
        fs::path wantProgram, wantData;
    };
    // The table stores bare pointers into these strings and into the paths above, so all of them
    // must outlive the loop.
    const std::string dataText = data.string() + "/", programText = program.string(), xdgText = xdg.string();
    // The rows fix the order for the data folder: KWZP_HOME is used as it stands, then
    // XDG_DATA_HOME with kwzp added, then .local/share/kwzp under HOME. KWZP_PROGRAM_DIR moves the
    // program folder alone.
    const std::vector<Case> cases = {
        {"data folder named", data.c_str(), nullptr, nullptr, exeFolder, data},
        {"data folder with a trailing slash", dataText.c_str(), nullptr, nullptr, exeFolder, data},
        {"both named", data.c_str(), programText.c_str(), nullptr, program, data},
        {"program folder named", nullptr, programText.c_str(), nullptr, program, user / ".local/share/kwzp"},
        {"empty counts as unset", "", "", xdgText.c_str(), exeFolder, xdg / "kwzp"},
        {"XDG data folder", nullptr, nullptr, xdgText.c_str(), exeFolder, xdg / "kwzp"},
        {"the user's home", nullptr, nullptr, nullptr, exeFolder, user / ".local/share/kwzp"},
    };
    // The value is copied because the setenv calls below may invalidate what getenv returned. An
    // empty optional records that the variable was not set at all, so that state can be restored
    // too.
    const std::optional<std::string> oldXdg =
        std::getenv("XDG_DATA_HOME") ? std::optional<std::string>(std::getenv("XDG_DATA_HOME")) : std::nullopt;
    const std::optional<std::string> oldUser =
        std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt;
    setenv("HOME", user.c_str(), 1);
    // Null removes the variable while "" sets it to nothing; the row on empty settings needs that
    // difference.
    auto set = [](const char* name, const char* value) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set("KWZP_HOME", c.home);
        set("KWZP_PROGRAM_DIR", c.dir);
        set("XDG_DATA_HOME", c.xdgHome);
        EXPECT_EQ(plat::ProgramFolder(), c.wantProgram);
        // The text form ends in exactly one slash, also for the row whose setting already had one,
        // so callers can append a file name directly.
        EXPECT_EQ(plat::ProgramFolderText(), c.wantProgram.string() + "/");
        EXPECT_EQ(plat::DataFolder(), c.wantData);
        EXPECT_EQ(plat::DataFolderText(), c.wantData.string() + "/");
    }
    set("XDG_DATA_HOME", oldXdg ? oldXdg->c_str() : nullptr);
    set("HOME", oldUser ? oldUser->c_str() : nullptr);
    // The file name ignores both: it is always the running program's.
    EXPECT_EQ(plat::ProgramFileName(), "test_platform");
}

TEST_F(Files, MapsWindowsPathsCaseInsensitively) {
    Put("Skins/Skin.INI", "x");
    Put(U8(u8"数据/牌.txt"), "x");
    Put(U8(u8"乗/a.txt"), "x");  // GBK 0x81 0x5C: the trail byte is a backslash
    fs::create_directories(Home() / "Temp");
    const std::string home = Home().string();

    // Existing parts take the spelling found on disk. From the first missing part on, the name is
    // kept as written: TEMP\Sub\A.log becomes Temp/Sub/A.log. A name that cannot be mapped gives
    // an empty path. The NUL case passes its length, 3, because the literal alone would end after
    // "a".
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
    // Relative names now start one level below Home(), so there is a real file above the program
    // folder to reach for.
    setenv("KWZP_PROGRAM_DIR", app.c_str(), 1);

    // What counts is the depth after each part. skins\a\..\..\Skins\b runs 1, 2, 1, 0, 1, 2 and is
    // allowed, though a does not exist; skins\..\..\x runs 1, 0, -1 and is refused. An absolute
    // path is outside this rule and keeps its dots unresolved.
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
        // The error text is filled exactly when the path comes back empty.
        EXPECT_EQ(error.empty(), !c.want.empty()) << error;
    }

    std::string error;
    EXPECT_EQ(plat::ReadWholeFile("..\\secret.txt", 1024, &error), std::nullopt);
    EXPECT_NE(error.find("above the program folder"), std::string::npos) << error;
    // A refused name looks like a missing one here, and like an empty folder in the listing below,
    // as neither call has an error argument.
    EXPECT_EQ(plat::GetPathKind("skins\\..\\..\\secret.txt"), plat::PathKind::Missing);
    EXPECT_TRUE(plat::ListDirectory("..").empty());

    // Without this, the text left by the failed read would satisfy the check on the write.
    error.clear();
    EXPECT_FALSE(plat::WriteWholeFile("skins\\..\\..\\written.txt", "x", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(plat::AppendToFile("..\\appended.txt", "x"));
    EXPECT_FALSE(plat::MakeDirectories("..\\made\\deeper"));
    // The return values alone would not show a file made before the refusal, so the disk is
    // checked as well. For the folder tree, not even its first level may appear.
    EXPECT_FALSE(fs::exists(Home() / "written.txt"));
    EXPECT_FALSE(fs::exists(Home() / "appended.txt"));
    EXPECT_FALSE(fs::exists(Home() / "made"));
    EXPECT_EQ(Get("secret.txt"), "outside");

    // Inside the folder the same names work, and an absolute path passed on purpose too.
    EXPECT_TRUE(plat::WriteWholeFile("skins\\..\\inside.txt", "y"));
    // Get starts from Home() while the platform call started from app, hence the extra folder in
    // the name.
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
    // Five entries were made and one is left out. The ASSERT also keeps the loop below within the
    // four rows of want.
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
    // A missing folder gives an empty list, so a caller cannot tell it from an empty one by this
    // call.
    EXPECT_TRUE(plat::ListDirectory("no-such-folder").empty());
}

TEST_F(Files, MakesDirectoryTrees) {
    fs::create_directories(Home() / "Temp");
    // The missing parts are made inside the existing Temp and keep the case given, a and B; the
    // trailing backslash adds no further level.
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
    // The length is passed because the second byte is NUL. The \r\n and the high bytes must come
    // back unchanged, so neither line ends nor text encoding may be converted.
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
    // An empty file reads as an empty string, which differs from the nullopt of a failed read.
    EXPECT_EQ(plat::ReadWholeFile("empty"), "");

    // Only the written files are left: no temporary files behind.
    size_t count = 0;
    for (const auto& e : fs::directory_iterator(Home())) count += e.is_regular_file();
    // These are data.bin, log.txt and empty. The names written in a second spelling reused the
    // first file instead of adding one.
    EXPECT_EQ(count, 3u);
}

TEST_F(Files, ReadFailuresAreReported) {
    Put("big", std::string(100, 'x'));
    fs::create_directories(Home() / "folder");
    EXPECT_EQ(plat::ReadWholeFile("missing.txt"), std::nullopt);
    EXPECT_EQ(plat::ReadWholeFile("folder"), std::nullopt);
    std::string error;
    // The limit is inclusive: 100 bytes are refused at 99 and read at 100.
    EXPECT_EQ(plat::ReadWholeFile("big", 99, &error), std::nullopt);
    EXPECT_EQ(error, plat::kFileTooLarge);
    EXPECT_EQ(plat::ReadWholeFile("big", 100), std::string(100, 'x'));
    EXPECT_EQ(plat::ReadWholeFile(""), std::nullopt);
    // A blocking open of a FIFO for reading waits for a writer, and none comes here, so a reader
    // that did not look at the file type first would hang this test.
    ASSERT_EQ(mkfifo((Home() / "pipe").c_str(), 0600), 0);
    EXPECT_EQ(plat::ReadWholeFile("pipe"), std::nullopt);  // refused, not waited on
}

// Every failed write says what failed, on which path and why (the system's reason), and leaves
// no temporary file. The cases fail for root too (a read-only mode would not stop root).
TEST_F(Files, WriteFailuresSayWhyAndLeaveNothingBehind) {
    fs::create_directories(Home() / "folder");
    { std::ofstream(Home() / "plain.txt") << "kept"; }
    struct Case {
        const char* name;
        std::function<bool(std::string*)> write;
        std::string error;  // the whole text the caller gets
    };
    // Each text names the failed step, then the path as the caller spelled it, then the system's
    // reason. The row for replacing a folder fails only at the last step, once a temporary file
    // has been made, so it is the one that tests the removal of that file.
    const Case cases[] = {
        {"missing folder", [](std::string* e) { return plat::WriteWholeFile("no-folder\\f.txt", "x", e); },
         "cannot create a temporary file for no-folder\\f.txt: No such file or directory"},
        {"folder is a file", [](std::string* e) { return plat::WriteWholeFile("plain.txt\\f.txt", "x", e); },
         "cannot create a temporary file for plain.txt\\f.txt: Not a directory"},
        {"a folder is not replaced", [](std::string* e) { return plat::WriteWholeFile("folder", "x", e); },
         "cannot replace folder: Is a directory"},
        {"append, missing folder", [](std::string* e) { return plat::AppendToFile("no-folder\\f.txt", "x", e); },
         "cannot open no-folder\\f.txt: No such file or directory"},
        {"append to a folder", [](std::string* e) { return plat::AppendToFile("folder", "x", e); },
         "cannot open folder: Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(c.write(&error));
        EXPECT_EQ(error, c.error);
    }
    EXPECT_FALSE(fs::exists(Home() / "no-folder"));
    EXPECT_TRUE(fs::is_directory(Home() / "folder"));
    EXPECT_TRUE(fs::is_empty(Home() / "folder"));
    EXPECT_EQ(plat::ReadWholeFile("plain.txt"), "kept");
    // The check relies on temporary files having names that begin with a dot; with another naming
    // scheme it would no longer notice one left behind.
    for (const auto& entry : fs::directory_iterator(Home()))
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();  // no temporary left
    std::string error;
    EXPECT_FALSE(plat::WriteWholeFile("", "x", &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(Files, PrivateFilesAreMadeOnceForTheirOwnerOnly) {
    const mode_t oldMask = umask(0);  // a wide umask must not open the file to others
    EXPECT_EQ(plat::CreatePrivateFile("secret.ini", "key=1"), plat::CreateStatus::Created);
    // The mask belongs to the whole process, so it is put back before the ASSERT below can end the
    // test early.
    umask(oldMask);
    struct stat st {};
    ASSERT_EQ(stat((Home() / "secret.ini").c_str(), &st), 0);
    // st_mode also holds the file type; 0777 keeps just the permission bits.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(plat::ReadWholeFile("secret.ini").value_or(""), "key=1");
    // Made already (or by another process meanwhile): left as it is.
    EXPECT_EQ(plat::CreatePrivateFile("secret.ini", "key=2"), plat::CreateStatus::Exists);
    EXPECT_EQ(plat::ReadWholeFile("secret.ini").value_or(""), "key=1");
    // A link in its place is not followed.
    ASSERT_EQ(symlink((Home() / "elsewhere.ini").c_str(), (Home() / "link.ini").c_str()), 0);
    // The link's target does not exist, so an ordinary create through it would make elsewhere.ini.
    // The link itself must count as something already in place.
    EXPECT_EQ(plat::CreatePrivateFile("link.ini", "x"), plat::CreateStatus::Exists);
    EXPECT_FALSE(fs::exists(Home() / "elsewhere.ini"));
    std::string error;
    EXPECT_EQ(plat::CreatePrivateFile("no-folder\\f.ini", "x", &error), plat::CreateStatus::Failed);
    EXPECT_FALSE(error.empty());
    // A name that climbs out is a failure and not Exists, so a caller does not take it for a file
    // made earlier.
    EXPECT_EQ(plat::CreatePrivateFile("..\\..\\up.ini", "x"), plat::CreateStatus::Failed);
}

// Whatever the umask, every file and folder the platform makes is its owner's alone.
TEST_F(Files, NewFilesAndFoldersAreOwnerOnly) {
    struct Case {
        const char* name;
        std::function<bool()> make;
        const char* path;
        mode_t want;
    };
    // The order of the rows matters: the last two make nothing and look at the parent folders left
    // by the folder tree row. Folders need 0700 and not 0600, because the owner cannot enter a
    // folder without the execute bit.
    const std::vector<Case> cases = {
        {"whole file", [] { return plat::WriteWholeFile("whole.txt", "x"); }, "whole.txt", 0600},
        {"appended file", [] { return plat::AppendToFile("GameRun.log", "x"); }, "GameRun.log", 0600},
        {"settings file", [] { return plat::WriteProfileString("S", "K", "1", "kwzp.ini"); }, "kwzp.ini", 0600},
        {"private file", [] { return plat::CreatePrivateFile("key.ini", "x") == plat::CreateStatus::Created; },
         "key.ini", 0600},
        {"folder tree", [] { return plat::MakeDirectories("hall\\Share\\advert"); }, "hall/Share/advert", 0700},
        {"folder tree's first folder", [] { return true; }, "hall", 0700},
        {"folder tree's middle folder", [] { return true; }, "hall/Share", 0700},
    };
    // With nothing masked out, the modes seen are exactly those the platform asked for; a usual
    // mask such as 022 would hide group or other write bits.
    const mode_t oldMask = umask(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.make());
        struct stat st {};
        ASSERT_EQ(stat((Home() / c.path).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.want);
    }
    umask(oldMask);
}

TEST_F(Files, RewriteKeepsTheFileMode) {
    Put("mode.txt", "old");
    // 0640 differs from the 0600 given to new files, so the check below passes only if the old
    // file's mode is carried over.
    ASSERT_EQ(chmod((Home() / "mode.txt").c_str(), 0640), 0);
    ASSERT_TRUE(plat::WriteWholeFile("mode.txt", "new"));
    struct stat st {};
    ASSERT_EQ(stat((Home() / "mode.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

}  // namespace
