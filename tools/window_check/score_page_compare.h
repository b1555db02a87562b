// The score page as a client draws it (the screen map's "scorepage" and "scorerow" lines) against
// the server: each row must hold the rounds of the player it names, as the server settled them and
// as its database holds that player's rounds, and only the rounds the table's present players
// played together.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "tools/window_check/play_scenarios.h"
#include "tools/window_check/table_compare.h"

namespace wcheck {

struct ScorePageRow {
    int chair = -1;
    std::string name;  // GBK bytes as the page draws them
    long long total = 0;
    std::vector<long long> values;  // one per round column, newest first
};

struct ScorePage {
    bool present = false;     // the map carries a score page
    bool shown = false;       // its tab is chosen and it shows
    bool silver = false;      // it counts silver (总银子), else score
    std::vector<int> rounds;  // the round columns' numbers, newest first
    std::vector<ScorePageRow> rows;
};

// The page in a map's text; false (with the reason) for a malformed line.
bool ParseScorePage(const std::string& mapText, ScorePage* out, std::string* error);

// The page's figures as lines (the rows' names in hex), without whether it shows: two clients
// whose pages agree give the same text.
std::string ScorePageText(const ScorePage& page);

// A player with an account: its name and its rounds rows, newest first.
struct AccountRounds {
    std::string name;
    std::vector<SettledRow> newestFirst;
};

// The name and the newest `limit` rounds rows of the user; false when the database cannot be read
// or holds no account of the user.
bool ReadAccountRounds(const std::string& db, int user, int limit, AccountRounds* out, std::string* error);

// "" when the page agrees with the server after the last round the table settled: it holds the
// rounds since the table's players last changed (at most 30; a change the settlements cannot show,
// a player who left and came back with no round between, is not seen); it has a row for each chair
// of that round, each with that chair's player's changes in those rounds and their sum; a player
// with rounds rows (in `accounts`) under the account's name, with the values of its own newest
// rows, and a computer player under no such name. `settlements` are the log's, of any table, in
// order. (The page numbers its rounds by the table's count, which the log does not tell: two
// clients' pages are compared for that.)
std::string ScorePageProblem(const ScorePage& page, const std::vector<ServerSettlement>& settlements, int table,
                             const std::map<uint32_t, AccountRounds>& accounts);

}  // namespace wcheck
