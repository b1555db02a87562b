// TGA, read by our own code.
#include "platform/images_decoders.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/bytes.h"

namespace plat {
namespace image_detail {

ImageStatus DecodeTga(const uint8_t* data, size_t size, DecodedImage& out, std::string& error) {
    if (size < 18) return Fail(out, error, "tga: header truncated");
    const uint8_t idLength = data[0], mapType = data[1], type = data[2];
    const uint32_t mapFirst = LoadLe16(data + 3), mapLength = LoadLe16(data + 5), mapBits = data[7];
    const uint32_t w = LoadLe16(data + 12), h = LoadLe16(data + 14), depth = data[16], descriptor = data[17];
    const bool rle = type >= 9;
    const uint32_t kind = rle ? type - 8 : type;
    if ((kind != 1 && kind != 2 && kind != 3) || mapType > 1 || !SizeAcceptable(w, h))
        return Fail(out, error, "tga: unsupported type or size");
    size_t pos = 18 + idLength;
    std::vector<uint8_t> map;  // red, green, blue per entry
    if (mapType == 1) {
        if (mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32)
            return Fail(out, error, "tga: bad colour map");
        const size_t entry = (mapBits + 7) / 8;
        if (pos > size || mapLength * entry > size - pos) return Fail(out, error, "tga: colour map truncated");
        for (uint32_t i = 0; i < mapLength; ++i) {
            const uint8_t* p = data + pos + i * entry;
            if (entry == 2) {
                const uint32_t v = LoadLe16(p);
                map.push_back(static_cast<uint8_t>(((v >> 10) & 31) * 255 / 31));
                map.push_back(static_cast<uint8_t>(((v >> 5) & 31) * 255 / 31));
                map.push_back(static_cast<uint8_t>((v & 31) * 255 / 31));
            } else {
                map.push_back(p[2]);
                map.push_back(p[1]);
                map.push_back(p[0]);
            }
        }
        pos += mapLength * entry;
    }
    uint32_t pixelBytes;
    if (kind == 1) {
        if (depth != 8 || mapType != 1 || mapFirst + mapLength > 256 || mapLength == 0)
            return Fail(out, error, "tga: unsupported colour-mapped picture");
        pixelBytes = 1;
    } else if (kind == 3) {
        if (depth != 8) return Fail(out, error, "tga: unsupported grey depth");
        pixelBytes = 1;
    } else {
        if (depth != 15 && depth != 16 && depth != 24 && depth != 32) return Fail(out, error, "tga: unsupported depth");
        pixelBytes = (depth + 7) / 8;
    }
    // The stored pixels must be there before room is made for the picture: raw, every pixel;
    // run-length, a packet of a count byte and a pixel for every 128 pixels.
    const size_t count = static_cast<size_t>(w) * h;
    const size_t left = pos <= size ? size - pos : 0;
    const uint64_t need = rle ? (count + 127) / 128 * (1 + pixelBytes) : static_cast<uint64_t>(count) * pixelBytes;
    if (need > left) return Fail(out, error, "tga: pixels truncated");
    if (kind == 1) {
        StartIndexed(out, w, h, mapFirst + mapLength);
        std::copy(map.begin(), map.end(), out.palette.begin() + mapFirst * 3);
    } else if (kind == 3) {
        StartIndexed(out, w, h, 256);
        GrayPalette(out, 256);
    } else {
        StartColour(out, w, h);
        out.hasAlpha = depth == 32 && (descriptor & 0x0F) != 0;
    }
    // Unpack the stored pixels in file order, then place them.
    std::vector<uint8_t> raw(count * pixelBytes);
    if (!rle) {
        if (pos > size || raw.size() > size - pos) return Fail(out, error, "tga: pixels truncated");
        std::memcpy(raw.data(), data + pos, raw.size());
    } else {
        size_t done = 0;
        while (done < count) {
            if (pos >= size) return Fail(out, error, "tga: run-length data truncated");
            const uint8_t head = data[pos++];
            const size_t n = std::min<size_t>((head & 0x7F) + 1u, count - done);
            if (head & 0x80) {
                if (pixelBytes > size - pos) return Fail(out, error, "tga: run-length data truncated");
                for (size_t i = 0; i < n; ++i) std::memcpy(&raw[(done + i) * pixelBytes], data + pos, pixelBytes);
                pos += pixelBytes;
            } else {
                if (n * pixelBytes > size - pos) return Fail(out, error, "tga: run-length data truncated");
                std::memcpy(&raw[done * pixelBytes], data + pos, n * pixelBytes);
                pos += n * pixelBytes;
            }
            done += n;
        }
    }
    const bool topDown = (descriptor & 0x20) != 0;
    for (uint32_t y = 0; y < h; ++y) {
        const size_t dstRow = static_cast<size_t>(topDown ? y : h - 1 - y) * w;
        for (uint32_t x = 0; x < w; ++x) {
            const uint8_t* s = &raw[(static_cast<size_t>(y) * w + x) * pixelBytes];
            if (pixelBytes == 1) {
                out.pixels[dstRow + x] = s[0];
                continue;
            }
            uint8_t* d = &out.pixels[(dstRow + x) * 4];
            if (pixelBytes == 2) {
                const uint32_t v = LoadLe16(s);
                d[0] = static_cast<uint8_t>((v & 31) * 255 / 31);
                d[1] = static_cast<uint8_t>(((v >> 5) & 31) * 255 / 31);
                d[2] = static_cast<uint8_t>(((v >> 10) & 31) * 255 / 31);
                d[3] = 255;
            } else {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
                d[3] = (pixelBytes == 4 && out.hasAlpha) ? s[3] : 255;
            }
        }
    }
    if (out.indexed) ClampIndices(out);
    return ImageStatus::Ok;
}

}  // namespace image_detail

}  // namespace plat
