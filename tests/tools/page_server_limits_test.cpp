// What a local program can make the page servers hold: threads, memory maps, bodies, idle
// connections. Each must stay bounded however many connections come.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "support/page_client.h"
#include "support/temp_home.h"
#include "tools/hall/hall_advert_page.h"
#include "tools/web/web_server.h"

namespace {

using pageclient::Connect;
using pageclient::Fetch;
using pageclient::kGet;
using pageclient::Maps;
using pageclient::NowMs;
using pageclient::Threads;
using pageclient::WaitUntil;

// Every finished session's thread is joined: thousands of short requests leave neither threads
// nor thread stacks (two memory maps each) behind.
TEST(PageServerLimits, ShortRequestsLeaveNoThreadsOrMapsBehind) {
    webtool::WebServer server;
    server.SetPage("/", {200, "text/plain", "ok", "", 0});
    ASSERT_TRUE(server.Start());
    for (int i = 0; i < 50; ++i) ASSERT_NE(Fetch(server.Port(), kGet).find("200 OK"), std::string::npos);
    ASSERT_TRUE(WaitUntil([&] { return server.ActiveSessions() == 0; }, 10000));
    const size_t threads = Threads(), maps = Maps();
    for (int i = 0; i < 3000; ++i) ASSERT_NE(Fetch(server.Port(), kGet).find("200 OK"), std::string::npos) << i;
    ASSERT_TRUE(WaitUntil([&] { return server.ActiveSessions() == 0; }, 10000));
    EXPECT_LE(Threads(), threads + 1);
    // Not one map per request: the allocator may grow a little, a leak grows by thousands.
    EXPECT_LT(Maps(), maps + 200);
}

// Idle connections hold at most the session bound in threads, and each is closed once its head
// has not come within the time-out; a real request is answered afterwards.
TEST(PageServerLimits, IdleConnectionsAreBoundedAndClosed) {
    webtool::WebServer server;
    server.SetPage("/", {200, "text/plain", "ok", "", 0});
    webtool::WebLimits limits;
    limits.headTimeoutMs = 300;
    server.SetLimits(limits);
    ASSERT_TRUE(server.Start());
    const size_t threads = Threads();
    std::vector<int> idle;
    for (int i = 0; i < 300; ++i) {
        const int fd = Connect(server.Port(), false);
        ASSERT_GE(fd, 0);
        idle.push_back(fd);
    }
    // However many wait, no more than the bound are served (and hold a thread) at once.
    size_t most = 0;
    int mostSessions = 0;
    std::vector<bool> closed(idle.size(), false);
    size_t closedCount = 0;
    const int64_t end = NowMs() + 60000;
    while (closedCount < idle.size() && NowMs() < end) {
        most = std::max(most, Threads());
        mostSessions = std::max(mostSessions, server.ActiveSessions());
        closedCount += pageclient::NoteClosed(idle, closed);
        usleep(20 * 1000);
    }
    EXPECT_EQ(closedCount, idle.size()) << "idle connections the server never closed";
    EXPECT_LE(mostSessions, proxytool::LoopbackServer::kDefaultMaxSessions);
    // A session's thread may still be on its way out (ended, not yet joined) when the next one
    // starts, so the count may pass the bound by a couple, never by hundreds.
    EXPECT_LE(most, threads + size_t(proxytool::LoopbackServer::kDefaultMaxSessions) + 2);
    for (int fd : idle) close(fd);
    EXPECT_NE(Fetch(server.Port(), kGet).find("200 OK"), std::string::npos);
}

// A head that trickles in a byte at a time does not stretch the time-out.
TEST(PageServerLimits, ATricklingHeadIsCut) {
    webtool::WebServer server;
    webtool::WebLimits limits;
    limits.headTimeoutMs = 300;
    server.SetLimits(limits);
    ASSERT_TRUE(server.Start());
    const int fd = Connect(server.Port(), true);
    ASSERT_GE(fd, 0);
    bool cut = false;
    for (int i = 0; i < 40 && !cut; ++i) {
        cut = send(fd, "G", 1, MSG_NOSIGNAL) != 1;
        pollfd p{fd, POLLIN, 0};
        if (!cut && poll(&p, 1, 100) == 1) {
            char c;
            cut = recv(fd, &c, 1, 0) <= 0;
        }
    }
    close(fd);
    EXPECT_TRUE(cut);
}

// A body past the limit is refused unread; a kept request log holds only the latest requests.
TEST(PageServerLimits, BodiesAndTheRequestLogAreBounded) {
    webtool::WebServer server;
    server.SetPage("/", {200, "text/plain", "ok", "", 0});
    ASSERT_TRUE(server.Start());
    const std::string big = "POST / HTTP/1.1\r\nContent-Length: 16777216\r\n\r\n";
    EXPECT_NE(Fetch(server.Port(), big).find("413"), std::string::npos);
    EXPECT_TRUE(server.Requests().empty());
    for (const char* length : {"-1", "1x", "99999999999999999999"}) {
        SCOPED_TRACE(length);
        EXPECT_NE(
            Fetch(server.Port(), std::string("POST / HTTP/1.1\r\nContent-Length: ") + length + "\r\n\r\n").find("413"),
            std::string::npos);
    }
    const std::string small = "POST / HTTP/1.1\r\nContent-Length: 3\r\n\r\na=1";
    EXPECT_NE(Fetch(server.Port(), small).find("200 OK"), std::string::npos);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].body, "a=1");
}

class HallPageServerTest : public testutil::TempHomeTest {};

// The hall's page server keeps no body after the answer and only its latest requests.
TEST_F(HallPageServerTest, KeepsNoBodiesAndOnlyTheLatestRequests) {
    std::array<uint8_t, 16> key{};
    halltool::AdvertPageServer server;
    ASSERT_TRUE(server.Start((Home() / "hall").string() + "/", key, 7));
    const uint16_t port = uint16_t(std::stoi(server.Host().substr(server.Host().find(':') + 1)));
    const std::string post = "POST / HTTP/1.1\r\nContent-Length: 3\r\n\r\na=1";
    for (int i = 0; i < 200; ++i) ASSERT_NE(Fetch(port, post).find("200 OK"), std::string::npos) << i;
    const auto seen = server.Requests();
    EXPECT_LT(seen.size(), 200u);
    ASSERT_FALSE(seen.empty());
    size_t bodies = 0;
    for (const auto& r : seen) bodies += !r.body.empty();
    EXPECT_EQ(bodies, 0u);
    const std::string big = "POST / HTTP/1.1\r\nContent-Length: 1048576\r\n\r\n";
    EXPECT_NE(Fetch(port, big).find("413"), std::string::npos);
}

}  // namespace
