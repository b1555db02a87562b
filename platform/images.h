// Pictures decoded from memory (PNG, JPEG, GIF with all its frames, BMP, ICO, TGA, PCX, WBMP)
// and JPEG encoding. Every read of the input is bounds-checked; damaged, cut or unsupported data
// is reported, never half-decoded into a picture. A decoder checks that the data can hold the
// picture its header claims before it makes room for it, and a decode uses at most a small
// multiple of the decoded picture's memory; running out of memory answers Corrupt.
// Safe on any thread (no shared state).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

enum class ImageFormat { Bmp, Gif, Jpeg, Png, Ico, Tiff, Tga, Mng, Pcx, Wbmp, Wmf };

enum class ImageStatus {
    Ok,
    Unsupported,  // a format this layer does not decode (MNG, WMF, TIFF)
    Corrupt,      // not a valid picture of the format, or too large
};

// GIF frames whose stored delay is 0 are shown this long.
constexpr uint32_t kGifDefaultDelayMs = 40;
// Largest picture accepted: each side, and all frames' pixels together (64 MiB of 32-bit
// pixels, so that a whole decode stays well within 256 MiB).
constexpr uint32_t kMaxImageSide = 65535;
constexpr uint64_t kMaxImagePixels = 16ull << 20;

// A decoded picture. Frames lie one below the other, rows top to bottom without gaps.
// Indexed pictures: `pixels` holds one palette index a pixel; `alpha` (same layout) is filled
// only when the picture has partial transparency per index (hasAlpha). Colour pictures:
// `pixels` holds blue, green, red, alpha; alpha is 255 everywhere unless hasAlpha.
struct DecodedImage {
    uint32_t width = 0;  // of one frame (for GIF: the logical screen)
    uint32_t height = 0;
    uint32_t frameCount = 0;
    bool indexed = false;
    bool hasAlpha = false;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> alpha;        // indexed with hasAlpha only
    std::vector<uint8_t> palette;      // indexed: red, green, blue per entry (1..256 entries)
    int32_t transparentIndex = -1;     // indexed: the fully transparent index, -1 for none
    bool hasTransparentColor = false;  // colour pictures: a colour-key colour was given
    uint32_t transparentColor = 0;     // 0x00BBGGRR
    std::vector<uint32_t> delaysMs;    // one per frame for animations, else empty

    uint32_t PaletteCount() const { return static_cast<uint32_t>(palette.size() / 3); }
};

// Decodes a picture of the given format. On failure `out` is left empty and `error` (when
// given) says why in a short English text.
ImageStatus DecodeImage(const uint8_t* data, size_t size, ImageFormat format, DecodedImage& out,
                        std::string* error = nullptr);

// Encodes 32-bit blue-green-red-alpha pixels (rows top to bottom, `stride` bytes apart) as a
// baseline JPEG of the given quality (1..100); alpha is ignored. False when the size is 0 or
// the encoder fails.
bool EncodeJpeg(const uint8_t* bgra, uint32_t width, uint32_t height, size_t stride, int quality,
                std::vector<uint8_t>& out);

}  // namespace plat
