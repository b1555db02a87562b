// Pixel kernels of the software blit: each walks a destination area, fetches the matching
// source pixel and combines it with the 32-bit destination (blue, green, red, alpha).
// Callers (DrawImage) guarantee that the clip rectangle lies inside the destination and that
// the source rectangle lies inside the source buffer; kernels write only inside the clip.
// No state, no locks; integer fixed point inside the pixel loops.
#pragma once
#include <cstdint>
#include "engine/kernel/entity_geometry.h"
#include "engine/graphics/image_descriptor.h"

struct BlendJob {
    uint8_t* dst = nullptr;  // 32-bit destination pixels
    int32_t dstWidth = 0;    // destination row length in pixels
    // Unrotated kernels: top-left of the drawn box; rotated and invert kernels: top-left of
    // the swept square (centre - radius).
    int32_t x0 = 0;
    int32_t y0 = 0;
    EntityRect clip;               // destination pixels drawn: left <= x < right, top <= y < bottom
    const uint8_t* src = nullptr;  // source pixels: 4 bytes, or 1/2 bytes for palette sources
    int32_t srcWidth = 0;          // source buffer row length in pixels
    int32_t srcHeight = 0;
    int32_t srcX = 0;  // drawn source rectangle
    int32_t srcY = 0;
    int32_t w = 0;
    int32_t h = 0;
    double opacity = 1.0;                          // 0..1
    uint32_t blendColor = NO_BLEND_COLOR;          // COLORREF, top byte an alpha threshold
    double angle = 0.0;                            // degrees, rotated kernels only
    uint32_t colorKey = IMAGE_NO_COLOR_KEY_INDEX;  // palette kernels: index never drawn
    const uint32_t* palette = nullptr;             // palette kernels: 256 entries from MakePaletteTable
    bool srcHasAlpha = false;                      // InvertUnder8: the source holds index-alpha pairs
};

// The picture's palette as 32-bit colours (blue in the low byte, alpha 0). Entries past the
// palette's end are black. A IMAGE_FLAG_PALETTE_BLOCK palette counts as 32 bytes.
void MakePaletteTable(const ImageDescriptor& image, uint32_t out[256]);

// Pictures without an alpha channel.
void BlendStraight32(const BlendJob& job);
void BlendStraightRotated32(const BlendJob& job);
void BlendStraight8(const BlendJob& job);
void BlendStraightRotated8(const BlendJob& job);
// Pictures with an alpha channel (palette: index-alpha pairs).
void BlendAlpha32(const BlendJob& job);
void BlendAlphaInside32(const BlendJob& job);
void BlendAlphaRotated32(const BlendJob& job);
void BlendAlpha8(const BlendJob& job);
void BlendAlphaInside8(const BlendJob& job);
void BlendAlphaRotated8(const BlendJob& job);
// Bilinear rotation (16.16); colour key and blend colour are not used.
void BlendSmoothRotated32(const BlendJob& job);
void BlendSmoothRotated8(const BlendJob& job);
void BlendAlphaSmoothRotated8(const BlendJob& job);
// Inverts the destination under the drawable source pixels.
void InvertUnder32(const BlendJob& job);
void InvertUnder8(const BlendJob& job);

// One smooth-rotation sample (colour with its alpha) over a destination pixel.
uint32_t BlendSmoothPixel(uint32_t dest, uint32_t sample, uint32_t o255);
// The 32-bit pixel at (x, y) clamped to the w x h rectangle at (x0, y0) of a buffer with rows of
// `stride` pixels; its alpha becomes 0 when clamping was needed.
uint32_t SampleEdge32(const uint8_t* pixels, int32_t stride, int32_t x0, int32_t y0, int32_t w, int32_t h, int64_t x,
                      int64_t y);
