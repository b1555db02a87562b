// The client's web view control, shown by the advert bar: a page drawn by the platform's web view,
// with an optional host whitelist that refuses navigations to hosts not on it (CFixHtmlView), used
// as a child control (CHtmlCtrl), and the platform's link schemes by which a page asks the client
// for an action (CGameHtmlCtrl with CGameUrlAction):
//   "lmrold:" open the http page in the control, signed; "lmrnew:" open it in the browser, signed;
//   "lmrapp://changeclothing/", "lmrapp://becomemember/" tell the hall; "lmrapp://memberclose/".
// Signed links go only to whitelisted hosts: the sign is the user's. UI thread only.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/core/connection_key.h"
#include "platform/msgloop.h"
#include "platform/webview.h"

constexpr size_t kWhitelistRecordBytes = 64;

// The URL, then '&' when it already has a '?' and '?' otherwise, then the query; unchanged for an
// empty query.
std::string AppendUrlQuery(const std::string& url, const std::string& query);

// The host of an http/https URL, lower-cased: the authority after "//", ended by '/', '?', '#' or ':'.
// Empty for another scheme, for a URL with user information ('@') and for an empty host.
std::string UrlHost(const std::string& url);

// Writes a whitelist file of the hosts (for tests and whoever makes the file): 64-byte records,
// each a NUL-terminated host enciphered with AES-128 ECB under the key.
bool WriteWhitelistFile(const std::string& path, const ConnectionKey& key, const std::vector<std::string>& hosts);

class CFixHtmlView {
public:
    CFixHtmlView(int width, int height);
    virtual ~CFixHtmlView();
    CFixHtmlView(const CFixHtmlView&) = delete;
    CFixHtmlView& operator=(const CFixHtmlView&) = delete;

    // Navigates (GET; POST with postData). flags and the target frame are kept for the callers'
    // sake; the page always goes into this view. False when the navigation was refused.
    bool Navigate(const std::string& url, uint32_t flags = 0, const std::string& targetFrame = {},
                  const std::string& headers = {}, const char* postData = nullptr, size_t postLength = 0);
    void EnableUrlFilter(int on) { m_bUrlFilter = on ? 1u : 0u; }
    void SetWhitelistFile(const std::string& path) { m_strWhitelistFile = path; }
    // The key the whitelist file is enciphered with (a setting; without one every host is refused).
    void SetWhitelistKey(const ConnectionKey& key);

    virtual bool IsUrlAllowed(const std::string& url);
    // Reads the whitelist file again; answers the number of hosts.
    virtual int LoadWhitelist(std::vector<std::string>& list);

    plat::WebView& Web() { return *m_web; }

protected:
    // Before every navigation: false cancels it.
    virtual bool OnBeforeNavigate2(const std::string& url);

    uint32_t m_bUrlFilter = 0;
    std::string m_strWhitelistFile;
    ConnectionKey m_whitelistKey{};
    bool m_haveKey = false;
    std::unique_ptr<plat::WebView> m_web;
};

// The view as a child control of a window (the owner deletes it).
class CHtmlCtrl : public CFixHtmlView {
public:
    using CFixHtmlView::CFixHtmlView;
};

class CGameHtmlCtrl;

class CGameUrlAction {
public:
    CGameUrlAction(CGameHtmlCtrl* view, std::string url) : m_view(view), m_url(std::move(url)) {}
    virtual ~CGameUrlAction() = default;

    virtual bool IsInPlaceScheme() const;
    virtual bool IsBrowserScheme() const;
    virtual bool IsBlank() const;
    virtual bool IsHttp() const;
    virtual bool IsAppScheme() const;
    bool IsChangeClothing() const;
    bool IsBecomeMember() const;
    bool IsMemberClose() const;
    // True when the action took the URL over (the browser does not navigate).
    virtual bool Dispatch();
    virtual bool Run();
    virtual std::string ToHttpUrl() const;
    const std::string& Url() const { return m_url; }

private:
    CGameHtmlCtrl* m_view;
    std::string m_url;
};

class CGameHtmlCtrl : public CHtmlCtrl {
public:
    CGameHtmlCtrl(int width, int height);
    ~CGameHtmlCtrl() override;

    // Clicks every link of the shown page whose text equals text (GBK); answers how many.
    virtual int ClickLinkByText(const std::string& text);
    // Queues an action to run from the control's window (WM_HTML_URL_ACTION).
    void PostAction(std::unique_ptr<CGameUrlAction> action);
    void OnUrlAction(uint32_t id);
    size_t PendingActions() const { return m_actions.size(); }

protected:
    bool OnBeforeNavigate2(const std::string& url) override;

private:
    plat::WindowId m_window = 0;
    uint32_t m_nextAction = 0;
    std::map<uint32_t, std::unique_ptr<CGameUrlAction>> m_actions;
};
