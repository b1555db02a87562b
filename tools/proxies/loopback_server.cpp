/*
 * Runs one accepting thread and a thread for each connection, sharing m_sessions under
 * m_sessionsLock. The acceptor waits for a free slot, accepts and starts a session, which marks
 * itself done when served and wakes the acceptor. Stop signals them all, joins the acceptor first
 * and then the sessions.
 */
#include "tools/proxies/loopback_server.h"

#include <iterator>

namespace proxytool {

bool LoopbackServer::Start() {
    if (m_listen >= 0) return false;
    m_stop.Clear();
    m_listen = ListenLoopback(&m_port);
    if (m_listen < 0) return false;
    {
        std::lock_guard<std::mutex> g(m_sessionsLock);
        m_stopping = false;
    }
    m_accepted = 0;
    m_acceptor = std::thread([this] { AcceptLoop(); });
    return true;
}

void LoopbackServer::Stop() {
    if (m_listen < 0) return;
    m_stop.Signal();
    {
        std::lock_guard<std::mutex> g(m_sessionsLock);
        // Set under the lock, so the acceptor cannot test it and then miss the wake-up below.
        m_stopping = true;
    }
    m_sessionEnded.notify_all();
    if (m_acceptor.joinable()) m_acceptor.join();
    std::list<std::unique_ptr<Session>> sessions;
    {
        std::lock_guard<std::mutex> g(m_sessionsLock);
        sessions.swap(m_sessions);
    }
    // Joined without the lock, which each session still needs to set done.
    for (auto& s : sessions) s->thread.join();
    CloseFd(m_listen);
}

int LoopbackServer::ActiveSessions() {
    std::lock_guard<std::mutex> g(m_sessionsLock);
    int n = 0;
    for (const auto& s : m_sessions) n += !s->done;
    return n;
}

void LoopbackServer::ReapLocked() {
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        if (!(*it)->done) {
            ++it;
            continue;
        }
        // The thread has left Serve; joining it only waits for its last instructions.
        (*it)->thread.join();
        it = m_sessions.erase(it);
    }
}

void LoopbackServer::AcceptLoop() {
    for (;;) {
        {
            // A free slot first: the connections beyond the bound wait in the listen queue.
            std::unique_lock<std::mutex> lock(m_sessionsLock);
            ReapLocked();
            // With 32 sessions running, the 33rd connection is not accepted until the predicate
            // has reaped one.
            m_sessionEnded.wait(lock, [&] {
                ReapLocked();
                return m_stopping || int(m_sessions.size()) < m_maxSessions;
            });
            if (m_stopping) return;
        }
        int fd = AcceptOrStop(m_listen, m_stop.Fd());
        if (fd < 0) return;
        std::lock_guard<std::mutex> g(m_sessionsLock);
        // Called with m_sessionsLock held, so an override must not call ActiveSessions, which
        // locks it again.
        Accepted(++m_accepted);
        auto session = std::make_unique<Session>();
        Session* s = session.get();
        m_sessions.push_back(std::move(session));
        s->thread = std::thread([this, fd, s]() mutable {
            Serve(fd);
            CloseFd(fd);
            {
                std::lock_guard<std::mutex> done(m_sessionsLock);
                s->done = true;
            }
            m_sessionEnded.notify_all();
        });
    }
}

}  // namespace proxytool
