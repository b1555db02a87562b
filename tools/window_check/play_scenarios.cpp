/*
 * Plays rounds at a table where nothing is clicked after the start button, and reads settled
 * rounds back from the server's database. Progress is the growth of the settled-round count since
 * the start, not anything the window shows. Each growth step leaves a shot and a memory reading,
 * and the readings are judged together once enough rounds are done.
 */
#include "tools/window_check/play_scenarios.h"

#include <cstdio>
#include <vector>

#include "platform/clock.h"
#include "platform/sync.h"
#include "tools/window_check/server_db.h"
#include "tools/window_check/session_rules.h"

namespace wcheck {

// Rows come oldest first and before + nth - 1 of them are skipped: with before 5 and nth 2 the
// offset is 6, which gives the seventh row. On failure out keeps its old value.
bool ReadSettledRound(const std::string& db, int user, int before, int nth, SettledRow* out, std::string* error) {
    std::vector<SettledRow> rows;
    if (!ReadRoundsRows(db, user, RoundsOrder::OldestFirst, 1, before + nth - 1, &rows, error)) return false;
    if (rows.empty()) {
        *error = "the database holds no settled round " + std::to_string(nth) + " of user " + std::to_string(user);
        return false;
    }
    *out = rows.front();
    return true;
}

bool WonRound(const SettledRow& row) { return row.scoreDelta > 0 && row.silverDelta > 0; }

namespace {

double Seconds(uint64_t since) { return double(plat::SteadyMs() - since) / 1000.0; }

}  // namespace

bool PlayLeftAlone(const IdleHooks& h, uint32_t startCode, int rounds, int roundTimeoutS, double maxGrowthMb) {
    auto sleep = [&h](int ms) { h.sleepMs ? h.sleepMs(ms) : plat::SleepMs(uint32_t(ms)); };
    const int before = h.roundsSettled();
    if (before < 0) return h.fail("cannot read the server's database");
    if (!h.refresh()) return false;
    if (!h.clickButton(startCode)) return h.fail("no start button to click");
    int played = 0;
    bool autoShot = false;
    std::vector<double> memory;
    uint64_t roundStart = plat::SteadyMs();
    while (played < rounds) {
        if (!h.refresh()) return false;
        // The server's switch reaches the board as the chair's own auto-play message.
        if (!autoShot && h.map().autoPlay == 1) {
            sleep(600);
            h.shot("idle-autoplay-" + std::to_string(played + 1));
            autoShot = true;
        }
        const int now = h.roundsSettled();
        if (now < 0) return h.fail("cannot read the server's database");
        // Two rounds settled between polls raise played by two at once but give one shot and one
        // memory reading, so memory can hold fewer entries than rounds.
        if (now - before > played) {
            played = now - before;
            sleep(1000);
            h.shot("idle-round-" + std::to_string(played));
            memory.push_back(h.memoryMb ? h.memoryMb() : 0.0);
            if (h.roundDone) h.roundDone(played, memory.back());
            // The time limit starts anew here, so the pause and shot above do not count against
            // the next round.
            roundStart = plat::SteadyMs();
            autoShot = false;
        }
        if (Seconds(roundStart) > roundTimeoutS)
            return h.fail("left alone, round " + std::to_string(played + 1) + " did not end within " +
                          std::to_string(roundTimeoutS) + " s");
        sleep(250);
    }
    std::string report;
    const std::string grew = GrowthProblem(memory, maxGrowthMb, &report);
    if (!report.empty()) std::printf("window check: %s\n", report.c_str());
    return grew.empty() || h.fail(grew);
}

}  // namespace wcheck
