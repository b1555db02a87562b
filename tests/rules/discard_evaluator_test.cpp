// The built-in player's hand evaluation: the scores on hands given by kind index and the weights
// read from the ini file.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <string>
#include <vector>

#include "rules/analysis/discard_evaluator.h"

namespace {

using discard_eval::Weights;

// Inputs for one Score call: tile kinds by position, unseen tiles by kind and melds by shape. A
// kind's tens digit is its shape, so 5 belongs to shape 0, 12 to shape 1 and 33 to shape 3, the
// honours.
struct Hand {
    int32_t kinds[discard_eval::kPositions];
    int32_t unseen[discard_eval::kKinds];
    int32_t melds[discard_eval::kShapes] = {};
    // Position 0 holds the discarded candidate (an honour), the rest the remaining hand.
    Hand(std::vector<int32_t> remaining, std::vector<std::pair<int, int>> unseenCounts = {},
         std::vector<std::pair<int, int>> meldShapes = {}) {
        // -1 marks a position without a tile, so a short hand such as {4, 4} scores only what it
        // lists.
        std::fill(std::begin(kinds), std::end(kinds), -1);
        // The counts start at 4 for each kind and are not reduced by the tiles in the hand. A wait
        // is therefore live unless the case sets its count itself.
        std::fill(std::begin(unseen), std::end(unseen), 4);
        kinds[0] = 37;
        // The list starts at position 1, so it may hold at most kPositions - 1 kinds.
        for (size_t i = 0; i < remaining.size(); ++i) kinds[i + 1] = remaining[i];
        for (auto [k, n] : unseenCounts) unseen[k] = n;
        for (auto [s, n] : meldShapes) melds[s] = n;
    }
    // The final 0 is the candidate's position, which leaves the honour 37 out of the score: {1, 5,
    // 12, 33} counts one honour towards the shape bonus, not two.
    int32_t Score(const Weights& w) const { return discard_eval::Score(w, kinds, unseen, melds, 0); }
};

Weights Only(int32_t shape, int32_t shun, int32_t jiang, int32_t pnpn, int32_t use) {
    return Weights{shape, shun, jiang, pnpn, use};
}

TEST(DiscardEvaluator, ScoresOfHands) {
    const Weights def;
    // Equal to the defaults except for a shape weight of 0. Without the bonus the expected scores
    // come from the other four weights alone.
    const Weights noShape = Only(0, 50, 100, 200, 5);
    struct Case {
        const char* what;
        Hand hand;
        Weights w;
        int32_t score;
    };
    // The first row adds 1-2-3 at twice the run weight (100), 5-6 waiting for 7 at once the weight
    // (50), 17-17 as eyes (100) and the 29 triplet (200) plus use (5), as its fourth tile is
    // unseen. The bonus for 5, 2, 3 and 3 tiles per shape is 25 + 4 + 9 + 9 = 47, which gives 502.
    // A second pair adds 105 to the eyes if either pair is live, and nothing if neither is.
    const Case cases[] = {
        {"run, live two-tile run, eyes, triplet, singles, shape bonus",
         Hand({1, 2, 3, 5, 6, 17, 17, 29, 29, 29, 31, 33, 35}, {{7, 2}, {17, 2}, {29, 1}}), def, 502},
        {"one live pair alone is the eyes", Hand({4, 4}), noShape, 100},
        {"two live pairs: one is the eyes", Hand({4, 4, 14, 14}), noShape, 205},
        {"two pairs, one fully seen: live stays 1", Hand({4, 4, 14, 14}, {{14, 0}}), noShape, 205},
        {"two pairs, neither live", Hand({4, 4, 14, 14}, {{4, 0}, {14, 0}}), noShape, 100},
        {"triplet with its fourth tile seen", Hand({8, 8, 8}, {{8, 0}}), noShape, 200},
        {"triplet with a negative unseen count is live", Hand({8, 8, 8}, {{8, -1}}), noShape, 205},
        {"a pair with a negative unseen count is not live", Hand({4, 4, 14, 14}, {{14, -2}}), noShape, 205},
        {"four of a kind is neither pair nor triplet", Hand({5, 5, 5, 5}), noShape, 0},
        {"four of a kind still makes runs", Hand({5, 5, 5, 5, 6, 7}), noShape, 100},
        {"2-3-4-5 with live 6 and 7: one run, 5 left alone", Hand({2, 3, 4, 5}), noShape, 100},
        {"two-tile run needs its upper tile unseen", Hand({5, 6}, {{7, 0}}), noShape, 0},
        {"a gap pair and a lower completion do not count", Hand({5, 7, 18, 19}, {{20, 0}}), noShape, 0},
        {"runs never cross a suit", Hand({8, 9, 11, 12}, {{10, 0}, {13, 0}}), noShape, 0},
        // The index after a suit's 9 is never seen, so its count stays 4: 8-9 is a live two-tile run.
        {"8-9 looks at the index after 9", Hand({8, 9}), noShape, 50},
        {"honours never run", Hand({31, 32, 33}), noShape, 0},
        {"honour pairs of kinds never run", Hand({31, 32}), noShape, 0},
        {"bonus: squares of the tiles per shape", Hand({1, 5, 12, 33}), Only(3, 0, 0, 0, 0), 3 * (4 + 1 + 1)},
        {"melds of one shape: only that shape's tiles", Hand({1, 5, 12, 33}, {}, {{0, 3}}), Only(3, 0, 0, 0, 0), 3 * 4},
        {"honour melds count as shape 3", Hand({1, 5, 12, 33}, {}, {{3, 3}}), Only(3, 0, 0, 0, 0), 3},
        {"melds of two shapes: no bonus", Hand({1, 5, 12, 33}, {}, {{0, 3}, {1, 3}}), Only(3, 0, 0, 0, 0), 0},
        {"negative weights are used as read", Hand({4, 4}), Only(0, 0, -100, 0, 0), -100},
        {"an index outside the tables is no tile", Hand({0, 49, 60, -7, 4, 4}), noShape, 100},
    };
    for (const Case& c : cases) EXPECT_EQ(c.hand.Score(c.w), c.score) << c.what;
}

TEST(DiscardEvaluator, HugeWeightsSaturateInsteadOfWrapping) {
    // Holds the runs 1-2-3, 4-5-6, 7-8-9 and 11-12-13, so the true sum is several times the weight
    // and leaves the int32_t range in both directions.
    const Hand h({1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14});
    EXPECT_EQ(h.Score(Only(0, INT32_MAX, 0, 0, 0)), INT32_MAX);
    EXPECT_EQ(h.Score(Only(0, INT32_MIN, 0, 0, 0)), INT32_MIN);
}

TEST(DiscardEvaluator, IndexOfMaxTakesTheLowestOfTheBest) {
    const int32_t v[] = {0, 5, 7, 7, -1, 7};
    // The range is half-open: indexes 0 to 5 are searched, and the 7 at index 2 wins over the
    // equal ones at 3 and 5.
    EXPECT_EQ(discard_eval::IndexOfMax(v, 0, 6), 2);
    EXPECT_EQ(discard_eval::IndexOfMax(v, 3, 6), 3);
    EXPECT_EQ(discard_eval::IndexOfMax(v, 4, 4), 4) << "an empty range answers its first index";
    const int32_t negative[] = {-3, -1, -1};
    // The search cannot start from a best value of 0, or no entry of an all-negative array would
    // be found.
    EXPECT_EQ(discard_eval::IndexOfMax(negative, 0, 3), 1);
}

TEST(DiscardEvaluator, WeightsFromTheIniFile) {
    const std::string path = ::testing::TempDir() + "ai_weights.ini";
    {
        // The inner block ends the stream's life, which flushes and closes the file before
        // ReadWeights opens it.
        std::ofstream f(path);
        f << "[AI]\nweight_Shun=7\nweight_PnPn=-20\nweight_use=abc\n";
    }
    const Weights w = discard_eval::ReadWeights(path);
    // The file has no line for shape or jiang, so both keep their defaults, while shun and pnpn
    // take the values read, sign included.
    EXPECT_EQ(w.shape, 1);
    EXPECT_EQ(w.shun, 7);
    EXPECT_EQ(w.jiang, 100);
    EXPECT_EQ(w.pnpn, -20);
    const Weights missing = discard_eval::ReadWeights(::testing::TempDir() + "no_such_file.ini");
    EXPECT_EQ(missing.shape, 1);
    EXPECT_EQ(missing.shun, 50);
    EXPECT_EQ(missing.jiang, 100);
    EXPECT_EQ(missing.pnpn, 200);
    EXPECT_EQ(missing.use, 5);
}

}  // namespace
