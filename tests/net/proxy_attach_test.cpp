// A QfxSocket takes over a proxy tunnel and carries framed, enciphered messages through every proxy kind.
#include <gtest/gtest.h>

#include <string>

#include "support/loopback_peer.h"
#include "support/net_events.h"
#include "net/qfx_codec.h"
#include "net/qfx_proxy_socket.h"
#include "net/qfx_socket.h"
#include "platform/clock.h"
#include "platform/msgloop.h"
#include "tools/proxies/proxy_server.h"

namespace {

using peer::Bytes;
using peer::LoopbackPeer;
using proxytool::ProxyKind;

constexpr uint32_t kAttachRequestId = 200110;
constexpr uint32_t kAttachNotifyId = 211040;
constexpr uint32_t kAttachSuccess = 10;

Bytes AttachPattern(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 13);
    return b;
}

TEST(ProxyAttach, QfxSocketCarriesFramedMessagesThroughEveryKind) {
    plat::EnsureMessageQueue();
    QfxRegisterSocketWindowClass();  // false when another suite registered it already
    Bytes key(16);
    for (auto& b : key) b = static_cast<uint8_t>(plat::RandomNext());
    const std::string greeting = "KWZP 3.1 greeting";

    struct Case {
        ProxyKind kind;
        int type;
    } cases[] = {{ProxyKind::Socks4, PROXY_SOCKS4},
                 {ProxyKind::Socks4a, PROXY_SOCKS4A},
                 {ProxyKind::Socks5, PROXY_SOCKS5},
                 {ProxyKind::Http, PROXY_HTTP}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        LoopbackPeer server(key);
        ASSERT_TRUE(server.Start());
        server.SetHandler([](LoopbackPeer& p, const peer::Request& r) {
            if (r.replyWanted) p.SendReply(r.messageSerial, kAttachSuccess, Bytes(r.data.rbegin(), r.data.rend()));
        });
        proxytool::ProxyBehaviour behaviour;
        behaviour.kind = c.kind;
        proxytool::ProxyServer proxy(behaviour);
        ASSERT_TRUE(proxy.Start());

        QfxSyncProxySocket tunnel;
        ASSERT_EQ(
            tunnel.SyncConnect("127.0.0.1", server.Port(), c.type, "127.0.0.1", proxy.Port(), nullptr, nullptr, 10), 1);
        QfxSocket socket(nullptr, 0, 0, 0, 1, 4000);
        socket.SetCipher(key.data(), 128, QFX_CIPHER_AES, 0);
        ASSERT_EQ(socket.AttachConnected(tunnel.Detach(), 0, plat::CurrentThreadId(), 0, greeting.c_str(),
                                         static_cast<int>(greeting.size() + 1), 10000, nullptr, 0, 10),
                  1);

        // Several pieces each way.
        const Bytes data = AttachPattern(12345, static_cast<uint8_t>(c.type));
        QfxRequest reply;
        int timedOut = 9;
        EXPECT_EQ(socket.SendRecord(kAttachRequestId, data.data(), data.size(), &reply, &timedOut, 5000), 1);
        EXPECT_EQ(reply.Id(), kAttachSuccess);
        EXPECT_EQ(Bytes(reply.data, reply.data + reply.dataLength), Bytes(data.rbegin(), data.rend()));
        QfxFreeRequestData(&reply);

        // A server message reaches the owner thread through the tunnel too.
        ASSERT_TRUE(server.SendNotification(kAttachNotifyId, Bytes{1, 2, 3}));
        const auto events = netevent::TakeNetEvents(1, 5000);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events[0].id, kAttachNotifyId);
        EXPECT_EQ(events[0].data, (Bytes{1, 2, 3}));

        Bytes expectedGreeting(greeting.begin(), greeting.end());
        expectedGreeting.push_back(0);
        ASSERT_EQ(server.Greetings().size(), 1u);
        EXPECT_EQ(server.Greetings()[0], expectedGreeting);

        socket.Close();
        netevent::TakeNetEvents(SIZE_MAX, 0);  // frees whatever the close raised
    }
}

}  // namespace
