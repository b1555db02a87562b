/*
 * Checks how an object given by centre, size and angle in degrees becomes a whole-pixel box, and
 * how it is hit-tested against a rectangle. Each test builds its own values and shares no state.
 */
#include <gtest/gtest.h>

#include "engine/graphics/placement_geometry.h"

namespace {

EntityGeometry Geo(double x, double y, double w, double h, double angle = 0.0) {
    EntityGeometry g;
    g.x = x;
    g.y = y;
    g.width = w;
    g.height = h;
    g.angle = angle;
    return g;
}

void ExpectRect(const EntityRect& r, int l, int t, int rt, int b) {
    EXPECT_EQ(r.left, l);
    EXPECT_EQ(r.top, t);
    EXPECT_EQ(r.right, rt);
    EXPECT_EQ(r.bottom, b);
}

TEST(PlacementGeometry, TransformedBounds) {
    // The expected sides have their fractions dropped: 100 -/+ 5.5 gives 94 and 105, and in the
    // next call 10.7 -/+ 2.25 (8.45 and 12.95) gives 8 and 12.
    ExpectRect(GetTransformedBounds(Geo(100.0, 50.0, 11, 10)), 94, 45, 105, 55);
    ExpectRect(GetTransformedBounds(Geo(10.7, 20.2, 4.5, 3)), 8, 18, 12, 21);
    // Rotated: the square of half the diagonal (5 for 6 x 8).
    ExpectRect(GetTransformedBounds(Geo(100.0, 50.0, 6, 8, 30)), 95, 45, 105, 55);
    // Without width there is no area, so even a rotated object gives an empty rectangle at its
    // centre.
    ExpectRect(GetTransformedBounds(Geo(100.0, 50.0, 0, 8, 30)), 100, 50, 100, 50);
}

TEST(PlacementGeometry, SameTransformComparesPlacementOnly) {
    EntityGeometry a = Geo(1, 2, 3, 4, 5);
    EntityGeometry b = a;
    b.z = 9;
    b.alpha = 0.5;
    EXPECT_TRUE(IsSameTransform(a, b));
    // A ten-millionth of a degree already counts as a different transform.
    b.angle = 5.0000001;
    EXPECT_FALSE(IsSameTransform(a, b));
}

TEST(PlacementGeometry, RotatePointTurnsCounterClockwiseOnScreen) {
    const PixelPoint o{0, 0};
    PixelPoint up = RotatePointAbout({10, 0}, o, 90, 1);
    EXPECT_EQ(up.x, 0);
    EXPECT_EQ(up.y, -10);  // y grows downward: counter-clockwise goes up
    PixelPoint down = RotatePointAbout({10, 0}, o, 90, 0);
    EXPECT_EQ(down.x, 0);
    EXPECT_EQ(down.y, 10);
    PixelPoint same = RotatePointAbout({3, 4}, {1, 1}, 0, 1);
    EXPECT_EQ(same.x, 3);
    EXPECT_EQ(same.y, 4);
    EXPECT_DOUBLE_EQ(CrossProduct({0, 0}, {1, 0}, {0, 1}), 1.0);
    EXPECT_DOUBLE_EQ(DotProduct({0, 0}, {2, 0}, {3, 5}), 6.0);
}

TEST(PlacementGeometry, HitTestObjectCases) {
    // The unrotated object covers 94..105, so a right side of 95 overlaps by one column and 94
    // only touches. The 20 x 20 square at 45 degrees reaches about 14.1 from its centre, to x =
    // 114.1, which is why a rectangle starting at 110 still hits.
    struct Case {
        const char* name;
        EntityRect rect;
        EntityGeometry g;
        bool hit;
    } cases[] = {
        {"unrotated overlap", {0, 0, 95, 46}, Geo(100, 50, 11, 10), true},
        {"unrotated touching edge only", {0, 0, 94, 100}, Geo(100, 50, 11, 10), false},
        {"rotated, rect holds the centre, no edges cross", {98, 48, 102, 52}, Geo(100, 50, 20, 20, 45), true},
        {"rotated, rect inside the object off centre", {103, 48, 106, 52}, Geo(100, 50, 20, 20, 45), true},
        {"rotated, edges cross", {110, 40, 200, 60}, Geo(100, 50, 20, 20, 45), true},
        {"rotated, far away", {300, 300, 310, 310}, Geo(100, 50, 20, 20, 45), false},
    };
    for (const Case& c : cases) EXPECT_EQ(HitTestObject(c.rect, c.g), c.hit) << c.name;
}

}  // namespace
