/*
 * Paints the window controls into pictures whose frame number selects a state, a row or a part.
 * Each drawing function borrows a Surface for a frame and stacks shapes from back to front, so the
 * order of calls within a function decides what stays visible. Both button functions share one
 * body and take colours and sink depth from the same constant look tables, which keeps caption or
 * symbol aligned with its face. DrawPlate hands row and chat tones on and finishes the group tones
 * itself before it indexes its colour tables. Nothing is kept between calls; the caller supplies a
 * picture with the frames a function asks for.
 */
#include "tools/skin/control_art.h"

#include <algorithm>
#include <cmath>
#include "tools/skin/palette.h"
#include "tools/skin/skin_manifest.h"

namespace skin {

namespace {

using namespace colour;

// The colours of one button state. The tables below are indexed by frame number, so their order is
// part of the picture format. The pressed entries put the darker colour on top, which makes the
// face look hollow.
struct ButtonLook {
    uint32_t top, bottom, rim, ink;
    int press;  // pixels the face sinks
};

// Normal, hover, pressed, disabled.
const ButtonLook kLooks[4] = {
    {0xFF3FA46A, 0xFF1D6B42, kGold, kWhite, 0},
    {0xFF5CC487, 0xFF2A8755, kGoldLight, kWhite, 0},
    {0xFF17553A, 0xFF2E8B5C, kGoldDark, kGoldLight, 1},
    {0xFFB8BDB9, 0xFF8D938F, 0xFF7A7F7B, 0xFFE6E6E6, 0},
};

// Buttons the program writes its own caption on, in dark ink: a light face keeps it readable.
const ButtonLook kPlainLooks[4] = {
    {0xFFFBF6E6, 0xFFE2D6B0, kGoldDark, kInk, 0},
    {0xFFFFFCF0, 0xFFEDE3C2, kGold, kInk, 0},
    {0xFFDCCFA6, 0xFFF2EAD0, kGoldDark, kInk, 1},
    {0xFFD8DAD8, 0xFFB8BDB9, 0xFF7A7F7B, 0xFF6A6A6A, 0},
};

// Layers shadow, face, rim and gloss in that order; state must be 0 to 3 because it indexes looks
// directly.
void ButtonBody(Surface& s, int state, const ButtonLook* looks = kLooks) {
    const ButtonLook& look = looks[state];
    // The corner radius is 30% of the shorter side, at most 6: a button 16 pixels high gets 4.8,
    // and from 20 pixels up it stays at 6.
    const double r = std::min(6.0, std::min(s.w, s.h) * 0.3);
    // A pressed button lies flat and casts no shadow. The face is drawn 1 pixel narrower and 1.5
    // pixels lower in height than the surface, which leaves the shadow room at the right and
    // bottom.
    if (state != 2) s.SoftShadow(1, 1.5, s.w - 1, s.h - 1.5, r, 1.5, Fade(kShadow, 0.7));
    const double y = look.press;
    s.RoundRectGradient(0, y, s.w - 1, s.h - 1.5, r, look.top, look.bottom);
    s.RoundFrame(0, y, s.w - 1, s.h - 1.5, r, 1, look.rim);
    // The gloss covers the upper part of the face: 22 pixels of height give a strip of (22 - 2) *
    // 0.4 = 8. Hover brightens it, and the disabled state has none so that it looks dull.
    if (state != 3) s.RoundRect(2, y + 1.5, s.w - 5, (s.h - 2) * 0.4, r * 0.7, Fade(kWhite, state == 1 ? 0.28 : 0.18));
}

// Draws the symbol around the centre in units of u, 28% of the shorter side, so it scales with the
// button: 20 by 20 gives u = 5.6 and strokes about 1.8 wide. dy moves it down with a pressed face.
// An unknown symbol leaves the button blank.
void SymbolShape(Surface& s, int symbol, uint32_t ink, double dy) {
    const double w = s.w, h = s.h, cx = w / 2, cy = h / 2 + dy, u = std::min(w, h) * 0.28;
    const double lw = std::max(1.2, u * 0.32);
    switch (symbol) {
    case kSymClose:
        s.Line(cx - u, cy - u, cx + u, cy + u, lw, ink);
        s.Line(cx - u, cy + u, cx + u, cy - u, lw, ink);
        break;
    case kSymMax:
        s.RoundFrame(cx - u, cy - u, 2 * u, 2 * u, 1, lw * 0.8, ink);
        break;
    case kSymMin:
        s.Line(cx - u, cy + u * 0.6, cx + u, cy + u * 0.6, lw, ink);
        break;
    // Two square outlines shifted against each other by 0.4 u; together they fill the same 2 u box
    // as the single square above.
    case kSymFit:
        s.RoundFrame(cx - u * 0.6, cy - u, u * 1.6, u * 1.6, 1, lw * 0.7, ink);
        s.RoundFrame(cx - u, cy - u * 0.6, u * 1.6, u * 1.6, 1, lw * 0.7, ink);
        break;
    case kSymUp:
        s.Polygon({cx - u, cy + u * 0.5, cx + u, cy + u * 0.5, cx, cy - u * 0.7}, ink);
        break;
    case kSymDown:
        s.Polygon({cx - u, cy - u * 0.5, cx + u, cy - u * 0.5, cx, cy + u * 0.7}, ink);
        break;
    case kSymLeft:
    case kSymPageBack:
        s.Polygon({cx + u * 0.5, cy - u, cx + u * 0.5, cy + u, cx - u * 0.7, cy}, ink);
        break;
    case kSymRight:
    case kSymPageNext:
        s.Polygon({cx - u * 0.5, cy - u, cx - u * 0.5, cy + u, cx + u * 0.7, cy}, ink);
        break;
    // The face has its own colours and ignores ink, so it looks the same in all four states.
    case kSymFace:
        s.Disc(cx, cy, u * 1.4, kGold);
        s.Disc(cx - u * 0.5, cy - u * 0.35, u * 0.2, kInk);
        s.Disc(cx + u * 0.5, cy - u * 0.35, u * 0.2, kInk);
        s.Line(cx - u * 0.6, cy + u * 0.45, cx, cy + u * 0.75, lw * 0.6, kInk);
        s.Line(cx, cy + u * 0.75, cx + u * 0.6, cy + u * 0.45, lw * 0.6, kInk);
        break;
    case kSymPlay:
        s.Polygon({cx - u * 0.7, cy - u, cx - u * 0.7, cy + u, cx + u, cy}, ink);
        break;
    case kSymStop:
        // FillRect takes whole pixels, so the values are cut down: on a 20 by 20 button the two
        // bars start at x = 5 and x = 11, each 3 wide and 11 high.
        s.FillRect(int(cx - u * 0.8), int(cy - u), int(u * 0.6), int(2 * u), ink);
        s.FillRect(int(cx + u * 0.2), int(cy - u), int(u * 0.6), int(2 * u), ink);
        break;
    case kSymReset:
        s.Ring(cx, cy, u, lw * 0.8, ink);
        // The arrowhead is centred 0.95 u above the middle, so it sits on the top of the ring and
        // points right along it.
        s.Polygon({cx + u * 0.2, cy - u * 1.5, cx + u * 0.2, cy - u * 0.4, cx + u * 1.0, cy - u * 0.95}, ink);
        break;
    case kSymPrev:
        s.Polygon({cx + u * 0.9, cy - u, cx + u * 0.9, cy + u, cx - u * 0.2, cy}, ink);
        // The bar is kept at least 2 pixels wide; on a 12-pixel button u * 0.5 is 1.68, which the
        // cast alone would cut to 1.
        s.FillRect(int(cx - u * 0.9), int(cy - u), int(std::max(2.0, u * 0.5)), int(2 * u), ink);
        break;
    case kSymNext:
        s.Polygon({cx - u * 0.9, cy - u, cx - u * 0.9, cy + u, cx + u * 0.2, cy}, ink);
        s.FillRect(int(cx + u * 0.5), int(cy - u), int(std::max(2.0, u * 0.5)), int(2 * u), ink);
        break;
    case kSymOpen:
        s.Polygon({cx - u, cy - u * 0.6, cx - u * 0.2, cy - u * 0.6, cx, cy - u * 0.3, cx + u, cy - u * 0.3, cx + u,
                   cy + u * 0.8, cx - u, cy + u * 0.8},
                  ink);
        break;
    default:
        break;
    }
}

}  // namespace

// An empty caption selects the light face and draws no text. Frames past the fourth are left
// untouched, as the look tables end there.
void DrawButton(Picture& picture, const std::string& caption, TextPainter& text) {
    for (int state = 0; state < picture.Frames() && state < 4; ++state) {
        Surface s = picture.Frame(state);
        ButtonBody(s, state, caption.empty() ? kPlainLooks : kLooks);
        if (caption.empty()) continue;
        TextStyle t;
        // The glyph height is 55% of the button's, held between 12 and 26: a 30-pixel button gives
        // 16, a 20-pixel one gives 11 and is raised to 12.
        t.height = std::clamp(s.h * 55 / 100, kMinGlyph, 26);
        // A caption wider than this is shrunk a pixel at a time, even below kMinGlyph, but not
        // below 9; at 9 it is drawn whether it fits or not.
        const int room = s.w - 6;
        while (t.height > 9 && text.Measure(caption, t) > room) --t.height;
        t.weight = 700;
        t.colour = kLooks[state].ink;
        t.outline = state == 3 ? 0 : Fade(kBackDark, 0.9);
        t.inactive = state == 3;
        // The text box moves down by the same press as the face. Being one pixel shorter than the
        // surface, it still ends at the bottom edge when pressed.
        text.Draw(s, 0, kLooks[state].press, s.w, s.h - 1, caption, t);
    }
}

void DrawSymbolButton(Picture& picture, int symbol) {
    for (int state = 0; state < picture.Frames() && state < 4; ++state) {
        Surface s = picture.Frame(state);
        ButtonBody(s, state);
        SymbolShape(s, symbol, kLooks[state].ink, kLooks[state].press);
    }
}

// Frame 0 is unchecked and frame 1 checked; both are drawn without asking Frames(), so the picture
// needs at least two.
void DrawCheck(Picture& picture, bool radio) {
    for (int on = 0; on < 2; ++on) {
        Surface s = picture.Frame(on);
        const double w = s.w - 1, h = s.h - 1;
        if (radio) {
            // With the width reduced by one, the added 0.5 brings the centre back to the middle:
            // 13 pixels give centre 6.5 and radius 6. The radius follows the width alone, so a
            // radio picture should be no lower than it is wide.
            s.Disc(w / 2 + 0.5, h / 2 + 0.5, w / 2, kPaper);
            s.Ring(w / 2 + 0.5, h / 2 + 0.5, w / 2, 1.2, kBackDark);
            if (on) s.Disc(w / 2 + 0.5, h / 2 + 0.5, w * 0.24, kPipGreen);
        } else {
            s.RoundRect(0, 0, w, h, 2, kPaper);
            s.RoundFrame(0, 0, w, h, 2, 1.2, kBackDark);
            if (on) {
                // The tick is two strokes that share the point (0.42 w, 0.74 h); move both ends
                // together or the tick breaks apart.
                s.Line(w * 0.22, h * 0.5, w * 0.42, h * 0.74, 2, kPipGreen);
                s.Line(w * 0.42, h * 0.74, w * 0.8, h * 0.24, 2, kPipGreen);
            }
        }
    }
}

// Paints shadow, board, page or header band, rims and then the title, on every frame. The board
// stops 3 pixels short of the right and bottom edges to let the shadow show.
void DrawPanel(Picture& picture, const std::string& title, TextPainter& text, int style) {
    for (int f = 0; f < picture.Frames(); ++f) {
        Surface s = picture.Frame(f);
        const double r = std::min(12.0, std::min(s.w, s.h) * 0.12);
        const int titleHeight = std::clamp(s.h / 10, 12, 20);
        s.SoftShadow(2, 3, s.w - 3, s.h - 3, r, 3, kShadow);
        s.RoundRectGradient(0, 0, s.w - 3, s.h - 3, r, kBoardLight, kBoard);
        if (style == kPanelPage || style == kPanelCard) {
            // A light page under the title band: the program writes on it in dark ink.
            const double top = titleHeight + 14;
            // The page keeps 7 pixels from the board's left, right and bottom edges. At a height
            // of 200 the title is 20, the page starts at 34 and is 156 high, ending at 190 while
            // the board ends at 197. The picture must be taller than top + 10 for a page to
            // remain.
            s.RoundRectGradient(7, top, s.w - 17, s.h - 3 - top - 7, std::max(1.0, r - 5), kIvory, kPaper);
            s.RoundFrame(7, top, s.w - 17, s.h - 3 - top - 7, std::max(1.0, r - 5), 1, kIvoryEdge);
        }
        if (style == kPanelHeader) {
            // The band under the outer rim, closed below by the inner rim's top line.
            constexpr int kBand = 40;
            s.RoundRectGradient(2, 2, s.w - 7, kBand - 2, std::max(1.0, r - 2), kBoard, kBoardLight);
            s.FillRect(4, kBand, s.w - 11, 1, Fade(kGoldLight, 0.5));
            s.RoundFrame(0, 0, s.w - 3, s.h - 3, r, 2, kGold);
            // The inner rim starts at the band but ends at the same height - 7 as in the other
            // styles, hence the subtraction of kBand + 7.
            s.RoundFrame(4, kBand, s.w - 11, s.h - kBand - 7, std::max(1.0, r - 3), 1, Fade(kGoldLight, 0.5));
        } else {
            s.RoundFrame(0, 0, s.w - 3, s.h - 3, r, 2, kGold);
            s.RoundFrame(4, 4, s.w - 11, s.h - 11, std::max(1.0, r - 3), 1, Fade(kGoldLight, 0.5));
        }
        if (!title.empty()) {
            TextStyle t;
            t.height = titleHeight;
            t.weight = 700;
            t.colour = kGoldLight;
            t.outline = kBoard;
            // A card's figure starts at its top-left corner and its close button sits top right.
            const int left = style == kPanelCard ? 150 : 0, right = style == kPanelCard ? s.w - 60 : s.w - 3;
            // The box runs from 6 to titleHeight + 14, exactly where the light page begins, so
            // changing one means changing the other. A card 400 wide centres its title between 150
            // and 340.
            text.Draw(s, left, 6, right - left, t.height + 8, title, t);
        }
    }
}

// List rows: 0 highlighted, 1 the own row (or first stripe), then two stripes by turns.
void DrawRows(Picture& picture) {
    for (int f = 0; f < picture.Frames(); ++f) {
        Surface s = picture.Frame(f);
        // The own-row colour needs more than three frames; with three, frame 1 is already a white
        // stripe. Four frames give highlight, own row, paper, white.
        const uint32_t fill = f == 0                           ? 0xFFFCE9B0
                              : f == 1 && picture.Frames() > 3 ? 0xFFD8F0DC
                                                               : (f % 2 ? kWhite : kPaper);
        s.FillRect(0, 0, s.w, s.h, fill);
        s.FillRect(0, s.h - 1, s.w, 1, Mix(fill, kBack, 0.25));
        if (f == 0) s.RoundFrame(0, 0, s.w, s.h, 2, 1, kGold);
    }
}

// The chat box: a light page with a one-pixel rim, rounded at the top piece's top and the bottom
// piece's bottom. The middle piece has only side rims, so that tiled it shows no seams.
void DrawChatPiece(Picture& picture, int tone) {
    Surface s = picture.Frame(0);
    const uint32_t rim = Mix(kBack, kWhite, 0.45), page = 0xFFF4F8F2;
    if (tone == kToneChatMiddle) {
        s.FillRect(0, 0, s.w, s.h, rim);
        s.FillRect(1, 0, s.w - 2, s.h, page);
        return;
    }
    // Drawn taller than the piece and cut by its edge: only the rounded end shows.
    const double y = tone == kToneChatTop ? 0 : -s.h;
    // The shape is twice the piece's height: a 20-pixel bottom piece draws from -20 to 20, so its
    // upper corners fall outside the surface and are dropped.
    s.RoundRect(0, y, s.w, 2.0 * s.h, 4, rim);
    s.RoundRect(1, y + 1, s.w - 2, 2.0 * s.h - 2, 3, page);
}

// The special tones must return before the colour tables, which have six entries; a tone that gets
// that far must be 0 to 5.
void DrawPlate(Picture& picture, int tone) {
    if (tone == kToneRows) {
        DrawRows(picture);
        return;
    }
    if (tone == kToneChatTop || tone == kToneChatMiddle || tone == kToneChatBottom) {
        DrawChatPiece(picture, tone);
        return;
    }
    if (tone == kToneGroup) {
        // The board writes the group's caption into its top-left corner.
        Surface s = picture.Frame(0);
        s.RoundRect(0.5, 0.5, s.w - 1, s.h - 1, 5, Fade(kWhite, 0.08));
        s.RoundFrame(0.5, 0.5, s.w - 1, s.h - 1, 5, 1, Fade(kGoldLight, 0.7));
        return;
    }
    if (tone == kToneGroupUnderCaption) {
        // The top 12 pixels stay unpainted for the caption; the box fills the rest down to half a
        // pixel above the bottom edge.
        constexpr double kCaption = 12;
        Surface s = picture.Frame(0);
        s.RoundRect(0.5, kCaption + 0.5, s.w - 1, s.h - kCaption - 1, 5, Fade(kWhite, 0.3));
        s.RoundFrame(0.5, kCaption + 0.5, s.w - 1, s.h - kCaption - 1, 5, 1, kGold);
        return;
    }
    static const uint32_t kTop[] = {kGoldLight, kBackLight, 0xFFE0584F, kBoardLight, 0xFFF4F8F2, kWhite};
    static const uint32_t kBottom[] = {kGoldDark, kBackDark, kRedDark, kBoard, 0xFFD9E6DB, 0xFFE8EDE8};
    for (int f = 0; f < picture.Frames(); ++f) {
        Surface s = picture.Frame(f);
        // The colours are read afresh for each frame, so the mixing below does not build up from
        // one frame to the next.
        uint32_t top = kTop[tone], bottom = kBottom[tone];
        // Later frames of a row or plate: highlighted, then alternating stripes.
        if (f == 1) {
            top = Mix(top, kGoldLight, 0.35);
            bottom = Mix(bottom, kGold, 0.3);
        } else if (f >= 2) {
            top = Mix(top, f % 2 ? kWhite : kPaper, 0.25);
            bottom = Mix(bottom, f % 2 ? kWhite : kPaper, 0.2);
        }
        // The radius never exceeds half the shorter side less a pixel: a strip 5 pixels high gets
        // 2. Pieces of 3 pixels or less skip rounding below, as it would eat their ends.
        const double r = std::min({6.0, (s.w - 1) / 2.0, (s.h - 1) / 2.0});
        if (tone == kToneDark && s.w > 40 && s.h > 12) {
            s.RoundRectGradient(0, 0, s.w, s.h, r, Fade(top, 0.85), Fade(bottom, 0.85));
            s.RoundFrame(0, 0, s.w, s.h, r, 1, Fade(kGold, 0.8));
        } else if (s.w <= 3 || s.h <= 3) {
            s.VerticalGradient(0, 0, s.w, s.h, top, bottom);
        } else {
            s.RoundRectGradient(0, 0, s.w, s.h, std::min(r, 3.0), top, bottom);
            if (tone == kToneWhite || tone == kToneLight)
                s.RoundFrame(0, 0, s.w, s.h, std::min(r, 3.0), 1, Mix(kBack, kWhite, 0.45));
        }
    }
}

// Any style other than 0 selects the board colours with the dark gold rim. Both frames are taken
// unconditionally, so the picture needs two.
void DrawTemplate(Picture& picture, int style) {
    Surface fill = picture.Frame(0);
    fill.VerticalGradient(0, 0, fill.w, fill.h, kPaper, Mix(kPaper, kBackLight, 0.15));
    Surface frame = picture.Frame(1);
    const uint32_t rim = style ? kGoldDark : kBackDark;
    frame.RoundRectGradient(0, 0, frame.w, frame.h, 10, style ? kBoardLight : kBackLight, style ? kBoard : kBack);
    frame.RoundFrame(0, 0, frame.w, frame.h, 10, 2, kGold);
    // Title band on top, the hole for the client below it.
    frame.RoundRect(6, 6, frame.w - 12, 18, 4, Fade(kWhite, 0.15));
    const int margin = 8, top = 30;
    frame.RoundFrame(margin - 1, top - 1, frame.w - 2 * margin + 2, frame.h - top - margin + 2, 2, 1, rim);
    // This must come last, since anything painted later would fill the hole again. A 300 by 200
    // frame gets a hole of 284 by 162 at (8, 30); the thin rim lies one pixel outside it and
    // survives.
    frame.Punch(margin, top, frame.w - 2 * margin, frame.h - top - margin);
}

// Parts 0 and 2 have the same centred, half-width shape, so one can lie exactly over the other.
// The radius is half the drawn width, which makes the ends round: 16 pixels wide gives a bar of 8
// with radius 4.
void DrawSlider(Picture& picture, int part) {
    Surface s = picture.Frame(0);
    if (part == 0) {
        s.RoundRect(s.w * 0.25, 0, s.w * 0.5, s.h, s.w * 0.25, kBoard);
        s.RoundFrame(s.w * 0.25, 0, s.w * 0.5, s.h, s.w * 0.25, 1, kGoldDark);
    } else if (part == 1) {
        s.RoundRectGradient(0, 0, s.w, s.h, 4, kGoldLight, kGoldDark);
        s.RoundFrame(0, 0, s.w, s.h, 4, 1, kBoard);
    } else {
        s.RoundRectGradient(s.w * 0.25, 0, s.w * 0.5, s.h, s.w * 0.25, kBackLight, kGold);
    }
}

void DrawArrow(Picture& picture, bool left) {
    // The splitter's only handle, alone at the window's edge when the side panel is folded: a gold
    // framed tab with a chevron as wide as the tab, so a player sees it and hits it.
    for (int f = 0; f < picture.Frames(); ++f) {
        Surface s = picture.Frame(f);
        s.RoundRect(0, 0, s.w, s.h, 3, f ? kBackLight : kBoard);
        s.RoundFrame(0, 0, s.w, s.h, 3, 1, kGold);
        // On a tab 10 wide each chevron spans 5 across and 18 down. The offsets of 12 either side
        // of the middle leave 6 pixels between the two and need 42 pixels of height in all.
        const double cy = s.h / 2.0, half = s.w * 0.9, in = 2.5, out = s.w - 2.5;
        for (double dy : {-12.0, 12.0}) {
            if (left)
                s.Polygon({out, cy + dy - half, out, cy + dy + half, in, cy + dy}, kGoldLight);
            else
                s.Polygon({in, cy + dy - half, in, cy + dy + half, out, cy + dy}, kGoldLight);
        }
    }
}

// The outlines are in fixed pixels and do not scale: the arrow reaches (12.5, 20) and the hand
// (15, 23), so a picture under 16 by 24 would cut the hand.
void DrawCursor(Picture& picture, bool hand) {
    Surface s = picture.Frame(0);
    // White shape, ink outline: readable on the felt and on light dialogs alike.
    auto outlined = [&s](const std::vector<double>& xy) {
        s.Polygon(xy, kWhite);
        for (size_t i = 0; i < xy.size(); i += 2) {
            // The list holds x and y in turn, so a corner is two entries; the remainder leads the
            // last corner back to the first and closes the outline.
            const size_t j = (i + 2) % xy.size();
            s.Line(xy[i], xy[i + 1], xy[j], xy[j + 1], 1.0, kInk);
        }
    };
    if (!hand) {
        outlined({0.5, 0.5, 0.5, 17, 4.5, 13.5, 7.5, 20, 10, 19, 7, 12.5, 12.5, 12.5});
        return;
    }
    // A pointing hand: the index finger up to the hot spot, the fist below it.
    outlined({0.5, 0.5, 4.5, 0.5, 4.5, 9, 15, 10.5, 15, 19, 12, 23, 3, 23, 0.5, 16});
    for (double y : {13.0, 16.5}) s.Line(5, y, 14, y, 1.0, kInk);
}

}  // namespace skin
