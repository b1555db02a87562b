/*
 * Chooses a text colour that can be read on the chat pane. PaneColour reduces the background's
 * pixels to one typical colour, and ReadableInk keeps the wanted ink or shifts it towards black or
 * white until Contrast reaches kMinContrast. Inks go in and out as COLORREF with red in the low
 * byte, while the pane colour and the inner arithmetic have red in the high byte, so Swap is
 * needed at both ends.
 */
#include "panels/chat/chat_ink.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace chat_ink {

namespace {

double Luminance(uint32_t rgb) {
    auto lin = [](uint32_t c) {
        const double v = c / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin((rgb >> 16) & 255) + 0.7152 * lin((rgb >> 8) & 255) + 0.0722 * lin(rgb & 255);
}

uint32_t Swap(uint32_t c) { return (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// Each channel moved the fraction `t` of the way to `to` (0 or 255).
uint32_t Towards(uint32_t rgb, int to, double t) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int c = int((rgb >> shift) & 255);
        out |= uint32_t(std::lround(c + (to - c) * t)) << shift;
    }
    return out;
}

}  // namespace

double Contrast(uint32_t rgbA, uint32_t rgbB) {
    const double a = Luminance(rgbA & 0xFFFFFF), b = Luminance(rgbB & 0xFFFFFF);
    // Runs from 1 for equal colours to 21 for black on white, whichever comes first.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

uint32_t ReadableInk(uint32_t colorref, uint32_t paneRgb) {
    const uint32_t rgb = Swap(colorref & 0xFFFFFF);
    if (Contrast(rgb, paneRgb) >= kMinContrast) return colorref & 0xFFFFFF;
    // Near luminance 0.18 black and white contrast about equally, 4.6 each; above it black gives
    // more, below it white.
    const int to = Luminance(paneRgb) > 0.18 ? 0 : 255;
    // The smallest step that reads (contrast grows with the step).
    double lo = 0, hi = 1;
    for (int i = 0; i < 16; ++i) {
        const double mid = (lo + hi) / 2;
        (Contrast(Towards(rgb, to, mid), paneRgb) >= kMinContrast ? hi : lo) = mid;
    }
    // hi is used, not lo: it is the last step found to read, or 1, the full black or white, if
    // none was.
    return Swap(Towards(rgb, to, hi));
}

uint32_t PaneColour(const uint32_t* pixels, int32_t width, int32_t height, uint32_t fallback) {
    if (!pixels || width <= 0 || height <= 0) return fallback;
    std::vector<uint32_t> channel[3];
    const int32_t step = 4;
    for (int32_t y = 0; y < height; y += step)
        for (int32_t x = 0; x < width; x += step) {
            const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
            if ((p >> 24) < 128) continue;
            for (int c = 0; c < 3; ++c) channel[c].push_back((p >> (8 * c)) & 255);
        }
    if (channel[0].empty()) return fallback;
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        auto mid = channel[c].begin() + channel[c].size() / 2;
        // The median of each channel, so a few ornaments do not shift the result; the mix may be a
        // colour that no single pixel has.
        std::nth_element(channel[c].begin(), mid, channel[c].end());
        out |= *mid << (8 * c);
    }
    return out;
}

}  // namespace chat_ink
