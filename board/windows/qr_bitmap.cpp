/*
 * Turns a text into a QR module grid with libqrencode, then paints that grid into a complete BMP
 * file held in memory. Encode fills a Symbol and MakeBitmap takes it. A failed encoding is carried
 * through as width 0 and comes out as an empty vector, so callers can chain the two and test the
 * end result once.
 */
#include "board/windows/qr_bitmap.h"

#include <qrencode.h>

#include <algorithm>

#include "platform/bytes.h"

namespace qr_bitmap {

Symbol Encode(const char* text) {
    Symbol s;
    if (!text) return s;
    QRcode* code = QRcode_encodeString(text, 0, QR_ECLEVEL_L, QR_MODE_8, 1);
    if (!code) return s;
    if (code->width > 0 && code->data) {
        s.width = code->width;
        const size_t n = static_cast<size_t>(code->width) * static_cast<size_t>(code->width);
        s.modules.resize(n);
        // libqrencode keeps the module's colour in bit 0 and layout flags in the higher bits, so
        // the mask is needed to get plain 0 or 1.
        for (size_t i = 0; i < n; ++i) s.modules[i] = code->data[i] & 1;
    }
    QRcode_free(code);
    return s;
}

std::vector<uint8_t> MakeBitmap(const Symbol& symbol) {
    const int w = symbol.width;
    if (w <= 0 || symbol.modules.size() != static_cast<size_t>(w) * static_cast<size_t>(w)) return {};
    const uint32_t pixels = static_cast<uint32_t>(kModulePixels * w);
    // BMP rows take a multiple of 4 bytes: 21 modules give 168 pixels and 504 bytes.
    const uint32_t stride = (pixels * 3 + 3) & ~3u;
    const uint32_t imageBytes = stride * pixels;
    std::vector<uint8_t> file(kHeaderBytes + imageBytes, 0);
    uint8_t* h = file.data();
    h[0] = 'B';
    h[1] = 'M';
    plat::StoreLe32(h + 2, static_cast<uint32_t>(file.size()));
    plat::StoreLe32(h + 10, kHeaderBytes);
    plat::StoreLe32(h + 14, 40);
    plat::StoreLe32(h + 18, pixels);
    plat::StoreLe32(h + 22, static_cast<uint32_t>(-static_cast<int32_t>(pixels)));
    h[26] = 1;   // planes
    h[28] = 24;  // bits per pixel
    uint8_t* px = h + kHeaderBytes;
    std::fill(px, px + imageBytes, 0xFF);
    for (int y = 0; y < w; ++y)
        for (int x = 0; x < w; ++x) {
            if (!symbol.modules[static_cast<size_t>(y) * w + x]) continue;
            for (int dy = 0; dy < kModulePixels; ++dy) {
                uint8_t* row = px + static_cast<size_t>(y * kModulePixels + dy) * stride;
                // x = 2 blackens bytes 48 to 71.
                std::fill(row + 3 * x * kModulePixels, row + 3 * (x + 1) * kModulePixels, 0);
            }
        }
    return file;
}

}  // namespace qr_bitmap
