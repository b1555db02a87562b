// The engine's text renderer: draws GBK markup text into 32-bit pixel buffers (blue, green,
// red, alpha; rows top-down, row length = width) on a fixed grid: a single-byte character
// advances half the height, a double-byte one the whole height. Tags in angle brackets change
// colour, size, face, weight, underline, italic, spacing and margins or break the line.
// One renderer per scene, shared by its surfaces; callers hold Lock() from installing their
// state to restoring the previous one. Glyphs come from a plat::GlyphSource.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace plat {
class GlyphSource;
}

// The 20-word text style; copied whole in and out.
struct FontState {
    char face[32] = {};       // GBK face name, NUL-terminated, at most 31 bytes
    uint32_t colour = 0;      // COLORREF 0x00BBGGRR; the top byte is not used for drawing
    int32_t height = 0;       // character height, pixels
    int32_t advance = 0;      // advance of a double-byte character; equal to height
    int32_t weight = 0;       // 400 normal, 700 bold
    int32_t pitch = 0;        // extra pixels before each single-byte character after the first of a line
    int32_t rowspace = 0;     // extra pixels between lines
    int32_t leftMargin = 0;   // x of every line after the first, least x of the first
    int32_t rightMargin = 0;  // pixels kept free at the right edge
    int32_t wrap = 0;         // non-zero: continue on the next line; zero: stop at the limit
    int32_t underline = 0;
    int32_t italic = 0;
    int32_t alpha = 0;  // 0 invisible .. 255 full
};
static_assert(sizeof(FontState) == 80, "FontState is 20 words");

constexpr int32_t FONT_CANVAS_SIZE = 300;  // largest drawable height

class FontRenderer {
public:
    FontRenderer();
    ~FontRenderer();
    FontRenderer(const FontRenderer&) = delete;
    FontRenderer& operator=(const FontRenderer&) = delete;

    // Sets the defaults and empties the script list. With a source the renderer uses it (not
    // owned; it must outlive the renderer); without one it opens the installed fonts. Answers
    // 0, or -1 when no glyphs can be had (GetInitError says why; nothing is drawn then).
    int32_t Init(plat::GlyphSource* source = nullptr);
    void Release();
    const std::string& GetInitError() const { return m_initError; }

    void Lock() { m_lock.lock(); }
    void Unlock() { m_lock.unlock(); }

    void SetFontState(const FontState& state);
    void GetFontState(FontState* out) const;
    const FontState& GetState() const { return m_state; }

    // Height and weight in pixels / GDI weight; face GBK (null: unchanged). Heights above
    // 300 become 300, which draws nothing.
    void SetFont(int32_t height, int32_t weight, const char* face, int32_t italic, int32_t underline);
    void SetFontHeight(int32_t height);
    void SetColor(uint32_t colour);

    // Lays out and draws the NUL-terminated text at (x, y). Ink outside the buffer is cut. A text
    // that goes on from one drawn before passes `textStart`, the state that text's closing tags went
    // back to (GetTextStart), so that its own go back as they would have there.
    void DrawText(uint32_t* pixels, int32_t width, int32_t height, int32_t x, int32_t y, const char* text,
                  const FontState* textStart = nullptr);
    // The height the text takes when laid out from y = 0 in that width.
    int32_t MeasureText(int32_t width, const char* text);
    // Applies one tag (the bytes between '<' and '>') to the current state; false when the tag
    // is not one the renderer knows.
    bool ParseTag(const char* body, int32_t length);
    // The state closing tags go back to: the one the text began in, its colour the one before the
    // last colour tag.
    const FontState& GetTextStart() const { return m_textStart; }
    void SetTextStart(const FontState& state) { m_textStart = state; }

    // Widest x reached by the last DrawText, and the texts of "script" tags seen so far.
    int32_t GetWidest() const { return m_widest; }
    const std::vector<std::string>& GetScripts() const { return m_scripts; }

private:
    bool ApplyAttribute(const std::string& name, const std::string& value);
    void EndLine();
    // Tells the ink observer of the visible text from m_index on that is left out.
    void ReportLeftOut(const char* text, size_t len);
    void RewindLine();
    void DrawChar(const unsigned char* bytes, int32_t count);
    void Stop();

    int32_t m_half = 0;
    FontState m_state;
    FontState m_textStart;
    plat::GlyphSource* m_glyphs = nullptr;
    std::unique_ptr<plat::GlyphSource> m_ownGlyphs;
    std::string m_initError;
    int32_t m_face = 0;  // the glyph source's face for m_state.face
    bool m_haveFont = false;
    uint8_t m_blue = 0, m_green = 0, m_red = 0;
    uint32_t* m_pixels = nullptr;
    int32_t m_width = 0, m_height = 0;
    int32_t m_penX = 0, m_lineTop = 0, m_lineHeight = 0, m_lineBottom = 0;
    size_t m_index = 0;
    size_t m_lineStartIndex = 0;
    int32_t m_lineStartX = 0;
    bool m_drawing = false;
    bool m_measureOnly = false;
    bool m_lineHasChar = false;
    bool m_inText = false;  // inside DrawText's loop
    FontState m_lineStartState;
    int32_t m_widest = 0;
    std::recursive_mutex m_lock;
    std::vector<std::string> m_scripts;
    size_t m_scriptCursor = 0;
};
