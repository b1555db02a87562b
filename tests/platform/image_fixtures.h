// Picture files built in code for the decoder tests and the stored fuzz corpus: each says in its
// bytes exactly what it holds, so the tests own their fixtures.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/images.h"

namespace image_fixtures {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, uint32_t v);
void Put32(Bytes& b, uint32_t v);

// colourType PNG_COLOR_TYPE_PALETTE (rows of indices) or PNG_COLOR_TYPE_RGBA (rows of RGBA).
Bytes MakePng(uint32_t w, uint32_t h, int colourType, const Bytes& rows, const Bytes& palette = {},
              const Bytes& trns = {});

struct GifFrameSpec {
    int left, top, width, height;
    Bytes indices;
    int delay;        // hundredths
    int transparent;  // -1 none
    int disposal;
    Bytes localColours;  // empty: the global table
};
Bytes MakeGif(int w, int h, const Bytes& colours, const std::vector<GifFrameSpec>& frames);
extern const Bytes kGifColours;  // black, red, green, blue

Bytes MakeBmp(int32_t w, int32_t h, uint16_t bpp, const Bytes& palette /*BGRx*/, const std::vector<Bytes>& rowsTopDown);
Bytes MakeIco();     // 2x2 24-bit, the AND mask clears the top-left pixel
Bytes MakeTgaRle();  // 3x1 24-bit, run-length
Bytes MakePcx8();    // 3x2 8-bit
Bytes MakeWbmp();    // 10x2
Bytes TgaHeader(uint8_t type, uint16_t w, uint16_t h, uint8_t depth);
Bytes MakeJpeg(uint32_t w, uint32_t h, bool progressive);

// Headers that claim large pictures over a few bytes of data.
struct NamedInput {
    const char* name;
    plat::ImageFormat format;
    Bytes data;
};
std::vector<NamedInput> HostileHeaders();

}  // namespace image_fixtures
