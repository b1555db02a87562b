// The four player name boards: one per chair, filed by the chair's seat; this game's are
// CKwzpPlayerBoard.
#include "board/hud/kwzp_player_board.h"
#include "board/kwzp_board.h"

CPlayerBoard* CKwzpBoard::MakePlayerBoard(int seat) {
    auto* plate = new CKwzpPlayerBoard(this, seat);
    AddChild(plate);
    if (!plate->GetObjectModule()) {
        // Not in a scene: nothing would own it.
        delete plate;
        return nullptr;
    }
    return plate;
}
