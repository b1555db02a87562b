// A look at every character the font renderers draw, for checks of legibility (tests only).
#pragma once
#include <cstdint>

// One character as drawn: the buffer written, the columns its ink covers by the line's rows, the
// colour (COLORREF), opacity (0..255) and character (one byte, or a GBK pair with the lead byte high).
struct TextInkCell {
    const uint32_t* pixels = nullptr;
    int32_t bufferWidth = 0, bufferHeight = 0;
    int32_t left = 0, top = 0, width = 0, height = 0;
    uint32_t colour = 0;
    int32_t alpha = 0;
    uint32_t code = 0;
    // Set on the one cell reported where the renderer stops before text that does not fit: the
    // rest of the text (GBK, valid during the call) that is not drawn; the cell is where it would go.
    const char* leftOut = nullptr;
    // A glyph copied from a picture (picture digits): `colour` is the middle of the pixels it changed.
    bool picture = false;
    // The cell's pixels inside the buffer (its rows and columns there, row by row) as they were
    // before the character was drawn, valid during the call; null where not told.
    const uint32_t* before = nullptr;
};
using TextInkObserver = void (*)(const TextInkCell& cell);
// Installs the observer called after each drawn character (null: none). UI thread only.
void SetTextInkObserver(TextInkObserver observer);
// Whether an observer is installed; it is told of a character drawn by other means (a glyph picture).
bool TextInkObserved();
void NotifyTextInk(const TextInkCell& cell);
