/*
 * Checks that the byte helpers use little-endian order at unaligned addresses, and that a
 * ByteReader turns an out-of-range read into zero plus a lasting failure.
 */
#include "platform/bytes.h"

#include <gtest/gtest.h>

namespace {

TEST(Bytes, LoadsAndStoresLittleEndian) {
    uint8_t buf[6] = {};
    plat::StoreLe32(buf + 1, 0x12345678u);
    EXPECT_EQ(buf[1], 0x78);
    EXPECT_EQ(buf[4], 0x12);
    EXPECT_EQ(plat::LoadLe32(buf + 1), 0x12345678u);
    // Overwrites buf[1], so it has to follow the 32-bit checks.
    plat::StoreLe16(buf, 0xBEEF);
    EXPECT_EQ(buf[0], 0xEF);
    EXPECT_EQ(plat::LoadLe16(buf), 0xBEEF);
}

TEST(ByteReader, ReadsInOrderAndFailsClosedOnOverrun) {
    const uint8_t rec[7] = {1, 0, 0, 0, 0xFF, 0xFF, 9};
    plat::ByteReader r(rec, sizeof rec);
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U16(), 0xFFFF);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.U32(), 0u);  // one byte left: overrun
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.U8(), 0);  // stays failed although a byte is there
    EXPECT_EQ(r.remaining(), 0u);
}

TEST(ByteReader, OffsetReadsCheckTheRangeWithoutOverflow) {
    const uint8_t rec[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        size_t offset;
        bool ok;
    } cases[] = {{0, true}, {4, true}, {5, false}, {8, false}, {SIZE_MAX - 1, false}};
    for (const Case& c : cases) {
        // A failure sticks, so each case needs a fresh reader.
        plat::ByteReader r(rec, sizeof rec);
        uint32_t v = r.U32At(c.offset);
        EXPECT_EQ(r.ok(), c.ok) << c.offset;
        if (!c.ok) {
            EXPECT_EQ(v, 0u);
        }
    }
    // A null pointer counts as empty, whatever length is claimed.
    plat::ByteReader empty(nullptr, 100);
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_TRUE(empty.Bytes(1).empty());
    EXPECT_FALSE(empty.ok());
}

}  // namespace
