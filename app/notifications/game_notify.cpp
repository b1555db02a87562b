// The dispatch chain of the three layers and the handlers that only hand a notification on to a
// screen object. The families live in game_notify_table.cpp (table, seats, exits), game_notify_round.cpp
// (round play) and game_notify_match.cpp (match).
#include "app/notifications/game_notify.h"

#include <cstring>

#include "app/core/game_app.h"
#include "app/requests/game_connection.h"
#include "app/core/kwzp_app.h"
#include "platform/bytes.h"
#include "platform/clock.h"

// ---- payload -------------------------------------------------------------------------------------

int32_t NotifyPayload::Word(size_t index) const {
    plat::ByteReader reader(m_data, m_length);
    return reader.I32At(index * 4);  // 0 outside
}

std::string NotifyPayload::Text(size_t at) const {
    if (!m_data || at >= m_length) return {};
    const char* text = reinterpret_cast<const char*>(m_data + at);
    return std::string(text, strnlen(text, m_length - at));
}

// ---- receivers -----------------------------------------------------------------------------------

CGameApp* CGameNotify::App() { return m_app ? m_app : GetGameApp(); }

GameBoardServices* CGameNotify::Board() {
    CGameApp* app = App();
    return app ? app->GetGameBoard() : nullptr;
}

MainViewServices* CGameNotify::View() {
    CGameApp* app = App();
    return app ? app->GetMainView() : nullptr;
}

SystemBarServices* CGameNotify::Bar() {
    CGameApp* app = App();
    return app ? app->GetSystemBar() : nullptr;
}

GameFrameServices* CGameNotify::Frame() {
    CGameApp* app = App();
    return app ? app->GetMainFrame() : nullptr;
}

CKwzpGameData* CGameNotify::GameData() {
    CGameApp* app = App();
    return app ? app->GetGameData() : nullptr;
}

void CGameNotify::ToBoard(uint32_t code, const NotifyPayload& p) {
    if (GameBoardServices* board = Board()) board->OnUiEvent(GameUiEvent{code, p.Data(), p.Length(), 0});
}

void CGameNotify::ToBar(uint32_t code, const NotifyPayload& p) {
    if (SystemBarServices* bar = Bar()) bar->OnUiEvent(GameUiEvent{code, p.Data(), p.Length(), 0});
}

void CGameNotify::ChatLine(const std::string& markup) {
    if (CGameApp* app = App()) app->SendSystemBarEvent(markup);
}

void CGameNotify::Notice(const std::string& text, int seconds, int style, const char* face) {
    CGameApp* app = App();
    if (app && app->GetMainFrame()) app->ShowNotice(text, seconds, style, face);
}

void CGameNotify::SystemBoard(const std::string& text) {
    if (MainViewServices* view = View()) view->ShowSystemBoard(text, 0xFFFFFF, 16);
}

// ---- the record of the last notification ---------------------------------------------------------

void CGameNotify::RecordLastNotify(uint32_t id, const uint8_t*, uint32_t length) {
    m_last = GameLastNotify{id, 0, length, plat::TickCount()};
}

void CMahjongNotify::RecordLastNotify(uint32_t id, const uint8_t* payload, uint32_t length) {
    NtfGameMessageHead head{};
    const bool typed = id == NTF_GAME_MSG_REPLY && NotifyPayload(payload, length).Read(head);
    const uint32_t value = typed ? static_cast<uint32_t>(head.type) : 0;
    m_last = GameLastNotify{id, value, length, plat::TickCount()};
}

// ---- dispatch chain ------------------------------------------------------------------------------

int CKwzpNotify::OnNotify(uint32_t id, const uint8_t* payload, uint32_t length) {
    const NotifyPayload p(payload, length);
    switch (id) {
    case NTF_ROUND_INFO:
        OnRoundInfo(p);
        return 1;
    case NTF_ROUND_RESULT:
        OnNtf211080(p);
        return 1;
    case NTF_TABLE_STATE:
        OnTableState(p);
        return 1;
    case NTF_229195:
    case NTF_229197:
    case NTF_229199:
        OnNtf229195(id, p);
        return 1;
    case NTF_229700:
        OnNtf229700(p);
        return 1;
    case NTF_WIN:
        OnWin(p);
        return 1;
    case NTF_TING_RESULT:
        OnNtf229810(p);
        return 1;
    case NTF_LOTTERY_STATE:
        if (GameBoardServices* board = Board()) board->OnLotteryState(p.Data(), p.Length());
        return 1;
    default:
        return CMahjongNotify::OnNotify(id, payload, length);
    }
}

int CMahjongNotify::OnNotify(uint32_t id, const uint8_t* payload, uint32_t length) {
    const NotifyPayload p(payload, length);
    switch (id) {
    case NTF_PLAYER_STARTED:
        OnPlayerStarted(p);
        return 1;
    case NTF_PLAYER_OFFLINE:
        OnPlayerOffline(p);
        return 1;
    case NTF_211300:
        OnNtf211300();
        return 1;
    case NTF_CARDS_THROWN:
        OnCardsThrown(p);
        return 1;
    case NTF_CARD_CAUGHT:
        OnCardCaught(p);
        return 1;
    case NTF_229165:
        OnNtf229165(p);
        return 1;
    case NTF_PENG:
        OnPeng(p);
        return 1;
    case NTF_CHI:
        OnChi(p);
        return 1;
    case NTF_GANG:
        OnGang(p);
        return 1;
    case NTF_229185:
        OnNtf229185(p);
        return 1;
    case NTF_229190:
        OnNtf229190(p);
        return 1;
    case NTF_229195:
    case NTF_229197:
    case NTF_229199:
        OnNtf229195(id, p);
        return 1;
    case NTF_HUA:
        OnHua(p);
        return 1;
    case NTF_GAME_MSG_REPLY:
        OnNtf229500(p);
        return 1;
    case NTF_ASK_LOOKON:
        OnAskLookOn(p);
        return 1;
    case NTF_ANSWER_LOOKON:
        OnAnswerLookOn(p);
        return 1;
    case NTF_TILES_SHOWN:
        OnTilesShown(p);
        return 1;
    default:
        return CGameNotify::OnNotify(id, payload, length);
    }
}

int CGameNotify::OnNotify(uint32_t id, const uint8_t* payload, uint32_t length) {
    const NotifyPayload p(payload, length);
    switch (id) {
    case NTF_SERVER_TEXT:
        OnServerText(p);
        return 1;
    case NTF_CALL:
        OnCall(p);
        return 1;
    case NTF_CHAT_LINE:
        OnNtf201210(p);
        return 1;
    case NTF_ASK_EXIT:
        OnAskExit(p);
        return 1;
    case NTF_ANSWER_EXIT:
        OnAnswerExit(p);
        return 1;
    case NTF_MESSAGE_BOX:
        OnMessageBox(p);
        return 1;
    case NTF_PLAYER_QUIT:
        OnPlayerQuit(p);
        return 1;
    case NTF_PLAYER_LEFT:
        OnPlayerLeft(p);
        return 1;
    case NTF_PLAYER_ENTERED:
        OnNtf211011(p);
        return 1;
    case NTF_LOOKER_LEFT:
        OnNtf211020(p);
        return 1;
    case NTF_HALL_FORWARD:
        OnNtf211025(p);
        return 1;
    case NTF_TABLE_INFO:
        OnTableInfo(p);
        return 1;
    case NTF_PLAYER_RECORDS:
        OnPlayerRecords(p);
        return 1;
    case NTF_GAME_END_NO_SILVER:
        OnGameEndNoSilver(p);
        return 1;
    case NTF_GAME_END_UNSEATED:
        OnGameEndUnseated(p);
        return 1;
    case NTF_GAME_END_NO_SCORE:
        OnGameEndNoScore(p);
        return 1;
    case NTF_GAME_END_SCORE_OVER:
        OnGameEndScoreOver(p);
        return 1;
    case NTF_GAME_END_PLAYER_ROUNDS:
        OnGameEndPlayerRounds(p);
        return 1;
    case NTF_GAME_END_TABLE_ROUNDS:
        OnGameEndTableRounds(p);
        return 1;
    case NTF_GAME_END_OPEN_HOURS:
        OnGameEndOpenHours(p);
        return 1;
    case NTF_GAME_END_TEXT:
        OnGameEndText(p);
        return 1;
    case NTF_MATCH_ROUND:
        OnMatchRound(p);
        return 1;
    case NTF_MATCH_RANKING:
        OnNtf211170(p);
        return 1;
    case NTF_MATCH_END:
        OnNtf211190(p);
        return 1;
    case NTF_MATCH_RESULT:
        OnNtf211191(p);
        return 1;
    case NTF_MATCH_BEGIN:
        OnMatchBegin(p);
        return 1;
    case NTF_CHAT_MESSAGE:
        OnNtf211200(p);
        return 1;
    case NTF_MATCH_CANCEL:
        OnMatchCancel(p);
        return 1;
    case NTF_211202:
        OnNtf211202(p);
        return 1;
    case NTF_SIGNUP_OK:
        OnSignUpOk(p);
        return 1;
    case NTF_QUIT_MATCH_OK:
        OnQuitMatchOk(p);
        return 1;
    case NTF_SIGNUP_FAILED:
        OnSignUpFailed(p);
        return 1;
    case NTF_QUIT_MATCH_FAILED:
        OnQuitMatchFailed(p);
        return 1;
    case NTF_MATCH_OUT_FULL:
        OnMatchOutFull(p);
        return 1;
    case NTF_MATCH_TABLES_LEFT:
        OnMatchTablesLeft(p);
        return 1;
    case NTF_GAME_TIMEOUT:
        OnGameTimeout();
        return 1;
    case NTF_MATCH_PLAYERS:
        OnNtf211241(p);
        return 1;
    case NTF_MATCH_SIGNUP_COUNT:
        OnNtf211242(p);
        return 1;
    case NTF_MATCH_NOTICE:
        OnNtf211243(p);
        return 1;
    case NTF_RANKING_PAGE:
        OnNtf211400(p);
        return 1;
    case NTF_RESULT_BOX:
        OnResultBox(p);
        return 1;
    case NTF_USER_CHARACTER:
        OnNtf211430(p);
        return 1;
    case NTF_USER_MEMBER:
        OnNtf211440(p);
        return 1;
    case NTF_SEAT_SCORE:
        OnNtf211510(p);
        return 1;
    case NTF_SEAT_SILVER:
        OnNtf211600(p);
        return 1;
    case NTF_TABLE_PLAYERS:
        OnNtf211700(p);
        return 1;
    case NTF_IDLE_ROUNDS:
        OnIdleRounds(p);
        return 1;
    case NTF_MEMBER_CHARM:
        OnNtf211900(p);
        return 1;
    case NTF_SEAT_NAMES:
        OnNtf211910(p);
        return 1;
    case NTF_211920:
        OnNtf211920(p);
        return 1;
    case NTF_LOTTERY_STATUS:
        OnNtf214100(p);
        return 1;
    case NTF_LOTTERY_UPDATE:
        OnNtf214101(p);
        return 1;
    case NTF_LOTTERY_WIN:
        OnNtf214102(p);
        return 1;
    case NTF_LOTTERY_BROADCAST:
        OnNtf214103(p);
        return 1;
    default:
        return 0;  // unknown ids, the connection events among them, change nothing
    }
}

// ---- handed on to a screen object ----------------------------------------------------------------

void CGameNotify::OnServerText(const NotifyPayload& p) {
    // The bar writes the text after the head.
    if (!p.HasBytes(kServerTextAt)) return;
    ToBoard(UIE_BAR_SYSTEM_TEXT, p);
    ToBar(UIE_BAR_SYSTEM_TEXT, p);
}

void CGameNotify::OnNtf201210(const NotifyPayload& p) {
    // User id in word 0, then the text.
    if (!p.HasBytes(kChatLineTextAt)) return;
    ToBar(UIE_BAR_CHAT_LINE, p);
}

void CGameNotify::OnNtf211200(const NotifyPayload& p) {
    // Sender in word 0, kind in word 2, then the text.
    if (!p.HasBytes(kChatMessageTextAt)) return;
    ToBar(UIE_BAR_CHAT_MESSAGE, p);
}

void CGameNotify::OnMessageBox(const NotifyPayload& p) {
    if (GameFrameServices* frame = Frame()) frame->ShowModalText(p.Text(0));
}

void CGameNotify::OnNtf211202(const NotifyPayload&) {}

void CGameNotify::OnNtf211400(const NotifyPayload& p) {
    CGameApp* app = App();
    if (!app || !p.HasBytes(kRankingPageTextAt)) return;
    char page[kRankingPageMax + 1];
    CopyFieldText(page, sizeof page, p.Text(kRankingPageTextAt).c_str());
    app->SetRankingPageUrl(page);
    if (SystemBarServices* bar = Bar()) {
        const std::string copy = app->GetRankingPageUrl();
        bar->OnUiEvent(GameUiEvent{UIE_BAR_RANKING_PAGE, reinterpret_cast<const uint8_t*>(copy.c_str()),
                                   static_cast<uint32_t>(copy.size()), 0});
    }
}

void CGameNotify::OnNtf211900(const NotifyPayload& p) {
    // Flags in word 0, members in words 1..4, restored points in words 9..12.
    if (!p.HasBytes(kMemberCharmBytes)) return;
    ToBar(UIE_BAR_MEMBER_CHARM, p);
    ToBoard(UIE_BAR_MEMBER_CHARM, p);
}

void CGameNotify::OnNtf211920(const NotifyPayload& p) { ToBoard(UIE_BOARD_211920, p); }

// This game's board keeps nothing of 211920: its hook does nothing.
void CKwzpNotify::OnNtf211920(const NotifyPayload&) {}

void CGameNotify::OnNtf214100(const NotifyPayload& p) {
    ToBoard(UIE_BAR_LOTTERY_STATUS, p);
    ToBar(UIE_BAR_LOTTERY_STATUS, p);
}

void CGameNotify::OnNtf214101(const NotifyPayload& p) {
    ToBoard(UIE_LOTTERY_UPDATE, p);
    ToBar(UIE_LOTTERY_UPDATE, p);
}

void CGameNotify::OnNtf214102(const NotifyPayload& p) {
    ToBoard(UIE_LOTTERY_WIN, p);
    ToBar(UIE_LOTTERY_WIN, p);
}

void CGameNotify::OnNtf214103(const NotifyPayload& p) {
    // The bar reads word 4 and the two texts.
    if (!p.HasBytes(kLotteryBroadcastBytes)) return;
    ToBoard(UIE_LOTTERY_BROADCAST, p);
    ToBar(UIE_LOTTERY_BROADCAST, p);
}

// This game's board keeps the lottery counters; the bar shows nothing of them.
void CKwzpNotify::OnNtf214100(const NotifyPayload& p) { ToBoard(UIE_BAR_LOTTERY_STATUS, p); }
void CKwzpNotify::OnNtf214101(const NotifyPayload& p) { ToBoard(UIE_LOTTERY_UPDATE, p); }
void CKwzpNotify::OnNtf214102(const NotifyPayload& p) { ToBoard(UIE_LOTTERY_WIN, p); }
