#include "platform/images.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include <new>
#include <stdexcept>

#include <gif_lib.h>
#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

namespace plat {
namespace {

// ---- helpers -------------------------------------------------------------------------------

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

bool SizeAcceptable(uint64_t width, uint64_t height, uint64_t frames = 1) {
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
        const uint8_t v = static_cast<uint8_t>(count > 1 ? i * 255 / (count - 1) : 0);
        out.palette[i * 3] = out.palette[i * 3 + 1] = out.palette[i * 3 + 2] = v;
    }
}

// Indices beyond the palette would be read past its end by whoever draws the picture.
void ClampIndices(DecodedImage& out) {
    const uint32_t count = out.PaletteCount();
    for (uint8_t& v : out.pixels)
        if (v >= count)
            v = 0;
}

void ExpandToColour(DecodedImage& img) {
    if (!img.indexed)
        return;
    std::vector<uint8_t> bgra(img.pixels.size() * 4);
    const uint32_t count = img.PaletteCount();
    for (size_t i = 0; i < img.pixels.size(); ++i) {
        const uint32_t k = img.pixels[i] < count ? img.pixels[i] : 0;
        uint8_t* d = &bgra[i * 4];
        d[0] = img.palette[k * 3 + 2];
        d[1] = img.palette[k * 3 + 1];
        d[2] = img.palette[k * 3];
        uint8_t a = 255;
        if (img.hasAlpha)
            a = img.alpha[i];
        else if (img.transparentIndex >= 0 && static_cast<int32_t>(img.pixels[i]) == img.transparentIndex)
            a = 0;
        d[3] = a;
    }
    img.hasAlpha = img.hasAlpha || img.transparentIndex >= 0;
    img.pixels.swap(bgra);
    img.alpha.clear();
    img.palette.clear();
    img.indexed = false;
    img.transparentIndex = -1;
}

// ---- PNG (libpng) --------------------------------------------------------------------------

struct MemorySource {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

void PngRead(png_structp png, png_bytep out, size_t n) {
    auto* src = static_cast<MemorySource*>(png_get_io_ptr(png));
    if (n > src->size - src->pos)
        png_error(png, "truncated");
    std::memcpy(out, src->data + src->pos, n);
    src->pos += n;
}

void PngError(png_structp png, png_const_charp message) {
    if (auto* text = static_cast<std::string*>(png_get_error_ptr(png)))
        *text = message ? message : "png error";
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// Bytes of image data in the PNG's IDAT chunks (walked without reading them), 0 when the chunk
// list is cut short before the first IDAT.
uint64_t PngImageDataBytes(const uint8_t* data, size_t size) {
    uint64_t total = 0;
    size_t pos = 8;
    while (size - pos >= 12) {
        const uint32_t length = static_cast<uint32_t>(data[pos]) << 24 | data[pos + 1] << 16 |
                                data[pos + 2] << 8 | data[pos + 3];
        if (std::memcmp(data + pos + 4, "IDAT", 4) == 0)
            total += length;
        else if (std::memcmp(data + pos + 4, "IEND", 4) == 0)
            break;
        if (length > size - pos - 12)
            break;
        pos += 12 + static_cast<size_t>(length);
    }
    return total;
}

// Deflate expands a byte into at most 1032.
constexpr uint64_t kDeflateMaxRatio = 1032;

ImageStatus DecodePng(const uint8_t* data, size_t size, DecodedImage& out, std::string& error) {
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0)
        return Fail(out, error, "not a PNG file");
    const uint64_t imageData = PngImageDataBytes(data, size);
    MemorySource src{data, size, 0};
    // Objects with destructors live above the jump target: a jump back skips nothing they own.
    std::string pngError;
    std::vector<png_bytep> rows;
    std::vector<uint8_t> alphaOf(256, 255);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &pngError, PngError, PngWarning);
    if (!png)
        return Fail(out, error, "png: out of memory");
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
    if (!SizeAcceptable(w, h))
        png_error(png, "picture too large");
    {
        // The compressed rows must be able to hold the picture before room is made for it.
        const uint64_t bits = static_cast<uint64_t>(png_get_channels(png, info)) * depth;
        if (imageData * kDeflateMaxRatio < static_cast<uint64_t>(w) * h * bits / 8)
            png_error(png, "image data too short for the picture's size");
    }

    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_colorp plte = nullptr;
        int count = 0;
        if (!png_get_PLTE(png, info, &plte, &count) || count < 1 || count > 256)
            png_error(png, "palette missing");
        StartIndexed(out, w, h, static_cast<uint32_t>(count));
        for (int i = 0; i < count; ++i) {
            out.palette[i * 3] = plte[i].red;
            out.palette[i * 3 + 1] = plte[i].green;
            out.palette[i * 3 + 2] = plte[i].blue;
        }
        png_bytep trans = nullptr;
        int transCount = 0;
        if (png_get_tRNS(png, info, &trans, &transCount, nullptr) && trans) {
            for (int i = 0; i < transCount && i < 256; ++i)
                alphaOf[i] = trans[i];
        }
        int zeros = 0, partial = 0, firstZero = -1;
        for (int i = 0; i < count; ++i) {
            if (alphaOf[i] == 0) {
                ++zeros;
                if (firstZero < 0)
                    firstZero = i;
            } else if (alphaOf[i] != 255) {
                ++partial;
            }
        }
        if (depth < 8)
            png_set_packing(png);
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
        if (png_get_rowbytes(png, info) != w)
            png_error(png, "unexpected row size");
        rows.resize(h);
        for (uint32_t y = 0; y < h; ++y)
            rows[y] = out.pixels.data() + static_cast<size_t>(y) * w;
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);   // a file cut after its rows is still refused
        png_destroy_read_struct(&png, &info, nullptr);
        ClampIndices(out);
        if (partial == 0 && zeros == 1) {
            out.transparentIndex = firstZero;
        } else if (partial > 0 || zeros > 1) {
            out.hasAlpha = true;
            out.alpha.resize(out.pixels.size());
            for (size_t i = 0; i < out.pixels.size(); ++i)
                out.alpha[i] = alphaOf[out.pixels[i]];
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
    if (depth == 16)
        png_set_strip_16(png);
    png_set_expand(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    png_set_bgr(png);
    if (!out.hasAlpha)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * 4)
        png_error(png, "unexpected row size");
    rows.resize(h);
    for (uint32_t y = 0; y < h; ++y)
        rows[y] = out.pixels.data() + static_cast<size_t>(y) * w * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return ImageStatus::Ok;
}

// ---- JPEG (libjpeg-turbo) ------------------------------------------------------------------

struct JpegError {
    jpeg_error_mgr manager;
    jmp_buf jump;
    char text[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr info) {
    auto* e = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, e->text);
    longjmp(e->jump, 1);
}

void JpegSilent(j_common_ptr) {}

// libjpeg only warns about damaged or missing data and pads the picture; such a picture is
// refused rather than shown half decoded.
void JpegWarningIsError(j_common_ptr info, int level) {
    if (level >= 0)
        return;   // trace messages
    switch (info->err->msg_code) {
    case JWRN_ADOBE_XFORM:
    case JWRN_JFIF_MAJOR:
    case JWRN_BOGUS_ICC:
        return;   // about metadata only: the pixels are whole
    default:
        JpegErrorExit(info);
    }
}

// libjpeg may use this much beside the output picture (a progressive picture keeps all its
// coefficients: up to twice the output's bytes).
size_t JpegWorkingBudget(size_t outputBytes) { return 2 * outputBytes + (8u << 20); }

ImageStatus DecodeJpeg(const uint8_t* data, size_t size, DecodedImage& out, std::string& error) {
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return Fail(out, error, "not a JPEG file");
    jpeg_decompress_struct info;
    JpegError err;
    info.err = jpeg_std_error(&err.manager);
    err.manager.error_exit = JpegErrorExit;
    err.manager.output_message = JpegSilent;
    err.manager.emit_message = JpegWarningIsError;
    err.text[0] = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        return Fail(out, error, err.text[0] ? err.text : "jpeg: damaged");
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    const uint32_t w = info.image_width, h = info.image_height;
    if (!SizeAcceptable(w, h)) {
        jpeg_destroy_decompress(&info);
        return Fail(out, error, "jpeg: picture too large");
    }
    // Huffman coding spends at least one bit on each block of the first scan, and a scan has
    // at least one block per MCU: a file too short for that cannot hold the picture.
    if (!info.arith_code && info.max_h_samp_factor > 0 && info.max_v_samp_factor > 0) {
        const uint64_t mcuW = 8ull * static_cast<unsigned>(info.max_h_samp_factor);
        const uint64_t mcuH = 8ull * static_cast<unsigned>(info.max_v_samp_factor);
        const uint64_t mcus = (w + mcuW - 1) / mcuW * ((h + mcuH - 1) / mcuH);
        if (static_cast<uint64_t>(size) * 8 < mcus) {
            jpeg_destroy_decompress(&info);
            return Fail(out, error, "jpeg: data too short for the picture's size");
        }
    }
    const bool gray = info.jpeg_color_space == JCS_GRAYSCALE;
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = gray ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    // No backing store: libjpeg fails rather than go beyond the budget.
    info.mem->max_memory_to_use = static_cast<long>(JpegWorkingBudget(static_cast<size_t>(w) * h * (gray ? 1 : 4)));
    jpeg_start_decompress(&info);
    const int components = gray ? 1 : 4;
    if (info.output_width != w || info.output_height != h || info.output_components != components) {
        jpeg_destroy_decompress(&info);
        return Fail(out, error, "jpeg: unexpected output");
    }
    if (gray) {
        StartIndexed(out, w, h, 256);
        GrayPalette(out, 256);
    } else {
        StartColour(out, w, h);
    }
    const size_t stride = static_cast<size_t>(w) * components;
    while (info.output_scanline < h) {
        JSAMPROW row = out.pixels.data() + info.output_scanline * stride;
        if (jpeg_read_scanlines(&info, &row, 1) != 1) {
            jpeg_destroy_decompress(&info);
            return Fail(out, error, "jpeg: rows missing");
        }
    }
    const bool inverted = info.saw_Adobe_marker;
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    if (cmyk) {
        for (size_t i = 0; i < out.pixels.size(); i += 4) {
            uint32_t c = out.pixels[i], m = out.pixels[i + 1], y = out.pixels[i + 2], k = out.pixels[i + 3];
            if (!inverted) {
                c = 255 - c; m = 255 - m; y = 255 - y; k = 255 - k;
            }
            out.pixels[i] = static_cast<uint8_t>(y * k / 255);
            out.pixels[i + 1] = static_cast<uint8_t>(m * k / 255);
            out.pixels[i + 2] = static_cast<uint8_t>(c * k / 255);
            out.pixels[i + 3] = 255;
        }
    }
    return ImageStatus::Ok;
}

// ---- GIF (giflib) --------------------------------------------------------------------------

int GifRead(GifFileType* gif, GifByteType* buffer, int n) {
    auto* src = static_cast<MemorySource*>(gif->UserData);
    if (n <= 0)
        return 0;
    const size_t k = std::min(static_cast<size_t>(n), src->size - src->pos);
    std::memcpy(buffer, src->data + src->pos, k);
    src->pos += k;
    return static_cast<int>(k);
}

struct GifFrame {
    uint32_t left = 0, top = 0, width = 0, height = 0;
    std::vector<uint8_t> indices;
    // red, green, blue; shared with the frame before or the first frame when they are the same,
    // so many small frames do not each keep a copy of one table.
    std::shared_ptr<const std::vector<uint8_t>> colours;
    int transparent = -1;
    int disposal = 0;
    uint32_t delay = 0;             // hundredths of a second
};

// The most pixels LZW data of `bytes` bytes can give: after a clear, the n-th code gives at
// most n pixels and codes widen from 3 to 12 bits; once the table is full each 12-bit code
// gives at most 4096.
uint64_t MaxLzwPixels(uint64_t bytes) {
    uint64_t bits = bytes * 8, pixels = 0, length = 1;
    uint32_t width = 3, entries = 6;   // the smallest code size, 2, starts the table at 4 + 2
    while (bits >= width) {
        if (entries >= 4096)
            return pixels + bits / 12 * length;
        bits -= width;
        pixels += length;
        ++length;
        if (++entries == (1u << width) && width < 12)
            ++width;
    }
    return pixels;
}

// Reads every frame up to the trailer. A stream cut short or damaged anywhere is refused: a
// picture is never shown with frames missing.
bool ReadGifFrames(GifFileType* gif, const MemorySource& src, std::vector<GifFrame>& frames,
                   std::string& error) {
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    uint64_t pixels = 0;
    auto damaged = [&error](const char* why) {
        error = why;
        return false;
    };
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR)
            return damaged("gif: data cut short or damaged");
        if (type == TERMINATE_RECORD_TYPE)
            return !frames.empty() || damaged("gif: no frame");
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR)
                return damaged("gif: damaged extension");
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] == 4)
                DGifExtensionToGCB(ext[0], ext + 1, &control);
            while (ext) {
                if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR)
                    return damaged("gif: damaged extension");
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            return damaged("gif: unknown record");
        if (DGifGetImageDesc(gif) == GIF_ERROR)
            return damaged("gif: damaged frame header");
        const GifImageDesc& desc = gif->Image;
        GifFrame frame;
        if (desc.Left < 0 || desc.Top < 0 || desc.Width <= 0 || desc.Height <= 0 ||
            !SizeAcceptable(desc.Width, desc.Height))
            return damaged("gif: bad frame size");
        frame.left = desc.Left;
        frame.top = desc.Top;
        frame.width = desc.Width;
        frame.height = desc.Height;
        const uint64_t framePixels = static_cast<uint64_t>(frame.width) * frame.height;
        pixels += framePixels;
        if (pixels > kMaxImagePixels || frames.size() >= 65535)
            return damaged("gif: too many frames");
        if (framePixels > MaxLzwPixels(src.size - src.pos))
            return damaged("gif: data too short for the frame's size");
        const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        if (!map || map->ColorCount < 1 || map->ColorCount > 256 || !map->Colors)
            return damaged("gif: no colour table");
        std::vector<uint8_t> colours;
        colours.reserve(static_cast<size_t>(map->ColorCount) * 3);
        for (int i = 0; i < map->ColorCount; ++i) {
            colours.push_back(map->Colors[i].Red);
            colours.push_back(map->Colors[i].Green);
            colours.push_back(map->Colors[i].Blue);
        }
        if (!frames.empty() && *frames.back().colours == colours)
            frame.colours = frames.back().colours;
        else if (!frames.empty() && *frames.front().colours == colours)
            frame.colours = frames.front().colours;
        else
            frame.colours = std::make_shared<const std::vector<uint8_t>>(std::move(colours));
        frame.indices.assign(static_cast<size_t>(frame.width) * frame.height, 0);
        bool ok = true;
        if (desc.Interlace) {
            static const uint32_t start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4 && ok; ++pass)
                for (uint32_t y = start[pass]; y < frame.height && ok; y += step[pass])
                    ok = DGifGetLine(gif, &frame.indices[y * frame.width], frame.width) != GIF_ERROR;
        } else {
            for (uint32_t y = 0; y < frame.height && ok; ++y)
                ok = DGifGetLine(gif, &frame.indices[y * frame.width], frame.width) != GIF_ERROR;
        }
        if (!ok)
            return damaged("gif: frame data cut short or damaged");
        frame.transparent = control.TransparentColor;
        frame.disposal = control.DisposalMode;
        frame.delay = static_cast<uint32_t>(std::max(control.DelayTime, 0));
        frames.push_back(std::move(frame));
        control = GraphicsControlBlock{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    }
}

ImageStatus DecodeGif(const uint8_t* data, size_t size, DecodedImage& out, std::string& error) {
    if (size < 6 || std::memcmp(data, "GIF", 3) != 0)
        return Fail(out, error, "not a GIF file");
    MemorySource src{data, size, 0};
    int code = 0;
    GifFileType* gif = DGifOpen(&src, GifRead, &code);
    if (!gif)
        return Fail(out, error, "gif: damaged header");
    std::vector<GifFrame> frames;
    std::string why;
    const bool read = ReadGifFrames(gif, src, frames, why);
    const uint32_t screenW = gif->SWidth > 0 ? gif->SWidth : 0;
    const uint32_t screenH = gif->SHeight > 0 ? gif->SHeight : 0;
    const int background = gif->SBackGroundColor;
    DGifCloseFile(gif, &code);
    if (!read || frames.empty())
        return Fail(out, error, why.empty() ? "gif: no frame" : why.c_str());

    // The canvas is the logical screen, grown to hold frames that reach past it.
    uint32_t w = screenW, h = screenH;
    for (const GifFrame& f : frames) {
        w = std::max<uint32_t>(w, f.left + f.width);
        h = std::max<uint32_t>(h, f.top + f.height);
    }
    const uint32_t n = static_cast<uint32_t>(frames.size());
    if (!SizeAcceptable(w, h, n))
        return Fail(out, error, "gif: picture too large");

    // One palette serves all frames only when every frame uses the same colours and the same
    // transparent index; otherwise the frames are composed in colour.
    bool indexed = true;
    int transparent = -1;
    for (const GifFrame& f : frames) {
        if (*f.colours != *frames[0].colours)
            indexed = false;
        if (f.transparent >= 0) {
            if (transparent >= 0 && transparent != f.transparent)
                indexed = false;
            transparent = f.transparent;
        }
    }
    const uint32_t colourCount = static_cast<uint32_t>(frames[0].colours->size() / 3);
    if (indexed && transparent >= static_cast<int>(colourCount))
        indexed = false;

    out = DecodedImage{};
    out.width = w;
    out.height = h;
    out.frameCount = n;
    out.indexed = indexed;
    const size_t bpp = indexed ? 1 : 4;
    const size_t frameBytes = static_cast<size_t>(w) * h * bpp;
    out.pixels.assign(frameBytes * n, 0);
    // Each frame is composed in its own place in the output, starting from the one before it:
    // no canvas beside the output, and DISPOSE_PREVIOUS keeps only the rectangle it covers.
    uint8_t fillIndex = 0;
    if (indexed) {
        out.palette = *frames[0].colours;
        out.transparentIndex = transparent;
        fillIndex = static_cast<uint8_t>(transparent >= 0 ? transparent
                                         : (background >= 0 && background < static_cast<int>(colourCount)) ? background : 0);
        std::fill(out.pixels.begin(), out.pixels.begin() + frameBytes, fillIndex);
    } else {
        out.hasAlpha = true;   // uncovered and transparent pixels stay clear
    }
    auto rowOf = [&](uint8_t* canvas, const GifFrame& f, uint32_t y) {
        return canvas + (static_cast<size_t>(f.top + y) * w + f.left) * bpp;
    };
    std::vector<uint8_t> saved;   // the rectangle under a DISPOSE_PREVIOUS frame
    for (uint32_t i = 0; i < n; ++i) {
        const GifFrame& f = frames[i];
        uint8_t* canvas = &out.pixels[frameBytes * i];
        const size_t rectRow = static_cast<size_t>(f.width) * bpp;
        if (i > 0) {
            std::memcpy(canvas, canvas - frameBytes, frameBytes);
            const GifFrame& prev = frames[i - 1];
            const size_t prevRow = static_cast<size_t>(prev.width) * bpp;
            for (uint32_t y = 0; y < prev.height; ++y) {
                uint8_t* row = rowOf(canvas, prev, y);
                if (prev.disposal == DISPOSE_BACKGROUND)
                    std::fill(row, row + prevRow, indexed ? fillIndex : 0);
                else if (prev.disposal == DISPOSE_PREVIOUS)
                    std::memcpy(row, &saved[y * prevRow], prevRow);
            }
        }
        if (f.disposal == DISPOSE_PREVIOUS) {
            saved.resize(rectRow * f.height);
            for (uint32_t y = 0; y < f.height; ++y)
                std::memcpy(&saved[y * rectRow], rowOf(canvas, f, y), rectRow);
        }
        const std::vector<uint8_t>& colours = *f.colours;
        const uint32_t count = static_cast<uint32_t>(colours.size() / 3);
        for (uint32_t y = 0; y < f.height; ++y) {
            uint8_t* row = rowOf(canvas, f, y);
            for (uint32_t x = 0; x < f.width; ++x) {
                uint32_t k = f.indices[static_cast<size_t>(y) * f.width + x];
                if (static_cast<int>(k) == f.transparent)
                    continue;
                if (k >= count)
                    k = 0;
                if (indexed) {
                    row[x] = static_cast<uint8_t>(k);
                } else {
                    uint8_t* d = row + static_cast<size_t>(x) * 4;
                    d[0] = colours[k * 3 + 2];
                    d[1] = colours[k * 3 + 1];
                    d[2] = colours[k * 3];
                    d[3] = 255;
                }
            }
        }
    }
    if (!indexed && transparent >= 0) {
        const GifFrame& f = frames[0];
        const std::vector<uint8_t>& colours = *f.colours;
        const int k = f.transparent >= 0 && f.transparent < static_cast<int>(colours.size() / 3) ? f.transparent : -1;
        if (k >= 0) {
            out.hasTransparentColor = true;
            out.transparentColor = colours[k * 3] | colours[k * 3 + 1] << 8 | colours[k * 3 + 2] << 16;
        }
    }
    if (n > 1) {
        for (const GifFrame& f : frames)
            out.delaysMs.push_back(f.delay ? f.delay * 10 : kGifDefaultDelayMs);
    }
    return ImageStatus::Ok;
}

// ---- BMP and ICO (own) ---------------------------------------------------------------------

// Decodes a device-independent bitmap: `dib` starts at its info header; `pixelOffset` is where
// its pixels start, counted from `dib` (0: right after the palette). For icons the stored
// height is twice the picture's and an AND mask follows the colours.
ImageStatus DecodeDib(const uint8_t* dib, size_t size, size_t pixelOffset, bool icon,
                      DecodedImage& out, std::string& error) {
    if (size < 12)
        return Fail(out, error, "bmp: header truncated");
    const uint32_t headerSize = Le32(dib);
    if (headerSize != 12 && (headerSize < 40 || headerSize > size))
        return Fail(out, error, "bmp: unknown header");
    int64_t width, height;
    uint32_t bpp, compression = 0, clrUsed = 0;
    if (headerSize == 12) {
        width = Le16(dib + 4);
        height = static_cast<int16_t>(Le16(dib + 6));
        bpp = Le16(dib + 10);
    } else {
        width = static_cast<int32_t>(Le32(dib + 4));
        height = static_cast<int32_t>(Le32(dib + 8));
        bpp = Le16(dib + 14);
        compression = Le32(dib + 16);
        clrUsed = Le32(dib + 32);
    }
    const bool topDown = height < 0;
    if (topDown)
        height = -height;
    if (icon)
        height /= 2;
    if (width <= 0 || height <= 0 || !SizeAcceptable(static_cast<uint64_t>(width), static_cast<uint64_t>(height)))
        return Fail(out, error, "bmp: bad size");
    const uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);

    // Colour masks: bit fields after a 40-byte header or inside a larger one.
    uint32_t masks[4] = {0, 0, 0, 0};
    size_t paletteStart = headerSize;
    if (compression == 3 || compression == 6) {
        const size_t maskCount = compression == 6 ? 4 : 3;
        if (headerSize == 40) {
            if (size < 40 + maskCount * 4)
                return Fail(out, error, "bmp: masks truncated");
            paletteStart += maskCount * 4;
        } else if (headerSize < 40 + maskCount * 4) {
            return Fail(out, error, "bmp: masks missing");
        }
        for (size_t i = 0; i < maskCount; ++i)
            masks[i] = Le32(dib + 40 + i * 4);
        if (headerSize >= 56)
            masks[3] = Le32(dib + 52);
    } else if (compression != 0 && !(compression == 1 && bpp == 8) && !(compression == 2 && bpp == 4)) {
        return Fail(out, error, "bmp: unsupported compression");
    } else if (bpp == 16) {
        masks[0] = 0x7C00; masks[1] = 0x03E0; masks[2] = 0x001F;
    }

    uint32_t paletteCount = 0;
    std::vector<uint8_t> palette;   // red, green, blue per entry
    if (bpp == 1 || bpp == 4 || bpp == 8) {
        paletteCount = clrUsed && clrUsed <= (1u << bpp) ? clrUsed : 1u << bpp;
        const size_t entry = headerSize == 12 ? 3 : 4;
        // Some writers store fewer entries than the bit depth allows before the pixels.
        const size_t limit = pixelOffset ? std::min(pixelOffset, size) : size;
        const size_t room = limit > paletteStart ? (limit - paletteStart) / entry : 0;
        if (room < paletteCount) {
            if (room == 0 || pixelOffset == 0)
                return Fail(out, error, "bmp: palette truncated");
            paletteCount = static_cast<uint32_t>(room);
        }
        palette.resize(static_cast<size_t>(paletteCount) * 3);
        for (uint32_t i = 0; i < paletteCount; ++i) {
            const uint8_t* p = dib + paletteStart + i * entry;
            palette[i * 3] = p[2];
            palette[i * 3 + 1] = p[1];
            palette[i * 3 + 2] = p[0];
        }
        if (pixelOffset == 0)
            pixelOffset = paletteStart + paletteCount * entry;
    } else if (bpp == 16 || bpp == 24 || bpp == 32) {
        if (pixelOffset == 0)
            pixelOffset = paletteStart;
    } else {
        return Fail(out, error, "bmp: unsupported bit depth");
    }
    if (pixelOffset > size)
        return Fail(out, error, "bmp: pixels outside the file");
    const uint8_t* bits = dib + pixelOffset;
    const size_t available = size - pixelOffset;
    const size_t stride = ((static_cast<size_t>(w) * bpp + 31) / 32) * 4;
    const bool runLength = compression == 1 || compression == 2;
    // The stored pixels must be there before room is made for the picture. A run of two bytes
    // gives at most 255 pixels.
    if (runLength ? static_cast<uint64_t>(available) * 128 < static_cast<uint64_t>(w) * h
                  : stride * h > available)
        return Fail(out, error, "bmp: pixels truncated");
    if (bpp <= 8) {
        StartIndexed(out, w, h, paletteCount);
        out.palette = std::move(palette);
    } else {
        StartColour(out, w, h);
    }
    auto rowOf = [&](uint32_t y) { return topDown ? y : h - 1 - y; };   // stored row -> picture row

    if (compression == 1 || compression == 2) {
        // Run-length: pixels not reached stay index 0.
        size_t pos = 0;
        uint32_t x = 0, y = 0;
        auto put = [&](uint8_t v) {
            if (x < w && y < h)
                out.pixels[static_cast<size_t>(rowOf(y)) * w + x] = v;
            ++x;
        };
        while (pos + 1 < available && y < h) {
            const uint8_t count = bits[pos], value = bits[pos + 1];
            pos += 2;
            if (count > 0) {
                for (uint32_t i = 0; i < count; ++i)
                    put(compression == 1 ? value : (i & 1) ? (value & 0x0F) : (value >> 4));
            } else if (value == 0) {
                x = 0; ++y;
            } else if (value == 1) {
                break;
            } else if (value == 2) {
                if (pos + 1 >= available)
                    break;
                x += bits[pos]; y += bits[pos + 1];
                pos += 2;
            } else {
                const size_t bytes = compression == 1 ? value : (value + 1u) / 2;
                if (bytes > available - pos)
                    return Fail(out, error, "bmp: run-length data truncated");
                for (uint32_t i = 0; i < value; ++i)
                    put(compression == 1 ? bits[pos + i] : (i & 1) ? (bits[pos + i / 2] & 0x0F) : (bits[pos + i / 2] >> 4));
                pos += (bytes + 1) & ~static_cast<size_t>(1);
            }
        }
        ClampIndices(out);
        return ImageStatus::Ok;
    }

    bool anyAlpha = false;
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* row = bits + stride * y;
        const size_t base = static_cast<size_t>(rowOf(y)) * w;
        for (uint32_t x = 0; x < w; ++x) {
            if (bpp <= 8) {
                const uint32_t bit = x * bpp;
                const uint8_t byte = row[bit / 8];
                out.pixels[base + x] = static_cast<uint8_t>((byte >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1));
                continue;
            }
            uint8_t* d = &out.pixels[(base + x) * 4];
            if (bpp == 24) {
                d[0] = row[x * 3]; d[1] = row[x * 3 + 1]; d[2] = row[x * 3 + 2]; d[3] = 255;
                continue;
            }
            const uint32_t v = bpp == 16 ? Le16(row + x * 2) : Le32(row + x * 4);
            if (bpp == 32 && compression == 0) {
                d[0] = row[x * 4]; d[1] = row[x * 4 + 1]; d[2] = row[x * 4 + 2]; d[3] = row[x * 4 + 3];
                anyAlpha = anyAlpha || d[3] != 0;
                continue;
            }
            auto channel = [v](uint32_t mask) -> int {
                if (!mask)
                    return -1;
                int shift = 0;
                while (!((mask >> shift) & 1))
                    ++shift;
                const uint32_t max = mask >> shift;
                return static_cast<int>(((v & mask) >> shift) * 255 / max);
            };
            const int r = channel(masks[0]), g = channel(masks[1]), b = channel(masks[2]), a = channel(masks[3]);
            d[0] = static_cast<uint8_t>(std::max(b, 0));
            d[1] = static_cast<uint8_t>(std::max(g, 0));
            d[2] = static_cast<uint8_t>(std::max(r, 0));
            d[3] = a < 0 ? 255 : static_cast<uint8_t>(a);
            if (a >= 0)
                out.hasAlpha = true;
        }
    }
    if (bpp <= 8)
        ClampIndices(out);
    if (bpp == 32 && compression == 0) {
        // A zero fourth byte everywhere is padding, not transparency.
        if (anyAlpha)
            out.hasAlpha = true;
        else
            for (size_t i = 3; i < out.pixels.size(); i += 4)
                out.pixels[i] = 255;
    }
    if (icon) {
        ExpandToColour(out);
        const bool ownAlpha = out.hasAlpha;
        out.hasAlpha = true;
        const size_t maskStride = ((static_cast<size_t>(w) + 31) / 32) * 4;
        const size_t maskAt = stride * h;
        if (!ownAlpha && maskAt + maskStride * h <= available) {
            for (uint32_t y = 0; y < h; ++y) {
                const uint8_t* row = bits + maskAt + maskStride * y;
                const size_t base = static_cast<size_t>(rowOf(y)) * w;
                for (uint32_t x = 0; x < w; ++x)
                    if ((row[x / 8] >> (7 - x % 8)) & 1)
                        out.pixels[(base + x) * 4 + 3] = 0;
            }
        }
    }
    return ImageStatus::Ok;
}

ImageStatus DecodeBmp(const uint8_t* data, size_t size, DecodedImage& out, std::string& error) {
    if (size < 26 || data[0] != 'B' || data[1] != 'M')
        return Fail(out, error, "not a BMP file");
    const uint32_t offBits = Le32(data + 10);
    if (offBits < 14 + 12 || offBits > size)
        return Fail(out, error, "bmp: pixel offset outside the file");
    return DecodeDib(data + 14, size - 14, offBits - 14, false, out, error);
}

ImageStatus DecodeIco(const uint8_t* data, size_t size, DecodedImage& out, std::string& error) {
    if (size < 6 + 16 || Le16(data) != 0 || (Le16(data + 2) != 1 && Le16(data + 2) != 2) || Le16(data + 4) == 0)
        return Fail(out, error, "not an ICO file");
    // The first image of the directory is the one shown.
    const uint32_t bytes = Le32(data + 6 + 8), offset = Le32(data + 6 + 12);
    if (offset > size || bytes > size - offset || bytes < 8)
        return Fail(out, error, "ico: image outside the file");
    const uint8_t* image = data + offset;
    ImageStatus status;
    if (std::memcmp(image, "\x89PNG", 4) == 0)
        status = DecodePng(image, bytes, out, error);
    else
        status = DecodeDib(image, bytes, 0, true, out, error);
    if (status == ImageStatus::Ok)
        ExpandToColour(out);
    return status;
}

// ---- TGA (own) -----------------------------------------------------------------------------

ImageStatus DecodeTga(const uint8_t* data, size_t size, DecodedImage& out, std::string& error) {
    if (size < 18)
        return Fail(out, error, "tga: header truncated");
    const uint8_t idLength = data[0], mapType = data[1], type = data[2];
    const uint32_t mapFirst = Le16(data + 3), mapLength = Le16(data + 5), mapBits = data[7];
    const uint32_t w = Le16(data + 12), h = Le16(data + 14), depth = data[16], descriptor = data[17];
    const bool rle = type >= 9;
    const uint32_t kind = rle ? type - 8 : type;
    if ((kind != 1 && kind != 2 && kind != 3) || mapType > 1 || !SizeAcceptable(w, h))
        return Fail(out, error, "tga: unsupported type or size");
    size_t pos = 18 + idLength;
    std::vector<uint8_t> map;   // red, green, blue per entry
    if (mapType == 1) {
        if (mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32)
            return Fail(out, error, "tga: bad colour map");
        const size_t entry = (mapBits + 7) / 8;
        if (pos > size || mapLength * entry > size - pos)
            return Fail(out, error, "tga: colour map truncated");
        for (uint32_t i = 0; i < mapLength; ++i) {
            const uint8_t* p = data + pos + i * entry;
            if (entry == 2) {
                const uint32_t v = Le16(p);
                map.push_back(static_cast<uint8_t>(((v >> 10) & 31) * 255 / 31));
                map.push_back(static_cast<uint8_t>(((v >> 5) & 31) * 255 / 31));
                map.push_back(static_cast<uint8_t>((v & 31) * 255 / 31));
            } else {
                map.push_back(p[2]); map.push_back(p[1]); map.push_back(p[0]);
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
        if (depth != 8)
            return Fail(out, error, "tga: unsupported grey depth");
        pixelBytes = 1;
    } else {
        if (depth != 15 && depth != 16 && depth != 24 && depth != 32)
            return Fail(out, error, "tga: unsupported depth");
        pixelBytes = (depth + 7) / 8;
    }
    // The stored pixels must be there before room is made for the picture: raw, every pixel;
    // run-length, a packet of a count byte and a pixel for every 128 pixels.
    const size_t count = static_cast<size_t>(w) * h;
    const size_t left = pos <= size ? size - pos : 0;
    const uint64_t need = rle ? (count + 127) / 128 * (1 + pixelBytes) : static_cast<uint64_t>(count) * pixelBytes;
    if (need > left)
        return Fail(out, error, "tga: pixels truncated");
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
        if (pos > size || raw.size() > size - pos)
            return Fail(out, error, "tga: pixels truncated");
        std::memcpy(raw.data(), data + pos, raw.size());
    } else {
        size_t done = 0;
        while (done < count) {
            if (pos >= size)
                return Fail(out, error, "tga: run-length data truncated");
            const uint8_t head = data[pos++];
            const size_t n = std::min<size_t>((head & 0x7F) + 1u, count - done);
            if (head & 0x80) {
                if (pixelBytes > size - pos)
                    return Fail(out, error, "tga: run-length data truncated");
                for (size_t i = 0; i < n; ++i)
                    std::memcpy(&raw[(done + i) * pixelBytes], data + pos, pixelBytes);
                pos += pixelBytes;
            } else {
                if (n * pixelBytes > size - pos)
                    return Fail(out, error, "tga: run-length data truncated");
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
                const uint32_t v = Le16(s);
                d[0] = static_cast<uint8_t>((v & 31) * 255 / 31);
                d[1] = static_cast<uint8_t>(((v >> 5) & 31) * 255 / 31);
                d[2] = static_cast<uint8_t>(((v >> 10) & 31) * 255 / 31);
                d[3] = 255;
            } else {
                d[0] = s[0]; d[1] = s[1]; d[2] = s[2];
                d[3] = (pixelBytes == 4 && out.hasAlpha) ? s[3] : 255;
            }
        }
    }
    if (out.indexed)
        ClampIndices(out);
    return ImageStatus::Ok;
}

// ---- PCX (own) -----------------------------------------------------------------------------

ImageStatus DecodePcx(const uint8_t* data, size_t size, DecodedImage& out, std::string& error) {
    if (size < 128 || data[0] != 0x0A || data[2] > 1)
        return Fail(out, error, "not a PCX file");
    const uint32_t bpp = data[3], planes = data[65], lineBytes = Le16(data + 66);
    const uint32_t xMin = Le16(data + 4), yMin = Le16(data + 6), xMax = Le16(data + 8), yMax = Le16(data + 10);
    if (xMax < xMin || yMax < yMin)
        return Fail(out, error, "pcx: bad size");
    const uint32_t w = xMax - xMin + 1, h = yMax - yMin + 1;
    if (!SizeAcceptable(w, h))
        return Fail(out, error, "pcx: bad size");
    const bool supported = (bpp == 8 && (planes == 1 || planes == 3 || planes == 4)) ||
                           (bpp == 1 && (planes == 1 || planes == 4)) || (bpp == 4 && planes == 1);
    if (!supported || lineBytes == 0 || static_cast<uint64_t>(lineBytes) * 8 < static_cast<uint64_t>(w) * bpp)
        return Fail(out, error, "pcx: unsupported layout");
    // The encoded stream runs over all scanlines; the 256-colour palette trails the file.
    size_t end = size;
    const bool trailingPalette = bpp == 8 && planes == 1 && size >= 128 + 769 && data[size - 769] == 0x0C;
    if (trailingPalette)
        end = size - 769;
    const size_t scan = static_cast<size_t>(lineBytes) * planes;
    // Padding beyond the picture's width must not make the scanlines much larger than the
    // picture: writers pad a line to an even count of bytes.
    const uint64_t needed = (static_cast<uint64_t>(w) * bpp + 7) / 8;
    if (lineBytes > 2 * needed + 16)
        return Fail(out, error, "pcx: scanlines too large");
    // The stored lines must be there before room is made for them: a run of two bytes gives at
    // most 63.
    const uint64_t stored = end > 128 ? end - 128 : 0;
    const uint64_t lineTotal = static_cast<uint64_t>(scan) * h;
    if (data[2] == 1 ? stored * 63 < lineTotal : stored < lineTotal)
        return Fail(out, error, "pcx: pixels truncated");
    std::vector<uint8_t> lines(scan * h, 0);
    size_t pos = 128, done = 0;
    if (data[2] == 1) {
        while (done < lines.size()) {
            if (pos >= end)
                return Fail(out, error, "pcx: pixels truncated");
            uint8_t b = data[pos++];
            size_t n = 1;
            if ((b & 0xC0) == 0xC0) {
                n = b & 0x3F;
                if (pos >= end)
                    return Fail(out, error, "pcx: pixels truncated");
                b = data[pos++];
            }
            n = std::min(n, lines.size() - done);
            std::fill(lines.begin() + done, lines.begin() + done + n, b);
            done += n;
        }
    } else {
        if (lines.size() > end - pos)
            return Fail(out, error, "pcx: pixels truncated");
        std::memcpy(lines.data(), data + pos, lines.size());
    }
    if (bpp == 8 && planes >= 3) {
        StartColour(out, w, h);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const uint8_t* s = &lines[y * scan + x];
                uint8_t* d = &out.pixels[(static_cast<size_t>(y) * w + x) * 4];
                d[0] = s[2 * lineBytes]; d[1] = s[lineBytes]; d[2] = s[0]; d[3] = 255;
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

// ---- WBMP (own) ----------------------------------------------------------------------------

bool ReadMultiByte(const uint8_t* data, size_t size, size_t& pos, uint32_t& value) {
    value = 0;
    for (int i = 0; i < 5; ++i) {
        if (pos >= size)
            return false;
        const uint8_t b = data[pos++];
        value = (value << 7) | (b & 0x7F);
        if (!(b & 0x80))
            return true;
    }
    return false;
}

ImageStatus DecodeWbmp(const uint8_t* data, size_t size, DecodedImage& out, std::string& error) {
    size_t pos = 0;
    uint32_t type = 0, w = 0, h = 0;
    if (!ReadMultiByte(data, size, pos, type) || type != 0 || pos >= size || data[pos++] != 0 ||
        !ReadMultiByte(data, size, pos, w) || !ReadMultiByte(data, size, pos, h))
        return Fail(out, error, "not a WBMP file");
    if (!SizeAcceptable(w, h))
        return Fail(out, error, "wbmp: bad size");
    const size_t stride = (w + 7) / 8;
    if (stride * h > size - pos)
        return Fail(out, error, "wbmp: pixels truncated");
    StartIndexed(out, w, h, 2);
    out.palette = {0, 0, 0, 255, 255, 255};
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            out.pixels[static_cast<size_t>(y) * w + x] = (data[pos + y * stride + x / 8] >> (7 - x % 8)) & 1;
    return ImageStatus::Ok;
}

ImageStatus DecodeAs(const uint8_t* data, size_t size, ImageFormat format, DecodedImage& out,
                     std::string& why);

} // namespace

ImageStatus DecodeImage(const uint8_t* data, size_t size, ImageFormat format, DecodedImage& out,
                        std::string* error) {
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
    if (status != ImageStatus::Ok) {
        out = DecodedImage{};
        if (error)
            *error = why;
    }
    return status;
}

namespace {

ImageStatus DecodeAs(const uint8_t* data, size_t size, ImageFormat format, DecodedImage& out,
                     std::string& why) {
    ImageStatus status = ImageStatus::Corrupt;
    {
        switch (format) {
        case ImageFormat::Png: status = DecodePng(data, size, out, why); break;
        case ImageFormat::Jpeg: status = DecodeJpeg(data, size, out, why); break;
        case ImageFormat::Gif: status = DecodeGif(data, size, out, why); break;
        case ImageFormat::Bmp: status = DecodeBmp(data, size, out, why); break;
        case ImageFormat::Ico: status = DecodeIco(data, size, out, why); break;
        case ImageFormat::Tga: status = DecodeTga(data, size, out, why); break;
        case ImageFormat::Pcx: status = DecodePcx(data, size, out, why); break;
        case ImageFormat::Wbmp: status = DecodeWbmp(data, size, out, why); break;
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

} // namespace

bool EncodeJpeg(const uint8_t* bgra, uint32_t width, uint32_t height, size_t stride, int quality,
                std::vector<uint8_t>& out) {
    out.clear();
    if (!bgra || width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide ||
        stride < static_cast<size_t>(width) * 4)
        return false;
    jpeg_compress_struct info;
    JpegError err;
    info.err = jpeg_std_error(&err.manager);
    err.manager.error_exit = JpegErrorExit;
    err.manager.output_message = JpegSilent;
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &length);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 4;
    info.in_color_space = JCS_EXT_BGRA;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, std::clamp(quality, 1, 100), TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < height) {
        JSAMPROW row = const_cast<uint8_t*>(bgra + info.next_scanline * stride);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    out.assign(buffer, buffer + length);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return true;
}

} // namespace plat
