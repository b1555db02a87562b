// PNG through libpng.
#include "platform/images_decoders.h"

#include <cstring>
#include <string>

#include <png.h>

namespace plat {
namespace image_detail {
namespace {

void PngRead(png_structp png, png_bytep out, size_t n) {
    auto* src = static_cast<MemorySource*>(png_get_io_ptr(png));
    if (n > src->size - src->pos) png_error(png, "truncated");
    std::memcpy(out, src->data + src->pos, n);
    src->pos += n;
}

void PngError(png_structp png, png_const_charp message) {
    if (auto* text = static_cast<std::string*>(png_get_error_ptr(png))) *text = message ? message : "png error";
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// Bytes of image data in the PNG's IDAT chunks (walked without reading them), 0 when the chunk
// list is cut short before the first IDAT.
// Not inlined: its locals must not live in the frame that setjmp saves.
[[gnu::noinline]] uint64_t PngImageDataBytes(const uint8_t* data, size_t size) {
    uint64_t total = 0;
    size_t pos = 8;
    while (size - pos >= 12) {
        const uint32_t length =
            static_cast<uint32_t>(data[pos]) << 24 | data[pos + 1] << 16 | data[pos + 2] << 8 | data[pos + 3];
        if (std::memcmp(data + pos + 4, "IDAT", 4) == 0)
            total += length;
        else if (std::memcmp(data + pos + 4, "IEND", 4) == 0)
            break;
        if (length > size - pos - 12) break;
        pos += 12 + static_cast<size_t>(length);
    }
    return total;
}

// Deflate expands a byte into at most 1032.
constexpr uint64_t kDeflateMaxRatio = 1032;

}  // namespace

ImageStatus DecodePng(const uint8_t* data, size_t size, DecodedImage& out, std::string& error) {
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0) return Fail(out, error, "not a PNG file");
    const uint64_t imageData = PngImageDataBytes(data, size);
    MemorySource src{data, size, 0};
    // Objects with destructors live above the jump target: a jump back skips nothing they own.
    std::string pngError;
    std::vector<png_bytep> rows;
    std::vector<uint8_t> alphaOf(256, 255);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &pngError, PngError, PngWarning);
    if (!png) return Fail(out, error, "png: out of memory");
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return Fail(out, error, "png: out of memory");
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Fail(out, error, pngError.empty() ? "png: damaged" : ("png: " + pngError).c_str());
    }
    png_set_read_fn(png, &src, PngRead);
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_read_info(png, info);

    const uint32_t w = png_get_image_width(png, info);
    const uint32_t h = png_get_image_height(png, info);
    const int colourType = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    if (!SizeAcceptable(w, h)) png_error(png, "picture too large");
    {
        // The compressed rows must be able to hold the picture before room is made for it.
        const uint64_t bits = static_cast<uint64_t>(png_get_channels(png, info)) * depth;
        if (imageData * kDeflateMaxRatio < static_cast<uint64_t>(w) * h * bits / 8)
            png_error(png, "image data too short for the picture's size");
    }

    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_colorp plte = nullptr;
        int count = 0;
        if (!png_get_PLTE(png, info, &plte, &count) || count < 1 || count > 256) png_error(png, "palette missing");
        StartIndexed(out, w, h, static_cast<uint32_t>(count));
        for (int i = 0; i < count; ++i) {
            out.palette[i * 3] = plte[i].red;
            out.palette[i * 3 + 1] = plte[i].green;
            out.palette[i * 3 + 2] = plte[i].blue;
        }
        png_bytep trans = nullptr;
        int transCount = 0;
        if (png_get_tRNS(png, info, &trans, &transCount, nullptr) && trans) {
            for (int i = 0; i < transCount && i < 256; ++i) alphaOf[i] = trans[i];
        }
        int zeros = 0, partial = 0, firstZero = -1;
        for (int i = 0; i < count; ++i) {
            if (alphaOf[i] == 0) {
                ++zeros;
                if (firstZero < 0) firstZero = i;
            } else if (alphaOf[i] != 255) {
                ++partial;
            }
        }
        if (depth < 8) png_set_packing(png);
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
        if (png_get_rowbytes(png, info) != w) png_error(png, "unexpected row size");
        rows.resize(h);
        for (uint32_t y = 0; y < h; ++y) rows[y] = out.pixels.data() + static_cast<size_t>(y) * w;
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);  // a file cut after its rows is still refused
        png_destroy_read_struct(&png, &info, nullptr);
        ClampIndices(out);
        if (partial == 0 && zeros == 1) {
            out.transparentIndex = firstZero;
        } else if (partial > 0 || zeros > 1) {
            out.hasAlpha = true;
            out.alpha.resize(out.pixels.size());
            for (size_t i = 0; i < out.pixels.size(); ++i) out.alpha[i] = alphaOf[out.pixels[i]];
        }
        return ImageStatus::Ok;
    }

    StartColour(out, w, h);
    png_color_16p key = nullptr;
    const bool hasTrns = png_get_tRNS(png, info, nullptr, nullptr, &key) && key;
    if (hasTrns) {
        const int shift = depth == 16 ? 8 : 0;
        const int maxValue = depth >= 8 ? 255 : (1 << depth) - 1;
        auto scale = [&](uint32_t v) { return static_cast<uint32_t>(((v >> shift) & 0xFF) * 255 / maxValue); };
        if (colourType == PNG_COLOR_TYPE_GRAY) {
            const uint32_t g = scale(key->gray);
            out.transparentColor = g | g << 8 | g << 16;
        } else {
            out.transparentColor = scale(key->red) | scale(key->green) << 8 | scale(key->blue) << 16;
        }
        out.hasTransparentColor = true;
    }
    out.hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || hasTrns;
    if (depth == 16) png_set_strip_16(png);
    png_set_expand(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_bgr(png);
    if (!out.hasAlpha) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * 4) png_error(png, "unexpected row size");
    rows.resize(h);
    for (uint32_t y = 0; y < h; ++y) rows[y] = out.pixels.data() + static_cast<size_t>(y) * w * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return ImageStatus::Ok;
}

}  // namespace image_detail

}  // namespace plat
