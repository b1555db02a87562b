// A socket that reaches its target through a SOCKS4, SOCKS4A, SOCKS5 or HTTP CONNECT proxy: Connect
// starts the connection to the proxy and the handshake runs on the socket's notifications; once it is
// done the socket is a plain tunnel to the target (OnSend(0) is called once more). Every failure closes
// the socket, leaves the reason in GetProxyError() and calls OnProxyError(the handshake state).
// Thread: as QfxAsyncSocket, everything on the owning thread. The password is never logged.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "net/qfx_async_socket.h"
#include "platform/sync.h"

constexpr int PROXY_NONE = 0;
constexpr int PROXY_SOCKS4 = 1;
constexpr int PROXY_SOCKS4A = 2;
constexpr int PROXY_SOCKS5 = 3;
constexpr int PROXY_HTTP = 4;

constexpr int PROXY_ERR_CONNECT = 1;         // the connection to the proxy failed
constexpr int PROXY_ERR_HANDSHAKE = 2;       // a message not sent whole, a failed receive, a wrong reply
constexpr int PROXY_ERR_VERSION = 3;         // a SOCKS5 reply whose version is not 5
constexpr int PROXY_ERR_NO_METHOD = 4;       // the SOCKS5 proxy chose neither "none" nor user/password
constexpr int PROXY_ERR_AUTH_FAILED = 5;     // SOCKS5 user/password rejected
constexpr int PROXY_ERR_AUTH_REQUIRED = 6;   // the SOCKS5 proxy wants a login and none is set
constexpr int PROXY_ERR_UNRESOLVED = 7;      // the name cannot be resolved here and SOCKS4 cannot carry it
constexpr int PROXY_ERR_FIELD_TOO_LONG = 8;  // a host, user or password too long for the protocol

class QfxProxySocket : public QfxAsyncSocket {
public:
    // Handshake states.
    static constexpr int kStateNone = 0;
    static constexpr int kStateConnecting = 1;
    static constexpr int kStateBinding = 2;
    // Longest host, user or password a SOCKS message can carry (one length byte).
    static constexpr size_t kMaxSocksField = 255;
    // Longest HTTP reply head accepted from the proxy.
    static constexpr size_t kMaxHttpReply = 8192;

    QfxProxySocket() = default;
    ~QfxProxySocket() override;

    void SetProxyType(int type);
    // Without a login.
    void SetProxy(int type, const char* host, uint16_t port);
    // With a login (used by SOCKS5 and HTTP; also when user is empty).
    void SetProxyWithLogin(int type, const char* host, uint16_t port, const char* user, const char* password);

    // True when the connect has started (false with kSockErrWouldBlock counts as started).
    // A name is resolved here first; when it cannot be, SOCKS4A, SOCKS5 and HTTP pass it to the proxy
    // and SOCKS4 fails with PROXY_ERR_UNRESOLVED.
    bool Connect(const char* host, uint16_t port) override;
    bool Connect(const plat::SocketAddress& address) override;
    // Asks the proxy to accept one connection for this socket (SOCKS BIND). address: the expected peer.
    bool ListenViaProxy(const plat::SocketAddress& address);
    bool Listen(int backlog = 5) override;
    // With a proxy type the tunnel itself goes to other; without, an ordinary accept.
    bool Accept(QfxAsyncSocket& other, plat::SocketAddress* peer = nullptr) override;
    void Close() override;
    // Refused with kSockErrWouldBlock while a handshake runs.
    int Receive(void* buffer, int length) override;
    int Send(const void* data, int length) override;

    int GetProxyError() const { return m_error; }
    int GetProxyType() const { return m_proxyType; }
    int GetHandshakeState() const { return m_state; }

protected:
    void OnReceive(int error) override;
    void OnConnect(int error) override;
    void OnClose(int error) override;
    // state: the handshake state when the failure happened.
    virtual void OnProxyError(int /*state*/) {}
    // The address (host byte order) and port the proxy listens on for a bind.
    virtual void OnProxyBound(uint32_t /*address*/, uint16_t /*port*/) {}

    int m_state = kStateNone;

private:
    bool StartProxyConnection();
    // Checks the lengths the chosen protocol can carry; sets PROXY_ERR_FIELD_TOO_LONG.
    bool FieldsFit(const std::string& host);
    void SendFirstMessage();
    bool SendWhole(const std::vector<uint8_t>& message);
    bool SendSocks5Request();
    // Reads until the reply holds m_replyExpected bytes: 1 complete, 0 wait, -1 failed (handled).
    int ReadReply();
    void ReceiveSocks4();
    void ReceiveSocks5();
    void ReceiveHttp();
    void TunnelReady();
    void Fail(int error, int replyCode = -1);
    void ResetReply();
    std::string TargetText() const;

    std::string m_targetHost;
    std::vector<uint8_t> m_reply;
    size_t m_replyExpected = 0;
    std::string m_replyText;
    int m_step = 0;
    uint16_t m_targetPort = 0;     // host byte order
    uint32_t m_targetAddress = 0;  // host byte order; 0 = the proxy resolves m_targetHost
    int m_error = 0;
    int m_proxyType = PROXY_NONE;
    std::string m_proxyHost;
    uint16_t m_proxyPort = 0;
    std::string m_user;
    std::string m_password;
    bool m_useLogin = false;
};

// A proxy socket with a synchronous connect that dispatches the thread's messages while it waits.
class QfxSyncProxySocket : public QfxProxySocket {
public:
    QfxSyncProxySocket();
    ~QfxSyncProxySocket() override;

    // 1 when the tunnel to target host:port is ready within timeoutSeconds (one deadline from the
    // start), 0 otherwise (the socket is then closed; GetProxyError() tells proxy failures). A quit
    // request taken from the queue is posted again for the outer loop. On success the caller usually
    // hands Detach() to QfxSocket::AttachConnected.
    int SyncConnect(const char* targetHost, uint16_t targetPort, int type, const char* proxyHost, uint16_t proxyPort,
                    const char* user, const char* password, uint32_t timeoutSeconds);

protected:
    void OnSend(int error) override;
    void OnConnect(int error) override;
    void OnProxyError(int state) override;
    void OnProxyBound(uint32_t address, uint16_t port) override;

private:
    // Manual reset, cleared by each SyncConnect: set when the tunnel is ready / the proxy failed.
    plat::Event m_ready{true};
    plat::Event m_failed{true};
};
