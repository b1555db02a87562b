// PCX, read by our own code.
#include "platform/images_decoders.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/bytes.h"

namespace plat {
namespace image_detail {

ImageStatus DecodePcx(const uint8_t* data, size_t size, DecodedImage& out, std::string& error) {
    if (size < 128 || data[0] != 0x0A || data[2] > 1) return Fail(out, error, "not a PCX file");
    const uint32_t bpp = data[3], planes = data[65], lineBytes = LoadLe16(data + 66);
    const uint32_t xMin = LoadLe16(data + 4), yMin = LoadLe16(data + 6), xMax = LoadLe16(data + 8),
                   yMax = LoadLe16(data + 10);
    if (xMax < xMin || yMax < yMin) return Fail(out, error, "pcx: bad size");
    const uint32_t w = xMax - xMin + 1, h = yMax - yMin + 1;
    if (!SizeAcceptable(w, h)) return Fail(out, error, "pcx: bad size");
    const bool supported = (bpp == 8 && (planes == 1 || planes == 3 || planes == 4)) ||
                           (bpp == 1 && (planes == 1 || planes == 4)) || (bpp == 4 && planes == 1);
    if (!supported || lineBytes == 0 || static_cast<uint64_t>(lineBytes) * 8 < static_cast<uint64_t>(w) * bpp)
        return Fail(out, error, "pcx: unsupported layout");
    // The encoded stream runs over all scanlines; the 256-colour palette trails the file.
    size_t end = size;
    const bool trailingPalette = bpp == 8 && planes == 1 && size >= 128 + 769 && data[size - 769] == 0x0C;
    if (trailingPalette) end = size - 769;
    const size_t scan = static_cast<size_t>(lineBytes) * planes;
    // Padding beyond the picture's width must not make the scanlines much larger than the
    // picture: writers pad a line to an even count of bytes.
    const uint64_t needed = (static_cast<uint64_t>(w) * bpp + 7) / 8;
    if (lineBytes > 2 * needed + 16) return Fail(out, error, "pcx: scanlines too large");
    // The stored lines must be there before room is made for them: a run of two bytes gives at
    // most 63.
    const uint64_t stored = end > 128 ? end - 128 : 0;
    const uint64_t lineTotal = static_cast<uint64_t>(scan) * h;
    if (data[2] == 1 ? stored * 63 < lineTotal : stored < lineTotal) return Fail(out, error, "pcx: pixels truncated");
    std::vector<uint8_t> lines(scan * h, 0);
    size_t pos = 128, done = 0;
    if (data[2] == 1) {
        while (done < lines.size()) {
            if (pos >= end) return Fail(out, error, "pcx: pixels truncated");
            uint8_t b = data[pos++];
            size_t n = 1;
            if ((b & 0xC0) == 0xC0) {
                n = b & 0x3F;
                if (pos >= end) return Fail(out, error, "pcx: pixels truncated");
                b = data[pos++];
            }
            n = std::min(n, lines.size() - done);
            std::fill(lines.begin() + done, lines.begin() + done + n, b);
            done += n;
        }
    } else {
        if (lines.size() > end - pos) return Fail(out, error, "pcx: pixels truncated");
        std::memcpy(lines.data(), data + pos, lines.size());
    }
    if (bpp == 8 && planes >= 3) {
        StartColour(out, w, h);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const uint8_t* s = &lines[y * scan + x];
                uint8_t* d = &out.pixels[(static_cast<size_t>(y) * w + x) * 4];
                d[0] = s[2 * lineBytes];
                d[1] = s[lineBytes];
                d[2] = s[0];
                d[3] = 255;
            }
        return ImageStatus::Ok;
    }
    const uint32_t colours = bpp == 8 ? 256 : 1u << (bpp * planes);
    StartIndexed(out, w, h, colours);
    if (bpp == 8) {
        if (trailingPalette)
            std::memcpy(out.palette.data(), data + size - 768, 768);
        else
            GrayPalette(out, 256);
    } else {
        std::memcpy(out.palette.data(), data + 16, colours * 3);
    }
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t v = 0;
            if (bpp == 8) {
                v = lines[y * scan + x];
            } else if (bpp == 4) {
                const uint8_t b = lines[y * scan + x / 2];
                v = (x & 1) ? (b & 0x0F) : (b >> 4);
            } else {
                for (uint32_t p = 0; p < planes; ++p)
                    v |= ((lines[y * scan + p * lineBytes + x / 8] >> (7 - x % 8)) & 1u) << p;
            }
            out.pixels[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(v);
        }
    return ImageStatus::Ok;
}

}  // namespace image_detail

}  // namespace plat
