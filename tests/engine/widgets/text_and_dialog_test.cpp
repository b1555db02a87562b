#include "engine/widgets/bitmap_font_text.h"

#include <cstdint>
#include <vector>

#include "engine/core/surface_entity.h"
#include "engine/widgets/dialog_box.h"
#include "widget_fixture.h"

namespace {

// Digit frames 20 x 30; frame d has blue value d + 1.
uint32_t DigitColour(int32_t f, int32_t, int32_t) { return 0xFF000000u | uint32_t(f + 1); }

class NumberTextTest : public WidgetTest {
protected:
    NumberText* MakeNumber(uint32_t flags, int32_t spacing = 0) {
        AddPicture("digits", 20, 30, 10, DigitColour);
        auto* n = Add(new NumberText);
        n->CreateDigits("digits", flags);
        n->SetSpacing(spacing);
        n->MoveTo(400, 100);
        return Show(n);
    }
    // The blue values along the text's middle row, one per run of equal pixels.
    std::vector<uint32_t> Runs(SurfaceEntity* s) {
        std::vector<uint32_t> runs;
        const int32_t w = s->GetSurfaceWidth(), y = s->GetSurfaceHeight() / 2;
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t v = s->GetPixelAlpha(x, y) ? (s->GetPixels()[y * w + x] & 0xFF) : 0;
            if (runs.empty() || runs.back() != v) runs.push_back(v);
        }
        return runs;
    }
};

TEST_F(NumberTextTest, Widths) {
    struct Case {
        uint32_t flags;
        int32_t spacing;
        int32_t value;
        double width;
    } cases[] = {
        {0, 0, 123, 60},                        // cell mode: three half cells of 40
        {BITMAPTEXT_PROPORTIONAL, 2, 123, 64},  // 20 + 2 + 20 + 2 + 20
        {0, 4, 123, 64},                        // half the spacing after each one-byte character
        {0, 0, -5, 40},                         // the minus sign has no glyph: an empty gap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        NumberText* n = MakeNumber(c.flags, c.spacing);
        n->SetValue(c.value);
        EXPECT_EQ(n->GetSurface()->GetWidth(), c.width);
        EXPECT_EQ(n->GetValue(), c.value);
    }
}

TEST_F(NumberTextTest, DigitsDrawnFromTheirFrames) {
    NumberText* n = MakeNumber(0);
    n->SetValue(123);
    EXPECT_EQ(Runs(n->GetSurface()), (std::vector<uint32_t>{2, 3, 4}));
    n->SetValue(-5);
    EXPECT_EQ(Runs(n->GetSurface()), (std::vector<uint32_t>{0, 6}));
}

TEST_F(NumberTextTest, DigitStripWithTooFewFrames) {
    AddPicture("short", 20, 30, 3, DigitColour);  // only 0, 1, 2
    auto* n = Add(new NumberText);
    n->CreateDigits("short", 0);
    n->SetValue(1293);
    EXPECT_EQ(n->GetSurface()->GetWidth(), 80);
    EXPECT_EQ(Runs(n->GetSurface()), (std::vector<uint32_t>{2, 3, 0}));
    auto* missing = Add(new NumberText);
    missing->CreateDigits("nothing", 0);
    missing->SetValue(7);  // no glyphs, no cell: nothing drawn, nothing read
    EXPECT_EQ(missing->GetSurface()->GetWidth(), 0);
}

TEST_F(NumberTextTest, SuffixShowsFromTheNextUpdate) {
    NumberText* n = MakeNumber(0);
    n->AddGlyph("%", Picture("digits", 9));
    n->SetValue(5);
    n->SetSuffix("%");
    EXPECT_EQ(n->GetSurface()->GetWidth(), 20);
    n->AddValue(1);
    EXPECT_EQ(n->GetSurface()->GetWidth(), 40);
    n->ClearSuffix();
    EXPECT_EQ(n->GetSurface()->GetWidth(), 20);
}

TEST_F(NumberTextTest, Anchors) {
    struct Case {
        uint32_t flags;
        double left, right;  // with the text at x = 400, for "12" then "12345"
    } cases[] = {
        {BITMAPTEXT_ANCHOR_LEFT, 400, 500},
        {BITMAPTEXT_ANCHOR_RIGHT, 300, 400},
        {0, 350, 450},
    };
    for (const Case& c : cases) {
        NumberText* n = MakeNumber(c.flags);
        n->SetValue(12);
        n->SetValue(12345);
        EXPECT_DOUBLE_EQ(n->GetSurface()->GetLeft(), c.left);
        EXPECT_DOUBLE_EQ(n->GetSurface()->GetRight(), c.right);
        n->MoveTo(300, 100);  // moved: the anchoring holds
        EXPECT_DOUBLE_EQ(n->GetSurface()->GetLeft(), c.left - 100);
    }
}

TEST_F(NumberTextTest, CountingAnimation) {
    NumberText* n = MakeNumber(0);
    n->SetValue(80);
    const ObjectEvent done{root->GetId(), 80000301, 0, 0};
    ASSERT_NE(n->CountTo(100, 7, 0, &done), 0u);
    std::vector<int32_t> seen;
    for (int i = 0; i < 20; ++i) {
        Step(10);
        if (seen.empty() || seen.back() != n->GetValue()) seen.push_back(n->GetValue());
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{80, 87, 94, 100}));
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{80000301}));

    // Downward with a negative step; stopped half way, the value stays.
    n->CountTo(0, -30, 100, nullptr);
    Run(150);
    n->StopCount();
    const int32_t stopped = n->GetValue();
    EXPECT_LT(stopped, 100);
    EXPECT_GT(stopped, 0);
    Run(1000);
    EXPECT_EQ(n->GetValue(), stopped);
}

TEST_F(NumberTextTest, RemovedWhileCounting) {
    NumberText* n = MakeNumber(0);
    const uint32_t idle = scene->CountPendingActions();
    n->CountTo(1000, 1, 0, nullptr);
    Run(100);
    const uint32_t id = n->GetId();
    scene->RemoveObject(id);
    Run(300);  // the count's ticks find no number any more
    EXPECT_EQ(scene->FindObject(id), nullptr);
    EXPECT_EQ(scene->CountPendingActions(), idle);  // the count ended with its number
}

class BitmapTextTest : public WidgetTest {};

TEST_F(BitmapTextTest, CharactersFromOneStrip) {
    // "时分:" from three frames of 40 x 42.
    AddPicture("words", 40, 42, 3, DigitColour);
    auto* t = Add(new BitmapFontText);
    t->Create(40, 42, 0);
    t->LoadGlyphs("时分:", "words");
    ASSERT_NE(t->FindGlyph(uint8_t(':')), nullptr);
    EXPECT_EQ(t->FindGlyph(uint8_t(':'))->width, 20);  // a one-byte glyph takes half the cell
    EXPECT_EQ(t->FindGlyph(uint8_t(':'))->frame, 2);
    t->SetText("时分:");
    EXPECT_EQ(t->GetSurface()->GetWidth(), 100);  // 40 + 40 + 20
    t->LoadGlyphs("ab", "none");                  // no such picture: nothing added
    EXPECT_EQ(t->FindGlyph('a'), nullptr);
}

TEST_F(BitmapTextTest, DrawStringModes) {
    AddPicture("glyph", 10, 10, 1, DigitColour);
    auto* t = Add(new BitmapFontText);
    t->Create(20, 10, 0);
    t->AddGlyph("x", Picture("glyph"));
    auto* canvas = Add(new VisualObject);
    SurfaceEntity* s = canvas->CreateSurface(100, 10, 0xff00ff);
    struct Case {
        int32_t mode;
        int32_t firstX;  // "xx": 2 bytes, estimated start offsets 2 x 20 / 4 and 2 x 20 / 2
    } cases[] = {{1, 50}, {2, 40}, {3, 30}, {0, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        s->Clear();
        t->DrawString(s, 50, 0, "xx", c.mode);
        int32_t first = -1;
        for (int32_t x = 0; x < 100 && first < 0; ++x)
            if (s->GetPixelAlpha(x, 5)) first = x;
        EXPECT_EQ(first, c.firstX);
    }
}

// A plate laid under the text's glyphs: between them it shows, beyond them (a space before, a
// line break after) the surface stays clear; its ends are its own, its middle stretched.
TEST_F(BitmapTextTest, BackingPlateLiesUnderTheGlyphsOnly) {
    // Glyph: blue 0x55 on its left half, clear on the right. Plate 16 wide: ends of 4 in blue 0xAA and
    // 0xCC, the middle 0xBB.
    AddPicture("glyph", 10, 10, 1, [](int32_t, int32_t x, int32_t) { return x < 5 ? 0xFF000055u : 0u; });
    AddPicture("plate", 16, 10, 1, [](int32_t, int32_t x, int32_t) {
        return 0xFF000000u | (x < 4 ? 0xAAu : x < 12 ? 0xBBu : 0xCCu);
    });
    auto* t = Add(new BitmapFontText);
    t->Create(20, 10, 0);
    t->AddGlyph("x", Picture("glyph"));
    auto blueAt = [t](int32_t x) {
        SurfaceEntity* s = t->GetSurface();
        return s->GetPixelAlpha(x, 5) ? s->GetPixels()[5 * s->GetSurfaceWidth() + x] & 0xFF : 0u;
    };
    // " xx\r\n": the glyphs at 10-20 and 20-30 of 50.
    t->SetText(" xx\r\n");
    EXPECT_EQ(blueAt(16), 0u);  // no plate asked for
    t->SetBacking("plate");
    t->SetText(" xx\r\n");
    EXPECT_EQ(t->GetSurface()->GetWidth(), 50);  // the text's own width, as without the plate
    struct Case {
        int32_t x;
        uint32_t blue;
    } cases[] = {{5, 0}, {12, 0x55}, {16, 0xBB}, {22, 0x55}, {25, 0xBB}, {28, 0xCC}, {35, 0}, {45, 0}};
    // Within one: a glyph's opaque pixel laid on the plate is blended, and rounded down.
    for (const Case& c : cases) EXPECT_NEAR(double(blueAt(c.x)), double(c.blue), 1.0) << "at " << c.x;
    t->SetBacking("none");  // no such picture: no plate
    t->SetText(" xx\r\n");
    EXPECT_EQ(blueAt(16), 0u);
}

// The frame's nine pieces, each a colour of its own: a 60 x 40 skin with a 2-pixel ring.
uint32_t SkinColour(int32_t, int32_t x, int32_t y) {
    const int32_t col = x < 2 ? 0 : x < 58 ? 1 : 2;
    const int32_t row = y < 2 ? 0 : y < 38 ? 1 : 2;
    if (col == 1 && row == 1) return 0;  // the transparent hole
    return 0xFF000000u | uint32_t(10 * (row * 3 + col + 1));
}

class DialogTest : public WidgetTest {
protected:
    DialogBox* MakeDialog(uint32_t back = 0xff00ff) {
        AddPicture("skin", 60, 40, 1, SkinColour);
        auto* d = Add(new DialogBox);
        d->CreateWithColour(Picture("skin"), back, 200, 100);
        d->MoveTo(400, 300);
        return Show(d);
    }
};

TEST_F(DialogTest, NineSlicesOfTheSkin) {
    DialogBox* d = MakeDialog();
    EXPECT_DOUBLE_EQ(d->GetWidth(), 204);
    EXPECT_DOUBLE_EQ(d->GetHeight(), 104);
    EntityRect client;
    d->GetClientRect(&client);
    EXPECT_EQ(client.left, 2);
    EXPECT_EQ(client.top, 2);
    EXPECT_EQ(client.right, 202);
    EXPECT_EQ(client.bottom, 102);
    SurfaceEntity* f = d->GetFrameSurface();
    auto piece = [&](int32_t x, int32_t y) { return f->GetPixels()[y * f->GetSurfaceWidth() + x] & 0xFF; };
    // Corners keep their size; edges stretch along one axis; the client area stays clear.
    const struct {
        int32_t x, y;
        uint32_t value;
    } probes[] = {
        {0, 0, 10},  {1, 1, 10},   {100, 0, 20},  {2, 1, 20},   {201, 1, 20},   {202, 0, 30},   {203, 1, 30},
        {0, 50, 40}, {1, 101, 40}, {203, 50, 60}, {0, 102, 70}, {100, 103, 80}, {203, 103, 90},
    };
    for (const auto& p : probes) {
        SCOPED_TRACE(::testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(piece(p.x, p.y), p.value);
    }
    EXPECT_EQ(f->GetPixelAlpha(100, 50), 0u);
}

TEST_F(DialogTest, ClientColourAndPictures) {
    DialogBox* d = MakeDialog(0x00FF00);
    SurfaceEntity* f = d->GetFrameSurface();
    EXPECT_EQ(f->GetPixelColour(100, 50), 0x00FF00u);
    EXPECT_EQ(f->GetPixelColour(2, 2), 0x00FF00u);
    EXPECT_EQ(f->GetPixelColour(201, 101), 0x00FF00u);
    EXPECT_EQ(f->GetPixelColour(0, 0) & 0xFF0000, 0x0A0000u);  // the corner is still skin
}

TEST_F(DialogTest, TransparentRowsAboveTheDialogAreNotTheHole) {
    // The same skin with 5 transparent rows above and below.
    AddPicture("padded", 60, 50, 1,
               [](int32_t f, int32_t x, int32_t y) { return y < 5 || y >= 45 ? 0u : SkinColour(f, x, y - 5); });
    auto* d = Add(new DialogBox);
    d->CreateWithColour(Picture("padded"), 0xff00ff, 200, 100);
    EXPECT_EQ(d->GetSource(DIALOG_CLIENT).top, 7);
    EXPECT_EQ(d->GetSource(DIALOG_CLIENT).bottom, 43);
}

TEST_F(DialogTest, SkinChangeKeepsTheOuterSize) {
    DialogBox* d = MakeDialog();
    // A skin with 5-pixel borders.
    AddPicture("wide", 60, 40, 1,
               [](int32_t, int32_t x, int32_t y) { return x >= 5 && x < 55 && y >= 5 && y < 35 ? 0u : 0xFF0000FFu; });
    d->SetSkin(Picture("wide"));
    EXPECT_DOUBLE_EQ(d->GetWidth(), 204);
    EXPECT_DOUBLE_EQ(d->GetHeight(), 104);
    EntityRect client;
    d->GetClientRect(&client);
    EXPECT_EQ(client.right - client.left, 194);
    EXPECT_EQ(client.bottom - client.top, 94);
}

TEST_F(DialogTest, MissingOrShortSkinsDrawOnlyWhatExists) {
    // A record that claims a 60 x 40 skin from a picture of 60 x 20: the lower pieces are missing.
    PictureInfo shortSkin = AddPicture("short", 60, 20, 1, SkinColour);
    shortSkin.height = 40;
    auto* d = Add(new DialogBox);
    d->CreateWithColour(shortSkin, 0xff00ff, 100, 50);
    auto* none = Add(new DialogBox);
    none->CreateWithColour(PictureInfo{}, 0x00FF00, 100, 50);
    EXPECT_DOUBLE_EQ(none->GetWidth(), 100);
    EXPECT_EQ(none->GetFrameSurface()->GetPixelColour(50, 25), 0x00FF00u);
}

TEST_F(DialogTest, ContentFollowsTheClientArea) {
    DialogBox* d = MakeDialog();
    SurfaceEntity* c = d->GetContent();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(d->GetContent(), c);
    EXPECT_DOUBLE_EQ(c->GetLeft(), d->GetLeft() + 2);
    EXPECT_DOUBLE_EQ(c->GetWidth(), 200);
    EXPECT_TRUE(c->IsActive());
    const uint32_t first = c->GetId();
    SurfaceEntity* other = d->CreateSurface(10, 10, 0xff00ff);
    d->SetContent(other);
    EXPECT_FALSE(Alive(first));
    d->SetClientSize(300, 150);
    EXPECT_DOUBLE_EQ(other->GetWidth(), 300);
    EXPECT_DOUBLE_EQ(other->GetTop(), d->GetTop() + 2);
    d->SetTitle("Title");
    EXPECT_EQ(d->GetTitleSurface()->GetWidth(), 300);  // the top edge between the corners
}

}  // namespace
