// The client's game-server connection (app/) against kwzp_server running as its own process on
// 127.0.0.1: the connection key that whichever starts first creates, the greeting and version
// check, entering a table, three computer players, a whole round with the client's chair played
// from the notifications as the board would, the result against the stored settlement, and the
// server killed and started again with the silver still there.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "app/core/connection_key.h"
#include "app/requests/game_connection.h"
#include "support/net_events.h"
#include "support/wire_words.h"
#include "platform/clock.h"
#include "platform/msgloop.h"
#include "platform/shell.h"
#include "platform/sync.h"
#include "rules/gamedata/kwzp_game_data.h"
#include "server_process.h"
#include "tools/server/account_store.h"

namespace {

using wire::Bytes;
using wire::Get;
using wire::GetInt;
using wire::Put;

class ClientServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::EnsureMessageQueue();
        QfxRegisterSocketWindowClass();
        m_homeFolder.Enter("kwzp_e2e_");
        m_home = m_homeFolder.Path();
        m_connection.SetEventThread(plat::CurrentThreadId());
    }
    void TearDown() override {
        m_connection.Disconnect();
        StopServer();
        netevent::TakeNetEvents(100000, 0);
        m_homeFolder.Leave();
    }

    void StartServer() {
        m_port = StartServerProcess(
            m_home, {"--tables", "2", "--fill-wait", "0", "--turn", "300", "--claim", "300", "--robot-move", "0"},
            &m_pid);
        ASSERT_NE(m_port, 0);
    }
    void StopServer(int signal = SIGTERM) { StopServerProcess(&m_pid, signal); }
    // Connects (the server may still be starting) and checks the version.
    void Connect() {
        int proxyFailed = 0;
        // 20 s: a sanitized server starts slowly under load.
        ASSERT_TRUE(ConnectWhileStarting(
            [&] { return m_connection.ConnectServer("", "127.0.0.1", m_port, proxyFailed) == 1; }, 400));
        std::string error;
        int major = 0, minor = 0;
        ASSERT_EQ(m_connection.CheckVersion(error, major, minor), 1) << error;
    }
    uint32_t Request(uint32_t id, const Bytes& payload, Bytes* reply = nullptr, int replyWanted = 1) {
        std::string error;
        uint32_t result = 0;
        ServerReply data;
        const int ok =
            m_connection.ProcessRequest(error, id, payload.data(), uint32_t(payload.size()), result, data, replyWanted);
        if (reply) reply->assign(data.Data(), data.Data() + data.Length());
        return ok ? result : 0xFFFFFFFFu;
    }
    Bytes Identity(size_t size) const {
        Bytes r(size, 0);
        Put(r, 0, m_user);
        Put(r, 8, uint32_t(m_table));
        Put(r, 12, uint32_t(m_chair));
        return r;
    }
    Bytes EnterRecord() const {
        Bytes r(108, 0);
        Put(r, 0, m_user);
        Put(r, 16, uint32_t(m_table));
        Put(r, 20, uint32_t(m_chair));
        return r;
    }
    void Throw(uint32_t tile) {
        Bytes t = Identity(108);
        Put(t, 20, uint32_t(m_table));
        Put(t, 24, uint32_t(m_chair));
        Put(t, 28, m_user);
        Put(t, 80, 1);
        Put(t, 100, 1);
        Put(t, 104, tile);
        if (Request(222080, t) == 10) ++m_throws;
    }
    // The notifications that came, the own chair played from them as the board's auto-play would.
    void Play(uint32_t ms) {
        for (netevent::NetEvent& e : netevent::TakeNetEvents(100000, ms)) {
            if (e.connectionSerial != m_connection.GetSerial()) continue;
            m_inbox.push_back({e.id, e.data});
            if (e.id == 211040) {
                CKwzpGameData data;
                int32_t hand[32];
                if (data.StoreRoundInfo(e.data.data(), e.data.size()) && data.GetCurrentChair() == m_chair) {
                    data.GetOwnHandTiles(hand);
                    if (hand[0] >= 0) Throw(uint32_t(hand[0]));
                }
            } else if (e.id == 229165 && !Get(e.data, 24) && !Get(e.data, 28) && !Get(e.data, 32) && !Get(e.data, 36)) {
                // The claims are over: the own draw is asked for; its notification follows.
                Bytes ask = Identity(96);
                Put(ask, 20, uint32_t(m_table));
                Put(ask, 24, uint32_t(m_chair));
                Put(ask, 28, m_user);
                Request(229000, ask);
            } else if (e.id == 229160 && GetInt(e.data, 0) == m_chair && GetInt(e.data, 4) >= 0) {
                Throw(Get(e.data, 4));
            } else if (e.id == 222170 && GetInt(e.data, 4) != m_chair && Get(e.data, 24 + 4 * size_t(m_chair))) {
                Bytes claim = Identity(64);
                Put(claim, 16, Get(e.data, 4));
                Put(claim, 20, Get(e.data, 84));
                if (Get(e.data, 24 + 4 * size_t(m_chair)) & 0x08)
                    Request(229080, claim);
                else
                    Request(229005, claim, nullptr, 0);
            }
        }
    }
    const Bytes* Find(uint32_t id) const {
        for (const auto& [i, d] : m_inbox)
            if (i == id) return &d;
        return nullptr;
    }

    ServerHome m_homeFolder;
    std::filesystem::path m_home;
    CKwzpConnection m_connection;
    int m_pid = -1;
    uint16_t m_port = 0;
    uint32_t m_user = 31001;
    int m_table = 0, m_chair = 1;
    int m_throws = 0;
    std::vector<std::pair<uint32_t, Bytes>> m_inbox;
};

TEST_F(ClientServerTest, TheServerReadsTheKeyTheClientMade) {
    ASSERT_TRUE(m_connection.InitCipher());  // the client starts first and makes the key file
    struct stat st {};
    ASSERT_EQ(::stat((m_home / "connection.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    StartServer();
    Connect();
}

TEST_F(ClientServerTest, AWholeRoundIsSettledAndSurvivesAKilledServer) {
    StartServer();  // the server starts first and makes the key file
    for (int i = 0; i < 2000 && !std::filesystem::exists(m_home / "connection.ini"); ++i) plat::SleepMs(10);
    plat::SleepMs(50);
    ASSERT_TRUE(m_connection.InitCipher());
    Connect();
    Bytes reply;
    ASSERT_EQ(Request(200110, EnterRecord(), &reply), 210200u);
    EXPECT_EQ(reply.size(), 1096u);  // the table status record: no round in play yet
    ASSERT_EQ(Request(201165, Identity(32)), 10u);
    plat::Deadline deadline(60000);
    while (!Find(211080) && deadline.Remaining() > 0) Play(20);
    ASSERT_NE(Find(211080), nullptr);
    EXPECT_GT(m_throws, 0);
    size_t entered = 0;
    for (const auto& [id, d] : m_inbox) entered += id == 211011;
    EXPECT_EQ(entered, 3u);

    const Bytes result = *Find(211080);
    ASSERT_EQ(result.size(), 2276u + 172u * 4);
    int64_t sum = 0;
    for (size_t k = 0; k < 4; ++k) sum += GetInt(result, 4 * (48 + k)) + GetInt(result, 4 * (56 + k));
    EXPECT_EQ(sum, 0);
    const int64_t expected = std::max<int64_t>(0, int64_t(GetInt(result, 4 * (32 + 1))) + GetInt(result, 4 * (48 + 1)));

    // Killed without warning: what was settled is in the database.
    m_connection.Disconnect();
    StopServer(SIGKILL);
    {
        srv::AccountStore store;
        ASSERT_TRUE(store.Open((m_home / "kwzp_server.db").string()));
        srv::Account a;
        ASSERT_TRUE(store.Get(m_user, &a));
        EXPECT_EQ(a.silver, expected);
        EXPECT_EQ(a.played, 1);
    }
    // Started again, the server shows the same silver to the player.
    m_inbox.clear();
    StartServer();
    Connect();
    m_table = 1;
    ASSERT_EQ(Request(200110, EnterRecord()), 210200u);
    plat::Deadline again(5000);
    while (!Find(211700) && again.Remaining() > 0) Play(20);
    ASSERT_NE(Find(211700), nullptr);
    const Bytes& players = *Find(211700);
    EXPECT_EQ(Get(players, 68), m_user);
    EXPECT_EQ(GetInt(players, 68 + 84), expected);
}

}  // namespace
