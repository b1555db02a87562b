// What a local program can make the page servers hold: threads, memory maps, bodies, idle
// connections. Each must stay bounded however many connections come.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_home.h"
#include "tools/hall/hall_advert_page.h"
#include "tools/web/web_server.h"

namespace {

size_t CountLines(const char* path) {
    std::ifstream in(path);
    size_t n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
}
size_t Threads() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}
size_t Maps() { return CountLines("/proc/self/maps"); }

int Connect(uint16_t port, bool blocking) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (blocking ? 0 : SOCK_NONBLOCK), 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 && errno != EINPROGRESS) {
        close(fd);
        return -1;
    }
    return fd;
}

// Sends the request and reads the answer until the server closes; "" when nothing came in 10 s.
std::string Fetch(uint16_t port, const std::string& request) {
    const int fd = Connect(port, true);
    if (fd < 0) return "";
    std::string answer;
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 10000) != 1) break;
            char buf[4096];
            const ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            answer.append(buf, size_t(n));
        }
    }
    close(fd);
    return answer;
}

int64_t NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool WaitUntil(const std::function<bool()>& cond, int ms) {
    const int64_t end = NowMs() + ms;
    while (!cond()) {
        if (NowMs() > end) return false;
        usleep(10 * 1000);
    }
    return true;
}

const std::string kGet = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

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
        for (size_t i = 0; i < idle.size(); ++i) {
            if (closed[i]) continue;
            char c;
            const ssize_t n = recv(idle[i], &c, 1, 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                closed[i] = true;
                ++closedCount;
            }
        }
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
