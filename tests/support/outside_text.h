// Outside text (a name, a server's or a replay's text) full of the markup both readers know, and
// what a markup line shows when read: the surfaces' renderer (through glyph cells that record each
// character) and the rich text views' walk. A place that puts outside text into markup is sound
// when the text comes out printed as written and adds no live element.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/graphics/fixed_glyph_source.h"
#include "engine/graphics/font_renderer.h"
#include "engine/widgets/rich_text_markup.h"

namespace outside {

// A name: colours, a link, '#' codes, a reset and escapes in 27 bytes (a name field holds 31).
inline const std::string kName = "<c=255>\xD5\xC5<url=a.cn>#r##<>#<";
// A text: colours, links, a link button, a reset, '#' codes and escapes in 63 bytes (the
// smallest text field holds 64). No blanks: the renderer draws no glyph for one.
inline const std::string kText = "<c=255>r<url=http://e.cn/>g<url_btn=a,http://e.cn/><>#r##z#<b#>";

// The characters the renderer draws for a markup text (blanks draw nothing and are left out).
inline std::string SurfacePrinted(const std::string& markup) {
    FixedGlyphSource glyphs;
    FontRenderer renderer;
    if (renderer.Init(&glyphs) != 0) return "(no renderer)";
    FontState s;
    s.height = 12;
    s.weight = 400;
    s.alpha = 255;
    renderer.SetFontState(s);
    std::vector<uint32_t> pixels(size_t(8000) * 40);
    renderer.DrawText(pixels.data(), 8000, 40, 0, 0, markup.c_str());
    return glyphs.Text();
}

// Without blanks, as the glyph cells record it.
inline std::string NoBlanks(std::string text) {
    std::erase(text, ' ');
    return text;
}

// A rich text line as the views' walk reads it: the printed characters and every tag, '#' form,
// object tag or reset that takes effect.
struct RichRead : RichTextSink {
    explicit RichRead(const std::string& line) : m_line(line) { WalkRichText(m_line.c_str(), *this); }
    int WalkChar(const char* p) override {
        const int n = std::max(RichCharBytes(p), 1);
        printed.append(p, static_cast<size_t>(n));
        return n;
    }
    int WalkTag(const std::string& inner) override {
        const RichTextTag tag = ReadRichTextTag(inner, INT32_MAX, true);
        if (!tag.recognised && !tag.hasUrlLoad) return 0;
        live.push_back(inner);
        return 1;
    }
    int WalkObjectTag(const std::string& inner) override {
        if (ReadRichObjectTag(inner).kind == RichObjectKind::None) return 0;
        live.push_back(inner);
        return 1;
    }
    void WalkReset() override { live.push_back("<>"); }
    size_t& WalkPosition() override { return m_pos; }

    std::string printed;
    std::vector<std::string> live;

private:
    std::string m_line;
    size_t m_pos = 0;
};

}  // namespace outside
