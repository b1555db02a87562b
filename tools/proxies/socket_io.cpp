/*
 * Wraps blocking IPv4 sockets so that waits for input also end when a stop pipe becomes readable.
 * WaitReadable is the common gate: the accept and read helpers call it before touching the socket,
 * while Relay polls both of its sockets and the pipe itself. Connecting and sending do not watch
 * the pipe. Descriptors are plain ints in which -1 means none, a convention CloseFd maintains.
 * Base64 stands apart and touches no socket.
 */
#include "tools/proxies/socket_io.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

namespace proxytool {

StopSignal::StopSignal() {
    // Both ends are non-blocking, so Signal cannot hang on a full pipe and the loop in Clear ends
    // once the pipe is empty. If the pipe cannot be made, Fd gives -1, which poll ignores.
    if (pipe2(m_fds, O_CLOEXEC | O_NONBLOCK) != 0) m_fds[0] = m_fds[1] = -1;
}

StopSignal::~StopSignal() {
    CloseFd(m_fds[0]);
    CloseFd(m_fds[1]);
}

// The waiting functions poll the pipe but do not read it, so a single byte wakes all of them and
// keeps later waits from blocking until Clear drains it.
void StopSignal::Signal() {
    const char c = 1;
    if (m_fds[1] >= 0) (void)!write(m_fds[1], &c, 1);
}

void StopSignal::Clear() {
    char buf[64];
    while (m_fds[0] >= 0 && read(m_fds[0], buf, sizeof buf) > 0) {}
}

// Takes the variable by reference and resets it, so closing twice does nothing the second time and
// a failed open can be returned as -1 directly.
void CloseFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

namespace {

bool IsLoopback(uint32_t address) { return (address >> 24) == 127; }

sockaddr_in MakeAddress(uint32_t address, uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(address);
    sa.sin_port = htons(port);
    return sa;
}

// A monotonic clock keeps the deadline in ReadHttpHead right when the system time is changed.
int64_t MonotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// 1 readable, 0 stopped or timed out, -1 error.
int WaitReadable(int fd, int stopFd, int timeoutMs) {
    pollfd p[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    for (;;) {
        const int r = poll(p, 2, timeoutMs);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        // The stop is tested before the socket, so a server being stopped does not go on serving a
        // client that keeps sending.
        if (r == 0 || (p[1].revents & POLLIN)) return 0;
        // Also reached when the socket reports only a hang-up or an error; the caller's recv or
        // accept then finds out which.
        return 1;
    }
}

}  // namespace

int ListenLoopback(uint16_t* port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // Port 0 lets the system pick a free port, which LocalAddress reads back below.
    sockaddr_in sa = MakeAddress(INADDR_LOOPBACK, 0);
    if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(fd, SOMAXCONN) != 0) {
        CloseFd(fd);
        return -1;
    }
    uint32_t address = 0;
    if (!LocalAddress(fd, &address, port)) CloseFd(fd);
    return fd;
}

int AcceptOrStop(int listenFd, int stopFd) {
    if (WaitReadable(listenFd, stopFd, -1) != 1) return -1;
    return accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
}

int ConnectLoopback(uint32_t address, uint16_t port) {
    if (!IsLoopback(address)) return -1;
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in sa = MakeAddress(address, port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) CloseFd(fd);
    return fd;
}

bool LocalAddress(int fd, uint32_t* address, uint16_t* port) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return false;
    *address = ntohl(sa.sin_addr.s_addr);
    *port = ntohs(sa.sin_port);
    return true;
}

bool PeerAddress(int fd, uint32_t* address, uint16_t* port) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return false;
    *address = ntohl(sa.sin_addr.s_addr);
    *port = ntohs(sa.sin_port);
    return true;
}

// The timeout covers one wait, not the whole read, so it starts again after each piece that
// arrives. On failure part of the buffer may already be filled.
bool ReadExact(int fd, void* out, size_t n, int stopFd, int timeoutMs) {
    uint8_t* p = static_cast<uint8_t*>(out);
    while (n > 0) {
        if (WaitReadable(fd, stopFd, timeoutMs) != 1) return false;
        const ssize_t r = recv(fd, p, n, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

// Reads single bytes so that nothing behind the terminator is taken from the socket; the next
// field or the tunnelled data may follow at once.
bool ReadZeroTerminated(int fd, std::string* out, size_t max, int stopFd) {
    out->clear();
    for (;;) {
        char c = 0;
        if (!ReadExact(fd, &c, 1, stopFd)) return false;
        if (c == 0) return true;
        // Tested after the zero check, so with max 255 a text of exactly 255 bytes passes and a
        // 256th non-zero byte fails.
        if (out->size() >= max) return false;
        out->push_back(c);
    }
}

bool ReadHttpHead(int fd, std::string* out, size_t max, int stopFd, int timeoutMs) {
    // One deadline for the whole head: a peer sending a byte now and then cannot hold the session.
    const int64_t deadline = MonotonicMs() + timeoutMs;
    // *out may already hold the start of the head, and those bytes count for both the ending and
    // max. Reading singly leaves tunnel data behind the blank line in the socket for Relay.
    while (out->size() < 4 || out->compare(out->size() - 4, 4, "\r\n\r\n") != 0) {
        if (out->size() >= max) return false;
        const int64_t left = deadline - MonotonicMs();
        if (left <= 0) return false;
        char c = 0;
        if (!ReadExact(fd, &c, 1, stopFd, int(left))) return false;
        out->push_back(c);
    }
    return true;
}

long ReadSome(int fd, void* out, size_t n, int stopFd) {
    for (;;) {
        const int w = WaitReadable(fd, stopFd, -1);
        // Passes on 0 for a stop and -1 for an error, so a caller cannot tell a stop from a closed
        // peer.
        if (w != 1) return w;
        const ssize_t r = recv(fd, out, n, 0);
        if (r < 0 && errno == EINTR) continue;
        return r;
    }
}

bool WriteAll(int fd, const void* data, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (n > 0) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would end the process. send may take only part of the data, hence the loop.
        const ssize_t r = send(fd, p, n, MSG_NOSIGNAL);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

bool WriteAll(int fd, const std::string& s) { return WriteAll(fd, s.data(), s.size()); }

void WaitForCloseOrStop(int fd, int stopFd) {
    for (;;) {
        if (WaitReadable(fd, stopFd, -1) != 1) return;
        char buf[512];
        const ssize_t r = recv(fd, buf, sizeof buf, 0);
        if (r == 0 || (r < 0 && errno != EINTR)) return;
    }
}

void Relay(int a, int b, int stopFd) {
    pollfd p[3] = {{a, POLLIN, 0}, {b, POLLIN, 0}, {stopFd, POLLIN, 0}};
    char buf[16384];
    for (;;) {
        const int r = poll(p, 3, -1);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 || (p[2].revents & POLLIN)) return;
        for (int i = 0; i < 2; ++i) {
            // Hang-ups and errors go through recv as well, so data that arrived before a close is
            // still forwarded before recv returns 0.
            if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = recv(p[i].fd, buf, sizeof buf, 0);
            if (n < 0 && errno == EINTR) continue;
            // The other side of i is 1 - i. When one side closes, both directions end; the caller
            // still owns and closes the sockets.
            if (n <= 0 || !WriteAll(p[1 - i].fd, buf, static_cast<size_t>(n))) return;
        }
    }
}

std::string Base64(const std::string& in) {
    static const char abc[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap round for inputs shorter than two bytes.
    // "Man" is 0x4D616E and becomes "TWFu".
    for (; i + 2 < in.size(); i += 3) {
        const uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8) | uint8_t(in[i + 2]);
        for (int s = 18; s >= 0; s -= 6) out.push_back(abc[(v >> s) & 63]);
    }
    // One byte left gives two characters and two pads, two bytes give three and one: "M" becomes
    // "TQ==" and "Ma" becomes "TWE=".
    if (in.size() - i == 1) {
        const uint32_t v = uint8_t(in[i]) << 16;
        out += {abc[(v >> 18) & 63], abc[(v >> 12) & 63], '=', '='};
    } else if (in.size() - i == 2) {
        const uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8);
        out += {abc[(v >> 18) & 63], abc[(v >> 12) & 63], abc[(v >> 6) & 63], '='};
    }
    return out;
}

}  // namespace proxytool
