// A game-server stand-in for the socket tests, on 127.0.0.1 only, with its own thread.
// It builds and reads frames with its own code (own CRC-32, OpenSSL's AES), not with the library's,
// so a fault shared by the library's encoder and decoder cannot hide.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/net.h"
#include "platform/sync.h"

namespace peer {

using Bytes = std::vector<uint8_t>;

// One request as the peer decoded it.
struct Request {
    uint32_t messageSerial = 0;  // w6
    uint32_t replyWanted = 0;    // w10
    uint32_t header[6] = {};
    Bytes data;
    uint32_t Id() const { return header[1]; }
};

// CRC-32 (IEEE, reflected), bit by bit.
uint32_t Crc32(const uint8_t* p, size_t n);

class LoopbackPeer {
public:
    // key: 16 bytes to encipher with AES-128, or empty for no cipher stage.
    explicit LoopbackPeer(Bytes key, bool expectGreeting = true);
    ~LoopbackPeer();

    bool Start();
    void Stop();
    uint16_t Port() const { return m_port; }

    // Bytes the peer sends as soon as it accepts a connection (a peer that speaks first).
    void SetFirstWords(Bytes bytes) { m_firstWords = std::move(bytes); }

    // Called on the peer's thread for every whole request.
    using Handler = std::function<void(LoopbackPeer&, const Request&)>;
    void SetHandler(Handler handler);

    // Encoding of a record as the client expects it: [24 header][u32 length][data] through the
    // compression stage (off) and the cipher stage.
    Bytes EncodeRecord(uint32_t id, const Bytes& data) const;
    // The frames of an encoded message cut into pieces of at most maxPiece bytes.
    std::vector<Bytes> BuildFrames(uint32_t type, uint32_t messageSerial, const Bytes& encoded, size_t maxPiece = 4000,
                                   bool withCrc = true);

    // Sending on the current connection (any thread). False when there is none or the send failed.
    bool SendBytes(const Bytes& bytes);
    bool SendFrames(const std::vector<Bytes>& frames);
    bool SendReply(uint32_t messageSerial, uint32_t resultCode, const Bytes& data);
    bool SendNotification(uint32_t id, const Bytes& data);
    // Closes the current connection (the client sees FD_CLOSE).
    void CloseConnection();

    // What arrived, for checks.
    std::vector<Bytes> Greetings();
    std::vector<Request> Requests();
    bool WaitForRequests(size_t count, uint32_t ms);
    bool WaitForConnections(int count, uint32_t ms);
    int Connections() const { return m_connections.load(); }
    // A connection ended (the client closed it).
    bool WaitForDisconnects(int count, uint32_t ms);

private:
    void Run();
    void Serve(plat::SocketHandle c);
    bool ReadExact(plat::SocketHandle c, uint8_t* out, size_t n);
    bool DecodeMessage(const Bytes& joined, Request* out) const;

    Bytes m_key;
    bool m_expectGreeting;
    Bytes m_firstWords;
    plat::SocketHandle m_listener = plat::kInvalidSocket;
    uint16_t m_port = 0;
    plat::Thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::atomic<int> m_disconnects{0};
    uint32_t m_pieceSerial = 0;
    uint32_t m_notifySerial = 1000;

    std::mutex m_lock;  // guards everything below
    plat::SocketHandle m_conn = plat::kInvalidSocket;
    Handler m_handler;
    std::vector<Bytes> m_greetings;
    std::vector<Request> m_requests;
    std::mutex m_sendLock;
};

}  // namespace peer
