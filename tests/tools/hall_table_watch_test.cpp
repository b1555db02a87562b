// The stand-in hall follows its table on the local server: the first record gives the client
// whoever the server has there with the accounts' names and figures (whatever the hall's own data
// folder holds), an onlooker's arrival reaches the client as record 4, a query is answered with
// the server's figures as record 7, and an onlooker's client hears of the watched player's
// leaving as record 6. The test plays the client window, and the table's clients are loopback
// test clients of the server.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/msgloop.h"
#include "platform/sync.h"
#include "support/hall_client_window.h"
#include "support/net_events.h"
#include "support/temp_home.h"
#include "test_client.h"
#include "tools/hall/hall_player_query.h"
#include "tools/hall/hall_records.h"
#include "tools/hall/stand_in_hall.h"
#include "tools/server/game_server.h"
#include "tools/server/server_key.h"

namespace {

using halltest::Word;

constexpr uint32_t kEnter = 200110, kStartChecked = 201165, kEnterRecord = 210200, kNtfRoundInfo = 211040;
constexpr size_t kSeatsAt = 620, kUserBytes = 320, kName = 20, kSilver = 80, kChair = 144, kLookOn = 148;

std::string NameOf(const std::vector<uint8_t>& user, size_t at) {
    return reinterpret_cast<const char*>(&user[at + kName]);
}

class HallTableWatchTest : public halltest::HallClientTest {
protected:
    HallTableWatchTest() : HallClientTest("kwzp-hall-watch") {}
    static void SetUpTestSuite() { QfxRegisterSocketWindowClass(); }
    void SetUp() override {
        HallClientTest::SetUp();
        plat::EnsureMessageQueue();
        for (int i = 0; i < 16; ++i) m_config.key[i] = uint8_t(i * 5 + 3);
        srv::ServerOptions o;
        o.port = 0;
        o.home = m_serverHome.Text();
        o.tables = 4;
        o.fillWaitMs = 0;
        o.turnMs = 60000;  // a round waits for its players
        o.claimMs = 60000;
        o.tingMs = 60000;
        m_server = std::make_unique<srv::GameServer>(o);
        ASSERT_TRUE(m_server->Start()) << m_server->Error();
        srv::ConnectionKey key{};
        ASSERT_EQ(srv::LoadConnectionKey(m_serverHome.Text() + "connection.ini", &key), srv::KeyStatus::Loaded);
        std::copy(key.begin(), key.end(), m_serverKey.begin());
        // The hall's own data folder holds no accounts: what it shows comes from the server.
        m_config.accountsPath = "";
        m_config.server = "127.0.0.1";
        m_config.port = int32_t(m_server->Port());
        m_config.serverKey = m_serverKey;
        m_config.watchTable = true;
        m_config.table = 1;
    }
    void TearDown() override {
        for (auto& c : m_clients) c->Close();
        m_clients.clear();
        m_server->Stop();
        netevent::TakeNetEvents(100000, 0);
        HallClientTest::TearDown();
    }

    gstest::TestClient& Enter(uint32_t user, int chair, bool lookOn) {
        m_clients.push_back(std::make_unique<gstest::TestClient>(m_serverKey));
        gstest::TestClient& c = *m_clients.back();
        EXPECT_TRUE(c.Connect(m_server->Port()));
        uint32_t code = 0;
        EXPECT_TRUE(c.Request(kEnter, gstest::TestClient::EnterRecord(user, 1, chair, lookOn, "tester"), &code));
        EXPECT_EQ(code, kEnterRecord);
        c.userId = user;
        c.table = 1;
        c.chair = chair;
        return c;
    }

    // Pumps the hall's window and the test clients until pred holds.
    template <class Pred>
    bool PumpUntil(Pred pred, uint32_t ms) {
        std::vector<gstest::TestClient*> all;
        for (auto& c : m_clients) all.push_back(c.get());
        plat::Deadline deadline(ms);
        while (!pred()) {
            if (deadline.Remaining() == 0) return false;
            gstest::Pump(all, 20);
        }
        return true;
    }

    // The records of a code the client got, in order.
    std::vector<std::vector<uint8_t>> Got(uint32_t code) const {
        std::vector<std::vector<uint8_t>> out;
        for (size_t i = 0; i < m_codes.size(); ++i)
            if (m_codes[i] == code) out.push_back(m_records[i]);
        return out;
    }

    testutil::TempHome m_serverHome{"kwzp-watch-server"};
    std::array<uint8_t, 16> m_serverKey{};
    std::unique_ptr<srv::GameServer> m_server;
    std::vector<std::unique_ptr<gstest::TestClient>> m_clients;
};

TEST_F(HallTableWatchTest, AnOnlookersHallShowsTheTableAsTheServerHoldsItAndPassesOnArrivalsAndTheLeaving) {
    gstest::TestClient& player = Enter(30001, 0, false);  // computer players fill chairs 1 to 3
    srv::Account a;
    ASSERT_TRUE(m_server->Accounts().AddSilver(30001, 1234, &a));
    m_config.userId = 30002;
    m_config.userName = "looker";
    m_config.lookOn = true;
    m_config.chair = 0;
    halltool::StandInHall hall(m_config);
    ASSERT_TRUE(hall.Start(false));
    ASSERT_TRUE(PumpUntil([&] { return hall.Members().size() == 4; }, 5000));
    srv::Account own;
    ASSERT_TRUE(m_server->Accounts().Get(30002, &own));
    EXPECT_EQ(own.name, "looker");  // the hall's name is the account's

    ASSERT_TRUE(plat::PostToRemote(hall.HallWindow(), halltool::kMsgGameWindow, m_clientRemote, 1));
    ASSERT_TRUE(PumpUntil([&] { return hall.InitSent() == 1; }, 10000));
    const std::vector<uint8_t> init = Got(1).at(0);
    ASSERT_EQ(Word(init, 444 + 8), 4);   // four seated
    ASSERT_EQ(Word(init, 444 + 12), 1);  // the onlooker himself
    ASSERT_GE(init.size(), kSeatsAt + 5 * kUserBytes);
    for (int i = 0; i < 4; ++i) {
        const size_t at = kSeatsAt + size_t(i) * kUserBytes;
        const int chair = Word(init, at + kChair);
        SCOPED_TRACE(chair);
        if (chair == 0) {
            EXPECT_EQ(Word(init, at), 30001);
            EXPECT_EQ(NameOf(init, at), "tester");
            EXPECT_EQ(Word(init, at + kSilver), 20000 + 1234);
        } else {
            EXPECT_EQ(Word(init, at), 80000000 + 4 + chair);
            EXPECT_EQ(NameOf(init, at), "电脑" + std::to_string(chair + 1));
            EXPECT_EQ(Word(init, at + kSilver), 1000000);
        }
    }
    const size_t own0 = kSeatsAt + 4 * kUserBytes;
    EXPECT_EQ(Word(init, own0), 30002);
    EXPECT_EQ(NameOf(init, own0), "looker");
    EXPECT_EQ(Word(init, own0 + kLookOn), 1);

    // A second onlooker comes: the hall's client hears of him with his account.
    Enter(30003, 0, true);
    ASSERT_TRUE(PumpUntil([&] { return !Got(halltool::kCopyLookerEnter).empty(); }, 5000));
    const std::vector<uint8_t> arrived = Got(halltool::kCopyLookerEnter).at(0);
    EXPECT_EQ(Word(arrived, 0), 30003);
    EXPECT_EQ(NameOf(arrived, 0), "tester");
    EXPECT_EQ(Word(arrived, kLookOn), 1);
    EXPECT_EQ(Word(arrived, kChair), 0);

    // A query of the player is answered with the server's figures.
    ASSERT_TRUE(plat::PostToRemote(hall.HallWindow(), halltool::kMsgQueryPlayer, m_clientRemote, 30001));
    ASSERT_TRUE(PumpUntil([&] { return !Got(halltool::kCopyPlayerDetail).empty(); }, 5000));
    EXPECT_EQ(Word(Got(halltool::kCopyPlayerDetail).at(0), kSilver), 20000 + 1234);

    // The watched player leaves the table: the onlooker's client is told.
    player.Close();
    ASSERT_TRUE(PumpUntil([&] { return !Got(halltool::kCopyPlayerLeft).empty(); }, 5000));
    const std::vector<uint8_t> left = Got(halltool::kCopyPlayerLeft).at(0);
    EXPECT_EQ(uint32_t(Word(left, 0)), hall.HallWindow());
    EXPECT_EQ(Word(left, 4), 30001);
    EXPECT_EQ(Word(left, 8), 1);
    EXPECT_EQ(Word(left, 12), 0);
    EXPECT_EQ(Got(halltool::kCopyLookerEnter).size(), 1u);  // nothing else was passed on
}

// A player who comes back mid-round after his client was ended finds the computer players in the
// hall's first record: during a round the client learns the seats from nowhere else.
TEST_F(HallTableWatchTest, APlayerBackMidRoundGetsTheComputerPlayersFromTheHall) {
    gstest::TestClient& player = Enter(30011, 2, false);
    uint32_t code = 0;
    ASSERT_TRUE(player.Request(kStartChecked, player.Identity(), &code));
    ASSERT_TRUE(PumpUntil([&] { return player.Find(kNtfRoundInfo) != nullptr; }, 10000));
    player.Close();
    m_config.userId = 30011;
    m_config.chair = 2;
    halltool::StandInHall hall(m_config);
    ASSERT_TRUE(hall.Start(false));
    ASSERT_TRUE(PumpUntil([&] { return hall.Members().size() == 4; }, 5000));
    ASSERT_TRUE(plat::PostToRemote(hall.HallWindow(), halltool::kMsgGameWindow, m_clientRemote, 1));
    ASSERT_TRUE(PumpUntil([&] { return hall.InitSent() == 1; }, 10000));
    const std::vector<uint8_t> init = Got(1).at(0);
    ASSERT_EQ(Word(init, 444 + 8), 4);
    ASSERT_EQ(Word(init, 444 + 12), 0);
    std::vector<int> chairs;
    for (int i = 0; i < 4; ++i) {
        const size_t at = kSeatsAt + size_t(i) * kUserBytes;
        const int chair = Word(init, at + kChair);
        chairs.push_back(chair);
        if (chair == 2) {
            EXPECT_EQ(Word(init, at), 30011);
            continue;
        }
        EXPECT_EQ(Word(init, at), 80000000 + 4 + chair);
        EXPECT_EQ(NameOf(init, at), "电脑" + std::to_string(chair + 1));
    }
    std::sort(chairs.begin(), chairs.end());
    EXPECT_EQ(chairs, (std::vector<int>{0, 1, 2, 3}));
}

// In a match the hall follows no table, but the name it was given becomes the account's as at a
// table: an account made before under the server's own name takes it, and the match's first
// record gives the client the account as the server holds it.
TEST_F(HallTableWatchTest, AMatchPlayersNameBecomesTheAccounts) {
    srv::Account before;
    ASSERT_TRUE(m_server->Accounts().GetOrCreate(10001, "玩家10001", 20000, 0, &before));
    m_config.userId = 10001;
    m_config.userName = "小明";
    m_config.match.matchId = 7;
    halltool::StandInHall hall(m_config);
    ASSERT_TRUE(hall.Start(false));
    srv::Account after;
    ASSERT_TRUE(m_server->Accounts().Get(10001, &after));
    EXPECT_EQ(after.name, "小明");
    EXPECT_TRUE(hall.Members().empty());  // nobody's table is followed
    ASSERT_TRUE(plat::PostToRemote(hall.HallWindow(), halltool::kMsgMatchGameWindow, m_clientRemote, 0));
    ASSERT_TRUE(PumpUntil([&] { return hall.InitSent() == 1; }, 10000));
    const std::vector<uint8_t> init = Got(1).at(0);
    ASSERT_GE(init.size(), 748u + kUserBytes);
    EXPECT_EQ(Word(init, 748), 10001);
    EXPECT_EQ(NameOf(init, 748), "小明");
    EXPECT_EQ(Word(init, 748 + kSilver), 20000);
}

// Without a server to follow, the hall starts as before with what it was told.
TEST_F(HallTableWatchTest, WithoutAServerTheHallStartsWithItsOwnUsers) {
    m_config.port = 1;  // nothing listens there
    m_config.userId = 30021;
    halltool::StandInHall hall(m_config);
    ASSERT_TRUE(hall.Start(false));
    EXPECT_TRUE(hall.Members().empty());
    EXPECT_TRUE(std::any_of(hall.Log().begin(), hall.Log().end(),
                            [](const std::string& l) { return l.rfind("table watch: ", 0) == 0; }));
}

}  // namespace
