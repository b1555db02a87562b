#include "tools/proxies/loopback_server.h"

namespace proxytool {

bool LoopbackServer::Start() {
    if (m_listen >= 0) return false;
    m_stop.Clear();
    m_listen = ListenLoopback(&m_port);
    if (m_listen < 0) return false;
    m_acceptor = std::thread([this] { AcceptLoop(); });
    return true;
}

void LoopbackServer::Stop() {
    if (m_listen < 0) return;
    m_stop.Signal();
    if (m_acceptor.joinable()) m_acceptor.join();
    std::list<std::thread> sessions;
    {
        std::lock_guard<std::mutex> g(m_sessionsLock);
        sessions.swap(m_sessions);
    }
    for (std::thread& t : sessions) t.join();
    CloseFd(m_listen);
}

void LoopbackServer::AcceptLoop() {
    for (;;) {
        int fd = AcceptOrStop(m_listen, m_stop.Fd());
        if (fd < 0) return;
        std::lock_guard<std::mutex> g(m_sessionsLock);
        Accepted(static_cast<int>(m_sessions.size()) + 1);
        m_sessions.emplace_back([this, fd]() mutable {
            Serve(fd);
            CloseFd(fd);
        });
    }
}

}  // namespace proxytool
