// A TCP socket whose readiness arrives as calls of its On* operations (receive, send, out-of-band,
// accept, connect, close) on the thread that created or attached it, while that thread dispatches
// its messages. Every member is for that thread only, and the object must be destroyed there.
// Failures answer false (or -1) with a Winsock-style reason in GetLastError() (platform/net.h);
// a connect that is under way answers false with kSockErrWouldBlock and ends in OnConnect.
#pragma once
#include <cstdint>

#include "platform/msgloop.h"
#include "platform/net.h"

class QfxAsyncSocket {
public:
    static constexpr uint32_t kAllEvents =
        plat::FD_READ | plat::FD_WRITE | plat::FD_OOB | plat::FD_ACCEPT | plat::FD_CONNECT | plat::FD_CLOSE;
    // The message that carries the notifications to the socket's hidden window.
    static constexpr uint32_t WM_QFX_ASYNC_SOCKET = plat::WM_USER + 1010;

    QfxAsyncSocket() = default;
    virtual ~QfxAsyncSocket();
    QfxAsyncSocket(const QfxAsyncSocket&) = delete;
    QfxAsyncSocket& operator=(const QfxAsyncSocket&) = delete;

    // A new socket, bound when a local port or address is given, notifying the chosen kinds.
    bool Create(uint16_t localPort = 0, uint32_t events = kAllEvents, const char* localAddress = nullptr);
    // Takes over an open socket; false (and the socket left alone) when this one already holds one.
    bool Attach(plat::SocketHandle socket, uint32_t events = kAllEvents);
    // Hands the socket back without closing it; its notifications stop. kInvalidSocket when none.
    plat::SocketHandle Detach();
    bool AsyncSelect(uint32_t events = kAllEvents);
    plat::SocketHandle GetHandle() const { return m_hSocket; }
    static int GetLastError() { return plat::SocketLastError(); }
    bool GetPeerName(plat::SocketAddress* out) const;
    bool GetSockName(plat::SocketAddress* out) const;

    // Resolves host (dotted form or name) and connects.
    virtual bool Connect(const char* host, uint16_t port);
    virtual bool Connect(const plat::SocketAddress& address);
    virtual bool Listen(int backlog = 5);
    // The next pending connection goes to other, which must hold no socket.
    virtual bool Accept(QfxAsyncSocket& other, plat::SocketAddress* peer = nullptr);
    // Harmless without a socket.
    virtual void Close();
    // Bytes received (0 = the peer closed) or sent; -1 with GetLastError().
    virtual int Receive(void* buffer, int length);
    virtual int Send(const void* data, int length);

protected:
    // error: 0, or the Winsock-style number reported with the notification.
    virtual void OnReceive(int /*error*/) {}
    virtual void OnSend(int /*error*/) {}
    virtual void OnOutOfBandData(int /*error*/) {}
    virtual void OnAccept(int /*error*/) {}
    virtual void OnConnect(int /*error*/) {}
    virtual void OnClose(int /*error*/) {}
    virtual bool ConnectHelper(const plat::SocketAddress& address);

    plat::SocketHandle m_hSocket = plat::kInvalidSocket;

private:
    void Notify(plat::WParam socket, plat::LParam lParam);
    void DropWindow();

    plat::WindowId m_window = 0;
};
