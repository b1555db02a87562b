// Tiles: faces (50 frames in the board's frame order), backs, the joker cover and flash.
#pragma once
#include "tools/skin/canvas.h"

namespace skin {

// Frame order: 0-8 characters, 9-17 bamboo, 18-26 circles, 27-30 winds, 31-33 dragons,
// 34-41 flowers, 42 the blank reset face, 47 the back; the rest blank faces.
constexpr int kTileFrames = 50;
constexpr int kTileBackFrame = 47;

void DrawTileFaces(Picture& picture, int view, TextPainter& text);
void DrawTileBack(Picture& picture, int view);
void DrawJokerCover(Picture& picture, TextPainter& text);
void DrawJokerFlash(Picture& picture, TextPainter& text);

}  // namespace skin
