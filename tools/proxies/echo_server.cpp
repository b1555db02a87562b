#include "tools/proxies/echo_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace proxytool {

bool EchoServer::Start()
{
    if (m_listen >= 0) return false;
    m_stop.Clear();
    m_listen = ListenLoopback(&m_port);
    if (m_listen < 0) return false;
    m_acceptor = std::thread([this] { AcceptLoop(); });
    return true;
}

void EchoServer::Stop()
{
    if (m_listen < 0) return;
    m_stop.Signal();
    if (m_acceptor.joinable()) m_acceptor.join();
    std::list<std::thread> sessions;
    {
        std::lock_guard<std::mutex> g(m_lock);
        sessions.swap(m_sessions);
    }
    for (std::thread& t : sessions) t.join();
    CloseFd(m_listen);
}

void EchoServer::AcceptLoop()
{
    for (;;) {
        int fd = AcceptOrStop(m_listen, m_stop.Fd());
        if (fd < 0) return;
        std::lock_guard<std::mutex> g(m_lock);
        m_sessions.emplace_back([this, fd]() mutable {
            char buf[16384];
            for (;;) {
                const long n = ReadSome(fd, buf, sizeof buf, m_stop.Fd());
                if (n <= 0 || !WriteAll(fd, buf, static_cast<size_t>(n))) break;
            }
            CloseFd(fd);
        });
    }
}

RefusingPort::RefusingPort()
{
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (m_fd >= 0 && bind(m_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) {
        uint32_t address = 0;
        LocalAddress(m_fd, &address, &m_port);
    }
}

RefusingPort::~RefusingPort() { CloseFd(m_fd); }

} // namespace proxytool
