// Figures: bitmap-font strips, dice, the clock, badges, banners, faces, the table's felt, halo and
// corners, sparkles, weather, the QR board, the hall's character pictures and the wait dialog.
#pragma once
#include "tools/skin/canvas.h"

namespace skin {

void DrawDigits(Picture& picture, int tone, TextPainter& text);
// One frame per GBK character of `words`.
void DrawWords(Picture& picture, const std::string& words, int tone, TextPainter& text);
void DrawGlyph(Picture& picture, const std::string& words, int tone, TextPainter& text);
void DrawDice(Picture& picture, int value);
void DrawBankerDice(Picture& picture);
void DrawClock(Picture& picture);
void DrawBadge(Picture& picture, const std::string& words, int tone, TextPainter& text);
void DrawBanner(Picture& picture, const std::string& words, int tone, TextPainter& text);
void DrawFace(Picture& picture, int expression);
void DrawFelt(Picture& picture);
void DrawHalo(Picture& picture);
void DrawCorner(Picture& picture, int corner);
void DrawSparkle(Picture& picture, int style);
void DrawWeather(Picture& picture, int style);
void DrawQr(Picture& picture, const std::string& caption, TextPainter& text);
void DrawCharacter(Picture& picture, int id);
void DrawWaitBackground(Picture& picture);

}  // namespace skin
