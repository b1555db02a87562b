#include "net/qfx_message.h"

#include "net/qfx_byte_buffer.h"
#include "net/qfx_codec.h"
#include "net/qfx_frame.h"

#include <cstdint>
#include <memory>
#include <new>

namespace {

// Working buffers kept by each thread between messages: allocating them per message made the
// system fault in fresh pages for every large one. Buffers grown past kKeepBytes are given back.
struct Scratch {
    QfxByteBuffer message;
    QfxPacketCodec codec{nullptr, 0, 0, 0};
};

constexpr size_t kKeepBytes = 256u << 10;

Scratch& ThreadScratch() {
    thread_local Scratch scratch;
    return scratch;
}

void Release(Scratch& scratch) {
    if (scratch.message.GetCapacity() > kKeepBytes)
        scratch.message = QfxByteBuffer();
    else
        scratch.message.Reset();
    scratch.codec.TrimSpare(kKeepBytes);
}

} // namespace

int QfxEncodeRequest(const QfxRequest& request, const uint8_t* key, int keyBits,
                     uint32_t cipherFlags, uint32_t compressFlags, int maxPiece,
                     QfxByteBuffer& pieces) {
    Scratch& scratch = ThreadScratch();
    QfxByteBuffer& message = scratch.message;
    message.Reset();
    scratch.codec.SetParams(key, keyBits, cipherFlags, compressFlags);
    bool ok;
    if (compressFlags == 0) {
        // The plain compression stage's header is written in front as the record is laid out,
        // rather than by moving the whole record behind it.
        ok = message.Extend(kQfxStageHeaderBytes) && QfxSerializeRequest(request, message) &&
             message.GetSize() - kQfxStageHeaderBytes <= UINT32_MAX;
        if (ok) {
            const uint32_t n = uint32_t(message.GetSize() - kQfxStageHeaderBytes);
            QfxWriteStageHeader({0, n, n}, message.GetData());
            ok = scratch.codec.CipherStage(message, 1);
        }
    } else {
        ok = QfxSerializeRequest(request, message) && scratch.codec.Process(message, 1);
    }
    ok = ok && QfxCompose(message.GetData(), message.GetSize(), pieces, maxPiece) > 0;
    Release(scratch);
    return ok;
}

int QfxDecodeMessage(const uint8_t* bytes, size_t length, QfxMessageContext** context,
                     QfxRequest** request, const uint8_t* key, int keyBits, uint32_t cipherFlags,
                     uint32_t compressFlags, int maxPiece) {
    if (!bytes || !context || !request || length < kQfxMessageContextBytes)
        return 0;
    *context = nullptr;
    *request = nullptr;
    Scratch& scratch = ThreadScratch();
    QfxByteBuffer& joined = scratch.message;
    scratch.codec.SetParams(key, keyBits, cipherFlags, compressFlags);
    std::unique_ptr<QfxRequest> parsed(new (std::nothrow) QfxRequest);
    std::unique_ptr<QfxMessageContext> ctx(new (std::nothrow) QfxMessageContext);
    bool ok = parsed && ctx &&
              QfxDecompose(bytes + kQfxMessageContextBytes, length - kQfxMessageContextBytes,
                           joined, maxPiece) > 0 &&
              scratch.codec.CipherStage(joined, 2);
    if (ok && joined.GetSize() >= kQfxStageHeaderBytes && QfxReadStageHeader(joined.GetData()).flags == 0) {
        // A plain compression stage: the record is read behind its header where it lies.
        ok = QfxParseRequest(joined.GetData(kQfxStageHeaderBytes), joined.GetSize() - kQfxStageHeaderBytes,
                             parsed.get());
    } else {
        ok = ok && scratch.codec.CompressStage(joined, 2) &&
             QfxParseRequest(joined.GetData(), joined.GetSize(), parsed.get());
    }
    Release(scratch);
    if (!ok)
        return 0;
    *ctx = QfxReadContext(bytes);
    *context = ctx.release();
    *request = parsed.release();
    return 1;
}
