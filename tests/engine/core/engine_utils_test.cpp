/*
 * Fixes the exact results of name hashing, pool allocation, the growable byte buffer, compression
 * and text parsing. Name keys are compared with fixed numbers and with ReferenceKey, which
 * computes the same three hashes in 64-bit arithmetic. The pool test measures global byte counters
 * against values read at its start, and each of its steps builds on the blocks and chunks left by
 * the one before, so their order matters. The remaining tests concentrate on edge results such as
 * refusals, empty input and rounding.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "engine/core/compression.h"
#include "engine/core/data_buffer.h"
#include "engine/kernel/memory_pool.h"
#include "engine/kernel/name_key.h"
#include "engine/kernel/text_values.h"

namespace {

// Reference hashes written from their definitions with 64-bit arithmetic reduced mod 2^32.
struct RefKey {
    uint64_t rs, js, x31;
};
// Takes each byte through int8_t for rs and js, so 0xCB counts as -53 whether or not plain char is
// signed here; x31 takes the same byte as 203. An empty name gives rs 0, js 1315423911 and x31 0.
RefKey ReferenceKey(const std::string& name) {
    const uint64_t mod = 1ull << 32;
    uint64_t a = 63689, h = 0;
    for (char ch : name) {
        int64_t c = static_cast<int8_t>(ch);
        // h and a both stay below 2^32, so h * a + mod + c still fits in 64 bits. Adding mod keeps
        // the sum above zero when h * a is 0 and c is negative.
        h = (h * a + mod + c) % mod;
        a = (a * 378551) % mod;
    }
    RefKey k{h % 0x80000000ull, 0, 0};
    h = 1315423911;
    for (char ch : name) {
        int64_t c = static_cast<int8_t>(ch);
        uint64_t shifted = ((h << 5) % mod + mod + c + (h >> 2)) % mod;
        h ^= shifted;
    }
    k.js = h % 0x80000000ull;
    h = 0;
    for (char ch : name) h = (h * 31 + static_cast<uint8_t>(ch)) % mod;
    k.x31 = h;
    return k;
}

TEST(NameKeyTest, HashesOfFixedNames) {
    NameKey abc = MakeNameKey("abc");
    EXPECT_EQ(abc.rs, 822160044u);
    EXPECT_EQ(abc.js, 446371745u);
    EXPECT_EQ(abc.x31, 96354u);

    // GBK bytes count as negative for RS and JS, positive for x31.
    const std::vector<std::string> names = {"", ".mid", "ScrollBar_VertBack", "MainGame.imge", "宋体", "麻将牌.pps"};
    for (const std::string& n : names) {
        SCOPED_TRACE(n);
        NameKey k = MakeNameKey(n.c_str());
        RefKey r = ReferenceKey(n);
        EXPECT_EQ(k.rs, r.rs);
        EXPECT_EQ(k.js, r.js);
        EXPECT_EQ(k.x31, r.x31);
        EXPECT_EQ(HashNameRs(n.c_str()), k.rs);
    }
    // A name with a byte >= 0x80 differs from a version taking it unsigned.
    const char* gbk = "宋体";
    uint32_t unsignedRs = 0, a = 63689;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(gbk); *p; ++p) {
        unsignedRs = unsignedRs * a + *p;
        a *= 378551;
    }
    // unsignedRs is cut to 31 bits like the real hash, or the two could differ merely by the top
    // bit.
    EXPECT_NE(HashNameRs(gbk), unsignedRs & 0x7FFFFFFFu);
}

TEST(NameKeyTest, OrderComparesRsThenJsThenX31) {
    // A different field settles each pair: b follows a on rs although its js and x31 are smaller,
    // d on js although its x31 is smaller, c on x31 alone.
    NameKey a{1, 9, 9}, b{2, 0, 0}, c{1, 9, 10}, d{1, 10, 0};
    EXPECT_TRUE(NameKeyLess(a, b));
    EXPECT_TRUE(NameKeyLess(a, c));
    EXPECT_TRUE(NameKeyLess(a, d));
    EXPECT_FALSE(NameKeyLess(b, a));
    EXPECT_FALSE(NameKeyLess(a, a));
    NameKey high{0x80000000u, 0, 0};
    EXPECT_TRUE(NameKeyLess(b, high));  // unsigned comparison
}

TEST(MemoryPoolTest, ChunksGrowByDoublingAndFreedBlocksAreReused) {
    int64_t reservedBefore = GetPoolBytesReserved();
    int64_t inUseBefore = GetPoolBytesInUse();
    {
        MemoryPool pool(16, 64);
        EXPECT_EQ(pool.GetChunkCount(), 1u);
        // 1536 / 64 = 24 bytes are reserved per 16-byte block, 8 more than asked for; the in-use
        // counter below counts only the 16.
        EXPECT_EQ(pool.GetTotalBytes(), 1536u);
        std::vector<void*> blocks;
        for (int i = 0; i < 64; ++i) blocks.push_back(pool.Alloc(16));
        EXPECT_EQ(pool.GetChunkCount(), 1u);  // the first chunk serves exactly 64
        EXPECT_EQ(GetPoolBytesInUse() - inUseBefore, 64 * 16);
        // Blocks are distinct and writable without touching each other.
        for (int i = 0; i < 64; ++i) std::memset(blocks[i], i, 16);
        for (int i = 0; i < 64; ++i) EXPECT_EQ(static_cast<unsigned char*>(blocks[i])[15], i);

        void* extra = pool.Alloc(16);
        EXPECT_EQ(pool.GetChunkCount(), 2u);
        // The second chunk is as large as the first, 1536 + 1536 = 3072; doubling starts with the
        // third, whose size GetChunkSize already reports.
        EXPECT_EQ(pool.GetTotalBytes(), 3072u);
        EXPECT_EQ(pool.GetChunkSize(), 3072u);  // the chunk after that
        EXPECT_EQ(GetPoolBytesReserved() - reservedBefore, 3072);

        // A freed block is handed out again before anything new is cut.
        pool.Free(blocks[10]);
        EXPECT_EQ(pool.Alloc(16), blocks[10]);
        pool.Free(extra);
        pool.Free(nullptr);
        int local = 0;
        pool.Free(&local);  // not from the pool: ignored
        EXPECT_EQ(GetPoolBytesInUse() - inUseBefore, 64 * 16);

        // After a reset both chunks serve their 128 blocks again before a third is made.
        pool.Reset();
        EXPECT_EQ(GetPoolBytesInUse(), inUseBefore);
        for (int i = 0; i < 128; ++i) pool.Alloc(16);
        EXPECT_EQ(pool.GetChunkCount(), 2u);
        pool.Alloc(16);
        EXPECT_EQ(pool.GetChunkCount(), 3u);
        EXPECT_EQ(pool.GetTotalBytes(), 1536u + 1536u + 3072u);

        // A block larger than the chunk size gets a chunk of its own.
        MemoryPool small(8, 2);
        void* big = small.Alloc(100);
        ASSERT_NE(big, nullptr);
        std::memset(big, 0xAB, 100);
        // One chunk exists from construction on, so a count of 2 means the 100-byte block brought
        // its own.
        EXPECT_EQ(small.GetChunkCount(), 2u);
    }
    EXPECT_EQ(GetPoolBytesReserved(), reservedBefore);
    EXPECT_EQ(GetPoolBytesInUse(), inUseBefore);
}

TEST(DataBufferTest, GrowthKeepsOneFreeByteAndCursorStaysInside) {
    DataBuffer b;
    char bytes[64];
    for (int i = 0; i < 64; ++i) bytes[i] = static_cast<char>(i + 1);
    EXPECT_EQ(b.Append(bytes, 31), 31);
    EXPECT_EQ(b.GetCapacity(), 32);
    EXPECT_EQ(b.Append(bytes + 31, 1), 32);
    // Length 32 would fill a capacity of 32 completely, so it doubles to 64 to keep a byte free.
    // Append answers the new total length, not the count added.
    EXPECT_EQ(b.GetCapacity(), 64);
    EXPECT_EQ(std::memcmp(b.GetData(), bytes, 32), 0);
    // Offset 32, one past the last byte, is still a valid position; 33 is not.
    EXPECT_EQ(b.GetDataAt(33), nullptr);
    EXPECT_EQ(b.GetDataAt(32), b.GetData() + 32);

    DataBuffer at32;
    at32.Append(bytes, 32);
    EXPECT_EQ(at32.GetCapacity(), 64);

    b.Seek(5);
    EXPECT_EQ(b.GetCursor(), b.GetData() + 5);
    b.Skip(1000);
    EXPECT_EQ(b.GetCursor(), b.GetData() + 32);
    b.Skip(-1000);
    EXPECT_EQ(b.GetCursor(), b.GetData());
    b.Seek(1000);
    EXPECT_EQ(b.GetCursor(), b.GetData() + 32);
    EXPECT_EQ(b.Clear(), 0);
    EXPECT_EQ(b.GetLength(), 0);

    // A size the 32-bit capacity could never hold is refused before any growth or copy.
    EXPECT_EQ(b.Append(bytes, 0x7FFFFFF0), 0);
    EXPECT_EQ(b.GetCapacity(), 64);
    EXPECT_EQ(b.Append(bytes, 3), 3);
}

TEST(CompressionTest, RoundTripAndDamagedStreamsFail) {
    std::string text;
    for (int i = 0; i < 500; ++i) text += "mahjong " + std::to_string(i);
    std::vector<uint8_t> z = CompressBuffer(text.data(), text.size());
    ASSERT_FALSE(z.empty());
    std::vector<uint8_t> out;
    ASSERT_TRUE(UncompressBuffer(static_cast<uint32_t>(text.size()), z.data(), z.size(), out));
    EXPECT_EQ(std::string(out.begin(), out.end()), text);

    struct Case {
        const char* name;
        uint32_t size;
        size_t cut;  // bytes of the stream kept
        int flipAt;  // byte flipped, -1 none
    };
    const Case cases[] = {
        {"stated size too small", static_cast<uint32_t>(text.size() - 1), z.size(), -1},
        {"stated size too large", static_cast<uint32_t>(text.size() + 1), z.size(), -1},
        {"truncated stream", static_cast<uint32_t>(text.size()), z.size() / 2, -1},
        {"corrupted body", static_cast<uint32_t>(text.size()), z.size(), 10},
        {"size above the cap", kMaxUncompressedSize + 1, z.size(), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> s(z.begin(), z.begin() + c.cut);
        if (c.flipAt >= 0) s[c.flipAt] ^= 0x55;
        // out starts with three bytes, so finding it empty proves that the failed call cleared it.
        out.assign(3, 1);
        EXPECT_FALSE(UncompressBuffer(c.size, s.data(), s.size(), out));
        EXPECT_TRUE(out.empty());
    }

    // Zero bytes still compress to a non-empty stream. Only the true result tells this success
    // from the failures above, which leave out empty too.
    std::vector<uint8_t> empty = CompressBuffer("", 0);
    ASSERT_FALSE(empty.empty());
    EXPECT_TRUE(UncompressBuffer(0, empty.data(), empty.size(), out));
    EXPECT_TRUE(out.empty());
}

TEST(TextValuesTest, PlayTimeListsAndQuotes) {
    EXPECT_EQ(FormatPlayTime(3600000), "60:00");
    // Exactly 60 minutes still prints as minutes and seconds; one millisecond more switches to
    // hours. Part seconds are cut off, so 59999 ms shows 59.
    EXPECT_EQ(FormatPlayTime(3600001), "01:00:00");
    EXPECT_EQ(FormatPlayTime(59999), "00:59");

    std::vector<std::string> list{"x"};
    // New entries go behind "x" and the answer is the size of the whole list, 1 + 3 = 4. Two
    // commas in a row give an empty entry, a comma at the end gives none.
    EXPECT_EQ(SplitTextList("a,,b,", list), 4u);
    EXPECT_EQ(list, (std::vector<std::string>{"x", "a", "", "b"}));
    EXPECT_EQ(SplitTextList("", list), 4u);

    std::vector<StringValue> values;
    EXPECT_EQ(SplitValueList("TRUE,FALSE, 12", values), 3u);
    EXPECT_EQ(values[0].AsBool(), 1);
    EXPECT_EQ(values[1].AsBool(), 0);
    EXPECT_EQ(values[2].AsBool(), 12);
    EXPECT_EQ(values[2].GetKind(), 5);

    EXPECT_EQ(UnquoteString("a\"b c\"d"), "b c");
    // Without a second quote the text comes back unchanged, its single quote included.
    EXPECT_EQ(UnquoteString("a\"b"), "a\"b");
    EXPECT_EQ(UnquoteString("plain"), "plain");
    EXPECT_EQ(ParseInt("  -42x"), -42);
    EXPECT_EQ(ParseInt("none"), 0);
}

}  // namespace
