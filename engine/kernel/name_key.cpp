/*
 * Computes the three hashes that make up a NameKey and orders keys by them; the arithmetic is
 * unsigned and wraps at 32 bits.
 */
#include "engine/kernel/name_key.h"

uint32_t HashNameRs(const char* name) {
    uint32_t a = 63689, h = 0;
    const uint32_t b = 378551;
    if (name) {
        for (const char* p = name; *p; ++p) {
            // Going through signed char gives the same result whether plain char is signed or not:
            // byte 0xB0 adds -80, that is 0xFFFFFFB0.
            h = h * a + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
            a *= b;
        }
    }
    return h & 0x7FFFFFFFu;
}

uint32_t HashNameJs(const char* name) {
    uint32_t h = 1315423911u;
    if (name) {
        for (const char* p = name; *p; ++p) {
            uint32_t c = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
            h ^= (h << 5) + c + (h >> 2);
        }
    }
    return h & 0x7FFFFFFFu;
}

uint32_t HashNameX31(const char* name) {
    uint32_t h = 0;
    if (name) {
        // "ab" gives 97 * 31 + 98 = 3105.
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) h = h * 31 + *p;
    }
    return h;
}

NameKey MakeNameKey(const char* name) { return NameKey{HashNameRs(name), HashNameJs(name), HashNameX31(name)}; }

bool NameKeyLess(const NameKey& a, const NameKey& b) {
    if (a.rs != b.rs) return a.rs < b.rs;
    if (a.js != b.js) return a.js < b.js;
    return a.x31 < b.x31;
}
