/*
 * Runs a bar with two tabs: an advert, whose pixels are copied from a web view into a surface, and
 * a score page that scrolls sideways. OnCreate builds the parts, Layout places them from the bar's
 * own rectangle, and OnMessage turns tab, scroll, timer and poll events into calls of the other
 * methods. m_nCurrentPage is 1 for the score page and 0 for the advert, and the timed return to
 * the advert depends on it. Where ScoresHidden holds at creation, the score tab, page and scroll
 * bar are not made, so their pointers are tested before use.
 */
#include "panels/advert/advert_bar.h"

#include <cstring>

#include "app/windows/web_view_ctrl.h"
#include "engine/core/surface_entity.h"
#include "engine/graphics/image_descriptor.h"
#include "engine/widgets/button.h"
#include "engine/widgets/widget_support.h"
#include "panels/advert/advert_bar_host.h"
#include "engine/widgets/skin/list_scroll_bar.h"
#include "engine/widgets/skin/skin_button.h"

namespace {

constexpr uint32_t kAdvertPartFollow = 0x180021;
constexpr uint32_t kWebPollMs = 100;
// A press on the web page: the bar clicks the link under it.
constexpr uint32_t EVT_ADVERT_WEB_PRESS = 19840407;
constexpr int32_t CFG_TAB_HEIGHT = 50007;
constexpr int32_t CFG_HEADER_HEIGHT = 50008;
constexpr int32_t CFG_ROW_HEIGHT = 50009;
constexpr int32_t CFG_SCROLL_STEP = 50010;
constexpr int32_t CFG_SCROLL_THICKNESS = 50011;

// A null tab, or one that is not a Button, makes the cast yield null and is left alone.
void SetChecked(VisualObject* tab, bool on) {
    if (auto* b = dynamic_cast<Button*>(tab)) b->SetChecked(on);
}

}  // namespace

CAdvertBar::CAdvertBar(AdvertBarHost* host) : m_host(host) {}

CAdvertBar::~CAdvertBar() = default;

// Without a host this is false, so the score page is built.
bool CAdvertBar::ScoresHidden() { return m_host && m_host->IsRandomTableRoom() && !m_host->IsLookOn(); }

// A configured value of zero or less counts as unset, so with a positive fallback the layout gets
// a positive size.
int CAdvertBar::Metric(int32_t key, int fallback) {
    const int v = GetConfigInt(key);
    return v > 0 ? v : fallback;
}

// Room for at least four rows, even with fewer chairs. With the fallback sizes and four chairs
// this is 22 + 4 * 26 = 126.
int CAdvertBar::PageHeight() {
    int n = m_host ? m_host->GetChairCount() : 4;
    if (n < 4) n = 4;
    return Metric(CFG_HEADER_HEIGHT, 22) + n * Metric(CFG_ROW_HEIGHT, 26);
}

void CAdvertBar::OnCreate() {
    SetName("AdvertBar");
    const uint32_t id = GetId();
    m_web = std::make_unique<CGameHtmlCtrl>(10, 10);
    m_web->EnableUrlFilter(1);
    if (m_host) {
        m_web->SetWhitelistFile(m_host->GetWhitelistFile());
        ConnectionKey key{};
        if (m_host->GetWhitelistKey(&key)) m_web->SetWhitelistKey(key);
    }
    m_pWebSurface = CreateSurface(10, 10, 0xffffff);
    if (m_pWebSurface) {
        m_pWebSurface->BindEvent(EVT_LBUTTON_DOWN, id, EVT_ADVERT_WEB_PRESS, 0, 0);
        // The surface starts inactive; ShowWebViewIfAdvertPage activates it once the advert is the
        // current page.
        m_pWebSurface->Deactivate();
    }
    const ObjectEvent poll{id, EVT_ADVERT_WEB_POLL, 0, 0};
    // The poll does not look at which page is current, so the surface is also kept up to date
    // while the advert is hidden.
    RepeatEvent(kWebPollMs, 0, &poll);

    const ObjectEvent showAdvert{id, EVT_ADVERT_SHOW_ADVERT, 0, 0};
    m_pAdvertTab = CreateSkinButton(this, "btnAdvertTab", showAdvert, "广告", 60, 24);
    if (m_pAdvertTab) {
        // Entering the tab with the mouse sends the same event as the button itself, so pointing
        // at it is enough to switch.
        if (SceneEntity* inner = m_pAdvertTab->GetInner()) inner->AddEventBinding(EVT_MOUSE_ENTER, &showAdvert);
        m_pAdvertTab->Activate();
        SetChecked(m_pAdvertTab, false);
    }
    // From here on only score parts are made. The auto-return settings are skipped too, as there
    // is no score page to return from.
    if (ScoresHidden()) return;

    const ObjectEvent showScores{id, EVT_ADVERT_SHOW_SCORES, 0, 0};
    const bool silver = m_host && m_host->IsSilverRoom();
    m_pScoreTab = CreateSkinButton(this, silver ? "btnDepositTab" : "btnScoreTab", showScores,
                                   silver ? Markup("银子") : Markup("积分"), 60, 24);
    if (m_pScoreTab) {
        if (SceneEntity* inner = m_pScoreTab->GetInner()) inner->AddEventBinding(EVT_MOUSE_ENTER, &showScores);
        m_pScoreTab->Activate();
    }
    m_pScroll = CreatePanelScrollBar(this, CFG_SCROLLBAR_HORZ_BACK, 0);
    m_pPage = CreateSurface(10, 10, SURFACE_KEY_COLOUR);
    DrawScorePage();
    if (m_pPage) {
        if (m_pScroll) m_pPage->AttachComponent(m_pScroll, kAdvertPartFollow);
        m_pPage->BindEvent(EVT_LBUTTON_DOWN, id, EVT_ADVERT_STOP_RETURN, 0, 0);
    }
    // Must be read before ShowScorePage, which already uses up one return and starts the delay.
    // With the defaults of 10 seconds and 3 returns, 2 are left after this first showing.
    if (m_host) {
        m_nAutoReturnSeconds = m_host->GetIniInt("GAMESET", "AdvertACSencond", 10);
        m_nAutoReturnsLeft = m_host->GetIniInt("GAMESET", "AdvertACMaxCount", 3);
    }
    ShowScorePage();
}

// Offline the shop address takes the advert's place. Only the first 259 characters are used, and
// an empty address leaves the current page as it is.
void CAdvertBar::NavigateAdvert() {
    if (!m_host) return;
    const std::string url = m_host->IsOffline() ? m_host->GetShopUrl() : m_host->GetAdvertUrl();
    Navigate(url.substr(0, 259));
}

bool CAdvertBar::Navigate(const std::string& url) { return m_web && !url.empty() && m_web->Navigate(url); }

void CAdvertBar::CallPageScript(const std::string& text) {
    if (m_web) m_web->ClickLinkByText(text);
}

void CAdvertBar::RefreshPage() {
    if (m_web && !m_web->Web().Url().empty()) m_web->Navigate(m_web->Web().Url());
}

// The copy is made only when Update answers true, so an idle poll draws nothing.
bool CAdvertBar::PollWebView() {
    if (!m_web || !m_web->Web().Update()) return false;
    DrawWebPage();
    return true;
}

void CAdvertBar::DrawWebPage() {
    if (!m_pWebSurface || !m_web) return;
    const plat::WebView& web = m_web->Web();
    const int w = m_pWebSurface->GetSurfaceWidth(), h = m_pWebSurface->GetSurfaceHeight();
    uint32_t* dst = m_pWebSurface->GetPixels();
    // The copy length comes from the web view, so its size must match the surface exactly or
    // memcpy could run past the end. On a mismatch the old picture stays.
    if (!dst || web.Width() != w || web.Height() != h || web.Pixels().size() != size_t(w) * size_t(h)) return;
    std::memcpy(dst, web.Pixels().data(), web.Pixels().size() * sizeof(uint32_t));
    // Every pixel opaque: the page hides what lies under it.
    for (size_t i = 0, n = size_t(w) * size_t(h); i < n; ++i) dst[i] |= 0xFF000000u;
    m_pWebSurface->GetPicture()->SetDirty();
    m_pWebSurface->Refresh();
}

// MoveTo takes the centre, hence the halves. Layout comes last because it reads the bar's edges
// back.
void CAdvertBar::SetPanelRect(int left, int top, int width, int height) {
    SetSize(width, height);
    MoveTo(left + width / 2.0, top + height / 2.0);
    Layout();
}

void CAdvertBar::Layout() {
    const int h7 = Metric(CFG_TAB_HEIGHT, 26);
    const int p = PageHeight();
    const int s = Metric(CFG_SCROLL_THICKNESS, 16);
    // An odd page height moves both tabs down by one pixel.
    const int odd = p % 2;
    const int left = static_cast<int>(GetLeft()), top = static_cast<int>(GetTop());
    const int width = static_cast<int>(GetWidth()), bottom = static_cast<int>(GetBottom());
    int x = left;
    if (m_pAdvertTab) {
        const double th = m_pAdvertTab->GetHeight(), tw = m_pAdvertTab->GetWidth();
        // Puts the tab's lower edge on the line where the page begins: with a tab row of 26 and a
        // tab of 24, the centre is at top + 14 and the edge at top + 26.
        m_pAdvertTab->MoveTo(left + TabInset() + tw / 2, top + h7 - th / 2 + odd);
        m_pAdvertTab->Refresh();
        // With an inset the second tab starts right at the first one's edge; without one a single
        // pixel stays between them.
        x = left + static_cast<int>(tw) + TabInset() + (TabInset() ? 0 : 1);
    }
    if (m_pScoreTab) {
        const double th = m_pScoreTab->GetHeight(), tw = m_pScoreTab->GetWidth();
        m_pScoreTab->MoveTo(x + tw / 2, top + h7 - th / 2 + odd);
        m_pScoreTab->Refresh();
    }
    if (m_pWebSurface && width > 0 && p + s > 0) {
        // The web page covers the score page and the scroll bar's strip together, 126 + 16 = 142
        // with the fallback sizes and four chairs.
        m_pWebSurface->Resize(width, p + s);
        m_pWebSurface->SetSize(width, p + s);
        m_pWebSurface->MoveTo(left + width / 2.0, top + h7 + (p + s) / 2.0);
        m_pWebSurface->SetZ(GetZ() + 0.01);
        m_pWebSurface->Clear();
        if (m_web) {
            // The web view needs the same size as the surface, otherwise DrawWebPage refuses to
            // copy.
            m_web->Web().Resize(width, p + s);
            DrawWebPage();
        }
        m_pWebSurface->Refresh();
    }
    if (m_pPage) {
        m_pPage->SetRect(left, top + h7, left + width, bottom);
        m_pPage->SetZ(GetZ() + 0.005);
        // This puts the page flush with the bar's left edge; the scroll bar's kept position is
        // handed to SetRange further down.
        m_pPage->MoveTo(left + m_pPage->GetWidth() / 2, top + h7 + p / 2);
        m_pPage->Refresh();
        if (m_pScroll) {
            m_pScroll->SetSize(width, m_pScroll->GetHeight());
            m_pScroll->SetZ(GetZ() + 0.006);
            m_pScroll->MoveTo(left + width / 2.0, m_pPage->GetBottom() + m_pScroll->GetHeight() / 2);
            m_pScroll->Refresh();
            m_pScroll->SetRange(m_pScroll->GetPosition(), width, m_pPage->GetWidth(), -1.0);
            m_pScroll->NotifyOwner();
        }
        DrawScorePage();
    }
}

void CAdvertBar::RefreshScorePage() {
    DrawScorePage();
    if (m_pScroll && m_pPage) {
        // Scrolls back to the start, unlike Layout, which keeps the position.
        m_pScroll->SetRange(0, GetWidth(), m_pPage->GetWidth(), -1.0);
        m_pScroll->NotifyOwner();
    }
}

// numbers must hold at least three doubles: [0] is the scroll offset and [2] the page width. With
// the bar at 0, offset 70 and width 500, the centre is 250 - 70 = 180, so the page's left edge
// lies at -70.
void CAdvertBar::OnScrollPosition(const double* numbers) {
    if (!m_pPage || !numbers) return;
    m_pPage->MoveTo(numbers[2] / 2 + (GetLeft() - numbers[0]), m_pPage->GetY());
    m_pPage->Refresh();
}

// The current offset is how far the page's left edge lies left of the bar's. Offsets under 100
// snap to the start: 150 less the fallback step of 70 is 80, which becomes 0.
void CAdvertBar::ScrollLeft() {
    if (!m_pPage || !m_pScroll) return;
    int pos = static_cast<int>(GetLeft() - m_pPage->GetLeft()) - Metric(CFG_SCROLL_STEP, 70);
    if (pos < 100) pos = 0;
    m_pScroll->SetRange(pos, GetWidth(), m_pPage->GetWidth(), -1.0);
    m_pScroll->NotifyOwner();
}

void CAdvertBar::ScrollRight() {
    if (!m_pPage || !m_pScroll) return;
    int pos = static_cast<int>(GetLeft() - m_pPage->GetLeft()) + Metric(CFG_SCROLL_STEP, 70);
    // The counterpart of the snap in ScrollLeft: the first step from 0 gives 70 and is raised to
    // 100.
    if (pos >= 1 && pos <= 99) pos = 100;
    const double largest = m_pPage->GetWidth() - GetWidth();
    // The order of the two limits matters. A page narrower than the bar makes largest negative,
    // and the test for 0 afterwards brings the offset back to the start.
    if (pos > largest) pos = static_cast<int>(largest);
    if (pos < 0) pos = 0;
    m_pScroll->SetRange(pos, GetWidth(), m_pPage->GetWidth(), -1.0);
    m_pScroll->NotifyOwner();
}

void CAdvertBar::ShowAdvertPage() {
    if (ScoresHidden()) return;
    // Without a page to show the score page stays: the bar never goes blank.
    if (!m_web || m_web->Web().Url().empty()) return;
    if (m_pAdvertTab) {
        m_pAdvertTab->Activate();
        SetChecked(m_pAdvertTab, true);
        m_pAdvertTab->Refresh();
    }
    if (m_pScoreTab) {
        m_pScoreTab->Activate();
        SetChecked(m_pScoreTab, false);
        m_pScoreTab->Refresh();
    }
    // Set before the next call, which shows the surface only if the advert tab is active and this
    // is 0.
    m_nCurrentPage = 0;
    ShowWebViewIfAdvertPage();
    if (m_pPage) {
        m_pPage->Deactivate();
        m_pPage->Refresh();
    }
}

// A negative number of seconds counts as 0; otherwise seconds become milliseconds, 10 giving
// 10000.
void CAdvertBar::ArmAutoReturn() {
    const ObjectEvent back{GetId(), EVT_ADVERT_AUTO_RETURN, 0, 0};
    StartDelay(static_cast<uint32_t>(m_nAutoReturnSeconds > 0 ? m_nAutoReturnSeconds : 0) * 1000u, &back);
}

void CAdvertBar::ShowScorePage() {
    if (m_pAdvertTab) {
        m_pAdvertTab->Activate();
        SetChecked(m_pAdvertTab, false);
        m_pAdvertTab->Refresh();
    }
    if (m_pScoreTab) {
        m_pScoreTab->Activate();
        SetChecked(m_pScoreTab, true);
        m_pScoreTab->Refresh();
    }
    HideWebView();
    if (m_pPage) {
        m_pPage->Activate();
        m_pPage->Refresh();
    }
    m_nCurrentPage = 1;
    // Each showing uses up one return, whether it came from OnCreate or from the tab. Once none
    // are left no new delay is started here, and the score page can stay.
    if (m_nAutoReturnsLeft > 0) {
        --m_nAutoReturnsLeft;
        ArmAutoReturn();
    }
}

bool CAdvertBar::IsScorePageShown() {
    return m_nCurrentPage == 1 && m_pPage && m_pPage->IsActive() && m_pPage->IsShown();
}

// While the mouse is over the bar the delay starts again without using up a return, so the page
// does not change under the user's pointer. If the advert is already current, nothing happens.
void CAdvertBar::OnAutoReturnTimer() {
    if (m_nCurrentPage != 1) return;
    InputState s;
    GetInputState(&s);
    if (HitTest(s.x, s.y))
        ArmAutoReturn();
    else
        ShowAdvertPage();
}

int CAdvertBar::IsAdvertPageShown() { return m_pAdvertTab && m_pAdvertTab->IsActive() && m_nCurrentPage == 0 ? 1 : 0; }

void CAdvertBar::HideWebView() {
    m_webShown = false;
    if (m_pWebSurface) {
        m_pWebSurface->Deactivate();
        m_pWebSurface->Refresh();
    }
}

void CAdvertBar::ShowWebViewIfAdvertPage() {
    if (!IsAdvertPageShown() || !m_pWebSurface) return;
    m_webShown = true;
    m_pWebSurface->Activate();
    m_pWebSurface->Refresh();
}

// Cases that break also pass the event on to the base class; the web poll and the web press end
// here with 1.
uint32_t CAdvertBar::OnMessage(const ObjectEvent* ev) {
    if (!ev) return 0;
    switch (ev->code) {
    case EVT_SCROLL_CHANGED:
        // p1 carries the address of the scroll bar's numbers, so they must still be alive while
        // this event is handled.
        OnScrollPosition(reinterpret_cast<const double*>(ev->p1));
        break;
    case EVT_SCROLL_RIGHT:
        ScrollRight();
        break;
    case EVT_SCROLL_LEFT:
        ScrollLeft();
        break;
    case EVT_ADVERT_SHOW_ADVERT:
        ShowAdvertPage();
        break;
    case EVT_ADVERT_SHOW_SCORES:
        // A tab of a bar without a score page switches nothing.
        if (!ScoresHidden()) ShowScorePage();
        break;
    case EVT_ADVERT_AUTO_RETURN:
        OnAutoReturnTimer();
        break;
    case EVT_ADVERT_STOP_RETURN:
        m_nAutoReturnsLeft = 0;
        break;
    case EVT_ADVERT_WEB_POLL:
        PollWebView();
        return 1;
    case EVT_ADVERT_WEB_PRESS:
        // p2 carries the mouse state. The click is made relative to the surface's corner: x 130 on
        // a surface whose left edge is at 100 becomes 30 in the page.
        if (const auto* s = reinterpret_cast<const InputState*>(ev->p2); s && m_web && m_pWebSurface)
            m_web->Web().ClickAt(s->x - static_cast<int>(m_pWebSurface->GetLeft()),
                                 s->y - static_cast<int>(m_pWebSurface->GetTop()));
        return 1;
    case Wire(UiEvent::AdvertRefreshScores):
        RefreshScorePage();
        break;
    default:
        break;
    }
    return VisualObject::HandleEvent(ev);
}
