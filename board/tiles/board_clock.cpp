// The turn pointer in the middle of the table and the countdown of the current player.
#include <algorithm>
#include <cstdlib>

#include "board/mahjong_board.h"
#include "engine/core/picture_entity.h"
#include "engine/widgets/bitmap_font_text.h"
#include "rules/gamedata/kwzp_game_data.h"

void CMahjongBoard::ClearRoundState() { m_model.ClearRoundState(); }

// Own tile cursors are applied again only when the mode really changes.
void CMahjongBoard::SetSelectionMode(int mode) {
    if (mode == m_roundState[RS_SELECTION_MODE]) return;
    m_roundState[RS_SELECTION_MODE] = mode;
    HandTiles().ApplyOwnTileCursors();
}

void CMahjongBoard::StartTurn() {
    // Set before the game data is looked up, so the turn counts as active even without it.
    m_roundState[RS_TURN_ACTIVE] = 1;
    CKwzpGameData* gd = GetGameData();
    if (!gd) return;
    Clock().SetClockSeconds(gd->IsDiscardTurn() ? gd->GetDiscardWait() : gd->GetClaimWait());
    const int seat = Seats().ChairToSeat(gd->GetCurrentChair());
    // Each seat is two direction steps: seat 3 gives 6, the value tested below for the own seat.
    // An invalid seat points to 0.
    Clock().SetClockDirection(ValidSeat(seat) ? 2 * seat : 0);
    if (Clock().GetClockTarget() == 6) HandTiles().ApplyOwnTileCursors();
}
