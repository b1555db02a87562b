/*
 * Cuts a received byte stream into frames, checks them and gathers their pieces into messages and
 * replies for a sink. Feed drives this: FeedFrames finds whole frames and keeps a partial one in
 * m_pending, HandleFrame checks the header, and AssembleMessage or AssembleReply collects the
 * piece. Message frames lying back to back in the fed data are only noted as a span, and Settle
 * copies them if the feed ends before the message does. A refused frame sets m_failed, and Feed
 * then answers false until Clear. m_replyLock guards the reply state alone, so calls touching the
 * rest must not overlap.
 */
#include "net/qfx_frame_reader.h"

#include "net/qfx_request.h"
#include "net/qfx_wire.h"

#include <algorithm>
#include <utility>

QfxFrameReader::QfxFrameReader(int maxPiece)
    : m_maxPiece(maxPiece >= 1 && maxPiece <= kQfxMaxPieceLimit ? maxPiece : kQfxMaxPieceLimit) {}

void QfxFrameReader::SetConnection(uint32_t socketHandle, uint32_t connectionSerial) {
    m_socketHandle = socketHandle;
    m_connectionSerial = connectionSerial;
}

// Serial 0 stands for no message in progress, which works because HandleFrame refuses serials of 0
// and below. m_spanReplyWanted can stay, as each new span sets it.
void QfxFrameReader::DropMessage() {
    m_message.Reset();
    m_messageSerial = 0;
    m_messageIndex = 0;
    m_span = nullptr;
    m_spanBytes = 0;
    m_spanJoined = 0;
}

void QfxFrameReader::Clear() {
    m_pending.Reset();
    DropMessage();
    m_failed = false;
}

// Has to run before the reply can arrive: while m_replySerial is 0 AssembleReply refuses every
// reply, and that fails the whole stream.
void QfxFrameReader::ResetReplyState(uint32_t serial) {
    std::lock_guard<std::mutex> hold(m_replyLock);
    m_reply.Reset();
    m_replySerial = serial;
    m_replyIndex = 0;
}

void QfxFrameReader::GetReplyState(uint32_t* serial, uint32_t* lastIndex) {
    std::lock_guard<std::mutex> hold(m_replyLock);
    if (serial) *serial = m_replySerial;
    if (lastIndex) *lastIndex = m_replyIndex;
}

bool QfxFrameReader::LengthOk(int32_t length) const {
    // A frame always carries its header and at least one piece byte; the 24-byte frame some
    // peers allow has no room for the header and is refused like any other short one.
    return length >= 57 && length <= m_maxPiece + 56;
}

void QfxFrameReader::Fail() {
    m_failed = true;
    m_pending.Reset();
    DropMessage();
}

bool QfxFrameReader::Feed(const uint8_t* data, size_t n, QfxFrameSink& sink) {
    if (!FeedFrames(data, n, sink)) return false;
    // m_span points into data, which belongs to the caller, so an unfinished message is copied
    // before the call returns.
    if (m_span && !Settle()) {
        Fail();
        return false;
    }
    return true;
}

bool QfxFrameReader::FeedFrames(const uint8_t* data, size_t n, QfxFrameSink& sink) {
    if (m_failed) return false;
    if (n && !data) return true;
    size_t pos = 0;
    for (;;) {
        if (m_pending.GetSize() > 0) {
            // Complete the frame begun by an earlier feed.
            size_t have = m_pending.GetSize();
            if (have < 4) {
                const size_t take = std::min(4 - have, n - pos);
                m_pending.Append(data + pos, take);
                pos += take;
                if (m_pending.GetSize() < 4) return true;
            }
            const int32_t length = int32_t(QfxGetU32(m_pending.GetData()));
            if (!LengthOk(length)) {
                Fail();
                return false;
            }
            const size_t need = size_t(length) + 4;
            have = m_pending.GetSize();
            // Takes no more than this frame lacks. With 2 bytes pending of a 160-byte frame, 2
            // more complete the length word (156), then up to 156 follow here; bytes beyond them
            // are left to the next round.
            const size_t take = std::min(need - have, n - pos);
            if (take && m_pending.Append(data + pos, take) != take) {
                Fail();
                return false;
            }
            pos += take;
            if (m_pending.GetSize() < need) return true;
            // fed is false because this frame lies in m_pending, which is emptied right after; a
            // span must not point there.
            const bool ok = HandleFrame(m_pending.GetData(), uint32_t(length), false, sink);
            m_pending.Reset();
            if (!ok) {
                Fail();
                return false;
            }
            continue;
        }
        const size_t left = n - pos;
        if (left == 0) return true;
        if (left >= 4) {
            const int32_t length = int32_t(QfxGetU32(data + pos));
            if (!LengthOk(length)) {
                Fail();
                return false;
            }
            if (left >= size_t(length) + 4) {
                if (!HandleFrame(data + pos, uint32_t(length), true, sink)) {
                    Fail();
                    return false;
                }
                pos += size_t(length) + 4;
                continue;
            }
        }
        // Keep the start of a frame for the next feed (at most one frame's bytes).
        if (m_pending.Append(data + pos, left) != left) {
            Fail();
            return false;
        }
        return true;
    }
}

bool QfxFrameReader::HandleFrame(const uint8_t* frame, uint32_t length, bool fed, QfxFrameSink& sink) {
    const size_t frameBytes = size_t(length) + 4;
    const uint32_t pieceLength = QfxGetU32(frame + qfx_frame::kPieceLength);
    // The two length words must agree (156 and 100 for a 100-byte piece), so later code can walk
    // frames by the piece length alone.
    if (pieceLength != length - 56) return false;
    const QfxPieceHeader h = QfxReadPieceHeader(frame + 4);
    const bool checkLater = h.crcFlag != 0 && h.type == QFX_FRAME_MESSAGE;
    if (h.crcFlag != 0 && !checkLater && QfxFrameCrc(frame, frameBytes) != h.crc) return false;
    if (h.type != QFX_FRAME_MESSAGE && h.type != QFX_FRAME_REPLY) return false;
    if (int32_t(h.messageSerial) <= 0 || int32_t(h.pieceIndex) <= 0) return false;
    const uint8_t* piece = frame + qfx_frame::kPiece;
    // A message piece's CRC is checked where the piece is next read: where it lies, or as it is
    // copied into its message (one pass over it).
    if (h.type == QFX_FRAME_MESSAGE) return AssembleMessage(h, frame, pieceLength, checkLater, fed, sink);
    return AssembleReply(h, piece, pieceLength, sink);
}

bool QfxFrameReader::FrameCrcOk(const QfxPieceHeader& h, const uint8_t* frame, uint32_t n) {
    return !frame || QfxFrameCrc(frame, kQfxFrameOverhead + n) == h.crc;
}

// Builds the form OnMessage and OnReply receive: the context once, at piece 1, then [u32 n][n
// bytes] for each piece. A null frame means no CRC is left to check.
bool QfxFrameReader::AppendPiece(QfxByteBuffer& buffer, const QfxPieceHeader& h, const uint8_t* piece, uint32_t n,
                                 const uint8_t* frame) {
    if (h.pieceIndex == 1) {
        buffer.Reset();
        uint8_t raw[kQfxMessageContextBytes];
        WriteMessageContext(h.messageSerial, h.replyWanted, raw);
        if (buffer.Append(raw, sizeof raw) != sizeof raw) return false;
    }
    const size_t need = buffer.GetSize() + 4 + n;
    if (need > kQfxMaxAssembledBytes) return false;
    // Room doubles: grown a piece at a time, a long message was copied once per piece.
    if (need > buffer.GetCapacity())
        buffer.Reserve(std::min(std::max(need, 2 * buffer.GetCapacity()), kQfxMaxAssembledBytes));
    const size_t before = buffer.GetSize();
    uint8_t* dst = buffer.Extend(4 + n);
    if (!dst) return false;
    QfxPutU32(dst, n);
    if (!frame) {
        std::copy(piece, piece + n, dst + 4);
        return true;
    }
    // The piece is already in the buffer when its CRC is known, so a mismatch cuts the buffer back
    // to its earlier size.
    if (QfxFrameCrcCopyPiece(frame, kQfxFrameOverhead + n, dst + 4) == h.crc) return true;
    buffer.Truncate(before);
    return false;
}

void QfxFrameReader::WriteMessageContext(uint32_t messageSerial, uint32_t replyWanted, uint8_t* out) const {
    QfxMessageContext context;
    context.socketHandle = m_socketHandle;
    context.messageSerial = messageSerial;
    context.replyWanted = replyWanted;
    context.connectionSerial = m_connectionSerial;
    QfxWriteContext(context, out);
}

namespace {

// Appends context and the pieces of frames (bytes of them, joined bytes in all) in OnMessage's form.
bool JoinFrames(const uint8_t* context, const uint8_t* frames, size_t bytes, size_t joined, QfxByteBuffer& out) {
    out.Grow(joined);  // one allocation
    uint8_t* dst = out.Extend(joined);
    if (!dst) return false;
    std::copy(context, context + kQfxMessageContextBytes, dst);
    dst += kQfxMessageContextBytes;
    // In a frame the piece length word and the piece lie together just as the joined form wants
    // them, so one copy takes both and skips the 56 bytes in front. Frames of 4000 and 1000 piece
    // bytes span 5120 bytes and join to 5008 plus the context, which joined must match.
    for (const uint8_t *frame = frames, *end = frames + bytes; frame < end;) {
        const uint32_t n = QfxGetU32(frame + qfx_frame::kPieceLength);
        std::copy(frame + qfx_frame::kPieceLength, frame + qfx_frame::kPiece + n, dst);
        dst += 4 + n;
        frame += kQfxFrameOverhead + n;
    }
    return true;
}

}  // namespace

// Moves the message from the span to m_message. Its serial and index stay, so later pieces carry
// on through AppendPiece.
bool QfxFrameReader::Settle() {
    uint8_t context[kQfxMessageContextBytes];
    WriteMessageContext(m_messageSerial, m_spanReplyWanted, context);
    m_message.Reset();
    const bool ok = JoinFrames(context, m_span, m_spanBytes, m_spanJoined, m_message);
    m_span = nullptr;
    m_spanBytes = 0;
    m_spanJoined = 0;
    return ok;
}

bool QfxFrameReader::AssembleMessage(const QfxPieceHeader& h, const uint8_t* frame, uint32_t n, bool crcPending,
                                     bool fed, QfxFrameSink& sink) {
    const uint8_t* check = crcPending ? frame : nullptr;
    if (m_messageSerial == 0) {
        if (h.pieceIndex != 1) return FrameCrcOk(h, check, n);  // the rest of a message whose start was lost
        // Serial and index are set before the CRC is checked; if that fails, the false answer
        // leads to Fail, which drops them again.
        m_messageSerial = h.messageSerial;
        m_messageIndex = 1;
    } else if (h.messageSerial == m_messageSerial && h.pieceIndex == m_messageIndex + 1) {
        m_messageIndex = h.pieceIndex;
    } else {
        // Not the continuation: the message in progress is lost, and so is this piece.
        DropMessage();
        return FrameCrcOk(h, check, n);
    }
    const size_t frameBytes = kQfxFrameOverhead + n;
    // A frame extends the span only if it starts right where the span ends. A reply frame between
    // two pieces breaks this, and the else branch then settles the span and copies from there on.
    if (fed && (h.pieceIndex == 1 || (m_span && frame == m_span + m_spanBytes))) {
        // Checked where it lies; copied only if the feed ends before the message does.
        if (!FrameCrcOk(h, check, n)) return false;
        if (h.pieceIndex == 1) {
            m_span = frame;
            m_spanBytes = 0;
            m_spanJoined = kQfxMessageContextBytes;
            m_spanReplyWanted = h.replyWanted;
        }
        if (m_spanJoined + 4 + n > kQfxMaxAssembledBytes) return false;
        m_spanBytes += frameBytes;
        m_spanJoined += 4 + n;
    } else {
        if (m_span && !Settle()) return false;
        if (!AppendPiece(m_message, h, frame + qfx_frame::kPiece, n, check)) return false;
    }
    if (h.lastFlag != 1) return true;
    m_messageSerial = 0;
    m_messageIndex = 0;
    if (m_span) {
        uint8_t context[kQfxMessageContextBytes];
        WriteMessageContext(h.messageSerial, m_spanReplyWanted, context);
        // The span is handed over from locals, as the members are cleared before the sink runs. It
        // lies in the fed data, so the sink can use it only during the call; if the sink answers
        // false, the joined form follows through OnMessage.
        const uint8_t* span = m_span;
        const size_t spanBytes = m_spanBytes, joined = m_spanJoined;
        m_span = nullptr;
        m_spanBytes = 0;
        m_spanJoined = 0;
        if (sink.OnMessageFrames(context, span, spanBytes)) return true;
        m_delivered.Reset();
        if (!JoinFrames(context, span, spanBytes, joined, m_delivered)) return false;
        sink.OnMessage(m_delivered.GetData(), m_delivered.GetSize());
        m_delivered.Reset();
        return true;
    }
    // Delivered from a buffer the reader keeps, so the next message reuses its memory.
    std::swap(m_message, m_delivered);
    m_message.Reset();
    sink.OnMessage(m_delivered.GetData(), m_delivered.GetSize());
    m_delivered.Reset();
    return true;
}

bool QfxFrameReader::AssembleReply(const QfxPieceHeader& h, const uint8_t* piece, uint32_t n, QfxFrameSink& sink) {
    QfxByteBuffer whole;
    {
        std::lock_guard<std::mutex> hold(m_replyLock);
        if (m_replySerial == 0) return false;                                // no request waits
        // When 7 is awaited, a piece of reply 6 is passed over here, while one of reply 8 abandons
        // the wait below and fails the stream.
        if (int32_t(h.messageSerial) < int32_t(m_replySerial)) return true;  // late reply to an earlier request
        auto abandon = [this] {
            m_reply.Reset();
            m_replySerial = 0;
            m_replyIndex = 0;
        };
        if (h.messageSerial != m_replySerial) {
            abandon();  // the awaited request then times out
            return false;
        }
        if (h.pieceIndex < m_replyIndex + 1) return true;  // a repeated piece
        // With 2 as the last index taken, another 2 was passed over above, 3 goes on, and 4 means
        // a piece is missing.
        if (h.pieceIndex > m_replyIndex + 1) {
            abandon();
            return false;
        }
        m_replyIndex = h.pieceIndex;
        if (!AppendPiece(m_reply, h, piece, n)) {
            abandon();
            return false;
        }
        if (h.lastFlag != 1) return true;
        // m_replySerial and m_replyIndex keep their values, so a repeated piece of the finished
        // reply is still passed over and GetReplyState shows the last index.
        whole = std::move(m_reply);
    }
    // Called after the lock is released: a std::mutex must not be locked twice by one thread, so a
    // sink calling ResetReplyState or GetReplyState from here could otherwise deadlock.
    sink.OnReply(whole.GetData(), whole.GetSize());
    return true;
}
