/*
 * Keeps a block of 32-bit pixels in memory, draws shapes, pictures and text into it, and presents
 * the result through a picture handle. Create sets up the font state, the buffer and the
 * descriptor, and Resize swaps the buffer later; each then calls BuildDescriptor, so the handle
 * describes the current pixels. Shape and text calls take their colour and layout from m_font,
 * while fills use m_background. Text borrows the shared renderer under a lock and puts its
 * previous font state back. Drawing methods mark the picture changed after writing, and some also
 * call Refresh.
 */
#include "engine/core/surface_entity.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/kernel/draw_list.h"
#include "engine/kernel/game_core.h"
#include "engine/graphics/draw_image.h"
#include "engine/graphics/text_fit.h"
#include "engine/core/text_lines.h"
#include "platform/markup_text.h"
#include "platform/textcodec.h"

namespace {

constexpr int32_t kMaxSide = 65535;  // the descriptor keeps sizes in 16 bits

// Colours arrive with red in the low byte, while pixels hold blue there, so code that moves
// between the two goes through these three helpers.
uint8_t Red(uint32_t colour) { return colour & 0xFF; }
uint8_t Green(uint32_t colour) { return (colour >> 8) & 0xFF; }
uint8_t Blue(uint32_t colour) { return (colour >> 16) & 0xFF; }

// trunc(255 x a) kept to a byte's range.
uint8_t AlphaByte(double a) {
    // Written as a negated test so that NaN also gives 0 and never reaches the cast below. In
    // between, 0.5 gives 127.
    if (!(a > 0.0)) return 0;
    if (a >= 1.0) return 255;
    return static_cast<uint8_t>(255.0 * a);
}

// Holds the renderer's lock for a scope, so early returns release it too. The pointer is used
// unchecked: test m_renderer before building one.
class RendererLock {
public:
    explicit RendererLock(FontRenderer* r) : m_r(r) { m_r->Lock(); }
    ~RendererLock() { m_r->Unlock(); }
    RendererLock(const RendererLock&) = delete;
    RendererLock& operator=(const RendererLock&) = delete;

private:
    FontRenderer* m_r;
};

}  // namespace

// Hands the descriptor over by pointer when the paint module exists, so it must not be touched
// afterwards. Without a core or that module it is freed here. The pixels go with the descriptor,
// which is why m_pixels is only cleared and not freed.
SurfaceEntity::~SurfaceEntity() {
    if (!m_image) return;
    GameCore* core = GetCore();
    if (core && core->FindModule(MODULE_PAINT)) {
        core->SendMessage(MODULE_PAINT, PAINTMSG_FREE_IMAGE, reinterpret_cast<intptr_t>(m_image), 0);
    } else {
        FreeImageDescriptor(m_image);
        delete m_image;
    }
    m_image = nullptr;
    m_pixels = nullptr;
}

// Refills the same ImageDescriptor object if there is one, so its address stays the same across
// resizes. It overwrites the old pixel pointer without freeing it: callers release the old buffer
// first and set m_pixels before calling. Sizes must already be within kMaxSide, as they are cut to
// 16 bits. A key set through SetImageColourKey is replaced by the default here.
void SurfaceEntity::BuildDescriptor(int32_t w, int32_t h) {
    if (!m_image) m_image = new ImageDescriptor;
    ImageDescriptor& d = *m_image;
    d = ImageDescriptor{};
    d.serial = 1;
    d.width = static_cast<uint16_t>(w);
    d.height = static_cast<uint16_t>(h);
    d.pixels = reinterpret_cast<uint8_t*>(m_pixels);
    d.dataSize = static_cast<uint32_t>(w) * static_cast<uint32_t>(h) * 4u;
    d.colorKey = SURFACE_KEY_COLOUR;
    d.frameCount = 1;
    d.flags = IMAGE_FLAG_COLORKEY | IMAGE_FLAG_ALPHA;
    d.framesPerRow = 1;
    PictureInfo info;
    info.serial = d.serial;
    info.image = m_image;
    info.width = w;
    info.height = h;
    info.frame = 0;
    info.blendColor = SURFACE_KEY_COLOUR;
    m_picture.SetInfo(info);
}

void SurfaceEntity::Create(int32_t width, int32_t height, uint32_t background, FontRenderer* renderer) {
    m_background = background;
    m_renderer = renderer;
    m_font = FontState{};
    // Taken from the requested height, before the size check below can turn it into 0.
    m_font.height = height / 2;
    m_font.weight = 400;
    m_font.colour = 0;
    m_font.wrap = 1;
    m_font.alpha = 255;
    // A size out of range gives an empty 0 x 0 surface instead of a failure. m_pixels then stays
    // null, and the drawing code tests for that.
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) width = height = 0;
    if (m_image) FreeImageDescriptor(m_image);  // a second Create replaces the buffer
    m_w = width;
    m_h = height;
    m_pixels = width ? static_cast<uint32_t*>(std::calloc(size_t(width) * size_t(height), 4)) : nullptr;
    // A failed allocation ends in the same empty state, so a null buffer never goes with a nonzero
    // size.
    if (!m_pixels) m_w = m_h = 0;
    BuildDescriptor(m_w, m_h);
    m_g.width = m_w;
    m_g.height = m_h;
    // Has to follow BuildDescriptor, because Clear asks m_picture for the key colour.
    Clear();
    Refresh();
}

// Swaps red and blue and adds full alpha, except for the key colour, which gets alpha 0. Red
// 0x0000FF becomes 0xFFFF0000; the key 0xFF00FF becomes 0x00FF00FF. The comparison covers all 32
// bits of the colour.
uint32_t SurfaceEntity::ColourToPixel(uint32_t colour, uint32_t key) {
    const uint32_t rgb = uint32_t(Red(colour)) << 16 | uint32_t(Green(colour)) << 8 | Blue(colour);
    return colour == key ? rgb : (0xFF000000u | rgb);
}

void SurfaceEntity::FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (!m_pixels) return;
    const uint32_t p = ColourToPixel(m_background, GetColourKey());
    // Clamping both ends also deals with rectangles wholly outside: left ends up at or past right
    // and the loops do not run.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, m_w);
    bottom = std::min(bottom, m_h);
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x) m_pixels[size_t(y) * m_w + x] = p;
    MarkChanged();
}

void SurfaceEntity::Clear() {
    if (m_pixels) {
        const uint32_t key = GetColourKey();
        // A background equal to the key clears to plain 0, where ColourToPixel would keep the
        // key's RGB under alpha 0.
        const uint32_t p = m_background == key ? 0u : ColourToPixel(m_background, key);
        std::fill(m_pixels, m_pixels + size_t(m_w) * m_h, p);
    }
    MarkChanged();
}

void SurfaceEntity::SetPixel(int32_t x, int32_t y, uint32_t colour) {
    // Overwrites without blending and ignores points outside, so the shape loops may pass
    // unclipped coordinates. It does not mark the picture changed; those loops do so once at the
    // end.
    if (Inside(x, y)) m_pixels[size_t(y) * m_w + x] = ColourToPixel(colour, GetColourKey());
}

void SurfaceEntity::SetPixelAlpha(int32_t x, int32_t y, double alpha) {
    if (!Inside(x, y)) return;
    uint32_t& p = m_pixels[size_t(y) * m_w + x];
    // Only the top byte changes. The RGB stays, even under alpha 0, so a later call can make the
    // pixel visible again.
    p = (p & 0x00FFFFFFu) | uint32_t(AlphaByte(alpha)) << 24;
}

void SurfaceEntity::DrawBorder(uint32_t colour, int32_t t) {
    // Rings beyond the longer side would be clipped entirely, so a huge thickness costs no extra
    // passes. A negative one draws nothing.
    t = std::clamp(t, 0, std::max(m_w, m_h));
    for (int32_t i = 0; i < t; ++i) {
        for (int32_t x = 0; x < m_w; ++x) {
            SetPixel(x, i, colour);
            SetPixel(x, m_h - 1 - i, colour);
        }
        for (int32_t y = 0; y < m_h; ++y) {
            SetPixel(i, y, colour);
            SetPixel(m_w - 1 - i, y, colour);
        }
    }
    MarkChanged();
}

void SurfaceEntity::DrawDottedBorder(uint32_t colour) {
    // Opposite edges use the same even coordinates: a surface 5 wide gets dots at x = 0, 2 and 4
    // on both the top and bottom rows.
    for (int32_t x = 0; x < m_w; x += 2) {
        SetPixel(x, 0, colour);
        SetPixel(x, m_h - 1, colour);
    }
    for (int32_t y = 0; y < m_h; y += 2) {
        SetPixel(0, y, colour);
        SetPixel(m_w - 1, y, colour);
    }
    MarkChanged();
}

// Straight lines include both end points. A sloped line walks its longer axis, one pixel a step so
// that no gaps appear, and stops before its far end: (0,0) to (2,4) has 4 steps and slope 0.5,
// giving x = 0, 0, 1, 1 for y = 0 to 3. Differences are taken in 64 bits because two int32
// coordinates can lie further apart than an int32 holds.
void SurfaceEntity::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const uint32_t c = m_font.colour;
    // Only the steps that can land inside the surface are walked (the rest would be clipped).
    if (x1 == x2) {
        const int64_t from = std::max<int64_t>(std::min(y1, y2), 0), to = std::min<int64_t>(std::max(y1, y2), m_h - 1);
        for (int64_t y = from; y <= to; ++y) SetPixel(x1, int32_t(y), c);
    } else if (y1 == y2) {
        const int64_t from = std::max<int64_t>(std::min(x1, x2), 0), to = std::min<int64_t>(std::max(x1, x2), m_w - 1);
        for (int64_t x = from; x <= to; ++x) SetPixel(int32_t(x), y1, c);
    } else if (std::llabs(int64_t(x2) - x1) <= std::llabs(int64_t(y2) - y1)) {
        // Walking always goes downwards, so both points are swapped together to keep the slope.
        if (y1 > y2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        const int64_t steps = int64_t(y2) - y1;
        const double slope = double(int64_t(x2) - x1) / double(steps);
        // Steps above row 0 are skipped and the walk ends at the last row. With y1 = -10 it starts
        // at i = 10.
        const int64_t from = std::max<int64_t>(0, -int64_t(y1)), to = std::min<int64_t>(steps, int64_t(m_h) - y1);
        for (int64_t i = from; i < to; ++i) {
            const double x = std::trunc(double(i) * slope + x1);
            // The range is tested while x is still a double, since converting one that does not
            // fit an int32 is undefined.
            if (x >= 0 && x < m_w) SetPixel(int32_t(x), int32_t(y1 + i), c);
        }
    } else {
        if (x1 > x2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        const int64_t steps = int64_t(x2) - x1;
        const double slope = double(int64_t(y2) - y1) / double(steps);
        const int64_t from = std::max<int64_t>(0, -int64_t(x1)), to = std::min<int64_t>(steps, int64_t(m_w) - x1);
        for (int64_t i = from; i < to; ++i) {
            const double y = std::trunc(y1 + double(i) * slope);
            if (y >= 0 && y < m_h) SetPixel(int32_t(x1 + i), int32_t(y), c);
        }
    }
    MarkChanged();
    Refresh();
}

// Sorts the corners, then clamps the low bounds up to 0 and the high bounds down to the last
// pixel; all four are inclusive. A rectangle outside comes out reversed: on a surface 10 wide, x
// from 12 to 15 gives l = 12, r = 9 and the answer false. An empty surface fails the same way,
// with r = -1.
bool SurfaceEntity::ClampRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t* l, int32_t* t, int32_t* r,
                              int32_t* b) const {
    *l = std::max(std::min(x1, x2), 0);
    *r = std::max(x1, x2);
    if (*r >= m_w) *r = m_w - 1;
    *t = std::max(std::min(y1, y2), 0);
    *b = std::max(y1, y2);
    if (*b >= m_h) *b = m_h - 1;
    return *l <= *r && *t <= *b;
}

void SurfaceEntity::DrawRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool fill, int32_t) {
    int32_t l, t, r, b;
    // A rectangle one pixel wide or high after clamping draws nothing. InvertRect, which shares
    // ClampRect, does accept those.
    if (ClampRect(x1, y1, x2, y2, &l, &t, &r, &b) && l != r && t != b) {
        const uint32_t c = m_font.colour;
        if (fill) {
            for (int32_t y = t; y <= b; ++y)
                for (int32_t x = l; x <= r; ++x) SetPixel(x, y, c);
        } else {
            for (int32_t x = l; x <= r; ++x) {
                SetPixel(x, t, c);
                SetPixel(x, b, c);
            }
            for (int32_t y = t; y <= b; ++y) {
                SetPixel(l, y, c);
                SetPixel(r, y, c);
            }
        }
    }
    MarkChanged();
    Refresh();
}

void SurfaceEntity::DrawDottedRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    int32_t l, t, r, b;
    if (ClampRect(x1, y1, x2, y2, &l, &t, &r, &b) && l != r && t != b) {
        const uint32_t c = m_font.colour;
        // Dots count from the clamped left and top edges, so clipping can shift the pattern. The
        // far corner gets a dot only when a span is even.
        for (int32_t x = l; x <= r; x += 2) {
            SetPixel(x, t, c);
            SetPixel(x, b, c);
        }
        for (int32_t y = t; y <= b; y += 2) {
            SetPixel(l, y, c);
            SetPixel(r, y, c);
        }
    }
    MarkChanged();
    Refresh();
}

void SurfaceEntity::DrawPicture(const PictureInfo* info, int32_t x, int32_t y, int32_t w, int32_t h, double angle,
                                double alpha) {
    if (!info || !info->image || !m_pixels) return;
    // Zero is resolved before negative, and m_w is never negative, so the two cases cannot run
    // into each other.
    if (w == 0) w = m_w;
    if (w < 0) w = info->width;
    if (h == 0) h = m_h;
    if (h < 0) h = info->height;
    DrawTarget target;
    target.pixels = reinterpret_cast<uint8_t*>(m_pixels);
    target.width = m_w;
    target.height = m_h;
    target.bytesPerPixel = 4;
    target.colorKey = GetColourKey();
    DrawPlacement place;
    place.angle = angle;
    // The placement works from the centre, with odd sizes rounded up: w = 5 puts it at x + 3.
    place.centreX = x + (w + 1) / 2;
    place.centreY = y + (h + 1) / 2;
    place.width = w;
    place.height = h;
    // Half the diagonal, which is as far as a corner reaches at any angle. A 6 x 8 picture gives
    // 5.
    place.radius =
        (w > 0 && h > 0) ? static_cast<int32_t>(std::sqrt((w / 2.0) * (w / 2.0) + (h / 2.0) * (h / 2.0))) : 0;
    const ImageDescriptor& d = *info->image;
    if (d.framesPerRow > 1) {
        // Frames laid out in a grid are copied out first. The copy belongs to this call and must
        // be freed after the drawing.
        ImageDescriptor frame = ExtractGridFrame(d, info->frame);
        DrawImage(target, place, frame, info->srcX, info->srcY, info->width, info->height, alpha, info->blendColor);
        FreeImageDescriptor(&frame);
    } else {
        // Otherwise frames are stacked downwards, so the source row moves by whole frames: frame 2
        // of height 32 with srcY 5 starts at row 69. The sum is made in 64 bits, and nothing is
        // drawn if it does not fit an int32.
        const int64_t srcY = int64_t(info->srcY) + int64_t(info->frame) * d.height;
        if (srcY >= INT32_MIN && srcY <= INT32_MAX)
            DrawImage(target, place, d, info->srcX, int32_t(srcY), info->width, info->height, alpha, info->blendColor);
    }
    // Turns any key-coloured pixels the picture left behind transparent, and also marks the change
    // and refreshes.
    ApplyColourKey();
}

void SurfaceEntity::DrawVerticalPieces(const PictureInfo* top, const PictureInfo* middle, const PictureInfo* bottom) {
    if (!top || !middle || !bottom) return;
    const int32_t tH = top->height, bH = bottom->height;
    const int32_t hh = static_cast<int32_t>(GetHeight());
    // A computed height of 0 would mean "the whole surface" to DrawPicture: such parts are skipped.
    auto part = [&](const PictureInfo* p, int32_t y, int32_t h) {
        if (h > 0) DrawPicture(p, 0, y, 0, h, 0.0, 1.0);
    };
    // With height 100, a top of 20 and a bottom of 30, the middle is scaled to 50 rows from y = 20
    // and the bottom starts at 70. When there is no room for a middle, the top and bottom are each
    // scaled to half the height. A width of 0 stretches every part across the surface.
    if (hh > tH + bH) {
        part(top, 0, tH);
        part(middle, tH, hh - tH - bH);
        part(bottom, hh - bH, bH);
    } else {
        part(top, 0, hh / 2);
        part(bottom, hh - hh / 2, hh / 2);
    }
}

// Cuts one picture into a top, a stretched middle and a bottom. With height 30 and anchorY -5, s
// is 10; on a height of 50 the ends keep 10 rows each and source rows 10 to 19 stretch over 30.
void SurfaceEntity::DrawVerticalSlices(PictureInfo info) {
    if (!info.image) return;
    const int32_t s = info.image->anchorY + (info.height + 1) / 2;
    const int32_t hh = static_cast<int32_t>(GetHeight());
    auto slice = [&](int32_t srcY, int32_t srcH, int32_t y, int32_t h) {
        // DrawPicture gives sizes of 0 and below a meaning of their own, so empty slices must stop
        // here.
        if (srcH <= 0 || h <= 0) return;
        PictureInfo p = info;
        p.srcY = info.srcY + srcY;
        p.height = srcH;
        DrawPicture(&p, 0, y, 0, h, 0.0, 1.0);
    };
    if (hh > 2 * s) {
        slice(0, s, 0, s);
        slice(s, info.image->height - 2 * s, s, hh - 2 * s);
        slice(info.height - s, s, hh - s, s);
    } else {
        // Too short for a middle: the ends are cropped, not squeezed. A height of 15 takes the
        // first 8 rows and the last 7.
        const int32_t t = (hh + 1) / 2, b = hh - t;
        slice(0, t, 0, t);
        slice(info.height - b, b, hh - b, b);
    }
}

// The same cut along the width. With width 40 and anchorX -12, s is 8; on a width of 100 the ends
// keep 8 columns and source columns 8 to 31 stretch over 84.
void SurfaceEntity::DrawHorizontalSlices(PictureInfo info) {
    if (!info.image) return;
    const int32_t s = info.image->anchorX + (info.width + 1) / 2;
    const int32_t ww = static_cast<int32_t>(GetWidth());
    auto slice = [&](int32_t srcX, int32_t srcW, int32_t x, int32_t w) {
        if (srcW <= 0 || w <= 0) return;
        PictureInfo p = info;
        p.srcX = info.srcX + srcX;
        p.width = srcW;
        DrawPicture(&p, x, 0, w, 0, 0.0, 1.0);
    };
    if (ww > 2 * s) {
        slice(0, s, 0, s);
        slice(s, info.image->width - 2 * s, s, ww - 2 * s);
        slice(info.width - s, s, ww - s, s);
    } else {
        const int32_t l = (ww + 1) / 2, r = ww - l;
        slice(0, l, 0, l);
        slice(info.width - r, r, ww - r, r);
    }
}

void SurfaceEntity::InvertRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    int32_t l, t, r, b;
    if (m_pixels && ClampRect(x1, y1, x2, y2, &l, &t, &r, &b)) {
        for (int32_t y = t; y <= b; ++y)
            for (int32_t x = l; x <= r; ++x) {
                uint32_t& p = m_pixels[size_t(y) * m_w + x];
                // Transparent pixels are left alone and alpha is kept. Inverting can produce the
                // key colour: with the default key, green 0xFF00FF00 becomes 0xFFFF00FF, which
                // ApplyColourKey then makes transparent.
                if (p >> 24) p = (p & 0xFF000000u) | (~p & 0x00FFFFFFu);
            }
    }
    ApplyColourKey();
}

void SurfaceEntity::ResizeToText(const Markup& text, int32_t width) {
    const int32_t h = MeasureText(text, width);
    // SetSize changes the entity and Resize only the pixels, so both are needed.
    SetSize(width, h);
    Resize(width, h);
}

void SurfaceEntity::Resize(int32_t w, int32_t h) {
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) return;
    // Tiles resize their shadows on every redraw, mostly to the size they have: a new block each
    // time only churned the heap.
    if (m_pixels && w == m_w && h == m_h) {
        MarkChanged();
        Refresh();
        return;
    }
    // The new block is made before the old one is released, so a failure leaves the surface as it
    // was. A surface without pixels starts out zeroed, that is transparent.
    uint8_t* fresh = m_pixels ? ResizeImage32(reinterpret_cast<uint8_t*>(m_pixels), m_w, m_h, 0, 0, m_w, m_h, w, h)
                              : static_cast<uint8_t*>(std::calloc(size_t(w) * size_t(h), 4));
    if (!fresh) return;
    std::free(m_pixels);
    m_pixels = reinterpret_cast<uint32_t*>(fresh);
    m_w = w;
    m_h = h;
    // Must come after m_pixels is replaced: it copies that pointer into the descriptor, which
    // until then still holds the freed block.
    BuildDescriptor(w, h);
    MarkChanged();
    Refresh();
}

void SurfaceEntity::ApplyColourKey() {
    if (m_pixels) {
        const uint32_t key = GetColourKey();
        const uint32_t rgb = uint32_t(Red(key)) << 16 | uint32_t(Green(key)) << 8 | Blue(key);
        // Compares RGB only, so a match loses its alpha whatever it was, and its colour bits stay.
        for (size_t i = 0, n = size_t(m_w) * m_h; i < n; ++i)
            if ((m_pixels[i] & 0x00FFFFFFu) == rgb) m_pixels[i] &= 0x00FFFFFFu;
    }
    MarkChanged();
    Refresh();
}

// Blends each visible pixel towards the colour, with amount running from 0 to 1. The weights add
// up to 255 but the sum is divided by 256, so results round down: 200 towards 100 at 0.5 uses a =
// 127 and gives 38300 >> 8 = 149. Even an amount of 0 takes 200 to 199.
void SurfaceEntity::Tint(uint32_t colour, double amount) {
    double scaled = 255.0 * amount;
    // Catches NaN and huge amounts, which the integer cast could not take. Other amounts outside 0
    // to 1 wrap through the low byte: 2.0 gives 510, then 254.
    if (!(scaled > -1e9 && scaled < 1e9)) scaled = 0;
    const uint32_t a = static_cast<uint32_t>(static_cast<int64_t>(scaled)) & 0xFF;
    // Blue first, to match the pixel's byte order from the lowest byte up.
    const uint32_t tint[3] = {Blue(colour), Green(colour), Red(colour)};
    for (size_t i = 0, n = m_pixels ? size_t(m_w) * m_h : 0; i < n; ++i) {
        uint32_t p = m_pixels[i];
        if (!(p >> 24)) continue;
        uint32_t out = p & 0xFF000000u;
        for (int c = 0; c < 3; ++c) {
            const uint32_t v = (p >> (8 * c)) & 0xFF;
            out |= ((v * (255 - a) + tint[c] * a) >> 8) << (8 * c);
        }
        m_pixels[i] = out;
    }
    MarkChanged();
}

// Makes pixels transparent where the mask's alpha is exactly 0; partial alpha changes nothing. The
// mask must have the surface's size, otherwise the call does nothing.
void SurfaceEntity::MaskWith(const PictureInfo* info) {
    if (!info || !info->image || !m_pixels) return;
    const ImageDescriptor& d = *info->image;
    if (d.width != m_w || d.height != m_h || !d.pixels) return;
    const bool palette = IsPaletteImage(d.flags);
    if (palette && !(d.flags & IMAGE_FLAG_ALPHA)) return;
    // Palette masks are read as two bytes a pixel with alpha second, others as four with alpha
    // last.
    const uint32_t bytes = palette ? 2 : 4;
    const uint32_t alphaAt = palette ? 1 : 3;
    const size_t count = size_t(m_w) * m_h;
    if (info->frame < 0) return;
    const uint64_t first = uint64_t(info->frame) * count * bytes;
    // The whole frame must lie within the data. For a 10 x 10 surface, frame 2 of a four-byte mask
    // starts at 800 and needs 1200 bytes.
    if (first + count * bytes > d.dataSize) return;
    const uint8_t* mask = d.pixels + first;
    for (size_t i = 0; i < count; ++i)
        if (mask[i * bytes + alphaAt] == 0) m_pixels[i] &= 0x00FFFFFFu;
    MarkChanged();
}

void SurfaceEntity::Darken() {
    // Halves three channels in one shift; the mask drops the bit each channel receives from the
    // one above. 0xFF804020 becomes 0xFF402010.
    for (size_t i = 0, n = m_pixels ? size_t(m_w) * m_h : 0; i < n; ++i)
        if (m_pixels[i] >> 24) m_pixels[i] = (m_pixels[i] & 0xFF000000u) | ((m_pixels[i] >> 1) & 0x007F7F7Fu);
    MarkChanged();
}

void SurfaceEntity::SetImageColourKey(uint32_t colour) {
    if (m_image) m_image->colorKey = colour;
    ApplyColourKey();
}

void SurfaceEntity::SetTextColour(uint32_t colour, double alpha) {
    m_font.colour = colour;
    m_font.alpha = AlphaByte(alpha);
}

void SurfaceEntity::SetFont(int32_t height, int32_t weight, const char* face) {
    m_font.height = height;
    m_font.weight = weight;
    if (face) {
        // Cuts the name to 31 bytes without splitting a GBK pair. The zero fill before the copy
        // supplies the terminator. A null face keeps the current name.
        const size_t n = plat::GbkFitLength(std::string_view(face, strnlen(face, 64)), 31);
        std::memset(m_font.face, 0, sizeof m_font.face);
        std::memcpy(m_font.face, face, n);
    }
}

void SurfaceEntity::SetSpacing(int32_t pitch, int32_t rowSpacing) {
    // A negative value leaves that setting unchanged, so either one can be set alone.
    if (pitch >= 0) m_font.pitch = pitch;
    if (rowSpacing >= 0) m_font.rowspace = rowSpacing;
}

void SurfaceEntity::SetMargins(int32_t left, int32_t right) {
    m_font.leftMargin = left;
    m_font.rightMargin = right;
}

void SurfaceEntity::SetFontState(const FontState* state) {
    if (!state) return;
    m_font = *state;
    // The caller's name may fill the whole array, so an end is forced.
    m_font.face[31] = 0;
}

FontState* SurfaceEntity::GetFontState(FontState* out) {
    if (out) *out = m_font;
    return out;
}

void SurfaceEntity::DrawTextAt(int32_t x, int32_t y, const Markup& text) {
    DrawMarkupBytes(x, y, MarkupBytes::Of(text));
}

void SurfaceEntity::DrawMarkupBytes(int32_t x, int32_t y, const char* text) {
    if (!m_renderer || !text) return;
    {
        // The renderer is shared, so its state is saved, replaced and restored under one lock.
        // Otherwise another user could draw with this surface's font.
        RendererLock lock(m_renderer);
        FontState saved;
        m_renderer->GetFontState(&saved);
        m_renderer->SetFontState(m_font);
        if (m_pixels) m_renderer->DrawText(m_pixels, m_w, m_h, x, y, text);
        m_renderer->SetFontState(saved);
    }
    MarkChanged();
}

int32_t SurfaceEntity::MeasureText(const Markup& markup, int32_t width) {
    const char* text = MarkupBytes::Of(markup);
    if (!m_renderer) return 0;
    RendererLock lock(m_renderer);
    FontState saved;
    m_renderer->GetFontState(&saved);
    // Measures with the same state DrawMarkupBytes draws with, so the height matches the drawing.
    m_renderer->SetFontState(m_font);
    const int32_t h = m_renderer->MeasureText(width, text);
    m_renderer->SetFontState(saved);
    return h;
}

// Works out the width itself instead of asking the renderer: a GBK pair counts as the font height,
// a single byte as half of it rounded up, plus pitch per byte. At height 16 and pitch 1, two
// letters and one pair make 9 + 9 + 18 = 36, so drawing starts at cx - 18 and cy - 8.
void SurfaceEntity::DrawTextCentred(int32_t cx, int32_t cy, const Markup& markup) {
    const char* text = MarkupBytes::Of(markup);
    const auto* t = reinterpret_cast<const unsigned char*>(text);
    const size_t n = std::strlen(text);
    int64_t width = 0;
    for (size_t i = 0; i < n; ++i) {
        if (t[i] >= 0x81) {
            width += m_font.height + 2 * m_font.pitch;
            ++i;  // the pair counts once
        } else if (IsMarkupEscape(text + i)) {
            width += (m_font.height + 1) / 2 + m_font.pitch;
            ++i;  // the escape prints one byte
        } else {
            width += (m_font.height + 1) / 2 + m_font.pitch;
        }
    }
    DrawMarkupBytes(cx - static_cast<int32_t>(width / 2), cy - m_font.height / 2, text);
}

// Draws with the state stored in the line, not m_font, so markup changes from earlier lines carry
// over. It does not test m_renderer: callers get their line from WrapLines or FirstLineIn, which
// yield none without a renderer.
void SurfaceEntity::DrawLine(const textlines::Line& line, const char* text, int32_t x, int32_t y) {
    {
        RendererLock lock(m_renderer);
        FontState saved;
        m_renderer->GetFontState(&saved);
        m_renderer->SetFontState(line.start);
        if (m_pixels) m_renderer->DrawText(m_pixels, m_w, m_h, x, y, line.Bytes(text).c_str(), &line.textStart);
        m_renderer->SetFontState(saved);
    }
    MarkChanged();
}

std::vector<textlines::Line> SurfaceEntity::WrapLines(const char* text, int32_t width) {
    if (!m_renderer || !text) return {};
    RendererLock lock(m_renderer);
    return textlines::WrapText(*m_renderer, m_font, text, width - m_font.leftMargin - m_font.rightMargin);
}

int32_t SurfaceEntity::MeasureWrappedText(const Markup& text, int32_t width) {
    // Uses the same wrapping as DrawWrappedText, so both break lines alike at equal widths.
    return textlines::StackHeight(WrapLines(MarkupBytes::Of(text), width));
}

void SurfaceEntity::DrawWrappedText(const Markup& markup, int32_t y) {
    const char* text = MarkupBytes::Of(markup);
    std::vector<textlines::Line> lines = WrapLines(text, m_w);
    const int32_t room = m_w - m_font.leftMargin - m_font.rightMargin;
    int32_t top = y;
    for (size_t i = 0; i < lines.size(); ++i) {
        textlines::Line& line = lines[i];
        // Only whole lines are drawn. On a height of 40, with lines of 16 and a row spacing of 2,
        // the tops are 0, 18 and 36; 36 is past 24, so the second line is the last.
        if (top > m_h - line.height) return;
        if (i + 1 < lines.size()) {
            const textlines::Line& next = lines[i + 1];
            const int32_t nextTop = top + line.height + next.start.rowspace;
            // The last line with room ends in dots when text that shows is left out below it.
            const bool leftOut = std::any_of(lines.begin() + long(i) + 1, lines.end(),
                                             [](const textlines::Line& l) { return l.HasChar(); });
            // Has to happen before the line is drawn, and before its width is used for centring.
            if (nextTop > m_h - next.height && leftOut) textlines::EndInDots(line, room);
        }
        DrawLine(line, text, m_font.leftMargin + std::max(0, (room - line.width) / 2), top);
        if (i + 1 < lines.size()) top += line.height + lines[i + 1].start.rowspace;
    }
}

void SurfaceEntity::DrawTextInWidth(int32_t x, int32_t y, const Markup& markup, int32_t width) {
    // The renderer's own limit is the surface's edge less the right margin.
    width = std::min(width, m_w - m_font.rightMargin - std::max(x, m_font.leftMargin));
    textlines::Line line;
    if (FirstLineIn(markup, width, &line)) DrawLine(line, MarkupBytes::Of(markup), x, y);
}

void SurfaceEntity::DrawTextCentredInWidth(int32_t cx, int32_t cy, const Markup& markup, int32_t width) {
    width = std::min(width, m_w - m_font.leftMargin - m_font.rightMargin);
    textlines::Line line;
    if (!FirstLineIn(markup, width, &line)) return;
    // Keeps the line between the margins even when cx is near an edge: on a width of 100 with
    // margins of 4, a line of 60 at cx = 20 moves from -10 to 4. The inner max keeps the upper
    // bound from falling below the lower one, which std::clamp requires.
    const int32_t x = std::clamp(cx - line.width / 2, m_font.leftMargin,
                                 std::max(m_font.leftMargin, m_w - m_font.rightMargin - line.width));
    DrawLine(line, MarkupBytes::Of(markup), x, cy - m_font.height / 2);
}

bool SurfaceEntity::FirstLineIn(const Markup& markup, int32_t width, textlines::Line* line) {
    if (!m_renderer) return false;
    {
        RendererLock lock(m_renderer);
        *line = textlines::FirstLineIn(*m_renderer, m_font, MarkupBytes::Of(markup), width);
    }
    return line->width <= width;  // else not even the dots fit
}

void SurfaceEntity::DrawFittedText(const Markup& markup, uint32_t a, uint32_t b, uint32_t c) {
    const char* text = MarkupBytes::Of(markup);
    char work[260] = {};
    const size_t n = plat::GbkFitLength(std::string_view(text, strnlen(text, 4096)), 259);
    // At most 259 bytes go into the zeroed 260, so the copy stays terminated.
    std::memcpy(work, text, n);
    TextFitTarget record;
    record.width = m_w;
    record.height = m_h;
    record.pixels = m_pixels;
    record.byteSize = static_cast<uint32_t>(size_t(m_w) * m_h * 4);
    record.state = m_font;
    const TextFitPoint at = FitTextToBox(m_w, m_h, work, &record, b, c, a);
    // The state left by the fit is kept, so DrawMarkupBytes below uses it, and so do later text
    // calls until the font is set again.
    m_font = record.state;
    // The fitted (possibly shortened) copy is what gets drawn.
    DrawMarkupBytes(at.x, at.y, work);
}

uint32_t SurfaceEntity::GetPixelColour(int32_t x, int32_t y) {
    if (!Inside(x, y)) return 0;
    const uint32_t p = m_pixels[size_t(y) * m_w + x];
    // Swaps red and blue back and drops alpha, so 0xFFFF0000 answers 0x0000FF. An answer of 0 can
    // mean black as well as outside.
    return ((p >> 16) & 0xFF) | (p & 0xFF00) | (p & 0xFF) << 16;
}

uint8_t SurfaceEntity::GetPixelAlpha(int32_t x, int32_t y) {
    return Inside(x, y) ? static_cast<uint8_t>(m_pixels[size_t(y) * m_w + x] >> 24) : 0;
}
