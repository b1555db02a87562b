// The system bar "SubSystem": the side panel on the right of the game window. It builds its panels
// (advert bar, user list or match list, chat box, input bar with the operate buttons), lays them
// out from top to bottom in the rectangle the main view gives it, and turns game events into
// lines of the chat pane. Three layers: CGameSystemBar (game frame), CMahjongSystemBar and
// CKwzpSystemBar (kwzp_system_bar.h). Every outside text is escaped before it goes into markup.
// UI thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "app/core/board_services.h"
#include "engine/core/layout_object.h"

class AdvertBarHost;
class MatchListHost;
class CChatBox;
class CChatView;
class CInputBar;
class Label;
class SurfaceEntity;
class SystemBarHost;
class UserListHost;

// Engine integer settings the main view and the board set.
constexpr int32_t CFG_TAB_STRIP_HEIGHT = 50007;
constexpr int32_t CFG_LIST_HEADER_HEIGHT = 50008;
constexpr int32_t CFG_LIST_ROW_HEIGHT = 50009;
constexpr int32_t CFG_HSCROLL_THICKNESS = 50011;
constexpr int32_t CFG_OWN_NAME_COLOUR = 50013;
constexpr int32_t CFG_OTHER_NAME_COLOUR = 50014;
constexpr int32_t CFG_OTHER_TEXT_COLOUR = 50015;

// Chat limits: bytes kept of an own line (members more), and the gap between two own lines.
constexpr size_t kChatLimit = 60;
constexpr size_t kMemberChatLimit = 250;
constexpr uint32_t kChatGapMs = 2000;

class CGameSystemBar : public LayoutObject, public SystemBarServices {
public:
    explicit CGameSystemBar(SystemBarHost* host);
    ~CGameSystemBar() override = default;

    // ---- engine hooks ----
    void OnCreate() override { Create(); }
    uint32_t HandleEvent(const ObjectEvent* ev) override { return OnMessage(ev); }
    void OnLayout() override;
    void OnInitDone() override;
    void StartOver() override;
    virtual void Create();
    virtual uint32_t OnMessage(const ObjectEvent* ev);

    // ---- SystemBarServices ----
    void NavigateAdvert() override;
    void RefreshMatchList() override { OnMatchList(); }
    void RefreshAdvertScores() override;
    void RefreshRankingPage() override;
    void RefillUserList() override;
    void ClearUserList() override;
    void OnMatchList() override;
    void AppendChatText(const Markup& markup) override;
    void ShowNoticeText(const Markup& text) override;
    bool HasInputBar() override { return FindObjectByName("InputBar") != nullptr; }
    void OnUiEvent(const GameUiEvent& event) override;

    // ---- operations ----
    void OnMatchTableSnapshot() override;
    virtual void ClearChat();
    virtual void TakeScreenshot();
    virtual void OpenComplaintPage();
    virtual void ToggleFacePage();
    virtual void InsertFace(const char* face, int index, int intoInput);
    virtual void SendChat(const char* text);
    // Records come with their length; fields outside it read as 0 or empty.
    virtual void ShowChatLine(const uint8_t* record, size_t length);
    virtual void ShowTableChat(const uint8_t* record, size_t length);
    virtual void OnMatchInfo();
    // The lists and the advert bar are built by their own panels (panels/system_bar_side_panels.cpp).
    virtual void CreateListPanels();
    virtual void CreateAdvertBar();
    virtual void CreateChatBox();
    virtual void CreateInputBar();
    virtual int GetAdvertBarHeight();
    virtual int GetOperateBarHeight();
    virtual int GetMatchListBarHeight();
    virtual int GetUserListBarHeight();
    virtual int GetUserRowHeight();
    virtual int GetChatBoxHeight();
    virtual int GetInputBarHeight();
    virtual void AddQuickPhrases();
    virtual void OnSafeBoxButton();
    virtual void PrepareDepositMenu();
    virtual void ShowMemberCharmLines(const uint8_t* record, size_t length);
    virtual void OnBroadcastValue(intptr_t) {}
    virtual void OnPlayerEntered(const uint8_t* record, size_t length);
    virtual void OnPlayerLeft(uint8_t* record, size_t length);
    virtual void OnLookerEntered(const uint8_t* record, size_t length);
    virtual void OnLookerLeft(const uint8_t* record, size_t length);
    virtual void OnRandomTableAssigned();
    virtual void OnTableChanged();
    virtual void OnSilverChanged(const uint8_t* record, size_t length);
    virtual void OnLotteryStatus(const uint8_t* record, size_t length);
    virtual void OnLotteryInfo(const uint8_t* record, size_t length);
    virtual void OnLotteryResult(const uint8_t* record, size_t length);
    virtual void OnLotteryBroadcast(const uint8_t* record, size_t length);
    virtual void OnServerText(const uint8_t* record, size_t length);

    // The welcome line of the visit.
    Markup WelcomeLine();
    // The match list's portrait, the side panels and the welcome line.
    void ShowTableStart();
    CChatBox* GetChatBox();
    CInputBar* GetInputBar();
    SystemBarHost* GetHost() const { return m_host; }
    SurfaceEntity* GetBackgroundSurface() const { return m_background; }
    uint32_t GetLastChatTime() const { return m_lastChatTime; }
    // Where the last screenshot went (empty until one was written).
    const std::string& GetLastScreenshot() const { return m_lastScreenshot; }

protected:
    // A chat text as markup: escaped (this game shows its own quick phrases in their colour).
    virtual Markup ChatTextMarkup(const std::string& text);
    // The subsidy and safe-box line for a silver record (empty for other kinds), and the base-silver line.
    Markup SilverLine(const uint8_t* record, size_t length);
    void BaseSilverLine(const uint8_t* record, size_t length);
    // The chat-pane line through the chat box (format reset, scrolled to the end).
    void ChatLine(const Markup& markup);
    // Straight into the chat view (no reset, no scrolling).
    void ViewLine(const Markup& markup);
    // Builds one operate button on the input bar; answers its hover tip.
    Label* AddOperateButton(CInputBar* bar, const char* picture, uint32_t command, const char* name, const Markup& tip);
    virtual void CreateOperateButtons(CInputBar* bar);
    virtual CInputBar* NewInputBar();
    virtual CChatBox* NewChatBox();
    // The background behind the upper panels, drawn in the user list's step.
    virtual void LayoutBackground(double left, double top, int width, int operate, int advert, int userList);
    // The chat pane's height loss below the user list (frame: 1).
    virtual int ChatBoxMargin() { return 1; }
    virtual int UserListDrop() { return 0; }
    int PictureHeight(const char* name);
    int PanelHeight(const char* name, int height) { return FindObjectByName(name) ? height : 0; }
    void ResetScoresAndRefresh();
    void ToPanel(const char* name, uint32_t code, intptr_t p1 = 0, intptr_t p2 = 0);
    // The match list's clock from the match's elapsed time, when the stored word holds one.
    void ResumeMatchClock();

    // The upper panels (system_bar_side_panels.cpp): each panel's size and place after a layout,
    // the advert page once the visit's data is complete, and the hosts the panels use.
    void PlaceSidePanel(SceneEntity* panel, double centreX, double centreY, int width, int height);
    void StartAdvertPage();
    // The hall's data is in: the user list is filled again and the score page drawn.
    void FillSidePanels();
    std::shared_ptr<UserListHost> m_userListHost;
    std::shared_ptr<AdvertBarHost> m_advertHost;
    std::shared_ptr<MatchListHost> m_matchListHost;

    SystemBarHost* m_host;
    uint32_t m_lastChatTime = 0;
    bool m_chatSent = false;
    SurfaceEntity* m_background = nullptr;
    // The face button's tip: the page it opens lies under it.
    Label* m_faceTip = nullptr;
    std::string m_lastScreenshot;
    // The table the user was last known at (-1 before the first table-players record): only
    // another number is a move to announce.
    int m_knownTable = -1;
};
