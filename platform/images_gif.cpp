// GIF through giflib, every frame composed onto the logical screen.
#include "platform/images_decoders.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gif_lib.h>

namespace plat {
namespace image_detail {
namespace {

// giflib's read callback. It copies what is left, up to n bytes, and returns that count; a count
// below n is how giflib learns that the data ended early. pos never passes size, so the
// subtraction cannot wrap.
int GifRead(GifFileType* gif, GifByteType* buffer, int n) {
    auto* src = static_cast<MemorySource*>(gif->UserData);
    if (n <= 0) return 0;
    const size_t k = std::min(static_cast<size_t>(n), src->size - src->pos);
    std::memcpy(buffer, src->data + src->pos, k);
    src->pos += k;
    return static_cast<int>(k);
}

// One frame as stored, before composing: `indices` covers the frame's own rectangle, not the whole
// canvas.
struct GifFrame {
    uint32_t left = 0, top = 0, width = 0, height = 0;
    std::vector<uint8_t> indices;
    // red, green, blue; shared with the frame before or the first frame when they are the same,
    // so many small frames do not each keep a copy of one table.
    std::shared_ptr<const std::vector<uint8_t>> colours;
    // Palette index that leaves the canvas as it was, -1 for none.
    int transparent = -1;
    // What happens to this frame's rectangle before the next frame is drawn, as giflib's DISPOSAL_
    // and DISPOSE_ values.
    int disposal = 0;
    uint32_t delay = 0;  // hundredths of a second
};

// The most pixels LZW data of `bytes` bytes can give: after a clear, the n-th code gives at
// most n pixels and codes widen from 3 to 12 bits; once the table is full each 12-bit code
// gives at most 4096.
uint64_t MaxLzwPixels(uint64_t bytes) {
    // Walks the codes of an ideal stream. For one byte: a 3-bit code gives 1 pixel, a second gives
    // 2 and fills the 8th entry, so codes widen to 4 bits; the 2 bits left are too few and the
    // answer is 3.
    uint64_t bits = bytes * 8, pixels = 0, length = 1;
    uint32_t width = 3, entries = 6;  // the smallest code size, 2, starts the table at 4 + 2
    while (bits >= width) {
        // The rest is one multiplication, so the loop runs at most 4090 times however long the
        // data is.
        if (entries >= 4096) return pixels + bits / 12 * length;
        bits -= width;
        pixels += length;
        ++length;
        if (++entries == (1u << width) && width < 12) ++width;
    }
    return pixels;
}

// Reads every frame up to the trailer. A stream cut short or damaged anywhere is refused: a
// picture is never shown with frames missing.
bool ReadGifFrames(GifFileType* gif, const MemorySource& src, std::vector<GifFrame>& frames, std::string& error) {
    // Settings from the latest graphics control extension, kept until the image they belong to
    // arrives.
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    // Running total over all frames, so that many frames of modest size cannot together pass the
    // limit.
    uint64_t pixels = 0;
    auto damaged = [&error](const char* why) {
        error = why;
        return false;
    };
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) return damaged("gif: data cut short or damaged");
        if (type == TERMINATE_RECORD_TYPE) return !frames.empty() || damaged("gif: no frame");
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) return damaged("gif: damaged extension");
            // giflib hands out a block with its length in the first byte; a graphics control block
            // has 4 bytes of data after it.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] == 4) DGifExtensionToGCB(ext[0], ext + 1, &control);
            // The remaining sub-blocks must be read through even when unused, or the next record
            // would be looked for in the middle of this one. giflib sets ext to null after the
            // last.
            while (ext) {
                if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) return damaged("gif: damaged extension");
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) return damaged("gif: unknown record");
        if (DGifGetImageDesc(gif) == GIF_ERROR) return damaged("gif: damaged frame header");
        // Refers to giflib's own record, which the next image overwrites, so the values needed
        // later are copied into the frame.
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
        // Checked before the frame's pixels are allocated. The count has its own limit because
        // tiny frames add little to the pixel total yet each costs a GifFrame.
        if (pixels > kMaxImagePixels || frames.size() >= 65535) return damaged("gif: too many frames");
        // `src` is the same object GifRead advances, so this counts the bytes still unread. It
        // refuses a header claiming a huge frame backed by a few bytes before memory is taken for
        // it.
        if (framePixels > MaxLzwPixels(src.size - src.pos)) return damaged("gif: data too short for the frame's size");
        // A frame's own colour table takes precedence over the file's shared one.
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
        // Tables are compared by content with two candidates only, which keeps the cost per frame
        // small. Sharing works because a stored table is const.
        if (!frames.empty() && *frames.back().colours == colours)
            frame.colours = frames.back().colours;
        else if (!frames.empty() && *frames.front().colours == colours)
            frame.colours = frames.front().colours;
        else
            frame.colours = std::make_shared<const std::vector<uint8_t>>(std::move(colours));
        frame.indices.assign(static_cast<size_t>(frame.width) * frame.height, 0);
        bool ok = true;
        if (desc.Interlace) {
            // Interlaced rows arrive in four passes that together visit each row once. For height
            // 10: 0, 8; then 4; then 2, 6; then 1, 3, 5, 7, 9.
            static const uint32_t start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4 && ok; ++pass)
                for (uint32_t y = start[pass]; y < frame.height && ok; y += step[pass])
                    ok = DGifGetLine(gif, &frame.indices[y * frame.width], frame.width) != GIF_ERROR;
        } else {
            for (uint32_t y = 0; y < frame.height && ok; ++y)
                ok = DGifGetLine(gif, &frame.indices[y * frame.width], frame.width) != GIF_ERROR;
        }
        if (!ok) return damaged("gif: frame data cut short or damaged");
        frame.transparent = control.TransparentColor;
        frame.disposal = control.DisposalMode;
        frame.delay = static_cast<uint32_t>(std::max(control.DelayTime, 0));
        frames.push_back(std::move(frame));
        // A control block applies to one image; without this reset the next frame would inherit
        // its delay, transparency and disposal.
        control = GraphicsControlBlock{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    }
}

}  // namespace

// Works in two stages: ReadGifFrames collects the frames as stored, then each is composed onto a
// full canvas inside the output. The canvas size and the choice between indexed and colour depend
// on all frames, so composing cannot start earlier.
ImageStatus DecodeGif(const uint8_t* data, size_t size, DecodedImage& out, std::string& error) {
    if (size < 6 || std::memcmp(data, "GIF", 3) != 0) return Fail(out, error, "not a GIF file");
    // giflib keeps a pointer to this, so it must outlive `gif`.
    MemorySource src{data, size, 0};
    int code = 0;
    GifFileType* gif = DGifOpen(&src, GifRead, &code);
    if (!gif) return Fail(out, error, "gif: damaged header");
    std::vector<GifFrame> frames;
    std::string why;
    const bool read = ReadGifFrames(gif, src, frames, why);
    // The screen values are copied out because DGifCloseFile frees the structure they live in.
    const uint32_t screenW = gif->SWidth > 0 ? gif->SWidth : 0;
    const uint32_t screenH = gif->SHeight > 0 ? gif->SHeight : 0;
    const int background = gif->SBackGroundColor;
    DGifCloseFile(gif, &code);
    if (!read || frames.empty()) return Fail(out, error, why.empty() ? "gif: no frame" : why.c_str());

    // The canvas is the logical screen, grown to hold frames that reach past it.
    uint32_t w = screenW, h = screenH;
    for (const GifFrame& f : frames) {
        w = std::max<uint32_t>(w, f.left + f.width);
        h = std::max<uint32_t>(h, f.top + f.height);
    }
    const uint32_t n = static_cast<uint32_t>(frames.size());
    // Counts a full canvas for every frame, whatever the frames' own sizes: 1000 x 1000 passes
    // with 16 frames and fails with 17.
    if (!SizeAcceptable(w, h, n)) return Fail(out, error, "gif: picture too large");

    // One palette serves all frames only when every frame uses the same colours and the same
    // transparent index; otherwise the frames are composed in colour.
    bool indexed = true;
    int transparent = -1;
    for (const GifFrame& f : frames) {
        if (*f.colours != *frames[0].colours) indexed = false;
        if (f.transparent >= 0) {
            if (transparent >= 0 && transparent != f.transparent) indexed = false;
            transparent = f.transparent;
        }
    }
    const uint32_t colourCount = static_cast<uint32_t>(frames[0].colours->size() / 3);
    // An index beyond the table would also be used as fillIndex below and point outside the
    // palette, so such files are composed in colour.
    if (indexed && transparent >= static_cast<int>(colourCount)) indexed = false;

    out = DecodedImage{};
    out.width = w;
    out.height = h;
    out.frameCount = n;
    out.indexed = indexed;
    // Bytes, not bits, a pixel.
    const size_t bpp = indexed ? 1 : 4;
    const size_t frameBytes = static_cast<size_t>(w) * h * bpp;
    // In colour mode these zeros are already the clear canvas of the first frame.
    out.pixels.assign(frameBytes * n, 0);
    // Each frame is composed in its own place in the output, starting from the one before it:
    // no canvas beside the output, and DISPOSE_PREVIOUS keeps only the rectangle it covers.
    uint8_t fillIndex = 0;
    if (indexed) {
        out.palette = *frames[0].colours;
        out.transparentIndex = transparent;
        // Empty canvas is the transparent index if there is one, else the background colour if it
        // lies in the table, else 0.
        fillIndex = static_cast<uint8_t>(transparent >= 0                                                  ? transparent
                                         : (background >= 0 && background < static_cast<int>(colourCount)) ? background
                                                                                                           : 0);
        // Filling the first canvas is enough, since later ones start as copies of the one before.
        std::fill(out.pixels.begin(), out.pixels.begin() + frameBytes, fillIndex);
    } else {
        out.hasAlpha = true;  // uncovered and transparent pixels stay clear
    }
    // Start of a frame's row y within a canvas. It stays inside because the canvas was grown to
    // hold every frame.
    auto rowOf = [&](uint8_t* canvas, const GifFrame& f, uint32_t y) {
        return canvas + (static_cast<size_t>(f.top + y) * w + f.left) * bpp;
    };
    std::vector<uint8_t> saved;  // the rectangle under a DISPOSE_PREVIOUS frame
    for (uint32_t i = 0; i < n; ++i) {
        const GifFrame& f = frames[i];
        uint8_t* canvas = &out.pixels[frameBytes * i];
        const size_t rectRow = static_cast<size_t>(f.width) * bpp;
        if (i > 0) {
            // Starts from the finished previous frame, which lies directly above in the output.
            std::memcpy(canvas, canvas - frameBytes, frameBytes);
            const GifFrame& prev = frames[i - 1];
            const size_t prevRow = static_cast<size_t>(prev.width) * bpp;
            // Undoes the previous frame as its disposal asks: its rectangle is cleared, put back
            // from `saved`, or left as drawn.
            for (uint32_t y = 0; y < prev.height; ++y) {
                uint8_t* row = rowOf(canvas, prev, y);
                if (prev.disposal == DISPOSE_BACKGROUND)
                    std::fill(row, row + prevRow, indexed ? fillIndex : 0);
                else if (prev.disposal == DISPOSE_PREVIOUS)
                    std::memcpy(row, &saved[y * prevRow], prevRow);
            }
        }
        // The order matters: `saved` may be overwritten only after the previous frame has been
        // restored from it, and must be filled before this frame is drawn.
        if (f.disposal == DISPOSE_PREVIOUS) {
            saved.resize(rectRow * f.height);
            for (uint32_t y = 0; y < f.height; ++y) std::memcpy(&saved[y * rectRow], rowOf(canvas, f, y), rectRow);
        }
        const std::vector<uint8_t>& colours = *f.colours;
        const uint32_t count = static_cast<uint32_t>(colours.size() / 3);
        for (uint32_t y = 0; y < f.height; ++y) {
            uint8_t* row = rowOf(canvas, f, y);
            for (uint32_t x = 0; x < f.width; ++x) {
                uint32_t k = f.indices[static_cast<size_t>(y) * f.width + x];
                // Tested before the range check below, so a transparent index beyond the colour
                // table still counts as transparent.
                if (static_cast<int>(k) == f.transparent) continue;
                if (k >= count) k = 0;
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
        // The colour key comes from the first frame alone; if that has no usable transparent
        // index, none is reported.
        const int k = f.transparent >= 0 && f.transparent < static_cast<int>(colours.size() / 3) ? f.transparent : -1;
        if (k >= 0) {
            out.hasTransparentColor = true;
            // Red goes in the low byte: red 255, green 128, blue 0 gives 0x000080FF.
            out.transparentColor = colours[k * 3] | colours[k * 3 + 1] << 8 | colours[k * 3 + 2] << 16;
        }
    }
    if (n > 1) {
        // Hundredths of a second become milliseconds: 7 gives 70, and 0 gives the default of 40.
        for (const GifFrame& f : frames) out.delaysMs.push_back(f.delay ? f.delay * 10 : kGifDefaultDelayMs);
    }
    return ImageStatus::Ok;
}

}  // namespace image_detail

}  // namespace plat
