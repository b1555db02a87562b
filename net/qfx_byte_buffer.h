// Growable byte buffer on which messages are built: bytes are appended at the end and consumed
// from the front. Capacity is always a whole multiple of 1024 bytes; it grows and never shrinks.
// No lock: the owner guards it. Operations never throw; a failed allocation leaves the buffer as
// it was and answers 0.
#pragma once
#include <cstddef>
#include <cstdint>

class QfxByteBuffer {
public:
    QfxByteBuffer() = default;
    ~QfxByteBuffer();
    QfxByteBuffer(const QfxByteBuffer&) = delete;
    QfxByteBuffer& operator=(const QfxByteBuffer&) = delete;
    QfxByteBuffer(QfxByteBuffer&& other) noexcept;
    QfxByteBuffer& operator=(QfxByteBuffer&& other) noexcept;

    size_t GetSize() const { return m_size; }
    size_t GetCapacity() const { return m_capacity; }
    // Storage + offset; null while there is no storage.
    uint8_t* GetData(size_t offset = 0) { return m_storage ? m_storage + offset : nullptr; }
    const uint8_t* GetData(size_t offset = 0) const { return m_storage ? m_storage + offset : nullptr; }

    // Empties the buffer, keeping at least 1024 bytes of capacity.
    void Reset();
    // Both answer n, or 0 when the storage could not grow.
    size_t Append(const void* data, size_t n);
    size_t Prepend(const void* data, size_t n);
    // Adds n bytes at the end for the caller to fill; answers them, or null when it cannot grow.
    uint8_t* Extend(size_t n);
    // Keeps the first n bytes (nothing changes when n is not below the size).
    void Truncate(size_t n) {
        if (n < m_size) m_size = n;
    }
    // Copies up to n bytes from the front to out and removes them; answers the count.
    // n above the capacity does nothing and answers 0.
    size_t ReadFront(void* out, size_t n);
    // The same without the copy.
    size_t DropFront(size_t n);
    // Reserve: capacity for n bytes in all. Grow: room for n more bytes after the content.
    // Both answer the new capacity, or 0 when no growth was needed (or possible).
    size_t Reserve(size_t n);
    size_t Grow(size_t n);

private:
    // True when n more bytes fit after the content, growing when needed.
    bool MakeRoom(size_t n);

    uint8_t* m_storage = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};
