/*
 * Filters the navigations of an embedded web page by host and turns links in the client's own
 * schemes into client actions. A URL enters through the hook set on the web view and reaches
 * OnBeforeNavigate2; the game control offers it to a CGameUrlAction first and applies the host
 * filter only when that declines. Page-opening links are cancelled as navigations and queued under
 * an id as a window message, so they run later, outside the hook. Running one checks the whitelist
 * whatever the filter switch says. Each check reads the whitelist file anew, so its path and key
 * must be set beforehand.
 */
#include "app/windows/web_view_ctrl.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "app/core/app_notices.h"
#include "app/core/game_app.h"
#include "app/core/hall_link.h"
#include "net/qfx_codec.h"
#include "platform/files.h"

namespace {

// A whitelist is a small file: more than this is not one.
constexpr uint64_t kWhitelistMaxBytes = 1 << 20;

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Only text is lowered, so prefix must be given in lower case: "HTTP:" as a prefix would match
// nothing.
bool StartsWithNoCase(const std::string& text, const char* prefix) {
    const size_t n = std::strlen(prefix);
    return text.size() >= n && Lower(text.substr(0, n)) == prefix;
}

// "lmrapp://<command>/"
std::string AppCommand(const char* command) { return std::string("lmrapp:") + "//" + command + "/"; }

}  // namespace

std::string AppendUrlQuery(const std::string& url, const std::string& query) {
    if (query.empty()) return url;
    return url + (url.find('?') == std::string::npos ? "?" : "&") + query;
}

std::string UrlHost(const std::string& url) {
    const size_t colon = url.find(':');
    if (colon == std::string::npos) return {};
    const std::string scheme = Lower(url.substr(0, colon));
    if (scheme != "http" && scheme != "https") return {};
    if (url.compare(colon + 1, 2, "//") != 0) return {};
    const size_t start = colon + 3;
    const size_t end = url.find_first_of("/?#", start);
    const std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // User information would let "allowed.host@other.host" pass as the first; none is accepted.
    if (authority.find('@') != std::string::npos || authority.find('\\') != std::string::npos) return {};
    return Lower(authority.substr(0, authority.find(':')));
}

bool WriteWhitelistFile(const std::string& path, const ConnectionKey& key, const std::vector<std::string>& hosts) {
    std::string data;
    for (const std::string& host : hosts) {
        // The buffer starts zeroed and takes at most 63 bytes of the host, so a NUL ends every
        // record; a longer host is cut.
        uint8_t plain[kWhitelistRecordBytes] = {};
        std::memcpy(plain, host.data(), std::min(host.size(), kWhitelistRecordBytes - 1));
        uint8_t sealed[kWhitelistRecordBytes + 16];
        size_t length = 0;
        // A failed record returns before the file is written, so no partial list replaces an
        // earlier one.
        if (!QfxCipher::Transform(key.data(), 128, plain, sizeof plain, sealed, &length,
                                  QFX_CIPHER_AES | QFX_DIR_ENCODE))
            return false;
        data.append(reinterpret_cast<const char*>(sealed), kWhitelistRecordBytes);
    }
    return plat::WriteWholeFile(path, data);
}

// ---- CFixHtmlView ----

CFixHtmlView::CFixHtmlView(int width, int height) : m_web(std::make_unique<plat::WebView>(width, height)) {
    // The call is virtual, so CGameHtmlCtrl's override sees each URL before the plain filter does.
    m_web->SetBeforeNavigate([this](const std::string& url) { return OnBeforeNavigate2(url); });
}

CFixHtmlView::~CFixHtmlView() = default;

void CFixHtmlView::SetWhitelistKey(const ConnectionKey& key) {
    m_whitelistKey = key;
    m_haveKey = true;
}

bool CFixHtmlView::Navigate(const std::string& url, uint32_t, const std::string&, const std::string& headers,
                            const char* postData, size_t postLength) {
    std::vector<std::pair<std::string, std::string>> fields;
    // Header text: "Name: value" lines.
    size_t at = 0;
    while (at < headers.size()) {
        size_t end = headers.find('\n', at);
        if (end == std::string::npos) end = headers.size();
        std::string line = headers.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t colon = line.find(':');
        if (colon != std::string::npos && colon > 0) {
            size_t value = colon + 1;
            while (value < line.size() && line[value] == ' ') ++value;
            fields.emplace_back(line.substr(0, colon), line.substr(value));
        }
        at = end + 1;
    }
    std::string post;
    // A zero postLength means NUL-terminated text; data with NUL bytes inside needs its length
    // given. Without postData the body stays empty.
    if (postData) post.assign(postData, postLength ? postLength : std::strlen(postData));
    return m_web->Navigate(url, fields, post);
}

bool CFixHtmlView::OnBeforeNavigate2(const std::string& url) { return !m_bUrlFilter || IsUrlAllowed(url); }

// Appends to list and answers its whole size, so pass an empty list to get the number of hosts
// read. A missing key, path or file adds nothing, which IsUrlAllowed takes as a refusal.
int CFixHtmlView::LoadWhitelist(std::vector<std::string>& list) {
    if (!m_haveKey || m_strWhitelistFile.empty()) return static_cast<int>(list.size());
    const auto file = plat::ReadWholeFile(m_strWhitelistFile, kWhitelistMaxBytes);
    if (!file) return static_cast<int>(list.size());
    for (size_t at = 0; at + kWhitelistRecordBytes <= file->size(); at += kWhitelistRecordBytes) {
        uint8_t plain[kWhitelistRecordBytes + 16];
        size_t length = 0;
        if (!QfxCipher::Transform(m_whitelistKey.data(), 128, reinterpret_cast<const uint8_t*>(file->data() + at),
                                  kWhitelistRecordBytes, plain, &length, QFX_CIPHER_AES | QFX_DIR_DECODE))
            break;
        const char* text = reinterpret_cast<const char*>(plain);
        // strnlen stops at the record's end, since bytes deciphered with a wrong key may hold no
        // NUL.
        list.push_back(Lower(std::string(text, strnlen(text, kWhitelistRecordBytes))));
    }
    return static_cast<int>(list.size());
}

bool CFixHtmlView::IsUrlAllowed(const std::string& url) {
    // No script runs in this view, and none is let through.
    if (StartsWithNoCase(url, "javascript:")) return false;
    const std::string host = UrlHost(url);
    if (host.empty()) return false;
    std::vector<std::string> list;
    if (LoadWhitelist(list) == 0) return false;
    const auto listed = [&list](const std::string& name) {
        return !name.empty() && std::find(list.begin(), list.end(), name) != list.end();
    };
    // For "a.b.c.example.com" the names tried are the whole host, then "b.c.example.com", then
    // "example.com"; "c.example.com" is not tried.
    if (listed(host)) return true;
    const size_t firstDot = host.find('.');
    if (firstDot == std::string::npos) return false;
    if (listed(host.substr(firstDot + 1))) return true;
    // Three labels or more: the last two.
    const size_t lastDot = host.rfind('.');
    // With the last dot at index 0, lastDot - 1 would wrap to npos and the search would find that
    // same dot again.
    const size_t secondLast = lastDot == 0 ? std::string::npos : host.rfind('.', lastDot - 1);
    if (secondLast != std::string::npos) return listed(host.substr(secondLast + 1));
    return false;
}

// ---- CGameUrlAction ----

bool CGameUrlAction::IsInPlaceScheme() const { return StartsWithNoCase(m_url, "lmrold:"); }
bool CGameUrlAction::IsBrowserScheme() const { return StartsWithNoCase(m_url, "lmrnew:"); }
bool CGameUrlAction::IsAppScheme() const { return StartsWithNoCase(m_url, "lmrapp:"); }
bool CGameUrlAction::IsHttp() const { return StartsWithNoCase(m_url, "http:"); }
bool CGameUrlAction::IsBlank() const { return m_url == "about:blank"; }
// The scheme tests ignore case, but a command must match exactly, closing slash included.
bool CGameUrlAction::IsChangeClothing() const { return m_url == AppCommand("changeclothing"); }
bool CGameUrlAction::IsBecomeMember() const { return m_url == AppCommand("becomemember"); }
bool CGameUrlAction::IsMemberClose() const { return m_url == AppCommand("memberclose"); }

std::string CGameUrlAction::ToHttpUrl() const {
    const size_t colon = m_url.find(':');
    return colon == std::string::npos ? std::string("http") : "http" + m_url.substr(colon);
}

bool CGameUrlAction::Dispatch() {
    if (IsInPlaceScheme() || IsBrowserScheme()) {
        // A fresh copy is queued because the dispatching object is a local of OnBeforeNavigate2
        // and is gone when the message arrives.
        if (m_view) m_view->PostAction(std::make_unique<CGameUrlAction>(m_view, m_url));
        return true;
    }
    if (!IsAppScheme()) return false;
    CGameApp* app = GetGameApp();
    const intptr_t userId = app ? app->GetUserId() : 0;
    if (IsChangeClothing()) {
        PostToHallFrame(WM_HALL_CHANGE_CLOTHING, static_cast<uintptr_t>(userId), 0);
        return true;
    }
    if (IsBecomeMember()) {
        PostToHallFrame(WM_HALL_BECOME_MEMBER, static_cast<uintptr_t>(userId), 0);
        return true;
    }
    // An unknown command answers false and goes on to the ordinary filter, which, when on, refuses
    // it for having no http or https host.
    return IsMemberClose();
}

bool CGameUrlAction::Run() {
    const std::string target = ToHttpUrl();
    // The signed forms carry the user's id and sign: only to hosts of the whitelist.
    if (!m_view || !m_view->IsUrlAllowed(target)) return true;
    CGameApp* app = GetGameApp();
    const int sign = app && !app->IsOffline() ? 1 : 0;
    if (IsBrowserScheme()) {
        if (app) app->OpenUrlInBrowser(target, sign);
    } else if (IsInPlaceScheme()) {
        // The URL now starts with "http:", so Dispatch declines it and it is not queued a second
        // time.
        m_view->Navigate(app ? app->GetSignedUrl(target, sign) : target);
    }
    return true;
}

// ---- CGameHtmlCtrl ----

CGameHtmlCtrl::CGameHtmlCtrl(int width, int height) : CHtmlCtrl(width, height) {
    m_window = plat::CreateMessageWindow(
        [this](plat::WindowId window, uint32_t message, plat::WParam w, plat::LParam l) -> plat::LResult {
            if (message == WM_HTML_URL_ACTION) {
                OnUrlAction(static_cast<uint32_t>(w));
                return 0;
            }
            return plat::DefaultWindowProc(window, message, w, l);
        });
}

CGameHtmlCtrl::~CGameHtmlCtrl() {
    // The window goes first, while m_actions, which its handler uses, still exists; actions still
    // queued are dropped without running.
    if (m_window) plat::DestroyWindow(m_window);
}

int CGameHtmlCtrl::ClickLinkByText(const std::string& text) { return m_web->ClickLinkByText(text); }

void CGameHtmlCtrl::PostAction(std::unique_ptr<CGameUrlAction> action) {
    const uint32_t id = ++m_nextAction;
    // Stored before posting, so the handler can find it. The message carries just the id, and a
    // failed post drops the action.
    m_actions[id] = std::move(action);
    if (!plat::PostToWindow(m_window, WM_HTML_URL_ACTION, id, 0)) m_actions.erase(id);
}

void CGameHtmlCtrl::OnUrlAction(uint32_t id) {
    const auto it = m_actions.find(id);
    if (it == m_actions.end()) return;
    std::unique_ptr<CGameUrlAction> action = std::move(it->second);
    // Taken out of the map before it runs, because Run may navigate and so queue further actions.
    m_actions.erase(it);
    action->Run();
}

bool CGameHtmlCtrl::OnBeforeNavigate2(const std::string& url) {
    CGameUrlAction action(this, url);
    if (action.Dispatch()) return false;  // taken over: the view does not navigate
    return CHtmlCtrl::OnBeforeNavigate2(url);
}
