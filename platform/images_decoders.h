// The decoders behind DecodeImage, one file per format, and the pieces they share. Each decoder
// reads only inside [data, data + size), fills `out` whole or reports why it could not.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/images.h"

namespace plat::image_detail {

// Encoded bytes handed to a library's read callback.
struct MemorySource {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

// Within the side and total pixel limits of images.h.
bool SizeAcceptable(uint64_t width, uint64_t height, uint64_t frames = 1);
// Empties `out`, stores the reason and answers Corrupt.
ImageStatus Fail(DecodedImage& out, std::string& error, const char* why);
// Starts a one-frame colour (or indexed) picture of the given size, every pixel zero.
void StartColour(DecodedImage& out, uint32_t w, uint32_t h);
void StartIndexed(DecodedImage& out, uint32_t w, uint32_t h, uint32_t paletteCount);
void GrayPalette(DecodedImage& out, uint32_t count);
// Indices beyond the palette would be read past its end by whoever draws the picture.
void ClampIndices(DecodedImage& out);
// An indexed picture becomes blue-green-red-alpha; a colour one stays as it is.
void ExpandToColour(DecodedImage& img);

ImageStatus DecodePng(const uint8_t* data, size_t size, DecodedImage& out, std::string& error);
ImageStatus DecodeJpeg(const uint8_t* data, size_t size, DecodedImage& out, std::string& error);
ImageStatus DecodeGif(const uint8_t* data, size_t size, DecodedImage& out, std::string& error);
ImageStatus DecodeBmp(const uint8_t* data, size_t size, DecodedImage& out, std::string& error);
ImageStatus DecodeIco(const uint8_t* data, size_t size, DecodedImage& out, std::string& error);
ImageStatus DecodeTga(const uint8_t* data, size_t size, DecodedImage& out, std::string& error);
ImageStatus DecodePcx(const uint8_t* data, size_t size, DecodedImage& out, std::string& error);
ImageStatus DecodeWbmp(const uint8_t* data, size_t size, DecodedImage& out, std::string& error);

}  // namespace plat::image_detail
