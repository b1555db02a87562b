/*
 * Lays text out line by line, reading each drawn line twice: the first pass moves the pen and
 * finds the tallest character, the second goes back and blends the glyphs in. DrawText drives the
 * loop, EndLine switches passes or moves down, RewindLine restores position and style, and
 * DrawChar serves both passes. Tags go through ParseTag and ApplyAttribute, which change m_state
 * while the text is read, so a rewind must bring the style back too. MeasureText runs the same
 * loop with m_measureOnly set, in one pass a line. Init has to come before drawing: without a
 * glyph source DrawText returns at once.
 */
#include "engine/graphics/font_renderer.h"

#include <algorithm>
#include <cstring>

#include "engine/graphics/text_ink.h"
#include "engine/kernel/text_values.h"
#include "platform/fonts.h"
#include "platform/markup_text.h"
#include "platform/textcodec.h"

namespace {

// A proportional face's narrow Latin glyph sits at the left of its half-width cell ("engi ne");
// its ink is moved to the middle of the cell so mixed text reads evenly.
// The first and last columns of a glyph's ink (last < first: none).
void InkColumns(const plat::GlyphCoverage& g, int32_t rows, int32_t cols, int32_t* first, int32_t* last) {
    *first = cols;
    *last = -1;
    for (int32_t r = 0; r < rows; ++r) {
        const uint8_t* src = g.coverage.data() + size_t(r) * g.width;
        for (int32_t k = 0; k < cols; ++k)
            if (src[k]) {
                *first = std::min(*first, k);
                *last = std::max(*last, k);
            }
    }
}

// Answers how far to move the ink right, negative for left. In a cell of 8, ink in columns 0 to 3
// is 4 wide and moves by (8 - 4) / 2 - 0 = 2, to columns 2 to 5.
int32_t CentringShift(const plat::GlyphCoverage& g, int32_t rows, int32_t cols, int32_t cell) {
    int32_t first = 0, last = 0;
    InkColumns(g, rows, cols, &first, &last);
    if (last < first) return 0;
    // Ink wider than the cell starts at the cell's edge: centred, its first column would fall into
    // the previous cell, or off the surface at a line's start.
    return std::max((cell - (last - first + 1)) / 2 - first, -first);
}

constexpr uint32_t kDefaultColour = 0xFF7D327D;
constexpr int32_t kTagSearch = 256;

// Leading decimal digits; 0 when there are none.
int32_t TagNumber(const std::string& s) {
    int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') break;
        v = v * 10 + (c - '0');
        // Held at the int32_t maximum after each digit, so a long run of digits cannot overflow v
        // or the cast below.
        if (v > 0x7FFFFFFF) v = 0x7FFFFFFF;
    }
    return static_cast<int32_t>(v);
}

// Copies a face name into the 32-byte field without splitting a GBK pair.
void CopyFace(char (&dst)[32], const char* src) {
    // The zeros end the name, since at most 31 bytes are copied over them, and they fill the rest
    // of the field. A null src gives an empty name.
    char tmp[32] = {};
    if (src) {
        const size_t n = plat::GbkFitLength(std::string_view(src, strnlen(src, 64)), 31);
        std::memcpy(tmp, src, n);
    }
    std::memcpy(dst, tmp, sizeof tmp);
}

TextInkObserver g_inkObserver = nullptr;

}  // namespace

void SetTextInkObserver(TextInkObserver observer) { g_inkObserver = observer; }

bool TextInkObserved() { return g_inkObserver != nullptr; }

void NotifyTextInk(const TextInkCell& cell) {
    if (g_inkObserver) g_inkObserver(cell);
}

FontRenderer::FontRenderer() = default;

FontRenderer::~FontRenderer() { Release(); }

int32_t FontRenderer::Init(plat::GlyphSource* source) {
    Release();
    m_initError.clear();
    if (source) {
        m_glyphs = source;
    } else {
        m_ownGlyphs = plat::FontLibrary::Open(&m_initError);
        m_glyphs = m_ownGlyphs.get();
    }
    m_state = FontState{};
    m_state.colour = kDefaultColour;
    m_textStart = m_state;
    m_lineStartState = m_state;
    m_haveFont = false;
    m_face = m_glyphs ? m_glyphs->FindFace(nullptr) : 0;
    m_scripts.clear();
    m_scriptCursor = 0;
    SetColor(m_state.colour);
    return m_glyphs ? 0 : -1;
}

void FontRenderer::Release() {
    // The plain pointer may point at the owned source, so it is cleared before that source is
    // destroyed.
    m_glyphs = nullptr;
    m_ownGlyphs.reset();
    m_haveFont = false;
}

void FontRenderer::SetFont(int32_t height, int32_t weight, const char* face, int32_t italic, int32_t underline) {
    char name[32];
    CopyFace(name, face ? face : m_state.face);
    height = std::min(height, FONT_CANVAS_SIZE);
    if (m_haveFont && height == m_state.height && weight == m_state.weight && italic == m_state.italic &&
        underline == m_state.underline && std::strcmp(name, m_state.face) == 0)
        return;
    m_state.height = height;
    m_state.advance = height;
    m_state.weight = weight;
    m_state.italic = italic;
    m_state.underline = underline;
    std::memcpy(m_state.face, name, sizeof name);
    m_face = m_glyphs ? m_glyphs->FindFace(m_state.face) : 0;
    // Rounded up: height 15 gives single-byte characters a cell of 8, against 15 for a pair.
    m_half = (height + 1) / 2;
    m_haveFont = true;
}

// Clears italic and underline as a side effect, so a size tag ends both.
void FontRenderer::SetFontHeight(int32_t height) { SetFont(height, m_state.weight, m_state.face, 0, 0); }

void FontRenderer::SetColor(uint32_t colour) {
    m_state.colour = colour;
    m_blue = static_cast<uint8_t>((colour >> 16) & 0xFF);
    m_green = static_cast<uint8_t>((colour >> 8) & 0xFF);
    m_red = static_cast<uint8_t>(colour & 0xFF);
}

// SetFont goes first because it looks up the face and limits the height. Copying s whole then
// brings in pitch, margins, wrap and alpha, and the limited height is put back over the copied
// one: a state with height 400 ends with 300 in both height and advance.
void FontRenderer::SetFontState(const FontState& s) {
    SetFont(s.height, s.weight, s.face, s.italic, s.underline);
    SetColor(s.colour);
    const int32_t height = m_state.height;
    m_state = s;
    // The advance always follows the height (a state built by hand may carry 0 there).
    m_state.height = height;
    m_state.advance = height;
    m_state.face[31] = 0;
}

void FontRenderer::GetFontState(FontState* out) const {
    if (out) *out = m_state;
}

// Ends a text early by dropping what its tags changed. m_face, m_half and the colour bytes are
// derived from m_state, so they are worked out again. A text that runs to its end does not come
// here: its last style stays in m_state.
void FontRenderer::Stop() {
    m_state = m_textStart;
    SetColor(m_state.colour);
    m_face = m_glyphs ? m_glyphs->FindFace(m_state.face) : 0;
    m_half = (m_state.height + 1) / 2;
}

void FontRenderer::DrawText(uint32_t* pixels, int32_t width, int32_t height, int32_t x, int32_t y, const char* text,
                            const FontState* textStart) {
    if (!text || !m_glyphs || m_state.height >= FONT_CANVAS_SIZE) return;
    const auto* t = reinterpret_cast<const unsigned char*>(text);
    size_t len = std::strlen(text);
    // A lead byte without its pair at the very end is not a character: the text ends before it.
    for (size_t i = 0; i < len; i += t[i] >= 0x81 ? 2 : 1)
        if (t[i] >= 0x81 && i + 1 >= len) len = i;
    m_index = 0;
    m_pixels = pixels;
    m_width = width;
    m_height = height;
    m_penX = x;
    m_lineTop = y;
    m_widest = 0;
    m_textStart = textStart ? *textStart : m_state;
    m_half = (m_state.height + 1) / 2;
    if (m_state.leftMargin >= 1 && x < m_state.leftMargin) m_penX = m_state.leftMargin;
    m_lineStartX = m_penX;
    m_lineHeight = 1;
    m_lineBottom = m_lineTop + 1;
    m_lineStartIndex = 0;
    m_drawing = false;
    m_lineHasChar = false;
    m_lineStartState = m_state;
    // Lets ParseTag tell a tag met in this loop from a direct call; the guard below clears it on
    // every way out.
    m_inText = true;
    struct InText {
        bool& flag;
        ~InText() { flag = false; }
    } inText{m_inText};

    while (m_index < len) {
        const unsigned char c = t[m_index];
        const int32_t limit = m_width - m_state.rightMargin;
        const bool measuringPass = !m_drawing && !m_measureOnly;
        int32_t count = 1;
        int32_t cell = m_half;
        // "##", "#<", "#>": the escape of outside text (EscapeRichText) prints its second byte.
        const size_t escape = IsMarkupEscape(text + m_index) ? 1 : 0;
        if (c >= 0x81) {
            count = 2;
            cell = m_state.advance;
        } else if (c == '\n') {
            // When drawing, a line break is met twice: at the first meeting EndLine rewinds and
            // undoes this step, at the second the new index becomes the next line's start.
            ++m_index;
            EndLine();
            continue;
        } else if (c == '<') {
            size_t close = 0;
            for (size_t k = m_index + 1; k < len && k <= m_index + kTagSearch; ++k)
                if (t[k] == '>') {
                    close = k;
                    break;
                }
            // A tag that is empty, unknown or not closed within kTagSearch bytes falls through,
            // and its '<' is laid out as a plain character.
            if (close > m_index + 1 && ParseTag(text + m_index + 1, static_cast<int32_t>(close - m_index - 1))) {
                m_index = close + 1;
                // A break tag leaves the pen at the limit, which ends the line in the else branch.
                // Otherwise a tag at the very end of the text must end the measuring pass here, or
                // the last line would be measured and not drawn.
                if (m_penX < limit) {
                    if (m_index >= len && measuringPass) EndLine();
                } else {
                    EndLine();
                }
                continue;
            }
        }
        // A pair fills two half cells and so gets the pitch twice: with height 16 and pitch 1, a
        // single byte needs 8 + 1 pixels and a pair 16 + 2.
        const int32_t spacing = count == 1 ? m_state.pitch : 2 * m_state.pitch;
        if (m_penX + cell + spacing > limit) {
            if (!m_state.wrap) {
                // The measured part of the line is still drawn before the stop.
                if (measuringPass && m_lineHasChar) {
                    EndLine();
                    continue;
                }
                ReportLeftOut(text, len);
                return Stop();
            }
            // Asks whether another line would still fit, taking the current height for it: top 0,
            // line height 16, height 16 and rowspace 2 need 34 rows, so a buffer of 32 stops here.
            // The measuring pass skips the test, so that the line in hand still gets drawn.
            if (m_drawing && m_lineTop + m_state.height + m_lineHeight + m_state.rowspace > m_height) {
                ReportLeftOut(text, len);
                return Stop();
            }
            // A character that does not fit even on an empty line would wrap for ever.
            if (!m_lineHasChar && m_penX == m_lineStartX && !m_drawing) {
                ReportLeftOut(text, len);
                return Stop();
            }
            // From the measuring pass this goes back to draw the line, and the same character
            // overflows again in the drawing pass; then this call opens the next line.
            EndLine();
            if (m_penX + cell <= m_width) continue;
            ReportLeftOut(text, len);
            return Stop();
        }
        if (m_penX != m_lineStartX) m_penX += spacing;
        DrawChar(t + m_index + escape, count);
        m_index += escape + static_cast<size_t>(count);
        m_widest = std::max(m_widest, m_penX + m_state.rightMargin);
        // Starts the drawing pass of the last line: m_index goes back below len, so the loop goes
        // on.
        if (m_index >= len && !m_drawing && !m_measureOnly) EndLine();
    }
}

void FontRenderer::ReportLeftOut(const char* text, size_t len) {
    if (!g_inkObserver || !m_pixels || m_measureOnly) return;
    // Only spaces and tags left out change nothing a player sees.
    const auto* t = reinterpret_cast<const unsigned char*>(text);
    bool visible = false;
    // A tag is skipped whole; a '<' with no '>' in reach counts as visible, as DrawText would
    // print it.
    for (size_t i = m_index; i < len && !visible; ++i) {
        if (t[i] == '<') {
            const char* close =
                static_cast<const char*>(std::memchr(text + i, '>', std::min(len - i, size_t(kTagSearch))));
            if (close) {
                i = size_t(close - text);
                continue;
            }
        }
        visible = t[i] > ' ';
    }
    if (!visible) return;
    TextInkCell cell;
    cell.pixels = m_pixels;
    cell.bufferWidth = m_width;
    cell.bufferHeight = m_height;
    cell.left = m_penX;
    cell.top = m_drawing ? m_lineBottom - m_state.height : m_lineTop;
    cell.height = m_state.height;
    cell.colour = uint32_t(m_red) | uint32_t(m_green) << 8 | uint32_t(m_blue) << 16;
    cell.alpha = std::clamp(m_state.alpha, 0, 255);
    cell.code = t[m_index] >= 0x81 && m_index + 1 < len ? (uint32_t(t[m_index]) << 8 | t[m_index + 1]) : t[m_index];
    cell.leftOut = text + m_index;
    g_inkObserver(cell);
}

// Drawing takes two calls a line: the first sets m_drawing and rewinds, the second moves to the
// next line. Measuring takes one, since it has no second pass.
void FontRenderer::EndLine() {
    if (m_measureOnly || m_drawing) {
        m_lineTop += m_lineHeight + m_state.rowspace;
        m_penX = m_state.leftMargin;
        m_lineStartX = m_penX;
        if (m_measureOnly) {
            m_lineHeight = 1;
        } else {
            m_lineHeight = m_state.height;
            m_drawing = false;
        }
        m_lineBottom = m_lineTop + m_lineHeight;
        // Together with m_lineStartX, the index and style saved here are what RewindLine goes back
        // to. Without the style, a colour or size tag late in the line would act on its start when
        // drawn.
        m_lineStartIndex = m_index;
        m_lineStartState = m_state;
        m_lineHasChar = false;
        return;
    }
    m_drawing = true;
    RewindLine();
}

void FontRenderer::RewindLine() {
    m_index = m_lineStartIndex;
    m_penX = m_lineStartX;
    SetFontState(m_lineStartState);
    m_half = (m_state.height + 1) / 2;
}

void FontRenderer::DrawChar(const unsigned char* bytes, int32_t count) {
    const int32_t a = count == 1 ? m_half : m_state.advance;
    const int32_t h = m_state.height;
    if (h > m_lineHeight) {
        m_lineHeight = h;
        m_lineBottom = m_lineTop + m_lineHeight;
    }
    m_lineHasChar = true;
    // A plain space needs no ink, so moving the pen is enough; an underlined one goes on to get
    // its line.
    if (count == 1 && bytes[0] == ' ' && !m_state.underline) {
        m_penX += a;
        return;
    }
    if (m_drawing && m_pixels && a > 0 && h > 0) {
        uint32_t style = 0;
        if (m_state.weight >= 600) style |= plat::GLYPH_BOLD;
        if (m_state.italic) style |= plat::GLYPH_ITALIC;
        if (m_state.underline) style |= plat::GLYPH_UNDERLINE;
        const uint32_t code = count == 1 ? bytes[0] : (uint32_t(bytes[0]) << 8 | bytes[1]);
        const plat::GlyphCoverage* g = m_glyphs->GetGlyph(m_face, h, style, code, a);
        if (g) {
            const int32_t top = m_lineBottom - h;
            const int32_t rows = std::min(h, g->height);
            const int32_t cols = std::min(a, g->width);
            const int32_t shift = count == 1 ? CentringShift(*g, rows, cols, a) : 0;
            const uint32_t opacity = static_cast<uint32_t>(std::clamp(m_state.alpha, 0, 255));
            // The columns the ink covers, so a check sees what a glyph loses at an edge, and what
            // lay there before, so it sees a character drawn on another.
            int32_t first = 0, last = 0;
            std::vector<uint32_t> before;
            if (g_inkObserver) {
                InkColumns(*g, rows, cols, &first, &last);
                if (last < first) first = last = 0;
                // Cut to the buffer, so before holds fewer than width times height pixels for a
                // glyph that crosses an edge.
                const int32_t x0 = std::max(0, m_penX + shift + first),
                              x1 = std::min(m_width, m_penX + shift + last + 1);
                for (int32_t y = std::max(0, top); y < std::min(m_height, top + rows); ++y)
                    for (int32_t x = x0; x < x1; ++x) before.push_back(m_pixels[size_t(y) * m_width + x]);
            }
            for (int32_t r = 0; r < rows; ++r) {
                const int32_t ty = top + r;
                if (ty < 0 || ty >= m_height) continue;
                const uint8_t* src = g->coverage.data() + size_t(r) * g->width;
                uint8_t* row = reinterpret_cast<uint8_t*>(m_pixels + size_t(ty) * m_width);
                for (int32_t k = 0; k < cols; ++k) {
                    uint32_t q = src[k];
                    if (q == 0) continue;
                    const int32_t tx = m_penX + k + shift;
                    if (tx < 0 || tx >= m_width) continue;
                    // Skipped at 255, where the shift would dim full coverage: 255 * 255 >> 8 is
                    // 254. With alpha 128, full coverage becomes 127.
                    if (opacity != 255) q = q * opacity >> 8;
                    uint8_t* p = row + size_t(tx) * 4;
                    // A pixel that already has some alpha is mixed with the colour by coverage and
                    // keeps the larger alpha. An empty one takes the colour unmixed, with the
                    // coverage as its alpha; mixing there would pull whatever colour lies under
                    // alpha 0 into the glyph's edge.
                    if (p[3] != 0) {
                        p[0] = static_cast<uint8_t>((m_blue * q + p[0] * (255 - q)) >> 8);
                        p[1] = static_cast<uint8_t>((m_green * q + p[1] * (255 - q)) >> 8);
                        p[2] = static_cast<uint8_t>((m_red * q + p[2] * (255 - q)) >> 8);
                        p[3] = std::max<uint8_t>(p[3], static_cast<uint8_t>(q));
                    } else {
                        p[0] = m_blue;
                        p[1] = m_green;
                        p[2] = m_red;
                        p[3] = static_cast<uint8_t>(q);
                    }
                }
            }
            if (g_inkObserver) {
                TextInkCell cell;
                cell.pixels = m_pixels;
                cell.bufferWidth = m_width;
                cell.bufferHeight = m_height;
                cell.left = m_penX + shift + first;
                cell.top = top;
                cell.width = last - first + 1;
                cell.height = rows;
                cell.colour = uint32_t(m_red) | uint32_t(m_green) << 8 | uint32_t(m_blue) << 16;
                cell.alpha = static_cast<int32_t>(opacity);
                cell.code = code;
                // before is a local, so the observer must not keep this pointer after it returns.
                cell.before = before.data();
                g_inkObserver(cell);
            }
        }
    }
    // Also runs when no glyph was found, so both passes put the pen in the same places.
    m_penX += a;
}

// m_lineBottom is cleared first because DrawText returns before setting it for null text, a
// missing glyph source or a height of 300; the answer is then 0. With height 16 and rowspace 2,
// two lines give 34, the second running from 18 to 34. Empty text gives 1, the starting line
// height. Tags in the text change m_state just as they do when drawn.
int32_t FontRenderer::MeasureText(int32_t width, const char* text) {
    m_measureOnly = true;
    m_lineBottom = 0;
    DrawText(nullptr, width, 999999, 0, 0, text);
    m_measureOnly = false;
    return m_lineBottom;
}

bool FontRenderer::ParseTag(const char* body, int32_t length) {
    if (!body || length <= 0) return false;
    char buf[256] = {};
    const int32_t n = std::min(length, 255);
    std::memcpy(buf, body, size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(buf[i]);
        if (c >= 0x81) {
            ++i;  // the second byte of a pair is not a letter
        } else if (c >= 'A' && c <= 'Z') {
            buf[i] = static_cast<char>(c - 'A' + 'a');
        }
    }
    int32_t pos = 0;
    while (pos < n && buf[pos] != ':') ++pos;
    const std::string first(buf, size_t(pos));
    if (first == "script") {
        // A line is read twice (measured, then drawn): keep the tag once.
        if (m_inText && !m_drawing && !m_measureOnly) return true;
        m_scripts.emplace_back(buf, size_t(n));
        m_scriptCursor = 0;
        return true;
    }
    if (first == "//") return true;

    bool any = false;
    pos = 0;
    // Splits "size=20;bold" into size with the value 20 and bold with an empty value.
    while (pos < n) {
        while (pos < n && (buf[pos] == ' ' || buf[pos] == ';')) ++pos;
        int32_t start = pos;
        while (pos < n && buf[pos] != '=' && buf[pos] != ';' && buf[pos] != '>') ++pos;
        const std::string name(buf + start, size_t(pos - start));
        std::string value;
        if (pos < n) {
            while (pos < n && (buf[pos] == ' ' || buf[pos] == '=')) ++pos;
            start = pos;
            while (pos < n && buf[pos] != ';' && buf[pos] != '>') ++pos;
            value.assign(buf + start, size_t(pos - start));
        }
        // An unknown name ends the reading but keeps what was applied before it: "size=20;x" still
        // sets the size and answers true, while "x;size=20" changes nothing and answers false.
        if (!ApplyAttribute(name, value)) return any;
        any = true;
    }
    return true;
}

bool FontRenderer::ApplyAttribute(const std::string& name, const std::string& value) {
    FontState& s = m_state;
    if (name == "color" || name == "c") {
        // Each colour tag saves the colour it replaces, so "/color" steps back once: after red and
        // then blue it gives red, and a second one gives red again.
        m_textStart.colour = s.colour;
        SetColor(static_cast<uint32_t>(TagNumber(value)));
    } else if (name == "rgb") {
        std::vector<std::string> parts;
        // Needs exactly three parts, or nothing changes. Each part keeps its low byte, so 255, 128
        // and 0 give 0x0080FF.
        if (SplitTextList(value.c_str(), parts) != 3) return false;
        m_textStart.colour = s.colour;
        SetColor(uint32_t(TagNumber(parts[0]) & 0xFF) | uint32_t(TagNumber(parts[1]) & 0xFF) << 8 |
                 uint32_t(TagNumber(parts[2]) & 0xFF) << 16);
    } else if (name == "/color") {
        SetColor(m_textStart.colour);
    } else if (name == "size") {
        SetFontHeight(TagNumber(value));
    } else if (name == "/size") {
        SetFontHeight(m_textStart.height);
    } else if (name == "fontname") {
        const std::string face = UnquoteString(value);
        // Like the size and bold tags, this drops italic and underline; the italic and underline
        // tags keep each other.
        SetFont(s.height, s.weight, face.c_str(), 0, 0);
    } else if (name == "/fontname") {
        SetFont(s.height, s.weight, m_textStart.face, 0, 0);
    } else if (name == "bold") {
        // A bare "bold" means 700; a given weight below 600 is stored but drawn without
        // GLYPH_BOLD.
        SetFont(s.height, value.empty() ? 700 : TagNumber(value), s.face, 0, 0);
    } else if (name == "/bold") {
        SetFont(s.height, m_textStart.weight, s.face, 0, 0);
    } else if (name == "underline") {
        SetFont(s.height, s.weight, s.face, s.italic, 1);
    } else if (name == "/underline") {
        SetFont(s.height, s.weight, s.face, s.italic, 0);
    } else if (name == "italic") {
        SetFont(s.height, s.weight, s.face, 1, s.underline);
    } else if (name == "/italic") {
        SetFont(s.height, s.weight, s.face, 0, s.underline);
    } else if (name == "rowspace") {
        s.rowspace = TagNumber(value);
    } else if (name == "/rowspace") {
        s.rowspace = m_textStart.rowspace;
    } else if (name == "pitch") {
        s.pitch = TagNumber(value);
    } else if (name == "/pitch") {
        s.pitch = m_textStart.pitch;
    } else if (name == "rightmargin") {
        s.rightMargin = TagNumber(value);
    } else if (name == "/rightmargin") {
        s.rightMargin = m_textStart.rightMargin;
    } else if (name == "leftmargin") {
        s.leftMargin = TagNumber(value);
        // Raises the start the rewind goes back to, so a tag met while measuring moves the whole
        // line when it is drawn.
        if (m_lineStartX < s.leftMargin) m_lineStartX = s.leftMargin;
    } else if (name == "/leftmargin") {
        s.leftMargin = m_textStart.leftMargin;
    } else if (name == "break") {
        m_penX = m_width - s.rightMargin;
    } else {
        return false;
    }
    return true;
}
