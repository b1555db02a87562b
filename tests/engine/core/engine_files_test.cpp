/*
 * Checks the engine's file helpers and its two logs against a real temporary folder. Each test
 * points both the home and the program folder at its own directory, so relative engine paths land
 * there and can be checked through std::filesystem. A manual clock supplies the dates and times in
 * the log lines, which lets the expected text be exact. Failures are observed through a message
 * box handler that the test installs and removes again.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <cerrno>
#include <string>
#include <vector>
#include "engine/kernel/engine_files.h"
#include "engine/kernel/engine_log.h"
#include "platform/clock.h"

namespace {

class EngineFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep runs at the same time out of each other's
        // folders.
        m_home =
            std::filesystem::temp_directory_path() / ("kwzp_files_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_home);
        ::setenv("KWZP_HOME", m_home.c_str(), 1);
        ::setenv("KWZP_PROGRAM_DIR", m_home.c_str(), 1);
        plat::SetClock(&m_clock);
    }
    void TearDown() override {
        // The clock is a member of the fixture, so it is unset before the fixture goes away.
        plat::SetClock(nullptr);
        std::filesystem::remove_all(m_home);
    }
    std::string Read(const std::filesystem::path& p) {
        std::ifstream f(p, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

    plat::ManualClock m_clock;
    std::filesystem::path m_home;
};

TEST_F(EngineFilesTest, DailyLogStartsANewFileAtMidnight) {
    // Two seconds pass between the writes, but the date changes, so each line must be in a file
    // named after its own day.
    m_clock.SetNow(plat::LocalTime{2026, 3, 9, 23, 59, 59, 0, 1});
    WriteDailyLog("before %d", 1);
    m_clock.SetNow(plat::LocalTime{2026, 3, 10, 0, 0, 1, 0, 2});
    WriteDailyLog("after");
    EXPECT_EQ(Read(m_home / "Game20260309.log"), "2026/03/09     23:59:59      before 1\r\n");
    EXPECT_EQ(Read(m_home / "Game20260310.log"), "2026/03/10     00:00:01      after\r\n");

    // Written before StartRunLog, so the run log below must not contain it.
    WriteRunLog("lost");
    StartRunLog();
    WriteRunLog("x%s", "y");
    EXPECT_EQ(Read(m_home / "GameRun.log"),
              "2026/03/10     00:00:01     GameCore Start\r\n2026/03/10     00:00:01     xy\r\n");
}

TEST_F(EngineFilesTest, WholeFilesFoldersAndNames) {
    // The doubled and the trailing separators add no empty folder names.
    ASSERT_TRUE(CreateDirectoryTree("data\\\\sub\\", true));
    EXPECT_TRUE(std::filesystem::is_directory(m_home / "data" / "sub"));
    EXPECT_FALSE(CreateDirectoryTree("data\\other\\deeper", false));
    // Upper case and forward slashes must reach the data/sub folder made above. The text holds a
    // zero byte, so the length is passed and not measured.
    ASSERT_TRUE(WriteWholeFile("DATA/Sub/a.bin", "ab\0c", 4));
    size_t size = 0;
    auto bytes = ReadWholeFile("data\\sub\\A.BIN", size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes.get()), 4), std::string("ab\0c", 4));
    // The buffer has a zero after its 4 bytes, which the size does not count.
    EXPECT_EQ(bytes[4], 0);
    EXPECT_TRUE(ExeFileExists("data\\sub\\a.bin"));
    EXPECT_EQ(ReadWholeFile("missing.bin", size), nullptr);
    // The size was 4 from the read before, so a missing file must reset it.
    EXPECT_EQ(size, 0u);

    // A folder that cannot be made is told in the engine message box.
    std::vector<std::string> boxes;
    SetEngineMessageBox([&](const char* text, const char*) { boxes.push_back(text); });
    // A plain file now has this name, so no folder can be made beneath it.
    ASSERT_TRUE(WriteWholeFile("blocker", "x", 1));
    EXPECT_FALSE(CreateDirectoryTree("blocker\\sub", true));
    // Set right before the call, because the box text is built from errno; ENOENT is the 2 in the
    // expected text. Only the start is compared, as the rest is the system's wording.
    errno = ENOENT;
    ShowLastErrorBox("字体创建");
    // The handler refers to the local list, so it is removed before that list goes out of scope.
    SetEngineMessageBox(nullptr);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "Build   Directoryblocker\\sub   Fail!");
    EXPECT_EQ(boxes[1].rfind("字体创建 由于以下错误而失败: 2 ", 0), 0u);

    struct Case {
        const char* path;
        const char* ext;
        const char* title;
        const char* name;
    };
    // The title keeps its case while the extension is lowered, and the name is the two joined. A
    // dot in a folder name, as in a.b/c.TXT, starts no extension.
    const Case cases[] = {
        {"skins\\Board.PNG", ".png", "Board", "Board.png"},
        {"C:\\x\\y\\song.Mid", ".mid", "song", "song.mid"},
        {"noext", "", "noext", "noext"},
        {"a.b/c.TXT", ".txt", "c", "c.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(GetFileExtension(c.path), c.ext);
        EXPECT_EQ(GetFileTitle(c.path), c.title);
        EXPECT_EQ(GetFileName(c.path), c.name);
    }
    // The trail byte of a GBK character is never lower-cased.
    char text[] = "AB\x81"
                  "Ac";
    // 0x81 is a lead byte, so the 'A' after it belongs to the same character and stays, while the
    // leading "AB" becomes "ab".
    LowerCaseMbcs(text);
    EXPECT_STREQ(text, "ab\x81"
                       "Ac");
}

}  // namespace
