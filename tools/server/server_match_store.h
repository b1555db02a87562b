// MatchStore: the match room's records in the server's account database: the runs of a match
// (sign-up, playing, over) and each run's entries (fee paid, points, table of the stage, rounds
// played in it, elimination, final rank and award). Every step is one transaction that also moves
// the silver it concerns (fee charged or refunded, award credited), so a server stopped at any
// point keeps every step it acknowledged and no silver half-moved. Game thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;

namespace srv {

enum MatchPhase { MATCH_SIGNUP = 0, MATCH_PLAYING = 1, MATCH_ENDED = 2, MATCH_CANCELLED = 3 };
enum EntryState { ENTRY_IN = 0, ENTRY_OUT = 1, ENTRY_GAVE_UP = 2 };

struct MatchRun {
    int32_t matchId = 0;
    int32_t run = 0;  // 1, 2, ...: a new run opens when the last one is over
    int phase = MATCH_SIGNUP;
    int64_t startAtMs = 0;  // wall clock: the end of the countdown
    int stage = 0;          // 1.. while playing
};

struct MatchEntry {
    uint32_t userId = 0;
    std::string name;  // GBK
    bool robot = false;
    int64_t fee = 0;
    int64_t points = 0;
    int state = ENTRY_IN;
    int outStage = 0;     // the stage it left the match in
    int slot = -1;        // its table of the current stage
    int stageRounds = 0;  // rounds its table played in the current stage
    int rank = 0;         // final, once known
    int64_t award = 0;
    int64_t seq = 0;  // sign-up order
};

// One player's final place, written when it leaves the match or the match ends.
struct MatchPlace {
    uint32_t userId = 0;
    int rank = 0;
    int64_t award = 0;
    int state = ENTRY_OUT;  // ENTRY_OUT, or ENTRY_IN for the players who finished the last stage
    int32_t duan = 0;       // the 段位分 its result announces, credited to the account's score
};

enum class SignUpResult { Done, Twice, NotEnough, NoAccount, Failed };

class MatchStore {
public:
    MatchStore() = default;
    ~MatchStore();
    MatchStore(const MatchStore&) = delete;
    MatchStore& operator=(const MatchStore&) = delete;

    // Opens the database the account store made (it checked the file's owner and mode).
    bool Open(const std::string& path);
    void Close();
    const std::string& Error() const { return m_error; }

    // The match's latest run and its entries; a new run (sign-up until startAtMs) when there is
    // none or the latest one is over.
    bool Load(int32_t matchId, int64_t startAtMs, MatchRun* run, std::vector<MatchEntry>* entries);
    // Charges the fee from the account's silver and enters the player.
    SignUpResult SignUp(const MatchRun& run, uint32_t userId, const std::string& name, int64_t fee);
    // Before the start: the entry goes and its fee comes back.
    bool Withdraw(const MatchRun& run, uint32_t userId);
    // After the start: the player leaves the match at this stage (no refund).
    bool GiveUp(const MatchRun& run, uint32_t userId, int stage);
    bool AddRobots(const MatchRun& run, const std::vector<MatchEntry>& robots);
    bool Postpone(MatchRun* run, int64_t startAtMs);
    // Refunds every fee and closes the run.
    bool Cancel(MatchRun* run);
    // Starts a stage: its number and each player's table (user id -> slot), rounds played 0.
    bool BeginStage(MatchRun* run, int stage, const std::vector<std::pair<uint32_t, int>>& slots);
    // A table's round: each player's points change; its rounds in the stage go up by one.
    bool RecordRound(const MatchRun& run, const std::vector<std::pair<uint32_t, int64_t>>& deltas);
    // Closes a stage in one transaction: the final places of the players who leave at it (each
    // award credited to a human's silver once for its run, stage and user, and its 段位分 to the
    // score once for its run and user, however often the close is written); with end the run is over, else the next stage begins with nextSlots.
    bool CloseStage(MatchRun* run, int stage, const std::vector<MatchPlace>& places, bool end,
                    const std::vector<std::pair<uint32_t, int>>& nextSlots);

    // Test and report reads.
    bool Entries(const MatchRun& run, std::vector<MatchEntry>* out);

private:
    bool Exec(const char* sql);
    bool Insert(const MatchRun& run, const MatchEntry& e);
    // The parts of a stage's begin and close, inside the caller's transaction.
    bool WriteStage(const MatchRun& run, int stage, const std::vector<std::pair<uint32_t, int>>& slots);
    bool WritePlaces(const MatchRun& run, int stage, const std::vector<MatchPlace>& places, bool end);

    sqlite3* m_db = nullptr;
    std::string m_error;
};

}  // namespace srv
