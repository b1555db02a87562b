// What the main view needs of the window, the application and its connection. The application
// binds it (AppMainViewHost); tests give a recording stand-in.
#pragma once
#include "platform/markup_text.h"
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window.h"

// The outcome of a request the server must answer.
enum class RequestOutcome { Yes, No, Failed };

struct GameUserRecord;

struct ExitRequestUser {
    std::string name;
    int character = 0;
};

class MatchHost;

class MainViewHost {
public:
    virtual ~MainViewHost() = default;

    // ---- the game window ----
    // The desktop work area (screen coordinates).
    virtual plat::Rect GetWorkArea() = 0;
    virtual plat::Rect GetWindowRect() = 0;
    virtual plat::Point GetCursorPos() = 0;
    // Moves and sizes the window (not top-most).
    virtual void SetWindowPos(int x, int y, int width, int height) = 0;
    virtual void Minimize() = 0;
    // The window's close request (its close handling runs).
    virtual void PostClose() = 0;
    // Flashes the window's task-bar entry when the window is not in front.
    virtual void FlashWindow() {}

    // ---- the visit ----
    // False once the connection to the server is gone (or never was).
    virtual bool IsConnected() = 0;
    virtual bool IsLookOn() = 0;
    virtual bool IsGameStarted() = 0;
    virtual bool IsMatchMode() { return false; }
    // The match display's services in match mode (null: no match display); the host owns them.
    virtual MatchHost* GetMatchHost() { return nullptr; }
    virtual bool IsMatchStarted() { return false; }
    virtual bool IsMatchFinished() { return false; }
    virtual bool IsOffline() { return false; }
    virtual bool IsSilverRoom() { return false; }
    // A force-quit request may be offered (room allows it, fewer than two sent).
    virtual bool CanRequestForceQuit() = 0;
    virtual bool HasRoomOption4000() { return false; }
    virtual int GetExitRequestCount() = 0;
    virtual uint32_t GetExitRequestTick() = 0;
    virtual void CountExitRequest(uint32_t tick) = 0;
    virtual uint32_t TickCount() = 0;
    virtual std::string GetGameTitle() { return ""; }
    // The skin's title colour (COLORREF).
    virtual uint32_t GetTitleTextColour() { return 0xFFFFFF; }
    // The user of that id in the seat or look-on tables; false when unknown.
    virtual bool FindUser(int userId, ExitRequestUser* out) {
        (void)userId;
        (void)out;
        return false;
    }
    virtual std::string GetCharacterDir(int character) {
        (void)character;
        return "";
    }

    // ---- requests (synchronous) ----
    virtual RequestOutcome QueryGameRunning() = 0;
    // Yes: leaving allowed; No: refused with the server's text in reason; Failed: no answer.
    virtual RequestOutcome LeaveGame(std::string* reason) = 0;
    virtual void AskExit(const std::string& reason) = 0;
    virtual void AnswerExit(int requesterId, int agree) = 0;
    virtual void MatchGiveUp() {}
    virtual void MatchBeginDone() {}
    virtual void MatchSignUp() {}
    // The end of start-up: the enter-table or enter-match request.
    virtual void EnterGame() {}
    // After leaving was allowed: tell the hall, stop the relay thread.
    virtual void SendHallStatus() {}
    virtual void StopCommThread() {}

    // ---- chat pane and web pages ----
    // A markup line for the chat pane (UiEvent::BarChatText).
    virtual void AppendChatLine(const Markup& markup) { (void)markup; }
    // Web pages: the hall opens them, or the browser when offline.
    virtual void OpenUrlInBrowser(const std::string& url) { (void)url; }
    virtual void OpenUrlInHall(const std::string& url) { (void)url; }
    // The one pay-page handler of every recharge button (it says so when there is no address).
    virtual void OpenPayPage() {}
    virtual void OpenShopPage() {}
    virtual std::string GetShopUrl() { return ""; }
    virtual void SendRechargeNotice(int kind) { (void)kind; }

    // ---- player card ----
    // The user's whole record from the seat or look-on tables; false when unknown.
    virtual bool FindUserRecord(int userId, GameUserRecord* out) {
        (void)userId;
        (void)out;
        return false;
    }
    // Asks the hall for the user's details (it answers with the player-detail record).
    virtual void QueryPlayer(int userId) { (void)userId; }
    virtual bool IsRandomTableRoom() { return false; }
    virtual int GetUserId() { return 0; }
    virtual int GetMyChair() { return -1; }
    // The user ids of the players seated at the user's table, the user excepted.
    virtual std::vector<int> GetOtherSeatedUsers() { return {}; }
    // The chair of a seated user or the one an onlooker watches; -1 unknown.
    virtual int GetUserChair(int userId) {
        (void)userId;
        return -1;
    }
};
