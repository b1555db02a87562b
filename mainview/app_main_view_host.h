// The main view's host in the running client: the game window through the platform, the visit
// and the requests through the application.
#pragma once
#include <memory>

#include "mainview/main_view_host.h"
#include "mainview/match_host.h"

class CGameApp;

class AppMainViewHost : public MainViewHost {
public:
    explicit AppMainViewHost(CGameApp* app) : m_app(app) {}
    // The boxes' title, link signing and recharge button go through the application.
    void InstallBoxHooks();

    plat::Rect GetWorkArea() override;
    plat::Rect GetWindowRect() override;
    plat::Point GetCursorPos() override;
    void SetWindowPos(int x, int y, int width, int height) override;
    void Minimize() override;
    void PostClose() override;
    void FlashWindow() override;
    bool IsConnected() override;
    bool IsLookOn() override;
    bool IsGameStarted() override;
    bool IsMatchMode() override;
    // Null without an application.
    MatchHost* GetMatchHost() override;
    bool IsMatchStarted() override;
    bool IsMatchFinished() override;
    bool IsOffline() override;
    bool IsSilverRoom() override;
    bool CanRequestForceQuit() override;
    bool HasRoomOption4000() override;
    int GetExitRequestCount() override;
    uint32_t GetExitRequestTick() override;
    void CountExitRequest(uint32_t tick) override;
    uint32_t TickCount() override;
    std::string GetGameTitle() override;
    uint32_t GetTitleTextColour() override;
    bool FindUser(int userId, ExitRequestUser* out) override;
    std::string GetCharacterDir(int character) override;
    RequestOutcome QueryGameRunning() override;
    RequestOutcome LeaveGame(std::string* reason) override;
    void AskExit(const std::string& reason) override;
    void AnswerExit(int requesterId, int agree) override;
    void MatchGiveUp() override;
    void MatchBeginDone() override;
    void MatchSignUp() override;
    void EnterGame() override;
    void SendHallStatus() override;
    void StopCommThread() override;
    void AppendChatLine(const Markup& markup) override;
    void OpenUrlInBrowser(const std::string& url) override;
    void OpenUrlInHall(const std::string& url) override;
    void OpenPayPage() override;
    void OpenShopPage() override;
    // "http://" and the shop's host ([Web] ShopHost of the game's ini); empty: no shop.
    std::string GetShopUrl() override;
    void SendRechargeNotice(int kind) override;
    // ---- player card ----
    bool FindUserRecord(int userId, GameUserRecord* out) override;
    void QueryPlayer(int userId) override;
    bool IsRandomTableRoom() override;
    int GetUserId() override;
    int GetMyChair() override;
    int GetUserChair(int userId) override;
    std::vector<int> GetOtherSeatedUsers() override;

private:
    uint32_t Window();
    CGameApp* m_app;
    std::unique_ptr<MatchHost> m_matchHost;  // made on first use
};
