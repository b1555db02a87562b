/*
 * Checks the score page on the screen against two independent records, the server's settlements
 * and the accounts' rows in its database. ParseScorePage turns the window map's text into a
 * ScorePage, and ReadAccountRounds fetches an account's name and newest rounds. ScorePageProblem
 * then compares them cell by cell and returns the first mismatch as a sentence, or an empty string
 * when all agree. The page's columns and the database rows both run from the newest round back,
 * while the settlements run from the oldest on.
 */
#include "tools/window_check/score_page_compare.h"

#include <algorithm>
#include <numeric>
#include <sstream>
#include <utility>

#include "tools/window_check/server_db.h"
#include "tools/window_check/window_map.h"

namespace wcheck {

namespace {

std::string Column(size_t j, const ScorePage& page) {
    return "column " + std::to_string(j + 1) +
           (j < page.rounds.size() ? " (round " + std::to_string(page.rounds[j]) + ")" : "");
}

// An empty chair counts as user 0, so a player who joins or leaves makes two rounds differ just as
// a swapped player does.
bool SameOccupants(const ServerSettlement& a, const ServerSettlement& b) {
    for (int c = 0; c < 4; ++c) {
        const ServerChair* x = a.Chair(c);
        const ServerChair* y = b.Chair(c);
        if ((x ? x->user : 0) != (y ? y->user : 0)) return false;
    }
    return true;
}

}  // namespace

// Lines of other kinds are skipped, and a map without a scorepage line still succeeds, with
// present left false. The result is built in a local page, so a bad line leaves out unchanged.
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
            // The loop above stops at the end of the line or at a token that is no number; only
            // the first leaves eof set, so trailing garbage is refused.
            ok = ok && in.eof();
        } else if (kind == "scorerow") {
            ScorePageRow row;
            std::string hex;
            long long value = 0;
            // A row needs the scorepage line before it, because its values are counted against
            // that line's rounds. A name of "-" stays empty.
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

// Names are written in hex so that any bytes stay on one line. A silver page with rounds 3 and 2
// starts with "rounds silver 3 2".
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

// The rounds are read only once the account is found. An empty failure text therefore means that
// the query ran but gave no row, which the message tells apart from a database error.
bool ReadAccountRounds(const std::string& db, int user, int limit, AccountRounds* out, std::string* error) {
    AccountRounds read;
    bool found = false;
    std::string failed;
    const bool ok = QueryServerDb(
                        db, "SELECT name FROM accounts WHERE user_id = ?", {user},
                        [&](const DbRow& r) {
                            read.name = r.Bytes(0);
                            found = true;
                        },
                        &failed) &&
                    found && ReadRoundsRows(db, user, RoundsOrder::NewestFirst, limit, 0, &read.newestFirst, &failed);
    if (!ok) {
        *error = "cannot read the account of user " + std::to_string(user) + ": " +
                 (failed.empty() ? db + " holds no accounts row of it" : failed);
        return false;
    }
    *out = std::move(read);
    return true;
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
    // Counts back from the newest settlement until the occupants differ: if five rounds were
    // settled and a player changed after the second, together is 3.
    size_t together = 0;
    while (together < rounds.size() && SameOccupants(*rounds[rounds.size() - 1 - together], last)) ++together;
    // The page is expected to hold at most 30 columns, so after 34 rounds together 30 are
    // compared.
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
    // Equal chair lists also guarantee that the lookup of each row's chair in the last settlement
    // finds an occupant.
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
        // A user without an entry in accounts is taken for a computer player, whose row must not
        // carry the name of a known account.
        if (account == accounts.end())
            for (const auto& [other, rounds] : accounts)
                if (row.name == rounds.name)
                    return who + ", a computer player's, carries the name of user " + std::to_string(other);
        for (size_t j = 0; j < shown; ++j) {
            // Column 0 is the newest round: with five settlements, j = 0 reads index 4 and j = 2
            // reads index 2.
            const ServerChair* settled = rounds[rounds.size() - 1 - j]->Chair(row.chair);
            const long long want = page.silver ? settled->silver : settled->score;
            if (row.values[j] != want)
                return who + " shows " + std::to_string(row.values[j]) + " in " + Column(j, page) +
                       ", the server settled " + std::to_string(want) + " for its player";
            if (account == accounts.end()) continue;
            const std::vector<SettledRow>& own = account->second.newestFirst;
            // The caller must have read at least as many rows per account as the page has columns,
            // or this reports a mismatch.
            if (j >= own.size())
                return who + " shows " + std::to_string(shown) + " rounds, the database holds " +
                       std::to_string(own.size()) + " of its player";
            const long long stored = page.silver ? own[j].silverDelta : own[j].scoreDelta;
            // The table is compared too, since a player's newest rows may come from another table
            // and still hold the same amount.
            if (row.values[j] != stored || own[j].table != table)
                return who + " shows " + std::to_string(row.values[j]) + " in " + Column(j, page) +
                       ", its player's rounds row there is " + std::to_string(stored) + " of table " +
                       std::to_string(own[j].table);
        }
        const long long sum = std::accumulate(row.values.begin(), row.values.end(), 0LL);
        // Beyond 30 rounds the columns no longer hold every round played together, so their sum
        // cannot be held against the total.
        if (together <= 30 && row.total != sum)
            return who + " totals " + std::to_string(row.total) + ", its rounds add to " + std::to_string(sum);
    }
    return "";
}

}  // namespace wcheck
