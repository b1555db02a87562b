// AccountStore: the local game server's accounts in an SQLite database (user id, name, silver,
// safe-box amount, round counts and the history of round results). Every change is one
// transaction with prepared statements only, so a stopped or killed server loses nothing that
// was committed. The statements are prepared once, when the store opens. Thread-safe: two
// connections, each behind its own lock: one records rounds (RecordRound, RecordRounds), the
// other serves everything else, so a read never waits for a round's disk sync.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;

namespace srv {

struct Account {
    uint32_t userId = 0;
    std::string name;     // GBK
    int64_t silver = 0;   // in the game
    int64_t safeBox = 0;  // in the safe box
    int32_t score = 0;
    int32_t won = 0, lost = 0, drawn = 0, played = 0;
};

// One chair's part of a settled round.
struct RoundEntry {
    uint32_t userId = 0;
    bool stored = true;  // an account of the store; false: a computer player's silver held in memory
    int64_t held = 0;    // what the chair holds before settling (read from the account when stored)
    int32_t scoreDelta = 0;
    int32_t silverDelta = 0;  // the table's figure
    int64_t paid = 0;         // the change made: a loss no more than the chair holds
    int64_t silverAfter = 0;
    int32_t scoreAfter = 0;
    // A computer player whose totals the server writes to its own account row (name, the score it
    // held, silverAfter and scoreAfter), so that readers of the database see what the server holds.
    bool kept = false;
    std::string name;
    int32_t heldScore = 0;
};

// Settles the silver of a round so that it sums to what the table's figures sum to (a fee taken
// by the house is the only silver that leaves): a loser pays its loss up to what it holds; when
// the losers pay short, the winners' gains shrink by the shortfall in proportion to their gains
// (whole units, the rest off the first winners by chair), and what the gains cannot cover comes
// off the house's fee. Sets every entry's paid and silverAfter from held; answers the shortfall
// (0: everyone paid in full) and, when short, a line that says who paid what in *note.
int64_t SettleSilver(std::vector<RoundEntry>& entries, std::string* note);

// A settled round to record: RecordRounds settles its entries and says whether it was stored.
struct RoundRecord {
    int32_t table = 0;
    int32_t round = 0;
    std::vector<RoundEntry> entries;
    std::string note;     // SettleSilver's
    bool stored = false;  // its rows are in the committed transaction
};

enum class TransferResult { Done, NotEnough, NoAccount, Failed };

class AccountStore {
public:
    AccountStore();
    ~AccountStore();
    AccountStore(const AccountStore&) = delete;
    AccountStore& operator=(const AccountStore&) = delete;

    // Opens (creates, owner-only) the database file; false with the reason in Error() when it
    // cannot, or when the file or its WAL or SHM file is another user's or others may read it.
    bool Open(const std::string& path);
    void Close();
    const std::string& Error() const { return m_error; }

    // The account, created with name and the given silver and safe-box amounts when missing.
    bool GetOrCreate(uint32_t userId, const std::string& name, int64_t silver, int64_t safeBox, Account* out);
    bool Get(uint32_t userId, Account* out);
    // The name the platform knows the user by (the hall's); false when there is no such account.
    bool Rename(uint32_t userId, const std::string& name);

    // A settled round of one table in one transaction: the stored entries' held silver is read
    // from their accounts, SettleSilver decides what every entry pays or is paid (computer
    // players' entries carry their own held silver), and the stored accounts take their part,
    // score and counts, with one history row each; kept entries' rows are set to their totals.
    // *note as SettleSilver's.
    bool RecordRound(int32_t table, int32_t round, std::vector<RoundEntry>& entries, std::string* note);
    // Several rounds, in order, in one transaction (one disk sync), each as RecordRound records
    // it and in a savepoint of its own: a round that cannot be stored leaves the others stored.
    // Answers whether the transaction committed (else no round is stored).
    bool RecordRounds(std::vector<RoundRecord>& rounds);
    // Moves amount between the game and the safe box (toGame: safe box to game).
    TransferResult Transfer(uint32_t userId, int64_t amount, bool toGame, Account* after);
    // Adds amount to the game silver (subsidies, awards).
    bool AddSilver(uint32_t userId, int64_t amount, Account* after);
    // The silver changes of the user's last rounds, newest first.
    std::vector<int32_t> History(uint32_t userId, int limit);

    // How often SQLite compiled a statement on the store's connections (its authorizer's calls,
    // one or more a statement): it stays still once the store is open.
    uint64_t Compilations() const { return m_compilations; }
    // Transactions of rounds committed.
    uint64_t RoundCommits() const { return m_roundCommits; }

    struct Connection;

private:
    bool OpenConnection(const std::string& path, int flags, std::unique_ptr<Connection>* out);
    bool RecordLocked(RoundRecord& r);

    std::mutex m_lock;  // the connection of everything but rounds
    std::unique_ptr<Connection> m_main;
    std::mutex m_roundsLock;  // the connection of rounds
    std::unique_ptr<Connection> m_rounds;
    std::string m_error;
    std::atomic<uint64_t> m_compilations{0}, m_roundCommits{0};
};

}  // namespace srv
