// The text renderer's fixed-grid layout, blending and markup with a glyph source of solid
// cells; one run with the installed fonts; and the fitting of labels into boxes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/fixed_glyph_source.h"
#include "engine/graphics/font_renderer.h"
#include "engine/graphics/text_fit.h"
#include "engine/graphics/text_ink.h"

namespace {

constexpr uint32_t kRed = 0x0000ff;  // COLORREF
constexpr uint32_t kGreen = 0x00ff00;

struct Canvas {
    Canvas(int w, int h) : width(w), height(h), px(size_t(w) * h, 0) {}
    uint32_t& at(int x, int y) { return px[size_t(y) * width + x]; }
    // Columns of row y that have ink, as a string of '#' and '.'.
    std::string Row(int y) {
        std::string s;
        for (int x = 0; x < width; ++x) s += at(x, y) ? '#' : '.';
        return s;
    }
    bool InkIn(int x0, int y0, int x1, int y1) {
        for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(width, x1); ++x)
                if (at(x, y) >> 24) return true;
        return false;
    }
    int width, height;
    std::vector<uint32_t> px;
};

class FontRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(r.Init(&glyphs), 0);
        FontState s;
        s.height = 16;
        s.weight = 400;
        s.colour = kGreen;
        s.wrap = 1;
        s.alpha = 255;
        r.SetFontState(s);
    }
    void Draw(Canvas& c, const char* text, int x = 0, int y = 0) {
        r.DrawText(c.px.data(), c.width, c.height, x, y, text);
    }
    void Set(void (*edit)(FontState&)) {
        FontState s;
        r.GetFontState(&s);
        edit(s);
        r.SetFontState(s);
    }

    FixedGlyphSource glyphs;
    FontRenderer r;
};

TEST_F(FontRendererTest, CharactersSitOnAFixedGridWithPitch) {
    Set([](FontState& s) { s.pitch = 2; });
    Canvas a(40, 16), b(40, 16);
    Draw(a, "ab");
    EXPECT_EQ(a.Row(0), "########..########......................");
    Draw(b, "确定");
    EXPECT_EQ(b.Row(15), "################....################....");
    ASSERT_EQ(glyphs.calls.size(), 4u);
    EXPECT_EQ(glyphs.calls[0].cellWidth, 8);
    EXPECT_EQ(glyphs.calls[2].cellWidth, 16);
    EXPECT_EQ(glyphs.calls[2].code, uint32_t(0xC8B7)) << "GBK pair as lead << 8 | trail";
}

TEST_F(FontRendererTest, CoverageBlendsTheColourWithOpacity) {
    Canvas c(8, 16);
    c.at(0, 0) = 0xff0000ff;  // opaque blue below the first pixel
    Set([](FontState& s) {
        s.colour = kRed;
        s.alpha = 128;
    });
    Draw(c, "a");
    // q = 255 x 128 >> 8 = 127; blue 255 -> (0 x 127 + 255 x 128) >> 8 = 127, red (255 x 127) >> 8 = 126.
    EXPECT_EQ(c.at(0, 0), 0xff7e007fu);
    EXPECT_EQ(c.at(1, 0), 0x7fff0000u) << "transparent pixels take the colour and coverage as alpha";
}

TEST_F(FontRendererTest, MarkupTags) {
    struct Case {
        const char* name;
        const char* text;
        std::string drawn;             // the characters that reached the glyph source
        std::vector<uint32_t> styles;  // per drawn character (empty: not checked)
        std::vector<int32_t> heights;
    } cases[] = {
        {"bold around one letter", "a<bold>b</bold>c", "abc", {0, plat::GLYPH_BOLD, 0}, {}},
        {"unknown tag is text", "<foo>a", "<foo>a", {}, {}},
        {"empty tag is text", "<>a", "<>a", {}, {}},
        {"rgb needs three parts", "<rgb=1,2>a", "<rgb=1,2>a", {}, {}},
        {"size then underline keeps both", "<size=20><underline>a", "a", {plat::GLYPH_UNDERLINE}, {20}},
        {"bold turns italic off",
         "<italic><bold>a<italic>b",
         "ab",
         {plat::GLYPH_BOLD, plat::GLYPH_BOLD | plat::GLYPH_ITALIC},
         {}},
        {"size and back", "<size=10>a</size>b", "ab", {}, {10, 16}},
        {"comment", "<//:anything at all>a", "a", {}, {}},
        {"not a comment", "<// x>a", "<//x>a", {}, {}},  // plain spaces draw nothing
        {"unknown after a known one", "<bold;foo;italic>a", "a", {plat::GLYPH_BOLD}, {}},
        {"upper-case names", "<BOLD>a", "a", {plat::GLYPH_BOLD}, {}},
        {"no closing bracket", "a<bold", "a<bold", {}, {}},
        // The escape of outside text: "#<", "#>" and "##" print their second byte, and start nothing.
        {"escaped tag is text", "#<bold#>a", "<bold>a", {0, 0, 0, 0, 0, 0, 0}, {}},
        {"escaped hash", "##<bold>a", "#a", {0, plat::GLYPH_BOLD}, {}},
        {"other hashes print", "#a#1#", "#a#1#", {}, {}},
    };
    for (const Case& c : cases) {
        SetUp();
        glyphs.calls.clear();
        Canvas canvas(400, 40);
        Draw(canvas, c.text);
        EXPECT_EQ(glyphs.Text(), c.drawn) << c.name;
        for (size_t i = 0; i < c.styles.size() && i < glyphs.calls.size(); ++i)
            EXPECT_EQ(glyphs.calls[i].style, c.styles[i]) << c.name << " #" << i;
        for (size_t i = 0; i < c.heights.size() && i < glyphs.calls.size(); ++i)
            EXPECT_EQ(glyphs.calls[i].height, c.heights[i]) << c.name << " #" << i;
    }
}

TEST_F(FontRendererTest, ColourFaceAndScriptTags) {
    Canvas c(40, 16);
    Draw(c, "<color=255>a</color>b<rgb=0,0,255>c");
    EXPECT_EQ(c.at(0, 0), 0xffff0000u) << "255 is red";
    EXPECT_EQ(c.at(8, 0), 0xff00ff00u) << "back to the colour before the tag";
    EXPECT_EQ(c.at(16, 0), 0xff0000ffu);
    glyphs.calls.clear();
    Draw(c, "<fontname=\"宋体\">a</fontname>b<script:Go Now>");
    ASSERT_EQ(glyphs.calls.size(), 2u);
    EXPECT_EQ(glyphs.calls[0].face, 1);
    EXPECT_EQ(glyphs.calls[1].face, 0);
    ASSERT_EQ(r.GetScripts().size(), 1u);
    EXPECT_EQ(r.GetScripts()[0], "script:go now");
}

TEST_F(FontRendererTest, WrapContinuesBelowTheTallestCharacterOrStops) {
    Canvas c(24, 60);
    Set([](FontState& s) {
        s.rowspace = 4;
        s.leftMargin = 2;
        s.wrap = 0;
    });
    Draw(c, "abcdef", 2, 0);
    EXPECT_EQ(glyphs.Text(), "ab") << "2 + 8 + 8 = 18; a third would pass 24";
    FontState s;
    r.GetFontState(&s);
    EXPECT_EQ(s.wrap, 0);

    glyphs.calls.clear();
    c = Canvas(24, 60);
    Set([](FontState& st) { st.wrap = 1; });
    Draw(c, "<size=24>A</size>bc");
    EXPECT_EQ(glyphs.Text(), "Abc");
    // The line is 24 high: b stands on its bottom (rows 8..23); c wraps to 24 + 4 at the margin.
    EXPECT_FALSE(c.InkIn(14, 0, 22, 8));
    EXPECT_TRUE(c.InkIn(14, 8, 22, 24));
    EXPECT_EQ(c.Row(28), "..########..............");
    EXPECT_EQ(c.Row(43), "..########..............");
    EXPECT_EQ(c.Row(44), "........................");
}

std::vector<std::string> g_leftOut;
void NoteLeftOut(const TextInkCell& cell) {
    if (cell.leftOut) g_leftOut.push_back(cell.leftOut);
}

// Where the renderer stops before text that does not fit, the ink observer hears what it left
// out (no wrap: the rest of the line; wrap: what found no row); a stop before spaces and tags only
// leaves out nothing.
TEST_F(FontRendererTest, TheTextLeftOutIsReported) {
    SetTextInkObserver(NoteLeftOut);
    struct Case {
        int wrap;
        int width, height;
        const char* text;
        std::vector<std::string> leftOut;
    };
    const Case cases[] = {
        {0, 24, 20, "abcdef", {"def"}},  {1, 24, 20, "abcdef", {"def"}}, {1, 24, 40, "abcdefghi", {"ghi"}},
        {0, 24, 20, "ab  <c=255> ", {}}, {0, 40, 20, "abcd", {}},
    };
    for (const Case& k : cases) {
        g_leftOut.clear();
        Set(k.wrap ? [](FontState& s) { s.wrap = 1; } : [](FontState& s) { s.wrap = 0; });
        Canvas c(k.width, k.height);
        Draw(c, k.text);
        EXPECT_EQ(g_leftOut, k.leftOut) << k.text << " wrap " << k.wrap << " in " << k.width << "x" << k.height;
    }
    SetTextInkObserver(nullptr);
}

std::vector<std::vector<uint32_t>> g_before;
void NoteBefore(const TextInkCell& cell) {
    if (cell.before) g_before.emplace_back(cell.before, cell.before + size_t(cell.width) * size_t(cell.height));
}

// Each character drawn comes with what lay in its cell before it: a check tells a character drawn
// on another from one drawn where the surface was cleared.
TEST_F(FontRendererTest, EachCharacterTellsWhatLayUnderIt) {
    Canvas c(40, 20);
    for (int x = 8; x < 16; ++x)
        for (int y = 0; y < 16; ++y) c.at(x, y) = 0xFF123456;
    g_before.clear();
    SetTextInkObserver(NoteBefore);
    Draw(c, "ab");
    SetTextInkObserver(nullptr);
    ASSERT_EQ(g_before.size(), 2u);
    EXPECT_EQ(g_before[0], std::vector<uint32_t>(8 * 16, 0u));
    EXPECT_EQ(g_before[1], std::vector<uint32_t>(8 * 16, 0xFF123456u));
}

TEST_F(FontRendererTest, MeasureCountsLinesRowSpaceAndEmptyLines) {
    Set([](FontState& s) { s.rowspace = 4; });
    EXPECT_EQ(r.MeasureText(100, "ab\ncd"), 36);
    EXPECT_EQ(r.MeasureText(100, ""), 1) << "an empty line counts 1 pixel";
    EXPECT_EQ(r.MeasureText(100, "ab\n\ncd"), 16 + 4 + 1 + 4 + 16);
    EXPECT_EQ(r.MeasureText(8, "abcd"), 16 + 3 * 20) << "one character a line";
    // Nothing fits even on an empty line: no endless wrapping.
    Set([](FontState& s) { s.rightMargin = 8; });
    EXPECT_LE(r.MeasureText(10, "abcd"), 16);
    EXPECT_TRUE(glyphs.calls.empty()) << "measuring draws nothing";
}

TEST_F(FontRendererTest, SpacesUnderlineClippingAndLimits) {
    Canvas c(24, 16);
    Draw(c, "a b");
    EXPECT_EQ(glyphs.Text(), "ab") << "a plain space is not drawn";
    EXPECT_EQ(c.Row(0), "########........########");
    glyphs.calls.clear();
    Set([](FontState& s) { s.underline = 1; });
    Draw(c, " ");
    EXPECT_EQ(glyphs.Text(), " ");
    EXPECT_EQ(glyphs.calls[0].style, plat::GLYPH_UNDERLINE);

    // Partly outside: only the inside is drawn.
    Canvas small(6, 6);
    Set([](FontState& s) { s.underline = 0; });
    Draw(small, "a", -4, -10);
    EXPECT_EQ(small.Row(0), "####..");
    EXPECT_EQ(small.Row(5), "####..");

    // A lone lead byte at the end of the text is not read past.
    const char text[] = {'a', char(0xB0), 0};
    char* heap = static_cast<char*>(std::malloc(sizeof text));
    std::memcpy(heap, text, sizeof text);
    glyphs.calls.clear();
    Draw(c, heap);
    EXPECT_EQ(r.MeasureText(100, heap), 16);
    std::free(heap);
    EXPECT_EQ(glyphs.Text(), "a");

    // Heights of 300 and more draw nothing.
    glyphs.calls.clear();
    r.SetFont(400, 400, "", 0, 0);
    EXPECT_EQ(r.GetState().height, 300);
    Draw(c, "a");
    EXPECT_TRUE(glyphs.calls.empty());
}

TEST_F(FontRendererTest, AStateWithoutAdvanceStillAdvances) {
    // Surfaces build their state by hand and leave the advance word at 0.
    FontState s;
    s.height = 10;
    s.weight = 400;
    s.wrap = 1;
    s.alpha = 255;
    r.SetFontState(s);
    Canvas c(30, 10);
    Draw(c, "一a");
    EXPECT_EQ(c.Row(0), "###############...............");
}

// The installed faces: ink of each character lands in its own cell and nowhere else.
TEST(FontRendererRealFonts, InkStaysInsideTheCells) {
    FontRenderer r;
    ASSERT_EQ(r.Init(), 0) << r.GetInitError();
    FontState s;
    std::strcpy(s.face, "宋体");
    s.height = 20;
    s.weight = 400;
    s.colour = 0;
    s.wrap = 1;
    s.alpha = 255;
    struct Case {
        const char* text;
        std::vector<int> cells;  // cell widths, 0 width marks a blank cell of 10
    } cases[] = {{"确定", {20, 20}}, {"Ok 12", {10, 10, 0, 10, 10}}};
    for (const char* face : {"宋体", "黑体"}) {
        std::strcpy(s.face, face);
        r.SetFontState(s);
        for (const Case& c : cases) {
            Canvas canvas(80, 40);
            r.DrawText(canvas.px.data(), canvas.width, canvas.height, 5, 6, c.text);
            int x = 5;
            for (int w : c.cells) {
                const int width = w ? w : 10;
                EXPECT_EQ(canvas.InkIn(x, 6, x + width, 26), w != 0) << face << " " << c.text << " cell at " << x;
                x += width;
            }
            EXPECT_FALSE(canvas.InkIn(0, 0, 80, 6)) << face << " " << c.text << " above";
            EXPECT_FALSE(canvas.InkIn(0, 26, 80, 40)) << face << " " << c.text << " below";
            EXPECT_FALSE(canvas.InkIn(0, 0, 5, 40)) << face << " " << c.text << " left";
            EXPECT_FALSE(canvas.InkIn(x, 0, 80, 40)) << face << " " << c.text << " right";
        }
    }
}

TEST(TextFit, ChoosesHeightSpacingAndPosition) {
    struct Case {
        const char* name;
        int w, h;
        const char* text;
        uint32_t mx, my, fixed;
        const char* after;
        int x, y, height, pitch, rowspace;
    } cases[] = {
        {"four letters in 100 x 40", 100, 40, "abcd", 0, 0, 0, "abcd", 13, 7, 26, 7, 0},
        {"four pairs in a square: two lines", 100, 100, "一二三四", 0, 0, 0, "一二三四", 16, 12, 32, 2, 12},
        {"fixed height cuts to fit", 40, 20, "abcdefgh", 0, 0, 16, "ab..", 4, 2, 16, 0, 0},
        {"fixed height keeps the first character", 10, 20, "abcdefgh", 0, 0, 16, "a", 1, 2, 16, 0, 0},
        {"fixed height, nothing fits", 6, 20, "abcdefgh", 0, 0, 16, "", 0, 0, 16, 0, 0},
    };
    for (const Case& c : cases) {
        char buf[64];
        std::strcpy(buf, c.text);
        TextFitTarget t;
        const TextFitPoint at = FitTextToBox(c.w, c.h, buf, &t, c.mx, c.my, c.fixed);
        EXPECT_STREQ(buf, c.after) << c.name;
        EXPECT_EQ(at.x, c.x) << c.name;
        EXPECT_EQ(at.y, c.y) << c.name;
        EXPECT_EQ(t.state.height, c.height) << c.name;
        EXPECT_EQ(t.state.pitch, c.pitch) << c.name;
        EXPECT_EQ(t.state.rowspace, c.rowspace) << c.name;
        if (*c.after) {
            EXPECT_EQ(t.state.leftMargin, at.x) << c.name;
        }
    }
    // An empty text answers (0, 0) and leaves the record alone.
    char empty[1] = {0};
    TextFitTarget t;
    t.state.height = 77;
    const TextFitPoint at = FitTextToBox(100, 40, empty, &t, 0, 0, 0);
    EXPECT_EQ(at.x, 0);
    EXPECT_EQ(at.y, 0);
    EXPECT_EQ(t.state.height, 77);
}

TEST(TextFit, LongTextsLoseTheirEndWithoutSplittingAPair) {
    char buf[64];
    std::strcpy(buf, "abcdefghijklmnop");
    TextFitTarget t;
    FitTextToBox(60, 20, buf, &t, 0, 0, 0);
    const std::string s = buf;
    EXPECT_EQ(s.substr(s.size() - 2), "..");
    EXPECT_TRUE(t.state.height >= 12 || s.size() < 5) << s << " height " << t.state.height;

    struct Case {
        const char* before;
        const char* after;
    } cases[] = {
        {"abcdef", "ab.."},
        {"ab确定中", "ab确.."},
        {"abc确", "a.."},
        {"确abc", "确.."},
        // A pair whose second byte is below 0x80 (0x81 0x40) is still one character.
        {"xy\x81\x40zw", "xy.."},
        {"abcd", "abcd"},
    };
    for (const Case& c : cases) {
        std::strcpy(buf, c.before);
        ShortenWithDots(buf);
        EXPECT_STREQ(buf, c.after) << c.before;
    }
}

}  // namespace
