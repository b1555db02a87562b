// Table, seat and exit notifications: calls and exit requests, players and lookers-on coming and
// going, the table's information, the players' records, the reasons a table ends and the look-on
// requests.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/core/app_settings.h"
#include "app/core/game_app.h"
#include "app/requests/game_connection.h"
#include "app/notifications/game_notify.h"
#include "app/core/kwzp_app.h"
#include "engine/widgets/rich_text_markup.h"
#include "app/core/hall_link.h"
#include "platform/ipc.h"

namespace {

constexpr int32_t kRoomTypeSeatsDuringGame = 0x1000;
constexpr size_t kRecordEntriesAt = 20;
constexpr size_t kRecordEntryBytes = 52;
constexpr size_t kPlayerBriefUsedBytes = 120;

bool ValidSeat(int32_t chair) { return chair >= 0 && chair < kSeatCount; }

// Seat changes are applied between rounds, or at any time in rooms that allow it.
bool SeatsMayChange(CGameApp& app) { return !app.IsGameStarted() || (app.GetRoomType() & kRoomTypeSeatsDuringGame); }

} // namespace

// ---- calls and exit requests ---------------------------------------------------------------------

void CGameNotify::OnCall(const NotifyPayload& p)
{
    CGameApp* app = App();
    if (!app || !p.HasWords(5)) return;
    const int caller = p.Word(0);
    const int called = p.Word(4);
    ChatLine(FormatText(" %s呼叫 <c=%d>%s\n", EscapeRichText(app->GetDisplayName(caller)).c_str(), 32768,
                    EscapeRichText(app->GetDisplayName(called)).c_str()));
    if (called == app->GetUserId())
        if (MainViewServices* view = View()) view->PlaySound("SndAhoo");
}

void CGameNotify::OnAskExit(const NotifyPayload& p)
{
    if (MainViewServices* view = View()) view->ShowExitRequest(p.Data(), p.Length());
}

void CGameNotify::OnAnswerExit(const NotifyPayload& p)
{
    CGameApp* app = App();
    if (!app || !p.HasWords(6)) return;
    const bool agreed = p.Word(5) != 0;
    ChatLine(FormatText(" <c=%d>%s%s%s的退出请求 \r\n", 2906200, EscapeRichText(app->GetUserName(p.Word(0))).c_str(),
                    agreed ? "答应" : "拒绝", EscapeRichText(app->GetUserName(p.Word(4))).c_str()));
    // A refusal: closing the window no longer waits for answers.
    if (!agreed)
        if (CKwzpGameData* data = GameData()) data->ClearExitRequestTick();
}

// ---- players and lookers-on ----------------------------------------------------------------------

void CGameNotify::OnNtf211011(const NotifyPayload& p)
{
    CGameApp* app = App();
    if (!app || !p.HasBytes(kPlayerBriefUsedBytes) || !SeatsMayChange(*app)) return;
    const int userId = p.Word(0);
    if (userId <= 0) return;
    const int chair = p.Word(4);
    if (!app->IsTableChair(chair)) return;
    GameUserRecord* seat = app->SeatRecord(chair);
    // A user seated elsewhere moves: the old seat is left first.
    int seatCount = std::max(app->Table().seatCount, 0);
    for (int other = 0; other < kSeatCount; ++other) {
        GameUserRecord* old = app->SeatRecord(other);
        if (other == chair || old->userId != userId) continue;
        if (MainViewServices* view = View()) view->OnPlayerLeft(*old);
        *old = GameUserRecord{};
        --seatCount;
    }
    if (!app->IsChairOccupied(chair)) ++seatCount;
    app->Table().seatCount = std::clamp(seatCount, 0, app->TableChairs());
    GamePlayerBrief brief{};
    std::memcpy(&brief, p.Data(), std::min<size_t>(p.Length(), sizeof brief));
    *seat = GameUserRecord{};
    app->UnpackPlayerBrief(*seat, brief);
    if (MainViewServices* view = View()) view->OnPlayerEntered(*seat);
}

void CGameNotify::OnPlayerLeft(const NotifyPayload& p)
{
    CGameApp* app = App();
    if (!app || !p.HasWords(9) || !SeatsMayChange(*app)) return;
    const int userId = p.Word(0);
    const int chair = p.Word(1);
    GameUserRecord* user = app->FindUser(userId);
    if (!user || !ValidSeat(chair) || user->table != p.Word(7) || user->chair != chair || user->lookOn != 0) return;
    const std::string name = app->GetDisplayNameAtChair(chair);
    if (chair == app->GetMyChair()) {
        if (app->IsLookOn())
            Notice(FormatText("%s 已经离开，旁观结束。", name.c_str()), 10, 48, "ovf抱歉");
        else if (p.Word(8) != 0)
            Notice("其他玩家同意您退出游戏！", 10, 48, "ovf胜利");
    }
    GameUserRecord* seat = app->SeatRecord(chair);
    if (app->IsChairOccupied(chair))
        if (MainViewServices* view = View()) view->OnPlayerLeft(*seat);
    *seat = GameUserRecord{};
    app->Table().seatCount = std::max(app->Table().seatCount - 1, 0);
    *user = GameUserRecord{};
}

void CGameNotify::OnNtf211020(const NotifyPayload& p)
{
    CGameApp* app = App();
    if (!app || !p.HasWords(1) || p.Word(0) == 0) return;
    // Only a looker-on's record: a seated player with the same id stays.
    for (int slot = 0; slot < kLookOnSlots; ++slot) {
        GameUserRecord* looker = app->LookOnRecord(slot);
        if (!looker || looker->userId != p.Word(0)) continue;
        if (MainViewServices* view = View()) view->OnLookerLeft(*looker);
        *looker = GameUserRecord{};
        return;
    }
}

void CGameNotify::OnPlayerQuit(const NotifyPayload&)
{
    CGameApp* app = App();
    if (!app) return;
    if (GameFrameServices* frame = Frame()) frame->ClearPlayerLeftClose();
    app->ShowWaitText("", 0);
    app->DisconnectServer();
}

void CKwzpNotify::OnPlayerQuit(const NotifyPayload& p)
{
    CGameNotify::OnPlayerQuit(p);
    CGameApp* app = App();
    if (!app || !p.HasWords(3)) return;
    const bool forced = p.Word(2) != 0;
    if (forced && !p.HasWords(7)) return;
    if (GameFrameServices* frame = Frame()) frame->BringToFront();
    const std::string name = app->GetDisplayNameAtChair(p.Word(1));
    if (forced)
        Notice(FormatText("%s 已经强行退出，游戏结束。(扣除%d两,%d分)", name.c_str(),
                      static_cast<int>(-static_cast<int64_t>(p.Word(6))), static_cast<int>(-static_cast<int64_t>(p.Word(5)))),
               10, 48, "ovf抱歉");
    else
        Notice(FormatText("%s 已经离开，游戏结束。", name.c_str()), 10, 48, "ovf抱歉");
}

void CGameNotify::OnNtf211025(const NotifyPayload& p)
{
    CGameApp* app = App();
    if (!app || !Frame() || !p.HasWords(1) || !app->IsHallAlive()) return;
    // The hall knows the game window by the id published for it.
    plat::PostToRemote(app->GetHallWnd(), WM_HALL_FORWARD, app->GetGameRemoteWindow(), p.Word(0));
}

// ---- table information ---------------------------------------------------------------------------

void CGameNotify::OnTableInfo(const NotifyPayload& p)
{
    CGameApp* app = App();
    if (!app || !app->ApplyTableInfo(p.Data(), p.Length())) return;
    if (MainViewServices* view = View()) view->OnRandomTableAssigned();
    const int32_t count = p.Word(2);
    if (count < 0 || count > kSeatCount) return;   // no telling where the players end
    const size_t tail = kTableInfoBriefsAt + static_cast<size_t>(count) * sizeof(GamePlayerBrief);
    if (tail >= p.Length()) return;   // no round block after the players
    OnTableInfoTail(NotifyPayload(p.Data() + tail, p.Length() - static_cast<uint32_t>(tail)));
}

void CGameNotify::OnTableInfoTail(const NotifyPayload&) {}

void CKwzpNotify::OnTableInfoTail(const NotifyPayload& p) { OnRoundInfo(p); }

void CGameNotify::OnNtf211700(const NotifyPayload& p)
{
    CGameApp* app = App();
    if (!app || !app->ApplyTablePlayers(p.Data(), p.Length())) return;
    if (MainViewServices* view = View()) view->OnTableChanged();
}

void CKwzpNotify::OnNtf211700(const NotifyPayload& p)
{
    CGameApp* app = App();
    if (!app || app->IsGameStarted()) return;
    CGameNotify::OnNtf211700(p);
    if (GameBoardServices* board = Board()) board->OnTablePlayers(p.Data(), p.Length());
}

void CGameNotify::OnPlayerRecords(const NotifyPayload& p)
{
    CGameApp* app = App();
    if (!app || !p.HasWords(1)) return;
    const int64_t fit = p.Length() >= kRecordEntriesAt ? (p.Length() - kRecordEntriesAt) / kRecordEntryBytes : 0;
    const int64_t count = std::clamp<int64_t>(p.Word(0), 0, fit);
    for (int64_t i = 0; i < count; ++i) {
        const size_t at = kRecordEntriesAt + static_cast<size_t>(i) * kRecordEntryBytes;
        GameUserRecord* user = app->FindUser(p.Word(at / 4));
        if (!user) continue;
        user->score = p.Word(at / 4 + 2);
        user->silver = p.Word(at / 4 + 3);
        user->level = p.Word(at / 4 + 4);
        const std::string level = FieldText(reinterpret_cast<const char*>(p.Data() + at + 20), 32);
        CopyFieldText(user->levelName, sizeof user->levelName, level.c_str());
    }
}

void CMahjongNotify::OnPlayerRecords(const NotifyPayload& p) { CGameNotify::OnPlayerRecords(p); }

void CGameNotify::OnNtf211510(const NotifyPayload& p)
{
    if (CGameApp* app = App()) app->ApplySeatScore(p.Data(), p.Length());
}

void CGameNotify::OnNtf211600(const NotifyPayload& p)
{
    if (CGameApp* app = App()) app->ApplySeatSilver(p.Data(), p.Length());
}

void CGameNotify::OnNtf211910(const NotifyPayload& p)
{
    if (CGameApp* app = App()) app->ApplySeatNames(p.Data(), p.Length());
}

void CGameNotify::OnNtf211430(const NotifyPayload& p)
{
    CGameApp* app = App();
    if (!app || !app->SetUserCharacter(p.Data(), p.Length())) return;
    ToBoard(UIE_USER_CHARACTER_CHANGED, p);
    ToBar(UIE_USER_CHARACTER_CHANGED, p);
}

void CGameNotify::OnNtf211440(const NotifyPayload& p)
{
    CGameApp* app = App();
    if (!app || !app->SetUserMember(p.Data(), p.Length())) return;
    ToBoard(UIE_USER_MEMBER_CHANGED, p);
    ToBar(UIE_USER_MEMBER_CHANGED, p);
}

// ---- the table ends ------------------------------------------------------------------------------

void CGameNotify::OnGameEndNoSilver(const NotifyPayload& p)
{
    CGameApp* app = App();
    if (!app || !p.HasWords(1)) return;
    Notice(FormatText("%s的银子不够了，这一桌游戏结束。", app->GetUserName(p.Word(0)).c_str()), 5, 1, nullptr);
}

void CGameNotify::OnGameEndUnseated(const NotifyPayload&) { Notice("有玩家未入座，游戏结束。", 5, 1, nullptr); }

void CGameNotify::OnGameEndNoScore(const NotifyPayload& p)
{
    CGameApp* app = App();
    if (!app || !p.HasWords(1)) return;
    Notice(FormatText("%s的积分不够了，这一桌游戏结束。", app->GetUserName(p.Word(0)).c_str()), 5, 1, nullptr);
}

void CGameNotify::OnGameEndScoreOver(const NotifyPayload& p)
{
    CGameApp* app = App();
    if (!app || !p.HasWords(1)) return;
    Notice(FormatText("%s的积分超出限制，这一桌游戏结束。", app->GetUserName(p.Word(0)).c_str()), 5, 1, nullptr);
}

void CGameNotify::OnGameEndPlayerRounds(const NotifyPayload& p)
{
    CGameApp* app = App();
    if (!app || !p.HasWords(4)) return;
    Notice(FormatText("%s的总局数超出限制(%d局)，这一桌游戏结束。", app->GetUserName(p.Word(0)).c_str(), p.Word(3)), 30,
           1, nullptr);
}

void CGameNotify::OnGameEndTableRounds(const NotifyPayload& p)
{
    if (!p.HasWords(3)) return;
    Notice(FormatText("这一桌的局数超出限制(%d局)，游戏结束。", p.Word(2)), 30, 1, nullptr);
}

void CGameNotify::OnGameEndOpenHours(const NotifyPayload& p)
{
    if (!p.HasWords(3)) return;
    const int count = std::clamp<int32_t>(p.Word(2), 0, kOpenHourPeriodsMax);
    if (count > 0 && !p.HasWords(15 + static_cast<size_t>(count))) return;
    std::string text = "已超出限定时间，不能继续游戏。";
    if (count > 0) {
        text += "下列时间段开放：\r\n\r\n";
        for (int i = 0; i < count; ++i) {
            const int start = p.Word(7 + static_cast<size_t>(i));
            const int end = p.Word(15 + static_cast<size_t>(i));
            text += FormatText("%d点%02d分 ~ %d点%02d分\r\n", start / 100, start % 100, end / 100, end % 100);
        }
    }
    Notice(text, 60, 1, nullptr);
}

void CGameNotify::OnGameEndText(const NotifyPayload& p)
{
    if (!p.HasBytes(8)) return;
    Notice(p.Text(8), 60, 1, nullptr);
}

void CGameNotify::OnResultBox(const NotifyPayload& p)
{
    CGameApp* app = App();
    if (!app) return;
    if (CGameConnection* connection = app->GetConnection()) connection->Disconnect();
    if (!p.HasBytes(32)) return;
    const std::string text = p.Text(32);
    const size_t bar = text.find('|');
    const std::string first = bar == std::string::npos ? std::string() : text.substr(0, bar);
    const std::string second = bar == std::string::npos ? text : text.substr(bar + 1);
    if (MainViewServices* view = View()) view->ShowResultBox(first, second, 1, 60, 1, 0, "查看成绩", "退出");
}

void CGameNotify::OnIdleRounds(const NotifyPayload& p)
{
    CGameApp* app = App();
    if (!app || !p.HasWords(3)) return;
    if (app->IsLookOn() || p.Word(0) != app->GetUserId() || p.Word(1) != app->GetMyChair()) return;
    Notice(FormatText("您已经连续%d局未参与本桌游戏了，请您换张桌子！", p.Word(2)), 5, 1, nullptr);
}

// ---- look-on requests ----------------------------------------------------------------------------

void CMahjongNotify::OnAskLookOn(const NotifyPayload& p)
{
    CGameApp* app = App();
    if (!app || !p.HasWords(1)) return;
    if (auto* mahjong = dynamic_cast<CMahjongApp*>(app))
        if (mahjong->GetRejectKanPaiAsk()) return;
    if (app->GetUserLookOnMark(p.Word(0))) return;
    if (GameBoardServices* board = Board()) board->OnAskLookOn(p.Data(), p.Length());
}

void CMahjongNotify::OnAnswerLookOn(const NotifyPayload& p)
{
    if (GameBoardServices* board = Board()) board->OnAnswerLookOn(p.Data(), p.Length());
}
