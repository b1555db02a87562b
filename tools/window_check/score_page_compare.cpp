#include "tools/window_check/score_page_compare.h"

#include <sqlite3.h>

#include <algorithm>
#include <numeric>
#include <sstream>

#include "tools/window_check/window_map.h"

namespace wcheck {

namespace {

std::string Column(size_t j, const ScorePage& page) {
    return "column " + std::to_string(j + 1) +
           (j < page.rounds.size() ? " (round " + std::to_string(page.rounds[j]) + ")" : "");
}

bool SameOccupants(const ServerSettlement& a, const ServerSettlement& b) {
    for (int c = 0; c < 4; ++c) {
        const ServerChair* x = a.Chair(c);
        const ServerChair* y = b.Chair(c);
        if ((x ? x->user : 0) != (y ? y->user : 0)) return false;
    }
    return true;
}

}  // namespace

bool ParseScorePage(const std::string& mapText, ScorePage* out, std::string* error) {
    ScorePage page;
    std::istringstream lines(mapText);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        bool ok = true;
        if (kind == "scorepage") {
            int shown = 0, silver = 0, round = 0;
            ok = !page.present && in >> shown >> silver && (shown == 0 || shown == 1) && (silver == 0 || silver == 1);
            page.present = true;
            page.shown = shown == 1;
            page.silver = silver == 1;
            while (ok && in >> round) page.rounds.push_back(round);
            ok = ok && in.eof();
        } else if (kind == "scorerow") {
            ScorePageRow row;
            std::string hex;
            long long value = 0;
            ok = page.present && in >> row.chair >> hex >> row.total && (hex == "-" || DecodeHex(hex, &row.name));
            while (ok && in >> value) row.values.push_back(value);
            ok = ok && in.eof() && row.values.size() == page.rounds.size();
            if (ok) page.rows.push_back(std::move(row));
        }
        if (!ok) {
            if (error) *error = "bad score page line: " + line;
            return false;
        }
    }
    *out = std::move(page);
    return true;
}

std::string ScorePageText(const ScorePage& page) {
    std::ostringstream out;
    out << "rounds " << (page.silver ? "silver" : "score");
    for (int r : page.rounds) out << " " << r;
    out << "\n";
    for (const ScorePageRow& row : page.rows) {
        out << "row " << row.chair << " " << (row.name.empty() ? "-" : EncodeHex(row.name)) << " " << row.total;
        for (long long v : row.values) out << " " << v;
        out << "\n";
    }
    return out.str();
}

bool ReadAccountRounds(const std::string& db, int user, int limit, AccountRounds* out, std::string* error) {
    sqlite3* h = nullptr;
    bool ok = false;
    *error = "cannot read the account of user " + std::to_string(user) + " in " + db;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(h, 2000);
        AccountRounds read;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, "SELECT name FROM accounts WHERE user_id = ?", -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_int(st, 1, user);
            if (sqlite3_step(st) == SQLITE_ROW) {
                const void* name = sqlite3_column_blob(st, 0);
                read.name.assign(static_cast<const char*>(name ? name : ""), size_t(sqlite3_column_bytes(st, 0)));
                ok = true;
            }
        }
        sqlite3_finalize(st);
        st = nullptr;
        ok = ok && sqlite3_prepare_v2(h,
                                      "SELECT table_no, round_no, score_delta, silver_delta FROM rounds"
                                      " WHERE user_id = ? ORDER BY id DESC LIMIT ?",
                                      -1, &st, nullptr) == SQLITE_OK;
        if (ok) {
            sqlite3_bind_int(st, 1, user);
            sqlite3_bind_int(st, 2, limit);
            int rc = 0;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                SettledRow row;
                row.table = sqlite3_column_int(st, 0);
                row.round = sqlite3_column_int(st, 1);
                row.scoreDelta = sqlite3_column_int64(st, 2);
                row.silverDelta = sqlite3_column_int64(st, 3);
                read.newestFirst.push_back(row);
            }
            ok = rc == SQLITE_DONE;
        }
        sqlite3_finalize(st);
        if (ok) *out = std::move(read);
    }
    sqlite3_close(h);
    return ok;
}

std::string ScorePageProblem(const ScorePage& page, const std::vector<ServerSettlement>& settlements, int table,
                             const std::map<uint32_t, AccountRounds>& accounts) {
    if (!page.present) return "the screen shows no score page";
    std::vector<const ServerSettlement*> rounds;
    for (const ServerSettlement& s : settlements)
        if (s.table == table) rounds.push_back(&s);
    if (rounds.empty()) return "the server's log tells no round of table " + std::to_string(table);
    // The rounds the present players played together: from the last change of the table's players.
    const ServerSettlement& last = *rounds.back();
    size_t together = 0;
    while (together < rounds.size() && SameOccupants(*rounds[rounds.size() - 1 - together], last)) ++together;
    const size_t shown = std::min<size_t>(together, 30);
    if (page.rounds.size() != shown)
        return "the page holds " + std::to_string(page.rounds.size()) + " rounds where the table's players played " +
               std::to_string(together) + " together since its players last changed";
    std::vector<int> chairs;
    for (const ServerChair& c : last.chairs) chairs.push_back(c.chair);
    std::sort(chairs.begin(), chairs.end());
    std::vector<int> rowChairs;
    for (const ScorePageRow& row : page.rows) rowChairs.push_back(row.chair);
    std::sort(rowChairs.begin(), rowChairs.end());
    if (rowChairs != chairs)
        return "the page has " + std::to_string(page.rows.size()) + " rows, the table " +
               std::to_string(chairs.size()) + " players";
    for (const ScorePageRow& row : page.rows) {
        const ServerChair* occupant = last.Chair(row.chair);
        const uint32_t user = occupant->user;
        const auto account = accounts.find(user);
        const std::string who =
            "the row of chair " + std::to_string(row.chair) + " (user " + std::to_string(user) + ")";
        if (account != accounts.end() && row.name != account->second.name)
            return who + " is named " + EncodeHex(row.name) + ", the account " + EncodeHex(account->second.name);
        if (account == accounts.end())
            for (const auto& [other, rounds] : accounts)
                if (row.name == rounds.name)
                    return who + ", a computer player's, carries the name of user " + std::to_string(other);
        for (size_t j = 0; j < shown; ++j) {
            const ServerChair* settled = rounds[rounds.size() - 1 - j]->Chair(row.chair);
            const long long want = page.silver ? settled->silver : settled->score;
            if (row.values[j] != want)
                return who + " shows " + std::to_string(row.values[j]) + " in " + Column(j, page) +
                       ", the server settled " + std::to_string(want) + " for its player";
            if (account == accounts.end()) continue;
            const std::vector<SettledRow>& own = account->second.newestFirst;
            if (j >= own.size())
                return who + " shows " + std::to_string(shown) + " rounds, the database holds " +
                       std::to_string(own.size()) + " of its player";
            const long long stored = page.silver ? own[j].silverDelta : own[j].scoreDelta;
            if (row.values[j] != stored || own[j].table != table)
                return who + " shows " + std::to_string(row.values[j]) + " in " + Column(j, page) +
                       ", its player's rounds row there is " + std::to_string(stored) + " of table " +
                       std::to_string(own[j].table);
        }
        const long long sum = std::accumulate(row.values.begin(), row.values.end(), 0LL);
        if (together <= 30 && row.total != sum)
            return who + " totals " + std::to_string(row.total) + ", its rounds add to " + std::to_string(sum);
    }
    return "";
}

}  // namespace wcheck
