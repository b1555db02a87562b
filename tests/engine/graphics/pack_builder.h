// Builds ".ovr" pack images for tests, field by field, independently of the readers.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "engine/kernel/name_key.h"

namespace testpack {

struct Item {
    std::string keyText;    // e.g. "Button.imge"
    std::string extension;  // e.g. ".png"
    std::vector<uint8_t> bytes;
};

inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
}

// Header words N and R both hold the item count unless given; the unread bytes are filled
// with a pattern so that readers cannot depend on them.
inline std::vector<uint8_t> Build(const std::vector<Item>& items, int64_t claimed = -1, int64_t stored = -1) {
    const uint32_t n = static_cast<uint32_t>(items.size());
    std::vector<uint8_t> pack(176 + 32 * n, 0xA5);
    Put32(pack, 100, claimed < 0 ? n : static_cast<uint32_t>(claimed));
    Put32(pack, 104, stored < 0 ? n : static_cast<uint32_t>(stored));
    for (uint32_t i = 0; i < n; ++i) {
        const size_t r = 176 + 32 * i;
        const NameKey key = MakeNameKey(items[i].keyText.c_str());
        Put32(pack, r, key.rs);
        Put32(pack, r + 4, key.js);
        Put32(pack, r + 8, key.x31);
        Put32(pack, r + 12, static_cast<uint32_t>(pack.size()));
        Put32(pack, r + 16, static_cast<uint32_t>(items[i].bytes.size()));
        Put32(pack, r + 20, HashNameRs(items[i].extension.c_str()));
        pack.insert(pack.end(), items[i].bytes.begin(), items[i].bytes.end());
    }
    return pack;
}

inline std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

}  // namespace testpack
