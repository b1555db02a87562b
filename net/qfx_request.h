// Records that travel between the client and the game server, and the event message that hands
// them from a socket's worker to the application.
#pragma once
#include <cstddef>
#include <cstdint>

class QfxByteBuffer;

// Posted by a socket to its owner: wParam = heap QfxMessageContext, lParam = heap QfxRequest.
// The receiver frees both: QfxFreeRequestData(request), delete request, delete context.
constexpr uint32_t WM_QFX_NETEVENT = 2025;  // WM_USER + 1001

// Request ids of the events a socket raises on its own.
constexpr uint32_t QFX_NET_CLOSED = 1;
constexpr uint32_t QFX_NET_ERROR = 2;

struct QfxRequestHeader {
    uint32_t words[6] = {};  // word 1: request id, result code or notification id
};

// A request, reply or notification. Owns data (new[]); none when dataLength is 0.
struct QfxRequest {
    QfxRequestHeader header;
    int32_t dataLength = 0;
    uint8_t* data = nullptr;

    uint32_t Id() const { return header.words[1]; }
};

// Travels beside a QfxRequest; 24 bytes on the wire.
struct QfxMessageContext {
    uint32_t socketHandle = 0;
    uint32_t messageSerial = 0;     // w6 of the frames
    uint32_t replyWanted = 0;       // w10 of the frames; for SendRequest: 1 = wait for a reply
    uint32_t connectionSerial = 0;  // receivers drop events of an earlier connection
    uint32_t unused4 = 0;
    uint32_t unused5 = 0;
};

constexpr size_t kQfxRequestHeaderBytes = 24;
constexpr size_t kQfxRequestPrefixBytes = 28;  // header + data length word
constexpr size_t kQfxMessageContextBytes = 24;

// Copies the header and length into target with a new copy of the data; target's old data is
// not freed (call QfxFreeRequestData first). Answers 1, or 0 when memory ran out (target empty).
int QfxCopyRequest(QfxRequest* target, const QfxRequest* source);
// Frees the data and clears the pointer; nothing for a null record or data.
void QfxFreeRequestData(QfxRequest* request);
// Replaces the request's data with a copy of n bytes (none for n = 0). Answers 1/0.
int QfxSetRequestData(QfxRequest* request, const void* data, size_t n);

// [24 header bytes][u32 data length][data], little-endian, appended to out. Answers 1/0.
int QfxSerializeRequest(const QfxRequest& request, QfxByteBuffer& out);
// Parses that form. Fails (0, out untouched) when fewer than 28 bytes are given, the length is
// negative or more bytes are claimed than given. Bytes beyond the data are ignored.
int QfxParseRequest(const uint8_t* bytes, size_t n, QfxRequest* out);

void QfxWriteContext(const QfxMessageContext& context, uint8_t out[kQfxMessageContextBytes]);
QfxMessageContext QfxReadContext(const uint8_t bytes[kQfxMessageContextBytes]);
