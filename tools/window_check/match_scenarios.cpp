#include "tools/window_check/match_scenarios.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include "platform/clock.h"
#include "platform/sync.h"
#include "tools/window_check/server_db.h"
#include "tools/window_check/table_compare.h"

namespace wcheck {

namespace {

// The main view's match buttons and the result dialog's page buttons.
constexpr uint32_t kSignUp = 80000039, kAwardPage = 80000098, kExchangePage = 80000099;
// The replay board's own buttons.
constexpr uint32_t kReplayPlay = 80000001, kReplayReset = 80000003, kReplayPrev = 80000004, kReplayNext = 80000005;
// A person's pace between two steps, and a wait longer than the dice, the deal and the opening
// ting phase together.
constexpr int kStepPaceMs = 1500, kRoundStartMs = 7000;
// Quick presses (far quicker than the dice), the pause before 重播 on the quick path, and how far
// the quick path goes past the record it returns to before stepping back.
constexpr int kQuickPressMs = 80, kQuickerPressMs = 50, kQuickPauseMs = 1500, kQuickAhead = 12, kQuickBack = 8;
constexpr int kMatchOver = 2;
// Long enough to read a round's result (the server gives it its ready wait).
constexpr double kMatchResultReadS = 3.0;

double Seconds(uint64_t since) { return double(plat::SteadyMs() - since) / 1000.0; }

void Sleep(int ms) { plat::SleepMs(uint32_t(ms)); }

// Waits for pred on fresh maps; false (after the hook's failure report) when it does not come.
template <class Pred>
bool WaitFor(const MatchHooks& h, const std::string& what, Pred pred, int seconds) {
    const uint64_t start = plat::SteadyMs();
    while (Seconds(start) < seconds) {
        if (!h.refresh()) return false;
        if (h.map().seq && pred(h.map())) return true;
        Sleep(200);
    }
    return h.fail("no " + what + " within " + std::to_string(seconds) + " s");
}

bool Visible(const MapNamed* n) { return n && n->x >= 0; }

}  // namespace

bool ReadMatchEntry(const std::string& db, int matchId, int user, MatchEntryRow* out, std::string* error) {
    *out = MatchEntryRow{};
    return QueryServerDb(
        db,
        "SELECT r.phase, e.rank, e.state FROM match_entries e JOIN match_runs r"
        " ON r.match_id = e.match_id AND r.run = e.run"
        " WHERE e.match_id = ?1 AND e.user_id = ?2 ORDER BY e.run DESC LIMIT 1",
        {matchId, user},
        [out](const DbRow& r) {
            *out = MatchEntryRow{true, r.Int(0), r.Int(1), r.Int(2)};
        },
        error);
}

bool ShowsMatchResult(const WindowMap& map) {
    // The map names an object only while it is shown.
    return map.Named("MatchResultDlg") != nullptr;
}

std::vector<int> HandCodes(const WindowMap& map) {
    std::vector<MapTile> tiles = map.tiles;
    std::stable_sort(tiles.begin(), tiles.end(), [](const MapTile& a, const MapTile& b) {
        return a.seat != b.seat ? a.seat < b.seat : a.index < b.index;
    });
    std::vector<int> codes;
    for (const MapTile& t : tiles) codes.push_back(t.seat * 1000 + t.tile);
    return codes;
}

bool ParseMatchHeader(const std::string& line, int* round, int* seconds) {
    std::string plain;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '<') {
            const size_t end = line.find('>', i);
            if (end == std::string::npos) return false;
            i = end;
            continue;
        }
        plain += line[i];
    }
    const size_t at = plain.find("总第");
    if (at == std::string::npos) return false;
    std::vector<int> numbers;
    for (size_t i = at; i < plain.size();) {
        if (plain[i] < '0' || plain[i] > '9') {
            ++i;
            continue;
        }
        int n = 0;
        for (; i < plain.size() && plain[i] >= '0' && plain[i] <= '9'; ++i) n = n * 10 + (plain[i] - '0');
        numbers.push_back(n);
    }
    if (numbers.size() != 4) return false;
    *round = numbers[0];
    *seconds = numbers[1] * 3600 + numbers[2] * 60 + numbers[3];
    return true;
}

namespace {

// The header the first run saw before it left: round, seconds and the wall clock then.
struct StayedHeader {
    int round = 0, seconds = 0;
    long long wall = 0;
};

// The comeback's header: within 10 s the round after the one whose result the client left with
// (the arrangement seats it for that round) and the match's seconds counted on from the header it
// left with, and counting. Shot: "06-comeback-header".
bool CheckComebackHeader(const MatchHooks& h) {
    StayedHeader stayed;
    {
        std::ifstream in(h.comeBackFile);
        if (!(in >> stayed.round >> stayed.seconds >> stayed.wall))
            return h.fail("no header of the first run in " + h.comeBackFile);
    }
    int round = -1, seconds = 0;
    for (const uint64_t since = plat::SteadyMs(); round != stayed.round + 1; Sleep(200)) {
        if (Seconds(since) > 10)
            return h.fail("the comeback's header names " + (round < 0 ? "no round" : "round " + std::to_string(round)) +
                          " 10 s after it came back, not the round after round " + std::to_string(stayed.round) +
                          ", whose result the client left with");
        if (!h.refresh()) return false;
        if (!ParseMatchHeader(h.map().matchStatus, &round, &seconds)) round = -1;
    }
    const long long ran = (long long)std::time(nullptr) - stayed.wall;
    if (std::abs(seconds - (stayed.seconds + ran)) > 3)
        return h.fail("the comeback's match clock shows " + std::to_string(seconds) + " s, the match has run " +
                      std::to_string(stayed.seconds + ran) + " s");
    Sleep(2200);
    int later = 0;
    if (!h.refresh() || !ParseMatchHeader(h.map().matchStatus, &round, &later) || later < seconds + 1)
        return h.fail("the comeback's match clock does not count on");
    h.shot("06-comeback-header");
    std::printf("window check: the comeback's header names round %d and the match clock counts on from %d s\n", round,
                seconds);
    std::fflush(stdout);
    return true;
}

// The chair the server's log last settled the user at; -1 when none.
int SettledChair(const MatchHooks& h, int user) {
    int chair = -1;
    if (h.settlements)
        for (const ServerSettlement& s : h.settlements())
            if (const ServerChair* c = s.OfUser(uint32_t(user))) chair = c->chair;
    return chair;
}

// The user's name as the match's entry holds it (its plate's); "" when there is none.
std::string EntryName(const std::string& db, int matchId, int user) {
    std::vector<MatchEntryFigures> entries;
    std::string error;
    ReadMatchEntries(db, matchId, false, &entries, &error);
    for (const MatchEntryFigures& e : entries)
        if (e.user == uint32_t(user)) return e.name;
    return "";
}

// The sign-up order: the first client signs up once the other one's account is there (its client
// entered the match) and the countdown leaves both time; the other right after it.
bool WaitForSignUpTurn(const MatchHooks& h, const std::string& db, int matchId) {
    const uint64_t since = plat::SteadyMs();
    for (;;) {
        std::string error;
        if (h.first) {
            AccountFigures other;
            long long startAt = 0;
            if (!QueryServerDb(
                    db, "SELECT start_at FROM match_runs WHERE match_id = ?1 AND phase = 0 ORDER BY run DESC LIMIT 1",
                    {matchId}, [&startAt](const DbRow& r) { startAt = r.Int64(0); }, &error))
                return h.fail(error);
            const long long left = startAt - (long long)std::time(nullptr) * 1000;
            if (ReadAccount(db, h.peer, &other, nullptr) && left >= 3000) return true;
        } else {
            MatchEntryRow row;
            if (!ReadMatchEntry(db, matchId, h.peer, &row, &error)) return h.fail(error);
            if (row.found) return true;
        }
        if (Seconds(since) > 90)
            return h.fail(h.first ? "the other client never entered the match with time left to sign up"
                                  : "the other client did not sign up first");
        if (!h.refresh()) return false;
        Sleep(250);
    }
}

// Back inside the wait: the server has started no round of the user since its last settled one.
bool CheckBackInTheWait(const MatchHooks& h, int user) {
    if (!h.started || !h.settlements) return true;
    int settled = 0;
    for (const ServerSettlement& s : h.settlements()) settled += s.OfUser(uint32_t(user)) != nullptr;
    const int started = h.started();
    if (started > settled)
        return h.fail("the comeback came after round " + std::to_string(started) +
                      " began, not inside the wait after round " + std::to_string(settled));
    std::printf("window check: back inside the wait after round %d, before the next round\n", settled);
    std::fflush(stdout);
    return true;
}

// The comeback at its own chair: its own hand at the bottom and the plate of that place standing
// for the chair the server settles it at, with its name. Shot: "06b-comeback-own-place".
bool CheckOwnPlace(const MatchHooks& h, const std::string& db, int matchId, int user) {
    const WindowMap& m = h.map();
    const int chair = SettledChair(h, user);
    const MapPlate* own = m.OwnPlate();
    if (!own) return h.fail("the comeback's table shows no name plate");
    if (own->seat != m.OwnSeat())
        return h.fail("the comeback's own hand is drawn at seat " + std::to_string(m.OwnSeat()) +
                      ", the lowest name plate stands at seat " + std::to_string(own->seat));
    if (chair >= 0 && own->chair != chair)
        return h.fail("the comeback's own place stands for chair " + std::to_string(own->chair) +
                      ", the server seats the user at chair " + std::to_string(chair));
    if (const std::string problem = PlateNameProblem(m, own->chair, EntryName(db, matchId, user)); !problem.empty())
        return h.fail("at the comeback's own place " + problem);
    h.shot("06b-comeback-own-place");
    std::printf("window check: the comeback sits at its own chair %d: its hand at the bottom, its name on the plate "
                "there\n",
                own->chair);
    std::fflush(stdout);
    return true;
}

// Once the match is over, the user's place and award are the ones its rounds decide.
bool CheckPlace(const MatchHooks& h, const std::string& db, int matchId, int user) {
    if (h.awards.empty() || !h.settlements) return true;
    std::vector<MatchEntryFigures> entries;
    std::string error;
    if (!ReadMatchEntries(db, matchId, true, &entries, &error)) return h.fail(error);
    if (const std::string problem = MatchPlaceProblem(entries, h.settlements(), h.awards, uint32_t(user));
        !problem.empty())
        return h.fail(problem);
    for (const MatchEntryFigures& e : entries)
        if (e.user == uint32_t(user))
            std::printf("window check: match %d: the user placed %d with award %lld, as its rounds decide (%lld "
                        "points)\n",
                        matchId, e.rank, e.award, e.points);
    std::fflush(stdout);
    return true;
}

// The give-up in the last round's wait: sent while the match still runs, the window closes, and
// once the match is over the place and award stand as the rounds decide them.
bool GiveUpInTheWait(const MatchHooks& h, const std::string& db, int matchId, int user) {
    MatchEntryRow row;
    std::string error;
    if (!ReadMatchEntry(db, matchId, user, &row, &error)) return h.fail(error);
    if (row.phase == kMatchOver) return h.fail("the match was over before the give-up: no wait left to give up in");
    h.shot("08-last-wait-give-up");
    if (!h.giveUp()) return false;
    for (const uint64_t since = plat::SteadyMs();; Sleep(500)) {
        if (!ReadMatchEntry(db, matchId, user, &row, &error)) return h.fail(error);
        if (row.phase == kMatchOver) break;
        if (Seconds(since) > 30) return h.fail("the match is not over 30 s after the give-up in its last wait");
    }
    return CheckPlace(h, db, matchId, user);
}

// The other player's chair seen from this client from the first round's result through the next
// round's result: its plate keeps the player's name. Shots: "07-peer-plate-in-wait",
// "07b-peer-plate-next-round".
struct PlateWatch {
    int chair = -1, maps = 0;
    bool offline = false, waitShot = false, roundShot = false, told = false;
    std::string name;
    uint64_t since = 0;

    bool Look(const MatchHooks& h, const std::string& db, int matchId) {
        const WindowMap& m = h.map();
        if (chair < 0) {
            chair = SettledChair(h, h.peer);
            name = EntryName(db, matchId, h.peer);
            since = plat::SteadyMs();
            if (chair < 0 || name.empty())
                return h.fail("no settled chair or entry of the other player " + std::to_string(h.peer));
        }
        if (const std::string problem = PlateNameProblem(m, chair, name); !problem.empty()) {
            char when[64];
            std::snprintf(when, sizeof when, " %.1f s after the first round's result showed", Seconds(since));
            return h.fail("on the other client, " + problem + when);
        }
        ++maps;
        offline = offline || m.PlateOfChair(chair)->offline;
        if (!waitShot && Seconds(since) > 2.5) {
            waitShot = true;
            h.shot("07-peer-plate-in-wait");
        }
        if (!roundShot && !m.Named("GameResult") && m.OwnTiles().size() >= 13) {
            roundShot = true;
            h.shot("07b-peer-plate-next-round");
        }
        return true;
    }

    // Once the next round's result shows: false when the watch never looked.
    bool Told(const MatchHooks& h) {
        if (told) return true;
        told = true;
        if (!roundShot) return h.fail("the other player's plate was never seen through the next round");
        std::printf("window check: on this client the plate of chair %d kept the other player's name through %d maps "
                    "of the wait and the next round (its offline mark %s)\n",
                    chair, maps, offline ? "shown" : "never shown");
        std::fflush(stdout);
        return true;
    }
};

}  // namespace

bool WatchesOnly(const MatchHooks& h) { return h.first || (!h.comeBackFile.empty() && !h.resume); }

bool PlayMatch(const MatchHooks& h, const std::string& db, int matchId, int user, int timeoutS) {
    if (h.resume)
        return CheckBackInTheWait(h, user) && CheckComebackHeader(h) && PlayMatchRounds(h, db, matchId, user, timeoutS);
    if (!WaitFor(
            h, "match sign-up button", [](const WindowMap& m) { return m.Button(kSignUp) != nullptr; }, 90))
        return false;
    Sleep(500);
    h.shot("01-signup-board");
    if (!h.refresh()) return false;
    if (!h.map().Named("MatchListBar")) return h.fail("the side panel has no match list in match mode");
    const uint64_t shown = plat::SteadyMs();
    if (h.peer && !WaitForSignUpTurn(h, db, matchId)) return false;
    if (!h.clickButton(kSignUp)) return h.fail("the sign-up button went before it was clicked");
    // The sign-up is the server's: the entry must be in its database.
    const uint64_t signUp = plat::SteadyMs();
    MatchEntryRow row;
    std::string error;
    for (;;) {
        if (!ReadMatchEntry(db, matchId, user, &row, &error)) return h.fail(error);
        if (row.found) break;
        if (Seconds(signUp) > 15) return h.fail("the server holds no sign-up of the user after the click");
        if (!h.refresh()) return false;
        Sleep(250);
    }
    Sleep(800);
    h.shot("02-match-list");
    std::printf("window check: match %d: signed up, %.1f s after its button showed\n", matchId, Seconds(shown));
    std::fflush(stdout);
    return PlayMatchRounds(h, db, matchId, user, timeoutS);
}

bool PlayMatchRounds(const MatchHooks& h, const std::string& db, int matchId, int user, int timeoutS) {
    // The match: its rounds are played from the window until the result dialog shows; each
    // round's result window is left up and watched until something takes its place.
    const uint64_t start = plat::SteadyMs();
    bool roundShot = false, ownPlaceSeen = !h.resume;
    int moves = 0, windows = 0;
    uint64_t resultSince = 0;
    // The rounds settled before (a comeback's first run saw their windows).
    const int settledBefore = h.settled ? h.settled() : 0;
    PlateWatch watch;
    auto resultGone = [&]() {
        const double shown = Seconds(resultSince);
        resultSince = 0;
        ++windows;
        if (shown < kMatchResultReadS)
            return h.fail("round result window " + std::to_string(windows) + " was up only " + std::to_string(shown) +
                          " s");
        std::printf("window check: round result window %d was up %.1f s\n", windows, shown);
        std::fflush(stdout);
        return true;
    };
    while (true) {
        if (!h.refresh()) return false;
        const WindowMap& m = h.map();
        const bool result = m.Named("GameResult") != nullptr;
        if (result && !resultSince) resultSince = plat::SteadyMs();
        if ((!result || ShowsMatchResult(m)) && resultSince && !resultGone()) return false;
        if (ShowsMatchResult(m)) break;
        if (h.stopEarly && h.stopEarly()) return true;
        if (Seconds(start) > timeoutS)
            return h.fail("no match result dialog within " + std::to_string(timeoutS) + " s of the sign-up");
        if (!ownPlaceSeen && !result && m.OwnTiles().size() >= 13) {
            if (!CheckOwnPlace(h, db, matchId, user)) return false;
            ownPlaceSeen = true;
        }
        // The other player is dropped as the first round's result shows and comes back in the wait.
        if (h.first && ((windows == 0 && result) || (windows == 1 && !result)) && !watch.Look(h, db, matchId))
            return false;
        if (h.first && windows == 1 && result && !watch.Told(h)) return false;
        if (h.giveUp && result && windows + 1 == h.rounds && Seconds(resultSince) > 1.5)
            return GiveUpInTheWait(h, db, matchId, user);
        // Until the first round's result the user's client, and throughout the first client, only
        // watch: the server's time-outs and auto-play play their chairs, far quicker than a person;
        // their steps compare the result windows.
        const bool moved = m.seq && (result || !WatchesOnly(h)) && h.step();
        moves += moved;
        // The comeback: as the first round's result shows (compared by the step) the header is kept
        // and the client ended; it comes back in the wait.
        if (!h.comeBackFile.empty() && !h.resume && result) {
            int round = 0, seconds = 0;
            const int chair = SettledChair(h, user);
            if (h.peer && chair == 0) return h.fail("the user sits at chair 0 though the other client signed up first");
            if (!h.refresh() || !ParseMatchHeader(h.map().matchStatus, &round, &seconds))
                return h.fail("no match header with the first round's result");
            if (round != 1) return h.fail("the header names round " + std::to_string(round) + " with round 1's result");
            std::ofstream(h.comeBackFile) << round << " " << seconds << " " << (long long)std::time(nullptr) << "\n";
            h.shot("05-header-before-leaving");
            std::printf("window check: round %d's result shows (the user at chair %d), the match clock at %d s; the "
                        "client ends\n",
                        round, chair, seconds);
            std::fflush(stdout);
            h.endClient();
            return true;
        }
        if (!roundShot && m.OwnTiles().size() >= 13) {
            roundShot = true;
            Sleep(600);
            h.shot("03-match-round");
        }
        Sleep(moved ? 600 : 250);
    }
    if (h.settled && windows < h.settled() - settledBefore)
        return h.fail("the server settled " + std::to_string(h.settled() - settledBefore) + " rounds of the user, " +
                      std::to_string(windows) + " result windows showed");
    if (!ownPlaceSeen) return h.fail("the comeback never showed its own hand");
    Sleep(1200);
    h.shot("04-result-dialog");
    if (!h.refresh()) return false;
    // The match over, its header names the user's last round as the server settled it, not one
    // after it.
    if (h.lastSettledRound) {
        int round = 0, seconds = 0;
        const int last = h.lastSettledRound();
        if (!ParseMatchHeader(h.map().matchStatus, &round, &seconds)) return h.fail("no match header after the match");
        if (round != last)
            return h.fail("after the match the header names round " + std::to_string(round) +
                          ", the server's log settled the user's last round as round " + std::to_string(last));
        std::printf("window check: after the match the header names its last round, %d\n", round);
    }
    if (!h.map().Button(kAwardPage) && !h.map().Button(kExchangePage))
        return h.fail("the match result dialog offers neither the award nor the exchange page");
    std::printf("window check: match %d: result dialog after %.0f s, %d moves from the window\n", matchId,
                Seconds(start), moves);
    // The server closed the match and placed the user.
    MatchEntryRow row;
    std::string error;
    if (!ReadMatchEntry(db, matchId, user, &row, &error)) return h.fail(error);
    if (!row.found) return h.fail("the user's match entry is gone from the database");
    if (row.phase != kMatchOver)
        return h.fail("the match is not over in the database (phase " + std::to_string(row.phase) + ")");
    if (row.rank < 1) return h.fail("the user has no final place in the database");
    std::printf("window check: match %d over, the user placed %d\n", matchId, row.rank);
    std::fflush(stdout);
    // The card after the result shows the 段位分 the account holds, the place's credited.
    AccountFigures account;
    if (!ReadAccount(db, user, &account, &error)) return h.fail(error);
    const std::string label = "段位分：", expected = std::to_string(std::max(0LL, account.score)) + "/";
    std::string shown = "no card of the user";
    for (const uint64_t since = plat::SteadyMs();;) {
        if (!h.refresh()) return false;
        const WindowMap& m = h.map();
        if (m.cardUser == user)
            for (const std::string& line : m.cardLines)
                if (line.rfind(label, 0) == 0) shown = "level score " + line.substr(label.size());
        if (shown.rfind("level score " + expected, 0) == 0) break;
        if (Seconds(since) > 15)
            return h.fail("the card after the result shows " + shown + ", the account holds " +
                          std::to_string(account.score));
        Sleep(250);
    }
    h.shot("04b-result-card");
    std::printf("window check: the card after the result shows the level score the account holds, %lld\n",
                account.score);
    std::fflush(stdout);
    return CheckPlace(h, db, matchId, user);
}

// The quick path through the window: from the record after the first-turn meld, 下一步 quickly
// kQuickAhead times, 上一步 quickly kQuickBack times (each plays the file again from its start), a
// pause, 重播 and 下一步 quickly back to `target`, crossing the meld while the dice of the table
// 重播 rebuilt still roll. Once whatever the presses started has had time to end, the table must be
// the one slow steps showed at that record (`slow`). Shot: "10-replay-quick-path".
bool CheckQuickPath(const MatchHooks& h, int replaySeat, int target, const WindowMap& slow) {
    if (!h.refresh()) return false;
    const WindowMap& shown = h.map();
    if (!shown.Button(kReplayNext) || !shown.Button(kReplayPrev) || !shown.Button(kReplayReset))
        return h.fail("the replay board does not show its next, back and reset buttons together");
    // The bar's buttons stay where they are: every press goes where this map shows the button,
    // with no new map read between them (a disabled button takes no press).
    auto presses = [&h](uint32_t code, int times, int paceMs) {
        for (int i = 0; i < times; ++i) {
            h.clickButton(code);
            Sleep(paceMs);
        }
    };
    presses(kReplayNext, kQuickAhead, kQuickPressMs);
    presses(kReplayPrev, kQuickBack, kQuickPressMs);
    Sleep(kQuickPauseMs);
    presses(kReplayReset, 1, 0);
    presses(kReplayNext, target - 1, kQuickerPressMs);
    if (!WaitFor(
            h, "replay's record " + std::to_string(target) + " after the quick presses",
            [target](const WindowMap& m) { return m.replayNext == target; }, 10))
        return false;
    Sleep(kRoundStartMs);
    if (!h.refresh()) return false;
    h.shot("10-replay-quick-path");
    const std::string record = "record " + std::to_string(target);
    if (const std::string problem =
            TableProblem(slow, replaySeat, record + " reached by slow steps showed", h.map(), replaySeat,
                         "quick steps back, reset and quick steps to " + record + " show");
        !problem.empty())
        return h.fail(problem);
    std::printf("window check: quick steps back, then reset and quick steps to %s: the replay shows the table "
                "slow steps showed (%zu melded tiles)\n",
                record.c_str(), h.map().melds.size());
    return true;
}

// Back across a first-turn gang: from the replay's start (重播) stepped at a person's pace until the
// own seat has a meld before anything is discarded, one step on, then 上一步 (the board plays the
// file again from its start, all at once): once whatever that started has had time to end, the
// table must be the one the same record showed forward. A replay with no such meld is not stepped
// back. Shots: "08-replay-first-turn-meld", "09-replay-stepped-back". (The log's texts stay ASCII:
// the program's narrow text is GBK.)
bool CheckStepBack(const MatchHooks& h, int replaySeat) {
    if (!h.clickButton(kReplayReset)) return h.fail("the replay board shows no reset button");
    if (!WaitFor(
            h, "replay's first record after its reset", [](const WindowMap& m) { return m.replayNext == 1; }, 20))
        return false;
    Sleep(kRoundStartMs);
    auto stepTo = [&h](int next, uint32_t button) {
        if (!h.clickButton(button)) return h.fail("the replay board shows no button to record " + std::to_string(next));
        if (!WaitFor(
                h, "replay's record " + std::to_string(next),
                [next](const WindowMap& m) { return m.replayNext == next; }, 10))
            return false;
        Sleep(kStepPaceMs);
        return h.refresh();
    };
    if (!h.refresh()) return false;
    auto ownMeld = [replaySeat](const WindowMap& m) {
        return std::any_of(m.melds.begin(), m.melds.end(),
                           [replaySeat](const MapMeldTile& t) { return t.seat == replaySeat; });
    };
    while (!ownMeld(h.map())) {
        const WindowMap& m = h.map();
        if (!m.discards.empty() || m.replayNext + 1 >= m.replayCount) {
            std::printf("window check: the replay has no own meld before the first discard: not stepped back\n");
            return true;
        }
        if (!stepTo(m.replayNext + 1, kReplayNext)) return false;
    }
    const WindowMap forward = h.map();
    const int at = forward.replayNext;
    if (const std::string face = OwnHandFaceProblem(forward, replaySeat); !face.empty())
        return h.fail(face + " at record " + std::to_string(at));
    h.shot("08-replay-first-turn-meld");
    if (!stepTo(at + 1, kReplayNext)) return false;
    const WindowMap afterMeld = h.map();
    if (!stepTo(at, kReplayPrev)) return false;
    Sleep(kRoundStartMs - kStepPaceMs);
    if (!h.refresh()) return false;
    h.shot("09-replay-stepped-back");
    const std::string record = "record " + std::to_string(at);
    if (const std::string problem = TableProblem(forward, replaySeat, record + " reached forward showed", h.map(),
                                                 replaySeat, "after a step back to " + record + " the replay shows");
        !problem.empty())
        return h.fail(problem);
    std::printf("window check: stepped back across the first-turn meld to %s, the replay shows the table reached "
                "forward (%zu melded tiles)\n",
                record.c_str(), h.map().melds.size());
    return CheckQuickPath(h, replaySeat, at + 1, afterMeld);
}

bool CheckReplayEnd(const MatchHooks& h, const std::string& liveEnd, int replaySeat) {
    const std::string text = ReadTextFile(liveEnd).value_or("");
    WindowMap live;
    std::string error;
    if (!ParseWindowMap(text, &live, &error)) return h.fail("the live table's end " + liveEnd + ": " + error);
    int liveSeat = -1;
    const size_t at = text.rfind("\nendseat ");
    if (at != std::string::npos) liveSeat = std::atoi(text.c_str() + at + 9);
    // A session's round whose result window never showed: its end was not seen.
    const size_t roundAt = text.rfind("\nendround ");
    const int round = roundAt == std::string::npos ? -1 : std::atoi(text.c_str() + roundAt + 10);
    if (round >= 0 && text.find("\nendtime ") == std::string::npos) {
        std::printf("window check: round %d cannot be compared: its result window never showed, so the live "
                    "table's end was not seen\n",
                    round);
        return true;
    }
    // Stepped to its end a few records at a time (a step also stops the playing); a replay that
    // stands still is played on.
    const uint64_t start = plat::SteadyMs();
    uint64_t moved = start;
    int last = -1;
    for (;;) {
        if (!h.refresh()) return false;
        const WindowMap& m = h.map();
        if (m.replayCount > 0 && m.replayNext == m.replayCount) break;
        if (Seconds(start) > 240) return h.fail("no end of the replay within 240 s");
        if (m.replayNext != last) {
            last = m.replayNext;
            moved = plat::SteadyMs();
        } else if (Seconds(moved) > 3) {
            h.clickButton(kReplayPlay);
            moved = plat::SteadyMs();
        }
        for (int k = 0; k < 8 && k < m.replayCount - m.replayNext; ++k)
            if (!h.clickButton(kReplayNext)) break;
        Sleep(250);
    }
    Sleep(1500);
    if (!h.refresh()) return false;
    h.shot("07-replay-end");
    if (const std::string problem = TableEndProblem(live, liveSeat, h.map(), replaySeat); !problem.empty())
        return h.fail(problem);
    std::printf("window check: the replay's end shows the live table's end%s (%zu melded tiles, %zu discards)\n",
                round >= 0 ? (" of round " + std::to_string(round)).c_str() : "", h.map().melds.size(),
                h.map().discards.size());
    std::fflush(stdout);
    return CheckStepBack(h, replaySeat);
}

bool CheckReplayBoard(const MatchHooks& h, int timeoutS, const std::string& liveEnd) {
    if (!WaitFor(
            h, "replay board with the round's tiles",
            [](const WindowMap& m) {
                return Visible(m.Named("ReplayBoard")) && m.Button(kReplayNext) && m.tiles.size() >= 13;
            },
            timeoutS))
        return false;
    // The round's deal may still be under way (its tiles come in face down, and the lowest of them
    // are not yet the own hand's): the own hand must stand face up at the bottom within 20 s.
    const uint64_t shown = plat::SteadyMs();
    std::string dealt;
    do {
        Sleep(800);
        if (!h.refresh()) return false;
        dealt = OwnHandFaceProblem(h.map(), h.map().OwnSeat());
    } while (!dealt.empty() && Seconds(shown) < 20);
    const std::vector<int> first = HandCodes(h.map());
    const int replaySeat = h.map().OwnSeat();
    h.shot("05-replay-start");
    if (!dealt.empty()) return h.fail(dealt);
    // Step by step, then let it play: the tiles on the board must change.
    for (int i = 0; i < 6; ++i) {
        if (!h.refresh()) return false;
        if (!h.clickButton(kReplayNext)) break;  // the end of a short round
        Sleep(400);
    }
    h.clickButton(kReplayPlay);
    const bool changed = WaitFor(
        h, "change on the replay board after its steps",
        [&first](const WindowMap& m) { return Visible(m.Named("ReplayBoard")) && HandCodes(m) != first; }, 20);
    if (!changed) return false;
    Sleep(1500);
    h.shot("06-replay-steps");
    // By now the round may be over and the own hand laid down: the seat the replay started with is
    // judged, never the lowest hand still standing (another seat's, face down).
    if (!h.refresh()) return false;
    if (const std::string problem = OwnHandFaceProblem(h.map(), replaySeat); !problem.empty())
        return h.fail(problem + " after the steps");
    std::printf("window check: replay board played %zu tiles at the start, %zu after the steps\n", first.size(),
                HandCodes(h.map()).size());
    return liveEnd.empty() || CheckReplayEnd(h, liveEnd, replaySeat);
}

}  // namespace wcheck
