#include "tools/web/web_server.h"

#include <poll.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace webtool {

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

void WebServer::Serve(int fd) {
    std::string head;
    if (!proxytool::ReadHttpHead(fd, &head, 64 * 1024, StopFd(), m_limits.headTimeoutMs)) return;
    SeenRequest req;
    std::istringstream lines(head);
    std::string line;
    std::getline(lines, line);
    {
        std::istringstream first(line);
        first >> req.method >> req.target;
    }
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        for (auto& c : name) c = char(std::tolower((unsigned char)c));
        size_t v = line.find_first_not_of(' ', colon + 1);
        req.headers[name] = v == std::string::npos ? "" : line.substr(v);
    }
    if (auto it = req.headers.find("content-length"); it != req.headers.end()) {
        const std::string& text = it->second;
        const size_t n = std::strtoul(text.c_str(), nullptr, 10);
        if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos ||
            n > m_limits.maxBodyBytes) {
            proxytool::WriteAll(fd, "HTTP/1.1 413 Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        }
        req.body.resize(n);
        if (n && !proxytool::ReadExact(fd, req.body.data(), n, StopFd())) return;
    }
    Page page;
    bool found = false;
    {
        std::lock_guard<std::mutex> g(m_lock);
        if (m_limits.keptRequests > 0) {
            if (m_requests.size() >= m_limits.keptRequests) m_requests.pop_front();
            m_requests.push_back(req);
            if (!m_limits.keepBodies) m_requests.back().body = std::string();
        }
        if (auto it = m_pages.find(req.target); it != m_pages.end()) {
            page = it->second;
            found = true;
        }
    }
    if (!found) {
        page.code = 404;
        page.contentType = "text/plain";
        page.body = "not found";
    }
    if (page.delayMs > 0) {
        // Stop ends the delay: a client that gave up early does not hold the server's end.
        pollfd stop{StopFd(), POLLIN, 0};
        if (poll(&stop, 1, page.delayMs) != 0) return;
    }
    std::string reply = "HTTP/1.1 " + std::to_string(page.code) + (page.code < 400 ? " OK" : " Error") + "\r\n";
    reply += "Content-Type: " + page.contentType + "\r\n";
    reply += "Content-Length: " + std::to_string(page.body.size()) + "\r\n";
    if (!page.location.empty()) reply += "Location: " + page.location + "\r\n";
    reply += "Connection: close\r\n\r\n";
    reply += page.body;
    proxytool::WriteAll(fd, reply);
}

}  // namespace webtool
