/*
 * Offers a loopback TCP client and two process counters for tests of a local server. Fetch runs a
 * whole exchange on a blocking socket from Connect and closes it, while NoteClosed polls a set of
 * sockets the caller keeps open. WaitUntil takes its deadline from NowMs, and the counters read
 * /proc, so they need Linux.
 */
#include "support/page_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace pageclient {

int64_t NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The condition is tested before the clock, so it runs at least once even with ms 0, and once more
// after the last sleep before the wait gives up.
bool WaitUntil(const std::function<bool()>& cond, int ms, int stepMs) {
    const int64_t end = NowMs() + ms;
    while (!cond()) {
        if (NowMs() > end) return false;
        usleep(useconds_t(stepMs) * 1000);
    }
    return true;
}

int Connect(uint16_t port, bool blocking) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (blocking ? 0 : SOCK_NONBLOCK), 0);
    if (fd < 0) return -1;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(port);
    // A non-blocking connect normally reports EINPROGRESS while the handshake runs, so that is no
    // failure. The caller owns the returned descriptor.
    if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 && errno != EINPROGRESS) {
        close(fd);
        return -1;
    }
    return fd;
}

std::string Fetch(uint16_t port, const std::string& request) {
    const int fd = Connect(port, true);
    if (fd < 0) return "";
    std::string answer;
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            // The 10 s limit applies to each wait, not to the whole answer. A timeout or error
            // returns what has arrived so far.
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

size_t NoteClosed(const std::vector<int>& fds, std::vector<bool>& closed) {
    size_t now = 0;
    for (size_t i = 0; i < fds.size(); ++i) {
        if (closed[i]) continue;
        char c;
        const ssize_t n = recv(fds[i], &c, 1, 0);
        // The sockets must be non-blocking, or recv would wait here. A waiting byte is consumed
        // and the connection still counts as open; 0 means an orderly close.
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
            closed[i] = true;
            ++now;
        }
    }
    return now;
}

size_t Threads() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

size_t Maps() {
    std::ifstream in("/proc/self/maps");
    size_t n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
}

}  // namespace pageclient
