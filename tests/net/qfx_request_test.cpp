/*
 * Pins down the plain byte layout of a request and of a message context, and who owns a request's
 * data. Requests are serialised, their bytes altered where needed, and parsed back, so writer and
 * reader are held to the same layout. The remaining tests copy and free requests and send a
 * context through its 24-byte form.
 */
#include "net/qfx_byte_buffer.h"
#include "net/qfx_request.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(QfxRequest, EmptyRequestSerialisesToTwentyEightBytes) {
    QfxRequest r;
    r.header.words[1] = 200110;
    QfxByteBuffer out;
    ASSERT_TRUE(QfxSerializeRequest(r, out));
    ASSERT_EQ(out.GetSize(), 28u);
    // 200110 is 0x030DAE, stored low byte first at byte 4 as word 1. The array's remaining bytes
    // are zero, which covers the length word too.
    const uint8_t expected[28] = {0, 0, 0, 0, 0xAE, 0x0D, 0x03, 0};
    EXPECT_EQ(std::memcmp(out.GetData(), expected, 28), 0);

    QfxRequest back;
    ASSERT_TRUE(QfxParseRequest(out.GetData(), out.GetSize(), &back));
    EXPECT_EQ(back.Id(), 200110u);
    EXPECT_EQ(back.dataLength, 0);
    EXPECT_EQ(back.data, nullptr);
}

TEST(QfxRequest, ParseRefusesLengthsTheBytesDoNotHold) {
    QfxRequest r;
    r.header.words[1] = 7;
    ASSERT_TRUE(QfxSetRequestData(&r, "abcdef", 6));
    QfxByteBuffer out;
    ASSERT_TRUE(QfxSerializeRequest(r, out));
    QfxFreeRequestData(&r);

    struct Case {
        const char* name;
        size_t size;
        int32_t length;
        bool ok;
    };
    // The record needs 28 + length bytes: 34 for a length of 6, so 33 is one short. A length of 5
    // needs 33 and leaves one byte over, which is allowed.
    const Case cases[] = {
        {"exact", 34, 6, true},
        {"trailing bytes ignored", 34, 5, true},
        {"one byte missing", 33, 6, false},
        {"claims more than sent", 34, 7, false},
        {"negative", 34, -1, false},
        {"shorter than the prefix", 27, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t bytes[34];
        std::memcpy(bytes, out.GetData(), 34);
        std::memcpy(bytes + 24, &c.length, 4);
        QfxRequest parsed;
        // A marker to show that a refused parse writes nothing into the caller's request.
        parsed.header.words[1] = 99;
        EXPECT_EQ(QfxParseRequest(bytes, c.size, &parsed), c.ok ? 1 : 0);
        if (c.ok) {
            EXPECT_EQ(parsed.dataLength, c.length);
            EXPECT_EQ(std::memcmp(parsed.data, "abcdef", size_t(c.length)), 0);
        } else {
            EXPECT_EQ(parsed.header.words[1], 99u) << "left untouched";
        }
        // Also runs after a refusal, when the request never received data.
        QfxFreeRequestData(&parsed);
    }
}

TEST(QfxRequest, CopyOwnsItsDataAndFreeingTwiceIsHarmless) {
    QfxRequest source;
    source.header.words[1] = 211040;
    source.header.words[4] = 5;
    ASSERT_TRUE(QfxSetRequestData(&source, "payload", 7));
    QfxRequest copy;
    ASSERT_TRUE(QfxCopyRequest(&copy, &source));
    QfxFreeRequestData(&source);
    QfxFreeRequestData(&source);
    // Freeing clears the pointer, which is why the second call finds nothing to free.
    EXPECT_EQ(source.data, nullptr);
    ASSERT_EQ(copy.dataLength, 7);
    EXPECT_EQ(std::memcmp(copy.data, "payload", 7), 0);
    EXPECT_EQ(copy.header.words[4], 5u);
    QfxFreeRequestData(&copy);
    QfxFreeRequestData(nullptr);
}

TEST(QfxMessageContext, WordsRoundTripInOrder) {
    QfxMessageContext c{11, 22, 1, 44, 0, 0};
    uint8_t raw[24];
    QfxWriteContext(c, raw);
    // Word 3 starts at byte 12, and 44 fits into its low byte.
    EXPECT_EQ(raw[12], 44) << "connection serial is word 3";
    const QfxMessageContext back = QfxReadContext(raw);
    EXPECT_EQ(back.socketHandle, 11u);
    EXPECT_EQ(back.messageSerial, 22u);
    EXPECT_EQ(back.replyWanted, 1u);
    EXPECT_EQ(back.connectionSerial, 44u);
}

}  // namespace
