// WBMP, read by our own code.
#include "platform/images_decoders.h"

#include <string>

namespace plat {
namespace image_detail {
namespace {

bool ReadMultiByte(const uint8_t* data, size_t size, size_t& pos, uint32_t& value) {
    value = 0;
    for (int i = 0; i < 5; ++i) {
        if (pos >= size) return false;
        const uint8_t b = data[pos++];
        value = (value << 7) | (b & 0x7F);
        if (!(b & 0x80)) return true;
    }
    return false;
}

}  // namespace

ImageStatus DecodeWbmp(const uint8_t* data, size_t size, DecodedImage& out, std::string& error) {
    size_t pos = 0;
    uint32_t type = 0, w = 0, h = 0;
    if (!ReadMultiByte(data, size, pos, type) || type != 0 || pos >= size || data[pos++] != 0 ||
        !ReadMultiByte(data, size, pos, w) || !ReadMultiByte(data, size, pos, h))
        return Fail(out, error, "not a WBMP file");
    if (!SizeAcceptable(w, h)) return Fail(out, error, "wbmp: bad size");
    const size_t stride = (w + 7) / 8;
    if (stride * h > size - pos) return Fail(out, error, "wbmp: pixels truncated");
    StartIndexed(out, w, h, 2);
    out.palette = {0, 0, 0, 255, 255, 255};
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            out.pixels[static_cast<size_t>(y) * w + x] = (data[pos + y * stride + x / 8] >> (7 - x % 8)) & 1;
    return ImageStatus::Ok;
}

}  // namespace image_detail

}  // namespace plat
