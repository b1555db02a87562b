/*
 * Checks the code that sums, splits and builds frames, taking zlib's crc32 as the reference for
 * the CRC. The first tests compare QfxCrc32 with zlib over one buffer, over a head and a rest, and
 * while copying. The later ones follow a message on its way out: QfxCompose cuts it into a list of
 * length-prefixed pieces, QfxDecompose joins such a list again, and QfxBuildMessageFrames turns
 * the list into numbered frames. Malformed lists must be refused as a whole.
 */
#include "frame_builder.h"
#include "net/qfx_byte_buffer.h"
#include "net/qfx_crc32.h"
#include "net/qfx_frame.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <algorithm>
#include <vector>

namespace {

uint32_t Word(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

TEST(QfxCrc32, IsZlibsCrc) {
    const char check[] = "123456789";
    // 0xCBF43926 is the well-known check value of CRC-32 for these nine digits; the length of 9
    // leaves out the terminator. A null pointer gives 0 even with a length of 5.
    EXPECT_EQ(QfxCrc32::Compute(check, 9), 0xCBF43926u);
    EXPECT_EQ(QfxCrc32::Compute(check, 0), 0u);
    EXPECT_EQ(QfxCrc32::Compute(nullptr, 5), 0u);
    std::vector<uint8_t> data(100000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 + 3);
    EXPECT_EQ(QfxCrc32::Compute(data.data(), data.size()), uint32_t(crc32(0, data.data(), uInt(data.size()))));
}

// Every length and starting offset, and a running CRC continued piece by piece, agree with zlib
// (long inputs take the carry-less folding path where the processor has it).
TEST(QfxCrc32, AgreesWithZlibAtEveryLengthAndOffset) {
    std::vector<uint8_t> data(5000);
    // A fixed seed gives the same bytes on every run. Each byte comes from bits 16 to 23 because
    // the low bits of such a generator repeat quickly.
    uint32_t seed = 12345;
    for (auto& b : data) {
        seed = seed * 1103515245u + 12345u;
        b = uint8_t(seed >> 16);
    }
    for (size_t offset = 0; offset < 17; ++offset) {
        for (size_t n = 0; n + offset <= 300; ++n) {
            const uint32_t want = uint32_t(crc32(0, data.data() + offset, uInt(n)));
            ASSERT_EQ(QfxCrc32::Update(0, data.data() + offset, n), want) << offset << "+" << n;
        }
    }
    // A start other than 0 checks that the running value is taken in as zlib does it. With the
    // offset of 1, the length 4999 ends exactly at the last of the 5000 bytes.
    for (const size_t n : {size_t{4060}, size_t{4999}, size_t{1024}, size_t{127}}) {
        const uint32_t start = 0xDEADBEEF;
        EXPECT_EQ(QfxCrc32::Update(start, data.data() + 1, n), uint32_t(crc32(start, data.data() + 1, uInt(n)))) << n;
    }
    // Past 256 bytes the wide folding turns 256 and 64 bytes at a time before the 16-byte steps.
    for (size_t offset : {size_t{0}, size_t{5}}) {
        for (size_t n = 300; n + offset <= 1300; ++n) {
            const uint32_t want = uint32_t(crc32(0, data.data() + offset, uInt(n)));
            ASSERT_EQ(QfxCrc32::Update(0, data.data() + offset, n), want) << offset << "+" << n;
        }
    }
    uint32_t running = 0;
    for (size_t pos = 0; pos < data.size(); pos += 333)
        running = QfxCrc32::Update(running, data.data() + pos, std::min<size_t>(333, data.size() - pos));
    EXPECT_EQ(running, uint32_t(crc32(0, data.data(), uInt(data.size()))));
}

// Two buffers read as one, whatever the split; the head is read from its own copy.
TEST(QfxCrc32, HeadAndRestAreOneInput) {
    std::vector<uint8_t> data(4200);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 13 + (i >> 7));
    for (const size_t total : {size_t{0}, size_t{63}, size_t{64}, size_t{79}, size_t{80}, size_t{81}, size_t{255},
                               size_t{256}, size_t{257}, size_t{4060}, size_t{4200}}) {
        const uint32_t want = uint32_t(crc32(0x1234, data.data(), uInt(total)));
        for (const size_t split : {size_t{0}, size_t{1}, size_t{12}, size_t{63}, size_t{64}, size_t{65}, total}) {
            if (split > total) continue;
            // A separate allocation, so code that ran past the head's end would not find the right
            // next bytes there by luck.
            const std::vector<uint8_t> head(data.begin(), data.begin() + std::ptrdiff_t(split));
            EXPECT_EQ(QfxCrc32::Update(0x1234, head.data(), split, data.data() + split, total - split), want)
                << total << " split at " << split;
        }
    }
}

// Copying while summing gives the same CRC and copies exactly the rest, at every length of the
// narrow and wide folding and at unaligned places.
TEST(QfxCrc32, UpdateCopyCopiesTheRestAndAgrees) {
    std::vector<uint8_t> data(4300);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 29 + (i >> 5));
    const std::vector<uint8_t> head(data.begin(), data.begin() + 64);
    for (size_t rest = 0; rest <= 4200; rest += rest < 600 ? 1 : 97) {
        for (const size_t offset : {size_t{0}, size_t{3}}) {
            // The 0xEE bytes are guards, 16 after the destination and 16 + offset before it, that
            // show a store outside it. An offset of 3 shifts source and destination alike.
            std::vector<uint8_t> copy(rest + 2 * 16 + offset, 0xEE);
            const uint32_t got = QfxCrc32::UpdateCopy(0x5678, head.data(), head.size(), data.data() + 64 + offset, rest,
                                                      copy.data() + 16 + offset);
            // With offset 3 the rest begins at byte 67 and does not follow the 64-byte head in
            // data, so zlib needs the two joined in a buffer of their own.
            std::vector<uint8_t> whole(head);
            whole.insert(whole.end(), data.begin() + 64 + std::ptrdiff_t(offset),
                         data.begin() + 64 + std::ptrdiff_t(offset + rest));
            ASSERT_EQ(got, uint32_t(crc32(0x5678, whole.data(), uInt(whole.size())))) << rest << "+" << offset;
            ASSERT_TRUE(std::equal(copy.begin() + 16 + std::ptrdiff_t(offset),
                                   copy.begin() + 16 + std::ptrdiff_t(offset + rest), whole.begin() + 64))
                << rest;
            for (size_t i = 0; i < 16 + offset; ++i) ASSERT_EQ(copy[i], 0xEE) << rest << " before the copy";
            for (size_t i = 16 + offset + rest; i < copy.size(); ++i) ASSERT_EQ(copy[i], 0xEE) << rest << " after it";
        }
    }
}

// The piece comes out of the frame as it went in, beside the frame's own CRC.
TEST(QfxFrameCrc, CopyingThePieceKeepsTheSum) {
    // A frame is 60 bytes longer than its piece, so 4 gives a frame of 64 bytes, and 19, 20 and 21
    // give 79, 80 and 81, around the first 16-byte step past 64.
    for (const size_t n : {size_t{1}, size_t{4}, size_t{19}, size_t{20}, size_t{21}, size_t{255}, size_t{4000}}) {
        testframes::Frame f;
        f.piece.resize(n);
        for (size_t i = 0; i < n; ++i) f.piece[i] = uint8_t(i * 7 + 1);
        const std::vector<uint8_t> frame = testframes::Build(f);
        std::vector<uint8_t> piece(n + 8, 0xEE);
        EXPECT_EQ(QfxFrameCrcCopyPiece(frame.data(), frame.size(), piece.data()), Word(frame.data() + 16)) << n;
        EXPECT_TRUE(std::equal(f.piece.begin(), f.piece.end(), piece.begin())) << n;
        EXPECT_EQ(piece[n], 0xEE) << n;
    }
}

TEST(QfxCompose, PiecesAreFullExceptTheLast) {
    struct Case {
        size_t n;
        std::vector<uint32_t> sizes;
    };
    // 9999 splits into 4000 + 4000 + 1999. An exact multiple such as 8000 gets no empty piece at
    // the end, and an empty message has no pieces at all.
    const Case cases[] = {
        {0, {}}, {1, {1}}, {4000, {4000}}, {4001, {4000, 1}}, {8000, {4000, 4000}}, {9999, {4000, 4000, 1999}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        std::vector<uint8_t> message(c.n);
        for (size_t i = 0; i < c.n; ++i) message[i] = uint8_t(i);
        QfxByteBuffer pieces;
        EXPECT_EQ(QfxCompose(message.data(), c.n, pieces, 4000), int(c.sizes.size()));
        std::vector<uint32_t> sizes;
        for (size_t pos = 0; pos < pieces.GetSize();) {
            sizes.push_back(Word(pieces.GetData(pos)));
            pos += 4 + sizes.back();
        }
        EXPECT_EQ(sizes, c.sizes);
        QfxByteBuffer joined;
        EXPECT_EQ(QfxDecompose(pieces.GetData(), pieces.GetSize(), joined, 4000), int(c.sizes.size()));
        EXPECT_EQ(joined.GetSize(), c.n);
        if (c.n) {
            EXPECT_EQ(std::vector<uint8_t>(joined.GetData(), joined.GetData() + c.n), message);
        }
    }
}

// The length word and the number of bytes after it are given apart, so a list can misstate its own
// lengths. The word goes through uint32_t before the shifts, which makes -1 come out as four 0xFF
// bytes.
std::vector<uint8_t> PieceList(std::initializer_list<std::pair<int32_t, size_t>> pieces) {
    std::vector<uint8_t> out;
    for (auto [word, bytes] : pieces) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(uint32_t(word) >> (8 * i)));
        out.insert(out.end(), bytes, 'x');
    }
    return out;
}

TEST(QfxDecompose, NeverReadsBeyondThePieces) {
    struct Case {
        const char* name;
        std::vector<uint8_t> in;
        int pieces;
        size_t bytes;
    };
    // One bad word spoils the whole list: {2, 2}, {50, 3} gives 0 though its first piece is sound.
    // An empty piece counts but adds no bytes, so {0, 0}, {2, 2} gives 2 pieces and 2 bytes. Where
    // the count is 0, the contents of out are not checked.
    const Case cases[] = {
        {"two pieces", PieceList({{3, 3}, {2, 2}}), 2, 5},
        {"empty piece skipped", PieceList({{0, 0}, {2, 2}}), 2, 2},
        {"longer than the maximum", PieceList({{4001, 4001}}), 0, 0},
        {"negative", PieceList({{-1, 8}}), 0, 0},
        {"longer than what is left", PieceList({{10, 9}}), 0, 0},
        {"second piece cut short", PieceList({{2, 2}, {50, 3}}), 0, 0},
        {"nothing", {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QfxByteBuffer out;
        EXPECT_EQ(QfxDecompose(c.in.data(), c.in.size(), out, 4000), c.pieces);
        if (c.pieces) {
            EXPECT_EQ(out.GetSize(), c.bytes);
        }
    }
}

TEST(QfxBuildMessageFrames, HeadersCountersAndCrc) {
    std::vector<uint8_t> message(4001);
    for (size_t i = 0; i < message.size(); ++i) message[i] = uint8_t(i * 13);
    QfxByteBuffer pieces;
    ASSERT_EQ(QfxCompose(message.data(), message.size(), pieces, 4000), 2);
    // The counter is raised before use: from 41 the frames get 42 and 43, and it is left at the
    // last serial given out.
    std::atomic<uint32_t> pieceSerial{41};
    QfxByteBuffer frames;
    ASSERT_EQ(QfxBuildMessageFrames(pieces.GetData(), pieces.GetSize(), 9, true, true, pieceSerial, frames), 2);
    EXPECT_EQ(pieceSerial.load(), 43u);
    ASSERT_EQ(frames.GetSize(), 4060u + 61u);

    struct Expect {
        size_t at;
        uint32_t length, serial, index, last;
    };
    // The 4001 bytes make pieces of 4000 and 1, so L is 4056 and 57, and the second frame starts
    // at 4056 + 4 = 4060.
    for (const Expect e : {Expect{0, 4056, 42, 1, 0}, Expect{4060, 57, 43, 2, 1}}) {
        SCOPED_TRACE(e.index);
        const uint8_t* f = frames.GetData(e.at);
        EXPECT_EQ(Word(f), e.length);
        EXPECT_EQ(Word(f + 4), 1u) << "type";
        EXPECT_EQ(Word(f + 8), e.serial);
        EXPECT_EQ(Word(f + 12), 1u) << "CRC flag";
        EXPECT_EQ(Word(f + 28), 9u) << "message serial";
        EXPECT_EQ(Word(f + 32), e.index);
        EXPECT_EQ(Word(f + 36), e.last);
        EXPECT_EQ(Word(f + 44), 1u) << "reply wanted";
        for (size_t reserved : {20u, 24u, 40u, 48u, 52u}) EXPECT_EQ(Word(f + reserved), 0u) << reserved;
        EXPECT_EQ(Word(f + 56), e.length - 56);
        // The sum runs over the whole frame, L + 4 bytes with the length word, while the flag at
        // 12 and the CRC at 16 count as zero. A receiver must blank the same 8 bytes to reach the
        // same value.
        std::vector<uint8_t> copy(f, f + e.length + 4);
        std::fill(copy.begin() + 12, copy.begin() + 20, 0);
        EXPECT_EQ(Word(f + 16), uint32_t(crc32(0, copy.data(), uInt(copy.size()))));
    }

    QfxByteBuffer plain;
    ASSERT_EQ(QfxBuildMessageFrames(pieces.GetData(), pieces.GetSize(), 10, false, false, pieceSerial, plain), 2);
    EXPECT_EQ(Word(plain.GetData(12)), 0u);
    EXPECT_EQ(Word(plain.GetData(16)), 0u);

    // The first piece is valid, so a builder that appended while still reading the list would
    // leave a frame behind. The two frames built above must remain as the only contents.
    const std::vector<uint8_t> bad = PieceList({{3, 3}, {4001, 4001}});
    const size_t before = frames.GetSize();
    EXPECT_EQ(QfxBuildMessageFrames(bad.data(), bad.size(), 11, false, true, pieceSerial, frames), 0);
    EXPECT_EQ(frames.GetSize(), before) << "nothing appended for a malformed list";
}

// Ties the production sum to the CRC word that testframes::Build puts at offset 16; the reader
// tests rest on the two agreeing.
TEST(QfxFrameCrc, MatchesTheTestBuilder) {
    testframes::Frame f;
    f.piece.assign(100, 'q');
    const std::vector<uint8_t> frame = testframes::Build(f);
    EXPECT_EQ(QfxFrameCrc(frame.data(), frame.size()), Word(frame.data() + 16));
}

}  // namespace
