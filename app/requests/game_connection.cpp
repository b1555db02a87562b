/*
 * Opens the encrypted connection to the game server, directly or through a proxy, and carries each
 * request and its answer over it. A key must be set, by SetConnectionKey or InitCipher, before
 * ConnectServer will try. Requests enter through the virtual ProcessRequest, and
 * FrameProcessRequest does the exchange, turning its outcome into a result code, an error text and
 * a reply that owns the answer's data. The two derived classes then let FinishTableAction settle
 * the codes of failed table actions. CheckVersion is built on the same path.
 */
#include "app/requests/game_connection.h"

#include <cstring>

#include "app/core/game_app.h"
#include "app/core/result_codes.h"
#include "net/qfx_codec.h"
#include "net/qfx_log.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/profile.h"

namespace {

// Words of the version reply: major, minor, then five unused words.
constexpr size_t kVersionReplyBytes = 28;
// The two words a version reply must hold. A 12-byte reply passes, with the rest of the buffer
// zero; a 4-byte one is refused.
constexpr size_t kVersionFieldsBytes = 8;

}  // namespace

// Copies at most size bytes and demands at least needed. With size 28 and needed 8, a 40-byte
// reply is cut to 28, and a 12-byte one is copied with 16 zero bytes after it.
bool CopyReplyRecord(const uint8_t* reply, uint32_t length, void* record, size_t size, size_t needed) {
    if (!record) return false;
    std::memset(record, 0, size);
    const size_t n = reply ? (length < size ? length : size) : 0;
    if (n > 0) std::memcpy(record, reply, n);
    // A reply that is too short has already been partly copied, so the record is wiped again and
    // the caller never sees half of it.
    if (!reply || length < needed) {
        std::memset(record, 0, size);
        return false;
    }
    return true;
}

CGameConnection::CGameConnection(CGameApp* app) : QfxSocket(nullptr, 0, 0, 0, 1, kMaxPieceBytes), m_app(app) {}

CGameConnection::~CGameConnection() {
    m_proxySocket.Close();
    Close();
}

// Only stores the key and marks it present. InitCipher is what passes it to the cipher, so it has
// to run after a key change.
void CGameConnection::SetConnectionKey(const ConnectionKey& key) {
    m_key = key;
    m_keySet = true;
}

// A key set beforehand takes precedence over the key file. If the file gives none, m_keySet stays
// false and ConnectServer refuses to connect.
bool CGameConnection::InitCipher() {
    if (!m_keySet) {
        ConnectionKey key{};
        const ConnectionKeyStatus status = LoadConnectionKey(GetConnectionKeyPath(), &key);
        if (status != ConnectionKeyStatus::Loaded && status != ConnectionKeyStatus::Created) {
            QfxLog("%s", DescribeConnectionKeyStatus(status));
            return false;
        }
        SetConnectionKey(key);
    }
    SetCipher(m_key.data(), 128, QFX_CIPHER_AES, 0);
    return true;
}

// Both sockets are closed, since a proxied connection is made in m_proxySocket and then handed
// over to this object.
void CGameConnection::Disconnect() {
    m_proxySocket.Close();
    Close();
}

// Starts from empty settings, so nothing of an earlier file remains. Numbers are stored unsigned:
// a port of -1 becomes 4294967295 and fails the range check in ConnectServer.
void CGameConnection::LoadProxySettings(const std::string& iniFile) {
    const char* f = iniFile.c_str();
    m_proxy = GameProxySettings{};
    m_proxy.need = static_cast<uint32_t>(plat::GetProfileInt("PROXY", "Need", 0, f));
    m_proxy.port = static_cast<uint32_t>(plat::GetProfileInt("PROXY", "Port", 1080, f));
    m_proxy.sock = static_cast<uint32_t>(plat::GetProfileInt("PROXY", "Sock", 3, f));
    plat::GetProfileString("PROXY", "Host", "", m_proxy.host, sizeof m_proxy.host, f);
    plat::GetProfileString("PROXY", "User", "", m_proxy.user, sizeof m_proxy.user, f);
    plat::GetProfileString("PROXY", "pwd", "", m_proxy.pwd, sizeof m_proxy.pwd, f);
}

void CGameConnection::BeginWaitCursor() {
    if (CGameApp* app = GetGameApp()) app->BeginWaitCursor();
}

void CGameConnection::EndWaitCursor() {
    if (CGameApp* app = GetGameApp()) app->EndWaitCursor();
}

// Drops the current connection first, so even a refused call ends it. proxyFailed is set to 1 on a
// proxy failure and otherwise left alone; the caller must clear it beforehand. Each return needs
// its own EndWaitCursor.
int CGameConnection::ConnectServer(const char*, const char* host, int port, int& proxyFailed) {
    BeginWaitCursor();
    Disconnect();
    if (!m_keySet) {
        // Without the key nothing could be read or sent.
        EndWaitCursor();
        return 0;
    }
    // One range check for both paths: a port the direct path refuses must not wrap to another
    // through the proxy.
    if (port < 1 || port > 65535) {
        QfxLog("game server port %d is outside 1..65535", port);
        EndWaitCursor();
        return 0;
    }
    // The length includes the terminating NUL.
    const int greetingLength = static_cast<int>(std::strlen(kGameGreeting) + 1);
    int ok = 0;
    if (m_proxy.need == 0) {
        ok = Connect(host, port, kConnectTimeoutSeconds, 0, m_eventThread, 0, kGameGreeting, greetingLength, 10000);
    } else {
        // An empty user name means no proxy login at all; a password on its own is ignored.
        const char* user = m_proxy.user[0] ? m_proxy.user : nullptr;
        const char* pwd = m_proxy.user[0] ? m_proxy.pwd : nullptr;
        if (m_proxy.port < 1 || m_proxy.port > 65535 ||
            !m_proxySocket.SyncConnect(host, static_cast<uint16_t>(port), static_cast<int>(m_proxy.sock), m_proxy.host,
                                       static_cast<uint16_t>(m_proxy.port), user, pwd, kConnectTimeoutSeconds)) {
            proxyFailed = 1;
            EndWaitCursor();
            return 0;
        }
        // The handle leaves m_proxySocket here and this object carries on as if it had connected
        // itself, with the same greeting.
        ok = AttachConnected(m_proxySocket.Detach(), 0, m_eventThread, 0, kGameGreeting, greetingLength, 10000, host,
                             port, kConnectTimeoutSeconds);
    }
    EndWaitCursor();
    return ok;
}

int CGameConnection::GetRequestTimeout(uint32_t id) {
    switch (id) {
    case REQ_ENTER_GAME:
    case REQ_ENTER_MATCH:
    case REQ_GET_DIBAO_CONFIG:
    case REQ_TAKE_DIBAO:
    case REQ_TAKE_DIBAO_EX:
        return 30;
    case REQ_CHECK_VERSION:
        return 15;
    case REQ_QUERY_GAME_RUNNING:
        return 5;
    default:
        return 10;
    }
}

// The floor itself still uses the base table, matching the id <= REQ_TABLE_ACTION_FLOOR tests in
// ProcessRequest.
int CMahjongConnection::GetRequestTimeout(uint32_t id) {
    return id > REQ_TABLE_ACTION_FLOOR ? 5 : CGameConnection::GetRequestTimeout(id);
}

void CGameConnection::GetResultText(std::string& text, uint32_t code) { GetResultTextFor(text, code); }
void CGameConnection::GetRoomResultText(std::string& text, uint32_t code) { GetRoomResultTextFor(text, code); }
void CGameConnection::GetGeneralResultText(std::string& text, uint32_t code) { GetGeneralResultTextFor(text, code); }

int CGameConnection::ProcessRequest(std::string& error, uint32_t id, const void* payload, uint32_t length,
                                    uint32_t& result, ServerReply& reply, int replyWanted) {
    return FrameProcessRequest(error, id, payload, length, result, reply, replyWanted);
}

// Answers 1 when the exchange completed, whatever code the server gave, so callers must check
// result too. It answers 0 when not connected, when sending fails, on a timeout and for a server
// text.
int CGameConnection::FrameProcessRequest(std::string& error, uint32_t id, const void* payload, uint32_t length,
                                         uint32_t& result, ServerReply& reply, int replyWanted) {
    // Restores the cursor on every one of the returns below.
    struct CursorScope {
        CGameConnection& c;
        explicit CursorScope(CGameConnection& owner) : c(owner) { c.BeginWaitCursor(); }
        ~CursorScope() { c.EndWaitCursor(); }
    } cursor(*this);

    // Emptied first, so a failed request cannot leave an earlier answer in the caller's hands.
    reply.Reset();
    if (!IsConnected()) {
        result = RC_NOT_CONNECTED;
        error = kTextNotConnected;
        return 0;
    }
    QfxRequest request;
    request.header.words[1] = id;
    if (length > 0 && payload && !QfxSetRequestData(&request, payload, length)) {
        result = RC_REQUEST_NOT_DONE;
        error = kTextSendFailed;
        return 0;
    }
    QfxMessageContext context;
    context.socketHandle = static_cast<uint32_t>(GetHandle());
    context.replyWanted = replyWanted == 1 ? 1 : 0;

    const uint32_t started = plat::TickCount();
    QfxRequest answer;
    int timedOut = 0;
    const int sent = SendRequest(&context, &request, &answer, &timedOut, RequestTimeoutMs(id), 0, 0, 1, nullptr, 0);
    // The request's data is released on both outcomes, before the result is looked at.
    QfxFreeRequestData(&request);
    if (!sent) {
        QfxFreeRequestData(&answer);
        if (timedOut) {
            result = RC_TIMEOUT;
            error = kTextTimeout;
        } else {
            result = RC_REQUEST_NOT_DONE;
            error = kTextSendFailed;
        }
        return 0;
    }
    // Only exchanges that asked for a reply count towards the latency figures. The unsigned
    // difference survives a wrap of the tick counter: from 0xFFFFFFF0 to 0x10 is 32.
    if (replyWanted == 1) {
        const uint32_t elapsed = plat::TickCount() - started;
        ++m_replyCount;
        m_replyTimeSum += elapsed;
        if (elapsed > m_replyTimeMax) m_replyTimeMax = elapsed;
    }
    result = answer.Id();
    if (answer.dataLength > 0 && answer.data)
        reply = ServerReply(answer.data, static_cast<uint32_t>(answer.dataLength));  // the reply owns it now
    else
        QfxFreeRequestData(&answer);
    answer.data = nullptr;
    // The reply body is itself the message for the user, so it is read before Reset drops it, and
    // the request counts as failed although an answer came.
    if (result == RC_SERVER_TEXT) {
        error = reply.Text();
        reply.Reset();
        return 0;
    }
    GetResultText(error, result);
    return 1;
}

// With a reply wanted, the failure code is kept. Without one, anything but RC_NOT_CONNECTED
// becomes RC_REQUEST_NOT_DONE, so even RC_TIMEOUT is replaced.
int CGameConnection::FinishTableAction(int ok, bool log, uint32_t id, uint32_t& result, int replyWanted) {
    if (ok) return 1;
    if (replyWanted == 1) {
        if (log)
            QfxLog("ProcoessRequest Faild,ReQuestid:%ld,nResponse:%ld", static_cast<long>(id),
                   static_cast<long>(result));
        return 0;
    }
    // Nothing reached the server.
    if (result != RC_NOT_CONNECTED) result = RC_REQUEST_NOT_DONE;
    return 0;
}

int CMahjongConnection::ProcessRequest(std::string& error, uint32_t id, const void* payload, uint32_t length,
                                       uint32_t& result, ServerReply& reply, int replyWanted) {
    const int ok = FrameProcessRequest(error, id, payload, length, result, reply, replyWanted);
    if (id <= REQ_TABLE_ACTION_FLOOR) return ok;
    return FinishTableAction(ok, true, id, result, replyWanted);
}

// Differs from the mahjong layer only in not logging failed table actions.
int CKwzpConnection::ProcessRequest(std::string& error, uint32_t id, const void* payload, uint32_t length,
                                    uint32_t& result, ServerReply& reply, int replyWanted) {
    const int ok = FrameProcessRequest(error, id, payload, length, result, reply, replyWanted);
    if (id <= REQ_TABLE_ACTION_FLOOR) return ok;
    return FinishTableAction(ok, false, id, result, replyWanted);
}

// Answers 1 only on an exact match. serverMajor and serverMinor are written only when the server
// is ahead in that part, so the caller should preset them to tell the cases apart.
int CGameConnection::CheckVersion(std::string& error, int& serverMajor, int& serverMinor) {
    BeginWaitCursor();
    uint32_t result = 0;
    ServerReply reply;
    const int ok = ProcessRequest(error, REQ_CHECK_VERSION, nullptr, 0, result, reply, 1);
    uint8_t words[kVersionReplyBytes];
    // A reply holding both version words is judged by them, whatever its result code.
    const bool usable = ok && CopyReplyRecord(reply.Data(), reply.Length(), words, sizeof words, kVersionFieldsBytes);
    EndWaitCursor();
    if (!usable) {
        error = "服务器繁忙，请稍候再试。";
        return 0;
    }
    const int major = static_cast<int32_t>(plat::LoadLe32(words));
    const int minor = static_cast<int32_t>(plat::LoadLe32(words + 4));
    // Without an application object the program's built-in version is compared.
    const int ownMajor = m_app ? m_app->GetVersionMajor() : kProgramVersionMajor;
    const int ownMinor = m_app ? m_app->GetVersionMinor() : kProgramVersionMinor;
    if (major == ownMajor && minor == ownMinor) {
        error.clear();  // whatever text the unexamined code had
        return 1;
    }
    // The major number decides first. For an own version 3.5, server 4.0 sets serverMajor to 4,
    // server 3.7 sets serverMinor to 7, and server 2.9 or 3.4 sets neither and asks the user to
    // wait.
    if (major > ownMajor) {
        error = "您的游戏程序太旧了,必须下载新的程序才能玩游戏。";
        serverMajor = major;
    } else if (major < ownMajor) {
        error = "服务正在更新中，请稍候再试。";
    } else if (minor > ownMinor) {
        error = "您的游戏程序需要更新。";
        serverMinor = minor;
    } else {
        error = "服务正在更新中，请稍候再试。";
    }
    return 0;
}
