// The idle table's close countdown: two warnings in the chat pane, then the game is left.
#include "board/close_countdown.h"

#include <string>

#include "app/core/game_app.h"
#include "app/requests/game_connection.h"
#include "board/board_events.h"
#include "board/kwzp_board.h"
#include "board/play/play_support.h"
#include "engine/core/object_event.h"

using boardplay::ChatLine;
using boardplay::Format;

namespace {

// The chat lines name the seconds left, 10 after the first wait and 5 after the second, so a
// changed delay needs changed texts.
constexpr uint32_t kCloseFirstMs = 50000, kCloseStepMs = 5000;

// Type 2 overrules type 40: a room with both does not close.
bool RoomAllowsClose(CGameApp* app) { return app && app->HasRoomType40() && !app->HasRoomType2(); }

}  // namespace

bool CloseCountdown::ScheduleCloseStep(uint32_t delayMs, uint32_t next, MarkupFormat line) {
    // Cancelled before the checks, so a refused step also leaves no timer pending and the stored
    // id reads as none.
    CancelCountdownAction();
    CGameApp* app = m_board.GetGameApp();
    if (!app || app->IsGameStarted() || m_board.IsLookOn()) return false;
    if (!line.empty()) ChatLine(app, FormatMarkup(line, 255));
    const ObjectEvent ev = MakeObjectEvent(m_board.GetId(), next, 0, 0);
    const uint64_t id = m_board.StartTimer(delayMs, &ev);
    // Id 0 means no timer was started; the chat line above has been sent by then.
    if (id == 0) return false;
    // Low word first: id 0x100000002 is kept as {2, 1}.
    m_closeActions[0] = static_cast<int32_t>(static_cast<uint32_t>(id));
    m_closeActions[1] = static_cast<int32_t>(static_cast<uint32_t>(id >> 32));
    return true;
}

void CloseCountdown::StartCloseCountdown() {
    CGameApp* app = m_board.GetGameApp();
    if (!app || !RoomAllowsClose(app)) {
        CancelCountdownAction();
        return;
    }
    // The event named here fires when the wait ends, and its handler prints the warning; this
    // first step is therefore silent.
    ScheduleCloseStep(kCloseFirstMs, Wire(BoardEvent::CloseWarning10), MarkupFormat());
}

void CloseCountdown::OnCloseWarning10() {
    ScheduleCloseStep(kCloseStepMs, Wire(BoardEvent::CloseWarning5),
                      "<c=%d>如果您在 10 秒内未点击开始，游戏将自动关闭！\r\n");
}

void CloseCountdown::OnCloseWarning5() {
    ScheduleCloseStep(kCloseStepMs, Wire(BoardEvent::CloseTimeout),
                      "<c=%d>如果您在 5 秒内未点击开始，游戏将自动关闭！\r\n");
}

void CloseCountdown::OnCloseTimeout() {
    CancelCountdownAction();
    CGameApp* app = m_board.GetGameApp();
    // Checked again because the game may have started during the last wait.
    if (!app || app->IsGameStarted() || m_board.IsLookOn()) return;
    CGameConnection* conn = app->GetConnection();
    if (!conn) return;
    std::string error;
    // A true result means leaving failed: the error is shown and the window stays open.
    if (conn->LeaveGame(error, app->GetUserId(), m_board.MyChair())) {
        app->MessageBox(EscapeRichText(error), BoxAction{}, BoxAction{}, 0, 0, nullptr);
        return;
    }
    app->SendHallStatus(0);
    app->StopCommThread();
    if (GameFrameServices* frame = app->GetMainFrame()) frame->PostClose();
}

void CloseCountdown::CancelCountdownAction() {
    if (m_closeActions[0] == -1 && m_closeActions[1] == -1) return;
    // Both words pass through uint32_t so that a negative low word cannot sign-extend over the
    // high one: {-2, 1} gives 0x1FFFFFFFE.
    const uint64_t id = static_cast<uint64_t>(static_cast<uint32_t>(m_closeActions[1])) << 32 |
                        static_cast<uint32_t>(m_closeActions[0]);
    m_board.CancelAction(id);
    m_closeActions = {-1, -1};
}
