// Chunked block allocator for small records of one size. Alloc never fails (it grows);
// blocks stay valid until Free, Reset or the pool's destruction. Not locked: UI thread only.
#pragma once
#include <cstddef>
#include <cstdint>

// Bytes of all chunks of all pools, and of blocks handed out and not given back
// (shown by the system board).
int64_t GetPoolBytesReserved();
int64_t GetPoolBytesInUse();

class MemoryPool {
public:
    MemoryPool(uint32_t blockSize, uint32_t blockCount);
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;
    ~MemoryPool();

    void* Alloc(uint32_t n);
    // A block not from this pool (or null) is ignored.
    void Free(void* block);
    // Gives every block back at once.
    void Reset();

    uint32_t GetTotalBytes() const { return m_total; }
    uint32_t GetFreeBytes() const { return m_free; }
    uint32_t GetChunkSize() const { return m_chunkSize; }  // size of the next chunk
    uint32_t GetChunkCount() const { return m_chunkCount; }

private:
    struct Block;
    struct Chunk;
    Chunk* NewChunk(uint32_t size);
    void* TakeFrom(Chunk* chunk, uint32_t n);

    uint32_t m_total = 0;
    uint32_t m_free = 0;
    uint32_t m_chunkSize = 0;
    uint32_t m_chunkCount = 0;
    Chunk* m_first = nullptr;
};
