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
#include "app/core/ui_events.h"
#include "engine/kernel/engine_files.h"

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
    const int width = w >= 1280 ? 282 : 2 * w / 9;
    return std::max(width, 250);
}

void CGameMainView::SetMainGame(LayoutObject* board, GameBoardServices* services) {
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
    if (m_boardServices)
        m_boardServices->OnInitDone();
    else if (m_pMainGame)
        m_pMainGame->OnInitDone();
    if (m_barServices)
        m_barServices->OnInitDone();
    else if (m_pSubSystem)
        m_pSubSystem->OnInitDone();
    m_host->EnterGame();
}

void CGameMainView::OnLayout() {
    const int W = GetViewWidth(), H = GetViewHeight();
    if (W <= 0 || H <= 0) return;
    const int m = GetFrameMargin();
    const bool expanded = !m_pSplitter || m_pSplitter->IsExpanded();
    // The splitter is as wide as its picture (LayoutSplitter sizes it so).
    PictureInfo strip;
    GetPictureInfo(&strip, "左右分隔条_bg", 0);
    const int splitterWidth = m_pSplitter ? strip.width : 0;
    const int L = expanded ? W - m_nSideWidth - m : W;
    const EntityRect bar{L, kTopEdge, L + m_nFullSideWidth, H - kBottomMargin};
    const int R = expanded ? L - splitterWidth : (W - m) - splitterWidth;
    const EntityRect board{m, kTopEdge, R, H - kBottomMargin};
    if (m_pSubSystem) m_pSubSystem->SetLayoutRect(&bar);
    if (m_pMainGame) m_pMainGame->SetLayoutRect(&board);
    m_boardArea = board;
    m_barArea = bar;
    DrawBackground();
    PlaceFloatingWidgets(board);
}

void CGameMainView::PlaceFloatingWidgets(const EntityRect& r) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    const double cx = r.left + w / 2;
    if (m_pCentreAnim) {
        m_pCentreAnim->MoveTo(cx, r.top + h / 3);
        m_pCentreAnim->Refresh();
    }
    if (m_pAutoPlayAnim) {
        m_pAutoPlayAnim->MoveTo(cx, r.top + h / 2 - GetAutoPlayLift());
        m_pAutoPlayAnim->Refresh();
    }
    PlaceMatchWidgets(r);
}

EntityRect CGameMainView::GetMainGameRect() { return m_pMainGame ? m_pMainGame->GetLayoutRect() : m_boardArea; }

EntityRect CGameMainView::GetSubSystemRect() { return m_pSubSystem ? m_pSubSystem->GetLayoutRect() : m_barArea; }

std::string CGameMainView::LoadCharacterPicture(int characterId, int sizeKind) {
    char name[64];
    std::snprintf(name, sizeof name, "Character%dType%d", characterId, sizeKind);
    if (PaintModule* paint = GetPaintModule()) {
        const PictureInfo known = paint->GetPictureInfo(name, 0);
        if (known.image) return name;
    }
    const char* file = sizeKind == 1 ? "32x32.png" : sizeKind == 2 ? "48x48.png" : "135x270.png";
    const std::string path = m_host->GetCharacterDir(characterId) + file;
    if (!m_host->GetCharacterDir(characterId).empty() && FileExists(path.c_str())) {
        AddResourceFile(path.c_str(), name);
        return name;
    }
    // Character 0 stands in for a missing picture.
    return characterId == 0 ? std::string() : LoadCharacterPicture(0, sizeKind);
}

uint32_t CGameMainView::HandleEvent(const ObjectEvent* ev) {
    if (HandleMatchEvent(ev)) return 1;
    if (HandleCardEvent(ev)) return 1;
    switch (ev->code) {
    case Wire(UiEvent::ViewMatchBeginDone):
        m_host->MatchBeginDone();
        return 1;
    case Wire(UiEvent::ViewForceQuitSend): {
        char* reason = reinterpret_cast<char*>(ev->p1);
        // Opened first: the answers may come while the request is being sent.
        m_exitAgreement.Open();
        m_host->AskExit(reason ? std::string(reason) : std::string());
        // The request counts even when it failed: the wait and the limit of two follow from it.
        m_host->CountExitRequest(m_host->TickCount());
        std::free(reason);
        m_pForceQuitBoard = nullptr;
        return 1;
    }
    case Wire(UiEvent::ViewForceQuitCancel):
        m_pForceQuitBoard = nullptr;
        return 1;
    case Wire(UiEvent::ViewAnswerExit):
        m_host->AnswerExit(static_cast<int>(ev->p1), ev->p2 ? 1 : 0);
        return 1;
    case Wire(UiEvent::ViewShowMatchEnd):
    case Wire(UiEvent::ViewShowMatchResult):
        // The match display is not built here; the record is still the receiver's to free.
        std::free(reinterpret_cast<void*>(ev->p1));
        return 1;
    case Wire(UiEvent::ViewMatchSignup):
        m_host->MatchSignUp();
        return 1;
    case Wire(UiEvent::ViewMatchGiveup):
        m_host->MatchGiveUp();
        return 1;
    case Wire(UiEvent::ViewCardCommand):
        OnPlayerCardCommand(-1);
        return 1;
    case Wire(UiEvent::ViewSettings):
        ToggleSettingsBoard();
        return 1;
    case Wire(UiEvent::ViewHelp):
        OpenHelp();
        return 1;
    case Wire(UiEvent::ViewShop):
        OpenShop();
        return 1;
    case Wire(UiEvent::ViewClose):
        m_host->PostClose();
        return 1;
    case UIE_VIEW_LEAVE_AND_CLOSE:
        LeaveGameAndClose();
        return 1;
    case Wire(UiEvent::ViewCloseWindow):
        if (ev->p1 == kExitBoardGiveUp)
            ConfirmMatchExit();
        else
            m_host->PostClose();
        return 1;
    case Wire(UiEvent::ViewFitToggle):
        ToggleFit();
        return 1;
    case Wire(UiEvent::ViewMinimize):
        Minimize();
        return 1;
    case Wire(UiEvent::ViewDragMove):
        DragMove();
        return 1;
    case Wire(UiEvent::ViewDragBegin): {
        const auto* state = reinterpret_cast<const InputState*>(ev->p2);
        if (state) DragBegin(state->x, state->y);
        return 1;
    }
    case Wire(UiEvent::ViewDragEnd):
        DragEnd();
        return 1;
    default:
        return LayoutObject::HandleEvent(ev);
    }
}

// ---- table broadcasts ------------------------------------------------------------------------------

void CGameMainView::Broadcast(uint32_t code, intptr_t p1, bool toBoard) {
    const ObjectEvent ev = MakeObjectEvent(0, code, p1, 0);
    if (toBoard && m_pMainGame) m_pMainGame->HandleEvent(&ev);
    if (m_pSubSystem) m_pSubSystem->HandleEvent(&ev);
}

void CGameMainView::OnPlayerEntered(const GameUserRecord& record) {
    Broadcast(Wire(UiEvent::BarPlayerEntered), reinterpret_cast<intptr_t>(&record), true);
    Broadcast(Wire(UiEvent::BarUserlistRefresh), 0, false);
}

void CGameMainView::OnPlayerLeft(const GameUserRecord& record) {
    Broadcast(Wire(UiEvent::BarPlayerLeft), reinterpret_cast<intptr_t>(&record), true);
    Broadcast(Wire(UiEvent::BarUserlistRefresh), 0, false);
}

void CGameMainView::OnLookerEntered(const GameUserRecord& record) {
    Broadcast(Wire(UiEvent::BarLookerEntered), reinterpret_cast<intptr_t>(&record), true);
    Broadcast(Wire(UiEvent::BarUserlistRefresh), 0, false);
}

void CGameMainView::OnLookerLeft(const GameUserRecord& record) {
    Broadcast(Wire(UiEvent::BarLookerLeft), reinterpret_cast<intptr_t>(&record), true);
    // The look-on seat is free again once the line was written from the record; callers pass the
    // look-on table's own record.
    std::memset(const_cast<GameUserRecord*>(&record), 0, sizeof record);
    Broadcast(Wire(UiEvent::BarUserlistRefresh), 0, false);
}

void CGameMainView::OnRandomTableAssigned() {
    Broadcast(Wire(UiEvent::BarRandomTable), 0, true);
    Broadcast(Wire(UiEvent::BarUserlistRefresh), 0, false);
}

void CGameMainView::OnTableChanged() {
    Broadcast(Wire(UiEvent::BarTableChanged), 0, true);
    Broadcast(Wire(UiEvent::BarUserlistRefresh), 0, false);
}

void CGameMainView::OnSilverChanged(const uint8_t* record) {
    Broadcast(Wire(UiEvent::BarSilverChanged), reinterpret_cast<intptr_t>(record), true);
}

void CGameMainView::BroadcastEvent62(const uint8_t* record) {
    Broadcast(Wire(UiEvent::BroadcastValue), reinterpret_cast<intptr_t>(record), true);
}
