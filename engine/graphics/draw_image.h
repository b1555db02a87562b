// The engine's software blit: draws a rectangle of a picture onto a 32-bit destination at a
// centre, size and rotation, with opacity and a blend colour, and the resize routines beside
// it. No state and no locks; called on the thread that renders the scene. Nothing is written
// outside the destination buffer and nothing is read outside the picture's pixel buffer.
#pragma once
#include <cstdint>
#include "engine/kernel/entity_geometry.h"
#include "engine/graphics/image_descriptor.h"

constexpr uint32_t DRAW_FLAG_CLIP = 0x2;             // clip to DrawPlacement::clip as well
constexpr uint32_t DRAW_FLAG_INSIDE = 0x8;           // alpha pictures only over opaque pixels
constexpr uint32_t DRAW_FLAG_SMOOTH_ROTATE = 0x20;   // bilinear rotation
constexpr uint32_t DRAW_FLAG_INVERT = 0x800;         // colour-keyed pictures invert the destination
constexpr uint32_t DRAW_FLAG_SMOOTH_SCALE = 0x4000;  // bilinear scaling of 32-bit pictures

// The destination: 4 bytes a pixel (blue, green, red, alpha), rows top to bottom without
// gaps. Drawing writes the alpha byte too. bytesPerPixel and colorKey are not read.
struct DrawTarget {
    uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t bytesPerPixel = 4;
    uint32_t colorKey = 0xff00ff;
    // Receives the engine's daily-log lines about pictures that cannot be drawn; may be null.
    void (*log)(const char* line) = nullptr;
};

struct DrawPlacement {
    double angle = 0.0;   // degrees, positive counter-clockwise on screen
    int32_t centreX = 0;  // centre of the drawn picture, destination pixels
    int32_t centreY = 0;
    int32_t worldX = 0;  // the object's own position (moves the clip rectangle only)
    int32_t worldY = 0;
    int32_t width = 0;  // drawn size; the source rectangle is scaled to it
    int32_t height = 0;
    int32_t radius = 0;  // half-diagonal; below 1 it is computed on use and stored back
    uint32_t flags = 0;  // DRAW_FLAG_*
    EntityRect clip;     // under DRAW_FLAG_CLIP
};

// Draws the source rectangle (srcX, srcY, srcW, srcH) of the picture's whole buffer (frames
// one below the other: frame f starts at row f x height) at the placement. Grid pictures must
// be extracted first (ExtractGridFrame); framesPerRow is not read. opacity 0..1; blendColor
// 0xff00ff for none. placement.radius may be written. Failures draw nothing.
void DrawImage(const DrawTarget& target, DrawPlacement& placement, const ImageDescriptor& image, int32_t srcX,
               int32_t srcY, int32_t srcW, int32_t srcH, double opacity, uint32_t blendColor);

// The destination box of a placement (a square of side 2 x radius when rotated); computes and
// stores the radius of a rotated placement when it is below 1.
EntityRect GetPlacementBounds(DrawPlacement& placement);

// The clip rectangle moved by (worldX - centreX, worldY - centreY) and intersected with the
// destination; all zero when they do not meet.
EntityRect GetDrawClip(const DrawTarget& target, const DrawPlacement& placement);

// The rectangle of a 32-bit buffer scaled by nearest pixel to newWidth x newHeight: a new
// zero-filled buffer (std::malloc; the caller frees it with std::free), or null when a new
// size is not positive or memory runs out. A rectangle not inside the buffer gives zeros.
uint8_t* ResizeImage32(const uint8_t* pixels, int32_t bufferWidth, int32_t bufferHeight, int32_t srcX, int32_t srcY,
                       int32_t srcW, int32_t srcH, int32_t newWidth, int32_t newHeight);

// The same for palette pixels (1 byte, or index-alpha pairs under IMAGE_FLAG_ALPHA), nearest
// without rounding; the new buffer holds newWidth x newHeight x 2 bytes.
uint8_t* ResizeIndexImage(const uint8_t* pixels, int32_t bufferWidth, int32_t bufferHeight, int32_t srcX, int32_t srcY,
                          int32_t srcW, int32_t srcH, int32_t newWidth, int32_t newHeight, uint32_t imageFlags);

// 16.16 samples of a 32-bit buffer with rows of bufferWidth pixels. SampleBilinear mixes the
// 2 x 2 pixels whose top-left is (fx >> 16, fy >> 16); the caller keeps all four inside.
// SampleClamped takes the pixel at (fx >> 16, fy >> 16) clamped into the buffer, with alpha 0
// when clamping was needed.
uint32_t SampleBilinear(const uint8_t* pixels, int32_t bufferWidth, int64_t fx, int64_t fy);
uint32_t SampleClamped(const uint8_t* pixels, int32_t bufferWidth, int32_t bufferHeight, int64_t fx, int64_t fy);
