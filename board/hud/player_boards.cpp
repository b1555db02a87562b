// The four player name boards: one per chair, filed by the chair's seat; this game's are
// CKwzpPlayerBoard.
#include "board/hud/kwzp_player_board.h"
#include "board/kwzp_board.h"

void CMahjongBoard::CreatePlayerBoards(int chairCount)
{
    m_chairCount = chairCount;
    for (int c = 0; c < chairCount; ++c) {
        const int seat = ChairToSeat(c);
        // An own chair outside the table maps some chair to no seat: that chair gets no board.
        if (!ValidSeat(seat) || m_playerBoards[seat]) continue;
        CPlayerBoard* plate = MakePlayerBoard(seat);
        if (!plate) continue;
        m_playerBoards[seat] = plate;
        plate->Create(seat);
    }
}

CPlayerBoard* CKwzpBoard::MakePlayerBoard(int seat)
{
    auto* plate = new CKwzpPlayerBoard(this, seat);
    AddChild(plate);
    if (!plate->GetObjectModule()) {
        // Not in a scene: nothing would own it.
        delete plate;
        return nullptr;
    }
    return plate;
}
