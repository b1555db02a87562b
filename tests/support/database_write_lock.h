// Another connection to an SQLite database that holds its write lock, as a slow disk or another
// writer would: no transaction of the owner (the local server) commits until Release.
#pragma once
#include <sqlite3.h>

#include <string>

namespace testutil {

class DatabaseWriteLock {
public:
    explicit DatabaseWriteLock(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(m_db, 5000);
            m_held = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        }
    }
    ~DatabaseWriteLock() {
        Release();
        sqlite3_close(m_db);
    }
    DatabaseWriteLock(const DatabaseWriteLock&) = delete;
    DatabaseWriteLock& operator=(const DatabaseWriteLock&) = delete;
    bool Held() const { return m_held; }
    void Release() {
        if (m_held) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        m_held = false;
    }

private:
    sqlite3* m_db = nullptr;
    bool m_held = false;
};

}  // namespace testutil
