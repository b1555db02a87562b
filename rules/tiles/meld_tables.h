// A quick answer to "can these counts and wild jokers still be laid out as melds?", from tables
// of the suits' and the honours' count patterns (filled on first use; each entry is the set of
// joker numbers with which the group lays out, with and without the one pair). The decomposition
// searches ask it before they search: a "no" is final, a "yes" still leaves the search to find
// the melds (and the records) in its own order, so every answer stays the search's own.
// Thread-safe: an entry is one word, and a word written twice is written with the same value.
#pragma once
#include <cstdint>

#include "rules/tiles/tile_ids.h"

// The melds a search forms. Both searches also form triplets and pairs of one natural tile and
// jokers, runs of two natural tiles and a joker, and melds of jokers alone.
struct MeldLayout {
    bool quads = false;            // four equal natural tiles
    bool honourRuns = false;       // three different winds, the three dragons
    bool honourRunJokers = false;  // ... of two natural tiles and a joker
    bool pairRequired = false;     // exactly one pair (else at most one)
    // Jokers of these kinds may also stand for their own kind (an index of 0: none).
    int ownIndex1 = 0, ownIndex2 = 0;
};

// False only when no layout of the counts (index 0 is not read) with the jokers exists, given
// that the pair is already taken or not. True when one does, and whenever a count or the jokers
// lie outside the tables (negative, more than four of a kind, more than 10 jokers).
// ownJokers1/2: how many of the jokers are of ownIndex1/2's kind.
bool MayLayOutMelds(const TileCounts& counts, int jokers, bool pairTaken, const MeldLayout& layout, int ownJokers1 = 0,
                    int ownJokers2 = 0);

// The same question with three answers: 1 a layout exists, 0 none does, -1 the counts or the
// jokers lie outside the tables (only a search can tell). held: bit i clear only where
// counts[i] is 0 (the groups without a bit are not read).
int KnownLayOut(const TileCounts& counts, int jokers, bool pairTaken, const MeldLayout& layout, int ownJokers1 = 0,
                int ownJokers2 = 0, uint64_t held = ~uint64_t(0));

// The hu test's own decomposition search (quads on) on counts without jokers, told from the
// tables without searching: each suit's entries keep the first meld of its first layout with
// and without the pair. 1: a layout exists and plan holds the melds the search forms first, in
// the order it forms them (*count of them), each its lowest index plus 64 times one of 0 quad,
// 1 triplet, 2 pair, 3 run; 0: none exists; -1: only a search can tell (kinds held outside the
// three suits, counts outside the tables).
constexpr int PLANNED_MELDS_MAX = 24;
// countsInRange: every count is known to lie in 0-4.
int PlanLayOut(const TileCounts& counts, uint64_t held, bool pairTaken, bool countsInRange, uint8_t* plan, int* count);

// One meld of a plan: its type (MELD_RUN, MELD_TRIPLET, MELD_PAIR, MELD_QUAD), the index it is
// recorded under, the jokers it takes and the run shapes the hu test records it with.
struct PlannedMeld {
    int32_t type;
    int8_t index, jokers, shape1, shape2;
};

// The hu test's own decomposition search (quads on; honour runs with and without a joker when
// honourRuns) on counts held in the suits and the honours alone, told from the tables: at each
// step the first meld in the search's order after which the rest still lays out.
class HuSearchGuide {
public:
    // 1: the counts lay out, 0: they do not, -1: the guide cannot answer for them (kinds held
    // outside the suits and the honours, counts outside the tables, too many jokers).
    // countsInRange: every count is known to lie in 0-4.
    int Start(const TileCounts& counts, uint64_t held, int jokers, bool pairTaken, bool honourRuns,
              bool countsInRange = false);
    // After Start's 1 (on the same counts, unchanged): the melds the search finds first, in the
    // order it forms them, without the melds of jokers alone (*jokersLeft jokers are left for
    // them, the pair then taken or not in *pairAfter). 1, or -1 when the plan is too long.
    int Plan(const TileCounts& counts, int jokers, bool pairTaken, PlannedMeld* plan, int* count, int* jokersLeft,
             bool* pairAfter) const;

private:
    int keys_[4] = {};
    uint32_t after_[4] = {};  // the groups after each joined
    int variant_ = 0;
};

// MayLayOutMelds for the states of one search, which hold nothing below index from, nothing at
// 10, 20, 30 and nothing from 38 up (the kinds that stand alone): the suits below from are not
// read, and each group's mask is looked up again only when its counts changed since the last
// question.
class MeldLayoutCheck {
public:
    explicit MeldLayoutCheck(const MeldLayout& layout = {}) : m_layout(layout) {}
    bool MayLayOut(const TileCounts& counts, int from, int jokers, bool pairTaken, int ownJokers1, int ownJokers2);

    // MayLayOut for a state whose counts are also given packed three bits a kind (each 0-7):
    // kinds 1-21 in low from bit 0, kinds 22-37 in high from bit 7. The answers are MayLayOut's.
    bool MayLayOutPacked(const TileCounts& counts, uint64_t low, uint64_t high, int from, int jokers, bool pairTaken,
                         int ownJokers1, int ownJokers2);

private:
    uint32_t SuitMaskOf(int suit, int key);
    bool JoinHonours(const TileCounts& counts, int key, uint32_t all, int jokers, bool pairTaken, int ownJokers1,
                     int ownJokers2);

    MeldLayout m_layout;
    int m_suitKey[3] = {-1, -1, -1};
    uint32_t m_suitMask[3] = {};
    struct HonoursEntry {
        int key = -1, own1 = 0, own2 = 0;
        uint32_t mask = 0;
        bool inside = false, any = false;
    };
    static constexpr int kHonoursEntries = 4;
    HonoursEntry m_honours[kHonoursEntries];
    int m_nextHonours = 0;
};

// MayLayOutMelds of counts with one more tile of a kind, for many kinds in turn: the groups the
// tile leaves alone are joined once. The answers are MayLayOutMelds's own.
class MeldLayoutScan {
public:
    MeldLayoutScan(const TileCounts& counts, int jokers, bool pairTaken, const MeldLayout& layout, int ownJokers1 = 0,
                   int ownJokers2 = 0);
    // The counts with one more tile of the index (any index: those outside the suits and the
    // honours, or past four of a kind, are asked in full).
    bool MayLayOutWith(int index) const;

private:
    TileCounts m_counts;
    int m_jokers;
    bool m_pairTaken;
    MeldLayout m_layout;
    int m_own1, m_own2;
    bool m_ready = false;  // all counts lie inside the tables
    int m_keys[3] = {};
    uint32_t m_othersOfSuit[3] = {};
    uint32_t m_othersOfHonours = 0;
};

// Fills every suit entry of up to 14 tiles and every honours entry (both filled on first use
// anyway): for measuring what the tables cost to build. Answers the entries filled.
int FillMeldTables();

// On by default. Off, the searches run alone as they did before the tables (and without what
// rests on them: the scans' candidate filters and the scored search's fan bounds): for the
// tests and benchmarks that set the two side by side.
void SetMeldTablesEnabled(bool on);
bool MeldTablesEnabled();
