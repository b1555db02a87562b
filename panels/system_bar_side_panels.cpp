// The system bar's upper panels: the user list (table mode) or the match list (match mode), and
// the advert bar, with the hosts the bar's own host makes for them.
#include "panels/advert/advert_bar.h"
#include "panels/advert/advert_bar_host.h"
#include "panels/lists/match_list_host.h"
#include "panels/lists/user_list_host.h"
#include "panels/lists/match_list_bar.h"
#include "panels/lists/user_list_bar.h"
#include "panels/sidebar/game_system_bar.h"
#include "panels/sidebar/system_bar_host.h"

// Creates one list, never both: the match list in match mode, otherwise the user list.
void CGameSystemBar::CreateListPanels() {
    if (!m_host) return;
    if (m_host->IsMatchMode()) {
        std::shared_ptr<MatchListHost> host = m_host->MakeMatchListHost();
        if (!host) return;
        auto* list = new CMatchListBar(host.get());
        // The list was given a bare pointer, so this member has to keep the host alive once the
        // local pointer is gone.
        m_matchListHost = host;
        AddChild(list);  // named "MatchListBar" on creation
        list->SetZ(GetZ() + 0.01);
        return;
    }
    std::shared_ptr<UserListHost> host = m_host->MakeUserListHost();
    if (!host) return;
    auto* list = new CMahjongUserListBar(host.get());
    m_userListHost = host;
    AddChild(list);  // named "UserListBar" on creation
    list->SetZ(GetZ() + 0.01);
    // The columns go in before Build, and the silver room flag is taken from the list's host, not
    // the bar's.
    AddStandardColumns(list, host->IsSilverRoom());
    list->Build();
}

void CGameSystemBar::CreateAdvertBar() {
    std::shared_ptr<AdvertBarHost> host = m_host ? m_host->MakeAdvertBarHost() : nullptr;
    // Null either because the bar has no host or because that host makes no advert bar.
    if (!host) return;
    auto* advert = new CMahjongAdvertBar(host.get());
    // Held for the same reason as the list hosts: the advert bar has only a bare pointer.
    m_advertHost = host;
    AddChild(advert);
    advert->SetZ(GetZ() + 0.01);
}

// Turns a centre and a size into the left and top edge the panels take. Fractions are cut off:
// centre 100 with width 51 gives 74.5, so left is 74. A null panel, or one of neither type, is
// left alone.
void CGameSystemBar::PlaceSidePanel(SceneEntity* panel, double centreX, double centreY, int width, int height) {
    const int left = static_cast<int>(centreX - width / 2.0), top = static_cast<int>(centreY - height / 2.0);
    if (auto* list = dynamic_cast<CUserListBar*>(panel)) list->SetPanelRect(left, top, width, height);
    if (auto* advert = dynamic_cast<CAdvertBar*>(panel)) advert->SetPanelRect(left, top, width, height);
}

void CGameSystemBar::StartAdvertPage() {
    if (auto* advert = dynamic_cast<CAdvertBar*>(FindObjectByName("AdvertBar"))) advert->NavigateAdvert();
}

// Panels are found by name at each call, so those this mode did not create are simply skipped.
void CGameSystemBar::FillSidePanels() {
    if (auto* list = dynamic_cast<CUserListBar*>(FindObjectByName("UserListBar"))) list->Refill();
    if (auto* matchList = dynamic_cast<CMatchListBar*>(FindObjectByName("MatchListBar"))) matchList->DrawMatchName();
    if (auto* advert = dynamic_cast<CAdvertBar*>(FindObjectByName("AdvertBar"))) advert->DrawScorePage();
}
