// Table, seat and exit notifications: calls and exit requests, players and lookers-on coming and
// going, the table's information, the players' records, the reasons a table ends and the look-on
// requests.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/core/app_settings.h"
#include "app/core/game_app.h"
#include "app/core/ui_events.h"
#include "app/requests/game_connection.h"
#include "app/notifications/game_notify.h"
#include "app/core/kwzp_app.h"
#include "engine/widgets/rich_text_markup.h"
#include "app/core/hall_link.h"
#include "platform/ipc.h"

namespace {

// Handles what happens around a table: who sits down, leaves or watches, what the table holds, and
// why it ends. Messages are checked against their length, and often against the stored records,
// before anything changes. The view is told of a leaver while the old record is still filled, and
// of a newcomer once the new record is complete. Where CKwzpNotify or CMahjongNotify overrides a
// handler, it either calls the CGameNotify one first or adds a step of its own. The handlers for a
// table's end only build a notice.
constexpr int32_t kRoomTypeSeatsDuringGame = 0x1000;
constexpr size_t kRecordEntriesAt = sizeof(NtfPlayerRecordsHead);
constexpr size_t kRecordEntryBytes = sizeof(NtfPlayerRecordEntry);
// The least a player's entry must hold. ReadPrefix fills whatever lies beyond the payload with
// zeros.
constexpr size_t kPlayerBriefUsedBytes = 120;

// Seat changes are applied between rounds, or at any time in rooms that allow it.
bool SeatsMayChange(CGameApp& app) { return !app.IsGameStarted() || (app.GetRoomType() & kRoomTypeSeatsDuringGame); }

}  // namespace

// ---- calls and exit requests ---------------------------------------------------------------------

void CGameNotify::OnCall(const NotifyPayload& p) {
    CGameApp* app = App();
    NtfCall call;
    if (!app || !p.Read(call)) return;
    const int caller = call.callerId;
    const int called = call.calledId;
    // Both names are escaped, because they are put into a line that is read as markup.
    ChatLine(FormatMarkup(" %s呼叫 <c=%d>%s\n", EscapeName(app->GetDisplayName(caller)), 32768,
                          EscapeName(app->GetDisplayName(called))));
    // All who get the message see the line, but only the called user hears the sound.
    if (called == app->GetUserId())
        if (MainViewServices* view = View()) view->PlaySound("SndAhoo");
}

void CGameNotify::OnAskExit(const NotifyPayload& p) {
    if (MainViewServices* view = View()) view->ShowExitRequest(p.Data(), p.Length());
}

void CGameNotify::OnAnswerExit(const NotifyPayload& p) {
    CGameApp* app = App();
    NtfExitAnswer answer;
    if (!app || !p.Read(answer)) return;
    const bool agreed = answer.agreed != 0;
    // The order is answerer, verdict, asker: the line says who agreed to or refused whose request.
    ChatLine(FormatMarkup(" <c=%d>%s%s%s的退出请求 \r\n", 2906200, EscapeName(app->GetUserName(answer.answererId)),
                          agreed ? Markup("答应") : Markup("拒绝"), EscapeName(app->GetUserName(answer.askerId))));
    // A refusal: closing the window no longer waits for answers.
    if (!agreed)
        if (CKwzpGameData* data = GameData()) data->ClearExitRequestTick();
    // The main view carries out the user's request once everyone agreed.
    if (MainViewServices* view = View()) view->OnExitAnswered(answer.answererId, answer.askerId, agreed);
}

// ---- players and lookers-on ----------------------------------------------------------------------

void CGameNotify::OnPlayerEntered(const NotifyPayload& p) {
    CGameApp* app = App();
    // Also requires that seats may change now; otherwise the message is dropped and not kept for
    // later.
    if (!app || !p.HasBytes(kPlayerBriefUsedBytes) || !SeatsMayChange(*app)) return;
    GamePlayerBrief brief;
    p.ReadPrefix(brief);
    const int userId = brief.userId;
    if (userId <= 0) return;
    const int chair = brief.chair;
    // Must come before SeatRecord, whose result is used below without a null test.
    if (!app->IsTableChair(chair)) return;
    GameUserRecord* seat = app->SeatRecord(chair);
    // A user seated elsewhere moves: the old seat is left first.
    int seatCount = std::max(app->Table().seatCount, 0);
    for (int other = 0; other < kSeatCount; ++other) {
        GameUserRecord* old = app->SeatRecord(other);
        if (other == chair || old->userId != userId) continue;
        // The view is told first because the record it receives is emptied right after.
        if (MainViewServices* view = View()) view->OnPlayerLeft(*old);
        *old = GameUserRecord{};
        --seatCount;
    }
    // A free chair adds one. With 3 seated, a move from chair 2 to a free chair 0 gives 3 - 1 + 1
    // = 3. A repeated entry at the same chair leaves 3, as does a newcomer who replaces another
    // user.
    if (!app->IsChairOccupied(chair)) ++seatCount;
    // Keeps the count between 0 and the number of chairs at this table, even if the stored count
    // was off.
    app->Table().seatCount = std::clamp(seatCount, 0, app->TableChairs());
    *seat = GameUserRecord{};
    // Unpacked into an emptied record, so nothing of the chair's former user remains.
    app->UnpackPlayerBrief(*seat, brief);
    if (MainViewServices* view = View()) view->OnPlayerEntered(*seat);
}

void CGameNotify::OnPlayerLeft(const NotifyPayload& p) {
    CGameApp* app = App();
    NtfPlayerLeft left;
    if (!app || !p.Read(left) || !SeatsMayChange(*app)) return;
    const int userId = left.userId;
    const int chair = left.chair;
    GameUserRecord* user = app->FindUser(userId);
    // User, table and chair must all match the stored record, and the user must not be a
    // looker-on. A late message about a user who has since moved to another chair therefore clears
    // nothing.
    if (!user || !ValidSeat(chair) || user->table != left.table || user->chair != chair || user->lookOn != 0) return;
    // Built now, because the record that the name comes from is emptied further down.
    const Markup name = EscapeName(app->GetDisplayNameAtChair(chair));
    // For a looker-on, the own chair is the one being watched, so this player's leaving ends the
    // watching. For a player it is the own exit, which is announced only if the others agreed.
    if (chair == app->GetMyChair()) {
        if (app->IsLookOn())
            Notice(FormatMarkup("%s 已经离开，旁观结束。", name), 10, 48, "ovf抱歉");
        else if (left.agreed != 0)
            Notice("其他玩家同意您退出游戏！", 10, 48, "ovf胜利");
    }
    // Both this record and the one from FindUser are emptied below, whether or not they are the
    // same. The view must be called before that.
    GameUserRecord* seat = app->SeatRecord(chair);
    if (app->IsChairOccupied(chair))
        if (MainViewServices* view = View()) view->OnPlayerLeft(*seat);
    *seat = GameUserRecord{};
    // Stops at 0, so a leaver who was not counted cannot make the count negative.
    app->Table().seatCount = std::max(app->Table().seatCount - 1, 0);
    *user = GameUserRecord{};
}

void CGameNotify::OnLookerLeft(const NotifyPayload& p) {
    CGameApp* app = App();
    NtfOneWord gone;
    // An id of 0 is refused before the slots are searched.
    if (!app || !p.Read(gone) || gone.value == 0) return;
    // Only a looker-on's record: a seated player with the same id stays.
    for (int slot = 0; slot < kLookOnSlots; ++slot) {
        GameUserRecord* looker = app->LookOnRecord(slot);
        if (!looker || looker->userId != gone.value) continue;
        // The view gets the looker-on's record before it is emptied.
        if (MainViewServices* view = View()) view->OnLookerLeft(*looker);
        *looker = GameUserRecord{};
        // Ends after the first match, so one message clears at most one slot.
        return;
    }
}

void CGameNotify::OnPlayerQuit(const NotifyPayload&) {
    CGameApp* app = App();
    if (!app) return;
    // The frame may be missing; the wait text and the disconnection below do not depend on it.
    if (GameFrameServices* frame = Frame()) frame->ClearPlayerLeftClose();
    app->ShowWaitText("", 0);
    app->DisconnectServer();
}

void CKwzpNotify::OnPlayerQuit(const NotifyPayload& p) {
    // Runs before the payload is read, so the connection is dropped even when the message is too
    // short for a notice.
    CGameNotify::OnPlayerQuit(p);
    CGameApp* app = App();
    NtfPlayerQuit quit{};
    // The 12-byte head is enough for an ordinary exit.
    if (!app || !p.Read(quit.head)) return;
    const bool forced = quit.head.forced != 0;
    // A forced exit also needs the changes, 28 bytes in all. Without them no notice appears and
    // the window is not raised.
    if (forced && !p.Read(quit)) return;
    if (GameFrameServices* frame = Frame()) frame->BringToFront();
    const Markup name = EscapeName(app->GetDisplayNameAtChair(quit.head.chair));
    // The changes are shown with their sign turned: a silverChange of -500 reads as 500 deducted.
    // The step through 64 bits keeps the negation of the lowest 32-bit value from overflowing.
    if (forced)
        Notice(FormatMarkup("%s 已经强行退出，游戏结束。(扣除%d两,%d分)", name,
                            static_cast<int>(-static_cast<int64_t>(quit.silverChange)),
                            static_cast<int>(-static_cast<int64_t>(quit.scoreChange))),
               10, 48, "ovf抱歉");
    else
        Notice(FormatMarkup("%s 已经离开，游戏结束。", name), 10, 48, "ovf抱歉");
}

void CGameNotify::OnHallForward(const NotifyPayload& p) {
    CGameApp* app = App();
    NtfOneWord forward;
    // Nothing is posted without a frame, a value to forward and a running hall.
    if (!app || !Frame() || !p.Read(forward) || !app->IsHallAlive()) return;
    // The hall knows the game window by the id published for it.
    plat::PostToRemote(app->GetHallWnd(), WM_HALL_FORWARD, app->GetGameRemoteWindow(), forward.value);
}

// ---- table information ---------------------------------------------------------------------------

void CGameNotify::OnTableInfo(const NotifyPayload& p) {
    CGameApp* app = App();
    if (!app || !app->ApplyTableInfo(p.Data(), p.Length())) return;
    // The view learns of the table before the tail is handled, since the tail may start a round.
    if (MainViewServices* view = View()) view->OnRandomTableAssigned();
    NtfTableInfoHead head{};
    p.Read(head);  // ApplyTableInfo took the whole head
    const int32_t count = head.playerCount;
    if (count < 0 || count > kSeatCount) return;  // no telling where the players end
    // The players follow the head without gaps, so with 2 players the tail starts two
    // GamePlayerBrief sizes after the head.
    const size_t tail = kTableInfoBriefsAt + static_cast<size_t>(count) * sizeof(GamePlayerBrief);
    // Equality means that the payload ends with the last player. The test also keeps the
    // subtraction below from wrapping.
    if (tail >= p.Length()) return;  // no round block after the players
    // The tail is a window on the same bytes, not a copy, so it must not outlive this call.
    OnTableInfoTail(NotifyPayload(p.Data() + tail, p.Length() - static_cast<uint32_t>(tail)));
}

// Takes no interest in the bytes after the players; CKwzpNotify reads them as a round block.
void CGameNotify::OnTableInfoTail(const NotifyPayload&) {}

// OnRoundInfo accepts only the exact length of a round block, so a tail of any other size has no
// effect.
void CKwzpNotify::OnTableInfoTail(const NotifyPayload& p) { OnRoundInfo(p); }

void CGameNotify::OnTablePlayers(const NotifyPayload& p) {
    CGameApp* app = App();
    if (!app) return;
    // The players of the user's table, on entry and whenever they change: the screens decide
    // whether the table is a new one.
    if (!app->ApplyTablePlayers(p.Data(), p.Length())) return;
    if (MainViewServices* view = View()) view->OnTableChanged();
}

void CKwzpNotify::OnTablePlayers(const NotifyPayload& p) {
    CGameApp* app = App();
    // Stops during a game, before the base handler, so the players of a running round are not
    // replaced.
    if (!app || app->IsGameStarted()) return;
    CGameNotify::OnTablePlayers(p);
    // The board gets the payload after the base handler has run, whatever that handler decided.
    if (GameBoardServices* board = Board()) board->OnTablePlayers(p.Data(), p.Length());
}

void CGameNotify::OnPlayerRecords(const NotifyPayload& p) {
    CGameApp* app = App();
    NtfPlayerRecordsHead head{};
    // Only the count has to be there. A shorter head is filled with zeros and leads to no entries.
    if (!app || !p.HasWords(1)) return;
    p.ReadPrefix(head);
    // The length is unsigned, so it is compared before the subtraction, which would otherwise
    // wrap. A payload of 124 bytes holds (124 - 20) / 52 = 2 entries, and a count of 5 is cut to
    // 2.
    const int64_t fit = p.Length() >= kRecordEntriesAt ? (p.Length() - kRecordEntriesAt) / kRecordEntryBytes : 0;
    const int64_t count = std::clamp<int64_t>(head.count, 0, fit);
    for (int64_t i = 0; i < count; ++i) {
        NtfPlayerRecordEntry entry;
        // Entry 0 starts at byte 20 and entry 1 at byte 72.
        if (!p.Read(entry, kRecordEntriesAt + static_cast<size_t>(i) * kRecordEntryBytes)) break;
        GameUserRecord* user = app->FindUser(entry.userId);
        // An unknown user is skipped, and the entries after it are still applied.
        if (!user) continue;
        user->score = entry.score;
        user->silver = entry.silver;
        user->level = entry.level;
        // The name is read within its 32-byte field and then copied with the size of the user's
        // own field as the limit.
        const std::string level = FieldText(entry.levelName, sizeof entry.levelName);
        CopyFieldText(user->levelName, sizeof user->levelName, level.c_str());
    }
}

void CMahjongNotify::OnPlayerRecords(const NotifyPayload& p) { CGameNotify::OnPlayerRecords(p); }

void CGameNotify::OnSeatScore(const NotifyPayload& p) {
    // The application reads the payload itself. No screen is told from here, as with the silver
    // and the names below.
    if (CGameApp* app = App()) app->ApplySeatScore(p.Data(), p.Length());
}

void CGameNotify::OnSeatSilver(const NotifyPayload& p) {
    if (CGameApp* app = App()) app->ApplySeatSilver(p.Data(), p.Length());
}

void CGameNotify::OnSeatNames(const NotifyPayload& p) {
    if (CGameApp* app = App()) app->ApplySeatNames(p.Data(), p.Length());
}

void CGameNotify::OnUserCharacter(const NotifyPayload& p) {
    CGameApp* app = App();
    // The board and the bar hear of the change only if the application accepted it.
    if (!app || !app->SetUserCharacter(p.Data(), p.Length())) return;
    ToBoard(Wire(UiEvent::UserCharacterChanged), p);
    ToBar(Wire(UiEvent::UserCharacterChanged), p);
}

void CGameNotify::OnUserMember(const NotifyPayload& p) {
    CGameApp* app = App();
    if (!app || !app->SetUserMember(p.Data(), p.Length())) return;
    ToBoard(Wire(UiEvent::UserMemberChanged), p);
    ToBar(Wire(UiEvent::UserMemberChanged), p);
}

// ---- the table ends ------------------------------------------------------------------------------

void CGameNotify::OnGameEndNoSilver(const NotifyPayload& p) {
    CGameApp* app = App();
    NtfGameEndUser end;
    if (!app || !p.Read(end)) return;
    // The name is looked up from the id at the time of the notice; the payload carries only the
    // id.
    Notice(FormatMarkup("%s的银子不够了，这一桌游戏结束。", EscapeName(app->GetUserName(end.userId))), 5, 1, nullptr);
}

void CGameNotify::OnGameEndUnseated(const NotifyPayload&) { Notice("有玩家未入座，游戏结束。", 5, 1, nullptr); }

void CGameNotify::OnGameEndNoScore(const NotifyPayload& p) {
    CGameApp* app = App();
    NtfGameEndUser end;
    if (!app || !p.Read(end)) return;
    Notice(FormatMarkup("%s的积分不够了，这一桌游戏结束。", EscapeName(app->GetUserName(end.userId))), 5, 1, nullptr);
}

void CGameNotify::OnGameEndScoreOver(const NotifyPayload& p) {
    CGameApp* app = App();
    NtfGameEndUser end;
    if (!app || !p.Read(end)) return;
    Notice(FormatMarkup("%s的积分超出限制，这一桌游戏结束。", EscapeName(app->GetUserName(end.userId))), 5, 1, nullptr);
}

void CGameNotify::OnGameEndPlayerRounds(const NotifyPayload& p) {
    CGameApp* app = App();
    NtfGameEndPlayerRounds end;
    if (!app || !p.Read(end)) return;
    Notice(
        FormatMarkup("%s的总局数超出限制(%d局)，这一桌游戏结束。", EscapeName(app->GetUserName(end.userId)), end.limit),
        30, 1, nullptr);
}

void CGameNotify::OnGameEndTableRounds(const NotifyPayload& p) {
    NtfThirdWord limit;
    // The limit is the third word, so the payload must hold at least 12 bytes.
    if (!p.Read(limit)) return;
    Notice(FormatMarkup("这一桌的局数超出限制(%d局)，游戏结束。", limit.value), 30, 1, nullptr);
}

void CGameNotify::OnGameEndOpenHours(const NotifyPayload& p) {
    NtfOpenHours hours;
    // Twelve bytes are enough to reach the count; the periods are checked separately once it is
    // known.
    if (!p.HasBytes(offsetof(NtfOpenHours, unused3))) return;
    p.ReadPrefix(hours);
    // At most 8 periods, the size of both arrays, so the loop below stays inside them.
    const int count = std::clamp<int32_t>(hours.count, 0, kOpenHourPeriodsMax);
    // The ends start at byte 60, behind the full array of starts, so checking the last end covers
    // the starts too. Three periods need 60 + 12 = 72 bytes.
    if (count > 0 && !p.HasBytes(offsetof(NtfOpenHours, end) + 4 * static_cast<size_t>(count))) return;
    Markup text = "已超出限定时间，不能继续游戏。";
    // Without periods the notice is the first sentence alone.
    if (count > 0) {
        text += "下列时间段开放：\r\n\r\n";
        for (int i = 0; i < count; ++i) {
            const int start = hours.start[i];
            const int end = hours.end[i];
            // Splits "hhmm" into hours and minutes: 905 gives 9 and 5, and the two-digit minutes
            // show it as 9点05分.
            text += FormatMarkup("%d点%02d分 ~ %d点%02d分\r\n", start / 100, start % 100, end / 100, end % 100);
        }
    }
    Notice(text, 60, 1, nullptr);
}

void CGameNotify::OnGameEndText(const NotifyPayload& p) {
    // A payload that ends exactly where the text would start passes and gives an empty notice.
    if (!p.HasBytes(kGameEndTextAt)) return;
    Notice(EscapeRichText(p.Text(kGameEndTextAt)), 60, 1, nullptr);
}

void CGameNotify::OnResultBox(const NotifyPayload& p) {
    CGameApp* app = App();
    if (!app) return;
    // Comes before the length check, so the connection is closed even when there is no text to
    // show.
    if (CGameConnection* connection = app->GetConnection()) connection->Disconnect();
    if (!p.HasBytes(kResultBoxTextAt)) return;
    const std::string text = p.Text(kResultBoxTextAt);
    // The first bar splits the text: "A|B" gives A and B. Without a bar the first part is empty
    // and the whole text is the second. Later bars stay in the second part.
    const size_t bar = text.find('|');
    const std::string first = bar == std::string::npos ? std::string() : text.substr(0, bar);
    const std::string second = bar == std::string::npos ? text : text.substr(bar + 1);
    if (MainViewServices* view = View()) view->ShowResultBox(first, second, 1, 60, 1, 0, "查看成绩", "退出");
}

void CGameNotify::OnIdleRounds(const NotifyPayload& p) {
    CGameApp* app = App();
    NtfIdleRounds idle;
    if (!app || !p.Read(idle)) return;
    // Only the idle player is warned: the id and the chair must both be the user's own, and a
    // looker-on never sees it.
    if (app->IsLookOn() || idle.userId != app->GetUserId() || idle.chair != app->GetMyChair()) return;
    Notice(FormatMarkup("您已经连续%d局未参与本桌游戏了，请您换张桌子！", idle.rounds), 5, 1, nullptr);
}

// ---- look-on requests ----------------------------------------------------------------------------

void CMahjongNotify::OnAskLookOn(const NotifyPayload& p) {
    CGameApp* app = App();
    NtfOneWord asker;
    if (!app || !p.Read(asker)) return;
    // The reject setting is asked only of a CMahjongApp; with another kind of application the
    // request goes on to the next check.
    if (auto* mahjong = dynamic_cast<CMahjongApp*>(app))
        if (mahjong->GetRejectKanPaiAsk()) return;
    // A mark on the asker drops the request. Neither check sends an answer from here.
    if (app->GetUserLookOnMark(asker.value)) return;
    // Only the asker's id is read here; the board gets the whole payload.
    if (GameBoardServices* board = Board()) board->OnAskLookOn(p.Data(), p.Length());
}

void CMahjongNotify::OnAnswerLookOn(const NotifyPayload& p) {
    if (GameBoardServices* board = Board()) board->OnAnswerLookOn(p.Data(), p.Length());
}
