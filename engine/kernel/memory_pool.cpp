/*
 * Hands out small blocks from a linked list of chunks, each chunk keeping its own free list
 * threaded through 8-byte block headers. Alloc tries the chunks in order and appends a new one
 * when none has room; Free finds the owning chunk by address and puts the block at the head of its
 * list. Free does not merge neighbours, so a split chunk becomes one large block again only
 * through Reset. The two global counters are shared by all pools.
 */
#include "engine/kernel/memory_pool.h"
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
int64_t g_poolBytesReserved = 0;
int64_t g_poolBytesInUse = 0;

constexpr uint32_t kHeader = 8;
constexpr uint32_t kNone = 0xFFFFFFFFu;

// Sizes are rounded up to 8 so every block and its header stay 8-aligned.
uint32_t Round8(uint32_t n) { return (n + 7u) & ~7u; }
}  // namespace

int64_t GetPoolBytesReserved() { return g_poolBytesReserved; }
int64_t GetPoolBytesInUse() { return g_poolBytesInUse; }

// Every block in a chunk's area starts with this header, then the caller's bytes.
// Links are offsets into the area so the header keeps its 8 bytes.
struct MemoryPool::Block {
    uint32_t size;  // caller's bytes (for a free block: bytes after the header)
    uint32_t next;  // offset of the next free block, kNone at the end
};

struct MemoryPool::Chunk {
    uint32_t size = 0;
    uint32_t freeHead = kNone;
    Chunk* next = nullptr;
    unsigned char* area = nullptr;

    Block* At(uint32_t offset) { return reinterpret_cast<Block*>(area + offset); }
    void ResetFreeList() {
        freeHead = 0;
        *At(0) = Block{size - kHeader, kNone};
    }
};

// For 10 blocks of 20 bytes the first chunk is (24 + 8) * 10 = 320 bytes. A count of 0 is taken as
// 1.
MemoryPool::MemoryPool(uint32_t blockSize, uint32_t blockCount)
    : m_chunkSize((Round8(blockSize) + kHeader) * (blockCount ? blockCount : 1)) {
    m_first = NewChunk(m_chunkSize);
}

MemoryPool::~MemoryPool() {
    // m_total - m_free is what callers still hold, because TakeFrom and Free move the same
    // b->size; the headers of blocks in use stay counted as free.
    g_poolBytesInUse -= static_cast<int64_t>(m_total) - m_free;
    for (Chunk* c = m_first; c;) {
        Chunk* next = c->next;
        g_poolBytesReserved -= c->size;
        std::free(c->area);
        delete c;
        c = next;
    }
}

MemoryPool::Chunk* MemoryPool::NewChunk(uint32_t size) {
    size = Round8(size < kHeader + 8 ? kHeader + 8 : size);
    Chunk* c = new Chunk;
    c->size = size;
    c->area = static_cast<unsigned char*>(std::calloc(1, size));
    if (!c->area) {
        delete c;
        throw std::bad_alloc();
    }
    c->ResetFreeList();
    g_poolBytesReserved += size;
    m_total += size;
    m_free += size;
    ++m_chunkCount;
    return c;
}

void* MemoryPool::TakeFrom(Chunk* chunk, uint32_t n) {
    // link is the field that led to the current block, so the head and a later block are unlinked
    // in the same way.
    uint32_t* link = &chunk->freeHead;
    while (*link != kNone) {
        uint32_t offset = *link;
        Block* b = chunk->At(offset);
        if (b->size >= n) {
            // Splitting needs room for a header and 8 bytes more. With n = 24 a 32-byte block goes
            // out whole; a 312-byte one leaves 280 bytes at offset + 32.
            if (b->size < n + kHeader + 8) {
                // Too small to split: the spare bytes stay with the block.
                *link = b->next;
            } else {
                uint32_t restOffset = offset + kHeader + n;
                *chunk->At(restOffset) = Block{b->size - n - kHeader, b->next};
                *link = restOffset;
                b->size = n;
            }
            b->next = kNone;
            g_poolBytesInUse += b->size;
            m_free -= b->size;
            return chunk->area + offset + kHeader;
        }
        link = &b->next;
    }
    return nullptr;
}

void* MemoryPool::Alloc(uint32_t n) {
    n = Round8(n ? n : 1);
    Chunk* last = nullptr;
    for (Chunk* c = m_first; c; c = c->next) {
        if (void* p = TakeFrom(c, n)) return p;
        last = c;
    }
    uint32_t size = n + kHeader > m_chunkSize ? n + kHeader : m_chunkSize;
    Chunk* c = NewChunk(size);
    if (last)
        last->next = c;
    else
        m_first = c;
    // A start size of 320 grows by 320, then 640, then 1280.
    m_chunkSize *= 2;
    return TakeFrom(c, n);
}

void MemoryPool::Free(void* block) {
    if (!block) return;
    unsigned char* p = static_cast<unsigned char*>(block);
    for (Chunk* c = m_first; c; c = c->next) {
        if (p >= c->area + kHeader && p < c->area + c->size) {
            // The block must be the exact pointer Alloc returned, since its header is read from
            // the 8 bytes before it.
            uint32_t offset = static_cast<uint32_t>(p - c->area) - kHeader;
            Block* b = c->At(offset);
            g_poolBytesInUse -= b->size;
            m_free += b->size;
            b->next = c->freeHead;
            c->freeHead = offset;
            return;
        }
    }
}

void MemoryPool::Reset() {
    g_poolBytesInUse -= static_cast<int64_t>(m_total) - m_free;
    for (Chunk* c = m_first; c; c = c->next) c->ResetFreeList();
    m_free = m_total;
}
