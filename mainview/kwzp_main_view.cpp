/*
 * Adds the mahjong and game-specific behaviour on top of CGameMainView. The mahjong layer turns
 * two UI events into its pay and props pages and passes the other codes to the base handler. The
 * game layer builds the scene in a fixed order: system bar, side panel widths, then board. Page
 * opening and skin loading go through the host and the resource loader, so little state is kept
 * here.
 */
#include "mainview/kwzp_main_view.h"

#include "engine/kernel/engine_files.h"
#include "mainview/board_factory.h"
#include "app/core/ui_events.h"

void CMahjongMainView::SetFrameMetrics() {
    CGameMainView::SetFrameMetrics();
    // Must follow the base call, which sets this entry to 28; in the reverse order the base value
    // would win.
    SetConfigInt(CFG_PANEL_TITLE_HEIGHT, 25);
}

void CMahjongMainView::OpenPayPage() { m_host->OpenPayPage(); }

void CMahjongMainView::OpenPropsShop() {
    const std::string shop = m_host->GetShopUrl();
    // Without a shop address nothing opens, yet HandleEvent still reports the event as handled.
    if (shop.empty()) return;
    if (m_host->IsOffline())
        m_host->OpenUrlInBrowser(shop + "/props");
    else
        m_host->OpenUrlInHall(shop + "/props");
}

uint32_t CMahjongMainView::HandleEvent(const ObjectEvent* ev) {
    switch (ev->code) {
    case Wire(UiEvent::ViewClearZero):
        OpenPropsShop();
        return 1;
    case Wire(UiEvent::ViewRecharge):
        OpenPayPage();
        return 1;
    default:
        return CGameMainView::HandleEvent(ev);
    }
}

void CKwzpMainView::CreateChildren() {
    // The system bar goes into the scene before the board.
    const SystemBarParts bar = CreateSystemBar(this);
    SetSubSystem(bar.object, bar.services);
    m_nFullSideWidth = CalcSidePanelWidth();
    m_nSideWidth = CalcSidePanelWidth();
    // A folded panel has visible width 0, while m_nFullSideWidth keeps the width to unfold to.
    if (m_pSplitter && !m_pSplitter->IsExpanded()) m_nSideWidth = 0;
    const GameBoardParts board = CreateGameBoard(this);
    SetMainGame(board.object, board.services);
}

const std::vector<std::string>& CKwzpMainView::SkinPacks() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<std::string> packs = {
        "skins\\frame.ovr",           "skins\\common.ovr",           "skins\\gameresult.ovr",
        "skins\\malesound.ovr",       "skins\\femalesound.ovr",      "skins\\聊天框资源包.ovr",
        "skins\\ovface_fennfenn.ovr", "skins\\ovfaces_fennfenn.ovr", "skins\\replay.ovr",
        "skins\\huodong.ovr",
    };
    return packs;
}

void CKwzpMainView::LoadSkinPacks() {
    // A pack that fails is reported by the resource module; the rest still load.
    for (const std::string& pack : SkinPacks()) LoadResourcePack(GetExeRelativePath(pack.c_str()).c_str());
}

void CKwzpMainView::OpenHelp() {
    m_host->SendRechargeNotice(0);
    OpenPayPage();
}
