/*
 * Carries traffic between TCP sockets and the game thread's event queue. AcceptLoop stores a Conn
 * for an accepted socket and starts its reader and writer threads; ReadLoop checks the greeting,
 * turns decoded messages into REQUEST events and finishes by posting CLOSED. In the other
 * direction Reply and Notify build encoded frames, Enqueue appends them to the connection's outbox
 * and WriteLoop sends them. sendLock guards the outbox and its byte count, m_queueLock the events
 * and m_statsLock the statistics. Socket and outbox waits last at most 50 ms at a time, so a stop
 * is noticed soon.
 */
#include "tools/server/server_connections.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cstring>

#include "net/qfx_byte_buffer.h"
#include "net/qfx_codec.h"
#include "net/qfx_frame.h"
#include "net/qfx_frame_reader.h"
#include "net/qfx_message.h"
#include "net/qfx_request.h"
#include "platform/bytes.h"
#include "platform/sync.h"
#include "tools/server/server_tables.h"

namespace srv {

namespace {

// Each ReadExact call gets its own deadline, so the length word and the text may take 10 s each,
// 20 s together.
constexpr uint32_t kGreetingWaitMs = 10000;
constexpr size_t kWriteBytes = 64 * 1024;  // frames joined into one write up to this size

// Copies messages out while the frame reader runs, so ReadLoop can decode them after Feed returns.
// A reply frame is only flagged: a client has nothing to reply to here, and ReadLoop treats one as
// a broken connection.
struct MessageCollector : QfxFrameSink {
    std::vector<Bytes> messages;
    bool replySeen = false;
    void OnMessage(const uint8_t* bytes, size_t n) override { messages.emplace_back(bytes, bytes + n); }
    void OnReply(const uint8_t*, size_t) override { replySeen = true; }
};

// Collects exactly n bytes from a non-blocking socket. False means a stop, the deadline, a receive
// error or the peer's close, and out may then be partly filled.
bool ReadExact(plat::SocketHandle s, uint8_t* out, size_t n, const std::atomic<bool>& stop, uint32_t waitMs) {
    size_t got = 0;
    plat::Deadline deadline(waitMs);
    while (got < n) {
        if (stop || deadline.Remaining() == 0) return false;
        if (!plat::WaitSocket(s, true, 50)) continue;
        const int r = plat::ReceiveBytes(s, out + got, n - got);
        if (r < 0 && plat::SocketLastError() == plat::kSockErrWouldBlock) continue;
        if (r <= 0) return false;
        got += size_t(r);
    }
    return true;
}

// The frames of one record: a reply (type 2, the request's serial) or a notification (type 1).
bool BuildRecordFrames(const ConnectionKey& key, uint32_t type, uint32_t serial, uint32_t id, const Bytes& data,
                       std::atomic<uint32_t>& pieceSerial, QfxByteBuffer& out) {
    QfxRequest record;
    record.header.words[1] = id;
    if (!data.empty()) QfxSetRequestData(&record, data.data(), data.size());
    QfxByteBuffer pieces;
    const int encoded = QfxEncodeRequest(record, key.data(), 128, QFX_CIPHER_AES, 0, kQfxMaxPieceLimit, pieces);
    // Released before the result is tested, so a failed encoding frees the data too.
    QfxFreeRequestData(&record);
    if (!encoded) return false;
    if (type == QFX_FRAME_MESSAGE)
        return QfxBuildMessageFrames(pieces.GetData(), pieces.GetSize(), serial, false, true, pieceSerial, out) > 0;
    // A reply is framed here piece by piece, so that each frame carries the request's serial. The
    // buffer holds [u32 length][bytes] items: with pieces of 100 and 20 bytes left starts at 128,
    // the first frame gets index 1 and lastFlag 0 (104 is not 128), the second index 2 and
    // lastFlag 1 (24 equals 24).
    const uint8_t* p = pieces.GetData();
    size_t left = pieces.GetSize();
    uint32_t index = 0;
    while (left >= 4) {
        const uint32_t n = plat::LoadLe32(p);
        // left is at least 4 here, so left - 4 cannot wrap; a zero length or one past the end
        // rejects the whole record.
        if (n == 0 || n > left - 4) return false;
        QfxPieceHeader h;
        h.type = QFX_FRAME_REPLY;
        h.pieceSerial = ++pieceSerial;
        h.messageSerial = serial;
        h.pieceIndex = ++index;
        h.lastFlag = n + 4 == left ? 1 : 0;
        if (!QfxBuildFrame(p + 4, n, h, true, out)) return false;
        p += 4 + n;
        left -= 4 + n;
    }
    // One to three stray bytes after the last piece also make the record fail.
    return left == 0;
}

}  // namespace

void GameServer::AcceptLoop() {
    const plat::SocketHandle listener = plat::SocketHandle(m_listener);
    while (!m_stop) {
        if (!plat::WaitSocket(listener, true, 50)) continue;
        plat::SocketAddress peer{};
        plat::SocketHandle s = plat::AcceptSocket(listener, &peer);
        if (s == plat::kInvalidSocket) continue;
        // Both loops rely on this: they expect a would-block result and go back to WaitSocket,
        // where a blocking call could keep them from seeing m_stop or dead.
        plat::SetNonBlocking(s, true);
        // Replies and notifications are small frames written as the game thread makes them:
        // held back for the peer's delayed acknowledgement, each would wait up to 40 ms.
        const int noDelay = 1;
        ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
        auto conn = std::make_shared<Conn>();
        conn->sock = s;
        {
            std::lock_guard<std::mutex> g(m_connLock);
            conn->id = m_nextConnId++;
            m_conns[conn->id] = conn;
        }
        // A connection that breaks at once is closed by the game thread, which joins its reader:
        // the reader starts only once its handle is stored, or that join would be skipped and
        // the last reference, dropped on the reader itself, would end a joinable thread.
        std::lock_guard<std::mutex> started(conn->startLock);
        // The lambdas capture the shared pointer by value, so the Conn outlives its removal from
        // m_conns for as long as either thread runs.
        conn->reader = std::thread([this, conn] {
            { std::lock_guard<std::mutex> wait(conn->startLock); }
            ReadLoop(conn);
        });
        conn->writer = std::thread([this, conn] {
            { std::lock_guard<std::mutex> wait(conn->startLock); }
            WriteLoop(conn);
        });
    }
}

void GameServer::ReadLoop(std::shared_ptr<Conn> conn) {
    bool broken = false;
    // The greeting: [u32 length][the text and its NUL], raw.
    uint8_t lengthWord[4];
    uint8_t greeting[kGreetingBytes];
    if (!ReadExact(conn->sock, lengthWord, 4, m_stop, kGreetingWaitMs) ||
        Bytes(lengthWord, lengthWord + 4) != Words({kGreetingBytes}) ||
        !ReadExact(conn->sock, greeting, kGreetingBytes, m_stop, kGreetingWaitMs) ||
        std::memcmp(greeting, kGreeting, kGreetingBytes) != 0) {
        // A greeting cut short by the server's own stop does not count as a broken connection.
        broken = !m_stop;
    } else {
        QfxFrameReader reader(kQfxMaxPieceLimit);
        MessageCollector sink;
        uint8_t buffer[8192];
        while (!m_stop && !conn->dead) {
            // A client that sends faster than the game thread answers waits in its own socket.
            if (conn->pendingRequests >= kMaxPendingRequests) {
                plat::SleepMs(2);
                continue;
            }
            if (!plat::WaitSocket(conn->sock, true, 50)) continue;
            const int n = plat::ReceiveBytes(conn->sock, buffer, sizeof buffer);
            if (n < 0 && plat::SocketLastError() == plat::kSockErrWouldBlock) continue;
            // A close or receive error at this point ends the loop without counting as broken.
            if (n <= 0) break;
            if (!reader.Feed(buffer, size_t(n), sink) || sink.replySeen) {
                broken = true;
                break;
            }
            for (Bytes& m : sink.messages) {
                // [24-byte context][pieces]: join, check the cipher stage, decode, parse.
                if (m.size() < kQfxMessageContextBytes) {
                    broken = true;
                    break;
                }
                const QfxMessageContext ctx = QfxReadContext(m.data());
                QfxByteBuffer joined;
                QfxRequest request;
                QfxPacketCodec codec(m_key.data(), 128, QFX_CIPHER_AES, 0);
                // The order of the tests matters: the stage header is read only once joined is
                // known to hold one, and the parser sees only data the codec has processed. The
                // codec is built anew for each message, so no cipher state passes from one message
                // to the next.
                if (QfxDecompose(m.data() + kQfxMessageContextBytes, m.size() - kQfxMessageContextBytes, joined,
                                 kQfxMaxPieceLimit) == 0 ||
                    joined.GetSize() < kQfxStageHeaderBytes ||
                    (QfxReadStageHeader(joined.GetData()).flags & QFX_CIPHER_AES) == 0 || !codec.Process(joined, 2) ||
                    !QfxParseRequest(joined.GetData(), joined.GetSize(), &request)) {
                    broken = true;
                    break;
                }
                auto e = std::make_unique<Event>();
                e->kind = Event::REQUEST;
                // The event shares ownership of the Conn, so it stays valid until the event is
                // handled, even if the reader has ended by then.
                e->conn = conn;
                e->id = request.Id();
                // Reply sends this serial back, which ties the answer to its request.
                e->serial = ctx.messageSerial;
                e->replyWanted = ctx.replyWanted;
                // Copied out first, because the next call frees the request's buffer.
                if (request.dataLength > 0) e->data.assign(request.data, request.data + request.dataLength);
                QfxFreeRequestData(&request);
                // Raised before Post, so the game thread cannot take the event before it is
                // counted.
                ++conn->pendingRequests;
                Post(std::move(*e));
            }
            sink.messages.clear();
            // The breaks above leave only the message loop; this one ends the reading. Messages
            // decoded before the bad one are already posted.
            if (broken) break;
        }
    }
    if (broken) {
        std::lock_guard<std::mutex> g(m_statsLock);
        ++m_stats.brokenConnections;
    }
    // Every way out of the reading comes through here. CLOSED is posted last, so it stands in the
    // queue behind all requests of this connection.
    ShutConnection(*conn);
    Event closed;
    closed.kind = Event::CLOSED;
    closed.conn = conn;
    Post(std::move(closed));
}

// Marks the connection dead and shuts its socket: the writer stops, the reader sees the close
// and reports it to the game thread.
void GameServer::ShutConnection(Conn& c) {
    {
        // Enqueue tests dead under the same lock, so no frame joins the outbox once this block is
        // done.
        std::lock_guard<std::mutex> g(c.sendLock);
        c.dead = true;
    }
    c.sendCv.notify_all();
    plat::ShutdownSocket(c.sock, 2);
}

void GameServer::WriteLoop(std::shared_ptr<Conn> conn) {
    Conn& c = *conn;
    for (;;) {
        Bytes chunk;
        {
            std::unique_lock<std::mutex> lk(c.sendLock);
            // The 50 ms limit lets the writer see m_stop even if nobody signals the condition.
            c.sendCv.wait_for(lk, std::chrono::milliseconds(50),
                              [&] { return !c.outbox.empty() || c.dead || m_stop.load(); });
            if (c.dead || m_stop) return;
            if (c.outbox.empty()) continue;
            // Every frame queued so far in one write: the game thread queues a reply and the
            // notifications of one move together.
            chunk.swap(c.outbox.front());
            c.outbox.pop_front();
            // The first frame is taken whatever its size; others join while the sum stays within
            // 65536. Frames of 40000 and 20000 bytes go together, and a following one of 6000
            // would make 66000 and waits for the next write.
            while (!c.outbox.empty() && chunk.size() + c.outbox.front().size() <= kWriteBytes) {
                chunk.insert(chunk.end(), c.outbox.front().begin(), c.outbox.front().end());
                c.outbox.pop_front();
            }
        }
        size_t done = 0;
        // A non-blocking send may take only part of the chunk, so done advances by what was
        // accepted. The lock is not held here, and the game thread can keep queueing.
        while (done < chunk.size()) {
            if (c.dead || m_stop) return;
            const int r = plat::SendBytes(c.sock, chunk.data() + done, chunk.size() - done);
            if (r > 0) {
                done += size_t(r);
            } else if (r < 0 && plat::SocketLastError() == plat::kSockErrWouldBlock) {
                plat::WaitSocket(c.sock, false, 50);
            } else {
                ShutConnection(c);
                return;
            }
        }
        std::lock_guard<std::mutex> g(c.sendLock);
        // Subtracted once the whole chunk is sent, so the limit in Enqueue also covers bytes still
        // being written.
        c.outboxBytes -= chunk.size();
    }
}

// Queues a copy of the frames. A client too slow to stay under kMaxQueuedSendBytes is
// disconnected, since dropping single frames would leave gaps in its stream.
void GameServer::Enqueue(Conn& c, const uint8_t* data, size_t n) {
    bool overflow = false;
    uint64_t queued = 0;
    {
        std::lock_guard<std::mutex> g(c.sendLock);
        if (c.dead) return;
        overflow = c.outboxBytes + n > kMaxQueuedSendBytes;
        if (!overflow) {
            c.outbox.emplace_back(data, data + n);
            c.outboxBytes += n;
            queued = c.outboxBytes;
        }
    }
    // Done after sendLock is released: ShutConnection takes that lock itself and would deadlock.
    if (overflow)
        ShutConnection(c);
    else
        c.sendCv.notify_all();
    std::lock_guard<std::mutex> g(m_statsLock);
    if (overflow) ++m_stats.sendOverflows;
    m_stats.peakQueuedBytes = std::max(m_stats.peakQueuedBytes, queued);
}

void GameServer::Post(Event&& e) {
    {
        std::lock_guard<std::mutex> g(m_queueLock);
        m_queue.push_back(std::make_unique<Event>(std::move(e)));
    }
    m_queueCv.notify_one();
}

void GameServer::Reply(Conn& c, const Event& e, uint32_t code, const Bytes& data) {
    {
        std::lock_guard<std::mutex> g(m_statsLock);
        // These codes are normal outcomes; any other counts as a refusal, even when the client
        // wants no reply.
        if (code != RC_SUCCESS && code != RC_ENTER_TABLE_RECORD && code != RC_ENTER_TABLE_STATE &&
            code != RC_GAME_RUNNING && code != RC_PROTECT_NONE)
            ++m_stats.refused;
    }
    if (!e.replyWanted || c.dead) return;
    QfxByteBuffer frames;
    if (BuildRecordFrames(m_key, QFX_FRAME_REPLY, e.serial, code, data, c.pieceSerial, frames))
        Enqueue(c, frames.GetData(), frames.GetSize());
    else
        ShutConnection(c);
}

void GameServer::Notify(Conn& c, uint32_t id, const Bytes& data) {
    if (c.dead) return;
    {
        std::lock_guard<std::mutex> g(m_statsLock);
        ++m_stats.notifications;
    }
    QfxByteBuffer frames;
    // Notifications are numbered by the connection's own counter, while replies reuse the
    // request's serial. Both draw piece serials from the same c.pieceSerial.
    if (BuildRecordFrames(m_key, QFX_FRAME_MESSAGE, ++c.messageSerial, id, data, c.pieceSerial, frames))
        Enqueue(c, frames.GetData(), frames.GetSize());
    else
        ShutConnection(c);
}

// exceptChair leaves out the player in that chair but not the lookers; a value outside the chair
// range leaves nobody out.
void GameServer::NotifyTable(Table& t, uint32_t id, const Bytes& data, int exceptChair) {
    for (int c = 0; c < kChairs; ++c)
        if (c != exceptChair && t.seats[c].conn) Notify(*t.seats[c].conn, id, data);
    for (Conn* l : t.lookers) Notify(*l, id, data);
}

}  // namespace srv
