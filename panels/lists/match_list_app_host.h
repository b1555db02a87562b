// The match list's host in the running client.
#pragma once
#include "panels/lists/app_user_list_host.h"
#include "panels/lists/match_list_host.h"

class CGameApp;

class AppMatchListHost : public MatchListHost {
public:
    explicit AppMatchListHost(CGameApp* app) : m_app(app), m_users(app) {}

    const GameMatchRanking* GetRanking() override;
    int GetUserId() override;
    bool GetOwnRound(int* round) override;
    int GetElapsedWord() override;
    bool IsMatchStarted() override;
    std::string GetMatchName() override;
    std::string GetOwnPortrait() override;
    int GetUserChair(int userId) override;
    bool IsRandomTableRoom() override;
    void RequestPlayer(int userId) override;
    bool CallPlayer(int userId, int chair) override;
    bool CopyText(const std::string& text) override;

private:
    CGameApp* m_app;
    AppUserListHost m_users;  // the call and the clipboard as the user list does them
};
