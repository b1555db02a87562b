// The four player name boards: one per chair, filed by the chair's seat.
#include "board/hud/kwzp_player_board.h"
#include "board/kwzp_board.h"

template <class Plate> void CMahjongBoard::CreatePlayerBoardsOf(int chairCount)
{
    m_chairCount = chairCount;
    for (int chair = 0; chair < chairCount; ++chair) {
        const int seat = ChairToSeat(chair);
        // An own chair outside the table maps some chair to no seat: that chair gets no plate.
        if (!ValidSeat(seat) || m_playerBoards[seat]) continue;
        auto* plate = new Plate(this, seat);
        AddChild(plate);
        if (!plate->GetObjectModule()) {
            // Not in a scene: nothing would own it.
            delete plate;
            return;
        }
        m_playerBoards[seat] = plate;
        plate->Create(seat);
    }
}

void CMahjongBoard::CreatePlayerBoards(int chairCount) { CreatePlayerBoardsOf<CMahjongPlayerBoard>(chairCount); }

void CKwzpBoard::CreatePlayerBoards(int chairCount) { CreatePlayerBoardsOf<CKwzpPlayerBoard>(chairCount); }
