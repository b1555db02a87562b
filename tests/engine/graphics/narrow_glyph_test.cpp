// Narrow single-byte glyphs are centred in their half-width cell; double-byte ones stay put.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/font_renderer.h"
#include "platform/fonts.h"

namespace {

// Every character is a glyph whose ink is the columns [first, first + width) of its cell.
class NarrowGlyphs : public plat::GlyphSource {
public:
    int32_t FindFace(const char*) override { return 0; }
    const plat::GlyphCoverage* GetGlyph(int32_t, int32_t height, uint32_t, uint32_t code, int32_t cellWidth) override {
        m_glyph.width = cellWidth;
        m_glyph.height = height;
        m_glyph.coverage.assign(size_t(cellWidth) * height, 0);
        const int32_t first = code < 0x100 ? 0 : 1;
        const int32_t width = code == 'm' ? cellWidth : (code < 0x100 ? 2 : cellWidth - 2);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = first; x < first + width && x < cellWidth; ++x)
                m_glyph.coverage[size_t(y) * cellWidth + x] = 255;
        return &m_glyph;
    }

private:
    plat::GlyphCoverage m_glyph;
};

// Ink of row y as '#' and '.'.
std::string Row(const std::vector<uint32_t>& px, int width, int y) {
    std::string s;
    for (int x = 0; x < width; ++x) s += px[size_t(y) * width + x] >> 24 ? '#' : '.';
    return s;
}

TEST(NarrowGlyph, LatinInkSitsInTheMiddleOfItsCellAndWideCharactersKeepTheirPlace) {
    NarrowGlyphs glyphs;
    FontRenderer renderer;
    ASSERT_EQ(renderer.Init(&glyphs), 0);
    FontState state;
    state.height = 10;
    state.advance = 10;
    state.weight = 400;
    state.alpha = 255;
    renderer.SetFontState(state);
    const int w = 40, h = 10;
    struct Case {
        const char* text;
        const char* row;
    } cases[] = {
        {"ii", ".##...##................................"},         // cells of 5: ink 2 wide moved to 1..2
        {"im", ".##..#####.............................."},         // a glyph as wide as its cell stays
        {"\xb0\xa1i", ".########..##..........................."},  // a pair is not moved
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> px(size_t(w) * h, 0);
        renderer.DrawText(px.data(), w, h, 0, 0, c.text);
        EXPECT_EQ(Row(px, w, 5), c.row) << c.text;
    }
}

}  // namespace
