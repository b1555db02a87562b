// The game thread's records of the local game server, shared by the files of its concerns:
// connections, the tables with their seats, and the constants of the room.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/net.h"
#include "rules/round/kwzp_round.h"
#include "rules/tables/kwzp_table.h"
#include "tools/server/game_server.h"

namespace srv {

constexpr int kChairs = 4;
constexpr uint32_t kRobotIdBase = 80000000;
constexpr int32_t kRobotSilver = 1000000;
constexpr int kStepsPerTick = 6;        // moves of one table before the others get theirs

inline uint64_t NowMs() { return plat::SteadyMs(); }

// This game's table with the per-chair rights word the server sets (bit 4: settles in silver).
class ServerTable : public CKwzpTable {
public:
    // The records the table builds (status record, results) carry its number.
    explicit ServerTable(int32_t number) : CKwzpTable(GameParams(-1, number)) {}
    void SetRights(int chair, int32_t word) { m_rightsWord[chair] = word; }
    // The table's own time-outs of the round in play: the discard wait + 3 s, the claim wait + 2 s.
    uint64_t TurnTimeoutMs() const { return uint64_t(std::max(0, m_discardWaitSeconds + 3)) * 1000; }
    uint64_t ClaimTimeoutMs() const { return uint64_t(std::max(0, m_claimWaitSeconds + 2)) * 1000; }
};

enum SeatKind { SEAT_EMPTY, SEAT_HUMAN, SEAT_ROBOT };

struct Seat {
    SeatKind kind = SEAT_EMPTY;
    uint32_t userId = 0;
    std::string name;
    GameServer::Conn* conn = nullptr;   // null for a robot, or a human whose client left
    bool ready = false;
    TableUser* user = nullptr;           // owned by the table (SeatPlayer hands it over)
    int32_t pengTile = -1;               // the tile of the chair's last accepted REQ_PENG
    int exitRequests = 0;                // exit requests made in the round
};

// The open exit request of a table (one at a time), and who answered it.
struct ExitRequest {
    int chair = -1;   // -1: none
    uint32_t userId = 0;
    bool answered[kChairs] = {};
    bool agreed[kChairs] = {};
    bool AllAgreed() const {
        for (int k = 0; k < kChairs; ++k)
            if (!answered[k] || !agreed[k]) return false;
        return chair >= 0;
    }
};

struct GameServer::Conn {
    uint32_t id = 0;
    plat::SocketHandle sock = plat::kInvalidSocket;
    std::thread reader;
    std::mutex startLock;   // held while reader is being stored
    std::mutex sendLock;
    std::atomic<uint32_t> pieceSerial{0};
    std::atomic<uint32_t> messageSerial{0};
    std::atomic<bool> dead{false};
    // Game thread only.
    uint32_t userId = 0;
    int table = -1, chair = -1;
    bool lookOn = false;
    bool entered = false;
};

struct GameServer::Event {
    enum Kind { REQUEST, CLOSED, TASK } kind = REQUEST;
    std::function<void()> task;   // TASK: run on the game thread
    std::shared_ptr<Conn> conn;
    uint32_t id = 0, serial = 0, replyWanted = 0;
    Bytes data;
};

struct GameServer::Table {
    int number = 0;
    Seat seats[kChairs];
    std::vector<Conn*> lookers;
    std::unique_ptr<ServerTable> table;
    std::unique_ptr<KwzpRoundDriver> round;
    bool playing = false;
    bool robotTable = false;
    int rounds = 0;
    uint64_t fillAt = 0;      // when robots take the empty chairs (0: not planned)
    uint64_t deadline = 0;    // when the waited-for players are played for (0: none)
    uint64_t robotAt = 0;     // when the next robot move is due (robotMoveMs > 0)
    bool startPending = false;
    ExitRequest exitRequest;
};


// A silver amount of the accounts as the 32-bit word of the tables and records.
inline int32_t SilverWord(int64_t silver) { return int32_t(std::min<int64_t>(silver, INT32_MAX)); }

}  // namespace srv
