// The general hu test on fixed seeded sets of 14-tile hands (13 in the hand plus the tile), under
// this game's rule word, without jokers and with two joker tiles in the hand.
// "deal": 14 tiles straight from a shuffled wall (almost never complete: the full search runs);
// "complete": hands built from four melds and a pair, some with one tile changed.
// The per_hand counter is the time of one CanHuWithTile call; the last argument sets the meld
// tables on (1) or off (0, the search alone), so both are measured side by side in one run.
// BM_BuildMeldTables: the cost of filling the whole meld tables at once.
// BM_HuAnswer: the same without a record (the answer alone).
// BM_EvaluateHu: this game's own hu decision (CKwzpTable::EvaluateHu, the fans included) on
// complete hands of at most two suits (the game's gate), beside the general test on the same
// hands (argument 0), so the two are set side by side in one run.
// BM_Differential compares the two, answer and record, on a million seeded hands with 0-4 jokers
// (the hu test and the wait-pattern tests), and fails on any difference.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "rules/tables/kwzp_table.h"
#include "rules/tiles/hu_tests.h"
#include "rules/tiles/meld_tables.h"
#include "bench/run_fingerprint.h"
#include "tests/rules/differential_hands.h"

namespace {

struct BenchHand {
    TileCounts counts{};
    int tile = -1;
    int joker = -1;
};

int IdOfKind(int index, int copy) {
    if (index < 30) return (index / 10) * 36 + index % 10 - 1 + copy * 9;
    return 108 + index - 31 + copy * 7;
}

int KindOfId(int id) { return TileToIndex(id, 0); }

std::vector<int> Deal(std::mt19937& rng, int jokerKind, int jokers) {
    std::vector<int> wall(136);
    for (int i = 0; i < 136; ++i) wall[size_t(i)] = i;
    std::shuffle(wall.begin(), wall.end(), rng);
    std::vector<int> hand;
    for (int id : wall) {
        if (int(hand.size()) == 14 - jokers) break;
        if (KindOfId(id) != jokerKind) hand.push_back(id);
    }
    for (int k = 0; k < jokers; ++k) hand.push_back(IdOfKind(jokerKind, k));
    std::shuffle(hand.begin(), hand.end(), rng);
    return hand;
}

std::vector<int> Complete(std::mt19937& rng, int jokerKind, int jokers) {
    for (;;) {
        std::vector<int> kinds;
        const int pair = int(rng() % 3) * 10 + 1 + int(rng() % 9);
        kinds.push_back(pair);
        kinds.push_back(pair);
        for (int m = 0; m < 4; ++m) {
            const int i = int(rng() % 3) * 10 + 1 + int(rng() % 7);
            const bool triplet = rng() % 3 == 0;
            for (int k = 0; k < 3; ++k) kinds.push_back(triplet ? i : i + k);
        }
        if (rng() % 2) kinds[rng() % kinds.size()] = 1 + int(rng() % 9);  // spoil some
        int used[64] = {};
        bool ok = true;
        for (int k : kinds) ok = ok && ++used[k] <= 4;
        if (!ok) continue;
        // The joker tiles replace tiles of the hand: wild, they complete it again.
        std::vector<int> hand;
        int copies[64] = {};
        for (int k : kinds)
            if (k != jokerKind) hand.push_back(IdOfKind(k, copies[k]++));
        if (int(hand.size()) < 14 - jokers) continue;
        std::shuffle(hand.begin(), hand.end(), rng);
        hand.resize(size_t(14 - jokers));
        for (int k = 0; k < jokers; ++k) hand.push_back(IdOfKind(jokerKind, k));
        std::shuffle(hand.begin(), hand.end(), rng);
        return hand;
    }
}

std::vector<BenchHand> MakeHands(bool complete, int jokers) {
    std::mt19937 rng(complete ? 4242u : 2026u);
    std::vector<BenchHand> hands;
    for (int h = 0; h < 1024; ++h) {
        const int jokerKind = jokers ? 5 + 10 * int(rng() % 3) : -1;
        const std::vector<int> ids = complete ? Complete(rng, jokerKind, jokers) : Deal(rng, jokerKind, jokers);
        BenchHand b;
        for (size_t i = 0; i + 1 < ids.size(); ++i) ++b.counts[size_t(KindOfId(ids[i]))];
        b.tile = ids.back();
        b.joker = jokers ? IdOfKind(jokerKind, 3) : -1;
        hands.push_back(b);
    }
    return hands;
}

void BM_HuTest(benchmark::State& state) {
    const bool complete = state.range(0) != 0;
    const int jokers = int(state.range(1));
    const bool tables = state.range(2) != 0;
    const std::vector<BenchHand> hands = MakeHands(complete, jokers);
    SetMeldTablesEnabled(tables);
    int wins = 0;
    HuRecord record;
    for (auto _ : state) {
        for (const BenchHand& h : hands) {
            wins += CanHuWithTile(h.counts, h.tile, h.joker, -1, RULE_FLAGS_DEFAULT, HU_KINDS_DEFAULT, &record,
                                  HU_MODE_SELF_DRAWN) != 0;
            benchmark::DoNotOptimize(record);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(hands.size()));
    state.counters["per_hand"] = benchmark::Counter(double(state.iterations()) * double(hands.size()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["win_share"] = double(wins) / (double(state.iterations()) * double(hands.size()));
    SetMeldTablesEnabled(true);
    state.SetLabel(std::string(complete ? "complete" : "deal") + ", " + std::to_string(jokers) + " jokers, " +
                   (tables ? "tables" : "search alone"));
}

BENCHMARK(BM_HuTest)->ArgsProduct({{0, 1}, {0, 2}, {0, 1}});

// What building every entry of the meld tables costs: meaningful when run alone in a fresh
// process (--benchmark_filter=BM_BuildMeldTables), where nothing was filled yet.
void BM_BuildMeldTables(benchmark::State& state) {
    int filled = 0;
    for (auto _ : state) filled = FillMeldTables();
    state.counters["entries"] = double(filled);
}
BENCHMARK(BM_BuildMeldTables)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same hands without a record: the answer alone (with the tables, a few table reads).
void BM_HuAnswer(benchmark::State& state) {
    const bool complete = state.range(0) != 0;
    const int jokers = int(state.range(1));
    const bool tables = state.range(2) != 0;
    const std::vector<BenchHand> hands = MakeHands(complete, jokers);
    SetMeldTablesEnabled(tables);
    int wins = 0;
    for (auto _ : state) {
        for (const BenchHand& h : hands)
            wins += CanHuWithTile(h.counts, h.tile, h.joker, -1, RULE_FLAGS_DEFAULT, HU_KINDS_DEFAULT, nullptr,
                                  HU_MODE_SELF_DRAWN) != 0;
        benchmark::DoNotOptimize(wins);
    }
    state.counters["per_hand"] = benchmark::Counter(double(state.iterations()) * double(hands.size()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["win_share"] = double(wins) / (double(state.iterations()) * double(hands.size()));
    SetMeldTablesEnabled(true);
    state.SetLabel(std::string(complete ? "complete" : "deal") + ", " + std::to_string(jokers) + " jokers, " +
                   (tables ? "tables" : "search alone"));
}
BENCHMARK(BM_HuAnswer)->ArgsProduct({{0, 1}, {0, 2}, {0, 1}});

// Complete hands (no jokers) whose tiles lie in at most two suits.
std::vector<BenchHand> TwoSuitHands() {
    std::mt19937 rng(4343u);
    std::vector<BenchHand> hands;
    while (hands.size() < 1024) {
        const std::vector<int> ids = Complete(rng, -1, 0);
        BenchHand b;
        int suits = 0;
        for (size_t i = 0; i < ids.size(); ++i) {
            const int kind = KindOfId(ids[i]);
            if (kind < 30) suits |= 1 << (kind / 10);
            if (i + 1 < ids.size()) ++b.counts[size_t(kind)];
        }
        if (suits == 7) continue;
        b.tile = ids.back();
        hands.push_back(b);
    }
    return hands;
}

void BM_EvaluateHu(benchmark::State& state) {
    const bool game = state.range(0) != 0;
    const std::vector<BenchHand> hands = TwoSuitHands();
    CKwzpTable table;
    table.SetJokerTiles(-1, -1);
    table.m_externalMelds = 1;
    const uint32_t flags = table.GetRuleFlags();
    int wins = 0;
    HuRecord record;
    for (auto _ : state) {
        for (const BenchHand& h : hands) {
            if (game) {
                // The hand holds the self-drawn tile.
                TileCounts& held = table.HandCountsRef(0);
                held = h.counts;
                ++held[size_t(KindOfId(h.tile))];
                ClearHuRecord(&record);
                wins += table.EvaluateHu(0, h.tile, &record, HU_MODE_SELF_DRAWN) > 0;
            } else {
                wins +=
                    CanHuWithTile(h.counts, h.tile, -1, -1, flags, HU_KINDS_DEFAULT, &record, HU_MODE_SELF_DRAWN) != 0;
            }
            benchmark::DoNotOptimize(record);
        }
    }
    state.counters["per_hand"] = benchmark::Counter(double(state.iterations()) * double(hands.size()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["win_share"] = double(wins) / (double(state.iterations()) * double(hands.size()));
    state.SetLabel(game ? "EvaluateHu" : "CanHuWithTile, same hands");
}
BENCHMARK(BM_EvaluateHu)->Arg(0)->Arg(1);

void BM_Differential(benchmark::State& state) {
    const int hands = int(state.range(0));
    int64_t differences = 0, wins = 0;
    RunFingerprint print;
    for (auto _ : state) {
        std::mt19937 rng(36000);
        for (int h = 0; h < hands; ++h) {
            const diff::Case c = diff::MakeCase(rng);
            const std::string why = diff::CompareHu(c);
            if (!why.empty() && differences++ == 0) state.SkipWithError(why.c_str());
            HuRecord r{};
            const int answer = CanHuWithTile(c.counts, c.tile, c.joker1, c.joker2, c.flags, c.enable, &r, c.kind);
            wins += answer != 0;
            print.Add(&answer, sizeof answer);
            print.Add(&r, sizeof r);
        }
    }
    state.counters["hands"] = double(hands);
    state.counters["differences"] = double(differences);
    state.counters["wins"] = double(wins);
    // The answers and records of every hand, to set one build's beside another's.
    print.Report(state);
}
BENCHMARK(BM_Differential)->Arg(1000000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
