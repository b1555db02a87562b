#include "net/qfx_aes.h"

#include <cstring>
#include <mutex>

namespace {

struct Tables {
    uint8_t sbox[256];
    uint8_t inv[256];
    uint32_t te[4][256];
    uint32_t td[4][256];
    uint32_t rcon[10];
};

Tables g_tables;
std::once_flag g_tablesOnce;

uint8_t XTime(uint8_t x) { return uint8_t((x << 1) ^ ((x & 0x80) ? 0x1B : 0)); }

uint8_t Mul(uint8_t a, uint8_t b) {
    uint8_t r = 0;
    while (b) {
        if (b & 1)
            r ^= a;
        a = XTime(a);
        b >>= 1;
    }
    return r;
}

uint32_t Ror8(uint32_t x) { return (x >> 8) | (x << 24); }

void BuildTables() {
    Tables& t = g_tables;
    // Walk the multiplicative group with generator 3 to find inverses, then apply the affine map.
    uint8_t p = 1, q = 1;
    do {
        p = uint8_t(p ^ XTime(p));                 // p *= 3
        q ^= uint8_t(q << 1);                      // q /= 3
        q ^= uint8_t(q << 2);
        q ^= uint8_t(q << 4);
        if (q & 0x80)
            q ^= 0x09;
        const uint8_t x = uint8_t(q ^ (q << 1 | q >> 7) ^ (q << 2 | q >> 6) ^ (q << 3 | q >> 5) ^
                                  (q << 4 | q >> 4));
        t.sbox[p] = uint8_t(x ^ 0x63);
    } while (p != 1);
    t.sbox[0] = 0x63;
    for (int i = 0; i < 256; ++i)
        t.inv[t.sbox[i]] = uint8_t(i);

    for (int i = 0; i < 256; ++i) {
        const uint8_t s = t.sbox[i];
        const uint32_t e = uint32_t(Mul(s, 2)) << 24 | uint32_t(s) << 16 | uint32_t(s) << 8 |
                           uint32_t(Mul(s, 3));
        const uint8_t v = t.inv[i];
        const uint32_t d = uint32_t(Mul(v, 14)) << 24 | uint32_t(Mul(v, 9)) << 16 |
                           uint32_t(Mul(v, 13)) << 8 | uint32_t(Mul(v, 11));
        t.te[0][i] = e;
        t.td[0][i] = d;
        for (int k = 1; k < 4; ++k) {
            t.te[k][i] = Ror8(t.te[k - 1][i]);
            t.td[k][i] = Ror8(t.td[k - 1][i]);
        }
    }
    uint8_t r = 1;
    for (int i = 0; i < 10; ++i) {
        t.rcon[i] = uint32_t(r) << 24;
        r = XTime(r);
    }
}

const Tables& T() {
    std::call_once(g_tablesOnce, BuildTables);
    return g_tables;
}

uint32_t Load(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

void Store(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

uint32_t SubWord(const Tables& t, uint32_t w) {
    return uint32_t(t.sbox[w >> 24]) << 24 | uint32_t(t.sbox[(w >> 16) & 0xFF]) << 16 |
           uint32_t(t.sbox[(w >> 8) & 0xFF]) << 8 | t.sbox[w & 0xFF];
}

} // namespace

bool QfxAes::SetKey(const uint8_t* key, int keyBits) {
    m_rounds = 0;
    if (!key || (keyBits != 128 && keyBits != 192 && keyBits != 256))
        return false;
    const Tables& t = T();
    const int nk = keyBits / 32;
    const int rounds = nk + 6;
    const int words = 4 * (rounds + 1);
    for (int i = 0; i < nk; ++i)
        m_encKey[i] = Load(key + 4 * i);
    for (int i = nk; i < words; ++i) {
        uint32_t temp = m_encKey[i - 1];
        if (i % nk == 0)
            temp = SubWord(t, (temp << 8) | (temp >> 24)) ^ t.rcon[i / nk - 1];
        else if (nk > 6 && i % nk == 4)
            temp = SubWord(t, temp);
        m_encKey[i] = m_encKey[i - nk] ^ temp;
    }
    // Equivalent inverse cipher: round keys in reverse order, InvMixColumns on the inner ones.
    for (int r = 0; r <= rounds; ++r) {
        for (int c = 0; c < 4; ++c) {
            uint32_t w = m_encKey[4 * (rounds - r) + c];
            if (r > 0 && r < rounds)
                w = t.td[0][t.sbox[w >> 24]] ^ t.td[1][t.sbox[(w >> 16) & 0xFF]] ^
                    t.td[2][t.sbox[(w >> 8) & 0xFF]] ^ t.td[3][t.sbox[w & 0xFF]];
            m_decKey[4 * r + c] = w;
        }
    }
    m_rounds = rounds;
    return true;
}

void QfxAes::EncryptBlock(const uint8_t in[16], uint8_t out[16]) const {
    const Tables& t = T();
    const uint32_t* rk = m_encKey;
    uint32_t s0 = Load(in) ^ rk[0], s1 = Load(in + 4) ^ rk[1];
    uint32_t s2 = Load(in + 8) ^ rk[2], s3 = Load(in + 12) ^ rk[3];
    const auto& te = t.te;
    for (int r = 1; r < m_rounds; ++r) {
        rk += 4;
        const uint32_t t0 = te[0][s0 >> 24] ^ te[1][(s1 >> 16) & 0xFF] ^ te[2][(s2 >> 8) & 0xFF] ^
                            te[3][s3 & 0xFF] ^ rk[0];
        const uint32_t t1 = te[0][s1 >> 24] ^ te[1][(s2 >> 16) & 0xFF] ^ te[2][(s3 >> 8) & 0xFF] ^
                            te[3][s0 & 0xFF] ^ rk[1];
        const uint32_t t2 = te[0][s2 >> 24] ^ te[1][(s3 >> 16) & 0xFF] ^ te[2][(s0 >> 8) & 0xFF] ^
                            te[3][s1 & 0xFF] ^ rk[2];
        const uint32_t t3 = te[0][s3 >> 24] ^ te[1][(s0 >> 16) & 0xFF] ^ te[2][(s1 >> 8) & 0xFF] ^
                            te[3][s2 & 0xFF] ^ rk[3];
        s0 = t0, s1 = t1, s2 = t2, s3 = t3;
    }
    rk += 4;
    const uint8_t* s = t.sbox;
    auto last = [s](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        return uint32_t(s[a >> 24]) << 24 | uint32_t(s[(b >> 16) & 0xFF]) << 16 |
               uint32_t(s[(c >> 8) & 0xFF]) << 8 | s[d & 0xFF];
    };
    Store(out, last(s0, s1, s2, s3) ^ rk[0]);
    Store(out + 4, last(s1, s2, s3, s0) ^ rk[1]);
    Store(out + 8, last(s2, s3, s0, s1) ^ rk[2]);
    Store(out + 12, last(s3, s0, s1, s2) ^ rk[3]);
}

void QfxAes::DecryptBlock(const uint8_t in[16], uint8_t out[16]) const {
    const Tables& t = T();
    const uint32_t* rk = m_decKey;
    uint32_t s0 = Load(in) ^ rk[0], s1 = Load(in + 4) ^ rk[1];
    uint32_t s2 = Load(in + 8) ^ rk[2], s3 = Load(in + 12) ^ rk[3];
    const auto& td = t.td;
    for (int r = 1; r < m_rounds; ++r) {
        rk += 4;
        const uint32_t t0 = td[0][s0 >> 24] ^ td[1][(s3 >> 16) & 0xFF] ^ td[2][(s2 >> 8) & 0xFF] ^
                            td[3][s1 & 0xFF] ^ rk[0];
        const uint32_t t1 = td[0][s1 >> 24] ^ td[1][(s0 >> 16) & 0xFF] ^ td[2][(s3 >> 8) & 0xFF] ^
                            td[3][s2 & 0xFF] ^ rk[1];
        const uint32_t t2 = td[0][s2 >> 24] ^ td[1][(s1 >> 16) & 0xFF] ^ td[2][(s0 >> 8) & 0xFF] ^
                            td[3][s3 & 0xFF] ^ rk[2];
        const uint32_t t3 = td[0][s3 >> 24] ^ td[1][(s2 >> 16) & 0xFF] ^ td[2][(s1 >> 8) & 0xFF] ^
                            td[3][s0 & 0xFF] ^ rk[3];
        s0 = t0, s1 = t1, s2 = t2, s3 = t3;
    }
    rk += 4;
    const uint8_t* v = t.inv;
    auto last = [v](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        return uint32_t(v[a >> 24]) << 24 | uint32_t(v[(b >> 16) & 0xFF]) << 16 |
               uint32_t(v[(c >> 8) & 0xFF]) << 8 | v[d & 0xFF];
    };
    Store(out, last(s0, s3, s2, s1) ^ rk[0]);
    Store(out + 4, last(s1, s0, s3, s2) ^ rk[1]);
    Store(out + 8, last(s2, s1, s0, s3) ^ rk[2]);
    Store(out + 12, last(s3, s2, s1, s0) ^ rk[3]);
}

size_t QfxAesEncryptEcb(const QfxAes& aes, const uint8_t* in, size_t n, uint8_t* out) {
    const size_t total = QfxAesOutputLength(n);
    if (!out)
        return total;
    const size_t whole = n - n % 16;
    for (size_t i = 0; i < whole; i += 16)
        aes.EncryptBlock(in + i, out + i);
    if (n % 16) {
        uint8_t block[16] = {};
        std::memcpy(block, in + whole, n % 16);
        aes.EncryptBlock(block, out + whole);
    } else {
        std::memset(out + whole, 0, 16);
    }
    return total;
}

size_t QfxAesDecryptEcb(const QfxAes& aes, const uint8_t* in, size_t n, uint8_t* out) {
    const size_t total = QfxAesOutputLength(n);
    if (!out)
        return total;
    const size_t whole = n - n % 16;
    for (size_t i = 0; i < whole; i += 16)
        aes.DecryptBlock(in + i, out + i);
    std::memset(out + whole, 0, 16);
    return total;
}
