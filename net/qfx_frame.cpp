/*
 * Turns outgoing messages into numbered wire frames and computes the CRC both ends compare.
 * QfxCompose cuts a message into length-prefixed pieces, and QfxBuildMessageFrames wraps that list
 * in frames through QfxBuildFrame and QfxFinishFrame. QfxFrameCrc and QfxFrameCrcCopyPiece sum a
 * finished frame with its flag and CRC words counted as zero, as they were when QfxFinishFrame
 * summed it. No state is kept between calls except the caller's atomic piece counter.
 */
#include "net/qfx_frame.h"

#include "net/qfx_byte_buffer.h"
#include "net/qfx_crc32.h"
#include "net/qfx_log.h"
#include "net/qfx_wire.h"

#include <algorithm>
#include <cstring>

// w lists the words in wire order, word i at frame offset 4 + 4 * i. QfxReadPieceHeader fills the
// struct by position, so reordering its members would break reading.
void QfxWritePieceHeader(const QfxPieceHeader& h, uint8_t out[kQfxPieceHeaderBytes]) {
    const uint32_t w[13] = {h.type,        h.pieceSerial,   h.crcFlag,    h.crc,      h.reserved4,
                            h.reserved5,   h.messageSerial, h.pieceIndex, h.lastFlag, h.reserved9,
                            h.replyWanted, h.reserved11,    h.reserved12};
    for (int i = 0; i < 13; ++i) QfxPutU32(out + 4 * i, w[i]);
}

QfxPieceHeader QfxReadPieceHeader(const uint8_t bytes[kQfxPieceHeaderBytes]) {
    uint32_t w[13];
    for (int i = 0; i < 13; ++i) w[i] = QfxGetU32(bytes + 4 * i);
    return {w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10], w[11], w[12]};
}

uint32_t QfxFrameCrc(const uint8_t* frame, size_t frameBytes) {
    // Below 20 bytes the CRC word is not wholly there, so nothing is cleared.
    if (frameBytes < qfx_frame::kCrc + 4) return QfxCrc32::Compute(frame, frameBytes);
    // The head is read from a copy with the CRC fields cleared; the piece where it lies. The copy
    // has a fixed size where it can: a copy of a variable size took as long as the whole CRC.
    uint8_t head[64];
    if (frameBytes >= sizeof head) {
        std::memcpy(head, frame, sizeof head);
        std::memset(head + qfx_frame::kCrcFlag, 0, 8);
        return QfxCrc32::Update(0, head, sizeof head, frame + sizeof head, frameBytes - sizeof head);
    }
    std::memcpy(head, frame, frameBytes);
    std::memset(head + qfx_frame::kCrcFlag, 0, 8);
    return QfxCrc32::Compute(head, frameBytes);
}

uint32_t QfxFrameCrcCopyPiece(const uint8_t* frame, size_t frameBytes, uint8_t* pieceCopy) {
    constexpr size_t kHead = 64;
    // Below 80 bytes fewer than 16 follow the 64-byte head, too few for UpdateCopy to fold, so
    // copy and CRC are done separately.
    if (frameBytes < kHead + 16) {
        std::memcpy(pieceCopy, frame + qfx_frame::kPiece, frameBytes - qfx_frame::kPiece);
        return QfxFrameCrc(frame, frameBytes);
    }
    uint8_t head[kHead];
    std::memcpy(head, frame, kHead);
    std::memset(head + qfx_frame::kCrcFlag, 0, 8);
    // The head already holds the first 4 piece bytes, which UpdateCopy does not copy; the rest
    // goes to pieceCopy + 4.
    std::memcpy(pieceCopy, frame + qfx_frame::kPiece, kHead - qfx_frame::kPiece);
    return QfxCrc32::UpdateCopy(0, head, kHead, frame + kHead, frameBytes - kHead,
                                pieceCopy + (kHead - qfx_frame::kPiece));
}

namespace {
bool ValidMaximum(int maximum) { return maximum >= 1 && maximum <= kQfxMaxPieceLimit; }
}  // namespace

int QfxCompose(const uint8_t* message, size_t n, QfxByteBuffer& out, int maximum) {
    if (!ValidMaximum(maximum) || (n && !message)) return 0;
    if (n) out.Grow(n + 4 * ((n + size_t(maximum) - 1) / size_t(maximum)));  // one allocation
    int count = 0;
    size_t pos = 0;
    while (pos < n) {
        const size_t take = n - pos > size_t(maximum) ? size_t(maximum) : n - pos;
        uint8_t* dst = out.Extend(4 + take);
        if (!dst) return 0;
        QfxPutU32(dst, uint32_t(take));
        std::copy(message + pos, message + pos + take, dst + 4);
        pos += take;
        ++count;
    }
    return count;
}

int QfxDecompose(const uint8_t* pieces, size_t n, QfxByteBuffer& out, int maximum) {
    out.Reset();
    if (!ValidMaximum(maximum) || (n && !pieces)) return 0;
    out.Reserve(n);  // the joined bytes never outnumber the input: one allocation
    int count = 0;
    size_t pos = 0;
    // A piece needs its length word and at least one more byte, so up to 4 trailing bytes end the
    // loop without an error.
    while (n - pos >= 5) {
        const int32_t length = int32_t(QfxGetU32(pieces + pos));
        pos += 4;
        if (length > maximum) {
            QfxLog("packet length error! len = %ld", long(length));
            return 0;
        }
        // A length word of 0x80000000 or more is negative as int32_t, passes the test above and is
        // caught here before the cast.
        if (length < 0 || size_t(length) > n - pos) {
            QfxLog("packet decompose error! len = %ld", long(length));
            return 0;
        }
        if (length && out.Append(pieces + pos, size_t(length)) != size_t(length)) return 0;
        pos += size_t(length);
        ++count;
    }
    return count;
}

void QfxFinishFrame(uint8_t* frame, size_t n, const QfxPieceHeader& header, bool withCrc) {
    QfxPieceHeader h = header;
    h.crcFlag = 0;
    h.crc = 0;
    QfxPutU32(frame, uint32_t(n + 56));
    QfxWritePieceHeader(h, frame + 4);
    QfxPutU32(frame + qfx_frame::kPieceLength, uint32_t(n));
    if (withCrc) {
        // The CRC is taken once the piece and all other fields are in place but while its own two
        // words are still 0; setting the flag earlier would change the sum.
        QfxPutU32(frame + qfx_frame::kCrc, QfxCrc32::Compute(frame, kQfxFrameOverhead + n));
        QfxPutU32(frame + qfx_frame::kCrcFlag, 1);
    }
}

int QfxBuildFrame(const uint8_t* piece, size_t n, const QfxPieceHeader& header, bool withCrc, QfxByteBuffer& out) {
    if (!piece || n == 0 || n > size_t(kQfxMaxPieceLimit)) return 0;
    uint8_t* frame = out.Extend(kQfxFrameOverhead + n);
    if (!frame) return 0;
    std::copy(piece, piece + n, frame + qfx_frame::kPiece);
    QfxFinishFrame(frame, n, header, withCrc);
    return 1;
}

int QfxBuildMessageFrames(const uint8_t* pieces, size_t n, uint32_t messageSerial, bool replyWanted, bool withCrc,
                          std::atomic<uint32_t>& pieceSerial, QfxByteBuffer& out) {
    // Check the whole list first so that nothing is appended for a malformed one.
    size_t pos = 0;
    int count = 0;
    while (n - pos > 4) {
        const uint32_t len = QfxGetU32(pieces + pos);
        if (len == 0 || len > uint32_t(kQfxMaxPieceLimit) || len > n - pos - 4) return 0;
        pos += 4 + len;
        ++count;
    }
    if (count == 0) return 0;
    // pos is now the length of the checked list, and each 4-byte prefix becomes 60 bytes of
    // overhead: pieces of 4000, 4000 and 1000 need 9012 + 3 * 56 = 9180 bytes.
    out.Grow(pos + (kQfxFrameOverhead - 4) * size_t(count));  // every frame in one allocation
    QfxPieceHeader h;
    h.type = QFX_FRAME_MESSAGE;
    h.messageSerial = messageSerial;
    h.replyWanted = replyWanted ? 1 : 0;
    pos = 0;
    for (int i = 1; i <= count; ++i) {
        const uint32_t len = QfxGetU32(pieces + pos);
        // fetch_add answers the old value, hence the + 1. Threads sharing the counter get distinct
        // serials, but one message's serials may then have gaps.
        h.pieceSerial = pieceSerial.fetch_add(1) + 1;
        h.pieceIndex = uint32_t(i);
        h.lastFlag = i == count ? 1 : 0;
        QfxBuildFrame(pieces + pos + 4, len, h, withCrc, out);
        pos += 4 + len;
    }
    return count;
}
