// CRC-32 of IEEE 802.3, exactly as zlib's crc32 computes it.
#pragma once
#include <cstddef>
#include <cstdint>

class QfxCrc32 {
public:
    // 0 for no data or length 0.
    static uint32_t Compute(const void* data, size_t length);
    // Continues a running CRC (start with 0) over more bytes.
    static uint32_t Update(uint32_t crc, const void* data, size_t length);
    // Continues over head and then rest, as if they were one buffer.
    static uint32_t Update(uint32_t crc, const void* head, size_t headLength, const void* rest, size_t restLength);
    // The same, also copying rest to copy (restLength bytes, not overlapping rest) in the same pass.
    static uint32_t UpdateCopy(uint32_t crc, const void* head, size_t headLength, const void* rest, size_t restLength,
                               void* copy);
};
