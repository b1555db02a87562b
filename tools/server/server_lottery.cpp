// The stand-in server's lottery: the figures sent to a player who entered (the lottery is open,
// its draws, cost and credit), a draw answered with a prize from the table of the server's
// settings, the draw and a silver prize committed in one database transaction, and the phone
// number of a phone prize, kept in the database and never relayed, shown or logged.
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "tools/server/game_server.h"
#include "tools/server/server_key.h"
#include "tools/server/server_safe_box.h"
#include "tools/server/server_tables.h"

namespace srv {

namespace {

constexpr uint32_t NTF_LOTTERY_STATUS = 214100, NTF_LOTTERY_UPDATE = 214101, NTF_LOTTERY_WIN = 214102,
                   NTF_LOTTERY_STATE = 19840341;
constexpr uint32_t GAMEMSG_LOTTERY_PHONE = 19840340;
constexpr size_t kPhoneBytes = 12;

struct Prize {
    int32_t kind = 0, value = 0, weight = 0;
};

// "kind:value:weight" entries separated by ';'; malformed entries are skipped.
std::vector<Prize> ParsePrizes(const std::string& table) {
    std::vector<Prize> prizes;
    size_t start = 0;
    while (start <= table.size()) {
        const size_t end = std::min(table.find(';', start), table.size());
        const std::string entry = table.substr(start, end - start);
        Prize p;
        char tail = 0;
        if (std::sscanf(entry.c_str(), "%d:%d:%d%c", &p.kind, &p.value, &p.weight, &tail) == 3 && p.weight > 0 &&
            (p.kind == 1 || p.kind == 2) && p.value > 0)
            prizes.push_back(p);
        start = end + 1;
    }
    return prizes;
}

// The lottery's rows beside the accounts, one connection per use (draws are rare).
class LotteryDb {
public:
    explicit LotteryDb(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close(m_db);
            m_db = nullptr;
            return;
        }
        sqlite3_busy_timeout(m_db, 5000);
        if (!Exec("CREATE TABLE IF NOT EXISTS lottery (user_id INTEGER PRIMARY KEY, used INTEGER NOT NULL,"
                  " phone BLOB)")) {
            sqlite3_close(m_db);
            m_db = nullptr;
        }
    }
    ~LotteryDb() { sqlite3_close(m_db); }
    bool Ok() const { return m_db != nullptr; }
    bool Exec(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    // Runs sql with the integer parameters; the first column of the first row when asked.
    bool Run(const char* sql, std::initializer_list<int64_t> params, int64_t* first = nullptr) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK) return false;
        int i = 1;
        for (int64_t v : params) sqlite3_bind_int64(st, i++, v);
        const int rc = sqlite3_step(st);
        if (first) *first = rc == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
        sqlite3_finalize(st);
        return rc == SQLITE_ROW || rc == SQLITE_DONE;
    }
    bool StorePhone(int64_t user, const std::string& phone) {
        sqlite3_stmt* st = nullptr;
        if (!Run("INSERT OR IGNORE INTO lottery (user_id, used) VALUES (?1, 0)", {user}) ||
            sqlite3_prepare_v2(m_db, "UPDATE lottery SET phone = ?2 WHERE user_id = ?1", -1, &st, nullptr) != SQLITE_OK)
            return false;
        sqlite3_bind_int64(st, 1, user);
        sqlite3_bind_blob(st, 2, phone.data(), static_cast<int>(phone.size()), SQLITE_TRANSIENT);
        const bool ok = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_finalize(st);
        return ok;
    }

private:
    sqlite3* m_db = nullptr;
};

}  // namespace

std::string GameServer::LotteryDbPath() const {
    std::string home = m_options.home.empty() ? HomeFolder() : m_options.home;
    if (!home.empty() && home.back() != '/') home += '/';
    return home + "kwzp_server.db";
}

int32_t GameServer::LotteryUsed(uint32_t userId) {
    LotteryDb db(LotteryDbPath());
    int64_t used = 0;
    if (db.Ok()) db.Run("SELECT used FROM lottery WHERE user_id = ?1", {userId}, &used);
    return static_cast<int32_t>(used);
}

void GameServer::SendLotteryStatus(Conn& c) {
    if (c.lookOn || m_options.lotteryDraws <= 0) return;
    Notify(c, NTF_LOTTERY_STATE, Words({0, 0, 0, 0}));
    Notify(c, NTF_LOTTERY_STATUS,
           Words({0, 0, uint32_t(m_options.lotteryCredit), uint32_t(m_options.lotteryCost),
                  uint32_t(m_options.lotteryDraws), uint32_t(LotteryUsed(c.userId))}));
}

void GameServer::LotteryDraw(Event& e) {
    Conn& c = *e.conn;
    // The draw request is the identity head, the name and the machine id (428 bytes).
    if (e.data.size() < 428 || GetWord(e.data, 0) != c.userId || c.lookOn) return;
    const std::vector<Prize> prizes = ParsePrizes(m_options.lotteryPrizes);
    LotteryDb db(LotteryDbPath());
    if (prizes.empty() || !db.Ok() || !db.Exec("BEGIN IMMEDIATE")) return;
    int64_t used = 0;
    db.Run("INSERT OR IGNORE INTO lottery (user_id, used) VALUES (?1, 0)", {c.userId});
    db.Run("SELECT used FROM lottery WHERE user_id = ?1", {c.userId}, &used);
    const int64_t cost = m_options.lotteryCost, credit = m_options.lotteryCredit;
    if (used >= m_options.lotteryDraws || credit - used * cost < cost) {
        db.Exec("ROLLBACK");
        return;
    }
    int total = 0;
    for (const Prize& p : prizes) total += p.weight;
    int pick = plat::RandomBelow(total);
    Prize prize = prizes.back();
    for (const Prize& p : prizes) {
        if (pick < p.weight) {
            prize = p;
            break;
        }
        pick -= p.weight;
    }
    // The draw and its silver go together or not at all.
    const bool ok = db.Run("UPDATE lottery SET used = used + 1 WHERE user_id = ?1", {c.userId}) &&
                    (prize.kind != 1 ||
                     db.Run("UPDATE accounts SET silver = silver + ?2 WHERE user_id = ?1", {c.userId, prize.value})) &&
                    db.Exec("COMMIT");
    if (!ok) {
        db.Exec("ROLLBACK");
        return;
    }
    ++used;
    Account after;
    if (prize.kind == 1 && c.table >= 0 && m_store.Get(c.userId, &after)) {
        // The drawer's client adds the prize itself from the win notice.
        TellSeatSilver(*m_tables[size_t(c.table)], c.chair, after.silver,
                       SeatSilverRecord(c.userId, c.chair, seat_silver::KIND_LOTTERY, prize.value, after.silver),
                       c.chair);
    }
    Notify(c, NTF_LOTTERY_WIN, Words({0, uint32_t(prize.kind), uint32_t(prize.value)}));
    Notify(c, NTF_LOTTERY_UPDATE,
           Words({0, uint32_t(m_options.lotteryDraws), uint32_t(cost), 0, uint32_t(credit), uint32_t(used)}));
}

bool GameServer::TakeLotteryPhone(Event& e) {
    const Bytes& d = e.data;
    if (GetWord(d, game_msg::TYPE) != GAMEMSG_LOTTERY_PHONE) return false;
    Conn& c = *e.conn;
    const uint32_t length = GetWord(d, game_msg::LENGTH);
    bool valid = length == kPhoneBytes && d.size() >= game_msg::HEAD_BYTES + kPhoneBytes && !c.lookOn &&
                 d[game_msg::HEAD_BYTES + 11] == 0;
    for (size_t i = 0; valid && i < 11; ++i)
        valid = d[game_msg::HEAD_BYTES + i] >= '0' && d[game_msg::HEAD_BYTES + i] <= '9';
    if (valid) {
        const std::string phone(reinterpret_cast<const char*>(d.data() + game_msg::HEAD_BYTES), 11);
        LotteryDb db(LotteryDbPath());
        valid = db.Ok() && db.StorePhone(c.userId, phone);
    }
    // Only the sender hears of it; the number reaches no other player.
    Reply(c, e, valid ? RC_SUCCESS : RC_INVALID_PARAM);
    return true;
}

}  // namespace srv
