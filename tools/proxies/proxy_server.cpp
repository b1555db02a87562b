/*
 * Plays the proxy side of a SOCKS4, SOCKS4A, SOCKS5 or HTTP CONNECT session on an accepted socket,
 * with deviations switched on through m_behaviour. Serve reads one byte and hands it with the
 * socket to the handler for the configured kind. The handler reads the client's message, records
 * it, lets EndsAfterFirstMessage cut the session short, and otherwise connects to a loopback
 * target, answers and relays. Both SOCKS handlers pass the bind command on to Bind. What was seen
 * goes into m_seen under m_lock, and a request is recorded before it is answered, so a client
 * holding the answer can already read the record.
 */
#include "tools/proxies/proxy_server.h"

#include <arpa/inet.h>
#include <cctype>
#include <cstring>
#include <functional>

namespace proxytool {

namespace {

constexpr uint8_t kSocks4Granted = 90;
constexpr uint8_t kSocks4Rejected = 91;
constexpr uint8_t kSocks5Version = 5;
constexpr uint8_t kNoAuth = 0x00;
constexpr uint8_t kUserPassword = 0x02;
constexpr uint8_t kNoAcceptableMethod = 0xFF;
constexpr uint8_t kRepSuccess = 0x00;
constexpr uint8_t kRepNotAllowed = 0x02;
constexpr uint8_t kRepHostUnreachable = 0x04;
constexpr uint8_t kRepRefused = 0x05;
constexpr uint8_t kRepCommandNotSupported = 0x07;
constexpr uint8_t kRepAddressNotSupported = 0x08;

// Network byte order, high byte first: port 1080 is 0x0438 and goes out as 04 38.
void PutPort(std::vector<uint8_t>& out, uint16_t port) {
    out.push_back(static_cast<uint8_t>(port >> 8));
    out.push_back(static_cast<uint8_t>(port));
}

void PutAddress(std::vector<uint8_t>& out, uint32_t address) {
    // The shift counter is signed because the loop ends when it drops from 0 to -8; 0x7F000001
    // goes out as 7F 00 00 01.
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(address >> s));
}

// The first byte is widened before the shift, since 128 or more shifted by 24 would not fit a
// signed int; the other shifts fit.
uint32_t GetAddress(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }

// SOCKS4 reply: VN 0, CD, DSTPORT, DSTIP.
std::vector<uint8_t> Socks4Reply(uint8_t code, uint16_t port, uint32_t address) {
    // Port comes before address here, the reverse of Socks5Reply, and the parameters of both
    // helpers follow their wire order. Swapping two arguments still compiles, because the integers
    // convert silently.
    std::vector<uint8_t> r = {0, code};
    PutPort(r, port);
    PutAddress(r, address);
    return r;
}

// SOCKS5 reply with an IPv4 bound address.
std::vector<uint8_t> Socks5Reply(uint8_t code, uint32_t address, uint16_t port) {
    // The 0 is the reserved byte and the 1 marks an IPv4 address, so the reply is always 4 + 4 + 2
    // = 10 bytes, with zeros for address and port when a request is refused.
    std::vector<uint8_t> r = {kSocks5Version, code, 0, 1};
    PutAddress(r, address);
    PutPort(r, port);
    return r;
}

bool Send(int fd, const std::vector<uint8_t>& bytes) { return WriteAll(fd, bytes.data(), bytes.size()); }

std::string Lower(std::string s) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 127 are where char is signed.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Value of the first header with this name (case-insensitive), trimmed; false when absent.
bool FindHeader(const std::string& head, const std::string& name, std::string* value) {
    // Starting at the first line break skips the request line. From here on pos stands on the line
    // break before the line to be examined.
    size_t pos = head.find("\r\n");
    while (pos != std::string::npos && pos + 2 < head.size()) {
        const size_t start = pos + 2;
        const size_t end = head.find("\r\n", start);
        // Two line breaks in a row are the blank line that ends the head, so nothing after it is
        // taken for a header.
        if (end == std::string::npos || end == start) break;
        const std::string line = head.substr(start, end - start);
        const size_t colon = line.find(':');
        // A line without a colon is passed over, and a repeated header yields its first value.
        if (colon != std::string::npos && Lower(line.substr(0, colon)) == Lower(name)) {
            size_t b = colon + 1;
            while (b < line.size() && (line[b] == ' ' || line[b] == '\t')) ++b;
            size_t e = line.size();
            while (e > b && (line[e - 1] == ' ' || line[e - 1] == '\t')) --e;
            *value = line.substr(b, e - b);
            return true;
        }
        // Moves to the break itself and not past it, because the next turn adds the 2.
        pos = end;
    }
    return false;
}

}  // namespace

// Hands out a copy made under the lock, so the caller keeps a consistent snapshot while a session
// goes on recording.
ProxySeen ProxyServer::Seen() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_seen;
}

// The callback runs with m_lock held. It must not call Seen or Record, as the mutex is not
// recursive, and it should only copy data, not wait on a socket.
void ProxyServer::Record(const std::function<void(ProxySeen&)>& change) {
    std::lock_guard<std::mutex> g(m_lock);
    change(m_seen);
}

void ProxyServer::Accepted(int number) {
    std::lock_guard<std::mutex> g(m_lock);
    // Wipes what the previous session left, so a test never reads an old user or target as if it
    // belonged to this session; only the session number is put back.
    m_seen = ProxySeen{};
    m_seen.sessions = number;
}

bool ProxyServer::Resolve(const std::string& name, uint32_t* address) const {
    in_addr a{};
    if (inet_pton(AF_INET, name.c_str(), &a) == 1) {
        *address = ntohl(a.s_addr);
        return true;
    }
    // The name is lowered before the lookup but the table's keys are not, so an entry in hosts
    // must be written in lower case to be found. On failure *address keeps its old value.
    auto it = m_behaviour.hosts.find(Lower(name));
    if (it == m_behaviour.hosts.end()) return false;
    *address = it->second;
    return true;
}

void ProxyServer::Serve(int fd) {
    uint8_t first = 0;
    // This byte is consumed from the socket, which is why the handlers receive it as an argument.
    // For SOCKS it must match the version; otherwise the session ends without an answer.
    if (ReadExact(fd, &first, 1, StopFd())) {
        switch (m_behaviour.kind) {
        case ProxyKind::Socks4:
        case ProxyKind::Socks4a:
            if (first == 4) Socks4(fd, first);
            break;
        case ProxyKind::Socks5:
            if (first == kSocks5Version) Socks5(fd, first);
            break;
        case ProxyKind::Http:
            Http(fd, static_cast<char>(first));
            break;
        }
    }
}

// The order gives precedence: rawReply wins over closeAfterFirstMessage, which wins over silent.
// Callers must have read and recorded the first message before calling.
bool ProxyServer::EndsAfterFirstMessage(int fd) {
    if (!m_behaviour.rawReply.empty()) {
        WriteAll(fd, m_behaviour.rawReply);
        return true;
    }
    if (m_behaviour.closeAfterFirstMessage) return true;
    if (m_behaviour.silent) {
        WaitForCloseOrStop(fd, StopFd());
        return true;
    }
    return false;
}

void ProxyServer::Socks4(int fd, uint8_t version) {
    // VN CD DSTPORT(2) DSTIP(4) USERID NUL [HOST NUL when DSTIP is 0.0.0.x, x != 0: SOCKS4A]
    uint8_t head[8] = {version};
    // head[0] already holds the version, so the remaining seven bytes go in from index 1.
    if (!ReadExact(fd, head + 1, 7, StopFd())) return;
    std::string userId, host;
    if (!ReadZeroTerminated(fd, &userId, 255, StopFd())) return;
    const uint16_t port = static_cast<uint16_t>((head[2] << 8) | head[3]);
    uint32_t address = GetAddress(head + 4);
    const bool named = m_behaviour.kind == ProxyKind::Socks4a && address != 0 && address <= 0xFF;
    if (named && !ReadZeroTerminated(fd, &host, 255, StopFd())) return;

    // The terminators were dropped while reading and are put back here, so firstMessage equals the
    // bytes received: user "bob" and host "localhost" give 8 + 4 + 10 = 22 bytes.
    Record([&](ProxySeen& s) {
        s.command = head[1];
        s.firstMessage.assign(head, head + 8);
        s.firstMessage.insert(s.firstMessage.end(), userId.begin(), userId.end());
        s.firstMessage.push_back(0);
        if (named) {
            s.firstMessage.insert(s.firstMessage.end(), host.begin(), host.end());
            s.firstMessage.push_back(0);
        }
        s.user = userId;
        s.targetHost = host;
        s.targetAddress = address;
        s.targetPort = port;
    });
    if (EndsAfterFirstMessage(fd)) return;

    // A configured rejection is sent before the command or target is looked at, so no connection
    // is attempted.
    if (m_behaviour.socks4Reply != kSocks4Granted) {
        Send(fd, Socks4Reply(m_behaviour.socks4Reply, port, address));
        return;
    }
    if (head[1] == 2) {
        Bind(fd, false);
        return;
    }
    int target = -1;
    // Resolve overwrites the 0.0.0.x marker with the real address, which the reply then carries;
    // the record made above keeps the marker. An unknown command, an unknown name, an address
    // outside loopback and a failed connect all leave target at -1 and share one rejection code.
    if (head[1] == 1 && (!named || Resolve(host, &address))) target = ConnectLoopback(address, port);
    if (target < 0) {
        Send(fd, Socks4Reply(kSocks4Rejected, port, address));
        return;
    }
    // Recorded before the reply, so a client that sees the tunnel also sees the record.
    Record([](ProxySeen& s) { s.tunnelOpened = true; });
    if (Send(fd, Socks4Reply(kSocks4Granted, port, address))) Relay(fd, target, StopFd());
    CloseFd(target);
}

void ProxyServer::Socks5(int fd, uint8_t version) {
    // Greeting: VER NMETHODS METHODS.
    uint8_t count = 0;
    if (!ReadExact(fd, &count, 1, StopFd())) return;
    std::vector<uint8_t> methods(count);
    if (count > 0 && !ReadExact(fd, methods.data(), count, StopFd())) return;
    // For SOCKS5 the first message is the greeting alone, so rawReply, silent and
    // closeAfterFirstMessage take effect before a method is chosen.
    Record([&](ProxySeen& s) {
        s.firstMessage = {version, count};
        s.firstMessage.insert(s.firstMessage.end(), methods.begin(), methods.end());
        s.methods = methods;
    });
    if (EndsAfterFirstMessage(fd)) return;

    auto offered = [&](uint8_t m) {
        for (uint8_t x : methods)
            if (x == m) return true;
        return false;
    };
    // A forced method wins even if the client never offered it. Otherwise a required login needs
    // method 2 on offer: a client offering only 0 gets 0xFF.
    uint8_t method = kNoAcceptableMethod;
    if (m_behaviour.socks5Method >= 0)
        method = static_cast<uint8_t>(m_behaviour.socks5Method);
    else if (m_behaviour.requireLogin)
        method = offered(kUserPassword) ? kUserPassword : kNoAcceptableMethod;
    else if (offered(kNoAuth))
        method = kNoAuth;
    if (!Send(fd, {kSocks5Version, method})) return;
    // The choice has been sent by now. Only the two methods implemented here can continue, so 0xFF
    // or another forced value ends the session.
    if (method != kNoAuth && method != kUserPassword) return;

    // This also runs when method 2 was forced without requireLogin; the login is then still
    // compared with the configured user and password.
    if (method == kUserPassword) {
        // RFC 1929: VER(1) ULEN UNAME PLEN PASSWD -> VER STATUS.
        uint8_t ver = 0, len = 0;
        std::string user, password;
        if (!ReadExact(fd, &ver, 1, StopFd()) || ver != 1) return;
        if (!ReadExact(fd, &len, 1, StopFd())) return;
        user.resize(len);
        if (len > 0 && !ReadExact(fd, user.data(), len, StopFd())) return;
        if (!ReadExact(fd, &len, 1, StopFd())) return;
        password.resize(len);
        if (len > 0 && !ReadExact(fd, password.data(), len, StopFd())) return;
        Record([&](ProxySeen& s) {
            s.user = user;
            s.password = password;
        });
        const bool ok = user == m_behaviour.user && password == m_behaviour.password;
        // The client gets a status in both cases, 0 for a match and 1 for a mismatch, and a
        // mismatch then ends the session.
        if (!Send(fd, {1, static_cast<uint8_t>(ok ? 0 : 1)}) || !ok) return;
    }

    // Request: VER CMD RSV ATYP DST.ADDR DST.PORT.
    uint8_t req[4];
    if (!ReadExact(fd, req, 4, StopFd()) || req[0] != kSocks5Version) return;
    std::string host;
    uint32_t address = 0;
    // A failed lookup is only noted here. The port still has to be read and the request recorded
    // before the refusal goes out.
    bool addressKnown = true;
    if (req[3] == 1) {
        uint8_t a[4];
        if (!ReadExact(fd, a, 4, StopFd())) return;
        address = GetAddress(a);
    } else if (req[3] == 3) {
        uint8_t len = 0;
        if (!ReadExact(fd, &len, 1, StopFd())) return;
        host.resize(len);
        if (len > 0 && !ReadExact(fd, host.data(), len, StopFd())) return;
        addressKnown = Resolve(host, &address);
    } else if (req[3] == 4) {
        // The sixteen bytes are read only to reach the port behind them; the address type is
        // refused further down.
        uint8_t a[16];
        if (!ReadExact(fd, a, 16, StopFd())) return;
        addressKnown = false;
    }
    uint8_t p[2];
    if (!ReadExact(fd, p, 2, StopFd())) return;
    const uint16_t port = static_cast<uint16_t>((p[0] << 8) | p[1]);
    Record([&](ProxySeen& s) {
        s.command = req[1];
        s.targetHost = host;
        s.targetAddress = address;
        s.targetPort = port;
    });

    if (m_behaviour.socks5Reply != kRepSuccess) {
        Send(fd, Socks5Reply(m_behaviour.socks5Reply, 0, 0));
        return;
    }
    // The order of these checks decides which code a client sees when several apply. A bind
    // request is dispatched before addressKnown is tested, so it goes ahead even with a name the
    // table lacks.
    if (req[3] != 1 && req[3] != 3) {
        Send(fd, Socks5Reply(kRepAddressNotSupported, 0, 0));
        return;
    }
    if (req[1] == 2) {
        Bind(fd, true);
        return;
    }
    if (req[1] != 1) {
        Send(fd, Socks5Reply(kRepCommandNotSupported, 0, 0));
        return;
    }
    if (!addressKnown) {
        Send(fd, Socks5Reply(kRepHostUnreachable, 0, 0));
        return;
    }
    // ConnectLoopback would refuse such an address too, but its -1 would be reported as a refused
    // connection; testing here gives the separate "not allowed" code.
    if ((address >> 24) != 127) {
        Send(fd, Socks5Reply(kRepNotAllowed, 0, 0));
        return;
    }
    int target = ConnectLoopback(address, port);
    if (target < 0) {
        Send(fd, Socks5Reply(kRepRefused, 0, 0));
        return;
    }
    uint32_t bound = 0;
    uint16_t boundPort = 0;
    LocalAddress(target, &bound, &boundPort);
    std::vector<uint8_t> reply;
    if (!m_behaviour.socks5BoundName.empty()) {
        // The length travels in one byte, so the configured name must not exceed 255 bytes.
        // "proxy" gives 05 00 00 03 05, then the name and the port.
        reply = {kSocks5Version, kRepSuccess, 0, 3, static_cast<uint8_t>(m_behaviour.socks5BoundName.size())};
        reply.insert(reply.end(), m_behaviour.socks5BoundName.begin(), m_behaviour.socks5BoundName.end());
        PutPort(reply, boundPort);
    } else {
        reply = Socks5Reply(kRepSuccess, bound, boundPort);
    }
    Record([](ProxySeen& s) { s.tunnelOpened = true; });
    if (Send(fd, reply)) Relay(fd, target, StopFd());
    CloseFd(target);
}

// Sends two replies on success: the first tells the client where to expect the peer, the second
// names the peer that connected. The address and port in the client's request play no part.
void ProxyServer::Bind(int fd, bool socks5) {
    uint16_t port = 0;
    int listener = ListenLoopback(&port);
    if (listener < 0) {
        Send(fd, socks5 ? Socks5Reply(kRepHostUnreachable, 0, 0) : Socks4Reply(kSocks4Rejected, 0, 0));
        return;
    }
    const uint32_t shown = m_behaviour.bindReplyZeroAddress ? 0 : 0x7F000001u;
    if (Send(fd, socks5 ? Socks5Reply(kRepSuccess, shown, port) : Socks4Reply(kSocks4Granted, port, shown))) {
        int peer = AcceptOrStop(listener, StopFd());
        uint32_t peerAddress = 0;
        uint16_t peerPort = 0;
        // peer is -1 when the stop came first or accept failed; CloseFd below ignores that value.
        if (peer >= 0 && PeerAddress(peer, &peerAddress, &peerPort)) {
            Record([](ProxySeen& s) { s.tunnelOpened = true; });
            if (Send(fd, socks5 ? Socks5Reply(kRepSuccess, peerAddress, peerPort)
                                : Socks4Reply(kSocks4Granted, peerPort, peerAddress)))
                Relay(fd, peer, StopFd());
        }
        CloseFd(peer);
    }
    CloseFd(listener);
}

void ProxyServer::Http(int fd, char first) {
    std::string head(1, first);
    // The byte Serve consumed is already in head, so the stored request is complete and that byte
    // counts towards the 8192.
    if (!ReadHttpHead(fd, &head, 8192, StopFd())) return;
    Record([&](ProxySeen& s) { s.httpHead = head; });
    if (EndsAfterFirstMessage(fd)) return;

    // Request line: CONNECT host:port HTTP/1.x
    const std::string line = head.substr(0, head.find("\r\n"));
    const size_t sp1 = line.find(' ');
    const size_t sp2 = line.find(' ', sp1 == std::string::npos ? 0 : sp1 + 1);
    if (sp1 == std::string::npos || sp2 == std::string::npos || line.substr(0, sp1) != "CONNECT" ||
        line.compare(sp2 + 1, 5, "HTTP/") != 0) {
        WriteAll(fd, std::string("HTTP/1.1 400 Bad Request\r\n\r\n"));
        return;
    }
    // For "CONNECT localhost:443 HTTP/1.1" the spaces are at 7 and 21, so 13 characters are taken
    // from index 8.
    const std::string authority = line.substr(sp1 + 1, sp2 - sp1 - 1);
    // Searching from the right means that a host containing colons loses only its port.
    const size_t colon = authority.rfind(':');
    const std::string host = colon == std::string::npos ? authority : authority.substr(0, colon);
    // A missing colon gives -1 and a port without leading digits gives 0, so both fall into the
    // 400 answer below.
    const long port = colon == std::string::npos ? -1 : std::strtol(authority.c_str() + colon + 1, nullptr, 10);
    if (port <= 0 || port > 65535) {
        WriteAll(fd, std::string("HTTP/1.1 400 Bad Request\r\n\r\n"));
        return;
    }
    Record([&](ProxySeen& s) {
        s.targetHost = host;
        s.targetPort = static_cast<uint16_t>(port);
    });

    if (m_behaviour.requireLogin) {
        std::string value;
        const std::string expected = "Basic " + Base64(m_behaviour.user + ":" + m_behaviour.password);
        // The value must match exactly, including the case of "Basic", though the header's name
        // may be in any case.
        if (!FindHeader(head, "Proxy-Authorization", &value) || value != expected) {
            WriteAll(fd, std::string("HTTP/1.1 407 Proxy Authentication Required\r\n"
                                     "Proxy-Authenticate: Basic realm=\"loopback\"\r\n\r\n"));
            return;
        }
    }
    const std::string status =
        m_behaviour.httpStatusLine.empty() ? "HTTP/1.1 200 Connection established" : m_behaviour.httpStatusLine;
    // The first character after the first space decides: "HTTP/1.1 200 ..." goes on to connect,
    // while a configured "HTTP/1.1 503 ..." is sent as it stands and no target is contacted.
    const size_t statusSpace = status.find(' ');
    if (statusSpace == std::string::npos || status.compare(statusSpace + 1, 1, "2") != 0) {
        WriteAll(fd, status + "\r\n\r\n");
        return;
    }
    uint32_t address = 0;
    if (!Resolve(host, &address)) {
        WriteAll(fd, std::string("HTTP/1.1 502 Bad Gateway\r\n\r\n"));
        return;
    }
    if ((address >> 24) != 127) {
        WriteAll(fd, std::string("HTTP/1.1 403 Forbidden\r\n\r\n"));
        return;
    }
    int target = ConnectLoopback(address, static_cast<uint16_t>(port));
    if (target < 0) {
        WriteAll(fd, std::string("HTTP/1.1 502 Bad Gateway\r\n\r\n"));
        return;
    }
    // For HTTP the address is stored only once the target is connected, so after a refusal
    // targetAddress stays 0 although host and port are recorded.
    Record([&](ProxySeen& s) {
        s.targetAddress = address;
        s.tunnelOpened = true;
    });
    if (WriteAll(fd, status + "\r\n\r\n")) Relay(fd, target, StopFd());
    CloseFd(target);
}

}  // namespace proxytool
