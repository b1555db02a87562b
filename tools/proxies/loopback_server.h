// The accepting half of the loopback stand-ins: listens on 127.0.0.1 at an ephemeral port and
// serves every connection on a thread of its own until Stop. At most MaxSessions connections are
// served at once (more wait in the listen queue until one ends), and every finished session's
// thread is joined at the next accept, so a long run of short connections holds no threads.
// Start and Stop from the test's thread. A derived class calls Stop in its own destructor, so that
// no session is still running in it while its members go.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "tools/proxies/socket_io.h"

namespace proxytool {

class LoopbackServer {
public:
    static constexpr int kDefaultMaxSessions = 32;

    virtual ~LoopbackServer() { Stop(); }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // False when already started or when no port could be had.
    bool Start();
    // Ends every session and waits for them; harmless when not started.
    void Stop();
    uint16_t Port() const { return m_port; }
    // Before Start: how many connections are served at once (at least 1).
    void SetMaxSessions(int n) { m_maxSessions = n < 1 ? 1 : n; }
    // Sessions running now (for the tests and benchmarks of the bound).
    int ActiveSessions();

protected:
    LoopbackServer() = default;

    // Readable once Stop begins: every blocking wait of a session watches it.
    int StopFd() const { return m_stop.Fd(); }
    // Called on the accepting thread before the session of the number-th connection since Start
    // (from 1) begins.
    virtual void Accepted(int number) { (void)number; }
    // Serves one connection on its session thread; the base closes fd afterwards.
    virtual void Serve(int fd) = 0;

private:
    struct Session {
        std::thread thread;
        bool done = false;  // under m_sessionsLock
    };
    void AcceptLoop();
    // Joins the sessions that have ended; called with the lock held.
    void ReapLocked();

    StopSignal m_stop;
    int m_listen = -1;
    uint16_t m_port = 0;
    int m_maxSessions = kDefaultMaxSessions;
    int m_accepted = 0;
    bool m_stopping = false;  // under m_sessionsLock
    std::thread m_acceptor;
    std::mutex m_sessionsLock;
    std::condition_variable m_sessionEnded;
    std::list<std::unique_ptr<Session>> m_sessions;
};

}  // namespace proxytool
