/*
 * Draws text from picture glyphs into a surface of its own, and numbers on top of that. Create
 * makes the surface and stores the flags, the glyph loaders fill a map from character code to
 * picture, and SetText measures, resizes, draws and aligns. NumberText turns its value into such a
 * text at each change and can count towards a target through a timed action. Characters are one or
 * two bytes long: a two-byte one takes a full cell, a single byte half a cell, unless the
 * proportional flag lets the glyph widths decide.
 */
#include "engine/widgets/bitmap_font_text.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>
#include "engine/core/surface_entity.h"
#include "engine/graphics/text_ink.h"
#include "engine/widgets/widget_support.h"

namespace {

bool IsLeadByte(uint8_t b) { return b > 0x80; }

// The code of the character at text[i] and its length in bytes (a lead byte without its
// second byte counts as one byte).
uint32_t CharAt(const char* text, size_t n, size_t i, size_t* len) {
    const auto b = uint8_t(text[i]);
    if (IsLeadByte(b) && i + 1 < n) {
        *len = 2;
        // Bytes 0xB0 0xA1 give code 0xB0A1, the same number AddGlyph builds, so both must change
        // together.
        return b * 256u + uint8_t(text[i + 1]);
    }
    *len = 1;
    return b;
}

struct CountParams {
    int32_t target;
    int32_t step;
};

// One step of a running count, returning 1 when the target is set or the object is no NumberText,
// and 0 after a step in between. From 10 to 25 by 10 the value goes to 20, then straight to 25
// instead of overshooting.
int32_t CountStep(SceneEntity* target, uint8_t* params, GameCore*, uint32_t) {
    auto* number = dynamic_cast<NumberText*>(target);
    if (!number) return 1;
    CountParams p;
    std::memcpy(&p, params, sizeof p);
    // Taken in 64 bits because two int32 values can lie further apart than an int32 holds.
    const int64_t gap = int64_t(p.target) - number->GetValue();
    if (std::llabs(gap) <= p.step) {
        number->SetValue(p.target);
        return 1;
    }
    number->AddValue(gap > 0 ? p.step : -p.step);
    return 0;
}

}  // namespace

// Must run before LoadGlyphs, which reads the flags for its glyph widths, and before SetText,
// which does nothing without a surface.
void BitmapFontText::Create(int32_t cellWidth, int32_t cellHeight, uint32_t flags) {
    m_cellWidth = cellWidth;
    m_cellHeight = cellHeight;
    m_flags = flags;
    m_surface = CreateSurface(cellWidth, cellHeight, SURFACE_KEY_COLOUR);
    if (m_surface) SetInner(m_surface, CF_FOLLOW_ALL);
}

void BitmapFontText::AddGlyph(const char* character, const PictureInfo& glyph) {
    if (!character || !*character) return;
    const auto first = uint8_t(character[0]);
    // The string must hold exactly one character: two bytes are combined into one code without
    // checking that the first is a lead byte.
    const uint32_t code = character[1] ? first * 256u + uint8_t(character[1]) : first;
    m_glyphs[code] = glyph;
}

void BitmapFontText::LoadGlyphs(const char* characters, const char* pictureName) {
    if (!characters) return;
    PictureInfo picture;
    GetPictureInfo(&picture, pictureName, 0);
    if (!picture.image) return;
    const int32_t fw = picture.width;
    const size_t n = std::strlen(characters);
    const uint32_t frames = picture.image->frameCount;
    size_t i = 0;
    // g counts characters, not bytes, so the nth character gets the nth frame. Loading stops when
    // either the characters or the frames run out.
    for (uint32_t g = 0; i < n && g < frames; ++g) {
        size_t len = 0;
        const uint32_t code = CharAt(characters, n, i, &len);
        PictureInfo glyph = picture;
        glyph.frame = int32_t(g);
        // In fixed-width mode a single-byte character uses only the left half of its frame,
        // matching its half cell.
        glyph.width = (len == 2 || (m_flags & BITMAPTEXT_PROPORTIONAL)) ? fw : fw / 2;
        m_glyphs[code] = glyph;
        i += len;
    }
}

const PictureInfo* BitmapFontText::FindGlyph(uint32_t code) const {
    auto it = m_glyphs.find(code);
    return it == m_glyphs.end() ? nullptr : &it->second;
}

// No spacing follows the last character. With a fixed cell of 24 and spacing 2, a single byte
// followed by a two-byte character measures 12 + 1 + 24 = 37.
int32_t BitmapFontText::MeasureWidth(const char* text) const {
    if (!text) return 0;
    const size_t n = std::strlen(text);
    const int32_t W = m_cellWidth, s = m_spacing;
    const bool proportional = (m_flags & BITMAPTEXT_PROPORTIONAL) != 0;
    int32_t x = 0;
    for (size_t i = 0; i < n;) {
        size_t len = 0;
        const uint32_t code = CharAt(text, n, i, &len);
        i += len;
        const bool last = i >= n;
        if (proportional) {
            const PictureInfo* g = FindGlyph(code);
            x += g ? g->width : (len == 2 ? W : W / 2);
            if (!last) x += s;
        } else if (len == 2) {
            x += W + (last ? 0 : s);
        } else {
            x += W / 2 + (last ? 0 : s / 2);
        }
    }
    return x;
}

void BitmapFontText::SetBacking(const char* pictureName) {
    // Cleared first, so null removes the backing. The change shows at the next SetText.
    m_backing = PictureInfo{};
    if (pictureName) GetPictureInfo(&m_backing, pictureName, 0);
}

// Null text leaves a surface of width 0. The surface is resized and cleared before drawing, the
// backing goes under the glyphs, and Align comes last because it depends on the new width.
void BitmapFontText::SetText(const char* text) {
    if (!m_surface) return;
    const int32_t width = MeasureWidth(text);
    m_surface->Resize(width, m_cellHeight);
    m_surface->SetSize(width, m_cellHeight);
    m_surface->Clear();
    int32_t left = 0, right = 0;
    if (m_backing.image && m_backing.width > 0) GlyphSpan(text, &left, &right);
    if (right > left) {
        // Under the glyphs only (a line break or space at an end shows none); the plate's ends (a
        // quarter of it each) as they are, so its rounded corners stay round.
        const int32_t span = right - left;
        // A 40-wide backing under a span of 100 keeps ends of 10 and stretches its middle 20 to
        // 80. For a span of 12 the ends shrink to 6 and the empty middle is skipped by part.
        const int32_t end = std::min(m_backing.width / 4, span / 2);
        auto part = [&](int32_t srcX, int32_t srcW, int32_t x, int32_t w) {
            if (srcW <= 0 || w <= 0) return;
            PictureInfo p = m_backing;
            p.srcX = m_backing.srcX + srcX;
            p.width = srcW;
            m_surface->DrawPicture(&p, x, 0, w, m_cellHeight, 0.0, 1.0);
        };
        part(0, end, left, end);
        part(end, m_backing.width - 2 * end, left + end, span - 2 * end);
        part(m_backing.width - end, end, right - end, end);
    }
    DrawString(m_surface, 0, 0, text, BITMAPTEXT_DRAW_LEFT);
    Align();
}

// Finds the range from the first drawn glyph to the end of the last one. Its advances must stay
// the same as those in DrawString, or the backing shifts against the text. Without any glyph both
// ends stay 0 and SetText draws no backing.
void BitmapFontText::GlyphSpan(const char* text, int32_t* left, int32_t* right) const {
    *left = *right = 0;
    if (!text) return;
    const size_t n = std::strlen(text);
    const int32_t W = m_cellWidth, s = m_spacing;
    const bool proportional = (m_flags & BITMAPTEXT_PROPORTIONAL) != 0;
    bool any = false;
    int32_t x = 0;
    for (size_t i = 0; i < n;) {
        size_t len = 0;
        const PictureInfo* g = FindGlyph(CharAt(text, n, i, &len));
        i += len;
        const int32_t w = proportional && g ? g->width : len == 2 ? W : W / 2;
        if (g) {
            if (!any) *left = x;
            *right = x + w;
            any = true;
        }
        // With a cell of 24 and spacing 2, a leading space without a glyph moves x to 13, so a
        // single-byte glyph after it spans 13 to 25.
        x += w + (len == 2 || (proportional && g) ? s : s / 2);
    }
}

void BitmapFontText::DrawString(SurfaceEntity* target, double x, double y, const char* text, int32_t mode) {
    if (!target || !text) return;
    const size_t n = std::strlen(text);
    const int32_t W = m_cellWidth, H = m_cellHeight, s = m_spacing;
    // The shift is worked out from the byte count, each byte standing for half a cell and half the
    // spacing. Four bytes at cell 24 and spacing 2 make 52, so centring moves x back by 26 and the
    // remaining mode by the full 52.
    if (mode == BITMAPTEXT_DRAW_CENTRE)
        x -= double(int64_t(n) * (W + s) / 4);
    else if (mode != BITMAPTEXT_DRAW_LEFT)
        x -= double(int64_t(n) * (W + s) / 2);
    const bool proportional = (m_flags & BITMAPTEXT_PROPORTIONAL) != 0;
    // start, code and toldLeftOut are shared with draw, which captures them by reference; the loop
    // below sets the first two before each call.
    size_t start = 0;
    uint32_t code = 0;
    bool toldLeftOut = false;
    auto draw = [&](const PictureInfo& g, double at, double top, int32_t w, int32_t h) {
        if (!TextInkObserved()) {
            widgets::DrawPicturePart(target, g, g.srcX, g.srcY, g.width, g.height, int32_t(at), int32_t(top), w, h);
            return;
        }
        // Legibility checks see picture glyphs as they see a font's characters: the pixels the
        // glyph changed are its ink; a glyph wholly beyond the target's edges is the rest of the
        // text left out.
        TextInkCell cell;
        cell.pixels = target->GetPixels();
        cell.bufferWidth = target->GetSurfaceWidth();
        cell.bufferHeight = target->GetSurfaceHeight();
        cell.left = int32_t(at);
        cell.top = int32_t(top);
        cell.width = w;
        cell.height = h;
        cell.alpha = 255;
        cell.code = code;
        cell.picture = true;
        // Clipped to the target, since the pixels are read directly. A glyph beyond a side edge
        // can give x1 < x0, hence the max in the copy below.
        const int32_t x0 = std::max(0, cell.left), x1 = std::min(cell.bufferWidth, cell.left + w);
        const int32_t y0 = std::max(0, cell.top), y1 = std::min(cell.bufferHeight, cell.top + h);
        // The pixels have to be copied before the glyph is drawn, as the ink is found by comparing
        // the two states.
        std::vector<uint32_t> before;
        if (cell.pixels)
            for (int32_t y = y0; y < y1; ++y)
                before.insert(before.end(), cell.pixels + size_t(y) * cell.bufferWidth + x0,
                              cell.pixels + size_t(y) * cell.bufferWidth + std::max(x0, x1));
        widgets::DrawPicturePart(target, g, g.srcX, g.srcY, g.width, g.height, int32_t(at), int32_t(top), w, h);
        if (x0 >= x1 || y0 >= y1 || !cell.pixels) {
            // Reported once per DrawString call, since leftOut already covers everything from this
            // glyph to the end of the text. It points into the caller's string.
            if (toldLeftOut) return;
            cell.leftOut = text + start;
            toldLeftOut = true;
            NotifyTextInk(cell);
            return;
        }
        // The glyph's ink: of the pixels it changed, the quarter farthest from what lay there
        // (a glyph's outline and shadow are not its colour), each channel's middle.
        auto middle = [](std::vector<uint32_t> px) {
            uint32_t rgb = 0;
            for (int c = 0; c < 3; ++c) {
                std::vector<uint32_t> ch;
                for (uint32_t p : px) ch.push_back((p >> (8 * c)) & 255);
                // nth_element puts the median at its place without a full sort. The list must not
                // be empty: the checks above ensure that for before, and ink gets at least one
                // pixel.
                std::nth_element(ch.begin(), ch.begin() + ch.size() / 2, ch.end());
                rgb |= ch[ch.size() / 2] << (8 * c);
            }
            return rgb;
        };
        // Median colour of what lay under the glyph, the reference for each pixel's distance.
        const uint32_t under = middle(before);
        std::vector<std::pair<int, uint32_t>> changed;
        size_t k = 0;
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x, ++k) {
                const uint32_t px = cell.pixels[size_t(y) * cell.bufferWidth + x];
                // k runs through before in the row order it was filled in. Pixels left unchanged
                // or with alpha below 128 do not count as ink.
                if (px == before[k] || (px >> 24) < 128) continue;
                int d = 0;
                for (int c = 0; c < 24; c += 8) d += std::abs(int((px >> c) & 255) - int((under >> c) & 255));
                // The distance is stored negative so that the ascending sort puts the farthest
                // pixels first.
                changed.push_back({-d, px});
            }
        if (changed.empty()) return;
        std::sort(changed.begin(), changed.end());
        std::vector<uint32_t> ink;
        // 40 changed pixels give the 10 farthest; fewer than 4 still give one.
        for (size_t i = 0; i < std::max<size_t>(1, changed.size() / 4); ++i) ink.push_back(changed[i].second);
        const uint32_t rgb = middle(ink);
        // Swaps the red and blue bytes: 0xFF8000 becomes 0x0080FF.
        cell.colour = (rgb & 0xFF) << 16 | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);  // as a COLORREF
        NotifyTextInk(cell);
    };
    for (size_t i = 0; i < n;) {
        size_t len = 0;
        start = i;
        code = CharAt(text, n, i, &len);
        i += len;
        const PictureInfo* g = FindGlyph(code);
        if (proportional) {
            if (g) {
                // Proportional glyphs keep their own size and are centred in the cell height: 20
                // high in a cell of 30 starts 5 lower. Fixed mode stretches them to the cell
                // instead. A character without a glyph just leaves a gap.
                draw(*g, x, y + H / 2 - g->height / 2, g->width, g->height);
                x += g->width + s;
            } else if (len == 1) {
                x += W / 2 + s / 2;
            } else {
                x += W + s;
            }
        } else if (len == 2) {
            if (g) draw(*g, x, y, W, H);
            x += W + s;
        } else {
            if (g) draw(*g, x, y, W / 2, H);
            x += W / 2 + s / 2;
        }
    }
    target->Refresh();
}

void BitmapFontText::Align() {
    if (!m_surface) return;
    const double x = SceneEntity::GetX(), y = SceneEntity::GetY();
    const double w = m_surface->GetWidth();
    // The surface is placed by its middle, so half its width is added to hold the left edge at x:
    // at x = 100 a 60-wide text goes to 130. The left flag wins when both are set.
    if (m_flags & BITMAPTEXT_ANCHOR_LEFT)
        m_surface->MoveTo(x + w / 2, y);
    else if (m_flags & BITMAPTEXT_ANCHOR_RIGHT)
        m_surface->MoveTo(x - w / 2, y);
    else
        m_surface->MoveTo(x, y);
    m_surface->Refresh();
}

void BitmapFontText::MoveBy(double dx, double dy) {
    SceneEntity::MoveBy(dx, dy);
    // Align sets an absolute position from the moved object, so the anchor offset does not build
    // up over repeated moves.
    Align();
}

void NumberText::CreateDigits(const char* pictureName, uint32_t flags) {
    PictureInfo picture;
    GetPictureInfo(&picture, pictureName, 0);
    // Single-byte characters get half a cell, so doubling the picture width gives each digit its
    // full width.
    Create(2 * picture.width, picture.height, flags);
    if (!picture.image) return;
    // Frame d shows digit d; with fewer than ten frames the higher digits have no glyph. The minus
    // sign gets none here either.
    for (int32_t d = 0; d <= 9 && d < int32_t(picture.image->frameCount); ++d) {
        char digit[4];
        std::snprintf(digit, sizeof digit, "%d", d);
        PictureInfo glyph = picture;
        glyph.frame = d;
        AddGlyph(digit, glyph);
    }
}

void NumberText::SetValue(int32_t v) {
    m_value = v;
    UpdateText();
}

void NumberText::AddValue(int32_t delta) {
    // Added as unsigned so that overflow wraps instead of being undefined: INT32_MAX plus 1 gives
    // INT32_MIN.
    m_value = int32_t(uint32_t(m_value) + uint32_t(delta));
    UpdateText();
}

void NumberText::SetSuffix(const char* text) {
    m_suffix = text ? text : "";
    m_flags |= BITMAPTEXT_SUFFIX;
}

void NumberText::ClearSuffix() {
    m_flags &= ~BITMAPTEXT_SUFFIX;
    UpdateText();
}

void NumberText::UpdateText() {
    char text[64];
    std::snprintf(text, sizeof text, "%d", m_value);
    std::string s = text;
    if (m_flags & BITMAPTEXT_SUFFIX) s += m_suffix;
    SetText(s.c_str());
}

uint64_t NumberText::CountTo(int32_t target, int32_t step, uint32_t period, const ObjectEvent* notify) {
    // A period of 0 means the shortest one allowed. The parameters are copied into the action
    // before it is posted, and 0 is returned when no action could be made.
    TimedAction* a = NewAction(this, period ? period : GetMinActionPeriod(), &CountStep, notify);
    if (!a) return 0;
    // CountStep takes the direction from the gap and needs a positive step, so the sign is dropped
    // and 0 becomes 1. The size of INT32_MIN does not fit an int32 and is held at INT32_MAX.
    const int64_t size = step == 0 ? 1 : std::llabs(int64_t(step));
    CountParams p{target, int32_t(size > INT32_MAX ? INT32_MAX : size)};
    std::memcpy(a->params, &p, sizeof p);
    return PostAction(a);
}

// Cancels by object id, so the number returned by CountTo is not needed.
void NumberText::StopCount() { CancelObjectActions(GetId()); }
