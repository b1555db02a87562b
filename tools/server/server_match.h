// The match room of the local game server: one knock-out match, configured in the server's
// options. Players sign up for a silver fee until the countdown ends; computer players then fill
// the field, four to a table. Each stage the players still in play their rounds at the match
// tables (the room's tables after the ordinary ones), points are the rounds' silver results;
// after a stage the lower half leaves, until one table has played the last stage. The final
// places bring silver awards. Every step is kept in the account database (server_match_store.h),
// so a restarted server goes on where it stood: the stage that was running is played again from
// the rounds already recorded.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/server/game_server.h"
#include "tools/server/server_match_store.h"
#include "tools/server/server_records.h"
#include "tools/server/server_tables.h"

namespace srv {

// ---- match requests and their results
constexpr uint32_t REQ_MATCH_ROUND_DONE = 201161, REQ_ENTER_MATCH = 201220, REQ_MATCH_BEGIN_DONE = 201221,
                   REQ_PLAYER_DETAIL = 201230, REQ_MATCH_SIGNUP = 201231, REQ_MATCH_GIVEUP = 201232;
constexpr uint32_t RC_MATCH_ENTERED = 210500, RC_MATCH_NO_SIGNUP = 210521, RC_MATCH_WASHOUT = 210531,
                   RC_MATCH_STARTED = 210533, RC_MATCH_ENDED = 210534, RC_MATCH_SYSTEM_CANCEL = 210536,
                   RC_MATCH_LATE = 210540;

// ---- match notifications
constexpr uint32_t NTF_MATCH_ROUND = 211150, NTF_MATCH_RANKING = 211170, NTF_MATCH_END = 211190,
                   NTF_MATCH_RESULT = 211191, NTF_MATCH_BEGIN = 211199, NTF_MATCH_CANCEL = 211201,
                   NTF_SIGNUP_OK = 211203, NTF_QUIT_MATCH_OK = 211204, NTF_SIGNUP_FAILED = 211205,
                   NTF_QUIT_MATCH_FAILED = 211206, NTF_MATCH_OUT_FULL = 211210, NTF_MATCH_TABLES_LEFT = 211220,
                   NTF_MATCH_PLAYERS = 211241, NTF_MATCH_SIGNUP_COUNT = 211242, NTF_MATCH_NOTICE = 211243;

// ---- GameEnterMatchRecord (176 bytes)
namespace enter_match {
constexpr size_t USER = 0, GAME = 8, MATCH = 12, ROOM = 16, BYTES = 176;
}
// ---- a player's details asked for (32 bytes): room id, own user id, the player's user id; no
// reply: in a match the player's card comes as NTF_MATCH_PLAYERS
namespace player_detail {
constexpr size_t ROOM = 0, OWN = 4, USER = 8, BYTES = 32;
}
// ---- sign-up and give-up (56 bytes): user id, game id, room id
namespace match_signup {
constexpr size_t USER = 0, ROOM = 8, BYTES = 56;
}
// ---- the enter-match reply: a match player record cut to 260 bytes, then the 68-byte state
// (word 2 the state, word 8 seconds to the start, word 9 the next level's target, word 11 the
// number signed up)
namespace match_entered {
constexpr size_t PLAYER_BYTES = 260, STATE = 260, STATE_WORD = STATE + 8, SECONDS = STATE + 32,
                 NEXT_TARGET = STATE + 36, SIGNED_UP = STATE + 44, BYTES = 328;
constexpr uint32_t STATE_WAITING = 0, STATE_STARTED = 500, STATE_FINISHED = 600;
}  // namespace match_entered
// ---- match player record (288 bytes): level (段位), 段位分, the overall wins, losses and draws,
// and from 196 this match's
namespace match_player {
constexpr size_t USER = 0, NAME = 20, NAME_BYTES = 32, LEVEL = 96, LEVEL_SCORE = 100, TOTAL_WON = 108, TOTAL_LOST = 112,
                 TOTAL_DRAWN = 116, RANK = 184, POINTS = 188, SILVER = 192, WON = 196, LOST = 200, DRAWN = 204,
                 PLAYED = 208, NEXT_TARGET = 264, BYTES = 288;
}
// ---- NTF_MATCH_PLAYERS: one player's card (160 bytes)
namespace match_card {
constexpr size_t USER = 0, NAME = 20, NAME_BYTES = 32, LEVEL = 68, LEVEL_SCORE = 72, NEXT_TARGET = 76, TOTAL_WON = 80,
                 TOTAL_LOST = 84, TOTAL_DRAWN = 88, WON = 116, LOST = 120, DRAWN = 124, BYTES = 160;
}
// ---- NTF_MATCH_ROUND: a 244-byte header (room, match, table, player count; byte 224 the
// knock-out round), then the table's players in chair order
namespace match_table {
constexpr size_t ROOM = 0, MATCH = 4, TABLE = 8, COUNT = 12, ROUND = 224, HEAD_BYTES = 244;
}
// ---- NTF_MATCH_RANKING: 24-byte header (word 1 count, word 3 players still in), 64-byte entries
namespace ranking {
constexpr size_t COUNT = 4, STILL_IN = 12, HEAD_BYTES = 24, USER = 0, POINTS = 4, SILVER = 8, RANK = 12, STATE = 16,
                 OUT = 20, NAME = 32, NAME_BYTES = 32, ENTRY_BYTES = 64;
constexpr size_t kMaxEntries = 100;
}  // namespace ranking
// ---- NTF_MATCH_RESULT (224 bytes)
// The stand-in's match prizes besides silver: 段位分 by place (5 for every player placed below,
// 5 for the last) and tickets for the first three places (3, 2, 1). A player who gave up wins
// neither tickets nor a silver award.
int32_t MatchDuanPoints(int rank, int players);
int32_t MatchTickets(int rank);
// From 180: the player's level, 段位分 and next target once the place is credited.
namespace match_result {
constexpr size_t USER = 12, VALUE = 16, RANK = 20, DUAN = 24, TICKETS = 28, SILVER = 32, AWARD_ID = 36, TEXT = 44,
                 TEXT_BYTES = 128, LEVEL = 180, LEVEL_SCORE = 184, NEXT_TARGET = 188, BYTES = 224;
}
// ---- NTF_MATCH_TABLES_LEFT: word 4 picture flag, 5 tables playing, 6 players advancing, text at 28
namespace tables_left {
constexpr size_t FLAG = 16, TABLES = 20, ADVANCING = 24, TEXT = 28, BYTES = 64;
}
// Reason texts (from byte 16) and notices (from byte 24); the count's word 2.
constexpr size_t kMatchReasonAt = 16, kMatchReasonBytes = 112, kMatchNoticeAt = 24, kMatchNoticeBytes = 232,
                 kMatchCountWord = 8;
constexpr uint32_t kMatchRobotIdBase = 81000000;

struct GameServer::Match {
    explicit Match(GameServer& server) : s(server) {}

    // Rounds won, lost and drawn, by user.
    using RoundCounts = std::map<uint32_t, std::array<int32_t, 3>>;

    // One table of the running stage.
    struct Slot {
        int table = -1;               // index into the server's tables
        std::vector<uint32_t> users;  // by chair
        int roundsSeen = 0;           // the table's round count when its current round was seated
        bool done = false;            // the stage's rounds are played
        bool seated = false;          // its group has been seated in this stage
        uint64_t retryAt = 0;         // when a round that would not start is tried again
        uint64_t readUntil = 0;       // the last round's result is read until then
        bool nextPending = false;     // the stage's next round is seated once it is read
    };

    bool Open(const std::string& dbPath);
    void Request(Event& e);
    void Tick();
    void Closed(Conn& c);

    // Requests.
    void Enter(Event& e);
    void SignUp(Event& e);
    void GiveUp(Event& e);
    void PlayerDetail(Event& e);
    void Rejoin(Conn& c, uint32_t userId);
    // Phases.
    void Begin();
    void StartStage();
    // The connections seated at a table's chairs.
    using SeatedConns = std::array<Conn*, kChairs>;
    // Seats the slot's group; the arrangement goes to every client with arrange, else to one that
    // did not sit at its chair before (one back between rounds).
    void SeatSlot(Slot& slot, bool arrange, const SeatedConns& before = {});
    // The stage's next round (or one that did not start): the group seated again.
    void ReseatSlot(Slot& slot);
    void ClearSlot(Slot& slot);
    void RoundDone(Slot& slot);
    void CloseStage();
    void OpenNextRun();
    // Records.
    MatchEntry* Find(uint32_t userId);
    // The connection entered the match (it may sit at no table).
    bool Knows(const Conn& c) const;
    // The user is signed up, has not given up and has no final place yet.
    bool StillPlaying(uint32_t userId);
    // The match runs and the user still plays in it: its chair is the match's to give.
    bool Holds(uint32_t userId);
    // The rounds each table plays in a stage.
    int StageRounds() const;
    // The user's table has played its rounds of the running stage.
    bool StagePlayed(uint32_t userId);
    // Takes a user's match connection off its chair and shuts it: another one took its place.
    void LetGo(Conn& old);
    std::vector<MatchEntry*> Ordered();  // the ranking order: players in by points, then by the stage they left
    int SignedUp() const;
    int StillIn() const;
    int Advancing() const;  // players that go on from the running stage
    int64_t AwardFor(int rank) const;
    // The 段位分 of a final place among the run's entries.
    int32_t DuanFor(int rank) const;
    Bytes PlayerRecord(const MatchEntry& e, int rank) const;
    // A player's level, 段位分, overall and this match's record.
    struct Standing {
        int32_t level = 0, levelScore = 0, nextTarget = kLevelScoreStep;
        int32_t totalWon = 0, totalLost = 0, totalDrawn = 0;
        int32_t won = 0, lost = 0, drawn = 0;
    };
    Standing StandingOf(const MatchEntry& e) const { return StandingOf(e, results); }
    Standing StandingOf(const MatchEntry& e, const RoundCounts& rounds) const;
    // The rounds of this run a player has played: its record's count, which the client's header
    // shows as the round in play (plus one).
    int32_t RoundsPlayed(uint32_t userId) const;
    Bytes CardRecord(const MatchEntry& e, const RoundCounts& rounds) const;
    Bytes CardRecord(const MatchEntry& e) const { return CardRecord(e, results); }
    Bytes TableRecord(const Slot& slot) const;
    Bytes RankingRecord();
    void NotifyAll(uint32_t id, const Bytes& data);
    void NotifyUser(uint32_t userId, uint32_t id, const Bytes& data);
    void Fail(Event& e, uint32_t code, uint32_t ntf, const std::string& reason);
    void SendResult(const MatchEntry& e);
    void Notice(uint32_t userId, const std::string& text);
    int64_t NowWallMs() const;

    GameServer& s;
    MatchStore store;
    MatchRun run;
    std::vector<MatchEntry> entries;
    std::map<uint32_t, Conn*> conns;  // the users that entered the match, by user id
    std::vector<int> tables;          // the match tables (indexes into the server's tables)
    std::vector<Slot> slots;          // the running stage's tables; empty between stages
    uint64_t pauseUntil = 0;          // the pause before the next stage
    std::vector<int64_t> awards;      // by rank, from 1
    int32_t roomId = 0;               // as the players' clients give it
    // This run's rounds won, lost and drawn, by user (not kept over a restart).
    RoundCounts results;
    // The run that ended last, its entries and rounds: its players' cards are still asked for
    // once the next run is open.
    std::vector<MatchEntry> endedEntries;
    RoundCounts endedResults;
};

}  // namespace srv
