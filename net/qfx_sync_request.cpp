// The synchronous request of QfxSocket and the delivery of what the worker reassembled:
// replies go to the waiting request through the record's reply slot, server messages to the owner.
#include "net/qfx_message.h"
#include "net/qfx_socket.h"

namespace {

// Decrements a counter on every way out.
struct CountGuard {
    std::atomic<int>& count;
    explicit CountGuard(std::atomic<int>& c) : count(c) { count.fetch_add(1); }
    ~CountGuard() { count.fetch_sub(1); }
};

struct FlagGuard {
    std::atomic<bool>& flag;
    ~FlagGuard() { flag.store(false); }
};

}  // namespace

int QfxSocket::SendRecord(uint32_t id, const void* data, size_t size, QfxRequest* reply, int* timedOut,
                          uint32_t timeoutMs) {
    QfxMessageContext context;
    context.socketHandle = static_cast<uint32_t>(GetHandle());
    context.replyWanted = reply ? 1 : 0;
    QfxRequest request;
    request.header.words[1] = id;
    if (size > 0 && !QfxSetRequestData(&request, data, size)) return 0;
    const int sent = SendRequest(&context, &request, reply, timedOut, timeoutMs, 0, 0, 1, nullptr, 0);
    QfxFreeRequestData(&request);
    return sent;
}

int QfxSocket::SendRequest(QfxMessageContext* context, const QfxRequest* request, QfxRequest* reply, int* timedOut,
                           uint32_t timeoutMs, uint32_t cipherFlags, uint32_t compressFlags, int crcFlag,
                           const char* host, int port) {
    CountGuard busy(m_busy);  // Close waits for this count before it lets the records go
    if (!context || !request || m_closing.load()) return 0;
    EndpointPtr record = FindOrFirstEndpoint(host, port);
    if (!record || record->closing.load() > 0) return 0;
    // One request at a time: the record has a single reply slot.
    if (record->requestActive.exchange(true)) return 0;
    FlagGuard active{record->requestActive};
    if (timedOut) *timedOut = 0;

    const int replyWanted = context->replyWanted != 0 ? 1 : 0;
    uint32_t serial = 0;
    if (!SendRecord(*request, cipherFlags ? cipherFlags : m_cipherFlags,
                    compressFlags ? compressFlags : m_compressFlags, replyWanted, crcFlag, host, port, &serial))
        return 0;
    if (!replyWanted) return 1;

    plat::Deadline deadline(timeoutMs);
    for (;;) {
        plat::Event* events[3] = {&record->replyEvent, &m_stop, &m_lost};
        if (plat::WaitAny(events, 3, deadline.Remaining()) != 0) break;
        std::lock_guard<std::mutex> hold(record->slotLock);
        const bool mine = record->replySlotFull && record->replySlotSerial == serial;
        int copied = 0;
        if (mine && reply) copied = QfxCopyRequest(reply, &record->replySlot);
        QfxFreeRequestData(&record->replySlot);
        record->replySlotFull = false;
        record->replyEvent.Reset();
        if (mine) return reply ? copied : 1;
        // A late reply to an earlier request: dropped, keep waiting for ours.
    }
    if (timedOut) *timedOut = 1;
    return 0;
}

int QfxSocket::DeliverReply(const uint8_t* data, size_t length, QfxEndpoint& record) {
    QfxMessageContext* context = nullptr;
    QfxRequest* decoded = nullptr;
    if (!QfxDecodeMessage(data, length, &context, &decoded, m_key, m_keyBits, m_cipherFlags, m_compressFlags,
                          m_maxPiece))
        return 0;  // lost: the waiting request times out
    const uint32_t serial = context->messageSerial;
    delete context;
    {
        // No reply is awaited any more, unless a newer request has set its own serial meanwhile.
        std::lock_guard<std::mutex> hold(record.replyStateLock);
        uint32_t awaited = 0;
        record.reader.GetReplyState(&awaited, nullptr);
        if (awaited == serial) record.reader.ResetReplyState(0);
    }
    {
        std::lock_guard<std::mutex> hold(record.slotLock);
        QfxFreeRequestData(&record.replySlot);
        record.replySlot.header = decoded->header;
        record.replySlot.dataLength = decoded->dataLength;
        record.replySlot.data = decoded->data;  // handed over
        decoded->data = nullptr;
        record.replySlotSerial = serial;
        record.replySlotFull = true;
        record.replyEvent.Set();
    }
    delete decoded;
    return 1;
}

int QfxSocket::DeliverMessageFrames(const uint8_t* contextBytes, const uint8_t* frames, size_t length, QfxEndpoint&) {
    QfxMessageContext* context = nullptr;
    QfxRequest* decoded = nullptr;
    if (!QfxDecodeMessageFrames(contextBytes, frames, length, &context, &decoded, m_key, m_keyBits, m_cipherFlags,
                                m_compressFlags, m_maxPiece))
        return 0;  // a message that cannot be decoded is lost without an event
    PostEvent(context, decoded);
    return 1;
}

int QfxSocket::DeliverMessage(const uint8_t* data, size_t length, QfxEndpoint&) {
    QfxMessageContext* context = nullptr;
    QfxRequest* decoded = nullptr;
    if (!QfxDecodeMessage(data, length, &context, &decoded, m_key, m_keyBits, m_cipherFlags, m_compressFlags,
                          m_maxPiece))
        return 0;  // a message that cannot be decoded is lost without an event
    PostEvent(context, decoded);
    return 1;
}
