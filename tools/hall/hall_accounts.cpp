/*
 * Looks up one account by user id in an SQLite file, through a read-only connection that Find
 * opens and closes within each call.
 */
#include "tools/hall/hall_accounts.h"

#include <sqlite3.h>

#include "tools/server/sqlite_helpers.h"

namespace halltool {
namespace {

// A read-only connection, closed when it goes.
class ReadOnlyDb {
public:
    explicit ReadOnlyDb(const std::string& path) {
        if (path.empty() ||
            sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK) {
            // SQLite usually hands back a handle even when opening fails, and it must still be
            // closed; closing null does nothing.
            sqlite3_close(m_db);
            m_db = nullptr;
            return;
        }
        sqlite3_busy_timeout(m_db, 2000);  // the server holds its write lock only briefly
    }
    ~ReadOnlyDb() { sqlite3_close(m_db); }
    ReadOnlyDb(const ReadOnlyDb&) = delete;
    ReadOnlyDb& operator=(const ReadOnlyDb&) = delete;
    sqlite3* Get() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

}  // namespace

bool ServerAccounts::Find(uint32_t userId, ServerAccount* out) const {
    ReadOnlyDb db(m_path);
    if (!db.Get()) return false;
    // Declared after db, so it is destroyed before the connection closes.
    srv::SqliteStatement s(db.Get(),
                           "SELECT name, silver, score, won, lost, drawn, played FROM accounts WHERE user_id = ?1");
    // No row and a failed read both end here, before out is touched.
    if (s.Bind(1, int64_t(userId)).Step() != SQLITE_ROW) return false;
    out->name = s.Blob(0);
    out->silver = s.Int(1);
    out->score = int32_t(s.Int(2));
    out->won = int32_t(s.Int(3));
    out->lost = int32_t(s.Int(4));
    out->drawn = int32_t(s.Int(5));
    out->played = int32_t(s.Int(6));
    return true;
}

}  // namespace halltool
