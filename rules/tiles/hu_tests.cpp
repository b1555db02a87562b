/*
 * Decides whether a hand with one added tile wins, and lists its melds in a HuRecord.
 * CanHuWithTile picks whether jokers play as their own kind, as wild tiles or both in turn;
 * PrepareHuCounts builds the counts for that reading, and CanHuSummarised asks the enabled
 * patterns before the search for melds. The search asks the meld tables first and falls back to
 * Decomposer, which changes the counts as it goes and puts them back. Plans from the tables are
 * recorded last meld first, so that they read like the search's own result.
 */
#include "rules/tiles/hu_tests.h"

#include <cstring>
#include <initializer_list>

#include "rules/tiles/count_summary.h"
#include "rules/tiles/meld_tables.h"

namespace {

int SumCounts(const TileCounts& counts) {
    int total = 0;
    for (int32_t n : counts) total += n;
    return total;
}

int IndexOfTile(int tile, uint32_t flags) { return KindIndexOfTile(tile, flags); }

// The recursive decomposition. Works on the caller's counts and restores them; records melds on
// the way back out of a successful branch.
class Decomposer {
public:
    // held: the kinds held in counts (bit i: counts[i] != 0), none of them negative.
    Decomposer(TileCounts& counts, uint64_t held, int jokerIndex1, int jokerIndex2, uint32_t flags, HuRecord* record)
        : c_(counts), held_(held & ~uint64_t(1)), i1_(jokerIndex1), i2_(jokerIndex2),
          honourChi_((flags & RULE_FLAG_HONOUR_CHI) != 0), record_(record) {}

    // Hands the lowest held kind at or above start to a meld and recurses on what is left.
    // Attempts run from quad to run, and the first that lays out the whole rest wins, so their
    // order decides which layout is recorded. At most one pair is formed; pairTaken closes that
    // choice for the deeper calls.
    bool Search(int start, int j1, int j2, bool pairTaken) {
        // Shifting down and back up clears the bits below start: with start 12, kinds 1 to 11 are
        // gone. start must stay at 63 or less, as a shift by 64 would be undefined.
        const uint64_t from = held_ >> start << start;
        if (!from) return JokersOnly(j1, j2, pairTaken);
        const int i = __builtin_ctzll(from);

        const int n = c_[size_t(i)];
        const int jokers = JokerTotal(j1, j2);

        // Four of a kind are tried whole first. If that fails, a triplet leaves the fourth tile
        // for a run, so 11 11 11 11 12 13 lays out as 11 11 11 and 11 12 13.
        if (n == 4 && Set(i, 4, j1, j2, pairTaken)) return Record(MELD_QUAD, i, 0, 0, 0, 0);
        if (n >= 3 && Set(i, 3, j1, j2, pairTaken)) return Record(MELD_TRIPLET, i, 0, 0, 0, 0);
        if (n >= 2 && jokers >= 1 && WithJokers(1, j1, j2, pairTaken, {i, i}, MELD_TRIPLET, i, 0, 0)) return true;
        // This also stands for a run of one tile and two jokers, which would leave the same tiles
        // and jokers behind.
        if (n >= 1 && jokers >= 2 && WithJokers(2, j1, j2, pairTaken, {i}, MELD_TRIPLET, i, 0, 0)) return true;
        if (!pairTaken && n >= 2 && Set(i, 2, j1, j2, true)) return Record(MELD_PAIR, i, 0, 0, 0, 0);
        if (!pairTaken && n >= 1 && jokers >= 1 && WithJokers(1, j1, j2, true, {i}, MELD_PAIR, i, 0, 0)) return true;

        if (i < 30) {
            const int v = i % 10;
            if (v == 0) return false;
            // The value limits keep a run inside its suit: 7 is the last start, and for 18 the
            // slot i + 2 would be 20.
            if (v <= 7 && c_[size_t(i + 1)] > 0 && c_[size_t(i + 2)] > 0 &&
                Natural(j1, j2, pairTaken, {i, i + 1, i + 2}, i, 0))
                return true;
            // Value 8 is allowed here because a joker can stand for 7 below a held 8 and 9; the
            // record still lists the joker last.
            if (v <= 8 && jokers >= 1 && c_[size_t(i + 1)] > 0 &&
                WithJokers(1, j1, j2, pairTaken, {i, i + 1}, MELD_RUN, i, 2, 0))
                return true;
            if (v <= 7 && jokers >= 1 && c_[size_t(i + 2)] > 0 &&
                WithJokers(1, j1, j2, pairTaken, {i, i + 2}, MELD_RUN, i, 1, 0))
                return true;
            return false;
        }
        if (honourChi_) return HonourRuns(j1, j2, pairTaken, jokers);
        return false;
    }

    // Records a plan of the tables (the search's own first layout) as the search would: the
    // melds of jokers alone first, then the plan's melds from the last formed. False, with
    // nothing recorded, when the jokers left do not lay out alone.
    bool RecordPlan(const PlannedMeld* plan, int count, int j1, int j2, bool pairAfter) {
        // Jokers are taken in the order the plan forms its melds, as the search would going down,
        // and what each meld used is kept for the second loop.
        int used[PLANNED_MELDS_MAX][2];
        for (int m = 0; m < count; ++m) {
            int saved1 = j1, saved2 = j2;
            if (plan[m].jokers) TakeJokers(&saved1, &saved2, &j1, &j2, plan[m].jokers);
            used[m][0] = saved1 - j1, used[m][1] = saved2 - j2;
        }
        if (!JokersOnly(j1, j2, pairAfter)) return false;
        // Backwards, since the search records a meld after the deeper ones have succeeded.
        for (int m = count - 1; m >= 0; --m) {
            const PlannedMeld& p = plan[m];
            Record(p.type, p.index, used[m][0], used[m][1], p.shape1, p.shape2);
        }
        return true;
    }

private:
    struct Tiles {
        int index[3];
        int n;
        Tiles(std::initializer_list<int> list) : index{0, 0, 0}, n(0) {
            for (int x : list) index[n++] = x;
        }
    };

    bool AllHeld(const Tiles& t) const {
        for (int k = 0; k < t.n; ++k)
            if (c_[size_t(t.index[k])] <= 0) return false;
        return true;
    }
    // Keeps held_ in step with the counts: a kind that drops to 0 loses its bit, or Search would
    // pick a kind with no tiles.
    void Sub(int i, int k) {
        if ((c_[size_t(i)] -= k) == 0) held_ &= ~(uint64_t(1) << i);
    }
    void Add(int i, int k) {
        c_[size_t(i)] += k;
        held_ |= uint64_t(1) << i;
    }
    void Take(const Tiles& t) {
        for (int k = 0; k < t.n; ++k) Sub(t.index[k], 1);
    }
    void Give(const Tiles& t) {
        for (int k = 0; k < t.n; ++k) Add(t.index[k], 1);
    }
    // k natural tiles of the kind at i as one meld.
    bool Set(int i, int k, int j1, int j2, bool pairTaken) {
        Sub(i, k);
        // The search goes on from i itself, because tiles of this kind may be left: three out of
        // four leave one that still needs a meld.
        const bool ok = Search(i, j1, j2, pairTaken);
        Add(i, k);
        return ok;
    }

    // Answers true in each case, so a branch that succeeded can return it directly. Without a
    // record it just passes on the yes.
    bool Record(int32_t type, int index, int used1, int used2, int shape1, int shape2) {
        if (!record_) return true;
        // Most melds hold no joker: their slots straight from the index (RecordMeld's own).
        const int i = index;
        // A full record or a meld with jokers goes on to RecordMeld, whose append drops what does
        // not fit.
        if (used1 + used2 == 0 && record_->meldCount >= 0 && record_->meldCount < HU_RECORD_MAX_MELDS) {
            MeldEntry& e = record_->melds[record_->meldCount++];
            switch (type) {
            case MELD_QUAD:
                e = MeldEntry{type, {i, i, i, i}, {0, 0}};
                return true;
            case MELD_TRIPLET:
                e = MeldEntry{type, {i, i, i, 0}, {0, 0}};
                return true;
            case MELD_PAIR:
                e = MeldEntry{type, {i, i, 0, 0}, {0, 0}};
                return true;
            case MELD_RUN:
                // shape2 tells which wind a run leaves out. From 31: 1 gives 31 33 34, 2 gives 31
                // 32 34, and 0 gives 31 32 33.
                e = MeldEntry{
                    type, {i, shape2 == 1 ? i + 2 : i + 1, shape2 == 1 || shape2 == 2 ? i + 3 : i + 2, 0}, {0, 0}};
                return true;
            default:
                e = MeldEntry{type, {0, 0, 0, 0}, {0, 0}};
                return true;
            }
        }
        RecordMeld(record_, type, index, used1, used2, i1_, i2_, shape1, shape2);
        return true;
    }

    // A natural run; the lowest index stays the search start (honour runs may skip it).
    bool Natural(int j1, int j2, bool pairTaken, const Tiles& t, int recordIndex, int shape2) {
        Take(t);
        // A run of 32 33 34 may leave 31 behind, so after an honour run the search starts again at
        // 30.
        const bool ok = Search(t.index[0] < 30 ? t.index[0] : 30, j1, j2, pairTaken);
        Give(t);
        return ok && Record(MELD_RUN, recordIndex, 0, 0, 0, shape2);
    }

    // A meld of the given hand tiles plus jokerCount jokers.
    bool WithJokers(int jokerCount, int j1, int j2, bool pairTaken, const Tiles& t, int32_t type, int recordIndex,
                    int shape1, int shape2) {
        int saved1 = 0, saved2 = 0;
        // Checked before a tile is taken, so a shortage leaves the counts untouched. j1 and j2 are
        // this call's copies; the caller can try its next meld with its own numbers.
        if (TakeJokers(&saved1, &saved2, &j1, &j2, jokerCount) < jokerCount) return false;
        Take(t);
        const bool ok = Search(t.index[0] < 30 ? t.index[0] : 30, j1, j2, pairTaken);
        Give(t);
        return ok && Record(type, recordIndex, saved1 - j1, saved2 - j2, shape1, shape2);
    }

    // Lays out the jokers left over when no tiles remain: triplets first, then one pair if none
    // was taken. Two make a pair and five a triplet and a pair; one or four fail. The deeper melds
    // are recorded before the outer ones.
    bool JokersOnly(int j1, int j2, bool pairTaken) {
        const int jokers = JokerTotal(j1, j2);
        if (jokers == 0) return true;
        int saved1 = 0, saved2 = 0;
        if (jokers >= 3) {
            int k1 = j1, k2 = j2;
            TakeJokers(&saved1, &saved2, &k1, &k2, 3);
            if (JokersOnly(k1, k2, pairTaken)) {
                RecordJokerMeld(record_, MELD_TRIPLET, saved1 - k1, saved2 - k2, i1_, i2_);
                return true;
            }
        }
        if (!pairTaken && jokers >= 2) {
            int k1 = j1, k2 = j2;
            TakeJokers(&saved1, &saved2, &k1, &k2, 2);
            if (JokersOnly(k1, k2, true)) {
                RecordJokerMeld(record_, MELD_PAIR, saved1 - k1, saved2 - k2, i1_, i2_);
                return true;
            }
        }
        return false;
    }

    // Runs of three different winds or of the three dragons; each is tried when its tiles are
    // held, whether or not it holds the lowest index.
    bool HonourRuns(int j1, int j2, bool pairTaken, int jokers) {
        struct Run {
            Tiles tiles;
            int recordIndex, shape1, shape2;
        };
        // The last two numbers are the shapes RecordMeld reads: 31 32 34 is recorded from 31 with
        // shape2 = 2, as the gap lies before the third tile.
        static const Run natural[] = {
            {{31, 32, 33}, 31, 0, 0}, {{31, 32, 34}, 31, 0, 2}, {{32, 33, 34}, 32, 0, 0},
            {{31, 33, 34}, 31, 0, 1}, {{35, 36, 37}, 35, 0, 0},
        };
        // shape1 places the joker: 2 at the end, 1 in the middle, 0 in front. So 33 34 become
        // joker 33 34, while 31 34 with shape2 = 2 become 31 joker 34.
        static const Run withJoker[] = {
            {{31, 32}, 31, 2, 0}, {{31, 33}, 31, 1, 0}, {{31, 34}, 31, 1, 2},
            {{32, 33}, 32, 2, 0}, {{32, 34}, 32, 1, 0}, {{33, 34}, 33, 0, 0},
            {{35, 36}, 35, 2, 0}, {{35, 37}, 35, 1, 0}, {{36, 37}, 36, 0, 0},
        };
        for (const Run& r : natural)
            if (AllHeld(r.tiles) && Natural(j1, j2, pairTaken, r.tiles, r.recordIndex, r.shape2)) return true;
        if (jokers < 1) return false;
        for (const Run& r : withJoker)
            if (AllHeld(r.tiles) &&
                WithJokers(1, j1, j2, pairTaken, r.tiles, MELD_RUN, r.recordIndex, r.shape1, r.shape2))
                return true;
        return false;
    }

    // The caller's counts, changed during the search and put back whether it succeeds or fails;
    // they must outlive the object.
    TileCounts& c_;
    // Mirrors which counts are non-zero, without slot 0, which stands for no kind.
    uint64_t held_;
    int i1_, i2_;
    bool honourChi_;
    HuRecord* record_;
};

// Records the melds of a plan without jokers as the search does: on its way back, the last
// formed first, as many as the record holds.
void RecordPlainMelds(HuRecord* record, const uint8_t* plan, int count) {
    // The slots of a quad, a triplet, a pair and a run above their lowest index (-1: empty).
    static constexpr int32_t kType[4] = {MELD_QUAD, MELD_TRIPLET, MELD_PAIR, MELD_RUN};
    alignas(16) static constexpr int32_t kSlots[4][4] = {{0, 0, 0, 0}, {0, 0, 0, -1}, {0, 0, -1, -1}, {0, 1, 2, -1}};
    for (int m = count - 1; m >= 0; --m) {
        if (record->meldCount < 0 || record->meldCount >= HU_RECORD_MAX_MELDS) return;
        // A plan byte holds the index in its low six bits and the meld in the top two: 203 is 3 *
        // 64 + 11, a run written as 11 12 13 and an empty slot.
        const int i = plan[m] & 63, meld = plan[m] >> 6;
        MeldEntry& e = record->melds[record->meldCount++];
        e.type = kType[meld];
#if defined(__SSE2__)
        const __m128i offsets = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kSlots[meld]));
        // Adds the index to all four offsets, then zeroes the lanes whose offset was negative: a
        // triplet at 11 goes from 11 11 11 10 to 11 11 11 0.
        const __m128i slots =
            _mm_andnot_si128(_mm_cmplt_epi32(offsets, _mm_setzero_si128()), _mm_add_epi32(offsets, _mm_set1_epi32(i)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(e.slots), slots);
#else
        for (int k = 0; k < 4; ++k) e.slots[k] = kSlots[meld][k] < 0 ? 0 : i + kSlots[meld][k];
#endif
        e.reserved[0] = e.reserved[1] = 0;
    }
}

// Answers true when the search can be skipped: counts that no hand can have (a negative count,
// more tiles than the game has; they would only come from corrupt data and could recurse very
// deep), or a total of 1 modulo 3 without any index held four or more times (no quad can form,
// every other meld has three tiles but the one pair, so such a hand never decomposes).
bool CannotDecompose(const CountsSummary& summary, int jokers) {
    // The sum only counts when every count is in range, and then it cannot overflow.
    if (summary.outside || jokers > TILE_ID_COUNT) return true;
    const int total = jokers + summary.sum;
    if (total > TILE_ID_COUNT) return true;
    // 14 tiles leave 2, four melds and a pair; 12 leave 0. A total of 13 leaves 1 and needs a
    // quad, as in 4 + 3 + 3 + 3.
    return !summary.quads && total % 3 == 1;
}

int SearchSummarised(TileCounts& counts, const CountsSummary& summary, int j1, int j2, int jokerIndex1, int jokerIndex2,
                     uint32_t flags, HuRecord* record, int pairTaken);
// The pairs test's first checks, on the sum and the odd counts (most hands fail here).
inline bool MayBePairsHand(const CountsSummary& summary, int j1, int j2, uint32_t enable) {
    const int jokers = JokerTotal(j1, j2);
    const int total = summary.sum + jokers;
    // A kind held once or three times needs a joker to come out even, so there can be no more of
    // them than jokers.
    return (enable & HU_KIND_PAIRS) && (total == 12 || total == 14) && summary.odd <= jokers;
}
int PairsHandSummarised(const TileCounts& counts, const CountsSummary& summary, int j1, int j2, int jokerIndex1,
                        int jokerIndex2, uint32_t enable, HuRecord* record);

using PatternTest = int (*)(const TileCounts&, int, int, int, int, int, uint32_t, uint32_t, HuRecord*);

// Runs a pattern test; when it fails under the substitute rule and a lone tile sits at joker 1's
// index (the substitute moved there), moves it back and tests once more.
int TryWithSubstitute(PatternTest test, const TileCounts& counts, int j1, int j2, int i1, int i2, int tileIndex,
                      uint32_t flags, uint32_t enable, HuRecord* record) {
    // The tests passed in here add to the record on success alone, so a failed first try leaves
    // nothing in it for the second to clear.
    TileCounts copy = counts;
    if (test(copy, j1, j2, i1, i2, tileIndex, flags, enable, record)) return RULE_RESULT_HU;
    if (!(flags & RULE_FLAG_SUBSTITUTE) || !IsCountIndex(i1) || copy[size_t(i1)] != 1) return 0;
    const int substitute = CurrentTileCallbacks().substitute(i1, i2, flags);
    if (!IsCountIndex(substitute)) return 0;
    copy[size_t(i1)] = 0;
    ++copy[size_t(substitute)];
    return test(copy, j1, j2, i1, i2, tileIndex, flags, enable, record) ? RULE_RESULT_HU : 0;
}

}  // namespace

void ClearHuRecord(HuRecord* record) {
#if defined(__SSE2__)
    // Sixteen bytes a store (a string store counts its bytes eight at a time).
    static_assert(sizeof(HuRecord) == 32 * 16 + 4);
    auto* out = reinterpret_cast<char*>(record);
    const __m128i zero = _mm_setzero_si128();
#pragma GCC unroll 32
    for (int k = 0; k < 32; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * k), zero);
    record->unused[3] = 0;  // the last four bytes
#else
    std::memset(record, 0, sizeof *record);
#endif
}

namespace {
// CanHu on counts of the caller's own that the search may change (and restores): the callers
// that prepared a copy already pass it without another copy.
int CanHuOnCopy(TileCounts& copy, int j1, int j2, int joker1, int joker2, int tileIndex, uint32_t flags,
                uint32_t enable, HuRecord* record, uint32_t kind);
// CanHuOnCopy with the copy's summary and the jokers' indexes already known.
int CanHuSummarised(TileCounts& copy, const CountsSummary& summary, int j1, int j2, int joker1, int joker2, int i1,
                    int i2, int tileIndex, uint32_t flags, uint32_t enable, HuRecord* record, uint32_t kind);
int NaturalThenWild(const TileCounts& counts, int tile, int joker1, int joker2, uint32_t flags, uint32_t enable,
                    HuRecord* record, uint32_t kind);
}  // namespace

// Adds the tile, lifts the jokers out and moves the substitute, in that order. The tile comes
// first so that a joker drawn or claimed is counted with the others. Answers joker 1's count;
// joker 2's goes through the pointer.
int PrepareHuCounts(TileCounts& counts, int tile, int joker1, int joker2, int* tileIndex, uint32_t flags,
                    int keepJokers, int* joker2Count) {
    *tileIndex = 0;
    const int index = IndexOfTile(tile, flags);
    if (IsCountIndex(index)) {
        ++counts[size_t(index)];
        *tileIndex = index;
    }
    *joker2Count = 0;
    int joker1Count = 0;
    if (!(flags & RULE_FLAG_JOKERS)) return 0;

    const int index1 = IndexOfTile(joker1, flags);
    const int index2 = IndexOfTile(joker2, flags);
    // Jokers are left in place when they are claimable and the caller asks to keep them; they then
    // count as plain tiles and both numbers stay 0. When both jokers are of one kind, its slot is
    // emptied by the first step, so the second number is 0 and no tile is counted twice.
    if (!((flags & RULE_FLAG_JOKER_CLAIMABLE) && keepJokers)) {
        if (IsCountIndex(index1)) {
            joker1Count = counts[size_t(index1)];
            counts[size_t(index1)] = 0;
        }
        if (IsCountIndex(index2)) {
            *joker2Count = counts[size_t(index2)];
            counts[size_t(index2)] = 0;
        }
    }
    if (flags & RULE_FLAG_SUBSTITUTE) {
        const int substitute = GetSubstituteIndex(joker1, joker2, flags);
        if (IsCountIndex(index1) && IsCountIndex(substitute) && substitute != index1) {
            // The substitute's tiles take joker 1's slot: with joker 1 at 15 and three tiles at
            // 35, slot 15 ends with 3 and slot 35 with 0. The search can then use them in runs
            // around 15.
            counts[size_t(index1)] = counts[size_t(substitute)];
            counts[size_t(substitute)] = 0;
        }
    }
    return joker1Count;
}

int TryHuJokersWild(const TileCounts& counts, int tile, int joker1, int joker2, int* joker1Count, int* joker2Count,
                    int* tileIndex, uint32_t flags, uint32_t enable, HuRecord* record, uint32_t kind) {
    TileCounts copy = counts;
    *joker1Count = PrepareHuCounts(copy, tile, joker1, joker2, tileIndex, flags, 0, joker2Count);
    return CanHuOnCopy(copy, *joker1Count, *joker2Count, joker1, joker2, *tileIndex, flags, enable, record, kind);
}

int TryHuJokersNatural(const TileCounts& counts, int tile, int joker1, int joker2, int /*unused*/, int* joker2Count,
                       int* tileIndex, uint32_t flags, uint32_t enable, HuRecord* record, uint32_t kind) {
    TileCounts copy = counts;
    // The 1 keeps joker tiles in the counts under RULE_FLAG_JOKER_CLAIMABLE; without that flag
    // they would be taken out and lost, since their number is not passed on. The calls below come
    // with the flag set.
    PrepareHuCounts(copy, tile, joker1, joker2, tileIndex, flags, 1, joker2Count);
    // Zero counts and the ids -1 tell the tests that no kind is a joker.
    return CanHuOnCopy(copy, 0, 0, -1, -1, *tileIndex, flags, enable, record, kind);
}

int CanHuWithTile(const TileCounts& counts, int tile, int joker1, int joker2, uint32_t flags, uint32_t enable,
                  HuRecord* record, uint32_t kind) {
    if ((flags & RULE_FLAG_NO_HU_MODE1) && (kind & HU_MODE_1)) return 0;
    if ((flags & RULE_FLAG_NO_HU_MODE4) && (kind & HU_MODE_OTHERS_TILE)) return 0;
    int j1 = 0, j2 = 0, tileIndex = 0;
    // Without joker tiles (and this game's joker test, which then names no kind a joker) no
    // joker is natural or wild: the test of the counts alone.
    if (!(flags & RULE_FLAG_JOKERS) ||
        (joker1 == -1 && joker2 == -1 && CurrentTileCallbacks().joker == &IsJokerIndex)) {
        // PrepareHuCounts without jokers: the tile added.
        TileCounts copy = counts;
        const int index = IndexOfTile(tile, flags);
        if (IsCountIndex(index)) {
            ++copy[size_t(index)];
            tileIndex = index;
        }
        return CanHuOnCopy(copy, 0, 0, -1, -1, tileIndex, flags, enable, record, kind);
    }
    // True for HU_MODE_1 or HU_MODE_OTHERS_TILE in kind; a joker that comes this way is refused
    // below or counts as its own kind.
    const bool outside = (kind & (HU_MODE_1 | HU_MODE_OTHERS_TILE)) != 0;
    int jokers2 = 0;
    const int jokersHeld = CountJokersInCounts(counts, joker1, joker2, flags, &jokers2) + jokers2;
    const bool claimable = (flags & RULE_FLAG_JOKER_CLAIMABLE) != 0;
    if (!IsJokerTile(tile, joker1, joker2, flags)) {
        // With claimable jokers in hand both readings are tried. With none held, the two would
        // prepare the same counts, so one attempt is enough; without the claimable flag jokers are
        // wild and nothing else.
        if (claimable && jokersHeld >= 1)
            return NaturalThenWild(counts, tile, joker1, joker2, flags, enable, record, kind);
        return TryHuJokersWild(counts, tile, joker1, joker2, &j1, &j2, &tileIndex, flags, enable, record, kind);
    }
    if (claimable) {
        if (!outside) return NaturalThenWild(counts, tile, joker1, joker2, flags, enable, record, kind);
        return TryHuJokersNatural(counts, tile, joker1, joker2, 0, &j2, &tileIndex, flags, enable, record, kind);
    }
    if (outside) return 0;
    return TryHuJokersWild(counts, tile, joker1, joker2, &j1, &j2, &tileIndex, flags, enable, record, kind);
}

namespace {
int CanHuPattern(const TileCounts& counts, int tile, int joker1, int joker2, uint32_t flags, uint32_t enable,
                 HuRecord* record, uint32_t kind, uint32_t pattern) {
    // The pattern bit makes CanHuSummarised ask this one test. kind should bring no other pattern
    // bit, as the first one in its chain is taken; enable must hold the pattern too, or the test
    // answers 0.
    if (!CanHuWithTile(counts, tile, joker1, joker2, flags, enable, record, kind | pattern)) return 0;
    // Set after the test, which clears the record on its way.
    if (record) record->flags |= int32_t(pattern);
    return RULE_RESULT_HU;
}
}  // namespace

int CanHuPairsHand(const TileCounts& counts, int tile, int joker1, int joker2, uint32_t flags, uint32_t enable,
                   HuRecord* record, uint32_t kind) {
    return CanHuPattern(counts, tile, joker1, joker2, flags, enable, record, kind, HU_KIND_PAIRS);
}

int CanHuFourteenSingles(const TileCounts& counts, int tile, int joker1, int joker2, uint32_t flags, uint32_t enable,
                         HuRecord* record, uint32_t kind) {
    return CanHuPattern(counts, tile, joker1, joker2, flags, enable, record, kind, HU_KIND_FOURTEEN_SINGLES);
}

int CanHuSevenHonours(const TileCounts& counts, int tile, int joker1, int joker2, uint32_t flags, uint32_t enable,
                      HuRecord* record, uint32_t kind) {
    return CanHuPattern(counts, tile, joker1, joker2, flags, enable, record, kind, HU_KIND_SEVEN_HONOURS);
}

int CanHuOnlyHonours(const TileCounts& counts, int tile, int joker1, int joker2, uint32_t flags, uint32_t enable,
                     HuRecord* record, uint32_t kind, uint32_t variant) {
    // Variant 0 leaves the choice open; otherwise the bit 0x1 must be set, so 2 is refused here
    // and taken by CanHuTwoFiveEight.
    if (variant != 0 && !(variant & 0x1)) return 0;
    return CanHuPattern(counts, tile, joker1, joker2, flags, enable, record, kind, HU_KIND_ONLY_HONOURS);
}

int CanHuTwoFiveEight(const TileCounts& counts, int tile, int joker1, int joker2, uint32_t flags, uint32_t enable,
                      HuRecord* record, uint32_t kind, uint32_t variant) {
    if (variant != 0 && !(variant & 0x2)) return 0;
    return CanHuPattern(counts, tile, joker1, joker2, flags, enable, record, kind, HU_KIND_TWO_FIVE_EIGHT);
}

int CanHu(const TileCounts& counts, int j1, int j2, int joker1, int joker2, int tileIndex, uint32_t flags,
          uint32_t enable, HuRecord* record, uint32_t kind) {
    TileCounts copy = counts;
    return CanHuOnCopy(copy, j1, j2, joker1, joker2, tileIndex, flags, enable, record, kind);
}

namespace {
int CanHuOnCopy(TileCounts& copy, int j1, int j2, int joker1, int joker2, int tileIndex, uint32_t flags,
                uint32_t enable, HuRecord* record, uint32_t kind) {
    int i1 = 0, i2 = 0;
    if (joker1 >= 0 || joker2 >= 0) GetJokerIndexes(joker1, joker2, flags, &i1, &i2);
    return CanHuSummarised(copy, SummariseCounts(copy), j1, j2, joker1, joker2, i1, i2, tileIndex, flags, enable,
                           record, kind);
}

[[gnu::always_inline]] inline int CanHuSummarised(TileCounts& copy, const CountsSummary& summary, int j1, int j2,
                                                  int joker1, int joker2, int i1, int i2, int tileIndex, uint32_t flags,
                                                  uint32_t enable, HuRecord* record, uint32_t kind) {
    // This game's flowers are the kinds from 40: none held, none counted.
    const bool flowersFrom40 = CurrentTileCallbacks().flower == &IsFlowerIndex;
    // A flower still in the counts refuses the hand before the record is cleared, so the record
    // then keeps what it held.
    if ((!flowersFrom40 || summary.held >> 40) && CountFlowerTiles(copy, joker1, joker2, flags)) return 0;
    // Without a record the tests give the answer alone: every recording step skips a null one.
    if (record) ClearHuRecord(record);

    // A pattern bit in kind asks for that test alone. Otherwise the enabled patterns come before
    // the search, so a hand that is both seven pairs and a set of melds is recorded as pairs.
    int result = 0;
    if (kind & HU_KIND_PAIRS)
        result = PairsHandSummarised(copy, summary, j1, j2, i1, i2, enable, record);
    else if (kind & HU_KIND_FOURTEEN_SINGLES)
        result = TryFourteenSingles(copy, j1, j2, i1, i2, tileIndex, flags, enable, record);
    else if (kind & HU_KIND_SEVEN_HONOURS)
        result = TrySevenHonours(copy, j1, j2, i1, i2, tileIndex, flags, enable, record);
    else if (kind & HU_KIND_ONLY_HONOURS)
        result = TryOnlyHonours(copy, j1, j2, i1, i2, tileIndex, flags, enable, record);
    else if (kind & HU_KIND_TWO_FIVE_EIGHT)
        result = TestTwoFiveEight(copy, j1, j2, i1, i2, tileIndex, flags, enable, record);
    else
        result = (MayBePairsHand(summary, j1, j2, enable) &&
                  PairsHandSummarised(copy, summary, j1, j2, i1, i2, enable, record)) ||
                 // Each pattern asked only when enabled (most games enable few of them).
                 ((enable & HU_KIND_FOURTEEN_SINGLES) &&
                  TryFourteenSingles(copy, j1, j2, i1, i2, tileIndex, flags, enable, record)) ||
                 ((enable & HU_KIND_SEVEN_HONOURS) &&
                  TrySevenHonours(copy, j1, j2, i1, i2, tileIndex, flags, enable, record)) ||
                 ((enable & HU_KIND_ONLY_HONOURS) &&
                  TryOnlyHonours(copy, j1, j2, i1, i2, tileIndex, flags, enable, record)) ||
                 ((enable & HU_KIND_TWO_FIVE_EIGHT) &&
                  TestTwoFiveEight(copy, j1, j2, i1, i2, tileIndex, flags, enable, record)) ||
                 SearchSummarised(copy, summary, j1, j2, i1, i2, flags, record, 0);
    return result ? RULE_RESULT_HU : 0;
}

// The attempt with the jokers as their own kind, then (when it fails) as wild jokers. Where the
// first can be seen to fail from the tables alone, it is not made: failed, it leaves only the
// cleared record, which the second clears again.
int NaturalThenWild(const TileCounts& counts, int tile, int joker1, int joker2, uint32_t flags, uint32_t enable,
                    HuRecord* record, uint32_t kind) {
    constexpr uint32_t kPatterns = HU_KIND_PAIRS | HU_KIND_FOURTEEN_SINGLES | HU_KIND_SEVEN_HONOURS |
                                   HU_KIND_ONLY_HONOURS | HU_KIND_TWO_FIVE_EIGHT;
    int j1 = 0, j2 = 0, tileIndex = 0;
    // Only the search and the pairs hand can answer; the counts as both attempts prepare them.
    if ((kind & kPatterns) || (enable & kPatterns & ~HU_KIND_PAIRS) || (flags & RULE_FLAG_SUBSTITUTE) ||
        CurrentTileCallbacks().flower != &IsFlowerIndex || !MeldTablesEnabled()) {
        // Both attempts in full: a pattern, the substitute, other flowers or tables switched off
        // would make the shortcut below unreliable.
        if (TryHuJokersNatural(counts, tile, joker1, joker2, 0, &j2, &tileIndex, flags, enable, record, kind))
            return RULE_RESULT_HU;
        return TryHuJokersWild(counts, tile, joker1, joker2, &j1, &j2, &tileIndex, flags, enable, record, kind);
    }
    TileCounts copy = counts;
    const int index = IndexOfTile(tile, flags);
    if (IsCountIndex(index)) {
        ++copy[size_t(index)];
        tileIndex = index;
    }
    // Taken while the joker tiles are still in their own slots, as the natural attempt would see
    // them.
    CountsSummary summary = SummariseCounts(copy);
    // From here fails means that the natural attempt is known to fail. With a flower held or a
    // possible pairs hand this is left open and the attempt is made.
    bool fails = !(summary.held >> 40) && !MayBePairsHand(summary, 0, 0, enable);
    if (fails && !CannotDecompose(summary, 0)) {
        uint8_t plan[PLANNED_MELDS_MAX];
        int count = 0;
        // A 0 from PlanLayOut is the one sure no; an unknown of -1 counts as not failing and leads
        // to the real attempt.
        fails = PlanLayOut(copy, summary.held, false, !summary.quads && !summary.outside, plan, &count) == 0;
    }
    if (!fails) {
        if (TryHuJokersNatural(counts, tile, joker1, joker2, 0, &j2, &tileIndex, flags, enable, record, kind))
            return RULE_RESULT_HU;
        return TryHuJokersWild(counts, tile, joker1, joker2, &j1, &j2, &tileIndex, flags, enable, record, kind);
    }
    // The wild attempt's counts: the joker kinds taken out (PrepareHuCounts without a substitute).
    const int i1 = IndexOfTile(joker1, flags), i2 = IndexOfTile(joker2, flags);
    // Taken before kinds are lifted out. quads and outside cannot be corrected by subtraction,
    // since another kind may still cause them, but when both are false they stay false.
    const bool exact = !summary.quads && !summary.outside;
    // Lifts a kind out and corrects the summary: three jokers lower sum by 3 and odd by 1. Two
    // joker ids of one kind give 0 the second time.
    auto takeOut = [&](int i) {
        if (!IsCountIndex(i)) return 0;
        const int n = copy[size_t(i)];
        copy[size_t(i)] = 0;
        if (n) {
            summary.held &= ~(uint64_t(1) << i);
            summary.sum -= n;
            summary.odd -= int(n == 1 || n == 3);
        }
        return n;
    };
    j1 = takeOut(i1);
    j2 = takeOut(i2);
    if (!exact) summary = SummariseCounts(copy);
    return CanHuSummarised(copy, summary, j1, j2, joker1, joker2, i1, i2, tileIndex, flags, enable, record, kind);
}
}  // namespace

// counts is changed while searching and handed back as it was. A non-zero pairTaken says the pair
// has been set aside already, so none may be formed here.
int SearchDecomposition(TileCounts& counts, int j1, int j2, int jokerIndex1, int jokerIndex2, int /*tileIndex*/,
                        uint32_t flags, uint32_t /*enable*/, HuRecord* record, int pairTaken) {
    return SearchSummarised(counts, SummariseCounts(counts), j1, j2, jokerIndex1, jokerIndex2, flags, record,
                            pairTaken);
}

namespace {
// With jokers, or kinds outside the suits: the search's first layout walked through the tables
// and recorded (*recorded). Answers as KnownLayOut: 1 a layout exists, 0 none, -1 unknown.
[[gnu::noinline]] int RecordGuidedPlan(TileCounts& counts, const CountsSummary& summary, int j1, int j2,
                                       int jokerIndex1, int jokerIndex2, uint32_t flags, HuRecord* record,
                                       bool pairTaken, bool* recorded) {
    const uint64_t held = summary.held;
    HuSearchGuide guide;
    const int known = guide.Start(counts, held, j1 + j2, pairTaken, (flags & RULE_FLAG_HONOUR_CHI) != 0,
                                  !summary.quads && !summary.outside);
    if (known != 1) return known;
    PlannedMeld plan[PLANNED_MELDS_MAX];
    int count = 0, jokersLeft = 0;
    bool pairAfter = false;
    // A plan can fall through though a layout exists, as when the leftover jokers do not lay out
    // alone. *recorded then stays false and the caller runs the full search to get its melds.
    if (guide.Plan(counts, j1 + j2, pairTaken, plan, &count, &jokersLeft, &pairAfter) == 1) {
        Decomposer recorder(counts, held, jokerIndex1, jokerIndex2, flags, record);
        *recorded = recorder.RecordPlan(plan, count, j1, j2, pairAfter);
    }
    return 1;
}

int SearchSummarised(TileCounts& counts, const CountsSummary& summary, int j1, int j2, int jokerIndex1, int jokerIndex2,
                     uint32_t flags, HuRecord* record, int pairTaken) {
    const bool wantRecord = record != nullptr;
    if (CannotDecompose(summary, JokerTotal(j1, j2))) return 0;
    if (MeldTablesEnabled()) {
        MeldLayout layout;
        layout.quads = true;
        layout.honourRuns = (flags & RULE_FLAG_HONOUR_CHI) != 0;
        layout.honourRunJokers = true;
        // The tables know every layout the search forms: a failed search records nothing, so
        // their "no" is the search's own answer, and so is their "yes" when no melds are wanted.
        int known = -1;
        // Without jokers the table plan is enough. A -1 goes on to the guided plan, and from there
        // to KnownLayOut.
        if (wantRecord && j1 == 0 && j2 == 0) {
            // Their "yes" also gives the melds the search finds first, without the search.
            uint8_t plan[PLANNED_MELDS_MAX];
            int count = 0;
            known = PlanLayOut(counts, summary.held, pairTaken != 0, !summary.quads && !summary.outside, plan, &count);
            if (known == 1) {
                RecordPlainMelds(record, plan, count);
                return RULE_RESULT_HU;
            }
        }
        // Negative joker counts are kept from the guided plan, which adds the two numbers
        // directly; JokerTotal treats them as none.
        if (known == -1 && wantRecord && j1 >= 0 && j2 >= 0) {
            bool recorded = false;
            known = RecordGuidedPlan(counts, summary, j1, j2, jokerIndex1, jokerIndex2, flags, record, pairTaken != 0,
                                     &recorded);
            if (recorded) return RULE_RESULT_HU;
        }
        if (known == -1) known = KnownLayOut(counts, JokerTotal(j1, j2), pairTaken != 0, layout, 0, 0, summary.held);
        if (known == 0) return 0;
        // A yes with melds wanted but not yet recorded still needs the search below.
        if (known == 1 && !wantRecord) return RULE_RESULT_HU;
    }
    Decomposer search(counts, summary.held, jokerIndex1, jokerIndex2, flags, record);
    return search.Search(1, j1, j2, pairTaken != 0) ? RULE_RESULT_HU : 0;
}

int PairsHandSummarised(const TileCounts& counts, const CountsSummary& summary, int j1, int j2, int jokerIndex1,
                        int jokerIndex2, uint32_t enable, HuRecord* record) {
    if (!(enable & HU_KIND_PAIRS)) return 0;
    const int jokers = JokerTotal(j1, j2);
    // Most hands fail here, on the sum and the odd counts.
    const int total = summary.sum + jokers;
    if (total != 12 && total != 14) return 0;
    // The total is even, so jokers left after filling the odd kinds make pairs of their own. Kinds
    // held 2, 2, 2, 2, 2 and 3 times with one joker give total 14 and odd 1, and the hand passes.
    if (summary.odd > jokers) return 0;

    for (uint64_t held = summary.held & ~uint64_t(1); held; held &= held - 1) {
        const int i = __builtin_ctzll(held);
        const int n = counts[size_t(i)];
        int saved1 = 0, saved2 = 0;
        // The joker turns a single into a pair and a triplet into a quad.
        if (n == 1 || n == 3) {
            TakeJokers(&saved1, &saved2, &j1, &j2, 1);
            RecordMeld(record, n == 1 ? MELD_PAIR : MELD_QUAD, i, saved1 - j1, saved2 - j2, jokerIndex1, jokerIndex2, 0,
                       0);
        } else if (n == 2 || n == 4) {
            RecordMeld(record, n == 2 ? MELD_PAIR : MELD_QUAD, i, 0, 0, jokerIndex1, jokerIndex2, 0, 0);
        }
    }
    return RULE_RESULT_HU;
}
}  // namespace

int TestPairsHand(const TileCounts& counts, int j1, int j2, int jokerIndex1, int jokerIndex2, int /*tileIndex*/,
                  uint32_t /*flags*/, uint32_t enable, HuRecord* record) {
    if (!(enable & HU_KIND_PAIRS)) return 0;
    return PairsHandSummarised(counts, SummariseCounts(counts), j1, j2, jokerIndex1, jokerIndex2, enable, record);
}

int TestFourteenSingles(const TileCounts& counts, int j1, int j2, int jokerIndex1, int jokerIndex2, int /*tileIndex*/,
                        uint32_t flags, uint32_t enable, HuRecord* record) {
    if (!(enable & HU_KIND_FOURTEEN_SINGLES)) return 0;
    if (SumCounts(counts) + JokerTotal(j1, j2) != 14) return 0;
    for (int32_t n : counts)
        if (n >= 2) return 0;
    // The honour callback takes the jokers as tile ids, so the indexes are turned back into tiles.
    const int tile1 = IndexToTile(jokerIndex1, flags);
    const int tile2 = IndexToTile(jokerIndex2, flags);
    const HonourTestCallback honour = CurrentTileCallbacks().honour;
    for (int i = 1; i < TILE_COUNTS_SIZE; ++i) {
        // Neighbours in a suit must be at least three apart: 1, 4, 7 pass and 1, 3 fail. For value
        // 8 the second slot looked at ends in 0, which holds no suit kind; value 9 has nothing
        // above it.
        if (counts[size_t(i)] <= 0 || honour(i, tile1, tile2, flags) || i % 10 == 9) continue;
        if (Held(counts, i + 1) || Held(counts, i + 2)) return 0;
    }
    AppendMeld(record, MELD_FOURTEEN_SINGLES, 0, 0, 0, 0);
    return RULE_RESULT_HU;
}

int TestSevenHonours(const TileCounts& counts, int j1, int j2, int /*jokerIndex1*/, int /*jokerIndex2*/,
                     int /*tileIndex*/, uint32_t flags, uint32_t enable, HuRecord* record) {
    if (!(enable & HU_KIND_SEVEN_HONOURS)) return 0;
    // Looks at 31 to 37 alone, so the other tiles of the hand play no part. A missing honour costs
    // one joker: six held and one joker pass, five held and one joker fail.
    for (int i = 31; i <= 37; ++i) {
        if (counts[size_t(i)] >= 1) continue;
        if (flags & RULE_FLAG_SEVEN_HONOURS_NO_JOKER) return 0;
        int saved1 = 0, saved2 = 0;
        if (TakeJokers(&saved1, &saved2, &j1, &j2, 1) < 1) return 0;
    }
    AppendMeld(record, MELD_SEVEN_HONOURS, 0, 0, 0, 0);
    return RULE_RESULT_HU;
}

namespace {
// At least one tile with the jokers, and every held index passes the test.
template <class Pred>
bool EveryHeld(const TileCounts& counts, int j1, int j2, Pred pred) {
    // The jokers were lifted out of the counts before, so they pass untested and jokers alone are
    // enough; an empty hand fails.
    if (SumCounts(counts) + JokerTotal(j1, j2) < 1) return false;
    for (int i = 1; i < TILE_COUNTS_SIZE; ++i)
        if (counts[size_t(i)] > 0 && !pred(i)) return false;
    return true;
}
}  // namespace

int TestOnlyHonours(const TileCounts& counts, int j1, int j2, int jokerIndex1, int jokerIndex2, int /*tileIndex*/,
                    uint32_t flags, uint32_t enable, HuRecord* record) {
    if (!(enable & HU_KIND_ONLY_HONOURS)) return 0;
    const int tile1 = IndexToTile(jokerIndex1, flags);
    const int tile2 = IndexToTile(jokerIndex2, flags);
    const HonourTestCallback honour = CurrentTileCallbacks().honour;
    if (!EveryHeld(counts, j1, j2, [&](int i) { return honour(i, tile1, tile2, flags) != 0; })) return 0;
    AppendMeld(record, MELD_ONLY_HONOURS, 0, 0, 0, 0);
    return RULE_RESULT_HU;
}

int TestTwoFiveEight(const TileCounts& counts, int j1, int j2, int jokerIndex1, int jokerIndex2, int /*tileIndex*/,
                     uint32_t flags, uint32_t enable, HuRecord* record) {
    if (!(enable & HU_KIND_TWO_FIVE_EIGHT)) return 0;
    const int tile1 = IndexToTile(jokerIndex1, flags);
    const int tile2 = IndexToTile(jokerIndex2, flags);
    const HonourTestCallback honour = CurrentTileCallbacks().honour;
    // Honours are ruled out first, since indexes 32 and 35 also end in 2 and 5. CanHuSummarised
    // calls this test directly, so it gets no second try with the substitute moved back.
    if (!EveryHeld(counts, j1, j2, [&](int i) { return !honour(i, tile1, tile2, flags) && IsTwoFiveEight(i); }))
        return 0;
    AppendMeld(record, MELD_TWO_FIVE_EIGHT, 0, 0, 0, 0);
    return RULE_RESULT_HU;
}

int TryFourteenSingles(const TileCounts& counts, int j1, int j2, int jokerIndex1, int jokerIndex2, int tileIndex,
                       uint32_t flags, uint32_t enable, HuRecord* record) {
    if (!(enable & HU_KIND_FOURTEEN_SINGLES)) return 0;  // before the copies
    return TryWithSubstitute(TestFourteenSingles, counts, j1, j2, jokerIndex1, jokerIndex2, tileIndex, flags, enable,
                             record);
}

int TrySevenHonours(const TileCounts& counts, int j1, int j2, int jokerIndex1, int jokerIndex2, int tileIndex,
                    uint32_t flags, uint32_t enable, HuRecord* record) {
    if (!(enable & HU_KIND_SEVEN_HONOURS)) return 0;  // before the copies
    return TryWithSubstitute(TestSevenHonours, counts, j1, j2, jokerIndex1, jokerIndex2, tileIndex, flags, enable,
                             record);
}

int TryOnlyHonours(const TileCounts& counts, int j1, int j2, int jokerIndex1, int jokerIndex2, int tileIndex,
                   uint32_t flags, uint32_t enable, HuRecord* record) {
    if (!(enable & HU_KIND_ONLY_HONOURS)) return 0;  // before the copies
    return TryWithSubstitute(TestOnlyHonours, counts, j1, j2, jokerIndex1, jokerIndex2, tileIndex, flags, enable,
                             record);
}

int RestoreJokers(int saved1, int saved2, int* count1, int* count2) {
    *count1 = saved1;
    *count2 = saved2;
    return 1;
}

// One negative count makes the whole total 0, so 3 and -1 give 0 and not 2 or 3.
int JokerTotal(int a, int b) { return a >= 0 && b >= 0 ? a + b : 0; }

int PickJokerIndex(int* used1, int* used2, int jokerIndex1, int jokerIndex2) {
    // The smaller non-zero number is used up first, joker 1 on a tie: 1 and 2 give joker 1, then
    // joker 2 twice. With nothing left the answer is 0, no kind.
    if (*used1 <= *used2) {
        if (*used1 > 0) {
            --*used1;
            return jokerIndex1;
        }
        if (*used2 > 0) {
            --*used2;
            return jokerIndex2;
        }
        return 0;
    }
    if (*used2 < 1) {
        --*used1;
        return jokerIndex1;
    }
    --*used2;
    return jokerIndex2;
}

// Answers the number of melds after the call; a full record keeps its number and a null one gives
// 0.
int AppendMeld(HuRecord* record, int32_t type, int32_t slot1, int32_t slot2, int32_t slot3, int32_t slot4) {
    if (!record) return 0;
    // The record has room for eight melds; a longer list is cut rather than overrun.
    if (record->meldCount < 0 || record->meldCount >= HU_RECORD_MAX_MELDS) return record->meldCount;
    MeldEntry& e = record->melds[record->meldCount];
    e = MeldEntry{type, {slot1, slot2, slot3, slot4}, {0, 0}};
    return ++record->meldCount;
}

// A joker is written as the negative of its kind index, so a reader can tell it from a natural
// tile. used1 and used2 say how many of each joker the meld holds; they are copies that
// PickJokerIndex counts down.
int RecordMeld(HuRecord* record, int32_t type, int index, int used1, int used2, int jokerIndex1, int jokerIndex2,
               int shape1, int shape2) {
    const bool anyJoker = used1 + used2 > 0;
    // Inlined: the fans' search records a meld at every node it lays out.
    auto joker = [&]() __attribute__((always_inline)) {
        return -PickJokerIndex(&used1, &used2, jokerIndex1, jokerIndex2);
    };
    const int i = index;
    switch (type) {
    case MELD_QUAD:
        // A quad has room for one joker, in the last slot, as a pairs hand forms it from three
        // tiles.
        return AppendMeld(record, type, i, i, i, anyJoker ? joker() : i);
    case MELD_TRIPLET:
        if (!anyJoker) return AppendMeld(record, type, i, i, i, 0);
        if (used1 + used2 == 1) return AppendMeld(record, type, i, i, joker(), 0);
        {
            // Drawn into a variable first: arguments are evaluated in no fixed order, and two
            // joker() calls in one list could swap the jokers.
            const int a = joker();
            return AppendMeld(record, type, i, a, joker(), 0);
        }
    case MELD_PAIR:
        if (!anyJoker) return AppendMeld(record, type, i, i, 0, 0);
        if (used1 + used2 == 1) return AppendMeld(record, type, i, joker(), 0, 0);
        {
            const int a = joker();
            return AppendMeld(record, type, a, joker(), 0, 0);
        }
    case MELD_RUN:
        if (!anyJoker) {
            if (shape2 == 1) return AppendMeld(record, type, i, i + 2, i + 3, 0);
            if (shape2 == 2) return AppendMeld(record, type, i, i + 1, i + 3, 0);
            return AppendMeld(record, type, i, i + 1, i + 2, 0);
        }
        if (shape1 == 2) {
            if (shape2 == 1) return AppendMeld(record, type, i, joker(), i + 3, 0);
            return AppendMeld(record, type, i, i + 1, joker(), 0);
        }
        if (shape1 == 1) {
            if (shape2 == 2) return AppendMeld(record, type, i, joker(), i + 3, 0);
            return AppendMeld(record, type, i, joker(), i + 2, 0);
        }
        // The joker stands in front: for 36 37 the index is 36 and the slots are joker, 36, 37.
        return AppendMeld(record, type, joker(), i, i + 1, 0);
    default:
        return AppendMeld(record, type, 0, 0, 0, 0);
    }
}

int RecordJokerMeld(HuRecord* record, int32_t type, int used1, int used2, int jokerIndex1, int jokerIndex2) {
    // Picked one statement at a time, to fix the order. Used counts of 2 and 1 give joker 2 first,
    // then joker 1 twice.
    const int a = -PickJokerIndex(&used1, &used2, jokerIndex1, jokerIndex2);
    const int b = -PickJokerIndex(&used1, &used2, jokerIndex1, jokerIndex2);
    if (type == MELD_PAIR) return AppendMeld(record, type, a, b, 0, 0);
    const int c = -PickJokerIndex(&used1, &used2, jokerIndex1, jokerIndex2);
    return AppendMeld(record, type, a, b, c, 0);
}

// Joins the flags and adds up the fans; melds and meldCount are left alone, so into keeps its own
// layout. Merging the same record twice would count its fans twice. Neither pointer may be null.
void MergeHuRecord(HuRecord* into, const HuRecord* from) {
    into->flags |= from->flags;
    into->flags2 |= from->flags2;
    into->flags3[0] |= from->flags3[0];
    into->flags3[1] |= from->flags3[1];
    for (int f = 0; f < HU_RECORD_FANS; ++f) {
        into->fans[f] += from->fans[f];
        into->fans2[f] += from->fans2[f];
    }
}
