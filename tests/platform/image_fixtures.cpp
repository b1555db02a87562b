/*
 * Builds small picture files in memory for the decoder tests. PNG, GIF and JPEG go through their
 * libraries, with callbacks or a memory target that collect the output, while BMP, ICO, TGA, PCX
 * and WBMP are laid out byte by byte. HostileHeaders reuses some of these writers and then
 * overwrites size fields, so that a few bytes of data claim a huge picture. The byte offsets
 * patched there depend on the exact layout the writers give, so a change to a writer can move
 * them.
 */
#include "tests/platform/image_fixtures.h"

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace image_fixtures {

using plat::ImageFormat;

// Appends the low 16 bits, low byte first: 0x1234 becomes 34 12. Higher bits are dropped without
// notice.
void Put16(Bytes& b, uint32_t v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// ---- writers for fixtures ----

static void PngWrite(png_structp png, png_bytep data, size_t n) {
    // The io pointer is the local vector that MakePng handed to png_set_write_fn, so it is valid
    // only during that call.
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
// Memory needs no flushing, but libpng must get a function here: given null it may fall back to
// its default, which treats the io pointer as a FILE.
static void PngFlush(png_structp) {}

// colourType PNG_COLOR_TYPE_PALETTE (rows of indices) or PNG_COLOR_TYPE_RGBA (rows of RGBA).
Bytes MakePng(uint32_t w, uint32_t h, int colourType, const Bytes& rows, const Bytes& palette, const Bytes& trns) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back to this point. The writer is released and an empty
    // result tells the caller that no PNG was made.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, PngWrite, PngFlush);
    png_set_IHDR(png, info, w, h, 8, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> plte;
    // Palette bytes are taken in threes as red, green, blue; an incomplete triple at the end is
    // ignored.
    for (size_t i = 0; i + 2 < palette.size(); i += 3)
        plte.push_back(png_color{palette[i], palette[i + 1], palette[i + 2]});
    if (!plte.empty()) png_set_PLTE(png, info, plte.data(), static_cast<int>(plte.size()));
    if (!trns.empty()) png_set_tRNS(png, info, trns.data(), static_cast<int>(trns.size()), nullptr);
    png_write_info(png, info);
    // The row length comes from the data itself, which serves indexed, RGB and RGBA rows alike: 8
    // bytes over one row is a stride of 8. The height must not be zero, and rows must hold whole
    // lines.
    const size_t stride = rows.size() / h;
    for (uint32_t y = 0; y < h; ++y) png_write_row(png, rows.data() + y * stride);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

static int GifWrite(GifFileType* gif, const GifByteType* data, int n) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + n);
    // giflib compares the returned count with what it asked for, so anything but n would count as
    // a write error.
    return n;
}

Bytes MakeGif(int w, int h, const Bytes& colours, const std::vector<GifFrameSpec>& frames) {
    Bytes out;
    int err = 0;
    GifFileType* gif = EGifOpen(&out, GifWrite, &err);
    auto makeMap = [](const Bytes& c) {
        std::vector<GifColorType> v;
        for (size_t i = 0; i + 2 < c.size(); i += 3) v.push_back(GifColorType{c[i], c[i + 1], c[i + 2]});
        // giflib accepts only a power of two as the number of colours and returns null otherwise,
        // so callers pass tables of 2 or 4 entries.
        return GifMakeMapObject(static_cast<int>(v.size()), v.data());
    };
    ColorMapObject* global = makeMap(colours);
    // Must come before the screen descriptor, because that call writes the version. Control blocks
    // belong to GIF89.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, w, h, 8, 0, global);
    for (const GifFrameSpec& f : frames) {
        GraphicsControlBlock gcb{f.disposal, false, f.delay, f.transparent};
        GifByteType ext[4];
        const size_t n = EGifGCBToExtension(&gcb, ext);
        // A control block applies to the image that follows it, so it has to be written before the
        // image descriptor.
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext);
        ColorMapObject* local = f.localColours.empty() ? nullptr : makeMap(f.localColours);
        EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, false, local);
        for (int y = 0; y < f.height; ++y) EGifPutLine(gif, const_cast<GifByteType*>(&f.indices[y * f.width]), f.width);
        // giflib keeps its own copy of the colour map, so this one can be freed as soon as the
        // frame is written.
        if (local) GifFreeMapObject(local);
    }
    // Closing writes the trailer byte and frees the gif handle; out is not complete before this.
    EGifCloseFile(gif, &err);
    GifFreeMapObject(global);
    return out;
}

// A bottom-up BMP; rows given top to bottom, already in stored pixel format, padded here.
Bytes MakeBmp(int32_t w, int32_t h, uint16_t bpp, const Bytes& palette /*BGRx*/,
              const std::vector<Bytes>& rowsTopDown) {
    Bytes pixels;
    // A positive BMP height means the bottom row is stored first, so the rows are taken in
    // reverse.
    for (auto it = rowsTopDown.rbegin(); it != rowsTopDown.rend(); ++it) {
        Bytes row = *it;
        while (row.size() % 4) row.push_back(0);
        pixels.insert(pixels.end(), row.begin(), row.end());
    }
    Bytes b = {'B', 'M'};
    // Pixels start after the 14-byte file header, the 40-byte info header and the palette: 54
    // without a palette, 1078 with 256 entries of 4 bytes.
    const uint32_t off = 14 + 40 + static_cast<uint32_t>(palette.size());
    Put32(b, off + static_cast<uint32_t>(pixels.size()));
    Put32(b, 0);
    Put32(b, off);
    Put32(b, 40);
    Put32(b, w);
    Put32(b, h);
    Put16(b, 1);
    Put16(b, bpp);
    Put32(b, 0);
    Put32(b, static_cast<uint32_t>(pixels.size()));
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, static_cast<uint32_t>(palette.size() / 4));
    Put32(b, 0);
    b.insert(b.end(), palette.begin(), palette.end());
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

const Bytes kGifColours = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};

Bytes MakeIco() {
    // 2x2 24-bit icon, AND mask makes the top-left pixel transparent.
    Bytes dib;
    Put32(dib, 40);
    Put32(dib, 2);
    // An icon's DIB height counts the colour rows and the mask rows together, so a picture 2 high
    // says 4.
    Put32(dib, 4);
    Put16(dib, 1);
    Put16(dib, 24);
    for (int i = 0; i < 6; ++i) Put32(dib, 0);
    // Rows are stored bottom first, with 6 bytes of colour padded to 8.
    const Bytes bottom = {10, 20, 30, 40, 50, 60, 0, 0}, top = {1, 2, 3, 4, 5, 6, 0, 0};
    dib.insert(dib.end(), bottom.begin(), bottom.end());
    dib.insert(dib.end(), top.begin(), top.end());
    // The mask has one bit per pixel, and each row is padded to 4 bytes. 0x80 sets the leftmost
    // bit of the top row.
    const Bytes maskBottom = {0, 0, 0, 0}, maskTop = {0x80, 0, 0, 0};
    dib.insert(dib.end(), maskBottom.begin(), maskBottom.end());
    dib.insert(dib.end(), maskTop.begin(), maskTop.end());
    Bytes ico;
    Put16(ico, 0);
    Put16(ico, 1);
    Put16(ico, 2);  // two entries: the first is shown
    for (int e = 0; e < 2; ++e) {
        ico.insert(ico.end(), {2, 2, 0, 0});
        Put16(ico, 1);
        Put16(ico, 24);
        Put32(ico, static_cast<uint32_t>(dib.size()));
        // The data follows the 6-byte header and two 16-byte entries, at 38. Both entries point to
        // the same DIB.
        Put32(ico, 6 + 32);
    }
    ico.insert(ico.end(), dib.begin(), dib.end());
    return ico;
}

Bytes MakeTgaRle() {
    // 3x1 24-bit, run-length, top-left origin: a run of two pixels then one literal.
    Bytes t = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Put16(t, 3);
    Put16(t, 1);
    t.push_back(24);
    t.push_back(0x20);
    // 0x81 has the run bit set and a count of 1 + 1, so the next three bytes are repeated for two
    // pixels. 0x00 announces one literal pixel.
    t.insert(t.end(), {0x81, 1, 2, 3, 0x00, 4, 5, 6});
    return t;
}

Bytes MakePcx8() {
    Bytes p(128, 0);
    p[0] = 0x0A;
    p[1] = 5;
    p[2] = 1;
    p[3] = 8;
    p[8] = 2;
    p[10] = 1;  // xMax 2, yMax 1: 3x2
    p[65] = 1;
    p[66] = 4;  // one plane, 4 bytes a line
    // 0xC3 is a run of 3. Each line is 7 7 7 or 5 5 5 plus one filler byte (9 or 0) that makes up
    // the 4 bytes a line and lies outside the width. The last byte, 0x0C, marks the 256-colour
    // palette that follows.
    for (const uint8_t b : {0xC3, 7, 9, 0xC3, 5, 0, 0x0C}) p.push_back(b);
    for (int i = 0; i < 256; ++i) p.insert(p.end(), {static_cast<uint8_t>(i), 0, 0});
    return p;
}

// Two zero bytes, then width 10 and height 2. Each row takes two bytes, high bit first: A0 40 is
// 1010000001 and six unused bits.
Bytes MakeWbmp() { return {0, 0, 10, 2, 0xA0, 0x40, 0x00, 0x00}; }

// Gives an 18-byte header for a picture with no colour map; bit 0x20 in the last byte puts the
// first row at the top.
Bytes TgaHeader(uint8_t type, uint16_t w, uint16_t h, uint8_t depth) {
    Bytes t = {0, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Put16(t, w);
    Put16(t, h);
    t.push_back(depth);
    t.push_back(0x20);
    return t;
}

// Headers that claim large pictures over a few bytes of data: each is refused before room is
// made for the picture (a 34-byte TGA claiming 65535 x 1024 used to cost 513 MiB, a 54-byte BMP
// 257 MiB; such sizes are now beyond the largest picture, so these claim 4096 x 4096).

std::vector<NamedInput> HostileHeaders() {
    using Case = NamedInput;
    std::vector<Case> cases;
    {
        Bytes t = TgaHeader(2, 4096, 4096, 32);  // 64 MiB of pixels claimed
        t.resize(34, 0x11);
        cases.push_back({"tga raw 34 bytes", ImageFormat::Tga, t});
        Bytes r = TgaHeader(10, 4096, 4096, 32);
        // Each packet repeats one pixel 128 times, so 64 of them fill 8192 of the 16777216 pixels
        // claimed.
        for (int i = 0; i < 64; ++i) r.insert(r.end(), {0xFF, 1, 2, 3, 4});
        cases.push_back({"tga run-length", ImageFormat::Tga, r});
    }
    {
        Bytes b = {'B', 'M'};
        Put32(b, 54);
        Put32(b, 0);
        Put32(b, 54);
        Put32(b, 40);
        Put32(b, 4096);
        Put32(b, 4096);
        Put16(b, 1);
        Put16(b, 32);
        for (int i = 0; i < 6; ++i) Put32(b, 0);
        cases.push_back({"bmp 54 bytes", ImageFormat::Bmp, b});
        Bytes rle = b;
        rle[28] = 8;
        rle[30] = 1;       // 8-bit run-length
        rle[10] = 54 + 8;  // two palette entries then the runs
        rle.insert(rle.end(), 8, 0);
        // Two runs of 255 pixels, then the end-of-bitmap code: 510 pixels for a picture of
        // 16777216.
        rle.insert(rle.end(), {0xFF, 1, 0xFF, 1, 0, 1});
        cases.push_back({"bmp run-length", ImageFormat::Bmp, rle});
    }
    {
        Bytes dib;
        Put32(dib, 40);
        Put32(dib, 4096);
        Put32(dib, 8192);
        Put16(dib, 1);
        Put16(dib, 32);
        for (int i = 0; i < 6; ++i) Put32(dib, 0);
        // The directory takes 6 + 16 = 22 bytes, so a 104-byte DIB brings the file to the 126
        // bytes in the case's name.
        dib.resize(126 - 22, 0);
        Bytes ico;
        Put16(ico, 0);
        Put16(ico, 1);
        Put16(ico, 1);
        ico.insert(ico.end(), {0, 0, 0, 0});
        Put16(ico, 1);
        Put16(ico, 32);
        Put32(ico, static_cast<uint32_t>(dib.size()));
        Put32(ico, 22);
        ico.insert(ico.end(), dib.begin(), dib.end());
        cases.push_back({"ico 126 bytes", ImageFormat::Ico, ico});
    }
    {
        Bytes p(130, 0);
        p[0] = 0x0A;
        p[1] = 5;
        p[2] = 1;
        p[3] = 8;
        p[65] = 3;  // run-length, 8 bits, 3 planes
        // PCX stores the last coordinate and not the size: 0x0FFF is 4095, giving 4096 columns.
        p[8] = 0xFF;
        p[9] = 0x0F;
        p[10] = 0xFF;
        p[11] = 0x0F;  // 4096 x 4096
        p[66] = 0x00;
        p[67] = 0x10;  // 4096 bytes a line
        p[128] = 0xFF;
        p[129] = 0x00;
        cases.push_back({"pcx 130 bytes", ImageFormat::Pcx, p});
    }
    {
        // A 4000 x 4000 RGBA PNG whose image data is a few bytes.
        Bytes png = MakePng(1, 1, PNG_COLOR_TYPE_RGBA, {1, 2, 3, 4});
        // The width sits after the 8-byte signature and the chunk's length and type, at byte 16.
        // PNG numbers are big-endian, so 0F A0 is 4000.
        png[16] = 0;
        png[17] = 0;
        png[18] = 0x0F;
        png[19] = 0xA0;  // width in IHDR
        png[20] = 0;
        png[21] = 0;
        png[22] = 0x0F;
        png[23] = 0xA0;  // height
        cases.push_back({"png with little image data", ImageFormat::Png, png});
    }
    {
        // One GIF frame of 4096 x 4096 with a few bytes of LZW data.
        Bytes gif = MakeGif(2, 1, kGifColours, {{0, 0, 2, 1, {1, 2}, 7, -1, 0, {}}});
        const uint8_t gce[3] = {0x21, 0xF9, 0x04};
        // The control block is 8 bytes long: three searched for here, four of data and a
        // terminator. The image descriptor, which starts with 0x2C, comes right after it.
        const size_t at = static_cast<size_t>(std::search(gif.begin(), gif.end(), gce, gce + 3) - gif.begin()) + 8;
        if (!(at + 9 < gif.size() && gif[at] == 0x2C))
            throw std::logic_error("gif fixture: no image descriptor after the control block");
        // Bytes 5 to 8 of the descriptor are the frame's width and height, low byte first, so 00
        // 10 is 4096. The screen size at byte 6 of the file is raised to match, so the frame still
        // fits the screen.
        gif[at + 5] = 0x00;
        gif[at + 6] = 0x10;
        gif[at + 7] = 0x00;
        gif[at + 8] = 0x10;
        gif[6] = 0x00;
        gif[7] = 0x10;
        gif[8] = 0x00;
        gif[9] = 0x10;
        cases.push_back({"gif frame with little data", ImageFormat::Gif, gif});
    }
    return cases;
}

static void JpegSilentError(j_common_ptr) {}

Bytes MakeJpeg(uint32_t w, uint32_t h, bool progressive) {
    Bytes rgb(static_cast<size_t>(w) * h * 3);
    // Mixes the byte position with the row number, so the picture has detail and does not shrink
    // to a few bytes as a flat colour would.
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>((i * 7) ^ (i / 3 / w));
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    err.output_message = JpegSilentError;
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    jpeg_mem_dest(&info, &buffer, &length);
    info.image_width = w;
    info.image_height = h;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that has to be set first; quality and
    // progression then change the defaults and must come after.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < h) {
        JSAMPROW row = &rgb[static_cast<size_t>(info.next_scanline) * w * 3];
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // The buffer and its length are final only after jpeg_finish_compress. libjpeg leaves the
    // buffer it allocated to the caller, which is why it is copied and then freed separately.
    Bytes out(buffer, buffer + length);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

}  // namespace image_fixtures
