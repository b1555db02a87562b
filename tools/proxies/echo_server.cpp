/*
 * Gives tests a peer that returns what it reads until the stream or the server ends, and a port
 * whose socket is bound but never listens.
 */
#include "tools/proxies/echo_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace proxytool {

void EchoServer::Serve(int fd) {
    char buf[16384];
    for (;;) {
        const long n = ReadSome(fd, buf, sizeof buf, StopFd());
        if (n <= 0 || !WriteAll(fd, buf, static_cast<size_t>(n))) break;
    }
}

RefusingPort::RefusingPort() {
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free one, read back below; m_port stays 0 if bind fails.
    if (m_fd >= 0 && bind(m_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) {
        uint32_t address = 0;
        LocalAddress(m_fd, &address, &m_port);
    }
}

RefusingPort::~RefusingPort() { CloseFd(m_fd); }

}  // namespace proxytool
