/*
 * Answers the advert bar's questions from the running CGameApp. Nearly every override forwards to
 * one application call and, when there is no application, returns a fixed answer that matches an
 * empty table: online, four chairs, nobody seated, no rounds, the default colours. The whitelist
 * key is the exception, as it is loaded from the connection key file and does not need the
 * application. Nothing is cached here, so the bar sees the present values at each call.
 */
#include "panels/advert/app_advert_bar_host.h"

#include "app/core/game_app.h"
#include "net/qfx_log.h"
#include "platform/profile.h"

bool AppAdvertBarHost::IsOffline() { return m_app && m_app->IsOffline(); }
// The platform's shop site has no setting of its own here: offline the advert address is used too.
std::string AppAdvertBarHost::GetShopUrl() { return GetAdvertUrl(); }
std::string AppAdvertBarHost::GetAdvertUrl() { return m_app ? m_app->GetAdvertUrl() : std::string(); }
std::string AppAdvertBarHost::GetWhitelistFile() { return m_app ? m_app->GetAdvertDomainFile() : std::string(); }
// The whitelist's own key ([Connection] AdvertKey), shared with the hall that writes the file.
bool AppAdvertBarHost::GetWhitelistKey(ConnectionKey* key) {
    if (!key) return false;
    const ConnectionKeyStatus status = LoadAdvertKey(GetConnectionKeyPath(), key);
    // A key that had to be created now counts as much as one that was loaded. Any other status is
    // logged and reported as no key.
    if (status == ConnectionKeyStatus::Loaded || status == ConnectionKeyStatus::Created) return true;
    QfxLog("advert whitelist key: %s", DescribeConnectionKeyStatus(status));
    return false;
}
int AppAdvertBarHost::GetIniInt(const char* section, const char* key, int defaultValue) {
    // The ini path itself comes from the application, so without one the default is returned and
    // no file is read.
    return m_app ? plat::GetProfileInt(section, key, defaultValue, m_app->GetAppIniPath().c_str()) : defaultValue;
}
bool AppAdvertBarHost::IsRandomTableRoom() { return m_app && m_app->IsRandomTableRoom(); }
bool AppAdvertBarHost::IsLookOn() { return m_app && m_app->IsLookOn(); }
bool AppAdvertBarHost::IsSilverRoom() { return m_app && m_app->IsSilverRoom(); }
// Four is also the least number of row places the score page draws, so the fallback gives its
// smallest height.
int AppAdvertBarHost::GetChairCount() { return m_app ? m_app->GetChairCount() : 4; }
bool AppAdvertBarHost::IsChairOccupied(int chair) { return m_app && m_app->IsChairOccupied(chair); }
std::string AppAdvertBarHost::GetUserNameAtChair(int chair) {
    return m_app ? m_app->GetUserNameAtChair(chair) : std::string();
}
int AppAdvertBarHost::GetRoundCount() { return m_app ? m_app->GetRoundCount() : 0; }
int AppAdvertBarHost::GetFirstRound() { return m_app ? m_app->GetFirstScoreRound() : 1; }
int AppAdvertBarHost::GetRoundScore(int chair, int slot) { return m_app ? m_app->GetRoundScore(chair, slot) : 0; }
int AppAdvertBarHost::GetScoreTotal(int chair) { return m_app ? m_app->GetScoreTotal(chair) : 0; }
uint32_t AppAdvertBarHost::GetColourBack() { return m_app ? m_app->GetColorAdvBk() : 0xE5F1E1; }
uint32_t AppAdvertBarHost::GetColourGrid() { return m_app ? m_app->GetColorAdvGrid() : 0xD9E6D8; }
uint32_t AppAdvertBarHost::GetColourHeader() { return m_app ? m_app->GetColorAdvHeader() : 0x355808; }
uint32_t AppAdvertBarHost::GetColourText() { return m_app ? m_app->GetColorAdvText() : 0; }
