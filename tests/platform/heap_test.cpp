// Large buffers: zero-filled and writable over their whole length at every size around the point
// where they are mapped on their own, and usable as a vector's storage through resizes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/heap.h"

namespace {

TEST(LargeBuffer, ZeroFilledAndWritableAtEverySize) {
    const size_t sizes[] = {0,
                            1,
                            4096,
                            plat::LargeBufferBytes - 1,
                            plat::LargeBufferBytes,
                            plat::LargeBufferBytes + 1,
                            size_t(2) << 20,
                            (size_t(2) << 20) + 4,
                            size_t(1280) * 800 * 4};
    for (size_t bytes : sizes) {
        auto* p = static_cast<uint8_t*>(plat::AllocateLargeBuffer(bytes));
        ASSERT_NE(p, nullptr) << bytes;
        bool zero = true;
        // The scan has to come before the memset below, since afterwards nothing would show
        // whether the buffer arrived filled with zeros.
        for (size_t i = 0; i < bytes && zero; ++i) zero = p[i] == 0;
        EXPECT_TRUE(zero) << bytes;
        // Size 0 must still give a non-null pointer, but it has no last byte to check: bytes - 1
        // would wrap to SIZE_MAX.
        if (bytes) {
            std::memset(p, 0xA5, bytes);
            EXPECT_EQ(p[bytes - 1], 0xA5) << bytes;
        }
        plat::FreeLargeBuffer(p, bytes);
    }
    // Freeing null has to be harmless even when a large size comes with it.
    plat::FreeLargeBuffer(nullptr, size_t(4) << 20);
}

TEST(LargeBuffer, AnImpossibleSizeFailsInsteadOfWrapping) {
    EXPECT_EQ(plat::AllocateLargeBuffer(SIZE_MAX), nullptr);
    plat::LargeBufferAllocator<uint32_t> a;
    // SIZE_MAX / 2 elements of 4 bytes need about twice what size_t can count, so the allocator
    // must notice the overflow and throw rather than use the wrapped product.
    EXPECT_THROW((void)a.allocate(SIZE_MAX / 2), std::bad_alloc);
}

TEST(LargeBuffer, ANewVectorGrownWithoutAValueReadsZero) {
    // Counts are in 4-byte elements, so LargeBufferBytes / 4 + 1 is the first count whose bytes
    // pass LargeBufferBytes.
    for (size_t n : {size_t(16), plat::LargeBufferBytes / 4 + 1, size_t(1280) * 800}) {
        std::vector<uint32_t, plat::LargeBufferAllocator<uint32_t>> frame;
        frame.resize(n);
        size_t nonZero = 0;
        for (uint32_t v : frame) nonZero += v != 0;
        EXPECT_EQ(nonZero, 0u) << n;
        frame.resize(n + 8, 5u);
        EXPECT_EQ(frame.back(), 5u) << "a value given is written";
    }
}

TEST(LargeBuffer, VectorKeepsItsPixelsAcrossResizes) {
    std::vector<uint32_t, plat::LargeBufferAllocator<uint32_t>> frame;
    frame.assign(size_t(640) * 480, 7u);
    frame[0] = 1;
    frame.back() = 2;
    // Growing from 307200 to 1024000 pixels must carry the old ones over: index 307199 is the last
    // old pixel and 307200 the first to take the 9.
    frame.resize(size_t(1280) * 800, 9u);
    EXPECT_EQ(frame[0], 1u);
    EXPECT_EQ(frame[size_t(640) * 480 - 1], 2u);
    EXPECT_EQ(frame[size_t(640) * 480], 9u);
    EXPECT_EQ(frame.back(), 9u);
    frame.assign(16, 3u);
    frame.shrink_to_fit();
    EXPECT_EQ(frame.size(), 16u);
    EXPECT_EQ(frame[15], 3u);
}

}  // namespace
