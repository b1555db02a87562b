// What the application needs of the screens it does not build itself: the game board ("MainGame"),
// the main view (the engine's root object) and the system bar ("SubSystem"). The screens implement
// these; the application reaches them through its accessors and keeps no other pointer to them.
// All calls come from the UI thread. Texts are GBK.
#pragma once
#include "platform/markup_text.h"
#include <cstdint>
#include <string>

// What a box's button sends when pressed: nothing when code is 0; else the event (code, p1) to
// the target object.
enum class BoxTarget { MainView, InputBar, GameBoard };
struct BoxAction {
    uint32_t code = 0;
    BoxTarget target = BoxTarget::MainView;
    intptr_t p1 = 0;
};

// The board's commands the application sends (the board's own events: board/board_events.h).
enum class BoardCommand : uint32_t {
    SubsidyDecline = 80001185,
    SubsidyTake = 80001186,
    SubsidyOffer = 80001193,  // p1: the amount granted
    Allowance = 80001194,     // sends the allowance request (scheduled when entering)
};
constexpr uint32_t Wire(BoardCommand c) { return static_cast<uint32_t>(c); }

struct GameUserRecord;
class DeferredMessageQueue;
class SceneEntity;
struct EntityRect;

// The match state boards of the main view.
enum class MatchBoard {
    NoSignUp,
    Washout,
    End,
    Late,
    Started,
    SystemCancel,
    SelfCancel,
    WaitSignUpCheck,
    SystemRejected
};

// A UI event from the notification dispatcher: data is the notification's payload (or a text) with
// its length, valid during the call only (a receiver that keeps anything copies it); value is p1
// when the event carries a number.
struct GameUiEvent {
    uint32_t code = 0;
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    int64_t value = 0;
};

// The game board.
class GameBoardServices {
public:
    virtual ~GameBoardServices() = default;
    // The board's part of the end of start-up, called by the main view before the enter request.
    virtual void OnInitDone() = 0;
    // Reset the table, then hide every action control (a lost connection calls both, in this order).
    virtual void ClearTable() = 0;
    virtual void HideTableControls() = 0;
    // Whether the side panel beside the board is open: the main view tells on every layout, before
    // it hands the board its rectangle (narrow views shrink the tiles while it is open).
    virtual void SetSidePanelOpen(bool open) { (void)open; }
    // The centre nearest to (*x, *y) where a width x height picture over the table (view pixels)
    // covers none of the board's tiles and controls (on a table with no such room: none of its
    // controls, the own hand and the hands laid down): true with the centre written; false, the point left as it was,
    // when the board finds no such place.
    virtual bool FindFreeSpot(int width, int height, int* x, int* y) {
        (void)width;
        (void)height;
        (void)x;
        (void)y;
        return false;
    }
    // Where the picture `self` (its own parts apart) covers none of the board's tiles, controls
    // and name plates nor the places of every seat's discard rows, nearest to (*x, *y); on a table
    // with no such room, where it may lie on tiles and plates but leaves those places, the controls,
    // clock, pot panel, last discard, own hand and hands laid down free. Where the board has none
    // either: nearest to the right edge of the board and `beside` (the side panel as it shows;
    // empty while folded), where it leaves those places, the clock, the pot panel, the own hand and
    // the board's buttons free and holds each name plate wholly or not at all. As FindFreeSpot
    // answers.
    virtual bool FindRoomOffControls(SceneEntity* self, const EntityRect& beside, int* x, int* y) {
        (void)self;
        (void)beside;
        (void)x;
        (void)y;
        return false;
    }

    // ---- visit data ----
    // The match ranking list was sorted (UiEvent::BarMatchList).
    virtual void OnMatchList() {}

    // ---- subsidy ----
    // True while the board's own subsidy worker checks whether the user may claim.
    virtual bool IsAutoSubsidyCheck() { return false; }
    // 0 may claim, -1 closed or not valid now, -2 the user still has silver.
    virtual int CheckDibao(const uint8_t* config) {
        (void)config;
        return -1;
    }
    virtual void TakeDibao(int value, int flag) {
        (void)value;
        (void)flag;
    }
    // A BoardCommand to the board.
    virtual void OnBoardEvent(uint32_t code, intptr_t p1) {
        (void)code;
        (void)p1;
    }

    // ---- requests and notifications ----
    // The engine's timed action: the event code to the board after delayMs.
    virtual void ScheduleEvent(uint32_t code, uint32_t delayMs) {
        (void)code;
        (void)delayMs;
    }
    // Cancels the board's pending timed action, when it has one.
    virtual void CancelPendingAction() {}
    // The UI events the dispatcher sends (lottery, member, character, signup count, server text).
    virtual void OnUiEvent(const GameUiEvent& event) { (void)event; }
    // Payloads are valid during the call only.
    virtual void OnPlayerStarted(int chair) { (void)chair; }
    // The volume the board's effects play at now (0 with effects off), 0.0..1.0.
    virtual float GetEffectVolume() { return 1.0f; }
    virtual void PlayQuickSpeakSound(int chair, int kind) {
        (void)chair;
        (void)kind;
    }
    virtual void OnRoundInfo() {}
    virtual void OnReadyReset() {}
    virtual void OnAskLookOn(const uint8_t* payload, uint32_t length) {
        (void)payload;
        (void)length;
    }
    virtual void OnAnswerLookOn(const uint8_t* payload, uint32_t length) {
        (void)payload;
        (void)length;
    }
    // An onlooker's ask to see the hand still waits for the user's answer (its box is open): the
    // server lets in only an onlooker whose ask is open.
    virtual bool HasLookOnAsk(int userId) {
        (void)userId;
        return false;
    }
    // The own answer to an onlooker of the own chair (allow 0 refuses, 1 lets in or keeps in):
    // sent, written in the chat once and kept, whoever gave it (the ask's box, the user list, the
    // box's time-out). False when it was not sent.
    virtual bool AnswerLookOn(int userId, int allow) {
        (void)userId;
        (void)allow;
        return false;
    }
    // The onlooker of the own chair may see the hand now: the own last answer let him in, and
    // neither he left, nor the round ended, nor the user changed tables since (the server forgets
    // the permission then).
    virtual bool IsLookOnAllowed(int userId) {
        (void)userId;
        return false;
    }
    // The moves of a round: 222170, 229160, 229165, 229170, 229175, 229180, 229185, 229190, 229210,
    // 229500, 229580.
    virtual void OnCardsThrown(const uint8_t* payload, uint32_t length) {
        (void)payload;
        (void)length;
    }
    virtual void OnCardCaught(const uint8_t* payload, uint32_t length) {
        (void)payload;
        (void)length;
    }
    virtual void OnClaimWait(const uint8_t* payload, uint32_t length) {
        (void)payload;
        (void)length;
    }
    virtual void OnPeng(const uint8_t* payload, uint32_t length) {
        (void)payload;
        (void)length;
    }
    virtual void OnChi(const uint8_t* payload, uint32_t length) {
        (void)payload;
        (void)length;
    }
    virtual void OnGang(const uint8_t* payload, uint32_t length) {
        (void)payload;
        (void)length;
    }
    virtual void OnPengLaid(const uint8_t* payload, uint32_t length) {
        (void)payload;
        (void)length;
    }
    virtual void OnChiLaid(const uint8_t* payload, uint32_t length) {
        (void)payload;
        (void)length;
    }
    virtual void OnHua(const uint8_t* payload, uint32_t length) {
        (void)payload;
        (void)length;
    }
    virtual void OnGameMessageReply(const uint8_t* payload, uint32_t length) {
        (void)payload;
        (void)length;
    }
    virtual void OnTilesShown(const uint8_t* payload, uint32_t length) {
        (void)payload;
        (void)length;
    }
    // 229195, 229197 and 229199 with their id.
    virtual void OnGangLaid(uint32_t id, const uint8_t* payload, uint32_t length) {
        (void)id;
        (void)payload;
        (void)length;
    }
    virtual void OnPlayerOffline(int chair) { (void)chair; }
    virtual void OnGameResult(const uint8_t* payload, uint32_t length) {
        (void)payload;
        (void)length;
    }
    virtual void ResetSeats() {}
    virtual void UpdatePlayerBoards() {}
    virtual void OnWin(const uint8_t* payload, uint32_t length) {
        (void)payload;
        (void)length;
    }
    virtual void OnTablePlayers(const uint8_t* payload, uint32_t length) {
        (void)payload;
        (void)length;
    }
    virtual void OnTingResult(const uint8_t* payload, uint32_t length) {
        (void)payload;
        (void)length;
    }
    virtual void OnLotteryState(const uint8_t* payload, uint32_t length) {
        (void)payload;
        (void)length;
    }
};

// The system bar with its named children.
class SystemBarServices {
public:
    virtual ~SystemBarServices() = default;
    // The bar's part of the end of start-up, called by the main view before the enter request.
    virtual void OnInitDone() = 0;
    // A replay starting over: the chat cleared and the table's start shown again, as OnInitDone
    // shows it, without fetching the hall's notice again.
    virtual void StartOver() {}
    // Has "AdvertBar" navigate its web view to the advert page.
    virtual void NavigateAdvert() = 0;
    // Has "MatchListBar" refresh its list (match mode).
    virtual void RefreshMatchList() = 0;
    // Has "AdvertBar" refresh the ranking on its page (match mode); nothing without it.
    virtual void RefreshRankingPage() {}

    // ---- visit data ----
    // "AdvertBar" redraws its score columns (UiEvent::AdvertRefreshScores); nothing without it.
    virtual void RefreshAdvertScores() {}
    // "UserListBar" fills its list again / empties it (UiEvent::UserlistRefill, UiEvent::UserlistClear).
    virtual void RefillUserList() {}
    virtual void ClearUserList() {}
    // The match ranking list was sorted (UiEvent::BarMatchList).
    virtual void OnMatchList() {}

    // ---- frame window and notices ----
    // A markup line for "ChatBox" (UiEvent::BarChatText).
    virtual void AppendChatText(const Markup& markup) { (void)markup; }
    // The platform's notice text for "ChatBox" (UiEvent::BarNoticeText).
    virtual void ShowNoticeText(const Markup& text) { (void)text; }
    // Whether "InputBar" exists (it takes the silver quick-set of a box's OK button).
    virtual bool HasInputBar() { return false; }

    // ---- notifications ----
    // The UI events the dispatcher sends (chat, ranking page, member, lottery, server text, match
    // clock, signup count).
    virtual void OnUiEvent(const GameUiEvent& event) { (void)event; }
    // A table snapshot came (table mode; nothing to do).
    virtual void OnTableSnapshot() {}
    // A table snapshot came in match mode: "MatchListBar" resumes the match clock.
    virtual void OnMatchTableSnapshot() {}
};

// The main view, root of the game window's scene; it owns the board and the system bar.
class MainViewServices {
public:
    virtual ~MainViewServices() = default;
    virtual GameBoardServices* GetGameBoard() = 0;
    virtual SystemBarServices* GetSystemBar() = 0;
    // Calls the init-done hooks of the system bar and the board, then the application's EnterGame.
    virtual void OnInitDone() = 0;
    // The window's close request: 1 close now, 0 the view took it over (a box, a board, a request),
    // -1 the view does not decide.
    virtual int OnCloseRequest() { return -1; }
    // The system message box with a countdown (seconds), a style word and a face picture (a chat
    // face name such as "ovf财神"; null: none).
    virtual void ShowMessageBox(const Markup& text, const BoxAction& ok, const BoxAction& cancel, int seconds,
                                int style, const char* face) = 0;
    // The same kind of box whose buttons close the window (leaving the table first).
    virtual void ShowCloseNotice(const Markup& text, int seconds, int style, const char* face) = 0;
    // The match display's queue of deferred messages (null when there is none) and its waiting
    // panel, which the board's table clear hides.
    virtual DeferredMessageQueue* GetMessageQueue() const { return nullptr; }
    virtual void HideMatchWaitPanel() {}
    // Slides a notice box (a child of any screen) up in the view's corner above the boxes already
    // there; false when the view does not place boxes (the caller shows it where it is).
    virtual bool PopUpNotice(SceneEntity* box) {
        (void)box;
        return false;
    }

    // ---- visit data ----
    // The resource name of a character's picture (size kind 1 small, 2 middle, else large), loaded
    // on first use; empty when there is none.
    virtual std::string GetCharacterPicture(int characterId, int sizeKind) {
        (void)characterId;
        (void)sizeKind;
        return {};
    }
    // Shows the open player card again (nothing when none is open).
    virtual void RefreshPlayerCard() {}
    // The player card of a user (asked of the hall; the card is hidden first with hideFlag 1).
    virtual void ShowPlayerInfo(int userId, int hideFlag) {
        (void)userId;
        (void)hideFlag;
    }
    // The user id of the open player card, below 0 when none is open.
    virtual int GetPlayerCardUserId() { return -1; }
    // After a seat's silver / the seat names changed (the record is valid during the call only).
    virtual void OnSilverChanged(const uint8_t*) {}
    virtual void OnSeatNamesChanged(const uint8_t*) {}
    // After the enter-table replies 210200, 210210, 210220 were stored.
    virtual void BroadcastEvent11() {}
    virtual void BroadcastEvent12() {}
    virtual void BroadcastEvent13() {}
    // After the enter-match reply was stored.
    virtual void OnMatchInfoUpdated() {}

    // ---- frame window, hall link and notices ----
    // 0 when the user made the view smaller than the work area (the window then stays at the normal size).
    virtual int IsFitWorkArea() { return 1; }
    // The auto-play picture over the table (the board switches it with the own auto-play).
    virtual void ShowAutoPlayAnimation(int on) { (void)on; }
    // The board laid tiles anew (discards, a layout): the auto-play picture moves off them.
    virtual void PlaceAutoPlayAnimation() {}
    // The round's table is laid (a deal done, a table restored from its snapshot): the pot panel
    // shows and the discard rows have their places, which a docked player card moves off.
    virtual void OnRoundTableLaid() {}
    // The exit board of a running match; the forced-exit request board.
    virtual void ShowExitBoard() {}
    virtual void ShowForceQuitBoard() {}
    // After an onlooker was added from the hall.
    virtual void OnLookerEntered(const GameUserRecord& record) { (void)record; }
    // The player card and the small player board (x, y in the game window's client coordinates).
    virtual void ShowPlayerCard(const GameUserRecord& record) { (void)record; }
    virtual void ShowSmallPlayerBoard(int userId, int x, int y) {
        (void)userId;
        (void)x;
        (void)y;
    }
    // True when the small player board exists, is active and shows this user.
    virtual bool IsSmallBoardShowing(int userId) {
        (void)userId;
        return false;
    }
    // The closing notice box with eight values passed on unchanged.
    virtual void ShowCloseNoticeEx(const Markup& text, int seconds, int style, const char* face, int a, int b, int c,
                                   int d) {
        (void)a;
        (void)b;
        (void)c;
        (void)d;
        ShowCloseNotice(text, seconds, style, face);
    }
    // This game's message box (same arguments as ShowMessageBox).
    virtual void ShowGameMessageBox(const Markup& text, const BoxAction& ok, const BoxAction& cancel, int seconds,
                                    int style, const char* face) {
        ShowMessageBox(text, ok, cancel, seconds, style, face);
    }
    virtual void ShowMatchBoard(MatchBoard board) { (void)board; }

    // ---- notifications (payloads valid during the call only) ----
    virtual void PlaySound(const char* name) { (void)name; }
    // The exit request box of another player.
    virtual void ShowExitRequest(const uint8_t* payload, uint32_t length) {
        (void)payload;
        (void)length;
    }
    // A player's answer to an exit request (the user's own among them).
    virtual void OnExitAnswered(int answererId, int askerId, bool agreed) {
        (void)answererId;
        (void)askerId;
        (void)agreed;
    }
    // Announce the player / the looker-on and refresh the user list.
    virtual void OnPlayerEntered(const GameUserRecord& record) { (void)record; }
    virtual void OnPlayerLeft(const GameUserRecord& record) { (void)record; }
    virtual void OnLookerLeft(const GameUserRecord& record) { (void)record; }
    virtual void OnRandomTableAssigned() {}
    virtual void OnTableChanged() {}
    // The match displays.
    virtual void ShowEliminationRound() {}
    virtual void ShowMatchBegin(const uint8_t* payload, uint32_t length) {
        (void)payload;
        (void)length;
    }
    virtual void ShowTablesLeft(const uint8_t* payload, uint32_t length) {
        (void)payload;
        (void)length;
    }
    virtual void RefreshPlayerPanels(const uint8_t* payload, uint32_t length) {
        (void)payload;
        (void)length;
    }
    virtual void PostMatchEnd(const uint8_t* payload, uint32_t length) {
        (void)payload;
        (void)length;
    }
    virtual void PostMatchResult(const uint8_t* payload, uint32_t length) {
        (void)payload;
        (void)length;
    }
    virtual void ShowSignUpSucceeded() {}
    virtual void ShowWithdrawn() {}
    // The system text board with an OK button (colour 0x00BBGGRR, font size).
    // The round's result box (NotifyId::ResultBox): two texts, the countdown (seconds) and two button texts;
    // answering it closes the client. flagA, flagB and style are passed on as the server's box wants them.
    virtual void ShowResultBox(const std::string& first, const std::string& second, int flagA, int seconds, int flagB,
                               int style, const std::string& okText, const std::string& cancelText) {
        (void)first;
        (void)second;
        (void)flagA;
        (void)seconds;
        (void)flagB;
        (void)style;
        (void)okText;
        (void)cancelText;
    }
    virtual void ShowSystemBoard(const Markup& text, uint32_t colour, int size) {
        (void)text;
        (void)colour;
        (void)size;
    }
};

// The game window (frame window) the application creates after connecting.
class GameFrameServices {
public:
    virtual ~GameFrameServices() = default;
    // The window id that network events are relayed to and that the hall is told about.
    virtual uint32_t GetWindowId() = 0;
    // The main view it hosts, or null before the engine runs.
    virtual MainViewServices* GetMainView() = 0;
    // Starts the 60-second pulse after the table was entered.
    virtual void StartPulse() = 0;
    // Asks the window to close (as WM_CLOSE).
    virtual void PostClose() = 0;
    // The wait cursor over the window while a request blocks the UI thread.
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
    // ---- notifications ----
    // A modal box with an OK button over the window (the caption is the program's name).
    virtual void ShowModalText(const std::string& text) { (void)text; }
    // Brings the window to the foreground.
    virtual void BringToFront() {}
    // The window's title (match mode: the match name).
    virtual void SetTitle(const std::string&) {}
    // The window the hall's records go to (0: the game window itself).
    virtual uint32_t GetHallLinkWindowId() { return 0; }
    // The server said a player quit: the hall's player-left record and the close timer no longer
    // close the window.
    virtual void ClearPlayerLeftClose() {}
};
