// SubsidyStore: the subsidy claims of each user and day in the server's SQLite database, so that
// the activity's daily number holds across restarts. A claim checks the silver, counts the day's
// claims and pays in one transaction.
#pragma once
#include <cstdint>
#include <string>

struct sqlite3;

namespace srv {

enum class SubsidyClaim { Paid, NotPoor, DailyLimit, NoAccount, Failed };

class SubsidyStore {
public:
    SubsidyStore() = default;
    ~SubsidyStore();
    SubsidyStore(const SubsidyStore&) = delete;
    SubsidyStore& operator=(const SubsidyStore&) = delete;

    // Opens the database the account store made (it checked the file's owner and mode).
    bool Open(const std::string& path);
    void Close();
    const std::string& Error() const { return m_error; }

    // Pays amount into the game when the user's silver (game and safe box) is below limit and
    // fewer than daily claims were paid on day (a local date as YYYYMMDD). *silverAfter: the
    // game silver after a payment.
    SubsidyClaim Claim(uint32_t userId, int32_t day, int64_t limit, int32_t daily, int64_t amount,
                       int64_t* silverAfter);
    // Claims paid to the user on day.
    int32_t ClaimsOn(uint32_t userId, int32_t day);

private:
    bool Exec(const char* sql);

    sqlite3* m_db = nullptr;
    std::string m_error;
};

// Today's local date as YYYYMMDD.
int32_t LocalDay();

}  // namespace srv
