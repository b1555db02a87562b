// Whole rounds of one table of this game, no network, one thread: four computer players (the
// wait scans decide every discard and claim), and for comparison four scripted players that
// discard their first tile (the table and the round driver alone). Each iteration plays one
// round from the deal to the result record with its settlement; the next round's dealer comes
// from the last result. The rounds counter is rounds per second.
#include <benchmark/benchmark.h>

#include "platform/clock.h"
#include "rules/round/kwzp_round.h"
#include "rules/tiles/meld_tables.h"
#include "tests/rules/round_players.h"
#include "tools/server/robot_player.h"

namespace {

class FirstTilePlayer : public KwzpSeatPlayer {
public:
    TurnChoice OnOwnTurn(KwzpRoundDriver& round, int chair) override {
        if (round.CanDeclareSelfDrawnHu(chair)) return {TurnChoice::HU, -1};
        return {TurnChoice::DISCARD, round.Table().GetFirstHandTile(chair)};
    }
    ClaimAnswer OnClaim(KwzpRoundDriver& round, int chair, int options) override {
        ClaimAnswer a;
        if (options & CLAIM_HU)
            a.kind = CLAIM_HU;
        else if ((options & CLAIM_PENG) && round.FindClaimTiles(chair, CLAIM_PENG, round.WindowTile(), a.tiles))
            a.kind = CLAIM_PENG;
        return a;
    }
};

void PlayRounds(benchmark::State& state, KwzpSeatPlayer& player) {
    plat::SeedRandom(20);
    CKwzpTable table(CKwzpTable::GameParams(-1, 0));  // a numbered table of a room
    round_test::SeatFour(table, 1 << 30);
    KwzpRoundDriver round(table);
    KwzpSeatPlayer* const players[4] = {&player, &player, &player, &player};
    int64_t hus = 0, rounds = 0;
    for (auto _ : state) {
        if (round.Start(round_test::PlainRoom()) != ROUND_STARTED || round.Play(players) != 0) {
            state.SkipWithError("a round did not play to its end");
            break;
        }
        hus += table.WinnerCount();
        ++rounds;
    }
    state.counters["rounds"] = benchmark::Counter(double(rounds), benchmark::Counter::kIsRate);
    state.counters["hu_per_round"] = rounds ? double(hus) / double(rounds) : 0.0;
}

// Argument: the meld tables on (1) or off (0, the searches alone). Both play the same fixed
// number of rounds from the same seed, so the rounds (and hu_per_round) must come out the same.
void BM_RoundsWithRobots(benchmark::State& state) {
    SetMeldTablesEnabled(state.range(0) != 0);
    KwzpRobotPlayer robot;
    PlayRounds(state, robot);
    SetMeldTablesEnabled(true);
}
BENCHMARK(BM_RoundsWithRobots)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(600);
// A short run for counting instructions (scripts/bench-instructions).
BENCHMARK(BM_RoundsWithRobots)
    ->Name("BM_RoundsWithRobots/short")
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);

void BM_RoundsWithFirstTilePlayers(benchmark::State& state) {
    FirstTilePlayer player;
    PlayRounds(state, player);
}
BENCHMARK(BM_RoundsWithFirstTilePlayers)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
