// A text as a QR symbol in a 24-bit bitmap file image: 8 x 8 pixels per module, rows stored top
// first (negative height), no margin, dark modules black and the rest white.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qr_bitmap {

constexpr int kModulePixels = 8;
constexpr size_t kHeaderBytes = 54;

// The symbol's modules (1 dark, 0 light) row by row; width 0 when the text cannot be encoded
// (version chosen to fit, level L, 8-bit mode, case-sensitive).
struct Symbol {
    int width = 0;
    std::vector<uint8_t> modules;
};
Symbol Encode(const char* text);

// The bitmap file of a symbol; empty for a symbol of width 0.
std::vector<uint8_t> MakeBitmap(const Symbol& symbol);

}  // namespace qr_bitmap
