/*
 * Formats a number as text and shows it in picture digits: BuildText makes the string, RefreshText
 * hands it on, and SetDigitPicture swaps the glyphs and then refreshes.
 */
#include "engine/widgets/skin/clock_digits.h"

#include <cstdio>

#include "engine/core/surface_entity.h"

std::string CMahjongNumberDisplay::BuildText() {
    char text[64];
    const int32_t v = GetValue();
    // The suffix flag switches padding off. Otherwise, with padding on, 7 gives "07", while 12 and
    // -3 stay as they are.
    if (GetFlags() & BITMAPTEXT_SUFFIX)
        std::snprintf(text, sizeof text, "%d", v);
    else if (m_zeroPad && v < 10 && v >= 0)
        std::snprintf(text, sizeof text, "0%d", v);
    else
        std::snprintf(text, sizeof text, "%d", v);
    std::string s = text;
    if (GetFlags() & BITMAPTEXT_SUFFIX) s += GetSuffix();
    return s;
}

void CMahjongNumberDisplay::RefreshText() { SetText(BuildText().c_str()); }

void CMahjongNumberDisplay::SetDigitPicture(const char* pictureName) {
    PictureInfo picture;
    GetPictureInfo(&picture, pictureName, 0);
    if (!picture.image) return;
    // A new cell size needs a new drawing surface; the old one leaves the scene.
    SurfaceEntity* old = GetSurface();
    Create(2 * picture.width, picture.height, GetFlags());
    if (old && old != GetSurface()) RemoveObject(old, false);
    if (SurfaceEntity* s = GetSurface()) s->Clear();
    // A picture with fewer than ten frames supplies glyphs only for the digits it has.
    for (int32_t d = 0; d <= 9 && d < int32_t(picture.image->frameCount); ++d) {
        char digit[4];
        std::snprintf(digit, sizeof digit, "%d", d);
        PictureInfo glyph = picture;
        glyph.frame = d;
        AddGlyph(digit, glyph);
    }
    // The surface was just cleared, so the unchanged value must be drawn again.
    RefreshText();
}
