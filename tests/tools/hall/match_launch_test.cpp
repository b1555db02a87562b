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
#include "tools/hall/stand_in_hall.h"

namespace {

int32_t Word(const std::vector<uint8_t>& b, size_t at) {
    int32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}

class MatchLaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kwzp-hall-match-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
        setenv("KWZP_IPC_DIR", m_dir.c_str(), 1);
        for (int i = 0; i < 16; ++i) m_config.key[i] = uint8_t(i * 5 + 3);
        m_config.userId = 601;
        m_config.match.matchId = 7;
        m_config.match.fee = 250;
        m_config.match.page = "http://127.0.0.1/match?mid=7";
        m_client = plat::CreateMessageWindow([this](plat::WindowId, uint32_t msg, plat::WParam, plat::LParam l) {
            if (msg == plat::WM_COPYDATA) {
                auto* cd = reinterpret_cast<const plat::CopyData*>(l);
                m_codes.push_back(cd->code);
                m_records.push_back(halltool::Decipher(m_config.key, static_cast<const uint8_t*>(cd->data), cd->size));
            }
            return plat::LResult(1);
        });
        m_clientRemote = plat::PublishWindow(m_client, "KwzpGameWindow");
    }
    void TearDown() override {
        plat::UnpublishWindow(m_client);
        plat::DestroyWindow(m_client);
        unsetenv("KWZP_IPC_DIR");
        unsetenv("KWZP_HOME");
        std::filesystem::remove_all(m_dir);
    }

    std::string m_dir;
    halltool::HallConfig m_config;
    plat::WindowId m_client = 0;
    plat::RemoteWindow m_clientRemote = 0;
    std::vector<uint32_t> m_codes;
    std::vector<std::vector<uint8_t>> m_records;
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
