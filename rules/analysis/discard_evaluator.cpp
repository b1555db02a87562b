/*
 * Rates the hand left after a discard by adding weights for pairs, triplets, runs and two-tile run
 * starts, plus a bonus for tiles gathered in one shape. Score works on a local count table: pairs
 * are read without being used up, then triplets, full runs and run starts take their tiles out in
 * that order, so moving a pass changes what the later ones find. IndexOfMax picks the best entry
 * from an array of values.
 */
#include "rules/analysis/discard_evaluator.h"

#include <algorithm>
#include <climits>

#include "platform/profile.h"

namespace discard_eval {

namespace {

bool IsKind(int32_t k) { return k > 0 && k < kKinds; }

}  // namespace

Weights ReadWeights(const std::string& iniPath) {
    Weights w;
    w.shape = plat::ReadProfileInt("AI", "weight_shape", w.shape, iniPath);
    w.shun = plat::ReadProfileInt("AI", "weight_Shun", w.shun, iniPath);
    w.jiang = plat::ReadProfileInt("AI", "weight_Jiang", w.jiang, iniPath);
    w.pnpn = plat::ReadProfileInt("AI", "weight_PnPn", w.pnpn, iniPath);
    w.use = plat::ReadProfileInt("AI", "weight_use", w.use, iniPath);
    return w;
}

int32_t Score(const Weights& w, const int32_t kinds[kPositions], const int32_t unseen[kKinds],
              const int32_t meldShapes[kShapes], int position) {
    // meldShape is only meaningful when exactly one shape has melds; with melds in two or more
    // shapes no tile earns the bonus.
    int meldShapeCount = 0, meldShape = -1;
    for (int s = 0; s < kShapes; ++s)
        if (meldShapes[s] != 0) {
            ++meldShapeCount;
            meldShape = s;
        }

    // Two spare entries: the run passes look two kinds ahead of index 30 at most, but keep any
    // look-ahead inside the table.
    int32_t remaining[kKinds + 2] = {};
    int32_t remainingShape[kShapes] = {};
    for (int p = 0; p < kStandingPositions; ++p) {
        if (p == position || !IsKind(kinds[p])) continue;
        ++remaining[kinds[p]];
        ++remainingShape[kinds[p] / 10];
    }

    // Weights come from a file the user edits: sums are kept wide and clamped at the end.
    int64_t bonus = 0;
    // Each tile earns its shape's whole tile count, so the bonus grows with the square: at weight
    // 1, 13 tiles split 5 and 8 give 25 + 64 = 89, and all in one shape 169.
    for (int p = 0; p < kStandingPositions; ++p) {
        if (p == position || !IsKind(kinds[p])) continue;
        const int s = kinds[p] / 10;
        if (meldShapeCount == 0 || (meldShapeCount == 1 && s == meldShape))
            bonus += int64_t(remainingShape[s]) * w.shape;
    }

    int64_t score = 0;
    int pairs = 0, live = 0;
    for (int k = 1; k < kKinds; ++k)
        if (remaining[k] == 2) {
            ++pairs;
            if (unseen[k] >= 1) ++live;
        }
    if (pairs > 0) {
        // With the default weights, three live pairs out of three become 2 and score 100 + 2 * 105
        // = 310. Three pairs with two live also score 310, since the dead pair can be the eyes.
        if (live == pairs) --live;  // one live pair serves as the eyes
        score = int64_t(w.jiang) + int64_t(live) * (int64_t(w.jiang) + w.use);
    }

    for (int k = 1; k < kKinds; ++k)
        if (remaining[k] == 3) {
            // Emptying the kind keeps the run passes from using the triplet again. Four of a kind
            // does not match here and stays for the runs.
            remaining[k] = 0;
            score += int64_t(w.pnpn) + (unseen[k] != 0 ? w.use : 0);
        }

    // A tile of a scored pair may still serve in a run. Kinds above 32 are out of reach of both
    // run passes.
    for (int k = 0; k <= 30; ++k)
        while (remaining[k] >= 1 && remaining[k + 1] >= 1 && remaining[k + 2] >= 1) {
            --remaining[k];
            --remaining[k + 1];
            --remaining[k + 2];
            score += 2 * int64_t(w.shun);
        }

    for (int k = 0; k <= 30; ++k)
        while (remaining[k] >= 1 && remaining[k + 1] >= 1 && unseen[k + 2] >= 1) {
            --remaining[k];
            --remaining[k + 1];
            score += int64_t(w.shun);
        }

    const int64_t total = score + bonus;
    return int32_t(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
}

int IndexOfMax(const int32_t* values, int first, int end) {
    int best = first;
    for (int i = first + 1; i < end; ++i)
        if (values[i] > values[best]) best = i;
    return best;
}

}  // namespace discard_eval
