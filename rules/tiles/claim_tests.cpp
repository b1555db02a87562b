/*
 * Tests whether a hand may claim a tile, working on counts per kind index rather than on tile ids.
 * The hand wrappers turn the ids into counts, ask the matching counts test and then pick out the
 * tiles to use. Chi goes further: CountsAllowChi prepares a copy of the counts with the claimed
 * tile added, and CountsAllowRun sends it to the suit or the honour run test. The honour and
 * flower tests come from CurrentTileCallbacks, so the answers follow the callbacks in force.
 */
#include "rules/tiles/claim_tests.h"

#include <algorithm>

#include "rules/tables/frame_utils.h"
#include "rules/tiles/hu_tests.h"

namespace {

// Jokers in play and not claimable: a joker tile cannot be claimed.
bool IsUnclaimableJoker(int tile, int joker1, int joker2, uint32_t flags) {
    return (flags & RULE_FLAG_JOKERS) && !(flags & RULE_FLAG_JOKER_CLAIMABLE) &&
           IsJokerTile(tile, joker1, joker2, flags);
}

int CountOfTile(const TileCounts& counts, int tile, uint32_t flags) {
    if (tile < 0) return 0;
    const int index = TileToIndex(tile, flags);
    return IsCountIndex(index) ? counts[size_t(index)] : 0;
}

}  // namespace

int CountsAllowPeng(const TileCounts& counts, int tile, int joker1, int joker2, uint32_t flags) {
    if (IsUnclaimableJoker(tile, joker1, joker2, flags)) return 0;
    return CountOfTile(counts, tile, flags) >= 2 ? RULE_RESULT_PENG : 0;
}

int CountsAllowExposedGang(const TileCounts& counts, int tile, int joker1, int joker2, uint32_t flags) {
    if (IsUnclaimableJoker(tile, joker1, joker2, flags)) return 0;
    return CountOfTile(counts, tile, flags) >= 3 ? RULE_RESULT_GANG : 0;
}

int FindConcealedGangIndex(const TileCounts& counts, int /*tile*/, int joker1, int joker2, uint32_t flags, int* index) {
    *index = 0;
    const bool skipJokers = (flags & RULE_FLAG_JOKERS) && !(flags & RULE_FLAG_JOKER_CLAIMABLE);
    const JokerTestCallback isJoker = CurrentTileCallbacks().joker;
    for (int i = 1; i < TILE_COUNTS_SIZE; ++i) {
        if (counts[size_t(i)] != 4) continue;
        // i is a kind index, so the index callback is asked here; IsJokerTile takes a tile id.
        if (skipJokers && isJoker(i, joker1, joker2, flags)) continue;
        *index = i;
        return RULE_RESULT_GANG;
    }
    return 0;
}

int CountsHoldFlower(const TileCounts& counts, int tile, int joker1, int joker2, uint32_t flags) {
    if (tile < 0) return 0;
    const int index = TileToIndex(tile, flags);
    if (!CurrentTileCallbacks().flower(index, joker1, joker2, flags)) return 0;
    return Held(counts, index) ? RULE_RESULT_FLOWER : 0;
}

int HasSuitRunAt(const TileCounts& counts, int index) {
    const int v = index % 10;
    if (!IsCountIndex(index) || v == 0) return 0;
    // Windows of three consecutive values within 1..9 that contain the index.
    for (int start = index - 2; start <= index; ++start) {
        const int first = start - (index - v);  // value of the window's first index
        // For index 19 the window from 17 has first value 7 and fits; the one from 18 would need a
        // value 10 and is dropped before its slots are read. This keeps runs from crossing into
        // the next suit.
        if (first < 1 || first + 2 > 9) continue;
        if (Held(counts, start) && Held(counts, start + 1) && Held(counts, start + 2)) return 1;
    }
    return 0;
}

// Two other kinds of the same group are enough, so 31 runs with 32 and 34. The claimed kind is not
// looked up, as the counts already hold it.
int HasHonourRunAt(const TileCounts& counts, int index) {
    const bool wind = IsWindIndex(index) != 0;
    const int lo = wind ? 31 : 35, hi = wind ? 34 : 37;
    int others = 0;
    for (int i = lo; i <= hi; ++i)
        if (i != index && Held(counts, i)) ++others;
    return others >= 2 ? 1 : 0;
}

int CountsAllowRun(const TileCounts& counts, int index, int joker1, int joker2, uint32_t flags) {
    // PrepareHuCounts has moved the substitute's tiles to joker 1's index, so the run must be
    // looked for there.
    if ((flags & RULE_FLAG_SUBSTITUTE) && index == GetSubstituteIndex(joker1, joker2, flags)) {
        int index1 = 0, index2 = 0;
        GetJokerIndexes(joker1, joker2, flags, &index1, &index2);
        index = index1;
    }
    // Honours are told apart first, because their indexes would pass the suit test's arithmetic:
    // 32 % 10 is 2, a plain suit value.
    if (!CurrentTileCallbacks().honour(index, joker1, joker2, flags)) return HasSuitRunAt(counts, index);
    return (flags & RULE_FLAG_HONOUR_CHI) ? HasHonourRunAt(counts, index) : 0;
}

int CountsAllowChi(const TileCounts& counts, int tile, int joker1, int joker2, uint32_t flags) {
    if (flags & RULE_FLAG_NO_CHI) return 0;
    if (IsUnclaimableJoker(tile, joker1, joker2, flags)) return 0;
    const bool jokers = flags & RULE_FLAG_JOKERS;
    const bool substitute = flags & RULE_FLAG_SUBSTITUTE;
    if ((substitute || (flags & RULE_FLAG_JOKER_CLAIMABLE)) && !jokers) return 0;
    if ((flags & RULE_FLAG_HONOUR_CHI) && substitute) return 0;
    if (tile < 0 || !IsCountIndex(TileToIndex(tile, flags))) return 0;

    TileCounts copy = counts;
    int tileIndex = 0, joker2Count = 0;
    // Adds the tile to the copy. Jokers stay in the counts as their own kind when claimable;
    // otherwise they are taken out and their number is dropped, so a wild joker cannot fill a chi.
    PrepareHuCounts(copy, tile, joker1, joker2, &tileIndex, flags, 1, &joker2Count);
    return CountsAllowRun(copy, TileToIndex(tile, flags), joker1, joker2, flags) ? RULE_RESULT_CHI : 0;
}

namespace {

// A claim of `taken` hand tiles of the claimed tile's kind, allowed by `allows` on the hand's
// counts; those tiles are listed in out.
int ClaimSameKind(int (*allows)(const TileCounts&, int, int, int, uint32_t), int taken, const int32_t* hand, int n,
                  int tile, int joker1, int joker2, uint32_t flags, int32_t* out) {
    FillInvalid(out, n);
    TileCounts counts{};
    CountTiles(hand, n, counts, flags);
    const int result = allows(counts, tile, joker1, joker2, flags);
    if (result) CollectSameKind(hand, n, tile, out, taken, flags);
    return result;
}

}  // namespace

int CanPeng(const int32_t* hand, int n, int tile, int joker1, int joker2, uint32_t flags, int32_t* out) {
    return ClaimSameKind(CountsAllowPeng, 2, hand, n, tile, joker1, joker2, flags, out);
}

int CanExposedGang(const int32_t* hand, int n, int tile, int joker1, int joker2, uint32_t flags, int32_t* out) {
    return ClaimSameKind(CountsAllowExposedGang, 3, hand, n, tile, joker1, joker2, flags, out);
}

int CanGang(const int32_t* hand, int n, int tile, int joker1, int joker2, uint32_t flags, int32_t* out) {
    FillInvalid(out, n);
    TileCounts counts{};
    CountTiles(hand, n, counts, flags);
    int index = 0;
    const int result = FindConcealedGangIndex(counts, tile, joker1, joker2, flags, &index);
    if (result) CollectIndexTiles(hand, n, index, out, 4, flags);
    return result;
}

int CanConcealedGang(const int32_t* hand, int n, int joker1, int joker2, uint32_t flags, int32_t* out) {
    return CanGang(hand, n, -1, joker1, joker2, flags, out);
}

int CanChi(const int32_t* hand, int n, int tile, int joker1, int joker2, uint32_t flags, int32_t* out,
           int outCapacity) {
    FillInvalid(out, std::min(n, outCapacity));
    TileCounts counts{};
    CountTiles(hand, n, counts, flags);
    const int result = CountsAllowChi(counts, tile, joker1, joker2, flags);

    int written = 0;
    for (int i = 0; i + 1 < n; ++i) {
        if (hand[i] < 0) continue;
        for (int j = i + 1; j < n; ++j) {
            if (hand[j] < 0) continue;
            TileCounts pair{};
            const int32_t two[2] = {hand[i], hand[j]};
            CountTiles(two, 2, pair, flags);
            // A pair is judged on its own with the tile, so equal kinds at different places are
            // listed again: holding 12, 13, 13 against a claimed 14 gives the pair 12, 13 twice.
            if (!CountsAllowChi(pair, tile, joker1, joker2, flags)) continue;
            // A full list ends the loop with whole pairs in out; the answer still comes from the
            // whole hand.
            if (written + 2 > outCapacity) return result;
            out[written++] = hand[i];
            out[written++] = hand[j];
        }
    }
    return result;
}
