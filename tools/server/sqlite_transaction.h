// BEGIN IMMEDIATE .. COMMIT on one of the server's SQLite databases, rolled back unless committed.
#pragma once

#include <sqlite3.h>

namespace srv {

// Holds a write transaction for the life of a scope: the constructor takes the write lock at once,
// and leaving without a successful Commit undoes everything. A null or busy database leaves Open
// false, so check it before writing.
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
        // A COMMIT that fails can leave the transaction open in SQLite.
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }

private:
    sqlite3* m_db;
    bool m_open = false;
};

}  // namespace srv
