/*
 * Checks the AES block cipher, its ECB buffer functions and the stateless Transform call, using
 * the FIPS 197 example vectors and libcrypto as references. Keys and vectors start as hex text or
 * generated bytes, go through both implementations, and the results are compared byte for byte.
 * ECB output runs one block past a whole-block input, so comparisons with libcrypto cover just the
 * part both produce. That extra block and the length rule behind it have tests of their own.
 */
#include "net/qfx_aes.h"
#include "net/qfx_codec.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Two digits make one byte. The bound i + 1 < size drops a lone last digit, so "0a1" gives just
// 0x0a. A pair with no hex digit makes std::stoi throw.
std::vector<uint8_t> Hex(const std::string& text) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < text.size(); i += 2) out.push_back(uint8_t(std::stoi(text.substr(i, 2), nullptr, 16)));
    return out;
}

TEST(QfxAes, Fips197AppendixCVectors) {
    struct Case {
        int bits;
        const char* key;
        const char* cipher;
    };
    const Case cases[] = {
        {128, "000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {192, "000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {256, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "8ea2b7ca516745bfeafc49904b496089"},
    };
    const std::vector<uint8_t> plain = Hex("00112233445566778899aabbccddeeff");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        QfxAes aes;
        // The vector from Hex is destroyed at the end of this statement while aes is used
        // afterwards, so SetKey must take what it needs from the key and keep no pointer to it.
        ASSERT_TRUE(aes.SetKey(Hex(c.key).data(), c.bits));
        uint8_t out[16], back[16];
        aes.EncryptBlock(plain.data(), out);
        EXPECT_EQ(std::vector<uint8_t>(out, out + 16), Hex(c.cipher));
        aes.DecryptBlock(out, back);
        EXPECT_EQ(std::vector<uint8_t>(back, back + 16), plain);
    }
}

TEST(QfxAes, RefusesOtherKeyLengths) {
    const uint8_t key[32] = {};
    QfxAes aes;
    // 127 lies just under a valid size and 160 between two valid ones. 512 bits would need 64
    // bytes, twice what key holds, so the length must be refused before the key is read.
    for (int bits : {0, 64, 127, 160, 512}) EXPECT_FALSE(aes.SetKey(key, bits)) << bits;
    EXPECT_FALSE(aes.SetKey(nullptr, 128));
    // The same object took all the refused calls, so this also shows that none of them left it
    // keyed.
    EXPECT_FALSE(aes.HasKey());
}

// Any size other than 128 or 192 falls through to AES-256, so callers must pass one of the three
// AES sizes. The returned objects belong to libcrypto and are not freed.
const EVP_CIPHER* OpenSslEcb(int bits) {
    return bits == 128 ? EVP_aes_128_ecb() : bits == 192 ? EVP_aes_192_ecb() : EVP_aes_256_ecb();
}

// libcrypto as an independent oracle over many random keys and multi-block buffers.
TEST(QfxAes, AgreesWithLibcryptoOnRandomKeysAndBlocks) {
    // The fixed seed makes keys, lengths and texts repeat on every run, so a failure reported by
    // key size and round can be reproduced.
    std::mt19937 random(20261214);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ASSERT_NE(ctx, nullptr);
    for (int bits : {128, 192, 256}) {
        for (int round = 0; round < 200; ++round) {
            std::vector<uint8_t> key(size_t(bits / 8));
            for (auto& b : key) b = uint8_t(random());
            // One to eight whole blocks, 16 to 128 bytes. With padding off libcrypto takes whole
            // blocks only.
            const size_t blocks = 1 + random() % 8;
            std::vector<uint8_t> plain(blocks * 16);
            for (auto& b : plain) b = uint8_t(random());

            std::vector<uint8_t> expected(plain.size());
            int n = 0;
            ASSERT_EQ(EVP_EncryptInit_ex(ctx, OpenSslEcb(bits), nullptr, key.data(), nullptr), 1);
            EVP_CIPHER_CTX_set_padding(ctx, 0);
            ASSERT_EQ(EVP_EncryptUpdate(ctx, expected.data(), &n, plain.data(), int(plain.size())), 1);
            ASSERT_EQ(size_t(n), plain.size());

            QfxAes aes;
            ASSERT_TRUE(aes.SetKey(key.data(), bits));
            // Sized by the codec's own rule: 16 bytes of input need 32 of output. The comparison
            // below therefore walks the length of expected, not of ours.
            std::vector<uint8_t> ours(QfxAesOutputLength(plain.size()));
            QfxAesEncryptEcb(aes, plain.data(), plain.size(), ours.data());
            ASSERT_TRUE(std::equal(expected.begin(), expected.end(), ours.begin()))
                << bits << "-bit key, round " << round;

            // Deciphers libcrypto's ciphertext rather than ours, so an error shared by both of our
            // directions could not cancel out.
            std::vector<uint8_t> back(QfxAesOutputLength(expected.size()));
            QfxAesDecryptEcb(aes, expected.data(), expected.size(), back.data());
            ASSERT_TRUE(std::equal(plain.begin(), plain.end(), back.begin()));
        }
    }
    EVP_CIPHER_CTX_free(ctx);
}

TEST(QfxAes, EcbPadsThePartialBlockWithZeros) {
    const std::vector<uint8_t> key = Hex("2b7e151628aed2a6abf7158809cf4f3c");
    QfxAes aes;
    ASSERT_TRUE(aes.SetKey(key.data(), 128));
    const uint8_t tail[5] = {1, 2, 3, 4, 5};
    uint8_t padded[16] = {1, 2, 3, 4, 5};
    uint8_t ecb[16], block[16];
    EXPECT_EQ(QfxAesEncryptEcb(aes, tail, 5, ecb), 16u);
    aes.EncryptBlock(padded, block);
    EXPECT_EQ(std::vector<uint8_t>(ecb, ecb + 16), std::vector<uint8_t>(block, block + 16));

    // A whole-block input gets one more block, which is zero bytes rather than leftovers.
    uint8_t whole[16] = {9};
    uint8_t out[32];
    // The 0xCC fill makes any output byte left unwritten show up as nonzero in the last check.
    std::fill(out, out + 32, 0xCC);
    EXPECT_EQ(QfxAesEncryptEcb(aes, whole, 16, out), 32u);
    EXPECT_EQ(std::vector<uint8_t>(out + 16, out + 32), std::vector<uint8_t>(16, 0));
}

// Every call names its key: a changed key under the same pointer, or another key between two
// uses of one, enciphers with the key given, never with one prepared for an earlier call.
TEST(QfxCipher, EachCallUsesTheKeyItIsGiven) {
    uint8_t key[16] = {1, 2, 3};
    const uint8_t other[24] = {9, 8, 7};
    const uint8_t text[32] = "the same text under three keys";
    // Enciphers the 32-byte text under k and checks it against libcrypto before returning it; 48
    // bytes leave room for the extra block. EXPECT is used because a failing ASSERT cannot return
    // from a lambda that yields a value.
    auto seal = [&](const uint8_t* k, int bits) {
        std::vector<uint8_t> out(48);
        size_t length = 0;
        EXPECT_EQ(QfxCipher::Transform(k, bits, text, 32, out.data(), &length, 0x101), 1);
        std::vector<uint8_t> expected(32);
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        int n = 0;
        EVP_EncryptInit_ex(ctx, OpenSslEcb(bits), nullptr, k, nullptr);
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        EVP_EncryptUpdate(ctx, expected.data(), &n, text, 32);
        EVP_CIPHER_CTX_free(ctx);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin()));
        return out;
    };
    const std::vector<uint8_t> first = seal(key, 128);
    // Only the last byte changes and the address stays the same, so a key schedule remembered by
    // pointer would give the first ciphertext again.
    key[15] = 0x55;
    const std::vector<uint8_t> changed = seal(key, 128);
    EXPECT_NE(first, changed);
    const std::vector<uint8_t> longer = seal(other, 192);
    EXPECT_NE(longer, changed);
    EXPECT_EQ(seal(key, 128), changed);
}

TEST(QfxCipher, OutputLengthsAndDirections) {
    const uint8_t key[16] = {1};
    struct Case {
        size_t in;
        size_t out;
    };
    // A null output asks for the length alone, which is n - n % 16 + 16: 15 gives 15 - 15 + 16 =
    // 16, and 16 gives 16 - 0 + 16 = 32.
    for (const Case c : {Case{0, 16}, {1, 16}, {15, 16}, {16, 32}, {32, 48}}) {
        size_t length = 0;
        EXPECT_EQ(QfxCipher::Transform(key, 128, nullptr, c.in, nullptr, &length, 0x101), 1);
        EXPECT_EQ(length, c.out) << c.in;
    }
    size_t length = 12345;
    EXPECT_EQ(QfxCipher::Transform(key, 128, nullptr, 16, nullptr, &length, 0x001), 0) << "no AES flag";
    EXPECT_EQ(QfxCipher::Transform(key, 128, nullptr, 16, nullptr, &length, 0x100), 0) << "no direction";
    EXPECT_EQ(QfxCipher::Transform(key, 128, nullptr, 16, nullptr, &length, 0x103), 0) << "both directions";
    EXPECT_EQ(length, 12345u) << "no length reported on refusal";

    const uint8_t text[20] = "hall record 0123456";
    uint8_t sealed[32], opened[48];
    ASSERT_EQ(QfxCipher::Transform(key, 128, text, 20, sealed, &length, 0x101), 1);
    // Deciphering follows the same length rule, so 32 bytes in report 48 out. The length does not
    // tell where the text ends; the test takes its 19 characters by count.
    ASSERT_EQ(QfxCipher::Transform(key, 128, sealed, 32, opened, &length, 0x102), 1);
    EXPECT_EQ(length, 48u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(opened), 19), "hall record 0123456");
}

}  // namespace
