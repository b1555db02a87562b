/*
 * Software drawing on 32-bit pixels with alpha in the top byte and colour not premultiplied.
 * Shapes work out how much of each pixel they cover, mostly from the distance between the pixel's
 * centre and the shape's edge, and hand that to Blend, which clips and mixes. Clear and Punch
 * overwrite pixels instead. A Picture owns the pixels of its frames and lends them out as
 * Surfaces. TextPainter has the font renderer draw into a buffer of its own, then composes that
 * buffer like any other surface.
 */
#include "tools/skin/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include "engine/graphics/font_renderer.h"

namespace skin {

namespace {

double Clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// Signed distance from (px, py) to a rounded rectangle's edge (negative inside).
double RoundRectDistance(double px, double py, double x, double y, double w, double h, double r) {
    const double cx = x + w / 2, cy = y + h / 2;
    // qx and qy are measured from the core left when r is taken off each side. Beyond a corner of
    // the core both are positive and the distance is round; elsewhere the larger one decides. The
    // centre of a 10 by 10 square with r 2 has q = -3 twice, so -3 - 2 = -5.
    const double qx = std::fabs(px - cx) - (w / 2 - r);
    const double qy = std::fabs(py - cy) - (h / 2 - r);
    const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - r;
}

}  // namespace

// Scales the alpha only: 0x80FFFFFF at 0.5 gives 0x40FFFFFF.
uint32_t Fade(uint32_t colour, double f) {
    const auto a = static_cast<uint32_t>(std::lround((colour >> 24) * Clamp01(f)));
    return (colour & 0xFFFFFF) | a << 24;
}

// Interpolates all four bytes, alpha included. With t held to 0..1 no byte can overflow into its
// neighbour.
uint32_t Mix(uint32_t a, uint32_t b, double t) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const double ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        out |= static_cast<uint32_t>(std::lround(ca + (cb - ca) * Clamp01(t))) << shift;
    }
    return out;
}

// Source-over with straight alpha. The coverage c may lie outside 0..1, so shapes can pass raw
// distances: zero or less draws nothing, more than 1 counts as 1.
void Surface::Blend(int x, int y, uint32_t colour, double c) {
    if (x < 0 || y < 0 || x >= w || y >= h || c <= 0) return;
    const double sa = ((colour >> 24) & 0xFF) / 255.0 * Clamp01(c);
    if (sa <= 0) return;
    uint32_t& d = At(x, y);
    const double da = ((d >> 24) & 0xFF) / 255.0;
    const double oa = sa + da * (1 - sa);
    uint32_t out = static_cast<uint32_t>(std::lround(oa * 255)) << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const double sc = (colour >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
        // Dividing by the resulting alpha takes the premultiplication out again. Half-covered
        // white over opaque black gives 128 per channel, while over an empty pixel it stays pure
        // white with half the alpha.
        const double oc = oa > 0 ? (sc * sa + dc * da * (1 - sa)) / oa : 0;
        out |= static_cast<uint32_t>(std::lround(std::min(255.0, oc))) << shift;
    }
    d = out;
}

void Surface::Clear(uint32_t colour) { std::fill(pixels, pixels + static_cast<size_t>(w) * h, colour); }

void Surface::FillRect(int x, int y, int rw, int rh, uint32_t colour) {
    for (int j = std::max(0, y); j < std::min(h, y + rh); ++j)
        for (int i = std::max(0, x); i < std::min(w, x + rw); ++i) Blend(i, j, colour, 1);
}

void Surface::VerticalGradient(int x, int y, int rw, int rh, uint32_t top, uint32_t bottom) {
    // Dividing by rh - 1 makes the last row exactly the bottom colour. A single row would divide
    // by zero, so it takes the top colour.
    for (int j = 0; j < rh; ++j) FillRect(x, y + j, rw, 1, Mix(top, bottom, rh > 1 ? double(j) / (rh - 1) : 0));
}

void Surface::RoundRect(double x, double y, double rw, double rh, double r, uint32_t colour) {
    RoundRectGradient(x, y, rw, rh, r, colour, colour);
}

void Surface::RoundRectGradient(double x, double y, double rw, double rh, double r, uint32_t top, uint32_t bottom) {
    // A radius above half the shorter side would turn the core inside out; limited, it gives a
    // pill shape.
    r = std::min(r, std::min(rw, rh) / 2);
    for (int j = std::max(0, int(std::floor(y))); j < std::min(h, int(std::ceil(y + rh))); ++j) {
        // Taken at the row's centre, so four rows from y = 0 mix at 0.125, 0.375, 0.625 and 0.875.
        const uint32_t c = Mix(top, bottom, rh > 1 ? (j + 0.5 - y) / rh : 0);
        for (int i = std::max(0, int(std::floor(x))); i < std::min(w, int(std::ceil(x + rw))); ++i)
            Blend(i, j, c, 0.5 - RoundRectDistance(i + 0.5, j + 0.5, x, y, rw, rh, r));
    }
}

// The band lies inside the rectangle, from the edge to width pixels inward, and the smaller of the
// outer and inner coverages counts. With width 2, d = -1 is full, d = -2 is half and d = -3 is
// nothing.
void Surface::RoundFrame(double x, double y, double rw, double rh, double r, double width, uint32_t colour) {
    r = std::min(r, std::min(rw, rh) / 2);
    for (int j = std::max(0, int(std::floor(y))); j < std::min(h, int(std::ceil(y + rh))); ++j)
        for (int i = std::max(0, int(std::floor(x))); i < std::min(w, int(std::ceil(x + rw))); ++i) {
            const double d = RoundRectDistance(i + 0.5, j + 0.5, x, y, rw, rh, r);
            Blend(i, j, colour, std::min(0.5 - d, d + width + 0.5));
        }
}

// Full strength inside, then a quadratic fall to nothing at soft pixels outside: halfway out a
// quarter is left. It scans the whole surface because the shadow reaches beyond the rectangle.
// With soft 0 only d < 0 passes, so the division is never reached.
void Surface::SoftShadow(double x, double y, double rw, double rh, double r, double soft, uint32_t colour) {
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const double d = RoundRectDistance(i + 0.5, j + 0.5, x, y, rw, rh, r);
            if (d < soft) Blend(i, j, colour, d <= 0 ? 1 : std::pow(1 - d / soft, 2));
        }
}

void Surface::Disc(double cx, double cy, double r, uint32_t colour) {
    for (int j = std::max(0, int(cy - r - 1)); j < std::min(h, int(cy + r + 2)); ++j)
        for (int i = std::max(0, int(cx - r - 1)); i < std::min(w, int(cx + r + 2)); ++i)
            Blend(i, j, colour, r + 0.5 - std::hypot(i + 0.5 - cx, j + 0.5 - cy));
}

// The ring grows inward from r: radius 10 with width 3 covers 7 to 10, both edges at half
// coverage.
void Surface::Ring(double cx, double cy, double r, double width, uint32_t colour) {
    for (int j = std::max(0, int(cy - r - 1)); j < std::min(h, int(cy + r + 2)); ++j)
        for (int i = std::max(0, int(cx - r - 1)); i < std::min(w, int(cx + r + 2)); ++i) {
            const double d = std::hypot(i + 0.5 - cx, j + 0.5 - cy);
            Blend(i, j, colour, std::min(r + 0.5 - d, d - (r - width) + 0.5));
        }
}

void Surface::Line(double x0, double y0, double x1, double y1, double width, uint32_t colour) {
    const double dx = x1 - x0, dy = y1 - y0;
    // The floor keeps a line of no length from dividing by zero; it comes out as a dot.
    const double len2 = std::max(1e-9, dx * dx + dy * dy);
    const double half = width / 2;
    const int ax = std::max(0, int(std::min(x0, x1) - half - 1)), bx = std::min(w, int(std::max(x0, x1) + half + 2));
    const int ay = std::max(0, int(std::min(y0, y1) - half - 1)), by = std::min(h, int(std::max(y0, y1) + half + 2));
    for (int j = ay; j < by; ++j)
        for (int i = ax; i < bx; ++i) {
            const double px = i + 0.5, py = j + 0.5;
            // The nearest point of the segment. Clamping t holds it at the end points, which gives
            // the line round ends.
            const double t = Clamp01(((px - x0) * dx + (py - y0) * dy) / len2);
            const double d = std::hypot(px - (x0 + t * dx), py - (y0 + t * dy));
            Blend(i, j, colour, half + 0.5 - d);
        }
}

void Surface::Polygon(const std::vector<double>& xy, uint32_t colour) {
    const size_t n = xy.size() / 2;
    if (n < 3) return;
    double minX = xy[0], maxX = xy[0], minY = xy[1], maxY = xy[1];
    for (size_t k = 0; k < n; ++k) {
        minX = std::min(minX, xy[2 * k]);
        maxX = std::max(maxX, xy[2 * k]);
        minY = std::min(minY, xy[2 * k + 1]);
        maxY = std::max(maxY, xy[2 * k + 1]);
    }
    auto inside = [&](double px, double py) {
        bool in = false;
        for (size_t a = 0, b = n - 1; a < n; b = a++) {
            const double xa = xy[2 * a], ya = xy[2 * a + 1], xb = xy[2 * b], yb = xy[2 * b + 1];
            // Even-odd rule: each edge crossed to the right of the point flips the answer, so
            // doubly covered areas become holes. The first test also rules out level edges, for
            // which the division would be by zero.
            if ((ya > py) != (yb > py) && px < (xb - xa) * (py - ya) / (yb - ya) + xa) in = !in;
        }
        return in;
    };
    for (int j = std::max(0, int(minY)); j < std::min(h, int(maxY) + 1); ++j)
        for (int i = std::max(0, int(minX)); i < std::min(w, int(maxX) + 1); ++i) {
            int hits = 0;
            // Sixteen samples per pixel, at 0.125, 0.375, 0.625 and 0.875 each way; 8 hits give
            // half coverage.
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) hits += inside(i + (sx + 0.5) / 4, j + (sy + 0.5) / 4);
            Blend(i, j, colour, hits / 16.0);
        }
}

// Writes the zero directly, since Blend can only keep or raise a pixel's alpha.
void Surface::Punch(int x, int y, int rw, int rh) {
    for (int j = std::max(0, y); j < std::min(h, y + rh); ++j)
        for (int i = std::max(0, x); i < std::min(w, x + rw); ++i) At(i, j) = 0;
}

void Surface::Compose(const Surface& src, int x, int y) { ComposeTurned(src, 0, x, y); }

// Turns clockwise by quarters, and negative counts work too: -1 becomes 3. The loop walks the
// turned image and looks up the source pixel for each place, so a 3 by 2 source turned once fills
// 2 by 3.
void Surface::ComposeTurned(const Surface& src, int quarters, int x, int y) {
    quarters = ((quarters % 4) + 4) % 4;
    const int ow = quarters % 2 ? src.h : src.w, oh = quarters % 2 ? src.w : src.h;
    for (int j = 0; j < oh; ++j)
        for (int i = 0; i < ow; ++i) {
            int sx = i, sy = j;
            if (quarters == 1) {
                sx = j;
                sy = src.h - 1 - i;
            }
            if (quarters == 2) {
                sx = src.w - 1 - i;
                sy = src.h - 1 - j;
            }
            if (quarters == 3) {
                sx = src.w - 1 - j;
                sy = i;
            }
            const uint32_t c = src.pixels[static_cast<size_t>(sy) * src.w + sx];
            // The source alpha goes in as coverage, so the colour is made opaque to keep it from
            // being applied twice.
            Blend(x + i, y + j, c | 0xFF000000u, (c >> 24) / 255.0);
        }
}

Picture::Picture(int w, int h, int frames)
    : m_w(w), m_h(h), m_frames(frames), m_pixels(static_cast<size_t>(w) * h * frames, 0) {}

// A view into the picture's own memory, where frames lie one after another. It must not outlive
// the picture, and index is not checked.
Surface Picture::Frame(int index) {
    return Surface{m_pixels.data() + static_cast<size_t>(m_w) * m_h * index, m_w, m_h};
}

std::vector<std::string> SplitGbk(const std::string& gbk) {
    std::vector<std::string> out;
    for (size_t i = 0; i < gbk.size();) {
        // A byte from 0x81 up takes the next one with it; at the very end of the string it stands
        // alone. Bytes 41 C4 E3 split into 41 and C4 E3.
        const size_t n = static_cast<unsigned char>(gbk[i]) >= 0x81 && i + 1 < gbk.size() ? 2 : 1;
        out.push_back(gbk.substr(i, n));
        i += n;
    }
    return out;
}

// A width of 0 only measures and leaves the buffer alone. The font settings belong to the shared
// renderer, so they are set anew under its lock for each text.
void TextPainter::Render(std::vector<uint32_t>& buffer, int w, int h, const std::string& gbk, const TextStyle& style) {
    m_renderer.Lock();
    FontState state;
    const char* face = style.face ? style.face : "宋体";
    std::strncpy(state.face, face, sizeof state.face - 1);
    state.height = style.height;
    state.advance = style.height;
    state.weight = style.weight;
    // Swaps red and blue for the renderer: 0xFF112233 becomes 0x332211. The style's alpha is
    // dropped.
    state.colour = (style.colour & 0xFF) << 16 | (style.colour & 0xFF00) | ((style.colour >> 16) & 0xFF);
    state.alpha = 255;
    m_renderer.SetFontState(state);
    m_renderer.SetFont(style.height, style.weight, face, 0, 0);
    m_renderer.SetColor(state.colour);
    if (w > 0) {
        buffer.assign(static_cast<size_t>(w) * h, 0);
        m_renderer.DrawText(buffer.data(), w, h, 0, 0, gbk.c_str());
    } else {
        m_renderer.MeasureText(1200, gbk.c_str());
    }
    m_renderer.Unlock();
}

int TextPainter::Measure(const std::string& gbk, const TextStyle& style) {
    // Laid out without pixels: the renderer still tracks the widest pen position.
    std::vector<uint32_t> none;
    Render(none, 0, 0, gbk, style);
    return m_renderer.GetWidest();
}

namespace {

CaptionObserver g_captionObserver = nullptr;

// The weights add up to 1, so the result stays within 0..255.
double Brightness(uint32_t c) { return 0.2126 * ((c >> 16) & 255) + 0.7152 * ((c >> 8) & 255) + 0.0722 * (c & 255); }

// The picture's pixel under the caption's box where no ink falls: the middle one by brightness.
uint32_t Background(Surface& s, const std::vector<uint32_t>& ink, int tw, int th, int ox, int oy) {
    std::vector<uint32_t> under;
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x) {
            const int px = ox + x, py = oy + y;
            if (px < 0 || py < 0 || px >= s.w || py >= s.h || (ink[size_t(y) * tw + x] >> 24)) continue;
            under.push_back(s.At(px, py));
        }
    // Nothing to sample: the box is off the surface or full of ink.
    if (under.empty()) return 0;
    std::sort(under.begin(), under.end(), [](uint32_t a, uint32_t b) { return Brightness(a) < Brightness(b); });
    return under[under.size() / 2];
}

}  // namespace

void SetCaptionObserver(CaptionObserver observer) { g_captionObserver = observer; }

void TextPainter::Draw(Surface& s, int x, int y, int bw, int bh, const std::string& gbk, const TextStyle& style) {
    // The upper limit matches the width Render lays text out in when measuring.
    const int tw = std::min(1200, std::max(1, Measure(gbk, style)));
    const int th = style.height + 2;
    std::vector<uint32_t> buffer;
    Render(buffer, tw + 2, th, gbk, style);
    Surface text{buffer.data(), tw + 2, th};
    // Text wider than the box is not clipped and sticks out on both sides when centred. A 40 wide
    // text in a 100 wide box at x = 10 starts at 40.
    const int ox = style.centred ? x + (bw - tw) / 2 : x;
    const int oy = y + (bh - style.height) / 2;
    // Has to come before the composing below, or the background would be sampled from pixels the
    // halo has already changed.
    if (g_captionObserver)
        g_captionObserver({gbk, style.height, style.colour, style.outline, Background(s, buffer, tw + 2, th, ox, oy),
                           style.inactive});
    // The outline's alpha only switches the halo on; its strength comes from the glyphs.
    if (style.outline >> 24) {
        // The halo: the glyphs' coverage in the outline colour, one pixel each way.
        std::vector<uint32_t> halo(buffer.size());
        for (size_t k = 0; k < buffer.size(); ++k) halo[k] = (buffer[k] & 0xFF000000u) | (style.outline & 0xFFFFFF);
        Surface hs{halo.data(), tw + 2, th};
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx || dy) s.Compose(hs, ox + dx, oy + dy);
    }
    // Last, so that the glyphs cover the middle of the halo.
    s.Compose(text, ox, oy);
}

}  // namespace skin
