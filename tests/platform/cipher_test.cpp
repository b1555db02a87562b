/*
 * Checks AES in ECB mode against a published AES-128 answer, then checks that work is refused
 * without a key, with a bad key or on a partial block.
 */
#include "platform/cipher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// FIPS-197 appendix C.1: one block, then the same block repeated, enciphered in place.
TEST(AesEcb, EnciphersWholeBlocksInPlace) {
    uint8_t key[16], plain[16];
    for (int i = 0; i < 16; ++i) {
        key[i] = uint8_t(i);
        plain[i] = uint8_t(i * 0x11);
    }
    const std::vector<uint8_t> want = {0x69, 0xc4, 0xe0, 0xd8, 0x6a, 0x7b, 0x04, 0x30,
                                       0xd8, 0xcd, 0xb7, 0x80, 0x70, 0xb4, 0xc5, 0x5a};
    plat::AesEcb aes;
    ASSERT_TRUE(aes.SetKey(key, 128));
    std::vector<uint8_t> data(48);
    // Equal plain blocks must give equal cipher blocks, which holds only while no block is chained
    // to the one before it.
    for (int i = 0; i < 3; ++i) std::copy(plain, plain + 16, data.begin() + 16 * i);
    ASSERT_TRUE(aes.Encrypt(data.data(), data.size(), data.data()));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(std::vector<uint8_t>(data.begin() + 16 * i, data.begin() + 16 * i + 16), want) << i;
    ASSERT_TRUE(aes.Decrypt(data.data(), data.size(), data.data()));
    EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.begin() + 16), std::vector<uint8_t>(plain, plain + 16));
}

TEST(AesEcb, RefusesWithoutKeyOrWholeBlocks) {
    plat::AesEcb aes;
    uint8_t buf[32] = {};
    EXPECT_FALSE(aes.Encrypt(buf, 16, buf)) << "no key yet";
    EXPECT_FALSE(aes.SetKey(buf, 100));
    EXPECT_FALSE(aes.SetKey(nullptr, 128));
    EXPECT_FALSE(aes.HasKey());
    ASSERT_TRUE(aes.SetKey(buf, 256));
    EXPECT_EQ(aes.KeyBits(), 256);
    EXPECT_FALSE(aes.Encrypt(buf, 15, buf));
    EXPECT_FALSE(aes.Decrypt(buf, 17, buf));
    // Zero bytes is a whole number of blocks, so it succeeds where 15 and 17 are refused.
    EXPECT_TRUE(aes.Encrypt(buf, 0, buf));
}

}  // namespace
