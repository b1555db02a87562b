#include "tools/skin/picture_painter.h"

#include "tools/skin/control_art.h"
#include "tools/skin/palette.h"
#include "tools/skin/figure_art.h"
#include "tools/skin/tile_art.h"

namespace skin {

namespace {

// Captions the program does not draw: written into the panels behind the numbers and fields the
// board places on them. x is from the left edge; y from the top, or from the bottom when negative
// (the board places these rows from the window's bottom). Right-aligned captions end at x.
struct PanelLabel {
    const char* panel;
    const char* text;
    int x, y, height;
    bool rightAligned;
};

constexpr PanelLabel kPanelLabels[] = {
    // The lottery window: the credit and cost row (B - 156), the draws-left row (B - 130), the rules.
    {"bit_LotteryBack", "可用积分", 258, -178, 14, false},
    {"bit_LotteryBack", "每次消耗", 322, -178, 14, false},
    {"bit_LotteryBack", "剩余次数", 238, -130, 14, true},
    {"bit_LotteryBack", "用积分抽取银两大奖和话费大奖", 264, 190, 14, false},
    {"bit_LotteryBack", "积分足够时点击上方的开始抽奖", 264, 216, 14, false},
    // The silver prize (its number at left + 292, top + 43).
    {"bit_silverTitle", "获得银两", 244, 43, 14, true},
    // The phone prize (its number at left + 264, top + 43; the field at the centre).
    {"bit_phoneTextBack", "话费(元)", 244, 43, 14, true},
    {"bit_phoneTextBack", "请输入手机号码", 160, 76, 14, false},
    {"bit_phoneTextBack", "11位数字,填好后点确定", 160, 184, 12, false},
};

void DrawPanelLabels(Picture& p, const std::string& name, TextPainter& text) {
    for (const PanelLabel& l : kPanelLabels) {
        if (name != l.panel) continue;
        TextStyle t;
        t.height = l.height;
        t.colour = colour::kGoldLight;
        t.centred = false;
        for (int f = 0; f < p.Frames(); ++f) {
            Surface s = p.Frame(f);
            const int w = text.Measure(l.text, t);
            const int cy = l.y < 0 ? s.h + l.y : l.y;
            const int left = l.rightAligned ? l.x - w : l.x - w / 2;
            text.Draw(s, left, cy - (t.height + 4) / 2, w + 2, t.height + 4, l.text, t);
        }
    }
}

}  // namespace

Picture PaintEntry(const Entry& e, TextPainter& text) {
    if (!IsPicture(e.kind)) return Picture(1, 1, 1);
    Picture p(e.w, e.h, e.frames);
    switch (e.kind) {
    case Kind::TileFaces:
        DrawTileFaces(p, e.style, text);
        break;
    case Kind::TileBack:
        DrawTileBack(p, e.style);
        break;
    case Kind::JokerCover:
        DrawJokerCover(p, text);
        break;
    case Kind::JokerFlash:
        DrawJokerFlash(p, text);
        break;
    case Kind::Button:
        DrawButton(p, e.text, text);
        break;
    case Kind::Symbol:
        DrawSymbolButton(p, e.style);
        break;
    case Kind::Check:
        DrawCheck(p, e.style == 1);
        break;
    case Kind::Panel:
        DrawPanel(p, e.text, text, e.style);
        DrawPanelLabels(p, e.name, text);
        break;
    case Kind::Plate:
        DrawPlate(p, e.style);
        break;
    case Kind::Template:
        DrawTemplate(p, e.style);
        break;
    case Kind::Digits:
        DrawDigits(p, e.style, text);
        break;
    case Kind::Word:
        DrawWords(p, e.text, e.style, text);
        break;
    case Kind::Glyph:
        DrawGlyph(p, e.text, e.style, text);
        break;
    case Kind::Dice:
        DrawDice(p, e.style);
        break;
    case Kind::BankerDice:
        DrawBankerDice(p);
        break;
    case Kind::Clock:
        DrawClock(p);
        break;
    case Kind::Badge:
        DrawBadge(p, e.text, e.style, text);
        break;
    case Kind::Banner:
        DrawBanner(p, e.text, e.style, text);
        break;
    case Kind::Face:
        DrawFace(p, e.style);
        break;
    case Kind::Felt:
        DrawFelt(p);
        break;
    case Kind::Halo:
        DrawHalo(p);
        break;
    case Kind::Corner:
        DrawCorner(p, e.style);
        break;
    case Kind::Sparkle:
        DrawSparkle(p, e.style);
        break;
    case Kind::Weather:
        DrawWeather(p, e.style);
        break;
    case Kind::Slider:
        DrawSlider(p, e.style);
        break;
    case Kind::Qr:
        DrawQr(p, e.text, text);
        break;
    case Kind::Arrow:
        DrawArrow(p, e.style == 1);
        break;
    case Kind::Cursor:
        DrawCursor(p, e.style == 1);
        break;
    default:
        break;
    }
    return p;
}

}  // namespace skin
