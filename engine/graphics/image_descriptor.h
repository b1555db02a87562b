// Decoded pictures (ImageDescriptor) and the borrowed references to them (PictureInfo).
// Pixel, palette and delay buffers of a descriptor come from std::malloc/std::calloc and are
// released with std::free (FreeImageDescriptor); whoever registers a descriptor owns them.
#pragma once
#include <cstddef>
#include <cstdint>
#include "engine/kernel/name_key.h"

constexpr uint32_t IMAGE_FLAG_COLORKEY = 0x1;       // transparent colour or index
constexpr uint32_t IMAGE_FLAG_PALETTE_BLOCK = 0x2;  // palette pixels, palette is a 32-byte block
constexpr uint32_t IMAGE_FLAG_PALETTE = 0x4;        // palette pixels, paletteCount RGB entries
constexpr uint32_t IMAGE_FLAG_ALPHA = 0x8;          // alpha channel (palette: index-alpha pairs)
constexpr uint32_t IMAGE_FLAG_DELAYS = 0x10;        // frameDelays present
constexpr uint32_t IMAGE_FLAG_ANCHOR = 0x20;        // anchorX/anchorY were given
constexpr uint32_t IMAGE_FLAG_DIRTY = 0x200;        // shown content changed since last cleared

constexpr uint32_t IMAGE_NO_COLOR_KEY_INDEX = 256;  // palette colorKey meaning "none"
constexpr uint32_t PALETTE_BLOCK_BYTES = 32;
constexpr uint32_t NO_BLEND_COLOR = 0xff00ff;  // PictureInfo.blendColor meaning "none"

// Pixels: 32-bit pictures are 4 bytes blue, green, red, alpha; palette pictures 1 byte (index)
// or, under IMAGE_FLAG_ALPHA, 2 bytes (index, alpha). Rows top to bottom without gaps.
// Normal layout (framesPerRow <= 1): frames one below the other, width x (height x frameCount).
// Grid layout (framesPerRow > 1, 32-bit only): one buffer row is width x framesPerRow pixels.
struct ImageDescriptor {
    uint32_t serial = 0;        // paint module's registration number; 1 for a surface
    uint16_t width = 0;         // of one frame, pixels
    uint16_t height = 0;        // of one frame, pixels
    uint8_t* pixels = nullptr;  // all frames, owned
    uint32_t dataSize = 0;      // bytes of pixels
    uint32_t colorKey = 0;      // palette: transparent index (256 none); 32-bit: COLORREF, informative
    uint16_t frameCount = 0;
    uint32_t flags = 0;          // IMAGE_FLAG_*
    uint8_t* palette = nullptr;  // paletteCount x {red, green, blue}; owned under IMAGE_FLAG_PALETTE
    uint16_t paletteCount = 0;
    uint32_t* frameDelays = nullptr;  // frameCount entries in ms; owned under IMAGE_FLAG_DELAYS
    int16_t anchorX = 0;              // split offsets from the frame's centre
    int16_t anchorY = 0;
    int32_t framesPerRow = 0;   // > 1: grid layout
    uint32_t registeredAt = 0;  // engine clock (ms) at registration
    uint32_t reserved = 0;
};

// A borrowed reference to a descriptor. A zeroed record (null image) means no picture.
struct PictureInfo {
    uint32_t serial = 0;               // the descriptor's serial when this record was filled
    ImageDescriptor* image = nullptr;  // not owned
    int32_t srcX = 0;                  // used rectangle inside a frame
    int32_t srcY = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t frame = 0;
    uint32_t blendColor = 0;  // COLORREF faded toward below full opacity; 0xff00ff none;
                              // top byte is an alpha threshold
    NameKey nameKey;          // the key under which the picture is cached
};

inline bool IsPaletteImage(uint32_t flags) { return (flags & (IMAGE_FLAG_PALETTE | IMAGE_FLAG_PALETTE_BLOCK)) != 0; }

// Bytes of one pixel for a descriptor's flags: 4, or 1/2 for palette pictures.
inline uint32_t ImagePixelBytes(uint32_t flags) {
    if (!IsPaletteImage(flags)) return 4;
    return (flags & IMAGE_FLAG_ALPHA) ? 2 : 1;
}

// A new single-frame 32-bit descriptor holding frame `index` of a grid picture. The caller
// owns the result's pixel buffer (FreeImageDescriptor or std::free). Cells that lie outside
// the grid's pixel buffer come out zeroed (transparent).
ImageDescriptor ExtractGridFrame(const ImageDescriptor& grid, int32_t index);

// Frees the owned buffers and zeroes the record; null does nothing. The 32-byte palette block
// of IMAGE_FLAG_PALETTE_BLOCK pictures is not owned and not freed.
void FreeImageDescriptor(ImageDescriptor* descriptor);

// Deep copy into target (freed first); nothing when either pointer is null. Without pixels the
// copy has a null buffer and dataSize 0. A grid picture's copy keeps its framesPerRow.
void CopyImageDescriptor(const ImageDescriptor* source, ImageDescriptor* target, bool withPixels);
