// The drawable surface: fills, lines, rectangles, pictures, skin slices, colour effects and
// text, compared pixel by pixel in small buffers.
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "support/ink_lines.h"
#include "tests/support/test_markup.h"
#include "engine/core/scene_fixture.h"
#include "engine/core/surface_entity.h"
#include "engine/graphics/pixel_fixtures.h"

namespace {

constexpr uint32_t kRed = 0x0000ff;  // COLORREF
constexpr uint32_t kRedPixel = 0xffff0000;
constexpr uint32_t kKey = 0xff00ff;

class SurfaceTest : public SceneTest {
protected:
    SurfaceEntity* Make(int w, int h, uint32_t background = kKey) {
        return scene->CreateSurface(w, h, background, nullptr);
    }
    static uint32_t Px(SurfaceEntity* s, int x, int y) { return s->GetPixels()[y * s->GetSurfaceWidth() + x]; }
    // The surface as rows of '#' (pixel equal to `ink`), '.' (0) and '?' (anything else).
    static std::string Map(SurfaceEntity* s, uint32_t ink) {
        std::string out;
        for (int y = 0; y < s->GetSurfaceHeight(); ++y) {
            for (int x = 0; x < s->GetSurfaceWidth(); ++x) {
                const uint32_t p = Px(s, x, y);
                out += p == ink ? '#' : p == 0 ? '.' : '?';
            }
            out += '\n';
        }
        return out;
    }
    // A 32-bit picture whose pixels are given row by row.
    static TestImage Picture(int w, int h, const std::vector<uint32_t>& pixels, int frames = 1) {
        TestImage t = TestImage::Make32(w, h, IMAGE_FLAG_ALPHA, frames);
        for (size_t i = 0; i < pixels.size(); ++i) WritePixel(t.d.pixels + 4 * i, pixels[i]);
        return t;
    }
    static PictureInfo Info(TestImage& t) {
        PictureInfo info;
        info.serial = t.d.serial;
        info.image = &t.d;
        info.width = t.d.width;
        info.height = t.d.height;
        info.blendColor = NO_BLEND_COLOR;
        return info;
    }
};

TEST_F(SurfaceTest, CreateFillsWithTheBackgroundAndDescribesItself) {
    SurfaceEntity* clear = Make(4, 2);
    SurfaceEntity* red = Make(4, 2, kRed);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(clear->GetPixels()[i], 0u);
        EXPECT_EQ(red->GetPixels()[i], kRedPixel);
    }
    PictureInfo info;
    red->GetPictureInfo(&info);
    ASSERT_NE(info.image, nullptr);
    EXPECT_EQ(info.image->serial, 1u);
    EXPECT_EQ(info.image->flags & ~IMAGE_FLAG_DIRTY, 9u);
    EXPECT_EQ(info.image->frameCount, 1);
    EXPECT_EQ(info.image->colorKey, kKey);
    EXPECT_EQ(info.image->pixels, reinterpret_cast<uint8_t*>(red->GetPixels()));
    EXPECT_EQ(info.width, 4);
    EXPECT_EQ(red->GetWidth(), 4.0);
    EXPECT_EQ(red->GetHeight(), 2.0);
    FontState fs;
    red->GetFontState(&fs);
    EXPECT_EQ(fs.height, 1);
    EXPECT_EQ(fs.weight, 400);
    EXPECT_EQ(fs.wrap, 1);
    EXPECT_EQ(fs.alpha, 255);
    EXPECT_EQ(red->GetType(), OBJTYPE_SURFACE);

    // Leaving the scene hands the descriptor to the paint module, which frees it.
    scene->RemoveObject(red->GetId());
    EXPECT_EQ(paint->freedImages, 1);
}

TEST_F(SurfaceTest, ColoursBecomePixelsAndTheKeyBecomesTransparent) {
    SurfaceEntity* s = Make(2, 2);
    EXPECT_EQ(s->ColourToPixel(0x123456, kKey), 0xff563412u);
    EXPECT_EQ(s->ColourToPixel(kKey, kKey), 0x00ff00ffu);
    s->SetPixel(1, 1, 0x00ff00);
    s->SetPixel(2, 0, 0x00ff00);  // outside: ignored
    s->SetPixel(-1, 0, 0x00ff00);
    EXPECT_EQ(Px(s, 1, 1), 0xff00ff00u);
    EXPECT_EQ(s->GetPixelColour(1, 1), 0x00ff00u);
    s->SetPixelAlpha(1, 1, 0.5);
    EXPECT_EQ(s->GetPixelAlpha(1, 1), 127);
    s->SetBackground(kRed);
    s->FillRect(1, 0, 5, 1);
    EXPECT_EQ(Map(s, kRedPixel), ".#\n.?\n");
}

TEST_F(SurfaceTest, LinesAndRectanglesInTheTextColour) {
    struct Case {
        const char* name;
        std::function<void(SurfaceEntity*)> draw;
        const char* map;
    } cases[] = {
        {"horizontal line", [](SurfaceEntity* s) { s->DrawLine(0, 0, 3, 0); }, "####.\n.....\n.....\n.....\n"},
        {"flat line leaves its end", [](SurfaceEntity* s) { s->DrawLine(0, 0, 3, 1); }, "###..\n.....\n.....\n.....\n"},
        {"steep line from its upper end", [](SurfaceEntity* s) { s->DrawLine(1, 3, 0, 0); },
         "#....\n#....\n#....\n.....\n"},
        {"steep line", [](SurfaceEntity* s) { s->DrawLine(0, 0, 2, 3); }, "#....\n#....\n.#...\n.....\n"},
        {"vertical line clipped", [](SurfaceEntity* s) { s->DrawLine(4, -100, 4, 2000000000); },
         "....#\n....#\n....#\n....#\n"},
        {"zero-width rectangle", [](SurfaceEntity* s) { s->DrawRect(2, 1, 2, 3, false); },
         ".....\n.....\n.....\n.....\n"},
        {"filled, clamped at the left", [](SurfaceEntity* s) { s->DrawRect(-3, 0, 2, 2, true); },
         "###..\n###..\n###..\n.....\n"},
        {"outline, clamped at the right", [](SurfaceEntity* s) { s->DrawRect(1, 1, 9, 3, false); },
         ".....\n.####\n.#..#\n.####\n"},
        {"dotted rectangle", [](SurfaceEntity* s) { s->DrawDottedRect(0, 0, 4, 3); }, "#.#.#\n.....\n#...#\n#.#.#\n"},
        {"dotted border", [](SurfaceEntity* s) { s->DrawDottedBorder(kRed); }, "#.#.#\n.....\n#...#\n#.#.#\n"},
        {"border of 1", [](SurfaceEntity* s) { s->DrawBorder(kRed, 1); }, "#####\n#...#\n#...#\n#####\n"},
    };
    for (const Case& c : cases) {
        SurfaceEntity* s = Make(5, 4);
        s->SetTextColour(kRed, 1.0);
        c.draw(s);
        EXPECT_EQ(Map(s, kRedPixel), c.map) << c.name;
        scene->RemoveObject(s->GetId());
    }
    // The dotted border of a 5 x 3 surface.
    SurfaceEntity* s = Make(5, 3);
    s->DrawDottedBorder(kRed);
    EXPECT_EQ(Map(s, kRedPixel), "#.#.#\n.....\n#.#.#\n");
}

TEST_F(SurfaceTest, ColourEffects) {
    SurfaceEntity* s = Make(3, 1, 0xffffff);
    s->SetPixel(2, 0, kKey);  // transparent pixel: effects leave it
    s->Tint(0x000000, 0.0);
    EXPECT_EQ(Px(s, 0, 0), 0xfffefefeu) << "the >> 8 of an amount of 0";
    s->Tint(0x0000ff, 1.0);  // a = 255: (v x 0 + 255 x 255) >> 8
    EXPECT_EQ(Px(s, 0, 0), 0xfffe0000u);
    EXPECT_EQ(Px(s, 2, 0), 0x00ff00ffu);
    s->Darken();
    EXPECT_EQ(Px(s, 1, 0), 0xff7f0000u);
    s->InvertRect(0, 0, 0, 0);
    EXPECT_EQ(Px(s, 0, 0), 0xff80ffffu) << "a single pixel is processed too";
    EXPECT_EQ(Px(s, 1, 0), 0xff7f0000u);

    SurfaceEntity* k = Make(3, 2, 0xffffff);
    k->SetTextColour(kKey, 1.0);
    k->DrawRect(0, 0, 1, 1, true);
    k->ApplyColourKey();
    EXPECT_EQ(Map(k, 0xffffffff), "??#\n??#\n");
    EXPECT_EQ(Px(k, 0, 0), 0x00ff00ffu);
    k->SetImageColourKey(0xffffff);  // white is the key now
    EXPECT_EQ(Px(k, 2, 0), 0x00ffffffu);
}

TEST_F(SurfaceTest, PicturesScaledPlacedAndFramed) {
    TestImage pic = Picture(2, 2, {0xff0000ff, 0xff00ff00, 0xffff0000, 0xffffffff});
    PictureInfo info = Info(pic);
    SurfaceEntity* s = Make(4, 4);
    s->DrawPicture(&info, 0, 0, 0, 0, 0.0, 1.0);  // 0: the surface's size
    const uint32_t expect[4][4] = {{0xff0000ff, 0xff0000ff, 0xff00ff00, 0xff00ff00},
                                   {0xff0000ff, 0xff0000ff, 0xff00ff00, 0xff00ff00},
                                   {0xffff0000, 0xffff0000, 0xffffffff, 0xffffffff},
                                   {0xffff0000, 0xffff0000, 0xffffffff, 0xffffffff}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(Px(s, x, y), expect[y][x]) << x << "," << y;

    SurfaceEntity* t = Make(4, 4);
    t->DrawPicture(&info, 1, 2, -1, -1, 0.0, 1.0);  // negative: the picture's own size
    EXPECT_EQ(Px(t, 1, 2), 0xff0000ffu);
    EXPECT_EQ(Px(t, 2, 3), 0xffffffffu);
    EXPECT_EQ(Px(t, 0, 0), 0u);
    EXPECT_EQ(Px(t, 3, 3), 0u);

    // Frames stacked one below the other: frame 1 is drawn.
    TestImage strip = Picture(1, 1, {0xff111111, 0xff222222}, 2);
    PictureInfo f1 = Info(strip);
    f1.frame = 1;
    SurfaceEntity* u = Make(1, 1);
    u->DrawPicture(&f1, 0, 0, 0, 0, 0.0, 1.0);
    EXPECT_EQ(Px(u, 0, 0), 0xff222222u);

    // A grid of frames (two per row): the frame's cell is taken out first.
    TestImage grid = Picture(2, 1, {0xff333333, 0xff444444});
    grid.d.width = 1;
    grid.d.frameCount = 2;
    grid.d.framesPerRow = 2;
    PictureInfo g1 = Info(grid);
    g1.frame = 1;
    SurfaceEntity* v = Make(1, 1);
    v->DrawPicture(&g1, 0, 0, 0, 0, 0.0, 1.0);
    EXPECT_EQ(Px(v, 0, 0), 0xff444444u);

    PictureInfo none;
    v->DrawPicture(&none, 0, 0, 0, 0, 0.0, 1.0);  // no picture: nothing
    EXPECT_EQ(Px(v, 0, 0), 0xff444444u);
}

TEST_F(SurfaceTest, SkinSlicesAndPiecesStretchAlongTheEntity) {
    // A 1-wide picture of 12 rows, row r coloured r + 1; slice size 6 is above 11 / 2.
    std::vector<uint32_t> rows;
    for (uint32_t r = 0; r < 12; ++r) rows.push_back(0xff000000u | (r + 1));
    TestImage pic = Picture(1, 12, rows);
    SurfaceEntity* s = Make(1, 11);
    s->DrawVerticalSlices(Info(pic));
    for (int y = 0; y <= 5; ++y) EXPECT_EQ(Px(s, 0, y), 0xff000000u | uint32_t(y + 1)) << "top rows, y " << y;
    for (int y = 6; y <= 10; ++y) EXPECT_EQ(Px(s, 0, y), 0xff000000u | uint32_t(y + 2)) << "bottom rows, y " << y;

    // Two 8-row ends on an entity 10 high: each squeezed into half.
    TestImage top = Picture(1, 8, std::vector<uint32_t>(8, 0xff0000aa));
    TestImage mid = Picture(1, 8, std::vector<uint32_t>(8, 0xff0000bb));
    TestImage bottom = Picture(1, 8, std::vector<uint32_t>(8, 0xff0000cc));
    PictureInfo ti = Info(top), mi = Info(mid), bi = Info(bottom);
    SurfaceEntity* p = Make(1, 10);
    p->DrawVerticalPieces(&ti, &mi, &bi);
    for (int y = 0; y < 10; ++y) EXPECT_EQ(Px(p, 0, y), y < 5 ? 0xff0000aau : 0xff0000ccu) << y;

    // Horizontal: ends of 2 columns kept, the middle stretched over the rest.
    TestImage h = Picture(5, 1, {0xff000001, 0xff000002, 0xff000003, 0xff000004, 0xff000005});
    h.d.anchorX = -1;  // slice size -1 + 3 = 2
    SurfaceEntity* w = Make(8, 1);
    w->DrawHorizontalSlices(Info(h));
    const uint32_t expect[8] = {1, 2, 3, 3, 3, 3, 4, 5};
    for (int x = 0; x < 8; ++x) EXPECT_EQ(Px(w, x, 0), 0xff000000u | expect[x]) << x;
}

TEST_F(SurfaceTest, MaskResizeAndKeyAfterResize) {
    SurfaceEntity* s = Make(2, 1, 0xffffff);
    TestImage mask = Picture(2, 1, {0xff000000, 0x00000000});
    PictureInfo mi = Info(mask);
    s->MaskWith(&mi);
    EXPECT_EQ(Px(s, 0, 0), 0xffffffffu);
    EXPECT_EQ(Px(s, 1, 0), 0x00ffffffu);
    TestImage wrong = Picture(3, 1, {0, 0, 0});
    PictureInfo wi = Info(wrong);
    s->MaskWith(&wi);  // another size: ignored
    EXPECT_EQ(Px(s, 0, 0), 0xffffffffu);

    s->Resize(4, 2);
    EXPECT_EQ(s->GetSurfaceWidth(), 4);
    EXPECT_EQ(s->GetSurfaceHeight(), 2);
    EXPECT_EQ(s->GetWidth(), 2.0) << "the entity keeps its own size";
    EXPECT_EQ(Map(s, 0xffffffff), "##??\n##??\n");
    PictureInfo info;
    s->GetPictureInfo(&info);
    EXPECT_EQ(info.image->width, 4);
    EXPECT_EQ(info.image->pixels, reinterpret_cast<uint8_t*>(s->GetPixels()));
    s->Resize(0, 5);  // ignored
    EXPECT_EQ(s->GetSurfaceWidth(), 4);
    // The same size again keeps the pixels and their block.
    uint32_t* block = s->GetPixels();
    s->Resize(4, 2);
    EXPECT_EQ(s->GetPixels(), block);
    EXPECT_EQ(Map(s, 0xffffffff), "##??\n##??\n");
    s->GetPictureInfo(&info);
    EXPECT_EQ(info.image->pixels, reinterpret_cast<uint8_t*>(block));
}

TEST_F(SurfaceTest, TextUsesTheSurfacesStateAndPutsTheRenderersBack) {
    FontRenderer* r = scene->GetFontRenderer();
    FontState before;
    r->GetFontState(&before);
    SurfaceEntity* s = Make(40, 20);
    s->SetFont(10, 700, "宋体");
    s->SetTextColour(kRed, 1.0);
    s->DrawTextAt(0, 0, "ab");
    ASSERT_EQ(glyphs.calls.size(), 2u);
    EXPECT_EQ(glyphs.calls[0].height, 10);
    EXPECT_EQ(glyphs.calls[0].face, 1);
    EXPECT_EQ(glyphs.calls[0].style, plat::GLYPH_BOLD);
    EXPECT_EQ(Px(s, 0, 0), kRedPixel);
    EXPECT_EQ(Px(s, 9, 9), kRedPixel);
    EXPECT_EQ(Px(s, 10, 0), 0u);
    FontState after;
    r->GetFontState(&after);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);

    EXPECT_EQ(s->MeasureText("ab\ncd", 40), 20);
    s->ResizeToText("ab\ncd\nef", 30);
    EXPECT_EQ(s->GetSurfaceWidth(), 30);
    EXPECT_EQ(s->GetSurfaceHeight(), 30);
    EXPECT_EQ(s->GetHeight(), 30.0);
}

TEST_F(SurfaceTest, WrappedTextEndsItsLastLineInDots) {
    SurfaceEntity* s = Make(40, 20);  // height 10: 8 single-byte or 4 double-byte per line
    s->DrawWrappedText("abcdefghijklmnopqrstuvwxyz", 0);
    EXPECT_EQ(glyphs.Text(), "abcdefghijklm...");
    glyphs.calls.clear();
    s->DrawWrappedText("一二三四五六七八九十", 0);
    EXPECT_EQ(glyphs.Text(), "一二三四五六七..");
    glyphs.calls.clear();
    // A lone lead byte at the end is no character and is not read past.
    const char text[] = {'a', 'b', char(0xB0), 0};
    char* heap = static_cast<char*>(std::malloc(sizeof text));
    std::memcpy(heap, text, sizeof text);
    s->DrawWrappedText(TestMarkup(heap), 0);
    s->DrawTextCentred(20, 10, TestMarkup(heap));
    std::free(heap);
    EXPECT_EQ(glyphs.Text(), "abab");
}

struct WrapCase {
    const char* text;
    // Each line's top and characters drawn (blanks draw none), with "{h20}", "{c255}" or
    // "{h20 c255}" where the ink's size or colour turns from the one before (a line starts from the
    // surface's, size 10 and colour 0) and "{}" where it turns back to the surface's.
    std::vector<std::pair<int32_t, std::string>> lines;
};

// The lines drawn in `pixels`, characters grouped by the bottom they stand on; each line's text
// written as WrapCase writes it, its top its tallest character's.
std::vector<ink::DrawnLine> WrappedLines(const uint32_t* pixels) {
    std::map<int32_t, ink::DrawnLine> byBottom;
    for (const TextInkCell& c : ink::Recorded())
        if (c.pixels == pixels) byBottom[c.top + c.height].cells.push_back(c);
    std::vector<ink::DrawnLine> out;
    for (auto& [bottom, line] : byBottom) {
        std::stable_sort(line.cells.begin(), line.cells.end(),
                         [](const TextInkCell& a, const TextInkCell& b) { return a.left < b.left; });
        int32_t height = 10;
        uint32_t colour = 0;
        line.top = bottom;
        for (const TextInkCell& c : line.cells) {
            if (c.height != height || c.colour != colour) {
                height = c.height;
                colour = c.colour;
                std::string look;
                if (height != 10) look += "h" + std::to_string(height);
                if (colour != 0) look += (look.empty() ? "c" : " c") + std::to_string(colour);
                line.text += "{" + look + "}";
            }
            line.text += ink::CharOf(c.code);
            line.top = std::min(line.top, c.top);
        }
        line.height = bottom - line.top;
        out.push_back(std::move(line));
    }
    return out;
}

// A surface 60 pixels wide, characters 10 high: 12 single-byte or 6 double-byte ones a line.
// Lines end at every line break (a CR before an LF is none of its own, an empty line shows as a
// gap) and before a word that does not fit; words and figures stay whole and in order.
TEST_F(SurfaceTest, WrappedTextBreaksAtLineBreaksAndBetweenWords) {
    const WrapCase cases[] = {
        {"ab\r\ncd", {{0, "ab"}, {10, "cd"}}},
        {"ab\ncd", {{0, "ab"}, {10, "cd"}}},
        {"ab\rcd", {{0, "ab"}, {10, "cd"}}},
        {"ab\r\n\r\ncd", {{0, "ab"}, {20, "cd"}}},
        {"ab\n\r\ncd\r\n", {{0, "ab"}, {20, "cd"}}},
        {"一二三 12345678", {{0, "一二三"}, {10, "12345678"}}},
        {"一二三四五12345", {{0, "一二三四五"}, {10, "12345"}}},
        {"x=1,234.5% ok", {{0, "x=1,234.5%"}, {10, "ok"}}},
        {"abcdef ghijkl mn", {{0, "abcdef"}, {10, "ghijklmn"}}},
        {"设定成功。\r\n\r\n(已经存入 19000 两)", {{0, "设定成功。"}, {20, "(已经存入"}, {30, "19000两)"}}},
        // Only a word wider than a whole line is cut, where the line is full.
        {"abcdefghijklmnopq", {{0, "abcdefghijkl"}, {10, "mnopq"}}},
        {"##1 <c=255>2", {{0, "#1{c255}2"}}},
        // A closing tag on a later line goes back to the state before its opening tag.
        {"<size=20>一二三四</size>五六", {{0, "{h20}一二三"}, {20, "{h20}四{}五六"}}},
        // A closing tag with nothing open keeps the text's own state, whatever was drawn before.
        {"<size=20>一二三</size>四五六七八九</size>十</color>百",
         {{0, "{h20}一二三"}, {20, "四五六七八九"}, {30, "十百"}}},
        {"一<color=255>二三四五六七</color>八九", {{0, "一{c255}二三四五六"}, {10, "{c255}七{}八九"}}},
        // Two kinds nested: each closes lines after it opened, the other still open.
        {"一<c=255>二三四五六七<size=20>八九十百千</color>万</size>亿兆",
         {{0, "一{c255}二三四五六"}, {10, "{c255}七{h20 c255}八九"}, {30, "{h20 c255}十百千"}, {50, "{h20}万{}亿兆"}}},
    };
    SurfaceEntity* s = Make(60, 100);
    s->SetFont(10, 400, "宋体");
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(c.text);
        s->Clear();
        std::vector<ink::DrawnLine> drawn;
        {
            ink::Recording recording;
            s->DrawWrappedText(TestMarkup(c.text), 0);
            drawn = WrappedLines(s->GetPixels());
        }
        std::vector<std::pair<int32_t, std::string>> seen;
        for (const ink::DrawnLine& l : drawn) seen.push_back({l.top, l.text});
        EXPECT_EQ(seen, c.lines);
        // Each line is centred: as much room on its left as on its right.
        for (const ink::DrawnLine& l : drawn) {
            const int32_t left = l.cells.front().left, right = l.cells.back().left + l.cells.back().width;
            EXPECT_LE(std::abs(left - (60 - right)), 1) << l.top;
        }
        // The height measured for the text is the height drawn.
        ASSERT_FALSE(drawn.empty());
        EXPECT_EQ(s->MeasureWrappedText(TestMarkup(c.text), 60), drawn.back().top + drawn.back().height);
    }
}

// A tag takes effect where it stands and holds on the lines after it, as the renderer reads it.
TEST_F(SurfaceTest, WrappedLinesKeepTheStateTheirTagsLeft) {
    SurfaceEntity* s = Make(60, 100);
    s->SetFont(10, 400, "宋体");
    s->SetTextColour(0, 1.0);
    ink::Recording recording;
    s->DrawWrappedText("一<c=255>二三四五六七八", 0);
    std::vector<ink::DrawnLine> lines = ink::LinesIn(s->GetPixels());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "一二三四五六");
    EXPECT_EQ(lines[1].text, "七八");
    EXPECT_EQ(lines[0].cells[0].colour, 0u);
    for (size_t i = 1; i < lines[0].cells.size(); ++i) EXPECT_EQ(lines[0].cells[i].colour, 255u);
    for (const TextInkCell& cell : lines[1].cells) EXPECT_EQ(cell.colour, 255u);

    s->Clear();
    ink::Recorded().clear();
    s->DrawWrappedText("<size=20>一二三四", 0);
    lines = ink::LinesIn(s->GetPixels());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "一二三");
    EXPECT_EQ(lines[1].text, "四");
    EXPECT_EQ(lines[1].top, 20);
    EXPECT_EQ(lines[1].height, 20);
    EXPECT_EQ(s->MeasureWrappedText("<size=20>一二三四", 60), 40);
}

struct WidthCase {
    const char* text;
    int32_t width;
    const char* drawn;
};

// One line in a given width: what does not fit is left out for dots, and no ink passes the width.
TEST_F(SurfaceTest, TextInAWidthEndsInDotsWhereItIsCut) {
    const WidthCase cases[] = {
        {"abcdef", 30, "abcdef"},    {"abcdefg", 30, "abc..."},        {"一二三", 30, "一二三"},
        {"一二三四", 30, "一二.."},  {"ab\ncd", 30, "ab..."},          {"abcdefg", 12, ".."},
        {"abc defgh", 30, "abc..."}, {"<c=255>abcdefg", 30, "abc..."},
    };
    SurfaceEntity* s = Make(200, 20);
    s->SetFont(10, 400, "宋体");
    for (const WidthCase& c : cases) {
        SCOPED_TRACE(c.text);
        s->Clear();
        ink::Recording recording;
        s->DrawTextInWidth(10, 5, TestMarkup(c.text), c.width);
        const std::vector<ink::DrawnLine> lines = ink::LinesIn(s->GetPixels());
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].text, c.drawn);
        EXPECT_EQ(lines[0].top, 5);
        for (const TextInkCell& cell : lines[0].cells) {
            EXPECT_GE(cell.left, 10);
            EXPECT_LE(cell.left + cell.width, 10 + c.width);
        }
    }
}

TEST_F(SurfaceTest, FittedTextDrawsTheShortenedCopy) {
    SurfaceEntity* s = Make(60, 20);
    s->DrawFittedText("abcdefghijklmnop", 0, 0, 0);
    const std::string drawn = glyphs.Text();
    ASSERT_GE(drawn.size(), 3u);
    EXPECT_EQ(drawn.substr(drawn.size() - 2), "..");
    EXPECT_LT(drawn.size(), 16u);
    FontState fs;
    s->GetFontState(&fs);
    EXPECT_GE(fs.height, 12) << "the fitted height stays in the surface's state";
}

}  // namespace
