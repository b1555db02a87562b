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

using Statement = SqliteStatement;

using Transaction = SqliteTransaction;

// A file of the database that is this user's alone: a regular file that no one else owns and
// that neither the group nor others may read or write. The main file is created owner-only (its
// WAL and SHM files take its mode); an existing one is checked through the opened descriptor.
// A missing WAL or SHM file passes when mayBeMissing.
bool OwnerOnly(const std::string& path, bool create, bool mayBeMissing, std::string* why) {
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
    if ((st.st_mode & 077) != 0) {
        *why = path + ": others may read it; make it private to its owner (chmod 600)";
        return false;
    }
    return true;
}

constexpr const char* kSelectAccount =
    "SELECT name, silver, safebox, score, won, lost, drawn, played FROM accounts WHERE user_id = ?1";

}  // namespace

AccountStore::~AccountStore() { Close(); }

bool AccountStore::Open(const std::string& path) {
    std::lock_guard<std::mutex> g(m_lock);
    if (m_db) return true;
    if (!OwnerOnly(path, true, false, &m_error) || !OwnerOnly(path + "-wal", false, true, &m_error) ||
        !OwnerOnly(path + "-shm", false, true, &m_error))
        return false;
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        m_error = m_db ? sqlite3_errmsg(m_db) : "cannot open the database";
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    sqlite3_busy_timeout(m_db, 5000);
    // WAL with full syncs: a committed round survives a killed process.
    if (!Exec("PRAGMA journal_mode=WAL") || !Exec("PRAGMA synchronous=FULL") ||
        !Exec("CREATE TABLE IF NOT EXISTS accounts ("
              " user_id INTEGER PRIMARY KEY, name BLOB NOT NULL, silver INTEGER NOT NULL,"
              " safebox INTEGER NOT NULL, score INTEGER NOT NULL DEFAULT 0, won INTEGER NOT NULL DEFAULT 0,"
              " lost INTEGER NOT NULL DEFAULT 0, drawn INTEGER NOT NULL DEFAULT 0,"
              " played INTEGER NOT NULL DEFAULT 0)") ||
        !Exec("CREATE TABLE IF NOT EXISTS rounds ("
              " id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL, table_no INTEGER NOT NULL,"
              " round_no INTEGER NOT NULL, score_delta INTEGER NOT NULL, silver_delta INTEGER NOT NULL,"
              " silver_after INTEGER NOT NULL)") ||
        !Exec("CREATE INDEX IF NOT EXISTS rounds_user ON rounds(user_id, id)")) {
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    return true;
}

void AccountStore::Close() {
    std::lock_guard<std::mutex> g(m_lock);
    if (m_db) sqlite3_close(m_db);
    m_db = nullptr;
}

bool AccountStore::Exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    m_error = message ? message : "sqlite error";
    sqlite3_free(message);
    return false;
}

bool AccountStore::ReadLocked(uint32_t userId, Account* out) {
    Statement s(m_db, kSelectAccount);
    if (!s.Ok() || s.Bind(1, userId).Step() != SQLITE_ROW) return false;
    out->userId = userId;
    out->name = s.Blob(0);
    out->silver = s.Int(1);
    out->safeBox = s.Int(2);
    out->score = int32_t(s.Int(3));
    out->won = int32_t(s.Int(4));
    out->lost = int32_t(s.Int(5));
    out->drawn = int32_t(s.Int(6));
    out->played = int32_t(s.Int(7));
    return true;
}

bool AccountStore::Get(uint32_t userId, Account* out) {
    std::lock_guard<std::mutex> g(m_lock);
    return m_db && ReadLocked(userId, out);
}

bool AccountStore::GetOrCreate(uint32_t userId, const std::string& name, int64_t silver, int64_t safeBox,
                               Account* out) {
    std::lock_guard<std::mutex> g(m_lock);
    if (!m_db) return false;
    Transaction t(m_db);
    if (!t.Open()) return false;
    Statement insert(m_db, "INSERT OR IGNORE INTO accounts (user_id, name, silver, safebox) VALUES (?1, ?2, ?3, ?4)");
    if (insert.Bind(1, userId).Bind(2, name).Bind(3, silver).Bind(4, safeBox).Step() != SQLITE_DONE) return false;
    if (!t.Commit()) return false;
    return ReadLocked(userId, out);
}

bool AccountStore::Rename(uint32_t userId, const std::string& name) {
    std::lock_guard<std::mutex> g(m_lock);
    if (!m_db) return false;
    Statement s(m_db, "UPDATE accounts SET name = ?2 WHERE user_id = ?1");
    return s.Bind(1, userId).Bind(2, name).Step() == SQLITE_DONE && sqlite3_changes(m_db) == 1;
}

int64_t SettleSilver(std::vector<RoundEntry>& entries, std::string* note) {
    int64_t shortfall = 0, gains = 0;
    for (RoundEntry& e : entries) {
        e.paid = e.silverDelta;
        if (e.silverDelta < 0) {
            e.paid = -std::min<int64_t>(-int64_t(e.silverDelta), std::max<int64_t>(e.held, 0));
            shortfall += e.paid - e.silverDelta;
        } else {
            gains += e.silverDelta;
        }
    }
    if (shortfall > 0 && gains > 0) {
        const int64_t cut = std::min(shortfall, gains);
        int64_t taken = 0;
        for (RoundEntry& e : entries)
            if (e.silverDelta > 0) {
                const int64_t share = cut * e.silverDelta / gains;
                e.paid -= share;
                taken += share;
            }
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

bool AccountStore::RecordRound(int32_t table, int32_t round, std::vector<RoundEntry>& entries, std::string* note) {
    std::lock_guard<std::mutex> g(m_lock);
    if (!m_db) return false;
    Transaction t(m_db);
    if (!t.Open()) return false;
    // What the accounts hold now, fees, refunds and awards booked during the round included.
    for (RoundEntry& e : entries) {
        if (!e.stored) continue;
        Account a;
        if (!ReadLocked(e.userId, &a)) return false;
        e.held = a.silver;
    }
    SettleSilver(entries, note);
    for (RoundEntry& e : entries) {
        if (e.kept && !e.stored) {
            e.scoreAfter = int32_t(std::clamp<int64_t>(int64_t(e.heldScore) + e.scoreDelta, INT32_MIN, INT32_MAX));
            Statement keep(m_db,
                           "INSERT INTO accounts (user_id, name, silver, safebox, score, won, lost, drawn, played)"
                           " VALUES (?1, ?2, ?3, 0, ?4, ?5 > 0, ?5 < 0, ?5 = 0, 1)"
                           " ON CONFLICT(user_id) DO UPDATE SET name = ?2, silver = ?3, score = ?4,"
                           " played = played + 1, won = won + (?5 > 0), lost = lost + (?5 < 0),"
                           " drawn = drawn + (?5 = 0)");
            if (keep.Bind(1, e.userId)
                    .Bind(2, e.name)
                    .Bind(3, e.silverAfter)
                    .Bind(4, e.scoreAfter)
                    .Bind(5, e.silverDelta)
                    .Step() != SQLITE_DONE)
                return false;
            continue;
        }
        if (!e.stored) continue;
        Statement update(m_db, "UPDATE accounts SET silver = silver + ?2, score = score + ?3,"
                               " played = played + 1,"
                               " won = won + (?4 > 0), lost = lost + (?4 < 0), drawn = drawn + (?4 = 0)"
                               " WHERE user_id = ?1");
        if (update.Bind(1, e.userId).Bind(2, e.paid).Bind(3, e.scoreDelta).Bind(4, e.silverDelta).Step() != SQLITE_DONE)
            return false;
        Statement read(m_db, "SELECT silver, score FROM accounts WHERE user_id = ?1");
        if (read.Bind(1, e.userId).Step() != SQLITE_ROW) return false;
        e.silverAfter = read.Int(0);
        e.scoreAfter = int32_t(read.Int(1));
        Statement row(m_db, "INSERT INTO rounds (user_id, table_no, round_no, score_delta, silver_delta, silver_after)"
                            " VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
        if (row.Bind(1, e.userId)
                .Bind(2, table)
                .Bind(3, round)
                .Bind(4, e.scoreDelta)
                .Bind(5, e.paid)
                .Bind(6, e.silverAfter)
                .Step() != SQLITE_DONE)
            return false;
    }
    return t.Commit();
}

TransferResult AccountStore::Transfer(uint32_t userId, int64_t amount, bool toGame, Account* after) {
    std::lock_guard<std::mutex> g(m_lock);
    if (!m_db || amount <= 0) return TransferResult::Failed;
    Transaction t(m_db);
    if (!t.Open()) return TransferResult::Failed;
    Account a;
    if (!ReadLocked(userId, &a)) return TransferResult::NoAccount;
    if ((toGame ? a.safeBox : a.silver) < amount) return TransferResult::NotEnough;
    const int64_t sign = toGame ? 1 : -1;
    Statement update(m_db, "UPDATE accounts SET silver = silver + ?2, safebox = safebox - ?2 WHERE user_id = ?1");
    if (update.Bind(1, userId).Bind(2, sign * amount).Step() != SQLITE_DONE) return TransferResult::Failed;
    if (!t.Commit()) return TransferResult::Failed;
    if (after) ReadLocked(userId, after);
    return TransferResult::Done;
}

bool AccountStore::AddSilver(uint32_t userId, int64_t amount, Account* after) {
    std::lock_guard<std::mutex> g(m_lock);
    if (!m_db) return false;
    Transaction t(m_db);
    if (!t.Open()) return false;
    Statement update(m_db, "UPDATE accounts SET silver = silver + ?2 WHERE user_id = ?1");
    if (update.Bind(1, userId).Bind(2, amount).Step() != SQLITE_DONE || sqlite3_changes(m_db) != 1) return false;
    if (!t.Commit()) return false;
    if (after) ReadLocked(userId, after);
    return true;
}

std::vector<int32_t> AccountStore::History(uint32_t userId, int limit) {
    std::lock_guard<std::mutex> g(m_lock);
    std::vector<int32_t> out;
    if (!m_db) return out;
    Statement s(m_db, "SELECT silver_delta FROM rounds WHERE user_id = ?1 ORDER BY id DESC LIMIT ?2");
    s.Bind(1, userId).Bind(2, limit);
    while (s.Step() == SQLITE_ROW) out.push_back(int32_t(s.Int(0)));
    return out;
}

}  // namespace srv
