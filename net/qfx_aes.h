// AES block cipher (FIPS-197) with 128-, 192- and 256-bit keys, and ECB over byte strings with
// the wire's zero padding. The blocks are enciphered by libcrypto (platform/cipher.h).
// A QfxAes object is used by one thread at a time.
#pragma once
#include "platform/cipher.h"

#include <cstddef>
#include <cstdint>

class QfxAes {
public:
    // keyBits 128, 192 or 256; any other value (or no key) answers false and clears the key.
    bool SetKey(const uint8_t* key, int keyBits) { return m_cipher.SetKey(key, keyBits); }
    bool HasKey() const { return m_cipher.HasKey(); }
    void EncryptBlock(const uint8_t in[16], uint8_t out[16]) const { EncryptBlocks(in, 16, out); }
    void DecryptBlock(const uint8_t in[16], uint8_t out[16]) const { DecryptBlocks(in, 16, out); }
    // n a multiple of 16; in and out may be the same buffer. False without a key.
    bool EncryptBlocks(const uint8_t* in, size_t n, uint8_t* out) const { return m_cipher.Encrypt(in, n, out); }
    bool DecryptBlocks(const uint8_t* in, size_t n, uint8_t* out) const { return m_cipher.Decrypt(in, n, out); }

private:
    // Enciphering whole blocks in ECB leaves no state behind between calls.
    mutable plat::AesEcb m_cipher;
};

// Output length of the ECB transforms: n - n % 16 + 16 (always one block more than whole blocks).
inline size_t QfxAesOutputLength(size_t n) { return n - n % 16 + 16; }

// Enciphers each whole block; a last partial block is padded with zeros and enciphered; when n is
// a multiple of 16 the extra block is zero bytes. out holds QfxAesOutputLength(n) bytes and may
// be in itself. With out null only the length is reported. Answers the output length, 0 when the
// cipher has no key.
size_t QfxAesEncryptEcb(const QfxAes& aes, const uint8_t* in, size_t n, uint8_t* out);
// Deciphers each whole block; bytes of a trailing partial block are never read and the rest of
// the output is zero. out holds QfxAesOutputLength(n) bytes and may be in itself. Answers the
// output length, 0 when the cipher has no key.
size_t QfxAesDecryptEcb(const QfxAes& aes, const uint8_t* in, size_t n, uint8_t* out);
