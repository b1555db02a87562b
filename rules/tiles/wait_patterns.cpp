/*
 * Decides whether a winning tile completes one particular meld, and records that meld. RunWaitTest
 * builds a Wait, whose Begin first asks CanHuWithTile whether the hand wins at all and then works
 * out kinds, modes and joker counts. The test function takes the tile's partners from a copy of
 * the hand, asks a Rest function whether what remains wins, and adds the meld last. A joker tile
 * is tried as its own kind when claimable, then, when self-drawn, in a place that a Search
 * function finds for it. CanHuAnyPattern runs the tests in a fixed order and stops at the first
 * success.
 */
#include "rules/tiles/wait_patterns.h"

namespace {

// The state one wait test works with. Case A: no jokers in play. Case B: jokers in play and a
// natural tile; `prepared` is the hand with the joker kinds taken out (j1/j2 wild jokers left).
// Case C/D: the tile is a joker; the joker search pairs the rest of the hand with the winning
// joker, which is recorded as a joker of its own kind (-tileIndex).
struct Wait {
    // The caller's hand, joker tiles included, held by reference and not changed: prepared and
    // each rest table are copies, so a failed attempt leaves nothing to undo here.
    const TileCounts& counts;
    int tile, joker1, joker2;
    uint32_t flags, enable, kind;
    HuRecord* record;

    bool jokersInPlay = false, tileIsJoker = false, claimable = false;
    // fromOutside rules out the joker partner in CanHuJokerPairWait; selfDrawn opens the joker
    // searches and lifts the three rule flags that forbid a joker-completed pair, triplet or
    // middle.
    bool fromOutside = false, selfDrawn = false;
    int rawIndex = 0;  // the tile's own kind
    int index = 0;     // the kind it plays (a substitute tile plays joker 1's kind)
    // Stay 0 for a joker that is not named, since GetJokerIndexes leaves that out untouched; the
    // jokerIndex1 > 0 test in Begin relies on it.
    int jokerIndex1 = 0, jokerIndex2 = 0;
    TileCounts prepared{};
    int j1 = 0, j2 = 0;  // wild jokers held (without the tile)

    Wait(const TileCounts& c, int t, int jk1, int jk2, uint32_t f, uint32_t e, HuRecord* r, uint32_t k)
        : counts(c), tile(t), joker1(jk1), joker2(jk2), flags(f), enable(e), kind(k), record(r) {}

    // Common checks; false when the test cannot succeed.
    bool Begin() {
        if (tile < 0) return false;
        // A wait pattern is a stricter form of a plain win, so a hand that does not win with the
        // tile is dropped before any meld is tried.
        if (!CanHuWithTile(counts, tile, joker1, joker2, flags, enable, record, kind)) return false;
        rawIndex = TileToIndex(tile, flags);
        if (!IsCountIndex(rawIndex)) return false;
        jokersInPlay = (flags & RULE_FLAG_JOKERS) && joker1 != -1;
        tileIsJoker = IsJokerTile(tile, joker1, joker2, flags) != 0;
        claimable = (flags & RULE_FLAG_JOKER_CLAIMABLE) != 0;
        fromOutside = (kind & (HU_MODE_1 | HU_MODE_OTHERS_TILE)) != 0;
        selfDrawn = (kind & HU_MODE_SELF_DRAWN) != 0;
        GetJokerIndexes(joker1, joker2, flags, &jokerIndex1, &jokerIndex2);
        index = rawIndex;
        // With substitute index 37 and joker 1 of kind 5, a tile of kind 37 gets index 5 and looks
        // for partners around 5, while rawIndex stays 37.
        if (jokersInPlay && (flags & RULE_FLAG_SUBSTITUTE) && jokerIndex1 > 0 &&
            rawIndex == GetSubstituteIndex(joker1, joker2, flags))
            index = jokerIndex1;
        if (jokersInPlay) {
            prepared = counts;
            int tileIndex = 0;
            // Tile -1 keeps the winning tile out of the preparation, so j1 and j2 count jokers of
            // the hand alone. Without jokers in play prepared stays all zero, which is why those
            // branches read counts instead.
            j1 = PrepareHuCounts(prepared, -1, joker1, joker2, &tileIndex, flags, 0, &j2);
        }
        return true;
    }

    // Case A: the rest of the hand, without jokers.
    int RestNatural(const TileCounts& rest) const { return CanHu(rest, 0, 0, -1, -1, 0, flags, enable, record, kind); }
    // Case B and the joker searches: the rest with the given wild jokers.
    int RestWild(const TileCounts& rest, int wild1, int wild2) const {
        // The rest must come from prepared: the jokers arrive as wild1 and wild2, and a table
        // still holding them would count them twice.
        return CanHu(rest, wild1, wild2, joker1, joker2, 0, flags, enable, record, kind);
    }
    // Case C: natural partners of a joker tile; the rest prepares its own jokers.
    int RestWithTile(const TileCounts& rest) const {
        // The rest must come from counts, with its jokers still in. Tile is -1 because the winning
        // tile already sits in the completed meld.
        return CanHuWithTile(rest, -1, joker1, joker2, flags, enable, record, kind);
    }

    // For a run, from is the lowest natural tile and shape1 the joker's place, 0 to 2. With tile 5
    // and a joker, from 4 and shape1 2 is 4, 5, joker; from 5 and shape1 0 is joker, 5, 6. Without
    // jokers used, from is simply the lowest tile.
    int Record(int32_t type, int from, int used1, int used2, int shape1, int shape2) const {
        return RecordMeld(record, type, from, used1, used2, jokerIndex1, jokerIndex2, shape1, shape2);
    }
    // Takes the three members as they are: a positive index for a natural tile, a negative one for
    // a joker of that kind, and 0 for the unused third place of a pair.
    int Append(int32_t type, int32_t s1, int32_t s2, int32_t s3, int32_t s4 = 0) const {
        return AppendMeld(record, type, s1, s2, s3, s4);
    }
    // The last step of a success, after the rest test and the meld. It ORs, so bits already in the
    // word survive.
    int Done(int32_t bit) const {
        record->flags2 |= bit;
        return RULE_RESULT_HU;
    }
};

// Takes n wild jokers from w1/w2; on success reports the jokers used of each kind.
bool TakeWild(int& w1, int& w2, int n, int& used1, int& used2) {
    // TakeJokers leaves the counts from before in saved1 and saved2, so the difference is what was
    // spent: 1 and 1 held with n = 2 gives used 1 and 1. When fewer than n are held, both counts
    // are put back and the used outs keep their old values.
    int saved1 = 0, saved2 = 0;
    if (TakeJokers(&saved1, &saved2, &w1, &w2, n) < n) {
        RestoreJokers(saved1, saved2, &w1, &w2);
        return false;
    }
    used1 = saved1 - w1;
    used2 = saved2 - w2;
    return true;
}

// Removes one tile of each listed index; false (rest unchanged in meaning) when one is missing.
bool TakeOut(TileCounts& rest, std::initializer_list<int> indexes) {
    // Checks and removes one index at a time, so a kind listed twice needs two tiles: with one
    // held, the second check finds 0. Tiles ahead of a missing one are already gone on failure, so
    // callers pass a copy and drop or refill it.
    for (int i : indexes) {
        if (!IsCountIndex(i) || rest[i] < 1) return false;
        --rest[i];
    }
    return true;
}

// The remainder test drops 10 and 20, which lie between the suits and name no tile.
bool IsSuitIndex(int index) { return index > 0 && index < 30 && index % 10 != 0; }

// The joker kind that the first wild joker taken would be (for a pair of two jokers).
int LeftJokerIndex(const Wait& w) { return w.j1 > 0 ? w.jokerIndex1 : w.jokerIndex2; }

// ---- pair ----

int PairSearch(const Wait& w) {
    // Tries the self-drawn joker as partner of each kind held, leaving all wild jokers to the
    // rest. T goes into the meld negative to mark it as a joker.
    const int T = w.rawIndex;
    bool anyHeld = false;
    for (int i = 1; i < TILE_COUNTS_SIZE; ++i) {
        if (w.prepared[i] < 1) continue;
        anyHeld = true;
        TileCounts rest = w.prepared;
        --rest[i];
        if (w.RestWild(rest, w.j1, w.j2)) {
            w.Append(MELD_PAIR, i, -T, 0);
            return w.Done(WAIT_PAIR);
        }
    }
    // With no natural tile left and a single wild joker, the two jokers are the whole pair. No
    // rest test has run on this path, though Begin already handed the record to CanHuWithTile, so
    // it is cleared before the pair goes in.
    if (!anyHeld && w.j1 + w.j2 == 1) {
        ClearHuRecord(w.record);
        w.Append(MELD_PAIR, -LeftJokerIndex(w), -T, 0);
        return w.Done(WAIT_PAIR);
    }
    return 0;
}

// Looks for one partner: a tile of the same kind first, a wild joker when none is held, and for a
// joker tile the search.
int PairWait(Wait& w) {
    if (!w.jokersInPlay) {
        TileCounts rest = w.counts;
        if (!TakeOut(rest, {w.index}) || !w.RestNatural(rest)) return 0;
        w.Record(MELD_PAIR, w.index, 0, 0, 0, 0);
        return w.Done(WAIT_PAIR);
    }
    if (!w.tileIsJoker) {
        TileCounts rest = w.counts;
        // The natural partner is taken from counts, since RestWithTile prepares the jokers itself.
        // Once such a partner is held its result is final: a failing rest gives 0 and no joker is
        // tried in its place.
        if (TakeOut(rest, {w.rawIndex})) {
            if (!w.RestWithTile(rest)) return 0;
            w.Record(MELD_PAIR, w.index, 0, 0, 0, 0);
            return w.Done(WAIT_PAIR);
        }
        // The two flags differ in reach: the first forbids the joker partner whenever the tile is
        // not self-drawn, the second only in the mode of another player's tile.
        if ((w.flags & RULE_FLAG_PAIR_WAIT_NO_JOKER) && !w.selfDrawn) return 0;
        if ((w.flags & RULE_FLAG_PAIR_WAIT_NO_JOKER_ON_ROB) && (w.kind & HU_MODE_OTHERS_TILE)) return 0;
        int w1 = w.j1, w2 = w.j2, used1 = 0, used2 = 0;
        if (!TakeWild(w1, w2, 1, used1, used2) || !w.RestWild(w.prepared, w1, w2)) return 0;
        w.Record(MELD_PAIR, w.index, used1, used2, 0, 0);
        return w.Done(WAIT_PAIR);
    }
    // A claimable joker may complete a pair as an ordinary tile of its own kind, even when not
    // self-drawn. If that fails, a self-drawn one still gets the search.
    if (w.claimable) {
        TileCounts rest = w.counts;
        if (TakeOut(rest, {w.rawIndex}) && w.RestWithTile(rest)) {
            w.Record(MELD_PAIR, w.rawIndex, 0, 0, 0, 0);
            return w.Done(WAIT_PAIR);
        }
    }
    return w.selfDrawn ? PairSearch(w) : 0;
}

// ---- triplet ----

int TripletSearch(const Wait& w) {
    // Places the joker tile as third member, preferring two natural tiles over one natural tile
    // and a wild joker, which keeps the wild jokers for the rest as long as possible.
    const int T = w.rawIndex;
    for (int i = 1; i < TILE_COUNTS_SIZE; ++i) {
        if (w.prepared[i] < 2) continue;
        TileCounts rest = w.prepared;
        rest[i] -= 2;
        if (w.RestWild(rest, w.j1, w.j2)) {
            w.Append(MELD_TRIPLET, i, i, -T);
            return w.Done(WAIT_TRIPLET);
        }
    }
    if (w.j1 + w.j2 < 1) return 0;
    for (int i = 1; i < TILE_COUNTS_SIZE; ++i) {
        // Kinds held twice or more have failed in the first pass, so this pass looks at single
        // tiles.
        if (w.prepared[i] != 1) continue;
        TileCounts rest = w.prepared;
        --rest[i];
        // Fresh copies on each turn: a joker spent on a kind whose rest fails is available again
        // for the next.
        int w1 = w.j1, w2 = w.j2, used1 = 0, used2 = 0;
        if (!TakeWild(w1, w2, 1, used1, used2) || !w.RestWild(rest, w1, w2)) continue;
        const int J = PickJokerIndex(&used1, &used2, w.jokerIndex1, w.jokerIndex2);
        w.Append(MELD_TRIPLET, i, -J, -T);
        return w.Done(WAIT_TRIPLET);
    }
    return 0;
}

// A natural tile needs two partners, and the number of its kind held fixes how many wild jokers
// fill up: none, one or two. Other splits are not tried.
int TripletWait(Wait& w) {
    if (!w.jokersInPlay) {
        TileCounts rest = w.counts;
        if (!TakeOut(rest, {w.index, w.index}) || !w.RestNatural(rest)) return 0;
        w.Record(MELD_TRIPLET, w.index, 0, 0, 0, 0);
        return w.Done(WAIT_TRIPLET);
    }
    if (!w.tileIsJoker) {
        const int held = w.prepared[w.index];
        TileCounts rest = w.prepared;
        int w1 = w.j1, w2 = w.j2, used1 = 0, used2 = 0;
        if (held >= 2) {
            rest[w.index] -= 2;
        } else if (held == 1) {
            --rest[w.index];
            if (!TakeWild(w1, w2, 1, used1, used2)) return 0;
        } else {
            // The flag stops just the triplet made of the tile and two jokers; one natural partner
            // with one joker passes whatever the flag says.
            if ((w.flags & RULE_FLAG_TRIPLET_WAIT_NO_JOKER) && !w.selfDrawn) return 0;
            if (!TakeWild(w1, w2, 2, used1, used2)) return 0;
        }
        if (!w.RestWild(rest, w1, w2)) return 0;
        w.Record(MELD_TRIPLET, w.index, used1, used2, 0, 0);
        return w.Done(WAIT_TRIPLET);
    }
    if (w.claimable) {
        TileCounts rest = w.counts;
        if (TakeOut(rest, {w.rawIndex, w.rawIndex}) && w.RestWithTile(rest)) {
            w.Record(MELD_TRIPLET, w.rawIndex, 0, 0, 0, 0);
            return w.Done(WAIT_TRIPLET);
        }
    }
    return w.selfDrawn ? TripletSearch(w) : 0;
}

// ---- middle of a run ----

int MiddleSearch(const Wait& w) {
    // Tries the joker tile between two tiles one step apart. The low end stops at 7, so the high
    // end is at most 9: 7 and 9 around an 8.
    const int T = w.rawIndex;
    for (int shape = 0; shape < 3; ++shape) {
        for (int v = 1; v <= 7; ++v) {
            const int i = shape * 10 + v;
            TileCounts rest = w.prepared;
            if (!TakeOut(rest, {i, i + 2}) || !w.RestWild(rest, w.j1, w.j2)) continue;
            w.Append(MELD_RUN, i, -T, i + 2);
            return w.Done(WAIT_MIDDLE);
        }
    }
    return 0;
}

int MiddleWait(Wait& w) {
    const int i = w.index;
    // A 1 or a 9 cannot be a middle. Past this check i - 1 and i + 1 lie in the same suit, so the
    // direct reads of prepared below stay in range.
    if (!IsSuitIndex(i) || i % 10 == 1 || i % 10 == 9) return 0;
    if (!w.jokersInPlay) {
        TileCounts rest = w.counts;
        if (!TakeOut(rest, {i - 1, i + 1}) || !w.RestNatural(rest)) return 0;
        w.Record(MELD_RUN, i - 1, 0, 0, 0, 0);
        return w.Done(WAIT_MIDDLE);
    }
    if (!w.tileIsJoker) {
        const bool below = w.prepared[i - 1] > 0, above = w.prepared[i + 1] > 0;
        TileCounts rest = w.prepared;
        // With both neighbours held the natural run is the only one tried; a failing rest is not
        // retried with a joker.
        if (below && above) {
            TakeOut(rest, {i - 1, i + 1});
            if (!w.RestWild(rest, w.j1, w.j2)) return 0;
            w.Record(MELD_RUN, i - 1, 0, 0, 0, 0);
            return w.Done(WAIT_MIDDLE);
        }
        // One neighbour at least must be natural: a tile between two jokers does not count as a
        // middle wait.
        if (!below && !above) return 0;
        if ((w.flags & RULE_FLAG_MIDDLE_WAIT_NO_JOKER) && !w.selfDrawn) return 0;
        int w1 = w.j1, w2 = w.j2, used1 = 0, used2 = 0;
        // With tile 5 and just the 4 held this takes 4 and makes 4, 5, joker; with just the 6 it
        // makes joker, 5, 6.
        TakeOut(rest, {below ? i - 1 : i + 1});
        if (!TakeWild(w1, w2, 1, used1, used2) || !w.RestWild(rest, w1, w2)) return 0;
        if (below)
            w.Record(MELD_RUN, i - 1, used1, used2, 2, 0);  // i-1, i, joker
        else
            w.Record(MELD_RUN, i, used1, used2, 0, 0);  // joker, i, i+1
        return w.Done(WAIT_MIDDLE);
    }
    if (w.claimable) {
        TileCounts rest = w.counts;
        const int r = w.rawIndex;
        if (TakeOut(rest, {r - 1, r + 1}) && w.RestWithTile(rest)) {
            w.Record(MELD_RUN, r - 1, 0, 0, 0, 0);
            return w.Done(WAIT_MIDDLE);
        }
    }
    return w.selfDrawn ? MiddleSearch(w) : 0;
}

// ---- edge of a run ----

int EdgeSearch(const Wait& w) {
    // Tries the joker tile as the 3 after 1-2 and as the 7 before 8-9 in each suit.
    const int T = w.rawIndex;
    for (int shape = 0; shape < 3; ++shape) {
        const int base = shape * 10;
        TileCounts rest = w.prepared;
        if (TakeOut(rest, {base + 1, base + 2}) && w.RestWild(rest, w.j1, w.j2)) {
            w.Append(MELD_RUN, base + 1, base + 2, -T);
            return w.Done(WAIT_EDGE);
        }
        // The copy is renewed because the first try may have removed tiles, for example the 1 when
        // the 2 was missing.
        rest = w.prepared;
        if (TakeOut(rest, {base + 8, base + 9}) && w.RestWild(rest, w.j1, w.j2)) {
            w.Append(MELD_RUN, -T, base + 8, base + 9);
            return w.Done(WAIT_EDGE);
        }
    }
    return 0;
}

// The natural edge: a 3 completing 1-2-3 or a 7 completing 7-8-9, on the given counts.
template <class RestTest>
int NaturalEdge(const Wait& w, const TileCounts& counts, int i, RestTest restTest) {
    // The counts and restTest must match: counts with RestNatural or RestWithTile, prepared with
    // RestWild. Tile 13 needs 11 and 12 and is recorded from 11; tile 17 needs 18 and 19 and is
    // recorded from 17.
    if (!IsSuitIndex(i)) return 0;
    TileCounts rest = counts;
    if (i % 10 == 3) {
        if (!TakeOut(rest, {i - 2, i - 1}) || !restTest(rest)) return 0;
        w.Record(MELD_RUN, i - 2, 0, 0, 0, 0);
        return w.Done(WAIT_EDGE);
    }
    if (i % 10 == 7) {
        if (!TakeOut(rest, {i + 1, i + 2}) || !restTest(rest)) return 0;
        w.Record(MELD_RUN, i, 0, 0, 0, 0);
        return w.Done(WAIT_EDGE);
    }
    return 0;
}

// Both partners must be natural for a tile that is not a searched joker; wild jokers serve the
// rest of the hand alone. Either kind may be a suit to pass the first check, and NaturalEdge
// checks the one it is given.
int EdgeWait(Wait& w) {
    if (!IsSuitIndex(w.rawIndex) && !IsSuitIndex(w.index)) return 0;
    if (!w.jokersInPlay)
        return NaturalEdge(w, w.counts, w.index, [&](const TileCounts& r) { return w.RestNatural(r); });
    if (!w.tileIsJoker)
        return NaturalEdge(w, w.prepared, w.index, [&](const TileCounts& r) { return w.RestWild(r, w.j1, w.j2); });
    if (w.claimable && NaturalEdge(w, w.counts, w.rawIndex, [&](const TileCounts& r) { return w.RestWithTile(r); }))
        return RULE_RESULT_HU;
    return w.selfDrawn ? EdgeSearch(w) : 0;
}

// ---- either end of an open run, or three honours of one group ----

int TwoSidedSearch(const Wait& w) {
    // The lower partner runs from 2 to 7, so the pairs go from 2-3 to 7-8. The pairs 1-2 and 8-9
    // wait at one end and belong to EdgeSearch.
    const int T = w.rawIndex;
    for (int shape = 0; shape < 3; ++shape) {
        for (int v = 2; v <= 7; ++v) {
            const int i = shape * 10 + v;
            TileCounts rest = w.prepared;
            if (!TakeOut(rest, {i, i + 1}) || !w.RestWild(rest, w.j1, w.j2)) continue;
            w.Append(MELD_RUN, i, i + 1, -T);
            return w.Done(WAIT_TWO_SIDED);
        }
    }
    if (!(w.flags & RULE_FLAG_HONOUR_CHI)) return 0;
    // Any two different winds (six pairs) or two different dragons (three) take the joker as
    // third; winds and dragons do not mix.
    static const int kPairs[][2] = {{31, 32}, {31, 33}, {31, 34}, {32, 33}, {32, 34},
                                    {33, 34}, {35, 36}, {35, 37}, {36, 37}};
    for (const auto& p : kPairs) {
        TileCounts rest = w.prepared;
        if (!TakeOut(rest, {p[0], p[1]}) || !w.RestWild(rest, w.j1, w.j2)) continue;
        w.Append(MELD_RUN, p[0], p[1], -T);
        return w.Done(WAIT_TWO_SIDED);
    }
    return 0;
}

// Natural suit runs at either end, on the given counts.
template <class RestTest>
int NaturalTwoSided(const Wait& w, const TileCounts& counts, int i, RestTest restTest) {
    // Expects a suit index. The limits keep edge waits out: a 3 is not tried on 1-2, nor a 7 on
    // 8-9. So 4 to 6 have both sides, 1 to 3 just the upper one and 7 to 9 just the lower.
    const int v = i % 10;
    TileCounts rest = counts;
    if (v >= 4 && TakeOut(rest, {i - 2, i - 1}) && restTest(rest)) {
        w.Record(MELD_RUN, i - 2, 0, 0, 0, 0);
        return w.Done(WAIT_TWO_SIDED);
    }
    rest = counts;
    if (v < 7 && TakeOut(rest, {i + 1, i + 2}) && restTest(rest)) {
        w.Record(MELD_RUN, i, 0, 0, 0, 0);
        return w.Done(WAIT_TWO_SIDED);
    }
    return 0;
}

// Honour runs of the tile's group; with wild jokers a single member may pair with one joker.
template <class RestTest>
int HonourTwoSided(const Wait& w, const TileCounts& counts, int i, bool withJoker, RestTest restTest) {
    // An honour run is three different members of one group, in any order: tile 33 with 31 and 34
    // held is recorded as 31, 34, 33.
    if (!(w.flags & RULE_FLAG_HONOUR_CHI) || i < 31 || i > 37) return 0;
    const int lo = i <= 34 ? 31 : 35, hi = i <= 34 ? 34 : 37;
    // The tile's own kind is left out, so at most three of the four winds are marked and the array
    // cannot overflow.
    int marked[4], n = 0;
    for (int m = lo; m <= hi; ++m)
        if (m != i && counts[m] > 0) marked[n++] = m;
    const bool jokerLeft = withJoker && w.j1 + w.j2 > 0;
    if (n + (jokerLeft ? 1 : 0) < 2) return 0;
    for (int a = 0; a < n; ++a) {
        for (int b = a + 1; b < n; ++b) {
            TileCounts rest = counts;
            TakeOut(rest, {marked[a], marked[b]});
            if (!restTest(rest, w.j1, w.j2)) continue;
            w.Append(MELD_RUN, marked[a], marked[b], i);
            return w.Done(WAIT_TWO_SIDED);
        }
    }
    // Reached when no two natural members leave a winning rest; one member and one joker are then
    // tried, and the joker stands in the meld as a negative index.
    if (!jokerLeft) return 0;
    for (int a = 0; a < n; ++a) {
        TileCounts rest = counts;
        TakeOut(rest, {marked[a]});
        int w1 = w.j1, w2 = w.j2, used1 = 0, used2 = 0;
        if (!TakeWild(w1, w2, 1, used1, used2) || !restTest(rest, w1, w2)) continue;
        const int J = PickJokerIndex(&used1, &used2, w.jokerIndex1, w.jokerIndex2);
        w.Append(MELD_RUN, marked[a], -J, i);
        return w.Done(WAIT_TWO_SIDED);
    }
    return 0;
}

// Suit tiles and honours take separate paths, as an honour run has no order or ends. For a suit
// tile natural runs come before those with a joker, on both sides.
int TwoSidedWait(Wait& w) {
    const int i = w.index;
    if (!w.jokersInPlay) {
        auto natural = [&](const TileCounts& r) { return w.RestNatural(r); };
        if (IsSuitIndex(i)) return NaturalTwoSided(w, w.counts, i, natural);
        return HonourTwoSided(w, w.counts, i, false, [&](const TileCounts& r, int, int) { return w.RestNatural(r); });
    }
    if (!w.tileIsJoker) {
        auto wild = [&](const TileCounts& r) { return w.RestWild(r, w.j1, w.j2); };
        if (!IsSuitIndex(i))
            return HonourTwoSided(w, w.prepared, i, true,
                                  [&](const TileCounts& r, int a, int b) { return w.RestWild(r, a, b); });
        if (NaturalTwoSided(w, w.prepared, i, wild)) return RULE_RESULT_HU;
        if (w.j1 + w.j2 < 1) return 0;
        const int v = i % 10;
        struct Try {
            int take, from, shape1, shape2;
            bool allowed;
        } tries[] = {
            {i - 2, i - 2, 1, 0, v >= 4},  // i-2, joker, i
            {i - 1, i - 1, 0, 0, v >= 4},  // joker, i-1, i
            {i + 1, i, 2, 0, v < 7},       // i, i+1, joker
            {i + 2, i, 1, 0, v < 7},       // i, joker, i+2
        };
        // On each side the farther partner is tried when held, else the nearer one.
        for (int side = 0; side < 2; ++side) {
            const Try& first = tries[side * 2];
            const Try& second = tries[side * 2 + 1];
            // Must come before the read of prepared: for tile 1 the first candidate would be index
            // -1. Both tries of a side share the same limit, so checking the first is enough.
            if (!first.allowed) continue;
            // Which tile is held decides the try: below, i - 2 comes before i - 1; above, i + 1
            // before i + 2. If the chosen one leaves a losing rest, the other on that side is not
            // tried. Tile 5 with 3 and 4 held thus gives 3, joker, 5.
            const Try& t = w.prepared[first.take] > 0 ? first : second;
            TileCounts rest = w.prepared;
            int w1 = w.j1, w2 = w.j2, used1 = 0, used2 = 0;
            if (!TakeOut(rest, {t.take}) || !TakeWild(w1, w2, 1, used1, used2) || !w.RestWild(rest, w1, w2)) continue;
            w.Record(MELD_RUN, t.from, used1, used2, t.shape1, t.shape2);
            return w.Done(WAIT_TWO_SIDED);
        }
        return 0;
    }
    if (w.claimable) {
        auto withTile = [&](const TileCounts& r) { return w.RestWithTile(r); };
        const int r = w.rawIndex;
        if (IsSuitIndex(r) ? NaturalTwoSided(w, w.counts, r, withTile)
                           : HonourTwoSided(w, w.counts, r, false,
                                            [&](const TileCounts& c, int, int) { return w.RestWithTile(c); }))
            return RULE_RESULT_HU;
    }
    return w.selfDrawn ? TwoSidedSearch(w) : 0;
}

template <class Test>
int RunWaitTest(const TileCounts& counts, int tile, int joker1, int joker2, uint32_t flags, uint32_t enable,
                HuRecord* record, uint32_t kind, Test test) {
    // Stands in when the caller wants no record, so the tests can write through the pointer
    // without checking it. It lives until test returns.
    HuRecord local{};
    Wait w(counts, tile, joker1, joker2, flags, enable, record ? record : &local, kind);
    if (!w.Begin()) return 0;
    return test(w);
}

}  // namespace

int CanHuPairWait(const TileCounts& counts, int tile, int joker1, int joker2, uint32_t flags, uint32_t enable,
                  HuRecord* record, uint32_t kind) {
    return RunWaitTest(counts, tile, joker1, joker2, flags, enable, record, kind, PairWait);
}

int CanHuTripletWait(const TileCounts& counts, int tile, int joker1, int joker2, uint32_t flags, uint32_t enable,
                     HuRecord* record, uint32_t kind) {
    return RunWaitTest(counts, tile, joker1, joker2, flags, enable, record, kind, TripletWait);
}

int CanHuMiddleWait(const TileCounts& counts, int tile, int joker1, int joker2, uint32_t flags, uint32_t enable,
                    HuRecord* record, uint32_t kind) {
    return RunWaitTest(counts, tile, joker1, joker2, flags, enable, record, kind, MiddleWait);
}

int CanHuEdgeWait(const TileCounts& counts, int tile, int joker1, int joker2, uint32_t flags, uint32_t enable,
                  HuRecord* record, uint32_t kind) {
    return RunWaitTest(counts, tile, joker1, joker2, flags, enable, record, kind, EdgeWait);
}

int CanHuTwoSidedWait(const TileCounts& counts, int tile, int joker1, int joker2, uint32_t flags, uint32_t enable,
                      HuRecord* record, uint32_t kind) {
    return RunWaitTest(counts, tile, joker1, joker2, flags, enable, record, kind, TwoSidedWait);
}

// Tells whether the partner could also be a joker. The plain pair test must pass first; then one
// wild joker is spent on the partner and the whole prepared hand must win with those left. A tile
// from outside never qualifies.
int CanHuJokerPairWait(const TileCounts& counts, int tile, int joker1, int joker2, uint32_t flags, uint32_t enable,
                       HuRecord* record, uint32_t kind) {
    HuRecord local{};
    HuRecord* rec = record ? record : &local;
    if (!CanHuPairWait(counts, tile, joker1, joker2, flags, enable, rec, kind)) return 0;
    Wait w(counts, tile, joker1, joker2, flags, enable, rec, kind);
    if (!w.Begin() || !w.jokersInPlay || w.fromOutside) return 0;
    int w1 = w.j1, w2 = w.j2, used1 = 0, used2 = 0;
    if (w1 + w2 < 1 || !TakeWild(w1, w2, 1, used1, used2) || !w.RestWild(w.prepared, w1, w2)) return 0;
    w.Record(MELD_PAIR, w.index, used1, used2, 0, 0);
    return w.Done(WAIT_JOKER_PAIR);
}

// The joker pair has to stand before the plain pair: a hand that passes it also passes
// CanHuPairWait, which would otherwise answer first and leave the joker pair unreported.
int CanHuAnyPattern(const TileCounts& counts, int tile, int joker1, int joker2, uint32_t flags, uint32_t enable,
                    HuRecord* record, uint32_t kind, uint32_t variant) {
    using Test = int (*)(const TileCounts&, int, int, int, uint32_t, uint32_t, HuRecord*, uint32_t);
    static const Test kTests[] = {CanHuJokerPairWait, CanHuPairWait,        CanHuTripletWait,
                                  CanHuMiddleWait,    CanHuEdgeWait,        CanHuTwoSidedWait,
                                  CanHuPairsHand,     CanHuFourteenSingles, CanHuSevenHonours};
    for (Test test : kTests)
        if (test(counts, tile, joker1, joker2, flags, enable, record, kind)) return RULE_RESULT_HU;
    // These two stay out of the table because they take the variant word as an extra argument.
    if (CanHuOnlyHonours(counts, tile, joker1, joker2, flags, enable, record, kind, variant)) return RULE_RESULT_HU;
    if (CanHuTwoFiveEight(counts, tile, joker1, joker2, flags, enable, record, kind, variant)) return RULE_RESULT_HU;
    return 0;
}
