// Receiving side of one connection: cuts frames out of the TCP byte stream, checks them, and
// reassembles server messages (type 1) and the awaited reply (type 2) from their pieces.
// The socket's worker feeds received bytes in and gets whole messages out through a sink.
//
// A whole message or reply is handed over as [24-byte QfxMessageContext][u32 P][P bytes]...,
// the form QfxDecodeMessage reads. At most one frame (maximum piece + 60 bytes) is buffered
// between feeds, and an assembled message is bounded by kQfxMaxAssembledBytes.
//
// Threads: Feed, Clear and SetConnection on the worker only; ResetReplyState and GetReplyState
// from any thread (the sender sets the awaited serial before its first piece leaves).
#pragma once
#include "net/qfx_byte_buffer.h"
#include "net/qfx_frame.h"

#include <cstddef>
#include <cstdint>
#include <mutex>

constexpr size_t kQfxMaxAssembledBytes = 2u << 20;

class QfxFrameSink {
public:
    virtual ~QfxFrameSink() = default;
    // Called on the feeding thread, in stream order, with no lock of the reader held; the bytes
    // are valid during the call only.
    virtual void OnMessage(const uint8_t* bytes, size_t n) = 0;
    // After a reply the receiver normally calls ResetReplyState(0): no reply is pending any more.
    virtual void OnReply(const uint8_t* bytes, size_t n) = 0;
    // A whole message whose frames lay one after another in a single feed, handed over where
    // they lie rather than copied: context is its 24-byte context, frames its n bytes of frames
    // as received ([u32 L][52-byte header][u32 P][P bytes]..., checked). Answers false to have
    // the message through OnMessage instead; both are valid during the call only.
    virtual bool OnMessageFrames(const uint8_t* /*context*/, const uint8_t* /*frames*/, size_t /*n*/) { return false; }
};

class QfxFrameReader {
public:
    // maxPiece: the connection's maximum piece size, 1..4000 (out of range is taken as 4000).
    explicit QfxFrameReader(int maxPiece = kQfxMaxPieceLimit);

    // Values written into the context of every message from now on.
    void SetConnection(uint32_t socketHandle, uint32_t connectionSerial);

    // Takes received bytes and handles every whole frame in them. Answers false at the first
    // bad frame: a length word outside 57..maxPiece+56, a piece length that is not L - 56, a
    // CRC mismatch, a bad type, serial or index, an unmatched reply piece, or a message grown
    // beyond the bound. The message in progress is then dropped and the reader stays failed
    // (answers false without reading) until Clear: the stream cannot be trusted any more.
    bool Feed(const uint8_t* data, size_t n, QfxFrameSink& sink);

    // Forgets buffered bytes, the message in progress and the failure (a new connection).
    // The reply state is left alone.
    void Clear();
    bool Failed() const { return m_failed; }
    size_t BufferedBytes() const { return m_pending.GetSize(); }

    // Makes serial the awaited reply serial (0 = none) and empties the reply being assembled.
    void ResetReplyState(uint32_t serial);
    void GetReplyState(uint32_t* serial, uint32_t* lastIndex);

private:
    bool FeedFrames(const uint8_t* data, size_t n, QfxFrameSink& sink);
    bool LengthOk(int32_t length) const;
    // fed: the frame lies in the bytes being fed (not in m_pending).
    bool HandleFrame(const uint8_t* frame, uint32_t length, bool fed, QfxFrameSink& sink);
    // crcPending: the frame's CRC is still to be checked.
    bool AssembleMessage(const QfxPieceHeader& h, const uint8_t* frame, uint32_t n, bool crcPending, bool fed,
                         QfxFrameSink& sink);
    void WriteMessageContext(uint32_t messageSerial, uint32_t replyWanted, uint8_t* out) const;
    // Copies the message in progress out of the fed bytes before they go.
    bool Settle();
    void DropMessage();
    bool AssembleReply(const QfxPieceHeader& h, const uint8_t* piece, uint32_t n, QfxFrameSink& sink);
    // With frame, the piece is copied while its frame's CRC is checked; a mismatch appends nothing.
    bool AppendPiece(QfxByteBuffer& buffer, const QfxPieceHeader& h, const uint8_t* piece, uint32_t n,
                     const uint8_t* frame = nullptr);
    static bool FrameCrcOk(const QfxPieceHeader& h, const uint8_t* frame, uint32_t n);
    void Fail();

    int m_maxPiece;
    uint32_t m_socketHandle = 0;
    uint32_t m_connectionSerial = 0;
    bool m_failed = false;
    QfxByteBuffer m_pending;       // an incomplete frame
    QfxByteBuffer m_message;       // server message being assembled
    uint32_t m_messageSerial = 0;  // 0 = none in progress
    uint32_t m_messageIndex = 0;
    QfxByteBuffer m_delivered;  // the whole message while the sink has it
    // The message in progress while all its frames lie one after another in the bytes being fed:
    // they are checked there and not copied unless the feed ends before the message does.
    const uint8_t* m_span = nullptr;
    size_t m_spanBytes = 0;
    size_t m_spanJoined = 0;  // its size in OnMessage's form
    uint32_t m_spanReplyWanted = 0;

    std::mutex m_replyLock;  // guards the three below
    QfxByteBuffer m_reply;
    uint32_t m_replySerial = 0;  // awaited reply's serial, 0 = none
    uint32_t m_replyIndex = 0;   // index of its last piece received
};
