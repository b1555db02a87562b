#include "net/qfx_message.h"

#include "net/qfx_aes.h"
#include "net/qfx_byte_buffer.h"
#include "net/qfx_codec.h"
#include "net/qfx_frame.h"
#include "net/qfx_wire.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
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

// The plain compression stage's header and the record's prefix: the first three cipher blocks.
constexpr size_t kPlainHeadBytes = kQfxStageHeaderBytes + kQfxRequestPrefixBytes;
static_assert(kPlainHeadBytes == 48, "the record's data starts on a cipher block");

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

size_t DataBytes(const QfxRequest& request) {
    return request.dataLength > 0 && request.data ? size_t(request.dataLength) : 0;
}

// The codec's output for the request in scratch.message, for any stage settings.
bool EncodeMessage(const QfxRequest& request, const uint8_t* key, int keyBits, uint32_t cipherFlags,
                   uint32_t compressFlags, Scratch& scratch) {
    QfxByteBuffer& message = scratch.message;
    message.Reset();
    scratch.codec.SetParams(key, keyBits, cipherFlags, compressFlags);
    if (compressFlags != 0) return QfxSerializeRequest(request, message) && scratch.codec.Process(message, 1);
    // The plain compression stage's header is written in front as the record is laid out,
    // rather than by moving the whole record behind it.
    if (!message.Extend(kQfxStageHeaderBytes) || !QfxSerializeRequest(request, message) ||
        message.GetSize() - kQfxStageHeaderBytes > UINT32_MAX)
        return false;
    const uint32_t n = uint32_t(message.GetSize() - kQfxStageHeaderBytes);
    QfxWriteStageHeader({0, n, n}, message.GetData());
    return scratch.codec.CipherStage(message, 1);
}

// An encoded message handed out front to back, a slice at a time.
class MessageSource {
public:
    virtual ~MessageSource() = default;
    virtual size_t Size() const = 0;
    // Writes the next n bytes to out. Unless they are the last, up to 15 bytes past them may be
    // written too, which the next slices overwrite.
    virtual bool Next(uint8_t* out, size_t n) = 0;
};

class BufferSource final : public MessageSource {
public:
    explicit BufferSource(const QfxByteBuffer& message) : m_bytes(message.GetData()), m_size(message.GetSize()) {}
    size_t Size() const override { return m_size; }
    bool Next(uint8_t* out, size_t n) override {
        std::memcpy(out, m_bytes + m_pos, n);
        m_pos += n;
        return true;
    }

private:
    const uint8_t* m_bytes;
    size_t m_size;
    size_t m_pos = 0;
};

// The game connection's encoding (compression off, cipher on) of a record, enciphered from the
// record's own data into wherever the slices go: [cipher stage header][AES-ECB of [plain stage
// header][prefix][data]], with the codec's zero padding and extra block.
class EncipheredRecord final : public MessageSource {
public:
    // False where the cipher stage would refuse (flags, key, length).
    bool Init(const QfxRequest& request, const uint8_t* key, int keyBits, uint32_t cipherFlags) {
        m_data = request.data;
        m_dataBytes = DataBytes(request);
        const size_t plain = kPlainHeadBytes + m_dataBytes;
        size_t c = 0;
        if (plain > UINT32_MAX - 32 || !key ||
            !QfxCipher::Transform(key, keyBits, nullptr, plain, nullptr, &c, cipherFlags | QFX_DIR_ENCODE))
            return false;
        m_aes = QfxPreparedAes(key, keyBits);
        if (!m_aes) return false;
        m_blocks = c / 16;
        m_size = kQfxStageHeaderBytes + c;
        QfxWriteStageHeader({cipherFlags, uint32_t(plain), uint32_t(c)}, m_stage);
        const uint32_t record = uint32_t(kQfxRequestPrefixBytes + m_dataBytes);
        // The headers' three blocks and the last one, which do not lie in the record's data, are
        // enciphered here in one call rather than one call each as their slices come.
        QfxWriteStageHeader({0, record, record}, m_ends);
        for (int i = 0; i < 6; ++i) QfxPutU32(m_ends + kQfxStageHeaderBytes + 4 * i, request.header.words[i]);
        QfxPutU32(m_ends + kQfxStageHeaderBytes + 24, uint32_t(m_dataBytes));
        uint8_t* last = m_ends + kPlainHeadBytes;
        std::memset(last, 0, 16);
        const size_t tail = m_dataBytes % 16;
        if (tail) std::memcpy(last, m_data + m_dataBytes - tail, tail);
        // Without a tail the last block is the extra one, which goes out as zeros.
        return m_aes->EncryptBlocks(m_ends, tail ? sizeof m_ends : kPlainHeadBytes, m_ends);
    }

    size_t Size() const override { return m_size; }

    // A block that a slice's end cuts is enciphered whole where it starts: its rest spills into
    // the bytes behind the slice (the next frame's head, not yet written) and is kept from there
    // for the next slice. Each slice is then one libcrypto call for its whole run, with no block
    // gathered and enciphered apart.
    bool Next(uint8_t* out, size_t n) override {
        if (m_pos < kQfxStageHeaderBytes) {
            const size_t take = std::min(n, kQfxStageHeaderBytes - m_pos);
            std::memcpy(out, m_stage + m_pos, take);
            out += take;
            n -= take;
            m_pos += take;
        }
        if (n == 0) return true;
        size_t c = m_pos - kQfxStageHeaderBytes;
        m_pos += n;
        if (m_carryBytes) {
            const size_t take = std::min(n, m_carryBytes);
            std::memcpy(out, m_carry + 16 - m_carryBytes, take);
            m_carryBytes -= take;
            out += take;
            n -= take;
            c += take;
        }
        if (n == 0) return true;
        // The cipher text is whole blocks, so the last slice cuts none and spills nowhere.
        if ((n % 16 && m_pos == m_size) || !Blocks(c / 16, (n + 15) / 16, out)) return false;
        if (const size_t cut = n % 16) {
            m_carryBytes = 16 - cut;
            std::memcpy(m_carry + cut, out + n, m_carryBytes);
        }
        return true;
    }

private:
    // Enciphers count blocks of the plain stage from block first on.
    bool Blocks(size_t first, size_t count, uint8_t* out) {
        const size_t wholeData = m_dataBytes / 16;
        while (count) {
            size_t take;
            if (first < 3) {
                take = std::min(count, 3 - first);
                std::memcpy(out, m_ends + 16 * first, 16 * take);
            } else if (first - 3 < wholeData) {
                take = std::min(count, wholeData - (first - 3));
                if (!m_aes->EncryptBlocks(m_data + 16 * (first - 3), 16 * take, out)) return false;
            } else {
                if (first + 1 != m_blocks) return false;
                take = 1;
                std::memcpy(out, m_ends + kPlainHeadBytes, 16);
            }
            first += take;
            count -= take;
            out += 16 * take;
        }
        return true;
    }

    const QfxAes* m_aes = nullptr;
    const uint8_t* m_data = nullptr;
    size_t m_dataBytes = 0;
    size_t m_blocks = 0;
    size_t m_size = 0;
    size_t m_pos = 0;
    uint8_t m_stage[kQfxStageHeaderBytes] = {};
    uint8_t m_ends[kPlainHeadBytes + 16] = {};  // the first three and the last cipher blocks
    uint8_t m_carry[16] = {};                   // a cut block's cipher text: its last m_carryBytes are still to go
    size_t m_carryBytes = 0;
};

// Appends the message cut into slices of at most maxPiece bytes, each behind gap bytes that
// finish(slot, sliceBytes, index, count) fills in. Answers the count; 0 leaves out as it was.
template <class Finish>
int LayOut(MessageSource& source, size_t gap, int maxPiece, QfxByteBuffer& out, Finish&& finish) {
    const size_t m = source.Size();
    if (maxPiece < 1 || maxPiece > kQfxMaxPieceLimit || m == 0) return 0;
    const size_t piece = size_t(maxPiece);
    const size_t count = (m + piece - 1) / piece;
    if (count > size_t(INT_MAX) || m > SIZE_MAX - gap * count) return 0;
    const size_t before = out.GetSize();
    out.Grow(m + gap * count);  // one allocation
    uint8_t* slot = out.Extend(m + gap * count);
    if (!slot) return 0;
    for (size_t i = 0, pos = 0; i < count; ++i) {
        const size_t n = std::min(piece, m - pos);
        if (!source.Next(slot + gap, n)) {
            out.Truncate(before);
            return 0;
        }
        finish(slot, n, int(i + 1), int(count));
        slot += gap + n;
        pos += n;
    }
    return int(count);
}

int LayOutPieces(MessageSource& source, int maxPiece, QfxByteBuffer& out) {
    return LayOut(source, 4, maxPiece, out, [](uint8_t* slot, size_t n, int, int) { QfxPutU32(slot, uint32_t(n)); });
}

int LayOutFrames(MessageSource& source, int maxPiece, uint32_t messageSerial, bool replyWanted, bool withCrc,
                 std::atomic<uint32_t>& pieceSerial, QfxByteBuffer& out) {
    QfxPieceHeader h;
    h.type = QFX_FRAME_MESSAGE;
    h.messageSerial = messageSerial;
    h.replyWanted = replyWanted ? 1 : 0;
    uint32_t firstSerial = 0;
    return LayOut(source, kQfxFrameOverhead, maxPiece, out, [&](uint8_t* slot, size_t n, int index, int count) {
        // The message's serials taken at once: one locked add rather than one a frame.
        if (index == 1) firstSerial = pieceSerial.fetch_add(uint32_t(count)) + 1;
        h.pieceSerial = firstSerial + uint32_t(index - 1);
        h.pieceIndex = uint32_t(index);
        h.lastFlag = index == count ? 1 : 0;
        QfxFinishFrame(slot, n, h, withCrc);
    });
}

// Encodes the request and lays it out with layOut(source): straight from the record with the
// game connection's settings, through the codec's buffers with any others.
template <class LayOutFn>
int Encode(const QfxRequest& request, const uint8_t* key, int keyBits, uint32_t cipherFlags, uint32_t compressFlags,
           LayOutFn&& layOut) {
    if (compressFlags == 0 && cipherFlags != 0) {
        EncipheredRecord record;
        return record.Init(request, key, keyBits, cipherFlags) ? layOut(record) : 0;
    }
    Scratch& scratch = ThreadScratch();
    int count = 0;
    if (EncodeMessage(request, key, keyBits, cipherFlags, compressFlags, scratch)) {
        BufferSource source(scratch.message);
        count = layOut(source);
    }
    Release(scratch);
    return count;
}

// An assembled message's pieces ([u32 n][n bytes]...) read as the one buffer they join into; with
// a gap, each piece comes gap bytes after the one before (a frame's first bytes, for frames).
class JoinedPieces {
public:
    JoinedPieces(const uint8_t* pieces, size_t n, size_t gap) : m_pieces(pieces), m_size(n), m_gap(gap) {}

    // The joined length when every piece is sound for QfxDecompose, and there is one; else false.
    bool Check(int maximum, size_t* joined) const {
        if (maximum < 1 || maximum > kQfxMaxPieceLimit) return false;
        size_t pos = 0, total = 0, count = 0;
        while (m_size - pos >= m_gap + 5) {
            const int32_t length = int32_t(QfxGetU32(m_pieces + pos + m_gap));
            pos += m_gap + 4;
            if (length < 0 || length > maximum || size_t(length) > m_size - pos) return false;
            pos += size_t(length);
            total += size_t(length);
            ++count;
        }
        *joined = total;
        return count > 0;
    }

    // The next n joined bytes (there must be so many).
    void Read(uint8_t* out, size_t n) {
        while (n) {
            Advance();
            const size_t take = std::min(n, m_left);
            std::memcpy(out, m_at, take);
            m_at += take;
            m_left -= take;
            out += take;
            n -= take;
        }
    }

    // Passes over the next n joined bytes (there must be so many).
    void Skip(size_t n) {
        while (n) {
            Advance();
            const size_t take = std::min(n, m_left);
            m_at += take;
            m_left -= take;
            n -= take;
        }
    }

    // Calls f with the joined offset at which each piece ends (its own position is not moved).
    template <class F>
    void ForEachPieceEnd(F&& f) const {
        size_t pos = 0, end = 0;
        while (m_size - pos >= m_gap + 5) {
            const size_t length = QfxGetU32(m_pieces + pos + m_gap);
            pos += m_gap + 4 + length;
            end += length;
            f(end);
        }
    }

    // Deciphers the next count blocks into out: in place where a piece holds them whole.
    bool Decipher(const QfxAes& aes, size_t count, uint8_t* out) {
        while (count) {
            Advance();
            if (m_left >= 16) {
                const size_t take = std::min(count, m_left / 16);
                if (!aes.DecryptBlocks(m_at, 16 * take, out)) return false;
                m_at += 16 * take;
                m_left -= 16 * take;
                out += 16 * take;
                count -= take;
            } else {
                uint8_t block[16];
                Read(block, 16);
                if (!aes.DecryptBlocks(block, 16, out)) return false;
                out += 16;
                --count;
            }
        }
        return true;
    }

private:
    void Advance() {
        while (m_left == 0) {
            const size_t at = m_next + m_gap;
            const size_t length = QfxGetU32(m_pieces + at);
            m_at = m_pieces + at + 4;
            m_left = length;
            m_next = at + 4 + length;
        }
    }

    const uint8_t* m_pieces;
    size_t m_size;
    size_t m_gap;
    size_t m_next = 0;
    const uint8_t* m_at = nullptr;
    size_t m_left = 0;
};

// The game connection's messages (cipher stage on, compression stage plain) deciphered from their
// pieces straight into the record's data. Answers false for anything else, or anything odd, which
// the codec's own road then decodes or refuses.
bool DecodeDirect(const uint8_t* pieces, size_t n, size_t gap, const uint8_t* key, int keyBits, int maxPiece,
                  QfxRequest* out) {
    JoinedPieces joined(pieces, n, gap);
    size_t total = 0;
    if (!joined.Check(maxPiece, &total) || total < kQfxStageHeaderBytes + kPlainHeadBytes) return false;
    uint8_t raw[kQfxStageHeaderBytes];
    joined.Read(raw, sizeof raw);
    const QfxStageHeader stage = QfxReadStageHeader(raw);
    const uint32_t flags = (stage.flags & ~(QFX_DIR_ENCODE | QFX_DIR_DECODE)) | QFX_DIR_DECODE;
    const size_t payload = stage.payloadLength;
    const size_t whole = payload / 16;  // blocks that are deciphered; the rest reads as zeros
    size_t c = 0;
    if (stage.flags == 0 || payload != total - kQfxStageHeaderBytes || stage.sourceLength > payload ||
        stage.sourceLength < kPlainHeadBytes || whole < 3 || !key ||
        !QfxCipher::Transform(key, keyBits, nullptr, payload, nullptr, &c, flags))
        return false;
    const QfxAes* aes = QfxPreparedAes(key, keyBits);
    if (!aes) return false;
    // The blocks of the headers, those cut by a piece's edge and the one the data should end in
    // are gathered and deciphered in one call (libcrypto takes as long for one block as for
    // eight); the rest is deciphered in runs straight from the pieces. With more cut blocks than
    // kept here (tiny pieces) only the headers' are; the others are gathered as they come.
    // Gathering all the cipher text into the data to decipher it in one call was measured slower
    // for 64 KiB messages: the extra pass costs more than the calls it saves.
    constexpr size_t kMaxSpecial = 64;
    size_t special[kMaxSpecial];  // the first count are set; not cleared, as it was on every message
    special[0] = 0;
    special[1] = 1;
    special[2] = 2;
    size_t count = 3;
    auto add = [&](size_t block) {
        if (block < 3 || block >= whole) return true;
        size_t at = count;
        while (at > 0 && special[at - 1] > block) --at;
        if (special[at - 1] == block) return true;
        if (count == kMaxSpecial) return false;
        std::memmove(special + at + 1, special + at, (count - at) * sizeof special[0]);
        special[at] = block;
        ++count;
        return true;
    };
    bool fits = stage.sourceLength % 16 == 0 || add(stage.sourceLength / 16);
    joined.ForEachPieceEnd([&](size_t end) {
        if (fits && end > kQfxStageHeaderBytes && (end - kQfxStageHeaderBytes) % 16)
            fits = add((end - kQfxStageHeaderBytes) / 16);
    });
    if (!fits) count = 3;
    uint8_t text[16 * kMaxSpecial];
    {
        JoinedPieces gather(pieces, n, gap);
        size_t at = 0;  // joined offset
        for (size_t i = 0; i < count; ++i) {
            const size_t from = kQfxStageHeaderBytes + 16 * special[i];
            gather.Skip(from - at);
            gather.Read(text + 16 * i, 16);
            at = from + 16;
        }
    }
    if (!aes->DecryptBlocks(text, 16 * count, text) || QfxReadStageHeader(text).flags != 0) return false;
    joined.Skip(kPlainHeadBytes);
    uint8_t head[kPlainHeadBytes];
    std::memcpy(head, text, sizeof head);
    const uint8_t* prefix = head + kQfxStageHeaderBytes;
    const int32_t length = int32_t(QfxGetU32(prefix + 24));
    if (length < 0 || size_t(length) > stage.sourceLength - kPlainHeadBytes) return false;
    const size_t bytes = size_t(length);
    std::unique_ptr<uint8_t[]> data;
    if (bytes) {
        data.reset(new (std::nothrow) uint8_t[bytes]);
        if (!data) return false;
        const size_t wholeData = bytes / 16, tail = bytes % 16;
        const size_t deciphered = std::min(wholeData, whole - 3);
        size_t next = 3;  // the first special block after the headers'
        // Plain block b (from 3 on) is data block b - 3.
        auto take = [&](size_t b, uint8_t* out) {
            while (next < count && special[next] < b) ++next;
            if (next < count && special[next] == b) {
                std::memcpy(out, text + 16 * next, 16);
                joined.Skip(16);
                return true;
            }
            return joined.Decipher(*aes, 1, out);
        };
        for (size_t b = 3; b < 3 + deciphered;) {
            while (next < count && special[next] < b) ++next;
            const size_t stop = std::min(3 + deciphered, next < count ? special[next] : SIZE_MAX);
            if (stop == b) {
                if (!take(b, data.get() + 16 * (b - 3))) return false;
                ++b;
                continue;
            }
            if (!joined.Decipher(*aes, stop - b, data.get() + 16 * (b - 3))) return false;
            b = stop;
        }
        std::memset(data.get() + 16 * deciphered, 0, bytes - 16 * deciphered);
        if (tail && 3 + wholeData < whole) {
            uint8_t block[16];
            if (!take(3 + wholeData, block)) return false;
            std::memcpy(data.get() + 16 * wholeData, block, tail);
        }
    }
    for (int i = 0; i < 6; ++i) out->header.words[i] = QfxGetU32(prefix + 4 * i);
    out->dataLength = length;
    out->data = data.release();
    return true;
}

}  // namespace

int QfxEncodeRequest(const QfxRequest& request, const uint8_t* key, int keyBits, uint32_t cipherFlags,
                     uint32_t compressFlags, int maxPiece, QfxByteBuffer& pieces) {
    return Encode(request, key, keyBits, cipherFlags, compressFlags,
                  [&](MessageSource& source) { return LayOutPieces(source, maxPiece, pieces); }) > 0;
}

int QfxEncodeRequestFrames(const QfxRequest& request, const uint8_t* key, int keyBits, uint32_t cipherFlags,
                           uint32_t compressFlags, int maxPiece, uint32_t messageSerial, bool replyWanted, bool withCrc,
                           std::atomic<uint32_t>& pieceSerial, QfxByteBuffer& frames) {
    return Encode(request, key, keyBits, cipherFlags, compressFlags, [&](MessageSource& source) {
        return LayOutFrames(source, maxPiece, messageSerial, replyWanted, withCrc, pieceSerial, frames);
    });
}

int QfxDecodeMessage(const uint8_t* bytes, size_t length, QfxMessageContext** context, QfxRequest** request,
                     const uint8_t* key, int keyBits, uint32_t cipherFlags, uint32_t compressFlags, int maxPiece) {
    if (!bytes || !context || !request || length < kQfxMessageContextBytes) return 0;
    *context = nullptr;
    *request = nullptr;
    std::unique_ptr<QfxRequest> parsed(new (std::nothrow) QfxRequest);
    std::unique_ptr<QfxMessageContext> ctx(new (std::nothrow) QfxMessageContext);
    if (!parsed || !ctx) return 0;
    const uint8_t* pieces = bytes + kQfxMessageContextBytes;
    const size_t n = length - kQfxMessageContextBytes;
    if (!DecodeDirect(pieces, n, 0, key, keyBits, maxPiece, parsed.get())) {
        Scratch& scratch = ThreadScratch();
        QfxByteBuffer& joined = scratch.message;
        scratch.codec.SetParams(key, keyBits, cipherFlags, compressFlags);
        bool ok = QfxDecompose(pieces, n, joined, maxPiece) > 0 && scratch.codec.CipherStage(joined, 2);
        if (ok && joined.GetSize() >= kQfxStageHeaderBytes && QfxReadStageHeader(joined.GetData()).flags == 0) {
            // A plain compression stage: the record is read behind its header where it lies.
            ok = QfxParseRequest(joined.GetData(kQfxStageHeaderBytes), joined.GetSize() - kQfxStageHeaderBytes,
                                 parsed.get());
        } else {
            ok = ok && scratch.codec.CompressStage(joined, 2) &&
                 QfxParseRequest(joined.GetData(), joined.GetSize(), parsed.get());
        }
        Release(scratch);
        if (!ok) return 0;
    }
    *ctx = QfxReadContext(bytes);
    *context = ctx.release();
    *request = parsed.release();
    return 1;
}

int QfxDecodeMessageFrames(const uint8_t* contextBytes, const uint8_t* frames, size_t n, QfxMessageContext** context,
                           QfxRequest** request, const uint8_t* key, int keyBits, uint32_t cipherFlags,
                           uint32_t compressFlags, int maxPiece) {
    if (!contextBytes || !frames || !context || !request) return 0;
    *context = nullptr;
    *request = nullptr;
    std::unique_ptr<QfxRequest> parsed(new (std::nothrow) QfxRequest);
    std::unique_ptr<QfxMessageContext> ctx(new (std::nothrow) QfxMessageContext);
    if (!parsed || !ctx) return 0;
    // The game connection's messages are deciphered straight from the frames' pieces.
    if (DecodeDirect(frames, n, qfx_frame::kPieceLength, key, keyBits, maxPiece, parsed.get())) {
        *ctx = QfxReadContext(contextBytes);
        *context = ctx.release();
        *request = parsed.release();
        return 1;
    }
    // Any other: joined first, as the frame reader would have.
    QfxByteBuffer joined;
    uint8_t* dst = joined.Extend(kQfxMessageContextBytes);
    if (!dst) return 0;
    std::memcpy(dst, contextBytes, kQfxMessageContextBytes);
    for (size_t pos = 0; n - pos >= kQfxFrameOverhead;) {
        const size_t length = QfxGetU32(frames + pos + qfx_frame::kPieceLength);
        if (length > n - pos - kQfxFrameOverhead) return 0;
        if (joined.Append(frames + pos + qfx_frame::kPieceLength, 4 + length) != 4 + length) return 0;
        pos += kQfxFrameOverhead + length;
    }
    return QfxDecodeMessage(joined.GetData(), joined.GetSize(), context, request, key, keyBits, cipherFlags,
                            compressFlags, maxPiece);
}
