/*
 * Wraps a non-blocking TCP socket and turns its readiness messages into calls of the On* handlers.
 * Create and Accept obtain a socket and pass it to Attach, which makes a hidden window, stores the
 * handle and asks for notifications through AsyncSelect. Messages reach the window's callback,
 * then Notify, which picks the handler. The handle and the window share one lifetime: Close and
 * Detach give up both, and the callback holds a raw pointer to the object, so the window must not
 * outlive it.
 */
#include "net/qfx_async_socket.h"

QfxAsyncSocket::~QfxAsyncSocket() {
    // Not virtual dispatch: derived parts are already gone here.
    QfxAsyncSocket::Close();
}

bool QfxAsyncSocket::Create(uint16_t localPort, uint32_t events, const char* localAddress) {
    if (m_hSocket != plat::kInvalidSocket) {
        plat::SetSocketLastError(plat::kSockErrInvalid);
        return false;
    }
    plat::SocketHandle s = plat::CreateTcpSocket();
    if (s == plat::kInvalidSocket) return false;
    // Binding is skipped when the port is 0 and the address is null or empty.
    if (localPort != 0 || (localAddress && *localAddress)) {
        plat::SocketAddress a;
        if (!plat::ResolveAddress(localAddress ? localAddress : "", localPort, &a) || !plat::BindSocket(s, a)) {
            // The error is saved first because closing the socket may overwrite the last error,
            // and the caller should see why the bind failed.
            const int error = plat::SocketLastError();
            plat::CloseSocket(s);
            plat::SetSocketLastError(error);
            return false;
        }
    }
    // Attach leaves a socket it could not take open, so it is still owned here and must be closed.
    // After success the object owns it.
    if (!Attach(s, events)) {
        const int error = plat::SocketLastError();
        plat::CloseSocket(s);
        plat::SetSocketLastError(error);
        return false;
    }
    return true;
}

bool QfxAsyncSocket::Attach(plat::SocketHandle socket, uint32_t events) {
    if (m_hSocket != plat::kInvalidSocket || socket == plat::kInvalidSocket) {
        plat::SetSocketLastError(plat::kSockErrInvalid);
        return false;
    }
    if (m_window == 0) {
        m_window = plat::CreateMessageWindow(
            [this](plat::WindowId, uint32_t message, plat::WParam wParam, plat::LParam lParam) -> plat::LResult {
                if (message == WM_QFX_ASYNC_SOCKET) Notify(wParam, lParam);
                return 0;
            });
        if (m_window == 0) {
            plat::SetSocketLastError(plat::kSockErrNoBuffers);
            return false;
        }
    }
    // AsyncSelect works on the member, so the handle is stored before the call and taken back if
    // it fails. The caller then still owns the socket.
    m_hSocket = socket;
    if (!AsyncSelect(events)) {
        m_hSocket = plat::kInvalidSocket;
        DropWindow();
        return false;
    }
    return true;
}

plat::SocketHandle QfxAsyncSocket::Detach() {
    plat::SocketHandle s = m_hSocket;
    // Notifications are switched off while the window still exists, so the socket is handed back
    // with no tie to a window about to be destroyed.
    if (s != plat::kInvalidSocket) plat::SelectNotify(s, plat::NotifyTarget{}, 0, 0);
    m_hSocket = plat::kInvalidSocket;
    DropWindow();
    return s;
}

bool QfxAsyncSocket::AsyncSelect(uint32_t events) {
    if (m_hSocket == plat::kInvalidSocket) {
        plat::SetSocketLastError(plat::kSockErrNotSocket);
        return false;
    }
    return plat::SelectNotify(m_hSocket, plat::NotifyTarget{m_window, 0}, WM_QFX_ASYNC_SOCKET, events);
}

bool QfxAsyncSocket::GetPeerName(plat::SocketAddress* out) const { return plat::PeerAddress(m_hSocket, out); }

bool QfxAsyncSocket::GetSockName(plat::SocketAddress* out) const { return plat::LocalAddress(m_hSocket, out); }

bool QfxAsyncSocket::Connect(const char* host, uint16_t port) {
    plat::SocketAddress a;
    if (!plat::ResolveAddress(host ? host : "", port, &a)) return false;
    // Straight to the helper: a derived Connect(address) must not see this connect.
    return ConnectHelper(a);
}

bool QfxAsyncSocket::Connect(const plat::SocketAddress& address) { return ConnectHelper(address); }

// Both Connect overloads end here, so a derived class that overrides this one method affects
// either form.
bool QfxAsyncSocket::ConnectHelper(const plat::SocketAddress& address) {
    if (m_hSocket == plat::kInvalidSocket) {
        plat::SetSocketLastError(plat::kSockErrNotSocket);
        return false;
    }
    return plat::StartConnect(m_hSocket, address) == 0;
}

bool QfxAsyncSocket::Listen(int backlog) { return plat::ListenSocket(m_hSocket, backlog); }

// The connection is taken from the listener before other tries to attach it, so a failed attach
// closes that connection rather than leaving it pending. The accepted socket asks for all events,
// whatever the listener selected.
bool QfxAsyncSocket::Accept(QfxAsyncSocket& other, plat::SocketAddress* peer) {
    if (other.m_hSocket != plat::kInvalidSocket) {
        plat::SetSocketLastError(plat::kSockErrInvalid);
        return false;
    }
    plat::SocketHandle s = plat::AcceptSocket(m_hSocket, peer);
    if (s == plat::kInvalidSocket) return false;
    if (!other.Attach(s, kAllEvents)) {
        const int error = plat::SocketLastError();
        plat::CloseSocket(s);
        plat::SetSocketLastError(error);
        return false;
    }
    return true;
}

void QfxAsyncSocket::Close() {
    if (m_hSocket != plat::kInvalidSocket) plat::CloseSocket(m_hSocket);
    m_hSocket = plat::kInvalidSocket;
    // Notifications still queued for the old socket die with the window.
    DropWindow();
}

int QfxAsyncSocket::Receive(void* buffer, int length) {
    // Without this check the cast would turn -1 into the largest size_t value.
    if (length < 0) {
        plat::SetSocketLastError(plat::kSockErrInvalid);
        return -1;
    }
    return plat::ReceiveBytes(m_hSocket, buffer, static_cast<size_t>(length));
}

int QfxAsyncSocket::Send(const void* data, int length) {
    if (length < 0) {
        plat::SetSocketLastError(plat::kSockErrInvalid);
        return -1;
    }
    return plat::SendBytes(m_hSocket, data, static_cast<size_t>(length));
}

void QfxAsyncSocket::DropWindow() {
    if (m_window != 0) plat::DestroyWindow(m_window);
    m_window = 0;
}

// Each message leads to at most one handler call, and nothing is read from the object after the
// handler returns, so no later step here depends on a socket the handler may have closed.
void QfxAsyncSocket::Notify(plat::WParam socket, plat::LParam lParam) {
    // A notification for a socket number this object no longer holds is stale.
    if (m_hSocket == plat::kInvalidSocket || static_cast<plat::SocketHandle>(socket) != m_hSocket) return;
    const int error = plat::NotifyError(lParam);
    switch (plat::NotifyEvent(lParam)) {
    case plat::FD_READ:
        OnReceive(error);
        break;
    case plat::FD_WRITE:
        OnSend(error);
        break;
    case plat::FD_OOB:
        OnOutOfBandData(error);
        break;
    case plat::FD_ACCEPT:
        OnAccept(error);
        break;
    case plat::FD_CONNECT:
        OnConnect(error);
        break;
    case plat::FD_CLOSE:
        OnClose(error);
        break;
    default:
        break;
    }
}
