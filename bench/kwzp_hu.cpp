// This game's waiting-tile scans (34 candidates, each with the pairs test and the full
// fan-scoring decomposition search) on fixed seeded sets of 13-tile hands of two suits and the
// honours, with 0, 1 and 2 joker tiles in the hand. "waiting": four melds and a pair less one
// tile; "dealt": 13 tiles drawn at random from the two suits and the honours.
// The per_hand counter is the time of one scan of one hand; the second argument sets the meld
// tables on (1) or off (0, the search alone), so both are measured side by side in one run.
// BM_ScanDifferential compares the two (wait list, value, records) on a million seeded hands with 0-4
// jokers and fails on any difference.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "rules/tables/kwzp_table.h"
#include "rules/tiles/meld_tables.h"
#include "bench/run_fingerprint.h"
#include "tests/rules/differential_hands.h"

namespace {

constexpr int kJokerKind = 35;  // a dragon, so dragon fans meet jokers too
constexpr int kJokerTile = 108 + 4;

TileCounts Waiting(std::mt19937& rng, int jokers) {
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    for (;;) {
        const int a = pick(3), b = (a + 1 + pick(2)) % 3;
        TileCounts c{};
        std::vector<int> tiles;
        auto add = [&](int i) {
            ++c[size_t(i)];
            tiles.push_back(i);
        };
        for (int m = 0; m < 4; ++m) {
            const int shape = pick(2) ? a : b;
            const int kind = pick(8);
            if (kind < 5) {
                const int i = shape * 10 + 1 + pick(7);
                add(i), add(i + 1), add(i + 2);
            } else if (kind < 7) {
                const int i = shape * 10 + 1 + pick(9);
                add(i), add(i), add(i);
            } else {
                const int i = 31 + pick(7);
                add(i), add(i), add(i);
            }
        }
        const int pair = (pick(2) ? a : b) * 10 + 1 + pick(9);
        add(pair), add(pair);
        tiles.erase(tiles.begin() + pick(int(tiles.size())));
        for (int k = 0; k < jokers; ++k) tiles[size_t(pick(int(tiles.size())))] = kJokerKind;
        TileCounts hand{};
        bool ok = true;
        for (int i : tiles) ok = ok && ++hand[size_t(i)] <= 4;
        if (ok && hand[kJokerKind] >= jokers) return hand;
    }
}

TileCounts Dealt(std::mt19937& rng, int jokers) {
    const int a = int(rng() % 3), b = (a + 1 + int(rng() % 2)) % 3;
    std::vector<int> wall;
    for (int shape : {a, b})
        for (int v = 1; v <= 9; ++v)
            for (int k = 0; k < 4; ++k) wall.push_back(shape * 10 + v);
    for (int i = 31; i <= 37; ++i)
        if (i != kJokerKind)
            for (int k = 0; k < 4; ++k) wall.push_back(i);
    std::shuffle(wall.begin(), wall.end(), rng);
    TileCounts hand{};
    for (int k = 0; k < 13 - jokers; ++k) ++hand[size_t(wall[size_t(k)])];
    hand[kJokerKind] += jokers;
    return hand;
}

std::vector<TileCounts> Hands(bool waiting, int jokers) {
    std::mt19937 rng(4242 + unsigned(jokers) + (waiting ? 100u : 0u));
    std::vector<TileCounts> hands;
    for (int n = 0; n < 200; ++n) hands.push_back(waiting ? Waiting(rng, jokers) : Dealt(rng, jokers));
    return hands;
}

enum ScanKind { kList, kBestScore, kValueAlone };

template <bool kWaiting, ScanKind kKind>
void Scan(benchmark::State& state) {
    const int jokers = int(state.range(0));
    const std::vector<TileCounts> hands = Hands(kWaiting, jokers);
    SetMeldTablesEnabled(state.range(1) != 0);
    CKwzpTable table;
    table.SetJokerTiles(jokers ? kJokerTile : -1, -1);
    table.m_externalMelds = 1;
    table.m_waitScanAllowed = 1;
    HuRecord best;
    int found = 0;
    for (auto _ : state) {
        for (const TileCounts& hand : hands) {
            table.HandCountsRef(0) = hand;
            int special = 0, only = 0;
            const int value = kKind == kBestScore    ? table.GetBestWaitScore(0, &best, &special, &only, 1)
                              : kKind == kValueAlone ? table.BestWaitValue(0)
                                                     : table.ListWaitingTiles(0, &best, nullptr, 0);
            found += value > 0;
        }
    }
    benchmark::DoNotOptimize(found);
    SetMeldTablesEnabled(true);
    state.counters["per_hand"] = benchmark::Counter(double(state.iterations()) * double(hands.size()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(Scan<true, kList>)
    ->Name("ListWaitingTiles/waiting")
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Scan<false, kList>)
    ->Name("ListWaitingTiles/dealt")
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Scan<true, kBestScore>)
    ->Name("GetBestWaitScore/waiting")
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Scan<false, kBestScore>)
    ->Name("GetBestWaitScore/dealt")
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
// The computer players' question: the value alone.
BENCHMARK(Scan<true, kValueAlone>)
    ->Name("BestWaitValue/waiting")
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Scan<false, kValueAlone>)
    ->Name("BestWaitValue/dealt")
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_ScanDifferential(benchmark::State& state) {
    const int hands = int(state.range(0));
    int64_t differences = 0, waiting = 0;
    RunFingerprint print;
    for (auto _ : state) {
        std::mt19937 rng(36100);
        CKwzpTable table;
        diff::PrepareScanTable(table);
        for (int h = 0; h < hands; ++h) {
            const diff::Case c = diff::MakeCase(rng);
            const std::string why = diff::CompareScan(table, c);
            if (!why.empty() && differences++ == 0) state.SkipWithError(why.c_str());
            const diff::ScanAnswer a = diff::Scan(table, c);
            waiting += a.value > 0;
            for (int v : {a.value, a.best, a.special, a.only, a.valueAlone}) print.Add(&v, sizeof v);
            print.Add(a.tiles.data(), a.tiles.size() * sizeof a.tiles[0]);
            print.Add(&a.listed, sizeof a.listed);
            print.Add(&a.scored, sizeof a.scored);
        }
    }
    state.counters["hands"] = double(hands);
    state.counters["differences"] = double(differences);
    state.counters["waiting"] = double(waiting);
    // Every scan's answers and records, to set one build's beside another's.
    print.Report(state);
}
BENCHMARK(BM_ScanDifferential)->Arg(1000000)->Arg(20000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
