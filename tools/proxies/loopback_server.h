// The accepting half of the loopback stand-ins: listens on 127.0.0.1 at an ephemeral port and
// serves every connection on a thread of its own until Stop.
// Start and Stop from the test's thread. A derived class calls Stop in its own destructor, so that
// no session is still running in it while its members go.
#pragma once
#include <cstdint>
#include <list>
#include <mutex>
#include <thread>

#include "tools/proxies/socket_io.h"

namespace proxytool {

class LoopbackServer {
public:
    virtual ~LoopbackServer() { Stop(); }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // False when already started or when no port could be had.
    bool Start();
    // Ends every session and waits for them; harmless when not started.
    void Stop();
    uint16_t Port() const { return m_port; }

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
    void AcceptLoop();

    StopSignal m_stop;
    int m_listen = -1;
    uint16_t m_port = 0;
    std::thread m_acceptor;
    std::mutex m_sessionsLock;
    std::list<std::thread> m_sessions;
};

}  // namespace proxytool
