// Between rounds: back to the start button when the round result is closed, a direct new start,
// and the reset for a new table.
#include <algorithm>

#include "app/core/game_app.h"
#include "board/board_visibility.h"
#include "board/kwzp_board.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/button.h"
#include "engine/widgets/deferred_message_queue.h"
#include "rules/gamedata/kwzp_game_data.h"

namespace {

constexpr int kSeatRecords = 8;

// The ready marks of the chairs that pressed start for the next round.
void ShowReadyMarks(CMahjongBoard* b, CKwzpGameData* gd) {
    if (!gd) return;
    for (int chair = 0; chair < b->m_chairCount && chair < kSeats; ++chair)
        if (gd->IsChairMarked(chair))
            if (CPlayerBoard* plate = b->GetPlayerBoard(b->Seats().ChairToSeat(chair))) plate->ShowReady();
}

}  // namespace

void CMahjongBoard::PrepareNextRound() {
    CGameApp* app = GetGameApp();
    if (!app || app->IsGameStarted() || app->IsMatchMode()) return;
    ClearTable();
    // A replay plays no next round: nothing to start.
    if (IsLookOn() || app->IsReplayMode()) return;
    SetShown(m_btnStartGame, true);
    SetShown(m_sloganSurface, true);
}

void CKwzpBoard::PrepareNextRound() {
    SetShown(m_resultBoard, false);
    CGameApp* app = GetGameApp();
    if (!app || app->IsGameStarted()) return;
    if (!app->IsMatchMode()) {
        ClearTable();
        if (!IsLookOn() && !app->IsReplayMode()) {
            SetShown(m_btnStartGame, true);
            SetShown(m_sloganSurface, true);
            const int room = app->GetRoomType();
            if ((room & kRoomBit40) && !(room & kRoomBit2)) ShowChangeTable(true);
        }
    }
    ShowReadyMarks(this, GetGameData());
}

void CMahjongBoard::StartNextRound() {
    CGameApp* app = GetGameApp();
    if (!app || app->IsGameStarted() || IsLookOn() || app->IsReplayMode()) return;
    ClearTable();
    ShowReadyMarks(this, GetGameData());
    OnStartClicked();
}

void CKwzpBoard::StartNextRound() {
    CGameApp* app = GetGameApp();
    if (!app || app->IsGameStarted() || IsLookOn() || app->IsReplayMode()) return;
    SetShown(m_resultBoard, false);
    ClearTable();
    ShowReadyMarks(this, GetGameData());
    OnStartClicked();
}

void CMahjongBoard::ResetForNewTable() {
    CKwzpGameData* gd = GetGameData();
    if (gd && gd->TestStatusBit1()) return;
    // A match display waiting for the table to be cleared goes out now.
    if (DeferredMessageQueue* queue = GetMessageQueue()) queue->SendNext();
    if (gd) gd->ClearTableSnapshot();
    ClearTable();
    CGameApp* app = GetGameApp();
    if (!app || app->GetSeatRecordsFlag() != 0) return;
    // Chair 0 keeps its board.
    const int records = std::min(app->GetSeatRecordCount(), kSeatRecords);
    for (int chair = 1; chair < records; ++chair)
        if (CPlayerBoard* plate = GetPlayerBoard(Seats().ChairToSeat(chair))) plate->Reset();
}
