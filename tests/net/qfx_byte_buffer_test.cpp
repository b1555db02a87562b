/*
 * Pins down how the byte buffer allocates, how bytes are added at either end and taken from the
 * front, and what a move leaves behind. Capacity and size are checked apart, since consuming bytes
 * lowers only the size.
 */
#include "net/qfx_byte_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A buffer that never allocated returns null from GetData, so the size is tested before a string
// is built.
std::string Content(const QfxByteBuffer& b) {
    return b.GetSize() ? std::string(reinterpret_cast<const char*>(b.GetData()), b.GetSize()) : std::string();
}

TEST(QfxByteBuffer, CapacityGrowsInWholeKilobytes) {
    QfxByteBuffer fresh;
    EXPECT_EQ(fresh.Append("", 0), 0u);
    EXPECT_EQ(fresh.GetCapacity(), 0u) << "appending nothing allocates nothing";
    EXPECT_EQ(fresh.GetData(), nullptr);

    QfxByteBuffer reset;
    reset.Reset();
    EXPECT_EQ(reset.GetCapacity(), 1024u);
    EXPECT_EQ(reset.GetSize(), 0u);

    // 1025 bytes round up to 2 * 1024. Once 1000 are dropped, 25 + 4000 = 4025 rounds up to 4096,
    // which Grow returns.
    QfxByteBuffer big;
    const std::vector<uint8_t> bytes(1025, 0xAB);
    EXPECT_EQ(big.Append(bytes.data(), bytes.size()), 1025u);
    EXPECT_EQ(big.GetCapacity(), 2048u);
    big.DropFront(1000);
    EXPECT_EQ(big.GetCapacity(), 2048u) << "never shrinks";
    EXPECT_EQ(big.Reserve(100), 0u) << "no growth needed";
    EXPECT_EQ(big.Grow(4000), 4096u) << "room for 4000 after the 25 bytes held";
}

TEST(QfxByteBuffer, AppendPrependAndConsumeFromTheFront) {
    QfxByteBuffer b;
    b.Append("world", 5);
    b.Prepend("hello ", 6);
    EXPECT_EQ(Content(b), "hello world");

    char out[16] = {};
    EXPECT_EQ(b.ReadFront(out, 6), 6u);
    EXPECT_EQ(std::string(out, 6), "hello ");
    EXPECT_EQ(Content(b), "world");

    EXPECT_EQ(b.DropFront(1), 1u);
    EXPECT_EQ(Content(b), "orld");
    EXPECT_EQ(b.ReadFront(out, 10), 4u) << "cut to the size";
    EXPECT_EQ(b.GetSize(), 0u);
    EXPECT_EQ(b.ReadFront(out, 5000), 0u) << "more than the capacity does nothing";
}

TEST(QfxByteBuffer, ContentSurvivesGrowthAndMoves) {
    QfxByteBuffer a;
    std::string expected;
    // The pieces add up to 20 + 270 + 800 = 1090 bytes, enough to pass the first 1024 and force a
    // reallocation with content in place.
    for (int i = 0; i < 300; ++i) {
        const std::string piece = std::to_string(i) + ",";
        a.Append(piece.data(), piece.size());
        expected += piece;
    }
    EXPECT_EQ(Content(a), expected);
    uint8_t* tail = a.Extend(3);
    ASSERT_NE(tail, nullptr);
    tail[0] = 'x', tail[1] = 'y', tail[2] = 'z';
    expected += "xyz";

    QfxByteBuffer b = std::move(a);
    EXPECT_EQ(Content(b), expected);
    EXPECT_EQ(a.GetSize(), 0u);
    EXPECT_EQ(a.GetData(), nullptr);
}

}  // namespace
