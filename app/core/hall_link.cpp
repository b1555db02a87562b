/*
 * Carries the client's side of the exchange with the hall: window messages and copy-data records
 * go out, and enciphered sign replies come back on the relay thread. AnnounceGameWindow has to run
 * before the rest, since it loads the hall key and publishes the windows whose ids the later
 * records carry. A sign request is added to a shared list, posted with its reference and waited
 * for; the reply is deciphered, matched by that reference and wakes the waiting thread. One lock
 * guards the list between the two threads.
 */
#include "app/core/hall_link.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "app/core/game_app.h"
#include "net/qfx_codec.h"
#include "net/qfx_log.h"
#include "platform/bytes.h"
#include "platform/ipc.h"
#include "platform/textcodec.h"

namespace {

// Stores four bytes, low byte first, without a bounds check: the caller keeps offset + 4 within
// the record.
void PutWord(uint8_t* record, size_t offset, int32_t value) {
    plat::StoreLe32(record + offset, static_cast<uint32_t>(value));
}

using plat::WordAt;

}  // namespace

std::vector<uint8_t> EncryptHallData(const ConnectionKey& key, const uint8_t* plain, size_t length) {
    if (!plain || length == 0 || length > plat::kMaxCopyDataBytes) return {};
    // Rounds up to whole 16-byte blocks: 532 gives 547 / 16 = 34 blocks, so 544 bytes, while 544
    // stays 544.
    const size_t padded = (length + 15) / 16 * 16;
    std::vector<uint8_t> input(padded, 0);
    std::memcpy(input.data(), plain, length);
    std::vector<uint8_t> out(padded + 16);
    size_t outLength = 0;
    if (!QfxCipher::Transform(key.data(), 128, input.data(), padded, out.data(), &outLength,
                              QFX_CIPHER_AES | QFX_DIR_ENCODE))
        return {};
    out.resize(padded);
    return out;
}

std::vector<uint8_t> DecryptHallData(const ConnectionKey& key, const uint8_t* data, size_t length) {
    // Empty also stands for a failed decode, so callers need to test just the size.
    if (!data || length == 0 || length % 16 != 0) return {};
    std::vector<uint8_t> out(length + 16);
    size_t outLength = 0;
    if (!QfxCipher::Transform(key.data(), 128, data, length, out.data(), &outLength, QFX_CIPHER_AES | QFX_DIR_DECODE))
        return {};
    out.resize(length);
    return out;
}

bool PostToHallFrame(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // Looks the hall up by window class, not by the launch line's window, so neither IsHallAlive
    // nor the offline state plays a part here.
    const plat::RemoteWindow hall = plat::FindRemoteWindow(kHallFrameClass);
    return hall && plat::PostToRemote(hall, message, wParam, lParam);
}

// ---- sign requests ----

uint32_t HallSignRequests::Add(int32_t userId) {
    auto request = std::make_unique<Request>();
    request->userId = userId;
    request->event = std::make_unique<plat::Event>(true);
    std::lock_guard<std::mutex> guard(m_lock);
    m_requests.push_back(std::move(request));
    // The reference is the index plus one: the first request gets 1. Entries are never erased, so
    // a reference keeps naming the same request.
    return static_cast<uint32_t>(m_requests.size());
}

std::string HallSignRequests::Wait(uint32_t reference, uint32_t ms) {
    plat::Event* event = nullptr;
    {
        // The lock is held just to fetch the event. Waiting under it would keep Answer out until
        // the time ran out. The pointer survives another Add because the vector holds pointers to
        // the requests, not the requests themselves.
        std::lock_guard<std::mutex> guard(m_lock);
        if (reference == 0 || reference > m_requests.size()) return {};
        event = m_requests[reference - 1]->event.get();
    }
    // The event lives until this thread drops it below, under the lock.
    const bool answered = event && event->Wait(ms);
    std::lock_guard<std::mutex> guard(m_lock);
    Request& request = *m_requests[reference - 1];
    // From here on a late reply finds a null event and signals nothing, but its entry is still
    // there to be named.
    request.event.reset();
    return answered ? std::string(request.text, strnlen(request.text, sizeof request.text)) : std::string();
}

bool HallSignRequests::Answer(const uint8_t* reply, size_t size) {
    // The reference occupies bytes 268 to 271, so a reply under 272 bytes cannot be read in full.
    if (!reply || size < kSignReplyBytes) return false;
    const uint32_t reference = static_cast<uint32_t>(WordAt(reply, kSignReferenceAt));
    std::lock_guard<std::mutex> guard(m_lock);
    if (reference == 0 || reference > m_requests.size()) return false;
    Request& request = *m_requests[reference - 1];
    // A reply for another user leaves the text empty, yet the event below is still set: the asker
    // gets an empty answer at once instead of waiting out its time.
    if (WordAt(reply, 0) == request.userId) {
        const char* text = reinterpret_cast<const char*>(reply + 8);
        // Takes at most 255 bytes, so the cleared buffer keeps a closing zero.
        const size_t n = plat::GbkFitLength(std::string_view(text, strnlen(text, kSignTextBytes)), kSignTextBytes - 1);
        std::memset(request.text, 0, sizeof request.text);
        std::memcpy(request.text, text, n);
    }
    if (request.event) request.event->Set();
    return true;
}

size_t HallSignRequests::Count() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests.size();
}

// ---- the application's side ----

bool CGameApp::GetHallKey(ConnectionKey* key) {
    // The key file is tried once. A failure is remembered as -1 and later calls answer false
    // without reading again, until SetHallKey supplies a key.
    if (m_hallKeyState == 0) {
        const ConnectionKeyStatus status = LoadHallKey(GetConnectionKeyPath(), &m_hallKey);
        m_hallKeyState = status == ConnectionKeyStatus::Loaded || status == ConnectionKeyStatus::Created ? 1 : -1;
        if (m_hallKeyState < 0) QfxLog("hall key: %s", DescribeConnectionKeyStatus(status));
    }
    if (m_hallKeyState < 0) return false;
    *key = m_hallKey;
    return true;
}

void CGameApp::SetHallKey(const ConnectionKey& key) {
    m_hallKey = key;
    m_hallKeyState = 1;
}

bool CGameApp::IsHallAlive() {
    const uint32_t hall = GetHallWnd();
    return !m_offline && hall != 0 && plat::IsRemoteWindow(hall);
}

void CGameApp::AnnounceGameWindow(uint32_t window) {
    // Comes before the offline test because the relay thread needs its target window without a
    // hall too.
    if (m_commThread) plat::PostToThread(m_commThread->ThreadId(), WM_COMM_SET_TARGET, window, 0);
    if (m_offline) return;
    // The hall's records are accepted only from the hall process named by the launch line.
    const int hallPid = plat::RemoteWindowProcess(GetHallWnd());
    if (hallPid <= 0) return;
    ConnectionKey key;
    // OnWaitWindowRecord runs on the relay thread and never loads the key itself; it drops replies
    // unless the state is already 1. Hence the load precedes both publishings.
    GetHallKey(&key);  // read before any record can arrive
    GameFrameServices* frame = GetMainFrame();
    const uint32_t link = frame && frame->GetHallLinkWindowId() ? frame->GetHallLinkWindowId() : window;
    m_gameRemote = plat::PublishWindow(link, kGameWindowClass, hallPid);
    if (m_commThread) {
        const uint32_t wait = m_commThread->PublishWaitWindow(kWaitWindowClass, hallPid);
        if (!wait) QfxLog("the wait dialog's window could not be published for the hall");
    }
    if (!m_gameRemote || !IsHallAlive()) return;
    // The last argument differs by mode: the user id for a match, the table otherwise.
    if (IsMatchMode())
        plat::PostToRemote(GetHallWnd(), WM_HALL_MATCH_GAME_WINDOW, m_gameRemote, GetUserId());
    else
        plat::PostToRemote(GetHallWnd(), WM_HALL_GAME_WINDOW, m_gameRemote, m_launch.table);
}

void CGameApp::SendHallStatus(int window) {
    if (m_offline || m_networkLost || !IsHallAlive()) return;
    uint8_t record[kHallStatusBytes] = {};
    // The argument is just a yes or no: any nonzero value sends the published id, not the value
    // passed in.
    const uint32_t remote = window ? m_gameRemote : 0;
    PutWord(record, 0, static_cast<int32_t>(remote));
    PutWord(record, 4, m_launch.userId);
    PutWord(record, 8, m_launch.table);
    PutWord(record, 12, m_launch.chair);
    // Versions compare major first, then minor. Client 3.1 against server 3.2 sends 3 and 2;
    // against 3.1 or 2.9 both words stay 0.
    const bool newer =
        m_serverMajor > m_versionMajor || (m_serverMajor == m_versionMajor && m_serverMinor > m_versionMinor);
    PutWord(record, 16, newer ? m_serverMajor : 0);
    PutWord(record, 20, m_launch.lookOn);
    PutWord(record, 24, m_droppedInGame);
    PutWord(record, 28, m_launch.gameId);
    PutWord(record, 32, newer ? m_serverMinor : 0);
    const uint32_t code = m_droppedInGame ? HALL_COPYDATA_STATUS_DROPPED : HALL_COPYDATA_STATUS;
    plat::SendCopyData(GetHallWnd(), remote, code, record, sizeof record, kHallSendTimeoutMs);
}

int CGameApp::OpenUrlInHall(const std::string& url, int flag) {
    if (!IsHallAlive()) return 0;
    ConnectionKey key;
    if (!GetHallKey(&key)) return 0;
    uint8_t record[kHallUrlBytes] = {};
    PutWord(record, 0, static_cast<int32_t>(m_gameRemote));
    PutWord(record, 4, m_launch.userId);
    PutWord(record, 8, m_launch.gameId);
    PutWord(record, 12, m_launch.hallValue2);
    PutWord(record, 16, flag);
    // The address takes bytes 20 to 275 and at most 255 of them are filled, so a zero always ends
    // it.
    std::memcpy(record + 20, url.data(), plat::GbkFitLength(url.c_str(), kHallUrlTextBytes - 1));
    const std::vector<uint8_t> sealed = EncryptHallData(key, record, sizeof record);
    // The record is already 34 whole blocks, so sealing keeps its size; another size means the
    // cipher failed.
    if (sealed.size() != kHallUrlBytes) return 0;
    plat::SendCopyData(GetHallWnd(), m_gameRemote, HALL_COPYDATA_OPEN_URL, sealed.data(), sealed.size(),
                       kHallSendTimeoutMs);
    return 1;
}

std::string CGameApp::RequestSignText() {
    if (!IsHallAlive() || !m_commThread) return {};
    const uint32_t waitWindow = m_commThread->WaitWindowRemote();
    if (!waitWindow) return {};
    BeginWaitCursor();
    // Added before the post, since the reply may arrive before the post returns. If the post
    // fails, a wait of 0 ms still runs to drop the event.
    const uint32_t reference = m_signRequests->Add(m_launch.userId);
    std::string text;
    if (plat::PostToRemote(GetHallWnd(), WM_HALL_SIGN_REQUEST, waitWindow, reference))
        text = m_signRequests->Wait(reference, kSignWaitMs);
    else
        m_signRequests->Wait(reference, 0);
    EndWaitCursor();
    return text;
}

plat::LResult CGameApp::OnWaitWindowRecord(const void* copyData) {
    const auto* record = static_cast<const plat::CopyData*>(copyData);
    // The key state is tested first because m_hallKey holds nothing usable in the other states. A
    // record that does not decipher becomes empty, and Answer refuses it for its size.
    if (!record || record->code != HALL_COPYDATA_SIGN_REPLY || m_hallKeyState != 1) return 0;
    const std::vector<uint8_t> plain =
        DecryptHallData(m_hallKey, static_cast<const uint8_t*>(record->data), record->size);
    return OnSignReply(plain.data(), plain.size()) ? 1 : 0;
}

bool CGameApp::OnSignReply(const uint8_t* data, size_t size) { return m_signRequests->Answer(data, size); }

std::string EncodeQueryValue(const std::string& value) {
    std::string out;
    // The unsigned type keeps bytes above 127 positive, so each prints as two digits: 0xCF becomes
    // %CF and a space %20.
    for (unsigned char c : value) {
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out += char(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

std::string CGameApp::GetSignedUrl(const std::string& url, int signFlag) {
    // With the flag set, this call can block for up to 6 s. Without an answer the URL still gets
    // its fields, with an empty sign value.
    if (!signFlag) return url;
    // The sign text comes from another program: it goes into the query as data, never as more fields.
    const std::string query = "uid=" + std::to_string(m_launch.userId) + "&sign=" + EncodeQueryValue(RequestSignText());
    // "page" becomes "page?uid=7&sign=..." and "page?x=1" becomes "page?x=1&uid=7&sign=...".
    return url + (url.find('?') == std::string::npos ? "?" : "&") + query;
}
