// The system bar's host in the running client: the visit, the requests, the pages and the
// window's pixels through the application.
#pragma once
#include "panels/sidebar/system_bar_host.h"

class CGameApp;

// The bar sees only SystemBarHost, so another host can take this one's place without a change to
// the bar.
class AppSystemBarHost : public SystemBarHost {
public:
    // Keeps the pointer without owning it; the application must outlive this host and the hosts
    // made from it.
    explicit AppSystemBarHost(CGameApp* app) : m_app(app) {}

    // Hosts bound to the same application; null without one.
    std::shared_ptr<UserListHost> MakeUserListHost() override;
    std::shared_ptr<MatchListHost> MakeMatchListHost() override;
    std::shared_ptr<AdvertBarHost> MakeAdvertBarHost() override;
    // Made even without an application, unlike the three above.
    std::shared_ptr<SafeBoxServices> MakeSafeBoxServices() override;

    bool IsMatchMode() override;
    bool IsRandomTableRoom() override;
    bool IsLookOn() override;
    bool IsOffline() override;
    bool CanTransferSilver() override;
    int GetChairCount() override;
    int GetMyUserId() override;
    int GetMyChair() override;
    int GetTableNo() override;
    int GetGameId() override;
    std::string GetAppName() override;
    std::string GetRoomName() override;
    std::string GetServerName() override;
    std::string GetUserName(int userId) override;
    std::string GetDisplayName(int userId) override;
    bool IsUserMember(int userId) override;
    bool IsUserHighlighted(int userId) override;
    // -1 for user id 0 or a user without a record.
    int GetUserGender(int userId) override;
    // 1.0 while there is no game board.
    float GetEffectVolume() override;
    int GetUserIdAtChair(int chair) override;
    int GetBaseSilver() override;
    void ResetScoreHistory() override;
    uint32_t TickCount() override;
    // False without a connection or when it reports failure.
    bool SendChat(const std::string& text) override;
    void RequestPlayerDetail(int userId) override;
    void SendRechargeNotice(int kind) override;
    void OpenUrlInHall(const std::string& url) override;
    void OpenUrlInBrowser(const std::string& url) override;
    void OpenFolder(const std::string& folder) override;
    std::string GetComplaintSite() override;
    void OpenComplaintPage(const std::string& url) override;
    void OpenPayPage() override;
    void StartNoticeDownload() override;
    // On success *out holds 32-bit rows, the bottom one first; on failure it is left untouched.
    bool CaptureScreen(ScreenImage* out) override;

private:
    // Not owned, and used without a null test by the forwarding methods.
    CGameApp* m_app;
};
