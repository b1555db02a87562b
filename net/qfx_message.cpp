#include "net/qfx_message.h"

#include "net/qfx_byte_buffer.h"
#include "net/qfx_codec.h"
#include "net/qfx_frame.h"

#include <memory>
#include <new>

int QfxEncodeRequest(const QfxRequest& request, const uint8_t* key, int keyBits,
                     uint32_t cipherFlags, uint32_t compressFlags, int maxPiece,
                     QfxByteBuffer& pieces) {
    QfxByteBuffer message;
    if (!QfxSerializeRequest(request, message))
        return 0;
    QfxPacketCodec codec(key, keyBits, cipherFlags, compressFlags);
    if (!codec.Process(message, 1))
        return 0;
    return QfxCompose(message.GetData(), message.GetSize(), pieces, maxPiece) > 0;
}

int QfxDecodeMessage(const uint8_t* bytes, size_t length, QfxMessageContext** context,
                     QfxRequest** request, const uint8_t* key, int keyBits, uint32_t cipherFlags,
                     uint32_t compressFlags, int maxPiece) {
    if (!bytes || !context || !request || length < kQfxMessageContextBytes)
        return 0;
    *context = nullptr;
    *request = nullptr;
    QfxByteBuffer joined;
    if (QfxDecompose(bytes + kQfxMessageContextBytes, length - kQfxMessageContextBytes, joined,
                     maxPiece) <= 0)
        return 0;
    QfxPacketCodec codec(key, keyBits, cipherFlags, compressFlags);
    if (!codec.Process(joined, 2))
        return 0;
    std::unique_ptr<QfxRequest> parsed(new (std::nothrow) QfxRequest);
    std::unique_ptr<QfxMessageContext> ctx(new (std::nothrow) QfxMessageContext);
    if (!parsed || !ctx || !QfxParseRequest(joined.GetData(), joined.GetSize(), parsed.get()))
        return 0;
    *ctx = QfxReadContext(bytes);
    *context = ctx.release();
    *request = parsed.release();
    return 1;
}
