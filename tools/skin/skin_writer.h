// File images the skin is written in: Pps pictures, ".ovr" packs, WAV, PNG and BMP.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "tools/skin/canvas.h"

namespace skin {

using Bytes = std::vector<uint8_t>;

// The picture as a Pps file image (32-bit with alpha, every frame); empty on failure.
Bytes EncodePicture(const Picture& picture, uint32_t frameDelayMs);

// Builds a pack: entries are registered by the key text title + category of their extension.
class PackBuilder {
public:
    void Add(const std::string& title, const std::string& extension, Bytes bytes);
    Bytes Build() const;
    size_t Count() const { return m_items.size(); }

private:
    struct Item {
        std::string keyText;
        std::string extension;
        Bytes bytes;
    };
    std::vector<Item> m_items;
};

// 16-bit mono PCM WAV.
Bytes EncodeWav(const std::vector<int16_t>& samples, int rate);
// 8-bit RGBA PNG of the first frame.
Bytes EncodePng(const Picture& picture);
// 24-bit BMP of the first frame.
Bytes EncodeBmp(const Picture& picture);

// Writes the bytes to a file (a host path), replacing it; false on failure.
bool WriteFile(const std::string& path, const Bytes& bytes);

}  // namespace skin
