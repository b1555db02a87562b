/*
 * Deflates memory blocks into zlib streams and inflates them back; CompressBuffer does not record
 * the source size, so the caller must keep it for UncompressBuffer.
 */
#include "engine/core/compression.h"
#include <zlib.h>

std::vector<uint8_t> CompressBuffer(const void* source, size_t n) {
    // compressBound is the worst case, so the buffer suffices; compress then sets capacity to the
    // real length.
    uLongf capacity = compressBound(static_cast<uLong>(n));
    std::vector<uint8_t> out(capacity);
    if (compress(out.data(), &capacity, static_cast<const Bytef*>(source), static_cast<uLong>(n)) != Z_OK) return {};
    out.resize(capacity);
    return out;
}

bool UncompressBuffer(uint32_t size, const void* source, size_t n, std::vector<uint8_t>& out) {
    out.clear();
    if (size > kMaxUncompressedSize || !source) return false;
    // One spare byte tells a stream that inflates to more than `size`.
    std::vector<uint8_t> buf(static_cast<size_t>(size) + 1);
    // With size 100 the buffer holds 101 bytes, so a 101-byte result inflates without error but
    // fails the size test.
    uLongf produced = static_cast<uLongf>(buf.size());
    int rc = uncompress(buf.data(), &produced, static_cast<const Bytef*>(source), static_cast<uLong>(n));
    if (rc != Z_OK || produced != size) return false;
    buf.resize(size);
    out.swap(buf);
    return true;
}
