// The general hu test: is a hand (TileCounts plus a winning tile) complete, and how does it
// decompose into melds. Jokers are either wild (taken out of the counts and placed by the
// search) or, where the rules allow, their own kind. Every test works on copies of the counts
// on the stack and allocates nothing; the caller owns the HuRecord, which CanHu clears first.
// A record pointer may be null when the caller does not want the melds.
#pragma once
#include <algorithm>
#include <cstdint>

#include "rules/tiles/tile_ids.h"

// Meld types of a MeldEntry; the whole-hand types carry no slots.
constexpr int32_t MELD_RUN = 1;
constexpr int32_t MELD_TRIPLET = 2;
constexpr int32_t MELD_PAIR = 4;
constexpr int32_t MELD_QUAD = 8;
constexpr int32_t MELD_FOURTEEN_SINGLES = 32;
constexpr int32_t MELD_SEVEN_HONOURS = 64;
constexpr int32_t MELD_ONLY_HONOURS = 128;
constexpr int32_t MELD_TWO_FIVE_EIGHT = 256;

// How the tile came (hu mode) and the single pattern to test (kind); the kind bits also make up
// the enable word, which says which patterns are allowed at all.
constexpr uint32_t HU_MODE_1 = 0x1;            // on another chair's discard
constexpr uint32_t HU_MODE_SELF_DRAWN = 0x2;   // already in the chair's hand
constexpr uint32_t HU_MODE_OTHERS_TILE = 0x4;  // robbing another chair's gang
constexpr uint32_t HU_KIND_PAIRS = 16;
constexpr uint32_t HU_KIND_FOURTEEN_SINGLES = 32;
constexpr uint32_t HU_KIND_SEVEN_HONOURS = 64;
constexpr uint32_t HU_KIND_ONLY_HONOURS = 128;
constexpr uint32_t HU_KIND_TWO_FIVE_EIGHT = 0x1000000;
constexpr uint32_t HU_KINDS_DEFAULT = 0x100112;

constexpr int HU_RECORD_WORDS = 129;
constexpr int HU_RECORD_MAX_MELDS = 8;
constexpr int HU_RECORD_FANS = 32;

// One recorded meld. A slot holds a tile index, minus the index of a joker kind where a joker
// stands in, or 0 when empty. Runs, triplets and pairs use slots 0-2 / 0-1, quads all four.
struct MeldEntry {
    int32_t type;
    int32_t slots[4];
    int32_t reserved[2];  // always 0
};

// The result of a hu test: 129 words. flags (word 0) carries the hu-mode bits and the pattern
// bits; flags2 (word 1) the wait-pattern bits; fans[f] is word 4 + f.
struct HuRecord {
    int32_t flags;
    int32_t flags2;
    int32_t flags3[2];
    int32_t fans[HU_RECORD_FANS];
    int32_t fans2[HU_RECORD_FANS];
    int32_t meldCount;
    MeldEntry melds[HU_RECORD_MAX_MELDS];
    int32_t unused[4];
};
static_assert(sizeof(MeldEntry) == 7 * 4);
static_assert(sizeof(HuRecord) == HU_RECORD_WORDS * 4);

void ClearHuRecord(HuRecord* record);
// The record's meld count, within the melds it can hold.
inline int MeldCount(const HuRecord& record) { return std::clamp(record.meldCount, 0, HU_RECORD_MAX_MELDS); }

// ---- entry points (answer RULE_RESULT_HU or 0; the counts are not changed) ----
// counts: the hand without the tile; tile: the winning tile id (-1 when counts are complete).
int CanHuWithTile(const TileCounts& counts, int tile, int joker1, int joker2, uint32_t flags, uint32_t enable,
                  HuRecord* record, uint32_t kind);
int CanHuPairsHand(const TileCounts& counts, int tile, int joker1, int joker2, uint32_t flags, uint32_t enable,
                   HuRecord* record, uint32_t kind);
int CanHuFourteenSingles(const TileCounts& counts, int tile, int joker1, int joker2, uint32_t flags, uint32_t enable,
                         HuRecord* record, uint32_t kind);
int CanHuSevenHonours(const TileCounts& counts, int tile, int joker1, int joker2, uint32_t flags, uint32_t enable,
                      HuRecord* record, uint32_t kind);
// variant: 0 or a word that must carry 0x1 (only honours) / 0x2 (two-five-eight).
int CanHuOnlyHonours(const TileCounts& counts, int tile, int joker1, int joker2, uint32_t flags, uint32_t enable,
                     HuRecord* record, uint32_t kind, uint32_t variant);
int CanHuTwoFiveEight(const TileCounts& counts, int tile, int joker1, int joker2, uint32_t flags, uint32_t enable,
                      HuRecord* record, uint32_t kind, uint32_t variant);

// Adds the tile, takes the joker kinds out as wild jokers (unless keepJokers and the jokers are
// claimable) and moves the substitute. Changes counts in place; answers the joker-1 count.
int PrepareHuCounts(TileCounts& counts, int tile, int joker1, int joker2, int* tileIndex, uint32_t flags,
                    int keepJokers, int* joker2Count);
int TryHuJokersWild(const TileCounts& counts, int tile, int joker1, int joker2, int* joker1Count, int* joker2Count,
                    int* tileIndex, uint32_t flags, uint32_t enable, HuRecord* record, uint32_t kind);
int TryHuJokersNatural(const TileCounts& counts, int tile, int joker1, int joker2, int unused, int* joker2Count,
                       int* tileIndex, uint32_t flags, uint32_t enable, HuRecord* record, uint32_t kind);

// The general test on prepared counts with j1/j2 wild jokers of the two joker tiles' kinds.
int CanHu(const TileCounts& counts, int j1, int j2, int joker1, int joker2, int tileIndex, uint32_t flags,
          uint32_t enable, HuRecord* record, uint32_t kind);
// The recursive decomposition (any number of runs, triplets and quads, at most one pair).
// Changes the counts while it runs and leaves them as they were.
int SearchDecomposition(TileCounts& counts, int j1, int j2, int jokerIndex1, int jokerIndex2, int tileIndex,
                        uint32_t flags, uint32_t enable, HuRecord* record, int pairTaken);

// ---- whole-hand patterns: (counts, j1, j2, joker indexes, tile index, flags, enable, record) --
int TestPairsHand(const TileCounts& counts, int j1, int j2, int jokerIndex1, int jokerIndex2, int tileIndex,
                  uint32_t flags, uint32_t enable, HuRecord* record);
int TestFourteenSingles(const TileCounts& counts, int j1, int j2, int jokerIndex1, int jokerIndex2, int tileIndex,
                        uint32_t flags, uint32_t enable, HuRecord* record);
int TestSevenHonours(const TileCounts& counts, int j1, int j2, int jokerIndex1, int jokerIndex2, int tileIndex,
                     uint32_t flags, uint32_t enable, HuRecord* record);
int TestOnlyHonours(const TileCounts& counts, int j1, int j2, int jokerIndex1, int jokerIndex2, int tileIndex,
                    uint32_t flags, uint32_t enable, HuRecord* record);
int TestTwoFiveEight(const TileCounts& counts, int j1, int j2, int jokerIndex1, int jokerIndex2, int tileIndex,
                     uint32_t flags, uint32_t enable, HuRecord* record);
// The test, then once more with a lone substitute tile moved back to its own kind.
int TryFourteenSingles(const TileCounts& counts, int j1, int j2, int jokerIndex1, int jokerIndex2, int tileIndex,
                       uint32_t flags, uint32_t enable, HuRecord* record);
int TrySevenHonours(const TileCounts& counts, int j1, int j2, int jokerIndex1, int jokerIndex2, int tileIndex,
                    uint32_t flags, uint32_t enable, HuRecord* record);
int TryOnlyHonours(const TileCounts& counts, int j1, int j2, int jokerIndex1, int jokerIndex2, int tileIndex,
                   uint32_t flags, uint32_t enable, HuRecord* record);

// ---- joker budget ----
// Takes n jokers one by one from the kind with the smaller non-zero count (kind 1 on a tie);
// saves both counts first; answers how many were taken. Inline: the decomposition search
// takes jokers at every node.
inline int TakeJokers(int* saved1, int* saved2, int* count1, int* count2, int n) {
    *saved1 = *count1;
    *saved2 = *count2;
    for (int taken = 0; taken < n; ++taken) {
        if (*count1 < 1 && *count2 < 1) return taken;
        if (*count1 >= 1 && (*count2 < 1 || *count1 <= *count2))
            --*count1;
        else
            --*count2;
    }
    return n;
}
int RestoreJokers(int saved1, int saved2, int* count1, int* count2);
// a + b when both are >= 0, else 0.
int JokerTotal(int a, int b);

// ---- recording (an append past the eighth meld is dropped; each answers the meld count) ----
int RecordMeld(HuRecord* record, int32_t type, int index, int used1, int used2, int jokerIndex1, int jokerIndex2,
               int shape1, int shape2);
int RecordJokerMeld(HuRecord* record, int32_t type, int used1, int used2, int jokerIndex1, int jokerIndex2);
int AppendMeld(HuRecord* record, int32_t type, int32_t slot1, int32_t slot2, int32_t slot3, int32_t slot4);
// Which joker kind fills the next joker slot; decrements that kind's used count.
int PickJokerIndex(int* used1, int* used2, int jokerIndex1, int jokerIndex2);
// ORs the flag words and adds the two fan blocks of from into into; the melds stay.
void MergeHuRecord(HuRecord* into, const HuRecord* from);
