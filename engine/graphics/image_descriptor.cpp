/*
 * Manages the heap buffers behind decoded pictures: cutting one cell out of a grid, releasing a
 * record and deep-copying it. The flags decide who owns the palette and delay buffers, so they
 * must agree with how those buffers were obtained. Copying releases the target first, so the
 * target must already be a zeroed or valid record.
 */
#include "engine/graphics/image_descriptor.h"

#include <cstdlib>
#include <cstring>

ImageDescriptor ExtractGridFrame(const ImageDescriptor& grid, int32_t index) {
    ImageDescriptor d;
    d.width = grid.width;
    d.height = grid.height;
    d.colorKey = grid.colorKey;
    d.anchorX = grid.anchorX;
    d.anchorY = grid.anchorY;
    d.flags = grid.flags & ~IMAGE_FLAG_DELAYS;
    d.frameCount = 1;
    d.framesPerRow = 1;

    const size_t rowBytes = size_t(grid.width) * 4;
    const size_t size = rowBytes * grid.height;
    // At least one byte is requested, so a null result means a failed allocation even when the
    // frame is empty.
    d.pixels = static_cast<uint8_t*>(std::calloc(size ? size : 1, 1));
    d.dataSize = uint32_t(size);
    if (!d.pixels || !grid.pixels || size == 0 || index < 0) return d;

    const int64_t fpr = grid.framesPerRow > 1 ? grid.framesPerRow : 1;
    const size_t stride = rowBytes * size_t(fpr);
    // Full rows of cells come first, then the cells to the left. For 10 x 8 frames, 4 per row,
    // rowBytes is 40 and stride 160, so index 5 starts at 1 * 8 * 160 + 1 * 40 = 1320.
    const size_t first = size_t(index / fpr) * grid.height * stride + size_t(index % fpr) * rowBytes;
    // Only rows that lie wholly inside the grid's buffer are copied.
    for (size_t y = 0; y < grid.height; ++y) {
        const size_t at = first + y * stride;
        if (at + rowBytes > grid.dataSize || at + rowBytes < at) break;
        std::memcpy(d.pixels + y * rowBytes, grid.pixels + at, rowBytes);
    }
    return d;
}

void FreeImageDescriptor(ImageDescriptor* d) {
    if (!d) return;
    if ((d->flags & IMAGE_FLAG_DELAYS) && d->frameDelays) std::free(d->frameDelays);
    if ((d->flags & IMAGE_FLAG_PALETTE) && d->palette) std::free(d->palette);
    std::free(d->pixels);
    *d = ImageDescriptor{};
}

void CopyImageDescriptor(const ImageDescriptor* s, ImageDescriptor* t, bool withPixels) {
    if (!s || !t || s == t) return;
    FreeImageDescriptor(t);
    *t = *s;
    // The struct assignment has just copied the source's pointers. Owned ones must be replaced, or
    // both records would free the same buffer.
    t->frameDelays = nullptr;
    if ((s->flags & IMAGE_FLAG_DELAYS) && s->frameDelays) {
        const size_t bytes = size_t(s->frameCount) * sizeof(uint32_t);
        t->frameDelays = static_cast<uint32_t*>(std::malloc(bytes ? bytes : 1));
        if (t->frameDelays && bytes) std::memcpy(t->frameDelays, s->frameDelays, bytes);
    } else if (!(s->flags & IMAGE_FLAG_DELAYS)) {
        t->frameDelays = s->frameDelays;  // not owned: shared as is
    }
    if ((s->flags & IMAGE_FLAG_PALETTE) && s->palette) {
        const size_t bytes = size_t(s->paletteCount) * 3;
        t->palette = static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
        if (t->palette && bytes) std::memcpy(t->palette, s->palette, bytes);
    }
    t->pixels = nullptr;
    t->dataSize = 0;
    if (withPixels && s->pixels) {
        t->pixels = static_cast<uint8_t*>(std::malloc(s->dataSize ? s->dataSize : 1));
        if (t->pixels) {
            std::memcpy(t->pixels, s->pixels, s->dataSize);
            t->dataSize = s->dataSize;
        }
    }
    // The pixel layout is copied unchanged, so a grid keeps its frames per row.
    t->framesPerRow = s->framesPerRow;
    t->registeredAt = 0;
    t->reserved = 0;
}
