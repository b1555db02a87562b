/*
 * Runs the client side of four proxy handshakes on socket notifications, then hands the same
 * connection over as the tunnel. Connect or ListenViaProxy records the target and sets m_state;
 * OnConnect sends the opening message, and OnReceive passes each readable notification to the
 * receiver for the proxy type. m_step tells which reply is due, while m_reply or m_replyText keeps
 * a partial one between notifications. TunnelReady or OnAccept ends a handshake well and Fail ends
 * it badly, all with m_state back at kStateNone. SyncConnect wraps this in a message-pumping wait
 * on two events.
 */
#include "net/qfx_proxy_socket.h"

#include <algorithm>
#include <cstdio>

#include "net/qfx_base64.h"
#include "net/qfx_log.h"

namespace {

constexpr uint8_t kSocks4Version = 4;
constexpr uint8_t kSocks4Granted = 90;
constexpr uint8_t kSocks5Version = 5;
constexpr uint8_t kSocksConnect = 1;
constexpr uint8_t kSocksBind = 2;
constexpr uint8_t kMethodNone = 0;
constexpr uint8_t kMethodLogin = 2;
constexpr uint8_t kLoginVersion = 1;
constexpr uint8_t kAddrIpv4 = 1;
constexpr uint8_t kAddrName = 3;
constexpr uint8_t kAddrIpv6 = 4;
constexpr size_t kSocks4ReplyLength = 8;
// Five bytes are enough to work out the length of the whole reply: when the address is a name, the
// fifth byte is the length of that name.
constexpr size_t kSocks5ReplyHead = 5;  // VER REP RSV ATYP and the first address byte

// SOCKS5 handshake steps.
constexpr int kStepMethod = 1;
// While m_step has this value, a hang-up or failed receive is reported as PROXY_ERR_AUTH_FAILED
// rather than PROXY_ERR_HANDSHAKE.
constexpr int kStepLogin = 2;
constexpr int kStepReply = 3;
constexpr int kStepBindSecond = 4;

const char* TypeName(int type) {
    switch (type) {
    case PROXY_SOCKS4:
        return "SOCKS4";
    case PROXY_SOCKS4A:
        return "SOCKS4A";
    case PROXY_SOCKS5:
        return "SOCKS5";
    case PROXY_HTTP:
        return "HTTP";
    default:
        return "none";
    }
}

// Network byte order, high byte first: port 8080 (0x1F90) is appended as 1F 90.
void PutPort(std::vector<uint8_t>& out, uint16_t port) {
    out.push_back(static_cast<uint8_t>(port >> 8));
    out.push_back(static_cast<uint8_t>(port));
}

void PutAddress(std::vector<uint8_t>& out, uint32_t address) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(address >> shift));
}

// The bytes are widened to uint32_t before shifting; as plain int, a first byte of 128 or more
// would be shifted into the sign bit. 0A 00 00 01 gives 0x0A000001.
uint32_t GetAddress(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

uint16_t GetPort(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

bool EndsWith(const std::string& s, const char* tail) {
    const size_t n = std::char_traits<char>::length(tail);
    // The size test comes first because s.size() - n is unsigned and would wrap for a string
    // shorter than the tail.
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

}  // namespace

// ---- QfxProxySocket ----

QfxProxySocket::~QfxProxySocket() { QfxProxySocket::Close(); }

// Changes only the kind: host, port and login of an earlier SetProxy stay stored.
void QfxProxySocket::SetProxyType(int type) { m_proxyType = type; }

void QfxProxySocket::SetProxy(int type, const char* host, uint16_t port) {
    m_proxyType = type;
    m_proxyHost = host ? host : "";
    m_proxyPort = port;
    // An earlier login is dropped, so that it is not sent to the newly set proxy.
    m_user.clear();
    m_password.clear();
    m_useLogin = false;
}

void QfxProxySocket::SetProxyWithLogin(int type, const char* host, uint16_t port, const char* user,
                                       const char* password) {
    // SetProxy has to run first, because it clears the login fields that are filled in below.
    SetProxy(type, host, port);
    m_user = user ? user : "";
    m_password = password ? password : "";
    m_useLogin = true;
}

// Runs before the connection to the proxy is started, so a refusal here costs no network traffic.
// Callers with a numeric target pass an empty host, which leaves just the SOCKS5 login lengths to
// be checked.
bool QfxProxySocket::FieldsFit(const std::string& host) {
    bool fit = true;
    switch (m_proxyType) {
    case PROXY_SOCKS4A:
        fit = host.size() <= kMaxSocksField;
        break;
    case PROXY_SOCKS5:
        // Each of these lengths is later cast to a single byte: 255 still fits, while 256 would be
        // sent as 0 and the proxy would misread everything after it.
        fit = host.size() <= kMaxSocksField &&
              (!m_useLogin || (m_user.size() <= kMaxSocksField && m_password.size() <= kMaxSocksField));
        break;
    case PROXY_HTTP:
        // The name goes into the request line: no control characters or spaces that could end it.
        for (unsigned char c : host)
            if (c <= ' ' || c == 0x7F) fit = false;
        break;
    default:
        break;
    }
    if (!fit) {
        m_error = PROXY_ERR_FIELD_TOO_LONG;
        plat::SetSocketLastError(plat::kSockErrInvalid);
        QfxLog("proxy %s %s:%u: the host, user or password does not fit the protocol", TypeName(m_proxyType),
               m_proxyHost.c_str(), m_proxyPort);
    }
    return fit;
}

bool QfxProxySocket::StartProxyConnection() {
    if (QfxAsyncSocket::Connect(m_proxyHost.c_str(), m_proxyPort) ||
        plat::SocketLastError() == plat::kSockErrWouldBlock)
        return true;
    // The error is read before logging and put back afterwards, so the caller sees the reason of
    // the connect even if QfxLog changes the last error.
    const int reason = plat::SocketLastError();
    m_error = PROXY_ERR_CONNECT;
    QfxLog("proxy %s %s:%u: connect failed (%d)", TypeName(m_proxyType), m_proxyHost.c_str(), m_proxyPort, reason);
    plat::SetSocketLastError(reason);
    return false;
}

bool QfxProxySocket::Connect(const char* host, uint16_t port) {
    m_error = 0;
    const std::string name = host ? host : "";
    if (m_proxyType == PROXY_NONE) return QfxAsyncSocket::Connect(name.c_str(), port);

    plat::SocketAddress a;
    if (plat::ResolveAddress(name.c_str(), port, &a) && (a.ip != 0 || name.empty())) {
        const bool started = Connect(a);
        // Set after the call, because Connect(a) clears m_targetHost. With both fields filled, the
        // SOCKS messages carry the numeric address, while the HTTP request and the log show the
        // name.
        m_targetHost = name;
        return started;
    }
    if (m_proxyType == PROXY_SOCKS4) {
        m_error = PROXY_ERR_UNRESOLVED;
        plat::SetSocketLastError(plat::kSockErrInvalid);
        QfxLog("proxy SOCKS4 cannot carry the unresolved name %s", name.c_str());
        return false;
    }
    if (!FieldsFit(name) || !StartProxyConnection()) return false;
    m_targetPort = port;
    // Address 0 together with a non-empty host makes SendFirstMessage and SendSocks5Request send
    // the name instead of an address.
    m_targetAddress = 0;
    m_targetHost = name;
    m_step = 0;
    // OnConnect ignores the handshake while m_state is kStateNone, so the state must be set before
    // the connect notification is dispatched. It is set only once the connect has started, so a
    // refused call leaves it as it was.
    m_state = kStateConnecting;
    return true;
}

bool QfxProxySocket::Connect(const plat::SocketAddress& address) {
    m_error = 0;
    if (m_proxyType == PROXY_NONE) return ConnectHelper(address);
    if (!FieldsFit("") || !StartProxyConnection()) return false;
    m_targetAddress = address.ip;
    m_targetPort = address.port;
    // Without this, TargetText would go on naming the host of an earlier connect.
    m_targetHost.clear();
    m_step = 0;
    m_state = kStateConnecting;
    return true;
}

// Uses the same connection and opening messages as Connect; kStateBinding switches the command
// byte to bind. The proxy then replies twice: first with the address it listens on (OnProxyBound),
// then when the peer has connected (OnAccept), after which Accept can take the tunnel.
bool QfxProxySocket::ListenViaProxy(const plat::SocketAddress& address) {
    m_error = 0;
    if (!FieldsFit("") || !StartProxyConnection()) return false;
    m_targetPort = 0;
    m_targetAddress = address.ip;
    m_targetHost.clear();
    m_step = 0;
    m_state = kStateBinding;
    return true;
}

bool QfxProxySocket::Listen(int backlog) { return QfxAsyncSocket::Listen(backlog); }

bool QfxProxySocket::Accept(QfxAsyncSocket& other, plat::SocketAddress* peer) {
    if (m_proxyType == PROXY_NONE) return QfxAsyncSocket::Accept(other, peer);
    // Through a proxy the bound tunnel itself is the accepted connection.
    if (other.GetHandle() != plat::kInvalidSocket || m_hSocket == plat::kInvalidSocket || m_state != kStateNone) {
        plat::SetSocketLastError(plat::kSockErrInvalid);
        return false;
    }
    // The peer is asked for before Detach, while this object still holds the handle. It is the
    // other end of the tunnel's own connection, which is the proxy.
    if (peer) GetPeerName(peer);
    plat::SocketHandle s = Detach();
    if (!other.Attach(s, kAllEvents)) {
        // After Detach neither object owns the handle, so a failed Attach has to close it here or
        // it would leak.
        plat::CloseSocket(s);
        return false;
    }
    return true;
}

// Puts the handshake back to its start but leaves m_error alone, so the reason set by Fail can
// still be read after the close. Target and proxy settings stay too.
void QfxProxySocket::Close() {
    ResetReply();
    m_state = kStateNone;
    m_step = 0;
    QfxAsyncSocket::Close();
}

int QfxProxySocket::Receive(void* buffer, int length) {
    m_error = 0;
    // Keeps handshake bytes out of the caller's hands; the handshake code itself calls
    // QfxAsyncSocket::Receive directly. The reset of m_error above means GetProxyError() has to be
    // read before the next Receive or Send.
    if (m_state != kStateNone) {
        plat::SetSocketLastError(plat::kSockErrWouldBlock);
        return -1;
    }
    return QfxAsyncSocket::Receive(buffer, length);
}

int QfxProxySocket::Send(const void* data, int length) {
    m_error = 0;
    if (m_state != kStateNone) {
        plat::SetSocketLastError(plat::kSockErrWouldBlock);
        return -1;
    }
    return QfxAsyncSocket::Send(data, length);
}

void QfxProxySocket::ResetReply() {
    m_reply.clear();
    m_replyExpected = 0;
    m_replyText.clear();
}

std::string QfxProxySocket::TargetText() const {
    if (!m_targetHost.empty()) return m_targetHost;
    return plat::AddressText(plat::SocketAddress{m_targetAddress, m_targetPort});
}

// The one way out for a failed handshake. The object is already closed when OnProxyError runs, so
// callers return straight after Fail and must not set m_step or send anything more.
void QfxProxySocket::Fail(int error, int replyCode) {
    // Close resets m_state, so the value is kept for OnProxyError; the log line likewise needs
    // m_step and stands before Close.
    const int state = m_state;
    m_error = error;
    // Never the login: only the kind, the proxy, the target and the reason.
    QfxLog("proxy %s %s:%u to %s:%u failed: error %d, step %d, reply %d", TypeName(m_proxyType), m_proxyHost.c_str(),
           m_proxyPort, TargetText().c_str(), m_targetPort, error, m_step, replyCode);
    Close();
    OnProxyError(state);
}

void QfxProxySocket::TunnelReady() {
    ResetReply();
    // The state is cleared before OnSend(0): an override that sends from there would otherwise get
    // kSockErrWouldBlock, and QfxSyncProxySocket::OnSend would not see the tunnel as ready.
    m_state = kStateNone;
    m_step = 0;
    OnSend(0);
}

bool QfxProxySocket::SendWhole(const std::vector<uint8_t>& message) {
    // A handshake message must go out in one piece; anything less is a failure.
    const int sent = QfxAsyncSocket::Send(message.data(), static_cast<int>(message.size()));
    // A negative result, would-block included, differs from the size just as a short count does,
    // so there is no queue for unsent handshake bytes.
    return sent == static_cast<int>(message.size());
}

void QfxProxySocket::OnConnect(int error) {
    QfxAsyncSocket::OnConnect(error);
    if (m_state == kStateNone) return;
    if (error != 0) {
        // The proxy could not be reached: say so now rather than leave the caller waiting.
        QfxLog("proxy %s %s:%u: connect failed (%d)", TypeName(m_proxyType), m_proxyHost.c_str(), m_proxyPort, error);
        Fail(PROXY_ERR_CONNECT);
        return;
    }
    // Step 0 means nothing has been sent yet, so a repeated connect notification does not send the
    // opening message twice.
    if (m_step == 0) SendFirstMessage();
}

// Builds the opening message for the proxy type and sets how many reply bytes ReadReply waits for.
// HTTP sets no count, because the end of its reply is found by its blank line.
void QfxProxySocket::SendFirstMessage() {
    ResetReply();
    std::vector<uint8_t> msg;
    switch (m_proxyType) {
    case PROXY_SOCKS4:
    case PROXY_SOCKS4A: {
        // VN CD DSTPORT DSTIP USERID(empty) NUL [HOST NUL]; 0.0.0.1 asks the proxy to resolve HOST.
        const bool named = m_targetAddress == 0;
        msg.push_back(kSocks4Version);
        msg.push_back(m_state == kStateBinding ? kSocksBind : kSocksConnect);
        PutPort(msg, m_targetPort);
        PutAddress(msg, named ? 1u : m_targetAddress);
        msg.push_back(0);
        if (named) {
            msg.insert(msg.end(), m_targetHost.begin(), m_targetHost.end());
            msg.push_back(0);
        }
        m_replyExpected = kSocks4ReplyLength;
        break;
    }
    case PROXY_SOCKS5:
        if (m_useLogin)
            msg = {kSocks5Version, 2, kMethodLogin, kMethodNone};
        else
            msg = {kSocks5Version, 1, kMethodNone};
        // The answer to the method offer is two bytes, the version and the chosen method. The
        // login reply has the same length.
        m_replyExpected = 2;
        break;
    case PROXY_HTTP: {
        char port[8];
        std::snprintf(port, sizeof port, "%u", m_targetPort);
        const std::string target = TargetText() + ":" + port;
        std::string text = "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n";
        if (m_useLogin) {
            std::string login;
            const std::string pair = m_user + ":" + m_password;
            if (!QfxBase64::Encode(pair.data(), pair.size(), login)) {
                Fail(PROXY_ERR_HANDSHAKE);
                return;
            }
            text += "Proxy-Authorization: Basic " + login + "\r\n";
        }
        text += "\r\n";
        msg.assign(text.begin(), text.end());
        break;
    }
    default:
        m_step = 1;
        return;
    }
    if (!SendWhole(msg)) {
        Fail(PROXY_ERR_HANDSHAKE);
        return;
    }
    // For SOCKS5 this is kStepMethod; for SOCKS4 it marks the wait for the first reply. It is set
    // only after a whole send, as Fail has already put m_step back to 0.
    m_step = 1;
}

// Sent once the proxy asks for no login or has accepted one. Returns false without calling Fail,
// which is left to ReceiveSocks5, as is the move to kStepReply. The name a.b on port 443 gives 05
// 01 00 03 03 61 2E 62 01 BB.
bool QfxProxySocket::SendSocks5Request() {
    // VER CMD RSV ATYP DST.ADDR DST.PORT
    std::vector<uint8_t> msg;
    // Room for the longest request: 4 head bytes, 1 length byte, a name of 255 and 2 port bytes,
    // 262 in all.
    msg.reserve(7 + kMaxSocksField);
    msg.push_back(kSocks5Version);
    msg.push_back(m_state == kStateBinding ? kSocksBind : kSocksConnect);
    msg.push_back(0);
    if (m_targetAddress != 0 || m_targetHost.empty()) {
        msg.push_back(kAddrIpv4);
        PutAddress(msg, m_targetAddress);
    } else {
        if (m_targetHost.size() > kMaxSocksField) return false;
        msg.push_back(kAddrName);
        msg.push_back(static_cast<uint8_t>(m_targetHost.size()));
        msg.insert(msg.end(), m_targetHost.begin(), m_targetHost.end());
    }
    PutPort(msg, m_targetPort);
    if (!SendWhole(msg)) return false;
    // The two-byte reply of the previous step must go, or ReadReply would count it towards the
    // five bytes of the next head.
    ResetReply();
    m_replyExpected = kSocks5ReplyHead;
    return true;
}

void QfxProxySocket::OnReceive(int error) {
    QfxAsyncSocket::OnReceive(error);
    // Once the tunnel is up, readable data belongs to the caller and is left in the socket.
    if (m_state == kStateNone) return;
    if (m_step == 0 || error != 0) {
        // A reply before our first message, or a failed connection.
        Fail(PROXY_ERR_HANDSHAKE);
        return;
    }
    switch (m_proxyType) {
    case PROXY_SOCKS4:
    case PROXY_SOCKS4A:
        ReceiveSocks4();
        break;
    case PROXY_SOCKS5:
        ReceiveSocks5();
        break;
    case PROXY_HTTP:
        ReceiveHttp();
        break;
    default:
        break;
    }
}

// A close after the handshake is an ordinary end of the tunnel and raises no proxy error. During
// the login step it is taken as a rejected login.
void QfxProxySocket::OnClose(int error) {
    QfxAsyncSocket::OnClose(error);
    // The proxy hung up before the tunnel was ready.
    if (m_state != kStateNone)
        Fail(m_proxyType == PROXY_SOCKS5 && m_step == kStepLogin ? PROXY_ERR_AUTH_FAILED : PROXY_ERR_HANDSHAKE);
}

int QfxProxySocket::ReadReply() {
    while (m_reply.size() < m_replyExpected) {
        uint8_t buf[512];
        // Asks for no more than the reply still lacks, so tunnel data arriving right behind it
        // stays in the socket for the caller. With 8 bytes expected and 3 held, at most 5 are
        // read.
        const size_t want = std::min(sizeof buf, m_replyExpected - m_reply.size());
        const int n = QfxAsyncSocket::Receive(buf, static_cast<int>(want));
        // What has been read so far stays in m_reply, and the next OnReceive carries on from
        // there.
        if (n < 0 && plat::SocketLastError() == plat::kSockErrWouldBlock) return 0;
        if (n <= 0) {
            Fail(m_proxyType == PROXY_SOCKS5 && m_step == kStepLogin ? PROXY_ERR_AUTH_FAILED : PROXY_ERR_HANDSHAKE);
            return -1;
        }
        m_reply.insert(m_reply.end(), buf, buf + n);
    }
    return 1;
}

// A connect is finished by one reply. A bind needs two of the same form, told apart by m_step: 1
// for the listening address, 2 for the arrival of the peer.
void QfxProxySocket::ReceiveSocks4() {
    // VN(0) CD(90 granted) DSTPORT DSTIP
    if (ReadReply() != 1) return;
    if (m_reply[0] != 0 || m_reply[1] != kSocks4Granted) {
        Fail(PROXY_ERR_HANDSHAKE, m_reply[1]);
        return;
    }
    if (m_state == kStateConnecting) {
        TunnelReady();
        return;
    }
    if (m_step == 1) {
        uint32_t address = GetAddress(&m_reply[4]);
        const uint16_t port = GetPort(&m_reply[2]);
        if (address == 0) {
            // 0.0.0.0 stands for the proxy's own address.
            plat::SocketAddress peer;
            if (!GetPeerName(&peer)) {
                Fail(PROXY_ERR_HANDSHAKE);
                return;
            }
            address = peer.ip;
        }
        // The wait for the second reply is set up in full before OnProxyBound runs, so the
        // callback finds the socket already in its next step.
        m_step = 2;
        ResetReply();
        m_replyExpected = kSocks4ReplyLength;
        OnProxyBound(address, port);
        return;
    }
    // Second bind reply: the peer has connected.
    ResetReply();
    // Cleared before OnAccept, since Accept refuses to hand over the tunnel while a handshake
    // state is set.
    m_state = kStateNone;
    m_step = 0;
    OnAccept(0);
}

// One step is handled for each complete reply: method, then login if chosen, then the request's
// reply, then for a bind a second one. Each step sends its message before it moves m_step on, and
// a reply still incomplete simply returns and waits.
void QfxProxySocket::ReceiveSocks5() {
    if (ReadReply() != 1) return;
    switch (m_step) {
    case kStepMethod:
        if (m_reply[0] != kSocks5Version) {
            Fail(PROXY_ERR_VERSION);
            return;
        }
        if (m_reply[1] == kMethodNone) {
            if (!SendSocks5Request()) {
                Fail(PROXY_ERR_HANDSHAKE);
                return;
            }
            m_step = kStepReply;
        } else if (m_reply[1] == kMethodLogin) {
            if (!m_useLogin) {
                Fail(PROXY_ERR_AUTH_REQUIRED);
                return;
            }
            // RFC 1929: VER ULEN UNAME PLEN PASSWD (lengths checked at Connect).
            std::vector<uint8_t> msg = {kLoginVersion, static_cast<uint8_t>(m_user.size())};
            msg.insert(msg.end(), m_user.begin(), m_user.end());
            msg.push_back(static_cast<uint8_t>(m_password.size()));
            msg.insert(msg.end(), m_password.begin(), m_password.end());
            const bool sent = SendWhole(msg);
            // The copy of the password goes before anything else can look at the buffer.
            std::fill(msg.begin(), msg.end(), 0);
            if (!sent) {
                Fail(PROXY_ERR_HANDSHAKE);
                return;
            }
            ResetReply();
            m_replyExpected = 2;
            m_step = kStepLogin;
        } else {
            Fail(PROXY_ERR_NO_METHOD, m_reply[1]);
        }
        return;
    case kStepLogin:
        if (m_reply[1] != 0) {
            Fail(PROXY_ERR_AUTH_FAILED, m_reply[1]);
            return;
        }
        if (!SendSocks5Request()) {
            Fail(PROXY_ERR_HANDSHAKE);
            return;
        }
        m_step = kStepReply;
        return;
    case kStepReply:
    case kStepBindSecond: {
        // Exactly five bytes means that only the head is in, as the full lengths set below are at
        // least 7. If the rest comes in a later notification, ReadReply fills up to the larger
        // count first and this check is passed over.
        if (m_reply.size() == kSocks5ReplyHead) {
            if (m_reply[0] != kSocks5Version || m_reply[1] != 0) {
                Fail(PROXY_ERR_HANDSHAKE, m_reply[1]);
                return;
            }
            // The rest of BND.ADDR and BND.PORT: IPv4 4 + 2, a name 1 + n + 2, IPv6 16 + 2.
            switch (m_reply[3]) {
            case kAddrIpv4:
                m_replyExpected = 4 + 4 + 2;
                break;
            case kAddrName:
                // A name of 3 bytes gives 4 + 1 + 3 + 2 = 10, of which 5 are already held.
                m_replyExpected = 4 + 1 + m_reply[4] + 2;
                break;
            case kAddrIpv6:
                m_replyExpected = 4 + 16 + 2;
                break;
            default:
                Fail(PROXY_ERR_HANDSHAKE);
                return;
            }
            if (ReadReply() != 1) return;
        }
        // OnProxyBound takes a 32-bit address, so a name or an IPv6 address is reported as 0.
        const uint32_t address = m_reply[3] == kAddrIpv4 ? GetAddress(&m_reply[4]) : 0;
        // The port is the last two bytes whatever the address type, so it is found from the end.
        const uint16_t port = GetPort(&m_reply[m_reply.size() - 2]);
        if (m_state == kStateConnecting) {
            TunnelReady();
        } else if (m_step == kStepReply) {
            m_step = kStepBindSecond;
            // The second bind reply may have another address type and length, so reading starts
            // again from a bare head.
            ResetReply();
            m_replyExpected = kSocks5ReplyHead;
            OnProxyBound(address, port);
        } else {
            ResetReply();
            m_state = kStateNone;
            m_step = 0;
            OnAccept(0);
        }
        return;
    }
    default:
        return;
    }
}

// Collects the reply head and checks it as it grows, so a wrong answer fails before the head is
// complete. Header lines after the status line are read but not interpreted. The loop ends on
// would-block, a failure or the blank line.
void QfxProxySocket::ReceiveHttp() {
    // Byte by byte, so nothing past the reply head is taken from the tunnel.
    for (;;) {
        char c = 0;
        const int n = QfxAsyncSocket::Receive(&c, 1);
        if (n < 0 && plat::SocketLastError() == plat::kSockErrWouldBlock) return;
        if (n <= 0) {
            Fail(PROXY_ERR_HANDSHAKE);
            return;
        }
        m_replyText.push_back(c);
        static const char kPrefix[] = "HTTP/";
        // Compares only as much of the prefix as has arrived: after two bytes "HT" is enough, and
        // from the fifth byte on the whole "HTTP/" must match.
        const size_t checked = std::min(m_replyText.size(), sizeof kPrefix - 1);
        if (m_replyText.compare(0, checked, kPrefix, checked) != 0 || m_replyText.size() > kMaxHttpReply) {
            Fail(PROXY_ERR_HANDSHAKE);
            return;
        }
        const size_t lineEnd = m_replyText.find("\r\n");
        if (lineEnd != std::string::npos) {
            const size_t space = m_replyText.find(' ');
            // Any status starting with 2 opens the tunnel: "HTTP/1.1 200 OK" passes, while
            // "HTTP/1.1 407 ..." fails with 407 as the logged reply code. A first line with no
            // space, or with nothing after it, fails as well.
            if (space == std::string::npos || space > lineEnd || space + 1 >= lineEnd ||
                m_replyText[space + 1] != '2') {
                int status = -1;
                if (space != std::string::npos && space < lineEnd)
                    std::sscanf(m_replyText.c_str() + space, "%d", &status);
                Fail(PROXY_ERR_HANDSHAKE, status);
                return;
            }
            if (EndsWith(m_replyText, "\r\n\r\n")) {
                TunnelReady();
                return;
            }
        }
    }
}

// ---- QfxSyncProxySocket ----

QfxSyncProxySocket::QfxSyncProxySocket() = default;

// Closes while the two events still exist; the base destructor calls Close again once they are
// gone.
QfxSyncProxySocket::~QfxSyncProxySocket() { QfxProxySocket::Close(); }

void QfxSyncProxySocket::OnSend(int error) {
    QfxProxySocket::OnSend(error);
    // The tunnel is ready once a send notification comes with no handshake running: the handshake's
    // own OnSend(0), or, without a proxy, the connection becoming writable.
    if (error == 0 && m_state == kStateNone && m_hSocket != plat::kInvalidSocket) m_ready.Set();
}

void QfxSyncProxySocket::OnConnect(int error) {
    QfxProxySocket::OnConnect(error);
    // A failed connect ends the wait also without a proxy (with one, OnProxyError has said so already).
    if (error != 0) m_failed.Set();
}

// Fail gets here after closing the socket; the event ends the wait in SyncConnect.
void QfxSyncProxySocket::OnProxyError(int /*state*/) { m_failed.Set(); }

void QfxSyncProxySocket::OnProxyBound(uint32_t /*address*/, uint16_t /*port*/) {}

int QfxSyncProxySocket::SyncConnect(const char* targetHost, uint16_t targetPort, int type, const char* proxyHost,
                                    uint16_t proxyPort, const char* user, const char* password,
                                    uint32_t timeoutSeconds) {
    switch (type) {
    case PROXY_NONE:
        SetProxyType(PROXY_NONE);
        break;
    case PROXY_SOCKS4:
    case PROXY_SOCKS4A:
        SetProxy(type, proxyHost, proxyPort);
        break;
    case PROXY_SOCKS5:
    case PROXY_HTTP:
        if (user)
            SetProxyWithLogin(type, proxyHost, proxyPort, user, password);
        else
            SetProxy(type, proxyHost, proxyPort);
        break;
    default:
        return 0;
    }
    // Drops any connection or half-finished handshake of an earlier call, so that Create starts
    // from a closed socket. The proxy settings made above survive it.
    Close();
    if (!Create(0, kAllEvents)) return 0;
    // The events stay set until reset, so one left over from the last call would end the new wait
    // at once. They are cleared before Connect, which is what can lead to their being set again.
    m_ready.Reset();
    m_failed.Reset();
    if (!Connect(targetHost, targetPort) && plat::SocketLastError() != plat::kSockErrWouldBlock) {
        // Refused before anything was sent (unresolvable name, over-long field, no proxy).
        Close();
        return 0;
    }

    // One deadline for the whole wait, while the thread's messages (the handshake's among them) are
    // dispatched; a quit taken meanwhile is posted again for the outer loop.
    const uint64_t ms = static_cast<uint64_t>(timeoutSeconds) * 1000u;
    plat::Event* events[] = {&m_ready, &m_failed};
    // The milliseconds are computed in 64 bits and capped just below kInfinite, so a huge timeout
    // neither wraps nor turns into an endless wait: 5,000,000 seconds are 5,000,000,000 ms, more
    // than 32 bits hold.
    const int woken = plat::PumpUntilEvent(events, 2, ms >= plat::kInfinite ? plat::kInfinite - 1 : uint32_t(ms));
    // The result is the index in events, so m_ready has to stay first. Index 1, the failure event,
    // falls through to the Close at the end, which also covers a failed connect without a proxy.
    if (woken == 0) return 1;
    if (woken == plat::kWaitQuit) {
        Close();
        return 0;
    }
    if (woken == plat::kWaitTimeout)
        QfxLog("proxy %s %s:%u: no tunnel within %u s", TypeName(type), proxyHost ? proxyHost : "", proxyPort,
               timeoutSeconds);
    Close();
    return 0;
}
