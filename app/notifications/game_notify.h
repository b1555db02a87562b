// The notification dispatcher: every notification of the game server (id, payload, length) goes to
// its one handler, which updates the visit data and the game data and tells the main view, the
// game board or the system bar. Three layers: CGameNotify (the game frame), CMahjongNotify (the
// mahjong layer) and CKwzpNotify (this game); each takes its own ids and passes the others down.
// A handler is virtual, so a replaced handler runs in its replaced form whichever layer took the id.
//
// Payloads come from the server: a handler reads only inside the length it was given, ignores a
// payload shorter than the fields it reads, and clamps counts and chairs before they index
// anything. Names and server texts put into markup lines are escaped.
// UI thread only, with the engine lock held by the caller.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "app/notifications/notify_records.h"
#include "app/windows/frame_window.h"

class CGameApp;

// A chair the table records may name.
inline bool ValidSeat(int32_t chair) { return chair >= 0 && chair < kSeatCount; }

class CKwzpGameData;
class GameBoardServices;
class MainViewServices;
class SystemBarServices;
class GameFrameServices;

// ---- notification ids (the wire numbers) ----
enum class NotifyId : uint32_t {
    ServerText = 60031,
    PlayerStarted = 201160,
    Call = 201200,
    ChatLine = 201210,
    AskExit = 201212,
    AnswerExit = 201213,
    MessageBox = 210530,
    PlayerQuit = 211000,
    PlayerLeft = 211010,
    PlayerEntered = 211011,
    LookerLeft = 211020,
    HallForward = 211025,
    TableInfo = 211028,
    PlayerRecords = 211030,
    RoundInfo = 211040,
    RoundResult = 211080,
    GameEndNoSilver = 211110,
    GameEndUnseated = 211120,
    GameEndNoScore = 211130,
    GameEndScoreOver = 211132,
    GameEndPlayerRounds = 211134,
    GameEndTableRounds = 211136,
    GameEndOpenHours = 211137,
    GameEndText = 211138,
    MatchRound = 211150,
    TableState = 211160,
    MatchRanking = 211170,
    MatchEnd = 211190,
    MatchResult = 211191,
    MatchBegin = 211199,
    ChatMessage = 211200,
    MatchCancel = 211201,
    MatchNoEffect = 211202,
    SignUpOk = 211203,
    QuitMatchOk = 211204,
    SignUpFailed = 211205,
    QuitMatchFailed = 211206,
    MatchOutFull = 211210,
    MatchTablesLeft = 211220,
    GameTimeout = 211230,
    PlayerOffline = 211240,
    MatchPlayers = 211241,
    MatchSignUpCount = 211242,
    MatchNotice = 211243,
    ReadyReset = 211300,
    RankingPage = 211400,
    ResultBox = 211410,
    UserCharacter = 211430,
    UserMember = 211440,
    SeatScore = 211510,
    SeatSilver = 211600,
    TablePlayers = 211700,
    IdleRounds = 211800,
    MemberCharm = 211900,
    SeatNames = 211910,
    BoardHook = 211920,
    LotteryStatus = 214100,
    LotteryUpdate = 214101,
    LotteryWin = 214102,
    LotteryBroadcast = 214103,
    CardsThrown = 222170,
    CardCaught = 229160,
    ClaimWait = 229165,
    Peng = 229170,
    Chi = 229175,
    Gang = 229180,
    PengLaid = 229185,
    ChiLaid = 229190,
    DiscardGangLaid = 229195,
    ConcealedGangLaid = 229197,
    AddedGangLaid = 229199,
    Hua = 229210,
    GameMessageReply = 229500,
    AskLookOn = 229550,
    AnswerLookOn = 229570,
    TilesShown = 229580,
    TableStream = 229700,
    Win = 229800,
    TingResult = 229810,
    LotteryState = 19840341,
};
constexpr uint32_t Wire(NotifyId id) { return static_cast<uint32_t>(id); }

constexpr size_t kRankingPageMax = 255;
constexpr int kQuickPhraseMark = 100;
constexpr int kQuickPhraseRoundLimit = 2000;

// The last notification handed to the dispatcher.
struct GameLastNotify {
    uint32_t id = 0;
    uint32_t value = 0;  // the mahjong layer: word 2 of a 229500 notification
    uint32_t length = 0;
    uint32_t tick = 0;  // ms
};

class CGameNotify : public GameNotifyDispatch {
public:
    // app: the application whose data the handlers keep; null: the current application.
    explicit CGameNotify(CGameApp* app = nullptr) : m_app(app) {}
    ~CGameNotify() override = default;
    CGameNotify(const CGameNotify&) = delete;
    CGameNotify& operator=(const CGameNotify&) = delete;

    // Runs the handler of the id (1); unknown ids are ignored (0).
    int OnNotify(uint32_t id, const uint8_t* payload, uint32_t length) override;
    // Stores id, value, length and the tick count.
    void RecordLastNotify(uint32_t id, const uint8_t* payload, uint32_t length) override;
    const GameLastNotify& LastNotify() const { return m_last; }

    // ---- handlers of the game frame ----
    virtual void OnCall(const NotifyPayload& p);
    virtual void OnRankingPage(const NotifyPayload& p);
    virtual void OnChatLine(const NotifyPayload& p);
    virtual void OnPlayerRecords(const NotifyPayload& p);
    virtual void OnPlayerQuit(const NotifyPayload& p);
    virtual void OnAskExit(const NotifyPayload& p);
    virtual void OnAnswerExit(const NotifyPayload& p);
    virtual void OnHallForward(const NotifyPayload& p);
    virtual void OnLookerLeft(const NotifyPayload& p);
    virtual void OnGameEndUnseated(const NotifyPayload& p);
    virtual void OnGameEndNoSilver(const NotifyPayload& p);
    virtual void OnGameEndNoScore(const NotifyPayload& p);
    virtual void OnGameEndScoreOver(const NotifyPayload& p);
    virtual void OnGameEndPlayerRounds(const NotifyPayload& p);
    virtual void OnGameEndTableRounds(const NotifyPayload& p);
    virtual void OnGameEndOpenHours(const NotifyPayload& p);
    virtual void OnGameEndText(const NotifyPayload& p);
    virtual void OnChatMessage(const NotifyPayload& p);
    virtual void OnResultBox(const NotifyPayload& p);
    virtual void OnIdleRounds(const NotifyPayload& p);
    virtual void OnMemberCharm(const NotifyPayload& p);
    virtual void OnSeatNames(const NotifyPayload& p);
    virtual void OnBoardHook(const NotifyPayload& p);
    virtual void OnPlayerEntered(const NotifyPayload& p);
    virtual void OnPlayerLeft(const NotifyPayload& p);
    virtual void OnTableInfo(const NotifyPayload& p);
    // The block after the players of NotifyId::TableInfo.
    virtual void OnTableInfoTail(const NotifyPayload& p);
    virtual void OnMatchRound(const NotifyPayload& p);
    virtual void OnMatchRanking(const NotifyPayload& p);
    virtual void OnMessageBox(const NotifyPayload& p);
    virtual void OnMatchBegin(const NotifyPayload& p);
    virtual void OnMatchTablesLeft(const NotifyPayload& p);
    virtual void OnMatchPlayers(const NotifyPayload& p);
    virtual void OnMatchEnd(const NotifyPayload& p);
    virtual void OnMatchResult(const NotifyPayload& p);
    virtual void OnMatchOutFull(const NotifyPayload& p);
    virtual void OnGameTimeout();
    virtual void OnMatchCancel(const NotifyPayload& p);
    virtual void OnMatchNoEffect(const NotifyPayload& p);
    virtual void OnSignUpOk(const NotifyPayload& p);
    virtual void OnQuitMatchOk(const NotifyPayload& p);
    virtual void OnSignUpFailed(const NotifyPayload& p);
    virtual void OnQuitMatchFailed(const NotifyPayload& p);
    virtual void OnMatchSignUpCount(const NotifyPayload& p);
    virtual void OnMatchNotice(const NotifyPayload& p);
    virtual void OnSeatScore(const NotifyPayload& p);
    virtual void OnSeatSilver(const NotifyPayload& p);
    virtual void OnTablePlayers(const NotifyPayload& p);
    virtual void OnUserCharacter(const NotifyPayload& p);
    virtual void OnUserMember(const NotifyPayload& p);
    virtual void OnLotteryStatus(const NotifyPayload& p);
    virtual void OnLotteryUpdate(const NotifyPayload& p);
    virtual void OnLotteryWin(const NotifyPayload& p);
    virtual void OnLotteryBroadcast(const NotifyPayload& p);
    virtual void OnServerText(const NotifyPayload& p);

protected:
    CGameApp* App();
    GameBoardServices* Board();
    MainViewServices* View();
    SystemBarServices* Bar();
    GameFrameServices* Frame();
    CKwzpGameData* GameData();
    // The UI event to the board / the bar, when it exists.
    void ToBoard(uint32_t code, const NotifyPayload& p);
    void ToBar(uint32_t code, const NotifyPayload& p);
    // A chat line (markup) to the system bar.
    void ChatLine(const Markup& markup);
    // A notice box that closes the client; only with a main window.
    void Notice(const Markup& text, int seconds, int style, const char* face);
    // The system text board (white, size 16).
    void SystemBoard(const Markup& text);

    CGameApp* m_app;
    GameLastNotify m_last;
};

class CMahjongNotify : public CGameNotify {
public:
    using CGameNotify::CGameNotify;
    int OnNotify(uint32_t id, const uint8_t* payload, uint32_t length) override;
    // Keeps word 2 of a 229500 notification (the game message type).
    void RecordLastNotify(uint32_t id, const uint8_t* payload, uint32_t length) override;
    void OnPlayerRecords(const NotifyPayload& p) override;

    virtual void OnPlayerStarted(const NotifyPayload& p);
    virtual void OnCardsThrown(const NotifyPayload& p);
    virtual void OnCardCaught(const NotifyPayload& p);
    virtual void OnClaimWait(const NotifyPayload& p);
    virtual void OnPeng(const NotifyPayload& p);
    virtual void OnPengLaid(const NotifyPayload& p);
    virtual void OnChi(const NotifyPayload& p);
    virtual void OnChiLaid(const NotifyPayload& p);
    virtual void OnGang(const NotifyPayload& p);
    virtual void OnGangLaid(uint32_t id, const NotifyPayload& p);
    virtual void OnHua(const NotifyPayload& p);
    virtual void OnGameMessageReply(const NotifyPayload& p);
    virtual void OnPlayerOffline(const NotifyPayload& p);
    virtual void OnAskLookOn(const NotifyPayload& p);
    virtual void OnAnswerLookOn(const NotifyPayload& p);
    virtual void OnTilesShown(const NotifyPayload& p);
    virtual void OnReadyReset();

protected:
    // Steps 1 and 2 of a player's start: the game data's mark and the board's line.
    void MarkStarted(const NotifyPayload& p);
};

class CKwzpNotify : public CMahjongNotify {
public:
    using CMahjongNotify::CMahjongNotify;
    int OnNotify(uint32_t id, const uint8_t* payload, uint32_t length) override;
    void OnPlayerQuit(const NotifyPayload& p) override;
    void OnBoardHook(const NotifyPayload& p) override;
    void OnTableInfoTail(const NotifyPayload& p) override;
    void OnTablePlayers(const NotifyPayload& p) override;
    void OnLotteryStatus(const NotifyPayload& p) override;
    void OnLotteryUpdate(const NotifyPayload& p) override;
    void OnLotteryWin(const NotifyPayload& p) override;
    void OnPlayerStarted(const NotifyPayload& p) override;

    virtual void OnRoundInfo(const NotifyPayload& p);
    virtual void OnTableStream(const NotifyPayload& p);
    virtual void OnWin(const NotifyPayload& p);
    void OnGangLaid(uint32_t id, const NotifyPayload& p) override;

    void OnTableState(const NotifyPayload& p);
    void OnRoundResult(const NotifyPayload& p);
    void OnTingResult(const NotifyPayload& p);
};
