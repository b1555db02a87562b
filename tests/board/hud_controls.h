// The table's controls made as the board's own creation makes them, for the tests and the
// screenshot helper: name boards, clock, dice, claim and start buttons, the control panel, the
// declaration buttons, a settings board stand-in and the joker panel.
#pragma once
#include "board/hud/kwzp_player_board.h"
#include "board/kwzp_board.h"
#include "engine/widgets/button.h"

namespace boardtest {

Button* MakeHudButton(CKwzpBoard* board, const char* picture, uint32_t event);
void CreateHudControls(CKwzpBoard* board);
// The seat's name board (null without one).
inline CKwzpPlayerBoard* HudPlate(CKwzpBoard* board, int seat) {
    return dynamic_cast<CKwzpPlayerBoard*>(board->GetPlayerBoard(seat));
}

}  // namespace boardtest
