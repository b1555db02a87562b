/*
 * Runs ECB over byte strings of any length: whole blocks go through the cipher in one call, then
 * the last 16 output bytes are filled separately.
 */
#include "net/qfx_aes.h"

#include <cstring>

size_t QfxAesEncryptEcb(const QfxAes& aes, const uint8_t* in, size_t n, uint8_t* out) {
    const size_t total = QfxAesOutputLength(n);
    if (!out) return total;
    const size_t whole = n - n % 16;
    if (!aes.HasKey() || !aes.EncryptBlocks(in, whole, out)) return 0;
    if (n % 16) {
        uint8_t block[16] = {};
        // With n = 20, whole is 16, and these 4 bytes are still plain even in place, since only 16
        // were written.
        std::memcpy(block, in + whole, n % 16);
        aes.EncryptBlock(block, out + whole);
    } else {
        std::memset(out + whole, 0, 16);
    }
    return total;
}

size_t QfxAesDecryptEcb(const QfxAes& aes, const uint8_t* in, size_t n, uint8_t* out) {
    const size_t total = QfxAesOutputLength(n);
    if (!out) return total;
    const size_t whole = n - n % 16;
    if (!aes.HasKey() || !aes.DecryptBlocks(in, whole, out)) return 0;
    std::memset(out + whole, 0, 16);
    return total;
}
