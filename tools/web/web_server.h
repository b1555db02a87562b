// A small HTTP/1.1 server on 127.0.0.1 for the tests of downloads and web views: serves the pages
// it was given, answers 404 otherwise, and remembers the latest requests. One request per
// connection. All connections are served by one thread that waits on all of them at once, so a
// slow or idle connection holds up nobody else; what one connection may cost is bounded in bytes
// and in time (see WebLimits). What it refuses is answered with its status, and every connection
// is closed only after its answer is sent, its sending side shut and what the peer still sends
// read for a moment, so the peer reads the answer rather than a reset.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/proxies/socket_io.h"
#include "tools/web/http_head.h"

namespace webtool {

struct Page {
    int code = 200;
    std::string contentType = "text/html";
    std::string body;
    std::string location;  // sent as Location (redirects)
    int delayMs = 0;       // waits this long before answering (without holding other connections)
};

// What the server accepts and remembers. A body past maxBodyBytes is answered 413 and not read.
struct WebLimits {
    size_t maxBodyBytes = 64 * 1024;
    size_t keptRequests = 256;  // the latest ones; older ones are dropped
    bool keepBodies = true;     // false: a body is dropped once the request is answered
    // From the connection's start: its head must have come within headTimeoutMs and its whole
    // request (head and body) within requestTimeoutMs, else it is answered 408.
    int headTimeoutMs = proxytool::kHttpHeadTimeoutMs;
    int requestTimeoutMs = 10000;
    int answerTimeoutMs = 10000;  // for the peer to take the answer
    // Connections open at once; a new one beyond closes the one that has waited longest for its
    // request to come.
    size_t maxConnections = 1024;
};

class WebServer {
public:
    WebServer() = default;
    ~WebServer() { Stop(); }
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // Before Start.
    void SetLimits(const WebLimits& limits) { m_limits = limits; }
    // False when already started or when no port could be had.
    bool Start();
    // Closes every connection and ends the serving thread; harmless when not started.
    void Stop();
    uint16_t Port() const { return m_port; }
    // Connections open now (for the tests and benchmarks of the bounds).
    int ActiveSessions() const { return m_open.load(); }

    void SetPage(const std::string& target, Page page);
    std::vector<SeenRequest> Requests() const;
    std::string Url(const std::string& target) const;  // "http://127.0.0.1:<port><target>"

private:
    struct Connection;
    void Loop();
    // The answer to a whole request: noted among the requests, then the page (or 404).
    Page Answer(SeenRequest req);

    WebLimits m_limits;
    proxytool::StopSignal m_stop;
    int m_listen = -1;
    uint16_t m_port = 0;
    std::thread m_thread;
    std::atomic<int> m_open{0};
    mutable std::mutex m_lock;
    std::map<std::string, Page> m_pages;
    std::deque<SeenRequest> m_requests;
};

}  // namespace webtool
