// The dispatch chain of the three layers and the handlers that only hand a notification on to a
// screen object. The families live in game_notify_table.cpp (table, seats, exits), game_notify_round.cpp
// (round play) and game_notify_match.cpp (match).
#include "app/core/ui_events.h"
#include "app/notifications/game_notify.h"

#include <cstring>

#include "app/core/game_app.h"
#include "app/requests/game_connection.h"
#include "app/core/kwzp_app.h"
#include "platform/bytes.h"
#include "platform/clock.h"

// ---- payload -------------------------------------------------------------------------------------

int32_t NotifyPayload::Word(size_t index) const {
    // An index counts four-byte words, so Word(2) reads bytes 8..11. A missing word and a word
    // sent as zero look the same; a handler that must tell them apart checks HasBytes first.
    plat::ByteReader reader(m_data, m_length);
    return reader.I32At(index * 4);  // 0 outside
}

std::string NotifyPayload::Text(size_t at) const {
    // The start is tested first so that the unsigned m_length - at below cannot wrap: a start of
    // 12 in a payload of 8 would give a huge limit.
    if (!m_data || at >= m_length) return {};
    const char* text = reinterpret_cast<const char*>(m_data + at);
    // The text ends at its zero byte or at the payload's end, whichever comes first, so it need
    // not be terminated. With 10 bytes and a start of 8, at most 2 characters are returned.
    return std::string(text, strnlen(text, m_length - at));
}

// ---- receivers -----------------------------------------------------------------------------------

CGameApp* CGameNotify::App() { return m_app ? m_app : GetGameApp(); }

// Like the getters below, this asks the application afresh and keeps nothing, so a board that
// appears or goes between two notifications is noticed. Null covers both a missing application and
// a missing board.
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

// The board is called directly, not through the message queue, with the payload's own pointer and
// length. Nothing is checked here: the handler or the board has to bound the reads. Without a
// board the event is dropped, not kept for later.
void CGameNotify::ToBoard(uint32_t code, const NotifyPayload& p) {
    if (GameBoardServices* board = Board()) board->OnUiEvent(GameUiEvent{code, p.Data(), p.Length(), 0});
}

void CGameNotify::ToBar(uint32_t code, const NotifyPayload& p) {
    if (SystemBarServices* bar = Bar()) bar->OnUiEvent(GameUiEvent{code, p.Data(), p.Length(), 0});
}

void CGameNotify::ChatLine(const Markup& markup) {
    if (CGameApp* app = App()) app->SendSystemBarEvent(markup);
}

void CGameNotify::Notice(const Markup& text, int seconds, int style, const char* face) {
    CGameApp* app = App();
    // Without a main frame the text is dropped, not held back until there is one.
    if (app && app->GetMainFrame()) app->ShowNotice(text, seconds, style, face);
}

void CGameNotify::SystemBoard(const Markup& text) {
    if (MainViewServices* view = View()) view->ShowSystemBoard(text, 0xFFFFFF, 16);
}

// ---- the record of the last notification ---------------------------------------------------------

void CGameNotify::RecordLastNotify(uint32_t id, const uint8_t*, uint32_t length) {
    m_last = GameLastNotify{id, 0, length, plat::TickCount()};
}

void CMahjongNotify::RecordLastNotify(uint32_t id, const uint8_t* payload, uint32_t length) {
    NtfGameMessageHead head{};
    // The id is compared first, so no other notification is parsed as this head. Read has to
    // succeed as well: if it fails, a 229500 is recorded with value 0, just like the other ids.
    const bool typed = id == Wire(NotifyId::GameMessageReply) && NotifyPayload(payload, length).Read(head);
    const uint32_t value = typed ? static_cast<uint32_t>(head.type) : 0;
    m_last = GameLastNotify{id, value, length, plat::TickCount()};
}

// ---- dispatch chain ------------------------------------------------------------------------------

namespace {

// One id of a layer and what the layer does with it.
template <class Layer>
struct NotifyRoute {
    NotifyId id;
    // A plain function pointer is enough because the lambdas in the tables capture nothing; the
    // layer object comes in as an argument. One static table can so serve every object of its
    // layer.
    void (*run)(Layer& layer, uint32_t id, const NotifyPayload& p);
};

// Runs the route of id; false when the table has none.
template <class Layer, size_t N>
bool RunRoute(const NotifyRoute<Layer> (&routes)[N], Layer& layer, uint32_t id, const NotifyPayload& p) {
    // Rows are tried in table order and the first match ends the search, so a second row with the
    // same id would not run.
    for (const NotifyRoute<Layer>& route : routes) {
        if (Wire(route.id) != id) continue;
        route.run(layer, id, p);
        // True says that the id has a row in this layer, not that anything changed: a handler that
        // dropped a short payload still ends the search, and the lower layers are not asked.
        return true;
    }
    return false;
}

}  // namespace

// Rows here win over rows for the same id further down. Take 211000: neither this table nor the
// mahjong one has it, the frame table does, and its row calls OnPlayerQuit on the same object,
// which lands in the override of CKwzpNotify. Overriding an existing handler therefore needs no
// row here; a handler new to this layer does.
int CKwzpNotify::OnNotify(uint32_t id, const uint8_t* payload, uint32_t length) {
    // The rows for 229195, 229197 and 229199 pass the id along because the three share one
    // handler, and the payload argument does not carry the notification id.
    static const NotifyRoute<CKwzpNotify> kRoutes[] = {
        {NotifyId::RoundInfo, [](CKwzpNotify& n, uint32_t, const NotifyPayload& p) { n.OnRoundInfo(p); }},
        {NotifyId::RoundResult, [](CKwzpNotify& n, uint32_t, const NotifyPayload& p) { n.OnRoundResult(p); }},
        {NotifyId::TableState, [](CKwzpNotify& n, uint32_t, const NotifyPayload& p) { n.OnTableState(p); }},
        {NotifyId::DiscardGangLaid, [](CKwzpNotify& n, uint32_t id, const NotifyPayload& p) { n.OnGangLaid(id, p); }},
        {NotifyId::ConcealedGangLaid, [](CKwzpNotify& n, uint32_t id, const NotifyPayload& p) { n.OnGangLaid(id, p); }},
        {NotifyId::AddedGangLaid, [](CKwzpNotify& n, uint32_t id, const NotifyPayload& p) { n.OnGangLaid(id, p); }},
        {NotifyId::TableStream, [](CKwzpNotify& n, uint32_t, const NotifyPayload& p) { n.OnTableStream(p); }},
        {NotifyId::Win, [](CKwzpNotify& n, uint32_t, const NotifyPayload& p) { n.OnWin(p); }},
        {NotifyId::TingResult, [](CKwzpNotify& n, uint32_t, const NotifyPayload& p) { n.OnTingResult(p); }},
        {NotifyId::LotteryState,
         [](CKwzpNotify& n, uint32_t, const NotifyPayload& p) {
             // Unlike the other lottery ids, this one bypasses GameUiEvent and hands the board the
             // raw bytes. No length is checked here, so OnLotteryState has to bound its own reads.
             // The id counts as handled even without a board.
             if (GameBoardServices* board = n.Board()) board->OnLotteryState(p.Data(), p.Length());
         }},
    };
    if (RunRoute(kRoutes, *this, id, NotifyPayload(payload, length))) return 1;
    // The qualified name moves the search one layer down. A plain OnNotify call would be virtual
    // and come straight back here without end.
    return CMahjongNotify::OnNotify(id, payload, length);
}

// For a CKwzpNotify object the three laid-gang ids do not get this far, as the upper table has
// already taken them. Their rows here serve an object without that upper layer.
int CMahjongNotify::OnNotify(uint32_t id, const uint8_t* payload, uint32_t length) {
    static const NotifyRoute<CMahjongNotify> kRoutes[] = {
        {NotifyId::PlayerStarted, [](CMahjongNotify& n, uint32_t, const NotifyPayload& p) { n.OnPlayerStarted(p); }},
        {NotifyId::PlayerOffline, [](CMahjongNotify& n, uint32_t, const NotifyPayload& p) { n.OnPlayerOffline(p); }},
        {NotifyId::ReadyReset, [](CMahjongNotify& n, uint32_t, const NotifyPayload&) { n.OnReadyReset(); }},
        {NotifyId::CardsThrown, [](CMahjongNotify& n, uint32_t, const NotifyPayload& p) { n.OnCardsThrown(p); }},
        {NotifyId::CardCaught, [](CMahjongNotify& n, uint32_t, const NotifyPayload& p) { n.OnCardCaught(p); }},
        {NotifyId::ClaimWait, [](CMahjongNotify& n, uint32_t, const NotifyPayload& p) { n.OnClaimWait(p); }},
        {NotifyId::Peng, [](CMahjongNotify& n, uint32_t, const NotifyPayload& p) { n.OnPeng(p); }},
        {NotifyId::Chi, [](CMahjongNotify& n, uint32_t, const NotifyPayload& p) { n.OnChi(p); }},
        {NotifyId::Gang, [](CMahjongNotify& n, uint32_t, const NotifyPayload& p) { n.OnGang(p); }},
        {NotifyId::PengLaid, [](CMahjongNotify& n, uint32_t, const NotifyPayload& p) { n.OnPengLaid(p); }},
        {NotifyId::ChiLaid, [](CMahjongNotify& n, uint32_t, const NotifyPayload& p) { n.OnChiLaid(p); }},
        {NotifyId::DiscardGangLaid,
         [](CMahjongNotify& n, uint32_t id, const NotifyPayload& p) { n.OnGangLaid(id, p); }},
        {NotifyId::ConcealedGangLaid,
         [](CMahjongNotify& n, uint32_t id, const NotifyPayload& p) { n.OnGangLaid(id, p); }},
        {NotifyId::AddedGangLaid, [](CMahjongNotify& n, uint32_t id, const NotifyPayload& p) { n.OnGangLaid(id, p); }},
        {NotifyId::Hua, [](CMahjongNotify& n, uint32_t, const NotifyPayload& p) { n.OnHua(p); }},
        {NotifyId::GameMessageReply,
         [](CMahjongNotify& n, uint32_t, const NotifyPayload& p) { n.OnGameMessageReply(p); }},
        {NotifyId::AskLookOn, [](CMahjongNotify& n, uint32_t, const NotifyPayload& p) { n.OnAskLookOn(p); }},
        {NotifyId::AnswerLookOn, [](CMahjongNotify& n, uint32_t, const NotifyPayload& p) { n.OnAnswerLookOn(p); }},
        {NotifyId::TilesShown, [](CMahjongNotify& n, uint32_t, const NotifyPayload& p) { n.OnTilesShown(p); }},
    };
    if (RunRoute(kRoutes, *this, id, NotifyPayload(payload, length))) return 1;
    // OnPlayerRecords is overridden in this layer but has its row in the frame's table, so it is
    // reached through this call.
    return CGameNotify::OnNotify(id, payload, length);
}

// The last layer of the chain. Its 1 or 0 travels back unchanged through the layers above, so the
// caller learns whether some table had a row for the id.
int CGameNotify::OnNotify(uint32_t id, const uint8_t* payload, uint32_t length) {
    // A new frame notification needs its number in NotifyId, a virtual handler and a row here.
    // Without the row the id falls through to the 0 below and nothing reports it.
    static const NotifyRoute<CGameNotify> kRoutes[] = {
        {NotifyId::ServerText, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnServerText(p); }},
        {NotifyId::Call, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnCall(p); }},
        {NotifyId::ChatLine, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnChatLine(p); }},
        {NotifyId::AskExit, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnAskExit(p); }},
        {NotifyId::AnswerExit, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnAnswerExit(p); }},
        {NotifyId::MessageBox, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnMessageBox(p); }},
        {NotifyId::PlayerQuit, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnPlayerQuit(p); }},
        {NotifyId::PlayerLeft, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnPlayerLeft(p); }},
        {NotifyId::PlayerEntered, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnPlayerEntered(p); }},
        {NotifyId::LookerLeft, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnLookerLeft(p); }},
        {NotifyId::HallForward, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnHallForward(p); }},
        {NotifyId::TableInfo, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnTableInfo(p); }},
        {NotifyId::PlayerRecords, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnPlayerRecords(p); }},
        {NotifyId::GameEndNoSilver, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnGameEndNoSilver(p); }},
        {NotifyId::GameEndUnseated, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnGameEndUnseated(p); }},
        {NotifyId::GameEndNoScore, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnGameEndNoScore(p); }},
        {NotifyId::GameEndScoreOver, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnGameEndScoreOver(p); }},
        {NotifyId::GameEndPlayerRounds,
         [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnGameEndPlayerRounds(p); }},
        {NotifyId::GameEndTableRounds,
         [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnGameEndTableRounds(p); }},
        {NotifyId::GameEndOpenHours, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnGameEndOpenHours(p); }},
        {NotifyId::GameEndText, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnGameEndText(p); }},
        {NotifyId::MatchRound, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnMatchRound(p); }},
        {NotifyId::MatchRanking, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnMatchRanking(p); }},
        {NotifyId::MatchEnd, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnMatchEnd(p); }},
        {NotifyId::MatchResult, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnMatchResult(p); }},
        {NotifyId::MatchBegin, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnMatchBegin(p); }},
        {NotifyId::ChatMessage, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnChatMessage(p); }},
        {NotifyId::MatchCancel, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnMatchCancel(p); }},
        {NotifyId::MatchNoEffect, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnMatchNoEffect(p); }},
        {NotifyId::SignUpOk, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnSignUpOk(p); }},
        {NotifyId::QuitMatchOk, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnQuitMatchOk(p); }},
        {NotifyId::SignUpFailed, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnSignUpFailed(p); }},
        {NotifyId::QuitMatchFailed, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnQuitMatchFailed(p); }},
        {NotifyId::MatchOutFull, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnMatchOutFull(p); }},
        {NotifyId::MatchTablesLeft, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnMatchTablesLeft(p); }},
        {NotifyId::GameTimeout, [](CGameNotify& n, uint32_t, const NotifyPayload&) { n.OnGameTimeout(); }},
        {NotifyId::MatchPlayers, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnMatchPlayers(p); }},
        {NotifyId::MatchSignUpCount, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnMatchSignUpCount(p); }},
        {NotifyId::MatchNotice, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnMatchNotice(p); }},
        {NotifyId::RankingPage, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnRankingPage(p); }},
        {NotifyId::ResultBox, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnResultBox(p); }},
        {NotifyId::UserCharacter, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnUserCharacter(p); }},
        {NotifyId::UserMember, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnUserMember(p); }},
        {NotifyId::SeatScore, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnSeatScore(p); }},
        {NotifyId::SeatSilver, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnSeatSilver(p); }},
        {NotifyId::TablePlayers, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnTablePlayers(p); }},
        {NotifyId::IdleRounds, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnIdleRounds(p); }},
        {NotifyId::MemberCharm, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnMemberCharm(p); }},
        {NotifyId::SeatNames, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnSeatNames(p); }},
        {NotifyId::BoardHook, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnBoardHook(p); }},
        {NotifyId::LotteryStatus, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnLotteryStatus(p); }},
        {NotifyId::LotteryUpdate, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnLotteryUpdate(p); }},
        {NotifyId::LotteryWin, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnLotteryWin(p); }},
        {NotifyId::LotteryBroadcast, [](CGameNotify& n, uint32_t, const NotifyPayload& p) { n.OnLotteryBroadcast(p); }},
    };
    if (RunRoute(kRoutes, *this, id, NotifyPayload(payload, length))) return 1;
    return 0;  // unknown ids, the connection events among them, change nothing
}

// ---- handed on to a screen object ----------------------------------------------------------------

void CGameNotify::OnServerText(const NotifyPayload& p) {
    // The bar writes the text after the head.
    if (!p.HasBytes(kServerTextAt)) return;
    // Both receivers sit behind the one length check above. Each is skipped on its own when
    // absent, so a missing board does not keep the text from the bar.
    ToBoard(Wire(UiEvent::SystemText), p);
    ToBar(Wire(UiEvent::SystemText), p);
}

void CGameNotify::OnChatLine(const NotifyPayload& p) {
    // User id in word 0, then the text.
    if (!p.HasBytes(kChatLineTextAt)) return;
    // The payload goes over whole, user id included, so the bar has to skip kChatLineTextAt bytes
    // itself to reach the text.
    ToBar(Wire(UiEvent::BarChatLine), p);
}

void CGameNotify::OnChatMessage(const NotifyPayload& p) {
    // Sender in word 0, kind in word 2, then the text.
    if (!p.HasBytes(kChatMessageTextAt)) return;
    ToBar(Wire(UiEvent::BarChatMessage), p);
}

void CGameNotify::OnMessageBox(const NotifyPayload& p) {
    // The text starts at byte 0 with no head before it. No length check is needed, since Text
    // returns an empty string for an empty payload; the box is then still requested, with empty
    // text.
    if (GameFrameServices* frame = Frame()) frame->ShowModalText(p.Text(0));
}

// The id keeps its row in the table, so OnNotify returns 1 for it, where an id without a row gives
// 0.
void CGameNotify::OnMatchNoEffect(const NotifyPayload&) {}

void CGameNotify::OnRankingPage(const NotifyPayload& p) {
    CGameApp* app = App();
    if (!app || !p.HasBytes(kRankingPageTextAt)) return;
    char page[kRankingPageMax + 1];
    // The buffer holds kRankingPageMax characters and the closing zero, 256 bytes in all; its size
    // goes along as the limit for the copy.
    CopyFieldText(page, sizeof page, p.Text(kRankingPageTextAt).c_str());
    app->SetRankingPageUrl(page);
    if (SystemBarServices* bar = Bar()) {
        // The bar is given what the application now holds, not the server's bytes, so both work
        // from the same page. The local string keeps the characters alive until OnUiEvent returns,
        // since the event is built from a bare pointer.
        const std::string copy = app->GetRankingPageUrl();
        bar->OnUiEvent(GameUiEvent{Wire(UiEvent::BarRankingPage), reinterpret_cast<const uint8_t*>(copy.c_str()),
                                   static_cast<uint32_t>(copy.size()), 0});
    }
}

void CGameNotify::OnMemberCharm(const NotifyPayload& p) {
    // Flags in word 0, members in words 1..4, restored points in words 9..12.
    if (!p.HasBytes(kMemberCharmBytes)) return;
    // With four-byte words, the points in words 9..12 take bytes 36..51. The board gets the same
    // event code as the bar, despite the Bar in its name.
    ToBar(Wire(UiEvent::BarMemberCharm), p);
    ToBoard(Wire(UiEvent::BarMemberCharm), p);
}

// Forwarded without a length check, so the board has to bound its own reads. The override below is
// empty: in this game the id still counts as handled, but no event is sent.
void CGameNotify::OnBoardHook(const NotifyPayload& p) { ToBoard(Wire(UiEvent::BoardHook), p); }

// This game's board keeps nothing of 211920: its hook does nothing.
void CKwzpNotify::OnBoardHook(const NotifyPayload&) {}

// CKwzpNotify overrides this handler and the next two to leave out the bar, so these bodies run
// for an object whose layer does not replace them.
void CGameNotify::OnLotteryStatus(const NotifyPayload& p) {
    ToBoard(Wire(UiEvent::LotteryStatus), p);
    ToBar(Wire(UiEvent::LotteryStatus), p);
}

void CGameNotify::OnLotteryUpdate(const NotifyPayload& p) {
    ToBoard(Wire(UiEvent::LotteryUpdate), p);
    ToBar(Wire(UiEvent::LotteryUpdate), p);
}

void CGameNotify::OnLotteryWin(const NotifyPayload& p) {
    ToBoard(Wire(UiEvent::LotteryWin), p);
    ToBar(Wire(UiEvent::LotteryWin), p);
}

// CKwzpNotify does not replace this one, so in this game too a broadcast goes to the bar as well
// as the board. The length check stands before both calls, and a short broadcast reaches neither.
void CGameNotify::OnLotteryBroadcast(const NotifyPayload& p) {
    // The bar reads word 4 and the two texts.
    if (!p.HasBytes(kLotteryBroadcastBytes)) return;
    ToBoard(Wire(UiEvent::LotteryBroadcast), p);
    ToBar(Wire(UiEvent::LotteryBroadcast), p);
}

// This game's board keeps the lottery counters; the bar shows nothing of them.
void CKwzpNotify::OnLotteryStatus(const NotifyPayload& p) { ToBoard(Wire(UiEvent::LotteryStatus), p); }
// Reached through the frame layer's table, whose row makes the virtual call; among the lottery
// ids, this layer's own table lists LotteryState alone.
void CKwzpNotify::OnLotteryUpdate(const NotifyPayload& p) { ToBoard(Wire(UiEvent::LotteryUpdate), p); }
// Calling the CGameNotify version from here would bring the bar back in, as that body sends to
// both.
void CKwzpNotify::OnLotteryWin(const NotifyPayload& p) { ToBoard(Wire(UiEvent::LotteryWin), p); }
