// A QfxRequest's road through the codec and the pieces, both ways. Pure functions: the socket
// sends the pieces (QfxBuildMessageFrames) and feeds what QfxFrameReader assembled back here.
#pragma once
#include "net/qfx_request.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class QfxByteBuffer;

// Serialises the request, encodes it (compression then cipher stage, QfxPacketCodec mode 1) and
// appends its [u32 n][n bytes] pieces of at most maxPiece bytes to pieces. Answers 1/0.
// The key is not owned.
int QfxEncodeRequest(const QfxRequest& request, const uint8_t* key, int keyBits, uint32_t cipherFlags,
                     uint32_t compressFlags, int maxPiece, QfxByteBuffer& pieces);

// QfxEncodeRequest and QfxBuildMessageFrames in one step: appends to frames the very bytes the two
// give (type 1 frames with the message serial and reply flag, every frame taking the next piece
// serial, CRCs with withCrc) without the pieces between them; an enciphered record is written
// straight into its frames. Answers the number of frames, 0 on failure (frames then left as it
// was; piece serials may have been taken).
int QfxEncodeRequestFrames(const QfxRequest& request, const uint8_t* key, int keyBits, uint32_t cipherFlags,
                           uint32_t compressFlags, int maxPiece, uint32_t messageSerial, bool replyWanted, bool withCrc,
                           std::atomic<uint32_t>& pieceSerial, QfxByteBuffer& frames);

// Decodes an assembled message or reply ([24-byte context][pieces]): on success *context and
// *request are new records the caller owns (delete; QfxFreeRequestData then delete). On failure
// (short input, bad pieces, a stage that does not decode, a data length other than what was
// received allows) answers 0 and leaves nothing allocated. The stages are undone with the flags
// found in their headers; the key is used when a stage is enciphered.
int QfxDecodeMessage(const uint8_t* bytes, size_t length, QfxMessageContext** context, QfxRequest** request,
                     const uint8_t* key, int keyBits, uint32_t cipherFlags, uint32_t compressFlags, int maxPiece);

// QfxDecodeMessage for a message handed over as its frames (QfxFrameSink::OnMessageFrames):
// contextBytes its 24-byte context, frames its n bytes of frames one after another.
int QfxDecodeMessageFrames(const uint8_t* contextBytes, const uint8_t* frames, size_t n, QfxMessageContext** context,
                           QfxRequest** request, const uint8_t* key, int keyBits, uint32_t cipherFlags,
                           uint32_t compressFlags, int maxPiece);
