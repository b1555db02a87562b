// AES block cipher (FIPS-197) with 128-, 192- and 256-bit keys, and ECB over byte strings.
// The S-boxes and round tables are built once per process on the first key setup.
// A QfxAes object is not shared between threads while its key changes.
#pragma once
#include <cstddef>
#include <cstdint>

class QfxAes {
public:
    // keyBits 128, 192 or 256; any other value (or no key) answers false and clears the key.
    bool SetKey(const uint8_t* key, int keyBits);
    bool HasKey() const { return m_rounds != 0; }
    void EncryptBlock(const uint8_t in[16], uint8_t out[16]) const;
    void DecryptBlock(const uint8_t in[16], uint8_t out[16]) const;

private:
    int m_rounds = 0;
    uint32_t m_encKey[60] = {};
    uint32_t m_decKey[60] = {};
};

// Output length of the ECB transforms: n - n % 16 + 16 (always one block more than whole blocks).
inline size_t QfxAesOutputLength(size_t n) { return n - n % 16 + 16; }

// Enciphers each whole block; a last partial block is padded with zeros and enciphered; when n is
// a multiple of 16 the extra block is zero bytes. out holds QfxAesOutputLength(n) bytes.
// With out null only the length is reported. Answers the output length.
size_t QfxAesEncryptEcb(const QfxAes& aes, const uint8_t* in, size_t n, uint8_t* out);
// Deciphers each whole block; bytes of a trailing partial block are never read and the rest of
// the output is zero. out holds QfxAesOutputLength(n) bytes.
size_t QfxAesDecryptEcb(const QfxAes& aes, const uint8_t* in, size_t n, uint8_t* out);
