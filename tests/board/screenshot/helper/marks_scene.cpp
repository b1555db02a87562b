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
    if (CKwzpPlayerBoard* p = HudPlate(board, board->Seats().ChairToSeat(2))) p->ShowTingMark();
    if (CKwzpPlayerBoard* p = HudPlate(board, board->Seats().ChairToSeat(3))) p->ShowDanceBadge();
    if (CKwzpPlayerBoard* p = HudPlate(board, board->Seats().ChairToSeat(0))) p->ShowOuterTingMark();
    board->Declare().PlayDeclareEffect(0, 3);
}

void ShowDanceScene(CKwzpBoard* board, CGameApp* app) {
    ShowHudScene(board, app);
    // After a dance throw: the declaration buttons, three own tiles marked by hand (shown face up),
    // and the pointer over another.
    board->m_openingTingDone = 1;
    board->SetSelectionMode(6);
    board->Declare().ShowDeclareButtons(1, 0);
    for (int slot : {2, 3, 4})
        if (CKwzpCardLayer* t = board->Hand().HandTile(3, slot)) {
            const ObjectEvent click =
                MakeObjectEvent(board->GetId(), Wire(BoardEvent::OwnDiscard), reinterpret_cast<intptr_t>(t), 0);
            board->OnHandTileEvent(&click);
        }
    if (CKwzpCardLayer* t = board->Hand().HandTile(3, 8)) {
        InputState moved;
        moved.dx = 2;
        const ObjectEvent enter = MakeObjectEvent(board->GetId(), 80001117, reinterpret_cast<intptr_t>(t),
                                                  reinterpret_cast<intptr_t>(&moved));
        board->OnHandTileEvent(&enter);
    }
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
