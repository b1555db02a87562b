// The window check's match: a client the stand-in hall started in match mode signs up from its
// own sign-up button, plays its match rounds until the match result dialog shows, and the server's
// database must hold the match as over with the user ranked. And the replay of such a round,
// opened with `kwzp --replay FILE`: its board shows the round's tiles and steps through it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/window_check/window_map.h"

namespace wcheck {

// What the match play needs of the checker's own steps.
struct MatchHooks {
    std::function<bool()> refresh;              // reads a fresh map; false ends the check (it failed)
    std::function<const WindowMap&()> map;      // the last map read
    std::function<bool(uint32_t)> clickButton;  // clicks a button by its command code; false: not shown
    std::function<bool()> step;                 // one look and at most one move, as in the played rounds
    std::function<void(const std::string&)> shot;
    std::function<bool(const std::string&)> fail;  // reports a failure; returns false
    std::function<bool()> stopEarly;               // true: PlayMatch returns at once (null: never)
    // The user's rounds the server's log tells settled since the check began (null: no log).
    std::function<int()> settled;
    // The number of the last of those rounds; -1 when there is none (null: no log).
    std::function<int()> lastSettledRound;
    // A comeback (file "" none): the first run leaves mid-round in the match's first round,
    // its header written to the file, and ends the client; the run that follows (`resume`) finds
    // the client back in the running match.
    std::string comeBackFile;
    bool resume = false;
    std::function<void()> endClient;
};

// The match list's header line (its markup, GBK): the round in play and the match's seconds.
bool ParseMatchHeader(const std::string& line, int* round, int* seconds);

// The user's entry of the match's latest run as the server's database holds it.
struct MatchEntryRow {
    bool found = false;
    int phase = -1;  // the run's phase: 0 sign-up, 1 playing, 2 over, 3 called off
    int rank = 0;    // the final place, 0 while unplaced
    int state = -1;
};

// False when the database cannot be read.
bool ReadMatchEntry(const std::string& db, int matchId, int user, MatchEntryRow* out, std::string* error);

// True when the map shows the match result dialog.
bool ShowsMatchResult(const WindowMap& map);

// Signs up, plays until the result dialog shows (within timeoutS) and checks the database; or,
// with stopEarly, until it says so (true, nothing checked).
// Every round's result window must stay up at least kMatchResultReadS until the next round or
// the match's result takes its place, one for every round of the user's the server settled.
// Then the player card must show the 段位分 the account holds.
// Shots: "01-signup-board", "02-match-list", "03-match-round", "04-result-dialog", "04b-result-card".
bool PlayMatch(const MatchHooks& hooks, const std::string& db, int matchId, int user, int timeoutS);
// PlayMatch from its first round on (the user signed up).
bool PlayMatchRounds(const MatchHooks& hooks, const std::string& db, int matchId, int user, int timeoutS);

// The replay board of `kwzp --replay FILE`: shown with the round's tiles, then stepped forward.
// Shots: "05-replay-start", "06-replay-steps".
// With `liveEnd` (a screen map of the live round's end with an "endseat SEAT" line, "" none) the
// replay is then played to its end, which must show that table (TableEndProblem), and played again
// from its start: when the own seat lays a meld before the first discard (a first-turn gang), the
// replay is stepped one record past it and back, and must show the table that record showed
// forward; then quick steps on and back, a pause, 重播 and quick steps to the record past the meld
// must show the table slow steps showed there. Shots: "07-replay-end", "08-replay-first-turn-meld",
// "09-replay-stepped-back", "10-replay-quick-path".
bool CheckReplayBoard(const MatchHooks& hooks, int timeoutS, const std::string& liveEnd = "");

// The user's hand tiles on the map, as "tile code" words in screen order (what a step changes).
std::vector<int> HandCodes(const WindowMap& map);

}  // namespace wcheck
