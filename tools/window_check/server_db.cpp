/*
 * Runs parameterised read-only SQL against the server's SQLite file and hands the result rows to a
 * callback. QueryServerDb opens, prepares, binds, steps and closes within one call, so no
 * connection outlives a query; the count and rounds readers are thin layers over it. A DbRow
 * merely borrows the running statement and is valid only inside the callback, which must copy out
 * what it keeps.
 */
#include "tools/window_check/server_db.h"

#include <sqlite3.h>

#include <utility>

namespace wcheck {

int DbRow::Int(int column) const { return sqlite3_column_int(m_st, column); }

long long DbRow::Int64(int column) const { return sqlite3_column_int64(m_st, column); }

std::string DbRow::Bytes(int column) const {
    // SQLite gives a null pointer for NULL and for an empty blob, and a std::string may not be
    // built from null, hence the "". The length is asked after the pointer, so that it counts the
    // bytes just fetched.
    const void* bytes = sqlite3_column_blob(m_st, column);
    return std::string(static_cast<const char*>(bytes ? bytes : ""), size_t(sqlite3_column_bytes(m_st, column)));
}

bool QueryServerDb(const std::string& db, const char* sql, std::initializer_list<int> ints,
                   const std::function<void(const DbRow&)>& row, std::string* error) {
    sqlite3* h = nullptr;
    sqlite3_stmt* st = nullptr;
    std::string failed;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        failed = "it cannot be opened";
    } else {
        sqlite3_busy_timeout(h, 2000);
        if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) != SQLITE_OK) failed = "the query cannot be prepared";
        // SQLite numbers parameters from 1. One numbered ?1 takes a single value however often the
        // query repeats it.
        int at = 1;
        for (const int value : ints) {
            if (!failed.empty()) break;
            if (sqlite3_bind_int(st, at, value) != SQLITE_OK)
                failed = "the query's parameter " + std::to_string(at) + " cannot be bound";
            ++at;
        }
        int rc = SQLITE_DONE;
        while (failed.empty() && (rc = sqlite3_step(st)) == SQLITE_ROW) row(DbRow(st));
        if (failed.empty() && rc != SQLITE_DONE) failed = "the query failed";
    }
    // The message is read while the handle is still open, since finalizing and closing would lose
    // it.
    if (!failed.empty() && error)
        *error = "cannot read the server's database " + db + ": " + failed + " (" +
                 (h ? sqlite3_errmsg(h) : "out of memory") + "): " + sql;
    // The statement goes first: sqlite3_close refuses a connection with an unfinalized statement.
    // Both calls accept null, so the failure paths end here too.
    sqlite3_finalize(st);
    sqlite3_close(h);
    return failed.empty();
}

int QueryServerCount(const std::string& db, const char* sql, std::initializer_list<int> ints, int noRow) {
    int value = noRow;
    bool first = true;
    // Later rows are still stepped through but change nothing.
    const auto read = [&](const DbRow& r) {
        if (first) value = r.Int(0);
        first = false;
    };
    return QueryServerDb(db, sql, ints, read, nullptr) ? value : -1;
}

bool ReadRoundsRows(const std::string& db, int user, RoundsOrder order, int limit, int offset,
                    std::vector<SettledRow>* out, std::string* error) {
    const std::string sql =
        std::string("SELECT table_no, round_no, score_delta, silver_delta FROM rounds WHERE user_id = ? ORDER BY id") +
        (order == RoundsOrder::NewestFirst ? " DESC" : "") + " LIMIT ? OFFSET ?";
    std::vector<SettledRow> rows;
    const bool ok = QueryServerDb(
        db, sql.c_str(), {user, limit, offset},
        [&rows](const DbRow& r) {
            rows.push_back(SettledRow{r.Int(0), r.Int(1), r.Int64(2), r.Int64(3)});
        },
        error);
    // The caller's vector is replaced only after the whole query succeeded, so a failure midway
    // leaves it as it was.
    if (ok) *out = std::move(rows);
    return ok;
}

}  // namespace wcheck
