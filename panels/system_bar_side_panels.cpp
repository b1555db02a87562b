// The system bar's upper panels: the user list (table mode) or the match list (match mode), and
// the advert bar, with the hosts that connect them to the application.
#include "app/core/game_app.h"
#include "panels/advert/advert_bar.h"
#include "panels/advert/app_advert_bar_host.h"
#include "panels/lists/app_user_list_host.h"
#include "panels/lists/match_list_app_host.h"
#include "panels/lists/match_list_bar.h"
#include "panels/lists/user_list_bar.h"
#include "panels/sidebar/game_system_bar.h"

void CGameSystemBar::CreateListPanels() {
    CGameApp* app = GetGameApp();
    if (!app) return;
    if (app->IsMatchMode()) {
        auto host = std::make_shared<AppMatchListHost>(app);
        auto* list = new CMatchListBar(host.get());
        m_matchListHost = host;
        AddChild(list);  // named "MatchListBar" on creation
        list->SetZ(GetZ() + 0.01);
        return;
    }
    auto host = std::make_shared<AppUserListHost>(app);
    auto* list = new CMahjongUserListBar(host.get());
    m_userListHost = host;
    AddChild(list);  // named "UserListBar" on creation
    list->SetZ(GetZ() + 0.01);
    AddStandardColumns(list, host->IsSilverRoom());
    list->Build();
}

void CGameSystemBar::CreateAdvertBar() {
    CGameApp* app = GetGameApp();
    if (!app) return;
    auto host = std::make_shared<AppAdvertBarHost>(app);
    auto* advert = new CMahjongAdvertBar(host.get());
    m_advertHost = host;
    AddChild(advert);
    advert->SetZ(GetZ() + 0.01);
}

void CGameSystemBar::PlaceSidePanel(SceneEntity* panel, double centreX, double centreY, int width, int height) {
    const int left = static_cast<int>(centreX - width / 2.0), top = static_cast<int>(centreY - height / 2.0);
    if (auto* list = dynamic_cast<CUserListBar*>(panel)) list->SetPanelRect(left, top, width, height);
    if (auto* advert = dynamic_cast<CAdvertBar*>(panel)) advert->SetPanelRect(left, top, width, height);
}

void CGameSystemBar::StartAdvertPage() {
    if (auto* advert = dynamic_cast<CAdvertBar*>(FindObjectByName("AdvertBar"))) advert->NavigateAdvert();
}

void CGameSystemBar::FillSidePanels() {
    if (auto* list = dynamic_cast<CUserListBar*>(FindObjectByName("UserListBar"))) list->Refill();
    if (auto* matchList = dynamic_cast<CMatchListBar*>(FindObjectByName("MatchListBar"))) matchList->DrawMatchName();
    if (auto* advert = dynamic_cast<CAdvertBar*>(FindObjectByName("AdvertBar"))) advert->DrawScorePage();
}
