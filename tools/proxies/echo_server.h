// A TCP echo server on 127.0.0.1 (ephemeral port): every byte received is sent back.
// Start and Stop from the test's thread; Stop (also run by the destructor) ends every session.
#pragma once
#include <cstdint>

#include "tools/proxies/loopback_server.h"

namespace proxytool {

class EchoServer : public LoopbackServer {
public:
    EchoServer() = default;
    ~EchoServer() override { Stop(); }

private:
    void Serve(int fd) override;
};

// A loopback port on which nothing listens (the socket is bound but never listens), so a connect to
// it is refused at once. The port stays reserved while the object lives.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    uint16_t Port() const { return m_port; }

private:
    int m_fd = -1;
    uint16_t m_port = 0;
};

}  // namespace proxytool
