// The game thread's records of the local game server, shared by the files of its concerns:
// connections, the tables with their seats, and the constants of the room.
#pragma once
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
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
#include "tools/server/robot_player.h"
#include "tools/server/server_deal.h"
#include "tools/server/server_score_history.h"

namespace srv {

constexpr int kChairs = 4;
constexpr uint32_t kRobotIdBase = 80000000;
constexpr int32_t kRobotSilver = 1000000;
constexpr int kStepsPerTick = 6;  // moves of one table before the others get theirs

inline uint64_t NowMs() { return plat::SteadyMs(); }

// A tile id of the 136-tile wall.
inline bool ValidTile(int32_t tile) { return tile >= 0 && tile < 136; }

// The chair has declared ting (either mark) or carries the chair mark.
inline bool Declared(const CKwzpTable& t, int chair) {
    return t.m_firstReadyMark[chair] || t.m_secondReadyMark[chair] || t.m_chairMark[chair];
}

enum SeatKind { SEAT_EMPTY, SEAT_HUMAN, SEAT_ROBOT };

struct Seat {
    SeatKind kind = SEAT_EMPTY;
    uint32_t userId = 0;
    std::string name;
    GameServer::Conn* conn = nullptr;  // null for a robot, or a human whose client left
    bool ready = false;
    // A computer player kept not ready for the player its chair is held for (until the hold ends).
    bool heldBack = false;
    TableUser* user = nullptr;  // owned by the table (SeatPlayer hands it over)
    // The meld (a MELDS_* list) that the chair's own client lays when its request is granted:
    // claimed with 229010/15/20 or asked for with 229047/49; -1 none. Meld and replacement
    // notifications skip the chair's client for it.
    int ownMeld = -1;
    int32_t ownMeldTile = -1;
    bool waiting = false;          // its second request was answered "pending"
    int32_t gangPayments[4] = {};  // what the chair's last gang moved, per chair
    int32_t declareTile = -1;      // the tile of its 229811, -1 none
    int32_t tingChoice = -1;       // the opening ting decision, -1 undecided
    int exitRequests = 0;          // exit requests made in the round
    bool autoPlay = false;         // played for by the server after its auto-play wait (flag 0x10)
    // A plain draw its client has not asked for yet (229000): the answer tells the client whether
    // it may declare hu on it. -1 none.
    int32_t heldDraw = -1;
    uint64_t heldDrawAt = 0;  // when it was held
    // Held draws the turn's time-out played before the client asked: an ask that comes after one
    // is that turn's, late (a lagging client), not the chair's next turn's, and is refused.
    int lateAsks = 0;
    uint64_t readyAt = 0;  // when a chair on auto-play is made ready for the next round (0: not planned)
};

// The open exit request of a table (one at a time), and who answered it.
struct ExitRequest {
    int chair = -1;  // -1: none
    uint32_t userId = 0;
    bool answered[kChairs] = {};
    bool agreed[kChairs] = {};
    bool AllAgreed() const {
        for (int k = 0; k < kChairs; ++k)
            if (!answered[k] || !agreed[k]) return false;
        return chair >= 0;
    }
};

// What one connection may have waiting: frames not yet taken by its socket (a client that stops
// reading is closed beyond it), and requests not yet handled (its reader stops reading beyond it).
constexpr size_t kMaxQueuedSendBytes = 1u << 20;
constexpr int kMaxPendingRequests = 32;
// The game messages a client may have relayed: a burst, then a steady rate (messages and bytes).
constexpr double kRelayBurstMessages = 20, kRelayMessagesPerSecond = 5;
constexpr double kRelayBurstBytes = 16384, kRelayBytesPerSecond = 4096;

struct GameServer::Conn {
    uint32_t id = 0;
    plat::SocketHandle sock = plat::kInvalidSocket;
    std::thread reader, writer;
    std::mutex startLock;  // held while reader and writer are being stored
    // The frames waiting for the socket, sent in order by the writer thread: the game thread
    // never waits for a client.
    std::mutex sendLock;  // guards the two below
    std::deque<Bytes> outbox;
    size_t outboxBytes = 0;  // with the frames the writer is sending
    std::condition_variable sendCv;
    std::atomic<int> pendingRequests{0};  // posted by the reader, not yet handled
    std::atomic<uint32_t> pieceSerial{0};
    std::atomic<uint32_t> messageSerial{0};
    std::atomic<bool> dead{false};
    // Game thread only.
    uint32_t userId = 0;
    int table = -1, chair = -1;
    bool lookOn = false;
    int watched = -1;  // an onlooker's chair of the enter record, -1 none
    bool entered = false;
    // What the client may still have relayed now (refilled with time).
    double relayMessages = kRelayBurstMessages, relayBytes = kRelayBurstBytes;
    uint64_t relayAt = 0;
};

struct GameServer::Event {
    enum Kind { REQUEST, CLOSED, TASK } kind = REQUEST;
    std::function<void()> task;  // TASK: run on the game thread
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
    bool settling = false;  // the round ended; its settlement is being committed (still playing)
    bool robotTable = false;
    bool match = false;  // a match table: its rounds are played for match points, not the accounts' silver
    // A match table starts a round only when its match seated it: nothing else (a start pressed, a
    // player on auto-play made ready) starts one while a round's result is read.
    bool matchRoundDue = false;
    int rounds = 0;
    int figureChanges = 0;  // members' accounts changed: a round committed, a lottery prize, a safe-box move, a subsidy
    uint64_t fillAt = 0;    // when robots take the empty chairs (0: not planned)
    uint64_t deadline = 0;  // when the waited-for players are played for (0: none)
    uint64_t robotAt = 0;   // when the next robot move is due (robotMoveMs > 0)
    bool startPending = false;
    bool tingPhase = false;  // the opening ting decision: no move until every chair has made it
    uint64_t tingDeadline = 0;
    uint32_t throwKind = 0;            // the kind of the discard being made (NTF_CARDS_THROWN)
    std::vector<int32_t> throwCounts;  // a koudajiang discard's shown tiles
    ExitRequest exitRequest;
    std::vector<uint32_t> lookOnAllowed[kChairs];  // onlookers each chair's player let see the hand
    struct LookOnAsk {
        uint32_t lookerId = 0;
        uint64_t at = 0;  // when the ask was relayed
    };
    std::vector<LookOnAsk> lookOnAsks[kChairs];  // asks each chair's player has not answered yet
    ScoreHistory history;                        // the rounds' values for the table record
    // The player a chair's computer player holds the chair for: the one who left it (0: none).
    // Only that player may take it. asked: the player asked for it while a round was in play; the
    // computer player then waits for it after the round (not ready) until `until`.
    struct ChairHold {
        uint32_t userId = 0;
        bool asked = false;
        uint64_t until = 0;
    };
    ChairHold holds[kChairs];
    // What the computer players keep of this table, whichever thread plays for them.
    std::unique_ptr<KwzpRobotPlayer::TableMemory> robotMemory = std::make_unique<KwzpRobotPlayer::TableMemory>();
    // A computer player's move worked out for the table's next step, before the step (chair -1:
    // none). Only the step it was worked out for takes it.
    struct RobotMove {
        int chair = -1;
        bool turn = false;  // an own turn's choice, else a claim's answer
        TurnChoice choice;
        ClaimAnswer answer;
    } robotMove;
};

// A silver amount of the accounts as the 32-bit word of the tables and records.
inline int32_t SilverWord(int64_t silver) { return int32_t(std::min<int64_t>(silver, INT32_MAX)); }

// A player record's figures as the account holds them.
inline void TakeAccountFigures(BriefFields* f, const Account& a) {
    f->silver = SilverWord(a.silver);
    f->score = a.score;
    f->won = a.won;
    f->lost = a.lost;
    f->drawn = a.drawn;
    f->played = a.played;
}

}  // namespace srv
