// Replays reached by any path: 下一步, 上一步, the progress bar released anywhere, 重播 and
// 播放/停止, at paces from far quicker than the dice to slower than the deal. Wherever a path
// stops, once its animations are over, the table is the one slow forward steps show at that
// record: nothing an earlier or quicker pass started (the dice, the deal, the ting phase, delayed
// draws, glides, the clock) plays over a table rebuilt from the file's start. Over two rounds the
// recorder wrote against the local server: the user (the dealer) lays a concealed gang of 一万 on
// its first turn, then come pengs, an added gang and wins; and a round of pengs, a gang on a
// discard and wins.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <map>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "replay/game_replay.h"
#include "replay_driver.h"
#include "replay_spies.h"
#include "replay_table_view.h"

namespace {

using replaytest::Press;
using replaytest::TableView;

// One move of a path: a button pressed `times` times, or the bar released at `value`, each
// followed by paceMs on the clock; or a wait of paceMs. A press is handed to the board between two
// updates, or clicked: the mouse goes through the input module and the press is handled inside the
// next update, before the timed actions due in it run.
struct Move {
    enum Kind { Next, Previous, Bar, Replay, PlayStop, Wait } kind;
    int times;
    uint32_t paceMs;
    double value;
    bool clicked = false;
};

std::string Describe(const std::vector<Move>& path, bool opened = true) {
    // 下一步, 上一步, the bar, 重播, 播放/停止 (ASCII: the log is read in any terminal).
    static const char* const names[] = {"next", "back", "bar", "replay", "play/stop", "wait"};
    std::ostringstream out;
    const char* between = opened ? "open; " : "";
    for (const Move& m : path) {
        out << std::exchange(between, "; ") << names[m.kind];
        if (m.clicked) out << " (clicked)";
        if (m.kind == Move::Bar) out << ' ' << m.value;
        if (m.times > 1) out << " x" << m.times;
        out << " @" << m.paceMs << "ms";
    }
    return out.str();
}

// The path of a seed: one to four phrases. A phrase is one move (下一步 in runs of up to 10
// presses, 上一步, each of which plays the file again from its start, in runs of up to 4), or a
// rush as a hurried viewer makes it: steps on, quick rebuilds (上一步 or the bar), a wait about as
// long as the dice and the deal, a rebuild from the start (重播 or the bar near it) and quick steps
// on. Paces go from far quicker than the dice (1 to 2 s) to slower than the deal (2 s after them).
std::vector<Move> RandomPath(uint32_t seed) {
    static const uint32_t paces[] = {0, 10, 20, 40, 50, 80, 120, 200, 300, 500, 800, 1200, 2000, 3000, 4500};
    static const uint32_t quick[] = {0, 10, 30, 50, 80, 120};
    static const uint32_t waits[] = {300, 600, 900, 1200, 1500, 1800, 2100, 2600, 3200};
    std::mt19937 rng(seed);
    const auto below = [&rng](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
    const auto pick = [&below](const auto& from) { return from[below(std::size(from))]; };
    // Half of the releases land in the round's opening (the dice, the deal, the first moves).
    const auto barValue = [&below] { return below(10001) / 10000.0 * (below(2) ? 1.0 : 0.15); };
    std::vector<Move> path;
    for (uint32_t phrases = 1 + below(4); phrases > 0; --phrases) {
        if (below(5) < 2) {
            path.push_back({Move::Next, 4 + static_cast<int>(below(20)), below(2) ? pick(quick) : pick(paces), 0});
            if (below(4))
                path.push_back({Move::Previous, 1 + static_cast<int>(below(8)), pick(quick), 0});
            else
                path.push_back({Move::Bar, 1, pick(quick), barValue()});
            path.push_back({Move::Wait, 1, pick(waits), 0});
            if (below(3))
                path.push_back({Move::Replay, 1, pick(quick), 0});
            else
                path.push_back({Move::Bar, 1, pick(quick), below(1001) / 10000.0});
            path.push_back({Move::Next, 1 + static_cast<int>(below(14)), pick(quick), 0});
            continue;
        }
        Move m{};
        const uint32_t k = below(100);
        m.kind = k < 34   ? Move::Next
                 : k < 54 ? Move::Previous
                 : k < 66 ? Move::Bar
                 : k < 86 ? Move::Replay
                 : k < 95 ? Move::PlayStop
                          : Move::Wait;
        m.times = m.kind == Move::Next       ? 1 + static_cast<int>(below(10))
                  : m.kind == Move::Previous ? 1 + static_cast<int>(below(4))
                                             : 1;
        m.paceMs = pick(paces);
        m.value = barValue();
        path.push_back(m);
    }
    // How each move is delivered comes from a stream of its own, so the moves stay the seed's.
    std::mt19937 how(seed ^ 0x5eedu);
    for (Move& m : path) m.clicked = m.kind != Move::Wait && how() % 2 == 0;
    return path;
}

// A part of a test's paths: the file, and the first and last of the seeds or gaps it walks.
struct Span {
    const char* file;
    uint32_t first, last;
};
void PrintTo(const Span& span, std::ostream* out) { *out << span.file << ' ' << span.first << ".." << span.last; }
const char* FileOf(const char* file) { return file; }
const char* FileOf(const Span& span) { return span.file; }
std::string FilePath(const char* file) { return std::string(KWZP_TEST_DATA_DIR) + "/replay/" + file; }

// Paths on one recorded file, on a board a test may click.
template <class Param>
class PathsOnAFile : public replaytest::RecordedReplay, public ::testing::WithParamInterface<Param> {
protected:
    PathsOnAFile()
        : RecordedReplay(FilePath(FileOf(this->GetParam())), true), file(FilePath(FileOf(this->GetParam()))) {}
    void SetUp() override {
        RecordedReplay::SetUp();
        if (HasFatalFailure()) return;
        Run(50);  // the board opens the command line's file
        ASSERT_TRUE(replay->Image().IsLoaded());
        slow = replaytest::SlowTables(*this);
        ASSERT_EQ(slow.size(), replay->Image().RecordCount() + 1);
    }
    // Opens the file again (as its button does; or not, for a path that starts with 重播) and walks
    // the path; then 停止 if it plays, and the animations end.
    void Walk(const std::vector<Move>& path, bool reopen = true) {
        if (reopen) {
            ASSERT_TRUE(replay->LoadFile(file));
        }
        for (const Move& m : path) {
            Make(m);
            if (HasFatalFailure()) return;
        }
        Run(10);  // a click of the last move, made with no time after it, arrives
        if (replay->IsPlaying()) Press(replay, UIE_REPLAY_PLAY);
        Run(replaytest::kSettleMs);
    }
    void Make(const Move& m) {
        static const uint32_t buttons[] = {UIE_REPLAY_NEXT, UIE_REPLAY_PREV, 0, UIE_REPLAY_RESET, UIE_REPLAY_PLAY};
        for (int i = 0; i < m.times; ++i) {
            if (m.kind == Move::Bar && m.clicked)
                ASSERT_TRUE(replaytest::ClickBar(*this, m.value));
            else if (m.kind == Move::Bar)
                replaytest::ReleaseBar(replay, m.value);
            else if (m.kind != Move::Wait && m.clicked)
                ASSERT_TRUE(replaytest::Click(*this, buttons[m.kind]));
            else if (m.kind != Move::Wait)
                Press(replay, buttons[m.kind]);
            Run(m.paceMs);
        }
    }
    // The table now against the one slow steps showed at the same record, and so on the next
    // `later` slow steps of 下一步; false when one differs.
    bool ShowsTheSlowTables(const std::string& how, int later) {
        bool same = true;
        for (int i = 0;; ++i) {
            const uint32_t at = replay->GetRecordIndex();
            const std::string now = TableView(board);
            EXPECT_EQ(now, slow[at]) << how << (i ? ", then next x" + std::to_string(i) + " slowly" : "")
                                     << "\nreached record " << at << " of " << replay->Image().RecordCount();
            same = same && now == slow[at];
            if (i == later || !Press(replay, UIE_REPLAY_NEXT)) return same;
            Run(replaytest::SlowStepMs(at));
        }
    }

    std::string file;
    std::map<uint32_t, std::string> slow;
};

using ReplayPaths = PathsOnAFile<const char*>;
using RandomReplayPaths = PathsOnAFile<Span>;
using ClickedReplays = PathsOnAFile<Span>;

// Quick steps back, a pause, 重播 and quick steps across the gang: the gang lies there, and stays
// on every later step, slow or quick.
TEST_P(ReplayPaths, QuickStepsBackThenReplayAndQuickStepsShowTheTableOfSlowSteps) {
    const std::vector<Move> path = {{Move::Next, 60, 300, 0},
                                    {Move::Previous, 8, 80, 0},
                                    {Move::Wait, 1, 1500, 0},
                                    {Move::Replay, 1, 0, 0},
                                    {Move::Next, 10, 50, 0}};
    Walk(path);
    ASSERT_EQ(replay->GetRecordIndex(), 11u);
    ShowsTheSlowTables(Describe(path), 3);
    for (int i = 0; i < 5; ++i) {
        Press(replay, UIE_REPLAY_NEXT);
        Run(50);
    }
    Run(replaytest::kSettleMs);
    ShowsTheSlowTables(Describe(path) + ", then next x3 slowly and x5 quickly", 0);
}

// 上一步 just after a step that turns the pointer, pressed at once or clicked 100 ms later (handled
// inside an update, between two steps of the pointer): the table rebuilt without that step shows
// the pointer of slow steps, not the turn the step began. At the first two records of the file
// whose slow step moves the pointer from one seat to another.
TEST_P(ReplayPaths, StepBackWhileThePointerTurnsShowsThePointerOfSlowSteps) {
    const auto pointerAt = [this](uint32_t at) {
        const std::string& view = slow[at];
        return std::stoi(view.substr(view.rfind("pointer ") + 8));
    };
    std::vector<uint32_t> turning;
    for (uint32_t at = 1; at < replay->Image().RecordCount() && turning.size() < 2; ++at)
        if (pointerAt(at - 1) >= 0 && pointerAt(at) >= 0 && pointerAt(at) != pointerAt(at - 1)) turning.push_back(at);
    ASSERT_EQ(turning.size(), 2u);
    struct Back {
        uint32_t gapMs;
        bool clicked;
    };
    for (uint32_t at : turning)
        for (const Back back : {Back{0, false}, Back{100, true}}) {
            ASSERT_TRUE(replay->LoadFile(file));
            const auto opened = static_cast<int>(replay->GetRecordIndex());
            const std::vector<Move> path = {{Move::Next, static_cast<int>(at) - 1 - opened, 50, 0},
                                            {Move::Wait, 1, replaytest::kSettleMs, 0},
                                            {Move::Next, 1, back.gapMs, 0},
                                            {Move::Previous, 1, 0, 0, back.clicked}};
            Walk(path, false);
            if (HasFatalFailure()) return;
            ASSERT_EQ(replay->GetRecordIndex(), at - 1) << Describe(path);
            ShowsTheSlowTables(Describe(path), 0);
        }
}

// 重播, a gap, 重播 clicked, and quick steps on: the second rebuild is handled inside an update,
// where whatever the first table's dice and deal have due in it would run after the rebuild. At
// every gap across the dice and the deal (10 ms apart, as the engine's updates are), the table is
// the one slow steps show.
TEST_P(ClickedReplays, ReplayClickedAtAnyMomentOfTheDiceAndTheDealShowsTheTableOfSlowSteps) {
    int failures = 0;
    for (uint32_t gap = GetParam().first; gap <= GetParam().last && failures < 3; gap += 10) {
        const std::vector<Move> path = {
            {Move::Replay, 1, gap, 0, false}, {Move::Replay, 1, 0, 0, true}, {Move::Next, 10, 50, 0, true}};
        Walk(path, false);
        if (HasFatalFailure()) return;
        ASSERT_EQ(replay->GetRecordIndex(), 11u) << "gap " << gap;
        if (!ShowsTheSlowTables("gap " + std::to_string(gap) + ": " + Describe(path, false), 0)) ++failures;
    }
}

// Seeded random paths, each from the file's opening: replay a failing one from the seed and the
// path printed with it.
TEST_P(RandomReplayPaths, EveryRandomPathShowsTheTableOfSlowSteps) {
    int failures = 0;
    for (uint32_t seed = GetParam().first; seed <= GetParam().last && failures < 3; ++seed) {
        const std::vector<Move> path = RandomPath(seed);
        Walk(path);
        if (HasFatalFailure()) return;
        if (!ShowsTheSlowTables("seed " + std::to_string(seed) + ": " + Describe(path), 2)) ++failures;
    }
}

std::string RoundName(const char* file) {
    return std::string(file) == "first-turn-gang.lmrep" ? "FirstTurnGang" : "PengsRound";
}

INSTANTIATE_TEST_SUITE_P(Rounds, ReplayPaths, ::testing::Values("first-turn-gang.lmrep", "pengs-round.lmrep"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return RoundName(info.param); });

// The spans are parts of one sweep, so that each test is short and the parts run side by side.
std::string SpanName(const ::testing::TestParamInfo<Span>& info) {
    return RoundName(info.param.file) + "_" + std::to_string(info.param.first) + "_" + std::to_string(info.param.last);
}

// Seeds 1 to 100 of each file.
INSTANTIATE_TEST_SUITE_P(Rounds, RandomReplayPaths,
                         ::testing::Values(Span{"first-turn-gang.lmrep", 1, 50}, Span{"first-turn-gang.lmrep", 51, 100},
                                           Span{"pengs-round.lmrep", 1, 50}, Span{"pengs-round.lmrep", 51, 100}),
                         SpanName);

// Gaps across the dice and the deal: the deal ends about 5.5 s after a rebuild.
INSTANTIATE_TEST_SUITE_P(Rounds, ClickedReplays,
                         ::testing::Values(Span{"first-turn-gang.lmrep", 0, 1990},
                                           Span{"first-turn-gang.lmrep", 2000, 3990},
                                           Span{"first-turn-gang.lmrep", 4000, 5800},
                                           Span{"pengs-round.lmrep", 0, 1990}, Span{"pengs-round.lmrep", 2000, 3990},
                                           Span{"pengs-round.lmrep", 4000, 5800}),
                         SpanName);

}  // namespace
