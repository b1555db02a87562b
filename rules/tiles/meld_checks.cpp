/*
 * Reads the melds of a recorded hu and steps through the wall's tail. The record functions stop at
 * MeldCount, which keeps them inside the array, and CountNaturalJokerMelds has CheckMeldEntry
 * judge the entries that hold jokers. The tail stepping keeps its progress in the caller's
 * counter.
 */
#include "rules/tiles/meld_checks.h"

#include <algorithm>
#include <cstdlib>

#include "rules/tiles/claim_tests.h"

namespace {

// The length is added once, so k must stay within one lap: tailEnd 1, k 0 and length 100 give -1,
// then 99.
int TailPosition(int tailEnd, int k, int wallLength) {
    int position = tailEnd - 2 - 2 * (k / 2) + (k % 2);
    if (position < 0) position += wallLength;
    return position;
}

}  // namespace

int CountQuadMelds(const HuRecord& record) {
    int quads = 0;
    for (int m = 0; m < MeldCount(record); ++m) quads += record.melds[m].type == MELD_QUAD;
    return quads;
}

int CountJokerSlots(const HuRecord& record) {
    int slots = 0;
    for (int m = 0; m < MeldCount(record); ++m)
        for (int32_t slot : record.melds[m].slots) slots += slot < 0;
    return slots;
}

int CountNaturalJokerMelds(const HuRecord& record, int joker1, int joker2, uint32_t flags) {
    int count = 0;
    for (int m = 0; m < MeldCount(record); ++m) {
        const MeldEntry& entry = record.melds[m];
        // Entries without a joker are passed over unchecked, so they cannot turn the answer to 0.
        if (std::none_of(entry.slots, entry.slots + 4, [](int32_t s) { return s < 0; })) continue;
        if (!CheckMeldEntry(entry, joker1, joker2, flags)) return 0;
        ++count;
    }
    return count;
}

int CheckMeldEntry(const MeldEntry& entry, int joker1, int joker2, uint32_t flags) {
    int32_t s[4];
    for (int i = 0; i < 4; ++i) s[i] = std::abs(entry.slots[i]);
    switch (entry.type) {
    case MELD_RUN: {
        TileCounts counts{};
        for (int i = 0; i < 3; ++i) {
            // Tested before the increment because the slot value indexes the counts.
            if (!IsCountIndex(s[i])) return 0;
            ++counts[s[i]];
        }
        return CountsAllowRun(counts, s[0], joker1, joker2, flags) ? 1 : 0;
    }
    case MELD_PAIR:
        return s[0] == s[1];
    case MELD_TRIPLET:
        return s[0] == s[1] && s[1] == s[2];
    case MELD_QUAD:
        return s[0] == s[1] && s[1] == s[2] && s[2] == s[3];
    default:
        return 0;
    }
}

// With tailEnd 20, counter 0 and skipPosition 18, it answers 19 and leaves the counter at 2.
int NextTailDrawPosition(int tailEnd, int skipPosition, int wallLength, int* counter, int* skipped) {
    *skipped = 0;
    int position = TailPosition(tailEnd, *counter, wallLength);
    if (position == skipPosition) {
        *skipped = 1;
        ++*counter;
        position = TailPosition(tailEnd, *counter, wallLength);
    }
    ++*counter;
    return position;
}
