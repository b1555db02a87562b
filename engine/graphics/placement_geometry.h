// Geometry of placed (moved, scaled, rotated) scene objects: bounding boxes and overlap tests
// for the scene's dirty-rectangle redraw. Angles in degrees, positive counter-clockwise on
// screen; pi is taken as 3.14159 as everywhere in the engine.
#pragma once
#include <cstdint>
#include "engine/kernel/entity_geometry.h"

struct PixelPoint {
    int32_t x = 0;
    int32_t y = 0;
};

struct RealPoint {
    double x = 0.0;
    double y = 0.0;
};

// The bounding rectangle of a placed object: the box itself at angle 0, else the square that
// encloses every rotation (half side = half the diagonal).
EntityRect GetTransformedBounds(const EntityGeometry& g);

// x, y, width, height and angle are exactly equal.
bool IsSameTransform(const EntityGeometry& a, const EntityGeometry& b);

// Does the object's area meet the rectangle. Generous for rotated objects (tested as the
// rotated enclosing square).
bool HitTestObject(const EntityRect& rect, const EntityGeometry& g);
// The same with GetTransformedBounds(g) given: an object is tested against many rectangles.
bool HitTestObject(const EntityRect& rect, const EntityGeometry& g, const EntityRect& bounds);

// (b - a) x (c - a).
double CrossProduct(RealPoint a, RealPoint b, RealPoint c);
// (c - a) . (b - a).
double DotProduct(RealPoint a, RealPoint b, RealPoint c);

// Turns p about origin by the angle: direction 0 by -angle, otherwise by +angle; rounded half
// away from zero. Angle 0 answers p.
PixelPoint RotatePointAbout(PixelPoint p, PixelPoint origin, double angle, int direction);
