// The built-in player's hand evaluation: scores the hand that remains when one candidate of the
// own hand is discarded, with five weights the user tunes in the game's ini file ([AI]).
// Pure functions over fixed tables; the board fills the tables from its tile objects.
#pragma once
#include <cstdint>
#include <string>

namespace discard_eval {

constexpr int kPositions = 32;  // candidate table entries (hand positions)
constexpr int kKinds = 49;      // kind indexes shape * 10 + value, 0 never a tile
constexpr int kShapes = 5;
constexpr int kStandingPositions = 14;

struct Weights {
    int32_t shape = 1;
    int32_t shun = 50;
    int32_t jiang = 100;
    int32_t pnpn = 200;
    int32_t use = 5;
};

// The five weights from section "AI" of the ini file; a missing file or key keeps its default.
Weights ReadWeights(const std::string& iniPath);

// kinds: the kind index of each candidate position, -1 where there is none (an index outside
// 1..48 counts as none). unseen: copies of each kind the player cannot see (may be 0 or
// negative). meldShapes: the own exposed-meld tiles per shape. Scores the hand without the
// candidate at position.
int32_t Score(const Weights& w, const int32_t kinds[kPositions], const int32_t unseen[kKinds],
              const int32_t meldShapes[kShapes], int position);

// The lowest index in [first, end) holding the largest value; first for an empty range.
int IndexOfMax(const int32_t* values, int first, int end);

}  // namespace discard_eval
