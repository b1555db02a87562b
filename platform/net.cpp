/*
 * Wraps IPv4 TCP sockets in calls that report failure through a per-thread error code, and turns
 * socket readiness into messages posted to a window or thread. SelectNotify enters a socket in a
 * table that one background thread polls. After posting a read, write or accept notice, that
 * thread stays silent about the kind until ReceiveBytes, a SendBytes that would block, or
 * AcceptSocket arms it again. Connect, listen and close calls keep the table's socket state in
 * step. One lock guards the table, and changes to it wake the thread so it polls with fresh
 * interests.
 */
#include "platform/net.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace plat {

namespace {

// Holds translated kSockErr values, not raw errno. Most calls leave it alone on success, so read
// it only after a call has failed.
thread_local int t_lastError = 0;

sockaddr_in ToSockaddr(const SocketAddress& a) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(a.ip);
    sa.sin_port = htons(a.port);
    return sa;
}

SocketAddress FromSockaddr(const sockaddr_in& sa) {
    return SocketAddress{ntohl(sa.sin_addr.s_addr), ntohs(sa.sin_port)};
}

// Answers false so that callers can record the error and return in one statement. Pass errno
// before any other call can change it.
bool Fail(int err) {
    t_lastError = SocketErrorFromErrno(err);
    return false;
}

// ---- notifications: one poller thread for the process -------------------------------------------

enum class SockState { Idle, Connecting, Connected, Listening, Done };

// What one socket's owner asked for and what it has already been told. An armed flag is cleared
// when its notice is posted, which limits the owner to one outstanding notice of that kind.
struct Registration {
    NotifyTarget target;
    uint32_t message = 0;
    uint32_t events = 0;
    // Tells this registration from an earlier one under the same descriptor number, so poll
    // results gathered for the old one can be discarded.
    uint64_t generation = 0;
    SockState state = SockState::Idle;
    bool readArmed = true;
    bool writeArmed = true;
    bool acceptArmed = true;
    // Set once the peer's close has been seen. The socket then leaves the poll set, where the
    // lasting hang-up condition would make every poll return at once, and is settled during the
    // table scan instead.
    bool peerClosed = false;
};

// The lock covers the table, the generation counter and the started flag. Run gives it up while it
// blocks in poll, so other threads can change registrations meanwhile.
struct Poller {
    std::mutex lock;
    std::unordered_map<int, Registration> regs;
    uint64_t nextGeneration = 1;
    int wakeFd = -1;
    bool started = false;

    // Makes the blocked poll return so that the set is rebuilt. Several wakes before the thread
    // runs merge into one, since the eventfd just adds up its counter.
    void Wake() {
        uint64_t one = 1;
        if (write(wakeFd, &one, sizeof one) < 0) {}
    }
    // Call with the lock held. The eventfd has to exist before the thread starts, because Run puts
    // it in the first slot of its poll set.
    void EnsureStarted() {
        if (started) return;
        wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        std::thread([this] { Run(); }).detach();
        started = true;
    }
    void Run();
};

// Leaked on purpose: its thread runs until the process ends.
Poller& ThePoller() {
    static Poller* p = new Poller;
    return *p;
}

// Packs the event kind into the low 16 bits and the error into the high 16: kind 0x10 with error
// 0x274D gives 0x274D0010. A window takes precedence over a thread when both are set.
bool Deliver(const Registration& r, int fd, uint32_t kind, int error) {
    LParam l = static_cast<LParam>((kind & 0xFFFFu) | (static_cast<uint32_t>(error & 0xFFFF) << 16));
    if (r.target.window) return PostToWindow(r.target.window, r.message, static_cast<WParam>(fd), l);
    if (r.target.thread) return PostToThread(r.target.thread, r.message, static_cast<WParam>(fd), l);
    return false;
}

// A failed query counts as nothing pending, so a closing socket moves on to FD_CLOSE instead of
// waiting for data.
int PendingBytes(int fd) {
    int n = 0;
    if (ioctl(fd, FIONREAD, &n) < 0) return 0;
    return n;
}

// Reading SO_ERROR also clears it in the kernel, so the caller must use the value it gets; a
// second call would answer 0.
int PendingError(int fd) {
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) < 0) return errno;
    return err;
}

// Delivers what a socket whose peer has closed still owes: its data, then FD_CLOSE.
void SettleClosed(int fd, Registration& r, int error) {
    // With 300 bytes left and a reader taking 100 at a time, each ReceiveBytes arms reading and
    // wakes the poller, which posts FD_READ again. Once nothing is pending, the code below posts
    // FD_CLOSE. An error skips this wait.
    if (error == 0 && (r.events & FD_READ) && PendingBytes(fd) > 0) {
        // When reading is not armed, an earlier FD_READ is still unanswered, so no second one is
        // posted.
        if ((r.events & FD_READ) && r.readArmed) {
            r.readArmed = false;
            Deliver(r, fd, FD_READ, 0);
        }
        return;  // FD_CLOSE once the data has been read
    }
    // Done takes the socket out of polling and scanning, which keeps FD_CLOSE from being posted
    // twice.
    r.state = SockState::Done;
    if (r.events & FD_CLOSE) Deliver(r, fd, FD_CLOSE, error ? SocketErrorFromErrno(error) : 0);
}

// Each round builds a poll set from the table under the lock, polls without it, then takes it
// again to post notices. gens runs parallel to fds and remembers which registration each entry
// came from.
void Poller::Run() {
    std::vector<pollfd> fds;
    std::vector<uint64_t> gens;
    for (;;) {
        fds.clear();
        gens.clear();
        fds.push_back(pollfd{wakeFd, POLLIN, 0});
        gens.push_back(0);
        {
            std::lock_guard<std::mutex> g(lock);
            for (auto& [fd, r] : regs) {
                // A socket with nothing armed is left out of the set. Poll reports conditions for
                // as long as they last, so unread data already announced would otherwise make this
                // loop spin.
                short want = 0;
                switch (r.state) {
                case SockState::Connecting:
                    want = POLLOUT;
                    break;
                case SockState::Listening:
                    if ((r.events & FD_ACCEPT) && r.acceptArmed) want = POLLIN;
                    break;
                case SockState::Connected:
                    // Reached again after ReceiveBytes wakes the thread; this is how a closed
                    // socket gets its remaining FD_READ notices and finally FD_CLOSE.
                    if (r.peerClosed) {
                        SettleClosed(fd, r, 0);
                        break;
                    }
                    if ((r.events & FD_READ) && r.readArmed) want |= POLLIN;
                    if ((r.events & FD_WRITE) && r.writeArmed) want |= POLLOUT;
                    // Watched even when reading and writing are both disarmed, so a close by the
                    // peer is still noticed.
                    want |= POLLRDHUP;
                    break;
                default:
                    break;
                }
                if (want) {
                    fds.push_back(pollfd{fd, want, 0});
                    gens.push_back(r.generation);
                }
            }
        }
        int n = poll(fds.data(), fds.size(), -1);
        if (n < 0) continue;
        // The counter has to be drained, or the eventfd would stay readable and the next poll
        // would return immediately.
        if (fds[0].revents) {
            uint64_t v;
            if (read(wakeFd, &v, sizeof v) < 0) {}
        }
        std::lock_guard<std::mutex> g(lock);
        for (size_t i = 1; i < fds.size(); ++i) {
            short ev = fds[i].revents;
            if (!ev || (ev & POLLNVAL)) continue;
            auto it = regs.find(fds[i].fd);
            // The socket may have been closed (and its number reused) while we polled.
            if (it == regs.end() || it->second.generation != gens[i]) continue;
            int fd = fds[i].fd;
            Registration& r = it->second;
            switch (r.state) {
            case SockState::Connecting: {
                // Poll reports a finished connect the same way whether it succeeded or failed; the
                // pending socket error tells which.
                int err = PendingError(fd);
                if (err == 0) {
                    // writeArmed starts out true, so the next round also watches for room to send
                    // and FD_WRITE follows FD_CONNECT.
                    r.state = SockState::Connected;
                    if (r.events & FD_CONNECT) Deliver(r, fd, FD_CONNECT, 0);
                } else {
                    r.state = SockState::Done;
                    if (r.events & FD_CONNECT) Deliver(r, fd, FD_CONNECT, SocketErrorFromErrno(err));
                }
                break;
            }
            case SockState::Listening:
                if (ev & POLLIN) {
                    r.acceptArmed = false;
                    Deliver(r, fd, FD_ACCEPT, 0);
                }
                break;
            case SockState::Connected:
                // Checked first so that a broken connection is reported as FD_CLOSE with its
                // error, not as readable or writable.
                if (ev & POLLERR) {
                    SettleClosed(fd, r, PendingError(fd));
                    break;
                }
                // Posted once, then held back until SendBytes finds the buffer full. A connected
                // socket is writable nearly all the time, so repeating it would flood the owner.
                if ((ev & POLLOUT) && r.writeArmed) {
                    r.writeArmed = false;
                    Deliver(r, fd, FD_WRITE, 0);
                }
                // Takes precedence over plain readability, since SettleClosed announces any
                // remaining data itself before the close.
                if (ev & (POLLRDHUP | POLLHUP)) {
                    r.peerClosed = true;
                    SettleClosed(fd, r, 0);
                } else if ((ev & POLLIN) && r.readArmed) {
                    r.readArmed = false;
                    Deliver(r, fd, FD_READ, 0);
                }
                break;
            default:
                break;
            }
        }
    }
}

// Changes a socket's registration under the lock and wakes the poller; does nothing for a socket
// without one, so the calls using it also work on unregistered sockets. The callback must not call
// anything that takes this lock again, as the mutex is not recursive.
template <class F>
void WithRegistration(int fd, F f) {
    Poller& p = ThePoller();
    std::lock_guard<std::mutex> g(p.lock);
    auto it = p.regs.find(fd);
    if (it == p.regs.end()) return;
    f(it->second);
    p.Wake();
}

}  // namespace

int SocketLastError() { return t_lastError; }
void SetSocketLastError(int error) { t_lastError = error; }

// Several errno values share one code, and unlisted ones become kSockErrInvalid, so the mapping
// cannot be reversed. Code that must tell EINPROGRESS from EAGAIN has to test errno itself.
int SocketErrorFromErrno(int err) {
    switch (err) {
    case 0:
        return 0;
    case EINTR:
        return kSockErrInterrupted;
    case EBADF:
        return kSockErrBadHandle;
    case EACCES:
    case EPERM:
        return kSockErrAccess;
    case EFAULT:
        return kSockErrFault;
    case EINVAL:
        return kSockErrInvalid;
    case EMFILE:
    case ENFILE:
        return kSockErrTooManyOpen;
    case EAGAIN:
    case EINPROGRESS:
        return kSockErrWouldBlock;
    case EALREADY:
        return kSockErrAlready;
    case ENOTSOCK:
        return kSockErrNotSocket;
    case EMSGSIZE:
        return kSockErrMsgSize;
    case EAFNOSUPPORT:
        return kSockErrAddrFamily;
    case EADDRINUSE:
        return kSockErrAddrInUse;
    case EADDRNOTAVAIL:
        return kSockErrAddrNotAvail;
    case ENETDOWN:
        return kSockErrNetDown;
    case ENETUNREACH:
        return kSockErrNetUnreach;
    case ECONNABORTED:
        return kSockErrConnAborted;
    case ECONNRESET:
    case EPIPE:
        return kSockErrConnReset;
    case ENOBUFS:
    case ENOMEM:
        return kSockErrNoBuffers;
    case EISCONN:
        return kSockErrIsConnected;
    case ENOTCONN:
        return kSockErrNotConnected;
    case ESHUTDOWN:
        return kSockErrShutdown;
    case ETIMEDOUT:
        return kSockErrTimedOut;
    case ECONNREFUSED:
        return kSockErrConnRefused;
    case EHOSTUNREACH:
    case EHOSTDOWN:
        return kSockErrHostUnreach;
    default:
        return kSockErrInvalid;
    }
}

namespace {

// "localhost" and names under it are the loopback address without any lookup (RFC 6761),
// so they work on machines that have no hosts file.
bool IsLocalhostName(std::string_view name) {
    // A fully qualified name may end in a dot, so "localhost." is treated like "localhost".
    if (!name.empty() && name.back() == '.') name.remove_suffix(1);
    auto endsWith = [&](std::string_view tail) {
        if (name.size() < tail.size()) return false;
        for (size_t i = 0; i < tail.size(); ++i) {
            char c = name[name.size() - tail.size() + i];
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
            if (c != tail[i]) return false;
        }
        return true;
    };
    // Nine characters can only match the bare name; anything else needs the dot in front.
    // "mylocalhost" is refused because its last ten characters are "ylocalhost".
    return name.size() == 9 ? endsWith("localhost") : endsWith(".localhost");
}

}  // namespace

// Tries the cheap answers first: an empty or null host keeps SocketAddress's default ip, then
// dotted text, then localhost names. Only other names reach getaddrinfo, which can block on the
// network. *out is untouched on failure.
bool ResolveAddress(const char* host, uint16_t port, SocketAddress* out) {
    SocketAddress a;
    a.port = port;
    if (!host || !*host) {
        *out = a;
        return true;
    }
    in_addr dotted{};
    if (inet_pton(AF_INET, host, &dotted) == 1) {
        a.ip = ntohl(dotted.s_addr);
        *out = a;
        return true;
    }
    if (IsLocalhostName(host)) {
        a.ip = 0x7F000001;
        *out = a;
        return true;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &res) != 0 || !res) {
        t_lastError = kSockErrInvalid;
        return false;
    }
    // Takes the first IPv4 result and ignores the rest. The address has to be copied out before
    // the list is freed.
    a.ip = ntohl(reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(res);
    *out = a;
    return true;
}

std::string AddressText(const SocketAddress& a) {
    char buf[INET_ADDRSTRLEN] = {};
    in_addr in{htonl(a.ip)};
    inet_ntop(AF_INET, &in, buf, sizeof buf);
    return buf;
}

SocketHandle CreateTcpSocket() {
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (s < 0) {
        Fail(errno);
        return kInvalidSocket;
    }
    return s;
}

// Dropping the registration and waking the poller takes the descriptor out of the next poll set; a
// result already under way finds no entry and is skipped.
void CloseSocket(SocketHandle s) {
    if (s < 0) return;
    {
        Poller& p = ThePoller();
        std::lock_guard<std::mutex> g(p.lock);
        if (p.regs.erase(s) && p.started) p.Wake();
        // Closed under the lock so the poller never sees the number reused with a stale registration.
        close(s);
    }
}

// Reads the current flags first so that changing the blocking mode leaves the others as they were.
bool SetNonBlocking(SocketHandle s, bool on) {
    int fl = fcntl(s, F_GETFL, 0);
    if (fl < 0) return Fail(errno);
    fl = on ? (fl | O_NONBLOCK) : (fl & ~O_NONBLOCK);
    if (fcntl(s, F_SETFL, fl) < 0) return Fail(errno);
    return true;
}

bool BindSocket(SocketHandle s, const SocketAddress& a) {
    int one = 1;
    // Lets a server bind its port again while old connections on it linger in TIME_WAIT.
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa = ToSockaddr(a);
    if (bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) < 0) return Fail(errno);
    return true;
}

bool ListenSocket(SocketHandle s, int backlog) {
    if (listen(s, backlog) < 0) return Fail(errno);
    // A socket registered before it listens sits in Idle and is not polled; this starts its
    // FD_ACCEPT notices. One registered afterwards is recognised by SelectNotify.
    WithRegistration(s, [](Registration& r) { r.state = SockState::Listening; });
    return true;
}

SocketHandle AcceptSocket(SocketHandle listener, SocketAddress* peer) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    int c = accept4(listener, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_CLOEXEC);
    // Saved at once, because the lock and the wake-up write in WithRegistration may overwrite
    // errno.
    int err = errno;
    // Armed even when the accept failed, or the listener would fall silent. If more clients are
    // queued, the next poll posts another FD_ACCEPT, so the owner can accept one per message.
    WithRegistration(listener, [](Registration& r) { r.acceptArmed = true; });
    if (c < 0) {
        Fail(err);
        return kInvalidSocket;
    }
    if (peer) *peer = FromSockaddr(sa);
    return c;
}

bool LocalAddress(SocketHandle s, SocketAddress* out) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (getsockname(s, reinterpret_cast<sockaddr*>(&sa), &len) < 0) return Fail(errno);
    *out = FromSockaddr(sa);
    return true;
}

bool PeerAddress(SocketHandle s, SocketAddress* out) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (getpeername(s, reinterpret_cast<sockaddr*>(&sa), &len) < 0) return Fail(errno);
    *out = FromSockaddr(sa);
    return true;
}

// 0 stops receiving and 1 stops sending; any other value stops both.
bool ShutdownSocket(SocketHandle s, int how) {
    int h = how == 0 ? SHUT_RD : how == 1 ? SHUT_WR : SHUT_RDWR;
    if (shutdown(s, h) < 0) return Fail(errno);
    return true;
}

// Answers 0 or the error code, and leaves the same value in the last error. The socket is made
// non-blocking for the attempt so that the wait happens in poll, where it can be limited, and its
// former mode is restored on success and failure alike.
int ConnectWithTimeout(SocketHandle s, const SocketAddress& a, uint32_t timeoutMs) {
    int fl = fcntl(s, F_GETFL, 0);
    if (fl < 0) return t_lastError = SocketErrorFromErrno(errno);
    if (!(fl & O_NONBLOCK) && fcntl(s, F_SETFL, fl | O_NONBLOCK) < 0) return t_lastError = SocketErrorFromErrno(errno);
    sockaddr_in sa = ToSockaddr(a);
    int err = 0;
    if (connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) < 0) {
        err = errno;
        if (err == EINPROGRESS || err == EINTR) {
            Deadline deadline(timeoutMs);
            // Stands as the result unless poll reports the socket ready, in which case the
            // socket's own error, 0 on success, replaces it.
            err = ETIMEDOUT;
            for (;;) {
                uint32_t left = deadline.Remaining();
                if (left == 0) break;
                pollfd p{s, POLLOUT, 0};
                int r = poll(&p, 1, left == kInfinite ? -1 : static_cast<int>(left));
                // A signal only interrupts the wait; going round again uses the time still left,
                // so signals do not extend the limit.
                if (r < 0 && errno == EINTR) continue;
                if (r > 0) err = PendingError(s);
                break;
            }
        }
    }
    if (!(fl & O_NONBLOCK)) fcntl(s, F_SETFL, fl);
    t_lastError = SocketErrorFromErrno(err);
    if (err == 0) WithRegistration(s, [](Registration& r) { r.state = SockState::Connected; });
    return t_lastError;
}

// Answers 0 when connected at once. On a non-blocking socket the usual answer is
// kSockErrWouldBlock, meaning the attempt is under way, and a registered owner learns the outcome
// from FD_CONNECT.
int StartConnect(SocketHandle s, const SocketAddress& a) {
    sockaddr_in sa = ToSockaddr(a);
    if (connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) {
        WithRegistration(s, [s](Registration& r) {
            r.state = SockState::Connected;
            r.writeArmed = true;
            // FD_CONNECT is still owed to an owner that asked for it.
            if (r.events & FD_CONNECT) Deliver(r, s, FD_CONNECT, 0);
        });
        t_lastError = 0;
        return 0;
    }
    int err = errno;
    t_lastError = SocketErrorFromErrno(err);
    // Connecting makes the poller watch for writability, which marks the end of the attempt.
    if (err == EINPROGRESS) WithRegistration(s, [](Registration& r) { r.state = SockState::Connecting; });
    return t_lastError;
}

bool IsSocketConnected(SocketHandle s) {
    if (s < 0) return false;
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (getpeername(s, reinterpret_cast<sockaddr*>(&sa), &len) < 0) return false;
    // No events are requested because poll reports error, hang-up and invalid descriptor
    // regardless. A peer that has only closed its sending side still counts as connected.
    pollfd p{s, 0, 0};
    if (poll(&p, 1, 0) < 0) return false;
    return !(p.revents & (POLLERR | POLLHUP | POLLNVAL));
}

// May send less than len, so the caller has to continue from the returned count. MSG_NOSIGNAL
// turns a write to a closed connection into an error instead of a SIGPIPE that could end the
// process.
int SendBytes(SocketHandle s, const void* data, size_t len) {
    ssize_t n = send(s, data, len, MSG_NOSIGNAL);
    if (n < 0) {
        int err = errno;
        // The next FD_WRITE comes only after a send that would block; a short count alone does not
        // arm it, so keep sending until this happens.
        if (err == EAGAIN || err == EWOULDBLOCK) WithRegistration(s, [](Registration& r) { r.writeArmed = true; });
        t_lastError = SocketErrorFromErrno(err);
        return -1;
    }
    return static_cast<int>(n);
}

// Answers 0 when the peer has closed its side and everything has been read, -1 on error.
int ReceiveBytes(SocketHandle s, void* buf, size_t len) {
    ssize_t n = recv(s, buf, len, 0);
    int err = errno;
    // Arming after the read means leftover bytes bring another FD_READ, so a handler need not
    // drain the socket in one go. It is done on failure too, so a read that would block does not
    // end the notices.
    WithRegistration(s, [](Registration& r) { r.readArmed = true; });
    if (n < 0) {
        t_lastError = SocketErrorFromErrno(err);
        return -1;
    }
    return static_cast<int>(n);
}

// True means the next call will not block, not that it will succeed: errors and hang-ups count as
// ready. The socket is polled at least once even when no time is left.
bool WaitSocket(SocketHandle s, bool read, uint32_t ms) {
    Deadline deadline(ms);
    for (;;) {
        pollfd p{s, static_cast<short>(read ? POLLIN : POLLOUT), 0};
        uint32_t left = deadline.Remaining();
        int r = poll(&p, 1, left == kInfinite ? -1 : static_cast<int>(left));
        if (r < 0 && errno == EINTR) continue;
        return r > 0 && !(p.revents & POLLNVAL);
    }
}

// Replaces the socket's whole registration, with all kinds armed again, so conditions that still
// hold are announced anew. No events or no target removes it. Registering makes the socket
// non-blocking, and removal does not undo that.
bool SelectNotify(SocketHandle s, NotifyTarget target, uint32_t message, uint32_t events) {
    if (s < 0) {
        t_lastError = kSockErrNotSocket;
        return false;
    }
    Poller& p = ThePoller();
    std::lock_guard<std::mutex> g(p.lock);
    if (events == 0 || (target.window == 0 && target.thread == 0)) {
        p.regs.erase(s);
        if (p.started) p.Wake();
        return true;
    }
    if (!SetNonBlocking(s, true)) return false;
    p.EnsureStarted();
    Registration r;
    r.target = target;
    r.message = message;
    r.events = events;
    // A fresh number makes the poller ignore results it was still collecting for the registration
    // being replaced.
    r.generation = p.nextGeneration++;
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    int acceptConn = 0;
    socklen_t alen = sizeof acceptConn;
    // The state is taken from the kernel because the socket may have been listening or connected
    // before it was registered, as accepted sockets are.
    if (getsockopt(s, SOL_SOCKET, SO_ACCEPTCONN, &acceptConn, &alen) == 0 && acceptConn)
        r.state = SockState::Listening;
    else if (getpeername(s, reinterpret_cast<sockaddr*>(&sa), &len) == 0)
        r.state = SockState::Connected;
    else
        r.state = SockState::Idle;
    // A connect under way has no peer yet and would look Idle, so its state is carried over;
    // otherwise FD_CONNECT would be lost when an owner changes its events midway.
    auto it = p.regs.find(s);
    if (it != p.regs.end() && it->second.state == SockState::Connecting) r.state = SockState::Connecting;
    p.regs[s] = r;
    p.Wake();
    return true;
}

}  // namespace plat
