// The score page through two real clients at one table while a chair's player changes: the user
// at chair 0 plays a round with the other client's user and leaves between rounds ("leave"), a
// computer player plays its chair for a round, and the user comes back and plays two more ("back");
// the other client stays throughout ("stay"). After every round each client's page must agree with
// the server's log and database (score_page_compare.h), and after the last the two pages must be
// the same after every round both played. The two checkers meet through files in a folder both
// see: "ROLE-N" holds the page a checker found in agreement with the server after its Nth round.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "tools/window_check/window_map.h"

namespace wcheck {

struct ScoreOptions {
    std::string role;  // "": off; "leave", "back" or "stay"
    std::string dir;   // the folder the two checkers meet in
    int peerUser = 0;  // the other client's user
    // Takes "--scores", "--score-dir" and "--score-peer" with their value; false for other options.
    bool Take(const std::string& option, const std::string& value);
};

struct ScoreHooks {
    std::function<bool()> refresh;  // reads a fresh map; false when the client is gone or hung
    std::function<const WindowMap&()> map;
    std::function<const std::string&()> mapText;  // the last map's text
    std::function<bool(uint32_t)> clickButton;    // false: the button is not shown
    std::function<void(const std::string&)> shot;
    std::function<bool(const std::string&)> fail;  // reports and returns false
    std::function<bool()> leave;                   // leaves the table between rounds
    std::function<int()> roundsSettled;            // the user's rounds rows, -1 unreadable
};

// Plays the role; true when every page agreed.
bool PlayScoreRole(const ScoreOptions& o, const ScoreHooks& hooks, const std::string& db, const std::string& settleLog,
                   int user, int roundTimeoutS);

}  // namespace wcheck
