/*
 * Holds bytes in one heap block that doubles when it fills, with a length and one cursor shared by
 * writing and reading. Append copies at the cursor and moves it on; Seek and Skip only move it,
 * clamped to the data. Grow replaces the block, so pointers from GetData, GetDataAt and GetCursor
 * hold only until the next Append.
 */
#include "engine/core/data_buffer.h"
#include <cstring>

namespace {
constexpr int64_t kMaxCapacity = int64_t(1) << 30;
}  // namespace

DataBuffer::DataBuffer() : m_data(new uint8_t[32]()) {}

void DataBuffer::Grow() {
    int32_t grown = m_capacity * 2;
    std::unique_ptr<uint8_t[]> area(new uint8_t[grown]());
    std::memcpy(area.get(), m_data.get(), m_capacity);
    m_data = std::move(area);
    m_capacity = grown;
    m_cursor = m_length;
}

// Reaching the capacity already grows the block: 32 bytes into an empty 32-byte buffer make it 64.
int32_t DataBuffer::Append(const void* bytes, int32_t n) {
    if (n <= 0 || !bytes) return m_length;
    // The capacity doubles in 32 bits: past 2^30 it could not grow again.
    if (static_cast<int64_t>(m_length) + n >= kMaxCapacity) return m_length;
    while (static_cast<int64_t>(m_length) + n >= m_capacity) Grow();
    // The cursor never passes the length, so the copy stays inside the capacity.
    std::memcpy(m_data.get() + m_cursor, bytes, n);
    m_cursor += n;
    m_length += n;
    return m_length;
}

uint8_t* DataBuffer::GetDataAt(int32_t offset) {
    if (offset < 0 || offset > m_length) return nullptr;
    return m_data.get() + offset;
}

int32_t DataBuffer::Clear() {
    m_length = 0;
    m_cursor = 0;
    std::memset(m_data.get(), 0, m_capacity);
    return 0;
}

void DataBuffer::Seek(int32_t position) {
    if (position < 0) position = 0;
    m_cursor = position < m_length ? position : m_length;
}

void DataBuffer::Skip(int32_t n) {
    // Summed in 64 bits so a large n cannot overflow before the clamp.
    int64_t c = static_cast<int64_t>(m_cursor) + n;
    if (c < 0) c = 0;
    if (c > m_length) c = m_length;
    m_cursor = static_cast<int32_t>(c);
}
