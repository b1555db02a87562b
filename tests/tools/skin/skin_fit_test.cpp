// Skin pictures that meet on the screen, checked against the places the screens give them: pieces
// that are tiled or stretched carry no seams or captions of their own, and the pictures around the
// table keep clear of the tiles and buttons placed beside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "engine/graphics/font_renderer.h"
#include "engine/graphics/image_descriptor.h"
#include "engine/graphics/pps_format.h"
#include "tools/skin/picture_painter.h"
#include "tests/tools/skin/skin_fixture.h"

namespace {

class SkinFit : public SkinFixture {
protected:
    // Frame f of the named picture as 32-bit pixels (blue, green, red, alpha), or empty.
    std::vector<uint32_t> Pixels(const char* name, int frame, int* w, int* h) {
        for (const skin::Entry& e : skin::Manifest()) {
            if (e.name != name) continue;
            ResourceEntry* data = Find(e);
            if (!data) return {};
            ImageDescriptor d;
            if (DecodePps(data->data, data->size, d) == 0) return {};
            std::vector<uint32_t> out;
            if (ImagePixelBytes(d.flags) == 4 && frame < d.frameCount) {
                const size_t n = size_t(d.width) * d.height;
                out.resize(n);
                std::memcpy(out.data(), d.pixels + 4 * n * size_t(frame), 4 * n);
                *w = d.width;
                *h = d.height;
            }
            FreeImageDescriptor(&d);
            return out;
        }
        return {};
    }
    static uint8_t Alpha(uint32_t p) { return uint8_t(p >> 24); }
};

TEST_F(SkinFit, TiledAndStretchedStripsCarryNoSeamsOrCaptions) {
    int w = 0, h = 0;
    // The chat box's middle piece is tiled down the box: every row alike, or it shows stripes.
    std::vector<uint32_t> middle = Pixels("SystemChatBox2", 0, &w, &h);
    ASSERT_FALSE(middle.empty());
    for (int y = 1; y < h; ++y)
        EXPECT_TRUE(std::equal(middle.begin(), middle.begin() + w, middle.begin() + size_t(y) * w)) << "row " << y;
    // The user list's title strip is stretched under the column titles: a plain band, no text of
    // its own (each row the same colour away from the rounded ends).
    std::vector<uint32_t> strip = Pixels("SystemUserListBar", 0, &w, &h);
    ASSERT_FALSE(strip.empty());
    for (int y = 4; y < h - 4; ++y)
        for (int x = 8; x < w - 8; ++x)
            ASSERT_EQ(strip[size_t(y) * w + x], strip[size_t(y) * w + 8]) << "x " << x << " y " << y;
}

TEST_F(SkinFit, TheDialogTemplatesFrameHasItsHoleAndItsFillNone) {
    for (const char* name : {"系统信息框模板", "系统通知框模板"}) {
        int w = 0, h = 0;
        std::vector<uint32_t> fill = Pixels(name, 0, &w, &h), frame = Pixels(name, 1, &w, &h);
        ASSERT_FALSE(fill.empty());
        ASSERT_FALSE(frame.empty());
        const size_t centre = size_t(h / 2) * w + size_t(w / 2);
        EXPECT_EQ(Alpha(fill[centre]), 255) << "the fill covers the body";
        EXPECT_EQ(Alpha(frame[centre]), 0) << "the frame leaves the body to the fill";
        EXPECT_EQ(Alpha(frame[size_t(h - 3) * w + size_t(w / 2)]), 255) << "the frame's bottom edge";
    }
}

TEST_F(SkinFit, TheOwnNamePlateStaysBelowTheOwnRow) {
    // The own plate stands 1 pixel above the board's bottom edge; the own row (standing or laid
    // down) ends 35 pixels above it. The plate's character picture, 32 high, sits at
    // (50, height - 33).
    int w = 0, h = 0;
    ASSERT_FALSE(Pixels("PlayerBoardSmall", 0, &w, &h).empty());
    EXPECT_LE(h + 1, 35);
    EXPECT_GE(h, 33);
    EXPECT_GE(w, 240) << "the flower flag is drawn at x 200";
}

TEST_F(SkinFit, TheTableCornersKeepClearOfTheLotteryButton) {
    // The corners stand 13 pixels in from the table's edges; the lottery button 20 pixels in from
    // the bottom-left one. So the bottom-left ornament may only draw in the 7 pixels along its
    // outer edges.
    int w = 0, h = 0;
    std::vector<uint32_t> corner = Pixels("TableCornerLB", 0, &w, &h);
    ASSERT_FALSE(corner.empty());
    int inked = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (Alpha(corner[size_t(y) * w + x]) == 0) continue;
            ++inked;
            EXPECT_TRUE(x < 7 || y >= h - 7) << "x " << x << " y " << y;
        }
    EXPECT_GT(inked, 100);
}

TEST_F(SkinFit, TheLotteryAnimationLeavesTheButtonsCaptionReadable) {
    // The animation loops over the lottery button (1 pixel left, 2 lower, same size): the middle,
    // where the button's caption stands, must stay (nearly) clear in every frame.
    int bw = 0, bh = 0, w = 0, h = 0;
    ASSERT_FALSE(Pixels("choujiang", 0, &bw, &bh).empty());
    for (int f = 0;; ++f) {
        std::vector<uint32_t> frame = Pixels("choujiangdonghua", f, &w, &h);
        if (frame.empty()) {
            EXPECT_GT(f, 1) << "an animation of several frames";
            break;
        }
        int covered = 0, cells = 0;
        for (int y = h / 3; y < h - h / 3; ++y)
            for (int x = w / 5; x < w - w / 5; ++x, ++cells)
                if (Alpha(frame[size_t(y) * w + x]) > 96) ++covered;
        EXPECT_LT(covered * 10, cells) << "frame " << f << ": " << covered << " of " << cells
                                       << " caption pixels covered";
    }
}

TEST_F(SkinFit, TheRankBadgesFrameIsTheLevelItShows) {
    // The name boards and the match card show level v as frame v; the welcome line shows the next
    // level as its frame. Frame v must read v: it is the badge drawn with that number.
    FontRenderer renderer;
    ASSERT_EQ(renderer.Init(), 0) << renderer.GetInitError();
    skin::TextPainter text(renderer);
    const skin::Entry* duan = nullptr;
    for (const skin::Entry& e : skin::Manifest())
        if (e.name == "bit_Duan") duan = &e;
    ASSERT_NE(duan, nullptr);
    for (int level = 0; level < duan->frames; ++level) {
        int w = 0, h = 0;
        std::vector<uint32_t> frame = Pixels("bit_Duan", level, &w, &h);
        ASSERT_FALSE(frame.empty()) << level;
        skin::Entry one = *duan;
        one.frames = 1;
        one.text = std::to_string(level);
        const skin::Picture expected = skin::PaintEntry(one, text);
        ASSERT_EQ(expected.Width(), w);
        ASSERT_EQ(expected.Height(), h);
        EXPECT_TRUE(frame == std::vector<uint32_t>(expected.Pixels().begin(), expected.Pixels().end()))
            << "frame " << level << " does not read " << level;
    }
}

TEST_F(SkinFit, AUserListRowHoldsItsFigureAndText) {
    // A row draws the figure 30 high from 1 pixel below its top and its texts (size 12) from 12
    // below it; the next row clears only its own band, so a shorter row is cut and spills over.
    int w = 0, h = 0;
    for (int frame = 0; frame < 3; ++frame) ASSERT_FALSE(Pixels("UserListBlock", frame, &w, &h).empty()) << frame;
    EXPECT_GE(h, 1 + 30 + 1);
    EXPECT_GE(h, 12 + 12 + 4);
}

TEST_F(SkinFit, ABadgesOneGlyphFillsItsCircle) {
    // The name plates' badges carry one glyph in dark red or white on a coloured disc: the glyph's
    // ink stands at least 6/10 of the badge high, or it cannot be read at the badge's size.
    for (const char* badge : {"跳舞小", "跳舞", "animation_AutoPlay"}) {
        int w = 0, h = 0;
        const std::vector<uint32_t> px = Pixels(badge, 0, &w, &h);
        ASSERT_FALSE(px.empty()) << badge;
        int top = h, bottom = -1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t p = px[size_t(y) * w + x];
                const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                // Ink: the gold badge's dark red, or white on the coloured ones (inside the ring).
                const bool red = r > 100 && g < 80 && b < 80;
                const bool white = r > 235 && g > 235 && b > 235;
                const double dx = x + 0.5 - w / 2.0, dy = y + 0.5 - h / 2.0;
                if (Alpha(p) > 128 && (red || white) && dx * dx + dy * dy < (w / 2.0 - 3) * (w / 2.0 - 3)) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        ASSERT_GE(bottom, top) << badge << ": no glyph";
        EXPECT_GE((bottom - top + 1) * 10, h * 6) << badge << ": glyph " << bottom - top + 1 << " of " << h;
    }
}

TEST_F(SkinFit, TheTopPlatesBadgeKeepsAboveTheTopRow) {
    // The badge (auto-play, offline, rank) stands beside the plate, 3 pixels below its middle; the
    // top plate is 1 pixel below the board's top, and the top seat's tiles start 35 pixels below it
    // on the smallest screens. A taller badge covers the top seat's first tiles.
    int w = 0, h = 0;
    ASSERT_FALSE(Pixels("PlayerBoardSmall", 0, &w, &h).empty());
    const int centre = h / 2 + 1 + 3;
    for (const char* badge : {"animation_AutoPlay", "animation_Offline", "bit_Duan"}) {
        ASSERT_FALSE(Pixels(badge, 0, &w, &h).empty()) << badge;
        EXPECT_LE(centre + h / 2, 35) << badge;
    }
}

TEST_F(SkinFit, TheLotteryWindowsPartsKeepClearOfOneAnother) {
    // The board places the parts on the window (centre x, y; left L, top T, bottom B) by fixed
    // offsets; the pictures' sizes decide whether they meet. Rectangles as {left, top, right, bottom}.
    struct Box {
        double l, t, r, b;
    };
    auto size = [&](const char* name, int* w, int* h) { return !Pixels(name, 0, w, h).empty(); };
    auto at = [&](const char* name, double cx, double cy) {
        int w = 0, h = 0;
        EXPECT_TRUE(size(name, &w, &h)) << name;
        return Box{cx - w / 2.0, cy - h / 2.0, cx + w / 2.0, cy + h / 2.0};
    };
    auto meet = [](const Box& a, const Box& b) { return a.l < b.r && b.l < a.r && a.t < b.b && b.t < a.b; };
    int W = 0, H = 0;
    ASSERT_TRUE(size("bit_LotteryBack", &W, &H));
    const double x = 0, y = 0, L = -W / 2.0, T = -H / 2.0, B = H / 2.0;
    const Box window{L, T, -L, B};
    const Box draw = at("btn_GotolotteryBox", x, T + 20), title = at("title01", x, B - 416),
              close = at("btn_活动关闭", x + 167, y - 205), prompt = at("prompt", x, B - 206),
              banner = at("bit_silverTitle", x, y - 150), wait = at("title_blank", x, y - 150);
    struct Pair {
        const char* what;
        Box a, b;
    };
    // Shown together: the ready window; the banner or the wait text over it (the title may be
    // covered then, the controls not).
    for (const Pair& p : {Pair{"draw button and title", draw, title}, Pair{"draw button and close", draw, close},
                          Pair{"title and close", title, close}, Pair{"title and prompt", title, prompt},
                          Pair{"banner and draw button", banner, draw}, Pair{"banner and close", banner, close},
                          Pair{"banner and prompt", banner, prompt}, Pair{"wait text and draw button", wait, draw}})
        EXPECT_FALSE(meet(p.a, p.b)) << p.what;
    for (const Box& b : {draw, title, close, prompt, banner})
        EXPECT_TRUE(b.l >= window.l && b.r <= window.r && b.t >= window.t && b.b <= window.b);
    // The credit and the cost row reads "credit/cost": the slash (x + 26) falls between a credit of
    // three digits (left + 260) and the cost (left + 320) without touching either.
    int dw = 0, dh = 0;
    ASSERT_TRUE(size("digit_抽奖数字红", &dw, &dh));
    const Box slash = at("斜杠", x + 26, B - 156);
    const Box credit{L + 260 - 1.5 * dw, B - 156 - dh / 2.0, L + 260 + 1.5 * dw, B - 156 + dh / 2.0};
    const Box cost{L + 320 - 1.5 * dw, B - 156 - dh / 2.0, L + 320 + 1.5 * dw, B - 156 + dh / 2.0};
    EXPECT_GE(slash.l, credit.r) << "slash and credit";
    EXPECT_LE(slash.r, cost.l) << "slash and cost";
    // The phone panel: its field at the centre (at least 200 wide), the OK button 76 above its
    // bottom, the prize number at (left + 264, top + 43) inside it.
    int pw = 0, ph = 0, fw = 0, fh = 0;
    ASSERT_TRUE(size("bit_phoneTextBack", &pw, &ph));
    ASSERT_TRUE(size("textbox", &fw, &fh));
    const Box field{-100, -fh / 2.0, 100, fh / 2.0};
    EXPECT_FALSE(meet(field, at("bit_phoneOK", 0, ph / 2.0 - 76))) << "phone field and OK";
    EXPECT_LT(264 + 20, pw);
    EXPECT_LT(43 + 12, ph);
    int sw = 0, sh = 0;
    ASSERT_TRUE(size("bit_silverTitle", &sw, &sh));
    EXPECT_LE(292 + 40, sw) << "room for a prize of five digits";
    EXPECT_LT(43 + 12, sh);
}

TEST_F(SkinFit, TheLotteryNumbersHaveTheirCaptions) {
    // Captions in the pictures, left of or above the numbers the board writes: ink (opaque pixels
    // brighter than the board colour) in the named area.
    auto inked = [&](const char* name, int left, int top, int right, int bottom) {
        int w = 0, h = 0;
        std::vector<uint32_t> px = Pixels(name, 0, &w, &h);
        EXPECT_FALSE(px.empty()) << name;
        if (top < 0) top += h, bottom += h;
        int n = 0;
        for (int yy = std::max(0, top); yy < std::min(h, bottom); ++yy)
            for (int xx = std::max(0, left); xx < std::min(w, right); ++xx) {
                const uint32_t p = px[size_t(yy) * w + xx];
                const int g = (p >> 8) & 0xFF, r = (p >> 16) & 0xFF;
                n += Alpha(p) == 255 && r > 200 && g > 180;
            }
        return n;
    };
    struct Caption {
        const char* what;
        const char* picture;
        int left, top, right, bottom;  // negative rows count from the bottom
    };
    for (const Caption& c : {Caption{"credit", "bit_LotteryBack", 236, -186, 284, -170},
                             Caption{"cost", "bit_LotteryBack", 296, -186, 344, -170},
                             Caption{"draws left", "bit_LotteryBack", 170, -138, 238, -122},
                             Caption{"silver prize", "bit_silverTitle", 176, 36, 244, 50},
                             Caption{"phone prize", "bit_phoneTextBack", 180, 36, 244, 50},
                             Caption{"phone field", "bit_phoneTextBack", 100, 68, 220, 84}})
        EXPECT_GT(inked(c.picture, c.left, c.top, c.right, c.bottom), 8) << c.what;
}

}  // namespace

TEST_F(SkinFit, TheMatchCardsFigureLeavesTheCardsTitleWhole) {
    // The match card draws the user's figure (at most 135 x 270) at (10, 10) of the player card's
    // picture: no part of the picture's title may lie under it.
    FontRenderer renderer;
    ASSERT_EQ(renderer.Init(), 0) << renderer.GetInitError();
    skin::TextPainter text(renderer);
    const skin::Entry* card = nullptr;
    for (const skin::Entry& e : skin::Manifest())
        if (e.name == "bit_playerdetail") card = &e;
    ASSERT_NE(card, nullptr);
    ASSERT_FALSE(card->text.empty());
    skin::Entry untitled = *card;
    untitled.text.clear();
    const skin::Picture titled = skin::PaintEntry(*card, text), bare = skin::PaintEntry(untitled, text);
    const int w = titled.Width();
    int titleInk = 0, underFigure = 0;
    for (int y = 0; y < titled.Height(); ++y)
        for (int x = 0; x < w; ++x) {
            if (titled.Pixels()[size_t(y) * w + x] == bare.Pixels()[size_t(y) * w + x]) continue;
            ++titleInk;
            if (x >= 10 && x < 10 + 135 && y >= 10 && y < 10 + 270) ++underFigure;
        }
    EXPECT_GT(titleInk, 50);
    EXPECT_EQ(underFigure, 0) << "title pixels under the figure";
}

TEST_F(SkinFit, TheMatchRankFigureStandsOnOneBaseline) {
    // The match list bar centres the rank 10 pixels above and left of the point (x0, y0), the
    // slash on it and the number still in 2 pixels below it: the three must end on one line,
    // or "1/16" reads as a diagonal.
    int w = 0, rank = 0, rest = 0, slash = 0;
    ASSERT_FALSE(Pixels("digitUserRank", 0, &w, &rank).empty());
    ASSERT_FALSE(Pixels("digitUserRest", 0, &w, &rest).empty());
    ASSERT_FALSE(Pixels("bitDivision", 0, &w, &slash).empty());
    const double rankBottom = -10 + rank / 2.0, restBottom = 2 + rest / 2.0, slashBottom = slash / 2.0;
    EXPECT_NEAR(rankBottom, restBottom, 1.0);
    EXPECT_NEAR(slashBottom, restBottom, 1.5);
    EXPECT_GT(rank, rest) << "the rank is the figure's large part";
}
