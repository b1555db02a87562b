/*
 * Paints the game's figures: digits and words, dice, the direction clock, badges, banners, faces,
 * table surfaces and decorations. Each drawing function fills the frames of one picture, with the
 * frame number serving as digit, character, direction, level or moment of an animation. Captions
 * go through TextPainter, mostly coloured by a shared pair of tone functions, and both dice
 * pictures use one face routine. Irregular patterns come from a small generator created inside the
 * function with a seed that does not depend on time, so no state passes between calls. The order
 * in which numbers are drawn from it is therefore part of the result.
 */
#include "tools/skin/figure_art.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include "tools/skin/palette.h"
#include "tools/skin/skin_manifest.h"

namespace skin {

namespace {

using namespace colour;

// Out-of-range tones take the nearest end of the table, so 9 gives white; DrawBadge indexes its
// own fill table without this clamp.
uint32_t ToneInk(int tone) {
    static const uint32_t kInks[] = {kGoldLight, kBackLight, kRed, kInk, kBoard, kWhite};
    return kInks[std::clamp(tone, 0, 5)];
}

// Red ink gets a light halo so it reads on the dark boards as well as on light strips.
uint32_t ToneOutline(int tone) {
    // An outline with zero alpha means no halo at all.
    if (tone == kToneDark || tone == kToneLight) return 0;
    return tone == kToneGold ? kGoldDeep : tone == kToneRed ? kGoldLight : kBoard;
}

// A small deterministic generator, so the skin is the same on every build.
struct Random {
    uint32_t state;
    uint32_t Next() {
        // The unsigned product wraps at 32 bits by design. The low 8 bits are dropped because they
        // repeat quickly: with an odd factor and an odd addend the lowest bit simply alternates,
        // which would turn the modules of DrawQr into a checkerboard.
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    // Both ends are reachable, 0 and 1, so a scaled position can land exactly on the far edge.
    double Unit() { return (Next() & 0xFFFF) / 65535.0; }
};

// Draws one die face in a box of the given size. Value indexes the spot table and must not exceed
// 6. Angle 0 is the die at rest, with shadow, rounding and rim; any other angle gives a flat
// turned square.
void DiceFace(Surface& s, double x, double y, double size, int value, double angle) {
    // Half the side, so the corners lie half * sqrt(2) from the centre. For size 40 that is 18 and
    // about 25.5, giving a side of 36, the same 0.9 of size as the rounded face.
    const double cx = x + size / 2, cy = y + size / 2, half = size * 0.45;
    std::vector<double> corners;
    for (int k = 0; k < 4; ++k) {
        const double a = angle + M_PI / 4 + k * M_PI / 2;
        corners.push_back(cx + std::cos(a) * half * std::sqrt(2.0));
        corners.push_back(cy + std::sin(a) * half * std::sqrt(2.0));
    }
    if (angle == 0) {
        s.SoftShadow(x + size * 0.08, y + size * 0.1, size * 0.9, size * 0.9, size * 0.18, 2, kShadow);
        s.RoundRectGradient(x + size * 0.05, y + size * 0.05, size * 0.9, size * 0.9, size * 0.18, kWhite, kIvoryShade);
        s.RoundFrame(x + size * 0.05, y + size * 0.05, size * 0.9, size * 0.9, size * 0.18, 1, kIvoryEdge);
    } else {
        s.Polygon(corners, kIvory);
    }
    // Spot positions as steps from the centre, indexed by value and then by spot; only the first
    // value entries of a row are read.
    static const double kSpots[7][6][2] = {
        {},
        {{0, 0}},
        {{-1, -1}, {1, 1}},
        {{-1, -1}, {0, 0}, {1, 1}},
        {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}},
        {{-1, -1}, {1, -1}, {0, 0}, {-1, 1}, {1, 1}},
        {{-1, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {1, 1}},
    };
    // For size 40 the step is 9.6 and a normal spot has radius 3.4, so the outermost spot ends 13
    // from the centre, inside the half side of 18. The single spot of a one is larger, 5.6.
    const double step = size * 0.24, r = size * (value == 1 ? 0.14 : 0.085);
    for (int k = 0; k < value; ++k) {
        const double dx = kSpots[value][k][0] * step, dy = kSpots[value][k][1] * step;
        // The offsets are turned by the same angle as the corners, which keeps the spots in place
        // on a tumbling die.
        const double rx = dx * std::cos(angle) - dy * std::sin(angle), ry = dx * std::sin(angle) + dy * std::cos(angle);
        s.Disc(cx + rx, cy + ry, r, value == 1 || value == 4 ? kRed : kInk);
    }
}

}  // namespace

void DrawDigits(Picture& picture, int tone, TextPainter& text) {
    for (int d = 0; d < picture.Frames(); ++d) {
        Surface s = picture.Frame(d);
        TextStyle t;
        // The height fits both ways, taking a digit as about half as wide as it is high: a 20 by
        // 30 frame gives 28, a 10 by 30 frame 18. The outer maximum keeps small frames at 12, or
        // at their full height if they are lower.
        t.height = std::max(std::min(kMinGlyph, s.h), std::min(s.h - 2, s.w * 2 - 2));
        t.weight = 700;
        t.colour = ToneInk(tone);
        t.outline = ToneOutline(tone);
        t.face = "黑体";
        text.Draw(s, 0, 0, s.w, s.h, std::string(1, char('0' + d % 10)), t);
    }
}

// Puts one character in each frame. The text is split first because a GBK character may take two
// bytes. Surplus characters are dropped and surplus frames stay untouched.
void DrawWords(Picture& picture, const std::string& words, int tone, TextPainter& text) {
    const std::vector<std::string> chars = SplitGbk(words);
    for (int f = 0; f < picture.Frames() && f < int(chars.size()); ++f) {
        Surface s = picture.Frame(f);
        TextStyle t;
        // This has no lower limit, so both sides of the frame must be well over 8 pixels; 48 by 40
        // gives 32.
        t.height = std::min(s.w, s.h) - 8;
        t.weight = 700;
        t.colour = ToneInk(tone);
        t.outline = ToneOutline(tone);
        text.Draw(s, 0, 0, s.w, s.h, chars[size_t(f)], t);
    }
}

void DrawGlyph(Picture& picture, const std::string& words, int tone, TextPainter& text) {
    Surface s = picture.Frame(0);
    // Only strips wider than 100 and at least 20 high get a plate behind the words; smaller ones
    // carry the text alone.
    if (s.w > 100 && s.h >= 20) {
        s.RoundRectGradient(0, 0, s.w, s.h, 6, Fade(kBoardLight, 0.9), Fade(kBoard, 0.9));
        s.RoundFrame(0, 0, s.w, s.h, 6, 1, kGold);
    }
    TextStyle t;
    // 72% of the height, so 30 gives 21, while a 12-pixel strip is raised from 8 to 12. Words that
    // are too wide are then shrunk, down to 9 at the least.
    t.height = std::max(std::min(kMinGlyph, s.h), s.h * 72 / 100);
    while (t.height > 9 && text.Measure(words, t) > s.w - 2) --t.height;
    t.weight = 700;
    t.colour = ToneInk(tone);
    t.outline = ToneOutline(tone);
    text.Draw(s, 0, 0, s.w, s.h, words, t);
}

void DrawDice(Picture& picture, int value) {
    // Value and width make the seed, so dice of different values tumble through different faces
    // while the same die repeats exactly.
    Random rng{static_cast<uint32_t>(value * 7919 + picture.Width())};
    const int n = picture.Frames();
    for (int f = 0; f < n; ++f) {
        Surface s = picture.Frame(f);
        const double size = s.w * 0.8;
        // The last frame is the result at rest; a picture with a single frame shows just that.
        if (f == n - 1) {
            DiceFace(s, (s.w - size) / 2, (s.h - size) / 2, size, value, 0);
        } else {
            // Tumbling: a random face, turned and bouncing.
            const int face = 1 + int(rng.Next() % 6);
            const double bounce = std::abs(std::sin(f * 1.3)) * s.h * 0.1;
            // The angle starts at 0.3 and grows by 0.7, about 40 degrees a frame. It is never 0,
            // so DiceFace always takes its turned branch here.
            DiceFace(s, (s.w - size) / 2, (s.h - size) / 2 - bounce, size, face, 0.3 + f * 0.7);
        }
    }
}

// Frame f shows f + 1, so the picture may have at most six frames.
void DrawBankerDice(Picture& picture) {
    for (int f = 0; f < picture.Frames(); ++f) {
        Surface s = picture.Frame(f);
        const double size = std::min(s.w, s.h) - 1;
        DiceFace(s, (s.w - size) / 2, (s.h - size) / 2, size, f + 1, 0);
    }
}

void DrawClock(Picture& picture) {
    for (int d = 0; d < picture.Frames(); ++d) {
        Surface s = picture.Frame(d);
        const double cx = s.w / 2.0, cy = s.h / 2.0, r = std::min(s.w, s.h) / 2.0 - 2;
        s.Disc(cx + 1, cy + 2, r, kShadow);
        s.Disc(cx, cy, r, kBoard);
        s.Ring(cx, cy, r, 3, kGold);
        // Direction d: 0 left, 2 top, 4 right, 6 the own seat (bottom); odd in between.
        const double a = M_PI + d * M_PI / 4;
        const double tx = cx + std::cos(a) * (r - 3), ty = cy + std::sin(a) * (r - 3);
        const double bx = cx + std::cos(a) * (r * 0.55), by = cy + std::sin(a) * (r * 0.55);
        // A vector at right angles to the pointer, giving its base a half width of 0.22 r. The
        // base lies at 0.55 r, just outside the inner disc of 0.5 r drawn afterwards, so that disc
        // does not cover it.
        const double px = -std::sin(a) * r * 0.22, py = std::cos(a) * r * 0.22;
        s.Polygon({tx, ty, bx + px, by + py, bx - px, by - py}, kRed);
        s.Disc(cx, cy, r * 0.5, kBoardLight);
        s.Ring(cx, cy, r * 0.5, 1.5, kGoldDark);
    }
}

// The frame count chooses the behaviour: one frame is still, two to four pulse, and more than four
// are numbered levels that ignore words. Tone must be 0 to 5.
void DrawBadge(Picture& picture, const std::string& words, int tone, TextPainter& text) {
    static const uint32_t kFill[] = {kGold, kBack, kRed, 0xFF505A55, kPaper, kWhite};
    const int n = picture.Frames();
    for (int f = 0; f < n; ++f) {
        Surface s = picture.Frame(f);
        const double cx = s.w / 2.0, cy = s.h / 2.0, r = std::min(s.w, s.h) / 2.0 - 1;
        // Four frames give a glow of 0.5, 1, 0.5 and 0, which lightens the fill by at most a
        // quarter.
        const double glow = n > 1 && n <= 4 ? 0.5 + 0.5 * std::sin(f * M_PI / 2) : 0;
        const uint32_t fill = Mix(kFill[tone], kWhite, glow * 0.25);
        s.Disc(cx, cy, r, fill);
        s.Ring(cx, cy, r, std::max(1.0, r * 0.1), tone == kToneGold ? kGoldDark : kGoldLight);
        std::string label = words;
        if (n > 4) label = std::to_string(f);  // frame f is level f (the screens ask for the level's frame)
        TextStyle t;
        // One glyph (a GBK character, or a digit) fills the disc inside its ring; more share it.
        const bool one = label.size() == 1 || (label.size() == 2 && static_cast<unsigned char>(label[0]) >= 0x80);
        // The size counts bytes, so two digits use 1.25 and two GBK characters, four bytes, use
        // 0.9. With r = 20 the heights are 30 for one glyph, 25 for two digits and 18 for longer
        // labels.
        t.height = std::max(kMinGlyph, int(r * (one ? 1.5 : label.size() > 2 ? 0.9 : 1.25)));
        t.weight = 700;
        t.colour = tone == kToneGold ? kRedDark : kWhite;
        // A glyph that reaches over the ring keeps the fill round it: the gold's dark red reads on
        // the fill itself; white ink keeps a shade of it, as the pulse lightens the fill.
        t.outline = tone == kToneGold ? fill : Mix(kFill[tone], kInk, 0.3);
        text.Draw(s, 0, 0, s.w, s.h, label, t);
    }
}

void DrawBanner(Picture& picture, const std::string& words, int tone, TextPainter& text) {
    const int n = picture.Frames();
    for (int f = 0; f < n; ++f) {
        Surface s = picture.Frame(f);
        // Runs from 0 in the first frame to 1 in the last; a single frame counts as the end, which
        // also avoids dividing by zero.
        const double t = n > 1 ? double(f) / (n - 1) : 1;
        // The banner grows from three quarters to full size by two thirds of the animation, so in
        // seven frames it is full from frame 4 on.
        const double grow = 0.75 + 0.25 * std::min(1.0, t * 1.5);
        const double bw = s.w * grow, bh = s.h * grow;
        const double x = (s.w - bw) / 2, y = (s.h - bh) / 2;
        // Without words it plays over a button: only a rim and sparkles, the caption stays clear.
        if (!words.empty()) s.RoundRectGradient(x, y, bw, bh, bh * 0.25, Fade(kBoardLight, 0.88), Fade(kBoard, 0.88));
        s.RoundFrame(x, y, bw, bh, bh * 0.25, 2, kGold);
        // Six sparkles 60 degrees apart make half a turn over the animation. Their radius steps
        // through 1.5, 2.5 and 3.5 as k + f advances, so they seem to twinkle.
        for (int k = 0; k < 6; ++k) {
            const double a = k * M_PI / 3 + t * M_PI;
            s.Disc(s.w / 2.0 + std::cos(a) * bw * 0.42, s.h / 2.0 + std::sin(a) * bh * 0.36, 1.5 + (k + f) % 3,
                   Fade(kGoldLight, 0.8));
        }
        if (words.empty()) continue;
        TextStyle style;
        // The text follows the grown height, not the frame's: a 60-pixel banner starts at 27 and
        // ends at 37 before any shrinking to fit.
        style.height = std::max(10, int(bh * 0.62));
        while (style.height > 10 && text.Measure(words, style) > bw - 12) --style.height;
        style.weight = 700;
        style.colour = ToneInk(tone);
        style.outline = ToneOutline(tone);
        text.Draw(s, 0, 0, s.w, s.h, words, style);
    }
}

void DrawFace(Picture& picture, int expression) {
    const int n = picture.Frames();
    for (int f = 0; f < n; ++f) {
        Surface s = picture.Frame(f);
        // One full sine wave over all frames, so the last leads smoothly back to the first. Four
        // frames shift the face by 0, 4% down, 0 and 4% up.
        const double bob = n > 1 ? std::sin(f * 2 * M_PI / n) * s.h * 0.04 : 0;
        const double cx = s.w / 2.0, cy = s.h / 2.0 + bob, r = std::min(s.w, s.h) * 0.4;
        s.Disc(cx + 1, cy + 1.5, r, kShadow);
        s.Disc(cx, cy, r, expression == 7 ? kGold : 0xFFFFD24A);
        s.Ring(cx, cy, r, 1.2, 0xFFB07A10);
        const double eye = r * 0.13, ex = r * 0.38, ey = cy - r * 0.22;
        // The eyes close in the last frame only. With two frames or fewer there is no blink, as
        // the eyes would be shut half the time or more.
        const bool blink = f == n - 1 && n > 2;
        for (int side = -1; side <= 1; side += 2) {
            if (blink || expression == 1)
                s.Line(cx + side * ex - eye, ey, cx + side * ex + eye, ey, 1.5, kInk);
            else
                s.Disc(cx + side * ex, ey, eye, kInk);
        }
        const double my = cy + r * 0.35, mw = r * 0.45;
        switch (expression) {
        case 0:  // cheer: a wide smile and a raised fist
            // Y grows downward, so a mouth whose middle lies below its ends smiles; the crying
            // face swaps the two.
            s.Line(cx - mw, my - 2, cx, my + r * 0.15, 2, kInk);
            s.Line(cx, my + r * 0.15, cx + mw, my - 2, 2, kInk);
            s.Disc(cx + r * 0.95, cy - r * 0.7 - (f % 2) * 2, r * 0.22, 0xFFFFB347);
            break;
        case 1:  // crying: tears falling
            s.Line(cx - mw, my + 3, cx, my - r * 0.05, 2, kInk);
            s.Line(cx, my - r * 0.05, cx + mw, my + 3, 2, kInk);
            s.Disc(cx - ex, ey + r * 0.25 + f * r * 0.12, r * 0.1, 0xFF4AA8FF);
            // The right tear runs two frames ahead and wraps at n, so with four frames the tears
            // are not level: at f = 3 the left is at step 3 and the right at step 1.
            s.Disc(cx + ex, ey + r * 0.25 + ((f + 2) % n) * r * 0.12, r * 0.1, 0xFF4AA8FF);
            break;
        case 2:  // playing: a tile in hand
            s.Line(cx - mw, my, cx + mw, my, 2, kInk);
            s.RoundRect(cx + r * 0.55, cy + r * 0.1 - (f % 2) * 2, r * 0.5, r * 0.7, 2, kIvory);
            s.RoundFrame(cx + r * 0.55, cy + r * 0.1 - (f % 2) * 2, r * 0.5, r * 0.7, 2, 1, kBack);
            break;
        case 3:  // sorry: a small mouth and a sweat drop
            s.Disc(cx, my, r * 0.1, kInk);
            s.Disc(cx + r * 0.75, cy - r * 0.55 + f, r * 0.12, 0xFF4AA8FF);
            break;
        case 4:  // no money: a flat mouth and an empty purse
            s.Line(cx - mw, my + 2, cx + mw, my - 1, 2, kInk);
            s.Ring(cx + r * 0.9, cy + r * 0.6, r * 0.25, 1.2, kGoldDark);
            break;
        case 5:  // question
            s.Line(cx - mw * 0.6, my, cx + mw * 0.6, my, 1.5, kInk);
            s.Ring(cx + r * 0.85, cy - r * 0.85, r * 0.22, 1.5, kBlue);
            s.Disc(cx + r * 0.85, cy - r * 0.3 + (f % 2), r * 0.07, kBlue);
            break;
        case 6:  // victory: a big smile and sparkles
            s.Disc(cx, my, r * 0.22, kRedDark);
            s.Disc(cx + std::cos(f * 1.6) * r * 1.1, cy + std::sin(f * 1.6) * r * 1.1, 2, kGoldLight);
            break;
        default:  // the god of wealth: a red hat
            s.Line(cx - mw, my - 1, cx, my + r * 0.12, 2, kInk);
            s.Line(cx, my + r * 0.12, cx + mw, my - 1, 2, kInk);
            // cy already holds the bob, and the extra 0.3 makes the hat swing slightly more than
            // the head. Its middle is at -1.15 + 0.42 / 2 = -0.94 r, where the ornament is placed.
            s.RoundRect(cx - r * 0.6, cy - r * 1.15 + bob * 0.3, r * 1.2, r * 0.42, 3, kRed);
            s.Disc(cx, cy - r * 0.94, r * 0.1, kGoldLight);
            break;
        }
    }
}

void DrawFelt(Picture& picture) {
    Surface s = picture.Frame(0);
    Random rng{12345};
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
            // A fine woven pattern that tiles seamlessly.
            const double weave = 0.5 + 0.25 * std::sin(x * 2 * M_PI / 8) * std::sin(y * 2 * M_PI / 8);
            // Weave lies between 0.25 and 0.75, so the mix stays between about 0.565 and 0.835
            // with the noise included. The weave repeats every 8 pixels, so sides that are
            // multiples of 8 keep it unbroken across tiles.
            s.At(x, y) = Mix(kFeltDark, kFelt, 0.55 + weave * 0.3 + (rng.Unit() - 0.5) * 0.12);
        }
}

void DrawHalo(Picture& picture) {
    Surface s = picture.Frame(0);
    const double c = s.w / 2.0;
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
            // The distance is measured from pixel centres in half widths, so it is 1 at the middle
            // of an edge. The alpha falls evenly from 35% to 0 there, and the corners beyond are
            // clamped to clear. Width sets the centre for both axes, so the picture should be
            // square.
            const double d = std::hypot(x + 0.5 - c, y + 0.5 - c) / c;
            s.At(x, y) = Fade(0xFF6FD39A, std::max(0.0, 1 - d) * 0.35);
        }
}

void DrawCorner(Picture& picture, int corner) {
    Surface s = picture.Frame(0);
    const bool right = corner == 1 || corner == 3, bottom = corner >= 2;
    // These two mirror the coordinates, so the drawing below is written once, for the top-left
    // corner; corners 1 and 3 are on the right, 2 and 3 at the bottom.
    auto X = [&](double v) { return right ? s.w - v : v; };
    auto Y = [&](double v) { return bottom ? s.h - v : v; };
    // Only the 7 pixels along the outer edges: the table's buttons stand 7 pixels in from a
    // corner (the lottery button at the bottom-left one).
    for (int k = 0; k < 2; ++k) {
        // The insets are 2 and 5.5. The inner line is 1.2 wide and ends at 6.1, and the disc below
        // ends at 3.5 + 3.4 = 6.9, so both keep within the 7 pixels.
        const double inset = 2 + k * 3.5;
        s.Line(X(inset), Y(inset), X(s.w * 0.85), Y(inset), k == 0 ? 2.5 : 1.2, Fade(kGold, 1 - k * 0.3));
        s.Line(X(inset), Y(inset), X(inset), Y(s.h * 0.85), k == 0 ? 2.5 : 1.2, Fade(kGold, 1 - k * 0.3));
    }
    s.Disc(X(3.5), Y(3.5), 3.4, kGoldLight);
    s.Disc(X(3.5), Y(3.5), 1.6, kRed);
}

void DrawSparkle(Picture& picture, int style) {
    Surface s = picture.Frame(0);
    if (style == 0) {
        // Five 20-px columns, each a star of growing size.
        for (int k = 0; k < 5; ++k) {
            // The radii run from 2 to 8.4, so even the largest star stays inside its own 20-pixel
            // column. The picture must be 100 wide to show all five.
            const double cx = k * 20 + 10, cy = s.h / 2.0, r = 2 + k * 1.6;
            s.Line(cx - r, cy, cx + r, cy, 1.5, kGoldLight);
            s.Line(cx, cy - r, cx, cy + r, 1.5, kGoldLight);
            s.Disc(cx, cy, r * 0.35, kWhite);
        }
    } else {
        s.RoundRect(0, s.h * 0.15, s.w, s.h * 0.7, 8, Fade(kGoldLight, 0.25));
        Random rng{777};
        for (int k = 0; k < 18; ++k) s.Disc(rng.Unit() * s.w, rng.Unit() * s.h, 1 + rng.Unit() * 2, Fade(kWhite, 0.9));
    }
}

void DrawWeather(Picture& picture, int style) {
    for (int f = 0; f < picture.Frames(); ++f) {
        Surface s = picture.Frame(f);
        // The generator restarts with the same seed in every frame, so the same ten streaks return
        // and only their height changes.
        Random rng{static_cast<uint32_t>(style * 100 + 1)};
        for (int k = 0; k < 10; ++k) {
            // Each frame moves a streak down a quarter of the height and wraps it: at height 80,
            // one at 70 goes to 10. Four frames therefore make a closed loop.
            const double x = rng.Unit() * s.w, y = std::fmod(rng.Unit() * s.h + f * s.h / 4.0, s.h);
            if (style == 0)
                s.Line(x, y, x + 14, y + 3, 1.2, Fade(kWhite, 0.6));
            else
                s.Line(x, y, x - 3, y + 10, 1.2, Fade(0xFFA8D8FF, 0.8));
        }
    }
}

// Draws a QR-like figure of pseudo-random modules with three finder squares, on a board with a
// caption below.
void DrawQr(Picture& picture, const std::string& caption, TextPainter& text) {
    Surface s = picture.Frame(0);
    s.RoundRectGradient(0, 0, s.w, s.h, 10, kBoardLight, kBoard);
    s.RoundFrame(0, 0, s.w, s.h, 10, 2, kGold);
    const int module = 5, count = 25, size = module * count;
    // The pattern is 125 pixels square, so a 200-pixel picture puts it at x = 37. The caption box
    // starts at 147 and ends 4 above the bottom, so the picture must be well over 151 high.
    const int ox = (s.w - size) / 2, oy = 14;
    s.FillRect(ox - 6, oy - 6, size + 12, size + 12, kWhite);
    Random rng{4242};
    for (int j = 0; j < count; ++j)
        for (int i = 0; i < count; ++i) {
            const bool finder = (i < 7 || i >= count - 7) && j < 7 ? true : (i < 7 && j >= count - 7);
            // A number is drawn even where a finder square overrides it; skipping it there would
            // shift all the modules that follow.
            bool on = rng.Next() & 1;
            if (finder) {
                // Turns the position into 0 to 6 within its finder square, so column 20 becomes 2.
                // The border and the 3 by 3 core are dark, with a light ring between them.
                const int fi = i < 7 ? i : i - (count - 7), fj = j < 7 ? j : j - (count - 7);
                on = fi == 0 || fi == 6 || fj == 0 || fj == 6 || (fi >= 2 && fi <= 4 && fj >= 2 && fj <= 4);
            }
            if (on) s.FillRect(ox + i * module, oy + j * module, module, module, kInk);
        }
    TextStyle t;
    t.height = 16;
    t.weight = 700;
    t.colour = kGoldLight;
    text.Draw(s, 0, oy + size + 8, s.w, s.h - oy - size - 12, caption, t);
}

void DrawCharacter(Picture& picture, int id) {
    static const uint32_t kShirts[] = {0xFF3A7BD5, 0xFFD5523A, 0xFF3AA55B, 0xFF8E4AC0};
    Surface s = picture.Frame(0);
    // Four shirts and two hair colours repeat with id, so 4 looks like 0; id must not be negative.
    const uint32_t shirt = kShirts[id % 4];
    const double w = s.w, h = s.h;
    s.VerticalGradient(0, 0, s.w, s.h, kPaper, Mix(kPaper, kBackLight, 0.3));
    // Above one and a half times its width, a picture shows the whole figure with legs; otherwise
    // a bust with a larger head. 60 by 100 is tall, since 100 exceeds 90.
    const bool tall = h > w * 1.5;
    const double headR = tall ? w * 0.2 : w * 0.22;
    const double headY = tall ? h * 0.18 : h * 0.36;
    if (tall) {
        s.RoundRect(w * 0.2, headY + headR * 0.9, w * 0.6, h * 0.42, w * 0.1, shirt);
        s.RoundRect(w * 0.27, h * 0.6, w * 0.18, h * 0.36, 4, kInk);
        s.RoundRect(w * 0.55, h * 0.6, w * 0.18, h * 0.36, 4, kInk);
    } else {
        // The shoulders begin above the chin and the body runs to the bottom edge; the head is
        // drawn afterwards and covers the overlap.
        s.RoundRect(w * 0.12, headY + headR * 0.8, w * 0.76, h - headY - headR * 0.8, w * 0.2, shirt);
    }
    s.Disc(w / 2, headY, headR, 0xFFF2C9A0);
    // The hair is a four-sided shape laid over the upper head, ending 0.1 headR above its centre;
    // the eyes sit 0.15 below the centre and stay clear of it.
    s.Polygon({w / 2 - headR * 1.05, headY - headR * 0.1, w / 2 + headR * 1.05, headY - headR * 0.1,
               w / 2 + headR * 0.8, headY - headR * 1.05, w / 2 - headR * 0.8, headY - headR * 1.05},
              id % 2 ? 0xFF5A3A1A : kInk);
    s.Disc(w / 2 - headR * 0.35, headY + headR * 0.15, std::max(1.0, headR * 0.1), kInk);
    s.Disc(w / 2 + headR * 0.35, headY + headR * 0.15, std::max(1.0, headR * 0.1), kInk);
}

void DrawWaitBackground(Picture& picture) {
    Surface s = picture.Frame(0);
    s.VerticalGradient(0, 0, s.w, s.h, kPaper, Mix(kPaper, kBackLight, 0.35));
    s.RoundFrame(1, 1, s.w - 2, s.h - 2, 4, 2, kBack);
}

}  // namespace skin
