// The window check's match: a client the stand-in hall started in match mode signs up from its
// own sign-up button, plays its match rounds until the match result dialog shows, and the server's
// database must hold the match as over with the user ranked. And the replay of such a round,
// opened with `kwzp --replay FILE`: its board shows the round's tiles and steps through it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/window_check/table_compare.h"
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
    // Every settlement the server's log tells (null: no log).
    std::function<std::vector<ServerSettlement>()> settlements;
    // The user's round starts the server's log tells (null: no log).
    std::function<int()> started;
    // A comeback (file "" none): the first run ends the client as the first round's result window
    // shows, its header written to the file; the run that follows (`resume`) must be back inside
    // the wait before the next round, with that header, at its own chair (its own hand at the
    // bottom, its name on the plate of the own place).
    std::string comeBackFile;
    bool resume = false;
    std::function<void()> endClient;
    // The match's other client (0: none). The `first` signs up first (once the other's account is
    // there and the countdown leaves time for both), then watches the name plate of the other's
    // chair keep its name from the first round's result through the next round's result; the
    // other signs up after it, so that its chair is not 0.
    int peer = 0;
    bool first = false;
    // Gives the match up in the last round's wait (null: never): closes the window through the
    // exit board; false when it failed. `rounds`: the match's rounds.
    std::function<bool()> giveUp;
    int rounds = 0;
    // The awards by place (empty: not checked): once the match is over, the user's place and award
    // must be the ones its rounds decide.
    std::vector<long long> awards;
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

// Whether the check leaves the user's chair to the server's time-outs and auto-play and only
// watches (the first client; the user's client until it is ended for the comeback).
bool WatchesOnly(const MatchHooks& hooks);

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
