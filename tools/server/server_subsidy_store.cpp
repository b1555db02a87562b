/*
 * Counts and pays subsidy claims in one SQLite database, so that a day's count and the silver
 * change together. A claim is refused first by silver, then by the day's count, and writes only
 * after both pass. Until Open succeeds, claims fail and counts read 0.
 */
#include "tools/server/server_subsidy_store.h"

#include <sqlite3.h>

#include <ctime>

#include "tools/server/sqlite_helpers.h"

namespace srv {

namespace {

using Query = SqliteStatement;

}  // namespace

SubsidyStore::~SubsidyStore() { Close(); }

bool SubsidyStore::Exec(const char* sql) {
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    m_error = sqlite3_errmsg(m_db);
    return false;
}

bool SubsidyStore::Open(const std::string& path) {
    // An open store keeps its database; the path is then ignored.
    if (m_db) return true;
    if (!OpenStoreDatabase(path, &m_db, &m_error)) return false;
    if (!Exec("CREATE TABLE IF NOT EXISTS subsidy_claims ("
              " user_id INTEGER NOT NULL, day INTEGER NOT NULL, claims INTEGER NOT NULL,"
              " PRIMARY KEY (user_id, day))")) {
        Close();
        return false;
    }
    return true;
}

void SubsidyStore::Close() {
    if (m_db) sqlite3_close(m_db);
    // The null lets the destructor follow an explicit Close harmlessly.
    m_db = nullptr;
}

int32_t SubsidyStore::ClaimsOn(uint32_t userId, int32_t day) {
    if (!m_db) return 0;
    Query q(m_db, "SELECT claims FROM subsidy_claims WHERE user_id = ?1 AND day = ?2");
    return q.Bind(1, userId).Bind(2, day).Step() == SQLITE_ROW ? int32_t(q.Int(0)) : 0;
}

SubsidyClaim SubsidyStore::Claim(uint32_t userId, int32_t day, int64_t limit, int32_t daily, int64_t amount,
                                 int64_t* silverAfter) {
    if (!m_db) return SubsidyClaim::Failed;
    SqliteTransaction t(m_db);
    if (!t.Open()) return SubsidyClaim::Failed;
    {
        Query q(m_db, "SELECT silver + safebox FROM accounts WHERE user_id = ?1");
        if (q.Bind(1, userId).Step() != SQLITE_ROW) return SubsidyClaim::NoAccount;
        // With a limit of 1000, 400 in the game and 600 in the safe box is refused; 999 in all
        // passes.
        if (q.Int(0) >= limit) return SubsidyClaim::NotPoor;
    }
    // Read inside the transaction: with daily 3, counts 0 to 2 pass.
    if (ClaimsOn(userId, day) >= daily) return SubsidyClaim::DailyLimit;
    Query count(m_db, "INSERT INTO subsidy_claims (user_id, day, claims) VALUES (?1, ?2, 1)"
                      " ON CONFLICT (user_id, day) DO UPDATE SET claims = claims + 1");
    Query pay(m_db, "UPDATE accounts SET silver = silver + ?2 WHERE user_id = ?1");
    // An UPDATE that matches no row also ends in SQLITE_DONE, so the change count, which covers
    // the latest write, must be read right after the payment.
    if (count.Bind(1, userId).Bind(2, day).Step() != SQLITE_DONE ||
        pay.Bind(1, userId).Bind(2, amount).Step() != SQLITE_DONE || sqlite3_changes(m_db) != 1)
        return SubsidyClaim::Failed;
    {
        Query q(m_db, "SELECT silver FROM accounts WHERE user_id = ?1");
        if (q.Bind(1, userId).Step() != SQLITE_ROW) return SubsidyClaim::Failed;
        // Set before the commit, so it holds only when Paid is returned.
        if (silverAfter) *silverAfter = q.Int(0);
    }
    return t.Commit() ? SubsidyClaim::Paid : SubsidyClaim::Failed;
}

int32_t LocalDay() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Years count from 1900 and months from 0: 124, 2 and 5 give 20240305.
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

}  // namespace srv
