/*
 * Feeds QfxFrameReader byte streams made with testframes::Build and checks what Feed returns and
 * what reaches the sink. A test gives the reader a maximum piece size, sets the connection or
 * awaited reply where needed, then feeds streams, slices or single frames. RecordingSink takes the
 * joined form apart, a 24-byte context followed by pieces that each carry a length word, while
 * FramesSink accepts whole frames and rebuilds that same form, so the two can be compared.
 * Messages of type 1 and replies of type 2 are assembled apart and under different rules. A failed
 * reader stays so until Clear.
 */
#include "frame_builder.h"
#include "net/qfx_frame_reader.h"
#include "net/qfx_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testframes::Build;
using testframes::Frame;
using testframes::Join;

struct Delivered {
    bool reply;
    QfxMessageContext context;
    std::string pieces;  // the piece bytes joined, length words checked on the way
};

class RecordingSink : public QfxFrameSink {
public:
    void OnMessage(const uint8_t* b, size_t n) override { Record(false, b, n); }
    void OnReply(const uint8_t* b, size_t n) override { Record(true, b, n); }
    std::vector<Delivered> got;

private:
    // Walks the joined form with its own bounds checks, so a wrong length word fails the test
    // instead of reading past n. ASSERT leaves only this function: a malformed message is not
    // added to got, and the test body carries on.
    void Record(bool reply, const uint8_t* b, size_t n) {
        ASSERT_GE(n, 24u);
        Delivered d{reply, QfxReadContext(b), {}};
        // The pieces "hello " and "world" arrive as 24 + (4 + 6) + (4 + 5) = 43 bytes; pos goes
        // 24, 34, 43 and stops exactly at n.
        for (size_t pos = 24; pos < n;) {
            ASSERT_LE(pos + 4, n);
            const uint32_t p =
                uint32_t(b[pos]) | uint32_t(b[pos + 1]) << 8 | uint32_t(b[pos + 2]) << 16 | uint32_t(b[pos + 3]) << 24;
            ASSERT_LE(pos + 4 + p, n);
            d.pieces.append(reinterpret_cast<const char*>(b + pos + 4), p);
            pos += 4 + p;
        }
        got.push_back(d);
    }
};

std::vector<uint8_t> FrameBytes(const std::string& s) { return {s.begin(), s.end()}; }

Frame Piece(uint32_t type, uint32_t serial, uint32_t index, uint32_t last, const std::string& text) {
    Frame f;
    f.type = type;
    f.messageSerial = serial;
    f.index = index;
    f.last = last;
    f.piece = FrameBytes(text);
    return f;
}

TEST(QfxFrameReader, DeliversAMessageWithItsContextWhateverTheFeedSizes) {
    Frame a = Piece(1, 5, 1, 0, "hello ");
    a.replyWanted = 1;
    const std::vector<uint8_t> stream =
        Join({Build(a), Build(Piece(1, 5, 2, 1, "world")), Build(Piece(1, 6, 1, 1, "again"))});
    // The frames are 66, 65 and 65 bytes. Slices of 1 and 3 cut inside header words; 61 and 64 end
    // inside the first frame's piece and then drift across the later frames.
    for (size_t slice : {stream.size(), size_t(1), size_t(3), size_t(61), size_t(64)}) {
        SCOPED_TRACE(slice);
        QfxFrameReader reader(4000);
        reader.SetConnection(33, 7);
        RecordingSink sink;
        for (size_t pos = 0; pos < stream.size(); pos += slice) {
            const size_t n = std::min(slice, stream.size() - pos);
            ASSERT_TRUE(reader.Feed(stream.data() + pos, n, sink));
            // 66 is the largest frame here: 60 bytes ahead of the piece and the 6 of "hello ".
            EXPECT_LE(reader.BufferedBytes(), 66u) << "never more than one frame held";
        }
        ASSERT_EQ(sink.got.size(), 2u);
        EXPECT_EQ(sink.got[0].pieces, "hello world");
        EXPECT_FALSE(sink.got[0].reply);
        EXPECT_EQ(sink.got[0].context.socketHandle, 33u);
        EXPECT_EQ(sink.got[0].context.messageSerial, 5u);
        EXPECT_EQ(sink.got[0].context.replyWanted, 1u);
        EXPECT_EQ(sink.got[0].context.connectionSerial, 7u);
        EXPECT_EQ(sink.got[1].pieces, "again");
        EXPECT_EQ(reader.BufferedBytes(), 0u);
    }
}

TEST(QfxFrameReader, FrameRulesTable) {
    const std::string p4000(4000, 'x');
    struct Case {
        const char* name;
        Frame frame;
        bool ok;
    };
    auto with = [](Frame f, auto change) {
        change(f);
        return f;
    };
    const Frame base = Piece(1, 1, 1, 1, "x");
    // The length word L counts the bytes after itself, so a piece of p bytes gives L = p + 56 and
    // a frame of L + 4 bytes. With a maximum piece of 4000, L may run from 57 to 4056; an empty
    // piece (56) is refused. The piece length word must equal L - 56 exactly: "xyz" has L = 59, so
    // a word of 1 is refused just as one that is too large.
    const Case cases[] = {
        {"57 good", base, true},
        {"4056 good", Piece(1, 1, 1, 1, p4000), true},
        {"4057 bad", Piece(1, 1, 1, 1, p4000 + "y"), false},
        {"56 bad", with(base, [](Frame& f) { f.lengthWord = 56; }), false},
        {"24 bad", with(base, [](Frame& f) { f.lengthWord = 24; }), false},
        {"0 bad", with(base, [](Frame& f) { f.lengthWord = 0; }), false},
        {"negative bad", with(base, [](Frame& f) { f.lengthWord = 0xFFFFFFF0; }), false},
        {"piece length above L-56", with(base, [](Frame& f) { f.pieceLengthWord = 2; }), false},
        {"piece length below L-56", with(Piece(1, 1, 1, 1, "xyz"), [](Frame& f) { f.pieceLengthWord = 1; }), false},
        {"no CRC accepted unchecked", with(base, [](Frame& f) { f.crcFlag = 0; }), true},
        {"type 0", with(base, [](Frame& f) { f.type = 0; }), false},
        {"type 3", with(base, [](Frame& f) { f.type = 3; }), false},
        {"serial 0", with(base, [](Frame& f) { f.messageSerial = 0; }), false},
        {"serial negative", with(base, [](Frame& f) { f.messageSerial = 0x80000000u; }), false},
        {"index 0", with(base, [](Frame& f) { f.index = 0; }), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QfxFrameReader reader(4000);
        RecordingSink sink;
        const std::vector<uint8_t> stream = Build(c.frame);
        EXPECT_EQ(reader.Feed(stream.data(), stream.size(), sink), c.ok);
        EXPECT_EQ(sink.got.size(), c.ok ? 1u : 0u);
        EXPECT_EQ(reader.Failed(), !c.ok);
    }
}

TEST(QfxFrameReader, ABadLengthIsRefusedAsSoonAsItsWordArrives) {
    QfxFrameReader reader(4000);
    RecordingSink sink;
    // Little-endian 0x7FFFFFFF, the largest positive signed length. Waiting for the rest of such a
    // frame would mean waiting for two gigabytes, so these four bytes must be enough to refuse it.
    const uint8_t huge[4] = {0xFF, 0xFF, 0xFF, 0x7F};
    EXPECT_FALSE(reader.Feed(huge, 4, sink));
    EXPECT_EQ(reader.BufferedBytes(), 0u);
    const std::vector<uint8_t> good = Build(Piece(1, 1, 1, 1, "ok"));
    EXPECT_FALSE(reader.Feed(good.data(), good.size(), sink)) << "stays failed";
    reader.Clear();
    EXPECT_TRUE(reader.Feed(good.data(), good.size(), sink));
    EXPECT_EQ(sink.got.size(), 1u);
}

TEST(QfxFrameReader, ASmallerMaximumPieceTightensTheLengthRule) {
    // A maximum of 100 caps L at 156; the first frame has exactly that and the second has 157.
    QfxFrameReader reader(100);
    RecordingSink sink;
    const std::vector<uint8_t> fits = Build(Piece(1, 1, 1, 1, std::string(100, 'a')));
    const std::vector<uint8_t> over = Build(Piece(1, 2, 1, 1, std::string(101, 'a')));
    EXPECT_TRUE(reader.Feed(fits.data(), fits.size(), sink));
    EXPECT_FALSE(reader.Feed(over.data(), over.size(), sink));
}

TEST(QfxFrameReader, AnyChangedByteFailsTheCrc) {
    // Short pieces, and pieces long enough to be checked while they are copied (narrow and wide
    // folding); a long piece's bytes are tried at its edges and through its middle.
    for (const size_t length : {size_t{13}, size_t{20}, size_t{300}, size_t{4000}}) {
        std::string text(length, ' ');
        for (size_t i = 0; i < length; ++i) text[i] = char('a' + i % 23);
        const std::vector<uint8_t> frame = Build(Piece(1, 3, 1, 1, text));
        for (size_t i = 0; i < frame.size(); i += i < 80 || i + 80 > frame.size() ? 1 : 37) {
            if (i >= 12 && i < 16) continue;  // the CRC flag itself is outside the sum; any non-zero value checks
            SCOPED_TRACE(std::to_string(length) + " bytes, byte " + std::to_string(i));
            std::vector<uint8_t> changed = frame;
            // In the second byte of the length word this flip moves L by 256: a 20-byte piece has
            // L = 76, which becomes 332, still a legal length, so the frame then needs 256 more
            // bytes.
            changed[i] ^= 0x01;
            changed.insert(changed.end(), 8192, 0);  // completes a frame whose length grew
            QfxFrameReader reader(4000);
            RecordingSink sink;
            EXPECT_FALSE(reader.Feed(changed.data(), changed.size(), sink));
            // This check tells a missed change from a caught one. The appended zeros read as a
            // length word of 0 and fail the feed even after an accepted frame, but an accepted
            // frame would have been delivered.
            EXPECT_TRUE(sink.got.empty());
        }
    }
}

// A piece is checked whether it joins a message or is dropped; a bad one inside a message leaves
// nothing of it behind, and the next connection's messages arrive whole.
TEST(QfxFrameReader, ABadPieceFailsWhereverItWouldGo) {
    const std::string big(600, 'q');
    struct Case {
        const char* name;
        std::vector<Frame> before;  // fed whole first
        Frame bad;
    };
    // With a right sum the last two bad frames would just be dropped and Feed would return true,
    // so there the false can come only from the CRC.
    const Case cases[] = {
        {"the first piece", {}, Piece(1, 4, 1, 0, big)},
        {"a later piece", {Piece(1, 4, 1, 0, big)}, Piece(1, 4, 2, 1, big)},
        {"a tail without its start", {}, Piece(1, 4, 2, 1, big)},
        {"a piece that does not continue", {Piece(1, 4, 1, 0, big)}, Piece(1, 9, 3, 1, big)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QfxFrameReader reader(4000);
        RecordingSink sink;
        for (const Frame& f : c.before) {
            const std::vector<uint8_t> bytes = Build(f);
            ASSERT_TRUE(reader.Feed(bytes.data(), bytes.size(), sink));
        }
        std::vector<uint8_t> bad = Build(c.bad);
        // The frame is 660 bytes, so this is byte 560, 500 bytes into the piece: the header stays
        // valid and only the CRC can tell.
        bad[bad.size() - 100] ^= 0x40;
        EXPECT_FALSE(reader.Feed(bad.data(), bad.size(), sink));
        reader.Clear();
        const std::vector<uint8_t> next = Join({Build(Piece(1, 7, 1, 0, big)), Build(Piece(1, 7, 2, 1, "end"))});
        EXPECT_TRUE(reader.Feed(next.data(), next.size(), sink));
        ASSERT_EQ(sink.got.size(), 1u);
        EXPECT_EQ(sink.got[0].pieces, big + "end");
    }
}

TEST(QfxFrameReader, NotificationReassemblyDropsWhatDoesNotContinue) {
    struct Case {
        const char* name;
        std::vector<Frame> frames;
        std::vector<std::string> want;
    };
    // Dropping is no error for type 1: Feed returns true throughout and only the deliveries
    // differ. In the third case the first piece of 5 arrives while 4 is open, so 4 is given up and
    // that piece is not kept; the second piece of 5 then has no start, and 6 is the first to get
    // through. A repeated first piece ends its message too, which leaves the piece after it
    // without a start.
    const Case cases[] = {
        {"in order", {Piece(1, 4, 1, 0, "a"), Piece(1, 4, 2, 0, "b"), Piece(1, 4, 3, 1, "c")}, {"abc"}},
        {"tail without a start is ignored", {Piece(1, 4, 2, 1, "b"), Piece(1, 5, 1, 1, "z")}, {"z"}},
        {"a new message while one is incomplete loses both",
         {Piece(1, 4, 1, 0, "a"), Piece(1, 5, 1, 0, "x"), Piece(1, 5, 2, 1, "y"), Piece(1, 6, 1, 1, "next")},
         {"next"}},
        {"a gap loses the message", {Piece(1, 4, 1, 0, "a"), Piece(1, 4, 3, 1, "c")}, {}},
        {"a repeated piece loses the message",
         {Piece(1, 4, 1, 0, "a"), Piece(1, 4, 1, 0, "a"), Piece(1, 4, 2, 1, "b")},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QfxFrameReader reader(4000);
        RecordingSink sink;
        for (const Frame& f : c.frames) {
            const std::vector<uint8_t> bytes = Build(f);
            ASSERT_TRUE(reader.Feed(bytes.data(), bytes.size(), sink));
        }
        std::vector<std::string> got;
        for (const auto& d : sink.got) got.push_back(d.pieces);
        EXPECT_EQ(got, c.want);
    }
}

TEST(QfxFrameReader, ReplyPiecesMustFitTheAwaitedRequest) {
    struct Case {
        const char* name;
        uint32_t awaited;
        std::vector<Frame> frames;
        bool ok;
        std::vector<std::string> want;
        uint32_t serialAfter;
    };
    // Replies are judged against the awaited serial. While 8 is awaited, a reply to 7 is skipped,
    // but one to 9 fails the feed, as does a reply when nothing is awaited. Unlike in a
    // notification, a repeated piece does no harm, while a gap is an error. Failure leaves the
    // awaited serial at 0; a completed reply leaves it at 8. A notification between two reply
    // pieces is delivered at once and does not disturb the reply.
    const Case cases[] = {
        {"whole reply", 8, {Piece(2, 8, 1, 0, "re"), Piece(2, 8, 2, 1, "ply")}, true, {"reply"}, 8},
        {"nothing awaited", 0, {Piece(2, 8, 1, 1, "r")}, false, {}, 0},
        {"reply to an earlier request ignored", 8, {Piece(2, 7, 1, 1, "old")}, true, {}, 8},
        {"later serial abandons the wait", 8, {Piece(2, 9, 1, 1, "new")}, false, {}, 0},
        {"repeated piece ignored",
         8,
         {Piece(2, 8, 1, 0, "a"), Piece(2, 8, 1, 0, "a"), Piece(2, 8, 2, 1, "b")},
         true,
         {"ab"},
         8},
        {"gap abandons the wait", 8, {Piece(2, 8, 1, 0, "a"), Piece(2, 8, 3, 1, "c")}, false, {}, 0},
        {"notification between reply pieces",
         8,
         {Piece(2, 8, 1, 0, "a"), Piece(1, 2, 1, 1, "note"), Piece(2, 8, 2, 1, "b")},
         true,
         {"note", "ab"},
         8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QfxFrameReader reader(4000);
        reader.ResetReplyState(c.awaited);
        RecordingSink sink;
        bool ok = true;
        for (const Frame& f : c.frames) {
            const std::vector<uint8_t> bytes = Build(f);
            // Feed stands first so that && cannot skip it: the remaining frames are fed even after
            // one has failed.
            ok = reader.Feed(bytes.data(), bytes.size(), sink) && ok;
        }
        EXPECT_EQ(ok, c.ok);
        std::vector<std::string> got;
        for (const auto& d : sink.got) got.push_back(d.pieces);
        EXPECT_EQ(got, c.want);
        uint32_t serial = 99, index = 99;
        reader.GetReplyState(&serial, &index);
        EXPECT_EQ(serial, c.serialAfter);
    }
}

TEST(QfxFrameReader, AMessageThatNeverEndsIsBounded) {
    QfxFrameReader reader(4000);
    RecordingSink sink;
    const std::string full(4000, 'b');
    bool ok = true;
    uint32_t index = 1;
    // The index rises by one so that every piece continues the message; a gap would drop it and
    // Feed would go on returning true. The cap of 1000 ends the loop if the bound is never
    // reached, and the check on ok then fails.
    for (; ok && index < 1000; ++index) {
        const std::vector<uint8_t> bytes = Build(Piece(1, 1, index, 0, full));
        ok = reader.Feed(bytes.data(), bytes.size(), sink);
    }
    EXPECT_FALSE(ok);
    // Each piece counts 4004 bytes, its length word included. The loop raises index once more
    // after the feed that failed, so index is one past the refused piece, and the upper limit
    // leaves room for that.
    EXPECT_GT(index * 4004, kQfxMaxAssembledBytes);
    EXPECT_LT(index * 4004, kQfxMaxAssembledBytes + 3 * 4004);
    EXPECT_TRUE(sink.got.empty());
}

// Takes messages in their frames where the reader offers them, recording them as RecordingSink
// records the joined form.
class FramesSink : public RecordingSink {
public:
    // Rebuilds the joined form from frames that lie end to end: the context, then from each frame
    // the piece length word at offset 56 and the piece at 60, taken as one range. The result goes
    // through OnMessage, so Record checks it and got has the same shape for both sinks.
    bool OnMessageFrames(const uint8_t* context, const uint8_t* frames, size_t n) override {
        std::vector<uint8_t> joined(context, context + 24);
        for (size_t pos = 0; pos < n;) {
            // EXPECT with a break stands in for ASSERT, which cannot be used in a function that
            // returns a value.
            EXPECT_LE(pos + 60, n);
            if (pos + 60 > n) break;
            const uint32_t p = uint32_t(frames[pos + 56]) | uint32_t(frames[pos + 57]) << 8 |
                               uint32_t(frames[pos + 58]) << 16 | uint32_t(frames[pos + 59]) << 24;
            // Two bytes are enough to compare: with pieces of at most 4000, L does not pass 4056.
            EXPECT_EQ(uint32_t(frames[pos]) | uint32_t(frames[pos + 1]) << 8, p + 56);  // a frame starts here
            EXPECT_LE(pos + 60 + p, n);
            if (pos + 60 + p > n) break;
            joined.insert(joined.end(), frames + pos + 56, frames + pos + 60 + p);
            pos += 60 + p;
        }
        ++inFrames;
        OnMessage(joined.data(), joined.size());
        return true;
    }
    int inFrames = 0;
};

bool SameDeliveries(const std::vector<Delivered>& a, const std::vector<Delivered>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const QfxMessageContext &x = a[i].context, &y = b[i].context;
        if (a[i].reply != b[i].reply || a[i].pieces != b[i].pieces || x.messageSerial != y.messageSerial ||
            x.replyWanted != y.replyWanted || x.socketHandle != y.socketHandle ||
            x.connectionSerial != y.connectionSerial)
            return false;
    }
    return true;
}

// A message whose frames all come in one feed, one after another, is handed over where it lies;
// one cut by a feed's end, or with a reply between its frames, is copied. Either way the sink
// learns the same messages, with the same contexts, as from the joined form, wherever the stream
// is cut.
TEST(QfxFrameReader, MessagesInOneFeedComeInTheirFramesAndSayTheSame) {
    Frame a1 = Piece(1, 5, 1, 0, "first ");
    a1.replyWanted = 1;
    // Reply 9 sits between the second and third frames of message 5 and so finishes first: the
    // deliveries are the reply, then 5, 6 and 7.
    const std::vector<uint8_t> stream =
        Join({Build(a1), Build(Piece(1, 5, 2, 0, "second ")), Build(Piece(2, 9, 1, 1, "reply")),
              Build(Piece(1, 5, 3, 1, "third")), Build(Piece(1, 6, 1, 1, std::string(300, 'b'))),
              Build(Piece(1, 7, 1, 0, "c1")), Build(Piece(1, 7, 2, 1, "c2"))});
    // Each run needs a fresh reader that awaits reply 9, without which the type 2 frame would fail
    // the feed. A cut of 0 makes the first feed empty, which must succeed and change nothing.
    auto run = [&](RecordingSink& sink, size_t cut) {
        QfxFrameReader reader(4000);
        reader.SetConnection(3, 44);
        reader.ResetReplyState(9);
        EXPECT_TRUE(reader.Feed(stream.data(), cut, sink));
        EXPECT_TRUE(reader.Feed(stream.data() + cut, stream.size() - cut, sink));
    };
    // RecordingSink does not override OnMessageFrames, so its deliveries are the joined reference
    // for the runs below.
    RecordingSink joined;
    run(joined, 0);
    ASSERT_EQ(joined.got.size(), 4u);
    EXPECT_EQ(joined.got[1].pieces, "first second third");
    EXPECT_EQ(joined.got[1].context.replyWanted, 1u);
    EXPECT_EQ(joined.got[1].context.connectionSerial, 44u);
    FramesSink whole;
    run(whole, 0);
    EXPECT_TRUE(SameDeliveries(whole.got, joined.got));
    EXPECT_EQ(whole.inFrames, 2);  // 6 and 7; 5 had the reply between its frames
    for (size_t cut = 1; cut < stream.size(); ++cut) {
        FramesSink split;
        run(split, cut);
        ASSERT_TRUE(SameDeliveries(split.got, joined.got)) << "cut at " << cut;
    }
}

// A frame that fails its CRC fails the feed and loses its message, whether checked where it lies
// or as it is copied; the messages before it are delivered.
TEST(QfxFrameReader, ABadCrcInAMessageInOneFeedFailsIt) {
    for (const size_t bad : {size_t{1}, size_t{2}}) {
        std::vector<std::vector<uint8_t>> frames = {Build(Piece(1, 4, 1, 1, "before")),
                                                    Build(Piece(1, 5, 1, 0, std::string(100, 'x'))),
                                                    Build(Piece(1, 5, 2, 1, std::string(100, 'y')))};
        frames[bad][70] ^= 1;
        std::vector<uint8_t> stream;
        for (const auto& f : frames) stream.insert(stream.end(), f.begin(), f.end());
        // The second cut leaves 3 bytes of the last frame in the first feed (66 + 160 + 3 = 229),
        // too few even for its length word, so message 5 cannot be handed over where it lies.
        for (const size_t cut : {stream.size(), frames[0].size() + frames[1].size() + 3}) {
            SCOPED_TRACE(testing::Message() << "bad " << bad << " cut " << cut);
            QfxFrameReader reader(4000);
            FramesSink sink;
            const bool first = reader.Feed(stream.data(), cut, sink);
            const bool ok = first && reader.Feed(stream.data() + cut, stream.size() - cut, sink);
            EXPECT_FALSE(ok);
            ASSERT_EQ(sink.got.size(), 1u);
            EXPECT_EQ(sink.got[0].pieces, "before");
        }
    }
}

// The bound holds for a message whose frames all come in one feed.
TEST(QfxFrameReader, AMessageThatNeverEndsInOneFeedIsBounded) {
    const std::vector<uint8_t> frame = Build(Piece(1, 1, 1, 0, std::string(4000, 'b')));
    std::vector<uint8_t> stream;
    // Integer division drops the fraction, so one piece more than the quotient already passes the
    // bound; the second extra is margin.
    const size_t count = kQfxMaxAssembledBytes / 4004 + 2;
    stream.reserve(count * frame.size());
    for (uint32_t index = 1; index <= count; ++index) {
        std::vector<uint8_t> f = Build(Piece(1, 1, index, 0, std::string(4000, 'b')));
        stream.insert(stream.end(), f.begin(), f.end());
    }
    QfxFrameReader reader(4000);
    FramesSink sink;
    EXPECT_FALSE(reader.Feed(stream.data(), stream.size(), sink));
    EXPECT_TRUE(sink.got.empty());
}

}  // namespace
