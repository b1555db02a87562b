// Tile ids, tile lists, sorting and the rule tests of the board.
#include <algorithm>
#include <vector>

#include "app/core/kwzp_app.h"
#include "board/mahjong_board.h"
#include "rules/gamedata/kwzp_game_data.h"
#include "rules/tiles/claim_tests.h"
#include "rules/tiles/tile_ids.h"

// Decides which board event a click on an own tile sends, from the clock target first and the
// selection mode second; ApplyOwnTileCursors does this for the whole standing row.
void CMahjongBoard::SetTileCursor(CMahjongCardLayer* tile) {
    if (!tile) return;
    if (Clock().GetClockTarget() != 6) {
        tile->SetClickEvent(Wire(BoardEvent::OwnIdle));
        return;
    }
    switch (GetSelectionMode()) {
    case 3:
        tile->SetClickEvent(Wire(BoardEvent::OwnChiPick));
        break;
    case 1:
        tile->SetClickEvent(Wire(BoardEvent::OwnPengPick));
        break;
    case 2:
        tile->SetClickEvent(Wire(BoardEvent::OwnGangPick));
        break;
    case 0:
        // Without a present tile in slot 0 a click must not discard, so it sends the idle event.
        tile->SetClickEvent(IsDrawnTilePresent(3) ? Wire(BoardEvent::OwnDiscard) : Wire(BoardEvent::OwnIdle));
        break;
    // An unknown mode leaves the earlier click binding in place.
    default:
        break;
    }
}

void CMahjongBoard::ApplyOwnTileCursors() {
    if (IsLookOn()) return;
    for (int k = std::min(GetHandSlotCount(), kHandSlots) - 1; k >= 0; --k) {
        CKwzpCardLayer* t = m_handSlots[3][k];
        if (t && t->m_standing && t->m_present) SetTileCursor(t);
    }
}
