// Match notifications: the table arrangement of each knock-out round, the ranking, the start and
// the end of the match, the player's result, sign-up and withdrawal answers and progress notices.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "app/core/game_app.h"
#include "app/core/ui_events.h"
#include "app/notifications/game_notify.h"
#include "platform/markup_text.h"

namespace {

// Turns match notifications into changes of the application's match data and into calls on the
// main view, the game board, the system bar and the chat. App, View, Board and Bar may each give
// null, and the handlers skip whatever is absent. The match state, the table and the ranking are
// written before a screen is told, so a screen that looks them up finds the new values. Most of
// the screen calls pass the raw payload on.
constexpr size_t kRankingHeadBytes = offsetof(GameMatchRanking, entries);
constexpr size_t kRankingEntryBytes = sizeof(GameRankingEntry);

}  // namespace

void CGameNotify::OnMatchRound(const NotifyPayload& p) {
    CGameApp* app = App();
    // A refused table ends the handler here: no round is shown and the game is not marked as
    // started.
    if (!app || !app->ApplyMatchTable(p.Data(), p.Length())) return;
    if (MainViewServices* view = View()) view->ShowEliminationRound();
    // Runs with or without a view. The started flag also makes SeatsMayChange hold back seat
    // changes, except in rooms that allow them during a game.
    app->SetGameStarted();
}

void CGameNotify::OnMatchRanking(const NotifyPayload& p) {
    CGameApp* app = App();
    if (!app || !p.HasBytes(kRankingHeadBytes)) return;
    // The count is capped at the list's 100 entries and at the entries the payload holds.
    const int64_t fit = (p.Length() - kRankingHeadBytes) / kRankingEntryBytes;
    GameMatchRanking& ranking = app->MatchRanking();
    // Only the head is copied here. The entries wait until the count is known to fit.
    std::memcpy(&ranking, p.Data(), kRankingHeadBytes);
    // The smallest limit wins: with room for 3 entries in the payload, a count of 5 becomes 3, and
    // a count of -1 becomes 0.
    const int count = static_cast<int>(std::clamp<int64_t>(ranking.count, 0, std::min<int64_t>(fit, kRankingSlots)));
    // The head copy brought in the payload's own count, so the capped one must replace it before
    // anything walks the list.
    ranking.count = count;
    if (count > 0) std::memcpy(ranking.entries, p.Data() + kRankingHeadBytes, count * kRankingEntryBytes);
    for (int i = 0; i < count; ++i) {
        const GameRankingEntry& entry = ranking.entries[i];
        GameMatchPlayerRecord* player = app->FindMatchPlayer(entry.userId);
        // A ranked user without a match record stays in the list; only the copy into the record is
        // skipped.
        if (!player) continue;
        player->score = entry.score;
        player->silver = entry.silver;
        player->rankValue = entry.value;
    }
    // An empty list is not sorted, but the match list is still refreshed.
    if (count == 0)
        app->OnRankingSorted();
    else
        app->SortMatchRanking();
}

void CGameNotify::OnMatchBegin(const NotifyPayload& p) {
    CGameApp* app = App();
    if (!app) return;
    app->MatchState().state = kMatchStateStarted;
    if (MainViewServices* view = View()) view->ShowMatchBegin(p.Data(), p.Length());
}

void CGameNotify::OnMatchEnd(const NotifyPayload& p) {
    CGameApp* app = App();
    if (!app) return;
    app->MatchState().state = kMatchStateFinished;
    // The clock event goes out before the view gets the end of the match. It carries no data.
    if (SystemBarServices* bar = Bar()) bar->OnUiEvent(GameUiEvent{Wire(UiEvent::BarMatchClockStop), nullptr, 0, 0});
    if (MainViewServices* view = View()) view->PostMatchEnd(p.Data(), p.Length());
}

void CGameNotify::OnMatchResult(const NotifyPayload& p) {
    if (MainViewServices* view = View()) view->PostMatchResult(p.Data(), p.Length());
}

void CGameNotify::OnMatchCancel(const NotifyPayload&) {
    if (MainViewServices* view = View()) view->ShowMatchBoard(MatchBoard::SystemCancel);
}

void CGameNotify::OnSignUpOk(const NotifyPayload&) {
    if (MainViewServices* view = View()) view->ShowSignUpSucceeded();
}

void CGameNotify::OnQuitMatchOk(const NotifyPayload&) {
    if (MainViewServices* view = View()) view->ShowWithdrawn();
}

void CGameNotify::OnSignUpFailed(const NotifyPayload& p) {
    // A payload that ends before the text gives an empty reason, which selects the fixed retry
    // message below.
    const std::string reason = p.Text(kMatchReasonTextAt);
    // The fixed message is markup already; the received reason is escaped so that its characters
    // show as plain text.
    SystemBoard(reason.empty() ? Markup("报名失败,请重试!") : EscapeRichText(reason));
}

void CGameNotify::OnQuitMatchFailed(const NotifyPayload& p) {
    const std::string reason = p.Text(kMatchReasonTextAt);
    SystemBoard(reason.empty() ? Markup("退赛失败,请重试!") : EscapeRichText(reason));
}

void CGameNotify::OnMatchOutFull(const NotifyPayload& p) {
    NtfThirdWord advancing;
    // The number is the third word, so a payload under 12 bytes prints nothing.
    if (!p.Read(advancing)) return;
    ChatLine(FormatMarkup(" <z=lm系统通知><c=255,s=240> 出局人数已满，本局结束后将等待其他桌结束确定前%d名晋级者。\r\n",
                          advancing.value));
}

void CGameNotify::OnMatchTablesLeft(const NotifyPayload& p) {
    if (MainViewServices* view = View()) view->ShowTablesLeft(p.Data(), p.Length());
}

void CGameNotify::OnGameTimeout() { ChatLine(" <z=lm系统通知>#r 游戏超时，本局结束!\r\n"); }

void CGameNotify::OnMatchPlayers(const NotifyPayload& p) {
    if (MainViewServices* view = View()) view->RefreshPlayerPanels(p.Data(), p.Length());
}

void CGameNotify::OnMatchSignUpCount(const NotifyPayload& p) {
    NtfThirdWord signedUp;
    if (!p.Read(signedUp)) return;
    // The count goes as the event's number, not as a pointer.
    const GameUiEvent event{Wire(UiEvent::BarSignupCount), nullptr, 0, signedUp.value};
    // Board and bar get the same event, and either may be missing without keeping it from the
    // other.
    if (GameBoardServices* board = Board()) board->OnUiEvent(event);
    if (SystemBarServices* bar = Bar()) bar->OnUiEvent(event);
}

// There is no fallback text here: a payload without a notice gives the board an empty string.
void CGameNotify::OnMatchNotice(const NotifyPayload& p) { SystemBoard(EscapeRichText(p.Text(kMatchNoticeTextAt))); }
