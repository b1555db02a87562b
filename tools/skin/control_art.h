// Controls: buttons and symbol buttons, check boxes, boards, plates, dialog skins, sliders, arrows.
#pragma once
#include "tools/skin/canvas.h"

namespace skin {

// 4 frames: normal, hover, pressed, disabled (frame 2 is also a tab's checked face).
void DrawButton(Picture& picture, const std::string& caption, TextPainter& text);
void DrawSymbolButton(Picture& picture, int symbol);
void DrawCheck(Picture& picture, bool radio);
// style kPanelDark: a dark board; kPanelPage: a light page under the title band; kPanelCard: a
// page whose title keeps clear of a figure drawn over the left 150 pixels from the top;
// kPanelHeader: a dark board whose top 40 pixels are a band of their own, for a button the
// program centres 20 px below the top edge.
void DrawPanel(Picture& picture, const std::string& title, TextPainter& text, int style);
void DrawPlate(Picture& picture, int tone);
// Frame 0 the client fill, frame 1 the frame around a transparent hole.
void DrawTemplate(Picture& picture, int style);
void DrawSlider(Picture& picture, int part);
void DrawArrow(Picture& picture, bool left);
// A mouse pointer whose tip is the top-left pixel (the cursor's hot spot).
void DrawCursor(Picture& picture, bool hand);

}  // namespace skin
