/*
 * Builds the side bar's panels, stacks them in the available height and passes events on to them.
 * Panels are looked up by name at each use, so one that was not built is simply skipped. Events
 * come in two ways: OnMessage takes object events with their payload in p1 and p2 and finds a
 * handler in a table, while OnUiEvent takes a data pointer with its length. Both end in a handler
 * of the bar or, through ToPanel, in the panel concerned. Heights come from pictures and settings,
 * and the chat box gets what the others leave.
 */
#include "engine/widgets/rich_text_markup.h"
#include "engine/widgets/skin/box_events.h"
#include "panels/sidebar/game_system_bar.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/core/surface_entity.h"
#include "engine/graphics/image_descriptor.h"
#include "panels/advert/advert_bar.h"
#include "panels/chat/chat_box.h"
#include "panels/chat/chat_view.h"
#include "panels/input/input_bar.h"
#include "panels/lists/match_list_bar.h"
#include "panels/sidebar/system_bar_events.h"
#include "panels/sidebar/system_bar_host.h"
#include "panels/sidebar/system_bar_records.h"

// A null host is accepted: the uses below test for it, and the height calculations then assume
// four chairs.
CGameSystemBar::CGameSystemBar(SystemBarHost* host) : m_host(host) {}

int CGameSystemBar::PictureHeight(const char* name) {
    // A missing picture counts as height 0, so a panel measured by it takes no room.
    PictureInfo info;
    GetPictureInfo(&info, name, 0);
    return info.image ? info.height : 0;
}

// The cast also gives null when the object of that name is of another type, so callers need a
// single null test.
CChatBox* CGameSystemBar::GetChatBox() { return dynamic_cast<CChatBox*>(FindObjectByName("ChatBox")); }
CInputBar* CGameSystemBar::GetInputBar() { return dynamic_cast<CInputBar*>(FindObjectByName("InputBar")); }

void CGameSystemBar::ToPanel(const char* name, uint32_t code, intptr_t p1, intptr_t p2) {
    // The panel handles the event before this returns. The event is a local, so the panel may not
    // keep its address, and the payload need only live for the call. Without the panel the event
    // is dropped.
    if (SceneEntity* panel = FindObjectByName(name)) {
        const ObjectEvent ev = MakeObjectEvent(panel->GetId(), code, p1, p2);
        panel->HandleEvent(&ev);
    }
}

// ---- building ----------------------------------------------------------------------------------

void CGameSystemBar::Create() {
    // The match branch makes no background, so m_background stays null and LayoutBackground
    // returns at once.
    if (m_host && m_host->IsMatchMode()) {
        CreateListPanels();
    } else {
        // The size is provisional; LayoutBackground sets the real one before the surface is shown.
        m_background = CreateSurface(100, 100, SURFACE_KEY_COLOUR);
        CreateAdvertBar();
        CreateListPanels();
    }
    CreateChatBox();
    CreateInputBar();
}

CChatBox* CGameSystemBar::NewChatBox() { return new CChatBox; }

void CGameSystemBar::CreateChatBox() {
    CChatBox* box = NewChatBox();
    AddChild(box);
    // The view is asked for only after the box has joined the tree, and a box without one is
    // accepted. Both openers capture this bar, so they must not run after it is gone. They test
    // the host when a link is opened, not when they are set.
    if (CChatView* view = box->GetView()) {
        view->SetWebOpener([this](const std::string& url) {
            if (m_host) m_host->OpenUrlInBrowser(url);
        });
        view->SetFolderOpener([this](const std::string& folder) {
            if (m_host) m_host->OpenFolder(folder);
        });
        if (m_host) view->SetAllowedFolder(m_host->GetScreenshotFolder());
    }
}

// ---- sizes -------------------------------------------------------------------------------------

int CGameSystemBar::GetAdvertBarHeight() {
    // At least four rows are reserved: two chairs still give 4, six chairs give 6. With rows of
    // 20, a strip of 24, a header of 18 and a scroll bar of 16, four rows need 80 + 24 + 18 + 16 +
    // 1 = 139.
    const int n = std::max(4, m_host ? m_host->GetChairCount() : 4);
    return n * GetConfigInt(CFG_LIST_ROW_HEIGHT) + GetConfigInt(CFG_TAB_STRIP_HEIGHT) +
           GetConfigInt(CFG_LIST_HEADER_HEIGHT) + GetConfigInt(CFG_HSCROLL_THICKNESS) + 1;
}

int CGameSystemBar::GetOperateBarHeight() {
    // Already 0 when the bar was not built, so callers can add or subtract it without a test of
    // their own.
    return FindObjectByName("OpereateBar") ? PictureHeight("SystemOperateBar") : 0;
}

int CGameSystemBar::GetMatchListBarHeight() { return PictureHeight("SystemMatchListBar"); }
int CGameSystemBar::GetUserRowHeight() { return PictureHeight("UserListBlock"); }
int CGameSystemBar::GetInputBarHeight() { return PictureHeight("SystemInputBar"); }

int CGameSystemBar::GetUserListBarHeight() {
    const int h = PictureHeight("SystemUserListBar"), s = GetConfigInt(CFG_HSCROLL_THICKNESS);
    const int row = GetUserRowHeight();
    // A player at a random table gets two rows; a looker-on there gets the full list, one row more
    // than there are chairs. With rows of 30 and h + s of 56, that is 116 against 206 for four
    // chairs.
    if (m_host && m_host->IsRandomTableRoom() && !m_host->IsLookOn()) return 2 * row + h + s;
    const int chairs = m_host ? m_host->GetChairCount() : 4;
    return row * (chairs + 1) + h + s;
}

// What remains after the other panels. In a low window this can be zero or negative, which
// OnLayout takes as the sign to hide the chat box.
int CGameSystemBar::GetChatBoxHeight() {
    // Panels that were not built take no room.
    const int H = static_cast<int>(GetLayoutRect().bottom - GetLayoutRect().top);
    const int operate = GetOperateBarHeight(), input = GetInputBarHeight();
    if (m_host && m_host->IsMatchMode())
        return H - operate - PanelHeight("MatchListBar", GetMatchListBarHeight()) - input;
    return H - PanelHeight("AdvertBar", GetAdvertBarHeight()) - operate -
           PanelHeight("UserListBar", GetUserListBarHeight()) - input - ChatBoxMargin();
}

// ---- layout ------------------------------------------------------------------------------------

void CGameSystemBar::LayoutBackground(double left, double top, int width, int operate, int advert, int userList) {
    if (!m_background) return;
    // One surface lies behind both the advert bar and the user list. With heights 139 and 206 it
    // is 347 high, and its centre lies 173.5 below the operate bar.
    const int hb = advert + userList + 2;
    if (width <= 0 || hb <= 0) return;
    m_background->Clear();
    // The new size must be set before the pieces are drawn, since they are made to fill the
    // surface.
    m_background->SetSize(width, hb);
    m_background->Resize(width, hb);
    PictureInfo parts[3];
    for (int i = 0; i < 3; ++i) GetPictureInfo(&parts[i], "bit_SystemBar", i);
    m_background->DrawVerticalPieces(&parts[0], &parts[1], &parts[2]);
    m_background->SetZ(GetZ());
    m_background->MoveTo(left + width / 2, top + operate + hb / 2.0);
    m_background->Activate();
    m_background->Refresh();
}

// Positions given to MoveTo are centres, so each top edge is turned into a centre first. The upper
// panels are placed from the top and the input bar from the bottom, with the chat box between
// them.
void CGameSystemBar::OnLayout() {
    const EntityRect r = GetLayoutRect();
    const double L = r.left, T = r.top, B = r.bottom;
    const int W = static_cast<int>(r.right - r.left), H = static_cast<int>(r.bottom - r.top);
    const double cx = L + W / 2;
    // Gives the centre for a top edge and a height, cut to a whole pixel: top 10 and height 25
    // make 22.5, which becomes 22.
    auto topAt = [](double top, int height) { return static_cast<double>(static_cast<int>(top + height / 2.0)); };
    const int operate = GetOperateBarHeight();
    if (SceneEntity* bar = FindObjectByName("OpereateBar")) {
        bar->SetSize(W, operate);
        bar->MoveTo(cx, topAt(T, operate));
        bar->Refresh();
    }
    const int advert = GetAdvertBarHeight();
    const bool hasAdvert = FindObjectByName("AdvertBar") != nullptr;
    if (hasAdvert) {
        SceneEntity* bar = FindObjectByName("AdvertBar");
        bar->SetSize(W - 2, advert);
        bar->MoveTo(cx, topAt(T, advert));
        PlaceSidePanel(bar, cx, topAt(T, advert), W - 2, advert);
        bar->Refresh();
    }
    if (SceneEntity* list = FindObjectByName("MatchListBar")) {
        list->MoveTo(cx, topAt(T + operate, static_cast<int>(list->GetHeight())));
        list->SetSize(W, GetMatchListBarHeight());
        list->Activate();
        list->Refresh();
    }
    if (SceneEntity* list = FindObjectByName("UserListBar")) {
        const int h = GetUserListBarHeight();
        // GetAdvertBarHeight gives a height even when the bar does not exist, so it must count as
        // 0 here or the user list would start below an empty gap.
        const int shownAdvert = hasAdvert ? advert : 0;
        list->SetSize(W - 2, h);
        list->MoveTo(cx, topAt(T + shownAdvert + operate + UserListDrop(), h));
        PlaceSidePanel(list, cx, topAt(T + shownAdvert + operate + UserListDrop(), h), W - 2, h);
        list->Activate();
        list->Refresh();
        // The background is laid out only here, as its height depends on the user list's.
        LayoutBackground(L, T, W, operate, shownAdvert, h);
    }
    const int input = GetInputBarHeight();
    if (CChatBox* box = GetChatBox()) {
        const int c = GetChatBoxHeight();
        if (c > 0) {
            // The box ends where the input bar begins. With H 600, input 40 and c 200 the centre
            // is T + 460, and the box runs from T + 360 to T + 560.
            box->MoveTo(L + (W + 1) / 2, static_cast<int>(T + H - input - c / 2.0));
            box->SetSize(W, c);
            box->Activate();
            box->Refresh();
            // Layout comes after the move and the new size so that it works from the final
            // rectangle.
            box->Layout();
        } else {
            // Hidden rather than destroyed: its text is kept, and a later layout with enough room
            // activates it again.
            box->Deactivate();
            box->Refresh();
        }
    }
    if (CInputBar* bar = GetInputBar()) {
        bar->SetSize(W + 1, input);
        // Measured from the bottom edge, so the bar stays there whatever the panels above take.
        bar->MoveTo(cx, static_cast<int>(B - input / 2.0));
        bar->Refresh();
        bar->Layout();
    }
}

// ---- start-up ----------------------------------------------------------------------------------

void CGameSystemBar::OnInitDone() {
    ShowTableStart();
    // Asked for only with a chat box, where ShowNoticeText puts its lines. StartOver repeats the
    // rest of the start but not this download.
    if (GetChatBox() && m_host) m_host->StartNoticeDownload();
}

void CGameSystemBar::StartOver() {
    // Cleared first, or the welcome line that ShowTableStart appends would be wiped with the old
    // chat.
    ClearChat();
    ShowTableStart();
}

void CGameSystemBar::ShowTableStart() {
    // The hall's data is in: the match list shows the user's figure and the match's name, the
    // user list its users and the advert bar the score page.
    if (auto* matchList = dynamic_cast<CMatchListBar*>(FindObjectByName("MatchListBar"))) matchList->DrawOwnPortrait();
    FillSidePanels();
    if (CChatBox* box = GetChatBox()) box->AppendText(WelcomeLine());
}

// A client that comes back into a running match: the clock goes on from the match's elapsed time.
void CGameSystemBar::OnMatchTableSnapshot() { ResumeMatchClock(); }

// The enter-match reply stored: a client back between rounds or stages gets no table snapshot,
// and its clock goes on from the elapsed time the reply carried (nothing before the start).
void CGameSystemBar::OnMatchInfo() { ResumeMatchClock(); }

void CGameSystemBar::ResumeMatchClock() {
    // Both match hooks above end here; without a match list there is no clock to resume.
    if (auto* bar = dynamic_cast<CMatchListBar*>(FindObjectByName("MatchListBar"))) bar->ResumeClock();
}
void CGameSystemBar::NavigateAdvert() { StartAdvertPage(); }
void CGameSystemBar::RefreshAdvertScores() { ToPanel("AdvertBar", Wire(UiEvent::AdvertRefreshScores)); }
void CGameSystemBar::RefreshRankingPage() {
    if (auto* advert = dynamic_cast<CAdvertBar*>(FindObjectByName("AdvertBar"))) advert->CallPageScript("刷新排名");
}
void CGameSystemBar::RefillUserList() { ToPanel("UserListBar", Wire(UiEvent::UserlistRefill)); }
void CGameSystemBar::ClearUserList() { ToPanel("UserListBar", Wire(UiEvent::UserlistClear)); }
void CGameSystemBar::OnMatchList() { ToPanel("MatchListBar", Wire(UiEvent::BarMatchList)); }

void CGameSystemBar::AppendChatText(const Markup& markup) { ChatLine(markup); }

void CGameSystemBar::ShowNoticeText(const Markup& text) {
    if (CChatBox* box = GetChatBox()) box->AppendLinkedText(text);
}

void CGameSystemBar::ChatLine(const Markup& markup) {
    // Empty markup is dropped here, so callers can pass on a text that came out empty without
    // adding a line.
    if (markup.empty()) return;
    if (CChatBox* box = GetChatBox()) box->AppendText(markup);
}

void CGameSystemBar::ViewLine(const Markup& markup) {
    if (markup.empty()) return;
    CChatBox* box = GetChatBox();
    // Writes straight into the view, bypassing the box's own AppendText that ChatLine uses.
    if (box && box->GetView()) box->GetView()->AppendText(markup);
}

// ---- events ------------------------------------------------------------------------------------

namespace {

// One event code of the side panel and what the panel does with it.
struct BarRoute {
    uint32_t code;
    // A plain function pointer, so handlers cannot capture anything and receive the bar as a
    // parameter. That lets one static table serve every bar.
    void (*run)(CGameSystemBar& bar, const ObjectEvent& ev);
};

// Null stays null, so handlers test the result before use. The event tells nothing of the record's
// size.
uint8_t* Record(const ObjectEvent& ev) { return reinterpret_cast<uint8_t*>(ev.p1); }

}  // namespace

uint32_t CGameSystemBar::OnMessage(const ObjectEvent* ev) {
    using B = CGameSystemBar;
    using E = ObjectEvent;
    // The user events carry no length, so their sender must supply at least this many bytes behind
    // p1.
    constexpr size_t kUser = barrec::kUserRecordBytes;
    // The code and both parameters go on unchanged; only the receiver is new.
    auto toMatchList = [](B& b, const E& e) { b.ToPanel("MatchListBar", e.code, e.p1, e.p2); };
    auto face = [](B& b, const E& e) {
        // p2 points to the face's index, and null means index 0. One handler serves both clicks
        // and tells them apart by the code.
        const int index = e.p2 ? *reinterpret_cast<const int*>(e.p2) : 0;
        b.InsertFace(reinterpret_cast<const char*>(e.p1), index, e.code == Wire(FacePageEvent::RightClick) ? 1 : 0);
    };
    // Built at the first call and then shared. A code should appear once, since the search below
    // stops at its first match.
    static const BarRoute kRoutes[] = {
        {CMD_BAR_CLEAR_CHAT, [](B& b, const E&) { b.ClearChat(); }},
        {CMD_BAR_FACES, [](B& b, const E&) { b.ToggleFacePage(); }},
        {CMD_BAR_SCREENSHOT, [](B& b, const E&) { b.TakeScreenshot(); }},
        {CMD_BAR_COMPLAINT, [](B& b, const E&) { b.OpenComplaintPage(); }},
        {CMD_BAR_SAFE_BOX, [](B& b, const E&) { b.OnSafeBoxButton(); }},
        {CMD_BAR_OWN_PORTRAIT,
         [](B& b, const E& e) {
             // Here p1 is the user id itself, not a pointer to a record.
             if (b.m_host) b.m_host->RequestPlayerDetail(static_cast<int>(e.p1));
         }},
        {Wire(UiEvent::TablePlayerEntered),
         [](B& b, const E& e) {
             if (Record(e)) b.OnPlayerEntered(Record(e), kUser);
         }},
        {Wire(UiEvent::TableLookerEntered),
         [](B& b, const E& e) {
             if (Record(e)) b.OnLookerEntered(Record(e), kUser);
         }},
        {Wire(UiEvent::TablePlayerLeft),
         [](B& b, const E& e) {
             if (Record(e)) b.OnPlayerLeft(Record(e), kUser);
         }},
        {Wire(UiEvent::TableLookerLeft),
         [](B& b, const E& e) {
             if (Record(e)) b.OnLookerLeft(Record(e), kUser);
         }},
        {Wire(UiEvent::TableArranged), [](B& b, const E&) { b.OnRandomTableAssigned(); }},
        {Wire(UiEvent::BarUserlistRefresh), [](B& b, const E&) { b.RefillUserList(); }},
        {Wire(UiEvent::BarTableChanged), [](B& b, const E&) { b.OnTableChanged(); }},
        {Wire(UiEvent::BarSilverChanged),
         [](B& b, const E& e) {
             // p2 may carry the record's length; without it only the guaranteed head is read.
             if (Record(e))
                 b.OnSilverChanged(Record(e), e.p2 > 0 ? static_cast<size_t>(e.p2) : barrec::kSilverRecordMinBytes);
         }},
        {Wire(UiEvent::BarMatchList), toMatchList},
        {Wire(UiEvent::BarMatchBegin), toMatchList},
        {Wire(UiEvent::BarMatchClockStop), toMatchList},
        {Wire(UiEvent::BarSignupCount), toMatchList},
        {Wire(UiEvent::BarMatchInfo), [](B& b, const E&) { b.OnMatchInfo(); }},
        {Wire(UiEvent::BarChatText),
         [](B& b, const E& e) {
             // The text still belongs to the sender: it is read during the call and not freed.
             if (e.p1) b.ChatLine(*reinterpret_cast<const Markup*>(e.p1));
         }},
        {Wire(UiEvent::BarClearChat), [](B& b, const E&) { b.ClearChat(); }},
        {Wire(UiEvent::BroadcastValue), [](B& b, const E& e) { b.OnBroadcastValue(e.p1); }},
        {Wire(UiEvent::BarNoticeText),
         [](B& b, const E& e) {
             if (e.p1) b.ShowNoticeText(*reinterpret_cast<const Markup*>(e.p1));
         }},
        {Wire(FacePageEvent::Click), face},
        {Wire(FacePageEvent::RightClick), face},
        {Wire(UiEvent::BarSendButton),
         [](B& b, const E&) {
             if (CInputBar* bar = b.GetInputBar()) bar->Submit();
         }},
        {Wire(UiEvent::BarSendChat),
         [](B& b, const E& e) {
             b.SendChat(reinterpret_cast<const char*>(e.p1));
             // Freed only after SendChat has read it. This handler takes ownership, so p1 must
             // come from malloc, and the sender may neither free it nor send it twice; null is
             // harmless to free.
             std::free(reinterpret_cast<void*>(e.p1));  // the edit's heap copy
         }},
        {Wire(UiEvent::BarQuickChatButton),
         [](B& b, const E&) {
             if (CInputBar* bar = b.GetInputBar()) bar->ToggleQuickPhraseMenu();
         }},
        {Wire(UiEvent::BarQuickPhrase),
         [](B& b, const E& e) {
             // Unlike the typed text above, the phrase is not freed here and stays its sender's.
             // The menu in p2 is optional and is hidden once the phrase has been passed on.
             b.SendChat(reinterpret_cast<const char*>(e.p1));
             if (auto* menu = reinterpret_cast<SceneEntity*>(e.p2)) {
                 menu->Deactivate();
                 menu->Refresh();
             }
         }},
    };
    // Codes not in the table are not ours: ignored, payload untouched.
    for (const BarRoute& route : kRoutes) {
        if (route.code != ev->code) continue;
        route.run(*this, *ev);
        break;
    }
    // The result is 1 for unknown codes too, so it does not tell the caller whether a handler ran.
    return 1;
}

// These events come with a byte count, which goes to the handlers beside the data so that they can
// check a record's length before reading it.
void CGameSystemBar::OnUiEvent(const GameUiEvent& event) {
    const size_t n = event.length;
    switch (event.code) {
    case Wire(UiEvent::BarChatLine):
        ShowChatLine(event.data, n);
        break;
    case Wire(UiEvent::BarChatMessage):
        ShowTableChat(event.data, n);
        break;
    case Wire(UiEvent::BarRankingPage):
        // The panel receives the data in p1 and its length in p2.
        ToPanel("AdvertBar", event.code, reinterpret_cast<intptr_t>(event.data), static_cast<intptr_t>(n));
        break;
    case Wire(UiEvent::BarMemberCharm):
        ShowMemberCharmLines(event.data, n);
        break;
    case Wire(UiEvent::LotteryStatus):
        OnLotteryStatus(event.data, n);
        break;
    case Wire(UiEvent::LotteryUpdate):
        OnLotteryInfo(event.data, n);
        break;
    case Wire(UiEvent::LotteryWin):
        OnLotteryResult(event.data, n);
        break;
    case Wire(UiEvent::LotteryBroadcast):
        OnLotteryBroadcast(event.data, n);
        break;
    case Wire(UiEvent::SystemText):
        OnServerText(event.data, n);
        break;
    case Wire(UiEvent::BarMatchList):
    case Wire(UiEvent::BarMatchClockStop):
    case Wire(UiEvent::BarSignupCount):
        // A different order from the other panels: the event's value goes in p1 and the data in
        // p2, and the length is not passed on. A handler in the match list cannot check the size
        // from this event.
        ToPanel("MatchListBar", event.code, static_cast<intptr_t>(event.value), reinterpret_cast<intptr_t>(event.data));
        break;
    case Wire(UiEvent::UserCharacterChanged):
    case Wire(UiEvent::UserMemberChanged):
        // Data in p1 and length in p2 again, as for the ranking page; the code tells the list
        // which of the two changes it was.
        ToPanel("UserListBar", event.code, reinterpret_cast<intptr_t>(event.data), static_cast<intptr_t>(n));
        break;
    default:
        break;
    }
}
