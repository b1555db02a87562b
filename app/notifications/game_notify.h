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

// ---- notification ids ----
constexpr uint32_t NTF_SERVER_TEXT = 60031;
constexpr uint32_t NTF_PLAYER_STARTED = 201160;
constexpr uint32_t NTF_CALL = 201200;
constexpr uint32_t NTF_CHAT_LINE = 201210;
constexpr uint32_t NTF_ASK_EXIT = 201212;
constexpr uint32_t NTF_ANSWER_EXIT = 201213;
constexpr uint32_t NTF_MESSAGE_BOX = 210530;
constexpr uint32_t NTF_PLAYER_QUIT = 211000;
constexpr uint32_t NTF_PLAYER_LEFT = 211010;
constexpr uint32_t NTF_PLAYER_ENTERED = 211011;
constexpr uint32_t NTF_LOOKER_LEFT = 211020;
constexpr uint32_t NTF_HALL_FORWARD = 211025;
constexpr uint32_t NTF_TABLE_INFO = 211028;
constexpr uint32_t NTF_PLAYER_RECORDS = 211030;
constexpr uint32_t NTF_ROUND_INFO = 211040;
constexpr uint32_t NTF_ROUND_RESULT = 211080;
constexpr uint32_t NTF_GAME_END_NO_SILVER = 211110;
constexpr uint32_t NTF_GAME_END_UNSEATED = 211120;
constexpr uint32_t NTF_GAME_END_NO_SCORE = 211130;
constexpr uint32_t NTF_GAME_END_SCORE_OVER = 211132;
constexpr uint32_t NTF_GAME_END_PLAYER_ROUNDS = 211134;
constexpr uint32_t NTF_GAME_END_TABLE_ROUNDS = 211136;
constexpr uint32_t NTF_GAME_END_OPEN_HOURS = 211137;
constexpr uint32_t NTF_GAME_END_TEXT = 211138;
constexpr uint32_t NTF_MATCH_ROUND = 211150;
constexpr uint32_t NTF_TABLE_STATE = 211160;
constexpr uint32_t NTF_MATCH_RANKING = 211170;
constexpr uint32_t NTF_MATCH_END = 211190;
constexpr uint32_t NTF_MATCH_RESULT = 211191;
constexpr uint32_t NTF_MATCH_BEGIN = 211199;
constexpr uint32_t NTF_CHAT_MESSAGE = 211200;
constexpr uint32_t NTF_MATCH_CANCEL = 211201;
constexpr uint32_t NTF_211202 = 211202;
constexpr uint32_t NTF_SIGNUP_OK = 211203;
constexpr uint32_t NTF_QUIT_MATCH_OK = 211204;
constexpr uint32_t NTF_SIGNUP_FAILED = 211205;
constexpr uint32_t NTF_QUIT_MATCH_FAILED = 211206;
constexpr uint32_t NTF_MATCH_OUT_FULL = 211210;
constexpr uint32_t NTF_MATCH_TABLES_LEFT = 211220;
constexpr uint32_t NTF_GAME_TIMEOUT = 211230;
constexpr uint32_t NTF_PLAYER_OFFLINE = 211240;
constexpr uint32_t NTF_MATCH_PLAYERS = 211241;
constexpr uint32_t NTF_MATCH_SIGNUP_COUNT = 211242;
constexpr uint32_t NTF_MATCH_NOTICE = 211243;
constexpr uint32_t NTF_211300 = 211300;
constexpr uint32_t NTF_RANKING_PAGE = 211400;
constexpr uint32_t NTF_RESULT_BOX = 211410;
constexpr uint32_t NTF_USER_CHARACTER = 211430;
constexpr uint32_t NTF_USER_MEMBER = 211440;
constexpr uint32_t NTF_SEAT_SCORE = 211510;
constexpr uint32_t NTF_SEAT_SILVER = 211600;
constexpr uint32_t NTF_TABLE_PLAYERS = 211700;
constexpr uint32_t NTF_IDLE_ROUNDS = 211800;
constexpr uint32_t NTF_MEMBER_CHARM = 211900;
constexpr uint32_t NTF_SEAT_NAMES = 211910;
constexpr uint32_t NTF_211920 = 211920;
constexpr uint32_t NTF_LOTTERY_STATUS = 214100;
constexpr uint32_t NTF_LOTTERY_UPDATE = 214101;
constexpr uint32_t NTF_LOTTERY_WIN = 214102;
constexpr uint32_t NTF_LOTTERY_BROADCAST = 214103;
constexpr uint32_t NTF_CARDS_THROWN = 222170;
constexpr uint32_t NTF_CARD_CAUGHT = 229160;
constexpr uint32_t NTF_229165 = 229165;
constexpr uint32_t NTF_PENG = 229170;
constexpr uint32_t NTF_CHI = 229175;
constexpr uint32_t NTF_GANG = 229180;
constexpr uint32_t NTF_229185 = 229185;
constexpr uint32_t NTF_229190 = 229190;
constexpr uint32_t NTF_229195 = 229195;
constexpr uint32_t NTF_229197 = 229197;
constexpr uint32_t NTF_229199 = 229199;
constexpr uint32_t NTF_HUA = 229210;
constexpr uint32_t NTF_GAME_MSG_REPLY = 229500;
constexpr uint32_t NTF_ASK_LOOKON = 229550;
constexpr uint32_t NTF_ANSWER_LOOKON = 229570;
constexpr uint32_t NTF_TILES_SHOWN = 229580;
constexpr uint32_t NTF_229700 = 229700;
constexpr uint32_t NTF_WIN = 229800;
constexpr uint32_t NTF_TING_RESULT = 229810;
constexpr uint32_t NTF_LOTTERY_STATE = 19840341;

// ---- UI events the handlers send ----
constexpr uint32_t UIE_BAR_MATCH_CLOCK_STOP = 80000026;
constexpr uint32_t UIE_BAR_SIGNUP_COUNT = 80000028;
constexpr uint32_t UIE_BAR_CHAT_TEXT = 80000057;
constexpr uint32_t UIE_BAR_CHAT_LINE = 80000058;
constexpr uint32_t UIE_BAR_CHAT_MESSAGE = 80000059;
constexpr uint32_t UIE_BAR_RANKING_PAGE = 80000060;
constexpr uint32_t UIE_BAR_MEMBER_CHARM = 80000061;
constexpr uint32_t UIE_BOARD_211920 = 80000063;
constexpr uint32_t UIE_USER_CHARACTER_CHANGED = 80000064;
constexpr uint32_t UIE_USER_MEMBER_CHANGED = 80000065;
constexpr uint32_t UIE_BAR_LOTTERY_STATUS = 80000066;
constexpr uint32_t UIE_LOTTERY_UPDATE = 80000067;
constexpr uint32_t UIE_LOTTERY_WIN = 80000068;
constexpr uint32_t UIE_LOTTERY_BROADCAST = 80000069;
constexpr uint32_t UIE_BAR_SYSTEM_TEXT = 80000070;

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

// A payload as the handlers read it: words and texts only inside its length.
class NotifyPayload {
public:
    NotifyPayload(const uint8_t* data, uint32_t length) : m_data(data), m_length(data ? length : 0) {}
    const uint8_t* Data() const { return m_data; }
    uint32_t Length() const { return m_length; }
    // Holds words 0 .. words - 1.
    bool HasWords(size_t words) const { return words * 4 <= m_length; }
    bool HasBytes(size_t bytes) const { return bytes <= m_length; }
    // Word index; 0 when outside.
    int32_t Word(size_t index) const;
    // The NUL-terminated text from byte `at`, cut at the payload's end; empty when `at` is outside.
    std::string Text(size_t at) const;
    // The layout T at byte `at`: false, out untouched, when the payload does not hold all of it.
    template <class T>
    bool Read(T& out, size_t at = 0) const {
        static_assert(std::is_trivially_copyable_v<T>);
        if (!m_data || at > m_length || sizeof(T) > m_length - at) return false;
        std::memcpy(&out, m_data + at, sizeof(T));
        return true;
    }
    // As much of the layout T as the payload holds, the rest zero; answers the bytes read.
    template <class T>
    size_t ReadPrefix(T& out) const {
        static_assert(std::is_trivially_copyable_v<T>);
        out = T{};
        const size_t n = m_data ? std::min<size_t>(m_length, sizeof(T)) : 0;
        if (n > 0) std::memcpy(&out, m_data, n);
        return n;
    }

private:
    const uint8_t* m_data;
    uint32_t m_length;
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
    virtual void OnNtf211400(const NotifyPayload& p);
    virtual void OnNtf201210(const NotifyPayload& p);
    virtual void OnPlayerRecords(const NotifyPayload& p);
    virtual void OnPlayerQuit(const NotifyPayload& p);
    virtual void OnAskExit(const NotifyPayload& p);
    virtual void OnAnswerExit(const NotifyPayload& p);
    virtual void OnNtf211025(const NotifyPayload& p);
    virtual void OnNtf211020(const NotifyPayload& p);
    virtual void OnGameEndUnseated(const NotifyPayload& p);
    virtual void OnGameEndNoSilver(const NotifyPayload& p);
    virtual void OnGameEndNoScore(const NotifyPayload& p);
    virtual void OnGameEndScoreOver(const NotifyPayload& p);
    virtual void OnGameEndPlayerRounds(const NotifyPayload& p);
    virtual void OnGameEndTableRounds(const NotifyPayload& p);
    virtual void OnGameEndOpenHours(const NotifyPayload& p);
    virtual void OnGameEndText(const NotifyPayload& p);
    virtual void OnNtf211200(const NotifyPayload& p);
    virtual void OnResultBox(const NotifyPayload& p);
    virtual void OnIdleRounds(const NotifyPayload& p);
    virtual void OnNtf211900(const NotifyPayload& p);
    virtual void OnNtf211910(const NotifyPayload& p);
    virtual void OnNtf211920(const NotifyPayload& p);
    virtual void OnNtf211011(const NotifyPayload& p);
    virtual void OnPlayerLeft(const NotifyPayload& p);
    virtual void OnTableInfo(const NotifyPayload& p);
    // The block after the players of NTF_TABLE_INFO.
    virtual void OnTableInfoTail(const NotifyPayload& p);
    virtual void OnMatchRound(const NotifyPayload& p);
    virtual void OnNtf211170(const NotifyPayload& p);
    virtual void OnMessageBox(const NotifyPayload& p);
    virtual void OnMatchBegin(const NotifyPayload& p);
    virtual void OnMatchTablesLeft(const NotifyPayload& p);
    virtual void OnNtf211241(const NotifyPayload& p);
    virtual void OnNtf211190(const NotifyPayload& p);
    virtual void OnNtf211191(const NotifyPayload& p);
    virtual void OnMatchOutFull(const NotifyPayload& p);
    virtual void OnGameTimeout();
    virtual void OnMatchCancel(const NotifyPayload& p);
    virtual void OnNtf211202(const NotifyPayload& p);
    virtual void OnSignUpOk(const NotifyPayload& p);
    virtual void OnQuitMatchOk(const NotifyPayload& p);
    virtual void OnSignUpFailed(const NotifyPayload& p);
    virtual void OnQuitMatchFailed(const NotifyPayload& p);
    virtual void OnNtf211242(const NotifyPayload& p);
    virtual void OnNtf211243(const NotifyPayload& p);
    virtual void OnNtf211510(const NotifyPayload& p);
    virtual void OnNtf211600(const NotifyPayload& p);
    virtual void OnNtf211700(const NotifyPayload& p);
    virtual void OnNtf211430(const NotifyPayload& p);
    virtual void OnNtf211440(const NotifyPayload& p);
    virtual void OnNtf214100(const NotifyPayload& p);
    virtual void OnNtf214101(const NotifyPayload& p);
    virtual void OnNtf214102(const NotifyPayload& p);
    virtual void OnNtf214103(const NotifyPayload& p);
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
    void ChatLine(const std::string& markup);
    // A notice box that closes the client; only with a main window.
    void Notice(const std::string& text, int seconds, int style, const char* face);
    // The system text board (white, size 16).
    void SystemBoard(const std::string& text);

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
    virtual void OnNtf229165(const NotifyPayload& p);
    virtual void OnPeng(const NotifyPayload& p);
    virtual void OnNtf229185(const NotifyPayload& p);
    virtual void OnChi(const NotifyPayload& p);
    virtual void OnNtf229190(const NotifyPayload& p);
    virtual void OnGang(const NotifyPayload& p);
    virtual void OnNtf229195(uint32_t id, const NotifyPayload& p);
    virtual void OnHua(const NotifyPayload& p);
    virtual void OnNtf229500(const NotifyPayload& p);
    virtual void OnPlayerOffline(const NotifyPayload& p);
    virtual void OnAskLookOn(const NotifyPayload& p);
    virtual void OnAnswerLookOn(const NotifyPayload& p);
    virtual void OnTilesShown(const NotifyPayload& p);
    virtual void OnNtf211300();

protected:
    // Steps 1 and 2 of a player's start: the game data's mark and the board's line.
    void MarkStarted(const NotifyPayload& p);
};

class CKwzpNotify : public CMahjongNotify {
public:
    using CMahjongNotify::CMahjongNotify;
    int OnNotify(uint32_t id, const uint8_t* payload, uint32_t length) override;
    void OnPlayerQuit(const NotifyPayload& p) override;
    void OnNtf211920(const NotifyPayload& p) override;
    void OnTableInfoTail(const NotifyPayload& p) override;
    void OnNtf211700(const NotifyPayload& p) override;
    void OnNtf214100(const NotifyPayload& p) override;
    void OnNtf214101(const NotifyPayload& p) override;
    void OnNtf214102(const NotifyPayload& p) override;
    void OnPlayerStarted(const NotifyPayload& p) override;

    virtual void OnRoundInfo(const NotifyPayload& p);
    virtual void OnNtf229700(const NotifyPayload& p);
    virtual void OnWin(const NotifyPayload& p);
    void OnNtf229195(uint32_t id, const NotifyPayload& p) override;

    void OnTableState(const NotifyPayload& p);
    void OnNtf211080(const NotifyPayload& p);
    void OnNtf229810(const NotifyPayload& p);
};
