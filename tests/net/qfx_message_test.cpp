#include "net/qfx_byte_buffer.h"
#include "net/qfx_codec.h"
#include "net/qfx_frame.h"
#include "net/qfx_frame_reader.h"
#include "net/qfx_message.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

const uint8_t kKey[16] = {0xA5, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                          0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};

struct Decoded {
    std::unique_ptr<QfxMessageContext> context;
    std::unique_ptr<QfxRequest> request;
    ~Decoded() {
        if (request)
            QfxFreeRequestData(request.get());
    }
};

class DecodingSink : public QfxFrameSink {
public:
    void OnMessage(const uint8_t* b, size_t n) override { Decode(b, n); }
    void OnReply(const uint8_t* b, size_t n) override { Decode(b, n); }
    std::vector<std::unique_ptr<Decoded>> got;
    int failures = 0;

private:
    void Decode(const uint8_t* b, size_t n) {
        QfxMessageContext* c = nullptr;
        QfxRequest* r = nullptr;
        if (!QfxDecodeMessage(b, n, &c, &r, kKey, 128, QFX_CIPHER_AES, 0, 4000)) {
            ++failures;
            EXPECT_EQ(c, nullptr);
            EXPECT_EQ(r, nullptr);
            return;
        }
        auto d = std::make_unique<Decoded>();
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
        for (size_t i = 0; i < n; ++i)
            data[i] = uint8_t(i * 31 + 7);
        ASSERT_TRUE(QfxSetRequestData(&request, data.data(), n));

        QfxByteBuffer pieces;
        ASSERT_TRUE(QfxEncodeRequest(request, kKey, 128, QFX_CIPHER_AES, 0, 4000, pieces));
        QfxFreeRequestData(&request);
        std::atomic<uint32_t> pieceSerial{0};
        QfxByteBuffer frames;
        const int count = QfxBuildMessageFrames(pieces.GetData(), pieces.GetSize(), 3, false, true,
                                                pieceSerial, frames);
        // 28 record bytes + 20 + cipher output + 20.
        const size_t encoded = 20 + ((n + 48) - (n + 48) % 16 + 16);
        EXPECT_EQ(count, int((encoded + 3999) / 4000));

        QfxFrameReader reader(4000);
        reader.SetConnection(5, 77);
        DecodingSink sink;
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
    uint8_t prefix[28] = {};
    prefix[4] = 10;
    std::memcpy(prefix + 24, &lengthWord, 4);
    record.Append(prefix, 28);
    std::vector<uint8_t> data(dataBytes, 'd');
    if (dataBytes)
        record.Append(data.data(), dataBytes);
    QfxPacketCodec codec(kKey, 128, QFX_CIPHER_AES, 0);
    EXPECT_TRUE(codec.Process(record, 1));
    QfxByteBuffer pieces;
    QfxCompose(record.GetData(), record.GetSize(), pieces, 4000);
    std::vector<uint8_t> out(24, 0);
    out.insert(out.end(), pieces.GetData(), pieces.GetData() + pieces.GetSize());
    return out;
}

TEST(QfxDecodeMessage, DataLengthMustBeWhatWasReceived) {
    struct Case { const char* name; std::vector<uint8_t> bytes; bool ok; };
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
        DecodingSink sink;
        sink.OnMessage(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(sink.got.size(), c.ok ? 1u : 0u);
    }
}

TEST(QfxDecodeMessage, WrongKeyOrCorruptPayloadIsNotDelivered) {
    std::vector<uint8_t> bytes = Assembled(10, 10);
    bytes[24 + 4 + 20 + 3] ^= 0x40;   // inside the first cipher block
    DecodingSink sink;
    sink.OnMessage(bytes.data(), bytes.size());
    EXPECT_TRUE(sink.got.empty());
}

} // namespace
