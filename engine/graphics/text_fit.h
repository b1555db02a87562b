// Fitting a short one-line label into a box: chooses the font height, spacing, row space and
// left margin of a FontState and the point to draw at; may shorten the text in place, ".."
// marking the cut (a GBK pair is never split).
#pragma once
#include <cstdint>
#include "engine/graphics/font_renderer.h"

// The record the fitter writes its choice into.
struct TextFitTarget {
    int32_t width = 0;  // box, pixels
    int32_t height = 0;
    uint32_t* pixels = nullptr;  // not read
    uint32_t byteSize = 0;       // not read
    FontState state;             // height, pitch, rowspace and left margin are written
};

struct TextFitPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// Box width and height in pixels; text is a writable NUL-terminated GBK buffer. marginX,
// marginY and fixedHeight of 0 mean "choose here". An empty text answers (0, 0) and writes
// nothing. With a fixed height a text that cannot fit at all becomes empty.
TextFitPoint FitTextToBox(int32_t width, int32_t height, char* text, TextFitTarget* target, uint32_t marginX,
                          uint32_t marginY, uint32_t fixedHeight);

// Replaces the end of a text of 5 bytes or more by "..", making it 1 or 2 bytes shorter.
void ShortenWithDots(char* text);
