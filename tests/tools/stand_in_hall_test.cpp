#include "tools/hall/stand_in_hall.h"
#include "tools/hall/hall_player_query.h"
#include "tools/hall/hall_records.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/msgloop.h"
#include "platform/profile.h"
#include "platform/shell.h"
#include "support/hall_client_window.h"
#include "tools/server/account_store.h"

namespace {

using halltest::Word;

// The test plays the client: it announces a window and looks at what the hall sends.
class StandInHallTest : public halltest::HallClientTest {
protected:
    StandInHallTest() : HallClientTest("kwzp-hall") {}
    void SetUp() override {
        HallClientTest::SetUp();
        for (int i = 0; i < 16; ++i) m_config.key[i] = uint8_t(i * 7 + 1);
        m_config.userId = 501;
        m_config.table = 3;
        m_config.chair = 2;
        m_config.room.levelNames = {"新手", "熟手"};
        halltool::HallUser other;
        other.userId = 777;
        other.name = "对家";
        other.chair = 0;
        other.table = 3;
        m_config.others.push_back(other);
    }
};

TEST_F(StandInHallTest, AnswersTheGameWindowWithTheTableInitData) {
    halltool::StandInHall hall(m_config);
    ASSERT_TRUE(hall.Start(false));
    EXPECT_EQ(hall.LaunchLine(),
              "\"7|127.0.0.1|0|" + std::to_string(hall.HallWindow()) + "|0|501|3|2|0|0|麻将|0|4|0|0\"");
    EXPECT_EQ(plat::FindRemoteWindow("GameHallFrame"), hall.HallWindow());

    ASSERT_TRUE(plat::PostToRemote(hall.HallWindow(), halltool::kMsgGameWindow, m_clientRemote, 3));
    ASSERT_TRUE(hall.PumpUntil([&] { return hall.InitSent() == 1; }, 10000));
    ASSERT_EQ(m_codes.size(), 1u);
    EXPECT_EQ(m_codes[0], 1u);
    const auto& b = m_records[0];
    ASSERT_GE(b.size(), 444u + 176 + 2 * 320 + 360);
    EXPECT_EQ(Word(b, 0), 1);         // room id
    EXPECT_EQ(Word(b, 16), 4);        // a silver room
    EXPECT_EQ(Word(b, 320), 1);       // level names follow
    EXPECT_EQ(Word(b, 444), 3);       // table
    EXPECT_EQ(Word(b, 444 + 8), 2);   // two seat records
    EXPECT_EQ(Word(b, 444 + 12), 0);  // no onlookers
    EXPECT_EQ(Word(b, 620), 501);
    EXPECT_STREQ(reinterpret_cast<const char*>(&b[620 + 20]), "玩家501");  // as the server names him
    EXPECT_EQ(Word(b, 620 + 144), 2);                                      // own chair
    EXPECT_EQ(Word(b, 940), 777);
    EXPECT_STREQ(reinterpret_cast<const char*>(&b[1260]), "新手|熟手");
}

TEST_F(StandInHallTest, SignsRequestsAndReadsStatusRecords) {
    halltool::StandInHall hall(m_config);
    ASSERT_TRUE(hall.Start(false));
    ASSERT_TRUE(plat::PostToRemote(hall.HallWindow(), halltool::kMsgSignRequest, m_clientRemote, 0x1234));
    ASSERT_TRUE(hall.PumpUntil([&] { return !m_codes.empty(); }, 10000));
    EXPECT_EQ(m_codes[0], 14u);
    EXPECT_EQ(Word(m_records[0], 0), 501);
    EXPECT_STREQ(reinterpret_cast<const char*>(&m_records[0][8]), "stand-in-sign");
    EXPECT_EQ(Word(m_records[0], 268), 0x1234);

    std::vector<uint8_t> status(188, 0);
    int32_t words[] = {int32_t(m_clientRemote), 501, 3, 2, 0, 0, 1, 7, 0};
    std::memcpy(status.data(), words, sizeof words);
    ASSERT_TRUE(plat::SendCopyData(hall.HallWindow(), m_clientRemote, 5, status.data(), status.size(), 10000));
    ASSERT_EQ(hall.Statuses().size(), 1u);
    EXPECT_EQ(hall.Statuses()[0].code, 5u);
    EXPECT_EQ(hall.Statuses()[0].dropped, 1);
    EXPECT_EQ(hall.Statuses()[0].gameId, 7);
}

TEST_F(StandInHallTest, AnswersPlayerQueriesForEverySeatedUser) {
    halltool::StandInHall hall(m_config);
    ASSERT_TRUE(hall.Start(false));
    ASSERT_TRUE(plat::PostToRemote(hall.HallWindow(), halltool::kMsgGameWindow, m_clientRemote, 3));
    ASSERT_TRUE(hall.PumpUntil([&] { return hall.InitSent() == 1; }, 10000));
    m_codes.clear();
    m_records.clear();
    // A configured player, the local server's computer player at chair 2 of table 3, an unknown
    // user, then ids no user has (answered with nothing).
    const int32_t robot = halltool::kServerRobotIdBase + 3 * 4 + 2;
    for (plat::LParam id :
         {plat::LParam(777), plat::LParam(robot), plat::LParam(4321), plat::LParam(0), plat::LParam(-5)})
        ASSERT_TRUE(plat::PostToRemote(hall.HallWindow(), halltool::kMsgQueryPlayer, m_clientRemote, id));
    hall.PumpUntil([&] { return m_codes.size() >= 3; }, 10000);
    hall.PumpUntil([&] { return false; }, 300);
    ASSERT_EQ(m_codes.size(), 3u);
    for (uint32_t code : m_codes) EXPECT_EQ(code, 7u);
    EXPECT_EQ(Word(m_records[0], 0), 777);
    EXPECT_STREQ(reinterpret_cast<const char*>(&m_records[0][20]), "对家");
    EXPECT_EQ(Word(m_records[1], 0), robot);
    EXPECT_STREQ(reinterpret_cast<const char*>(&m_records[1][20]), "电脑3");
    EXPECT_EQ(Word(m_records[2], 0), 4321);
    EXPECT_STREQ(reinterpret_cast<const char*>(&m_records[2][20]), "玩家4321");
    for (const auto& r : m_records) {
        ASSERT_GE(r.size(), 320u);
        EXPECT_GE(Word(r, 76), 0);  // a character the skin drew (0 to 3)
        EXPECT_LE(Word(r, 76), 3);
    }
    // The stand-in record carries rates that add up.
    const auto& unknown = m_records[2];
    EXPECT_EQ(Word(unknown, 120) + Word(unknown, 124) + Word(unknown, 128), Word(unknown, 132));
    EXPECT_EQ(Word(unknown, 116), 50);  // net speed
}

// Every record the hall hands the client carries what the local server holds: the account's name,
// silver, score and record, the level of the server's scale, a computer player's totals as the
// server stored them, no drops the server never counted, and a new account's figures for a user
// the server has not seen. The level names go with the table's first record.
TEST_F(StandInHallTest, HandsOutThePlayersTheServerHolds) {
    const std::string db = m_dir + "/kwzp_server.db";
    const int32_t robot = halltool::kServerRobotIdBase + 3 * 4 + 1;
    {
        srv::AccountStore store;
        ASSERT_TRUE(store.Open(db));
        srv::Account a;
        ASSERT_TRUE(store.GetOrCreate(501, "东家", 20000, 0, &a));
        ASSERT_TRUE(store.GetOrCreate(777, "玩家777", 20000, 0, &a));
        // The computer player's row is the server's running total of its own, set with the round.
        auto entry = [](uint32_t userId, int32_t scoreDelta, int32_t silverDelta) {
            srv::RoundEntry e;
            e.userId = userId;
            e.scoreDelta = scoreDelta;
            e.silverDelta = silverDelta;
            return e;
        };
        std::vector<srv::RoundEntry> round{entry(501, 250, -5632), entry(777, -250, 4096),
                                           entry(uint32_t(robot), 120, 1536)};
        round[2].stored = false;
        round[2].held = 1000000;
        round[2].kept = true;
        round[2].name = "电脑2";
        round[2].heldScore = 30;
        std::string note;
        ASSERT_TRUE(store.RecordRound(3, 1, round, &note));
    }
    m_config.accountsPath = db;
    m_config.userName = "given";  // the server's name wins once it has an account
    m_config.room.levelNames = halltool::LevelNames();
    m_config.others[0].name = "对家";  // given on the command line: the account's name wins too
    halltool::StandInHall hall(m_config);
    ASSERT_TRUE(hall.Start(false));
    ASSERT_TRUE(plat::PostToRemote(hall.HallWindow(), halltool::kMsgGameWindow, m_clientRemote, 3));
    ASSERT_TRUE(hall.PumpUntil([&] { return hall.InitSent() == 1; }, 10000));
    const std::vector<uint8_t> init = m_records[0];
    m_codes.clear();
    m_records.clear();
    for (plat::LParam id : {plat::LParam(501), plat::LParam(777), plat::LParam(robot), plat::LParam(4321)})
        ASSERT_TRUE(plat::PostToRemote(hall.HallWindow(), halltool::kMsgQueryPlayer, m_clientRemote, id));
    ASSERT_TRUE(hall.PumpUntil([&] { return m_codes.size() >= 4; }, 10000));

    auto text = [](const std::vector<uint8_t>& r, size_t at) {
        return std::string(reinterpret_cast<const char*>(&r[at]));
    };
    struct Expect {
        const char* what;
        std::vector<uint8_t> record;
        int32_t userId;
        const char* name;
        int32_t silver, score;
        const char* level;
        int32_t won, lost, played;
    };
    const Expect cases[] = {
        {"own, first record", {init.begin() + 620, init.begin() + 940}, 501, "东家", 14368, 250, "3级", 0, 1, 1},
        {"other, first record", {init.begin() + 940, init.begin() + 1260}, 777, "玩家777", 24096, -250, "1级", 1, 0, 1},
        {"own, query", m_records[0], 501, "东家", 14368, 250, "3级", 0, 1, 1},
        {"other, query", m_records[1], 777, "玩家777", 24096, -250, "1级", 1, 0, 1},
        {"computer player", m_records[2], robot, "电脑2", 1001536, 150, "2级", 1, 0, 1},
        {"no account yet", m_records[3], 4321, "玩家4321", 20000, 0, "1级", 0, 0, 0},
    };
    for (const Expect& c : cases) {
        SCOPED_TRACE(c.what);
        const auto& r = c.record;
        ASSERT_GE(r.size(), 320u);
        EXPECT_EQ(Word(r, 0), c.userId);
        EXPECT_EQ(text(r, 20), c.name);
        EXPECT_EQ(Word(r, 80), c.silver);
        EXPECT_EQ(Word(r, 104), c.score);
        EXPECT_EQ(text(r, 88), c.level);
        EXPECT_EQ(Word(r, 120), c.won);
        EXPECT_EQ(Word(r, 124), c.lost);
        EXPECT_EQ(Word(r, 132), c.played);
        EXPECT_EQ(Word(r, 112), 0);  // drops: the server counts none
    }
    // Level k's name is the k-th of the list, the one the client looks the server's levels up in.
    EXPECT_EQ(text(init, 1260).rfind("1级|2级|3级|", 0), 0u);
}

// Seated users named on the hall's command line: "CHAIR:ID" takes the stand-in naming, a name given
// is kept; anything else is refused.
TEST(SeatedUser, ReadsChairIdAndName) {
    const int32_t robot = halltool::kServerRobotIdBase + 1 * 4 + 3;
    const struct {
        std::string text;
        bool ok;
        int32_t chair, userId;
        const char* name;
    } cases[] = {
        {"0:10001:alice", true, 0, 10001, "alice"},
        {"3:" + std::to_string(robot), true, 3, robot, "电脑4"},
        {"2:4321", true, 2, 4321, "玩家4321"},
        {"4:10001", false, 0, 0, ""},
        {"-1:10001", false, 0, 0, ""},
        {"1:0", false, 0, 0, ""},
        {"1:99999999999", false, 0, 0, ""},
        {"1:12x", false, 0, 0, ""},
        {"1", false, 0, 0, ""},
        {"1:10001:", false, 0, 0, ""},
        {"1:10001:" + std::string(40, 'n'), false, 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        halltool::HallUser u;
        u.userId = -7;
        ASSERT_EQ(halltool::ParseSeatedUser(c.text, 1, &u), c.ok);
        if (!c.ok) {
            EXPECT_EQ(u.userId, -7);  // left alone
            continue;
        }
        EXPECT_EQ(u.chair, c.chair);
        EXPECT_EQ(u.userId, c.userId);
        EXPECT_EQ(u.table, 1);
        EXPECT_EQ(u.lookOn, 0);
        EXPECT_EQ(u.name, c.name);
    }
}

// An onlooker's client is told who sits at the table by the hall's first record, itself among the
// onlookers: during a round the server's table-players notification is not taken.
TEST_F(StandInHallTest, GivesAnOnlookerTheSeatedUsers) {
    m_config.lookOn = true;
    m_config.chair = 0;
    m_config.others.clear();
    for (const char* arg : {"0:10001:alice", "2:80000014"}) {
        halltool::HallUser u;
        ASSERT_TRUE(halltool::ParseSeatedUser(arg, m_config.table, &u));
        m_config.others.push_back(u);
    }
    halltool::StandInHall hall(m_config);
    ASSERT_TRUE(hall.Start(false));
    ASSERT_TRUE(plat::PostToRemote(hall.HallWindow(), halltool::kMsgGameWindow, m_clientRemote, 3));
    ASSERT_TRUE(hall.PumpUntil([&] { return hall.InitSent() == 1; }, 10000));
    const auto& b = m_records[0];
    ASSERT_GE(b.size(), 444u + 176 + 3 * 320);
    EXPECT_EQ(Word(b, 444 + 8), 2);   // two seated
    EXPECT_EQ(Word(b, 444 + 12), 1);  // the onlooker himself
    EXPECT_EQ(Word(b, 620), 10001);
    EXPECT_STREQ(reinterpret_cast<const char*>(&b[620 + 20]), "alice");
    EXPECT_EQ(Word(b, 620 + 144), 0);
    EXPECT_EQ(Word(b, 940), 80000014);
    EXPECT_STREQ(reinterpret_cast<const char*>(&b[940 + 20]), "电脑3");
    EXPECT_EQ(Word(b, 940 + 144), 2);
    EXPECT_EQ(Word(b, 1260), 501);
    EXPECT_EQ(Word(b, 1260 + 148), 1);  // looking on
}

}  // namespace

// The local server's computer players by the names the server gives them: by chair at a table,
// by number in a match.
TEST(StandInPlayer, NamesComputerPlayersAsTheServerDoes) {
    const struct {
        int32_t userId;
        const char* name;
    } cases[] = {
        {halltool::kServerRobotIdBase, "电脑1"},
        {halltool::kServerRobotIdBase + 1 * 4 + 1, "电脑2"},
        {halltool::kServerRobotIdBase + 3 * 4 + 3, "电脑4"},
        {halltool::kServerRobotIdBase + 999 * 4 + 2, "电脑3"},
        {halltool::kServerMatchRobotIdBase + 1, "电脑选手1"},
        {halltool::kServerMatchRobotIdBase + 7, "电脑选手7"},
        {4321, "玩家4321"},
    };
    for (const auto& c : cases) EXPECT_EQ(halltool::StandInPlayer(c.userId).name, c.name) << c.userId;
}

// The hall names its page server as the client's shop host for the client's run, and puts back
// what was there before, unless another hall has written its own meanwhile.
TEST_F(StandInHallTest, SetsTheClientsShopHostForItsRun) {
    const char* oldHome = std::getenv("KWZP_HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    setenv("KWZP_HOME", (m_dir + "/").c_str(), 1);
    m_config.clientPath = "/bin/true";
    const std::string ini = halltool::ClientIniPath(m_config.clientPath);
    EXPECT_EQ(ini, m_dir + "/true.ini");
    struct Case {
        const char* name;
        const char* before;
        const char* otherHall;  // written while the hall runs, or null
        const char* after;
    };
    for (const Case& c : {Case{"restored", "shop.example", nullptr, "shop.example"},
                          Case{"another hall's kept", "", "127.0.0.1:9", "127.0.0.1:9"}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(plat::WriteProfileString("Web", "ShopHost", c.before, ini));
        {
            halltool::HallConfig config = m_config;
            config.shopHost = "127.0.0.1:4242";
            halltool::StandInHall hall(config);
            ASSERT_TRUE(hall.Start(true));
            EXPECT_EQ(plat::ReadProfileString("Web", "ShopHost", "", ini), "127.0.0.1:4242");
            if (c.otherHall) {
                ASSERT_TRUE(plat::WriteProfileString("Web", "ShopHost", c.otherHall, ini));
            }
        }
        EXPECT_EQ(plat::ReadProfileString("Web", "ShopHost", "", ini), c.after);
    }
    if (oldHome)
        setenv("KWZP_HOME", savedHome.c_str(), 1);
    else
        unsetenv("KWZP_HOME");
}

// Pages the client asks the hall to open: those of the hall's own page server open (in the
// browser); for any other address, and for a page no program could open, the client is told the
// address and why (record 12).
TEST_F(StandInHallTest, OpensOnlyItsOwnPagesAskedFor) {
    m_config.pageHost = "127.0.0.1:4242";
    halltool::StandInHall hall(m_config);
    ASSERT_TRUE(hall.Start(false));
    std::vector<std::string> opened;
    plat::SetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return url.find("nobrowser") == std::string::npos;
    });
    // The shop button asks for the bare address, with no path.
    const char* urls[] = {"http://127.0.0.1:4242/match?mid=7&act=dj",
                          "http://127.0.0.1:4242",
                          "http://127.0.0.1:42420/x",
                          "http://127.0.0.1:42420",
                          "http://shop.example/match?mid=7&act=dj",
                          "file:///etc/passwd",
                          "http://127.0.0.1:4242/nobrowser"};
    for (const char* url : urls) {
        std::vector<uint8_t> plain(544, 0);
        std::memcpy(plain.data() + 20, url, std::strlen(url));
        const std::vector<uint8_t> sealed = halltool::Encipher(m_config.key, plain);
        ASSERT_TRUE(plat::SendCopyData(hall.HallWindow(), m_clientRemote, halltool::kCopyOpenUrl, sealed.data(),
                                       sealed.size(), 10000));
    }
    EXPECT_TRUE(hall.PumpUntil([&] { return m_records.size() >= 5; }, 5000));
    plat::SetUrlOpener({});
    EXPECT_EQ(hall.UrlRequests().size(), 7u);
    EXPECT_EQ(opened, (std::vector<std::string>{urls[0], urls[1], urls[6]}));
    ASSERT_EQ(m_records.size(), 5u);
    const std::string notOurs = "大厅只打开自己网站的网页，不打开这个地址。";
    const std::pair<const char*, std::string> told[] = {{urls[2], notOurs},
                                                        {urls[3], notOurs},
                                                        {urls[4], notOurs},
                                                        {urls[5], notOurs},
                                                        {urls[6], "这台电脑上没有能打开网页的程序，网页打不开。"}};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(told[i].first);
        EXPECT_EQ(m_codes[i], halltool::kCopyUrlNotOpened);
        ASSERT_EQ(m_records[i].size(), halltool::kUrlNotOpenedBytes);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(m_records[i].data())), told[i].first);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(m_records[i].data() + 256)), told[i].second);
    }
}

TEST(HallPointerFile, NamesTheHallProgramOwnerOnly) {
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("kwzp_hall_pointer_" + std::to_string(::getpid()));
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    const std::string homeText = home.string() + "/";
    ASSERT_TRUE(halltool::PublishHallProgram(homeText, "/opt/hall/kwzp_hall"));
    ASSERT_TRUE(halltool::PublishHallProgram(homeText, "/srv/hall/kwzp_hall"));  // replaced, not added
    const std::string ini = homeText + "system/rvtq.ini";
    EXPECT_EQ(plat::ReadProfileString("SYSTEM", "ExePath", "", ini), "/srv/hall/kwzp_hall");
    const auto perms = std::filesystem::status(home / "system" / "rvtq.ini").permissions();
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
    EXPECT_FALSE(halltool::PublishHallProgram("", "/opt/hall/kwzp_hall"));
    std::filesystem::remove_all(home);
}
