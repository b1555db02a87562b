// A small HTTP/1.1 server on 127.0.0.1 for the tests of downloads and web views: serves the pages
// it was given, answers 404 otherwise, and remembers the latest requests. One request per
// connection. What one connection may cost is bounded (see WebLimits and LoopbackServer).
#pragma once
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tools/proxies/loopback_server.h"

namespace webtool {

struct Page {
    int code = 200;
    std::string contentType = "text/html";
    std::string body;
    std::string location;  // sent as Location (redirects)
    int delayMs = 0;       // waits this long before answering
};

struct SeenRequest {
    std::string method;
    std::string target;                          // path and query as sent
    std::map<std::string, std::string> headers;  // names lower-cased
    std::string body;
};

// What the server accepts and remembers. A body past maxBodyBytes is answered 413 and not read.
struct WebLimits {
    size_t maxBodyBytes = 64 * 1024;
    size_t keptRequests = 256;  // the latest ones; older ones are dropped
    bool keepBodies = true;     // false: a body is dropped once the request is answered
    int headTimeoutMs = proxytool::kHttpHeadTimeoutMs;
};

class WebServer : public proxytool::LoopbackServer {
public:
    WebServer() = default;
    ~WebServer() override { Stop(); }

    // Before Start.
    void SetLimits(const WebLimits& limits) { m_limits = limits; }

    void SetPage(const std::string& target, Page page);
    std::vector<SeenRequest> Requests() const;
    std::string Url(const std::string& target) const;  // "http://127.0.0.1:<port><target>"

private:
    void Serve(int fd) override;

    WebLimits m_limits;
    mutable std::mutex m_lock;
    std::map<std::string, Page> m_pages;
    std::deque<SeenRequest> m_requests;
};

}  // namespace webtool
