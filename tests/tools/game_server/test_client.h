// A small client of the local game server for the tests, on the network library's QfxSocket. It
// writes its requests from the byte layouts on its own (not with the server's record code), so
// that a layout fault of the server shows. Notifications of every client reach the test thread;
// Pump routes them to their client by connection serial.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/qfx_socket.h"
#include "support/wire_words.h"

namespace gstest {

using wire::Bytes;
using wire::Get;
using wire::GetInt;
using wire::Put;

struct Notification {
    uint32_t id = 0;
    Bytes data;
};

class TestClient {
public:
    explicit TestClient(const std::array<uint8_t, 16>& key, bool cipher = true);
    ~TestClient();

    // Connects to 127.0.0.1:port and sends the greeting (the real one unless given).
    bool Connect(uint16_t port, const std::string* greeting = nullptr);
    void Close();
    bool Connected();

    // A request with a reply: false when none came in time.
    bool Request(uint32_t id, const Bytes& data, uint32_t* code, Bytes* reply = nullptr, uint32_t timeoutMs = 5000);
    // A request without a reply.
    bool Send(uint32_t id, const Bytes& data);
    // Raw bytes on the connection (garbage frames).
    bool SendRaw(const Bytes& bytes);

    // The 108-byte enter record (and the 136-byte brief when name is given).
    static Bytes EnterRecord(uint32_t userId, int table, int chair, bool lookOn, const std::string& name = "");
    // A 32-byte identity payload.
    Bytes Identity(uint32_t size = 32) const;

    std::vector<Notification>& Inbox() { return m_inbox; }
    // The first notification of id in the inbox, or null.
    const Notification* Find(uint32_t id) const;
    size_t Count(uint32_t id) const;

    uint32_t userId = 0;
    int table = -1, chair = -1;
    bool closedByPeer = false;

private:
    friend void Pump(const std::vector<TestClient*>& clients, uint32_t ms);
    std::array<uint8_t, 16> m_key;
    std::unique_ptr<QfxSocket> m_socket;
    std::vector<Notification> m_inbox;
};

// Takes the network events of the test thread for up to ms and hands each to its client.
void Pump(const std::vector<TestClient*>& clients, uint32_t ms);

// Plays a client's chair from its notifications, as the board's auto-play would: the opening
// ting is declined, then the dealer throws a tile of its dealt hand (read from the round
// information), every drawn tile is thrown, a hu is declared when offered, any other claim is
// passed (a peng is taken when takePeng, and asked again when the server says it is decided).
class AutoPlayer {
public:
    explicit AutoPlayer(TestClient& client) : m_client(client) {}
    // Handles the notifications that arrived since the last call.
    void Step();
    int throwsTaken = 0, throwsRefused = 0, claimsAnswered = 0, failedRequests = 0;
    // When set, a peng offered is taken (229010) and confirmed (229025) as the board does; each
    // confirmation's tile and answer are kept.
    bool takePeng = false;
    struct PengConfirmation {
        uint32_t tile = 0, code = 0;
    };
    std::vector<PengConfirmation> pengConfirmations;
    uint32_t maxReplyMs = 0;

private:
    void Throw(uint32_t tile);
    bool Timed(uint32_t id, const Bytes& data, uint32_t* code);
    TestClient& m_client;
    size_t m_seen = 0;
    int32_t m_dealerTile = -1;  // the dealer's first throw, made when the ting decision is over
    Bytes m_waitingPeng;        // a peng confirmation answered "pending"
};

}  // namespace gstest
