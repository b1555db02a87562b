// What the system bar needs of the application, the connection and the window. The running client
// binds it to the application (AppSystemBarHost); tests give a recording stand-in. Texts are GBK.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

struct ScreenImage;
class AdvertBarHost;
class MatchListHost;
class SafeBoxServices;
class UserListHost;

class SystemBarHost {
public:
    virtual ~SystemBarHost() = default;

    // ---- the upper panels' hosts (null: the bar goes without that panel) ----
    virtual std::shared_ptr<UserListHost> MakeUserListHost() { return nullptr; }
    virtual std::shared_ptr<MatchListHost> MakeMatchListHost() { return nullptr; }
    virtual std::shared_ptr<AdvertBarHost> MakeAdvertBarHost() { return nullptr; }
    // The input bar's silver operations (null: they do nothing).
    virtual std::shared_ptr<SafeBoxServices> MakeSafeBoxServices() { return nullptr; }

    // ---- the visit ----
    virtual bool IsMatchMode() { return false; }
    virtual bool IsRandomTableRoom() { return false; }
    virtual bool IsLookOn() { return false; }
    virtual bool IsOffline() { return false; }
    // Not looking on, a silver room and room type bit 0x1000000.
    virtual bool CanTransferSilver() { return false; }
    virtual int GetChairCount() { return 4; }
    virtual int GetMyUserId() { return 0; }
    virtual int GetMyChair() { return 0; }
    virtual int GetTableNo() { return 0; }
    virtual int GetGameId() { return 0; }
    virtual std::string GetAppName() { return ""; }
    virtual std::string GetRoomName() { return ""; }
    virtual std::string GetServerName() { return ""; }
    // Empty when the user is unknown.
    virtual std::string GetUserName(int userId) {
        (void)userId;
        return "";
    }
    virtual std::string GetDisplayName(int userId) { return GetUserName(userId); }
    virtual bool IsUserMember(int userId) {
        (void)userId;
        return false;
    }
    virtual bool IsUserHighlighted(int userId) {
        (void)userId;
        return false;
    }
    // The gender word of the user's record (0 male); -1 when the user is unknown.
    virtual int GetUserGender(int userId) {
        (void)userId;
        return -1;
    }
    virtual int GetUserIdAtChair(int chair) {
        (void)chair;
        return 0;
    }
    // The game data's base silver.
    virtual int GetBaseSilver() { return 0; }
    virtual void ResetScoreHistory() {}
    virtual uint32_t TickCount() { return 0; }
    // The board's effect volume (0..1) for quick-phrase voices.
    virtual float GetEffectVolume() { return 1.0f; }

    // ---- requests ----
    // REQ_CHAT with the text; false when it was not sent.
    virtual bool SendChat(const std::string& text) {
        (void)text;
        return false;
    }
    // Non-zero drops the text (this game's filter takes every text).
    virtual bool IsChatFiltered(const std::string& text) {
        (void)text;
        return false;
    }
    virtual void RequestPlayerDetail(int userId) { (void)userId; }
    virtual void SendRechargeNotice(int kind) { (void)kind; }

    // ---- pages, folders, the notice ----
    virtual void OpenUrlInHall(const std::string& url) { (void)url; }
    // Unsigned: nothing from the chat is ever signed with the user's token.
    virtual void OpenUrlInBrowser(const std::string& url) { (void)url; }
    virtual void OpenFolder(const std::string& folder) { (void)folder; }
    // The platform's complaint site (a setting).
    virtual std::string GetComplaintSite() { return "http://kefu.kwzp.example"; }
    // The complaint page: as every page of a button that is always there (empty: no address).
    virtual void OpenComplaintPage(const std::string& url) { OpenUrlInHall(url); }
    // The one pay-page handler of every recharge button (it says so when there is no address).
    virtual void OpenPayPage() {}
    virtual void StartNoticeDownload() {}

    // ---- the screen ----
    // The folder screenshots go to (GBK, ending in '/').
    virtual std::string GetScreenshotFolder();
    // The window's pixels for a screenshot; false when there is nothing to read.
    virtual bool CaptureScreen(ScreenImage* out);
};
