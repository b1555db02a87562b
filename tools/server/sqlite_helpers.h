// What the server's SQLite stores share: a prepared statement, a transaction, and opening the
// database file the account store created.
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

// BEGIN IMMEDIATE .. COMMIT, rolled back unless committed.
class SqliteTransaction {
public:
    explicit SqliteTransaction(sqlite3* db) : m_db(db) {
        m_open = db && sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~SqliteTransaction() {
        if (m_open) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;
    bool Open() const { return m_open; }
    bool Commit() {
        if (!m_open) return false;
        m_open = false;
        if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return true;
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }

private:
    sqlite3* m_db;
    bool m_open = false;
};

}  // namespace srv
