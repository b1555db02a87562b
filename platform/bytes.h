// Little-endian 16- and 32-bit loads and stores, and a reader over a byte range that fails
// closed: a read past the end answers 0, reads nothing and marks the reader failed for good.
// No record layout lives here; every layer (the stand-ins too) may use it.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace plat {

inline uint32_t LoadLe32(const void* src) {
    const auto* p = static_cast<const uint8_t*>(src);
    if constexpr (std::endian::native == std::endian::little) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The signed word at offset bytes into a record the caller has checked is long enough.
inline int32_t WordAt(const uint8_t* record, size_t offset) { return static_cast<int32_t>(LoadLe32(record + offset)); }

inline uint16_t LoadLe16(const void* src) {
    const auto* p = static_cast<const uint8_t*>(src);
    return uint16_t(p[0] | p[1] << 8);
}

inline void StoreLe32(void* dst, uint32_t v) {
    auto* p = static_cast<uint8_t*>(dst);
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &v, 4);
        return;
    }
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

inline void StoreLe16(void* dst, uint16_t v) {
    auto* p = static_cast<uint8_t*>(dst);
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// Reads a byte range front to back, or at given offsets. Once any read overruns the range the
// reader is failed: that read and every later one answer 0 (or an empty view), so a caller may
// read a whole record and check ok() once at the end.
class ByteReader {
public:
    ByteReader(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), size_(data ? size : 0) {}

    bool ok() const { return ok_; }
    size_t size() const { return size_; }
    size_t offset() const { return pos_; }
    size_t remaining() const { return ok_ ? size_ - pos_ : 0; }

    // Does [offset, offset + count) lie inside the range? Never overflows.
    bool Has(size_t offset, size_t count) const { return offset <= size_ && count <= size_ - offset; }

    uint8_t U8() { return Take(1) ? data_[pos_ - 1] : 0; }
    uint16_t U16() { return Take(2) ? LoadLe16(data_ + pos_ - 2) : 0; }
    uint32_t U32() { return Take(4) ? LoadLe32(data_ + pos_ - 4) : 0; }
    int32_t I32() { return int32_t(U32()); }

    // `count` bytes from the current position; empty (and failed) when they are not all there.
    std::string_view Bytes(size_t count) {
        return Take(count) ? std::string_view(reinterpret_cast<const char*>(data_ + pos_ - count), count)
                           : std::string_view();
    }
    void Skip(size_t count) { Take(count); }

    // Reads at an absolute offset; the position does not move.
    uint32_t U32At(size_t offset) {
        if (!ok_ || !Has(offset, 4)) return Fail();
        return LoadLe32(data_ + offset);
    }
    int32_t I32At(size_t offset) { return int32_t(U32At(offset)); }
    uint8_t U8At(size_t offset) {
        if (!ok_ || !Has(offset, 1)) return uint8_t(Fail());
        return data_[offset];
    }

private:
    bool Take(size_t count) {
        if (!ok_ || !Has(pos_, count)) {
            Fail();
            return false;
        }
        pos_ += count;
        return true;
    }
    uint32_t Fail() {
        ok_ = false;
        return 0;
    }

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};

}  // namespace plat
