// Growable byte buffer: a writer appends at the end; a reader seeks to 0 and reads forward
// from the cursor. Owns its bytes; at least one byte after the data always stays free (zero).
#pragma once
#include <cstdint>
#include <memory>

class DataBuffer {
public:
    DataBuffer();
    DataBuffer(const DataBuffer&) = delete;
    DataBuffer& operator=(const DataBuffer&) = delete;

    // Copies n bytes to the cursor; answers the new length. Nothing is copied when the data
    // would reach 1 GiB.
    int32_t Append(const void* bytes, int32_t n);
    uint8_t* GetData() { return m_data.get(); }
    // data + offset, or null when offset is outside 0..length.
    uint8_t* GetDataAt(int32_t offset);
    int32_t GetLength() const { return m_length; }
    int32_t GetCapacity() const { return m_capacity; }
    int32_t Clear();
    // Cursor to min(position, length).
    void Seek(int32_t position);
    // Cursor forward by n, kept within 0..length.
    void Skip(int32_t n);
    uint8_t* GetCursor() { return m_data.get() + m_cursor; }

private:
    void Grow();

    int32_t m_length = 0;
    int32_t m_capacity = 32;
    std::unique_ptr<uint8_t[]> m_data;
    int32_t m_cursor = 0;  // offset into m_data
};
