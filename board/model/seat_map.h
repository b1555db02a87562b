// Where the table's chairs sit on the screen. Seats: 3 own (bottom), 0 left, 1 top, 2 right; chairs
// are the table's own numbers 0..chairs-1. Pure arithmetic: every answer depends on the arguments
// only, and a seat or chair that does not exist answers -1.
#pragma once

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
