// JPEG through libjpeg-turbo: decoding, and encoding for screenshots.
#include "platform/images_decoders.h"

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <string>

#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>

namespace plat {
namespace image_detail {
namespace {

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
    if (level >= 0) return;  // trace messages
    switch (info->err->msg_code) {
    case JWRN_ADOBE_XFORM:
    case JWRN_JFIF_MAJOR:
    case JWRN_BOGUS_ICC:
        return;  // about metadata only: the pixels are whole
    default:
        JpegErrorExit(info);
    }
}

// libjpeg may use this much beside the output picture (a progressive picture keeps all its
// coefficients: up to twice the output's bytes).
size_t JpegWorkingBudget(size_t outputBytes) { return 2 * outputBytes + (8u << 20); }

}  // namespace

ImageStatus DecodeJpeg(const uint8_t* data, size_t size, DecodedImage& out, std::string& error) {
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return Fail(out, error, "not a JPEG file");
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
                c = 255 - c;
                m = 255 - m;
                y = 255 - y;
                k = 255 - k;
            }
            out.pixels[i] = static_cast<uint8_t>(y * k / 255);
            out.pixels[i + 1] = static_cast<uint8_t>(m * k / 255);
            out.pixels[i + 2] = static_cast<uint8_t>(c * k / 255);
            out.pixels[i + 3] = 255;
        }
    }
    return ImageStatus::Ok;
}

}  // namespace image_detail

bool EncodeJpeg(const uint8_t* bgra, uint32_t width, uint32_t height, size_t stride, int quality,
                std::vector<uint8_t>& out) {
    using namespace image_detail;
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

}  // namespace plat
