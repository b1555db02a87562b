/*
 * Keeps one malloc block whose first m_size bytes are the content. Additions go through MakeRoom,
 * which grows the block via Grow and Reserve; removals shift the remaining bytes to the start.
 * Growth and moves can replace the block, so pointers from GetData or Extend must not be kept
 * across them.
 */
#include "net/qfx_byte_buffer.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace {
constexpr size_t kGranule = 1024;
}

QfxByteBuffer::~QfxByteBuffer() { std::free(m_storage); }

QfxByteBuffer::QfxByteBuffer(QfxByteBuffer&& other) noexcept
    : m_storage(std::exchange(other.m_storage, nullptr)), m_size(std::exchange(other.m_size, 0)),
      m_capacity(std::exchange(other.m_capacity, 0)) {}

QfxByteBuffer& QfxByteBuffer::operator=(QfxByteBuffer&& other) noexcept {
    if (this != &other) {
        std::free(m_storage);
        m_storage = std::exchange(other.m_storage, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
    }
    return *this;
}

// Rounds up to the granule, so 1025 becomes 2048; the limit above keeps that sum from wrapping.
// The old block is freed only after the copy, so a failed allocation loses nothing.
size_t QfxByteBuffer::Reserve(size_t n) {
    if (n <= m_capacity) return 0;
    if (n > SIZE_MAX - kGranule) return 0;
    const size_t capacity = (n + kGranule - 1) / kGranule * kGranule;
    auto* storage = static_cast<uint8_t*>(std::malloc(capacity));
    if (!storage) return 0;
    if (m_size) std::memcpy(storage, m_storage, m_size);
    std::free(m_storage);
    m_storage = storage;
    m_capacity = capacity;
    return m_capacity;
}

size_t QfxByteBuffer::Grow(size_t n) {
    if (n > SIZE_MAX - m_size) return 0;
    return Reserve(m_size + n);
}

// Capacity is tested first because Grow also answers 0 when no growth was needed.
bool QfxByteBuffer::MakeRoom(size_t n) { return n <= SIZE_MAX - m_size && (m_size + n <= m_capacity || Grow(n)); }

void QfxByteBuffer::Reset() {
    m_size = 0;
    Reserve(kGranule);
}

size_t QfxByteBuffer::Append(const void* data, size_t n) {
    if (n == 0 || !MakeRoom(n)) return 0;
    std::memcpy(m_storage + m_size, data, n);
    m_size += n;
    return n;
}

uint8_t* QfxByteBuffer::Extend(size_t n) {
    // Extending an empty, unallocated buffer by 0 bytes passes MakeRoom but has no address to
    // give.
    if (!MakeRoom(n) || !m_storage) return nullptr;
    uint8_t* start = m_storage + m_size;
    m_size += n;
    return start;
}

size_t QfxByteBuffer::Prepend(const void* data, size_t n) {
    if (n == 0 || !MakeRoom(n)) return 0;
    std::memmove(m_storage + n, m_storage, m_size);
    std::memcpy(m_storage, data, n);
    m_size += n;
    return n;
}

size_t QfxByteBuffer::ReadFront(void* out, size_t n) {
    if (n > m_capacity) return 0;
    if (n > m_size) n = m_size;
    if (n && out) std::memcpy(out, m_storage, n);
    return DropFront(n);
}

size_t QfxByteBuffer::DropFront(size_t n) {
    if (n > m_capacity) return 0;
    if (n > m_size) n = m_size;
    if (n == 0) return 0;
    std::memmove(m_storage, m_storage + n, m_size - n);
    m_size -= n;
    return n;
}
