/*
 * Checks the text and the file names that the logger produces, with a manual clock and a temporary
 * directory named in KWZP_HOME. QfxLogInit sets the name and flags, and later QfxLog calls write
 * to a file named after both that name and the clock's current date, so moving the clock is enough
 * to change files. The directory name holds the process id, which keeps test processes running
 * side by side apart.
 */
#include "net/qfx_log.h"

#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

class QfxLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = std::filesystem::temp_directory_path() / ("qfx_log_" + std::to_string(getpid()));
        std::filesystem::create_directories(m_dir);
        setenv("KWZP_HOME", m_dir.c_str(), 1);
        plat::LocalTime now{2026, 3, 7, 9, 5, 2, 0, 6};
        m_clock.SetNow(now);
        plat::SetClock(&m_clock);
    }
    void TearDown() override {
        // m_clock is destroyed with the fixture, so the global clock pointer must be reset first.
        // The init without the file flag keeps later log calls from writing files.
        plat::SetClock(nullptr);
        QfxLogInit(nullptr, QFX_LOG_CRLF);
        unsetenv("KWZP_HOME");
        std::filesystem::remove_all(m_dir);
    }
    std::string Read(const char* name) {
        std::ifstream in(m_dir / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::filesystem::path m_dir;
    plat::ManualClock m_clock;
};

TEST_F(QfxLogTest, ApplicationFlagsWriteDatedCrlfLinesToADailyFile) {
    QfxLogInit("Game", 0xA001D);
    QfxLog("packet length error! len = %ld", 4001L);
    QfxLog("second %s", "line");
    EXPECT_EQ(Read("Game20260307.log"), "2026/03/07  09:05:02  packet length error! len = 4001\r\n"
                                        "2026/03/07  09:05:02  second line\r\n");

    plat::LocalTime tomorrow{2026, 3, 8, 0, 0, 1, 0, 0};
    m_clock.SetNow(tomorrow);
    QfxLog("new day");
    EXPECT_EQ(Read("Game20260308.log"), "2026/03/08  00:00:01  new day\r\n");
}

TEST_F(QfxLogTest, WithoutTheFileFlagNothingIsWritten) {
    QfxLogInit("Quiet", QFX_LOG_CRLF);
    QfxLog("dropped");
    EXPECT_FALSE(std::filesystem::exists(m_dir / "Quiet20260307.log"));
    // A null name keeps the earlier one, so the line still lands in the Quiet file.
    QfxLogInit(nullptr, QFX_LOG_TO_FILE);  // no CRLF bit: lines are not ended
    QfxLog("bare");
    EXPECT_EQ(Read("Quiet20260307.log"), "2026/03/07  09:05:02  bare");
}

TEST_F(QfxLogTest, OverlongTextIsCutToTheLineBuffer) {
    QfxLogInit("Long", 0xA001D);
    const std::string text(10000, 'L');
    QfxLog("%s", text.c_str());
    const std::string line = Read("Long20260307.log");
    // 22 bytes of date and time, 4071 of text and the 2 of CR LF, which the cut must leave in
    // place.
    EXPECT_EQ(line.size(), 4095u);
    EXPECT_EQ(line.substr(line.size() - 3), "L\r\n");
    EXPECT_EQ(line.rfind("2026/03/07  09:05:02  LLL", 0), 0u);
}

TEST_F(QfxLogTest, OverlongGbkTextIsCutBetweenCharacters) {
    QfxLogInit("Wide", 0xA001D);
    std::string text = "LL";  // puts the buffer's last byte on a lead byte
    for (int i = 0; i < 3000; ++i) text += "确";
    QfxLogWriteLine(text.c_str());
    QfxLog("%s", text.c_str());
    const std::string lines = Read("Wide20260307.log");
    // There is room for 4071 bytes of text. After "LL" that leaves 4069, an odd number, so with
    // two-byte characters the last byte would be half of one; the cut falls back to 2 + 2034 * 2 =
    // 4070.
    const std::string line = "2026/03/07  09:05:02  " + text.substr(0, 4070) + "\r\n";
    EXPECT_EQ(lines, line + line);
}

}  // namespace
