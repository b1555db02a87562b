// Codec stages a message passes before it is cut into pieces: compression (zlib) then
// encipherment (AES-ECB), each prefixing a 20-byte stage header; decoding undoes them in the
// opposite order using the flags found in each header.
#pragma once
#include <cstddef>
#include <cstdint>

#include "net/qfx_byte_buffer.h"

constexpr uint32_t QFX_CIPHER_AES = 0x100;
constexpr uint32_t QFX_COMPRESS_ZLIB = 0x400;
constexpr uint32_t QFX_DIR_ENCODE = 1;  // encrypt / compress
constexpr uint32_t QFX_DIR_DECODE = 2;  // decrypt / decompress

constexpr size_t kQfxStageHeaderBytes = 20;
// A decompressed stage larger than this is refused (bigger than any record of the game).
constexpr size_t kQfxMaxInflatedBytes = 1u << 20;

struct QfxStageHeader {
    uint32_t flags = 0;          // 0: data left as it was; else the stage's flags
    uint32_t sourceLength = 0;   // length before the stage
    uint32_t payloadLength = 0;  // bytes after the header
};

class QfxCipher {
public:
    // AES-ECB over the input. flags must hold QFX_CIPHER_AES plus 1 (encrypt) or 2 (decrypt);
    // otherwise, or for a key length other than 128/192/256 bits, answers 0 and reports no length.
    // outLength = n - n % 16 + 16; with output null only the length is reported (answer 1).
    static int Transform(const uint8_t* key, int keyBits, const uint8_t* input, size_t n, uint8_t* output,
                         size_t* outLength, uint32_t flags);
};

class QfxAes;
// This thread's prepared cipher for key (the key schedule of the last key used is kept, as every
// message of a connection has the same key); null for no key or another length than 128/192/256.
// Valid until the thread asks for another key.
const QfxAes* QfxPreparedAes(const uint8_t* key, int keyBits);

class QfxCompressor {
public:
    // flags must hold QFX_COMPRESS_ZLIB plus 1 (compress) or 2 (decompress). On success *output is
    // a new[] buffer the caller frees (delete[]). Decompression refuses more than
    // kQfxMaxInflatedBytes and corrupt streams. An empty result is a failure.
    static int Transform(const uint8_t* input, size_t n, uint8_t** output, size_t* outLength, uint32_t flags);
};

// zlib deflate with sync flushes and no final block, as the peers expect; and its inverse.
bool QfxCompressBuffer(const uint8_t* input, size_t n, QfxByteBuffer& out);
bool QfxDecompressBuffer(const uint8_t* input, size_t n, QfxByteBuffer& out, size_t limit);

// Runs both stages over one buffer. The key is not owned and must outlive the codec. A codec
// kept between messages keeps its working buffer, so stages fault in no fresh memory.
class QfxPacketCodec {
public:
    QfxPacketCodec(const uint8_t* key, int keyBits, uint32_t cipherFlags, uint32_t compressFlags);
    int SetParams(const uint8_t* key, int keyBits, uint32_t cipherFlags, uint32_t compressFlags);
    // Mode 1 encodes in place, mode 2 decodes; answers 1/0 (other modes 0). A failed decode
    // leaves the buffer's content unspecified.
    int Process(QfxByteBuffer& buffer, int mode);
    int CompressStage(QfxByteBuffer& buffer, int mode);
    int CipherStage(QfxByteBuffer& buffer, int mode);
    // Empties the working buffer, giving its memory back when it grew beyond maxBytes.
    void TrimSpare(size_t maxBytes);

private:
    const uint8_t* m_key;
    int m_keyBits;
    uint32_t m_cipherFlags;
    uint32_t m_compressFlags;
    QfxByteBuffer m_spare;  // a stage's output, swapped with the buffer it replaces
};

void QfxWriteStageHeader(const QfxStageHeader& header, uint8_t out[kQfxStageHeaderBytes]);
QfxStageHeader QfxReadStageHeader(const uint8_t bytes[kQfxStageHeaderBytes]);
