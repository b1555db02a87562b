// Text colours the chat pane can show: a colour a line asks for that reads below 4.5:1 against
// the pane is moved towards black (light pane) or white (dark pane) until it reads, keeping its hue.
#pragma once
#include <cstdint>

namespace chat_ink {

constexpr double kMinContrast = 4.5;

// The contrast ratio (1..21) of two 0x00RRGGBB colours.
double Contrast(uint32_t rgbA, uint32_t rgbB);
// `colorref` (0x00BBGGRR) as drawn on a pane of `paneRgb` (0x00RRGGBB): itself when it reads.
uint32_t ReadableInk(uint32_t colorref, uint32_t paneRgb);
// The typical colour of an ARGB picture (the median of its opaque pixels, sampled on a grid);
// `fallback` when it has none.
uint32_t PaneColour(const uint32_t* pixels, int32_t width, int32_t height, uint32_t fallback);

}  // namespace chat_ink
