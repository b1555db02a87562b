// Wire frames: a message (the codec's output) is cut into pieces of at most the maximum piece
// size, each sent in one frame:
//   [u32 L = P + 56][52-byte QfxPieceHeader][u32 P][P piece bytes]
// All words 32-bit little-endian. These functions are pure: the socket sends what they build.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

class QfxByteBuffer;

constexpr size_t kQfxPieceHeaderBytes = 52;
constexpr size_t kQfxFrameOverhead = 60;  // length word + header + piece length word
constexpr int kQfxMaxPieceLimit = 4000;   // no maximum piece size may exceed this

constexpr uint32_t QFX_FRAME_MESSAGE = 1;  // a request, or a server notification
constexpr uint32_t QFX_FRAME_REPLY = 2;    // server's reply to a request

// Byte offsets of the frame's fields, counted from the length word.
namespace qfx_frame {
constexpr size_t kLength = 0;
constexpr size_t kType = 4;
constexpr size_t kPieceSerial = 8;
constexpr size_t kCrcFlag = 12;
constexpr size_t kCrc = 16;
constexpr size_t kMessageSerial = 28;
constexpr size_t kPieceIndex = 32;
constexpr size_t kLastFlag = 36;
constexpr size_t kReplyWanted = 44;
constexpr size_t kPieceLength = 56;
constexpr size_t kPiece = 60;
}  // namespace qfx_frame

struct QfxPieceHeader {
    uint32_t type = 0;         // w0: QFX_FRAME_MESSAGE or QFX_FRAME_REPLY
    uint32_t pieceSerial = 0;  // w1
    uint32_t crcFlag = 0;      // w2: 1 = crc holds the frame's CRC-32
    uint32_t crc = 0;          // w3: CRC of the whole frame with w2 and w3 taken as 0
    uint32_t reserved4 = 0;
    uint32_t reserved5 = 0;
    uint32_t messageSerial = 0;  // w6: all pieces of a message; a reply carries its request's
    uint32_t pieceIndex = 0;     // w7: 1, 2, 3, ...
    uint32_t lastFlag = 0;       // w8: 1 on the last piece
    uint32_t reserved9 = 0;
    uint32_t replyWanted = 0;  // w10
    uint32_t reserved11 = 0;
    uint32_t reserved12 = 0;
};

void QfxWritePieceHeader(const QfxPieceHeader& header, uint8_t out[kQfxPieceHeaderBytes]);
QfxPieceHeader QfxReadPieceHeader(const uint8_t bytes[kQfxPieceHeaderBytes]);

// CRC-32 of a whole frame (length word included) with w2 and w3 read as 0; the bytes are not
// changed. frameBytes is L + 4.
uint32_t QfxFrameCrc(const uint8_t* frame, size_t frameBytes);
// QfxFrameCrc of a frame of at least 61 bytes, copying its piece (frameBytes - 60 bytes) to
// pieceCopy in the same pass.
uint32_t QfxFrameCrcCopyPiece(const uint8_t* frame, size_t frameBytes, uint8_t* pieceCopy);

// Cuts a message into [u32 n][n bytes] pieces appended to out: all full (maximum bytes) but
// the last. Answers the number of pieces (0 for an empty message or a maximum outside 1..4000).
int QfxCompose(const uint8_t* message, size_t n, QfxByteBuffer& out, int maximum);
// Joins [u32 n][n bytes] pieces into out (emptied first). Answers the number of pieces, or 0
// (logged) when a piece is longer than maximum or than the bytes left, or maximum is outside 1..4000.
int QfxDecompose(const uint8_t* pieces, size_t n, QfxByteBuffer& out, int maximum);

// Appends one frame of a piece (1..4000 bytes). header's crc fields are ignored: with withCrc
// they are filled in, else left 0. Answers 1/0.
int QfxBuildFrame(const uint8_t* piece, size_t n, const QfxPieceHeader& header, bool withCrc, QfxByteBuffer& out);

// Fills in the 60 bytes in front of a piece of n bytes (1..4000) already at frame + 60: as
// QfxBuildFrame, without copying the piece.
void QfxFinishFrame(uint8_t* frame, size_t n, const QfxPieceHeader& header, bool withCrc);

// Appends the frames of a whole composed message (QfxCompose's output), type 1, with the given
// message serial and reply flag; every frame takes the next value of pieceSerial (incremented
// before use). Answers the number of frames, 0 when the pieces are malformed or a piece is
// longer than kQfxMaxPieceLimit (out is then left as it was).
int QfxBuildMessageFrames(const uint8_t* pieces, size_t n, uint32_t messageSerial, bool replyWanted, bool withCrc,
                          std::atomic<uint32_t>& pieceSerial, QfxByteBuffer& out);
