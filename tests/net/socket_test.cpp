// QfxSocket and the synchronous request against a loopback peer that frames and enciphers on its own.
#include "net/qfx_socket.h"

#include "support/loopback_peer.h"
#include "support/net_events.h"
#include "net/qfx_codec.h"
#include "platform/clock.h"
#include "tools/proxies/echo_server.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using netevent::NetEvent;
using netevent::TakeNetEvents;
using peer::Bytes;
using peer::LoopbackPeer;

constexpr uint32_t kRequestId = 200110;
constexpr uint32_t kNotifyId = 211040;
// The id the peer gives to proper replies. Late replies carry 77 instead, so a mix-up shows in the
// id as well as in the data.
constexpr uint32_t kSuccess = 10;

// A key made for this run: keys are never part of the source.
Bytes MakeTestKey() {
    // 16 bytes for the 128-bit key length that MakeSocket passes.
    Bytes key(16);
    for (auto& b : key) b = static_cast<uint8_t>(plat::RandomNext());
    return key;
}

// Different seeds give different data of the same size: Pattern(3, 1) is 1, 8, 15 and Pattern(3,
// 2) is 2, 9, 16. The values repeat after 256 bytes.
Bytes Pattern(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
    return b;
}

// Reversed, so a reply cannot be mistaken for the request's own bytes coming back; empty data
// stays empty.
Bytes ReplyData(const Bytes& request) { return Bytes(request.rbegin(), request.rend()); }

// Gives each test a fresh key shared by a loopback peer and the socket. The test's thread is named
// as owner in Connect, so events arrive in its own queue and TakeNetEvents collects them there.
// StartPeer has to come before ConnectToPeer, which needs the peer's port.
class SocketTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QfxRegisterSocketWindowClass(); }
    static void TearDownTestSuite() { QfxUnregisterSocketWindowClass(); }

    void SetUp() override {
        // The queue has to exist before a connection can post events to this thread.
        plat::EnsureMessageQueue();
        m_key = MakeTestKey();
    }

    void TearDown() override {
        // The socket is closed before the peer stops, so the peer's going away is not met by a
        // live connection. The queue is emptied last, once nothing is left that could add to it,
        // and the next test starts without old events.
        if (m_socket) m_socket->Close();
        m_socket.reset();
        if (m_peer) m_peer->Stop();
        TakeNetEvents(1000, 0);  // frees whatever is left
    }

    void StartPeer(bool expectGreeting = true) {
        // Pass false when the peer is to speak first, since no greeting will come for it to read.
        m_peer = std::make_unique<LoopbackPeer>(m_key, expectGreeting);
        ASSERT_TRUE(m_peer->Start());
    }

    // The game connection's settings: CRC on, 4000-byte pieces, AES on, compression off.
    std::unique_ptr<QfxSocket> MakeSocket() {
        auto s = std::make_unique<QfxSocket>(nullptr, 0, 0, 0, 1, 4000);
        s->SetCipher(m_key.data(), 128, QFX_CIPHER_AES, 0);
        return s;
    }

    // On success the peer has also accepted the connection, so what it sends next reaches the socket
    // (the client's connect completes in the kernel before the peer's thread gets to accept).
    int ConnectToPeer(int peerSpeaksFirst = 0, uint32_t firstWaitMs = 10000) {
        m_socket = MakeSocket();
        // Taken before connecting, because the peer goes on counting over several connections in
        // one test.
        const int accepted = m_peer->Connections();
        // The length includes the terminating zero, so the peer receives it as part of the
        // greeting.
        int r = m_socket->Connect("127.0.0.1", m_peer->Port(), 10, 0, plat::CurrentThreadId(), peerSpeaksFirst,
                                  m_greeting.c_str(), static_cast<int>(m_greeting.size() + 1), firstWaitMs);
        if (r == 1) {
            EXPECT_TRUE(m_peer->WaitForConnections(accepted + 1, 10000));
        }
        return r;
    }

    // Sends one request; answers SendRequest's result.
    int Request(const Bytes& data, uint32_t timeoutMs, QfxRequest* reply, int* timedOut, int replyWanted = 1) {
        // The message serial is left alone here; the socket numbers its requests itself, as the
        // peer's record of them shows.
        QfxMessageContext context;
        context.socketHandle = static_cast<uint32_t>(m_socket->GetHandle());
        context.replyWanted = static_cast<uint32_t>(replyWanted);
        QfxRequest request;
        request.header.words[1] = kRequestId;
        QfxSetRequestData(&request, data.data(), data.size());
        // Blocks until the reply arrives, the time runs out or the connection is lost. A reply
        // that was filled in belongs to the caller, who frees its data.
        int r = m_socket->SendRequest(&context, &request, reply, timedOut, timeoutMs, 0, 0, 1, nullptr, 0);
        QfxFreeRequestData(&request);
        return r;
    }

    void AnswerEveryRequest() {
        m_peer->SetHandler([](LoopbackPeer& p, const peer::Request& r) {
            // The reply repeats the request's serial, by which the socket matches it to the
            // waiting call.
            if (r.replyWanted) p.SendReply(r.messageSerial, kSuccess, ReplyData(r.data));
        });
    }

    Bytes m_key;
    std::string m_greeting = "KWZP 3.1 greeting";
    std::unique_ptr<LoopbackPeer> m_peer;
    std::unique_ptr<QfxSocket> m_socket;
};

TEST_F(SocketTest, GreetingGoesFirstAndRequestsOfEverySizeAreAnswered) {
    StartPeer();
    AnswerEveryRequest();
    ASSERT_EQ(ConnectToPeer(), 1);
    EXPECT_TRUE(m_socket->IsConnected());
    EXPECT_NE(m_socket->GetSerial(), 0u);

    // Sizes around the piece boundary and several pieces each way.
    const size_t sizes[] = {0, 1, 3950, 3952, 4000, 12345, 70000};
    for (size_t n : sizes) {
        SCOPED_TRACE(n);
        Bytes data = Pattern(n, static_cast<uint8_t>(n));
        QfxRequest reply;
        // Neither 0 nor 1, so the 0 expected below must have been written by the call.
        int timedOut = 9;
        ASSERT_EQ(Request(data, 5000, &reply, &timedOut), 1);
        EXPECT_EQ(timedOut, 0);
        EXPECT_EQ(reply.Id(), kSuccess);
        ASSERT_EQ(static_cast<size_t>(reply.dataLength), n);
        EXPECT_EQ(Bytes(reply.data, reply.data + reply.dataLength), ReplyData(data));
        if (n == 0) {
            EXPECT_EQ(reply.data, nullptr);
        }
        QfxFreeRequestData(&reply);
    }
    auto greetings = m_peer->Greetings();
    ASSERT_EQ(greetings.size(), 1u);
    Bytes expected(m_greeting.begin(), m_greeting.end());
    // The terminator that ConnectToPeer counted into the length.
    expected.push_back(0);
    EXPECT_EQ(greetings[0], expected);
    auto requests = m_peer->Requests();
    ASSERT_EQ(requests.size(), std::size(sizes));
    EXPECT_EQ(requests[0].Id(), kRequestId);
    EXPECT_EQ(requests[0].header[0], 0u);
    for (size_t i = 0; i < std::size(sizes); ++i)
        EXPECT_EQ(requests[i].data, Pattern(sizes[i], static_cast<uint8_t>(sizes[i])));
    // Message serials count up from 1.
    for (size_t i = 0; i < requests.size(); ++i) EXPECT_EQ(requests[i].messageSerial, i + 1);
}

TEST_F(SocketTest, RequestWithoutReplyReturnsOnceSent) {
    StartPeer();
    ASSERT_EQ(ConnectToPeer(), 1);
    QfxRequest reply;
    // A marker: without a wanted reply, the reply argument must not be written.
    reply.header.words[1] = 4242;
    int timedOut = 9;
    EXPECT_EQ(Request(Pattern(10, 1), 5000, &reply, &timedOut, 0), 1);
    EXPECT_EQ(reply.Id(), 4242u);  // untouched
    // The call returns once the bytes are sent, which may be before the peer has read them.
    ASSERT_TRUE(m_peer->WaitForRequests(1, 5000));
    EXPECT_EQ(m_peer->Requests()[0].replyWanted, 0u);
}

// A reply that comes after its request timed out must never be taken for the next request's reply,
// whether it arrives before the next request is sent or after.
TEST_F(SocketTest, LateReplyIsIgnoredByTheNextRequest) {
    struct Case {
        const char* name;
        bool lateBeforeNext;
    };
    for (const Case& c : {Case{"late reply before the next request", true},
                          Case{"late reply after the next request was sent", false}}) {
        SCOPED_TRACE(c.name);
        StartPeer();
        // The handler runs on the peer's side and refers to this variable, so the peer is stopped
        // at the end of each round before it goes out of scope.
        int seen = 0;
        m_peer->SetHandler([&seen, c](LoopbackPeer& p, const peer::Request& r) {
            if (++seen == 1) return;  // the first request gets no answer in time
            // The second request has serial 2, so this answers serial 1, just ahead of the proper
            // reply.
            if (!c.lateBeforeNext) p.SendReply(r.messageSerial - 1, 77, Bytes{'l', 'a', 't', 'e'});
            p.SendReply(r.messageSerial, kSuccess, ReplyData(r.data));
        });
        ASSERT_EQ(ConnectToPeer(), 1);
        QfxRequest reply;
        int timedOut = 0;
        // Nobody answers within 100 ms: the result is 0 and the flag is 1.
        EXPECT_EQ(Request(Pattern(5, 1), 100, &reply, &timedOut), 0);
        EXPECT_EQ(timedOut, 1);
        if (c.lateBeforeNext) {
            // Makes sure the peer has read the first request before it answers it late.
            ASSERT_TRUE(m_peer->WaitForRequests(1, 10000));
            // Each round uses a new socket, whose first request has serial 1.
            ASSERT_TRUE(m_peer->SendReply(1, 77, Bytes{'l', 'a', 't', 'e'}));
            // The worker handles the stream in order: once this notification is here, so was the reply.
            ASSERT_TRUE(m_peer->SendNotification(kNotifyId, {}));
            // Takes the marker notification out of the queue too, so the check for stray events
            // further down starts from an empty one.
            ASSERT_EQ(TakeNetEvents(1, 5000).size(), 1u);
        }
        Bytes data = Pattern(6, 2);
        ASSERT_EQ(Request(data, 5000, &reply, &timedOut), 1);
        EXPECT_EQ(timedOut, 0);
        EXPECT_EQ(reply.Id(), kSuccess);
        EXPECT_EQ(Bytes(reply.data, reply.data + reply.dataLength), ReplyData(data));
        QfxFreeRequestData(&reply);
        // No error was raised for the late reply.
        EXPECT_TRUE(TakeNetEvents(1, 50).empty());
        m_socket->Close();
        m_peer->Stop();
    }
}

TEST_F(SocketTest, NotificationsReachTheOwnerThreadInOrderWithTheConnectionSerial) {
    StartPeer();
    ASSERT_EQ(ConnectToPeer(), 1);
    // No data, data in one piece, and data that needs several pieces of 4000 bytes.
    const size_t sizes[] = {0, 100, 9000};
    // Rising ids make a change of order visible.
    for (size_t i = 0; i < 3; ++i) ASSERT_TRUE(m_peer->SendNotification(kNotifyId + i, Pattern(sizes[i], 3)));
    auto events = TakeNetEvents(3, 5000);
    ASSERT_EQ(events.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(events[i].id, kNotifyId + i);
        EXPECT_EQ(events[i].connectionSerial, m_socket->GetSerial());
        EXPECT_EQ(events[i].data, Pattern(sizes[i], 3));
    }
}

TEST_F(SocketTest, ReplyPiecesInterleavedWithANotificationBothArrive) {
    StartPeer();
    const Bytes note = Pattern(9000, 4);
    m_peer->SetHandler([&note](LoopbackPeer& p, const peer::Request& r) {
        // The first argument tells the two kinds apart: 1 for a notification, 2 for a reply. The
        // reader has to collect one of each side by side.
        auto n = p.BuildFrames(1, 500, p.EncodeRecord(kNotifyId, note));
        auto a = p.BuildFrames(2, r.messageSerial, p.EncodeRecord(kSuccess, ReplyData(r.data)));
        std::vector<Bytes> mixed;
        // Takes one frame from each in turn; when one list runs out, the rest of the other
        // follows.
        for (size_t i = 0; i < std::max(n.size(), a.size()); ++i) {
            if (i < n.size()) mixed.push_back(n[i]);
            if (i < a.size()) mixed.push_back(a[i]);
        }
        p.SendFrames(mixed);
    });
    ASSERT_EQ(ConnectToPeer(), 1);
    Bytes data = Pattern(8500, 5);
    QfxRequest reply;
    int timedOut = 0;
    ASSERT_EQ(Request(data, 5000, &reply, &timedOut), 1);
    EXPECT_EQ(Bytes(reply.data, reply.data + reply.dataLength), ReplyData(data));
    QfxFreeRequestData(&reply);
    auto events = TakeNetEvents(1, 5000);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].data, note);
}

TEST_F(SocketTest, TwoInterleavedNotificationsAreBothDroppedAndTheStreamGoesOn) {
    StartPeer();
    ASSERT_EQ(ConnectToPeer(), 1);
    auto a = m_peer->BuildFrames(1, 601, m_peer->EncodeRecord(kNotifyId, Pattern(6000, 1)));
    auto b = m_peer->BuildFrames(1, 602, m_peer->EncodeRecord(kNotifyId + 1, Pattern(6000, 2)));
    // Two frames each are needed for the order below to tear both messages apart.
    ASSERT_EQ(a.size(), 2u);
    // Both are of the same kind, so b's first piece arrives while a is unfinished, and a's second
    // while b is. Neither can be completed, and no half of one may be joined to the other.
    ASSERT_TRUE(m_peer->SendFrames({a[0], b[0], a[1], b[1]}));
    ASSERT_TRUE(m_peer->SendNotification(kNotifyId + 2, Pattern(10, 3)));
    // The stream is handled in order: a wrongly delivered one comes first.
    auto events = TakeNetEvents(1, 10000);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, kNotifyId + 2);
    // Dropping them is silent: no late delivery and no error event either.
    EXPECT_TRUE(TakeNetEvents(1, 100).empty());
}

TEST_F(SocketTest, BadFrameRaisesAnErrorEvent) {
    StartPeer();
    ASSERT_EQ(ConnectToPeer(), 1);
    // Fifty data bytes encode to 132 bytes, so byte 70 lies well inside the frame.
    auto f = m_peer->BuildFrames(1, 700, m_peer->EncodeRecord(kNotifyId, Pattern(50, 1)));
    f[0][70] ^= 0x01;  // CRC no longer matches
    ASSERT_TRUE(m_peer->SendFrames(f));
    auto events = TakeNetEvents(1, 5000);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, QFX_NET_ERROR);
    // The error names the connection it happened on, so an owner can tell it from an earlier one.
    EXPECT_EQ(events[0].connectionSerial, m_socket->GetSerial());
}

TEST_F(SocketTest, PeerClosingWhileARequestWaitsEndsTheWaitAtOnce) {
    StartPeer();
    m_peer->SetHandler([](LoopbackPeer& p, const peer::Request&) { p.CloseConnection(); });
    ASSERT_EQ(ConnectToPeer(), 1);
    QfxRequest reply;
    int timedOut = 0;
    uint64_t t0 = plat::SteadyMs();
    EXPECT_EQ(Request(Pattern(5, 1), 20000, &reply, &timedOut), 0);
    // Half of the request's own time-out: only an early wake-up by the lost connection can stay
    // below it.
    EXPECT_LT(plat::SteadyMs() - t0, 10000u);
    // The flag is 1 although the time had not run out: the request was sent and its wait ended
    // without a reply. A failed send gives 0 instead, and a call turned away while another is
    // pending leaves the flag as it was.
    EXPECT_EQ(timedOut, 1);
    auto events = TakeNetEvents(1, 5000);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, QFX_NET_CLOSED);
    // Nothing more may start on a lost connection's socket once closed.
    m_socket->Close();
    EXPECT_EQ(Request(Pattern(5, 1), 100, &reply, &timedOut), 0);
}

TEST_F(SocketTest, CloseFromAnotherThreadWhileARequestWaits) {
    StartPeer();  // never answers
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(ConnectToPeer(), 1);
        plat::Thread closer;
        // The peer keeps the requests of earlier rounds, so the closer waits for one more than
        // there are now.
        const size_t before = m_peer->Requests().size();
        closer.Start([&] {
            // Once the peer has the request, the other thread has sent it and is in or about to
            // enter its wait, which is the moment Close has to cope with.
            m_peer->WaitForRequests(before + 1, 10000);
            m_socket->Close();
        });
        QfxRequest reply;
        int timedOut = 0;
        uint64_t t0 = plat::SteadyMs();
        EXPECT_EQ(Request(Pattern(64, 1), 20000, &reply, &timedOut), 0);
        EXPECT_LT(plat::SteadyMs() - t0, 10000u);
        EXPECT_EQ(timedOut, 1);
        // The closer refers to this round's local variables, so it must have ended before they go.
        ASSERT_TRUE(closer.Join(10000));
        EXPECT_EQ(m_socket->GetHandle(), plat::kInvalidSocket);
        // A closed socket has no serial; 0 never belongs to a live connection in these tests.
        EXPECT_EQ(m_socket->GetSerial(), 0u);
        m_socket.reset();
    }
}

TEST_F(SocketTest, SecondRequestFailsAtOnceWhileOneIsPending) {
    StartPeer();
    ASSERT_EQ(ConnectToPeer(), 1);
    plat::Thread first;
    // -1 shows that the thread has not stored a result yet.
    int firstResult = -1, firstTimedOut = -1;
    QfxRequest firstReply;
    first.Start([&] { firstResult = Request(Pattern(3, 1), 30000, &firstReply, &firstTimedOut); });
    // Without this the second request could get in first and the roles would be swapped.
    ASSERT_TRUE(m_peer->WaitForRequests(1, 5000));
    QfxRequest reply;
    int timedOut = 5;
    uint64_t t0 = plat::SteadyMs();
    EXPECT_EQ(Request(Pattern(3, 2), 30000, &reply, &timedOut), 0);
    EXPECT_LT(plat::SteadyMs() - t0, 10000u);  // far from its own time-out
    EXPECT_EQ(timedOut, 5);                    // untouched
    // The first one still gets its answer.
    auto r = m_peer->Requests()[0];
    ASSERT_TRUE(m_peer->SendReply(r.messageSerial, kSuccess, {1, 2}));
    // The results are written on the other thread and may be read only after it has ended.
    ASSERT_TRUE(first.Join(30000));
    EXPECT_EQ(firstResult, 1);
    EXPECT_EQ(firstTimedOut, 0);
    EXPECT_EQ(firstReply.dataLength, 2);
    QfxFreeRequestData(&firstReply);
    // The refused request must not have reached the wire at all.
    EXPECT_EQ(m_peer->Requests().size(), 1u);
}

TEST_F(SocketTest, RefusedConnectFailsFastAndLeavesTheSocketClosed) {
    // Reserved while the test runs: a closed listener's port could be taken by a test running beside.
    proxytool::RefusingPort nobody;
    const uint16_t port = nobody.Port();
    ASSERT_NE(port, 0);
    m_socket = MakeSocket();
    m_socket->Close();  // never started: harmless
    uint64_t t0 = plat::SteadyMs();
    // The 10 is the connect time-out in seconds. A refusal is an answer and must end the call long
    // before that.
    EXPECT_EQ(m_socket->Connect("127.0.0.1", port, 10, 0, plat::CurrentThreadId(), 0, "g", 2, 1000), 0);
    EXPECT_LT(plat::SteadyMs() - t0, 5000u);  // well inside the 10 s connect time-out
    EXPECT_EQ(m_socket->GetHandle(), plat::kInvalidSocket);
    EXPECT_EQ(m_socket->GetSerial(), 0u);
    EXPECT_FALSE(m_socket->IsConnected());
    // Closing again after a failed connect must do no harm.
    m_socket->Close();
    m_socket->Close();
    // An unknown host name fails with the invalid-argument error. The empty label makes the
    // local resolver refuse the name without asking a name server.
    plat::SetSocketLastError(0);
    // The last error was cleared just before, so the code read afterwards comes from this call.
    EXPECT_EQ(m_socket->Connect("no-such-host..invalid", 1, 1, 0, plat::CurrentThreadId(), 0, "g", 2, 1000), 0);
    EXPECT_EQ(plat::SocketLastError(), plat::kSockErrInvalid);
}

TEST_F(SocketTest, ConnectToASilentServerEndsAtTheTimeOut) {
    // A listener with a full accept queue leaves further connection requests unanswered.
    plat::SocketHandle l = plat::CreateTcpSocket();
    // 0x7F000001 is 127.0.0.1. Port 0 lets the system pick a free one, which LocalAddress reads
    // back below.
    ASSERT_TRUE(plat::BindSocket(l, plat::SocketAddress{0x7F000001, 0}));
    ASSERT_TRUE(plat::ListenSocket(l, 0));
    plat::SocketAddress addr;
    plat::LocalAddress(l, &addr);
    std::vector<plat::SocketHandle> filling;
    // How many connections fit depends on the system, so sockets are added until one attempt times
    // out, eight at the most. They stay open so that the queue stays full for the real attempt.
    for (int i = 0; i < 8; ++i) {
        filling.push_back(plat::CreateTcpSocket());
        if (plat::ConnectWithTimeout(filling.back(), addr, 100) == plat::kSockErrTimedOut) break;
    }
    m_socket = MakeSocket();
    uint64_t t0 = plat::SteadyMs();
    // A connect time-out of 1 second this time.
    EXPECT_EQ(m_socket->Connect("127.0.0.1", addr.port, 1, 0, plat::CurrentThreadId(), 0, "g", 2, 1000), 0);
    const uint64_t took = plat::SteadyMs() - t0;
    // Slightly under 1000 ms, to allow for coarse timers; the upper bound leaves room for a busy
    // machine.
    EXPECT_GE(took, 950u);
    EXPECT_LT(took, 5000u);
    EXPECT_EQ(m_socket->GetHandle(), plat::kInvalidSocket);
    for (auto s : filling) plat::CloseSocket(s);
    plat::CloseSocket(l);
}

TEST_F(SocketTest, ReconnectTakesANewSerialAndEventsCarryIt) {
    StartPeer();
    ASSERT_EQ(ConnectToPeer(), 1);
    const uint32_t first = m_socket->GetSerial();
    ASSERT_TRUE(m_peer->SendNotification(kNotifyId, {}));
    auto a = TakeNetEvents(1, 5000);
    m_socket->Close();
    // Lets the peer finish with the old connection before the same socket object connects again.
    ASSERT_TRUE(m_peer->WaitForDisconnects(1, 5000));
    ASSERT_EQ(m_socket->Connect("127.0.0.1", m_peer->Port(), 10, 0, plat::CurrentThreadId(), 0, "g", 2, 1000), 1);
    const uint32_t second = m_socket->GetSerial();
    EXPECT_NE(second, first);
    // Counts both connections, so the second notification goes out on the new one.
    ASSERT_TRUE(m_peer->WaitForConnections(2, 5000));
    ASSERT_TRUE(m_peer->SendNotification(kNotifyId, {}));
    auto b = TakeNetEvents(1, 5000);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    // The first event was taken before the reconnect and must still carry the old serial.
    EXPECT_EQ(a[0].connectionSerial, first);
    EXPECT_EQ(b[0].connectionSerial, second);
}

TEST_F(SocketTest, PeerSpeaksFirstSendsNoGreetingAndWaitsForTheFirstData) {
    StartPeer(false);
    // These words are what Connect waits for when the peer speaks first.
    m_peer->SetFirstWords({'h', 'i'});
    AnswerEveryRequest();
    ASSERT_EQ(ConnectToPeer(1, 5000), 1);
    QfxRequest reply;
    int timedOut = 0;
    ASSERT_EQ(Request(Pattern(7, 1), 5000, &reply, &timedOut), 1);  // the peer parsed no greeting
    QfxFreeRequestData(&reply);
    EXPECT_TRUE(m_peer->Greetings().empty());
    m_socket->Close();
    m_peer->Stop();

    // A silent peer: Start gives up after the first-data wait and closes.
    StartPeer(false);
    uint64_t t0 = plat::SteadyMs();
    EXPECT_EQ(ConnectToPeer(1, 200), 0);
    // The wait is 200 ms; the bound is a little lower to allow for timer rounding.
    EXPECT_GE(plat::SteadyMs() - t0, 190u);
    EXPECT_EQ(m_socket->GetHandle(), plat::kInvalidSocket);
}

TEST_F(SocketTest, StartFailsWithoutTheWindowClass) {
    StartPeer();
    // The class is shared by the whole suite, so it is registered again at the end. The checks
    // between are EXPECTs, which let the test run on to that line even when they fail.
    QfxUnregisterSocketWindowClass();
    EXPECT_EQ(ConnectToPeer(), 0);
    EXPECT_EQ(m_socket->GetSerial(), 0u);
    QfxRegisterSocketWindowClass();
}

// A socket whose sends stop half-way through a frame.
class BreakingSocket : public QfxSocket {
public:
    using QfxSocket::QfxSocket;
    // High enough at first for the greeting to pass untouched; the test lowers it after
    // connecting. Atomic, so it may be changed while another thread sends.
    std::atomic<int> allowance{1 << 30};

protected:
    int Send(const void* data, int length) override {
        if (allowance <= 0) {
            plat::SetSocketLastError(plat::kSockErrConnReset);
            return -1;
        }
        // Sends at most what is left and subtracts what really went out. With 30 left, a longer
        // frame goes out in part and returns at most 30; once the allowance is used up, the next
        // call reports a reset connection.
        int n = QfxSocket::Send(data, std::min(length, allowance.load()));
        if (n > 0) allowance -= n;
        return n;
    }
};

TEST_F(SocketTest, HalfSentFrameShutsTheConnectionAndRaisesAnError) {
    StartPeer();
    auto s = std::make_unique<BreakingSocket>(m_key.data(), 128, QFX_CIPHER_AES, 0, 1, 4000);
    // m_socket takes over ownership, but the allowance can be reached only through the derived
    // type.
    BreakingSocket* breaking = s.get();
    m_socket = std::move(s);
    ASSERT_EQ(m_socket->Connect("127.0.0.1", m_peer->Port(), 10, 0, plat::CurrentThreadId(), 0, "g", 2, 1000), 1);
    breaking->allowance = 30;  // less than one frame
    QfxRequest reply;
    int timedOut = 5;
    EXPECT_EQ(Request(Pattern(100, 1), 5000, &reply, &timedOut), 0);
    // 0 and not 1: the request failed while sending and never got as far as waiting.
    EXPECT_EQ(timedOut, 0);
    EXPECT_FALSE(m_socket->IsConnected());
    // Asks for two events on purpose, so that a second one would be seen within the half second.
    auto events = TakeNetEvents(2, 500);
    ASSERT_GE(events.size(), 1u);
    EXPECT_EQ(events[0].id, QFX_NET_ERROR);
    EXPECT_EQ(events.size(), 1u);  // one lost-connection event, not one per cause
    ASSERT_TRUE(m_peer->WaitForDisconnects(1, 5000));
    // Half a frame must never be taken for a request by the peer.
    EXPECT_TRUE(m_peer->Requests().empty());
}

TEST_F(SocketTest, OwnerWindowAndOwnerThreadEachGetTheirOwnRecords) {
    StartPeer();
    std::vector<NetEvent> byWindow;
    plat::WindowId w =
        plat::CreateMessageWindow([&](plat::WindowId, uint32_t msg, plat::WParam wp, plat::LParam lp) -> plat::LResult {
            // TakeOver takes the record out of the message, so the window's copy and the thread's
            // copy are each taken over once.
            if (msg == WM_QFX_NETEVENT) byWindow.push_back(netevent::TakeOver(wp, lp));
            return 0;
        });
    m_socket = MakeSocket();
    // Both a window and a thread are named as owners, and one notification has to reach each.
    ASSERT_EQ(m_socket->Connect("127.0.0.1", m_peer->Port(), 10, w, plat::CurrentThreadId(), 0, "g", 2, 1000), 1);
    ASSERT_TRUE(m_peer->WaitForConnections(1, 10000));
    ASSERT_TRUE(m_peer->SendNotification(kNotifyId, Pattern(20, 9)));
    std::vector<NetEvent> byThread = TakeNetEvents(1, 5000);
    plat::Deadline d(5000);
    // Keeps serving this thread's queue until the window has had its message. Thread events that
    // turn up meanwhile are kept, so a double delivery would fail the count below.
    while (byWindow.empty() && !d.Passed()) {
        auto more = TakeNetEvents(1, 20);
        byThread.insert(byThread.end(), more.begin(), more.end());
    }
    ASSERT_EQ(byThread.size(), 1u);
    ASSERT_EQ(byWindow.size(), 1u);
    EXPECT_EQ(byThread[0].data, Pattern(20, 9));
    EXPECT_EQ(byWindow[0].data, Pattern(20, 9));
    m_socket->Close();
    // Closing on our own raises nothing.
    EXPECT_TRUE(TakeNetEvents(1, 100).empty());
    EXPECT_TRUE(byWindow.size() == 1u);
    // Only after the socket is closed, so nothing is still sending to the window.
    plat::DestroyWindow(w);
}

}  // namespace
