/*
 * Converts between table chairs and screen seats by modular steps from the user's own chair, which
 * sits at seat 3. The free functions take all they need as arguments; the SeatMap methods pass
 * them the current chair count and own chair. On a three-chair table the seat steps leave out seat
 * 1.
 */
#include "board/model/seat_map.h"

namespace seat_map {

int NextChair(int chair, int chairs) { return chairs > 0 ? (chair + 1) % chairs : -1; }
// Adding chairs - 1 steps back without a negative remainder: chair 0 of 4 gives 3.
int PrevChair(int chair, int chairs) { return chairs > 0 ? (chair + chairs - 1) % chairs : -1; }
int OppositeChair(int chair) { return (chair + 2) % 4; }

// The order of the tests matters with three chairs: for own chair 0, chair 2 is both the previous
// and the opposite one, and must match as previous to get seat 2.
int ChairToSeat(int chair, int ownChair, int chairs) {
    if (chair == ownChair) return 3;
    if (chair == NextChair(ownChair, chairs)) return 0;
    if (chair == PrevChair(ownChair, chairs)) return 2;
    if (chair == OppositeChair(ownChair)) return 1;
    return -1;
}

int SeatToChair(int seat, int ownChair, int chairs) {
    switch (seat) {
    case 3:
        return ownChair;
    case 0:
        return NextChair(ownChair, chairs);
    case 1:
        return OppositeChair(ownChair);
    case 2:
        return PrevChair(ownChair, chairs);
    default:
        return -1;
    }
}

// Three chairs play in the seat order 3, 0, 2, 3.
int NextSeat(int seat, int chairs) {
    if (chairs == 3 && seat == 0) return 2;
    return (seat + 1) % 4;
}

int PrevSeat(int seat, int chairs) {
    if (chairs == 3 && seat == 2) return 0;
    return (seat + 3) % 4;
}

int OppositeSeat(int seat) { return (seat + 2) % 4; }

// Both outputs start at -1, so an early return or another chair count leaves them so. With three
// chairs, seats 0 and 2 become neighbours.
void NeighbourSeats(int seat, int chairs, int* a, int* b) {
    static const int four[4][2] = {{1, 3}, {0, 2}, {1, 3}, {0, 2}};
    static const int three[4][2] = {{2, 3}, {0, 2}, {0, 3}, {0, 2}};
    *a = *b = -1;
    if (seat < 0 || seat > 3) return;
    if (chairs == 4) {
        *a = four[seat][0];
        *b = four[seat][1];
    } else if (chairs == 3) {
        *a = three[seat][0];
        *b = three[seat][1];
    }
}

// Any seat outside 0..2 leaves the outputs untouched, so the caller must set them beforehand.
void OtherOpponentSeats(int seat, int chairs, int* a, int* b) {
    switch (seat) {
    case 0:
        *a = 2;
        *b = 1;
        break;
    case 1:
        *a = 0;
        *b = 2;
        break;
    case 2:
        *a = 0;
        *b = 1;
        break;
    default:
        return;
    }
    if (chairs == 3 && *a == 1) {
        const int t = *a;
        *a = *b;
        *b = t;
    }
}

}  // namespace seat_map

void SeatMap::GetNeighbourSeats(int seat, int* a, int* b) const { seat_map::NeighbourSeats(seat, m_chairs, a, b); }

void SeatMap::GetOtherOpponentSeats(int seat, int* a, int* b) const {
    seat_map::OtherOpponentSeats(seat, m_chairs, a, b);
}

int SeatMap::NextChair(int chair) const { return seat_map::NextChair(chair, m_chairs); }
int SeatMap::PrevChair(int chair) const { return seat_map::PrevChair(chair, m_chairs); }
int SeatMap::OppositeChair(int chair) const { return seat_map::OppositeChair(chair); }
// The own chair is asked for on each call, so a changed seat takes effect at once; the chair count
// is a reference whose owner must outlive this map.
int SeatMap::ChairToSeat(int chair) const { return seat_map::ChairToSeat(chair, m_ownChair(), m_chairs); }
int SeatMap::SeatToChair(int seat) const { return seat_map::SeatToChair(seat, m_ownChair(), m_chairs); }
int SeatMap::NextSeat(int seat) const { return seat_map::NextSeat(seat, m_chairs); }
int SeatMap::PrevSeat(int seat) const { return seat_map::PrevSeat(seat, m_chairs); }
int SeatMap::OppositeSeat(int seat) const { return seat_map::OppositeSeat(seat); }
