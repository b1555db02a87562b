// Loopback proxy servers for the proxy tests, written from the protocols: SOCKS4 and SOCKS4A,
// SOCKS5 (RFC 1928) with the user/password login of RFC 1929, and HTTP CONNECT (RFC 7231 4.3.6).
// Each listens on 127.0.0.1 at an ephemeral port; once a tunnel is up it relays bytes both ways.
// The proxy resolves names only from its own table (no DNS) and connects only to 127.0.0.0/8.
// Start and Stop from the test's thread; Stop (also run by the destructor) ends every session.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tools/proxies/loopback_server.h"

namespace proxytool {

enum class ProxyKind { Socks4, Socks4a, Socks5, Http };

// How the proxy answers. The defaults give a working tunnel without a login.
struct ProxyBehaviour {
    ProxyKind kind = ProxyKind::Socks5;
    // Names the proxy can resolve (SOCKS4A, SOCKS5, HTTP), to addresses in host byte order.
    std::map<std::string, uint32_t> hosts = {{"localhost", 0x7F000001u}};

    // A login is demanded (SOCKS5: method 2 then RFC 1929; HTTP: Proxy-Authorization Basic).
    bool requireLogin = false;
    std::string user, password;

    // SOCKS4/4A: the reply code to a request that could be served (90 granted; 91-93 rejected).
    uint8_t socks4Reply = 90;
    // SOCKS5: the method chosen whatever was offered (for example 0xFF); -1 chooses by the rules.
    int socks5Method = -1;
    // SOCKS5: a non-zero reply code is sent in place of success (0x01-0x08).
    uint8_t socks5Reply = 0;
    // SOCKS5: the bound address of a success reply as a domain name (type 3) instead of IPv4.
    std::string socks5BoundName;
    // BIND replies (SOCKS4 and SOCKS5): the first reply names 0.0.0.0 instead of 127.0.0.1.
    bool bindReplyZeroAddress = false;

    // HTTP: a status line to answer in place of "HTTP/1.1 200 Connection established"
    // (a 2xx line still opens the tunnel).
    std::string httpStatusLine;
    // Bytes sent as the whole answer to the first message, after which the proxy closes.
    std::string rawReply;

    // Reads the first message and then says nothing, keeping the connection open.
    bool silent = false;
    // Reads the first message and closes the connection.
    bool closeAfterFirstMessage = false;
};

// What the proxy saw in its latest session.
struct ProxySeen {
    int sessions = 0;
    int command = 0;                    // 1 connect, 2 bind (SOCKS)
    std::vector<uint8_t> firstMessage;  // the bytes of the client's first message (SOCKS)
    std::vector<uint8_t> methods;       // SOCKS5 methods offered
    std::string user, password;         // SOCKS5 login; SOCKS4 user id in user
    std::string targetHost;             // the name asked for (empty for an address)
    uint32_t targetAddress = 0;         // host byte order
    uint16_t targetPort = 0;
    std::string httpHead;  // the HTTP request head as received
    bool tunnelOpened = false;
};

class ProxyServer : public LoopbackServer {
public:
    explicit ProxyServer(ProxyBehaviour behaviour) : m_behaviour(std::move(behaviour)) {}
    ~ProxyServer() override { Stop(); }

    ProxySeen Seen() const;

private:
    void Accepted(int number) override;
    void Serve(int fd) override;
    void Socks4(int fd, uint8_t version);
    void Socks5(int fd, uint8_t version);
    void Http(int fd, char first);
    // Resolves a name from the table; false when unknown.
    bool Resolve(const std::string& name, uint32_t* address) const;
    // The bind half of a SOCKS exchange: listens, reports, accepts one peer and relays.
    void Bind(int fd, bool socks5);
    // Misbehaviours that follow the client's first message; true when the session must end.
    bool EndsAfterFirstMessage(int fd);
    void Record(const std::function<void(ProxySeen&)>& change);

    const ProxyBehaviour m_behaviour;
    mutable std::mutex m_lock;  // guards m_seen
    ProxySeen m_seen;
};

}  // namespace proxytool
