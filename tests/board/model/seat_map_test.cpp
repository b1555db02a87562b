// Where chairs sit: every chair of three- and four-chair tables for every own chair maps to a
// seat and back, the turn order of seats, and answers for chairs and seats that do not exist.
#include <gtest/gtest.h>

#include "board/model/seat_map.h"

namespace {

// Seats are places seen from the own chair, which sits on seat 3 in every four-chair case. The
// tests map chairs to seats and back, then step through seats and chairs in turn order, and
// finally ask the helpers that return a pair of seats through pointers. A missing chair or seat is
// answered with -1, except where a helper leaves its outputs untouched.
TEST(SeatMap, ChairsOfAFourChairTable) {
    struct Case {
        int own;
        int seats[4];  // seat of chair 0..3
    };
    // The rows follow (chair - own + 3) % 4: for own chair 1, chair 0 gives 2 and chair 2 gives 4
    // % 4 = 0.
    const Case cases[] = {
        {0, {3, 0, 1, 2}},
        {1, {2, 3, 0, 1}},
        {2, {1, 2, 3, 0}},
        {3, {0, 1, 2, 3}},
    };
    for (const Case& c : cases)
        for (int chair = 0; chair < 4; ++chair) {
            const int seat = seat_map::ChairToSeat(chair, c.own, 4);
            EXPECT_EQ(seat, c.seats[chair]) << "own " << c.own << " chair " << chair;
            EXPECT_EQ(seat_map::SeatToChair(seat, c.own, 4), chair) << "own " << c.own << " chair " << chair;
        }
}

TEST(SeatMap, AThreeChairTableLeavesTheTopSeatEmpty) {
    for (int own = 0; own < 3; ++own) {
        bool used[4] = {};
        for (int chair = 0; chair < 3; ++chair) {
            const int seat = seat_map::ChairToSeat(chair, own, 3);
            // Must stop the test on failure, because the seat indexes used[] next.
            ASSERT_GE(seat, 0) << "own " << own << " chair " << chair;
            used[seat] = true;
            EXPECT_EQ(seat_map::SeatToChair(seat, own, 3), chair);
        }
        EXPECT_FALSE(used[1]) << "own " << own;
        EXPECT_EQ(seat_map::NextSeat(0, 3), 2);
        EXPECT_EQ(seat_map::PrevSeat(2, 3), 0);
    }
}

TEST(SeatMap, AnswersForWhatDoesNotExist) {
    EXPECT_EQ(seat_map::ChairToSeat(7, 0, 4), -1);
    EXPECT_EQ(seat_map::SeatToChair(4, 0, 4), -1);
    EXPECT_EQ(seat_map::SeatToChair(-1, 0, 4), -1);
    EXPECT_EQ(seat_map::NextChair(2, 0), -1) << "no chairs";
    EXPECT_EQ(seat_map::PrevChair(2, 0), -1) << "no chairs";
    int a = 9, b = 9;
    seat_map::NeighbourSeats(5, 4, &a, &b);
    EXPECT_EQ(a, -1);
    EXPECT_EQ(b, -1);
    seat_map::NeighbourSeats(0, 2, &a, &b);
    EXPECT_EQ(a, -1) << "neither three nor four chairs";
    // Set back to 9 to tell "not written" from -1: a caller asking for seat 3 keeps whatever it
    // passed in.
    a = b = 9;
    seat_map::OtherOpponentSeats(3, 4, &a, &b);
    EXPECT_EQ(a, 9) << "the own seat changes nothing";
}

TEST(SeatMap, TurnOrderAndNeighbours) {
    for (int seat = 0; seat < 4; ++seat) {
        EXPECT_EQ(seat_map::PrevSeat(seat_map::NextSeat(seat, 4), 4), seat);
        EXPECT_EQ(seat_map::OppositeSeat(seat_map::OppositeSeat(seat)), seat);
    }
    struct Case {
        int seat, chairs, a, b;
    };
    // Each pair comes with the lower seat first; with three chairs, seat 1 is left out.
    const Case neighbours[] = {{0, 4, 1, 3}, {1, 4, 0, 2}, {3, 4, 0, 2}, {0, 3, 2, 3}, {2, 3, 0, 3}};
    for (const Case& c : neighbours) {
        int a = 0, b = 0;
        seat_map::NeighbourSeats(c.seat, c.chairs, &a, &b);
        EXPECT_EQ(a, c.a) << c.seat << "/" << c.chairs;
        EXPECT_EQ(b, c.b) << c.seat << "/" << c.chairs;
    }
    // Order counts here: seat 0 gives 2 before 1. The same seat gives the same pair for three
    // chairs as for four, so seat 1 can be named although nobody sits there.
    const Case opponents[] = {{0, 4, 2, 1}, {1, 4, 0, 2}, {2, 4, 0, 1}, {1, 3, 0, 2}, {0, 3, 2, 1}};
    for (const Case& c : opponents) {
        int a = 0, b = 0;
        seat_map::OtherOpponentSeats(c.seat, c.chairs, &a, &b);
        EXPECT_EQ(a, c.a) << c.seat << "/" << c.chairs;
        EXPECT_EQ(b, c.b) << c.seat << "/" << c.chairs;
    }
}

}  // namespace
