// Where the table's chairs sit on the screen. Seats: 3 own (bottom), 0 left, 1 top, 2 right; chairs
// are the table's own numbers 0..chairs-1. Pure arithmetic: every answer depends on the arguments
// only, and a seat or chair that does not exist answers -1.
#pragma once
#include <cstdint>
#include <functional>

namespace seat_map {

// The chair after / before a chair (-1 without chairs); the chair across a four-chair table.
int NextChair(int chair, int chairs);
int PrevChair(int chair, int chairs);
int OppositeChair(int chair);
// The seat of a chair for a user at ownChair, and back.
int ChairToSeat(int chair, int ownChair, int chairs);
int SeatToChair(int seat, int ownChair, int chairs);
// The seat that plays after / before a seat (a three-chair table leaves the top seat empty and
// skips it); the seat across.
int NextSeat(int seat, int chairs);
int PrevSeat(int seat, int chairs);
int OppositeSeat(int seat);
// The two seats beside a seat (-1, -1 for a seat outside 0..3 or a table of neither 3 nor 4).
void NeighbourSeats(int seat, int chairs, int* a, int* b);
// The two opponents of a seat 0..2 other than the own seat, in their claim order (unchanged for
// any other seat).
void OtherOpponentSeats(int seat, int chairs, int* a, int* b);

}  // namespace seat_map

// The seat mapping of one table: the arithmetic above for the round's chair count (read at every
// call) and the own chair the supplier answers at every call.
class SeatMap {
public:
    SeatMap(const int32_t& chairs, std::function<int()> ownChair) : m_chairs(chairs), m_ownChair(std::move(ownChair)) {}

    void GetNeighbourSeats(int seat, int* a, int* b) const;  // never called in this game
    void GetOtherOpponentSeats(int seat, int* a, int* b) const;
    int SeatToChair(int seat) const;
    int PrevSeat(int seat) const;
    int NextSeat(int seat) const;
    int OppositeSeat(int seat) const;
    int ChairToSeat(int chair) const;
    int PrevChair(int chair) const;
    int NextChair(int chair) const;
    int OppositeChair(int chair) const;

private:
    const int32_t& m_chairs;
    std::function<int()> m_ownChair;
};
