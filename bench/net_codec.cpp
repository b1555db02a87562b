// The game connection's message road (AES on, compression off, CRC on) as the socket takes it:
// the record enciphered into its frames on the sending side, frame reading and decoding on the
// receiving side (a message whose frames come in one read is deciphered where they lie), beside
// libcrypto's aes-128-ecb alone doing the same encipher + decipher on the same buffers, and the
// frame CRC beside zlib's.
// With the codec's own block code the road ran at 55-73 MB/s for 64 KiB messages and 118-162
// MB/s for 4000-byte ones; with libcrypto's AES but six copies of every message (serialising,
// pieces, frames, reassembly, joining, parsing) and a 128-bit CRC, at 1.7-1.8 and 1.4-1.6 GB/s
// (the "was" label).
#include "net/qfx_aes.h"
#include "net/qfx_byte_buffer.h"
#include "net/qfx_codec.h"
#include "net/qfx_crc32.h"
#include "net/qfx_frame.h"
#include "net/qfx_frame_reader.h"
#include "net/qfx_log.h"
#include "net/qfx_message.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

const uint8_t kKey[16] = {0x3c, 0x4f, 0xcf, 0x09, 0x88, 0x15, 0xf7, 0xab,
                          0xa6, 0xd2, 0xae, 0x28, 0x16, 0x15, 0x7e, 0x2b};

class CountingSink : public QfxFrameSink {
public:
    void OnMessage(const uint8_t* b, size_t n) override {
        Count([&](QfxMessageContext** c, QfxRequest** r) {
            return QfxDecodeMessage(b, n, c, r, kKey, 128, QFX_CIPHER_AES, 0, 4000);
        });
    }
    void OnReply(const uint8_t* b, size_t n) override { OnMessage(b, n); }
    // As the socket takes a message whose frames came in one read.
    bool OnMessageFrames(const uint8_t* context, const uint8_t* frames, size_t n) override {
        Count([&](QfxMessageContext** c, QfxRequest** r) {
            return QfxDecodeMessageFrames(context, frames, n, c, r, kKey, 128, QFX_CIPHER_AES, 0, 4000);
        });
        return true;
    }
    size_t bytes = 0;

private:
    // Counts the data of what decode gives, and frees it as the socket's receiver would.
    template <class Decode>
    void Count(Decode&& decode) {
        QfxMessageContext* c = nullptr;
        QfxRequest* r = nullptr;
        if (!decode(&c, &r)) return;
        bytes += size_t(r->dataLength);
        QfxFreeRequestData(r);
        delete r;
        delete c;
    }
};

// A game message of n bytes of data, as the benchmarks send it.
struct GameRequest {
    explicit GameRequest(size_t n) {
        std::vector<uint8_t> data(n);
        for (size_t i = 0; i < n; ++i) data[i] = uint8_t(i * 131 + 7);
        request.header.words[1] = 200110;
        QfxSetRequestData(&request, data.data(), n);
    }
    ~GameRequest() { QfxFreeRequestData(&request); }
    GameRequest(const GameRequest&) = delete;
    GameRequest& operator=(const GameRequest&) = delete;
    QfxRequest request;
};

// The game connection's settings: AES-128, no compression, 4000-byte pieces, CRCs on.
int EncodeGameFrames(const QfxRequest& request, uint32_t messageSerial, std::atomic<uint32_t>& pieceSerial,
                     QfxByteBuffer& frames) {
    return QfxEncodeRequestFrames(request, kKey, 128, QFX_CIPHER_AES, 0, 4000, messageSerial, false, true, pieceSerial,
                                  frames);
}

void BM_GameMessageRoundTrip(benchmark::State& state) {
    QfxLogInit(nullptr, QFX_LOG_CRLF);
    const size_t n = size_t(state.range(0));
    const GameRequest game(n);
    const QfxRequest& request = game.request;
    // The reader and the sender's buffer live as long as their connection: kept across the runs
    // and warmed by a first message, each call measures a connection's steady state rather than
    // its buffers' first growth.
    static QfxFrameReader reader(4000);
    static std::atomic<uint32_t> pieceSerial{0};
    static uint32_t messageSerial = 0;
    static QfxByteBuffer frames;
    CountingSink sink;
    frames.Reset();
    EncodeGameFrames(request, ++messageSerial, pieceSerial, frames);
    reader.Feed(frames.GetData(), frames.GetSize(), sink);
    sink.bytes = 0;
    for (auto _ : state) {
        frames.Reset();
        EncodeGameFrames(request, ++messageSerial, pieceSerial, frames);
        reader.Feed(frames.GetData(), frames.GetSize(), sink);
    }
    if (sink.bytes != n * size_t(state.iterations())) state.SkipWithError("messages lost");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
    state.SetLabel(n > 4000 ? "was 1.7-1.8 GB/s" : "was 1.4-1.6 GB/s");
}

// Each side of the round trip alone: the sender's encoding into frames, and the receiver's
// frame reading and decoding of frames built once.
void BM_GameMessageEncode(benchmark::State& state) {
    const size_t n = size_t(state.range(0));
    const GameRequest game(n);
    const QfxRequest& request = game.request;
    std::atomic<uint32_t> pieceSerial{0};
    uint32_t messageSerial = 0;
    QfxByteBuffer frames;
    for (auto _ : state) {
        frames.Reset();
        EncodeGameFrames(request, ++messageSerial, pieceSerial, frames);
        benchmark::DoNotOptimize(frames.GetData());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
}

void BM_GameMessageDecode(benchmark::State& state) {
    QfxLogInit(nullptr, QFX_LOG_CRLF);
    const size_t n = size_t(state.range(0));
    const GameRequest game(n);
    const QfxRequest& request = game.request;
    std::atomic<uint32_t> pieceSerial{0};
    QfxByteBuffer frames;
    EncodeGameFrames(request, 1, pieceSerial, frames);
    QfxFrameReader reader(4000);
    CountingSink sink;
    for (auto _ : state) reader.Feed(frames.GetData(), frames.GetSize(), sink);
    if (sink.bytes != n * size_t(state.iterations())) state.SkipWithError("messages lost");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
}

// One direction of the cipher alone, QfxAesEncryptEcb or QfxAesDecryptEcb, over its own buffers.
template <size_t (*Cipher)(const QfxAes&, const uint8_t*, size_t, uint8_t*)>
void BM_QfxAesEcbOneWay(benchmark::State& state) {
    const size_t n = size_t(state.range(0));
    std::vector<uint8_t> in(QfxAesOutputLength(n), 0x5A), out(QfxAesOutputLength(n));
    QfxAes aes;
    aes.SetKey(kKey, 128);
    for (auto _ : state) {
        Cipher(aes, in.data(), n, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
}

void BM_QfxAesEcbEncryptDecrypt(benchmark::State& state) {
    const size_t n = size_t(state.range(0));
    std::vector<uint8_t> plain(n, 0x5A), sealed(QfxAesOutputLength(n)), opened(QfxAesOutputLength(n));
    QfxAes aes;
    aes.SetKey(kKey, 128);
    for (auto _ : state) {
        QfxAesEncryptEcb(aes, plain.data(), n, sealed.data());
        QfxAesDecryptEcb(aes, sealed.data(), n, opened.data());
        benchmark::DoNotOptimize(opened.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
}

// The cipher alone as the frames let it run: each 4000-byte piece enciphered into its frame's
// slot (60 bytes of frame head between slots) and deciphered back, one libcrypto call a piece
// and direction. Beside BM_QfxAesEcbEncryptDecrypt it shows what the per-call cost adds.
void BM_QfxAesEcbPerPiece(benchmark::State& state) {
    const size_t n = size_t(state.range(0)), piece = 4000, slot = piece + kQfxFrameOverhead;
    const size_t pieces = (n + piece - 1) / piece, whole = QfxAesOutputLength(n) - 16;  // n in whole blocks
    std::vector<uint8_t> plain(whole, 0x5A), framed(pieces * slot), opened(whole);
    QfxAes aes;
    aes.SetKey(kKey, 128);
    for (auto _ : state) {
        for (size_t at = 0, i = 0; at < whole; at += piece, ++i)
            aes.EncryptBlocks(&plain[at], std::min(piece, whole - at), &framed[i * slot]);
        for (size_t at = 0, i = 0; at < whole; at += piece, ++i)
            aes.DecryptBlocks(&framed[i * slot], std::min(piece, whole - at), &opened[at]);
        benchmark::DoNotOptimize(opened.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
}

void BM_OpenSslAesEcbEncryptDecrypt(benchmark::State& state) {
    const size_t n = size_t(state.range(0));
    std::vector<uint8_t> plain(n, 0x5A), sealed(n + 16), opened(n + 16);
    EVP_CIPHER_CTX* enc = EVP_CIPHER_CTX_new();
    EVP_CIPHER_CTX* dec = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(enc, EVP_aes_128_ecb(), nullptr, kKey, nullptr);
    EVP_DecryptInit_ex(dec, EVP_aes_128_ecb(), nullptr, kKey, nullptr);
    EVP_CIPHER_CTX_set_padding(enc, 0);
    EVP_CIPHER_CTX_set_padding(dec, 0);
    for (auto _ : state) {
        int out = 0;
        EVP_EncryptUpdate(enc, sealed.data(), &out, plain.data(), int(n));
        EVP_DecryptUpdate(dec, opened.data(), &out, sealed.data(), int(n));
        benchmark::DoNotOptimize(opened.data());
    }
    EVP_CIPHER_CTX_free(enc);
    EVP_CIPHER_CTX_free(dec);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
}

// One frame's CRC (4060 bytes: a full piece and its header), and a whole 64 KiB buffer.
void BM_QfxCrc32(benchmark::State& state) {
    std::vector<uint8_t> data(size_t(state.range(0)), 0x5A);
    for (auto _ : state) benchmark::DoNotOptimize(QfxCrc32::Compute(data.data(), data.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_ZlibCrc32(benchmark::State& state) {
    std::vector<uint8_t> data(size_t(state.range(0)), 0x5A);
    for (auto _ : state) benchmark::DoNotOptimize(crc32(0, data.data(), uInt(data.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

}  // namespace

BENCHMARK(BM_QfxCrc32)->Arg(4060)->Arg(64 << 10);
BENCHMARK(BM_ZlibCrc32)->Arg(4060)->Arg(64 << 10);
BENCHMARK(BM_GameMessageRoundTrip)->Arg(4000)->Arg(64 << 10);
BENCHMARK(BM_QfxAesEcbEncryptDecrypt)->Arg(4000)->Arg(64 << 10);
BENCHMARK(BM_GameMessageEncode)->Arg(4000)->Arg(64 << 10);
// Named as scripts/bench-instructions asks for them.
BENCHMARK(BM_QfxAesEcbOneWay<QfxAesEncryptEcb>)->Name("BM_QfxAesEcbEncrypt")->Arg(4000)->Arg(64 << 10);
BENCHMARK(BM_GameMessageDecode)->Arg(4000)->Arg(64 << 10);
BENCHMARK(BM_QfxAesEcbOneWay<QfxAesDecryptEcb>)->Name("BM_QfxAesEcbDecrypt")->Arg(4000)->Arg(64 << 10);
BENCHMARK(BM_QfxAesEcbPerPiece)->Arg(4000)->Arg(64 << 10);
BENCHMARK(BM_OpenSslAesEcbEncryptDecrypt)->Arg(4000)->Arg(64 << 10);
