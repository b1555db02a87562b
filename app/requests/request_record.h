// A request payload under construction and the reading of reply words: little-endian 32-bit words
// at byte offsets, GBK texts copied into fixed fields whole characters at a time. Reads outside the
// reply answer 0 and report that the field was missing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/requests/game_requests.h"
#include "app/notifications/visit_data.h"
#include "platform/bytes.h"

class RequestRecord {
public:
    explicit RequestRecord(size_t size) : m_bytes(size, 0) {}

    RequestRecord& Word(size_t byte, int64_t value) {
        if (byte + 4 <= m_bytes.size()) plat::StoreLe32(m_bytes.data() + byte, static_cast<uint32_t>(value));
        return *this;
    }
    // The text in a field of fieldBytes (at most fieldBytes - 1 bytes and a NUL, never half a character).
    RequestRecord& Text(size_t byte, size_t fieldBytes, const std::string& text) {
        if (byte + fieldBytes <= m_bytes.size() && fieldBytes > 0)
            CopyFieldText(reinterpret_cast<char*>(m_bytes.data() + byte), fieldBytes, text.c_str());
        return *this;
    }
    RequestRecord& Bytes(size_t byte, const void* data, size_t count) {
        if (byte + count <= m_bytes.size() && count > 0) std::memcpy(m_bytes.data() + byte, data, count);
        return *this;
    }
    const uint8_t* Data() const { return m_bytes.data(); }
    uint32_t Size() const { return static_cast<uint32_t>(m_bytes.size()); }

private:
    std::vector<uint8_t> m_bytes;
};

// Word `index` of a reply; 0 when the reply does not hold it.
inline int32_t ReplyWord(const uint8_t* reply, uint32_t length, size_t index) {
    plat::ByteReader reader(reply, length);
    return reader.I32At(index * 4);
}
inline bool ReplyHasWords(const uint8_t* reply, uint32_t length, size_t words) {
    return reply && static_cast<size_t>(length) >= words * 4;
}
// A signed 64-bit value at byte `at`; 0 when missing.
inline int64_t ReplyInt64(const uint8_t* reply, uint32_t length, size_t at) {
    plat::ByteReader reader(reply, length);
    const uint64_t low = reader.U32At(at);
    const uint64_t high = reader.U32At(at + 4);
    return reader.ok() ? static_cast<int64_t>(high << 32 | low) : 0;
}

// The request head (user, room, table, chair) followed by zeros up to size bytes.
inline RequestRecord IdentityRecord(const GameRequestIdentity& identity, size_t size) {
    RequestRecord record(size);
    record.Word(0, identity.userId).Word(4, identity.roomId).Word(8, identity.tableNo).Word(12, identity.chair);
    return record;
}
