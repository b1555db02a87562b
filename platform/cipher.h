// AES-ECB over whole 16-byte blocks, from libcrypto's EVP interface (AES-NI where the processor
// has it). No padding: callers add their own. One object is used by one thread at a time.
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat {

class AesEcb {
public:
    AesEcb();
    ~AesEcb();
    AesEcb(const AesEcb&) = delete;
    AesEcb& operator=(const AesEcb&) = delete;

    // keyBits 128, 192 or 256; any other value (or no key, or a libcrypto failure) answers false
    // and clears the key.
    bool SetKey(const uint8_t* key, int keyBits);
    bool HasKey() const { return m_keyBits != 0; }
    int KeyBits() const { return m_keyBits; }

    // n must be a multiple of 16; in and out may be the same buffer. False without a key, for
    // other lengths or when libcrypto fails (out is then unspecified).
    bool Encrypt(const uint8_t* in, size_t n, uint8_t* out);
    bool Decrypt(const uint8_t* in, size_t n, uint8_t* out);

private:
    bool Run(void* ctx, const uint8_t* in, size_t n, uint8_t* out);

    void* m_encrypt = nullptr;  // EVP_CIPHER_CTX, kept out of this header
    void* m_decrypt = nullptr;
    int m_keyBits = 0;
};

}  // namespace plat
