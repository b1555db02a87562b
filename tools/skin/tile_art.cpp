/*
 * Paints mahjong tiles and the joker effects into the frames of a picture, working from the bottom
 * layer up, so that later shapes cover earlier ones. For faces, the frame number picks the symbol,
 * while the view picks the body around it. Standing tiles take their symbol directly; lying ones
 * have it painted upright in a scratch buffer and then turned into place. Circles and bamboo share
 * one table of pip positions. Sizes follow from the picture's width and height, many with a lower
 * limit so that small tiles stay legible.
 */
#include "tools/skin/tile_art.h"

#include <algorithm>
#include <cmath>
#include "tools/skin/palette.h"
#include "tools/skin/skin_manifest.h"

namespace skin {

namespace {

using namespace colour;

// The order of these tables follows the frame numbers: the numeral index is the frame itself,
// winds start at frame 27 and flowers at 34.
const char* const kNumerals[9] = {"一", "二", "三", "四", "五", "六", "七", "八", "九"};
const char* const kWinds[4] = {"东", "南", "西", "北"};
const char* const kFlowers[8] = {"春", "夏", "秋", "冬", "梅", "兰", "竹", "菊"};

struct Pip {
    double x, y;
};

// Pip centres (0..1 of the face) for 1..9 pips, and the grid they sit in.
std::vector<Pip> PipLayout(int n, int& cols, int& rows) {
    // These grids serve only to size the pips; the positions come from the switch. Index 0 is a
    // filler, and n must lie in 1..9, since it indexes both arrays before the switch.
    static const int kCols[10] = {0, 1, 1, 3, 2, 3, 2, 3, 2, 3};
    static const int kRows[10] = {0, 1, 2, 3, 2, 3, 3, 4, 4, 3};
    cols = kCols[n];
    rows = kRows[n];
    switch (n) {
    case 1:
        return {{0.5, 0.5}};
    case 2:
        return {{0.5, 0.26}, {0.5, 0.74}};
    case 3:
        return {{0.2, 0.18}, {0.5, 0.5}, {0.8, 0.82}};
    case 4:
        return {{0.28, 0.26}, {0.72, 0.26}, {0.28, 0.74}, {0.72, 0.74}};
    case 5:
        return {{0.22, 0.2}, {0.78, 0.2}, {0.5, 0.5}, {0.22, 0.8}, {0.78, 0.8}};
    case 6:
        return {{0.28, 0.17}, {0.72, 0.17}, {0.28, 0.5}, {0.72, 0.5}, {0.28, 0.83}, {0.72, 0.83}};
    case 7:
        return {{0.2, 0.12}, {0.5, 0.25}, {0.8, 0.38}, {0.3, 0.63}, {0.7, 0.63}, {0.3, 0.88}, {0.7, 0.88}};
    case 8:
        return {{0.28, 0.13}, {0.72, 0.13}, {0.28, 0.38}, {0.72, 0.38},
                {0.28, 0.62}, {0.72, 0.62}, {0.28, 0.87}, {0.72, 0.87}};
    default:
        return {{0.2, 0.17}, {0.5, 0.17}, {0.8, 0.17}, {0.2, 0.5}, {0.5, 0.5},
                {0.8, 0.5},  {0.2, 0.83}, {0.5, 0.83}, {0.8, 0.83}};
    }
}

void DrawCircles(Surface& s, int n, double x, double y, double w, double h) {
    int cols = 1, rows = 1;
    const std::vector<Pip> pips = PipLayout(n, cols, rows);
    // The radius follows the tighter cell side: for n = 4 in a 40 by 60 box the cells are 20 by
    // 30, so r = 0.46 * 20 = 9.2.
    const double r = 0.46 * std::min(w / cols, h / rows) * (n == 1 ? 0.9 : 1.0);
    for (size_t k = 0; k < pips.size(); ++k) {
        const double cx = x + pips[k].x * w, cy = y + pips[k].y * h;
        const uint32_t c = n == 1 ? kRed : (k % 3 == 0 ? kBlue : (k % 3 == 1 ? kPipGreen : kRed));
        // Outer disc, ivory gap and inner disc must be painted in this order, as each covers the
        // middle of the one before.
        s.Disc(cx, cy, r, c);
        s.Disc(cx, cy, r * 0.62, kIvory);
        s.Disc(cx, cy, r * 0.38, c);
        if (n == 1) s.Ring(cx, cy, r * 0.82, std::max(1.0, r * 0.08), kPipGreen);
    }
}

void DrawBamboo(Surface& s, int n, double x, double y, double w, double h) {
    int cols = 1, rows = 1;
    const std::vector<Pip> pips = PipLayout(n, cols, rows);
    const double cell = std::min(w / cols, h / rows);
    const double sw = std::max(2.0, (n == 1 ? 0.42 : 0.36) * std::min(w / cols, cell));
    const double sh = (n == 1 ? 0.92 * h : 0.86 * h / rows);
    for (size_t k = 0; k < pips.size(); ++k) {
        const double cx = x + pips[k].x * w, cy = y + pips[k].y * h;
        // The red stick among five or more is the one at index size / 2: index 2 for 5 and index 4
        // for 9, in both cases the centre.
        const uint32_t c = (n == 1 || (n >= 5 && k == pips.size() / 2)) ? kRed : kPipGreen;
        s.RoundRectGradient(cx - sw / 2, cy - sh / 2, sw, sh, sw / 2, Mix(c, kWhite, 0.25), c);
        s.Line(cx - sw / 2, cy, cx + sw / 2, cy, std::max(1.0, sh * 0.08), Mix(c, kInk, 0.5));
        if (n == 1) {
            s.Line(cx - sw / 2, cy - sh * 0.25, cx + sw / 2, cy - sh * 0.25, std::max(1.0, sh * 0.05), kPipGreen);
            s.Line(cx - sw / 2, cy + sh * 0.25, cx + sw / 2, cy + sh * 0.25, std::max(1.0, sh * 0.05), kPipGreen);
        }
    }
}

// The symbol of face `frame` inside the box (x, y, w, h) of an upright surface.
void DrawSymbol(Surface& s, int frame, int x, int y, int w, int h, TextPainter& text) {
    TextStyle big;
    big.weight = 700;
    // The ranges are tested in rising order, so each branch relies on the ones above for its lower
    // bound. A frame from 42 on matches none and gets no symbol.
    if (frame < 9) {
        // Two glyphs stacked: on the smallest faces each takes its half, down to the smallest read.
        big.height = std::max(std::min(kMinGlyph, h / 2), std::min(h * 44 / 100, w * 80 / 100));
        big.colour = kInk;
        text.Draw(s, x, y, w, h / 2, kNumerals[frame], big);
        big.colour = kRed;
        text.Draw(s, x, y + h / 2, w, h - h / 2, "万", big);
    } else if (frame < 18) {
        // Turns the frame into a count: frame 9 gives 1 and frame 17 gives 9.
        DrawBamboo(s, frame - 8, x, y, w, h);
    } else if (frame < 27) {
        DrawCircles(s, frame - 17, x, y, w, h);
    } else if (frame < 31) {
        big.height = std::max(10, std::min(h * 70 / 100, w * 92 / 100));
        big.colour = kBlue;
        text.Draw(s, x, y, w, h, kWinds[frame - 27], big);
    } else if (frame == 31 || frame == 32) {
        big.height = std::max(10, std::min(h * 70 / 100, w * 92 / 100));
        big.colour = frame == 31 ? kRed : kPipGreen;
        text.Draw(s, x, y, w, h, frame == 31 ? "中" : "发", big);
    } else if (frame == 33) {
        const double bw = w * 0.7, bh = h * 0.72;
        s.RoundFrame(x + (w - bw) / 2, y + (h - bh) / 2, bw, bh, 2, std::max(1.5, w * 0.07), kBlue);
    } else if (frame < 42) {
        const int k = frame - 34;
        const double cx = x + w / 2.0, cy = y + h * 0.28, r = std::min(w, h) * 0.12;
        for (int p = 0; p < 5; ++p) {
            // Five petals 72 degrees apart; the offset of a quarter turn puts the first one
            // straight above the centre.
            const double a = p * 2 * M_PI / 5 - M_PI / 2;
            s.Disc(cx + std::cos(a) * r * 1.1, cy + std::sin(a) * r * 1.1, r * 0.8, k < 4 ? kRed : kPurple);
        }
        s.Disc(cx, cy, r * 0.6, kGold);
        big.height = std::max(std::min(kMinGlyph, h / 2), std::min(h * 42 / 100, w * 80 / 100));
        big.colour = k < 4 ? kPipGreen : kPurple;
        text.Draw(s, x, y + h / 2, w, h / 2, kFlowers[k], big);
    }
}

// Draws one upright face into `face` (its whole size), then turns it into the target box.
void DrawTurnedSymbol(Surface& target, int frame, int quarters, int x, int y, int w, int h, TextPainter& text) {
    // An odd number of quarter turns swaps the sides, so a 40 by 25 target needs an upright face
    // of 25 by 40.
    const bool across = quarters % 2 != 0;
    const int fw = across ? h : w, fh = across ? w : h;
    std::vector<uint32_t> pixels(static_cast<size_t>(fw) * fh, 0);
    Surface face{pixels.data(), fw, fh};
    DrawSymbol(face, frame, 0, 0, fw, fh, text);
    target.ComposeTurned(face, quarters, x, y);
}

void DrawBackBody(Surface& s, double x, double y, double w, double h, double r) {
    s.RoundRectGradient(x, y, w, h, r, kBackLight, kBackDark);
    s.RoundFrame(x, y, w, h, r, 1, Fade(kBackDark, 0.8));
}

}  // namespace

void DrawTileFaces(Picture& picture, int view, TextPainter& text) {
    const int w = picture.Width(), h = picture.Height();
    for (int f = 0; f < picture.Frames(); ++f) {
        Surface s = picture.Frame(f);
        const double r = std::max(2.0, std::min(w, h) * 0.12);
        if (view == kStanding || view == kStandingShown) {
            // Upright in the own row: green back showing along the top, ivory face below.
            s.SoftShadow(2, 2, w - 3, h - 3, r, 2, kShadow);
            const double band = h * 0.1;
            // The back is painted at full size and the face over it from band down, which leaves
            // the green strip on top. The back frame stops in between and so shows green all over.
            DrawBackBody(s, 0, 0, w - 2, h - 2, r);
            if (f == kTileBackFrame) continue;
            s.RoundRectGradient(0, band, w - 2, h - 2 - band, r, kIvory, kIvoryShade);
            s.RoundFrame(0, band, w - 2, h - 2 - band, r, 1, kIvoryEdge);
            // Leaves 4 px between the symbol and the left and right edges of the face: the face is
            // w - 2 wide, and 4 + (w - 10) + 4 makes w - 2.
            DrawSymbol(s, f, 4, int(band) + 4, w - 10, h - int(band) - 10, text);
            if (view == kStandingShown) s.RoundFrame(0, band, w - 2, h - 2 - band, r, 3, kGold);
            continue;
        }
        // Lying face up: the face, then the tile's thickness (ivory, then green) towards the viewer.
        const bool across = view == kLyingLeft || view == kLyingRight;
        const double faceH = (h - 1) * (across ? 0.68 : 0.74);
        s.SoftShadow(1, 1, w - 1, h - 1, r, 1.5, kShadow);
        DrawBackBody(s, 0, 0, w - 1, h - 1, r);
        if (f == kTileBackFrame) continue;
        // Three layers, each shorter than the last: green over the full height, shaded ivory to 86
        // % and the bright face to 74 % or 68 %, so the lower ones show as strips along the
        // bottom.
        s.RoundRect(0, 0, w - 1, (h - 1) * 0.86, r, kIvoryShade);
        s.RoundRectGradient(0, 0, w - 1, faceH, r, kIvory, Mix(kIvory, kIvoryShade, 0.5));
        s.RoundFrame(0, 0, w - 1, faceH, r, 1, kIvoryEdge);
        const int quarters = view == kLyingDown ? 2 : view == kLyingLeft ? 1 : view == kLyingRight ? 3 : 0;
        // The symbol takes the face inside its rim, 1 px clear of its top and bottom edges.
        DrawTurnedSymbol(s, f, quarters, 2, 1, w - 5, int(faceH) - 2, text);
    }
}

void DrawTileBack(Picture& picture, int view) {
    const int w = picture.Width(), h = picture.Height();
    Surface s = picture.Frame(0);
    const double r = std::max(2.0, std::min(w, h) * 0.14);
    s.SoftShadow(1, 1, w - 1, h - 1, r, 1.5, kShadow);
    if (view == kSideStanding) {
        // Seen from the side: the ivory front edge beside the green back.
        s.RoundRect(0, 0, w - 1, h - 1, r, kIvoryShade);
        // Starts at 30 % of the width and ends at w - 1: for w = 20 it runs from 6 to 19.
        DrawBackBody(s, w * 0.3, 0, w * 0.7 - 1, h - 1, r);
        s.RoundFrame(0, 0, w - 1, h - 1, r, 1, kIvoryEdge);
    } else if (view == kTopStanding) {
        DrawBackBody(s, 0, 0, w - 1, h - 1, r);
        s.RoundRect(0, h * 0.82, w - 1, h * 0.18 - 1, r / 2, kIvoryShade);
    } else {
        // Lying face down: the back on top, the ivory thickness towards the viewer.
        s.RoundRect(0, 0, w - 1, h - 1, r, kIvoryShade);
        DrawBackBody(s, 0, 0, w - 1, (h - 1) * 0.78, r);
    }
}

void DrawJokerCover(Picture& picture, TextPainter& text) {
    const int w = picture.Width(), h = picture.Height();
    Surface s = picture.Frame(0);
    const double r = std::max(2.0, std::min(w, h) * 0.12);
    // Uses the same rectangle as the ivory face of a standing tile, h * 0.1 down and 2 px short at
    // the right and bottom, so the cover lines up with it in a picture of equal size.
    s.RoundRect(0, h * 0.1, w - 2, h * 0.9 - 2, r, Fade(kGoldLight, 0.18));
    s.RoundFrame(0, h * 0.1, w - 2, h * 0.9 - 2, r, 3, kGold);
    const double br = w * 0.2;
    // Centred one radius in from the right and top edges of the frame, so the badge touches both
    // from inside.
    s.Disc(w - 2 - br, h * 0.1 + br, br, kRed);
    s.Ring(w - 2 - br, h * 0.1 + br, br, 1.2, kGoldLight);
    TextStyle t;
    t.height = std::max(9, int(br * 1.4));
    t.weight = 700;
    t.colour = kGoldLight;
    text.Draw(s, int(w - 2 - 2 * br), int(h * 0.1), int(2 * br), int(2 * br), "财", t);
}

void DrawJokerFlash(Picture& picture, TextPainter& text) {
    const int w = picture.Width(), h = picture.Height(), n = picture.Frames();
    for (int f = 0; f < n; ++f) {
        Surface s = picture.Frame(f);
        // Runs from 1 / n to 1, so even the first frame has rays: with n = 4 and a 100 px square,
        // reach grows from 27.5 to 50.
        const double t = (f + 1.0) / n;
        // The last frame is drawn at half strength; a picture with a single frame gets only that.
        const double fade = f == n - 1 ? 0.5 : 1.0;
        const double cx = w / 2.0, cy = h / 2.0, reach = std::min(w, h) * 0.5 * (0.4 + 0.6 * t);
        for (int ray = 0; ray < 12; ++ray) {
            const double a = ray * M_PI / 6 + t * 0.6;
            s.Line(cx, cy, cx + std::cos(a) * reach, cy + std::sin(a) * reach, 3, Fade(kGoldLight, 0.7 * fade));
        }
        TextStyle style;
        style.height = std::max(kMinGlyph, int(reach * 0.42));
        style.weight = 700;
        style.colour = Fade(kRed, fade);
        style.outline = Fade(kGoldLight, fade);
        // The disc holds the words from the first frame on, while the rays grow.
        const double disc = std::max(reach * 0.55, text.Measure("财神", style) / 2.0 + 2);
        s.Disc(cx, cy, disc, Fade(kGold, 0.85 * fade));
        s.Ring(cx, cy, disc, 2, Fade(kRed, fade));
        text.Draw(s, 0, 0, w, h, "财神", style);
    }
}

}  // namespace skin
