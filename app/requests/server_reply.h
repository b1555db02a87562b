// A reply of the game server to a synchronous request: it owns the reply bytes (none when nothing
// came) and reads little-endian words inside them only; a word or value it does not hold reads 0.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "platform/bytes.h"

class ServerReply {
public:
    ServerReply() = default;
    // Takes a buffer made with new[] (the network library's reply data).
    ServerReply(uint8_t* data, uint32_t length) : m_data(data), m_length(data ? length : 0) {}
    static ServerReply CopyOf(const void* data, size_t length) {
        if (!data || length == 0) return {};
        auto* copy = new uint8_t[length];
        std::memcpy(copy, data, length);
        return ServerReply(copy, static_cast<uint32_t>(length));
    }

    const uint8_t* Data() const { return m_data.get(); }
    uint32_t Length() const { return m_length; }
    bool Empty() const { return m_length == 0; }
    void Reset() {
        m_data.reset();
        m_length = 0;
    }

    // Holds words 0 .. words - 1.
    bool HasWords(size_t words) const { return m_data && words <= m_length / 4; }
    int32_t Word(size_t index) const {
        plat::ByteReader reader(Data(), m_length);
        return reader.I32At(index * 4);
    }
    // A signed 64-bit value at byte `at`.
    int64_t Int64At(size_t at) const {
        plat::ByteReader reader(Data(), m_length);
        const uint64_t low = reader.U32At(at);
        const uint64_t high = reader.U32At(at + 4);
        return reader.ok() ? static_cast<int64_t>(high << 32 | low) : 0;
    }
    // The NUL-terminated text at the start, cut at the reply's end.
    std::string Text() const {
        if (!m_data) return {};
        const char* text = reinterpret_cast<const char*>(m_data.get());
        return std::string(text, strnlen(text, m_length));
    }

private:
    std::unique_ptr<uint8_t[]> m_data;
    uint32_t m_length = 0;
};
