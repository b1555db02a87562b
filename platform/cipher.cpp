#include "platform/cipher.h"

#include <openssl/evp.h>

#include <climits>

namespace plat {
namespace {

const EVP_CIPHER* EcbFor(int keyBits) {
    switch (keyBits) {
    case 128:
        return EVP_aes_128_ecb();
    case 192:
        return EVP_aes_192_ecb();
    case 256:
        return EVP_aes_256_ecb();
    default:
        return nullptr;
    }
}

EVP_CIPHER_CTX* Ctx(void* p) { return static_cast<EVP_CIPHER_CTX*>(p); }

}  // namespace

AesEcb::AesEcb() : m_encrypt(EVP_CIPHER_CTX_new()), m_decrypt(EVP_CIPHER_CTX_new()) {}

AesEcb::~AesEcb() {
    EVP_CIPHER_CTX_free(Ctx(m_encrypt));
    EVP_CIPHER_CTX_free(Ctx(m_decrypt));
}

bool AesEcb::SetKey(const uint8_t* key, int keyBits) {
    m_keyBits = 0;
    const EVP_CIPHER* cipher = EcbFor(keyBits);
    if (!key || !cipher || !m_encrypt || !m_decrypt) return false;
    if (EVP_EncryptInit_ex(Ctx(m_encrypt), cipher, nullptr, key, nullptr) != 1 ||
        EVP_DecryptInit_ex(Ctx(m_decrypt), cipher, nullptr, key, nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(Ctx(m_encrypt), 0) != 1 || EVP_CIPHER_CTX_set_padding(Ctx(m_decrypt), 0) != 1)
        return false;
    m_keyBits = keyBits;
    return true;
}

bool AesEcb::Run(void* ctx, const uint8_t* in, size_t n, uint8_t* out) {
    if (!m_keyBits || n % 16 != 0 || (n && (!in || !out))) return false;
    // EVP_Cipher goes straight to the cipher, without EVP_CipherUpdate's buffering of partial
    // blocks (whole blocks only here); that walk cost as much as enciphering 100 bytes a call.
    // It takes int lengths: larger inputs go in slices of whole blocks.
    constexpr size_t kSlice = size_t(1) << 30;
    while (n > 0) {
        const size_t take = n < kSlice ? n : kSlice;
        if (EVP_Cipher(Ctx(ctx), out, in, static_cast<unsigned>(take)) != static_cast<int>(take)) return false;
        in += take;
        out += take;
        n -= take;
    }
    return true;
}

bool AesEcb::Encrypt(const uint8_t* in, size_t n, uint8_t* out) { return Run(m_encrypt, in, n, out); }
bool AesEcb::Decrypt(const uint8_t* in, size_t n, uint8_t* out) { return Run(m_decrypt, in, n, out); }

}  // namespace plat
