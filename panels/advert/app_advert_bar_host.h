// The advert bar's host in the running client: settings, room and round scores through the
// application.
#pragma once
#include "panels/advert/advert_bar_host.h"

class CGameApp;

// Adapter between the bar and the application. It adds no state of its own beyond the pointer, so
// one object can serve for as long as the application lives.
class AppAdvertBarHost : public AdvertBarHost {
public:
    // Null is accepted: the methods that use the application test the pointer and fall back to
    // fixed values.
    explicit AppAdvertBarHost(CGameApp* app) : m_app(app) {}

    bool IsOffline() override;
    std::string GetShopUrl() override;
    std::string GetAdvertUrl() override;
    std::string GetWhitelistFile() override;
    bool GetWhitelistKey(ConnectionKey* key) override;
    int GetIniInt(const char* section, const char* key, int defaultValue) override;
    bool IsRandomTableRoom() override;
    bool IsLookOn() override;
    bool IsSilverRoom() override;
    int GetChairCount() override;
    bool IsChairOccupied(int chair) override;
    std::string GetUserNameAtChair(int chair) override;
    int GetRoundCount() override;
    int GetFirstRound() override;
    int GetRoundScore(int chair, int slot) override;
    int GetScoreTotal(int chair) override;
    uint32_t GetColourBack() override;
    uint32_t GetColourGrid() override;
    uint32_t GetColourHeader() override;
    uint32_t GetColourText() override;

private:
    // Borrowed, not deleted here; when set, it must outlive this host.
    CGameApp* m_app;
};
