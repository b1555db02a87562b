/*
 * Reads pixels and timing from the borrowed descriptor and steps the animation of one handle. Hit
 * tests, colour and alpha all go through PixelOffset, which turns a position in the current frame
 * into a byte offset or -1. The current frame lives in the handle, but the dirty mark is a flag in
 * the descriptor, so handles on the same descriptor share it. SetFrameByTime chooses a frame from
 * the delays and hands it to SetFrame.
 */
#include "engine/graphics/picture_handle.h"

namespace {

// The % operator keeps the sign of i, so a negative rest is lifted by n: -1 with 4 frames gives 3.
// n must be positive.
int64_t FloorMod(int64_t i, int64_t n) {
    const int64_t m = i % n;
    return m < 0 ? m + n : m;
}

// The frameCount check also protects the modulo in GetFrameDelay from dividing by zero.
bool HasDelayTable(const ImageDescriptor* d) {
    return d && (d->flags & IMAGE_FLAG_DELAYS) && d->frameDelays && d->frameCount > 0;
}

}  // namespace

int64_t PictureHandle::PixelOffset(int64_t x, int64_t y) const {
    const ImageDescriptor* d = m_info.image;
    if (!d || !d->pixels) return -1;
    const int64_t f = m_info.frame;
    const int64_t w = d->width;
    const int64_t h = d->height;
    int64_t index;
    int64_t bytes;
    // Frames lie side by side in a grid here, 4 bytes a pixel whatever the flags say. With 10 x 10
    // frames, 4 per row, pixel (2, 3) of frame 5 has index (1 * 10 + 3) * 40 + 10 + 2 = 532, byte
    // 2128.
    if (d->framesPerRow > 1) {
        const int64_t fpr = d->framesPerRow;
        if (f < 0) return -1;
        index = (f / fpr * h + y) * (w * fpr) + (f % fpr) * w + x;
        bytes = 4;
    } else {
        // Otherwise the frames are stacked one below the other, so frame f starts after f * h full
        // rows.
        index = x + y * w + f * h * w;
        bytes = ImagePixelBytes(d->flags);
    }
    const int64_t at = index * bytes;
    // This guards the whole buffer, not the frame: an x beyond the width but inside the buffer
    // answers a pixel of another row.
    if (index < 0 || at + bytes > int64_t(d->dataSize)) return -1;
    return at;
}

bool PictureHandle::HitTestPixel(int32_t x, int32_t y) const {
    const ImageDescriptor* d = m_info.image;
    if (!d) return false;
    if (x < 0 || x >= m_info.width || y < 0 || y >= m_info.height) return false;
    const int64_t at = PixelOffset(int64_t(x) + m_info.srcX, int64_t(y) + m_info.srcY);
    if (at < 0) return false;
    const uint8_t* p = d->pixels + at;
    if (d->framesPerRow > 1 || !IsPaletteImage(d->flags)) return p[3] != 0;
    // The key of a palette picture is compared with the index, so a key above 255 makes no index
    // transparent.
    if (p[0] == d->colorKey) return false;
    if (d->flags & IMAGE_FLAG_ALPHA) return p[1] != 0;
    return true;
}

// SetImage replaces the pointer but not the stored serial, so a handle given another descriptor
// that way is not current until SetInfo brings the matching serial.
bool PictureHandle::IsCurrent() const { return m_info.image && m_info.serial == m_info.image->serial; }

void PictureHandle::SetDirty() {
    if (m_info.image) m_info.image->flags |= IMAGE_FLAG_DIRTY;
}

void PictureHandle::ClearDirty() {
    if (m_info.image) m_info.image->flags &= ~IMAGE_FLAG_DIRTY;
}

uint32_t PictureHandle::GetColorKey() const { return m_info.image ? m_info.image->colorKey : NO_BLEND_COLOR; }

PictureInfo* PictureHandle::GetInfo(PictureInfo* out) const {
    if (out) *out = m_info;
    return out;
}

uint32_t PictureHandle::GetFrameDelay(int32_t i) const {
    const ImageDescriptor* d = m_info.image;
    if (!HasDelayTable(d)) return 0;
    return d->frameDelays[FloorMod(i, d->frameCount)];
}

uint32_t PictureHandle::GetTotalDuration() const {
    const ImageDescriptor* d = m_info.image;
    if (!HasDelayTable(d)) return 0;
    uint32_t sum = 0;
    for (uint32_t k = 0; k < d->frameCount; ++k) sum += d->frameDelays[k];
    return sum;
}

int32_t PictureHandle::GetAnchorX() const { return m_info.image ? int32_t(m_info.image->anchorX) : 0; }

int32_t PictureHandle::GetAnchorY() const { return m_info.image ? int32_t(m_info.image->anchorY) : 0; }

uint32_t PictureHandle::GetColorAt(int32_t x, int32_t y) const {
    const ImageDescriptor* d = m_info.image;
    if (!d) return 0;
    const int64_t at = PixelOffset(x, y);
    if (at < 0) return 0;
    const uint8_t* p = d->pixels + at;
    // Pixels are stored blue, green, red while a COLORREF has red in its low byte: bytes 10 20 30
    // (hex) answer 0x102030.
    if (d->framesPerRow > 1 || !IsPaletteImage(d->flags))
        return uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
    if (!d->palette) return 0;
    // Without IMAGE_FLAG_PALETTE the palette is taken as a full block of 3-byte entries, and
    // paletteCount is not consulted.
    const uint32_t entries = (d->flags & IMAGE_FLAG_PALETTE) ? d->paletteCount : PALETTE_BLOCK_BYTES / 3;
    if (p[0] >= entries) return 0;
    const uint8_t* e = d->palette + size_t(p[0]) * 3;
    return uint32_t(e[0]) | uint32_t(e[1]) << 8 | uint32_t(e[2]) << 16;
}

uint8_t PictureHandle::GetAlphaAt(int32_t x, int32_t y) const {
    const ImageDescriptor* d = m_info.image;
    if (!d) return 0;
    const int64_t at = PixelOffset(x, y);
    if (at < 0) return 0;
    const uint8_t* p = d->pixels + at;
    if (d->framesPerRow > 1 || !IsPaletteImage(d->flags)) return p[3];
    if (d->flags & IMAGE_FLAG_ALPHA) return p[1];
    return p[0] == d->colorKey ? 0 : 255;
}

uint32_t PictureHandle::GetFrameCount() const { return m_info.image ? m_info.image->frameCount : 0; }

NameKey* PictureHandle::GetNameKey(NameKey* out) const {
    if (out) *out = m_info.nameKey;
    return out;
}

void PictureHandle::SetSize(int32_t width, int32_t height) {
    m_info.width = width;
    m_info.height = height;
}

uint32_t PictureHandle::SetFrame(int32_t i) {
    ImageDescriptor* d = m_info.image;
    if (!d || d->frameCount < 2) return 0;
    const int32_t frame = int32_t(FloorMod(i, d->frameCount));
    // Compared before the frame is stored, so showing the same frame again causes no dirty mark.
    if (frame != m_info.frame) d->flags |= IMAGE_FLAG_DIRTY;
    m_info.frame = frame;
    return GetFrameDelay(frame);
}

uint32_t PictureHandle::NextFrame() {
    const ImageDescriptor* d = m_info.image;
    if (!d || d->frameCount < 2) return 0;
    // Widened before adding 1, so the largest int32_t cannot overflow.
    m_info.frame = int32_t(FloorMod(int64_t(m_info.frame) + 1, d->frameCount));
    return GetFrameDelay(m_info.frame);
}

uint32_t PictureHandle::SetFrameByTime(uint32_t elapsed, uint32_t start) {
    const ImageDescriptor* d = m_info.image;
    if (!d || d->frameCount == 1 || !HasDelayTable(d)) return start;
    const uint32_t total = GetTotalDuration();
    // When the delays add up to 0 the modulo is skipped. No t is then below acc, and the loop ends
    // with the answer `start`.
    const uint32_t t = total != 0 ? elapsed % total : elapsed;
    const uint64_t count = d->frameCount;
    uint64_t acc = 0;
    // Walks from `start` until the summed delays pass t. With delays 100, 50, 200, start 1 and
    // elapsed 400, t is 400 % 350 = 50; frame 1 ends at 50, which is not above t, so frame 2 is
    // shown.
    for (uint64_t k = 0; k < count; ++k) {
        const uint32_t f = uint32_t((k + start) % count);
        acc += d->frameDelays[f];
        if (t < acc) {
            if (int64_t(f) == m_info.frame) return start;
            return SetFrame(int32_t(f));
        }
    }
    return start;
}
