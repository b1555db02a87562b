// Integer settings read through the remembered reads: every change to the file, or a file that
// appears or is replaced, shows at the next read, as with a fresh read each time.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>
#include <filesystem>
#include <string>

#include "platform/profile.h"
#include "rules/tables/settings_reads.h"

namespace {

class SettingReadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir =
            std::filesystem::temp_directory_path() / ("settings_reads_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
        ForgetSettingReads();
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // Rewrites the file in place (same inode), as an editor saving over it may.
    void Write(const std::string& name, const std::string& text) {
        FILE* f = std::fopen((m_dir / name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
    std::string File() const { return (m_dir / "KwZpSvr.ini").string(); }
    int Read() const { return ReadSettingInt("throwwaittime", "3", 15, File()); }
    static void LetSettle() { ::usleep(700000); }

    std::filesystem::path m_dir;
};

TEST_F(SettingReadsTest, EveryChangeShowsAtTheNextRead) {
    EXPECT_EQ(Read(), 15);  // no file
    Write("KwZpSvr.ini", "[throwwaittime]\r\n3=20\r\n");
    EXPECT_EQ(Read(), 20);
    // Same size, same inode, within one clock tick.
    Write("KwZpSvr.ini", "[throwwaittime]\r\n3=21\r\n");
    EXPECT_EQ(Read(), 21);

    LetSettle();
    EXPECT_EQ(Read(), 21);
    EXPECT_EQ(Read(), 21);  // now remembered
    Write("KwZpSvr.ini", "[throwwaittime]\r\n3=22\r\n");
    EXPECT_EQ(Read(), 22);

    // Other keys and defaults of the same file answer as a fresh read does.
    EXPECT_EQ(ReadSettingInt("ThrowWaitTime", "3", 15, File()), 22);
    EXPECT_EQ(ReadSettingInt("throwwaittime", "4", 15, File()), 15);
    EXPECT_EQ(ReadSettingInt("throwwaittime", "4", -1, File()), -1);
}

TEST_F(SettingReadsTest, AFileMadeOrReplacedUnderAnotherSpellingIsRead) {
    LetSettle();
    EXPECT_EQ(Read(), 15);
    EXPECT_EQ(Read(), 15);  // the missing file remembered with its folder
    Write("kwzpsvr.INI", "[throwwaittime]\r\n3=30\r\n");
    EXPECT_EQ(Read(), 30);

    LetSettle();
    EXPECT_EQ(Read(), 30);
    std::filesystem::remove(m_dir / "kwzpsvr.INI");
    Write("KWZPSVR.ini", "[throwwaittime]\r\n3=31\r\n");
    EXPECT_EQ(Read(), 31);
    std::filesystem::remove(m_dir / "KWZPSVR.ini");
    EXPECT_EQ(Read(), 15);
}

TEST_F(SettingReadsTest, AnswersAsTheProfileReadDoes) {
    Write("KwZpSvr.ini", "[A]\r\nx = 12abc\r\ny=\r\nz=\"-7\"\r\n[a]\r\nx=99\r\n");
    LetSettle();
    for (int pass = 0; pass < 2; ++pass)
        for (const char* key : {"x", "y", "z", "w"})
            EXPECT_EQ(ReadSettingInt("a", key, 5, File()), plat::ReadProfileInt("a", key, 5, File())) << key;
}

// The batch of a round's settings answers each key as a read of its own would, also while the
// file is missing or has just appeared under another spelling (nothing has settled).
TEST_F(SettingReadsTest, ABatchAnswersEachKeyAsItsOwnReadDoes) {
    int values[3] = {};
    const SettingRead reads[] = {{"throwwaittime", "3", 15, &values[0]},
                                 {"AdjustDeal", "maxAdjustNum3", 0, &values[1]},
                                 {"SoapWelfare", "IsActive", -1, &values[2]}};
    auto batch = [&] {
        std::fill(std::begin(values), std::end(values), 1234);
        ReadSettingInts(reads, File());
        return std::vector<int>(std::begin(values), std::end(values));
    };
    EXPECT_EQ(batch(), (std::vector<int>{15, 0, -1}));  // no file
    EXPECT_EQ(batch(), (std::vector<int>{15, 0, -1}));
    Write("kwzpSVR.ini", "[throwwaittime]\r\n3=25\r\n[SoapWelfare]\r\nIsActive=1\r\n");
    EXPECT_EQ(batch(), (std::vector<int>{25, 0, 1}));
    std::filesystem::remove(m_dir / "kwzpSVR.ini");
    EXPECT_EQ(batch(), (std::vector<int>{15, 0, -1}));
    LetSettle();
    EXPECT_EQ(batch(), (std::vector<int>{15, 0, -1}));  // remembered with its folder
    Write("KWZPSVR.INI", "[AdjustDeal]\r\nmaxAdjustNum3=4\r\n");
    EXPECT_EQ(batch(), (std::vector<int>{15, 4, -1}));
    for (const SettingRead& r : reads)
        EXPECT_EQ(ReadSettingInt(r.section, r.key, r.defaultValue, File()), *r.value) << r.key;
}

}  // namespace
