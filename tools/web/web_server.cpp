/*
 * Runs a poll loop that moves each accepted connection through its phases, from reading the
 * request to draining the socket, with one deadline per phase that the loop also uses to decide
 * how long to sleep. The loop's lambdas do the work: bytes that arrive build up the request, a
 * whole request is looked up in the page table, and the resulting text goes out as fast as the
 * socket takes it. The connections belong to the serving thread alone. Pages and remembered
 * requests are shared with callers under m_lock, so both can be used while the server runs; the
 * limits are read without it and must be set before Start.
 */
#include "tools/web/web_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <list>

namespace webtool {
namespace {

// Compared after a read of at most 16 KB that did not complete the head, so the buffer can reach
// about 80 KB before the 431.
constexpr size_t kMaxHeadBytes = 64 * 1024;
// How long what a peer still sends after its answer is read and dropped before the close.
constexpr int kDrainMs = 1000;
// A full descriptor table: accepting waits this long instead of spinning on the listen socket.
constexpr int kAcceptPauseMs = 100;
// A longer burst stays queued on the listen socket and is taken in later turns, after the open
// connections have had theirs.
constexpr int kAcceptsPerTurn = 64;

// Monotonic, so setting the system's clock neither expires nor prolongs a deadline.
int64_t NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::string Reply(const Page& page) {
    std::string reply = "HTTP/1.1 " + std::to_string(page.code) + " " + ReasonPhrase(page.code) + "\r\n";
    reply += "Content-Type: " + page.contentType + "\r\n";
    reply += "Content-Length: " + std::to_string(page.body.size()) + "\r\n";
    if (!page.location.empty()) reply += "Location: " + page.location + "\r\n";
    reply += "Connection: close\r\n\r\n";
    reply += page.body;
    return reply;
}

Page Refusal(int code) { return Page{code, "text/plain", ReasonPhrase(code), "", 0}; }

}  // namespace

// Phases run Head, Body, Delay (only for a page with a delay), Answer, Drain, Closed. A refusal
// goes from Head or Body straight to Answer.
struct WebServer::Connection {
    enum class Phase { Head, Body, Delay, Answer, Drain, Closed };
    int fd = -1;
    Phase phase = Phase::Head;
    // Both request time-outs count from here, and it decides who has waited longest when room is
    // needed.
    int64_t opened = 0;
    int64_t deadline = 0;  // of the phase
    std::string in;        // the request's bytes so far
    // Includes the blank line, so the body starts at this offset of `in`.
    size_t headBytes = 0;
    RequestHead head;
    Page delayed;  // the answer a page's delay holds back
    std::string out;
    size_t sent = 0;

    bool Waiting() const { return phase == Phase::Head || phase == Phase::Body; }
    // Only marks the connection; the loop removes it from the list later, so pointers to it stay
    // valid until then.
    void Close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
        phase = Phase::Closed;
    }
    void StartAnswer(const Page& page, int64_t now, int timeoutMs) {
        out = Reply(page);
        sent = 0;
        // Swapping with an empty string gives the memory back, where clear() could keep the
        // capacity for the whole answer.
        std::string().swap(in);
        phase = Phase::Answer;
        deadline = now + timeoutMs;
    }
};

// Takes effect for requests completed afterwards; an answer already held back by a delay keeps its
// own copy.
void WebServer::SetPage(const std::string& target, Page page) {
    std::lock_guard<std::mutex> g(m_lock);
    m_pages[target] = std::move(page);
}

std::vector<SeenRequest> WebServer::Requests() const {
    std::lock_guard<std::mutex> g(m_lock);
    return std::vector<SeenRequest>(m_requests.begin(), m_requests.end());
}

std::string WebServer::Url(const std::string& target) const {
    return "http://127.0.0.1:" + std::to_string(Port()) + target;
}

bool WebServer::Start() {
    if (m_listen >= 0) return false;
    m_stop.Clear();
    m_listen = proxytool::ListenLoopback(&m_port);
    if (m_listen < 0) return false;
    // acceptNew accepts until nothing is pending; a blocking accept there would halt the serving
    // thread and every connection with it.
    fcntl(m_listen, F_SETFL, fcntl(m_listen, F_GETFL) | O_NONBLOCK);
    m_thread = std::thread([this] { Loop(); });
    return true;
}

void WebServer::Stop() {
    if (m_listen < 0) return;
    m_stop.Signal();
    // Joined before the listen socket is closed, because the loop polls and accepts on it until it
    // ends.
    if (m_thread.joinable()) m_thread.join();
    proxytool::CloseFd(m_listen);
}

Page WebServer::Answer(SeenRequest req) {
    std::lock_guard<std::mutex> g(m_lock);
    const auto it = m_pages.find(req.target);
    Page page = it != m_pages.end() ? it->second : Page{404, "text/plain", "not found", "", 0};
    if (m_limits.keptRequests > 0) {
        // Dropping before adding keeps the count within the limit: with 256 kept, the 257th
        // request pushes out the first.
        if (m_requests.size() >= m_limits.keptRequests) m_requests.pop_front();
        if (!m_limits.keepBodies) req.body = std::string();
        m_requests.push_back(std::move(req));
    }
    return page;
}

void WebServer::Loop() {
    using Phase = Connection::Phase;
    std::list<Connection> conns;
    std::vector<pollfd> fds;
    std::vector<Connection*> polled;
    int64_t acceptPausedUntil = 0;
    const WebLimits& limits = m_limits;

    // The request is recorded before any of the answer is sent, so a client that has its answer
    // can already be found in Requests(), unless newer ones displaced it.
    const auto complete = [&](Connection& c, int64_t now) {
        SeenRequest req = c.head.request;
        req.body = c.in.substr(c.headBytes, c.head.bodyLength);
        Page page = Answer(std::move(req));
        if (page.delayMs > 0) {
            c.delayed = std::move(page);
            c.phase = Phase::Delay;
            c.deadline = now + c.delayed.delayMs;
            std::string().swap(c.in);
        } else
            c.StartAnswer(page, now, limits.answerTimeoutMs);
    };
    // One read per turn, so a fast sender cannot keep the loop to itself; what remains wakes the
    // next poll.
    const auto readable = [&](Connection& c, int64_t now) {
        char buf[16384];
        const ssize_t n = recv(c.fd, buf, sizeof buf, 0);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
        if (n <= 0 || c.phase == Phase::Drain) {
            // Gone before its request was whole, or has read its answer: nothing more to say.
            if (n <= 0) c.Close();
            return;
        }
        const size_t before = c.in.size();
        c.in.append(buf, size_t(n));
        if (c.phase == Phase::Head) {
            // The blank line may be split between reads, so the search steps back three bytes.
            // With 100 bytes held, ending in "\r\n\r", and "\n" arriving, it starts at 97 and
            // finds the end there; headBytes becomes 101.
            const size_t end = c.in.find("\r\n\r\n", before < 3 ? 0 : before - 3);
            if (end == std::string::npos) {
                if (c.in.size() > kMaxHeadBytes) c.StartAnswer(Refusal(431), now, limits.answerTimeoutMs);
                return;
            }
            c.headBytes = end + 4;
            c.head = ParseRequestHead(c.in.substr(0, c.headBytes), limits.maxBodyBytes);
            if (c.head.refusal != 0) {
                c.StartAnswer(Refusal(c.head.refusal), now, limits.answerTimeoutMs);
                return;
            }
            c.phase = Phase::Body;
            // Counted from the opening, so a slow head leaves less time for the body: opened at
            // 5000 with a limit of 10000, the request is due by 15000 whenever its head ended.
            c.deadline = c.opened + limits.requestTimeoutMs;
        }
        // Bytes past the body (a second, pipelined request) are left for the drain.
        if (c.in.size() - c.headBytes >= c.head.bodyLength) complete(c, now);
    };
    const auto writable = [&](Connection& c, int64_t now) {
        while (c.sent < c.out.size()) {
            // Without MSG_NOSIGNAL, a peer that has gone could raise SIGPIPE and end the process.
            // A partial send resumes at `sent`.
            const ssize_t n = send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
            if (n <= 0) {
                c.Close();
                return;
            }
            c.sent += size_t(n);
        }
        // Sent: shut the sending side and read what still comes, so the close sends no reset
        // that could overtake the answer.
        std::string().swap(c.out);
        shutdown(c.fd, SHUT_WR);
        c.phase = Phase::Drain;
        c.deadline = now + kDrainMs;
    };
    const auto expired = [&](Connection& c, int64_t now) {
        switch (c.phase) {
        case Phase::Head:
            // Not even a request yet: nothing to answer.
            c.Close();
            break;
        case Phase::Body:
            c.StartAnswer(Refusal(408), now, limits.answerTimeoutMs);
            break;
        // Here the deadline is no failure but the moment the held answer is due.
        case Phase::Delay:
            c.StartAnswer(c.delayed, now, limits.answerTimeoutMs);
            break;
        default:
            c.Close();
        }
    };
    // Must run after the turn's polled connections are handled, since making room erases list
    // entries that `polled` points to.
    const auto acceptNew = [&](int64_t now) {
        for (int i = 0; i < kAcceptsPerTurn; ++i) {
            if (conns.size() >= limits.maxConnections) {
                // Room for the new one: the connection that has waited longest for its request goes.
                Connection* oldest = nullptr;
                for (Connection& c : conns)
                    if (c.Waiting() && (!oldest || c.opened < oldest->opened)) oldest = &c;
                if (!oldest) return;
                oldest->Close();
                conns.remove_if([](const Connection& c) { return c.phase == Phase::Closed; });
            }
            const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) {
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                    acceptPausedUntil = now + kAcceptPauseMs;
                return;
            }
            Connection& c = conns.emplace_back();
            c.fd = fd;
            c.opened = now;
            // The smaller of the two, so a head limit set above the request limit cannot stretch
            // the whole.
            c.deadline = now + std::min(limits.headTimeoutMs, limits.requestTimeoutMs);
        }
    };

    for (;;) {
        int64_t now = NowMs();
        fds.clear();
        polled.clear();
        fds.push_back({m_stop.Fd(), POLLIN, 0});
        const bool accepting = now >= acceptPausedUntil;
        // poll ignores a negative descriptor, so a pause keeps slot 1 in place and connections
        // still start at slot 2.
        fds.push_back({accepting ? m_listen : -1, POLLIN, 0});
        int64_t wake = accepting ? std::numeric_limits<int64_t>::max() : acceptPausedUntil;
        for (Connection& c : conns) {
            // Even with no events asked for, poll reports errors and hang-ups, which is how a peer
            // leaving during a delay is noticed.
            const short events = c.phase == Phase::Answer  ? POLLOUT
                                 : c.phase == Phase::Delay ? short(0)
                                                           : short(POLLIN);
            fds.push_back({c.fd, events, 0});
            polled.push_back(&c);
            wake = std::min(wake, c.deadline);
        }
        // A deadline 1500 ms off sleeps 1500, a past one 0; beyond a minute the loop wakes early
        // and works it out again.
        const int timeout =
            wake == std::numeric_limits<int64_t>::max() ? -1 : int(std::clamp<int64_t>(wake - now, 0, 60000));
        if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;
        if (fds[0].revents != 0) break;
        now = NowMs();
        for (size_t i = 0; i < polled.size(); ++i) {
            Connection& c = *polled[i];
            const short got = fds[i + 2].revents;
            if (got == 0 || c.phase == Phase::Closed) continue;
            if (c.phase == Phase::Answer)
                writable(c, now);
            else if (c.phase == Phase::Delay)
                c.Close();  // only an error or a hang-up is asked for
            else
                readable(c, now);
        }
        // Checked after the reads and writes, so a request completed in this turn already has its
        // next phase's deadline.
        for (Connection& c : conns)
            if (c.phase != Phase::Closed && now >= c.deadline) expired(c, now);
        conns.remove_if([](const Connection& c) { return c.phase == Phase::Closed; });
        if (accepting && (fds[1].revents & POLLIN)) acceptNew(now);
        m_open = int(conns.size());
    }
    for (Connection& c : conns) c.Close();
    m_open = 0;
}

}  // namespace webtool
