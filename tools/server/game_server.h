// GameServer: the local game server. It listens on 127.0.0.1 only, takes the client's greeting,
// speaks its framing and cipher (the key of the shared owner-only settings file), and runs one
// room of four-chair tables: entering by table and chair (or at random), looking on, starting
// when all four are ready, rounds through the table classes with claim windows and time-outs,
// settlement in silver stored in the account database, the result record, the table snapshot
// for a client that comes back, chat relayed as data. Empty chairs are filled with computer
// players after a wait; a chair whose client left mid-round is played for.
//
// Threads: one accept thread, one reader and one writer thread per connection (frames in,
// requests queued; queued frames out), one game thread that owns every table and answers
// every request without waiting for any client's socket, and the round committer's thread that
// writes the settled rounds (the game thread does not wait for the disk). Start and Stop from one
// owner thread; Stop ends and joins them all. Counters are readable from any thread.
//
// Files by concern: game_server.cpp (life cycle, the game loop, the request routes),
// server_connections (threads and frames), server_seating, server_rounds, server_table_actions,
// server_messages (chat and call), server_exit (leaving and exit requests), server_safe_box (safe box and subsidies),
// server_hall_watch (a hall following its table); server_tables.h
// holds the records they share, server_records the byte layouts.
#pragma once
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "rules/tiles/tile_ids.h"
#include "tools/server/account_store.h"
#include "tools/server/round_committer.h"
#include "tools/server/server_key.h"
#include "tools/server/server_records.h"
#include "tools/server/server_subsidy_store.h"

class KwzpRobotPlayer;

namespace srv {

struct DealPlan;
class RobotWorkers;

struct ServerOptions {
    uint16_t port = kDefaultPort;  // 0: any free port (see GameServer::Port)
    std::string home;              // folder of connection.ini and the database; "" = HomeFolder()
    int tables = 16;
    int fillWaitMs = 3000;         // wait before computer players take the empty chairs; <0 never
    int turnMs = -1;               // own turn of a connected player before it is played for;
                                   // <0: the table's discard wait + 3 s (15 s + 3 s by default)
    int claimMs = -1;              // a connected player's claim window before it passes;
                                   // <0: the table's claim wait + 2 s (10 s + 2 s by default)
    int robotMoveMs = 0;           // pause before a computer player moves
    int robotThreads = -1;         // threads beside the game thread that work out computer players'
                                   // moves; <0: one less than the processors (at most 7)
    int64_t startSilver = 20000;   // a new account's silver in the game
    int64_t startSafeBox = 50000;  // and in its safe box
    int silverMultiplier = 1;
    int minSilver = 100;                      // below it a player cannot start
    int robotTables = 0;                      // tables that computer players fill and play by themselves
    int roundsPerTable = 0;                   // robot tables stop after this many rounds (0: never)
    uint64_t seed = 0;                        // 0: seeded from the clock
    uint32_t roomOptions = 0x4;               // the room options word (0x4 a silver room, ROOM_FORCE_QUIT)
    int autoPlayMs = -1;                      // a chair on auto-play is played for after this wait; <0: its
                                              // turn and claim time-outs as for any connected player
    int tingMs = -1;                          // the opening ting decision's time-out; <0: turnMs when that
                                              // is set, else the table's declaration time + 8 s (dice, deal)
    std::string dealFile;                     // the seeded deal of the tables' next rounds (server_deal.h)
    bool logTimeouts = false;                 // stderr lines: round starts, players played for at time-outs
    int heldDrawMs = 3000;                    // a held draw not asked for is told its client after this
                                              // wait (a client that lost track of it); <0 never
    int readyWaitMs = 6000;                   // a played-for chair is made ready this long after the
                                              // result, so that its player can read the result
    int holdChairMs = 30000;                  // a computer player holding a left chair waits this long
                                              // after the round for its player who asked for it
    uint32_t ruleFlags = RULE_FLAGS_DEFAULT;  // the tables' rule word (in-process owners only)
    // The lottery (server_lottery.cpp): draws a player may make (0: closed), the credit each
    // player has and a draw's cost, and the prize table: "kind:value:weight" entries separated
    // by ';' (kind 1 silver, 2 a prize that asks for the player's phone number).
    int lotteryDraws = 3;
    int lotteryCredit = 500;
    int lotteryCost = 100;
    std::string lotteryPrizes = "1:200:5;1:1000:3;2:50:2";
    // The match room (server_match.cpp; matchId 0: none): the sign-up fee in silver, the
    // countdown to the start, the players it starts with (computer players fill up to it; a
    // multiple of 4), the rounds of each stage, the silver awards by rank (",": 1st, 2nd, ...),
    // the pause before each stage and the fewest players who must sign up (else it is called off).
    int matchId = 0;
    int matchFee = 100;
    int matchCountdownS = 60;
    int matchPlayers = 8;
    int matchRounds = 1;
    std::string matchAwards = "3000,2000,1000";
    int matchPauseMs = 3000;
    int matchMinPlayers = 1;
    int changeTableGapMs = 3000;  // the least time between two table changes of a player
    int lookOnAskMs = 20000;      // how long an onlooker's ask to see a hand may be granted
};

// Counters for tests and the benchmark.
struct ServerStats {
    uint64_t roundsPlayed = 0;
    uint64_t requests = 0;
    uint64_t refused = 0;            // requests answered with a refusal
    uint64_t brokenConnections = 0;  // closed for a bad greeting or frame
    uint64_t closedConnections = 0;  // every connection the game thread has let go, for any reason
    uint64_t notifications = 0;
    uint64_t timeouts = 0;         // waits for a connected player that ran out
    uint64_t sendOverflows = 0;    // connections closed because too much waited for their socket
    uint64_t peakQueuedBytes = 0;  // the most that waited for one connection's socket
    uint64_t relayRefused = 0;     // game messages, chat lines and calls beyond their sender's relay rate
    // A hash of every round's table, its round there and result record, whatever order the
    // tables' rounds end in: two runs of the same seed and the same moves end with the same value.
    uint64_t resultsPrint = 0;
};

// What the server knows of one settled round (for tests).
struct SettledRound {
    int32_t table = -1;
    int32_t round = 0;
    uint32_t userIds[4] = {};
    int32_t silverDelta[4] = {};
    int64_t silverAfter[4] = {};
    std::vector<uint8_t> result;  // the result record sent
};

class GameServer {
public:
    explicit GameServer(ServerOptions options);
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Reads (or creates) the key, opens the database, binds and starts the threads.
    bool Start();
    void Stop();
    uint16_t Port() const { return m_port; }
    const std::string& Error() const { return m_error; }

    ServerStats Stats();
    // The CPU time the game thread has used so far (every table's play; not the network
    // threads), 0 when it is not running.
    double GameThreadCpuSeconds();
    std::vector<SettledRound> SettledRounds();
    // Rounds settled at one table.
    int RoundsAt(int table);
    // Blocks until the robot tables have played roundsPerTable rounds each, or ms passed.
    bool WaitRobotTablesDone(uint32_t ms);
    // What each table that is not idle waits for, one line each (asked of the game thread,
    // waiting at most ms for it): for a report of tables that stopped.
    std::vector<std::string> TableWaits(uint32_t ms = 2000);
    AccountStore& Accounts() { return m_store; }

    struct Conn;
    struct Table;
    struct Event;
    // A player or onlooker of a table as a hall's watch tells it (server_hall_watch.cpp).
    struct HallMember {
        uint32_t userId = 0;
        int chair = -1;
        bool lookOn = false;
        Bytes brief;
    };

private:
    void AcceptLoop();
    void ReadLoop(std::shared_ptr<Conn> conn);
    void WriteLoop(std::shared_ptr<Conn> conn);
    // Queues frames for the connection's writer; a queue beyond its limit closes the connection.
    void Enqueue(Conn& c, const uint8_t* data, size_t n);
    static void ShutConnection(Conn& c);
    void GameLoop();
    void Post(Event&& e);

    // Game thread. HandleRequest routes each request by its id to one of the handlers below
    // (game_server.cpp); the handlers of each concern are in their own file.
    void HandleRequest(Event& e);
    void CheckVersion(Event& e);
    void IgnoreReport(Event& e);
    void LeaveRequest(Event& e);
    void QueryGameRunning(Event& e);
    void AskExit(Event& e);
    void AnswerExit(Event& e);
    bool MayLeaveRunningRound(Table& t, Conn& c);
    void QuerySnapshot(Event& e);
    void Call(Event& e);
    void HandleClosed(const std::shared_ptr<Conn>& conn);
    void Reply(Conn& c, const Event& e, uint32_t code, const Bytes& data = {});
    void Notify(Conn& c, uint32_t id, const Bytes& data);
    void NotifyTable(Table& t, uint32_t id, const Bytes& data, int exceptChair = -1);
    void EnterGame(Event& e);
    void Leave(Conn& c);
    void StartRequest(Event& e);
    void ChangeTable(Event& e);
    void Chat(Event& e);
    // Takes one message of bytes from what the client may have relayed; false when it may not.
    bool TakeRelayBudget(Conn& c, size_t bytes);
    void TableAction(Event& e);
    // Parts of TableAction (server_table_actions.cpp, server_claims.cpp); before: the round as
    // it was. Each answers whether the round changed (then its notifications follow).
    bool ThrowRequest(Event& e, Table& t);
    bool ClaimRequest(Event& e, Table& t);
    bool MakeMeldRequest(Event& e, Table& t);
    bool GangRequest(Event& e, Table& t);
    void GameMessage(Event& e);
    // The opening ting decision (server_ting.cpp).
    void StartTingPhase(Table& t);
    void TingChoice(Event& e);
    void EndTingPhase(Table& t);
    // Looking on (server_look_on.cpp): the ask relayed to the watched player, the answer to the
    // onlooker with the hand when allowed. The permissions last until the round's end or until
    // either of them leaves.
    void AskLookOn(Event& e);
    void AnswerLookOn(Event& e);
    bool MaySeeHand(const Table& t, const Conn& looker, int chair) const;
    void SendShownHand(Table& t, Conn& looker, int chair);
    // lookerId 0: every onlooker; chair -1: every chair. The permissions, and with asksToo the
    // unanswered asks (which outlast a round's end: a box left alone refuses after it).
    void ForgetLookOn(Table& t, uint32_t lookerId, int chair, bool asksToo = false);
    void SafeBox(Event& e);
    // The account's silver of a chair's player changed (a safe-box move, a subsidy, a prize): the
    // chair's figure and the table (but exceptChair) follow, except at a match chair.
    void TellSeatSilver(Table& t, int chair, int64_t silver, const Bytes& record, int exceptChair = -1);
    // The lottery (server_lottery.cpp): the figures for a player who entered, a draw, and the
    // phone number's game message (true when e was one; it is never relayed).
    void SendLotteryStatus(Conn& c);
    void LotteryDraw(Event& e);
    bool TakeLotteryPhone(Event& e);
    std::string LotteryDbPath() const;
    int32_t LotteryUsed(uint32_t userId);
    void Subsidy(Event& e);
    void SendTablePlayers(Table& t, Conn* only);
    // Seats a player (kind: a SeatKind) at an empty chair: the table takes its record; false,
    // with the chair left empty, when the table refuses it.
    bool SeatPlayer(Table& t, int chair, int kind, uint32_t userId, const std::string& name, int32_t score,
                    int32_t silver, Conn* conn);
    void SeatRobots(Table& t);
    // Between rounds: takes the chair's player (or computer player) off the table and tells the
    // table it left; the table's history starts over.
    void EmptyChair(Table& t, int chair);
    // Between rounds: a computer player holding a chair whose player asked for it during the round
    // waits for that player (not ready), for the hold wait; once the hold ends (the wait ran out,
    // or the player sat anywhere) it is ready again.
    void KeepHeldChairs(Table& t, uint64_t now);
    // Tells the table that the chair's player is ready for the next round.
    void AnnounceStarted(Table& t, int chair);
    void TryStartRound(Table& t);
    // Plays the table's steps that need nobody's answer (a computer player's, an ended round).
    void Advance(Table& t);
    // One such step (after the view before it); answers whether another may follow at once.
    bool AdvanceStep(Table& t, struct StepView& view, uint64_t now);
    // When the table's next step is a computer player's move that is due, hands the working out
    // of the move to the robot workers (tag: what comes back when it is done) and answers true.
    bool PlanRobotMove(Table& t, size_t tag, uint64_t now);
    // Works out the move t.robotMove names (the chair's turn, or its answer to the window) into it.
    static void WorkOutMove(KwzpRobotPlayer& robot, Table& t);
    // Plays each table's steps of a tick, up to kStepsPerTick each: the computer players' moves
    // are worked out on the robot workers while the game thread plays the other tables' steps.
    struct Mover;
    void PlaySteps(std::vector<Mover>& movers, uint64_t now);
    // The robot of the game thread with what it keeps of table t.
    KwzpRobotPlayer& RobotAt(Table& t);
    // The chair played for by the server: a computer player's, or a player's whose client left.
    bool AutoPlayed(const Table& t, int chair) const;
    // The chair whose computer player (or stand-in) makes the table's next step, -1 none (turn:
    // an own turn, else a claim).
    int NextRobotChair(Table& t, bool* turn);
    // Whether that move is due (robotMoveMs after it was first asked).
    bool RobotDue(Table& t, uint64_t now);
    void Tick();
    // Answers the view after the step: the view before the next step of the same table.
    struct StepView AfterStep(Table& t, const struct StepView& before);
    // Tells a chair's client the draw it has not asked for, before anything else is done for it.
    void ReleaseHeldDraw(Table& t, int chair);
    // A round that ended is handed to the round committer; AnnounceRound tells the table its
    // result once the settlement is durable (chairOf: each entry's chair).
    void FinishRound(Table& t);
    void AnnounceRound(Table& t, RoundRecord&& record, const std::array<int, 4>& chairOf);
    // The user sits at a table whose round is being played (its silver is at stake there).
    bool SeatedInRunningRound(uint32_t userId) const;
    Bytes SnapshotFor(Table& t, int viewer);
    // The enter reply: the snapshot while a round is in play, else the table's status record.
    void ReplyEntered(Conn& c, const Event& e, Table& t, int viewer);
    Bytes BriefOf(Table& t, int chair);
    // Auto-play, time-outs, "player is back" and the computer players' ting (server_autoplay.cpp).
    void NotifyChairMessage(Table& t, int chair, uint32_t type);
    void SetAutoPlay(Table& t, int chair, bool on);
    uint64_t TurnWaitMs(Table& t, int chair);
    uint64_t ClaimWaitMs(Table& t, int chair);
    void PlayedForOnTimeout(Table& t, int chair);
    // The auto-play switches act only for the sender's own chair.
    void AutoPlayMessage(Conn& c, Table& t, uint32_t type, const Bytes& msg);
    void PlayerBack(Table& t, int chair);
    // A player on auto-play is made ready for the next round once the result has been up for the
    // ready wait (now: when it is due).
    void KeepAutoPlayReady(Table& t, uint64_t now);
    int RobotDiscard(Table& t, int chair, int32_t tile);
    std::string DescribeWait(Table& t);

    ServerOptions m_options;
    std::string m_error;
    ConnectionKey m_key{};
    AccountStore m_store;
    RoundCommitter m_committer{m_store};  // stopped before the store closes
    std::unique_ptr<DealPlan> m_deal;     // null without --deal
    uint16_t m_port = 0;
    int64_t m_listener = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_acceptThread, m_gameThread;

    std::mutex m_queueLock;
    std::condition_variable m_queueCv;
    std::deque<std::unique_ptr<Event>> m_queue;

    std::mutex m_connLock;  // guards m_conns (the accept thread adds, the game thread removes)
    std::map<uint32_t, std::shared_ptr<Conn>> m_conns;
    uint32_t m_nextConnId = 1;

    std::mutex m_statsLock;  // guards the three below
    ServerStats m_stats;
    std::vector<SettledRound> m_settled;
    std::vector<int> m_roundsAt;
    uint64_t m_seed = 0;  // the run's seed: the tables' own sources derive from it

    // Game thread only.
    std::vector<std::unique_ptr<Table>> m_tables;
    // The halls that follow a table's players and onlookers (server_hall_watch.cpp): what each
    // was told last, and the table's rounds then (a settled round changes the figures).
    struct HallWatch {
        Conn* conn = nullptr;
        int table = -1;
        std::vector<HallMember> told;
        int figureChanges = 0;
    };
    std::vector<HallMember> MembersOf(Table& t);
    Bytes MemberBrief(Table& t, const HallMember& m);
    Bytes AccountBrief(uint32_t userId, int table, int chair);
    Bytes OwnHallMember(uint32_t userId, int table);
    void HallWatchRequest(Event& e);
    void SyncHallWatches();
    std::vector<HallWatch> m_hallWatches;
    std::map<uint32_t, Conn*> m_users;              // entered user id -> its connection
    std::map<uint32_t, uint64_t> m_tableChangedAt;  // user id -> when its table was last changed
    // Safe box: the protection-password challenge handed to each user, used once (server_safe_box.cpp).
    std::map<uint32_t, int32_t> m_protectChallenges;
    std::unique_ptr<KwzpRobotPlayer> m_robot;  // the game thread's robot; keeps no round state
    std::unique_ptr<RobotWorkers> m_robotWorkers;
    // Subsidy claims counted per user and day (server_subsidy_store.cpp).
    SubsidyStore m_subsidy;

    // The match room (server_match.cpp).
    struct Match;
    void MatchRequest(Event& e);
    std::unique_ptr<Match> m_match;
};

// The seed of table `table`'s own random source: table 0 keeps the server's seed (a one-table run
// deals as a process-wide source did), the others a scrambled one, so no two tables share a stream.
uint64_t TableSeed(uint64_t serverSeed, int table);

// Runs the server from a command line (kwzp_server): --port N (0: any free port), --port-file PATH
// (the bound port, written once listening), --home DIR, --tables N,
// --fill-wait MS, --turn MS, --claim MS, --ting MS, --auto-play MS, --ready-wait MS, --hold-chair MS,
// --robot-move MS, --robot-tables N,
// --room-options N, --seed N, --deal FILE, and the match room's --match-id N, --match-fee N,
// --match-countdown S, --match-players N, --match-rounds N, --match-awards LIST,
// --match-pause MS, --match-min-players N.
// Answers the exit code.
int RunServerMain(int argc, char** argv);

}  // namespace srv
