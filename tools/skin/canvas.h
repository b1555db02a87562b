// A picture being drawn by the skin generator: 32-bit pixels (blue, green, red, alpha in memory;
// 0xAARRGGBB as a word), frames stacked top-down as the engine's descriptors hold them.
// Shapes are drawn with coverage anti-aliasing; text goes through the engine's own renderer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class FontRenderer;

namespace skin {

constexpr uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }
constexpr uint32_t Rgb(uint32_t rgb) { return 0xFF000000u | rgb; }
// The colour with its alpha scaled by f (0..1).
uint32_t Fade(uint32_t colour, double f);
// Mixes two opaque-or-not colours channel by channel (t = 0 gives a).
uint32_t Mix(uint32_t a, uint32_t b, double t);

// One frame's pixels, borrowed from a Picture.
struct Surface {
    uint32_t* pixels = nullptr;
    int w = 0;
    int h = 0;

    uint32_t& At(int x, int y) { return pixels[static_cast<size_t>(y) * w + x]; }
    // Source-over of colour at coverage c (0..1); outside the surface nothing happens.
    void Blend(int x, int y, uint32_t colour, double c);
    void Clear(uint32_t colour);
    void FillRect(int x, int y, int rw, int rh, uint32_t colour);
    void VerticalGradient(int x, int y, int rw, int rh, uint32_t top, uint32_t bottom);
    // Rounded rectangle of radius r; edges anti-aliased.
    void RoundRect(double x, double y, double rw, double rh, double r, uint32_t colour);
    void RoundRectGradient(double x, double y, double rw, double rh, double r, uint32_t top, uint32_t bottom);
    // The rim of a rounded rectangle, `width` wide, inside its edge.
    void RoundFrame(double x, double y, double rw, double rh, double r, double width, uint32_t colour);
    // A blurred rounded rectangle: alpha falls off over `soft` pixels beyond the edge.
    void SoftShadow(double x, double y, double rw, double rh, double r, double soft, uint32_t colour);
    void Disc(double cx, double cy, double r, uint32_t colour);
    void Ring(double cx, double cy, double r, double width, uint32_t colour);
    void Line(double x0, double y0, double x1, double y1, double width, uint32_t colour);
    // A closed polygon (even-odd), 4x4 samples a pixel.
    void Polygon(const std::vector<double>& xy, uint32_t colour);
    // Replaces the alpha of every pixel inside the rectangle with 0 (a hole).
    void Punch(int x, int y, int rw, int rh);
    // Copies src onto this surface at (x, y), source-over.
    void Compose(const Surface& src, int x, int y);
    // Copies src turned by quarter turns (1 = 90 degrees clockwise) onto this surface at (x, y).
    void ComposeTurned(const Surface& src, int quarters, int x, int y);
};

// Frames of one picture.
class Picture {
public:
    Picture(int w, int h, int frames);
    Surface Frame(int index);
    int Width() const { return m_w; }
    int Height() const { return m_h; }
    int Frames() const { return m_frames; }
    const std::vector<uint32_t>& Pixels() const { return m_pixels; }
    std::vector<uint32_t>& Pixels() { return m_pixels; }

private:
    int m_w, m_h, m_frames;
    std::vector<uint32_t> m_pixels;
};

// The smallest glyph height a caption is drawn at wherever the picture is as tall: smaller is
// not read (the layout check's threshold).
constexpr int kMinGlyph = 12;

// Text through the engine renderer: GBK text, centred in the box (or left-aligned).
struct TextStyle {
    int height = 14;
    int weight = 400;
    uint32_t colour = 0xFF000000;
    uint32_t outline = 0;        // non-zero alpha: a 1-px halo in this colour
    const char* face = nullptr;  // GBK face name; null for the default Song face
    bool centred = true;
    bool inactive = false;  // a disabled control's caption, greyed on purpose
};

class TextPainter {
public:
    explicit TextPainter(FontRenderer& renderer) : m_renderer(renderer) {}
    // Width the text takes on one line.
    int Measure(const std::string& gbk, const TextStyle& style);
    void Draw(Surface& s, int x, int y, int bw, int bh, const std::string& gbk, const TextStyle& style);

private:
    void Render(std::vector<uint32_t>& buffer, int w, int h, const std::string& gbk, const TextStyle& style);
    FontRenderer& m_renderer;
};

// One caption as drawn into a picture, for checks of legibility (tests only): the text, its
// glyph height in pixels, its colour and halo (0xAARRGGBB) and the picture's pixel that most of
// the caption's box shows around the ink (alpha 0: the picture is clear there).
struct CaptionRecord {
    std::string gbk;
    int height = 0;
    uint32_t colour = 0;
    uint32_t outline = 0;
    uint32_t background = 0;
    bool inactive = false;
};
using CaptionObserver = void (*)(const CaptionRecord& caption);
// Installs the observer called for each caption drawn (null: none).
void SetCaptionObserver(CaptionObserver observer);

// The characters of a GBK text, one string each (a byte below 0x81 alone, else a pair).
std::vector<std::string> SplitGbk(const std::string& gbk);

}  // namespace skin
