// The placement block of a scene entity: copied out by the scene for redraws and hit tests,
// and read by the drawing code's bounds and overlap tests. Plain values, no ownership.
#pragma once
#include <cstdint>

// Pi as the engine's turns and rotations have always used it (five places).
constexpr double kEnginePi = 3.14159;

struct EntityRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    // Right and bottom edges are outside.
    bool Contains(int32_t x, int32_t y) const { return left <= x && x < right && top <= y && y < bottom; }
};

struct EntityGeometry {
    double x = -100000.0;  // centre, scene pixels
    double y = -100000.0;  // centre, grows downward
    double z = 0.0;        // depth: larger is in front within a layer
    double angle = 0.0;    // degrees, positive turns counter-clockwise on screen
    double alpha = 1.0;    // opacity, 1.0 opaque
    double width = 0.0;
    double height = 0.0;
    uint32_t flags = 0;  // EF_* bits
    uint32_t layer = 0;
    int32_t active = 0;
    EntityRect clip;  // in force while EF_CLIP_RECT is set
};
