// The process heap as the system sees it.
#pragma once
#include <cstddef>
#include <new>
#include <utility>

namespace plat {

// Gives the pages of freed heap blocks back to the system. The C library keeps them otherwise:
// blocks of many sizes freed and allocated round after round leave free pages between live
// blocks, and the process's private memory only grows. Takes a few milliseconds on a large heap.
void ReleaseFreeHeapPages();

// Zero-filled memory for a large buffer (a frame of the window): from LargeBufferBytes on it is
// mapped on its own and backed by huge pages where the system offers them, so a 4 MB frame costs
// two page faults instead of a thousand. Null when out of memory. Freed with the same size.
constexpr size_t LargeBufferBytes = size_t(1) << 20;
void* AllocateLargeBuffer(size_t bytes);
void FreeLargeBuffer(void* p, size_t bytes);

// The same as an allocator, for std::vector.
template <class T>
struct LargeBufferAllocator {
    using value_type = T;
    LargeBufferAllocator() = default;
    template <class U>
    LargeBufferAllocator(const LargeBufferAllocator<U>&) {}
    T* allocate(size_t n) {
        if (n > size_t(-1) / sizeof(T)) throw std::bad_alloc();
        void* p = AllocateLargeBuffer(n * sizeof(T));
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t n) { FreeLargeBuffer(p, n * sizeof(T)); }
    // Elements added without a value (resize(n)) are not written: in a new vector's memory they
    // are zero without a pass over the pages, in reused room they keep what was there.
    template <class U>
    void construct(U* p) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... A>
    void construct(U* p, A&&... a) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
    template <class U>
    bool operator==(const LargeBufferAllocator<U>&) const {
        return true;
    }
};

}  // namespace plat
