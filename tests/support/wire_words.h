// Little-endian words of a record as the tests write and read them on their own (not with the
// program's record code): a word put past the end grows the record, one read past it is 0.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace wire {

using Bytes = std::vector<uint8_t>;

inline void Put(Bytes& b, size_t offset, uint32_t v) {
    if (b.size() < offset + 4) b.resize(offset + 4, 0);
    for (int i = 0; i < 4; ++i) b[offset + size_t(i)] = uint8_t(v >> (8 * i));
}

inline uint32_t Get(const Bytes& b, size_t offset) {
    if (b.size() < offset + 4) return 0;
    return uint32_t(b[offset]) | uint32_t(b[offset + 1]) << 8 | uint32_t(b[offset + 2]) << 16 |
           uint32_t(b[offset + 3]) << 24;
}

inline int32_t GetInt(const Bytes& b, size_t offset) { return int32_t(Get(b, offset)); }

}  // namespace wire
