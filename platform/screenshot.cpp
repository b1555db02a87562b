/*
 * Turns a captured screen into a JPEG file. CaptureScreenToJpeg has the given source fill a
 * ScreenImage, ConvertScreenToRgb unpacks its 16- or 32-bit pixels into three-byte RGB rows
 * without padding, and WriteRgbJpeg compresses those with libjpeg. The conversion keeps the row
 * order and the writer reverses it, so the source's first row ends up at the bottom of the
 * picture.
 */
#include "platform/screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <csetjmp>

#include <jpeglib.h>

#include "platform/files.h"

namespace {

// Widens a 5-bit level to 8 bits: 1 gives 16 and 30 gives 248. The ends are handled apart because
// the formula would give 8 for 0, and for 31 it would give 256, which wraps to 0 in a byte.
uint8_t Level5(unsigned level) {
    if (level == 0) return 0;
    if (level >= 31) return 255;
    return static_cast<uint8_t>(8 * level + 8);
}

// mgr must stay the first member: OnJpegError gets only a pointer to it and casts that to the
// whole struct.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// error_exit must not return to libjpeg, so the text is saved and control jumps back to the setjmp
// in WriteRgbJpeg.
void OnJpegError(j_common_ptr info) {
    auto* err = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, err->message);
    std::longjmp(err->jump, 1);
}

}  // namespace

bool ConvertScreenToRgb(const ScreenImage& image, std::vector<uint8_t>* rgb, std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (!rgb) return fail("no buffer");
    if (image.depth != 16 && image.depth != 32)
        return fail("screen depth of " + std::to_string(image.depth) + " bits is not supported");
    if (image.width <= 0 || image.height <= 0) return fail("empty screen");
    const size_t w = static_cast<size_t>(image.width), h = static_cast<size_t>(image.height);
    const size_t pixelBytes = static_cast<size_t>(image.depth / 8);
    const size_t stride = image.stride > 0 ? static_cast<size_t>(image.stride) : w * pixelBytes;
    // Rows may carry padding but not be too short: 3 pixels of 16 bits need 6 bytes, and with a
    // stride of 8, two rows need 16 bytes in bits.
    if (stride < w * pixelBytes || image.bits.size() < stride * h) return fail("screen bits are incomplete");
    rgb->assign(w * h * 3, 0);
    uint8_t* out = rgb->data();
    for (size_t y = 0; y < h; ++y) {
        const uint8_t* row = image.bits.data() + y * stride;
        for (size_t x = 0; x < w; ++x, out += 3) {
            if (image.depth == 32) {
                const uint8_t* p = row + x * 4;
                out[0] = p[2];
                out[1] = p[1];
                out[2] = p[0];
            } else {
                // Low byte first, with red in bits 10 to 14, green in 5 to 9 and blue in 0 to 4,
                // so 0x7C00 is full red.
                const unsigned v = static_cast<unsigned>(row[x * 2]) | static_cast<unsigned>(row[x * 2 + 1]) << 8;
                out[0] = Level5((v >> 10) & 31);
                out[1] = Level5((v >> 5) & 31);
                out[2] = Level5(v & 31);
            }
        }
    }
    return true;
}

int WriteRgbJpeg(const std::string& path, const uint8_t* rgb, int width, int height, int quality, std::string* error) {
    if (!rgb || width <= 0 || height <= 0) {
        if (error) *error = "no picture";
        return 0;
    }
    const std::filesystem::path file = plat::MapPath(path);
    // Owner-only, like every file the client makes.
    const int fd = file.empty() ? -1 : ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    FILE* f = fd < 0 ? nullptr : ::fdopen(fd, "wb");
    // Once fdopen succeeds, f owns the descriptor and fclose closes it; only a failed fdopen
    // leaves it to be closed here.
    if (!f && fd >= 0) ::close(fd);
    if (!f) {
        if (error) *error = "JpegFile :\nCan't open " + path + "\n";
        return 0;
    }
    jpeg_compress_struct cinfo{};
    JpegError jerr{};
    cinfo.err = jpeg_std_error(&jerr.mgr);
    jerr.mgr.error_exit = OnJpegError;
    // Entered when a libjpeg call below reports a fatal error; the partial file is closed, then
    // removed.
    if (setjmp(jerr.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::fclose(f);
        std::error_code ec;
        std::filesystem::remove(file, ec);
        if (error) *error = jerr.message;
        return 0;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    // Input rows come bottom-up; the file is written top-down.
    while (cinfo.next_scanline < cinfo.image_height) {
        const size_t source = static_cast<size_t>(height) - 1 - cinfo.next_scanline;
        JSAMPROW row = const_cast<JSAMPROW>(rgb + source * rowBytes);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // fclose writes out what is still buffered, so a write error may show only here.
    const bool closed = std::fclose(f) == 0;
    if (!closed) {
        if (error) *error = "JpegFile :\nCan't write " + path + "\n";
        return 0;
    }
    return 1;
}

ScreenshotResult CaptureScreenToJpeg(const std::string& path, int quality, const ScreenSource& source) {
    ScreenshotResult result;
    ScreenImage image;
    if (!source || !source(&image)) {
        result.error = "the screen cannot be read";
        return result;
    }
    std::vector<uint8_t> rgb;
    if (!ConvertScreenToRgb(image, &rgb, &result.error)) return result;
    result.written = WriteRgbJpeg(path, rgb.data(), image.width, image.height, quality, &result.error) == 1;
    return result;
}
