/*
 * Takes requests out and back: encoded into pieces, wrapped in frames, fed to a QfxFrameReader,
 * then decoded into a new context and request. Other tests hold the direct encode and decode
 * functions against the same work done stage by stage with QfxPacketCodec, QfxCompose and
 * QfxDecompose, whose result serves as the expected value. The decoder's input is a 24-byte
 * context followed by the pieces, and several tests build that layout by hand. A request's data is
 * held apart from its struct, so tests free it with QfxFreeRequestData as well as dropping the
 * struct.
 */
#include "net/qfx_byte_buffer.h"
#include "net/qfx_codec.h"
#include "net/qfx_frame.h"
#include "net/qfx_frame_reader.h"
#include "net/qfx_message.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Sixteen bytes make the 128 bits that are passed beside the key; the one call that passes 100
// instead expects to be refused.
const uint8_t kMessageKey[16] = {0xA5, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};

// Owns one decoded message. The destructor body runs before the members are destroyed, so the
// request struct still exists while its data is being freed.
struct Decoded {
    std::unique_ptr<QfxMessageContext> context;
    std::unique_ptr<QfxRequest> request;
    ~Decoded() {
        if (request) QfxFreeRequestData(request.get());
    }
};

// Decodes whatever the reader delivers, message or reply alike, and keeps the results in arrival
// order. Tests also call OnMessage directly with bytes they assembled themselves, which runs the
// decoder without a reader.
class MessageSink : public QfxFrameSink {
public:
    void OnMessage(const uint8_t* b, size_t n) override { Decode(b, n); }
    void OnReply(const uint8_t* b, size_t n) override { Decode(b, n); }
    std::vector<std::unique_ptr<Decoded>> got;
    int failures = 0;

private:
    void Decode(const uint8_t* b, size_t n) {
        QfxMessageContext* c = nullptr;
        QfxRequest* r = nullptr;
        if (!QfxDecodeMessage(b, n, &c, &r, kMessageKey, 128, QFX_CIPHER_AES, 0, 4000)) {
            ++failures;
            // A refused message must hand over nothing, so both pointers keep the null they
            // started with and there is nothing to free.
            EXPECT_EQ(c, nullptr);
            EXPECT_EQ(r, nullptr);
            return;
        }
        auto d = std::make_unique<Decoded>();
        // From here the raw pointers have an owner; the decoder allocated them and the caller has
        // to delete them.
        d->context.reset(c);
        d->request.reset(r);
        got.push_back(std::move(d));
    }
};

// A request's whole road with the game connection's settings: encode, pieces, frames with CRC,
// the receiving reader, decode.
TEST(QfxMessage, RoundTripThroughFramesAtPieceBoundaries) {
    for (size_t n : {0u, 1u, 3939u, 3940u, 3941u, 4000u, 65536u}) {
        SCOPED_TRACE(n);
        QfxRequest request;
        request.header.words[1] = 211040;
        request.header.words[5] = 0xDEADBEEF;
        std::vector<uint8_t> data(n);
        // Since 31 is odd, the values repeat only after 256 bytes, so lost, doubled or shifted
        // bytes show up in the comparison at the end.
        for (size_t i = 0; i < n; ++i) data[i] = uint8_t(i * 31 + 7);
        // With n = 0 the vector may give a null pointer, so a null with length zero has to be
        // accepted as empty data.
        ASSERT_TRUE(QfxSetRequestData(&request, data.data(), n));

        QfxByteBuffer pieces;
        ASSERT_TRUE(QfxEncodeRequest(request, kMessageKey, 128, QFX_CIPHER_AES, 0, 4000, pieces));
        // The source data goes away before decoding; what is compared later can only have
        // travelled through the pieces.
        QfxFreeRequestData(&request);
        std::atomic<uint32_t> pieceSerial{0};
        QfxByteBuffer frames;
        const int count =
            QfxBuildMessageFrames(pieces.GetData(), pieces.GetSize(), 3, false, true, pieceSerial, frames);
        // 28 record bytes + 20 + cipher output + 20.
        const size_t encoded = 20 + ((n + 48) - (n + 48) % 16 + 16);
        // Input that already fills its last block still gains a whole one: n = 4000 makes 4048
        // bytes, a multiple of 16, so 4064 after the cipher, 4084 with the header, and two pieces.
        // n = 0 makes 84 and one piece; n = 65536 makes 65620 and 17.
        EXPECT_EQ(count, int((encoded + 3999) / 4000));

        QfxFrameReader reader(4000);
        // The 77 is given to the reader alone and must come back as the context's
        // connectionSerial, whereas the messageSerial of 3 travels inside the frames.
        reader.SetConnection(5, 77);
        MessageSink sink;
        ASSERT_TRUE(reader.Feed(frames.GetData(), frames.GetSize(), sink));
        ASSERT_EQ(sink.got.size(), 1u);
        const QfxRequest& back = *sink.got[0]->request;
        EXPECT_EQ(back.Id(), 211040u);
        EXPECT_EQ(back.header.words[5], 0xDEADBEEFu);
        ASSERT_EQ(back.dataLength, int32_t(n));
        if (n == 0) {
            EXPECT_EQ(back.data, nullptr);
        } else {
            EXPECT_EQ(std::memcmp(back.data, data.data(), n), 0);
        }
        EXPECT_EQ(sink.got[0]->context->connectionSerial, 77u);
        EXPECT_EQ(sink.got[0]->context->messageSerial, 3u);
    }
}

// Assembled bytes for a record whose length word says what the test wants.
std::vector<uint8_t> Assembled(int32_t lengthWord, size_t dataBytes) {
    QfxByteBuffer record;
    // The record starts with six 4-byte header words, and the data length follows at byte 24. Byte
    // 4 is the low byte of word 1, the id.
    uint8_t prefix[28] = {};
    prefix[4] = 10;
    // Written as given and not derived from dataBytes, so Assembled(11, 10) claims one byte more
    // than it holds while the codec's own lengths still agree.
    std::memcpy(prefix + 24, &lengthWord, 4);
    record.Append(prefix, 28);
    std::vector<uint8_t> data(dataBytes, 'd');
    if (dataBytes) record.Append(data.data(), dataBytes);
    QfxPacketCodec codec(kMessageKey, 128, QFX_CIPHER_AES, 0);
    EXPECT_TRUE(codec.Process(record, 1));
    QfxByteBuffer pieces;
    QfxCompose(record.GetData(), record.GetSize(), pieces, 4000);
    // The first 24 bytes stand where the reader would put the context; they stay zero because
    // these tests look only at the record behind them.
    std::vector<uint8_t> out(24 + pieces.GetSize(), 0);
    std::copy(pieces.GetData(), pieces.GetData() + pieces.GetSize(), out.begin() + 24);
    return out;
}

// The records are properly enciphered, so a wrong length word is found only after deciphering.
// 0x7FFFFFFF matters because adding the 28-byte prefix to it in 32-bit signed arithmetic would
// overflow, and -5 because it would turn huge as an unsigned size. The last two cases end before
// the first piece begins.
TEST(QfxDecodeMessage, DataLengthMustBeWhatWasReceived) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool ok;
    };
    const Case cases[] = {
        {"exact", Assembled(10, 10), true},
        {"length zero", Assembled(0, 0), true},
        {"claims more than received", Assembled(11, 10), false},
        {"claims a huge length", Assembled(0x7FFFFFFF, 10), false},
        {"negative length", Assembled(-5, 10), false},
        {"context only", std::vector<uint8_t>(24, 0), false},
        {"shorter than a context", std::vector<uint8_t>(10, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageSink sink;
        sink.OnMessage(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(sink.got.size(), c.ok ? 1u : 0u);
    }
}

TEST(QfxDecodeMessage, WrongKeyOrCorruptPayloadIsNotDelivered) {
    std::vector<uint8_t> bytes = Assembled(10, 10);
    // Byte 51 counts as 24 of context, 4 in front of the piece, 20 of codec header and 3 into the
    // cipher text. One changed bit there garbles the whole 16-byte block once deciphered.
    bytes[24 + 4 + 20 + 3] ^= 0x40;  // inside the first cipher block
    MessageSink sink;
    sink.OnMessage(bytes.data(), bytes.size());
    EXPECT_TRUE(sink.got.empty());
}

}  // namespace

namespace {

// The returned request owns its data and the caller must free it. The salt goes into both a header
// word and the data, so requests of equal size can still differ.
QfxRequest MakeRequest(size_t n, uint8_t salt) {
    QfxRequest request;
    request.header.words[0] = 7;
    request.header.words[1] = 200110;
    request.header.words[5] = 0xA5A5A5A5u ^ salt;
    std::vector<uint8_t> data(n);
    for (size_t i = 0; i < n; ++i) data[i] = uint8_t(i * 131 + salt);
    QfxSetRequestData(&request, data.data(), n);
    return request;
}

std::vector<uint8_t> BufferBytes(const QfxByteBuffer& b) {
    // An empty buffer is answered without asking for its data pointer.
    return b.GetSize() ? std::vector<uint8_t>(b.GetData(), b.GetData() + b.GetSize()) : std::vector<uint8_t>();
}

// The codec's stages one by one, then pieces and frames: what the direct roads must give.
std::vector<uint8_t> ReferencePieces(const QfxRequest& request, uint32_t cipher, uint32_t compress, int maxPiece) {
    QfxByteBuffer record, pieces;
    EXPECT_TRUE(QfxSerializeRequest(request, record));
    QfxPacketCodec codec(kMessageKey, 128, cipher, compress);
    // Mode 1 encodes in place: the buffer that held the plain record holds the enciphered one
    // afterwards, and that is what gets cut into pieces.
    EXPECT_TRUE(codec.Process(record, 1));
    EXPECT_GT(QfxCompose(record.GetData(), record.GetSize(), pieces, maxPiece), 0);
    return BufferBytes(pieces);
}

// Decoded with the codec's stages: QfxDecompose, QfxPacketCodec mode 2, QfxParseRequest.
bool ReferenceDecode(const std::vector<uint8_t>& pieces, int maxPiece, QfxRequest* out) {
    QfxByteBuffer joined;
    // Cipher and compression are both given as 0 even for enciphered or compressed input, because
    // decoding goes by what the stage headers say.
    QfxPacketCodec codec(kMessageKey, 128, 0, 0);
    // The order is fixed: the pieces are joined, the joined bytes are decoded in place, and only
    // then can the record be parsed. A failing stage stops the chain.
    return QfxDecompose(pieces.data(), pieces.size(), joined, maxPiece) > 0 && codec.Process(joined, 2) &&
           QfxParseRequest(joined.GetData(), joined.GetSize(), out);
}

struct Settings {
    uint32_t cipher, compress;
};
// Cipher on and off, each with and without compression.
const Settings kSettings[] = {{QFX_CIPHER_AES, 0}, {QFX_CIPHER_AES, QFX_COMPRESS_ZLIB}, {0, 0}, {0, QFX_COMPRESS_ZLIB}};

// Records enciphered straight into their pieces and frames give the bytes of the stage-by-stage
// road, for every setting, around block and piece boundaries, with pieces smaller than a block.
TEST(QfxEncodeRequestFrames, SameBytesAsTheStagesPiecesAndFrames) {
    for (const Settings& s : kSettings) {
        for (int maxPiece : {1, 7, 16, 100, 3999, 4000}) {
            // With AES and no compression, 15 data bytes make 63 plain bytes and 64 enciphered; 16
            // make exactly 64 and grow to 80; 17 make 65 and also 80.
            for (size_t n : {0u, 1u, 15u, 16u, 17u, 3931u, 3932u, 3933u, 8000u, 70000u}) {
                // Leaves out only n = 70000 for the tiny pieces, where uncompressed data cut into
                // single bytes would need more than 70000 frames.
                if (maxPiece < 100 && n > 8000) continue;
                SCOPED_TRACE(testing::Message() << "cipher " << s.cipher << " compress " << s.compress << " piece "
                                                << maxPiece << " n " << n);
                QfxRequest request = MakeRequest(n, uint8_t(n + maxPiece));
                const std::vector<uint8_t> pieces = ReferencePieces(request, s.cipher, s.compress, maxPiece);
                QfxByteBuffer direct;
                ASSERT_TRUE(QfxEncodeRequest(request, kMessageKey, 128, s.cipher, s.compress, maxPiece, direct));
                EXPECT_EQ(BufferBytes(direct), pieces);
                for (bool crc : {true, false}) {
                    // Both counters start at the same number, since the serials are written into
                    // the frames and would otherwise make the bytes differ. Starting above zero
                    // shows that the count is continued and not restarted.
                    std::atomic<uint32_t> serialA{40}, serialB{40};
                    QfxByteBuffer want, got;
                    const int count = QfxBuildMessageFrames(pieces.data(), pieces.size(), 9, crc, crc, serialA, want);
                    ASSERT_GT(count, 0);
                    got.Append("x", 1);  // appended behind what is there
                    EXPECT_EQ(QfxEncodeRequestFrames(request, kMessageKey, 128, s.cipher, s.compress, maxPiece, 9, crc,
                                                     crc, serialB, got),
                              count);
                    // Checked first so that the comparison below, which starts behind the one byte
                    // already there, cannot run past the end.
                    ASSERT_EQ(got.GetSize(), want.GetSize() + 1);
                    EXPECT_EQ(std::memcmp(got.GetData(1), want.GetData(), want.GetSize()), 0);
                    // Both roads must also use up the same number of serials, or the next
                    // message's frames would no longer match.
                    EXPECT_EQ(serialB.load(), serialA.load());
                }
                QfxFreeRequestData(&request);
            }
        }
    }
}

TEST(QfxEncodeRequestFrames, RefusesWhatTheCodecRefuses) {
    QfxRequest request = MakeRequest(100, 1);
    std::atomic<uint32_t> serial{0};
    QfxByteBuffer frames;
    // Bytes already in the buffer must survive each refusal, so nothing may be appended before the
    // arguments have been checked.
    frames.Append("keep", 4);
    EXPECT_EQ(
        QfxEncodeRequestFrames(request, kMessageKey, 100, QFX_CIPHER_AES, 0, 4000, 1, false, true, serial, frames), 0);
    EXPECT_EQ(QfxEncodeRequestFrames(request, nullptr, 128, QFX_CIPHER_AES, 0, 4000, 1, false, true, serial, frames),
              0);
    EXPECT_EQ(QfxEncodeRequestFrames(request, kMessageKey, 128, QFX_CIPHER_AES | QFX_DIR_DECODE, 0, 4000, 1, false,
                                     true, serial, frames),
              0);
    // 4000 is accepted throughout these tests; 4001 and 0 lie just outside the range on either
    // side.
    EXPECT_EQ(
        QfxEncodeRequestFrames(request, kMessageKey, 128, QFX_CIPHER_AES, 0, 4001, 1, false, true, serial, frames), 0);
    EXPECT_EQ(QfxEncodeRequestFrames(request, kMessageKey, 128, QFX_CIPHER_AES, 0, 0, 1, false, true, serial, frames),
              0);
    EXPECT_EQ(BufferBytes(frames), std::vector<uint8_t>({'k', 'e', 'e', 'p'}));
    QfxFreeRequestData(&request);
}

// Messages deciphered from their pieces give what the codec's stages give, for every setting and
// piece size (blocks cut across pieces), and through the reader.
TEST(QfxDecodeMessage, SameRecordAsTheStagesForEverySettingAndPieceSize) {
    for (const Settings& s : kSettings) {
        for (int maxPiece : {1, 7, 16, 17, 100, 4000}) {
            for (size_t n : {0u, 1u, 16u, 17u, 3931u, 9000u}) {
                SCOPED_TRACE(testing::Message() << "cipher " << s.cipher << " compress " << s.compress << " piece "
                                                << maxPiece << " n " << n);
                QfxRequest request = MakeRequest(n, uint8_t(3 * n + 1));
                std::atomic<uint32_t> serial{0};
                QfxByteBuffer frames;
                ASSERT_GT(QfxEncodeRequestFrames(request, kMessageKey, 128, s.cipher, s.compress, maxPiece, 4, false,
                                                 true, serial, frames),
                          0);
                // Does not override OnMessageFrames, so the reader joins the pieces itself and
                // calls OnMessage. The bytes are copied because they are decoded after Feed has
                // returned.
                struct Keep : QfxFrameSink {
                    void OnMessage(const uint8_t* b, size_t k) override { bytes.assign(b, b + k); }
                    void OnReply(const uint8_t*, size_t) override {}
                    std::vector<uint8_t> bytes;
                } keep;
                QfxFrameReader reader(maxPiece);
                ASSERT_TRUE(reader.Feed(frames.GetData(), frames.GetSize(), keep));
                // Makes sure that something follows the context; the reference decode starts at
                // begin() + 24.
                ASSERT_GT(keep.bytes.size(), 24u);
                QfxMessageContext* c = nullptr;
                QfxRequest* r = nullptr;
                // The settings passed are 0 and 0 for each of the four encodings: the message
                // itself has to tell how it was made.
                ASSERT_TRUE(
                    QfxDecodeMessage(keep.bytes.data(), keep.bytes.size(), &c, &r, kMessageKey, 128, 0, 0, maxPiece));
                std::unique_ptr<QfxMessageContext> context(c);
                std::unique_ptr<QfxRequest> back(r);
                QfxRequest want;
                ASSERT_TRUE(ReferenceDecode({keep.bytes.begin() + 24, keep.bytes.end()}, maxPiece, &want));
                EXPECT_EQ(context->messageSerial, 4u);
                for (int i = 0; i < 6; ++i) EXPECT_EQ(back->header.words[i], request.header.words[i]);
                ASSERT_EQ(back->dataLength, int32_t(n));
                ASSERT_EQ(want.dataLength, int32_t(n));
                if (n) {
                    EXPECT_EQ(std::memcmp(back->data, request.data, n), 0);
                    EXPECT_EQ(std::memcmp(want.data, request.data, n), 0);
                }
                QfxFreeRequestData(&want);
                // Must come before back is given the second request, while the pointer to this
                // data is still at hand.
                QfxFreeRequestData(back.get());
                // The same message taken in its frames, as the socket takes one that came in one read.
                struct KeepFrames : QfxFrameSink {
                    void OnMessage(const uint8_t*, size_t) override { ADD_FAILURE() << "not in its frames"; }
                    void OnReply(const uint8_t*, size_t) override {}
                    // Returning true tells the reader the message has been taken, so OnMessage
                    // must not follow. The context comes apart from the frames here, not in front
                    // of them.
                    bool OnMessageFrames(const uint8_t* c, const uint8_t* f, size_t k) override {
                        context.assign(c, c + 24);
                        frames.assign(f, f + k);
                        return true;
                    }
                    std::vector<uint8_t> context, frames;
                } inFrames;
                QfxFrameReader second(maxPiece);
                ASSERT_TRUE(second.Feed(frames.GetData(), frames.GetSize(), inFrames));
                // The stream holds a single message, so the frames handed over must be the whole
                // of it, headers included.
                ASSERT_EQ(inFrames.frames.size(), frames.GetSize());
                // Until this succeeds, c and r still point to the objects that context and back
                // own. The ASSERT keeps the resets below from being reached with those old
                // pointers.
                ASSERT_TRUE(QfxDecodeMessageFrames(inFrames.context.data(), inFrames.frames.data(),
                                                   inFrames.frames.size(), &c, &r, kMessageKey, 128, 0, 0, maxPiece));
                context.reset(c);
                back.reset(r);
                EXPECT_EQ(context->messageSerial, 4u);
                for (int i = 0; i < 6; ++i) EXPECT_EQ(back->header.words[i], request.header.words[i]);
                ASSERT_EQ(back->dataLength, int32_t(n));
                if (n) {
                    EXPECT_EQ(std::memcmp(back->data, request.data, n), 0);
                }
                QfxFreeRequestData(back.get());
                QfxFreeRequestData(&request);
            }
        }
    }
}

// A peer's enciphered payload need not be whole blocks: bytes of a last partial block read as
// zeros, and the lengths in the stage headers are checked as the codec checks them.
TEST(QfxDecodeMessage, OddPayloadsAndLengthsAsTheStagesTakeThem) {
    QfxRequest request = MakeRequest(5, 9);
    QfxByteBuffer message;
    ASSERT_TRUE(QfxSerializeRequest(request, message));
    QfxPacketCodec codec(kMessageKey, 128, QFX_CIPHER_AES, 0);
    ASSERT_TRUE(codec.Process(message, 1));
    // Five data bytes make 28 + 5 + 20 = 53 plain bytes, padded to 64, with the 20-byte header in
    // front.
    const std::vector<uint8_t> encoded = BufferBytes(message);  // [20][64 enciphered bytes]
    ASSERT_EQ(encoded.size(), 84u);
    // Overwrites one 4-byte word in host byte order. In the codec's header, byte 4 holds the
    // source length and byte 16 the payload length.
    auto put = [](std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
    struct Case {
        const char* name;
        size_t cut;
        uint32_t source, payload;
    };
    // No verdict is written beside a case: the stage-by-stage decode decides, and the direct one
    // must agree. With 7 bytes cut, 57 of 64 remain and the last block, bytes 48 to 63, is
    // deciphered with zeros in its tail. A source of 40 leaves 20 bytes after the inner 20, fewer
    // than the 28 of a record prefix.
    const Case cases[] = {
        {"whole", 0, 53, 64},
        {"last block cut, data in it", 7, 53, 57},
        {"last block cut to the data", 11, 53, 53},
        {"source beyond payload", 12, 53, 52},
        {"payload claims more", 0, 53, 65},
        {"payload claims less", 0, 53, 63},
        {"source shorter than the record", 0, 52, 64},
        {"source longer than the record", 0, 64, 64},
        {"source too short for a record", 0, 40, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes(encoded.begin(), encoded.end() - std::ptrdiff_t(c.cut));
        put(bytes, 4, c.source);
        put(bytes, 16, c.payload);
        // Pieces of 5 bytes cut through the 20-byte header and the cipher blocks; 4000 keeps it
        // all in one piece.
        for (int maxPiece : {5, 4000}) {
            QfxByteBuffer pieces;
            ASSERT_GT(QfxCompose(bytes.data(), bytes.size(), pieces, maxPiece), 0);
            const std::vector<uint8_t> joined = BufferBytes(pieces);
            QfxRequest want;
            const bool ok = ReferenceDecode(joined, maxPiece, &want);
            std::vector<uint8_t> assembled(24, 0);
            assembled.insert(assembled.end(), joined.begin(), joined.end());
            QfxMessageContext* context = nullptr;
            QfxRequest* got = nullptr;
            ASSERT_EQ(
                QfxDecodeMessage(assembled.data(), assembled.size(), &context, &got, kMessageKey, 128, 0, 0, maxPiece),
                int(ok));
            if (ok) {
                ASSERT_EQ(got->dataLength, want.dataLength);
                // Compared with the reference and not with the original request, because a damaged
                // last block can decipher to other data and still be accepted.
                EXPECT_EQ(std::memcmp(got->data, want.data, size_t(want.dataLength)), 0);
                QfxFreeRequestData(got);
                QfxFreeRequestData(&want);
            }
            // After a refusal both pointers are null and the deletes do nothing; after a success
            // the data has been freed just above.
            delete got;
            delete context;
        }
    }
    QfxFreeRequestData(&request);
}

}  // namespace
