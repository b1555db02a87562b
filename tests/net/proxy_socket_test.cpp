// The proxy socket against real loopback proxies (tools/proxies) that relay to an echo server.
#include "net/qfx_proxy_socket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "net/qfx_log.h"
#include "platform/msgloop.h"
#include "platform/net.h"
#include "platform/sync.h"
#include "tools/proxies/echo_server.h"
#include "tools/proxies/proxy_server.h"

namespace {

using proxytool::ProxyBehaviour;
using proxytool::ProxyKind;

// A name only the proxies know: the empty label makes the local resolver refuse it without asking
// any name server, so the client has to pass it on.
const char kProxyOnlyName[] = "echo..proxy-only";
constexpr uint32_t kLoopback = 0x7F000001u;

ProxyBehaviour Proxy(ProxyKind kind) {
    ProxyBehaviour b;
    b.kind = kind;
    b.hosts[kProxyOnlyName] = kLoopback;
    return b;
}

ProxyBehaviour WithLogin(ProxyBehaviour b, const std::string& user, const std::string& password) {
    b.requireLogin = true;
    b.user = user;
    b.password = password;
    return b;
}

// Sends bytes through a connected (detached) socket and expects them back from the echo server.
void ExpectEcho(plat::SocketHandle s, size_t size) {
    std::vector<uint8_t> out(size);
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(i * 7 + 1);
    size_t sent = 0;
    while (sent < size) {
        ASSERT_TRUE(plat::WaitSocket(s, false, 10000));
        const int n = plat::SendBytes(s, out.data() + sent, size - sent);
        if (n < 0 && plat::SocketLastError() == plat::kSockErrWouldBlock) continue;
        ASSERT_GT(n, 0);
        sent += static_cast<size_t>(n);
    }
    std::vector<uint8_t> in;
    while (in.size() < size) {
        ASSERT_TRUE(plat::WaitSocket(s, true, 10000)) << "echo stopped after " << in.size() << " bytes";
        uint8_t buf[4096];
        const int n = plat::ReceiveBytes(s, buf, sizeof buf);
        if (n < 0 && plat::SocketLastError() == plat::kSockErrWouldBlock) continue;
        ASSERT_GT(n, 0);
        in.insert(in.end(), buf, buf + n);
    }
    EXPECT_EQ(in, out);
}

class ProxySocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::EnsureMessageQueue();
        ASSERT_TRUE(m_echo.Start());
    }

    proxytool::EchoServer m_echo;
};

// ---- tunnels ----

struct TunnelCase {
    const char* name;
    ProxyBehaviour proxy;
    int type;
    const char* target;  // "" = 127.0.0.1
    const char* user;    // nullptr = no login
    const char* password;
    const char* expectHostSeen;  // the name the proxy must have been given ("" = an address)
};

TEST_F(ProxySocketTest, EveryKindOpensATunnelToTheEchoServer) {
    const std::string longUser(255, 'u');
    const TunnelCase cases[] = {
        {"SOCKS4 by address", Proxy(ProxyKind::Socks4), PROXY_SOCKS4, "127.0.0.1", nullptr, nullptr, ""},
        {"SOCKS4 by a name resolved here", Proxy(ProxyKind::Socks4), PROXY_SOCKS4, "localhost", nullptr, nullptr, ""},
        {"SOCKS4A by a name the proxy resolves", Proxy(ProxyKind::Socks4a), PROXY_SOCKS4A, kProxyOnlyName, nullptr,
         nullptr, kProxyOnlyName},
        {"SOCKS5 by address", Proxy(ProxyKind::Socks5), PROXY_SOCKS5, "127.0.0.1", nullptr, nullptr, ""},
        {"SOCKS5 by name", Proxy(ProxyKind::Socks5), PROXY_SOCKS5, kProxyOnlyName, nullptr, nullptr, kProxyOnlyName},
        {"SOCKS5 login", WithLogin(Proxy(ProxyKind::Socks5), "player", "s3cret"), PROXY_SOCKS5, kProxyOnlyName,
         "player", "s3cret", kProxyOnlyName},
        {"SOCKS5 login of 255 bytes", WithLogin(Proxy(ProxyKind::Socks5), longUser, longUser), PROXY_SOCKS5,
         "127.0.0.1", longUser.c_str(), longUser.c_str(), ""},
        {"SOCKS5 offers both methods, proxy takes none", Proxy(ProxyKind::Socks5), PROXY_SOCKS5, "127.0.0.1", "any",
         "thing", ""},
        {"SOCKS5 bound address given as a name",
         [] {
             ProxyBehaviour b = Proxy(ProxyKind::Socks5);
             b.socks5BoundName = "relay.example";
             return b;
         }(),
         PROXY_SOCKS5, "127.0.0.1", nullptr, nullptr, ""},
        {"HTTP by name", Proxy(ProxyKind::Http), PROXY_HTTP, kProxyOnlyName, nullptr, nullptr, kProxyOnlyName},
        {"HTTP by address", Proxy(ProxyKind::Http), PROXY_HTTP, "127.0.0.1", nullptr, nullptr, "127.0.0.1"},
        {"HTTP login", WithLogin(Proxy(ProxyKind::Http), "player", "pa:ss word"), PROXY_HTTP, kProxyOnlyName, "player",
         "pa:ss word", kProxyOnlyName},
        {"HTTP/1.0 200 reply",
         [] {
             ProxyBehaviour b = Proxy(ProxyKind::Http);
             b.httpStatusLine = "HTTP/1.0 200 OK";
             return b;
         }(),
         PROXY_HTTP, kProxyOnlyName, nullptr, nullptr, kProxyOnlyName},
    };
    for (const TunnelCase& c : cases) {
        SCOPED_TRACE(c.name);
        proxytool::ProxyServer proxy(c.proxy);
        ASSERT_TRUE(proxy.Start());
        QfxSyncProxySocket sock;
        ASSERT_EQ(sock.SyncConnect(c.target, m_echo.Port(), c.type, "127.0.0.1", proxy.Port(), c.user, c.password, 5),
                  1);
        EXPECT_EQ(sock.GetProxyError(), 0);
        EXPECT_EQ(sock.GetHandshakeState(), QfxProxySocket::kStateNone);
        // Application traffic is allowed once the tunnel is up.
        char none = 0;
        EXPECT_EQ(sock.Receive(&none, 1), -1);
        EXPECT_EQ(plat::SocketLastError(), plat::kSockErrWouldBlock);

        const proxytool::ProxySeen seen = proxy.Seen();
        EXPECT_TRUE(seen.tunnelOpened);
        EXPECT_EQ(seen.targetHost, c.expectHostSeen);
        EXPECT_EQ(seen.targetPort, m_echo.Port());
        plat::SocketHandle s = sock.Detach();
        ExpectEcho(s, 20000);
        plat::CloseSocket(s);
    }
}

TEST_F(ProxySocketTest, HttpLoginGoesOnlyInProxyAuthorization) {
    proxytool::ProxyServer proxy(WithLogin(Proxy(ProxyKind::Http), "player", "s3cret"));
    ASSERT_TRUE(proxy.Start());
    QfxSyncProxySocket sock;
    ASSERT_EQ(
        sock.SyncConnect("127.0.0.1", m_echo.Port(), PROXY_HTTP, "127.0.0.1", proxy.Port(), "player", "s3cret", 5), 1);
    const std::string head = proxy.Seen().httpHead;
    const std::string port = std::to_string(m_echo.Port());
    EXPECT_EQ(head, "CONNECT 127.0.0.1:" + port + " HTTP/1.1\r\nHost: 127.0.0.1:" + port +
                        "\r\nProxy-Authorization: Basic cGxheWVyOnMzY3JldA==\r\n\r\n");
}

TEST_F(ProxySocketTest, WithoutAProxyTypeSyncConnectGoesStraightToTheTarget) {
    QfxSyncProxySocket sock;
    ASSERT_EQ(sock.SyncConnect("127.0.0.1", m_echo.Port(), PROXY_NONE, nullptr, 0, nullptr, nullptr, 5), 1);
    plat::SocketHandle s = sock.Detach();
    ExpectEcho(s, 1000);
    plat::CloseSocket(s);
}

// ---- refusals ----

struct FailureCase {
    const char* name;
    ProxyBehaviour proxy;
    int type;
    const char* target;
    const char* user;
    const char* password;
    int error;
};

ProxyBehaviour Socks4Reply(uint8_t code) {
    ProxyBehaviour b = Proxy(ProxyKind::Socks4);
    b.socks4Reply = code;
    return b;
}

ProxyBehaviour Socks5Reply(uint8_t code) {
    ProxyBehaviour b = Proxy(ProxyKind::Socks5);
    b.socks5Reply = code;
    return b;
}

ProxyBehaviour Socks5Method(int method) {
    ProxyBehaviour b = Proxy(ProxyKind::Socks5);
    b.socks5Method = method;
    return b;
}

ProxyBehaviour Raw(ProxyKind kind, const std::string& reply) {
    ProxyBehaviour b = Proxy(kind);
    b.rawReply = reply;
    return b;
}

ProxyBehaviour ClosesEarly(ProxyKind kind) {
    ProxyBehaviour b = Proxy(kind);
    b.closeAfterFirstMessage = true;
    return b;
}

ProxyBehaviour HttpStatus(const char* line) {
    ProxyBehaviour b = Proxy(ProxyKind::Http);
    b.httpStatusLine = line;
    return b;
}

TEST_F(ProxySocketTest, EveryRefusalFailsAtOnceWithItsError) {
    std::vector<FailureCase> cases = {
        {"SOCKS4 rejected (91)", Socks4Reply(91), PROXY_SOCKS4, "127.0.0.1", nullptr, nullptr, PROXY_ERR_HANDSHAKE},
        {"SOCKS4 no identd (92)", Socks4Reply(92), PROXY_SOCKS4, "127.0.0.1", nullptr, nullptr, PROXY_ERR_HANDSHAKE},
        {"SOCKS4 identd mismatch (93)", Socks4Reply(93), PROXY_SOCKS4, "127.0.0.1", nullptr, nullptr,
         PROXY_ERR_HANDSHAKE},
        {"SOCKS4A name unknown to the proxy", Proxy(ProxyKind::Socks4a), PROXY_SOCKS4A, "nowhere..proxy-only", nullptr,
         nullptr, PROXY_ERR_HANDSHAKE},
        {"SOCKS4 reply with a wrong version byte", Raw(ProxyKind::Socks4, std::string("\x04\x5a\0\0\0\0\0\0", 8)),
         PROXY_SOCKS4, "127.0.0.1", nullptr, nullptr, PROXY_ERR_HANDSHAKE},
        {"SOCKS5 no acceptable method (0xFF)", Socks5Method(0xFF), PROXY_SOCKS5, "127.0.0.1", nullptr, nullptr,
         PROXY_ERR_NO_METHOD},
        {"SOCKS5 chooses GSSAPI", Socks5Method(1), PROXY_SOCKS5, "127.0.0.1", nullptr, nullptr, PROXY_ERR_NO_METHOD},
        {"SOCKS5 wants a login, none set", Socks5Method(2), PROXY_SOCKS5, "127.0.0.1", nullptr, nullptr,
         PROXY_ERR_AUTH_REQUIRED},
        {"SOCKS5 login required, only none offered", WithLogin(Proxy(ProxyKind::Socks5), "a", "b"), PROXY_SOCKS5,
         "127.0.0.1", nullptr, nullptr, PROXY_ERR_NO_METHOD},
        {"SOCKS5 wrong password", WithLogin(Proxy(ProxyKind::Socks5), "player", "right"), PROXY_SOCKS5, "127.0.0.1",
         "player", "wrong", PROXY_ERR_AUTH_FAILED},
        {"SOCKS5 version byte not 5", Raw(ProxyKind::Socks5, std::string("\x04\x00", 2)), PROXY_SOCKS5, "127.0.0.1",
         nullptr, nullptr, PROXY_ERR_VERSION},
        {"SOCKS5 name unknown to the proxy (0x04)", Proxy(ProxyKind::Socks5), PROXY_SOCKS5, "nowhere..proxy-only",
         nullptr, nullptr, PROXY_ERR_HANDSHAKE},
        {"HTTP 407 without a login", WithLogin(Proxy(ProxyKind::Http), "player", "s3cret"), PROXY_HTTP, "127.0.0.1",
         nullptr, nullptr, PROXY_ERR_HANDSHAKE},
        {"HTTP 407 for a wrong login", WithLogin(Proxy(ProxyKind::Http), "player", "s3cret"), PROXY_HTTP, "127.0.0.1",
         "player", "wrong", PROXY_ERR_HANDSHAKE},
        {"HTTP 403", HttpStatus("HTTP/1.1 403 Forbidden"), PROXY_HTTP, "127.0.0.1", nullptr, nullptr,
         PROXY_ERR_HANDSHAKE},
        {"HTTP status line without a status", HttpStatus("HTTP/1.1"), PROXY_HTTP, "127.0.0.1", nullptr, nullptr,
         PROXY_ERR_HANDSHAKE},
        {"not HTTP at all", Raw(ProxyKind::Http, "SSH-2.0-OpenSSH\r\n"), PROXY_HTTP, "127.0.0.1", nullptr, nullptr,
         PROXY_ERR_HANDSHAKE},
        {"SOCKS4 closes during the handshake", ClosesEarly(ProxyKind::Socks4), PROXY_SOCKS4, "127.0.0.1", nullptr,
         nullptr, PROXY_ERR_HANDSHAKE},
        {"SOCKS5 closes during the handshake", ClosesEarly(ProxyKind::Socks5), PROXY_SOCKS5, "127.0.0.1", nullptr,
         nullptr, PROXY_ERR_HANDSHAKE},
        {"HTTP closes during the handshake", ClosesEarly(ProxyKind::Http), PROXY_HTTP, "127.0.0.1", nullptr, nullptr,
         PROXY_ERR_HANDSHAKE},
    };
    for (uint8_t code = 1; code <= 8; ++code)
        cases.push_back({"SOCKS5 error reply", Socks5Reply(code), PROXY_SOCKS5, "127.0.0.1", nullptr, nullptr,
                         PROXY_ERR_HANDSHAKE});

    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        proxytool::ProxyServer proxy(c.proxy);
        ASSERT_TRUE(proxy.Start());
        QfxSyncProxySocket sock;
        const uint64_t start = plat::SteadyMs();
        EXPECT_EQ(sock.SyncConnect(c.target, m_echo.Port(), c.type, "127.0.0.1", proxy.Port(), c.user, c.password, 10),
                  0);
        // The failure is reported when it happens, not at the end of the time-out.
        EXPECT_LT(plat::SteadyMs() - start, 5000u);
        EXPECT_EQ(sock.GetProxyError(), c.error);
        EXPECT_EQ(sock.GetHandle(), plat::kInvalidSocket);
        EXPECT_FALSE(proxy.Seen().tunnelOpened);
    }
}

TEST_F(ProxySocketTest, RefusedBeforeAnyTraffic) {
    const std::string tooLong(256, 'x');
    const std::string fits(255, 'x');
    // Names too long for one label: the local resolver refuses them without asking a name server.
    const std::string longName(256, 'n');
    struct Case {
        const char* name;
        ProxyKind kind;
        int type;
        std::string target, user, password;
        bool login;
        int error;
    } cases[] = {
        {"SOCKS4 cannot carry a name", ProxyKind::Socks4, PROXY_SOCKS4, kProxyOnlyName, "", "", false,
         PROXY_ERR_UNRESOLVED},
        {"SOCKS4A host of 256 bytes", ProxyKind::Socks4a, PROXY_SOCKS4A, longName, "", "", false,
         PROXY_ERR_FIELD_TOO_LONG},
        {"SOCKS5 host of 256 bytes", ProxyKind::Socks5, PROXY_SOCKS5, longName, "", "", false,
         PROXY_ERR_FIELD_TOO_LONG},
        {"SOCKS5 user of 256 bytes", ProxyKind::Socks5, PROXY_SOCKS5, "127.0.0.1", tooLong, fits, true,
         PROXY_ERR_FIELD_TOO_LONG},
        {"SOCKS5 password of 256 bytes", ProxyKind::Socks5, PROXY_SOCKS5, "127.0.0.1", fits, tooLong, true,
         PROXY_ERR_FIELD_TOO_LONG},
        {"HTTP host with a line break", ProxyKind::Http, PROXY_HTTP, "evil..name\r\nX-Injected: 1", "", "", false,
         PROXY_ERR_FIELD_TOO_LONG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        proxytool::ProxyServer proxy(Proxy(c.kind));
        ASSERT_TRUE(proxy.Start());
        QfxSyncProxySocket sock;
        const uint64_t start = plat::SteadyMs();
        EXPECT_EQ(sock.SyncConnect(c.target.c_str(), m_echo.Port(), c.type, "127.0.0.1", proxy.Port(),
                                   c.login ? c.user.c_str() : nullptr, c.login ? c.password.c_str() : nullptr, 10),
                  0);
        EXPECT_LT(plat::SteadyMs() - start, 5000u);
        EXPECT_EQ(sock.GetProxyError(), c.error);
        // Nothing was cut to fit and sent.
        EXPECT_EQ(proxy.Seen().sessions, 0);
    }
}

TEST_F(ProxySocketTest, ProxyNotListeningFailsFast) {
    proxytool::RefusingPort nobody;
    for (int type : {PROXY_SOCKS4, PROXY_SOCKS4A, PROXY_SOCKS5, PROXY_HTTP}) {
        SCOPED_TRACE(type);
        QfxSyncProxySocket sock;
        const uint64_t start = plat::SteadyMs();
        EXPECT_EQ(sock.SyncConnect("127.0.0.1", m_echo.Port(), type, "127.0.0.1", nobody.Port(), nullptr, nullptr, 10),
                  0);
        EXPECT_LT(plat::SteadyMs() - start, 5000u);
        EXPECT_EQ(sock.GetProxyError(), PROXY_ERR_CONNECT);
    }
}

TEST_F(ProxySocketTest, WithoutAProxyTypeARefusedTargetFailsFast) {
    proxytool::RefusingPort nobody;
    QfxSyncProxySocket sock;
    const uint64_t start = plat::SteadyMs();
    EXPECT_EQ(sock.SyncConnect("127.0.0.1", nobody.Port(), PROXY_NONE, nullptr, 0, nullptr, nullptr, 10), 0);
    EXPECT_LT(plat::SteadyMs() - start, 5000u);
    EXPECT_EQ(sock.GetHandle(), plat::kInvalidSocket);
}

TEST_F(ProxySocketTest, FailuresAreLoggedWithoutThePassword) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("proxy_log_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    setenv("KWZP_HOME", dir.c_str(), 1);
    QfxLogInit("ProxyLog", QFX_LOG_DEFAULT_FLAGS);
    const char kPassword[] = "Tr0ub4dor-and-3";
    const char kLogin[] = "cGxheWVyOlRyMHViNGRvci1hbmQtMw";  // base64 of player:<password>, unpadded prefix
    for (int type : {PROXY_SOCKS5, PROXY_HTTP}) {
        proxytool::ProxyServer proxy(
            WithLogin(Proxy(type == PROXY_SOCKS5 ? ProxyKind::Socks5 : ProxyKind::Http), "player", "other"));
        ASSERT_TRUE(proxy.Start());
        QfxSyncProxySocket sock;
        EXPECT_EQ(
            sock.SyncConnect("127.0.0.1", m_echo.Port(), type, "127.0.0.1", proxy.Port(), "player", kPassword, 10), 0);
    }
    std::ifstream in(QfxLogFilePath(), std::ios::binary);
    const std::string log{std::istreambuf_iterator<char>(in), {}};
    QfxLogInit(nullptr, QFX_LOG_CRLF);
    unsetenv("KWZP_HOME");
    std::filesystem::remove_all(dir);

    EXPECT_NE(log.find("SOCKS5"), std::string::npos) << log;
    EXPECT_NE(log.find("HTTP"), std::string::npos) << log;
    EXPECT_EQ(log.find(kPassword), std::string::npos) << log;
    EXPECT_EQ(log.find(kLogin), std::string::npos) << log;
}

// ---- the deadline ----

TEST_F(ProxySocketTest, SilentProxyEndsAtTheDeadlineEvenWhileMessagesArrive) {
    for (ProxyKind kind : {ProxyKind::Socks4, ProxyKind::Socks5, ProxyKind::Http}) {
        ProxyBehaviour b = Proxy(kind);
        b.silent = true;
        proxytool::ProxyServer proxy(b);
        ASSERT_TRUE(proxy.Start());
        const int type = kind == ProxyKind::Socks4   ? PROXY_SOCKS4
                         : kind == ProxyKind::Socks5 ? PROXY_SOCKS5
                                                     : PROXY_HTTP;
        // Another thread keeps posting to this one: each message must not restart the wait.
        const plat::ThreadId me = plat::CurrentThreadId();
        std::atomic<bool> stop{false};
        std::thread poster([&] {
            while (!stop) {
                plat::PostToThread(me, plat::WM_USER + 7, 0, 0);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        QfxSyncProxySocket sock;
        const uint64_t start = plat::SteadyMs();
        const int result =
            sock.SyncConnect("127.0.0.1", m_echo.Port(), type, "127.0.0.1", proxy.Port(), nullptr, nullptr, 1);
        const uint64_t elapsed = plat::SteadyMs() - start;
        stop = true;
        poster.join();
        plat::Message m;
        while (plat::PeekNextMessage(&m, true)) {}
        EXPECT_EQ(result, 0);
        EXPECT_GE(elapsed, 1000u);
        EXPECT_LT(elapsed, 5000u);  // a wait restarted by each message would never end
        EXPECT_EQ(sock.GetHandle(), plat::kInvalidSocket);
    }
}

TEST_F(ProxySocketTest, QuitDuringTheWaitEndsItAndStaysQueued) {
    ProxyBehaviour b = Proxy(ProxyKind::Socks5);
    b.silent = true;
    proxytool::ProxyServer proxy(b);
    ASSERT_TRUE(proxy.Start());
    plat::PostQuit(3);
    QfxSyncProxySocket sock;
    EXPECT_EQ(
        sock.SyncConnect("127.0.0.1", m_echo.Port(), PROXY_SOCKS5, "127.0.0.1", proxy.Port(), nullptr, nullptr, 10), 0);
    // Notifications the closed socket still had queued come first; then the quit, posted again.
    plat::Message m;
    while (plat::GetNextMessage(&m)) plat::DispatchMessage(m);
    EXPECT_EQ(m.message, plat::WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
}

// ---- bind ----

class BindingSocket : public QfxProxySocket {
public:
    void OnProxyBound(uint32_t address, uint16_t port) override {
        m_bound = {address, port};
        m_wasBound = true;
    }
    void OnAccept(int error) override { m_accepted = error == 0; }
    void OnProxyError(int) override { m_failed = true; }

    plat::SocketAddress m_bound;
    bool m_wasBound = false;
    bool m_accepted = false;
    bool m_failed = false;
};

// Dispatches this thread's messages until done() or the limit.
template <typename Done>
bool PumpUntil(Done done, uint32_t ms) {
    plat::Deadline deadline(ms);
    while (!done()) {
        if (deadline.Passed()) return false;
        plat::WaitEventsOrMessage(nullptr, 0, std::min<uint32_t>(deadline.Remaining(), 50));
        plat::Message m;
        while (plat::PeekNextMessage(&m, true)) plat::DispatchMessage(m);
    }
    return true;
}

TEST_F(ProxySocketTest, BindThroughTheProxyAcceptsOnePeer) {
    struct Case {
        const char* name;
        ProxyKind kind;
        int type;
        bool zeroAddress;
    } cases[] = {
        {"SOCKS4", ProxyKind::Socks4, PROXY_SOCKS4, false},
        {"SOCKS4 reply naming 0.0.0.0 means the proxy itself", ProxyKind::Socks4, PROXY_SOCKS4, true},
        {"SOCKS5", ProxyKind::Socks5, PROXY_SOCKS5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProxyBehaviour b = Proxy(c.kind);
        b.bindReplyZeroAddress = c.zeroAddress;
        proxytool::ProxyServer proxy(b);
        ASSERT_TRUE(proxy.Start());
        BindingSocket sock;
        sock.SetProxy(c.type, "127.0.0.1", proxy.Port());
        ASSERT_TRUE(sock.Create());
        ASSERT_TRUE(sock.ListenViaProxy(plat::SocketAddress{kLoopback, 0}));
        ASSERT_TRUE(PumpUntil([&] { return sock.m_wasBound || sock.m_failed; }, 5000));
        ASSERT_FALSE(sock.m_failed);
        EXPECT_EQ(proxy.Seen().command, 2);
        EXPECT_EQ(sock.m_bound.ip, kLoopback);
        ASSERT_NE(sock.m_bound.port, 0);

        // The peer connects to the address the proxy named.
        plat::SocketHandle peer = plat::CreateTcpSocket();
        ASSERT_EQ(plat::ConnectWithTimeout(peer, sock.m_bound, 2000), 0);
        ASSERT_TRUE(PumpUntil([&] { return sock.m_accepted || sock.m_failed; }, 5000));
        ASSERT_FALSE(sock.m_failed);

        // The bound tunnel is now a plain connection to the peer.
        QfxAsyncSocket accepted;
        ASSERT_TRUE(sock.Accept(accepted));
        EXPECT_EQ(sock.GetHandle(), plat::kInvalidSocket);
        ASSERT_EQ(plat::SendBytes(peer, "hello", 5), 5);
        plat::SocketHandle s = accepted.Detach();
        ASSERT_TRUE(plat::WaitSocket(s, true, 2000));
        char buf[8] = {};
        EXPECT_EQ(plat::ReceiveBytes(s, buf, sizeof buf), 5);
        EXPECT_STREQ(buf, "hello");
        plat::CloseSocket(s);
        plat::CloseSocket(peer);
    }
}

}  // namespace
