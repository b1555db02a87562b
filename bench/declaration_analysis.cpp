// The board's declaration analysis of the own turn: a 14-tile hand of two suits holding two
// jokers, every discard evaluated (the ting marking's question: which discards leave the rest
// waiting), with the analysis table built for each hand as the board builds it.
// Target: under 2 ms a hand, so the own turn never stalls.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "rules/analysis/declaration_analysis.h"

namespace {

constexpr int kChair = 1;
// The joker kind is a dragon; both joker tiles are in every hand.
constexpr int kJoker1 = 112, kJoker2 = 119;

// Tile id of a suit kind (shape * 10 + value) and copy.
int TileOf(int kind, int copy) { return (kind / 10) * 36 + copy * 9 + kind % 10 - 1; }

// Four melds and a pair of two suits, two of the tiles replaced by the jokers.
std::vector<std::vector<int32_t>> Hands(int n) {
    std::mt19937 rng(20261215);
    auto pick = [&](int k) { return int(rng() % unsigned(k)); };
    std::vector<std::vector<int32_t>> hands;
    while (int(hands.size()) < n) {
        const int a = pick(3), b = (a + 1 + pick(2)) % 3;
        int copies[64] = {};
        std::vector<int32_t> tiles;
        bool ok = true;
        auto add = [&](int kind) {
            if (copies[kind] >= 4)
                ok = false;
            else
                tiles.push_back(TileOf(kind, copies[kind]++));
        };
        for (int m = 0; m < 4; ++m) {
            const int shape = pick(2) ? a : b;
            if (pick(3)) {
                const int k = shape * 10 + 1 + pick(7);
                add(k), add(k + 1), add(k + 2);
            } else {
                const int k = shape * 10 + 1 + pick(9);
                add(k), add(k), add(k);
            }
        }
        const int pair = (pick(2) ? a : b) * 10 + 1 + pick(9);
        add(pair), add(pair);
        if (!ok) continue;
        tiles[size_t(pick(14))] = kJoker1;
        int other = pick(14);
        while (tiles[size_t(other)] == kJoker1) other = pick(14);
        tiles[size_t(other)] = kJoker2;
        hands.push_back(tiles);
    }
    return hands;
}

void BM_EveryDiscardOfAHandWithTwoJokers(benchmark::State& state) {
    const auto hands = Hands(64);
    size_t i = 0, waiting = 0;
    for (auto _ : state) {
        const auto& hand = hands[i++ % hands.size()];
        DeclarationAnalysis a(kChair, kJoker1, -1);
        a.Prepare(0, 0, 1, 0, 0);
        a.Clear();
        const auto w = a.WaitingDiscards(hand);
        waiting += w.size();
        benchmark::DoNotOptimize(w.data());
    }
    state.counters["waiting_discards_per_hand"] =
        benchmark::Counter(double(waiting) / double(state.iterations() ? state.iterations() : 1));
}
BENCHMARK(BM_EveryDiscardOfAHandWithTwoJokers)->Unit(benchmark::kMillisecond);

}  // namespace
