// This game's hu test: the decomposition search that scores every complete decomposition, the
// fan evaluation and the waiting-tile scans.
#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>
#include <optional>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "rules/tables/kwzp_table.h"

#include "rules/tiles/count_summary.h"
#include "rules/tiles/meld_tables.h"

const int32_t WAIT_CANDIDATES[WAIT_CANDIDATE_COUNT] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  36, 37,  38,  39,  40,  41,  42,  43,
    44, 72, 73, 74, 75, 76, 77, 78, 79, 80, 108, 109, 110, 111, 112, 113, 114,
};

namespace {

constexpr uint32_t kFanModes = HU_MODE_SELF_DRAWN | HU_MODE_SCAN;

void ClearFans(HuRecord* record) { std::fill(record->fans, record->fans + HU_RECORD_FANS, 0); }

// In a pairs hand a four of a kind counts as two pairs.
void SplitQuadsIntoPairs(HuRecord* record) {
    const int n = MeldCount(*record);
    for (int m = 0; m < n; ++m) {
        MeldEntry& e = record->melds[m];
        if (e.type != MELD_QUAD) continue;
        e.type = MELD_PAIR;
        AppendMeld(record, MELD_PAIR, e.slots[2], e.slots[3], 0, 0);
    }
}

bool IsDragonRun(const MeldEntry& e) {
    return e.type == MELD_RUN && e.slots[0] == 35 && e.slots[1] == 36 && e.slots[2] == 37;
}

bool IsWindRun(const MeldEntry& e) {
    if (e.type != MELD_RUN) return false;
    const int a = e.slots[0], b = e.slots[1], c = e.slots[2];
    return (a == 31 && b == 32 && (c == 33 || c == 34)) || (a == 31 && b == 33 && c == 34) ||
           (a == 32 && b == 33 && c == 34);
}

// Of a hand's counts: whether any is negative, their sum, and which indexes hold tiles.
struct HandTotals {
    bool negative = false;
    int64_t held = 0;
    uint64_t present = 0;  // bit i: index i holds tiles
};

HandTotals Summarise(const TileCounts& c) {
    static_assert(TILE_COUNTS_SIZE == 64);
    HandTotals r;
#if defined(__SSE2__)
    // Four counts a step; the 32-bit sums cannot overflow while every count stays below 2^24.
    const __m128i zero = _mm_setzero_si128();
    __m128i any = zero, sum = zero;
    for (int i = 0; i < TILE_COUNTS_SIZE; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.data() + i));
        any = _mm_or_si128(any, v);
        sum = _mm_add_epi32(sum, v);
        r.present |= uint64_t(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(v, zero)))) << i;
    }
    alignas(16) uint32_t lanes[4], sums[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), any);
    _mm_store_si128(reinterpret_cast<__m128i*>(sums), sum);
    const uint32_t bits = lanes[0] | lanes[1] | lanes[2] | lanes[3];
    if (bits < (1u << 24)) {
        r.held = int64_t(sums[0]) + sums[1] + sums[2] + sums[3];
        return r;
    }
    r.present = 0;
#endif
    for (int i = 0; i < TILE_COUNTS_SIZE; ++i) {
        const int32_t n = c[size_t(i)];
        r.negative |= n < 0;
        r.held += n;
        r.present |= uint64_t(n > 0) << i;
    }
    return r;
}

// Wait value of a best total: 2^(total - 1), 0 for no win; capped where an int ends.
int WaitValue(int total) {
    if (total <= 0) return 0;
    if (total >= 32) return INT_MAX;
    return int(1u << (total - 1));
}

// How many slots of an entry hold tiles.
int TileSlots(int32_t type) {
    switch (type) {
    case MELD_RUN:
    case MELD_TRIPLET:
        return 3;
    case MELD_PAIR:
        return 2;
    case MELD_QUAD:
        return 4;
    default:
        return 0;
    }
}

}  // namespace

int CountDragonRuns(const HuRecord& record) {
    int n = 0;
    for (int m = 0; m < MeldCount(record); ++m) n += IsDragonRun(record.melds[m]);
    return n;
}

int CountWindRuns(const HuRecord& record) {
    int n = 0;
    for (int m = 0; m < MeldCount(record); ++m) n += IsWindRun(record.melds[m]);
    return n;
}

int EncodeShapeDigits(const int32_t counts[5]) {
    int value = 0, place = 1;
    for (int k = 0; k < 5; ++k, place *= 10)
        if (counts[k] >= 1) value += place;
    return value;
}

void DecodeShapeDigits(int v, int32_t out[5]) {
    if (v < 1) return;
    for (int k = 0; k < 5 && v > 0; ++k, v /= 10) out[k] = v % 10;
}

int CKwzpTable::IndexOf(int tile) {
    if (tile < 0 || tile >= TILE_ID_COUNT) return 0;
    const int index = TileToIndex(tile);
    return IsCountIndex(index) ? index : 0;
}

bool CKwzpTable::IsJokerKind(int index) {
    return m_callbacks.joker(index, m_jokerTile1, m_jokerTile2, m_ruleFlags) != 0;
}

void CKwzpTable::GiveFan(HuRecord* record, int fan, int* total) {
    record->fans[fan] += kKwzpFans[fan].points;
    *total += kKwzpFans[fan].points;
}

namespace {
// The fan setup's shape and shapeBits of this game's index stride.
struct IndexShapes {
    int shape[TILE_COUNTS_SIZE] = {};
    uint64_t bits[4] = {};
    constexpr IndexShapes() {
        for (int i = 1; i < TILE_COUNTS_SIZE; ++i) {
            shape[i] = i / TILE_INDEX_STRIDE;
            const uint32_t k = uint32_t(shape[i]);
            bits[k < 3 ? k : 3] |= uint64_t(1) << i;
        }
    }
};
constexpr IndexShapes kShapes{};
}  // namespace

// What the fan evaluation reads from the table for one chair, taken once per scan, hu test or
// search instead of at every complete decomposition (nothing changes the table meanwhile).
// A scan also keeps here the checks of the hand that every candidate shares.
struct CKwzpTable::FanSetup {
    int chair = -1;
    int check = 0;                        // revealed tiles: 0 none (every decomposition matches), 1 counts no hand
                                          // holds (none matches), 2 to be matched (MatchMeldsToHand)
    bool pairsKind = false;               // the enable word allows the pairs hand
    bool marked = false;                  // the chair's m_chairMark is set
    bool chi = false;                     // the chair has a chi meld
    bool exposed = false;                 // the chair has an exposed meld
    bool external = false;                // m_externalMelds
    int32_t shapes[SHAPE_COUNTERS] = {};  // of the exposed melds; the decoded digits if external
    int shapesPresent = 0;                // bit k: shapes[k] > 0; -1 when one is below 0
    int minFan = 0, maxFan = 0;
    bool joker[TILE_COUNTS_SIZE] = {};         // IsJokerKind
    const int* shape = kShapes.shape;          // IndexToShape(index, 0): this game's table or ownShape
    uint64_t shapeBits[4] = {};                // bit i of [k]: index i (from 1) is of shape k (3: any other)
    mutable int lastTile = -1, lastIndex = 0;  // IndexOf of the last tile asked
    // The hand checks of EvaluateHu that do not depend on the tile (set by the scans).
    bool hand = false, handInRange = false, lacksOneSuit = false, keepsOneSuit = false;
    int ownShape[TILE_COUNTS_SIZE];  // filled only for another stride (last: nothing clears it)

    FanSetup(CKwzpTable& t, int forChair) : chair(forChair) {
        // In range, the counts sum to 0 only when none is held; most chairs have none revealed.
        const TileCounts& revealed = t.m_checkCounts[chair];
        int32_t any = 0;
        for (const int32_t n : revealed) any |= n;
        if (any) {
            const CountsSummary checked = SummariseCounts(revealed);
            check = checked.outside ? 1 : checked.held == 0 ? 0 : 2;
        }
        pairsKind = (t.m_huKinds & HU_KIND_PAIRS) != 0;
        marked = t.m_chairMark[chair] != 0;
        chi = !t.m_melds[chair][MELDS_CHI].empty();
        for (const auto& list : t.m_melds[chair]) exposed = exposed || !list.empty();
        external = t.m_externalMelds != 0;
        if (external)
            DecodeShapeDigits(t.m_externalMeldShapes, shapes);
        else
            t.CountMeldShapes(chair, 0, shapes);
        for (int k = 0; k < SHAPE_COUNTERS && shapesPresent >= 0; ++k)
            shapesPresent = shapes[k] < 0 ? -1 : shapesPresent | int(shapes[k] > 0) << k;
        minFan = t.m_minFan;
        maxFan = t.m_maxFan;
        // With this game's joker test the two joker indexes are worked out once.
        const bool ownTest = t.m_callbacks.joker == &IsJokerIndex;
        const uint32_t flags = t.m_ruleFlags;
        const bool jokers = (flags & RULE_FLAG_JOKERS) && t.m_jokerTile1 != -1;
        const int index1 = t.m_jokerTile1 >= 0 ? ::TileToIndex(t.m_jokerTile1, flags) : 0;
        const int index2 = t.m_jokerTile2 >= 0 ? ::TileToIndex(t.m_jokerTile2, flags) : 0;
        if (ownTest) {
            if (jokers && IsCountIndex(index1)) joker[index1] = true;
            if (jokers && IsCountIndex(index2)) joker[index2] = true;
        } else {
            for (int i = 0; i < TILE_COUNTS_SIZE; ++i) joker[i] = t.IsJokerKind(i);
        }
        const int stride = t.Stride();
        if (stride == TILE_INDEX_STRIDE) {
            std::copy(std::begin(kShapes.bits), std::end(kShapes.bits), shapeBits);
            return;
        }
        ownShape[0] = 0;
        for (int i = 1; i < TILE_COUNTS_SIZE; ++i) {
            ownShape[i] = i / stride;
            const uint32_t k = uint32_t(ownShape[i]);
            shapeBits[k < 3 ? k : 3] |= uint64_t(1) << i;
        }
        shape = ownShape;
    }
    // shape may point into the setup itself.
    FanSetup(const FanSetup&) = delete;
    FanSetup& operator=(const FanSetup&) = delete;
    void TakeHand(CKwzpTable& t, int tile) {
        const TileCounts& held = t.m_handCounts[chair];
        const CountsSummary summary = SummariseCounts(held);
        handInRange = !summary.outside;
        // LacksOneSuit, from the joker kinds and shapes already at hand. In range, the kinds
        // held are those with a positive count.
        int32_t shapes[SHAPE_COUNTERS] = {};
        uint64_t kinds = summary.outside ? ~uint64_t(0) : summary.held;
        kinds &= (uint64_t(1) << KWZP_PASSED_INDEXES) - 1;
        for (; kinds; kinds &= kinds - 1) {
            const int i = std::countr_zero(kinds);
            if (held[size_t(i)] <= 0 || joker[i]) continue;
            if (shape[i] >= 0 && shape[i] < 3) ++shapes[shape[i]];
        }
        t.CountMeldShapes(chair, 0, shapes);
        int used = 0;
        for (int32_t n : shapes) used += n != 0;
        if (shapes[3] != 0) --used;
        lacksOneSuit = used <= 2;
        keepsOneSuit = t.m_ganSeActive && t.KeepsOneSuit(chair, tile) != 0;
        hand = true;
    }
    // The table's IndexOf(tile), worked out already.
    void RememberIndex(int tile, int index) const { lastTile = tile, lastIndex = index; }
    int IndexOf(CKwzpTable& t, int tile) const {
        if (tile != lastTile) {
            lastIndex = t.IndexOf(tile);
            lastTile = tile;
        }
        return lastIndex;
    }
    bool IsJoker(CKwzpTable& t, int index) const {
        return index >= 0 && index < TILE_COUNTS_SIZE ? joker[index] : t.IsJokerKind(index);
    }
    int Evaluate(CKwzpTable& t, int tile, HuRecord* record, uint32_t mode) const;
    // Evaluate's total for every complete decomposition without jokers of the counts (the
    // kinds `held`) when ScoreIgnoresLayout holds: 自摸, and 干色 from the tiles' shapes.
    int EvaluateTiles(const TileCounts& c, uint64_t held, uint32_t mode) const;
    // 干色 of a hand whose tiles (jokers left out) come in these numbers of each shape.
    bool GanSe(const int32_t shapeCounts[SHAPE_COUNTERS]) const {
        bool present[SHAPE_COUNTERS] = {};
        int n = 0;
        for (int k = 0; k < SHAPE_COUNTERS; ++k) {
            if (!external) {
                const int32_t sum = shapeCounts[k] + shapes[k];
                n += sum != 0;
                present[k] = sum >= 1;
            } else {
                n += shapeCounts[k] != 0 || shapes[k] > 0;
                present[k] = shapeCounts[k] >= 1 || shapes[k] >= 1;
            }
        }
        const int suits = int(present[0]) + int(present[1]) + int(present[2]);
        return n <= 1 || (n == 2 && suits < 2 && present[3]);
    }

    // Makes a setup the table's own while it lives.
    class Use {
    public:
        Use(CKwzpTable& table, const FanSetup* setup) : m_table(table), m_before(table.m_fanSetup) {
            m_table.m_fanSetup = setup;
        }
        ~Use() { m_table.m_fanSetup = m_before; }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        CKwzpTable& m_table;
        const FanSetup* m_before;
    };
};

// ---------------------------------------------------------------- scans

// Which candidates of a scan cannot win, told from the meld tables before any record is made:
// EvaluateHu answers 0 for them (no pairs hand, and the general test's own table check says
// no). The candidate adds one tile to the hand's counts, so the tables' groups that it leaves
// alone are joined once for the whole scan. Candidates whose tile the counts' preparation
// treats specially (a joker kind, the substitute) are left to EvaluateHu.
class CKwzpTable::CandidateFilter {
public:
    CandidateFilter(CKwzpTable& t, int chair, uint32_t mode) {
        if (mode & HU_MODE_SELF_DRAWN) return;  // the hand loses the tile first
        const TileCounts& hand = t.m_handCounts[chair];
        const CountsSummary summary = SummariseCounts(hand);
        if (summary.outside) return;
        for (uint64_t kinds = summary.quads ? summary.held : 0; kinds; kinds &= kinds - 1)
            if (hand[size_t(std::countr_zero(kinds))] > 4) return;
        tiles_ = 1 + summary.sum;
        odd_ = summary.odd;
        flags_ = t.m_ruleFlags;
        TileCounts prepared = hand;
        int tileIndex = 0, j2 = 0;
        const int j1 = PrepareHuCounts(prepared, -1, t.m_jokerTile1, t.m_jokerTile2, &tileIndex, flags_, 0, &j2);
        int i1 = 0, i2 = 0;
        GetJokerIndexes(t.m_jokerTile1, t.m_jokerTile2, flags_, &i1, &i2);
        const auto tens = [](int i) { return i == 10 || i == 20; };
        // The general test's table check runs on these counts only (see TestHuWithJokers).
        if (prepared[10] != 0 || prepared[20] != 0 || tens(i1) || tens(i2) || j1 < 0 || j2 < 0) return;
        if (flags_ & RULE_FLAG_JOKERS) {
            special1_ = IndexOfTileId(t.m_jokerTile1);
            special2_ = IndexOfTileId(t.m_jokerTile2);
            if (flags_ & RULE_FLAG_SUBSTITUTE) substitute_ = GetSubstituteIndex(t.m_jokerTile1, t.m_jokerTile2, flags_);
        }
        hand_ = &hand;
        MeldLayout layout;
        layout.honourRuns = (flags_ & RULE_FLAG_HONOUR_CHI) != 0;
        layout.pairRequired = true;
        layout.ownIndex1 = IsCountIndex(i1) ? i1 : 0;
        layout.ownIndex2 = IsCountIndex(i2) ? i2 : 0;
        scan_.emplace(prepared, j1 + j2, false, layout, j1, j2);
        prepared_ = prepared;
        j1_ = j1, j2_ = j2, i1_ = i1, i2_ = i2;
    }

    // The candidate's index when only the general test can win with it (0: ask EvaluateHu).
    int GeneralOnly(CKwzpTable& t, int tile) const {
        if (!scan_) return 0;
        const int index = t.IndexOf(tile);
        if (!index || index != IndexOfTileId(tile)) return 0;
        if (index == special1_ || index == special2_ || index == substitute_) return 0;
        // EvaluateHu's pairs-hand test needs even counts once the tile is in.
        const int32_t n = (*hand_)[size_t(index)];
        const int odd = odd_ - (n == 1 || n == 3) + (n + 1 == 1 || n + 1 == 3);
        if (odd == 0 && (tiles_ == 12 || tiles_ == 14)) return 0;
        return index;
    }

    // 1: only the general test can win, and the tables lay its counts out; 0: they do not (no
    // win); -1: EvaluateHu must tell.
    // index: GeneralOnly's answer for the tile (worked out once a candidate).
    int LaysOut(int index) const {
        if (!index) return -1;
        return Isolated(index) ? 0 : scan_->MayLayOutWith(index);
    }

    // The most a decomposition with the candidate can total (INT_MAX: not bounded).
    int Bound(CKwzpTable& t, int chair, int tile, int index, uint32_t mode) const {
        if (!index) return INT_MAX;
        TileCounts c = prepared_;
        ++c[size_t(index)];
        return t.FanBoundOf(c, j1_, j2_, i1_, i2_, chair, tile, mode);
    }

private:
    // Without jokers a tile of no meld with the held tiles (none of its kind, no run with them)
    // lays out with no hand: the tables need not be asked.
    bool Isolated(int index) const {
        if (j1_ + j2_ != 0 || prepared_[size_t(index)] != 0) return false;
        if (index < 30) {
            for (int d : {-2, -1, 1, 2}) {
                const int i = index + d;
                if (i >= 1 && i / 10 == index / 10 && i % 10 != 0 && prepared_[size_t(i)] != 0) return false;
            }
            return true;
        }
        if (!(flags_ & RULE_FLAG_HONOUR_CHI) || index > 37) return true;
        const int first = index <= 34 ? 31 : 35, last = index <= 34 ? 34 : 37;
        for (int i = first; i <= last; ++i)
            if (prepared_[size_t(i)] != 0) return false;
        return true;
    }

    int IndexOfTileId(int tile) const {
        if (tile < 0) return 0;
        const int index = ::TileToIndex(tile, flags_);
        return IsCountIndex(index) ? index : 0;
    }

    const TileCounts* hand_ = nullptr;
    uint32_t flags_ = 0;
    int tiles_ = 0, odd_ = 0;
    int special1_ = -1, special2_ = -1, substitute_ = -1;
    std::optional<MeldLayoutScan> scan_;
    TileCounts prepared_{};
    int j1_ = 0, j2_ = 0, i1_ = 0, i2_ = 0;
};

int CKwzpTable::ScanCandidates(int chair, HuRecord* best, std::vector<int32_t>* tiles, uint32_t mode,
                               bool onlyDragonFans, int* winners, int* special, bool valueOnly, int floorTotal) {
    // The candidates share the fan setup and the hand's checks, and their searches the memo of
    // states that cannot be completed.
    std::optional<FanSetup> setup;
    std::optional<FanSetup::Use> useSetup;
    if (ValidMeldChair(chair)) {
        setup.emplace(*this, chair);
        setup->TakeHand(*this, WAIT_CANDIDATES[0]);
        useSetup.emplace(*this, &*setup);
    }
    struct Scanning {
        CKwzpTable* t;
        bool before;
        explicit Scanning(CKwzpTable* table) : t(table), before(table->m_scanning) {
            t->m_scanning = true;
            t->m_searchMemo.setup = 0;
        }
        ~Scanning() {
            t->m_scanning = before;
            t->m_searchMemo.setup = 0;
            t->m_scanFloor = 0;
        }
    } scanning(this);
    std::optional<CandidateFilter> filter;
    if (setup && MeldTablesEnabled()) filter.emplace(*this, chair, mode);
    // A win needs the total and the base value to reach 2 (see SearchNode).
    const int lowest = 2 - (setup ? GetBaseValue(chair) : 0);
    // Without a list, a candidate that cannot beat the best total so far matters only as one
    // more winner, and the winners count only beside a special hand: such candidates are
    // searched only for totals above the best (as the value-only scan does), and whether they
    // win is settled after the loop when it counts. Only a dragon tile can give the special
    // fans, so those candidates are searched in full.
    const bool floored = MeldTablesEnabled() && (valueOnly || !tiles);
    uint64_t unsettled = 0;  // bit k: whether WAIT_CANDIDATES[k] wins is not known
    int bestTotal = 0;
    // A value-only caller's own floor joins the best so far.
    if (!floored || !valueOnly) floorTotal = 0;
    for (int k = 0; k < WAIT_CANDIDATE_COUNT; ++k) {
        const int32_t tile = WAIT_CANDIDATES[k];
        const int general = filter ? filter->GeneralOnly(*this, tile) : 0;
        const int laysOut = filter ? filter->LaysOut(general) : -1;
        if (laysOut == 0) continue;
        // The bound of the candidate's totals, worked out once when asked.
        int bound = -1;
        auto cannotBeat = [&](int total) {
            if (bound < 0) bound = filter->Bound(*this, chair, tile, general, mode);
            return bound <= total;
        };
        if (filter && lowest > 0 && cannotBeat(lowest - 1)) continue;
        // The value is the best total: a candidate's search need not find totals up to it.
        const bool floor = floored && (valueOnly || !IsDragonIndex(IndexOf(tile)));
        if (floor) {
            const int beat = std::max(bestTotal, floorTotal);
            if (filter && beat > 0 && cannotBeat(beat)) {
                unsettled |= uint64_t(1) << k;
                continue;
            }
            m_scanFloor = beat;
        }
        HuRecord record;
        ClearHuRecord(&record);
        // The general test need not ask the tables again.
        m_laysOutTile = laysOut == 1 ? tile : -1;
        const int total = EvaluateHu(chair, tile, &record, mode);
        m_laysOutTile = -1;
        // A floored search that finds nothing above the floor may still hold a win.
        if (total < 1 && m_scanFloor > 0) unsettled |= uint64_t(1) << k;
        m_scanFloor = 0;
        if (total > bestTotal) {
            bestTotal = total;
            if (best) *best = record;
        }
        if (total < 1) continue;
        if (winners) ++*winners;
        if (special && (record.fans[FAN_KOU_DA_JIANG] == 5 || record.fans[FAN_LOU_SHANG_LOU] == 10)) *special = 1;
        if (tiles && (!onlyDragonFans || record.fans[FAN_KOU_DA_JIANG] > 0 || record.fans[FAN_LOU_SHANG_LOU] > 0))
            tiles->push_back(tile);
    }
    // The winners beside a special hand: whether it is the only one.
    if (winners && special && *special && *winners < 2) {
        for (; unsettled && *winners < 2; unsettled &= unsettled - 1) {
            HuRecord record;
            ClearHuRecord(&record);
            if (EvaluateHu(chair, WAIT_CANDIDATES[std::countr_zero(unsettled)], &record, mode) > 0) ++*winners;
        }
    }
    return WaitValue(bestTotal);
}

int CKwzpTable::ListWaitingTiles(int chair, HuRecord* best, std::vector<int32_t>* tiles, uint32_t mode) {
    return ScanCandidates(chair, best, tiles, mode | HU_MODE_SCAN, false, nullptr, nullptr);
}

int CKwzpTable::ListWaitingTilesFiltered(int chair, HuRecord* best, std::vector<int32_t>* tiles, uint32_t mode) {
    return ScanCandidates(chair, best, tiles, mode | HU_MODE_SCAN, true, nullptr, nullptr);
}

int CKwzpTable::BestWaitValue(int chair, int above) {
    if (!m_waitScanAllowed) return 0;
    if (m_ganSeActive && !m_ganSeAllowed) return 0;
    // The totals whose value is not above `above` (WaitValue doubles with each point).
    const int floorTotal = above <= 0 ? 0 : above >= INT_MAX ? INT_MAX : std::bit_width(unsigned(above));
    return ScanCandidates(chair, nullptr, nullptr, HU_MODE_SCAN, false, nullptr, nullptr, true, floorTotal);
}

int CKwzpTable::GetBestWaitScore(int chair, HuRecord* best, int* special, int* onlySpecial, int gate) {
    if (gate && !m_waitScanAllowed) return 0;
    if (m_ganSeActive && gate && !m_ganSeAllowed) return 0;
    int specialHit = 0, winners = 0;
    const int value = ScanCandidates(chair, best, nullptr, HU_MODE_SCAN, false, &winners, &specialHit);
    if (special) *special = specialHit;
    if (onlySpecial) *onlySpecial = specialHit == 1 && winners == 1;
    return value;
}

// ---------------------------------------------------------------- hu test

namespace {
// The bits of each 10-bit value, without the library call std::popcount makes on a build
// without the popcnt instruction.
struct Bits10 {
    uint8_t n[1024] = {};
    constexpr Bits10() {
        for (int v = 1; v < 1024; ++v) n[v] = uint8_t(n[v >> 1] + (v & 1));
    }
};
constexpr Bits10 kBits10;
constexpr int CountBits10(uint32_t v) { return kBits10.n[v & 0x3FF]; }
static_assert(CountBits10(0) == 0 && CountBits10(0x3FF) == 10 && CountBits10(0x201) == 2 && CountBits10(0x2AA) == 5);
}  // namespace

int CKwzpTable::LacksOneSuit(int chair, int /*tile*/) {
    if (!ValidMeldChair(chair)) return 0;
    return LacksOneSuitOf(chair, SummariseCounts(m_handCounts[chair]));
}

// summary: of the chair's hand counts.
int CKwzpTable::LacksOneSuitOf(int chair, const CountsSummary& summary) {
    int32_t shapes[SHAPE_COUNTERS] = {};
    const TileCounts& hand = m_handCounts[chair];
    // With this game's joker test the two joker kinds are worked out once.
    const bool ownTest = m_callbacks.joker == &IsJokerIndex;
    const bool jokers = (m_ruleFlags & RULE_FLAG_JOKERS) && m_jokerTile1 != -1;
    const int index1 = jokers && m_jokerTile1 >= 0 ? ::TileToIndex(m_jokerTile1, m_ruleFlags) : 0;
    const int index2 = jokers && m_jokerTile2 >= 0 ? ::TileToIndex(m_jokerTile2, m_ruleFlags) : 0;
    static_assert(KWZP_PASSED_INDEXES <= TILE_COUNTS_SIZE);
    uint64_t held = summary.held;
    if (KWZP_PASSED_INDEXES < TILE_COUNTS_SIZE) held &= (uint64_t(1) << KWZP_PASSED_INDEXES) - 1;
    if (ownTest && !summary.outside && Stride() == 10) {
        // Every held count is positive: each suit's kinds straight from the mask.
        for (const int index : {index1, index2})
            if (index > 0 && index < TILE_COUNTS_SIZE) held &= ~(uint64_t(1) << index);
        for (int s = 0; s < 3; ++s) shapes[s] = CountBits10(uint32_t(held >> (10 * s)) & 0x3FF);
        held = 0;
    }
    for (; held; held &= held - 1) {
        const int i = std::countr_zero(held);
        if (hand[size_t(i)] <= 0) continue;
        if (ownTest ? i > 0 && (i == index1 || i == index2) : IsJokerKind(i)) continue;
        const int shape = ShapeOfIndex(i);
        if (shape >= 0 && shape < 3) ++shapes[shape];
    }
    CountMeldShapes(chair, 0, shapes);
    int n = 0;
    for (int32_t s : shapes) n += s != 0;
    if (shapes[3] != 0) --n;
    return n <= 2;
}

int CKwzpTable::EvaluateHu(int chair, int tile, HuRecord* record, uint32_t mode) {
    if (!ValidMeldChair(chair) || !record) return 0;
    const int index = IndexOf(tile);
    if (!index) return 0;
    // In a scan the hand's checks were made once for all candidates.
    const bool scan = m_fanSetup && m_fanSetup->chair == chair && m_fanSetup->hand;
    const auto odd = [](int32_t n) { return int((n == 1) | (n == 3)); };
    TileCounts copy = m_handCounts[chair];
    // One pass over the hand serves the suit check too; taking out the tile changes one count.
    // The copy is out of range exactly when the hand is: only a count of 1..max goes down.
    const CountsSummary handSummary = SummariseCounts(copy);
    if (scan ? !m_fanSetup->handInRange : handSummary.outside) return 0;  // corrupt counts: no hand holds them
    CountsSummary summary = handSummary;
    if ((mode & HU_MODE_SELF_DRAWN) && copy[size_t(index)] > 0) {
        const int32_t before = copy[size_t(index)]--;
        summary.sum -= 1;
        summary.odd += odd(before - 1) - odd(before);
    }
    if (!(scan ? m_fanSetup->lacksOneSuit : LacksOneSuitOf(chair, handSummary) != 0)) return 0;
    if (m_ganSeActive && !(scan ? m_fanSetup->keepsOneSuit : KeepsOneSuit(chair, tile) != 0)) return 0;
    if (m_fanSetup && m_fanSetup->chair == chair)
        return EvaluatePassedHu(chair, tile, index, record, mode, copy, summary);
    const FanSetup setup(*this, chair);
    const FanSetup::Use use(*this, &setup);
    return EvaluatePassedHu(chair, tile, index, record, mode, copy, summary);
}

// Inlined at both of EvaluateHu's calls: the scans make one for every candidate.
[[gnu::always_inline]] inline int CKwzpTable::EvaluatePassedHu(int chair, int tile, int index, HuRecord* record,
                                                               uint32_t mode, TileCounts& copy,
                                                               const CountsSummary& summary) {
    const auto odd = [](int32_t n) { return int((n == 1) | (n == 3)); };
    m_fanSetup->RememberIndex(tile, index);
    record->flags = int32_t(mode & (HU_MODE_1 | HU_MODE_SELF_DRAWN | HU_MODE_OTHERS_TILE));

    int best = 0;
    const HuRecord* bestRecord = nullptr;
    // A pairs hand needs 12 or 14 tiles in even counts once the tile is in (no jokers here);
    // other hands are not offered to the test.
    // The pairs test's own notion of odd: 1 or 3; the counts were checked above, so the sum
    // cannot overflow.
    const int n = copy[size_t(index)];
    const int oddWithTile = summary.odd - odd(n) + odd(n + 1);
    const int tiles = summary.sum + 1;
    const bool pairsPossible = oddWithTile == 0 && (tiles == 12 || tiles == 14);
    HuRecord pairs;
    if (pairsPossible && CanHuPairsHand(copy, tile, -1, -1, m_ruleFlags, uint32_t(m_huKinds), &pairs, mode)) {
        MergeHuRecord(&pairs, record);
        const int total = EvaluateFans(chair, tile, &pairs, mode);
        if (total > 0) {
            best = total;
            bestRecord = &pairs;
        }
    }
    HuRecord general;  // cleared by the test before anything is recorded
    int tested = 0;
    // Without jokers (no rule, or no joker kinds) the test's preparation only adds the tile: its
    // summary follows from this one (the copy is not read again).
    const auto jokerKind = [&](int joker) { return joker >= 0 && IsCountIndex(KindIndexOfTile(joker, m_ruleFlags)); };
    const bool noJokers = !(m_ruleFlags & RULE_FLAG_JOKERS) || (!jokerKind(m_jokerTile1) && !jokerKind(m_jokerTile2));
    CountsSummary prepared = summary;
    if (noJokers) {
        m_preparedHu = PreparedHu{&copy, tile, 0, &prepared};
        const int added = KindIndexOfTile(tile, m_ruleFlags);
        if (IsCountIndex(added)) {
            const int32_t before = copy[size_t(added)];
            m_preparedHu.tileIndex = added;
            prepared.held |= uint64_t(1) << added;
            prepared.sum += 1;
            prepared.odd += odd(before + 1) - odd(before);
            prepared.quads |= before + 1 >= 4;
            prepared.outside |= before + 1 > TILE_ID_COUNT;
        }
    }
    // Through the virtual test, so that an override sees every hand.
    tested = TestHuWithJokers(copy, tile, m_jokerTile1, m_jokerTile2, m_ruleFlags, uint32_t(m_huKinds), &general, mode,
                              chair);
    if (noJokers) m_preparedHu = PreparedHu{};
    if (tested) {
        MergeHuRecord(&general, record);
        const int total = EvaluateFans(chair, tile, &general, mode);
        if (total > best) {
            best = total;
            bestRecord = &general;
        }
    }
    if (best > 0) *record = *bestRecord;
    return best;
}

int CKwzpTable::TestHuWithJokers(const TileCounts& counts, int tile, int joker1, int joker2, uint32_t flags,
                                 uint32_t enable, HuRecord* record, uint32_t mode, int chair) {
    const PreparedHu prepared = m_preparedHu;
    if (prepared.counts) m_preparedHu = PreparedHu{};
    if (prepared.counts == &counts && prepared.tile == tile && joker1 == m_jokerTile1 && joker2 == m_jokerTile2 &&
        flags == m_ruleFlags) {
        // EvaluateHu's own copy without jokers: the tile goes in for the test and out again.
        TileCounts& held = *prepared.counts;
        const size_t added = size_t(prepared.tileIndex);
        if (added) ++held[added];
        const int result = TestHuPrepared(held, *prepared.summary, 0, 0, prepared.tileIndex, tile, joker1, joker2,
                                          flags, enable, record, mode, chair);
        if (added) --held[added];
        return result;
    }
    TileCounts copy = counts;
    int tileIndex = 0, j2 = 0;
    const int j1 = PrepareHuCounts(copy, tile, joker1, joker2, &tileIndex, flags, 0, &j2);
    return TestHuPrepared(copy, SummariseCounts(copy), j1, j2, tileIndex, tile, joker1, joker2, flags, enable, record,
                          mode, chair);
}

int CKwzpTable::TestHuPrepared(TileCounts& copy, const CountsSummary& summary, int j1, int j2, int tileIndex, int tile,
                               int joker1, int joker2, uint32_t flags, uint32_t enable, HuRecord* record, uint32_t mode,
                               int chair) {
    if ((flags & RULE_FLAG_NO_HU_MODE1) && (mode & HU_MODE_1)) return 0;
    if ((flags & RULE_FLAG_NO_HU_MODE4) && (mode & HU_MODE_OTHERS_TILE)) return 0;
    // This game's flowers are the kinds from 40: none held, none counted.
    const bool flowersFrom40 = m_callbacks.flower == &IsFlowerIndex;
    if ((!flowersFrom40 || summary.held >> 40) && CountFlowerTiles(copy, joker1, joker2, flags)) return 0;
    // Counts no hand can hold (from corrupt data) are refused rather than searched: a negative
    // count, or more tiles than eight recorded melds can take (a count past the tiles of the
    // game is more than that).
    if (summary.outside) return 0;
    const int64_t total = int64_t(j1) + j2 + summary.sum;
    if (j1 < 0 || j2 < 0 || total > 3 * HU_RECORD_MAX_MELDS - 1) return 0;
    int i1 = 0, i2 = 0;
    if (joker1 >= 0 || joker2 >= 0) GetJokerIndexes(joker1, joker2, flags, &i1, &i2);
    HuRecord scratch;
    if (!record) record = &scratch;
    ClearHuRecord(record);
    // A hand the tables cannot lay out has no decomposition to score: the search would fail
    // with nothing recorded. Its runs may start at index 10 or 20, which the tables do not read.
    const auto tens = [](int i) { return i == 10 || i == 20; };
    AlikeLayouts alike;
    if (MeldTablesEnabled() && copy[10] == 0 && copy[20] == 0 && !tens(i1) && !tens(i2)) {
        // Without jokers, and with a pair to come, the search may answer from the tables when
        // every decomposition scores alike (past a value-only scan's floor it keeps none, so
        // those are left to it); it tells by itself whether the counts lay out.
        if (j1 == 0 && j2 == 0 && summary.sum % 3 == 2 && (!m_scanning || m_scanFloor <= 0) &&
            ScoreIgnoresLayout(chair, tile, summary.held, flags)) {
            alike = AlikeLayouts{&copy, summary.held, summary.quads};
        } else if (!(m_scanning && tile >= 0 && tile == m_laysOutTile)) {
            MeldLayout layout;
            layout.honourRuns = (flags & RULE_FLAG_HONOUR_CHI) != 0;
            layout.pairRequired = true;
            layout.ownIndex1 = IsCountIndex(i1) ? i1 : 0;
            layout.ownIndex2 = IsCountIndex(i2) ? i2 : 0;
            if (!KnownLayOut(copy, j1 + j2, false, layout, j1, j2, summary.held)) return 0;
        }
    }
    HuRecord work;
    ClearHuRecord(&work);
    int bestTotal = 0, counter = 0;
    if (!alike.counts)
        return SearchDecomposition(copy, j1, j2, i1, i2, tileIndex, flags, enable, record, &bestTotal, 0, chair, tile,
                                   &work, mode, m_maxFan, &counter);
    m_alikeLayouts = alike;
    const int result = SearchDecomposition(copy, j1, j2, i1, i2, tileIndex, flags, enable, record, &bestTotal, 0, chair,
                                           tile, &work, mode, m_maxFan, &counter);
    m_alikeLayouts = AlikeLayouts{};
    return result;
}

bool CKwzpTable::ScoreIgnoresLayout(int chair, int tile, uint64_t held, uint32_t flags) {
    const FanSetup* f = m_fanSetup;
    if (!f || f->chair != chair || !ValidMeldChair(chair)) return false;
    // Revealed tiles are matched against the melds themselves.
    if (f->check == 2) return false;
    // 调王 and 扣大将 read whether the pair holds a joker kind of the tile.
    if (f->joker[f->IndexOf(*this, tile)]) return false;
    // Runs of honours give 红风, 黑风, 楼上楼 and 扣大将.
    if ((flags & RULE_FLAG_HONOUR_CHI) && (CountBits10(uint32_t(held >> 31 & 0xF)) >= 3 || (held >> 35 & 7) == 7))
        return false;
    // 一条龙 reads the runs: none without all nine of a suit, unless the exposed melds join in.
    if (!f->chi) {
        if (f->exposed) return false;
        for (int suit = 0; suit < 3; ++suit)
            if ((held >> (10 * suit + 1) & 0x1FF) == 0x1FF) return false;
    }
    // Every other fan reads the tiles' kinds and shapes, the pattern and the table alone.
    return true;
}

void CKwzpTable::SearchMemo::Begin() {
    if (++generation == 0) {
        for (Slot& s : slots) s.generation = 0;
        generation = 1;
    }
}

namespace {
size_t HashKey(const uint64_t* key) {
    uint64_t h = (key[0] * 0x9E3779B97F4A7C15ull) ^ (key[1] * 0xC2B2AE3D27D4EB4Full);
    return size_t(h ^ (h >> 31));
}
}  // namespace

// One slot per hash: a later state may take an earlier one's place, which only means that the
// earlier state is searched again if it comes back.
bool CKwzpTable::SearchMemo::Contains(const uint64_t* key) const {
    if (slots.empty()) return false;
    const Slot& s = slots[HashKey(key) & (slots.size() - 1)];
    return s.generation == generation && s.key[0] == key[0] && s.key[1] == key[1];
}

void CKwzpTable::SearchMemo::Insert(const uint64_t* key) {
    if (slots.empty()) slots.resize(4096);  // only searches with jokers get here
    Slot& s = slots[HashKey(key) & (slots.size() - 1)];
    s.key[0] = key[0];
    s.key[1] = key[1];
    s.generation = generation;
}

namespace {
// Records a meld into the working record for one recursion and takes it out again afterwards,
// so that every call sees the record its caller had plus its own meld (as if it were a copy).
class PushedMeld {
public:
    explicit PushedMeld(HuRecord* record) : m_record(record), m_count(record->meldCount) {
        if (m_count >= 0 && m_count < HU_RECORD_MAX_MELDS) m_saved = record->melds[m_count];
    }
    ~PushedMeld() {
        if (m_count >= 0 && m_count < HU_RECORD_MAX_MELDS) m_record->melds[m_count] = m_saved;
        m_record->meldCount = m_count;
    }
    PushedMeld(const PushedMeld&) = delete;
    PushedMeld& operator=(const PushedMeld&) = delete;

private:
    HuRecord* m_record;
    int32_t m_count;
    MeldEntry m_saved{};
};

}  // namespace

namespace {
// Key bits of the tile indexes: indexes 1..21 in the first word, 22..37 in the second above
// the seven bits of the jokers and the pair flag.
struct KeyBits {
    uint64_t x[TILE_COUNTS_SIZE], y[TILE_COUNTS_SIZE];
    constexpr KeyBits() : x(), y() {
        for (int i = 0; i < TILE_COUNTS_SIZE; ++i) {
            if (i >= 1 && i <= 21)
                x[i] = uint64_t(1) << (3 * (i - 1));
            else if (i >= 22 && i <= 37)
                y[i] = uint64_t(1) << (7 + 3 * (i - 22));
        }
    }
};
constexpr KeyBits kKeyBits;
}  // namespace

struct CKwzpTable::SearchContext {
    TileCounts* c;
    int i1, i2, tileIndex;
    uint32_t flags, enable;
    HuRecord* best;
    int* bestTotal;
    int chair, tile;
    HuRecord* work;
    uint32_t mode;
    int maxFan;
    int* counter;
    int base;     // the chair's base value, fixed while the search runs
    bool keyed;   // the states fit the memo's key
    int scanEnd;  // no index at or above holds tiles
    // No count is negative and the counter cannot reach its limit: every branch is searched
    // to its end, so the memo holds only states that truly cannot be completed, and branches
    // that repeat an earlier one can be told (see skipOwn).
    bool exact;
    int skipOwn;            // for the next call: bit 0 / bit 1, its joker-as-own-kind try of kind 1 / 2
    bool first;             // the next call is the search's first
    bool smallJokers;       // both joker counts are 0..7, so they stay so (they only go down)
    bool improves = false;  // for the next call: its caller found that it may improve (CannotImprove)
    // The most a complete decomposition below a call can total (see FanBound): a branch that
    // can neither beat the best so far nor stop the search changes nothing and is left out.
    bool bounded = false;
    int fanBound = 0;             // without 调王
    int floor = 0;                // totals up to this one do not count either (value-only scans)
    bool diaoWang = false;        // 调王 may be given at all
    int index = 0;                // the tile's index as the fan evaluation reads it
    bool diaoWangAlways = false;  // ... whichever pair is taken (or the index is out of range)
    bool pairDiaoWang = false;    // the pair taken on the way down gives 调王
    // The meld tables tell a branch without any complete decomposition before it is searched:
    // it would score nothing and (the search being exact) change nothing else that counts.
    bool layoutCut = false;
    MeldLayoutCheck layout{};
};

namespace {
// Whether a pair entry gives 调王 for the tile index, as the fan evaluation reads it.
template <class IsJoker>
bool PairGivesDiaoWang(const MeldEntry& e, int index, IsJoker isJoker) {
    const int a = std::abs(e.slots[0]), b = std::abs(e.slots[1]);
    if (a != index && b != index) return false;
    return (isJoker(a) && isJoker(b)) || (a == index && b != index && isJoker(b)) ||
           (b == index && a != index && isJoker(a));
}
}  // namespace

// Bounds the fan total of every complete decomposition of the counts with the jokers, from the
// tiles alone: which fans their melds could give at best. Each part counts a fan only when
// some decomposition might give it, and as often as it might; a joker counts as any kind.
void CKwzpTable::SetFanBound(SearchContext& s, const TileCounts& c, int j1, int j2, int pairTaken) {
    const FanSetup* f = m_fanSetup;
    s.bounded = false;
    if (!MeldTablesEnabled() || !f || f->chair != s.chair || pairTaken || !ValidMeldChair(s.chair)) return;
    if (s.work->meldCount != 0 || j1 < 0 || j2 < 0) return;
    // One pass without branches: the scans call this for every candidate.
    const HandTotals sum = Summarise(c);
    if (sum.negative) return;
    const int64_t held = sum.held;
    const uint64_t present = sum.present;
    // More melds than the record holds would leave some out of it.
    if (held + j1 + j2 > 3 * HU_RECORD_MAX_MELDS - 1) return;
    int bound = kKwzpFans[FAN_ZI_MO].points;
    if (f->pairsKind && (s.work->flags & HU_KIND_PAIRS)) bound += kKwzpFans[FAN_QI_DUI].points;
    s.diaoWang = false;
    if (s.mode & kFanModes) {
        const int index = f->IndexOf(*this, s.tile);
        const bool selfDrawn = (s.mode & HU_MODE_SELF_DRAWN) != 0;
        auto avail = [&](int i) { return c[size_t(i)] + (i == s.i1 ? j1 : 0) + (i == s.i2 ? j2 : 0); };
        const bool honourRuns = (s.flags & RULE_FLAG_HONOUR_CHI) != 0;
        const int dragonRuns = honourRuns ? std::min({avail(35), avail(36), avail(37)}) : 0;
        const bool dragonTile = s.tile >= 0 && s.tile <= 136 && IsDragonIndex(index) && !(selfDrawn && !f->marked);
        // 红风 for each dragon run, two fewer beside 楼上楼 and one fewer beside 扣大将.
        const int hong = kKwzpFans[FAN_HONG_FENG].points;
        int dragons = dragonRuns * hong;
        if (dragonTile && dragonRuns >= 2)
            dragons = std::max(dragons, kKwzpFans[FAN_LOU_SHANG_LOU].points + (dragonRuns - 2) * hong);
        if (dragonTile && dragonRuns >= 1)
            dragons = std::max(dragons, kKwzpFans[FAN_KOU_DA_JIANG].points + (dragonRuns - 1) * hong);
        bound += dragons;
        if (honourRuns) bound += (avail(31) + avail(32) + avail(33) + avail(34)) / 3 * kKwzpFans[FAN_HEI_FENG].points;
        bool yiTiaoLong = !f->chi && f->exposed;
        if (!f->chi && !yiTiaoLong) {
            // No count is negative here: a kind is at hand with a tile of it or a joker left
            // to stand for it.
            uint64_t avails = present;
            if (j1 > 0 && s.i1 >= 0 && s.i1 < TILE_COUNTS_SIZE) avails |= uint64_t(1) << s.i1;
            if (j2 > 0 && s.i2 >= 0 && s.i2 < TILE_COUNTS_SIZE) avails |= uint64_t(1) << s.i2;
            for (int suit = 0; suit < 3 && !yiTiaoLong; ++suit) yiTiaoLong = (~avails >> (suit * 10 + 1) & 0x1FF) == 0;
        }
        if (yiTiaoLong) bound += kKwzpFans[FAN_YI_TIAO_LONG].points;
        // Every held tile takes a slot of the record: two suits held rule 干色 out.
        const int suits = int((present & f->shapeBits[0]) != 0) + int((present & f->shapeBits[1]) != 0) +
                          int((present & f->shapeBits[2]) != 0);
        if (suits < 2) bound += kKwzpFans[FAN_GAN_SE].points;
        s.diaoWang = !(selfDrawn && f->marked);
        s.index = index;
        s.diaoWangAlways = !IsCountIndex(index) || f->joker[index];
        if (s.diaoWang && !s.diaoWangAlways) s.diaoWang = MayPairWithJoker(c, j1, j2, s.i1, s.i2, index, s.flags);
    }
    s.fanBound = bound;
    s.floor = m_scanning ? m_scanFloor : 0;
    s.pairDiaoWang = false;
    s.bounded = true;
}

// The pair just recorded into the working record; one the record had no room for is not read.
bool CKwzpTable::TakenPairGivesDiaoWang(const SearchContext& s) const {
    const HuRecord& r = *s.work;
    if (!s.bounded || r.meldCount < 1 || r.meldCount > HU_RECORD_MAX_MELDS) return true;
    const MeldEntry& e = r.melds[r.meldCount - 1];
    if (e.type != MELD_PAIR) return true;
    const FanSetup& f = *m_fanSetup;
    return PairGivesDiaoWang(e, s.index, [&](int i) { return i >= TILE_COUNTS_SIZE || f.joker[i]; });
}

// The most a decomposition of the counts (the general test's, with the tile) can total; INT_MAX
// where the fans are not bounded.
int CKwzpTable::FanBoundOf(TileCounts& c, int j1, int j2, int i1, int i2, int chair, int tile, uint32_t mode) {
    HuRecord work;  // the bound reads its meld count and flags alone
    work.flags = 0;
    work.meldCount = 0;
    int bestTotal = 0;
    SearchContext s{};
    s.c = &c;
    s.i1 = i1, s.i2 = i2;
    s.flags = m_ruleFlags;
    s.bestTotal = &bestTotal;
    s.chair = chair, s.tile = tile;
    s.work = &work;
    s.mode = mode;
    SetFanBound(s, c, j1, j2, 0);
    if (!s.bounded) return INT_MAX;
    int bound = s.fanBound;
    if (s.diaoWang && (s.diaoWangAlways ||
                       (j1 + j2 >= 1 && c[size_t(s.index)] + (s.index == i1 ? j1 : 0) + (s.index == i2 ? j2 : 0) >= 1)))
        bound += kKwzpFans[FAN_DIAO_WANG].points;
    return std::min(bound, m_fanSetup->maxFan);
}

// Whether the counts may lay out with the index's tile and a joker as the pair (else no
// decomposition gives 调王 through such a pair): the rest must lay out without a pair.
bool CKwzpTable::MayPairWithJoker(const TileCounts& c, int j1, int j2, int i1, int i2, int index, uint32_t flags) {
    if (j1 + j2 < 1 || c[size_t(index)] < 1) return false;
    // A scan asks it twice for each candidate: before the search and as the search starts.
    PairQuestion& q = m_pairQuestion;
    if (q.asked && q.j1 == j1 && q.j2 == j2 && q.i1 == i1 && q.i2 == i2 && q.index == index && q.flags == flags &&
        q.counts == c)
        return q.answer;
    q = PairQuestion{true, c, j1, j2, i1, i2, index, flags, false};
    q.answer = LayOutBesidePair(c, j1, j2, i1, i2, index, flags);
    return q.answer;
}

bool CKwzpTable::LayOutBesidePair(const TileCounts& c, int j1, int j2, int i1, int i2, int index, uint32_t flags) {
    // A joker of the index's own kind could add to it; counts the tables do not read.
    if (index == i1 || index == i2 || c[10] != 0 || c[20] != 0) return true;
    const auto tens = [](int i) { return i == 10 || i == 20; };
    if (tens(i1) || tens(i2)) return true;
    for (int i = 38; i < TILE_COUNTS_SIZE; ++i)
        if (c[size_t(i)] != 0) return true;
    MeldLayout layout{};
    layout.honourRuns = (flags & RULE_FLAG_HONOUR_CHI) != 0;
    layout.pairRequired = true;
    layout.ownIndex1 = IsCountIndex(i1) ? i1 : 0;
    layout.ownIndex2 = IsCountIndex(i2) ? i2 : 0;
    TileCounts rest = c;
    --rest[size_t(index)];
    PairQuestion& q = m_besidePair;
    if (q.asked && q.j1 == j1 && q.j2 == j2 && q.i1 == i1 && q.i2 == i2 && q.flags == flags && q.counts == rest)
        return q.answer;
    q = PairQuestion{true, rest, j1, j2, i1, i2, 0, flags, false};
    q.answer = (j1 >= 1 && MayLayOutMelds(rest, j1 + j2 - 1, true, layout, j1 - 1, j2)) ||
               (j2 >= 1 && MayLayOutMelds(rest, j1 + j2 - 1, true, layout, j1, j2 - 1));
    return q.answer;
}

// Whether no complete decomposition below this call can beat the best total so far or stop the
// search: the totals are cut to the most fans, and a stop needs the base value added.
bool CKwzpTable::CannotImprove(const SearchContext& s, int j1, int j2, int pairTaken) const {
    int bound = s.fanBound;
    if (s.diaoWang) {
        // A pair to come holds the tile's index and a joker, or the one taken does.
        const TileCounts& c = *s.c;
        const int held = c[size_t(s.index)] + (s.index == s.i1 ? j1 : 0) + (s.index == s.i2 ? j2 : 0);
        const bool later = !pairTaken && j1 + j2 >= 1 && held >= 1;
        if (s.diaoWangAlways || later || (pairTaken && s.pairDiaoWang)) bound += kKwzpFans[FAN_DIAO_WANG].points;
    }
    const int most = std::min(bound, m_fanSetup->maxFan);
    if (std::max(*s.bestTotal, s.floor) < most) return false;
    return most + s.base < s.maxFan || most + s.base < 2;
}

int CKwzpTable::SearchDecomposition(TileCounts& c, int j1, int j2, int i1, int i2, int tileIndex, uint32_t flags,
                                    uint32_t enable, HuRecord* best, int* bestTotal, int pairTaken, int chair, int tile,
                                    HuRecord* work, uint32_t mode, int maxFan, int* counter) {
    if (m_alikeLayouts.counts) {
        const AlikeLayouts alike = m_alikeLayouts;
        m_alikeLayouts = AlikeLayouts{};
        if (alike.counts == &c && j1 == 0 && j2 == 0 && pairTaken == 0 && *counter == 0 && m_searchDepth == 0 &&
            *bestTotal == 0 && work->meldCount == 0) {
            const int answer = ScoreAlikeLayouts(c, alike, flags, chair, tile, mode, best, bestTotal, maxFan);
            if (answer >= 0) return answer;
        }
    }
    SearchContext s{&c,        i1,        i2,
                    tileIndex, flags,     enable,
                    best,      bestTotal, chair,
                    tile,      work,      mode,
                    maxFan,    counter,   GetBaseValue(chair),
                    true,      38,        false,
                    0,         true,      j1 >= 0 && j2 >= 0 && j1 <= 7 && j2 <= 7};
    std::optional<FanSetup> setup;
    std::optional<FanSetup::Use> useSetup;
    if (ValidMeldChair(chair) && (!m_fanSetup || m_fanSetup->chair != chair)) {
        setup.emplace(*this, chair);
        useSetup.emplace(*this, &*setup);
    }
    // Indexes from 38 up hold nothing in a hand without flowers; then the scans may stop there.
    if (i1 >= 38 || i2 >= 38) s.scanEnd = TILE_COUNTS_SIZE;
    int held = 0;
    bool negative = j1 < 0 || j2 < 0;
    uint64_t x = 0, y = 0;
    // Only the kinds held are visited (the summary's pass finds them sixteen at a time).
    for (uint64_t kinds = SummariseCounts(c).held; kinds; kinds &= kinds - 1) {
        const int i = std::countr_zero(kinds);
        const int32_t n = c[size_t(i)];
        held += n;
        negative |= n < 0;
        if (i >= 38) s.scanEnd = TILE_COUNTS_SIZE;
        if (i == 0 || i >= 38 || n < 0 || n > 7) {
            s.keyed = false;
            continue;
        }
        x += kKeyBits.x[i] * uint64_t(n);
        y += kKeyBits.y[i] * uint64_t(n);
    }
    // Without jokers a dead state is rarely met twice: remembering them costs more than it saves.
    if (s.scanEnd != 38 || j1 + j2 <= 0) s.keyed = false;
    // A joker taken as its own kind adds to that kind's count: it must still fit its 3 key bits.
    auto ownKindFits = [&](int index) {
        if (index < 1 || index >= 38) return true;
        const int64_t most =
            int64_t(c[size_t(index)]) + (index == i1 ? std::max(j1, 0) : 0) + (index == i2 ? std::max(j2, 0) : 0);
        return most <= 7;
    };
    if (!ownKindFits(i1) || !ownKindFits(i2)) s.keyed = false;
    // Every call takes a tile or a joker (a joker for its own kind: one tile more, one joker
    // less), so held + 2 x jokers bounds the depth when no count is negative.
    s.exact = !negative && int64_t(*counter) + held + 2 * (int64_t(j1) + j2) + 2 <= SEARCH_CALL_LIMIT;

    SetFanBound(s, c, j1, j2, pairTaken);
    // The tables read neither runs from index 10 or 20 nor the kinds 30 and from 38 up. Without
    // jokers a dead branch ends within a few calls: asking the tables costs more than it saves.
    const auto tens = [](int i) { return i == 10 || i == 20 || i == 30; };
    if (MeldTablesEnabled() && s.exact && j1 + j2 > 0 && s.scanEnd == 38 && c[10] == 0 && c[20] == 0 && c[30] == 0 &&
        !tens(i1) && !tens(i2)) {
        s.layoutCut = true;
        MeldLayout layout;
        layout.honourRuns = (flags & RULE_FLAG_HONOUR_CHI) != 0;
        layout.pairRequired = true;
        layout.ownIndex1 = IsCountIndex(i1) ? i1 : 0;
        layout.ownIndex2 = IsCountIndex(i2) ? i2 : 0;
        s.layout = MeldLayoutCheck(layout);
    }
    if (s.keyed && m_searchDepth == 0) {
        // Whether a state can be completed depends on the joker indexes and the rules only, so
        // the searches of one scan share what they learn. Elsewhere, and from a counter that
        // may reach its limit (a cut branch looks dead), the memo starts afresh.
        const bool shareable = m_scanning && s.exact && *counter == 0 && i1 >= 0 && i1 < 64 && i2 >= 0 && i2 < 64;
        const uint64_t setup = uint64_t(1) << 63 | uint64_t(flags) << 16 | uint64_t(i1) << 8 | uint64_t(i2);
        if (!shareable || m_searchMemo.setup != setup) {
            m_searchMemo.Begin();
            m_searchMemo.setup = shareable ? setup : 0;
        }
    }
    return SearchNode(s, j1, j2, pairTaken, held, x, y, 1);
}

namespace {

// The memo key's bits of the jokers left and the pair flag (below the counts of the second word).
inline uint64_t MemoKeyBits(int j1, int j2, int pairTaken) {
    return uint64_t(j1 & 7) << 4 | uint64_t(j2 & 7) << 1 | uint64_t(pairTaken != 0);
}

// RecordMeld of a meld without jokers (run shapes as RecordMeld reads them).
void RecordPlainMeld(HuRecord* record, int32_t type, int i, int shape2) {
    int32_t a = i, b = i, c = 0;
    if (type == MELD_TRIPLET)
        c = i;
    else if (type == MELD_RUN) {
        b = shape2 == 1 ? i + 2 : i + 1;
        c = shape2 == 0 ? i + 2 : i + 3;
    }
    AppendMeld(record, type, a, b, c, 0);
}
}  // namespace

int CKwzpTable::ScoreAlikeLayouts(const TileCounts& c, const AlikeLayouts& alike, uint32_t flags, int chair, int tile,
                                  uint32_t mode, HuRecord* best, int* bestTotal, int maxFan) {
    // Every complete decomposition has this total; best comes cleared.
    const int total = m_fanSetup->EvaluateTiles(c, alike.held, mode);
    const int base = GetBaseValue(chair);
    const int withBase = total + base;
    const bool stops = withBase >= maxFan && withBase >= 2;
    // No decomposition to keep, or none that counts: the search's answer 0 (the decomposition it
    // would leave in best without a hu is left out: only a fan setup's own evaluation, which
    // reads best only on a hu, gets here).
    if (!stops && (total <= *bestTotal || withBase < 2)) return 0;

    // The first layout of the tables, which is the search's first when it holds no quad (the
    // tables also form quads, the search does not; its other layouts come in the same order).
    PlannedMeld plan[PLANNED_MELDS_MAX];
    int count = 0;
    uint8_t packed[PLANNED_MELDS_MAX];
    int known = PlanLayOut(c, alike.held, false, !alike.quads, packed, &count);
    if (known == 1) {
        static constexpr int32_t kTypes[4] = {MELD_QUAD, MELD_TRIPLET, MELD_PAIR, MELD_RUN};
        for (int m = 0; m < count; ++m) plan[m] = PlannedMeld{kTypes[packed[m] >> 6], int8_t(packed[m] & 63), 0, 0, 0};
    } else if (known == -1) {
        HuSearchGuide guide;
        known = guide.Start(c, alike.held, 0, false, (flags & RULE_FLAG_HONOUR_CHI) != 0, !alike.quads);
        int jokersLeft = 0;
        bool pairAfter = false;
        if (known == 1 && guide.Plan(c, 0, false, plan, &count, &jokersLeft, &pairAfter) != 1) return -1;
    }
    if (known != 1) return known;  // 0: no layout, the search fails with nothing recorded
    if (count > HU_RECORD_MAX_MELDS) return -1;
    for (int m = 0; m < count; ++m)
        if (plan[m].type == MELD_QUAD) return -1;

    // best comes cleared; the search keeps a decomposition only for a total above its best so
    // far, with its melds in the order it forms them.
    if (total > *bestTotal) {
        *bestTotal = total;
        for (int m = 0; m < count; ++m) RecordPlainMeld(best, plan[m].type, plan[m].index, plan[m].shape2);
    }
    if (stops) {
        // The search stops on it with its fans.
        if (best->meldCount > 0) EvaluateFans(chair, tile, best, mode);
        return SEARCH_STOP;
    }
    return *bestTotal + base >= 2 ? *bestTotal : 0;
}

// Branches with fewer tiles left fail fast enough on their own: asking the tables there costs
// more than the branches they cut.
constexpr int kCutFrom = 10;

int CKwzpTable::SearchNode(SearchContext& s, int j1, int j2, int pairTaken, int held, uint64_t kx, uint64_t ky,
                           int from) {
    const int skipOwn = s.skipOwn;
    const bool firstCall = s.first;
    const bool improves = s.improves;
    s.skipOwn = 0;
    s.improves = false;
    s.first = false;
    int* const counter = s.counter;
    if (*counter > SEARCH_CALL_LIMIT) return 0;
    ++*counter;
    ++m_searchDepth;
    TileCounts& c = *s.c;
    HuRecord* const work = s.work;
    const int i1 = s.i1, i2 = s.i2;
    const bool keyed = s.keyed && (s.smallJokers || (j1 >= 0 && j2 >= 0 && j1 <= 7 && j2 <= 7));
    const uint64_t leavesBefore = m_searchLeaves;
    bool remember = keyed;
    // The counter holds the depth of the running calls: every answer but a stop gives its
    // count back, so the outermost call is the one that sees 1.
    auto fail = [&]() -> int {
        const bool outermost = *counter == 1;
        --*counter;
        --m_searchDepth;
        if (remember && m_searchLeaves == leavesBefore) {
            const uint64_t key[SearchMemo::WORDS] = {kx, ky | MemoKeyBits(j1, j2, pairTaken)};
            m_searchMemo.Insert(key);
        }
        if (!outermost) return 0;
        ClearFans(s.best);
        return *s.bestTotal + s.base >= 2 ? *s.bestTotal : 0;
    };
    auto stop = [&]() -> int {
        --m_searchDepth;
        return SEARCH_STOP;
    };
    const int jokers = j1 >= 0 && j2 >= 0 ? j1 + j2 : 0;
    // Without quads every meld has three tiles but the pair: a branch whose tile count cannot
    // come out reaches no complete decomposition and has nothing to score. The first call of
    // a search checks itself; the others are checked by their caller, before the call (cut).
    if (firstCall) {
        const bool countFits = (held + jokers) % 3 == (pairTaken ? 0 : 2);
        if (*counter > 1 && !countFits) {
            remember = false;  // cheaper to see again than to look up
            return fail();
        }
        const uint64_t key[SearchMemo::WORDS] = {kx, ky | MemoKeyBits(j1, j2, pairTaken)};
        if (*counter > 1 && keyed && m_searchMemo.Contains(key)) {
            remember = false;
            return fail();
        }
        // Every step keeps the tile count's remainder, so in an exact search nothing below a
        // count that cannot come out can either.
        if (s.exact && !countFits) return fail();
    }

    if (s.bounded && !improves && CannotImprove(s, j1, j2, pairTaken)) {
        ++m_searchLeaves;  // not a dead state: its decompositions just cannot count
        remember = false;
        return fail();
    }

    // Whether a call with these values would answer 0 at once: it would take its count and
    // give it back and remember nothing, so it is not made (nor its meld recorded).
    auto cut = [&](int k1, int k2, int pair, int h, uint64_t x, uint64_t y) __attribute__((always_inline))->bool {
        if (*counter > SEARCH_CALL_LIMIT) return true;
        if (!s.exact) {
            const int jk = k1 >= 0 && k2 >= 0 ? k1 + k2 : 0;
            if ((h + jk) % 3 != (pair ? 0 : 2)) return true;
        }
        if (s.keyed && (s.smallJokers || (k1 >= 0 && k2 >= 0 && k1 <= 7 && k2 <= 7))) {
            const uint64_t next[SearchMemo::WORDS] = {x, y | MemoKeyBits(k1, k2, pair)};
            if (m_searchMemo.Contains(next)) return true;
        }
        return false;
    };
    // Whether a call with these values would count a leaf and answer 0 at once (the check
    // above): it is not made, nor its meld recorded, and the leaf is counted here.
    auto hopeless = [&](int k1, int k2, int pair) __attribute__((always_inline))->bool {
        if (!s.bounded || !CannotImprove(s, k1, k2, pair)) return false;
        ++m_searchLeaves;
        return true;
    };

    if (held == 0) {
        if (jokers == 0 && pairTaken) {
            ++m_searchLeaves;
            const int total = EvaluateFans(s.chair, s.tile, work, s.mode);
            if (total > *s.bestTotal) {
                *s.bestTotal = total;
                *s.best = *work;
            }
            ClearFans(work);
            const int withBase = total + s.base;
            if (withBase >= s.maxFan && withBase >= 2) return stop();
            return fail();
        }
        auto jokerMeld = [&](int n, int32_t type, int pair) -> bool {
            int k1 = j1, k2 = j2, saved1 = 0, saved2 = 0;
            TakeJokers(&saved1, &saved2, &k1, &k2, n);
            if (cut(k1, k2, pair, 0, kx, ky)) return false;
            PushedMeld pushed(work);
            RecordJokerMeld(work, type, saved1 - k1, saved2 - k2, i1, i2);
            const int depth = *counter;
            if (type == MELD_PAIR) s.pairDiaoWang = TakenPairGivesDiaoWang(s);
            const int r = SearchNode(s, k1, k2, pair, 0, kx, ky, from);
            if (type == MELD_PAIR) s.pairDiaoWang = false;
            if (r == SEARCH_STOP) {
                int32_t fans[HU_RECORD_FANS];
                std::copy(work->fans, work->fans + HU_RECORD_FANS, fans);
                const int total = EvaluateFans(s.chair, s.tile, work, s.mode);
                std::copy(fans, fans + HU_RECORD_FANS, work->fans);
                if (total + s.base >= 2) return true;
                // The stopped calls kept their counts; the search goes on at this depth.
                *counter = depth;
            }
            return false;
        };
        if (jokers >= 3 && jokerMeld(3, MELD_TRIPLET, pairTaken)) return stop();
        if (!pairTaken && jokers >= 2 && jokerMeld(2, MELD_PAIR, 1)) return stop();
        return fail();
    }

    // The meld tables' answer for the counts as they stand (x, y: their key bits).
    auto mayLayOut = [&](int start, int k1, int k2, int pair, uint64_t x, uint64_t y) {
        if (s.keyed) return s.layout.MayLayOutPacked(c, x, y, start, k1 + k2, pair != 0, k1, k2);
        return s.layout.MayLayOut(c, start, k1 + k2, pair != 0, k1, k2);
    };

    // A joker standing for its own kind. When this call's caller took a meld without jokers at
    // its lowest index, and could try the same joker for its own kind first, then that try
    // took the same meld next (the joker's index is not below the meld's) and reached the
    // state this try would reach, with the same record: the same branch again, whose complete
    // decompositions were all scored already (none can be better or stop the search). It is
    // not searched again; unless it is known to hold none, this call counts as holding some.
    auto ownKind = [&](int index, int k1, int k2, bool repeat) -> bool {
        const uint64_t x = kx + kKeyBits.x[index], y = ky + kKeyBits.y[index];
        if (cut(k1, k2, pairTaken, held + 1, x, y)) return false;
        if (repeat) {
            ++m_searchLeaves;
            return false;
        }
        ++c[size_t(index)];
        if ((s.layoutCut && !mayLayOut(std::min(from, index), k1, k2, pairTaken, x, y)) ||
            hopeless(k1, k2, pairTaken)) {
            --c[size_t(index)];
            return false;
        }
        s.improves = s.bounded;
        const int r = SearchNode(s, k1, k2, pairTaken, held + 1, x, y, std::min(from, index));
        --c[size_t(index)];
        return r == SEARCH_STOP;
    };
    if (j1 > 0 && IsCountIndex(i1) && ownKind(i1, j1 - 1, j2, skipOwn & 1)) return stop();
    if (j2 > 0 && IsCountIndex(i2) && ownKind(i2, j1, j2 - 1, skipOwn & 2)) return stop();

    int i = from < 1 ? 1 : from;
    if (s.keyed && s.layoutCut) {
        // The key bits hold every count from 1 to 37: the first held from i on, without a walk.
        const uint64_t low = i <= 21 ? kx & (~uint64_t(0) << (3 * (i - 1))) : 0;
        const uint64_t high = i <= 37 ? ky & (~uint64_t(0) << (i <= 22 ? 7 : 7 + 3 * (i - 22))) : 0;
        i = low ? std::countr_zero(low) / 3 + 1 : high ? (std::countr_zero(high) - 7) / 3 + 22 : s.scanEnd;
    }
    while (i < s.scanEnd && c[size_t(i)] == 0) ++i;
    if (i >= s.scanEnd) return fail();
    const int n = c[size_t(i)];
    // After a meld without jokers, the next call's own-kind tries repeat this call's.
    int repeats = 0;
    if (s.exact) {
        if (j1 > 0 && IsCountIndex(i1) && i <= i1) repeats |= 1;
        if (j2 > 0 && IsCountIndex(i2) && i <= i2) repeats |= 2;
    }

    // Takes tiles a, b, d (the first `taken` of them) and jokerCount jokers, records the meld
    // and searches on.
    auto tryMeld = [&](int taken, int a, int b, int d, int jokerCount, int32_t type, int recordIndex, int shape1,
                       int shape2, int pair) __attribute__((always_inline))
                       ->bool {
        int k1 = j1, k2 = j2, saved1 = 0, saved2 = 0;
        if (jokerCount > 0 && TakeJokers(&saved1, &saved2, &k1, &k2, jokerCount) < jokerCount) return false;
        uint64_t x = kx - kKeyBits.x[a], y = ky - kKeyBits.y[a];
        if (taken > 1) x -= kKeyBits.x[b], y -= kKeyBits.y[b];
        if (taken > 2) x -= kKeyBits.x[d], y -= kKeyBits.y[d];
        if (cut(k1, k2, pair, held - taken, x, y)) return false;
        --c[size_t(a)];
        if (taken > 1) --c[size_t(b)];
        if (taken > 2) --c[size_t(d)];
        int r = 0;
        const bool dead = s.layoutCut && held - taken >= kCutFrom && !mayLayOut(i, k1, k2, pair, x, y);
        // A pair's 调王 is read from its record.
        if (!dead && (type == MELD_PAIR || !hopeless(k1, k2, pair))) {
            PushedMeld pushed(work);
            const int used1 = saved1 - k1, used2 = saved2 - k2;
            if (used1 + used2 <= 0)
                RecordPlainMeld(work, type, recordIndex, shape2);
            else
                RecordMeld(work, type, recordIndex, used1, used2, i1, i2, shape1, shape2);
            if (type == MELD_PAIR) s.pairDiaoWang = TakenPairGivesDiaoWang(s);
            if (type != MELD_PAIR || !hopeless(k1, k2, pair)) {
                s.skipOwn = jokerCount == 0 ? repeats : 0;
                s.improves = s.bounded;
                r = SearchNode(s, k1, k2, pair, held - taken, x, y, i);
            }
            if (type == MELD_PAIR) s.pairDiaoWang = false;
        }
        ++c[size_t(a)];
        if (taken > 1) ++c[size_t(b)];
        if (taken > 2) ++c[size_t(d)];
        return r == SEARCH_STOP;
    };
    auto has = [&](int index) { return index < TILE_COUNTS_SIZE && c[size_t(index)] > 0; };

    if (n >= 3 && tryMeld(3, i, i, i, 0, MELD_TRIPLET, i, 0, 0, pairTaken)) return stop();
    if (n >= 2 && jokers >= 1 && tryMeld(2, i, i, 0, 1, MELD_TRIPLET, i, 0, 0, pairTaken)) return stop();
    if (n >= 1 && jokers >= 2 && tryMeld(1, i, 0, 0, 2, MELD_TRIPLET, i, 0, 0, pairTaken)) return stop();
    if (!pairTaken && n >= 2 && tryMeld(2, i, i, 0, 0, MELD_PAIR, i, 0, 0, 1)) return stop();
    if (!pairTaken && n >= 1 && jokers >= 1 && tryMeld(1, i, 0, 0, 1, MELD_PAIR, i, 0, 0, 1)) return stop();
    if (i < 30) {
        const int v = i % 10;
        if (v != 8 && v != 9 && has(i + 1) && has(i + 2) &&
            tryMeld(3, i, i + 1, i + 2, 0, MELD_RUN, i, 0, 0, pairTaken))
            return stop();
        if (v != 9 && has(i + 1) && jokers >= 1 && tryMeld(2, i, i + 1, 0, 1, MELD_RUN, i, 2, 0, pairTaken))
            return stop();
        if (v != 8 && v != 9 && has(i + 2) && jokers >= 1 && tryMeld(2, i, i + 2, 0, 1, MELD_RUN, i, 1, 0, pairTaken))
            return stop();
    } else if (s.flags & RULE_FLAG_HONOUR_CHI) {
        struct HonourRun {
            int a, b, c, recordIndex, shape2;
        };
        static const HonourRun runs[] = {
            {31, 32, 33, 31, 0}, {31, 32, 34, 31, 2}, {32, 33, 34, 32, 0}, {31, 33, 34, 31, 1}, {35, 36, 37, 35, 0},
        };
        for (const HonourRun& r : runs)
            if (has(r.a) && has(r.b) && has(r.c) &&
                tryMeld(3, r.a, r.b, r.c, 0, MELD_RUN, r.recordIndex, 0, r.shape2, pairTaken))
                return stop();
    }
    return fail();
}

// ---------------------------------------------------------------- fans

int CKwzpTable::GetBaseValue(int chair) {
    if (m_externalMelds) return m_externalBaseValue;
    if (!ValidMeldChair(chair)) return 0;
    return int(m_melds[chair][MELDS_EXPOSED_GANG].size() + 2 * m_melds[chair][MELDS_CONCEALED_GANG].size() +
               m_melds[chair][MELDS_ADDED_GANG].size());
}

// EvaluateFans with the setup: the same steps, the fan tests of one pass over the record.
int CKwzpTable::FanSetup::Evaluate(CKwzpTable& t, int tile, HuRecord* record, uint32_t mode) const {
    ClearFans(record);
    const bool pairsHand = pairsKind && (record->flags & HU_KIND_PAIRS);
    if (pairsHand) SplitQuadsIntoPairs(record);
    int total = 0;
    t.GiveFan(record, FAN_XIAO_HU, &total);
    if (check == 1) return 0;
    if (check == 2 && !t.MatchMeldsToHand(chair, tile, record, mode)) return 0;
    if (pairsHand) t.GiveFan(record, FAN_QI_DUI, &total);
    if (mode & kFanModes) {
        const int index = IndexOf(t, tile);
        const bool selfDrawn = (mode & HU_MODE_SELF_DRAWN) != 0;
        const int melds = MeldCount(*record);
        int equal = 0, louRuns = 0, dragonRuns = 0, windRuns = 0;
        int32_t shapeCounts[SHAPE_COUNTERS] = {};
        bool suit[3][10] = {};
        bool diaoWang = false;
        const MeldEntry* lastPair = nullptr;
        for (int m = 0; m < melds; ++m) {
            const MeldEntry& e = record->melds[m];
            for (int32_t slot : e.slots) {
                equal += slot == index;
                if (slot <= 0) continue;
                const int k = slot < TILE_COUNTS_SIZE ? shape[slot] : t.ShapeOfIndex(slot);
                if (k >= 0 && k < SHAPE_COUNTERS) ++shapeCounts[k];
            }
            if (e.type == MELD_RUN) {
                louRuns += IsDragonIndex(e.slots[0]) != 0;
                dragonRuns += IsDragonRun(e);
                windRuns += IsWindRun(e);
                if (e.slots[0] <= 30 && e.slots[0] >= 0 && e.slots[1] >= 0 && e.slots[2] >= 0) {
                    for (int k = 0; k < 3; ++k) {
                        const int shapeOf = e.slots[k] / 10, value = e.slots[k] % 10;
                        if (shapeOf < 3 && value >= 1) suit[shapeOf][value] = true;
                    }
                }
            } else if (e.type == MELD_PAIR) {
                lastPair = &e;
                const int a = std::abs(e.slots[0]), b = std::abs(e.slots[1]);
                if (!diaoWang && (a == index || b == index))
                    diaoWang = (IsJoker(t, a) && IsJoker(t, b)) || (a == index && b != index && IsJoker(t, b)) ||
                               (b == index && a != index && IsJoker(t, a));
            }
        }
        // 楼上楼, else 扣大将: the tile is a dragon, and a self-drawn win needs the chair mark.
        bool louShangLou = false, kouDaJiang = false;
        if (tile >= 0 && tile <= 136 && IsDragonIndex(index) && !(selfDrawn && !marked)) {
            const int n = equal;
            if (louRuns >= 2 && n >= louRuns && n <= louRuns + 2) {
                louShangLou = true;
            } else {
                const int r = dragonRuns;
                if ((n == r && n > 0) || (r > 0 && (n == r + 2 || n == r + 3))) {
                    kouDaJiang = true;
                } else if (r > 0 && n == r + 1 && lastPair) {
                    const int a = std::abs(lastPair->slots[0]), b = std::abs(lastPair->slots[1]);
                    kouDaJiang = (a == index && IsJoker(t, b)) || (b == index && IsJoker(t, a));
                }
            }
        }
        if (louShangLou)
            t.GiveFan(record, FAN_LOU_SHANG_LOU, &total);
        else if (kouDaJiang)
            t.GiveFan(record, FAN_KOU_DA_JIANG, &total);
        // 一条龙: none beside a chi meld; with exposed melds the record is read with them.
        bool yiTiaoLong = false;
        if (!chi) {
            if (exposed) {
                yiTiaoLong = t.HasYiTiaoLong(chair, tile, record, mode) != 0;
            } else {
                for (const auto& values : suit)
                    yiTiaoLong = yiTiaoLong || std::all_of(values + 1, values + 10, [](bool b) { return b; });
            }
        }
        if (yiTiaoLong) t.GiveFan(record, FAN_YI_TIAO_LONG, &total);
        // 干色: one suit, or one suit with honours.
        const int32_t first = melds > 0 ? record->melds[0].type : 0;
        if (first != MELD_FOURTEEN_SINGLES && first != MELD_SEVEN_HONOURS && first != MELD_ONLY_HONOURS &&
            first != MELD_TWO_FIVE_EIGHT && GanSe(shapeCounts))
            t.GiveFan(record, FAN_GAN_SE, &total);
        int n = dragonRuns - (louShangLou ? 2 : kouDaJiang ? 1 : 0);
        for (; n >= 1; --n) t.GiveFan(record, FAN_HONG_FENG, &total);
        for (n = windRuns; n >= 1; --n) t.GiveFan(record, FAN_HEI_FENG, &total);
        if (diaoWang && !(selfDrawn && marked)) t.GiveFan(record, FAN_DIAO_WANG, &total);
    }
    t.GiveFan(record, FAN_ZI_MO, &total);
    record->fans[FAN_XIAO_HU] -= kKwzpFans[FAN_XIAO_HU].points;
    total -= kKwzpFans[FAN_XIAO_HU].points;
    if (total < minFan) return 0;
    return std::min(total, maxFan);
}

// Evaluate's steps for such a hand: 小胡 is given and taken back, the revealed tiles match every
// decomposition (check 0) or none (check 1), and of the fans of the tile, 干色 alone is given
// (the others need honour runs, runs of a whole suit or a joker kind of the tile).
int CKwzpTable::FanSetup::EvaluateTiles(const TileCounts& c, uint64_t held, uint32_t mode) const {
    if (check == 1) return 0;
    int total = 0;
    held &= ~uint64_t(1);
    if ((mode & kFanModes) && shape == kShapes.shape && shapesPresent >= 0) {
        // Shape k holds the indexes 10k to 10k + 9, and with no count below 0 a shape is present
        // exactly when a tile or a meld of it is: 干色 from the groups held.
        static_assert(TILE_INDEX_STRIDE == 10 && 10 * SHAPE_COUNTERS <= TILE_COUNTS_SIZE);
        uint32_t present = uint32_t(shapesPresent);
        for (int k = 0; k < SHAPE_COUNTERS; ++k) present |= uint32_t((held >> (10 * k) & 0x3FF) != 0) << k;
        const int n = CountBits10(present), suits = CountBits10(present & 7);
        if (n <= 1 || (n == 2 && suits < 2 && (present & 8))) total += kKwzpFans[FAN_GAN_SE].points;
    } else if (mode & kFanModes) {
        int32_t shapeCounts[SHAPE_COUNTERS] = {};
        for (; held; held &= held - 1) {
            const int i = std::countr_zero(held);
            const int k = shape[i];
            if (k >= 0 && k < SHAPE_COUNTERS) shapeCounts[k] += c[size_t(i)];
        }
        if (GanSe(shapeCounts)) total += kKwzpFans[FAN_GAN_SE].points;
    }
    total += kKwzpFans[FAN_ZI_MO].points;
    if (total < minFan) return 0;
    return std::min(total, maxFan);
}

int CKwzpTable::EvaluateFans(int chair, int tile, HuRecord* record, uint32_t mode) {
    if (!record) return 0;
    if (m_fanSetup && m_fanSetup->chair == chair) return m_fanSetup->Evaluate(*this, tile, record, mode);
    if (ValidMeldChair(chair)) return FanSetup(*this, chair).Evaluate(*this, tile, record, mode);
    // No chair: the record is prepared as for a valid one, and no melds match.
    ClearFans(record);
    if ((m_huKinds & HU_KIND_PAIRS) && (record->flags & HU_KIND_PAIRS)) SplitQuadsIntoPairs(record);
    int total = 0;
    GiveFan(record, FAN_XIAO_HU, &total);
    return 0;
}

int CKwzpTable::MatchMeldsToHand(int chair, int tile, const HuRecord* record, uint32_t /*mode*/) {
    if (!ValidMeldChair(chair) || !record) return 0;
    const TileCounts& check = m_checkCounts[chair];
    int sum = 0;
    bool outOfRange = false;
    for (int32_t n : check) {
        outOfRange |= uint32_t(n) > uint32_t(TILE_ID_COUNT);
        sum += n & 0xFFFF;  // the real sum whenever all are in range
    }
    if (outOfRange) return 0;  // no melds can match such counts
    if (sum == 0) return 1;
    if ((m_huKinds & HU_KIND_PAIRS) && (record->flags & HU_KIND_PAIRS) && sum != 1 && sum != 13) return 0;
    TileCounts target = check;
    const int index = IndexOf(tile);
    if (index) ++target[size_t(index)];
    int targetTiles = 0;
    for (int32_t n : target) targetTiles += n;

    const int melds = MeldCount(*record);
    int entryTiles[HU_RECORD_MAX_MELDS];
    for (int m = 0; m < melds; ++m) {
        entryTiles[m] = 0;
        const MeldEntry& e = record->melds[m];
        for (int s = 0; s < TileSlots(e.type); ++s)
            if (std::abs(e.slots[s]) < TILE_COUNTS_SIZE) ++entryTiles[m];
    }
    for (int mask = (1 << melds) - 1; mask >= 0; --mask) {
        int tiles = 0;
        for (int m = 0; m < melds; ++m)
            if (mask & (1 << m)) tiles += entryTiles[m];
        if (tiles != targetTiles) continue;
        TileCounts counts{};
        for (int m = 0; m < melds; ++m) {
            if (!(mask & (1 << m))) continue;
            const MeldEntry& e = record->melds[m];
            for (int s = 0; s < TileSlots(e.type); ++s) {
                const int slot = std::abs(e.slots[s]);
                if (slot < TILE_COUNTS_SIZE) ++counts[size_t(slot)];
            }
        }
        if (counts == target) return 1;
    }
    return 0;
}

int CKwzpTable::HasYiTiaoLong(int chair, int /*tile*/, const HuRecord* record, uint32_t /*mode*/) {
    if (!ValidMeldChair(chair) || !record) return 0;
    if (!m_melds[chair][MELDS_CHI].empty()) return 0;
    // The chair's exposed melds join the record's; without any the record is read as it is.
    bool anyMelds = false;
    for (const auto& list : m_melds[chair]) anyMelds = anyMelds || !list.empty();
    HuRecord withMelds;
    if (anyMelds) {
        withMelds = *record;
        ListMelds(chair, &withMelds, 7);
    }
    const HuRecord& copy = anyMelds ? withMelds : *record;
    bool marked[3][10] = {};
    for (int m = 0; m < MeldCount(copy); ++m) {
        const MeldEntry& e = copy.melds[m];
        if (e.type != MELD_RUN || e.slots[0] > 30) continue;
        if (e.slots[0] < 0 || e.slots[1] < 0 || e.slots[2] < 0) continue;
        for (int s = 0; s < 3; ++s) {
            const int shape = e.slots[s] / 10, value = e.slots[s] % 10;
            if (shape < 3 && value >= 1) marked[shape][value] = true;
        }
    }
    for (const auto& suit : marked)
        if (std::all_of(suit + 1, suit + 10, [](bool b) { return b; })) return 8;
    return 0;
}
