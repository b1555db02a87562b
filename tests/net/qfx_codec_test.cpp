/*
 * Tests the packet codec, which wraps a message in a compression stage and then a cipher stage, in
 * place in one buffer. Each stage puts a 20-byte header of five little-endian words before its
 * payload: flags, source length, two zeros and payload length. Direction 1 encodes and 2 decodes,
 * undoing the cipher stage first. Some tests run both stages through Process, while others call
 * one stage directly or build its bytes by hand to make header and payload disagree.
 */
#include "net/qfx_byte_buffer.h"
#include "net/qfx_codec.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const uint8_t kCodecKey[16] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE,
                               0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};

// Joins single bytes, so the result depends on neither the host's byte order nor alignment. The
// caller must make sure four bytes exist at offset.
uint32_t Word(const QfxByteBuffer& b, size_t offset) {
    const uint8_t* p = b.GetData(offset);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::vector<uint32_t> Words(const QfxByteBuffer& b, size_t offset, int count) {
    std::vector<uint32_t> out;
    for (int i = 0; i < count; ++i) out.push_back(Word(b, offset + 4 * size_t(i)));
    return out;
}

void Fill(QfxByteBuffer& b, const std::string& text) { b.Append(text.data(), text.size()); }

std::string BufferText(const QfxByteBuffer& b) {
    return std::string(reinterpret_cast<const char*>(b.GetData()), b.GetSize());
}

TEST(QfxPacketCodec, TwelveBytesWithBothStagesOffBecomeFiftyTwo) {
    QfxPacketCodec codec(nullptr, 0, 0, 0);
    QfxByteBuffer b;
    Fill(b, "twelve bytes");
    ASSERT_EQ(codec.Process(b, 1), 1);
    ASSERT_EQ(b.GetSize(), 52u);
    // The inner stage makes 20 + 12 = 32 bytes, which is the source length of the outer one, and
    // 20 + 32 gives 52. The text therefore starts at offset 40.
    EXPECT_EQ(Words(b, 0, 5), (std::vector<uint32_t>{0, 32, 0, 0, 32}));
    EXPECT_EQ(Words(b, 20, 5), (std::vector<uint32_t>{0, 12, 0, 0, 12}));
    EXPECT_EQ(BufferText(b).substr(40), "twelve bytes");
    ASSERT_EQ(codec.Process(b, 2), 1);
    EXPECT_EQ(BufferText(b), "twelve bytes");
    EXPECT_EQ(codec.Process(b, 3), 0);
}

// The game connection's settings, checked against libcrypto deciphering the payload.
TEST(QfxPacketCodec, GameSettingsLayoutMatchesAnIndependentDecipher) {
    // With the inner header the cipher sees n + 20 bytes, so 11 gives 31 and a payload of 32,
    // while 12 gives exactly 32 and a payload of 48. 0 covers an empty message.
    for (size_t n : {0u, 1u, 11u, 12u, 28u, 4000u}) {
        SCOPED_TRACE(n);
        std::string message(n, '\0');
        for (size_t i = 0; i < n; ++i) message[i] = char('a' + i % 26);
        QfxPacketCodec codec(kCodecKey, 128, QFX_CIPHER_AES, 0);
        QfxByteBuffer b;
        Fill(b, message);
        ASSERT_EQ(codec.Process(b, 1), 1);
        const uint32_t c = uint32_t((n + 20) - (n + 20) % 16 + 16);
        EXPECT_EQ(Words(b, 0, 5), (std::vector<uint32_t>{0x100, uint32_t(n + 20), 0, 0, c}));
        ASSERT_EQ(b.GetSize(), 20 + c);

        std::vector<uint8_t> plain(c);
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        int got = 0;
        EVP_DecryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, kCodecKey, nullptr);
        // With padding on, the update would hold back the last block. Here the tail is zero fill
        // or an extra block, not standard padding, and the checks below stop at 20 + n bytes.
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        EVP_DecryptUpdate(ctx, plain.data(), &got, b.GetData(20), int(c));
        EVP_CIPHER_CTX_free(ctx);
        QfxByteBuffer inner;
        inner.Append(plain.data(), plain.size());
        EXPECT_EQ(Words(inner, 0, 5), (std::vector<uint32_t>{0, uint32_t(n), 0, 0, uint32_t(n)}));
        EXPECT_EQ(BufferText(inner).substr(20, n), message);

        ASSERT_EQ(codec.Process(b, 2), 1);
        EXPECT_EQ(BufferText(b), message);
    }
}

TEST(QfxPacketCodec, DecodingFollowsTheHeaderFlagsNotTheSettings) {
    // All three hold the key, even the one that enciphers nothing, because it must still decode
    // what the other two produce.
    QfxPacketCodec plainCodec(kCodecKey, 128, 0, 0);
    QfxPacketCodec aesCodec(kCodecKey, 128, QFX_CIPHER_AES, 0);
    QfxPacketCodec zipCodec(kCodecKey, 128, QFX_CIPHER_AES, QFX_COMPRESS_ZLIB);
    QfxPacketCodec* codecs[] = {&plainCodec, &aesCodec, &zipCodec};
    const std::string message(3000, 'm');
    for (QfxPacketCodec* encoder : codecs) {
        for (QfxPacketCodec* decoder : codecs) {
            QfxByteBuffer b;
            Fill(b, message);
            ASSERT_EQ(encoder->Process(b, 1), 1);
            ASSERT_EQ(decoder->Process(b, 2), 1);
            EXPECT_EQ(BufferText(b), message);
        }
    }
}

TEST(QfxPacketCodec, CompressedStageHasNoFinalBlockAndShrinksRepetitiveData) {
    QfxPacketCodec codec(nullptr, 0, 0, QFX_COMPRESS_ZLIB);
    const std::string message(40000, 'z');  // two input blocks of the deflate loop
    QfxByteBuffer b;
    Fill(b, message);
    ASSERT_EQ(codec.CompressStage(b, 1), 1);
    const uint32_t m = Word(b, 16);
    EXPECT_EQ(Words(b, 0, 2), (std::vector<uint32_t>{QFX_COMPRESS_ZLIB, 40000}));
    EXPECT_LT(m, 1000u);
    ASSERT_EQ(b.GetSize(), 20 + m);

    // The peers' decompressor sees a stream that ends at a sync-flush point, not a finished one.
    z_stream zs{};
    ASSERT_EQ(inflateInit(&zs), Z_OK);
    std::vector<uint8_t> out(50000);
    zs.next_in = b.GetData(20);
    zs.avail_in = m;
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    // Z_OK instead of Z_STREAM_END shows that no final block was met. The output has 10000 bytes
    // to spare, so inflate did not stop for lack of room.
    EXPECT_EQ(inflate(&zs, Z_SYNC_FLUSH), Z_OK);
    EXPECT_EQ(zs.total_out, 40000u);
    inflateEnd(&zs);

    ASSERT_EQ(codec.CompressStage(b, 2), 1);
    EXPECT_EQ(BufferText(b), message);
}

// Unlike the codec's own output, compress writes a finished stream, and the exact-length case
// below shows that decoding accepts this form too. compressBound gives the worst case, then size
// is cut to what was written.
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& data) {
    uLongf size = compressBound(uLong(data.size()));
    std::vector<uint8_t> out(size);
    compress(out.data(), &size, data.data(), uLong(data.size()));
    out.resize(size);
    return out;
}

// Takes the header values as given, without checking them against bytes, so a case can state
// lengths that do not match.
QfxByteBuffer Stage(uint32_t flags, uint32_t source, uint32_t payload, const std::vector<uint8_t>& bytes) {
    QfxByteBuffer b;
    const uint32_t h[5] = {flags, source, 0, 0, payload};
    for (uint32_t w : h) {
        const uint8_t le[4] = {uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)};
        b.Append(le, 4);
    }
    if (!bytes.empty()) b.Append(bytes.data(), bytes.size());
    return b;
}

TEST(QfxPacketCodec, RefusesStagesThatDoNotAddUp) {
    QfxPacketCodec codec(kCodecKey, 128, QFX_CIPHER_AES, QFX_COMPRESS_ZLIB);
    const std::vector<uint8_t> zipped = Deflate(std::vector<uint8_t>(100, 7));
    std::vector<uint8_t> corrupt = zipped;
    // The first two bytes are the zlib header and stay intact, so the damage lies in the deflate
    // data behind it.
    corrupt[2] ^= 0xFF;
    corrupt[3] ^= 0x5A;
    const std::vector<uint8_t> bomb = Deflate(std::vector<uint8_t>((1u << 20) + 1, 0));
    // Arbitrary bytes will do as ciphertext: ECB has no integrity check, so the cipher cases turn
    // on flags and lengths alone.
    const std::vector<uint8_t> blocks(32, 1);

    struct Case {
        const char* name;
        int stage;
        QfxByteBuffer buffer;
        int ok;
    };
    Case cases[] = {
        {"zlib payload exact", 0, Stage(0x400, 100, uint32_t(zipped.size()), zipped), 1},
        {"zlib payload one short", 0, Stage(0x400, 100, uint32_t(zipped.size() + 1), zipped), 0},
        {"zlib payload one long", 0, Stage(0x400, 100, uint32_t(zipped.size() - 1), zipped), 0},
        {"zlib corrupt", 0, Stage(0x400, 100, uint32_t(zipped.size()), corrupt), 0},
        {"zlib beyond the inflate cap", 0, Stage(0x400, 1, uint32_t(bomb.size()), bomb), 0},
        {"zlib flags in a cipher stage", 1, Stage(0x400, 16, 32, blocks), 0},
        {"cipher source within payload", 1, Stage(0x100, 32, 32, blocks), 1},
        {"cipher source beyond payload", 1, Stage(0x100, 33, 32, blocks), 0},
        {"cipher payload mismatch", 1, Stage(0x100, 16, 48, blocks), 0},
        {"shorter than a header", 1, QfxByteBuffer(), 0},
    };
    // The reference is not const because decoding rewrites the buffer in place.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int ok = c.stage == 0 ? codec.CompressStage(c.buffer, 2) : codec.CipherStage(c.buffer, 2);
        EXPECT_EQ(ok, c.ok);
    }
}

TEST(QfxPacketCodec, CipherFlagsWithoutAesFailToEncode) {
    // Nonzero flags without the AES bit must fail, not fall back to sending plain text as flags of
    // 0 do. A missing key fails likewise once AES is asked for.
    QfxPacketCodec codec(kCodecKey, 128, 0x200, 0);
    QfxByteBuffer b;
    Fill(b, "x");
    EXPECT_EQ(codec.Process(b, 1), 0);
    QfxPacketCodec keyless(nullptr, 128, QFX_CIPHER_AES, 0);
    QfxByteBuffer c;
    Fill(c, "x");
    EXPECT_EQ(keyless.Process(c, 1), 0);
}

}  // namespace
