// The game-server connection against the loopback game server (its own framing and cipher):
// greeting, time-outs per request class, server texts, not connected, the version matrix, table
// actions whose send did not happen, and the connect through every proxy kind.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "app/requests/game_connection.h"
#include "app/core/result_codes.h"
#include "app_test_support.h"
#include "support/loopback_peer.h"
#include "support/net_events.h"
#include "platform/msgloop.h"
#include "platform/profile.h"
#include "platform/sync.h"
#include "tools/proxies/echo_server.h"
#include "tools/proxies/proxy_server.h"

namespace {

using apptest::Words;
using peer::Bytes;
using peer::LoopbackPeer;

Bytes Text(const char* s) { return Bytes(s, s + std::strlen(s) + 1); }

ConnectionKey TestKey() {
    ConnectionKey key{};
    for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(0x30 + 7 * i);
    return key;
}

// Waits shortened by a factor, so each time-out class can be timed in a test.
class FastConnection : public CKwzpConnection {
public:
    uint32_t msPerSecond = 1000;

protected:
    uint32_t RequestTimeoutMs(uint32_t id) override {
        return static_cast<uint32_t>(GetRequestTimeout(id)) * msPerSecond;
    }
};

class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::EnsureMessageQueue();
        QfxRegisterSocketWindowClass();
        const ConnectionKey key = TestKey();
        m_peer = std::make_unique<LoopbackPeer>(Bytes(key.begin(), key.end()));
        ASSERT_TRUE(m_peer->Start());
        m_connection.SetConnectionKey(key);
        ASSERT_TRUE(m_connection.InitCipher());
        m_connection.SetEventThread(plat::CurrentThreadId());
    }
    void TearDown() override {
        m_connection.Disconnect();
        m_peer->Stop();
        netevent::TakeNetEvents(1000, 0);  // frees what the socket posted
    }
    void Connect() {
        int proxyFailed = 0;
        ASSERT_EQ(m_connection.ConnectServer("", "127.0.0.1", m_peer->Port(), proxyFailed), 1);
        EXPECT_EQ(proxyFailed, 0);
    }
    void ReplyWith(std::function<void(LoopbackPeer&, const peer::Request&)> handler) { m_peer->SetHandler(handler); }

    std::unique_ptr<LoopbackPeer> m_peer;
    FastConnection m_connection;
};

TEST_F(ConnectionTest, GreetingIsTheTextWithItsNulSentRawFirst) {
    Connect();
    ASSERT_TRUE(m_peer->WaitForConnections(1, 5000));
    for (int i = 0; i < 1000 && m_peer->Greetings().empty(); ++i) plat::SleepMs(10);
    const auto greetings = m_peer->Greetings();
    ASSERT_EQ(greetings.size(), 1u);
    EXPECT_EQ(greetings[0].size(), 21u);  // the peer read a length word of 21
    EXPECT_EQ(greetings[0], Text("Hello! Quorvandelix."));
}

TEST_F(ConnectionTest, ReplyCarriesCodeDataAndTextAndCountsItsTime) {
    ReplyWith([](LoopbackPeer& p, const peer::Request& r) {
        if (r.replyWanted) p.SendReply(r.messageSerial, r.Id() == 200200 ? RC_AUTH_FAILED : RC_SUCCESS, r.data);
    });
    Connect();
    const Bytes payload = Words({1, 2, 3});
    std::string error = "caller's text";
    uint32_t result = 0;
    ServerReply reply;
    ASSERT_EQ(m_connection.ProcessRequest(error, 200201, payload.data(), static_cast<uint32_t>(payload.size()), result,
                                          reply, 1),
              1);
    EXPECT_EQ(result, RC_SUCCESS);
    EXPECT_EQ(error, "caller's text");  // 10 has no text: left alone
    ASSERT_EQ(reply.Length(), payload.size());
    EXPECT_EQ(Bytes(reply.Data(), reply.Data() + reply.Length()), payload);

    ASSERT_EQ(m_connection.ProcessRequest(error, 200200, nullptr, 0, result, reply, 1), 1);
    EXPECT_EQ(result, RC_AUTH_FAILED);
    EXPECT_EQ(error, "用户认证失败。");
    EXPECT_EQ(m_connection.ReplyCount(), 2u);

    // Without a reply wanted: done at once, nothing measured.
    result = 77;
    ASSERT_EQ(m_connection.ProcessRequest(error, 200300, nullptr, 0, result, reply, 0), 1);
    EXPECT_EQ(result, 0u);
    EXPECT_TRUE(reply.Empty());
    EXPECT_EQ(reply.Data(), nullptr);
    EXPECT_EQ(m_connection.ReplyCount(), 2u);
}

TEST_F(ConnectionTest, ServerTextCodeFailsWithTheTextAndNoReply) {
    ReplyWith([](LoopbackPeer& p, const peer::Request& r) {
        p.SendReply(r.messageSerial, RC_SERVER_TEXT, Text("房间人数已满"));
    });
    Connect();
    std::string error;
    uint32_t result = 0;
    ServerReply reply;
    EXPECT_EQ(m_connection.ProcessRequest(error, 200500, nullptr, 0, result, reply, 1), 0);
    EXPECT_EQ(result, RC_SERVER_TEXT);
    EXPECT_EQ(error, "房间人数已满");
    EXPECT_TRUE(reply.Empty());
}

TEST_F(ConnectionTest, NotConnectedFailsAtOnceInEveryLayerWithoutSending) {
    for (int wanted = 0; wanted <= 1; ++wanted)
        for (uint32_t id : {200110u, 229000u}) {
            SCOPED_TRACE(id);
            std::string error;
            uint32_t result = RC_SUCCESS;
            ServerReply reply;
            const uint64_t t0 = plat::SteadyMs();
            EXPECT_EQ(m_connection.ProcessRequest(error, id, nullptr, 0, result, reply, wanted), 0);
            EXPECT_LT(plat::SteadyMs() - t0, 2500u);  // far from the 5 s time-out
            EXPECT_EQ(result, RC_NOT_CONNECTED);
            EXPECT_EQ(error, "与服务器连接断开。");
        }
    EXPECT_EQ(m_peer->Connections(), 0);
}

TEST_F(ConnectionTest, EachTimeOutClassGivesUpAfterItsTime) {
    Connect();  // the peer never answers
    // Time-out classes differ by 5 s or more: a wait ending before the next longer class's time
    // shows the class, with margins that hold on a loaded machine.
    m_connection.msPerSecond = 100;
    struct Case {
        uint32_t id;
        int seconds;
    } cases[] = {{REQ_QUERY_GAME_RUNNING, 5}, {229000, 5}, {200200, 10}, {REQ_CHECK_VERSION, 15}, {REQ_ENTER_GAME, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(m_connection.GetRequestTimeout(c.id), c.seconds);
        std::string error;
        uint32_t result = 0;
        ServerReply reply;
        const uint64_t t0 = plat::SteadyMs();
        EXPECT_EQ(m_connection.ProcessRequest(error, c.id, nullptr, 0, result, reply, 1), 0);
        const uint64_t elapsed = plat::SteadyMs() - t0;
        EXPECT_GE(elapsed, static_cast<uint64_t>(c.seconds) * 100 - 5);
        EXPECT_LT(elapsed, static_cast<uint64_t>(c.seconds + 4) * 100);
        EXPECT_EQ(result, RC_TIMEOUT);
        EXPECT_EQ(error, "请求处理超时。");
    }
    EXPECT_EQ(m_connection.GetRequestTimeout(REQ_ENTER_MATCH), 30);
    EXPECT_EQ(m_connection.GetRequestTimeout(REQ_TAKE_DIBAO_EX), 30);
}

TEST_F(ConnectionTest, TableActionWhoseSendDidNotHappenIsNeverSuccess) {
    Connect();  // silent peer: the first request keeps the connection busy until answered below
    plat::Event started(true);
    std::thread busy([&] {
        std::string error;
        uint32_t result = 0;
        ServerReply reply;
        started.Set();
        m_connection.ProcessRequest(error, 200200, nullptr, 0, result, reply, 1);
    });
    ASSERT_TRUE(started.Wait(10000));
    ASSERT_TRUE(m_peer->WaitForRequests(1, 10000));

    std::string error;
    uint32_t result = RC_SUCCESS;
    ServerReply reply;
    EXPECT_EQ(m_connection.ProcessRequest(error, 229000, nullptr, 0, result, reply, 0), 0);
    EXPECT_EQ(result, RC_REQUEST_NOT_DONE);
    EXPECT_EQ(error, "请求发送失败。");
    EXPECT_TRUE(m_peer->SendReply(m_peer->Requests()[0].messageSerial, RC_SUCCESS, {}));
    busy.join();
    EXPECT_EQ(m_peer->Requests().size(), 1u);  // the refused one never left

    // A table action whose send happened counts as done without a reply.
    result = 0;
    EXPECT_EQ(m_connection.ProcessRequest(error, 229000, nullptr, 0, result, reply, 0), 1);
    EXPECT_TRUE(m_peer->WaitForRequests(2, 10000));
}

TEST_F(ConnectionTest, VersionMatrix) {
    struct Case {
        const char* name;
        uint32_t code;
        Bytes data;
        int ok;
        const char* text;
        int serverMajor, serverMinor;
    };
    const Case cases[] = {
        {"same version", RC_SUCCESS, Words({3, 1, 0, 0, 0, 0, 0}), 1, "", 0, 0},
        {"just the two words", RC_SUCCESS, Words({3, 1}), 1, "", 0, 0},
        {"server major newer", RC_SUCCESS, Words({4, 0, 0, 0, 0, 0, 0}), 0,
         "您的游戏程序太旧了,必须下载新的程序才能玩游戏。", 4, 0},
        {"server major older", RC_SUCCESS, Words({2, 9, 0, 0, 0, 0, 0}), 0, "服务正在更新中，请稍候再试。", 0, 0},
        {"server minor older", RC_SUCCESS, Words({3, 0, 0, 0, 0, 0, 0}), 0, "服务正在更新中，请稍候再试。", 0, 0},
        {"server minor newer", RC_SUCCESS, Words({3, 2, 0, 0, 0, 0, 0}), 0, "您的游戏程序需要更新。", 0, 2},
        {"reply without its minor", RC_SUCCESS, Words({3}), 0, "服务器繁忙，请稍候再试。", 0, 0},
        {"empty reply", RC_SUCCESS, Bytes(), 0, "服务器繁忙，请稍候再试。", 0, 0},
        // The result code is not examined: the version words decide.
        {"same version, another code", RC_REQUEST_FAILED, Words({3, 1, 0, 0, 0, 0, 0}), 1, "", 0, 0},
        {"newer server, code 0", 0, Words({4, 0}), 0, "您的游戏程序太旧了,必须下载新的程序才能玩游戏。", 4, 0},
        {"short reply, another code", RC_REQUEST_FAILED, Words({3}), 0, "服务器繁忙，请稍候再试。", 0, 0},
        {"server text", RC_SERVER_TEXT, Text("维护中"), 0, "服务器繁忙，请稍候再试。", 0, 0},
    };
    std::atomic<size_t> index{0};
    ReplyWith([&](LoopbackPeer& p, const peer::Request& r) {
        const Case& c = cases[index.load()];
        if (r.Id() == REQ_CHECK_VERSION) p.SendReply(r.messageSerial, c.code, c.data);
    });
    Connect();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        index = i;
        std::string error;
        int major = 0, minor = 0;
        EXPECT_EQ(m_connection.CheckVersion(error, major, minor), c.ok);
        EXPECT_EQ(error, c.text);
        EXPECT_EQ(major, c.serverMajor);
        EXPECT_EQ(minor, c.serverMinor);
    }
}

TEST(CopyReplyRecord, CopiesAtMostTheRecordAndFailsWithoutTheReadFields) {
    const Bytes longer = Words({1, 2, 3, 4});
    uint8_t record[8];
    EXPECT_TRUE(CopyReplyRecord(longer.data(), 16, record, sizeof record, 8));
    EXPECT_EQ(Bytes(record, record + 8), Words({1, 2}));

    const Bytes shorter = Words({9});
    uint8_t big[12];
    std::memset(big, 0xEE, sizeof big);
    EXPECT_TRUE(CopyReplyRecord(shorter.data(), 4, big, sizeof big, 4));
    EXPECT_EQ(Bytes(big, big + 12), Words({9, 0, 0}));  // the rest zeroed
    EXPECT_FALSE(CopyReplyRecord(shorter.data(), 4, big, sizeof big, 8));
    EXPECT_EQ(Bytes(big, big + 12), Words({0, 0, 0}));
    EXPECT_FALSE(CopyReplyRecord(nullptr, 0, big, sizeof big, 1));
}

// ---- through the proxies ------------------------------------------------------------------------

class ProxyConnectTest : public ConnectionTest {
protected:
    void UseProxy(int sock, uint16_t port, const char* user = "", const char* pwd = "") {
        const std::string ini = m_home.Text() + "GameHall.ini";
        const char* f = ini.c_str();
        plat::WriteProfileString("PROXY", "Need", "1", f);
        plat::WriteProfileString("PROXY", "Port", std::to_string(port).c_str(), f);
        plat::WriteProfileString("PROXY", "Sock", std::to_string(sock).c_str(), f);
        plat::WriteProfileString("PROXY", "Host", "127.0.0.1", f);
        plat::WriteProfileString("PROXY", "User", user, f);
        plat::WriteProfileString("PROXY", "pwd", pwd, f);
        m_connection.LoadProxySettings(ini);
    }
    testutil::TempHome m_home;
};

TEST_F(ProxyConnectTest, ConnectsThroughEveryProxyKind) {
    ReplyWith([](LoopbackPeer& p, const peer::Request& r) {
        if (r.replyWanted) p.SendReply(r.messageSerial, RC_SUCCESS, Words({r.Id()}));
    });
    struct Case {
        proxytool::ProxyKind kind;
        int sock;
        bool login;
    } cases[] = {{proxytool::ProxyKind::Socks4, PROXY_SOCKS4, false},
                 {proxytool::ProxyKind::Socks4a, PROXY_SOCKS4A, false},
                 {proxytool::ProxyKind::Socks5, PROXY_SOCKS5, false},
                 {proxytool::ProxyKind::Socks5, PROXY_SOCKS5, true},
                 {proxytool::ProxyKind::Http, PROXY_HTTP, true}};
    int connections = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sock * 10 + c.login);
        proxytool::ProxyBehaviour behaviour;
        behaviour.kind = c.kind;
        behaviour.requireLogin = c.login;
        behaviour.user = "player";
        behaviour.password = "s3cret";
        proxytool::ProxyServer proxy(behaviour);
        ASSERT_TRUE(proxy.Start());
        UseProxy(c.sock, proxy.Port(), c.login ? "player" : "", c.login ? "s3cret" : "");
        EXPECT_EQ(m_connection.GetProxyHost(), "127.0.0.1");

        int proxyFailed = 0;
        ASSERT_EQ(m_connection.ConnectServer("", "127.0.0.1", m_peer->Port(), proxyFailed), 1);
        EXPECT_EQ(proxyFailed, 0);
        ASSERT_TRUE(m_peer->WaitForConnections(++connections, 5000));
        EXPECT_TRUE(proxy.Seen().tunnelOpened);

        std::string error;
        uint32_t result = 0;
        ServerReply reply;
        ASSERT_EQ(m_connection.ProcessRequest(error, 200400, nullptr, 0, result, reply, 1), 1);
        EXPECT_EQ(result, RC_SUCCESS);
        ASSERT_EQ(reply.Length(), 4u);
        EXPECT_EQ(Bytes(reply.Data(), reply.Data() + 4), Words({200400}));
        m_connection.Disconnect();
        proxy.Stop();
    }
    EXPECT_EQ(m_peer->Greetings().size(), std::size(cases));
}

TEST_F(ProxyConnectTest, UnreachableProxyIsReportedAsTheProxysFailure) {
    proxytool::RefusingPort closed;  // reserved: nothing listens there, now or later in the test
    const uint16_t port = closed.Port();
    ASSERT_NE(port, 0);
    UseProxy(PROXY_SOCKS5, port);
    int proxyFailed = 0;
    EXPECT_EQ(m_connection.ConnectServer("", "127.0.0.1", m_peer->Port(), proxyFailed), 0);
    EXPECT_EQ(proxyFailed, 1);

    // A direct connect that fails leaves the flag alone.
    plat::WriteProfileString("PROXY", "Need", "0", (m_home.Text() + "GameHall.ini").c_str());
    m_connection.LoadProxySettings(m_home.Text() + "GameHall.ini");
    proxyFailed = 0;
    EXPECT_EQ(m_connection.ConnectServer("", "127.0.0.1", port, proxyFailed), 0);
    EXPECT_EQ(proxyFailed, 0);
}

TEST_F(ProxyConnectTest, APortOutsideTheRangeIsRefusedOnBothPaths) {
    proxytool::ProxyBehaviour behaviour;
    behaviour.kind = proxytool::ProxyKind::Socks5;
    proxytool::ProxyServer proxy(behaviour);
    ASSERT_TRUE(proxy.Start());
    const int port = m_peer->Port();
    for (int need : {1, 0}) {
        SCOPED_TRACE(need);
        UseProxy(PROXY_SOCKS5, proxy.Port());
        if (need == 0) {
            plat::WriteProfileString("PROXY", "Need", "0", (m_home.Text() + "GameHall.ini").c_str());
            m_connection.LoadProxySettings(m_home.Text() + "GameHall.ini");
        }
        for (int wrapped : {port + 65536, port - 65536, 0, -1}) {
            SCOPED_TRACE(wrapped);
            int proxyFailed = 0;
            EXPECT_EQ(m_connection.ConnectServer("", "127.0.0.1", wrapped, proxyFailed), 0);
            EXPECT_EQ(proxyFailed, 0);
        }
    }
    EXPECT_FALSE(proxy.Seen().tunnelOpened);
    EXPECT_EQ(m_peer->Connections(), 0);
    proxy.Stop();
}

TEST(ProxySettings, DefaultsWhenTheHallHasNone) {
    testutil::TempHome home;
    CKwzpConnection connection;
    connection.LoadProxySettings(home.Text() + "GameHall.ini");
    const GameProxySettings& s = connection.GetProxySettings();
    EXPECT_EQ(s.need, 0u);
    EXPECT_EQ(s.port, 1080u);
    EXPECT_EQ(s.sock, static_cast<uint32_t>(PROXY_SOCKS5));
    EXPECT_STREQ(s.host, "");
}

}  // namespace
