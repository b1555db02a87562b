#include "tools/skin/picture_painter.h"

#include "tools/skin/control_art.h"
#include "tools/skin/figure_art.h"
#include "tools/skin/tile_art.h"

namespace skin {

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
