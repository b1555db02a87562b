/*
 * Divides the game window between board and system bar, and acts as the hub through which UI and
 * table events pass. Layout computes both areas from the view size, the side panel's widths and
 * the splitter's state, stores them for later lookups and then places the floating widgets. UI
 * events go through the match and card handlers before a route table maps the remaining codes to
 * actions. Table changes travel the other way, as direct calls into the children's event handlers.
 * Either child may be missing, so uses of the child pointers are guarded.
 */
#include "mainview/game_main_view.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/notifications/visit_data.h"
#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"
#include "engine/graphics/image_descriptor.h"
#include "engine/graphics/paint_module.h"
#include "engine/core/visual_object.h"
#include "mainview/board_factory.h"
#include "mainview/player_card.h"
#include "app/core/ui_events.h"
#include "engine/kernel/engine_files.h"

// The width calculation already asks the host for the work area, so host must be usable here. A
// derived class's CalcSidePanelWidth is not reached during construction.
CGameMainView::CGameMainView(MainViewHost* host) : m_host(host) {
    m_nFullSideWidth = m_nSideWidth = CalcSidePanelWidth();
}

void CGameMainView::OnCreate() {
    SetName("GameFrame");
    LoadSkinPacks();
    SetFrameMetrics();
    CreateFrame();
    DrawBackground();
    CreateChildren();
    CreateMatchDisplay();
}

int CGameMainView::WorkAreaWidth() {
    const plat::Rect work = m_host->GetWorkArea();
    return work.right - work.left;
}

int CGameMainView::CalcSidePanelWidth() {
    if (!m_bFitWorkArea) return 250;
    const int w = WorkAreaWidth();
    // From 1280 pixels the width is fixed at 282; below that it is two ninths of the work area,
    // but at least 250. A width of 1200 gives 266, while 1024 gives 227 and is raised to 250.
    const int width = w >= 1280 ? 282 : 2 * w / 9;
    return std::max(width, 250);
}

void CGameMainView::SetMainGame(LayoutObject* board, GameBoardServices* services) {
    // A null board leaves the current board and its services untouched.
    if (!board) return;
    m_pMainGame = board;
    m_boardServices = services;
    board->SetName("MainGame");
    AddChild(board);
}

void CGameMainView::SetSubSystem(LayoutObject* bar, SystemBarServices* services) {
    if (!bar) return;
    m_pSubSystem = bar;
    m_barServices = services;
    bar->SetName("SubSystem");
    AddChild(bar);
}

void CGameMainView::OnInitDone() {
    // The services pointer is the same object seen through another interface, so the else keeps
    // the board from being initialised twice. The plain object is used only when no services came
    // with it.
    if (m_boardServices)
        m_boardServices->OnInitDone();
    else if (m_pMainGame)
        m_pMainGame->OnInitDone();
    if (m_barServices)
        m_barServices->OnInitDone();
    else if (m_pSubSystem)
        m_pSubSystem->OnInitDone();
    // Entering the game comes last, when both children have finished their own initialisation.
    m_host->EnterGame();
}

void CGameMainView::OnLayout() {
    const int W = GetViewWidth(), H = GetViewHeight();
    // A view without a size keeps the areas of the last layout.
    if (W <= 0 || H <= 0) return;
    const int m = GetFrameMargin();
    const bool expanded = !m_pSplitter || m_pSplitter->IsExpanded();
    // The splitter is as wide as its picture (LayoutSplitter sizes it so).
    PictureInfo strip;
    GetPictureInfo(&strip, "左右分隔条_bg", 0);
    const int splitterWidth = m_pSplitter ? strip.width : 0;
    // Example with W 1000, margin 4, both side widths 250 and a splitter of 8: expanded, L is 746,
    // the bar spans 746 to 996 and the board 4 to 738. Folded, L is 1000, which puts the bar just
    // outside the view, and the board reaches 988.
    const int L = expanded ? W - m_nSideWidth - m : W;
    // The bar gets its full width even when m_nSideWidth is smaller, so a narrower panel shifts it
    // to the right instead of squeezing its content.
    const EntityRect bar{L, kTopEdge, L + m_nFullSideWidth, H - kBottomMargin};
    const int R = expanded ? L - splitterWidth : (W - m) - splitterWidth;
    const EntityRect board{m, kTopEdge, R, H - kBottomMargin};
    if (m_pSubSystem) m_pSubSystem->SetLayoutRect(&bar);
    // Before the rectangle: the board's layout picks the tiles' size by it.
    if (m_boardServices) m_boardServices->SetSidePanelOpen(expanded);
    if (m_pMainGame) m_pMainGame->SetLayoutRect(&board);
    m_boardArea = board;
    m_barArea = bar;
    DrawBackground();
    // Placed last, because these widgets depend on the rectangles the children have just received.
    PlaceFloatingWidgets(board);
}

void CGameMainView::PlaceFloatingWidgets(const EntityRect& r) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    const double cx = r.left + w / 2;
    if (m_pCentreAnim) {
        m_pCentreAnim->MoveTo(cx, r.top + h / 3);
        m_pCentreAnim->Refresh();
    }
    PlaceAutoPlayAnimation();
    if (m_card) m_card->Redock();
    PlaceMatchWidgets(r);
    PlacePoppedUpNotices();
}

EntityRect CGameMainView::GetMainGameRect() { return m_pMainGame ? m_pMainGame->GetLayoutRect() : m_boardArea; }

EntityRect CGameMainView::GetSubSystemRect() { return m_pSubSystem ? m_pSubSystem->GetLayoutRect() : m_barArea; }

// Returns the name under which the picture is registered, not its path, or an empty string when
// even character 0 has no file. A name the paint module already knows is returned without touching
// the disk.
std::string CGameMainView::LoadCharacterPicture(int characterId, int sizeKind) {
    char name[64];
    std::snprintf(name, sizeof name, "Character%dType%d", characterId, sizeKind);
    if (PaintModule* paint = GetPaintModule()) {
        const PictureInfo known = paint->GetPictureInfo(name, 0);
        if (known.image) return name;
    }
    const char* file = sizeKind == 1 ? "32x32.png" : sizeKind == 2 ? "48x48.png" : "135x270.png";
    const std::string path = m_host->GetCharacterDir(characterId) + file;
    // With an empty directory the path would be the bare file name and could match a file in the
    // working directory.
    if (!m_host->GetCharacterDir(characterId).empty() && FileExists(path.c_str())) {
        AddResourceFile(path.c_str(), name);
        return name;
    }
    // Character 0 stands in for a missing picture.
    return characterId == 0 ? std::string() : LoadCharacterPicture(0, sizeKind);
}

namespace {

// One UI event code of the main view and what the view does with it.
struct ViewRoute {
    uint32_t code;
    void (*run)(CGameMainView& view, const ObjectEvent& ev);
};

}  // namespace

// The match and card handlers come first, so a code they consume never reaches the table. A routed
// event returns 1 whatever its action did; anything else goes to the base class.
uint32_t CGameMainView::HandleEvent(const ObjectEvent* ev) {
    if (HandleMatchEvent(ev)) return 1;
    if (HandleCardEvent(ev)) return 1;
    using V = CGameMainView;
    using E = ObjectEvent;
    // The table is built once and shared by all views, so the lambdas capture nothing and receive
    // the view as a parameter.
    static const ViewRoute kRoutes[] = {
        {Wire(UiEvent::ViewMatchBeginDone), [](V& v, const E&) { v.m_host->MatchBeginDone(); }},
        {Wire(UiEvent::ViewForceQuitSend),
         [](V& v, const E& e) {
             // The event hands over a malloc'd string, which may be null. It is copied into a
             // std::string for the request and freed here, so the sender must not use it again.
             char* reason = reinterpret_cast<char*>(e.p1);
             // Opened first: the answers may come while the request is being sent.
             v.m_exitAgreement.Open();
             v.m_host->AskExit(reason ? std::string(reason) : std::string());
             // The request counts even when it failed: the wait and the limit of two follow from it.
             v.m_host->CountExitRequest(v.m_host->TickCount());
             std::free(reason);
             // Only the view's pointer is cleared; the box is not deleted here.
             v.m_pForceQuitBoard = nullptr;
         }},
        {Wire(UiEvent::ViewForceQuitCancel), [](V& v, const E&) { v.m_pForceQuitBoard = nullptr; }},
        {Wire(UiEvent::ViewAnswerExit),
         [](V& v, const E& e) { v.m_host->AnswerExit(static_cast<int>(e.p1), e.p2 ? 1 : 0); }},
        // The match display is not built here; the record is still the receiver's to free.
        {Wire(UiEvent::ViewShowMatchEnd), [](V&, const E& e) { std::free(reinterpret_cast<void*>(e.p1)); }},
        {Wire(UiEvent::ViewShowMatchResult), [](V&, const E& e) { std::free(reinterpret_cast<void*>(e.p1)); }},
        {Wire(UiEvent::ViewMatchSignup), [](V& v, const E&) { v.m_host->MatchSignUp(); }},
        {Wire(UiEvent::ViewMatchGiveup), [](V& v, const E&) { v.m_host->MatchGiveUp(); }},
        {Wire(UiEvent::ViewCardCommand), [](V& v, const E&) { v.OnPlayerCardCommand(-1); }},
        {Wire(UiEvent::ViewSettings), [](V& v, const E&) { v.ToggleSettingsBoard(); }},
        {Wire(UiEvent::ViewHelp), [](V& v, const E&) { v.OpenHelp(); }},
        {Wire(UiEvent::ViewShop), [](V& v, const E&) { v.OpenShop(); }},
        {Wire(UiEvent::ViewClose), [](V& v, const E&) { v.m_host->PostClose(); }},
        {Wire(UiEvent::ViewLeaveAndClose), [](V& v, const E&) { v.LeaveGameAndClose(); }},
        {Wire(UiEvent::ViewCloseWindow),
         [](V& v, const E& e) {
             // The exit board's OK shares this code with a plain close, and p1 alone tells them
             // apart.
             if (e.p1 == kExitBoardGiveUp)
                 v.ConfirmMatchExit();
             else
                 v.m_host->PostClose();
         }},
        {Wire(UiEvent::ViewFitToggle), [](V& v, const E&) { v.ToggleFit(); }},
        {Wire(UiEvent::ViewMinimize), [](V& v, const E&) { v.Minimize(); }},
        {Wire(UiEvent::ViewDragMove), [](V& v, const E&) { v.DragMove(); }},
        {Wire(UiEvent::ViewDragBegin),
         [](V& v, const E& e) {
             const auto* state = reinterpret_cast<const InputState*>(e.p2);
             // p2 carries the address of the input state; without one no drag starts.
             if (state) v.DragBegin(state->x, state->y);
         }},
        {Wire(UiEvent::ViewDragEnd), [](V& v, const E&) { v.DragEnd(); }},
    };
    for (const ViewRoute& route : kRoutes) {
        if (route.code != ev->code) continue;
        route.run(*this, *ev);
        return 1;
    }
    return LayoutObject::HandleEvent(ev);
}

// ---- table broadcasts ------------------------------------------------------------------------------

void CGameMainView::Broadcast(uint32_t code, intptr_t p1, bool toBoard) {
    const ObjectEvent ev = MakeObjectEvent(0, code, p1, 0);
    if (toBoard && m_pMainGame) m_pMainGame->HandleEvent(&ev);
    if (m_pSubSystem) m_pSubSystem->HandleEvent(&ev);
}

void CGameMainView::OnPlayerEntered(const GameUserRecord& record) {
    Broadcast(Wire(UiEvent::TablePlayerEntered), reinterpret_cast<intptr_t>(&record), true);
    // The list refresh goes to the bar alone and follows the event that carries the record.
    Broadcast(Wire(UiEvent::BarUserlistRefresh), 0, false);
}

void CGameMainView::OnPlayerLeft(const GameUserRecord& record) {
    Broadcast(Wire(UiEvent::TablePlayerLeft), reinterpret_cast<intptr_t>(&record), true);
    Broadcast(Wire(UiEvent::BarUserlistRefresh), 0, false);
}

void CGameMainView::OnLookerEntered(const GameUserRecord& record) {
    Broadcast(Wire(UiEvent::TableLookerEntered), reinterpret_cast<intptr_t>(&record), true);
    Broadcast(Wire(UiEvent::BarUserlistRefresh), 0, false);
}

void CGameMainView::OnLookerLeft(const GameUserRecord& record) {
    Broadcast(Wire(UiEvent::TableLookerLeft), reinterpret_cast<intptr_t>(&record), true);
    // The look-on seat is free again once the line was written from the record; callers pass the
    // look-on table's own record.
    std::memset(const_cast<GameUserRecord*>(&record), 0, sizeof record);
    Broadcast(Wire(UiEvent::BarUserlistRefresh), 0, false);
}

void CGameMainView::OnRandomTableAssigned() {
    Broadcast(Wire(UiEvent::TableArranged), 0, true);
    Broadcast(Wire(UiEvent::BarUserlistRefresh), 0, false);
}

void CGameMainView::OnTableChanged() {
    Broadcast(Wire(UiEvent::BarTableChanged), 0, true);
    Broadcast(Wire(UiEvent::BarUserlistRefresh), 0, false);
}

void CGameMainView::OnSilverChanged(const uint8_t* record) {
    // Unlike the player and table changes above, this one sends no user list refresh.
    Broadcast(Wire(UiEvent::BarSilverChanged), reinterpret_cast<intptr_t>(record), true);
}

void CGameMainView::BroadcastSeatNames(const uint8_t* record) {
    Broadcast(Wire(UiEvent::BroadcastValue), reinterpret_cast<intptr_t>(record), true);
}
