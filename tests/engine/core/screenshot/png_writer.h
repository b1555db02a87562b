// A small PNG writer for test artefacts and pictures made by tests (8-bit RGBA, no filtering).
#pragma once
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/window.h"

namespace testutil {

// 32-bit blue-green-red-alpha pixels (rows top-down, no gaps) as PNG bytes; empty on failure.
inline std::string EncodePng(const uint32_t* bgra, uint32_t width, uint32_t height) {
    std::string raw;
    raw.reserve(static_cast<size_t>(width * 4 + 1) * height);
    for (uint32_t y = 0; y < height; ++y) {
        raw.push_back(0);
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t p = bgra[static_cast<size_t>(y) * width + x];
            raw.push_back(static_cast<char>(p >> 16 & 0xFF));
            raw.push_back(static_cast<char>(p >> 8 & 0xFF));
            raw.push_back(static_cast<char>(p & 0xFF));
            raw.push_back(static_cast<char>(p >> 24 & 0xFF));
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), 6) != Z_OK)
        return {};
    packed.resize(packedSize);

    std::string out("\x89PNG\r\n\x1a\n", 8);
    auto put32 = [](std::string& s, uint32_t v) {
        for (int i = 3; i >= 0; --i) s.push_back(static_cast<char>(v >> (i * 8) & 0xFF));
    };
    auto chunk = [&](const char* type, const std::string& data) {
        put32(out, static_cast<uint32_t>(data.size()));
        std::string body(type, 4);
        body += data;
        out += body;
        put32(out, static_cast<uint32_t>(
                       crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
    };
    std::string ihdr;
    put32(ihdr, width);
    put32(ihdr, height);
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);
    chunk("IHDR", ihdr);
    chunk("IDAT", packed);
    chunk("IEND", "");
    return out;
}

// What the window shows, written as a PNG to path: 0, or the screenshot programs' exit code 6
// when the window gave no pixels, 7 when the file was not written.
inline int WriteWindowPng(plat::WindowId window, const char* path) {
    int32_t w = 0, h = 0;
    const std::vector<uint32_t> shot = plat::ReadWindowPixels(window, &w, &h);
    if (shot.empty()) return 6;
    const std::string png = EncodePng(shot.data(), static_cast<uint32_t>(w), static_cast<uint32_t>(h));
    FILE* f = std::fopen(path, "wb");
    if (!f) return 7;
    const bool written = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    return std::fclose(f) == 0 && written ? 0 : 7;
}

}  // namespace testutil
