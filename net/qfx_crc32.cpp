#include "net/qfx_crc32.h"

#include <zlib.h>

uint32_t QfxCrc32::Update(uint32_t crc, const void* data, size_t length) {
    if (!data)
        return crc;
    auto* p = static_cast<const Bytef*>(data);
    // zlib takes 32-bit lengths; walk larger inputs in slices.
    while (length) {
        const uInt slice = length > 0x40000000u ? 0x40000000u : uInt(length);
        crc = uint32_t(crc32(crc, p, slice));
        p += slice;
        length -= slice;
    }
    return crc;
}

uint32_t QfxCrc32::Compute(const void* data, size_t length) {
    if (!data || length == 0)
        return 0;
    return Update(0, data, length);
}
