// The safe box's services in the running client: the requests through the application's
// connection, the visit through the application, the histories in the home folder.
#pragma once
#include "panels/safebox/safe_box_services.h"

class CGameApp;

class AppSafeBoxServices : public SafeBoxServices {
public:
    explicit AppSafeBoxServices(CGameApp* app) : m_app(app) {}

    int OpenSafeBox(std::string& error, uint32_t out[8]) override;
    int QueryProtectPassword(std::string& error, uint32_t out[6], uint32_t& result) override;
    int TakeSilver(std::string& error, int amount, uint32_t proof, uint32_t& result) override;
    int SaveSilver(std::string& error, int& amount, uint32_t& result) override;
    void ShowWaitText(const std::string& text, int show) override;
    int GetOwnSilver() override;
    bool CanTransferSilver() override;
    std::string GetGameTitle() override;
    std::string GetUserDataFile() override;
    // <home folder><application name>.ini: a user's amounts stay in the user's own folder.
    std::string GetDepositHistoryFile() override;
    std::string GetPayUrl() override;
    void OpenUrlInHall(const std::string& url) override;

private:
    CGameApp* m_app;
};
