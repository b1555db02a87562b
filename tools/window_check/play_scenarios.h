// The window check's plays beyond the clicked rounds: the server's settlement of the user's win,
// and a client left alone at the table that only the server's time-outs and auto-play move on.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "tools/window_check/window_map.h"

namespace wcheck {

// One settled round of the user as the server's database holds it.
struct SettledRow {
    int table = 0, round = 0;
    long long scoreDelta = 0, silverDelta = 0;
};

// The user's nth settled round (1 = the first of this run, counting from `before` rows already
// there); false when the database cannot be read or holds no such row.
bool ReadSettledRound(const std::string& db, int user, int before, int nth, SettledRow* out, std::string* error);

// True when the row shows the user as the round's winner (both deltas above 0).
bool WonRound(const SettledRow& row);

// What the left-alone play needs of the checker's own steps.
struct IdleHooks {
    std::function<bool()> refresh;              // reads a fresh map; false ends the check (it failed)
    std::function<const WindowMap&()> map;      // the last map read
    std::function<bool(uint32_t)> clickButton;  // clicks a button by its command code; false: not shown
    std::function<void(const std::string&)> shot;
    std::function<bool(const std::string&)> fail;  // reports a failure; returns false
    std::function<int()> roundsSettled;            // the user's settled rounds, -1 when unreadable
    std::function<double()> memoryMb;              // the client's private memory now
    std::function<void(int, double)> roundDone;    // after each settled round: the count, the memory
    std::function<void(int)> sleepMs;              // waits (null: the clock's own sleep)
};

// Clicks the start button once and then nothing: the rounds must still be played to their end by
// the server's time-outs and auto-play within `roundTimeoutS` each, and the client's memory after
// each round may not grow by more than `maxGrowthMb` (GrowthProblem; < 0: not checked). Shots of
// the auto-play state ("idle-autoplay-N") and of each result ("idle-round-N").
bool PlayLeftAlone(const IdleHooks& hooks, uint32_t startCode, int rounds, int roundTimeoutS, double maxGrowthMb);

}  // namespace wcheck
