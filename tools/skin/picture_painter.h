// Draws the picture of one manifest row.
#pragma once
#include "tools/skin/canvas.h"
#include "tools/skin/skin_manifest.h"

namespace skin {

// A picture of the row's size and frame count, drawn; rows that are not pictures give 1x1.
Picture PaintEntry(const Entry& entry, TextPainter& text);

}  // namespace skin
