// The local server's accounts as the stand-in hall reads them: the server's database
// (kwzp_server.db in the data folder), opened read-only for each look-up and closed again, so the
// hall never holds or changes the server's file. The hall then shows the names and figures the
// server holds.
#pragma once
#include <cstdint>
#include <string>

namespace halltool {

struct ServerAccount {
    std::string name;  // GBK
    int64_t silver = 0;
    int32_t score = 0;
    int32_t won = 0, lost = 0, drawn = 0, played = 0;
};

class ServerAccounts {
public:
    ServerAccounts() = default;  // no database: every look-up fails
    explicit ServerAccounts(std::string dbPath) : m_path(std::move(dbPath)) {}

    // False when the database or the account is missing (or cannot be read).
    bool Find(uint32_t userId, ServerAccount* out) const;

private:
    std::string m_path;
};

}  // namespace halltool
