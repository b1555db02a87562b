// BMP and ICO: device-independent bitmaps, read by our own code.
#include "platform/images_decoders.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/bytes.h"

namespace plat {
namespace image_detail {
namespace {

// One colour channel of a bit-field pixel: where its bits lie, found once per picture.
struct MaskChannel {
    uint32_t mask = 0;
    int shift = 0;
    // Largest value the channel can hold once shifted down; the divisor in Scale, so it starts at
    // 1.
    uint32_t max = 1;

    // Finds the lowest set bit and the channel's full value. 0x7C00 gives shift 10 and max 31, so
    // a stored 16 scales to 16 * 255 / 31 = 131.
    explicit MaskChannel(uint32_t m) : mask(m) {
        // Without this the search below would never meet a set bit.
        if (!mask) return;
        while (!((mask >> shift) & 1)) ++shift;
        max = mask >> shift;
    }
    // 0..255, or -1 when the picture has no such channel.
    int Scale(uint32_t v) const { return mask ? static_cast<int>(((v & mask) >> shift) * 255 / max) : -1; }
};

// Decodes a device-independent bitmap: `dib` starts at its info header; `pixelOffset` is where
// its pixels start, counted from `dib` (0: right after the palette). For icons the stored
// height is twice the picture's and an AND mask follows the colours.
ImageStatus DecodeDib(const uint8_t* dib, size_t size, size_t pixelOffset, bool icon, DecodedImage& out,
                      std::string& error) {
    // 12 bytes is the shortest header. The next check wants any other header to be at least 40
    // bytes and wholly inside the data, which covers the fixed-offset reads that follow.
    if (size < 12) return Fail(out, error, "bmp: header truncated");
    const uint32_t headerSize = LoadLe32(dib);
    if (headerSize != 12 && (headerSize < 40 || headerSize > size)) return Fail(out, error, "bmp: unknown header");
    // 64 bits wide so that negating the lowest 32-bit height below cannot overflow.
    int64_t width, height;
    uint32_t bpp, compression = 0, clrUsed = 0;
    // The 12-byte header has 16-bit fields and no compression or colour count, so those two keep
    // their zeros.
    if (headerSize == 12) {
        width = LoadLe16(dib + 4);
        height = static_cast<int16_t>(LoadLe16(dib + 6));
        bpp = LoadLe16(dib + 10);
    } else {
        width = static_cast<int32_t>(LoadLe32(dib + 4));
        height = static_cast<int32_t>(LoadLe32(dib + 8));
        bpp = LoadLe16(dib + 14);
        compression = LoadLe32(dib + 16);
        clrUsed = LoadLe32(dib + 32);
    }
    // A negative height means the rows are stored top first; the usual order is bottom first.
    const bool topDown = height < 0;
    if (topDown) height = -height;
    // Done after the sign is removed: an icon stored as 32 x 64 is a 32 x 32 picture.
    if (icon) height /= 2;
    if (width <= 0 || height <= 0 || !SizeAcceptable(static_cast<uint64_t>(width), static_cast<uint64_t>(height)))
        return Fail(out, error, "bmp: bad size");
    const uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);

    // Colour masks: bit fields after a 40-byte header or inside a larger one.
    uint32_t masks[4] = {0, 0, 0, 0};
    size_t paletteStart = headerSize;
    if (compression == 3 || compression == 6) {
        const size_t maskCount = compression == 6 ? 4 : 3;
        if (headerSize == 40) {
            if (size < 40 + maskCount * 4) return Fail(out, error, "bmp: masks truncated");
            // With a 40-byte header the masks lie between header and palette, pushing what follows
            // back by 12 or 16 bytes. In a larger header they are part of it, at the same offset
            // 40, so one loop reads both layouts.
            paletteStart += maskCount * 4;
        } else if (headerSize < 40 + maskCount * 4) {
            return Fail(out, error, "bmp: masks missing");
        }
        for (size_t i = 0; i < maskCount; ++i) masks[i] = LoadLe32(dib + 40 + i * 4);
        // A header this long has room for an alpha mask even when the compression value asks for
        // three masks.
        if (headerSize >= 56) masks[3] = LoadLe32(dib + 52);
    } else if (compression != 0 && !(compression == 1 && bpp == 8) && !(compression == 2 && bpp == 4)) {
        return Fail(out, error, "bmp: unsupported compression");
    } else if (bpp == 16) {
        // Plain 16-bit pixels hold five bits each of red, green and blue. The alpha mask stays 0,
        // so they come out opaque.
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    }

    uint32_t paletteCount = 0;
    std::vector<uint8_t> palette;  // red, green, blue per entry
    if (bpp == 1 || bpp == 4 || bpp == 8) {
        // A count of 0, or one beyond what the depth allows, means the full table: at 4 bits, 0 or
        // 300 gives 16 entries and 10 gives 10.
        paletteCount = clrUsed && clrUsed <= (1u << bpp) ? clrUsed : 1u << bpp;
        const size_t entry = headerSize == 12 ? 3 : 4;
        // Some writers store fewer entries than the bit depth allows before the pixels.
        const size_t limit = pixelOffset ? std::min(pixelOffset, size) : size;
        // Entries that fit before the pixels: palette at 40, pixels at 104 and 4 bytes an entry
        // leave room for 16. A pixel offset at or before the palette gives 0 rather than wrapping.
        const size_t room = limit > paletteStart ? (limit - paletteStart) / entry : 0;
        if (room < paletteCount) {
            // With no pixel offset given, the pixels are located from the palette's end, so a
            // shortened palette cannot be accepted.
            if (room == 0 || pixelOffset == 0) return Fail(out, error, "bmp: palette truncated");
            paletteCount = static_cast<uint32_t>(room);
        }
        palette.resize(static_cast<size_t>(paletteCount) * 3);
        for (uint32_t i = 0; i < paletteCount; ++i) {
            const uint8_t* p = dib + paletteStart + i * entry;
            palette[i * 3] = p[2];
            palette[i * 3 + 1] = p[1];
            palette[i * 3 + 2] = p[0];
        }
        if (pixelOffset == 0) pixelOffset = paletteStart + paletteCount * entry;
    } else if (bpp == 16 || bpp == 24 || bpp == 32) {
        if (pixelOffset == 0) pixelOffset = paletteStart;
    } else {
        return Fail(out, error, "bmp: unsupported bit depth");
    }
    // Keeps the subtraction for `available` from wrapping.
    if (pixelOffset > size) return Fail(out, error, "bmp: pixels outside the file");
    const uint8_t* bits = dib + pixelOffset;
    const size_t available = size - pixelOffset;
    // Stored rows are padded to a multiple of four bytes: 5 pixels of 24 bits are 15 bytes and
    // take 16.
    const size_t stride = ((static_cast<size_t>(w) * bpp + 31) / 32) * 4;
    // Run-length rows have no fixed length, so the check below can merely bound them, at 128
    // pixels a byte (255 / 2 rounded up): 100 bytes admit 12800 pixels.
    const bool runLength = compression == 1 || compression == 2;
    // The stored pixels must be there before room is made for the picture. A run of two bytes
    // gives at most 255 pixels.
    if (runLength ? static_cast<uint64_t>(available) * 128 < static_cast<uint64_t>(w) * h : stride * h > available)
        return Fail(out, error, "bmp: pixels truncated");
    if (bpp <= 8) {
        StartIndexed(out, w, h, paletteCount);
        // Moved in after StartIndexed, which empties the picture and would discard a palette set
        // earlier.
        out.palette = std::move(palette);
    } else {
        StartColour(out, w, h);
    }
    auto rowOf = [&](uint32_t y) { return topDown ? y : h - 1 - y; };  // stored row -> picture row

    if (compression == 1 || compression == 2) {
        // Run-length: pixels not reached stay index 0.
        size_t pos = 0;
        // Position in stored rows; rowOf turns y into the picture's row when a pixel is written.
        uint32_t x = 0, y = 0;
        auto put = [&](uint8_t v) {
            // Pixels past the right edge are dropped, not wrapped onto the next row; x still
            // advances.
            if (x < w && y < h) out.pixels[static_cast<size_t>(rowOf(y)) * w + x] = v;
            ++x;
        };
        // Data that ends without an end code is accepted, and so is anything left over once the
        // last row is done.
        while (pos + 1 < available && y < h) {
            const uint8_t count = bits[pos], value = bits[pos + 1];
            pos += 2;
            if (count > 0) {
                // A repeated run. With 4-bit pixels the two halves of the byte alternate, high
                // half first: count 5 with value 0x12 gives 1, 2, 1, 2, 1.
                for (uint32_t i = 0; i < count; ++i)
                    put(compression == 1 ? value : (i & 1) ? (value & 0x0F) : (value >> 4));
            } else if (value == 0) {
                x = 0;
                ++y;
            } else if (value == 1) {
                break;
            } else if (value == 2) {
                if (pos + 1 >= available) break;
                // A jump right and down; the pixels skipped keep index 0.
                x += bits[pos];
                y += bits[pos + 1];
                pos += 2;
            } else {
                // A literal run of `value` pixels, two to a byte in the 4-bit form: 5 pixels take
                // 3 bytes.
                const size_t bytes = compression == 1 ? value : (value + 1u) / 2;
                // pos is at most `available` here, so the subtraction cannot wrap.
                if (bytes > available - pos) return Fail(out, error, "bmp: run-length data truncated");
                for (uint32_t i = 0; i < value; ++i)
                    put(compression == 1 ? bits[pos + i]
                        : (i & 1)        ? (bits[pos + i / 2] & 0x0F)
                                         : (bits[pos + i / 2] >> 4));
                // Literal runs are padded to an even length, so 3 bytes advance by 4. If the last
                // pad byte is absent, pos ends one past the data and the loop condition stops.
                pos += (bytes + 1) & ~static_cast<size_t>(1);
            }
        }
        ClampIndices(out);
        return ImageStatus::Ok;
    }

    bool anyAlpha = false;
    const MaskChannel channels[4] = {MaskChannel(masks[0]), MaskChannel(masks[1]), MaskChannel(masks[2]),
                                     MaskChannel(masks[3])};
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* row = bits + stride * y;
        const size_t base = static_cast<size_t>(rowOf(y)) * w;
        for (uint32_t x = 0; x < w; ++x) {
            if (bpp <= 8) {
                const uint32_t bit = x * bpp;
                const uint8_t byte = row[bit / 8];
                // The leftmost pixel sits in the highest bits: at 4 bits, x = 1 gives bit 4 of
                // byte 0 and a shift of 8 - 4 - 4 = 0, the low half.
                out.pixels[base + x] = static_cast<uint8_t>((byte >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1));
                continue;
            }
            uint8_t* d = &out.pixels[(base + x) * 4];
            if (bpp == 24) {
                d[0] = row[x * 3];
                d[1] = row[x * 3 + 1];
                d[2] = row[x * 3 + 2];
                d[3] = 255;
                continue;
            }
            const uint32_t v = bpp == 16 ? LoadLe16(row + x * 2) : LoadLe32(row + x * 4);
            if (bpp == 32 && compression == 0) {
                d[0] = row[x * 4];
                d[1] = row[x * 4 + 1];
                d[2] = row[x * 4 + 2];
                d[3] = row[x * 4 + 3];
                anyAlpha = anyAlpha || d[3] != 0;
                continue;
            }
            const int r = channels[0].Scale(v), g = channels[1].Scale(v), b = channels[2].Scale(v),
                      a = channels[3].Scale(v);
            // A colour channel without a mask reads as -1 and becomes 0, whereas missing alpha
            // becomes 255.
            d[0] = static_cast<uint8_t>(std::max(b, 0));
            d[1] = static_cast<uint8_t>(std::max(g, 0));
            d[2] = static_cast<uint8_t>(std::max(r, 0));
            d[3] = a < 0 ? 255 : static_cast<uint8_t>(a);
            if (a >= 0) out.hasAlpha = true;
        }
    }
    if (bpp <= 8) ClampIndices(out);
    if (bpp == 32 && compression == 0) {
        // A zero fourth byte everywhere is padding, not transparency.
        if (anyAlpha)
            out.hasAlpha = true;
        else
            for (size_t i = 3; i < out.pixels.size(); i += 4) out.pixels[i] = 255;
    }
    if (icon) {
        // The mask below is written into alpha bytes, which an indexed picture does not have.
        ExpandToColour(out);
        // Read before the flag is forced on in the next line; the mask test needs the earlier
        // answer.
        const bool ownAlpha = out.hasAlpha;
        out.hasAlpha = true;
        // One bit a pixel, rows again padded to four bytes: a width of 48 takes 8 bytes.
        const size_t maskStride = ((static_cast<size_t>(w) + 31) / 32) * 4;
        const size_t maskAt = stride * h;
        // The mask is used only if the colours brought no alpha of their own. If it does not fit
        // in the data it is ignored and the icon stays opaque.
        if (!ownAlpha && maskAt + maskStride * h <= available) {
            for (uint32_t y = 0; y < h; ++y) {
                const uint8_t* row = bits + maskAt + maskStride * y;
                const size_t base = static_cast<size_t>(rowOf(y)) * w;
                for (uint32_t x = 0; x < w; ++x)
                    if ((row[x / 8] >> (7 - x % 8)) & 1) out.pixels[(base + x) * 4 + 3] = 0;
            }
        }
    }
    return ImageStatus::Ok;
}

}  // namespace

ImageStatus DecodeBmp(const uint8_t* data, size_t size, DecodedImage& out, std::string& error) {
    if (size < 26 || data[0] != 'B' || data[1] != 'M') return Fail(out, error, "not a BMP file");
    const uint32_t offBits = LoadLe32(data + 10);
    // The offset must lie past the 14-byte file header and the shortest info header. So DecodeDib
    // never gets 0 from here, which it would take as "right after the palette".
    if (offBits < 14 + 12 || offBits > size) return Fail(out, error, "bmp: pixel offset outside the file");
    return DecodeDib(data + 14, size - 14, offBits - 14, false, out, error);
}

ImageStatus DecodeIco(const uint8_t* data, size_t size, DecodedImage& out, std::string& error) {
    // The 6-byte directory header and one 16-byte entry must be present; type 1 is an icon, 2 a
    // cursor.
    if (size < 6 + 16 || LoadLe16(data) != 0 || (LoadLe16(data + 2) != 1 && LoadLe16(data + 2) != 2) ||
        LoadLe16(data + 4) == 0)
        return Fail(out, error, "not an ICO file");
    // The first image of the directory is the one shown.
    const uint32_t bytes = LoadLe32(data + 6 + 8), offset = LoadLe32(data + 6 + 12);
    // Comparing with size - offset avoids the overflow that offset + bytes could have. The minimum
    // of 8 covers the signature test below.
    if (offset > size || bytes > size - offset || bytes < 8) return Fail(out, error, "ico: image outside the file");
    const uint8_t* image = data + offset;
    ImageStatus status;
    // An icon entry may hold a complete PNG file instead of a bitmap.
    if (std::memcmp(image, "\x89PNG", 4) == 0)
        status = DecodePng(image, bytes, out, error);
    else
        status = DecodeDib(image, bytes, 0, true, out, error);
    // Icons are handed back in colour; this does nothing to a picture that is already expanded.
    if (status == ImageStatus::Ok) ExpandToColour(out);
    return status;
}

}  // namespace image_detail

}  // namespace plat
