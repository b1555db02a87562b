// The fixture of the server tests: a temporary home folder, a server started in-process on any
// free port, test clients that enter tables and are pumped, and the ids and codes of the
// protocol written out here (not taken from the server's record code).
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/database_write_lock.h"
#include "support/net_events.h"
#include "platform/clock.h"
#include "platform/msgloop.h"
#include "platform/sync.h"
#include "support/temp_home.h"
#include "test_client.h"
#include "tools/server/game_server.h"
#include "tools/server/server_key.h"

namespace gstest::fixture {

using namespace gstest;

// Ids and codes as the client's protocol gives them (written out here, not taken from the server).
constexpr uint32_t kVersion = 201001, kEnter = 200110, kStartChecked = 201165, kChat = 201211, kThrow = 222080,
                   kPeng = 229010, kOpenSafeBox = 200040, kTakeSilver = 200041, kSaveSilver = 200042,
                   kTakeDibao = 214000, kLeaveGame = 201125;
constexpr uint32_t kNtfEntered = 211011, kNtfRoundInfo = 211040, kNtfResult = 211080, kNtfTablePlayers = 211700,
                   kNtfThrown = 222170, kNtfCaught = 229160, kNtfChatLine = 201210, kNtfSeatSilver = 211600;
constexpr uint32_t kSuccess = 10, kEnterRecord = 210200, kEnterState = 210220, kFailed = 1010, kInvalid = 1011;
constexpr uint32_t kGameMsg = 229510, kNtfGameMsg = 229500;
constexpr uint32_t kNtfPengLaid = 229185, kNtfChiLaid = 229190, kNtfGangLaid = 229195, kNtfConcealedLaid = 229197,
                   kNtfAddedLaid = 229199;

class GameServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QfxRegisterSocketWindowClass(); }
    static void TearDownTestSuite() { QfxUnregisterSocketWindowClass(); }

    void SetUp() override { plat::EnsureMessageQueue(); }
    void TearDown() override {
        for (auto& c : m_clients) c->Close();
        m_clients.clear();
        if (m_server) m_server->Stop();
        netevent::TakeNetEvents(100000, 0);
    }

    srv::ServerOptions Options() {
        srv::ServerOptions o;
        o.port = 0;
        o.home = m_home.Text();
        o.tables = 4;
        o.fillWaitMs = 0;
        o.turnMs = 300;
        o.claimMs = 300;
        o.seed = 4242;
        return o;
    }

    void StartServer(srv::ServerOptions o) {
        m_server = std::make_unique<srv::GameServer>(o);
        ASSERT_TRUE(m_server->Start()) << m_server->Error();
        srv::ConnectionKey key{};
        ASSERT_EQ(srv::LoadConnectionKey(m_home.Text() + "connection.ini", &key), srv::KeyStatus::Loaded);
        std::copy(key.begin(), key.end(), m_key.begin());
    }

    TestClient& NewClient(bool cipher = true, std::array<uint8_t, 16>* key = nullptr) {
        m_clients.push_back(std::make_unique<TestClient>(key ? *key : m_key, cipher));
        return *m_clients.back();
    }

    std::vector<TestClient*> All() {
        std::vector<TestClient*> v;
        for (auto& c : m_clients) v.push_back(c.get());
        return v;
    }

    // Connects, enters and answers with the enter reply's code.
    uint32_t Enter(TestClient& c, uint32_t user, int table, int chair, bool lookOn = false, Bytes* reply = nullptr) {
        EXPECT_TRUE(c.Connect(m_server->Port()));
        uint32_t code = 0;
        EXPECT_TRUE(c.Request(kEnter, TestClient::EnterRecord(user, table, chair, lookOn, "tester"), &code, reply));
        c.userId = user;
        c.table = table;
        c.chair = chair;
        return code;
    }

    // Asks for the client's start (its chair ready for the round): the reply's code, 0 when none
    // came.
    static uint32_t StartChecked(TestClient& c) {
        uint32_t code = 0;
        return c.Request(kStartChecked, c.Identity(), &code) ? code : 0;
    }

    // Closes a client's connection and waits until the server has let it go: a client of the
    // same user that came in before that would find the user still there.
    void CloseAndWait(TestClient& c) {
        const uint64_t before = m_server->Stats().closedConnections;
        c.Close();
        EXPECT_TRUE(PumpUntil([&] { return m_server->Stats().closedConnections > before; }, 10000));
    }

    // Pumps until pred holds or ms passed, playing the chairs of the clients in play.
    template <class Pred>
    bool PumpUntil(Pred pred, uint32_t ms, const std::vector<TestClient*>& play = {}) {
        plat::Deadline deadline(ms);
        while (!pred()) {
            if (deadline.Remaining() == 0) return false;
            Pump(All(), 20);
            for (TestClient* c : play) AutoPlay(*c);
        }
        return true;
    }

    // Whether the table's ended round waits for its settlement's commit (held up by a
    // WriteLockHolder), as the server's table report says.
    bool SettlementWaits(int table) {
        const std::string head = "table " + std::to_string(table) + ":";
        for (const std::string& line : m_server->TableWaits(200))
            if (line.rfind(head, 0) == 0 && line.find("settlement being committed") != std::string::npos) return true;
        return false;
    }

    void AutoPlay(TestClient& c) {
        auto it = m_players.find(&c);
        if (it == m_players.end()) it = m_players.emplace(&c, std::make_unique<AutoPlayer>(c)).first;
        it->second->Step();
    }
    testutil::TempHome m_home{"kwzp-gs"};
    std::array<uint8_t, 16> m_key{};
    std::unique_ptr<srv::GameServer> m_server;
    std::vector<std::unique_ptr<TestClient>> m_clients;
    std::map<TestClient*, std::unique_ptr<AutoPlayer>> m_players;
};

using WriteLockHolder = testutil::DatabaseWriteLock;

}  // namespace gstest::fixture
