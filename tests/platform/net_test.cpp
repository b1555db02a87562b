/*
 * Runs the socket layer over real TCP connections on the loopback address, first with
 * blocking-style calls and then with events delivered as messages. The Notify tests follow one
 * path: SelectNotify ties a socket to a window or thread, a peer action causes an event, and
 * NextNotify takes the message from the queue. Registration and collection must therefore happen
 * on one thread. Handles made or accepted inside a test are closed by hand, while the two helper
 * structs close their own.
 */
#include "platform/net.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint32_t kNotify = plat::WM_USER + 7;

// A listener on 127.0.0.1 with a port chosen by the system.
struct NetListener {
    plat::SocketHandle s = plat::CreateTcpSocket();
    plat::SocketAddress addr;
    NetListener() {
        // Port 0 asks the system for a free port, so the real one is known only after LocalAddress
        // fills addr. Tests must connect to addr, not to this value.
        plat::SocketAddress any{0x7F000001, 0};
        EXPECT_TRUE(plat::BindSocket(s, any));
        EXPECT_TRUE(plat::ListenSocket(s, 4));
        EXPECT_TRUE(plat::LocalAddress(s, &addr));
    }
    ~NetListener() { plat::CloseSocket(s); }
};

// A port on 127.0.0.1 that nobody listens on: bound but never listening, and held while the object
// lives, so no test running beside can take it meanwhile.
struct ClosedPort {
    plat::SocketHandle s = plat::CreateTcpSocket();
    uint16_t port = 0;
    ClosedPort() {
        plat::SocketAddress a{0x7F000001, 0};
        EXPECT_TRUE(plat::BindSocket(s, a));
        EXPECT_TRUE(plat::LocalAddress(s, &a));
        port = a.port;
    }
    ~ClosedPort() { plat::CloseSocket(s); }
};

// Asks for notifications of s to the calling thread. They are lost while the thread has no queue,
// so the queue is made first.
bool NotifyThisThread(plat::SocketHandle s, uint32_t events) {
    plat::EnsureMessageQueue();
    // The target holds no window, only the thread id, so the messages arrive as thread messages
    // that NextNotify can pick up.
    return plat::SelectNotify(s, plat::NotifyTarget{0, plat::CurrentThreadId()}, kNotify, events);
}

// Collects notifications of the calling thread until the wanted kind arrives.
uint32_t NextNotify(plat::SocketHandle s, int* error, uint32_t ms = 5000) {
    // One deadline covers the whole call: messages that are skipped do not extend the wait. On a
    // time-out the result is 0 and *error keeps its old value.
    plat::Deadline d(ms);
    plat::Message m;
    while (!d.Passed()) {
        // With no events in the list, index 0 means that a message is waiting. Any other result
        // goes back to the deadline check.
        if (plat::WaitEventsOrMessage(nullptr, 0, d.Remaining()) != 0) continue;
        if (!plat::PeekNextMessage(&m)) continue;
        // Messages of another kind or for another socket are dropped, not put back, so a test
        // watching two sockets could not collect them one after the other with this helper.
        if (m.message != kNotify || m.wParam != static_cast<plat::WParam>(s)) continue;
        if (error) *error = plat::NotifyError(m.lParam);
        return plat::NotifyEvent(m.lParam);
    }
    return 0;
}

TEST(Resolve, DottedEmptyAndUnknownNames) {
    plat::SocketAddress a;
    ASSERT_TRUE(plat::ResolveAddress("127.0.0.1", 80, &a));
    EXPECT_EQ(a.ip, 0x7F000001u);
    EXPECT_EQ(a.port, 80);
    ASSERT_TRUE(plat::ResolveAddress("", 5, &a));
    EXPECT_EQ(a.ip, 0u);
    // Loopback names need no hosts file.
    for (const char* name : {"localhost", "LocalHost.", "game.localhost"}) {
        // Cleared for each name, so the address left by the previous one cannot make a failed
        // lookup look right.
        a = {};
        ASSERT_TRUE(plat::ResolveAddress(name, 1, &a)) << name;
        EXPECT_EQ(a.ip, 0x7F000001u) << name;
    }
    // Cleared first, so the code checked below must come from the failing lookup.
    plat::SetSocketLastError(0);
    // The empty label fails in the local resolver: no query leaves the machine.
    EXPECT_FALSE(plat::ResolveAddress("no-such-host..invalid", 1, &a));
    EXPECT_EQ(plat::SocketLastError(), plat::kSockErrInvalid);
    EXPECT_EQ(plat::AddressText(plat::SocketAddress{0x7F000001, 0}), "127.0.0.1");
}

TEST(Connect, SucceedsOrIsRefusedFast) {
    NetListener l;
    plat::SocketHandle c = plat::CreateTcpSocket();
    EXPECT_FALSE(plat::IsSocketConnected(c));
    EXPECT_EQ(plat::ConnectWithTimeout(c, l.addr, 2000), 0);
    EXPECT_TRUE(plat::IsSocketConnected(c));
    plat::CloseSocket(c);

    // Refused: reported as an error well before the time-out.
    c = plat::CreateTcpSocket();
    ClosedPort closed;
    uint64_t t0 = plat::SteadyMs();
    EXPECT_EQ(plat::ConnectWithTimeout(c, plat::SocketAddress{0x7F000001, closed.port}, 10000),
              plat::kSockErrConnRefused);
    EXPECT_LT(plat::SteadyMs() - t0, 5000u);  // far from the 10 s time-out
    EXPECT_FALSE(plat::IsSocketConnected(c));
    plat::CloseSocket(c);
}

TEST(Connect, SilentPeerEndsInATimeOut) {
    // A listener whose accept queue is full drops further connection requests unanswered.
    plat::SocketHandle l = plat::CreateTcpSocket();
    ASSERT_TRUE(plat::BindSocket(l, plat::SocketAddress{0x7F000001, 0}));
    ASSERT_TRUE(plat::ListenSocket(l, 0));
    plat::SocketAddress addr;
    plat::LocalAddress(l, &addr);
    std::vector<plat::SocketHandle> filling;
    int result = 0;
    // How many connections fit before the queue is full depends on the system, so up to 8 are
    // tried and the loop ends at the first time-out. The earlier sockets stay open in the vector
    // to keep their places taken.
    for (int i = 0; i < 8 && result != plat::kSockErrTimedOut; ++i) {
        filling.push_back(plat::CreateTcpSocket());
        uint64_t t0 = plat::SteadyMs();
        result = plat::ConnectWithTimeout(filling.back(), addr, 150);
        if (result == plat::kSockErrTimedOut) {
            // 10 ms less than the 150 ms asked for, to allow for clock rounding.
            EXPECT_GE(plat::SteadyMs() - t0, 140u);
            EXPECT_FALSE(plat::IsSocketConnected(filling.back()));
        }
    }
    EXPECT_EQ(result, plat::kSockErrTimedOut);
    for (auto s : filling) plat::CloseSocket(s);
    plat::CloseSocket(l);
}

TEST(Connect, IsConnectedTurnsFalseOnceShutBothWays) {
    NetListener l;
    plat::SocketHandle c = plat::CreateTcpSocket();
    ASSERT_EQ(plat::ConnectWithTimeout(c, l.addr, 2000), 0);
    plat::SocketHandle a = plat::AcceptSocket(l.s);
    ASSERT_NE(a, plat::kInvalidSocket);
    plat::CloseSocket(a);
    // The peer's close makes c readable. Waiting for it ensures that the receiving direction has
    // ended before the sending one is shut, since the check below needs both.
    ASSERT_TRUE(plat::WaitSocket(c, true, 2000));
    plat::ShutdownSocket(c, 1);
    EXPECT_FALSE(plat::IsSocketConnected(c));
    plat::CloseSocket(c);
}

TEST(SendReceive, BytesArriveAndPeerCloseReadsZero) {
    NetListener l;
    plat::SocketHandle c = plat::CreateTcpSocket();
    ASSERT_EQ(plat::ConnectWithTimeout(c, l.addr, 2000), 0);
    plat::SocketAddress peer;
    plat::SocketHandle a = plat::AcceptSocket(l.s, &peer);
    EXPECT_EQ(peer.ip, 0x7F000001u);
    EXPECT_EQ(plat::SendBytes(c, "hello", 5), 5);
    char buf[16] = {};
    ASSERT_TRUE(plat::WaitSocket(a, true, 2000));
    EXPECT_EQ(plat::ReceiveBytes(a, buf, sizeof buf), 5);
    EXPECT_EQ(std::string(buf, 5), "hello");
    // Without this the next receive would wait for data, as the five bytes sent are already read.
    plat::SetNonBlocking(a, true);
    EXPECT_EQ(plat::ReceiveBytes(a, buf, sizeof buf), -1);
    EXPECT_EQ(plat::SocketLastError(), plat::kSockErrWouldBlock);
    plat::CloseSocket(c);
    ASSERT_TRUE(plat::WaitSocket(a, true, 2000));
    // Zero marks the peer's orderly close, unlike the -1 above for an open connection with nothing
    // to read.
    EXPECT_EQ(plat::ReceiveBytes(a, buf, sizeof buf), 0);
    plat::CloseSocket(a);
}

TEST(Notify, ConnectWriteReadAndCloseArriveInOrderOnce) {
    NetListener l;
    plat::SocketHandle c = plat::CreateTcpSocket();
    plat::WindowId w = plat::CreateMessageWindow(plat::DefaultWindowProc);
    // Here the target is a window instead of a thread. Its messages still land in the queue of the
    // thread that created it, so NextNotify works unchanged.
    ASSERT_TRUE(plat::SelectNotify(c, plat::NotifyTarget{w, 0}, kNotify,
                                   plat::FD_CONNECT | plat::FD_READ | plat::FD_WRITE | plat::FD_CLOSE));
    // Selecting notifications has made the socket non-blocking, so the connect only starts here
    // and its outcome comes with FD_CONNECT.
    EXPECT_EQ(plat::StartConnect(c, l.addr), plat::kSockErrWouldBlock);
    int err = -1;
    EXPECT_EQ(NextNotify(c, &err), plat::FD_CONNECT);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(NextNotify(c, &err), plat::FD_WRITE);
    plat::SocketHandle a = plat::AcceptSocket(l.s);
    ASSERT_NE(a, plat::kInvalidSocket);

    // FD_READ is posted once, and again only after a receive.
    ASSERT_EQ(plat::SendBytes(a, "abc", 3), 3);
    EXPECT_EQ(NextNotify(c, &err), plat::FD_READ);
    ASSERT_EQ(plat::SendBytes(a, "def", 3), 3);
    // Expects silence: "abc" is still unread, so "def" must not cause a second FD_READ. The short
    // wait keeps this check from costing the full 5 seconds.
    EXPECT_EQ(NextNotify(c, &err, 100), 0u);
    char buf[16];
    // Takes 2 of the 6 bytes sent. The 4 left over are what makes the receive post FD_READ again,
    // and they are the 4 read after the peer has closed.
    EXPECT_EQ(plat::ReceiveBytes(c, buf, 2), 2);
    EXPECT_EQ(NextNotify(c, &err), plat::FD_READ);

    // The peer closes: remaining data first, then FD_CLOSE without an error.
    plat::CloseSocket(a);
    EXPECT_EQ(plat::ReceiveBytes(c, buf, sizeof buf), 4);
    EXPECT_EQ(NextNotify(c, &err), plat::FD_CLOSE);
    EXPECT_EQ(err, 0);
    plat::CloseSocket(c);
    plat::DestroyWindow(w);
}

TEST(Notify, CloseComesEvenWithUnreadDataWhenReadsAreNotWatched) {
    NetListener l;
    plat::SocketHandle c = plat::CreateTcpSocket();
    ASSERT_EQ(plat::ConnectWithTimeout(c, l.addr, 2000), 0);
    plat::SocketHandle a = plat::AcceptSocket(l.s);
    // Only FD_CLOSE is asked for, so no FD_READ would ever prompt a receive. A close held back
    // until the data is read would never arrive.
    ASSERT_TRUE(NotifyThisThread(c, plat::FD_CLOSE));
    plat::SendBytes(a, "data", 4);
    plat::CloseSocket(a);
    int err = -1;
    EXPECT_EQ(NextNotify(c, &err), plat::FD_CLOSE);
    EXPECT_EQ(err, 0);
    plat::CloseSocket(c);
}

TEST(Notify, RefusedConnectComesAsAnError) {
    plat::SocketHandle c = plat::CreateTcpSocket();
    ASSERT_TRUE(NotifyThisThread(c, plat::FD_CONNECT | plat::FD_CLOSE));
    ClosedPort closed;
    int r = plat::StartConnect(c, plat::SocketAddress{0x7F000001, closed.port});
    int err = 0;
    // A refusal on loopback may come during the call itself or later as a message, so both ways
    // are accepted.
    if (r == plat::kSockErrWouldBlock) {
        EXPECT_EQ(NextNotify(c, &err), plat::FD_CONNECT);
        EXPECT_EQ(err, plat::kSockErrConnRefused);
    } else {
        EXPECT_EQ(r, plat::kSockErrConnRefused);
    }
    plat::CloseSocket(c);
}

TEST(Notify, AcceptIsRearmedByAccept) {
    NetListener l;
    ASSERT_TRUE(NotifyThisThread(l.s, plat::FD_ACCEPT));
    std::vector<plat::SocketHandle> clients;
    // Both connects succeed before any accept, because the listener's queue completes them. Two
    // connections are then pending for a single FD_ACCEPT.
    for (int i = 0; i < 2; ++i) {
        clients.push_back(plat::CreateTcpSocket());
        ASSERT_EQ(plat::ConnectWithTimeout(clients.back(), l.addr, 2000), 0);
    }
    int err;
    EXPECT_EQ(NextNotify(l.s, &err), plat::FD_ACCEPT);
    EXPECT_EQ(NextNotify(l.s, &err, 100), 0u);
    plat::SocketHandle a = plat::AcceptSocket(l.s);
    EXPECT_NE(a, plat::kInvalidSocket);
    // The second client is still queued, so the first accept brings a new FD_ACCEPT for it.
    EXPECT_EQ(NextNotify(l.s, &err), plat::FD_ACCEPT);
    plat::SocketHandle b = plat::AcceptSocket(l.s);
    EXPECT_NE(b, plat::kInvalidSocket);
    for (auto s : clients) plat::CloseSocket(s);
    plat::CloseSocket(a);
    plat::CloseSocket(b);
}

TEST(Notify, WriteIsRearmedWhenASendWouldBlock) {
    NetListener l;
    plat::SocketHandle c = plat::CreateTcpSocket();
    ASSERT_EQ(plat::ConnectWithTimeout(c, l.addr, 2000), 0);
    plat::SocketHandle a = plat::AcceptSocket(l.s);
    ASSERT_TRUE(NotifyThisThread(c, plat::FD_WRITE));
    int err;
    EXPECT_EQ(NextNotify(c, &err), plat::FD_WRITE);  // connected socket: writable at once
    std::vector<char> block(65536, 'x');
    // Nobody reads from a, so the buffers fill up until a send fails. This loop ends only because
    // SelectNotify left c non-blocking.
    while (plat::SendBytes(c, block.data(), block.size()) > 0) {}
    EXPECT_EQ(plat::SocketLastError(), plat::kSockErrWouldBlock);
    EXPECT_EQ(NextNotify(c, &err, 100), 0u);
    // Drain the peer: the socket becomes writable again.
    plat::SetNonBlocking(a, true);
    plat::Deadline d(5000);
    uint32_t kind = 0;
    // One pass may not be enough, as bytes still buffered on the sending side arrive after a is
    // emptied. Draining therefore alternates with 20 ms waits until the notification comes.
    while (!d.Passed() && kind == 0) {
        while (plat::ReceiveBytes(a, block.data(), block.size()) > 0) {}
        kind = NextNotify(c, &err, 20);
    }
    EXPECT_EQ(kind, plat::FD_WRITE);
    plat::CloseSocket(c);
    plat::CloseSocket(a);
}

}  // namespace
