// Test-side frame writer, built from the byte layout alone (not with the library's encoder), so a
// fault in the library's frames is not mirrored here.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <vector>

namespace testframes {

struct Frame {
    uint32_t type = 1, pieceSerial = 1, crcFlag = 1, messageSerial = 1, index = 1, last = 1, replyWanted = 0;
    std::vector<uint8_t> piece{'p'};
    // Overrides, applied after the CRC: -1 keeps the computed value.
    int64_t lengthWord = -1, pieceLengthWord = -1;
};

inline void Put(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

inline std::vector<uint8_t> Build(const Frame& f) {
    const size_t p = f.piece.size();
    std::vector<uint8_t> out(60 + p, 0);
    Put(out, 0, uint32_t(p + 56));
    Put(out, 4, f.type);
    Put(out, 8, f.pieceSerial);
    Put(out, 28, f.messageSerial);
    Put(out, 32, f.index);
    Put(out, 36, f.last);
    Put(out, 44, f.replyWanted);
    Put(out, 56, uint32_t(p));
    std::copy(f.piece.begin(), f.piece.end(), out.begin() + 60);
    if (f.lengthWord >= 0) Put(out, 0, uint32_t(f.lengthWord));
    if (f.pieceLengthWord >= 0) Put(out, 56, uint32_t(f.pieceLengthWord));
    if (f.crcFlag) {
        Put(out, 16, uint32_t(crc32(0, out.data(), uInt(out.size()))));
        Put(out, 12, f.crcFlag);
    }
    return out;
}

inline std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

}  // namespace testframes
