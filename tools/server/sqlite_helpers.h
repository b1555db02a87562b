// What the server's SQLite stores share: a prepared statement (used once, or kept and used again),
// a transaction, and opening the database file the account store created.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace srv {

// A prepared statement that finalizes itself; a statement that failed to prepare steps to an error.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) m_stmt = nullptr;
    }
    ~SqliteStatement() { sqlite3_finalize(m_stmt); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    bool Ok() const { return m_stmt != nullptr; }
    SqliteStatement& Bind(int i, int64_t v) {
        if (m_stmt) sqlite3_bind_int64(m_stmt, i, v);
        return *this;
    }
    SqliteStatement& Bind(int i, const std::string& v) {
        if (m_stmt) sqlite3_bind_blob(m_stmt, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    int Step() { return m_stmt ? sqlite3_step(m_stmt) : SQLITE_ERROR; }
    // Ends the use of a kept statement: a read left on a row would hold its snapshot open.
    void Reset() {
        if (m_stmt) sqlite3_reset(m_stmt), sqlite3_clear_bindings(m_stmt);
    }
    bool Done() { return Step() == SQLITE_DONE; }
    int64_t Int(int col) { return sqlite3_column_int64(m_stmt, col); }
    std::string Blob(int col) {
        const void* p = sqlite3_column_blob(m_stmt, col);
        const int n = sqlite3_column_bytes(m_stmt, col);
        return p && n > 0 ? std::string(static_cast<const char*>(p), size_t(n)) : std::string();
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

// One use of a statement kept prepared: reset when the use ends, whichever way it ends.
class SqliteUse {
public:
    explicit SqliteUse(SqliteStatement& s) : m_s(s) {}
    ~SqliteUse() { m_s.Reset(); }
    SqliteUse(const SqliteUse&) = delete;
    SqliteUse& operator=(const SqliteUse&) = delete;
    SqliteStatement* operator->() const { return &m_s; }

private:
    SqliteStatement& m_s;
};

// Opens the existing database file for a further store (no create: the account store made the
// file private before anything was written to it), waiting up to 5 s on a busy lock and writing
// with full sync. On failure *db is null and *error says why.
inline bool OpenStoreDatabase(const std::string& path, sqlite3** db, std::string* error) {
    if (sqlite3_open_v2(path.c_str(), db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK) {
        *error = *db ? sqlite3_errmsg(*db) : "cannot open the database";
        sqlite3_close(*db);
        *db = nullptr;
        return false;
    }
    sqlite3_busy_timeout(*db, 5000);
    if (sqlite3_exec(*db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    *error = sqlite3_errmsg(*db);
    sqlite3_close(*db);
    *db = nullptr;
    return false;
}

// The statements of a transaction, kept prepared by a store that begins many.
struct SqliteTransactionStatements {
    explicit SqliteTransactionStatements(sqlite3* db)
        : begin(db, "BEGIN IMMEDIATE"), commit(db, "COMMIT"), rollback(db, "ROLLBACK") {}
    bool Ok() const { return begin.Ok() && commit.Ok() && rollback.Ok(); }
    SqliteStatement begin, commit, rollback;
};

// BEGIN IMMEDIATE .. COMMIT, rolled back unless committed; with kept statements when given.
class SqliteTransaction {
public:
    explicit SqliteTransaction(sqlite3* db, SqliteTransactionStatements* kept = nullptr) : m_db(db), m_kept(kept) {
        m_open = db && Run(kept ? &kept->begin : nullptr, "BEGIN IMMEDIATE");
    }
    ~SqliteTransaction() {
        if (m_open) Run(m_kept ? &m_kept->rollback : nullptr, "ROLLBACK");
    }
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;
    bool Open() const { return m_open; }
    bool Commit() {
        if (!m_open) return false;
        m_open = false;
        if (Run(m_kept ? &m_kept->commit : nullptr, "COMMIT")) return true;
        Run(m_kept ? &m_kept->rollback : nullptr, "ROLLBACK");
        return false;
    }

private:
    bool Run(SqliteStatement* kept, const char* sql) {
        if (!kept) return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
        SqliteUse use(*kept);
        return use->Step() == SQLITE_DONE;
    }
    sqlite3* m_db;
    SqliteTransactionStatements* m_kept;
    bool m_open = false;
};

}  // namespace srv
