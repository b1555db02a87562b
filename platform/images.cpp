/*
 * Turns encoded picture bytes into a DecodedImage: DecodeImage goes by the format the caller names
 * and does not look at the bytes to guess it. It empties the output, runs DecodeAs inside a try
 * block and empties the output again if the status is not Ok. Decoders report damage as a status
 * with a reason, while failed allocations arrive as exceptions and become Corrupt here. The
 * image_detail helpers start a picture, fill or check its palette indices and turn indexed pixels
 * into colour.
 */
#include "platform/images.h"

#include <new>
#include <stdexcept>

#include "platform/images_decoders.h"

namespace plat {
namespace image_detail {

bool SizeAcceptable(uint64_t width, uint64_t height, uint64_t frames) {
    // The sides are tested first so that the product below stays within 64 bits. 4096 x 4096 with
    // one frame is 16777216 pixels, exactly the limit, and passes; a second frame of that size
    // does not.
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height * frames <= kMaxImagePixels;
}

ImageStatus Fail(DecodedImage& out, std::string& error, const char* why) {
    out = DecodedImage{};
    error = why;
    return ImageStatus::Corrupt;
}

void StartColour(DecodedImage& out, uint32_t w, uint32_t h) {
    out = DecodedImage{};
    out.width = w;
    out.height = h;
    out.frameCount = 1;
    out.pixels.assign(static_cast<size_t>(w) * h * 4, 0);
}

void StartIndexed(DecodedImage& out, uint32_t w, uint32_t h, uint32_t paletteCount) {
    out = DecodedImage{};
    out.width = w;
    out.height = h;
    out.frameCount = 1;
    out.indexed = true;
    out.pixels.assign(static_cast<size_t>(w) * h, 0);
    out.palette.assign(static_cast<size_t>(paletteCount) * 3, 0);
}

void GrayPalette(DecodedImage& out, uint32_t count) {
    out.palette.resize(static_cast<size_t>(count) * 3);
    for (uint32_t i = 0; i < count; ++i) {
        // Spreads the entries evenly from black to white: 4 entries give 0, 85, 170, 255. A single
        // entry is black, which also avoids dividing by zero.
        const uint8_t v = static_cast<uint8_t>(count > 1 ? i * 255 / (count - 1) : 0);
        out.palette[i * 3] = out.palette[i * 3 + 1] = out.palette[i * 3 + 2] = v;
    }
}

void ClampIndices(DecodedImage& out) {
    const uint32_t count = out.PaletteCount();
    for (uint8_t& v : out.pixels)
        if (v >= count) v = 0;
}

void ExpandToColour(DecodedImage& img) {
    if (!img.indexed) return;
    // Needs its own buffer: the result is four times as long and the old indices are still being
    // read.
    std::vector<uint8_t> bgra(img.pixels.size() * 4);
    const uint32_t count = img.PaletteCount();
    for (size_t i = 0; i < img.pixels.size(); ++i) {
        const uint32_t k = img.pixels[i] < count ? img.pixels[i] : 0;
        uint8_t* d = &bgra[i * 4];
        d[0] = img.palette[k * 3 + 2];
        d[1] = img.palette[k * 3 + 1];
        d[2] = img.palette[k * 3];
        // Alpha stored per pixel wins over the transparent index. The index is compared as stored,
        // not after the range check that gives k.
        uint8_t a = 255;
        if (img.hasAlpha)
            a = img.alpha[i];
        else if (img.transparentIndex >= 0 && static_cast<int32_t>(img.pixels[i]) == img.transparentIndex)
            a = 0;
        d[3] = a;
    }
    // Must come before transparentIndex is reset below, or the transparency would go unreported.
    img.hasAlpha = img.hasAlpha || img.transparentIndex >= 0;
    img.pixels.swap(bgra);
    img.alpha.clear();
    img.palette.clear();
    img.indexed = false;
    img.transparentIndex = -1;
}

}  // namespace image_detail

namespace {

using namespace image_detail;

ImageStatus DecodeAs(const uint8_t* data, size_t size, ImageFormat format, DecodedImage& out, std::string& why) {
    // Stays Corrupt if the format is a value that no case handles.
    ImageStatus status = ImageStatus::Corrupt;
    {
        switch (format) {
        case ImageFormat::Png:
            status = DecodePng(data, size, out, why);
            break;
        case ImageFormat::Jpeg:
            status = DecodeJpeg(data, size, out, why);
            break;
        case ImageFormat::Gif:
            status = DecodeGif(data, size, out, why);
            break;
        case ImageFormat::Bmp:
            status = DecodeBmp(data, size, out, why);
            break;
        case ImageFormat::Ico:
            status = DecodeIco(data, size, out, why);
            break;
        case ImageFormat::Tga:
            status = DecodeTga(data, size, out, why);
            break;
        case ImageFormat::Pcx:
            status = DecodePcx(data, size, out, why);
            break;
        case ImageFormat::Wbmp:
            status = DecodeWbmp(data, size, out, why);
            break;
        case ImageFormat::Tiff:
        case ImageFormat::Mng:
        case ImageFormat::Wmf:
            status = ImageStatus::Unsupported;
            why = "format not supported";
            break;
        }
    }
    return status;
}

}  // namespace

ImageStatus DecodeImage(const uint8_t* data, size_t size, ImageFormat format, DecodedImage& out, std::string* error) {
    std::string why;
    out = DecodedImage{};
    ImageStatus status = ImageStatus::Corrupt;
    if (!data || size == 0) {
        why = "no data";
    } else {
        try {
            status = DecodeAs(data, size, format, out, why);
        } catch (const std::bad_alloc&) {
            status = ImageStatus::Corrupt;
            why = "out of memory for the picture";
        } catch (const std::length_error&) {
            status = ImageStatus::Corrupt;
            why = "picture too large";
        }
    }
    // An exception can leave a half-filled picture behind, so the output is cleared here for every
    // kind of failure. On success the caller's error text is left untouched.
    if (status != ImageStatus::Ok) {
        out = DecodedImage{};
        if (error) *error = why;
    }
    return status;
}

}  // namespace plat
