#include "platform/heap.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace plat {

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

size_t MappedBytes(size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

}  // namespace

void ReleaseFreeHeapPages() { malloc_trim(0); }

void* AllocateLargeBuffer(size_t bytes) {
    if (bytes < LargeBufferBytes) return std::calloc(bytes ? bytes : 1, 1);
    if (bytes > SIZE_MAX - 2 * kHugePage) return nullptr;
    const size_t len = MappedBytes(bytes);
    // Mapped one huge page longer, then trimmed to a huge-page boundary at both ends.
    void* raw = mmap(nullptr, len + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
    if (aligned > start) munmap(raw, aligned - start);
    const uintptr_t end = start + len + kHugePage;
    if (end > aligned + len) munmap(reinterpret_cast<void*>(aligned + len), end - (aligned + len));
    void* p = reinterpret_cast<void*>(aligned);
    madvise(p, len, MADV_HUGEPAGE);  // only a hint: without huge pages it is ordinary memory
    return p;
}

void FreeLargeBuffer(void* p, size_t bytes) {
    if (!p) return;
    if (bytes < LargeBufferBytes) {
        std::free(p);
        return;
    }
    munmap(p, MappedBytes(bytes));
}

}  // namespace plat
