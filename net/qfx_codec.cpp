/*
 * Compresses and enciphers a message on its way out and reverses both on its way in. Process runs
 * the two stages in order; each one builds its result in m_spare and swaps it with the caller's
 * buffer, so storage passes back and forth between them. The cipher stage wraps the whole output
 * of the compression stage, header included. Both stages share the header helpers, and the cipher
 * takes its key schedule from a per-thread cache. A codec must therefore not run two messages at
 * once.
 */
#include "net/qfx_codec.h"

#include "net/qfx_aes.h"
#include "net/qfx_byte_buffer.h"
#include "net/qfx_wire.h"

#include <zlib.h>

#include <cstring>
#include <memory>
#include <new>
#include <utility>

void QfxWriteStageHeader(const QfxStageHeader& h, uint8_t out[kQfxStageHeaderBytes]) {
    QfxPutU32(out, h.flags);
    QfxPutU32(out + 4, h.sourceLength);
    // The two words at offsets 8 and 12 are written as zero, and the reader skips them.
    QfxPutU32(out + 8, 0);
    QfxPutU32(out + 12, 0);
    QfxPutU32(out + 16, h.payloadLength);
}

QfxStageHeader QfxReadStageHeader(const uint8_t bytes[kQfxStageHeaderBytes]) {
    QfxStageHeader h;
    h.flags = QfxGetU32(bytes);
    h.sourceLength = QfxGetU32(bytes + 4);
    h.payloadLength = QfxGetU32(bytes + 16);
    return h;
}

namespace {

// The key schedule of the last key this thread used: every message of a connection has the same
// key, and preparing libcrypto's context anew cost as much as enciphering a 4000-byte message.
struct PreparedKey {
    uint8_t key[32] = {};
    int bits = 0;
    QfxAes aes;
};

// Callers must have checked keyBits already, since it sets how many bytes are compared and copied:
// 256 bits fill the 32-byte array exactly. The returned object is shared by the whole thread and
// is keyed again when another key is asked for.
QfxAes* AesFor(const uint8_t* key, int keyBits) {
    thread_local PreparedKey prepared;
    const size_t bytes = size_t(keyBits / 8);
    if (prepared.bits != keyBits || std::memcmp(prepared.key, key, bytes) != 0) {
        // Marks the cache empty before the key changes, so a failed SetKey cannot leave the old
        // key looking prepared.
        prepared.bits = 0;
        if (!prepared.aes.SetKey(key, keyBits)) return nullptr;
        std::memcpy(prepared.key, key, bytes);
        prepared.bits = keyBits;
    }
    return &prepared.aes;
}

}  // namespace

const QfxAes* QfxPreparedAes(const uint8_t* key, int keyBits) {
    if (!key || (keyBits != 128 && keyBits != 192 && keyBits != 256)) return nullptr;
    return AesFor(key, keyBits);
}

int QfxCipher::Transform(const uint8_t* key, int keyBits, const uint8_t* input, size_t n, uint8_t* output,
                         size_t* outLength, uint32_t flags) {
    if (!(flags & QFX_CIPHER_AES)) return 0;
    const bool encrypt = flags & QFX_DIR_ENCODE;
    const bool decrypt = flags & QFX_DIR_DECODE;
    if (encrypt == decrypt) return 0;
    if (keyBits != 128 && keyBits != 192 && keyBits != 256) return 0;
    // The length is reported before key and input are checked, so a size query works without
    // either. The header's formula gives 112 for n = 100 and 32 for n = 16, since a full block is
    // added even at a block boundary.
    if (outLength) *outLength = QfxAesOutputLength(n);
    if (!output) return 1;
    if ((n && !input) || !key) return 0;
    QfxAes* aes = AesFor(key, keyBits);
    if (!aes) return 0;
    const size_t done = encrypt ? QfxAesEncryptEcb(*aes, input, n, output) : QfxAesDecryptEcb(*aes, input, n, output);
    return done != 0;
}

// Appends to out, so a caller can reserve header room in front. Input goes in by blocks of 32768
// bytes: 70000 bytes make two full blocks and one of 4464. Errors leave the loops by break, not
// return, so that deflateEnd releases the zlib state.
bool QfxCompressBuffer(const uint8_t* input, size_t n, QfxByteBuffer& out) {
    z_stream zs{};
    if (deflateInit(&zs, Z_DEFAULT_COMPRESSION) != Z_OK) return false;
    constexpr size_t kBlock = 32768;
    uint8_t area[4096];
    bool ok = true;
    size_t done = 0;
    // The stream is flushed after every block and never finished: the peers read it that way.
    do {
        const size_t block = n - done < kBlock ? n - done : kBlock;
        zs.next_in = const_cast<Bytef*>(input + done);
        zs.avail_in = uInt(block);
        done += block;
        do {
            zs.next_out = area;
            zs.avail_out = sizeof area;
            const int rc = deflate(&zs, Z_SYNC_FLUSH);
            // Z_BUF_ERROR is normal here: when the previous pass filled the area exactly, another
            // call may find nothing left to write.
            if (rc != Z_OK && rc != Z_BUF_ERROR) {
                ok = false;
                break;
            }
            const size_t produced = sizeof area - zs.avail_out;
            if (produced && out.Append(area, produced) != produced) {
                ok = false;
                break;
            }
        } while (zs.avail_out == 0);
    } while (ok && done < n);
    deflateEnd(&zs);
    return ok && out.GetSize() > 0;
}

// Feeds 4096 bytes at a time and drains the output while the area comes back full. Using up the
// input without Z_STREAM_END counts as success, because the compressor writes no final block. If
// the end marker does appear, input behind it is ignored.
bool QfxDecompressBuffer(const uint8_t* input, size_t n, QfxByteBuffer& out, size_t limit) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return false;
    std::unique_ptr<uint8_t[]> area(new (std::nothrow) uint8_t[32768]);
    if (!area) {
        inflateEnd(&zs);
        return false;
    }
    bool ok = true;
    size_t done = 0;
    bool ended = false;
    while (ok && !ended && done < n) {
        const size_t block = n - done < 4096 ? n - done : 4096;
        zs.next_in = const_cast<Bytef*>(input + done);
        zs.avail_in = uInt(block);
        do {
            zs.next_out = area.get();
            zs.avail_out = 32768;
            const int rc = inflate(&zs, Z_SYNC_FLUSH);
            const size_t produced = 32768 - zs.avail_out;
            if (rc == Z_STREAM_END) {
                ended = true;
            } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
                ok = false;  // corrupt data, a dictionary request or no memory
            }
            if (ok && produced) {
                // The limit covers everything in out, including what was there before the call,
                // and is tested before the append, so the buffer never grows past it here.
                if (out.GetSize() + produced > limit || out.Append(area.get(), produced) != produced) ok = false;
            }
            if (rc == Z_BUF_ERROR) break;
        } while (ok && !ended && zs.avail_out == 0);
        // Advances only by what inflate consumed; leftover bytes are offered again in the next
        // round.
        done += block - zs.avail_in;
        if (zs.avail_in != 0 && !ended && ok && block == zs.avail_in) break;  // no progress possible
    }
    inflateEnd(&zs);
    return ok && out.GetSize() > 0;
}

namespace {

// What a compression stage's flags ask for: QFX_DIR_ENCODE, QFX_DIR_DECODE, or 0 when they
// do not name zlib or name both directions or none.
uint32_t ZlibDirection(uint32_t flags) {
    if (!(flags & QFX_COMPRESS_ZLIB)) return 0;
    const bool compress = flags & QFX_DIR_ENCODE;
    const bool decompress = flags & QFX_DIR_DECODE;
    if (compress == decompress) return 0;
    return compress ? QFX_DIR_ENCODE : QFX_DIR_DECODE;
}

}  // namespace

int QfxCompressor::Transform(const uint8_t* input, size_t n, uint8_t** output, size_t* outLength, uint32_t flags) {
    const uint32_t direction = ZlibDirection(flags);
    if (!output || !outLength || !direction || (n && !input)) return 0;
    QfxByteBuffer result;
    const bool ok = direction == QFX_DIR_ENCODE ? QfxCompressBuffer(input, n, result)
                                                : QfxDecompressBuffer(input, n, result, kQfxMaxInflatedBytes);
    if (!ok) return 0;
    // The result is copied into a new[] array because the byte buffer's storage comes from malloc
    // and is freed with the buffer, while the caller releases its array with delete[].
    auto* copy = new (std::nothrow) uint8_t[result.GetSize()];
    if (!copy) return 0;
    std::memcpy(copy, result.GetData(), result.GetSize());
    *output = copy;
    *outLength = result.GetSize();
    return 1;
}

QfxPacketCodec::QfxPacketCodec(const uint8_t* key, int keyBits, uint32_t cipherFlags, uint32_t compressFlags)
    : m_key(key), m_keyBits(keyBits), m_cipherFlags(cipherFlags), m_compressFlags(compressFlags) {}

// Nothing is validated here: an unusable key length makes the cipher stage fail later. The working
// buffer is kept.
int QfxPacketCodec::SetParams(const uint8_t* key, int keyBits, uint32_t cipherFlags, uint32_t compressFlags) {
    m_key = key;
    m_keyBits = keyBits;
    m_cipherFlags = cipherFlags;
    m_compressFlags = compressFlags;
    return 1;
}

void QfxPacketCodec::TrimSpare(size_t maxBytes) {
    // After a swap the spare holds storage that came from a caller's buffer, so one large message
    // can leave a large block here. Assigning a fresh buffer frees it.
    if (m_spare.GetCapacity() > maxBytes)
        m_spare = QfxByteBuffer();
    else
        m_spare.Reset();
}

int QfxPacketCodec::Process(QfxByteBuffer& buffer, int mode) {
    // The && stops at the first failed stage, so the second one never runs on a half-processed
    // message.
    if (mode == 1) return CompressStage(buffer, 1) && CipherStage(buffer, 1);
    if (mode == 2) return CipherStage(buffer, 2) && CompressStage(buffer, 2);
    return 0;
}

namespace {

// Marks a stage as skipped while keeping the framing, so the decoder finds a header for each
// stage. A 5-byte message becomes 25 bytes with flags 0 and both lengths 5.
int PrefixPlainHeader(QfxByteBuffer& buffer) {
    const size_t n = buffer.GetSize();
    if (n > UINT32_MAX) return 0;
    uint8_t raw[kQfxStageHeaderBytes];
    QfxWriteStageHeader({0, uint32_t(n), uint32_t(n)}, raw);
    return buffer.Prepend(raw, sizeof raw) == sizeof raw;
}

enum class Payload { Bad, Unwrapped, Coded };

// Reads the stage header at the front of a message to decode; the payload must be exactly the rest
// of the buffer. A payload the sender left plain is unwrapped here; a Coded one is the stage's work.
Payload TakeHeader(QfxByteBuffer& buffer, QfxStageHeader& header) {
    if (buffer.GetSize() < kQfxStageHeaderBytes) return Payload::Bad;
    header = QfxReadStageHeader(buffer.GetData());
    if (header.flags == 0) {
        buffer.DropFront(kQfxStageHeaderBytes);
        return Payload::Unwrapped;
    }
    // The subtraction cannot wrap, as the size was checked against the header length above.
    return header.payloadLength == buffer.GetSize() - kQfxStageHeaderBytes ? Payload::Coded : Payload::Bad;
}

}  // namespace

int QfxPacketCodec::CompressStage(QfxByteBuffer& buffer, int mode) {
    if (mode == 1) {
        const size_t n = buffer.GetSize();
        // Flags without the zlib bit, or with the decode bit set, fall back to plain: 0x400 | 1
        // gives the encode direction, but 0x402 | 1 names both and gives 0.
        if (m_compressFlags == 0 || n > UINT32_MAX || ZlibDirection(m_compressFlags | QFX_DIR_ENCODE) != QFX_DIR_ENCODE)
            return PrefixPlainHeader(buffer);
        // Deflated straight behind room for the header, which is filled in once the size is known.
        m_spare.Reset();
        // The header room makes the spare non-empty from the start, so a bare 20 bytes has to be
        // recognised as no output. The source buffer is still untouched, which is what allows the
        // plain fallback.
        if (!m_spare.Extend(kQfxStageHeaderBytes) || !QfxCompressBuffer(buffer.GetData(), n, m_spare) ||
            m_spare.GetSize() == kQfxStageHeaderBytes || m_spare.GetSize() - kQfxStageHeaderBytes > UINT32_MAX)
            return PrefixPlainHeader(buffer);  // sent uncompressed rather than not at all
        const size_t m = m_spare.GetSize() - kQfxStageHeaderBytes;
        QfxWriteStageHeader({m_compressFlags, uint32_t(n), uint32_t(m)}, m_spare.GetData());
        std::swap(buffer, m_spare);
        return 1;
    }
    if (mode != 2) return 0;
    QfxStageHeader header;
    if (const Payload payload = TakeHeader(buffer, header); payload != Payload::Coded)
        return payload == Payload::Unwrapped;
    m_spare.Reset();
    // The sender's direction bits are cleared before the decode bit is set. A header with 0x401
    // becomes 0x402; without the clearing it would be 0x403, which names both directions and is
    // refused.
    if (ZlibDirection((header.flags & ~(QFX_DIR_ENCODE | QFX_DIR_DECODE)) | QFX_DIR_DECODE) != QFX_DIR_DECODE ||
        !QfxDecompressBuffer(buffer.GetData(kQfxStageHeaderBytes), header.payloadLength, m_spare, kQfxMaxInflatedBytes))
        return 0;
    std::swap(buffer, m_spare);
    return 1;
}

int QfxPacketCodec::CipherStage(QfxByteBuffer& buffer, int mode) {
    if (mode == 1) {
        const size_t n = buffer.GetSize();
        if (m_cipherFlags == 0) return PrefixPlainHeader(buffer);
        // Leaves room for the padding, so that the enciphered length still fits the header's
        // 32-bit field. From here on a failure answers 0; unlike compression, this stage does not
        // fall back to plain.
        if (n > UINT32_MAX - 32) return 0;
        const uint32_t flags = m_cipherFlags | QFX_DIR_ENCODE;
        size_t c = 0;
        // The size query succeeds without a key, hence the separate test of m_key.
        if (!QfxCipher::Transform(m_key, m_keyBits, nullptr, n, nullptr, &c, flags) || !m_key) return 0;
        m_spare.Reset();
        // Header and ciphertext share one extension: 100 bytes of input give c = 112 and room for
        // 132. The pointer stays valid because nothing grows the spare before the swap.
        uint8_t* raw = m_spare.Extend(kQfxStageHeaderBytes + c);
        if (!raw) return 0;
        QfxWriteStageHeader({m_cipherFlags, uint32_t(n), uint32_t(c)}, raw);
        if (!QfxCipher::Transform(m_key, m_keyBits, buffer.GetData(), n, raw + kQfxStageHeaderBytes, &c, flags))
            return 0;
        std::swap(buffer, m_spare);
        return 1;
    }
    if (mode != 2) return 0;
    QfxStageHeader header;
    if (const Payload payload = TakeHeader(buffer, header); payload != Payload::Coded)
        return payload == Payload::Unwrapped;
    // Keeps the claimed message length within the deciphered data, and so below c, on which the
    // Extend further down relies.
    if (header.sourceLength > header.payloadLength) return 0;
    const uint32_t flags = (header.flags & ~(QFX_DIR_ENCODE | QFX_DIR_DECODE)) | QFX_DIR_DECODE;
    size_t c = 0;
    if (!QfxCipher::Transform(m_key, m_keyBits, nullptr, header.payloadLength, nullptr, &c, flags) || c == 0 || !m_key)
        return 0;
    // Deciphered into room for all c bytes, of which the first sourceLength are the message.
    m_spare.Reset();
    // Reserve also answers 0 when the capacity already suffices, so the next test looks at the
    // capacity instead of the result.
    m_spare.Reserve(c);
    if (m_spare.GetCapacity() < c || !QfxCipher::Transform(m_key, m_keyBits, buffer.GetData(kQfxStageHeaderBytes),
                                                           header.payloadLength, m_spare.GetData(), &c, flags))
        return 0;
    // Only sets the size over bytes already written. For the 100-byte example the payload is 112,
    // c is 128 and the size becomes 100, dropping the padding. It must not reallocate, since
    // growth copies only the counted bytes and the size is still 0; sourceLength being below c
    // ensures that.
    if (header.sourceLength && !m_spare.Extend(header.sourceLength)) return 0;
    std::swap(buffer, m_spare);
    return 1;
}
