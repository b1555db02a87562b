// The sample table in the middle of a round with the marks of the round's notifications: a ting
// declaration being played at a seat (its effect over the turning backdrop), the ting marks and
// the dance badge on the name boards, or the own seat on auto-play beside a player gone offline.
#include "app/core/game_app.h"
#include "board/hud/kwzp_player_board.h"
#include "board/hud_controls.h"
#include "board/kwzp_board.h"

namespace boardtest {

void ShowHudScene(CKwzpBoard* board, CGameApp* app);

void ShowDeclareScene(CKwzpBoard* board, CGameApp* app) {
    ShowHudScene(board, app);
    // Chair 2 declared at the opening; chair 0 declares ting with the discard just made; chair 3
    // danced earlier.
    if (CKwzpPlayerBoard* p = HudPlate(board, board->ChairToSeat(2))) p->ShowTingMark();
    if (CKwzpPlayerBoard* p = HudPlate(board, board->ChairToSeat(3))) p->ShowDanceBadge();
    if (CKwzpPlayerBoard* p = HudPlate(board, board->ChairToSeat(0))) p->ShowOuterTingMark();
    board->PlayDeclareEffect(0, 3);
}

void ShowAutoPlayScene(CKwzpBoard* board, CGameApp* app) {
    ShowHudScene(board, app);
    // Seated players know their chairs (the offline notice names a user).
    for (int c = 0; c < 4; ++c)
        if (GameUserRecord* r = app->SeatRecord(c)) r->chair = c;
    board->OnAutoPlayStarted(app->GetMyChair());
    board->OnPlayerOffline(app->GetUserIdAtChair(3));
}

}  // namespace boardtest
