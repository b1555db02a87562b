// "AdvertBar": the side panel's upper panel in table mode, with two pages behind two tabs: the
// advert page (a platform web page drawn by the web view, only from whitelisted hosts) and the score
// history page (the visit's round scores). After the score page was shown the bar returns to the
// advert page by itself after "AdvertACSencond" seconds unless the pointer rests over it, at most
// "AdvertACMaxCount" times. With no page reachable the score page stays usable. UI thread only.
//
// The side panel creates it like this:
//     auto* advert = new CMahjongAdvertBar(host);    // host: e.g. an AppAdvertBarHost
//     bar->AddChild(advert);                         // OnCreate builds tabs, pages and scroll bar
//     advert->SetZ(bar->GetZ() + 0.01);
//     advert->SetPanelRect(left, top, width, height); // again on every layout of the side panel
//     advert->NavigateAdvert();                      // once the start-up data is complete
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/visual_object.h"
#include "app/core/ui_events.h"

class AdvertBarHost;
class CGameHtmlCtrl;
class CSkinScrollBar;
class SurfaceEntity;
class VisualObject;

constexpr uint32_t EVT_ADVERT_SHOW_ADVERT = 19840402;
constexpr uint32_t EVT_ADVERT_SHOW_SCORES = 19840403;
constexpr uint32_t EVT_ADVERT_AUTO_RETURN = 19840404;
constexpr uint32_t EVT_ADVERT_STOP_RETURN = 19840405;
// The bar's own poll of the web view for a finished page.
constexpr uint32_t EVT_ADVERT_WEB_POLL = 19840406;

constexpr int kScoreNameColumn = 110;
constexpr int kScoreRounds = 30;

// What the score page shows for a round count: the number of round columns (total column first) and
// the ring slot of the round shown in column j (1-based after the total; -1 none).
int ScoreRoundColumns(int roundCount);
int ScoreSlotOfColumn(int roundCount, int column);
// The number of the round in column j when the rounds held start at firstRound (0: none).
int ScoreRoundOfColumn(int roundCount, int firstRound, int column);

// What the score page draws: whether it counts silver (总银子) or score, the numbers of its round
// columns (newest first), and a row per occupied chair with its name, total and rounds.
struct ScorePageRow {
    int chair = -1;
    std::string name;
    int total = 0;
    std::vector<int> rounds;  // one per round column
};
struct ScorePageContent {
    bool silver = false;
    std::vector<int> roundNumbers;
    std::vector<ScorePageRow> rows;
};

class CAdvertBar : public VisualObject {
public:
    explicit CAdvertBar(AdvertBarHost* host);
    ~CAdvertBar() override;

    void OnCreate() override;
    uint32_t HandleEvent(const ObjectEvent* ev) override { return OnMessage(ev); }

    virtual void NavigateAdvert();
    virtual void Layout();
    // Clicks every link of the page whose text equals text.
    virtual void CallPageScript(const std::string& text);
    virtual void RefreshPage();
    virtual bool Navigate(const std::string& url);
    virtual void DrawScorePage();
    // The page's figures as DrawScorePage draws them.
    ScorePageContent GetScorePageContent();
    virtual void RefreshScorePage();
    virtual void OnScrollPosition(const double* numbers);
    virtual void ScrollLeft();
    virtual void ScrollRight();
    virtual void ShowAdvertPage();
    virtual void ShowScorePage();
    virtual void OnAutoReturnTimer();
    virtual int IsAdvertPageShown();
    virtual void HideWebView();
    virtual void ShowWebViewIfAdvertPage();

    // Sizes and places the bar (left, top, width, height in scene pixels), then Layout.
    void SetPanelRect(int left, int top, int width, int height);
    // Takes a finished page in and draws it; true when the picture changed.
    bool PollWebView();

    int GetCurrentPage() const { return m_nCurrentPage; }
    // The score page shows (its tab chosen and its picture on the bar).
    bool IsScorePageShown();
    int GetAutoReturnSeconds() const { return m_nAutoReturnSeconds; }
    int GetAutoReturnsLeft() const { return m_nAutoReturnsLeft; }
    VisualObject* GetAdvertTab() const { return m_pAdvertTab; }
    VisualObject* GetScoreTab() const { return m_pScoreTab; }
    SurfaceEntity* GetPageSurface() const { return m_pPage; }
    SurfaceEntity* GetWebSurface() const { return m_pWebSurface; }
    CSkinScrollBar* GetScrollBar() const { return m_pScroll; }
    CGameHtmlCtrl* GetWebView() const { return m_web.get(); }

protected:
    virtual uint32_t OnMessage(const ObjectEvent* ev);
    // Layer differences: the advert tab's inset, the score page's vertical grid start and header weight.
    virtual int TabInset() { return 0; }
    virtual bool GridThroughHeader() { return true; }
    virtual int HeaderWeight() { return 400; }
    bool ScoresHidden();
    int Metric(int32_t key, int fallback);
    int PageHeight();
    void DrawWebPage();
    void ArmAutoReturn();

    AdvertBarHost* m_host;
    VisualObject* m_pScoreTab = nullptr;
    VisualObject* m_pAdvertTab = nullptr;
    int m_nAutoReturnSeconds = 10;
    int m_nAutoReturnsLeft = 3;
    int m_nCurrentPage = 0;
    std::unique_ptr<CGameHtmlCtrl> m_web;
    SurfaceEntity* m_pWebSurface = nullptr;
    SurfaceEntity* m_pPage = nullptr;
    CSkinScrollBar* m_pScroll = nullptr;
    bool m_webShown = false;
};

// The mahjong layer's bar: tabs one pixel in, vertical grid lines below the header band, titles bold.
class CMahjongAdvertBar : public CAdvertBar {
public:
    using CAdvertBar::CAdvertBar;

protected:
    int TabInset() override { return 1; }
    bool GridThroughHeader() override { return false; }
    int HeaderWeight() override { return 600; }
};
