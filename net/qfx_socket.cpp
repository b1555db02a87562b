/*
 * Runs a TCP connection whose worker thread turns socket notifications into reads, write wake-ups
 * and connection events. Start connects, makes the endpoint record, then launches the worker, and
 * undoes everything through Close when a step fails. Received chunks pass from OnRead into the
 * record's frame reader, which calls back through a sink into the delivery methods. Outgoing
 * messages are framed by SendFrames and written by SendAll, which waits for the worker's writable
 * event when the socket is full. Close stops the worker and waits for running requests before it
 * gives up the handle they share.
 */
#include "net/qfx_socket.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "net/qfx_message.h"
#include "net/qfx_wire.h"

namespace {

std::atomic<uint32_t> g_connectionSerial{0};

// A sending thread's frame buffer grown beyond this is given back after the message.
constexpr size_t kKeepFrameBytes = 256u << 10;

// QfxRequest has no destructor, so its data array has to be freed before the record itself is
// deleted.
void FreeEvent(QfxMessageContext* context, QfxRequest* request) {
    if (request) {
        QfxFreeRequestData(request);
        delete request;
    }
    delete context;
}

// Real-time pause for Close's wait on running requests (a ManualClock must not turn it into a spin).
void Nap() {
    // Nothing sets this event, so the wait simply runs into its time-out; one per thread keeps the
    // naps independent.
    static thread_local plat::Event nap(true);
    nap.Wait(1);
}

}  // namespace

// Hands the reader's whole messages and replies to the socket that owns the record.
class QfxSocketSink final : public QfxFrameSink {
public:
    // Lives for a single chunk inside OnRead, whose shared pointer keeps the record alive behind
    // this reference.
    QfxSocketSink(QfxSocket& socket, QfxEndpoint& record) : m_socket(socket), m_record(record) {}
    void OnMessage(const uint8_t* bytes, size_t n) override { m_socket.DeliverMessage(bytes, n, m_record); }
    bool OnMessageFrames(const uint8_t* context, const uint8_t* frames, size_t n) override {
        m_socket.DeliverMessageFrames(context, frames, n, m_record);
        return true;
    }
    void OnReply(const uint8_t* bytes, size_t n) override { m_socket.DeliverReply(bytes, n, m_record); }

private:
    QfxSocket& m_socket;
    QfxEndpoint& m_record;
};

bool QfxRegisterSocketWindowClass() {
    return plat::RegisterWindowClass(kQfxSocketWindowClass, plat::DefaultWindowProc);
}

void QfxUnregisterSocketWindowClass() { plat::UnregisterWindowClass(kQfxSocketWindowClass); }

int QfxResolveAddress(const char* host, int port, plat::SocketAddress* out) {
    // Checked before the cast to 16 bits, where 65536 would quietly become port 0.
    if (port < 0 || port > 65535) {
        plat::SetSocketLastError(plat::kSockErrInvalid);
        return 0;
    }
    return plat::ResolveAddress(host ? host : "", static_cast<uint16_t>(port), out) ? 1 : 0;
}

uint32_t QfxNextConnectionSerial() {
    // fetch_add answers the old value, hence the + 1. When the old value is 0xFFFFFFFF the sum
    // wraps to 0, and the second step yields 1.
    uint32_t serial = g_connectionSerial.fetch_add(1) + 1;
    if (serial == 0) serial = g_connectionSerial.fetch_add(1) + 1;  // 0 never names a live connection
    return serial;
}

// The key pointer is stored, not the key bytes. A maxPiece of 0 or less becomes 1, and one above
// the limit becomes the limit.
QfxSocket::QfxSocket(const uint8_t* key, int keyBits, uint32_t cipherFlags, uint32_t compressFlags, int crcFlag,
                     int maxPiece)
    : m_key(key), m_keyBits(keyBits), m_cipherFlags(cipherFlags), m_compressFlags(compressFlags), m_crcFlag(crcFlag),
      m_maxPiece(std::clamp(maxPiece, 1, kQfxMaxPieceLimit)) {}

// A derived class's part is already destroyed here and its override of Close is not reached, so
// such an object has to be closed earlier, while its overrides can still run.
QfxSocket::~QfxSocket() {
    // The worker uses this object: it must be gone before the members are.
    QfxSocket::Close();
}

int QfxSocket::SetCipher(const uint8_t* key, int keyBits, uint32_t cipherFlags, uint32_t compressFlags) {
    m_key = key;
    m_keyBits = keyBits;
    m_cipherFlags = cipherFlags;
    m_compressFlags = compressFlags;
    return 1;
}

int QfxSocket::Connect(const char* host, int port, int connectTimeoutSec, plat::WindowId ownerWindow,
                       plat::ThreadId ownerThread, int peerSpeaksFirst, const void* greeting, int greetingLength,
                       uint32_t firstDataWaitMs, int) {
    // A failed creation needs no check here: Start treats an invalid socket as a failed step,
    // closes and answers 0.
    plat::SocketHandle s = CreateSocket();
    return Start(s, ownerWindow, ownerThread, peerSpeaksFirst, greeting, greetingLength, firstDataWaitMs, host, port,
                 connectTimeoutSec, false);
}

int QfxSocket::AttachConnected(plat::SocketHandle socket, plat::WindowId ownerWindow, plat::ThreadId ownerThread,
                               int peerSpeaksFirst, const void* greeting, int greetingLength, uint32_t firstDataWaitMs,
                               const char* host, int port, int connectTimeoutSec) {
    // Host and port still name the endpoint record; the last argument makes the connect step
    // succeed without doing anything.
    return Start(socket, ownerWindow, ownerThread, peerSpeaksFirst, greeting, greetingLength, firstDataWaitMs, host,
                 port, connectTimeoutSec, true);
}

int QfxSocket::Start(plat::SocketHandle socket, plat::WindowId ownerWindow, plat::ThreadId ownerThread,
                     int peerSpeaksFirst, const void* greeting, int greetingLength, uint32_t firstDataWaitMs,
                     const char* host, int port, int connectTimeoutSec, bool alreadyConnected) {
    // Close takes this lock again on the same thread, both for a restart and after a failed step,
    // so the lock must be one its holder can enter twice.
    std::lock_guard<plat::CriticalSection> hold(m_startLock);
    // The worker test also catches a connection closed from its own worker: its handle is gone by
    // then, but its thread has not been joined yet.
    if (m_socket.load() != plat::kInvalidSocket || m_worker.IsStarted()) Close();

    m_ownerWindow = ownerWindow;
    m_ownerThread = ownerThread;
    m_peerSpeaksFirst = peerSpeaksFirst;
    // Close leaves the stop event set, and the last worker left its own events set. Without these
    // resets the waits below would end at once with the previous connection's answers.
    m_stop.Reset();
    m_writable.Reset();
    m_ready.Reset();
    m_queueMade.Reset();
    m_lost.Reset();
    m_workerGone.Reset();
    m_lostReported = false;
    m_closing = false;
    m_bytesReceived = 0;
    m_readCount = 0;
    m_socket = socket;
    // Has to come before CreateEndpoint, which passes this serial on to the frame reader.
    SetSerial(QfxNextConnectionSerial());

    // The order matters. The endpoint exists before the worker starts, because OnRead throws data
    // away when it finds no record. The wait for first data comes after the worker is ready,
    // because it is the worker's OnFirstData that ends that wait. The || chain stops at the first
    // failing step, so later ones never see a half-made connection.
    if (socket == plat::kInvalidSocket || !ConnectWithTimeout(host, port, connectTimeoutSec, alreadyConnected) ||
        !CreateEndpoint(host, port) || (peerSpeaksFirst == 0 && !SendRaw(greeting, greetingLength, host, port)) ||
        !m_worker.Start([this] { WorkerLoop(); }) || !WaitWorkerReady(m_worker.Id()) ||
        (peerSpeaksFirst != 0 && !WaitFirstData(firstDataWaitMs, host, port))) {
        Close();
        return 0;
    }
    return 1;
}

void QfxSocket::Close() {
    std::lock_guard<plat::CriticalSection> hold(m_startLock);
    const int lastError = plat::SocketLastError();  // a failed Start's caller reads it after Close
    // First no new request may start and every wait ends; then the worker goes; then the running
    // requests finish; only then the handle is closed and the records are let go.
    m_closing = true;
    // Raises the closing count that SendFrames tests, so a send that has not passed that test yet
    // is refused.
    MarkEndpointsClosing();
    m_stop.Set();
    const plat::SocketHandle s = m_socket.load();
    // Shuts both directions but keeps the handle. Its number therefore cannot be given to a new
    // socket while the worker or a request still uses it.
    if (s != plat::kInvalidSocket) plat::ShutdownSocket(s, 2);

    if (m_worker.IsStarted()) {
        // A thread cannot join itself, so here the loop is only told to quit, and the thread stays
        // unjoined until a later Close from another thread.
        if (plat::CurrentThreadId() == m_worker.Id()) {
            // Called from the worker itself: its loop ends when this handler returns.
            plat::PostQuit(0);
        } else {
            // Posting can fail while the worker has no message queue yet. The short wait paces the
            // retries and also ends them when the worker has left without ever reading its queue.
            while (!plat::PostToThread(m_worker.Id(), plat::WM_QUIT, 0, 0))
                if (m_workerGone.Wait(10)) break;
            m_worker.Join();
        }
    }
    while (m_busy.load() > 0) Nap();

    if (s != plat::kInvalidSocket) plat::CloseSocket(s);
    m_socket = plat::kInvalidSocket;
    // Zero is the value QfxNextConnectionSerial skips, so a closed socket matches no live
    // connection.
    SetSerial(0);
    m_bytesReceived = 0;
    m_readCount = 0;
    FreeEndpoints();
    plat::SetSocketLastError(lastError);
}

bool QfxSocket::IsConnected() {
    const plat::SocketHandle s = m_socket.load();
    return s != plat::kInvalidSocket && s != 0 && plat::IsSocketConnected(s);
}

// ---- endpoint records ----------------------------------------------------------------------------

std::string QfxSocket::EndpointKey(const char* host, int port) {
    // Zero-filled and copied one byte short, so the name stays terminated. Just the first 31
    // characters of a host count: longer names that agree in them share a key. "localhost" with
    // port 80 gives "localhost:80", and a null host gives ":80".
    char name[32] = {};
    if (host) std::strncpy(name, host, sizeof name - 1);
    char key[64];
    std::snprintf(key, sizeof key, "%s:%d", name, port);
    return key;
}

void QfxSocket::MarkEndpointsClosing() {
    std::lock_guard<plat::CriticalSection> hold(m_mapLock);
    // The records stay in the map here; they are dropped at the end of Close, once the worker and
    // the running requests no longer need them.
    for (auto& [key, record] : m_endpoints) record->closing.fetch_add(1);
}

void QfxSocket::FreeEndpoints() {
    std::lock_guard<plat::CriticalSection> hold(m_mapLock);
    // A record still held by a request in flight lives until that request lets go of it.
    m_endpoints.clear();
}

int QfxSocket::CreateEndpoint(const char* host, int port) {
    auto record = std::make_shared<QfxEndpoint>(m_maxPiece);
    // The reader is set up before the record enters the map, so no other thread can find it half
    // prepared.
    record->reader.SetConnection(static_cast<uint32_t>(m_socket.load()), GetSerial());
    std::lock_guard<plat::CriticalSection> hold(m_mapLock);
    // A record already stored under this key is replaced; those still holding the old one keep it
    // alive.
    m_endpoints[EndpointKey(host, port)] = std::move(record);
    return 1;
}

QfxSocket::EndpointPtr QfxSocket::FindEndpoint(const char* host, int port) {
    std::lock_guard<plat::CriticalSection> hold(m_mapLock);
    auto it = m_endpoints.find(EndpointKey(host, port));
    // The answer is a counted copy taken under the lock, so it stays valid after the map is
    // cleared.
    return it == m_endpoints.end() ? nullptr : it->second;
}

QfxSocket::EndpointPtr QfxSocket::FirstEndpoint() {
    std::lock_guard<plat::CriticalSection> hold(m_mapLock);
    // First in the sort order of the key strings, not the first one added.
    return m_endpoints.empty() ? nullptr : m_endpoints.begin()->second;
}

QfxSocket::EndpointPtr QfxSocket::FindOrFirstEndpoint(const char* host, int port) {
    // OnRead asks for "" and port 0, which gives the key ":0". Unless a record was made under that
    // key, it gets the first record.
    EndpointPtr record = FindEndpoint(host, port);
    return record ? record : FirstEndpoint();
}

// ---- connecting and the worker -------------------------------------------------------------------

plat::SocketHandle QfxSocket::CreateSocket() { return plat::CreateTcpSocket(); }

int QfxSocket::ConnectWithTimeout(const char* host, int port, int seconds, bool alreadyConnected) {
    if (alreadyConnected) return 1;
    plat::SocketAddress address;
    if (!QfxResolveAddress(host, port, &address)) return 0;
    // The cap of one day keeps the product inside 32 bits: 86400 s is 86,400,000 ms, while
    // 4,294,968 s would wrap round to 704 ms. Zero or negative seconds give 0.
    const uint32_t ms = seconds <= 0 ? 0u : static_cast<uint32_t>(std::min(seconds, 86400)) * 1000u;
    return plat::ConnectWithTimeout(m_socket.load(), address, ms) == 0 ? 1 : 0;
}

int QfxSocket::Bind(const char* host, int port) {
    plat::SocketAddress address;
    if (!QfxResolveAddress(host, port, &address)) return 0;
    return plat::BindSocket(m_socket.load(), address) ? 1 : 0;
}

plat::WindowId QfxSocket::CreateNotifyWindow() { return plat::CreateMessageWindow(kQfxSocketWindowClass); }

int QfxSocket::WaitWorkerReady(plat::ThreadId workerThread) {
    // The ping can be posted once the worker has its queue (it says so, so no polling delay);
    // it answers from inside its loop.
    plat::Event* made[3] = {&m_queueMade, &m_stop, &m_workerGone};
    // Only index 0 counts as success. The stop and gone events are there so that a Close or a
    // worker that failed early ends the wait without using up the 5 seconds.
    if (plat::WaitAny(made, 3, 5000) != 0) return 0;
    // The worker creates its window and selects the notifications before it enters its loop, so an
    // answered ping proves that both are done.
    if (!plat::PostToThread(workerThread, WM_QFX_WORKER_PING, 0, 0)) return 0;
    plat::Event* events[3] = {&m_ready, &m_stop, &m_workerGone};
    return plat::WaitAny(events, 3, 5000) == 0 ? 1 : 0;
}

void QfxSocket::WorkerLoop() {
    plat::EnsureMessageQueue();
    m_queueMade.Set();
    // When Close has already begun no window is made, and the worker leaves through the failure
    // branch below.
    plat::WindowId window = m_stop.IsSet() ? 0 : CreateNotifyWindow();
    const plat::SocketHandle s = m_socket.load();
    if (window == 0 || !plat::SelectNotify(s, plat::NotifyTarget{window, 0}, WM_QFX_SOCKET,
                                           plat::FD_READ | plat::FD_WRITE | plat::FD_CLOSE)) {
        if (window) plat::DestroyWindow(window);
        // Wakes WaitWorkerReady and Close's posting loop, which would otherwise wait for a thread
        // that has left.
        m_workerGone.Set();
        return;
    }
    m_notifyWindow = window;
    plat::Message m;
    // An error or a close notification does not end this loop; it runs until the quit message that
    // Close posts.
    while (plat::GetNextMessage(&m)) {
        if (m.message == WM_QFX_WORKER_PING) {
            m_ready.Set();
        } else if (m.message == WM_QFX_SOCKET && m.window == window) {
            // A notification that names another socket is dropped, so it cannot be taken for an
            // event of this connection.
            if (static_cast<plat::SocketHandle>(m.wParam) != s) continue;
            const int error = plat::NotifyError(m.lParam);
            if (error != 0) {
                OnError(error);
                continue;
            }
            switch (plat::NotifyEvent(m.lParam)) {
            case plat::FD_READ:
                // OnRead answers 0 after a bad frame, which is reported as a connection error
                // without a socket error code.
                if (!OnRead()) OnError(0);
                break;
            case plat::FD_WRITE:
                OnWrite();
                break;
            case plat::FD_CLOSE:
                OnClose(0);
                break;
            default:
                break;
            }
        } else {
            // Whatever is not the worker's own message goes to the window procedure it was meant
            // for.
            plat::DispatchMessage(m);
        }
    }
    // After a Close from this very thread the handle is gone and its number may be another socket's.
    if (m_socket.load() == s) plat::SelectNotify(s, plat::NotifyTarget{}, 0, 0);
    plat::DestroyWindow(window);
    m_notifyWindow = 0;
    // Set last, after the window is gone, so whoever sees it knows the worker's cleanup is over.
    m_workerGone.Set();
}

// ---- events to the owner -------------------------------------------------------------------------

void QfxSocket::PostEvent(QfxMessageContext* context, QfxRequest* request) {
    // Takes over both records on every path: they go to a receiver or are freed here.
    if (m_ownerWindow && m_ownerThread) {
        // Each receiver frees what it gets, so the thread gets its own copy.
        auto* context2 = new QfxMessageContext(*context);
        // The copy is made and posted before the originals are, because once the window has them
        // it may free them at any moment. If copying fails, the thread gets nothing and the window
        // still gets its event.
        auto* request2 = new QfxRequest;
        if (!QfxCopyRequest(request2, request) ||
            !plat::PostToThread(m_ownerThread, WM_QFX_NETEVENT, reinterpret_cast<plat::WParam>(context2),
                                reinterpret_cast<plat::LParam>(request2)))
            FreeEvent(context2, request2);
        if (!plat::PostToWindow(m_ownerWindow, WM_QFX_NETEVENT, reinterpret_cast<plat::WParam>(context),
                                reinterpret_cast<plat::LParam>(request)))
            FreeEvent(context, request);
        return;
    }
    bool posted = false;
    if (m_ownerWindow)
        posted = plat::PostToWindow(m_ownerWindow, WM_QFX_NETEVENT, reinterpret_cast<plat::WParam>(context),
                                    reinterpret_cast<plat::LParam>(request));
    else if (m_ownerThread)
        posted = plat::PostToThread(m_ownerThread, WM_QFX_NETEVENT, reinterpret_cast<plat::WParam>(context),
                                    reinterpret_cast<plat::LParam>(request));
    // Covers both a failed post and a socket that has no owner.
    if (!posted) FreeEvent(context, request);
}

int QfxSocket::RaiseConnectionEvent(uint32_t id) {
    m_lost.Set();  // a waiting request cannot get its reply any more
    // One lost-connection event per connection, and none for the owner's own Close.
    if (m_closing.load() || m_lostReported.exchange(true)) return 1;
    if (!m_ownerWindow && !m_ownerThread) return 1;
    auto* context = new QfxMessageContext;
    context->socketHandle = static_cast<uint32_t>(m_socket.load());
    context->connectionSerial = GetSerial();
    auto* request = new QfxRequest;
    request->header.words[1] = id;
    PostEvent(context, request);
    return 1;
}

int QfxSocket::OnError(int) { return RaiseConnectionEvent(QFX_NET_ERROR); }

int QfxSocket::OnClose(int) { return RaiseConnectionEvent(QFX_NET_CLOSED); }

int QfxSocket::OnWrite() {
    m_writable.Set();
    return 1;
}

void QfxSocket::AbortConnection() {
    // The error is claimed before the shutdown: otherwise the worker may see the shut stream first
    // and report it as the peer's close.
    RaiseConnectionEvent(QFX_NET_ERROR);
    const plat::SocketHandle s = m_socket.load();
    // The handle itself stays open for Close to release, since the worker still uses it.
    if (s != plat::kInvalidSocket) plat::ShutdownSocket(s, 2);
}

// ---- reading -------------------------------------------------------------------------------------

int QfxSocket::OnRead() {
    // Counts read notifications, not chunks. The first one after Start gets number 1, which marks
    // the peer's first data below.
    const uint32_t readNumber = m_readCount.fetch_add(1) + 1;
    EndpointPtr record = FindOrFirstEndpoint("", 0);
    const int chunk = std::max(GetRecvChunkSize(), 1);
    std::vector<uint8_t>& buffer = m_receiveChunk;
    // The buffer is normally reused as it is; it is refilled only when GetRecvChunkSize starts to
    // answer another size.
    if (buffer.size() != static_cast<size_t>(chunk)) buffer.assign(static_cast<size_t>(chunk), 0);
    bool firstRead = readNumber == 1;
    bool firstConsumed = false;
    // A reader that failed in an earlier notification stays unused: the bytes are still taken off
    // the socket but no longer parsed.
    bool ok = record == nullptr || !record->reader.Failed();
    for (;;) {
        const int n = Recv(buffer.data(), chunk);
        if (n <= 0) break;  // nothing more for now, or the peer closed (FD_CLOSE follows)
        m_bytesReceived.fetch_add(static_cast<uint32_t>(n));
        // Without a record the bytes are counted and thrown away, so the socket is still emptied.
        if (!record) continue;
        // A chunk consumed here never reaches the first-data step or the reader, and firstRead
        // stays as it was.
        if (OnRawData(*record, buffer.data(), n)) continue;
        if (firstRead) {
            firstRead = false;
            // Once the first data is consumed, the remaining chunks of this same notification are
            // swallowed with it and do not reach the reader.
            firstConsumed = OnFirstData(*record) != 0;
        }
        if (firstConsumed || !ok) continue;  // after a bad frame the stream is only drained
        QfxSocketSink sink(*this, *record);
        // Each chunk goes to the reader at once: it keeps at most one frame, whatever the peer sends.
        if (!record->reader.Feed(buffer.data(), static_cast<size_t>(n), sink)) ok = false;
    }
    // A 0 makes the worker raise the error event; repeats are filtered by RaiseConnectionEvent.
    return ok ? 1 : 0;
}

int QfxSocket::OnRawData(QfxEndpoint&, const uint8_t*, int) { return 0; }

int QfxSocket::OnFirstData(QfxEndpoint& record) {
    if (!m_peerSpeaksFirst) return 0;
    // Borrows the reply event, which no request can be waiting on yet while Start is still
    // running.
    record.replyEvent.Set();
    return 1;
}

int QfxSocket::WaitFirstData(uint32_t ms, const char* host, int port) {
    EndpointPtr record = FindEndpoint(host, port);
    if (!record) return 0;
    plat::Event* events[2] = {&record->replyEvent, &m_stop};
    // Both a time-out and a Close count as failure, and Start then closes the connection.
    if (plat::WaitAny(events, 2, ms) != 0) return 0;
    // The event goes back to meaning a stored reply before any request waits on it.
    record->replyEvent.Reset();
    return 1;
}

int QfxSocket::Recv(void* buffer, int length) {
    return plat::ReceiveBytes(m_socket.load(), buffer, static_cast<size_t>(std::max(length, 0)));
}

// ---- writing -------------------------------------------------------------------------------------

int QfxSocket::Send(const void* data, int length) {
    return plat::SendBytes(m_socket.load(), data, static_cast<size_t>(std::max(length, 0)));
}

size_t QfxSocket::SendAll(const uint8_t* data, size_t length) {
    size_t sent = 0;
    while (sent < length) {
        // Send takes an int, so a longer buffer goes out in slices of at most INT_MAX. With 10,000
        // bytes of which the first call takes 6,000, the next call starts at offset 6,000 with
        // 4,000 left.
        const int n = Send(data + sent, static_cast<int>(std::min<size_t>(length - sent, INT_MAX)));
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && plat::SocketLastError() == plat::kSockErrWouldBlock) {
            plat::Event* events[2] = {&m_stop, &m_writable};
            // Only the writable event leads to another try. A stop, or a full second in which the
            // peer makes no room, gives the send up.
            if (plat::WaitAny(events, 2, 1000) == 1) continue;
        }
        break;
    }
    // Part of a frame may already be on its way, so the stream cannot be used further. During
    // Close this posts no event, because m_closing is set before the stop event.
    if (sent < length) AbortConnection();
    return sent;
}

int QfxSocket::SendRaw(const void* data, int length, const char*, int) {
    const plat::SocketHandle s = m_socket.load();
    if (s == plat::kInvalidSocket || s == 0 || !IsConnected()) return 0;
    if (length < 0 || (length > 0 && !data)) return 0;
    QfxByteBuffer buffer;
    uint8_t prefix[4];
    // A 5-byte greeting leaves as 9 bytes, the first four holding 5. A length of 0 sends just the
    // four zero bytes.
    QfxPutU32(prefix, static_cast<uint32_t>(length));
    if (buffer.Append(prefix, 4) != 4) return 0;
    if (length > 0 && buffer.Append(data, static_cast<size_t>(length)) != static_cast<size_t>(length)) return 0;
    return SendAll(buffer.GetData(), buffer.GetSize()) == buffer.GetSize() ? 1 : 0;
}

int QfxSocket::SendPieces(const QfxByteBuffer& pieces, int replyWanted, int crcFlag, const char* host, int port,
                          uint32_t* serialOut) {
    // Capturing by reference works because SendFrames calls the builder before it returns and does
    // not keep it.
    return SendFrames(
        [&](uint32_t serial, std::atomic<uint32_t>& pieceSerial, bool withCrc, QfxByteBuffer& frames) {
            return QfxBuildMessageFrames(pieces.GetData(), pieces.GetSize(), serial, replyWanted != 0, withCrc,
                                         pieceSerial, frames) > 0;
        },
        replyWanted, crcFlag, host, port, serialOut);
}

int QfxSocket::SendRecord(const QfxRequest& request, uint32_t cipherFlags, uint32_t compressFlags, int replyWanted,
                          int crcFlag, const char* host, int port, uint32_t* serialOut) {
    return SendFrames(
        [&](uint32_t serial, std::atomic<uint32_t>& pieceSerial, bool withCrc, QfxByteBuffer& frames) {
            // Key and piece size come from the socket, while the cipher and compression flags are
            // used exactly as passed in.
            return QfxEncodeRequestFrames(request, m_key, m_keyBits, cipherFlags, compressFlags, m_maxPiece, serial,
                                          replyWanted != 0, withCrc, pieceSerial, frames) > 0;
        },
        replyWanted, crcFlag, host, port, serialOut);
}

int QfxSocket::SendFrames(const std::function<bool(uint32_t, std::atomic<uint32_t>&, bool, QfxByteBuffer&)>& build,
                          int replyWanted, int crcFlag, const char* host, int port, uint32_t* serialOut) {
    EndpointPtr record = FindOrFirstEndpoint(host, port);
    // A request that found the record just before Close marked it is refused here, before it uses
    // up a serial.
    if (!record || record->closing.load() > 0) return 0;
    const plat::SocketHandle s = m_socket.load();
    if (s == plat::kInvalidSocket || s == 0 || !IsConnected()) return 0;

    // The first message on a record gets serial 1. The number is spent even when building fails,
    // so serials may have gaps.
    const uint32_t serial = record->messageSerial.fetch_add(1) + 1;
    // The sending thread keeps its frame buffer, so a message faults in no fresh memory.
    thread_local QfxByteBuffer frames;
    // Its destructor runs on every return below, so a failed build or send also leaves the
    // thread's buffer empty and no larger than the limit.
    struct Trim {
        ~Trim() {
            if (frames.GetCapacity() > kKeepFrameBytes)
                frames = QfxByteBuffer();
            else
                frames.Reset();
        }
    } trim;
    frames.Reset();
    // A caller can switch the checksum on for one message but cannot switch off the socket's own
    // setting.
    const bool withCrc = crcFlag == 1 || m_crcFlag != 0;
    // Nothing has been sent and the reply state is untouched, so a failed build leaves the
    // connection usable.
    if (!build(serial, record->pieceSerial, withCrc, frames)) return 0;
    if (replyWanted) {
        // The awaited serial is in place before the first byte leaves, so an immediate reply finds it.
        std::lock_guard<std::mutex> hold(record->replyStateLock);
        record->reader.ResetReplyState(serial);
    }
    {
        // Whatever a late reply left in the slot is not this request's.
        std::lock_guard<std::mutex> hold(record->slotLock);
        // This too must happen before the send: a reply can arrive while SendAll is still running,
        // and clearing afterwards would wipe it out.
        QfxFreeRequestData(&record->replySlot);
        record->replySlotFull = false;
        record->replyEvent.Reset();
    }
    // Stored before the send, so the caller has the serial even when sending fails.
    if (serialOut) *serialOut = serial;
    return SendAll(frames.GetData(), frames.GetSize()) == frames.GetSize() ? 1 : 0;
}
