/*
 * Computes the bounding rectangle of a placed object and decides whether the object meets another
 * rectangle. Upright objects need one overlap test of two rectangles. For rotated ones the
 * enclosing square is turned about the object's centre, its edges are tested against the
 * rectangle's edges, and two containment tests catch the case where one shape lies inside the
 * other. Points are brought back to whole pixels after each turn.
 */
#include "engine/graphics/placement_geometry.h"

#include <algorithm>
#include <cmath>

namespace {

// Truncation toward zero into 32 bits, saturating where a double lies outside the range.
int32_t SaturateTrunc32(double v) {
    // Only NaN differs from itself. It has to be caught here, because converting NaN or an
    // out-of-range double to int32_t is undefined.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return int32_t(v);
}

int Sign(double v) {
    if (std::fabs(v) < 1e-7) return 0;
    return v > 0 ? 1 : -1;
}

RealPoint Real(PixelPoint p) { return {double(p.x), double(p.y)}; }

// Segments cross when the ends of each lie on opposite sides of the other. Failing that, an end on
// the other's line counts if it lies between that segment's ends: for C (5, 0) between A (0, 0)
// and B (10, 0) the dot product is -25.
bool SegmentsTouch(PixelPoint a, PixelPoint b, PixelPoint c, PixelPoint d) {
    const RealPoint A = Real(a), B = Real(b), C = Real(c), D = Real(d);
    const int d1 = Sign(CrossProduct(A, B, C));
    const int d2 = Sign(CrossProduct(A, B, D));
    const int d3 = Sign(CrossProduct(C, D, A));
    const int d4 = Sign(CrossProduct(C, D, B));
    if (d1 * d2 < 0 && d3 * d4 < 0) return true;
    if (d1 == 0 && Sign(DotProduct(C, A, B)) <= 0) return true;
    if (d2 == 0 && Sign(DotProduct(D, A, B)) <= 0) return true;
    if (d3 == 0 && Sign(DotProduct(A, C, D)) <= 0) return true;
    if (d4 == 0 && Sign(DotProduct(B, C, D)) <= 0) return true;
    return false;
}

bool RectsIntersect(const EntityRect& a, const EntityRect& b) {
    // Strict comparisons: rectangles that share only an edge do not intersect, and an empty
    // rectangle intersects nothing.
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

}  // namespace

EntityRect GetTransformedBounds(const EntityGeometry& g) {
    EntityRect r;
    if (g.angle != 0.0) {
        double rad = 0.0;
        // Size 30 x 40 gives a radius of 25. A width or height that is not positive leaves the
        // radius 0 and so an empty rectangle at the centre.
        if (g.width > 0 && g.height > 0)
            rad = std::sqrt((g.width / 2) * (g.width / 2) + (g.height / 2) * (g.height / 2));
        r.left = SaturateTrunc32(g.x - rad);
        r.top = SaturateTrunc32(g.y - rad);
        r.right = SaturateTrunc32(rad + g.x);
        r.bottom = SaturateTrunc32(rad + g.y);
        return r;
    }
    // Held in 64 bits so that adding 1 cannot overflow after saturation. The half size is rounded
    // up: width 5 at x 10 gives left 10 - 3 = 7 and right 12.
    const int64_t w = SaturateTrunc32(g.width);
    const int64_t h = SaturateTrunc32(g.height);
    r.left = SaturateTrunc32(g.x - double((w + 1) / 2));
    r.top = SaturateTrunc32(g.y - double((h + 1) / 2));
    r.right = SaturateTrunc32(r.left + g.width);
    r.bottom = SaturateTrunc32(r.top + g.height);
    return r;
}

bool IsSameTransform(const EntityGeometry& a, const EntityGeometry& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height && a.angle == b.angle;
}

double CrossProduct(RealPoint a, RealPoint b, RealPoint c) {
    return (c.y - a.y) * (b.x - a.x) - (b.y - a.y) * (c.x - a.x);
}

double DotProduct(RealPoint a, RealPoint b, RealPoint c) {
    return (c.y - a.y) * (b.y - a.y) + (c.x - a.x) * (b.x - a.x);
}

PixelPoint RotatePointAbout(PixelPoint p, PixelPoint o, double angle, int direction) {
    if (angle == 0.0) return p;
    const double a = angle * kEnginePi / 180.0;
    const double dx = double(p.x) - o.x;
    const double dy = double(o.y) - p.y;  // y grows upward here
    const double c = std::cos(a), s = std::sin(a);
    double rx, ry;
    if (direction == 0) {
        rx = dx * c + dy * s;
        ry = dy * c - dx * s;
    } else {
        // Turning (10, 0) about (0, 0) by 90 degrees gives rx about 0 and ry about 10, so the
        // result is (0, -10), straight above the centre on screen.
        rx = dx * c - dy * s;
        ry = dy * c + dx * s;
    }
    // The offset is rounded before the centre is added, so points opposite each other about o stay
    // opposite after the turn.
    const auto round = [](double v) { return SaturateTrunc32(v > 0 ? v + 0.5 : v - 0.5); };
    return {SaturateTrunc32(double(o.x) + round(rx)), SaturateTrunc32(double(o.y) - round(ry))};
}

bool HitTestObject(const EntityRect& rect, const EntityGeometry& g) {
    return HitTestObject(rect, g, GetTransformedBounds(g));
}

bool HitTestObject(const EntityRect& rect, const EntityGeometry& g, const EntityRect& b) {
    if (g.angle == 0.0) return RectsIntersect(b, rect);

    const PixelPoint o{SaturateTrunc32(g.x), SaturateTrunc32(g.y)};
    // Listed in order around the box, so that entries i and (i + 1) % 4 form an edge, as the loops
    // below expect.
    const PixelPoint boxCorners[4] = {{b.left, b.top}, {b.left, b.bottom}, {b.right, b.bottom}, {b.right, b.top}};
    PixelPoint q[4];
    for (int i = 0; i < 4; ++i) q[i] = RotatePointAbout(boxCorners[i], o, g.angle, 1);
    const PixelPoint r[4] = {
        {rect.left, rect.top}, {rect.left, rect.bottom}, {rect.right, rect.bottom}, {rect.right, rect.top}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (SegmentsTouch(q[i], q[(i + 1) % 4], r[j], r[(j + 1) % 4])) return true;

    // With no edges touching, one shape may still contain the other. A rectangle around the whole
    // square also holds its centre o.
    if (rect.left <= o.x && o.x < rect.right && rect.top <= o.y && o.y < rect.bottom) return true;

    // For a rectangle inside the square, its centre is turned back by the angle and compared with
    // the upright bounds. The sum is taken in 64 bits because two int32_t edges can overflow.
    const PixelPoint centre{int32_t((int64_t(rect.left) + rect.right + 1) / 2),
                            int32_t((int64_t(rect.top) + rect.bottom + 1) / 2)};
    const PixelPoint back = RotatePointAbout(centre, o, g.angle, 0);
    return b.left <= back.x && back.x < b.right && b.top <= back.y && back.y < b.bottom;
}
