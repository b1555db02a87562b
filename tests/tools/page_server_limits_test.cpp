// What a local program can make the page servers hold: threads, memory maps, bodies, idle
// connections. Each must stay bounded however many connections come.
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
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

// Idle connections hold no thread each and at most the connection bound; each is closed once its
// head has not come within the time-out; a real request is answered afterwards.
TEST(PageServerLimits, IdleConnectionsAreBoundedAndClosed) {
    webtool::WebServer server;
    server.SetPage("/", {200, "text/plain", "ok", "", 0});
    webtool::WebLimits limits;
    limits.headTimeoutMs = 300;
    limits.maxConnections = 100;
    server.SetLimits(limits);
    ASSERT_TRUE(server.Start());
    const size_t threads = Threads();
    std::vector<int> idle;
    for (int i = 0; i < 300; ++i) {
        const int fd = Connect(server.Port(), false);
        ASSERT_GE(fd, 0);
        idle.push_back(fd);
    }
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
    EXPECT_LE(size_t(mostSessions), limits.maxConnections);
    EXPECT_LE(most, threads);  // one thread serves them all, started before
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

// The bytes of one answer: its head and as much body as its Content-Length says; "" when the
// answer is not whole.
std::string WholeAnswer(const std::string& text) {
    const size_t end = text.find("\r\n\r\n");
    const size_t at = text.find("Content-Length: ");
    if (end == std::string::npos || at == std::string::npos || at > end) return "";
    const size_t length = std::stoul(text.substr(at + 16));
    return text.size() < end + 4 + length ? "" : text.substr(0, end + 4 + length);
}

// What the server does not serve is answered with its status, and each answer arrives whole,
// alone and before the close, even when the peer sent more than was read.
TEST(PageServerLimits, RefusalsAreAnsweredAndClosedCleanly) {
    webtool::WebServer server;
    server.SetPage("/", {200, "text/plain", "ok", "", 0});
    ASSERT_TRUE(server.Start());
    const struct {
        const char* name;
        std::string request;
        const char* status;
    } cases[] = {
        {"chunked body", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\na=1\r\n0\r\n\r\n", "411"},
        {"another coding", "POST / HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\nxyz", "501"},
        {"a length and a coding",
         "POST / HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n3\r\na=1\r\n0\r\n\r\n", "400"},
        {"two lengths", "POST / HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\na=1x", "400"},
        {"one length twice", "POST / HTTP/1.1\r\nContent-Length: 3\r\ncontent-length: 3\r\n\r\na=1", "200"},
        {"a pipelined pair", kGet + kGet, "200"},
        {"no target", "GET\r\n\r\n", "400"},
        {"a body past the limit, sent", "POST / HTTP/1.1\r\nContent-Length: 70000\r\n\r\n" + std::string(70000, 'x'),
         "413"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string answer = Fetch(server.Port(), c.request);
        EXPECT_EQ(answer.substr(0, 12), std::string("HTTP/1.1 ") + c.status) << answer;
        EXPECT_EQ(WholeAnswer(answer), answer) << "not one whole answer";
    }
    const auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 2u);  // only the served ones
    EXPECT_EQ(seen[0].body, "a=1");
}

// A body that trickles in a byte at a time is answered 408 at the request's deadline.
TEST(PageServerLimits, ATricklingBodyIsAnsweredAtTheRequestDeadline) {
    webtool::WebServer server;
    webtool::WebLimits limits;
    limits.requestTimeoutMs = 300;
    server.SetLimits(limits);
    ASSERT_TRUE(server.Start());
    const int fd = Connect(server.Port(), true);
    ASSERT_GE(fd, 0);
    const std::string head = "POST / HTTP/1.1\r\nContent-Length: 4000\r\n\r\n";
    ASSERT_EQ(send(fd, head.data(), head.size(), MSG_NOSIGNAL), ssize_t(head.size()));
    std::string answer;
    for (int i = 0; i < 100 && WholeAnswer(answer).empty(); ++i) {
        if (answer.empty() && send(fd, "x", 1, MSG_NOSIGNAL) != 1) break;
        pollfd p{fd, POLLIN, 0};
        char buf[512];
        ssize_t n = 0;
        if (poll(&p, 1, 100) == 1 && (n = recv(fd, buf, sizeof buf, 0)) > 0) answer.append(buf, size_t(n));
    }
    close(fd);
    EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 408") << answer;
}

// Nothing a waiting connection does holds up another: with 600 connections that send nothing and
// 40 that send a body a byte at a time, every one of a run of GETs is answered while all 640 are
// still open and unanswered (the time-outs are far beyond the test, so this counts answers and
// races no clock); the slow ones are then answered once their bodies are whole.
TEST(PageServerLimits, GetsAreAnsweredWhileIdleAndSlowConnectionsWait) {
    constexpr int kIdle = 600, kSlow = 40, kGets = 50, kBody = 4000;
    rlimit files{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
    const rlim_t need = 2 * (kIdle + kSlow) + 256;
    if (files.rlim_cur < need && files.rlim_max >= need) {
        files.rlim_cur = need;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &files), 0);
    }
    if (files.rlim_cur < need) GTEST_SKIP() << "no room for " << need << " descriptors";
    webtool::WebServer server;
    server.SetPage("/", {200, "text/plain", "ok", "", 0});
    server.SetPage("/slow", {200, "text/plain", "slow ok", "", 0});
    webtool::WebLimits limits;
    limits.headTimeoutMs = limits.requestTimeoutMs = 10 * 60 * 1000;
    server.SetLimits(limits);
    ASSERT_TRUE(server.Start());
    std::vector<int> idle, slow;
    for (int i = 0; i < kIdle; ++i) {
        idle.push_back(Connect(server.Port(), false));
        ASSERT_GE(idle.back(), 0);
    }
    const std::string head = "POST /slow HTTP/1.1\r\nContent-Length: " + std::to_string(kBody) + "\r\n\r\n";
    for (int i = 0; i < kSlow; ++i) {
        slow.push_back(Connect(server.Port(), true));
        ASSERT_GE(slow.back(), 0);
        ASSERT_EQ(send(slow.back(), head.data(), head.size(), MSG_NOSIGNAL), ssize_t(head.size()));
    }
    int answered = 0;
    for (int i = 0; i < kGets; ++i) {
        for (int fd : slow) ASSERT_EQ(send(fd, "x", 1, MSG_NOSIGNAL), 1);
        if (Fetch(server.Port(), kGet).find("200 OK") == std::string::npos) break;
        ++answered;
    }
    EXPECT_EQ(answered, kGets);
    // Meanwhile none of the waiting ones was answered or closed.
    size_t waiting = 0;
    for (const auto* fds : {&idle, &slow})
        for (int fd : *fds) {
            char c;
            waiting += recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) < 0 && errno == EAGAIN;
        }
    EXPECT_EQ(waiting, size_t(kIdle + kSlow));
    const std::string rest(size_t(kBody - kGets), 'x');
    int slowAnswered = 0;
    for (int fd : slow) {
        ASSERT_EQ(send(fd, rest.data(), rest.size(), MSG_NOSIGNAL), ssize_t(rest.size()));
        std::string answer;
        pollfd p{fd, POLLIN, 0};
        char buf[512];
        ssize_t n = 0;
        while (poll(&p, 1, 10000) == 1 && (n = recv(fd, buf, sizeof buf, 0)) > 0) answer.append(buf, size_t(n));
        slowAnswered += answer.find("slow ok") != std::string::npos;
    }
    EXPECT_EQ(slowAnswered, kSlow);
    for (const auto* fds : {&idle, &slow})
        for (int fd : *fds) close(fd);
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
