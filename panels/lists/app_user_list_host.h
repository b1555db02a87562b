// The user list's host in the running client: the visit, the requests and the chat pane through the
// application, the player card through the main view.
#pragma once
#include "panels/lists/user_list_host.h"

class CGameApp;

class AppUserListHost : public UserListHost {
public:
    explicit AppUserListHost(CGameApp* app) : m_app(app) {}

    const GameUserRecord* SeatRecord(int chair) override;
    const GameUserRecord* LookOnRecord(int slot) override;
    int GetChairCount() override;
    int GetUserId() override;
    int GetMyChair() override;
    bool IsLookOn() override;
    bool IsGameStarted() override;
    bool IsRandomTableRoom() override;
    bool IsSilverRoom() override;
    int GetUserChair(int userId) override;
    bool IsLookOnUser(int userId) override;
    std::string GetUserName(int userId) override;
    std::string GetUserNameAtChair(int chair) override;
    uint32_t GetHeaderColour() override;
    uint32_t GetTextColour() override;
    std::string GetCharacterPicture(int characterId, int sizeKind) override;
    void ShowPlayerInfo(int userId) override;
    bool CallPlayer(int userId, int chair) override;
    bool HasLookOnAsk(int userId) override;
    bool IsLookOnAllowed(int userId) override;
    bool AnswerLookOn(int userId, bool allow) override;
    bool CopyText(const std::string& text) override;

private:
    CGameApp* m_app;
};
