/*
 * Passes the safe-box dialogs' calls on to the application or its game connection, keeping nothing
 * but the application pointer. The connection is looked up afresh for each request, and a missing
 * application or connection gives the same 0 that the dialogs take for a failed request. The
 * getters fall back to zero, false or an empty string.
 */
#include "panels/safebox/app_safe_box_services.h"

#include "app/core/app_settings.h"
#include "app/core/game_app.h"
#include "app/requests/game_connection.h"

int AppSafeBoxServices::OpenSafeBox(std::string& error, uint32_t out[8]) {
    CGameConnection* c = m_app ? m_app->GetConnection() : nullptr;
    return c ? c->OpenSafeBox(error, out) : 0;
}

int AppSafeBoxServices::QueryProtectPassword(std::string& error, uint32_t out[6], uint32_t& result) {
    // Cleared before the lookup, so a caller testing the code never reads a stale one when there
    // is no connection; error then stays as it was.
    result = 0;
    CGameConnection* c = m_app ? m_app->GetConnection() : nullptr;
    return c ? c->QueryProtectPassword(error, out, result) : 0;
}

int AppSafeBoxServices::TakeSilver(std::string& error, int amount, uint32_t proof, uint32_t& result) {
    result = 0;
    CGameConnection* c = m_app ? m_app->GetConnection() : nullptr;
    return c ? c->TakeSilver(error, amount, proof, result) : 0;
}

// amount goes through by reference, so the connection can hand back another figure, which the
// deposit dialog offers after RC_DEPOSIT_LOWERED.
int AppSafeBoxServices::SaveSilver(std::string& error, int& amount, uint32_t& result) {
    result = 0;
    CGameConnection* c = m_app ? m_app->GetConnection() : nullptr;
    return c ? c->SaveSilver(error, amount, result) : 0;
}

void AppSafeBoxServices::ShowWaitText(const std::string& text, int show) {
    if (m_app) m_app->ShowWaitText(text, show);
}

int AppSafeBoxServices::GetOwnSilver() {
    const GameUserRecord* own = m_app ? m_app->SeatRecord(m_app->GetMyChair()) : nullptr;
    return own ? own->silver : 0;
}

bool AppSafeBoxServices::CanTransferSilver() { return m_app && m_app->CanMoveSilverInGame(); }
std::string AppSafeBoxServices::GetGameTitle() { return m_app ? m_app->GetGameTitle() : ""; }
std::string AppSafeBoxServices::GetUserDataFile() { return m_app ? m_app->GetUserDataFile() : ""; }

std::string AppSafeBoxServices::GetDepositHistoryFile() {
    // No separator is added, so the home folder's text must already end in one.
    return m_app ? GetHomeFolder() + m_app->GetAppName() + ".ini" : "";
}

std::string AppSafeBoxServices::GetPayUrl() { return m_app ? m_app->GetPayUrl() : ""; }

void AppSafeBoxServices::OpenUrlInHall(const std::string& url) {
    if (m_app) m_app->OpenUrlInHall(url, 1);
}
