/*
 * Packs a picture into a Pps byte stream and unpacks such a stream into a descriptor. The stream
 * is a header, an optional palette slot, one record per frame followed by its packed data, and an
 * optional anchor; EncodePps and DecodePps must walk it in the same order. Except in the raw and
 * empty methods, a frame is split into a colour or index layer and an optional alpha layer, packed
 * by run-length or zlib. A frame may hold the XOR difference from the one before, so frames have
 * to be decoded in order.
 */
#include "engine/graphics/pps_format.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include "engine/kernel/engine_files.h"
#include "platform/bytes.h"

namespace {

// The largest count that fits 14 bits: 6 in the tag byte and 8 in the byte after it.
constexpr uint32_t kMaxRleCount = 16383;

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& v) { out.insert(out.end(), v.begin(), v.end()); }

// Run-length over units of U bytes (1: bytes, 3: blue-green-red pixels).
template <size_t U>
std::vector<uint8_t> PackRle(const uint8_t* data, size_t units) {
    std::vector<uint8_t> out;
    if (units == 0) return out;
    auto same = [data](size_t a, size_t b) { return std::memcmp(data + a * U, data + b * U, U) == 0; };
    // A unit equal to a neighbour is labelled with its value; runs are stretches of one label.
    std::vector<uint32_t> label(units, 0);
    for (size_t i = 0; i < units; ++i) {
        if ((i > 0 && same(i, i - 1)) || (i + 1 < units && same(i, i + 1))) {
            const uint8_t* u = data + i * U;
            // Label 0 is kept for units unlike their neighbours, hence the + 1 for bytes and bit
            // 24 for pixels. Bytes 7 7 3 5 get labels 8 8 0 0 and are packed as 8 7 (a run of 2)
            // and 9 3 5 (2 literals).
            label[i] = U == 1 ? u[0] + 1u : (u[0] | u[1] << 8 | u[2] << 16 | 1u << 24);
        }
    }
    // The low two tag bits tell the kind: 0 run, 1 literals, 2 and 3 the same with a second count
    // byte. A run of 100 is written as tag 36 << 2 | 2 = 146, then 1; reading gives 36 + 64 = 100.
    auto emit = [&](size_t start, uint32_t count) {
        const bool run = label[start] != 0;
        const uint32_t kind = run ? 0 : 1;
        if (count < 64) {
            out.push_back(static_cast<uint8_t>(count << 2 | kind));
        } else {
            out.push_back(static_cast<uint8_t>((count & 63) << 2 | (kind + 2)));
            out.push_back(static_cast<uint8_t>(count >> 6));
        }
        const size_t n = run ? 1 : count;
        out.insert(out.end(), data + start * U, data + (start + n) * U);
    };
    size_t start = 0;
    uint32_t counter = 1;
    for (size_t i = 1; i < units; ++i) {
        // Neighbouring runs of different values have different labels, so they are split here too.
        // The counter restarts at 0 because the line after the block counts unit i.
        if (label[i] != label[i - 1] || counter == kMaxRleCount) {
            emit(start, counter);
            start = i;
            counter = 0;
        }
        ++counter;
    }
    // The loop emits a stretch only when the next one begins, so the last is still open here.
    emit(start, counter);
    return out;
}

// Unpacks until the input is used up and succeeds only if exactly `expected` bytes were written.
// On false, `out` may already be partly filled.
template <size_t U>
bool UnpackRle(const uint8_t* data, size_t size, uint8_t* out, size_t expected) {
    size_t pos = 0, done = 0;
    while (pos < size) {
        const uint8_t tag = data[pos++];
        size_t count = tag >> 2;
        const uint32_t kind = tag & 3;
        if (kind >= 2) {
            if (pos >= size) return false;
            count |= static_cast<size_t>(data[pos++]) << 6;
        }
        const size_t bytes = count * U;
        // `done` never exceeds `expected`, so the subtraction cannot wrap, and nothing is written
        // before this check.
        if (bytes > expected - done) return false;
        // A run carries a single unit however large its count; literals below carry `count` units.
        if (kind == 0 || kind == 2) {
            if (U > size - pos) return false;
            for (size_t i = 0; i < count; ++i) std::memcpy(out + done + i * U, data + pos, U);
            pos += U;
        } else {
            if (bytes > size - pos) return false;
            std::memcpy(out + done, data + pos, bytes);
            pos += bytes;
        }
        done += bytes;
    }
    return done == expected;
}

// The packed parts of one frame and its record flags. `first` holds the colour or index layer, or
// the whole frame in the raw method. Total lets EncodePps compare the plain form with the
// difference form.
struct PackedFrame {
    uint32_t flags = 0;
    std::vector<uint8_t> first;
    std::vector<uint8_t> alpha;
    size_t Total() const { return first.size() + alpha.size(); }
};

// Run-length or zlib, whichever is smaller (ties to run-length).
std::vector<uint8_t> PackBest(const uint8_t* data, size_t length, bool bytes, uint32_t& frameFlags) {
    std::vector<uint8_t> rle = bytes ? PackBytesRle(data, length) : PackPixelsRle(data, length / 3);
    std::vector<uint8_t> z = ZlibPack(data, length);
    // An empty zlib result means that compression failed, so run-length is kept. The flag set here
    // tells UnpackBest which packing was chosen.
    if (!z.empty() && rle.size() > z.size()) {
        frameFlags |= PPS_FRAME_ZLIB;
        return z;
    }
    frameFlags |= PPS_FRAME_RLE;
    return rle;
}

bool UnpackBest(const uint8_t* data, size_t size, uint8_t* out, size_t expected, uint32_t frameFlags) {
    if (frameFlags & PPS_FRAME_ZLIB) return ZlibUnpack(data, size, out, expected);
    // PPS_FRAME_RLE is not consulted: without the zlib flag the data is run-length, and the index
    // flag gives the unit size.
    if (frameFlags & PPS_FRAME_INDEX) return UnpackBytesRle(data, size, out, expected);
    return UnpackPixelsRle(data, size, out, expected);
}

// The first part of a layer by method: `bytes` picks byte run-length over pixel run-length.
std::vector<uint8_t> PackFirst(const uint8_t* data, size_t length, bool bytes, uint8_t method, uint32_t& frameFlags) {
    // Only the default case records its choice in frameFlags; for the others the method byte in
    // the header is enough to pick the unpacker.
    switch (method) {
    case PPS_METHOD_RLE:
    case PPS_METHOD_RLE_ZLIB:
        return bytes ? PackBytesRle(data, length) : PackPixelsRle(data, length / 3);
    case PPS_METHOD_ZLIB:
        return ZlibPack(data, length);
    default:
        return PackBest(data, length, bytes, frameFlags);
    }
}

std::vector<uint8_t> PackAlpha(const uint8_t* data, size_t length, uint8_t method) {
    // Every method but PPS_METHOD_RLE packs alpha with zlib, the one that picks the smaller form
    // for the first layer included. unpackAlpha in DecodeFrame has to follow the same rule.
    return method == PPS_METHOD_RLE ? PackBytesRle(data, length) : ZlibPack(data, length);
}

PackedFrame PackFrame(const uint8_t* frame, size_t pixelCount, uint32_t pictureFlags, uint8_t method) {
    PackedFrame p;
    const bool palette = IsPaletteImage(pictureFlags);
    const bool alpha = (pictureFlags & IMAGE_FLAG_ALPHA) != 0;
    const size_t frameBytes = pixelCount * ImagePixelBytes(pictureFlags);
    if (palette) p.flags |= PPS_FRAME_INDEX;
    if (alpha) p.flags |= PPS_FRAME_ALPHA;
    // The raw frame keeps its pixels interleaved, alpha included, so the separate alpha part stays
    // empty even when the alpha flag is set.
    if (method == PPS_METHOD_RAW) {
        p.first.assign(frame, frame + frameBytes);
        return p;
    }
    if (method == PPS_METHOD_EMPTY) return p;
    // Without alpha the frame is already a plain layer of indices and needs no splitting.
    if (palette && !alpha) {
        p.first = PackFirst(frame, frameBytes, true, method, p.flags);
        return p;
    }
    // Index and alpha, or colour and alpha, alternate in memory. Separate layers let equal values
    // stand next to each other, which run-length packing depends on.
    std::vector<uint8_t> first(pixelCount * (palette ? 1 : 3)), second(pixelCount);
    for (size_t i = 0; i < pixelCount; ++i) {
        if (palette) {
            first[i] = frame[i * 2];
            second[i] = frame[i * 2 + 1];
        } else {
            std::memcpy(&first[i * 3], frame + i * 4, 3);
            second[i] = frame[i * 4 + 3];
        }
    }
    p.first = PackFirst(first.data(), first.size(), palette, method, p.flags);
    // Without the picture's alpha flag the fourth byte of a colour pixel is not stored.
    if (alpha) p.alpha = PackAlpha(second.data(), second.size(), method);
    return p;
}

// Decodes one frame's packed parts into `out` (frameBytes bytes). False for damaged data.
bool DecodeFrame(const uint8_t* first, size_t firstSize, const uint8_t* alphaPart, size_t alphaSize, uint8_t* out,
                 size_t pixelCount, uint32_t pictureFlags, uint32_t frameFlags, uint8_t method) {
    const bool palette = IsPaletteImage(pictureFlags);
    const size_t frameBytes = pixelCount * ImagePixelBytes(pictureFlags);
    if (method == PPS_METHOD_RAW) {
        // The copy below reads frameBytes bytes from the input, so any other packed size has to be
        // refused first.
        if (firstSize != frameBytes) return false;
        std::memcpy(out, first, frameBytes);
        return true;
    }
    // Nothing is written: the frame keeps the zeros DecodePps allocated it with.
    if (method == PPS_METHOD_EMPTY) return true;
    // The layers' layout follows the picture; a frame record saying otherwise is damaged.
    if (((frameFlags & PPS_FRAME_INDEX) != 0) != palette) return false;
    const bool frameAlpha = (frameFlags & PPS_FRAME_ALPHA) != 0;
    // Alpha changes the width of a palette pixel from one byte to two, so a frame that disagrees
    // with its picture would not fit `out`. Colour pixels take 4 bytes either way, and there the
    // frame's own flag decides.
    if (palette && frameAlpha != ((pictureFlags & IMAGE_FLAG_ALPHA) != 0)) return false;
    // The counterpart of PackFirst: both switches must map a method to the same packing.
    auto unpackFirst = [&](uint8_t* dst, size_t expected, bool bytes) {
        switch (method) {
        case PPS_METHOD_RLE:
        case PPS_METHOD_RLE_ZLIB:
            return bytes ? UnpackBytesRle(first, firstSize, dst, expected)
                         : UnpackPixelsRle(first, firstSize, dst, expected);
        case PPS_METHOD_ZLIB:
            return ZlibUnpack(first, firstSize, dst, expected);
        default:
            return UnpackBest(first, firstSize, dst, expected, frameFlags);
        }
    };
    auto unpackAlpha = [&](uint8_t* dst, size_t expected) {
        return method == PPS_METHOD_RLE ? UnpackBytesRle(alphaPart, alphaSize, dst, expected)
                                        : ZlibUnpack(alphaPart, alphaSize, dst, expected);
    };
    // A lone index layer has the layout of the finished frame, so it is unpacked straight into
    // place.
    if (palette && !frameAlpha) return unpackFirst(out, frameBytes, true);
    std::vector<uint8_t> layer(pixelCount * (palette ? 1 : 3)), alpha(pixelCount, 255);
    // The layers are unpacked separately first, since each must come out at its full size before
    // the pixels can be interleaved.
    if (!unpackFirst(layer.data(), layer.size(), palette)) return false;
    if (frameAlpha && !unpackAlpha(alpha.data(), alpha.size())) return false;
    for (size_t i = 0; i < pixelCount; ++i) {
        if (palette) {
            out[i * 2] = layer[i];
            out[i * 2 + 1] = alpha[i];
        } else {
            std::memcpy(out + i * 4, &layer[i * 3], 3);
            out[i * 4 + 3] = alpha[i];
        }
    }
    return true;
}

}  // namespace

std::vector<uint8_t> PackBytesRle(const uint8_t* data, size_t length) { return PackRle<1>(data, length); }
// The length here counts 3-byte pixels, while `expected` in UnpackPixelsRle counts bytes.
std::vector<uint8_t> PackPixelsRle(const uint8_t* data, size_t pixelCount) { return PackRle<3>(data, pixelCount); }

bool UnpackBytesRle(const uint8_t* data, size_t size, uint8_t* out, size_t expected) {
    return UnpackRle<1>(data, size, out, expected);
}
bool UnpackPixelsRle(const uint8_t* data, size_t size, uint8_t* out, size_t expected) {
    return UnpackRle<3>(data, size, out, expected);
}

// compressBound gives the worst-case size, and compress then lowers `packed` to the size really
// used. An empty vector means failure, as a zlib stream has at least its header.
std::vector<uint8_t> ZlibPack(const uint8_t* data, size_t length) {
    uLongf packed = compressBound(static_cast<uLong>(length));
    std::vector<uint8_t> out(packed);
    if (compress(out.data(), &packed, data, static_cast<uLong>(length)) != Z_OK) return {};
    out.resize(packed);
    return out;
}

// `produced` goes in as the room available and comes back as the bytes written. A stream that is
// too long fails in uncompress; one that is too short is caught by the comparison.
bool ZlibUnpack(const uint8_t* data, size_t size, uint8_t* out, size_t expected) {
    uLongf produced = static_cast<uLongf>(expected);
    return uncompress(out, &produced, data, static_cast<uLong>(size)) == Z_OK && produced == expected;
}

// Answers an empty vector when the method, sizes or buffers do not fit together. The 32-byte-slot
// decision depends only on d's flags; `block` merely supplies the bytes for it and may be null.
std::vector<uint8_t> EncodePps(const ImageDescriptor& d, const uint8_t* block, uint8_t method) {
    if (method < PPS_METHOD_RAW || method > PPS_METHOD_BEST || d.frameCount == 0) return {};
    const size_t pixelCount = static_cast<size_t>(d.width) * d.height;
    const size_t frameBytes = pixelCount * ImagePixelBytes(d.flags);
    const size_t total = frameBytes * d.frameCount;
    if (total > pps::kMaxDecodedSize || d.dataSize < total || (total && !d.pixels)) return {};
    // The file has room for one palette slot. When both flags are set the block wins, and
    // DecodePps makes the same choice.
    const bool blockSlot = (d.flags & IMAGE_FLAG_PALETTE_BLOCK) != 0;
    const bool paletteSlot = !blockSlot && (d.flags & IMAGE_FLAG_PALETTE) != 0;
    if (paletteSlot && d.paletteCount && !d.palette) return {};

    std::vector<uint8_t> out(pps::kHeaderSize, 0);
    std::memcpy(out.data(), "pps", 3);
    out[pps::kMethod] = method;
    plat::StoreLe32(&out[pps::kFlags], d.flags);
    plat::StoreLe16(&out[pps::kFrameCount], d.frameCount);
    plat::StoreLe16(&out[pps::kWidth], d.width);
    plat::StoreLe16(&out[pps::kHeight], d.height);
    plat::StoreLe32(&out[pps::kColorKey], d.colorKey);
    plat::StoreLe32(&out[pps::kDecodedSize], static_cast<uint32_t>(total));
    plat::StoreLe16(&out[pps::kPaletteCount], d.paletteCount);
    if (blockSlot) {
        // The slot is written even without a block, because the decoder goes by the flag and would
        // otherwise read frame records as palette bytes.
        static const uint8_t zeros[PALETTE_BLOCK_BYTES] = {};
        const uint8_t* b = block ? block : zeros;
        out.insert(out.end(), b, b + PALETTE_BLOCK_BYTES);
    } else if (paletteSlot) {
        out.insert(out.end(), d.palette, d.palette + static_cast<size_t>(d.paletteCount) * 3);
    }

    std::vector<uint8_t> delta(frameBytes);
    for (uint32_t i = 0; i < d.frameCount; ++i) {
        const uint8_t* frame = d.pixels + i * frameBytes;
        PackedFrame packed = PackFrame(frame, pixelCount, d.flags, method);
        if (i > 0) {
            const uint8_t* previous = frame - frameBytes;
            // Bytes equal to those of the previous frame become 0, which gives long runs where the
            // picture does not change. XOR undoes itself, so the decoder applies the same
            // operation.
            for (size_t k = 0; k < frameBytes; ++k) delta[k] = frame[k] ^ previous[k];
            PackedFrame asDelta = PackFrame(delta.data(), pixelCount, d.flags, method);
            // A tie keeps the plain form. In the raw and empty methods both forms have the same
            // size, so no difference frame is written there.
            if (asDelta.Total() < packed.Total()) {
                packed = std::move(asDelta);
                // Set after the move, which replaces the flags together with the layers.
                packed.flags |= PPS_FRAME_DELTA;
            }
        }
        uint8_t record[pps::kFrameRecordSize] = {};
        plat::StoreLe32(record + pps::kFrameFlags, packed.flags);
        // A picture with one frame, or without a delay table, stores delay 0.
        plat::StoreLe32(record + pps::kFrameDelay, d.frameCount > 1 && d.frameDelays ? d.frameDelays[i] : 0);
        plat::StoreLe32(record + pps::kPackedSize, static_cast<uint32_t>(packed.first.size()));
        plat::StoreLe32(record + pps::kAlphaSize, static_cast<uint32_t>(packed.alpha.size()));
        plat::StoreLe32(record + pps::kFrameDecoded, static_cast<uint32_t>(frameBytes));
        // The record goes before its layers because it holds the sizes by which the decoder finds
        // their ends.
        out.insert(out.end(), record, record + sizeof record);
        Append(out, packed.first);
        Append(out, packed.alpha);
    }
    if (d.flags & IMAGE_FLAG_ANCHOR) {
        uint8_t anchor[4];
        // X takes the high half and Y the low half. Going through uint16_t keeps a negative Y from
        // spreading its sign bits over X: (-2, 3) becomes 0xFFFE0003, and the decoder's int16_t
        // casts restore both.
        plat::StoreLe32(anchor, static_cast<uint32_t>(static_cast<uint16_t>(d.anchorX)) << 16 |
                                    static_cast<uint16_t>(d.anchorY));
        out.insert(out.end(), anchor, anchor + 4);
    }
    // The total size is known only now, so this header field is filled last.
    plat::StoreLe32(&out[pps::kFileSize], static_cast<uint32_t>(out.size()));
    return out;
}

// Answers the number of decoded bytes, or 0 with d left untouched. On success d's buffer pointers
// are overwritten without being freed, so d must come in without buffers; the new ones belong to
// d.
uint32_t DecodePps(const uint8_t* data, size_t size, ImageDescriptor& d) {
    if (!data || size < pps::kHeaderSize || std::memcmp(data, "pps", 3) != 0) return 0;
    const uint8_t method = data[pps::kMethod];
    const uint32_t flags = plat::LoadLe32(data + pps::kFlags);
    const uint32_t frameCount = plat::LoadLe16(data + pps::kFrameCount);
    const uint32_t width = plat::LoadLe16(data + pps::kWidth), height = plat::LoadLe16(data + pps::kHeight);
    const uint32_t decodedSize = plat::LoadLe32(data + pps::kDecodedSize);
    const uint32_t paletteCount = plat::LoadLe16(data + pps::kPaletteCount);
    if (method < PPS_METHOD_RAW || method > PPS_METHOD_BEST || frameCount == 0 || width == 0 || height == 0) return 0;
    const size_t pixelCount = static_cast<size_t>(width) * height;
    const size_t frameBytes = pixelCount * ImagePixelBytes(flags);
    const uint64_t total = static_cast<uint64_t>(frameBytes) * frameCount;
    // The size in the header must agree with the dimensions: 3 colour frames of 100 x 50 need 100
    // * 50 * 4 * 3 = 60000 bytes.
    if (total != decodedSize || total > pps::kMaxDecodedSize) return 0;
    size_t pos = pps::kHeaderSize;
    const bool blockSlot = (flags & IMAGE_FLAG_PALETTE_BLOCK) != 0;
    const bool paletteSlot = !blockSlot && (flags & IMAGE_FLAG_PALETTE) != 0;
    const size_t slotBytes = blockSlot ? PALETTE_BLOCK_BYTES : paletteSlot ? paletteCount * 3u : 0;
    // An index is one byte, so more than 256 entries could not be named.
    if (paletteSlot && (paletteCount == 0 || paletteCount > 256)) return 0;
    // A block flagged as an owned palette too is read as paletteCount entries: they must fit it.
    if (blockSlot && (flags & IMAGE_FLAG_PALETTE) && paletteCount * 3u > PALETTE_BLOCK_BYTES) return 0;
    // Lengths are compared with the bytes left rather than added to pos. As pos never passes size,
    // the subtraction cannot wrap.
    if (slotBytes > size - pos) return 0;
    const uint8_t* slot = data + pos;
    pos += slotBytes;
    // Refuses a file too short for its frame records before memory is allocated for the frames.
    if (static_cast<uint64_t>(frameCount) * pps::kFrameRecordSize > size - pos) return 0;

    // Zeroed memory matters: frames of the empty method are never written.
    uint8_t* pixels = static_cast<uint8_t*>(std::calloc(total, 1));
    uint32_t* delays = (flags & IMAGE_FLAG_DELAYS) ? static_cast<uint32_t*>(std::calloc(frameCount, 4)) : nullptr;
    bool ok = pixels && (!(flags & IMAGE_FLAG_DELAYS) || delays);
    for (uint32_t i = 0; ok && i < frameCount; ++i) {
        // The check before the loop counted the records alone; the packed layers read since then
        // may have used up their room.
        if (pps::kFrameRecordSize > size - pos) {
            ok = false;
            break;
        }
        const uint8_t* record = data + pos;
        const uint32_t frameFlags = plat::LoadLe32(record + pps::kFrameFlags);
        // Both sizes are widened to 64 bits so that their sum cannot wrap around and slip past the
        // check below.
        const uint64_t packedSize = plat::LoadLe32(record + pps::kPackedSize);
        const uint64_t alphaSize = plat::LoadLe32(record + pps::kAlphaSize);
        pos += pps::kFrameRecordSize;
        if (plat::LoadLe32(record + pps::kFrameDecoded) != frameBytes || packedSize + alphaSize > size - pos) {
            ok = false;
            break;
        }
        uint8_t* out = pixels + i * frameBytes;
        ok = DecodeFrame(data + pos, packedSize, data + pos + packedSize, alphaSize, out, pixelCount, flags, frameFlags,
                         method);
        // The previous frame has already had its own difference undone, so it holds final pixels.
        // Frame 0 has no predecessor and its difference flag is ignored.
        if (ok && i > 0 && (frameFlags & PPS_FRAME_DELTA)) {
            const uint8_t* previous = out - frameBytes;
            for (size_t k = 0; k < frameBytes; ++k) out[k] ^= previous[k];
        }
        if (delays) delays[i] = plat::LoadLe32(record + pps::kFrameDelay);
        pos += packedSize + alphaSize;
    }
    uint32_t anchor = 0;
    if (ok && (flags & IMAGE_FLAG_ANCHOR)) {
        if (size - pos < 4)
            ok = false;
        else
            anchor = plat::LoadLe32(data + pos);
    }
    // Palette indices must name an entry of the palette they come with.
    if (ok && paletteSlot) {
        const size_t step = ImagePixelBytes(flags);
        // Checked after all differences are undone, because a difference frame holds real indices
        // only then. Stepping by the pixel size skips the alpha bytes.
        for (size_t k = 0; k < total && ok; k += step) ok = pixels[k] < paletteCount;
    }
    uint8_t* palette = nullptr;
    if (ok && slotBytes) {
        // `slot` points into the caller's data, so the descriptor gets its own copy.
        palette = static_cast<uint8_t*>(std::malloc(slotBytes));
        if (palette)
            std::memcpy(palette, slot, slotBytes);
        else
            ok = false;
    }
    // The single exit for all failures after the allocation. The palette needs no release here, as
    // its own allocation is the last step that can fail.
    if (!ok) {
        std::free(pixels);
        std::free(delays);
        return 0;
    }
    // Nothing can fail from here on, so d is never left half filled.
    d.frameCount = static_cast<uint16_t>(frameCount);
    d.width = static_cast<uint16_t>(width);
    d.height = static_cast<uint16_t>(height);
    d.colorKey = plat::LoadLe32(data + pps::kColorKey);
    d.dataSize = decodedSize;
    d.flags = flags;
    d.paletteCount = static_cast<uint16_t>(paletteCount);
    d.frameDelays = delays;
    d.palette = palette;
    // No one-byte index equals 256, so without a colour key of its own such a picture has no index
    // that counts as transparent.
    if (blockSlot && !(flags & IMAGE_FLAG_COLORKEY)) d.colorKey = 256;
    d.pixels = pixels;
    if (flags & IMAGE_FLAG_ANCHOR) {
        d.anchorX = static_cast<int16_t>(anchor >> 16);
        d.anchorY = static_cast<int16_t>(anchor & 0xFFFF);
    }
    return decodedSize;
}

// Writes only as many bytes as the header's file size names, so the buffer may be longer than the
// picture. That size must cover the header and lie within the buffer.
bool WritePpsFile(const uint8_t* buffer, size_t size, const char* path) {
    if (!buffer || size < pps::kHeaderSize || std::memcmp(buffer, "pps", 3) != 0) return false;
    const uint32_t fileSize = plat::LoadLe32(buffer + pps::kFileSize);
    if (fileSize > size || fileSize < pps::kHeaderSize) return false;
    return WriteWholeFile(path, buffer, fileSize);
}
