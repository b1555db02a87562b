/*
 * Copies, fills and frees request records, and converts them and message contexts to and from
 * little-endian words. Arrays come from a new[] that answers null instead of throwing, so running
 * out of memory shows up as a 0 result. Parsing fills a local record through QfxSetRequestData and
 * then hands its array to the caller by plain assignment.
 */
#include "net/qfx_request.h"

#include "net/qfx_byte_buffer.h"
#include "net/qfx_wire.h"

#include <cstring>
#include <new>

int QfxCopyRequest(QfxRequest* target, const QfxRequest* source) {
    if (!target || !source) return 0;
    target->header = source->header;
    target->dataLength = source->dataLength;
    // Cleared first, so that no path leaves target sharing source's array, which would then be
    // freed twice.
    target->data = nullptr;
    if (source->dataLength > 0 && source->data) {
        target->data = new (std::nothrow) uint8_t[size_t(source->dataLength)];
        if (!target->data) {
            target->dataLength = 0;
            return 0;
        }
        std::memcpy(target->data, source->data, size_t(source->dataLength));
    } else {
        // A source that claims 5 bytes but has a null pointer is copied as length 0.
        target->dataLength = 0;
    }
    return 1;
}

void QfxFreeRequestData(QfxRequest* request) {
    if (!request || !request->data) return;
    delete[] request->data;
    request->data = nullptr;
}

int QfxSetRequestData(QfxRequest* request, const void* data, size_t n) {
    if (!request || n > size_t(INT32_MAX) || (n && !data)) return 0;
    uint8_t* copy = nullptr;
    if (n) {
        // The new array is filled before the old one is freed, so a failed allocation leaves the
        // request as it was.
        copy = new (std::nothrow) uint8_t[n];
        if (!copy) return 0;
        std::memcpy(copy, data, n);
    }
    QfxFreeRequestData(request);
    request->data = copy;
    request->dataLength = int32_t(n);
    return 1;
}

int QfxSerializeRequest(const QfxRequest& request, QfxByteBuffer& out) {
    // The length written is the count really appended: a positive dataLength with null data goes
    // out as 0.
    const size_t n = request.dataLength > 0 && request.data ? size_t(request.dataLength) : 0;
    uint8_t prefix[kQfxRequestPrefixBytes];
    for (int i = 0; i < 6; ++i) QfxPutU32(prefix + 4 * i, request.header.words[i]);
    QfxPutU32(prefix + 24, uint32_t(n));
    if (out.Append(prefix, sizeof prefix) != sizeof prefix) return 0;
    if (n && out.Append(request.data, n) != n) return 0;
    return 1;
}

int QfxParseRequest(const uint8_t* bytes, size_t n, QfxRequest* out) {
    if (!bytes || !out || n < kQfxRequestPrefixBytes) return 0;
    const int32_t length = int32_t(QfxGetU32(bytes + 24));
    // The subtraction cannot wrap because n is at least 28 here; with n = 40 a length of up to 12
    // passes.
    if (length < 0 || size_t(length) > n - kQfxRequestPrefixBytes) return 0;
    QfxRequest parsed;
    for (int i = 0; i < 6; ++i) parsed.header.words[i] = QfxGetU32(bytes + 4 * i);
    if (!QfxSetRequestData(&parsed, bytes + kQfxRequestPrefixBytes, size_t(length))) return 0;
    *out = parsed;
    return 1;
}

void QfxWriteContext(const QfxMessageContext& c, uint8_t out[kQfxMessageContextBytes]) {
    const uint32_t words[6] = {c.socketHandle,     c.messageSerial, c.replyWanted,
                               c.connectionSerial, c.unused4,       c.unused5};
    for (int i = 0; i < 6; ++i) QfxPutU32(out + 4 * i, words[i]);
}

QfxMessageContext QfxReadContext(const uint8_t bytes[kQfxMessageContextBytes]) {
    QfxMessageContext c;
    c.socketHandle = QfxGetU32(bytes);
    c.messageSerial = QfxGetU32(bytes + 4);
    c.replyWanted = QfxGetU32(bytes + 8);
    c.connectionSerial = QfxGetU32(bytes + 12);
    c.unused4 = QfxGetU32(bytes + 16);
    c.unused5 = QfxGetU32(bytes + 20);
    return c;
}
