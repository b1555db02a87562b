/*
 * Links the board to the application: it passes on game data, view and queue, sends subsidy and
 * award requests, and routes events to overridable hooks. The request wrappers share one path:
 * show a wait text, make the call, take the text down, then report the result. The idle timer
 * depends on order, because LoadStartWaitLimit must fill m_startWaitSeconds before
 * StartStartWaitTimer can arm anything. When the timer runs out, its event reaches HandleEvent as
 * BoardIdleKick and becomes a notice. UI thread only, with m_startWaitAction as the one record of
 * a pending timer.
 */
#include "board/game_board.h"

#include <cstring>
#include <string>

#include "app/core/game_app.h"
#include "app/core/ui_events.h"
#include "app/requests/game_connection.h"
#include "platform/bytes.h"

namespace {

// The start-wait limit in the table record, seconds.
constexpr size_t kTableStartWaitAt = 56;
// The 80000063 record: the text whose presence makes the event worth passing on.
constexpr size_t kRecordTextAt = 32;

}  // namespace

CKwzpGameData* CGameBoard::GetRoundRecord() {
    CGameApp* app = BoardApp();
    return app ? app->GetGameData() : nullptr;
}

MainViewServices* CGameBoard::GetMainView() {
    CGameApp* app = BoardApp();
    return app ? app->GetMainView() : nullptr;
}

DeferredMessageQueue* CGameBoard::GetMessageQueue() {
    MainViewServices* view = GetMainView();
    return view ? view->GetMessageQueue() : nullptr;
}

// Both room types are required; having only one of them, or no application, answers false and
// leaves the idle timer unused.
bool CGameBoard::HasStartWaitRoom() {
    CGameApp* app = BoardApp();
    return app && app->HasRoomType40() && app->HasRoomType80();
}

void CGameBoard::CreateReplayBoard() {
    CGameApp* app = BoardApp();
    // A replay board is wanted while recording as well as while replaying, but only replay mode
    // activates it further down.
    if (!app || (!app->IsReplayRecordingOn() && !app->IsReplayMode())) return;
    SceneEntity* replay = MakeReplayBoard(app->IsMatchMode() != 0);
    // A null result leaves m_replayBoard as it was; the base MakeReplayBoard always ends here.
    if (!replay) return;
    m_replayBoard = replay;
    replay->SetTopMost();
    replay->SetZ(10000.0);
    if (app->IsReplayMode()) replay->Activate();
    replay->Refresh();
}

void CGameBoard::LoadStartWaitLimit() {
    CGameApp* app = BoardApp();
    if (!app || !HasStartWaitRoom()) return;
    const uint8_t* record = app->GetTableRecord();
    if (!record) return;
    // Read as little-endian and then taken as signed, so stored bytes FF FF FF FF give -1, which
    // StartStartWaitTimer refuses like any limit of 0 or less.
    m_startWaitSeconds = static_cast<int32_t>(plat::LoadLe32(record + kTableStartWaitAt));
}

void CGameBoard::StartStartWaitTimer() {
    // Cancelling first keeps at most one wait pending, and a restart counts from the beginning. A
    // limit of 30 gives 30000 ms; above 4000000 seconds the wait is held at 4000000000 ms, which
    // still fits 32 unsigned bits.
    StopStartWaitTimer();
    if (!HasStartWaitRoom() || m_startWaitAction != 0 || m_startWaitSeconds <= 0) return;
    // Seconds from the table record: a huge value must not wrap into a short wait.
    const uint32_t ms = m_startWaitSeconds > 4000000 ? 4000000000u : static_cast<uint32_t>(m_startWaitSeconds) * 1000u;
    const ObjectEvent ev = MakeObjectEvent(GetId(), Wire(UiEvent::BoardIdleKick), 0, 0);
    m_startWaitAction = StartTimer(ms, &ev);
}

void CGameBoard::StopStartWaitTimer() {
    if (m_startWaitAction == 0) return;
    CancelAction(m_startWaitAction);
    // Zero means no timer is pending, so a second stop returns at once.
    m_startWaitAction = 0;
}

void CGameBoard::RequestStartInRoom() {
    CGameApp* app = BoardApp();
    if (!app || !app->HasRoomType2()) return;
    if (CGameConnection* conn = app->GetConnection()) {
        std::string text;
        conn->StartGameCheckedInRoom(text);
    }
}

void CGameBoard::GetDibaoConfig(int activityId) {
    CGameApp* app = BoardApp();
    if (!app) return;
    const std::string wait = "正在获取低保配置，请稍等......";
    app->ShowWaitText(wait, 1);
    std::string text;
    uint32_t reply[kDibaoConfigWords] = {};
    CGameConnection* conn = app->GetConnection();
    // Without a connection the result stays 0 and the reply words stay zero, yet the application
    // is still told, so its handler runs in either case.
    const int result = conn ? conn->GetDibaoConfig(text, activityId, reply) : 0;
    app->ShowWaitText(wait, 0);
    uint8_t bytes[kDibaoConfigWords * 4];
    // Stores each word low byte first whatever the host's order: 0x01020304 becomes 04 03 02 01.
    for (size_t i = 0; i < kDibaoConfigWords; ++i) plat::StoreLe32(bytes + 4 * i, reply[i]);
    app->OnSubsidyConfig(result, text, activityId, bytes);
}

void CGameBoard::TakeDibao(int activityId, int destination) {
    CGameApp* app = BoardApp();
    if (!app) return;
    const std::string wait = "正在领取低保，请稍等......";
    app->ShowWaitText(wait, 1);
    std::string text;
    int amount = 0;
    CGameConnection* conn = app->GetConnection();
    const int result = conn ? conn->TakeDibao(text, activityId, destination, amount) : 0;
    // Taken down before the result is handed over, so the wait text is not left over whatever the
    // application shows next.
    app->ShowWaitText(wait, 0);
    app->OnSubsidyResult(result, text, activityId, destination, amount);
}

// Takes the same path as TakeDibao; p1 and p2 go to OnSubsidyResult in the places of the activity
// and the destination.
void CGameBoard::TakeDibaoEx(int p1, int p2) {
    CGameApp* app = BoardApp();
    if (!app) return;
    const std::string wait = "正在领取低保，请稍等......";
    app->ShowWaitText(wait, 1);
    std::string text;
    int word = 0;
    CGameConnection* conn = app->GetConnection();
    const int result = conn ? conn->TakeDibaoEx(text, p1, p2, word) : 0;
    app->ShowWaitText(wait, 0);
    app->OnSubsidyResult(result, text, p1, p2, word);
}

void CGameBoard::TakeSilverAward(int amount) {
    CGameApp* app = BoardApp();
    if (!app) return;
    const std::string wait = "正在领取银子奖励，请稍等......";
    app->ShowWaitText(wait, 1);
    std::string text;
    CGameConnection* conn = app->GetConnection();
    const int result = conn ? conn->TakeSilverAward(text, amount) : 0;
    app->ShowWaitText(wait, 0);
    // Only a result of 0 opens a box; other results end silently here. A missing connection also
    // counts as 0. The text is escaped so that its characters are not read as rich-text markup.
    if (result == 0) app->MessageBox(EscapeRichText(text), BoxAction{}, BoxAction{}, 10, 0x30, "ovf抱歉");
}

void CGameBoard::OnBoardEvent(uint32_t code, intptr_t p1) {
    // The event lives on the stack, which is enough because HandleEvent is called directly. That
    // call is virtual, so a derived board's handler sees the event first.
    const ObjectEvent ev = MakeObjectEvent(GetId(), code, p1, 0);
    HandleEvent(&ev);
}

uint32_t CGameBoard::HandleEvent(const ObjectEvent* ev) {
    if (!ev) return 1;
    switch (ev->code) {
    case Wire(UiEvent::BoardHook): {
        // p1 carries an address here; a null record or one whose text is empty is dropped before
        // the hook.
        const auto* record = reinterpret_cast<const char*>(ev->p1);
        if (record && record[kRecordTextAt] != '\0') OnBoardHook(ev->p1);
        break;
    }
    case Wire(UiEvent::UserCharacterChanged):
        OnUserCharacterChanged(ev->p1);
        break;
    case Wire(UiEvent::LotteryStatus):
        OnLotteryStatus(ev->p1);
        break;
    case Wire(UiEvent::LotteryUpdate):
        OnLotteryUpdate(ev->p1);
        break;
    case Wire(UiEvent::LotteryWin):
        OnLotteryWin(ev->p1);
        break;
    case Wire(UiEvent::LotteryBroadcast):
        OnLotteryBroadcast(ev->p1);
        break;
    case Wire(UiEvent::SystemText):
        OnSystemText(ev->p1);
        break;
    case Wire(UiEvent::BoardIdleKick):
        if (CGameApp* app = BoardApp())
            app->ShowNotice("由于您长时间没有开始游戏，系统请您离开游戏", 10, 0x30, "ovf抱歉");
        break;
    default:
        break;
    }
    return 1;
}
