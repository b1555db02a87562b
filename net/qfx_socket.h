// QfxSocket: one TCP connection to one server, over which whole QfxRequest records travel as framed,
// encoded pieces. A worker thread with a hidden window receives the socket's notifications, reassembles
// server data, posts server messages and connection events to the owner as WM_QFX_NETEVENT, and hands
// replies to the synchronous SendRequest.
//
// Threads: Connect, AttachConnected, SendRequest and Close come from the owner's thread (SendRequest
// may come from any one thread at a time); the worker runs OnRead/OnWrite/OnError/OnClose and the
// deliveries. Close must be called before destruction (the destructor calls it as a last resort).
// Ownership: the key is not owned and must outlive the socket; posted records belong to the receiver.
// Results: 1 for success and 0 for failure, as everywhere in the network library.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/qfx_byte_buffer.h"
#include "net/qfx_frame_reader.h"
#include "net/qfx_request.h"
#include "platform/msgloop.h"
#include "platform/net.h"
#include "platform/sync.h"

// Messages of the worker's own queue.
constexpr uint32_t WM_QFX_SOCKET = 0x2B11;       // socket notification (wParam socket, lParam kind|error<<16)
constexpr uint32_t WM_QFX_WORKER_PING = 0x2B12;  // readiness probe from Start

// Window class of the worker's hidden window; registered once by the application.
constexpr const char* kQfxSocketWindowClass = "Qfx Socket Window";
bool QfxRegisterSocketWindowClass();
void QfxUnregisterSocketWindowClass();

// IPv4 address of host and port: "" gives address 0, a dotted address is taken as it is, otherwise the
// name is looked up. 0 with the invalid-argument error (10022) as the last error when it cannot be.
int QfxResolveAddress(const char* host, int port, plat::SocketAddress* out);

// A new process-wide connection serial; never 0.
uint32_t QfxNextConnectionSerial();

// State shared by the sender and the worker for one peer. Held by shared pointers, so a record lives
// as long as anyone uses it, whatever the timing of Close.
struct QfxEndpoint {
    explicit QfxEndpoint(int maxPiece) : reader(maxPiece) {}
    ~QfxEndpoint() { QfxFreeRequestData(&replySlot); }

    std::atomic<int> closing{0};   // above 0 once Close has begun
    plat::Event replyEvent{true};  // a reply is in the slot (or, peer-speaks-first, data came)
    std::mutex slotLock;           // guards the four below
    QfxRequest replySlot;          // owns its data
    uint32_t replySlotSerial = 0;  // message serial the stored reply answers
    bool replySlotFull = false;
    QfxFrameReader reader;                   // receive buffer, message and reply reassembly
    std::mutex replyStateLock;               // orders the sender's and the worker's changes of the awaited serial
    std::atomic<uint32_t> messageSerial{0};  // numbers for outgoing messages and pieces
    std::atomic<uint32_t> pieceSerial{0};
    std::atomic<bool> requestActive{false};  // a SendRequest is in progress on this record
};

class QfxSocket {
public:
    // keyBits: 128 for the game connection; maxPiece: largest piece payload, at most 4000 bytes.
    QfxSocket(const uint8_t* key, int keyBits, uint32_t cipherFlags, uint32_t compressFlags, int crcFlag, int maxPiece);
    virtual ~QfxSocket();
    QfxSocket(const QfxSocket&) = delete;
    QfxSocket& operator=(const QfxSocket&) = delete;

    // Creates a TCP socket and starts it (connect time-out in seconds, first-data wait in ms).
    // peerSpeaksFirst 0: sends the greeting as [u32 length][bytes] and does not wait for an answer;
    // 1: sends nothing and waits for the peer's first data. Events go to the owner window, else thread.
    virtual int Connect(const char* host, int port, int connectTimeoutSec, plat::WindowId ownerWindow,
                        plat::ThreadId ownerThread, int peerSpeaksFirst, const void* greeting, int greetingLength,
                        uint32_t firstDataWaitMs, int unused = 0);
    // Takes over a socket that is already connected (a proxy tunnel); the socket is ours from then on,
    // also when starting fails.
    virtual int AttachConnected(plat::SocketHandle socket, plat::WindowId ownerWindow, plat::ThreadId ownerThread,
                                int peerSpeaksFirst, const void* greeting, int greetingLength, uint32_t firstDataWaitMs,
                                const char* host, int port, int connectTimeoutSec);
    // Ends the connection: no request starts any more, a waiting one ends at once, the worker is joined.
    // Safe on a socket that never started or is closed already.
    virtual void Close();

    // Sends one request and, when context->replyWanted is 1, waits up to timeoutMs for its reply, which
    // is copied into *reply (the caller frees its data). 0 at once (timedOut untouched) when another
    // request is in progress; 0 with *timedOut 0 when the socket is closing or the send fails; 0 with
    // *timedOut 1 when no reply came in time or the connection ended meanwhile. Flags 0 take the
    // socket's defaults. Defined with the reply handling in qfx_sync_request.cpp.
    virtual int SendRequest(QfxMessageContext* context, const QfxRequest* request, QfxRequest* reply, int* timedOut,
                            uint32_t timeoutMs, uint32_t cipherFlags, uint32_t compressFlags, int crcFlag,
                            const char* host, int port);

    // One record of id with data on this connection, with the socket's defaults, as SendRequest
    // sends it and answers; a null reply asks for none. Answers 0 too when data cannot be copied.
    int SendRecord(uint32_t id, const void* data, size_t size, QfxRequest* reply, int* timedOut, uint32_t timeoutMs);

    plat::SocketHandle GetHandle() const { return m_socket.load(); }
    uint32_t GetSerial() const { return m_serial.load(); }
    void SetSerial(uint32_t serial) { m_serial.store(serial); }
    // True only while the socket is really connected.
    virtual bool IsConnected();
    // The codec defaults of every send and of decoding. Call it before Connect/AttachConnected: the
    // worker reads these settings without a lock. Answers 1.
    int SetCipher(const uint8_t* key, int keyBits, uint32_t cipherFlags, uint32_t compressFlags);

    virtual int Start(plat::SocketHandle socket, plat::WindowId ownerWindow, plat::ThreadId ownerThread,
                      int peerSpeaksFirst, const void* greeting, int greetingLength, uint32_t firstDataWaitMs,
                      const char* host, int port, int connectTimeoutSec, bool alreadyConnected);

    // Totals of the current connection (worker-written).
    uint32_t BytesReceived() const { return m_bytesReceived.load(); }
    uint32_t ReadCount() const { return m_readCount.load(); }

protected:
    using EndpointPtr = std::shared_ptr<QfxEndpoint>;

    virtual void MarkEndpointsClosing();
    virtual void FreeEndpoints();
    virtual int CreateEndpoint(const char* host, int port);
    virtual EndpointPtr FindEndpoint(const char* host, int port);
    virtual EndpointPtr FirstEndpoint();
    // FindEndpoint, else FirstEndpoint.
    EndpointPtr FindOrFirstEndpoint(const char* host, int port);

    virtual plat::SocketHandle CreateSocket();
    virtual int ConnectWithTimeout(const char* host, int port, int seconds, bool alreadyConnected);
    virtual int Bind(const char* host, int port);
    virtual plat::WindowId CreateNotifyWindow();
    virtual int WaitWorkerReady(plat::ThreadId workerThread);
    virtual void WorkerLoop();

    virtual int DeliverMessage(const uint8_t* data, size_t length, QfxEndpoint& record);
    // The same for a message still in its frames (QfxFrameSink::OnMessageFrames).
    virtual int DeliverMessageFrames(const uint8_t* context, const uint8_t* frames, size_t length, QfxEndpoint& record);
    virtual int DeliverReply(const uint8_t* data, size_t length, QfxEndpoint& record);

    virtual int OnError(int error);
    virtual int OnClose(int error);
    virtual int OnRead();
    virtual int OnWrite();

    // Frames the pieces ([u32 n][n bytes]...) as one message and sends them whole; with replyWanted the
    // message's serial becomes the awaited reply serial before the first byte leaves (*serialOut).
    virtual int SendPieces(const QfxByteBuffer& pieces, int replyWanted, int crcFlag, const char* host, int port,
                           uint32_t* serialOut);
    // The same for a request encoded with the given codec settings straight into its frames.
    virtual int SendRecord(const QfxRequest& request, uint32_t cipherFlags, uint32_t compressFlags, int replyWanted,
                           int crcFlag, const char* host, int port, uint32_t* serialOut);
    virtual int SendRaw(const void* data, int length, const char* host, int port);
    virtual int Recv(void* buffer, int length);
    virtual int Send(const void* data, int length);
    // Sends the whole buffer; answers the bytes sent (the caller compares with the length). A buffer that
    // cannot be sent whole shuts the connection and raises QFX_NET_ERROR: the stream never carries
    // half a frame.
    virtual size_t SendAll(const uint8_t* data, size_t length);
    // Large enough that most frames arrive whole in one chunk and are read where they lie.
    virtual int GetRecvChunkSize() const { return 64 * 1024; }
    // Offered every received chunk first; answering non-zero consumes it.
    virtual int OnRawData(QfxEndpoint& record, const uint8_t* data, int count);
    virtual int WaitFirstData(uint32_t ms, const char* host, int port);
    virtual int OnFirstData(QfxEndpoint& record);

    // Posts WM_QFX_NETEVENT; frees what cannot be posted. With both an owner window and an owner thread
    // each gets its own copy.
    void PostEvent(QfxMessageContext* context, QfxRequest* request);
    // Raises QFX_NET_CLOSED or QFX_NET_ERROR once per connection and wakes a waiting request.
    int RaiseConnectionEvent(uint32_t id);
    // A send failed half-way: shut the connection and report it.
    void AbortConnection();

    static std::string EndpointKey(const char* host, int port);

    // Frames one message with build(serial, pieceSerial, withCrc, frames) and sends it whole.
    int SendFrames(const std::function<bool(uint32_t, std::atomic<uint32_t>&, bool, QfxByteBuffer&)>& build,
                   int replyWanted, int crcFlag, const char* host, int port, uint32_t* serialOut);

    // Codec settings (the key is not owned).
    const uint8_t* m_key;
    int m_keyBits;
    uint32_t m_cipherFlags;
    uint32_t m_compressFlags;
    int m_crcFlag;
    int m_maxPiece;

    std::atomic<plat::SocketHandle> m_socket{plat::kInvalidSocket};
    std::atomic<uint32_t> m_serial{0};
    int m_peerSpeaksFirst = 0;
    plat::WindowId m_ownerWindow = 0;
    plat::ThreadId m_ownerThread = 0;

    plat::Thread m_worker;
    plat::Event m_stop{true};        // set by Close: ends every wait of the socket
    plat::Event m_writable{false};   // FD_WRITE came
    plat::Event m_ready{true};       // the worker answered the ping
    plat::Event m_queueMade{true};   // the worker has its message queue
    plat::Event m_lost{true};        // the connection ended (closed, failed or aborted)
    plat::Event m_workerGone{true};  // the worker thread has left its loop
    std::atomic<plat::WindowId> m_notifyWindow{0};
    std::atomic<bool> m_lostReported{false};
    std::atomic<bool> m_closing{false};
    std::atomic<uint32_t> m_bytesReceived{0};
    std::atomic<uint32_t> m_readCount{0};
    std::vector<uint8_t> m_receiveChunk;  // the worker's, kept between reads

    plat::CriticalSection m_mapLock;                 // guards m_endpoints
    std::map<std::string, EndpointPtr> m_endpoints;  // keyed "%s:%d"
    std::atomic<int> m_busy{0};                      // SendRequest calls in progress
    plat::CriticalSection m_startLock;               // one Start or Close at a time (Start closes on failure)

    friend class QfxSocketSink;
};
