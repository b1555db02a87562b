/*
 * Sends pictures through the PPS writer and reader and compares what comes back, from single
 * run-length tokens up to whole files with header, palette and frame records. Fill builds the
 * source picture, EncodePps turns it into bytes, and DecodePps fills a second Picture and returns
 * its pixel byte count, 0 meaning refused. Tests on damaged input patch or cut a good file, at
 * header offsets or at record offsets found by walking the frames. Each Picture owns its buffers,
 * so the tests share no state.
 */
#include "engine/graphics/pps_format.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A descriptor whose buffers come from malloc, freed with the fixture.
struct Picture {
    ImageDescriptor d{};
    Picture() = default;
    Picture(const Picture&) = delete;
    ~Picture() {
        // A palette block without the palette flag is freed here, before the general release
        // handles the rest of the descriptor. With both flags set this branch is skipped, so the
        // pointer is not freed twice.
        if ((d.flags & IMAGE_FLAG_PALETTE_BLOCK) && !(d.flags & IMAGE_FLAG_PALETTE)) std::free(d.palette);
        FreeImageDescriptor(&d);
    }
};

// A 3-frame 5x4 animation: frames 0 and 2 are equal, with varied content so no method wins
// by accident.
void Fill(Picture& p, uint32_t flags) {
    p.d.width = 5;
    p.d.height = 4;
    p.d.frameCount = 3;
    // Delays and an anchor are always present, so each round trip also covers these optional
    // parts.
    p.d.flags = flags | IMAGE_FLAG_DELAYS | IMAGE_FLAG_ANCHOR;
    p.d.anchorX = -3;
    p.d.anchorY = 7;
    const uint32_t bpp = ImagePixelBytes(p.d.flags);
    // A frame takes 20 bytes for palette indices, 40 for index-alpha pairs and 80 for 32-bit
    // pixels; the sizes patched in the damage test rest on the 40.
    const size_t frame = 5 * 4 * bpp;
    p.d.dataSize = static_cast<uint32_t>(frame * 3);
    p.d.pixels = static_cast<uint8_t*>(std::malloc(p.d.dataSize));
    for (size_t i = 0; i < frame; ++i) {
        p.d.pixels[i] = static_cast<uint8_t>((i / 7) % 4);  // runs and literals
        // 13 leaves remainder 1 when divided by 3, so this frame runs 0, 1, 2, 0, ... and never
        // repeats a byte, while frame 0 has runs of seven.
        p.d.pixels[frame + i] = static_cast<uint8_t>(i * 13 % 3);
        p.d.pixels[2 * frame + i] = p.d.pixels[i];
    }
    p.d.frameDelays = static_cast<uint32_t*>(std::malloc(3 * 4));
    p.d.frameDelays[0] = 100;
    p.d.frameDelays[1] = 0;
    p.d.frameDelays[2] = 250;
    if (flags & IMAGE_FLAG_PALETTE) {
        p.d.paletteCount = 4;
        p.d.palette = static_cast<uint8_t*>(std::malloc(12));
        for (int i = 0; i < 12; ++i) p.d.palette[i] = static_cast<uint8_t>(i * 20);
        p.d.colorKey = 2;
        // Palette pictures keep the index range and any alpha value.
        for (size_t i = 0; i < p.d.dataSize; i += bpp) p.d.pixels[i] &= 3;
    } else {
        p.d.colorKey = 0x00FF00FF;
    }
    // A picture without an alpha channel decodes with 255 in each fourth byte, so the source must
    // hold 255 there too or the byte comparison after a round trip would fail.
    if (!(flags & IMAGE_FLAG_ALPHA) && !(flags & IMAGE_FLAG_PALETTE))
        for (size_t i = 3; i < p.d.dataSize; i += 4) p.d.pixels[i] = 255;
}

// The expected size is in bytes for both variants, also for three-byte pixels. A refused stream is
// reported as a test failure, but the buffer is still returned, so the caller's comparison runs as
// well.
Bytes Unpack(const Bytes& packed, size_t expected, bool pixels) {
    Bytes out(expected);
    const bool ok = pixels ? UnpackPixelsRle(packed.data(), packed.size(), out.data(), expected)
                           : UnpackBytesRle(packed.data(), packed.size(), out.data(), expected);
    EXPECT_TRUE(ok);
    return out;
}

TEST(PpsRle, TokensMatchTheFormat) {
    struct Case {
        const char* name;
        Bytes input;
        Bytes packed;
    };
    Bytes hundred(100, 0x33), twenty(20000, 0x44);
    // The low two bits of a token give its kind: 0 a short run, 1 a literal, 2 a long run. 0x0C is
    // 3 << 2, a run of three; 0x05 is a literal of one. A long run keeps the low six bits of its
    // count in the token and the rest in the next byte: 100 = 1 * 64 + 36, and 36 << 2 | 2 = 0x92.
    // The largest count is 255 * 64 + 63 = 16383, so 20000 leaves a second run of 3617.
    const std::vector<Case> cases = {
        {"run then literal", {7, 7, 7, 5}, {0x0C, 7, 0x05, 5}},
        {"long run", hundred, {0x92, 0x01, 0x33}},
        {"run split at 16383", twenty, {0xFE, 0xFF, 0x44, static_cast<uint8_t>((3617 & 63) << 2 | 2), 3617 >> 6, 0x44}},
        {"pair splits a literal", {1, 2, 2, 3}, {0x05, 1, 0x08, 2, 0x05, 3}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes packed = PackBytesRle(c.input.data(), c.input.size());
        EXPECT_EQ(packed, c.packed);
        EXPECT_EQ(Unpack(packed, c.input.size(), false), c.input);
    }
}

TEST(PpsRle, PixelRunsUseThreeByteUnits) {
    const Bytes pixels = {1, 2, 3, 1, 2, 3, 9, 9, 9};
    // The packer takes a count of pixels, here 3, while unpacking works with the 9 bytes. Token
    // 0x08 is a run of two whole pixels; the 9, 9, 9 at the end is one literal pixel, not a run of
    // three bytes.
    const Bytes packed = PackPixelsRle(pixels.data(), 3);
    EXPECT_EQ(packed, (Bytes{0x08, 1, 2, 3, 0x05, 9, 9, 9}));
    EXPECT_EQ(Unpack(packed, pixels.size(), true), pixels);
}

TEST(PpsRle, StreamsThatDoNotFitAreRefused) {
    // A stream must fill the output exactly: coming up short is refused just like running over or
    // ending inside a token.
    Bytes out(4);
    const Bytes tooLong = {0x14, 7};        // run of 5 into 4
    const Bytes short1 = {0x0C, 7};         // run of 3 into 4
    const Bytes cutLiteral = {0x0D, 1, 2};  // literal of 3 with 2 bytes
    const Bytes cutLong = {0x92};           // long token without its count byte
    for (const Bytes* b : {&tooLong, &short1, &cutLiteral, &cutLong})
        EXPECT_FALSE(UnpackBytesRle(b->data(), b->size(), out.data(), out.size()));
}

struct Kind {
    const char* name;
    uint32_t flags;
};
// One entry per pixel layout: four bytes with and without alpha, one index byte, and an
// index-alpha pair. Each is crossed with the packing methods below.
const Kind kKinds[] = {
    {"32-bit alpha", IMAGE_FLAG_ALPHA},
    {"32-bit opaque", 0},
    {"palette", IMAGE_FLAG_PALETTE | IMAGE_FLAG_COLORKEY},
    {"palette alpha", IMAGE_FLAG_PALETTE | IMAGE_FLAG_ALPHA},
};

TEST(PpsFile, EveryMethodRoundTrips) {
    for (const Kind& k : kKinds) {
        for (uint8_t method : {PPS_METHOD_RAW, PPS_METHOD_RLE, PPS_METHOD_RLE_ZLIB, PPS_METHOD_ZLIB, PPS_METHOD_BEST}) {
            SCOPED_TRACE(std::string(k.name) + " method " + std::to_string(method));
            Picture src;
            Fill(src, k.flags);
            const Bytes file = EncodePps(src.d, nullptr, method);
            ASSERT_GE(file.size(), pps::kHeaderSize);
            // The header keeps the method that was asked for, also for PPS_METHOD_BEST.
            EXPECT_EQ(file[3], method);
            uint32_t fileSize;
            std::memcpy(&fileSize, &file[pps::kFileSize], 4);
            EXPECT_EQ(fileSize, file.size());
            Picture back;
            ASSERT_EQ(DecodePps(file.data(), file.size(), back.d), src.d.dataSize);
            EXPECT_EQ(back.d.width, 5);
            EXPECT_EQ(back.d.height, 4);
            EXPECT_EQ(back.d.frameCount, 3);
            EXPECT_EQ(back.d.flags, src.d.flags);
            EXPECT_EQ(back.d.colorKey, src.d.colorKey);
            EXPECT_EQ(back.d.anchorX, -3);
            EXPECT_EQ(back.d.anchorY, 7);
            ASSERT_NE(back.d.frameDelays, nullptr);
            EXPECT_EQ(back.d.frameDelays[0], 100u);
            EXPECT_EQ(back.d.frameDelays[2], 250u);
            // The sizes must agree before memcmp, which would otherwise read past the shorter
            // buffer.
            ASSERT_EQ(back.d.dataSize, src.d.dataSize);
            EXPECT_EQ(0, std::memcmp(back.d.pixels, src.d.pixels, src.d.dataSize));
            EXPECT_EQ(back.d.paletteCount, src.d.paletteCount);
            if (src.d.palette) {
                EXPECT_EQ(0, std::memcmp(back.d.palette, src.d.palette, 12));
            }
        }
    }
}

TEST(PpsFile, OpaquePictureComesBackWithFullAlpha) {
    Picture src;
    Fill(src, 0);
    for (size_t i = 3; i < src.d.dataSize; i += 4) src.d.pixels[i] = 17;  // ignored: the picture has no alpha channel
    // The method matters here: raw packing keeps the fourth byte as stored, as the corpus test
    // expects, so the 17 would not turn into 255 there.
    const Bytes file = EncodePps(src.d, nullptr, PPS_METHOD_ZLIB);
    Picture back;
    ASSERT_NE(DecodePps(file.data(), file.size(), back.d), 0u);
    for (size_t i = 3; i < back.d.dataSize; i += 4) ASSERT_EQ(back.d.pixels[i], 255);
}

// Offset of frame i's record in a file without palette.
size_t FrameRecordAt(const Bytes& file, int frame, size_t slot = 0) {
    // Records have no fixed spacing: each is followed by its packed bytes and its alpha bytes, so
    // reaching frame i means adding up the sizes of the frames before it. The slot is the byte
    // length of a palette between header and first record. Sizes are taken from the file
    // unchecked, so only pass an undamaged one.
    size_t pos = pps::kHeaderSize + slot;
    for (int i = 0; i < frame; ++i) {
        uint32_t packed, alpha;
        std::memcpy(&packed, &file[pos + pps::kPackedSize], 4);
        std::memcpy(&alpha, &file[pos + pps::kAlphaSize], 4);
        pos += pps::kFrameRecordSize + packed + alpha;
    }
    return pos;
}

uint32_t Word(const Bytes& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}

TEST(PpsFile, RepeatedFrameIsStoredAsDeltaAndFirstNever) {
    Picture src;
    Fill(src, IMAGE_FLAG_ALPHA);
    const size_t frame = src.d.dataSize / 3;
    // Fill already makes frame 2 equal to frame 0, so after this copy all three frames are the
    // same.
    std::memcpy(src.d.pixels + frame, src.d.pixels, frame);  // frame 1 repeats frame 0
    const Bytes file = EncodePps(src.d, nullptr, PPS_METHOD_BEST);
    // The first word of a record holds the frame flags. Frame 0 has no earlier frame to build on,
    // so it must never carry the delta flag.
    EXPECT_EQ(Word(file, FrameRecordAt(file, 0)) & PPS_FRAME_DELTA, 0u);
    EXPECT_NE(Word(file, FrameRecordAt(file, 1)) & PPS_FRAME_DELTA, 0u);
    Picture back;
    ASSERT_NE(DecodePps(file.data(), file.size(), back.d), 0u);
    EXPECT_EQ(0, std::memcmp(back.d.pixels, src.d.pixels, src.d.dataSize));
}

TEST(PpsFile, EmptyMethodStoresNoFrameData) {
    Picture src;
    Fill(src, IMAGE_FLAG_ALPHA);
    const Bytes file = EncodePps(src.d, nullptr, PPS_METHOD_EMPTY);
    for (int i = 0; i < 3; ++i) {
        const size_t at = FrameRecordAt(file, i);
        EXPECT_EQ(Word(file, at + pps::kPackedSize), 0u);
        EXPECT_EQ(Word(file, at + pps::kAlphaSize), 0u);
    }
    EXPECT_EQ(file.size(), pps::kHeaderSize + 3 * pps::kFrameRecordSize + 4);
    Picture back;
    // The decoder still reports the full pixel size, although the records hold no bytes to unpack.
    EXPECT_EQ(DecodePps(file.data(), file.size(), back.d), src.d.dataSize);
}

TEST(PpsFile, PaletteBlockIsCarriedAndKeyCleared) {
    Picture src;
    Fill(src, IMAGE_FLAG_PALETTE);
    src.d.flags = (src.d.flags & ~IMAGE_FLAG_PALETTE) | IMAGE_FLAG_PALETTE_BLOCK;
    std::free(src.d.palette);
    // The block is handed to EncodePps separately. The pointer must be null because the destructor
    // of src would free it a second time.
    src.d.palette = nullptr;
    uint8_t block[32];
    for (int i = 0; i < 32; ++i) block[i] = static_cast<uint8_t>(i + 1);
    const Bytes file = EncodePps(src.d, block, PPS_METHOD_RLE);
    Picture back;
    ASSERT_NE(DecodePps(file.data(), file.size(), back.d), 0u);
    ASSERT_NE(back.d.palette, nullptr);
    EXPECT_EQ(0, std::memcmp(back.d.palette, block, 32));
    // The source key was 2. 256 lies just above the largest 8-bit index, so no pixel can match it.
    EXPECT_EQ(back.d.colorKey, 256u);

    // Flagged as a palette as well, the block is read as paletteCount entries: more than the
    // block holds is refused (copies and palette lookups would read past its 32 bytes).
    src.d.flags |= IMAGE_FLAG_PALETTE;
    // Eleven entries of three bytes need 33 bytes, one more than the block has; the ten tried
    // afterwards need 30 and fit.
    src.d.paletteCount = 11;
    const Bytes tooMany = EncodePps(src.d, block, PPS_METHOD_RLE);
    Picture refused;
    EXPECT_EQ(DecodePps(tooMany.data(), tooMany.size(), refused.d), 0u);
    EXPECT_EQ(refused.d.palette, nullptr);
    src.d.paletteCount = 10;
    const Bytes fits = EncodePps(src.d, block, PPS_METHOD_RLE);
    Picture kept;
    ASSERT_NE(DecodePps(fits.data(), fits.size(), kept.d), 0u);
    EXPECT_EQ(0, std::memcmp(kept.d.palette, block, 32));
}

TEST(PpsFile, WriterNeedsTheMagicAndTheWholeBuffer) {
    Picture src;
    Fill(src, 0);
    Bytes file = EncodePps(src.d, nullptr, PPS_METHOD_RAW);
    // The size in the header is now one more than the buffer length passed in, so the writer must
    // refuse.
    EXPECT_FALSE(WritePpsFile(file.data(), file.size() - 1, "/tmp/never-written.pps"));
    // Byte 2 belongs to the magic; the method follows in byte 3. The reader has to refuse the
    // changed magic as well.
    file[2] = 'x';
    EXPECT_FALSE(WritePpsFile(file.data(), file.size(), "/tmp/never-written.pps"));
    Picture back;
    EXPECT_EQ(DecodePps(file.data(), file.size(), back.d), 0u);
}

TEST(PpsFile, DamagedFilesAreRefused) {
    Picture src;
    Fill(src, IMAGE_FLAG_PALETTE | IMAGE_FLAG_ALPHA);
    const Bytes good = EncodePps(src.d, nullptr, PPS_METHOD_ZLIB);
    const size_t slot = 12;  // four palette entries
    const size_t frame0 = FrameRecordAt(good, 0, slot);
    // Both helpers take the file by value and return the patched copy, so the good file stays
    // intact for the other cases and the calls can be nested.
    auto set32 = [](Bytes b, size_t at, uint32_t v) {
        std::memcpy(&b[at], &v, 4);
        return b;
    };
    auto set16 = [](Bytes b, size_t at, uint16_t v) {
        std::memcpy(&b[at], &v, 2);
        return b;
    };
    struct Case {
        const char* name;
        Bytes data;
    };
    Bytes badZlib = good;
    // Changes the fourth byte of the compressed data that follows the record of frame 0, leaving
    // all sizes correct, so only unpacking can notice the damage.
    badZlib[frame0 + pps::kFrameRecordSize + 3] ^= 0x55;
    Bytes badIndex = good;
    // A good file has 3 frames of 5 * 4 * 2 = 40 bytes, 120 in all, so 41 and 122 contradict its
    // dimensions. The huge picture would need 65535 * 65535 * 2 * 3 bytes, about 25.8 billion,
    // which does not fit in 32 bits.
    const std::vector<Case> cases = {
        {"frame count too large", set16(good, pps::kFrameCount, 4)},
        {"decoded size disagrees", set32(good, pps::kDecodedSize, src.d.dataSize + 2)},
        {"frame decoded size disagrees", set32(good, frame0 + pps::kFrameDecoded, 41)},
        {"packed size outside", set32(good, frame0 + pps::kPackedSize, 0x7FFFFFFF)},
        {"alpha size outside", set32(good, frame0 + pps::kAlphaSize, 0xFFFFFFF0)},
        {"bad zlib", badZlib},
        {"method 0",
         [&] {
             Bytes b = good;
             b[3] = 0;
             return b;
         }()},
        {"method 7",
         [&] {
             Bytes b = good;
             b[3] = 7;
             return b;
         }()},
        {"width 0", set16(good, pps::kWidth, 0)},
        {"palette count too large", set16(good, pps::kPaletteCount, 300)},
        {"palette smaller than indices", set16(good, pps::kPaletteCount, 2)},
        {"frame flags say 32-bit", set32(good, frame0 + pps::kFrameFlags, PPS_FRAME_ALPHA)},
        {"huge picture", set16(set16(set32(good, pps::kDecodedSize, 0), pps::kWidth, 65535), pps::kHeight, 65535)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture back;
        EXPECT_EQ(DecodePps(c.data.data(), c.data.size(), back.d), 0u);
        // A refusal must not leave a pixel buffer behind in the descriptor.
        EXPECT_EQ(back.d.pixels, nullptr);
    }
    // Tries each proper prefix, from no bytes at all to one byte short. The assertion stops at the
    // first length that is wrongly accepted.
    for (size_t n = 0; n < good.size(); ++n) {
        Picture back;
        ASSERT_EQ(DecodePps(good.data(), n, back.d), 0u) << "cut at " << n;
    }
}

}  // namespace
