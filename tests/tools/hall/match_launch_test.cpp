// The stand-in hall in match mode: the client is switched to match mode for its start only, and
// its announced match window gets the match's initial data.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/msgloop.h"
#include "platform/profile.h"
#include "support/hall_client_window.h"
#include "tools/hall/stand_in_hall.h"

namespace {

using halltest::Word;

class MatchLaunchTest : public halltest::HallClientTest {
protected:
    MatchLaunchTest() : HallClientTest("kwzp-hall-match") {}
    void SetUp() override {
        HallClientTest::SetUp();
        for (int i = 0; i < 16; ++i) m_config.key[i] = uint8_t(i * 5 + 3);
        m_config.userId = 601;
        m_config.match.matchId = 7;
        m_config.match.fee = 250;
        m_config.match.page = "http://127.0.0.1/match?mid=7";
    }
    void TearDown() override {
        HallClientTest::TearDown();
        unsetenv("KWZP_HOME");
    }
};

TEST_F(MatchLaunchTest, TheMatchWindowGetsTheMatchInitData) {
    halltool::StandInHall hall(m_config);
    ASSERT_TRUE(hall.Start(false));
    ASSERT_TRUE(plat::PostToRemote(hall.HallWindow(), halltool::kMsgMatchGameWindow, m_clientRemote, 601));
    ASSERT_TRUE(hall.PumpUntil([&] { return hall.InitSent() == 1; }, 10000));
    ASSERT_EQ(m_codes, std::vector<uint32_t>{1u});
    const auto& b = m_records[0];
    // Room block (572), table block (176), own record (320), match block (1480), as the client reads them.
    ASSERT_GE(b.size(), 572u + 176 + 320 + 1480);
    EXPECT_EQ(Word(b, 0), 1);     // room id
    EXPECT_EQ(Word(b, 288), 60);  // notice interval: never 0, the client fetches notices that often
    EXPECT_EQ(Word(b, 572 + 8), 1);
    EXPECT_EQ(Word(b, 748), 601);
    EXPECT_STREQ(reinterpret_cast<const char*>(&b[748 + 20]), "玩家601");
    const size_t match = 1068;
    EXPECT_STREQ(reinterpret_cast<const char*>(&b[match + 72]), "快速淘汰赛");
    EXPECT_STREQ(reinterpret_cast<const char*>(&b[match + 200]), "http://127.0.0.1/match?mid=7");
    EXPECT_EQ(Word(b, match + 1232), 1);  // fee in silver
    EXPECT_EQ(Word(b, match + 1236), 250);
}

TEST_F(MatchLaunchTest, TheClientIsSwitchedToMatchModeForItsStartOnly) {
    // A stand-in client program that waits; its settings file is in the data folder (which may not
    // exist yet), named after it, never beside the program.
    std::filesystem::create_directories(m_dir + "/app");
    const std::string program = m_dir + "/app/kwzp";
    {
        std::ofstream f(program);
        f << "#!/bin/sh\nexec sleep 20\n";
    }
    ASSERT_EQ(chmod(program.c_str(), 0700), 0);
    setenv("KWZP_HOME", (m_dir + "/data").c_str(), 1);
    const std::string ini = m_dir + "/data/kwzp.ini";
    m_config.clientPath = program;
    {
        halltool::StandInHall hall(m_config);
        ASSERT_TRUE(hall.Start(true));
        EXPECT_TRUE(hall.ClientRunning());
        EXPECT_EQ(plat::GetProfileInt("Test", "IsMatch", -1, ini.c_str()), 1);
    }
    // The hall puts the switch back (at the latest when it ends): a later table-mode start is one.
    EXPECT_EQ(plat::GetProfileInt("Test", "IsMatch", -1, ini.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/app/kwzp.ini"));
}

}  // namespace
