/*
 * Turns tile ids into kind indexes (shape times TILE_INDEX_STRIDE plus value) and answers
 * questions about kinds: flower, honour, joker, substitute, how many of each a hand holds. The id
 * functions convert with TileToIndex or KindIndexOfTile and then ask the calling thread's callback
 * set, which InstallTileCallbacks replaces. A flag kept beside that set lets conversions skip the
 * indirect calls while the shape and value callbacks are the defaults. An install therefore
 * changes later answers on its own thread only, and index arrays counted before it may no longer
 * match.
 */
#include "rules/tiles/tile_ids.h"

#include "rules/tables/frame_utils.h"

namespace {

// Each thread has its own set, so tables made on several threads never write what another
// thread's rule code reads. It starts as this game's set so a rule function called before any
// table exists still works; set at compile time, so reading it needs no guard.
constinit thread_local TileCallbacks g_callbacks{GetTileShape,  GetTileValue, IsFlowerIndex,
                                                 IsHonourIndex, IsJokerIndex, FixedSubstituteIndex};
// Whether the shape and value callbacks are this game's own: the ids' kinds are then read from
// the table without calls.
constinit thread_local bool g_ownKinds = true;

TileCallbacks& Callbacks() { return g_callbacks; }

}  // namespace

// Must name the same functions as the initializer of g_callbacks; otherwise a thread that installs
// an empty set would behave differently from one that never installed any.
TileCallbacks DefaultTileCallbacks() {
    TileCallbacks cb;
    cb.shape = GetTileShape;
    cb.value = GetTileValue;
    cb.flower = IsFlowerIndex;
    cb.honour = IsHonourIndex;
    cb.joker = IsJokerIndex;
    cb.substitute = FixedSubstituteIndex;
    return cb;
}

// Replaces the whole set: a null slot goes back to the default, not to what was installed before,
// so no slot is ever null and callers need no check.
void InstallTileCallbacks(const TileCallbacks& callbacks) {
    const TileCallbacks defaults = DefaultTileCallbacks();
    TileCallbacks& cb = Callbacks();
    auto set = [](auto& slot, auto chosen, auto fallback) { slot = chosen ? chosen : fallback; };
    set(cb.shape, callbacks.shape, defaults.shape);
    set(cb.value, callbacks.value, defaults.value);
    set(cb.flower, callbacks.flower, defaults.flower);
    set(cb.honour, callbacks.honour, defaults.honour);
    set(cb.joker, callbacks.joker, defaults.joker);
    set(cb.substitute, callbacks.substitute, defaults.substitute);
    // Judged on the resolved slots, so null and the default function itself both count as own. The
    // other four callbacks play no part, since the flag only shortcuts shape and value.
    const bool own = cb.shape == &GetTileShape && cb.value == &GetTileValue;
    g_ownKinds = own;
}

const TileCallbacks& CurrentTileCallbacks() { return Callbacks(); }

int IsFlowerIndex(int index, int, int, uint32_t) { return index / 10 >= 4 ? 1 : 0; }

int IsWindIndex(int index) { return index >= 31 && index <= 34 ? index : 0; }

int IsDragonIndex(int index) { return index >= 35 && index <= 37 ? index : 0; }

int IsHonourIndex(int index, int, int, uint32_t) { return IsWindIndex(index) || IsDragonIndex(index) ? 1 : 0; }

// A joker1 of -1 means no jokers at all, even when joker2 is given. Otherwise the index is
// compared with the kind of each non-negative joker tile, so all tiles of that kind match.
int IsJokerIndex(int index, int joker1, int joker2, uint32_t flags) {
    if (index <= 0 || !(flags & RULE_FLAG_JOKERS) || joker1 == -1) return 0;
    if (joker1 >= 0 && index == TileToIndex(joker1, flags)) return 1;
    if (joker2 >= 0 && index == TileToIndex(joker2, flags)) return 1;
    return 0;
}

int FixedSubstituteIndex(int, int, uint32_t) { return JOKER_SUBSTITUTE_INDEX; }

int TileToIndex(int tile, uint32_t flags) {
    if (g_ownKinds) return GetTileShape(tile, flags) * TILE_INDEX_STRIDE + GetTileValue(tile, flags);
    const TileCallbacks& cb = Callbacks();
    return cb.shape(tile, flags) * TILE_INDEX_STRIDE + cb.value(tile, flags);
}

// Unlike TileToIndex this answers 0 for ids without a kind. The default layout is checked by id
// range; replaced callbacks are judged by the shape and value they return.
int KindIndexOfTile(int tile, uint32_t flags) {
    if (tile < 0) return 0;
    if (g_ownKinds) return tile_kinds::InRange(tile) ? TileToIndex(tile, flags) : 0;
    const TileCallbacks& cb = Callbacks();
    return MakeTileIndex(cb.shape(tile, flags), cb.value(tile, flags));
}

int MakeTileIndex(int shape, int value) {
    if (shape < 0 || value < 1) return 0;
    return shape * TILE_INDEX_STRIDE + value;
}

// Answers the lowest id of the kind, found by converting ids one after another, or -1 when none
// matches.
int IndexToTile(int index, uint32_t flags) {
    if (index < 1) return -1;
    // Ids past the last tile map to no shape; searching them keeps other layouts working.
    for (int tile = 0; tile < 168; ++tile)
        if (TileToIndex(tile, flags) == index) return tile;
    return -1;
}

int IsSameKind(int tileA, int tileB, uint32_t flags) {
    return TileToIndex(tileA, flags) == TileToIndex(tileB, flags) ? 1 : 0;
}

// Counts the jokers given, not the distinct kinds. The output of a negative joker is left
// untouched: with joker1 -1 and a valid joker2 the result is 1 and only *index2 is written.
int GetJokerIndexes(int joker1, int joker2, uint32_t flags, int* index1, int* index2) {
    int found = 0;
    if (joker1 >= 0) {
        *index1 = KindIndexOfTile(joker1, flags);
        ++found;
    }
    if (joker2 >= 0) {
        *index2 = KindIndexOfTile(joker2, flags);
        ++found;
    }
    return found;
}

int IsJokerTile(int tile, int joker1, int joker2, uint32_t flags) {
    if (tile < 0) return 0;
    return Callbacks().joker(TileToIndex(tile, flags), joker1, joker2, flags);
}

int IsFlowerTile(int tile, int joker1, int joker2, uint32_t flags) {
    if (tile < 0) return 0;
    return Callbacks().flower(TileToIndex(tile, flags), joker1, joker2, flags);
}

int GetSubstituteIndex(int joker1, int joker2, uint32_t flags) {
    return Callbacks().substitute(KindIndexOfTile(joker1, flags), KindIndexOfTile(joker2, flags), flags);
}

// A match answers the index itself, so index 0 yields 0 either way.
int IsSubstituteIndex(int index, int joker1, int joker2, uint32_t flags) {
    return index == GetSubstituteIndex(joker1, joker2, flags) ? index : 0;
}

int IsSubstituteTile(int tile, int joker1, int joker2, uint32_t flags) {
    if (tile < 0) return 0;
    return IsSubstituteIndex(TileToIndex(tile, flags), joker1, joker2, flags);
}

int IsTwoFiveEight(int index) {
    switch (index) {
    case 2:
    case 5:
    case 8:
    case 12:
    case 15:
    case 18:
    case 22:
    case 25:
    case 28:
        return 1;
    default:
        return 0;
    }
}

// Adds to counts without clearing them, so several hands can be summed; the caller zeroes the
// array first. The result can be below n because skipped entries are not counted.
int CountTiles(const int32_t* hand, int n, TileCounts& counts, uint32_t flags) {
    int counted = 0;
    for (int i = 0; i < n; ++i) {
        if (hand[i] < 0) continue;
        const int index = TileToIndex(hand[i], flags);
        // An id outside the layout has no kind; counting it would write outside the array.
        if (!IsCountIndex(index)) continue;
        ++counts[size_t(index)];
        ++counted;
    }
    return counted;
}

int CountJokersInCounts(const TileCounts& counts, int joker1, int joker2, uint32_t flags, int* extra) {
    if (!(flags & RULE_FLAG_JOKERS) || joker1 == -1) return 0;
    const int index1 = KindIndexOfTile(joker1, flags);
    const int index2 = KindIndexOfTile(joker2, flags);
    // Added, not assigned: the caller must initialise *extra, and it stays as it was when the
    // early return is taken.
    if (extra && IsCountIndex(index2)) *extra += counts[size_t(index2)];
    return IsCountIndex(index1) ? counts[size_t(index1)] : 0;
}

int CountFlowerTiles(const TileCounts& counts, int joker1, int joker2, uint32_t flags) {
    const FlowerTestCallback flower = Callbacks().flower;
    int total = 0;
    // Every hu test asks this first: with the default test the flowers are the indexes from 40.
    if (flower == IsFlowerIndex) {
        // The start at 40 mirrors IsFlowerIndex (39 / 10 is 3, 40 / 10 is 4), so the two must
        // change together. Negative counts add nothing, as in the general loop below.
        for (int i = 40; i < TILE_COUNTS_SIZE; ++i) total += counts[size_t(i)] > 0 ? counts[size_t(i)] : 0;
        return total;
    }
    for (int i = 0; i < TILE_COUNTS_SIZE; ++i)
        if (counts[size_t(i)] > 0 && flower(i, joker1, joker2, flags)) total += counts[size_t(i)];
    return total;
}

int CollectSameKind(const int32_t* hand, int n, int tile, int32_t* out, int max, uint32_t flags) {
    if (tile < 0) return 0;
    return CollectIndexTiles(hand, n, TileToIndex(tile, flags), out, max, flags);
}

// Copies matches in hand order and stops at max, so out needs room for max entries; those past the
// returned number are not written.
int CollectIndexTiles(const int32_t* hand, int n, int index, int32_t* out, int max, uint32_t flags) {
    int taken = 0;
    for (int i = 0; i < n && taken < max; ++i) {
        if (hand[i] < 0) continue;
        if (TileToIndex(hand[i], flags) == index) out[taken++] = hand[i];
    }
    return taken;
}

void FillFourInvalid(int32_t* array) { FillInvalid(array, 4); }
