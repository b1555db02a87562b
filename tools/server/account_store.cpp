/*
 * Keeps accounts and their round history in an SQLite file, using two connections with prepared
 * statements. Account calls use m_main under m_lock, while round recording uses m_rounds under
 * m_roundsLock, so neither waits for the other's mutex, only for SQLite's single writer. Open must
 * succeed first; until then the calls report failure or return nothing. A batch of rounds goes
 * from RecordRounds to RecordLocked, which refreshes balances, lets SettleSilver decide who pays
 * what, and writes the results.
 */
#include "tools/server/account_store.h"
#include "tools/server/sqlite_helpers.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace srv {

namespace {

using Transaction = SqliteTransaction;

// A file of the database that is this user's alone: a regular file that no one else owns and
// that neither the group nor others may read or write. The main file is created owner-only (its
// WAL and SHM files take its mode); an existing one is checked through the opened descriptor.
// A missing WAL or SHM file passes when mayBeMissing.
bool OwnerOnly(const std::string& path, bool create, bool mayBeMissing, std::string* why) {
    // O_NOFOLLOW makes the open fail if the last part of the path is a symbolic link. The mode
    // 0600 matters only when the file is created here.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
    if (fd < 0) {
        if (mayBeMissing && errno == ENOENT) return true;
        *why = path + ": cannot be opened";
        return false;
    }
    struct stat st {};
    const bool statOk = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (!statOk || !S_ISREG(st.st_mode)) {
        *why = path + ": not a regular file";
        return false;
    }
    if (st.st_uid != ::getuid()) {
        *why = path + ": owned by another user";
        return false;
    }
    // The mask keeps the group's and others' bits: 0640 leaves 040 and is refused, 0600 leaves 0
    // and passes.
    if ((st.st_mode & 077) != 0) {
        *why = path + ": others may read it; make it private to its owner (chmod 600)";
        return false;
    }
    return true;
}

// SQLite calls this while compiling SQL, possibly several times for one statement, so the counter
// shows whether compiling happened and not how many statements there were. Both connections share
// the counter, hence the atomic. Any result but SQLITE_OK would interfere with the statement being
// compiled.
int CountCompilation(void* counter, int, const char*, const char*, const char*, const char*) {
    ++*static_cast<std::atomic<uint64_t>*>(counter);
    return SQLITE_OK;
}

}  // namespace

// A connection with every statement the store runs, prepared once.
struct AccountStore::Connection {
    // In keepRobot and settle a comparison yields 1 or 0, so a round raises exactly one of won,
    // lost and drawn: a delta of -200 adds 0, 1 and 0. A new statement must also be added to Ok,
    // or its failure to prepare goes unnoticed.
    explicit Connection(sqlite3* handle)
        : db(handle), tx(handle),
          selectAccount(
              handle, "SELECT name, silver, safebox, score, won, lost, drawn, played FROM accounts WHERE user_id = ?1"),
          insertAccount(handle,
                        "INSERT OR IGNORE INTO accounts (user_id, name, silver, safebox) VALUES (?1, ?2, ?3, ?4)"),
          keepRobot(handle, "INSERT INTO accounts (user_id, name, silver, safebox, score, won, lost, drawn, played)"
                            " VALUES (?1, ?2, ?3, 0, ?4, ?5 > 0, ?5 < 0, ?5 = 0, 1)"
                            " ON CONFLICT(user_id) DO UPDATE SET name = ?2, silver = ?3, score = ?4,"
                            " played = played + 1, won = won + (?5 > 0), lost = lost + (?5 < 0),"
                            " drawn = drawn + (?5 = 0)"),
          settle(handle, "UPDATE accounts SET silver = silver + ?2, score = score + ?3, played = played + 1,"
                         " won = won + (?4 > 0), lost = lost + (?4 < 0), drawn = drawn + (?4 = 0)"
                         " WHERE user_id = ?1 RETURNING silver, score"),
          roundRow(handle, "INSERT INTO rounds (user_id, table_no, round_no, score_delta, silver_delta, silver_after)"
                           " VALUES (?1, ?2, ?3, ?4, ?5, ?6)"),
          transfer(handle, "UPDATE accounts SET silver = silver + ?2, safebox = safebox - ?2 WHERE user_id = ?1"),
          addSilver(handle, "UPDATE accounts SET silver = silver + ?2 WHERE user_id = ?1"),
          rename(handle, "UPDATE accounts SET name = ?2 WHERE user_id = ?1"),
          history(handle, "SELECT silver_delta FROM rounds WHERE user_id = ?1 ORDER BY id DESC LIMIT ?2"),
          savepoint(handle, "SAVEPOINT round"), release(handle, "RELEASE round"),
          rollbackTo(handle, "ROLLBACK TO round") {}
    bool Ok() const {
        return tx.Ok() && selectAccount.Ok() && insertAccount.Ok() && keepRobot.Ok() && settle.Ok() && roundRow.Ok() &&
               transfer.Ok() && addSilver.Ok() && rename.Ok() && history.Ok() && savepoint.Ok() && release.Ok() &&
               rollbackTo.Ok();
    }
    bool Read(uint32_t userId, Account* out) {
        SqliteUse s(selectAccount);
        // The column numbers below follow the order in selectAccount and must change with it.
        // Without a row *out stays as it was.
        if (s->Bind(1, userId).Step() != SQLITE_ROW) return false;
        out->userId = userId;
        out->name = s->Blob(0);
        out->silver = s->Int(1);
        out->safeBox = s->Int(2);
        out->score = int32_t(s->Int(3));
        out->won = int32_t(s->Int(4));
        out->lost = int32_t(s->Int(5));
        out->drawn = int32_t(s->Int(6));
        out->played = int32_t(s->Int(7));
        return true;
    }
    // Only for statements without parameters or result rows; a returned row would count as
    // failure.
    static bool Run(SqliteStatement& st) {
        SqliteUse s(st);
        return s->Step() == SQLITE_DONE;
    }

    // Not closed by this struct. Whoever destroys a Connection must copy this pointer first and
    // close it afterwards.
    sqlite3* db;
    SqliteTransactionStatements tx;
    SqliteStatement selectAccount, insertAccount, keepRobot, settle, roundRow, transfer, addSilver, rename, history,
        savepoint, release, rollbackTo;
};

AccountStore::AccountStore() = default;
AccountStore::~AccountStore() { Close(); }

// On failure m_error says why, *out is empty and the handle is closed, so the caller has nothing
// of this connection to undo.
bool AccountStore::OpenConnection(const std::string& path, int flags, std::unique_ptr<Connection>* out) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        m_error = db ? sqlite3_errmsg(db) : "cannot open the database";
        // A failed open can still leave a handle that needs closing, and closing a null one does
        // nothing.
        sqlite3_close(db);
        return false;
    }
    // The two connections compete for the one write lock; this lets a writer wait up to five
    // seconds for the other instead of failing at once.
    sqlite3_busy_timeout(db, 5000);
    auto exec = [&](const char* sql) {
        char* message = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
        m_error = message ? message : "sqlite error";
        sqlite3_free(message);
        return false;
    };
    // WAL with full syncs: a committed round survives a killed process.
    bool ok = exec("PRAGMA journal_mode=WAL") && exec("PRAGMA synchronous=FULL") &&
              exec("CREATE TABLE IF NOT EXISTS accounts ("
                   " user_id INTEGER PRIMARY KEY, name BLOB NOT NULL, silver INTEGER NOT NULL,"
                   " safebox INTEGER NOT NULL, score INTEGER NOT NULL DEFAULT 0, won INTEGER NOT NULL DEFAULT 0,"
                   " lost INTEGER NOT NULL DEFAULT 0, drawn INTEGER NOT NULL DEFAULT 0,"
                   " played INTEGER NOT NULL DEFAULT 0)") &&
              exec("CREATE TABLE IF NOT EXISTS rounds ("
                   " id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL, table_no INTEGER NOT NULL,"
                   " round_no INTEGER NOT NULL, score_delta INTEGER NOT NULL, silver_delta INTEGER NOT NULL,"
                   " silver_after INTEGER NOT NULL)") &&
              exec("CREATE INDEX IF NOT EXISTS rounds_user ON rounds(user_id, id)");
    if (ok) {
        // Installed after the set-up SQL and before the statements are prepared, so the count
        // covers the prepared statements and whatever is compiled later.
        sqlite3_set_authorizer(db, CountCompilation, &m_compilations);
        *out = std::make_unique<Connection>(db);
        ok = (*out)->Ok();
        if (!ok) m_error = sqlite3_errmsg(db);
    }
    if (!ok) {
        // Statements must go before the handle, because sqlite3_close refuses to close a database
        // that still has some.
        out->reset();
        sqlite3_close(db);
    }
    return ok;
}

bool AccountStore::Open(const std::string& path) {
    // Takes both mutexes together without risk of deadlock, as no call may use either connection
    // while they are being set up.
    std::scoped_lock g(m_lock, m_roundsLock);
    // A store that is already open stays on its present file, whatever path is given.
    if (m_main) return true;
    // Runs before SQLite touches the files, and creates the main file with private permissions if
    // it is missing.
    if (!OwnerOnly(path, true, false, &m_error) || !OwnerOnly(path + "-wal", false, true, &m_error) ||
        !OwnerOnly(path + "-shm", false, true, &m_error))
        return false;
    if (!OpenConnection(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, &m_main))
        return false;
    // No create flag here: the first connection has already made the file and its tables.
    if (!OpenConnection(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_FULLMUTEX, &m_rounds)) {
        sqlite3* db = m_main->db;
        m_main.reset();
        sqlite3_close(db);
        return false;
    }
    return true;
}

// Can be called repeatedly, since empty slots are skipped; the destructor relies on this after an
// explicit Close.
void AccountStore::Close() {
    std::scoped_lock g(m_lock, m_roundsLock);
    for (std::unique_ptr<Connection>* c : {&m_main, &m_rounds}) {
        if (!*c) continue;
        sqlite3* db = (*c)->db;
        c->reset();  // the statements first
        sqlite3_close(db);
    }
}

bool AccountStore::Get(uint32_t userId, Account* out) {
    std::lock_guard<std::mutex> g(m_lock);
    return m_main && m_main->Read(userId, out);
}

bool AccountStore::GetOrCreate(uint32_t userId, const std::string& name, int64_t silver, int64_t safeBox,
                               Account* out) {
    std::lock_guard<std::mutex> g(m_lock);
    if (!m_main) return false;
    Connection& c = *m_main;
    // An existing account is returned unchanged; name, silver and safeBox serve only a new one.
    if (c.Read(userId, out)) return true;
    Transaction t(c.db, &c.tx);
    if (!t.Open()) return false;
    {
        // The insert ignores an existing row, so an account added through the other connection
        // since the read above is kept, and the final Read returns whichever row is there. The
        // inner block ends the use of the statement before the commit.
        SqliteUse insert(c.insertAccount);
        if (insert->Bind(1, userId).Bind(2, name).Bind(3, silver).Bind(4, safeBox).Step() != SQLITE_DONE) return false;
    }
    if (!t.Commit()) return false;
    return c.Read(userId, out);
}

bool AccountStore::Rename(uint32_t userId, const std::string& name) {
    std::lock_guard<std::mutex> g(m_lock);
    if (!m_main) return false;
    SqliteUse s(m_main->rename);
    // An update that matches no row also finishes with SQLITE_DONE, so the change count is what
    // reveals a missing account.
    return s->Bind(1, userId).Bind(2, name).Step() == SQLITE_DONE && sqlite3_changes(m_main->db) == 1;
}

// Limits losers to what they hold and takes the gap from the winners. Say a loser of 300 holds 100
// and the winners are due 200 and 90: the shortfall is 200, the shares are 137 and 62, one more
// unit comes off the first winner, and they receive 62 and 28. The loser's 100 covers these 90 and
// the usual 10 left over as fee.
int64_t SettleSilver(std::vector<RoundEntry>& entries, std::string* note) {
    int64_t shortfall = 0, gains = 0;
    for (RoundEntry& e : entries) {
        e.paid = e.silverDelta;
        if (e.silverDelta < 0) {
            // A negative balance counts as 0, so such a loser pays nothing. The delta is widened
            // before it is negated, so the negation cannot overflow a narrower type.
            e.paid = -std::min<int64_t>(-int64_t(e.silverDelta), std::max<int64_t>(e.held, 0));
            shortfall += e.paid - e.silverDelta;
        } else {
            gains += e.silverDelta;
        }
    }
    if (shortfall > 0 && gains > 0) {
        // Winners can give up at most what they gain; any shortfall beyond that comes out of the
        // fee.
        const int64_t cut = std::min(shortfall, gains);
        int64_t taken = 0;
        for (RoundEntry& e : entries)
            if (e.silverDelta > 0) {
                // Because cut is at most gains, a share never exceeds the winner's own gain. The
                // division rounds down, so the shares may add up to slightly less than cut.
                const int64_t share = cut * e.silverDelta / gains;
                e.paid -= share;
                taken += share;
            }
        // One pass is enough: the remainder is smaller than the number of winners whose share was
        // rounded down, and those all still have something to give.
        for (RoundEntry& e : entries)
            if (taken < cut && e.paid > 0) --e.paid, ++taken;
    }
    for (RoundEntry& e : entries) e.silverAfter = e.held + e.paid;
    if (shortfall > 0 && note) {
        *note = "the losers paid " + std::to_string(shortfall) + " short; paid:";
        for (const RoundEntry& e : entries)
            *note +=
                " " + std::to_string(e.userId) + " " + std::to_string(e.paid) + " of " + std::to_string(e.silverDelta);
        if (shortfall > gains) *note += "; the fee is " + std::to_string(shortfall - gains) + " less";
    }
    return shortfall;
}

// Wraps one round as a batch and moves the entries back afterwards, so the caller gets the settled
// amounts in the same vector. Both results are tested because a batch can commit although its
// round was rolled back.
bool AccountStore::RecordRound(int32_t table, int32_t round, std::vector<RoundEntry>& entries, std::string* note) {
    std::vector<RoundRecord> one(1);
    one[0].table = table;
    one[0].round = round;
    one[0].entries = std::move(entries);
    const bool ok = RecordRounds(one) && one[0].stored;
    entries = std::move(one[0].entries);
    if (note) *note = std::move(one[0].note);
    return ok;
}

// Writes a batch in one transaction, so many rounds cost one synced commit. The savepoint confines
// a failure to its own round: the others still commit, and true means only that the commit worked,
// so callers must look at stored for each round.
bool AccountStore::RecordRounds(std::vector<RoundRecord>& rounds) {
    std::lock_guard<std::mutex> g(m_roundsLock);
    for (RoundRecord& r : rounds) r.stored = false;
    if (!m_rounds) return false;
    Connection& c = *m_rounds;
    Transaction t(c.db, &c.tx);
    if (!t.Open()) return false;
    for (RoundRecord& r : rounds) {
        if (!Connection::Run(c.savepoint)) return false;
        r.stored = RecordLocked(r);
        // Rolling back to a savepoint undoes its changes but leaves it in place, so the release
        // below is needed after success and failure alike.
        if (!r.stored && !Connection::Run(c.rollbackTo)) return false;
        if (!Connection::Run(c.release)) return false;
    }
    if (!t.Commit()) {
        // Nothing reached the database, so the marks set in the loop are withdrawn.
        for (RoundRecord& r : rounds) r.stored = false;
        return false;
    }
    ++m_roundCommits;
    return true;
}

// Needs m_roundsLock held and the caller's savepoint open. After false some writes may already
// have been made, and the caller has to roll them back.
bool AccountStore::RecordLocked(RoundRecord& r) {
    Connection& c = *m_rounds;
    // What the accounts hold now, fees, refunds and awards booked during the round included.
    for (RoundEntry& e : r.entries) {
        // Entries without a stored account keep the held amount supplied by the caller.
        if (!e.stored) continue;
        Account a;
        if (!c.Read(e.userId, &a)) return false;
        e.held = a.silver;
    }
    r.note.clear();
    // Has to follow the refresh above, since what a loser can pay depends on the current balance.
    SettleSilver(r.entries, &r.note);
    for (RoundEntry& e : r.entries) {
        // Such an entry is written with absolute balances from the caller's figures, creating the
        // row if needed, whereas stored accounts are changed by differences. It gets no row in
        // rounds, so History does not show it.
        if (e.kept && !e.stored) {
            // The sum is made in 64 bits and then limited, so a score of 2147483647 plus 5 stays
            // at 2147483647.
            e.scoreAfter = int32_t(std::clamp<int64_t>(int64_t(e.heldScore) + e.scoreDelta, INT32_MIN, INT32_MAX));
            SqliteUse keep(c.keepRobot);
            if (keep->Bind(1, e.userId)
                    .Bind(2, e.name)
                    .Bind(3, e.silverAfter)
                    .Bind(4, e.scoreAfter)
                    .Bind(5, e.silverDelta)
                    .Step() != SQLITE_DONE)
                return false;
            continue;
        }
        // An entry neither kept nor stored still took part in the settlement, but nothing is
        // written for it.
        if (!e.stored) continue;
        {
            SqliteUse settle(c.settle);
            // Silver moves by the amount actually paid, while win, loss or draw follows the
            // nominal delta, so a loser who could pay nothing still counts as having lost. A
            // missing account returns no row and fails the round.
            if (settle->Bind(1, e.userId).Bind(2, e.paid).Bind(3, e.scoreDelta).Bind(4, e.silverDelta).Step() !=
                SQLITE_ROW)
                return false;
            e.silverAfter = settle->Int(0);
            e.scoreAfter = int32_t(settle->Int(1));
            // Steps past the single returned row so that the update is finished before the next
            // statement runs.
            if (settle->Step() != SQLITE_DONE) return false;
        }
        // The log stores the paid amount and the balance after it, so the two agree even when a
        // loser was short.
        SqliteUse row(c.roundRow);
        if (row->Bind(1, e.userId)
                .Bind(2, r.table)
                .Bind(3, r.round)
                .Bind(4, e.scoreDelta)
                .Bind(5, e.paid)
                .Bind(6, e.silverAfter)
                .Step() != SQLITE_DONE)
            return false;
    }
    return true;
}

TransferResult AccountStore::Transfer(uint32_t userId, int64_t amount, bool toGame, Account* after) {
    std::lock_guard<std::mutex> g(m_lock);
    // Negative amounts are refused because they would reverse the direction and slip past the
    // balance check below.
    if (!m_main || amount <= 0) return TransferResult::Failed;
    Connection& c = *m_main;
    Transaction t(c.db, &c.tx);
    if (!t.Open()) return TransferResult::Failed;
    Account a;
    // Reading inside the transaction ties the check to the same balance that the update changes.
    if (!c.Read(userId, &a)) return TransferResult::NoAccount;
    if ((toGame ? a.safeBox : a.silver) < amount) return TransferResult::NotEnough;
    // The statement adds its value to silver and subtracts it from the safe box: 500 to the game
    // gives +500 and -500, the other way the signs swap, and the sum of both stays the same.
    const int64_t sign = toGame ? 1 : -1;
    {
        SqliteUse update(c.transfer);
        if (update->Bind(1, userId).Bind(2, sign * amount).Step() != SQLITE_DONE) return TransferResult::Failed;
    }
    if (!t.Commit()) return TransferResult::Failed;
    // Filled after the commit; if this read fails, the transfer still counts as done.
    if (after) c.Read(userId, after);
    return TransferResult::Done;
}

// The amount is added as given, so a negative one takes silver away.
bool AccountStore::AddSilver(uint32_t userId, int64_t amount, Account* after) {
    std::lock_guard<std::mutex> g(m_lock);
    if (!m_main) return false;
    Connection& c = *m_main;
    Transaction t(c.db, &c.tx);
    if (!t.Open()) return false;
    {
        SqliteUse update(c.addSilver);
        // No changed row means no such account; leaving here skips the commit.
        if (update->Bind(1, userId).Bind(2, amount).Step() != SQLITE_DONE || sqlite3_changes(c.db) != 1) return false;
    }
    if (!t.Commit()) return false;
    if (after) c.Read(userId, after);
    return true;
}

// Gives the paid amounts, newest first. An empty result can mean a closed store or an account
// without recorded rounds, and SQLite takes a negative limit as no limit.
std::vector<int32_t> AccountStore::History(uint32_t userId, int limit) {
    std::lock_guard<std::mutex> g(m_lock);
    std::vector<int32_t> out;
    if (!m_main) return out;
    SqliteUse s(m_main->history);
    s->Bind(1, userId).Bind(2, limit);
    while (s->Step() == SQLITE_ROW) out.push_back(int32_t(s->Int(0)));
    return out;
}

}  // namespace srv
