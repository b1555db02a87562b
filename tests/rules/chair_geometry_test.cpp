/*
 * Checks how a chair number turns into a position counted from the own chair, and back, for tables
 * of four and three chairs. A tiny subclass makes the geometry usable alone, and a fake
 * application supplies the own chair and records sounds. The tests change the own chair or the
 * chair count on one live object, so the answers must follow the current values. Steps, neighbours
 * and the case without an application are checked as well.
 */
#include "rules/gamedata/chair_geometry.h"

#include <gtest/gtest.h>

#include "fake_app_services.h"

namespace {

// The geometry layer alone, with the accessors it leaves to later layers stubbed.
struct Geometry : CSeatGeometry {
    using CSeatGeometry::CSeatGeometry;
    // These constants only make the class complete; the expected results below come from the own
    // chair and the chair count.
    int TestStatusBit1() override { return 0; }
    int GetAllHave4000() override { return 0; }
    int IsChairMarked(int) override { return 0; }
    int GetTableStatus() override { return 0; }
    void SetTableStatus(int) override {}
    int GetRoundNumber() override { return 0; }
    int GetBaseSilver() override { return 0; }
    int GetBaseScore() override { return 0; }
    int GetCurrentChair() override { return 0; }
    int GetDealerChair() override { return 0; }
    int ClearTableSnapshot() override { return 0; }
    void SetCurrentChair(int) override {}
    int MarkChair(const uint8_t*, size_t) override { return -1; }
};

TEST(ChairGeometry, FourChairsEveryOwnChair) {
    FakeAppServices app;
    Geometry g(&app);
    for (int own = 0; own < 4; ++own) {
        // The geometry was built before this assignment, so it has to read the own chair at the
        // time of each question, not keep a copy from construction.
        app.myChair = own;
        SCOPED_TRACE(own);
        // The own chair sits at position 3 and the chairs after it fill 0, 1 and 2. For own chair
        // 1 the row is 2, 3, 0, 1.
        const int expected[4] = {(own + 1) % 4, (own + 2) % 4, (own + 3) % 4, own};
        for (int position = 0; position < 4; ++position) {
            EXPECT_EQ(g.ChairAtPosition(position), expected[position]);
            EXPECT_EQ(g.PositionOfChair(expected[position]), position);
        }
        // A chair or position outside the table answers -1, not a wrapped value.
        EXPECT_EQ(g.PositionOfChair(5), -1);
        EXPECT_EQ(g.ChairAtPosition(4), -1);
    }
}

TEST(ChairGeometry, ThreeChairsEveryOwnChair) {
    FakeAppServices app;
    Geometry g(&app);
    g.SetChairCount(3);
    struct Case {
        int own, pos0, pos2;
    };
    // With three chairs position 1 stays empty: the next chair is at 0 and the previous one at 2.
    // For own chair 0 these are chairs 1 and 2, the latter being 0 - 1 wrapped around.
    for (const Case& c : {Case{0, 1, 2}, Case{1, 2, 0}, Case{2, 0, 1}}) {
        app.myChair = c.own;
        SCOPED_TRACE(c.own);
        EXPECT_EQ(g.PositionOfChair(c.own), 3);
        EXPECT_EQ(g.PositionOfChair(c.pos0), 0);
        // own - 1 is tested before the opposite chair, so it lands at position 2.
        EXPECT_EQ(g.PositionOfChair(c.pos2), 2);
        EXPECT_EQ(g.ChairAtPosition(0), c.pos0);
        EXPECT_EQ(g.ChairAtPosition(2), c.pos2);
    }
    // Here chair 2 is both own - 1 and the opposite of chair 0, which is why the order of those
    // two tests matters.
    app.myChair = 0;
    EXPECT_EQ(g.OppositeChair(0), 2);
}

TEST(ChairGeometry, StepsAroundTheTable) {
    // No application is given: stepping needs only the chair count, which starts at four.
    Geometry g;
    int p = 0;
    std::vector<int> four;
    for (int i = 0; i < 4; ++i) four.push_back(p = g.NextPosition(p));
    EXPECT_EQ(four, (std::vector<int>{1, 2, 3, 0}));
    g.SetChairCount(3);
    EXPECT_EQ(g.NextPosition(0), 2);
    EXPECT_EQ(g.NextPosition(2), 3);
    EXPECT_EQ(g.NextPosition(3), 0);
    EXPECT_EQ(g.PrevPosition(0), 3);
    EXPECT_EQ(g.PrevPosition(3), 2);
    EXPECT_EQ(g.PrevPosition(2), 0);
    EXPECT_EQ(g.IncrementChair(2), 0);
    EXPECT_EQ(g.DecrementChair(0), 2);
    g.SetChairCount(0);
    EXPECT_EQ(g.IncrementChair(1), -1);  // no division by a zero chair count
    EXPECT_EQ(g.DecrementChair(1), -1);
}

TEST(ChairGeometry, SideAndOtherPositions) {
    Geometry g;
    struct Case {
        int chairs, position, a, b;
    };
    // Two chairs have no side positions and give -1, while a position off the table writes
    // nothing, so the 99 set before the call survives. Position 1 still gets an answer at three
    // chairs.
    const Case cases[] = {
        {4, 0, 1, 3}, {4, 2, 1, 3}, {4, 1, 0, 2},   {4, 3, 0, 2},   {3, 0, 2, 3},    {3, 2, 0, 3},
        {3, 1, 0, 2}, {3, 3, 0, 2}, {2, 0, -1, -1}, {4, 7, 99, 99}, {3, -1, 99, 99},
    };
    for (const Case& c : cases) {
        g.SetChairCount(c.chairs);
        int a = 99, b = 99;
        g.GetSidePositions(c.position, &a, &b);
        EXPECT_EQ(a, c.a) << c.chairs << " chairs, position " << c.position;
        EXPECT_EQ(b, c.b) << c.chairs << " chairs, position " << c.position;
    }
    struct Other {
        int position, a, b;
    };
    // The order of the two results counts: position 0 gives 2 before 1. Position 3 leaves both
    // outputs untouched.
    for (const Other& o : {Other{0, 2, 1}, Other{1, 0, 2}, Other{2, 0, 1}, Other{3, 99, 99}}) {
        int a = 99, b = 99;
        g.GetOtherPositions(o.position, &a, &b);
        EXPECT_EQ(a, o.a);
        EXPECT_EQ(b, o.b);
    }
}

TEST(ChairGeometry, PlaySoundGoesToTheApplication) {
    FakeAppServices app;
    Geometry g(&app);
    EXPECT_EQ(g.PlaySound("gang", 3), 7);
    ASSERT_EQ(app.sounds.size(), 1u);
    EXPECT_EQ(app.sounds[0].first, "gang");
    EXPECT_EQ(app.sounds[0].second, 3u);
    // Without an application there is nothing to play on, and the answer is 0.
    Geometry silent;
    EXPECT_EQ(silent.PlaySound("gang", 3), 0);
}

}  // namespace
