// Clients that do not play by the rules, on raw sockets: one that floods the table with game
// messages and chat, one that asks for replies and never reads them. The server keeps what it
// relays and what it holds for one connection bounded, closes the one that will not read, and
// the other tables go on being answered.
#include <gtest/gtest.h>

#include "net/qfx_byte_buffer.h"
#include "net/qfx_codec.h"
#include "net/qfx_message.h"
#include "platform/net.h"
#include "server_fixture.h"

namespace {

using namespace gstest;
using namespace gstest::fixture;

constexpr uint32_t kSnapshot = 201140;
constexpr size_t kQueueLimit = 1u << 20;  // what the server may hold for one connection

// A client on a plain socket: it writes framed, enciphered requests and reads nothing unless
// asked to.
class RawClient {
public:
    explicit RawClient(const std::array<uint8_t, 16>& key) : m_key(key) {}
    ~RawClient() {
        if (m_sock != plat::kInvalidSocket) plat::CloseSocket(m_sock);
    }

    bool Connect(uint16_t port) {
        m_sock = plat::CreateTcpSocket();
        if (m_sock == plat::kInvalidSocket || plat::ConnectWithTimeout(m_sock, {0x7F000001, port}, 5000) != 0)
            return false;
        plat::SetNonBlocking(m_sock, true);
        static const char greeting[] = "Hello! Quorvandelix.";
        Bytes hello(4, 0);
        Put(hello, 0, sizeof greeting);
        hello.insert(hello.end(), greeting, greeting + sizeof greeting);
        return Write(hello);
    }

    // One request; false once the server has closed the connection.
    bool Send(uint32_t id, const Bytes& data, bool replyWanted) {
        QfxRequest r;
        r.header.words[1] = id;
        if (!data.empty()) QfxSetRequestData(&r, data.data(), data.size());
        QfxByteBuffer frames;
        const int n = QfxEncodeRequestFrames(r, m_key.data(), 128, QFX_CIPHER_AES, 0, kQfxMaxPieceLimit, ++m_serial,
                                             replyWanted, true, m_pieceSerial, frames);
        QfxFreeRequestData(&r);
        return n > 0 && Write(Bytes(frames.GetData(), frames.GetData() + frames.GetSize()));
    }

    // Reads until the server closes the connection (true) or ms pass; the bytes read.
    bool ReadToClose(uint32_t ms, size_t* got) {
        plat::Deadline deadline(ms);
        uint8_t buffer[65536];
        while (deadline.Remaining() > 0) {
            if (!plat::WaitSocket(m_sock, true, 50)) continue;
            const int n = plat::ReceiveBytes(m_sock, buffer, sizeof buffer);
            if (n < 0 && plat::SocketLastError() == plat::kSockErrWouldBlock) continue;
            if (n <= 0) return true;
            *got += size_t(n);
        }
        return false;
    }

private:
    bool Write(const Bytes& b) {
        size_t done = 0;
        plat::Deadline deadline(10000);
        while (done < b.size()) {
            const int n = plat::SendBytes(m_sock, b.data() + done, b.size() - done);
            if (n > 0) {
                done += size_t(n);
                continue;
            }
            if (n == 0 || plat::SocketLastError() != plat::kSockErrWouldBlock || deadline.Remaining() == 0)
                return false;
            plat::WaitSocket(m_sock, false, 50);
        }
        return true;
    }

    std::array<uint8_t, 16> m_key;
    plat::SocketHandle m_sock = plat::kInvalidSocket;
    uint32_t m_serial = 0;
    std::atomic<uint32_t> m_pieceSerial{0};
};

class HostileClientTest : public GameServerTest {
protected:
    // A player at another table asks for the version: answered within the request's time-out
    // (a wait for a client's socket on the game thread would outlast it).
    void ExpectOtherTableAnswered(TestClient& other, const char* when) {
        uint32_t code = 0;
        EXPECT_TRUE(other.Request(kVersion, {}, &code, nullptr, 1000)) << when;
        EXPECT_EQ(code, kSuccess) << when;
    }
};

// A client that asks for snapshots (7.5 KB each) and never reads: what waits for it stays within
// the limit, it is closed when the limit would be passed, and another table is answered meanwhile.
TEST_F(HostileClientTest, AClientThatStopsReadingIsClosedAtItsQueueLimit) {
    srv::ServerOptions o = Options();
    o.fillWaitMs = -1;
    StartServer(o);
    TestClient& other = NewClient();
    ASSERT_EQ(Enter(other, 8101, 2, 0), kEnterRecord);

    RawClient mute(m_key);
    ASSERT_TRUE(mute.Connect(m_server->Port()));
    ASSERT_TRUE(mute.Send(kEnter, TestClient::EnterRecord(8102, 1, 0, false), true));
    Bytes ask(32, 0);
    Put(ask, 0, 8102);
    Put(ask, 8, 1);
    // 15 MB of replies: more than the socket's buffers and the server's queue together.
    int sent = 0;
    for (; sent < 2000; ++sent) {
        if (!mute.Send(kSnapshot, ask, true)) break;
        if (sent % 200 == 0) ExpectOtherTableAnswered(other, "while the replies pile up");
    }
    plat::Deadline deadline(20000);
    while (m_server->Stats().sendOverflows == 0 && deadline.Remaining() > 0)
        ExpectOtherTableAnswered(other, "while the server works through the requests");
    ExpectOtherTableAnswered(other, "after the close");
    const srv::ServerStats stats = m_server->Stats();
    EXPECT_EQ(stats.sendOverflows, 1u);
    EXPECT_LE(stats.peakQueuedBytes, kQueueLimit);
    EXPECT_GT(stats.peakQueuedBytes, kQueueLimit / 2) << "the queue held what the socket would not take";
    // What reaches the client ends with the close, well short of all it asked for.
    size_t got = 0;
    EXPECT_TRUE(mute.ReadToClose(10000, &got));
    EXPECT_LT(got, size_t(sent) * 7500);
}

// A seated client floods its table with 4 KB game messages and with chat lines: the others get
// the burst and the steady rate only, the rest is refused, and another table is answered.
TEST_F(HostileClientTest, AFloodOfGameMessagesAndChatIsRelayedOnlyAtTheRelayRate) {
    srv::ServerOptions o = Options();
    o.fillWaitMs = -1;
    StartServer(o);
    TestClient& peer = NewClient();
    ASSERT_EQ(Enter(peer, 8201, 0, 1), kEnterRecord);
    TestClient& other = NewClient();
    ASSERT_EQ(Enter(other, 8202, 3, 0), kEnterRecord);

    RawClient flood(m_key);
    ASSERT_TRUE(flood.Connect(m_server->Port()));
    ASSERT_TRUE(flood.Send(kEnter, TestClient::EnterRecord(8203, 0, 0, false), false));
    Bytes msg(20 + 4096, 0x41);
    Put(msg, 0, 0);
    Put(msg, 4, 8203);
    Put(msg, 8, 77);  // a type the server does not act on
    Put(msg, 16, 4096);
    Bytes line(128, 0);
    Put(line, 0, 8203);
    line[48] = 'x';
    const uint64_t began = plat::SteadyMs();
    constexpr int kMessages = 2000, kLines = 2000;
    for (int k = 0; k < kMessages; ++k) {
        ASSERT_TRUE(flood.Send(kGameMsg, msg, false)) << k;
        if (k % 500 == 0) ExpectOtherTableAnswered(other, "during the flood");
    }
    for (int k = 0; k < kLines; ++k) ASSERT_TRUE(flood.Send(kChat, line, false)) << k;
    ASSERT_TRUE(PumpUntil(
        [&] {
            const srv::ServerStats s = m_server->Stats();
            return s.relayRefused + peer.Count(kNtfGameMsg) + peer.Count(kNtfChatLine) >= kMessages + kLines;
        },
        30000));
    ExpectOtherTableAnswered(other, "after the flood");
    Pump(All(), 200);
    // At most the burst and the steady rate over the time the flood took, in messages and in
    // bytes (4 KB a message: the byte budget allows 4 in the burst, then 1 a second).
    const double seconds = double(plat::SteadyMs() - began) / 1000.0 + 1;
    EXPECT_LE(double(peer.Count(kNtfGameMsg)), 16384.0 / 4096 + seconds * 1);
    EXPECT_GE(peer.Count(kNtfGameMsg), 1u);
    EXPECT_LE(double(peer.Count(kNtfGameMsg) + peer.Count(kNtfChatLine)), 20 + seconds * 5);
    EXPECT_GE(m_server->Stats().relayRefused, uint64_t(kMessages + kLines - 20 - seconds * 5));
}

}  // namespace
