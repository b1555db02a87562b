// CMahjongTable: the claim tests of a chair, the claim options on a discard, and the fan checks
// that CollectFans runs on a hu record.
#include <algorithm>

#include "rules/tiles/claim_tests.h"
#include "rules/tables/mahjong_table.h"
#include "rules/tiles/meld_checks.h"

namespace {

// Each value has two uses: CollectFans tests it in m_huKinds to see whether the table plays the
// fan, and Mark sets the same bit in record->flags. A new fan needs a bit that is free in both
// words.
constexpr uint32_t FAN_HEAVENLY = 0x100, FAN_EARTHLY = 0x200, FAN_DEALER = 0x800, FAN_ALL_TRIPLETS = 0x1000,
                   FAN_PURE_ONE_SUIT = 0x2000, FAN_ONE_SUIT_HONOURS = 0x4000, FAN_ALL_HONOURS = 0x8000,
                   FAN_NO_JOKER = 0x10000, FAN_NATURAL_JOKERS = 0x20000, FAN_THREE_JOKERS = 0x40000,
                   FAN_FOUR_JOKERS = 0x80000, FAN_AFTER_REPLACEMENT = 0x100000, FAN_SINGLE_TILE = 0x200000,
                   FAN_LAST_TILE = 0x400000, FAN_CONCEALED = 0x10000000, FAN_ALL_CLAIMED = 0x20000000;
// This bit belongs to record->flags2, not to record->flags like the FAN values above, so it must
// not be passed to Mark.
constexpr int32_t FAN_JOKER_LOCK_WORD1 = 0x2;

// Shared last step of the fan checks: sets the bit in the record and returns it, or returns 0 and
// leaves the record alone. The null test here lets checks that never read the record themselves
// pass it straight through.
int Mark(HuRecord* record, uint32_t bit, bool applies) {
    if (!applies || !record) return 0;
    record->flags |= int32_t(bit);
    return int32_t(bit);
}

// Clamping keeps a negative or oversized meldCount from driving a loop outside the melds array.
int Entries(const HuRecord& record) { return std::clamp(record.meldCount, 0, HU_RECORD_MAX_MELDS); }

// The hu kind of a whole-hand pattern, 0 for a record of melds.
uint32_t WholeHandKind(const HuRecord& record) {
    // With no entries, melds[0] holds nothing meaningful, so it must not be read. A whole-hand
    // pattern is recognised from that first entry alone.
    if (Entries(record) < 1) return 0;
    switch (record.melds[0].type) {
    case MELD_FOURTEEN_SINGLES:
        return HU_KIND_FOURTEEN_SINGLES;
    case MELD_SEVEN_HONOURS:
        return HU_KIND_SEVEN_HONOURS;
    case MELD_ONLY_HONOURS:
        return HU_KIND_ONLY_HONOURS;
    case MELD_TWO_FIVE_EIGHT:
        return HU_KIND_TWO_FIVE_EIGHT;
    default:
        return 0;
    }
}

}  // namespace

// ---------------------------------------------------------------- claim tests

int CMahjongTable::TestPeng(int chair, int tile) {
    if (!ValidMeldChair(chair)) return 0;
    return CountsAllowPeng(m_handCounts[chair], tile, m_jokerTile1, m_jokerTile2, m_ruleFlags);
}

// kind is one value, not a mask: 1 tests the hand for an exposed gang, 2 looks for a peng already
// on the table, 4 searches the hand for a concealed gang. Anything else, such as 3, gives 0.
int CMahjongTable::TestGang(int chair, int tile, int kind) {
    if (!ValidMeldChair(chair)) return 0;
    switch (kind) {
    case 1:
        return CountsAllowExposedGang(m_handCounts[chair], tile, m_jokerTile1, m_jokerTile2, m_ruleFlags);
    case 2:
        return HasPengOfTile(chair, tile);
    case 4: {
        int index = 0;
        // Only the yes or no result matters here; the index found is dropped.
        return FindConcealedGangIndex(m_handCounts[chair], tile, m_jokerTile1, m_jokerTile2, m_ruleFlags, &index);
    }
    default:
        return 0;
    }
}

int CMahjongTable::HasPengOfTile(int chair, int tile) {
    if (!ValidMeldChair(chair)) return 0;
    // The first tile stands for the whole peng, so one comparison per meld is enough.
    for (const TableMeld& meld : m_melds[chair][MELDS_PENG])
        if (IsSameKind(meld.tiles[0], tile)) return RULE_RESULT_GANG;
    return 0;
}

int CMahjongTable::TestChi(int chair, int tile) {
    if (!ValidMeldChair(chair)) return 0;
    return CountsAllowChi(m_handCounts[chair], tile, m_jokerTile1, m_jokerTile2, m_ruleFlags);
}

int CMahjongTable::TestFlower(int chair, int tile) {
    if (!ValidMeldChair(chair)) return 0;
    return CountsHoldFlower(m_handCounts[chair], tile, m_jokerTile1, m_jokerTile2, m_ruleFlags);
}

// The bits of wanted choose the tests: 1 peng, 2 gang, 4 chi, 8 hu, so 5 asks for peng and chi
// only. The return value is the OR of what the tests return, in their own result codes, not in the
// bits of wanted.
int CMahjongTable::GetClaimOptions(int chair, int tile, HuRecord* record, uint32_t wanted) {
    int options = 0;
    if (wanted & 1) options |= TestPeng(chair, tile);
    // Kind 1 is the only gang asked for on a discard; the peng-based and concealed kinds are not
    // offered through this path.
    if (wanted & 2) options |= TestGang(chair, tile, 1);
    if ((wanted & 4) && !(m_ruleFlags & RULE_FLAG_NO_CHI)) options |= TestChi(chair, tile);
    // TestHu gets the caller's record, so without a record the hu option is silently left out
    // while the other options are still reported.
    if ((wanted & 8) && !(m_ruleFlags & RULE_FLAG_NO_HU_MODE1) && record)
        options |= TestHu(chair, tile, record, HU_MODE_1);
    return options;
}

// When the table status refuses requests, out stays untouched and the result is 0. A null out is
// accepted and still returns 1.
int CMahjongTable::CopyCountsIfOpen(int, const TileCounts& counts, int, int, TileCounts* out) {
    if (m_status & TABLE_STATUS_REQUESTS_REFUSED) return 0;
    if (out) *out = counts;
    return 1;
}

// ---------------------------------------------------------------- fan checks

int CMahjongTable::CollectFans(int chair, int tile, HuRecord* record, uint32_t mode) {
    if (!record) return 0;
    using Check = int (CMahjongTable::*)(int, int, HuRecord*, uint32_t);
    // Pairs the m_huKinds bit that enables a fan with the member function that tests it.
    struct Step {
        uint32_t bit;
        Check check;
    };
    static const Step steps[] = {
        {FAN_HEAVENLY, &CMahjongTable::CheckHeavenlyHand},
        {FAN_EARTHLY, &CMahjongTable::CheckEarthlyHand},
        {FAN_DEALER, &CMahjongTable::CheckDealerWin},
        {FAN_ALL_TRIPLETS, &CMahjongTable::CheckAllTriplets},
        {FAN_PURE_ONE_SUIT, &CMahjongTable::CheckPureOneSuit},
        {FAN_ONE_SUIT_HONOURS, &CMahjongTable::CheckOneSuitWithHonours},
        {FAN_ALL_HONOURS, &CMahjongTable::CheckAllHonours},
        {FAN_NO_JOKER, &CMahjongTable::CheckNoJoker},
        {FAN_NATURAL_JOKERS, &CMahjongTable::CheckNaturalJokers},
        {FAN_THREE_JOKERS, &CMahjongTable::CheckThreeJokers},
        {FAN_FOUR_JOKERS, &CMahjongTable::CheckFourJokers},
        {FAN_AFTER_REPLACEMENT, &CMahjongTable::CheckWinAfterReplacement},
        {FAN_SINGLE_TILE, &CMahjongTable::CheckSingleTileLeft},
        {FAN_LAST_TILE, &CMahjongTable::CheckLastTile},
        {FAN_CONCEALED, &CMahjongTable::CheckConcealedHand},
        {FAN_ALL_CLAIMED, &CMahjongTable::CheckAllClaimedOnDiscard},
    };
    // The checks' return values are dropped because each writes its own result into the record.
    // Some read the HU_MODE bits in record->flags, so those must be set before CollectFans runs.
    for (const Step& step : steps)
        if (uint32_t(m_huKinds) & step.bit) (this->*step.check)(chair, tile, record, mode);
    // Both low bits of m_optionWord2 are needed, so 3 passes while 1 or 2 alone does not, and the
    // record must already carry bit 1 in flags2.
    if ((m_optionWord2 & 1) && (record->flags2 & 1) && (m_optionWord2 & 2)) CheckJokerLock(chair, tile, record, mode);
    // The result is always 0; callers find the fans in the record's flags.
    return 0;
}

int CMahjongTable::CheckHeavenlyHand(int chair, int, HuRecord* record, uint32_t) {
    if (!ValidMeldChair(chair) || chair != m_dealer || !m_flowers[chair].empty()) return 0;
    // The bound keeps the loop inside the per-chair arrays even if m_chairCount is larger. One
    // discard or meld at any counted chair ends the fan.
    const int n = std::min<int>(m_chairCount, MAHJONG_CHAIRS);
    for (int c = 0; c < n; ++c) {
        if (!m_discards[c].empty()) return 0;
        for (const auto& list : m_melds[c])
            if (!list.empty()) return 0;
    }
    return Mark(record, FAN_HEAVENLY, true);
}

// Unlike the dealer's check, this looks only at the winner's own melds, flowers and discards, so
// play by other chairs does not cancel it.
int CMahjongTable::CheckEarthlyHand(int chair, int, HuRecord* record, uint32_t) {
    if (!ValidMeldChair(chair) || !record || chair == m_dealer) return 0;
    for (int list : {MELDS_PENG, MELDS_CHI, MELDS_EXPOSED_GANG, MELDS_CONCEALED_GANG})
        if (!m_melds[chair][list].empty()) return 0;
    if (!m_flowers[chair].empty() || !m_discards[chair].empty()) return 0;
    // The win must come before the chair's first draw when taken on a discard, or on exactly that
    // first draw when self-drawn. With m_draws at 1, a win on a discard no longer counts.
    const bool onDiscard = m_draws[chair] == 0 && (record->flags & HU_MODE_1);
    const bool ownDraw = m_draws[chair] == 1 && (record->flags & HU_MODE_SELF_DRAWN);
    return Mark(record, FAN_EARTHLY, onDiscard || ownDraw);
}

int CMahjongTable::CheckDealerWin(int chair, int, HuRecord* record, uint32_t) {
    return Mark(record, FAN_DEALER, ValidMeldChair(chair) && chair == m_dealer);
}

// Claimed chi melds rule the fan out first, then every record entry must be a triplet, quad or
// pair.
int CMahjongTable::CheckAllTriplets(int chair, int, HuRecord* record, uint32_t) {
    if (!ValidMeldChair(chair) || !record || !m_melds[chair][MELDS_CHI].empty()) return 0;
    int pairs = 0;
    for (int m = 0; m < Entries(*record); ++m) {
        const int32_t type = record->melds[m].type;
        if (type != MELD_TRIPLET && type != MELD_PAIR && type != MELD_QUAD) return 0;
        pairs += type == MELD_PAIR;
    }
    // Four triplets and one pair give pairs = 1 and pass; a second pair fails.
    return Mark(record, FAN_ALL_TRIPLETS, pairs < 2);
}

int CMahjongTable::CheckPureOneSuit(int chair, int, HuRecord* record, uint32_t) {
    // Whole-hand patterns are not stored as ordinary melds, so the suit and honour checks skip
    // them.
    if (!ValidMeldChair(chair) || !record || WholeHandKind(*record)) return 0;
    int32_t shapes[SHAPE_COUNTERS];
    // shapes starts uninitialised, so this call must come before anything reads it; the claimed
    // melds are then counted into the same array.
    CountHuRecordShapes(*record, 1, shapes);
    CountMeldShapes(chair, 1, shapes);
    bool suit = false;
    // Slots 0 to 2 must supply the single used shape. If only slot 3 is used, the count is also 1
    // but suit stays false, which leaves that hand to CheckAllHonours.
    for (int s = 0; s < 3; ++s) suit = suit || shapes[s] != 0;
    return Mark(record, FAN_PURE_ONE_SUIT, CountUsedShapes(shapes) == 1 && suit);
}

int CMahjongTable::CheckOneSuitWithHonours(int chair, int, HuRecord* record, uint32_t) {
    if (!ValidMeldChair(chair) || !record || WholeHandKind(*record)) return 0;
    int32_t shapes[SHAPE_COUNTERS];
    CountHuRecordShapes(*record, 0, shapes);
    CountMeldShapes(chair, 0, shapes);
    // Slot 3 must be one of the two used shapes and slot 4 must be empty. Counts of 9, 0, 0, 5, 0
    // pass; 9, 5, 0, 0, 0 fail because slot 3 is unused.
    return Mark(record, FAN_ONE_SUIT_HONOURS, CountUsedShapes(shapes) == 2 && shapes[3] != 0 && shapes[4] == 0);
}

int CMahjongTable::CheckAllHonours(int chair, int, HuRecord* record, uint32_t) {
    if (!ValidMeldChair(chair) || !record || WholeHandKind(*record)) return 0;
    int32_t shapes[SHAPE_COUNTERS];
    CountHuRecordShapes(*record, 0, shapes);
    CountMeldShapes(chair, 0, shapes);
    return Mark(record, FAN_ALL_HONOURS, CountUsedShapes(shapes) == 1 && shapes[3] != 0);
}

int CMahjongTable::CheckNoJoker(int chair, int tile, HuRecord* record, uint32_t mode) {
    // Without the joker rule the fan has no meaning, and winning on a joker tile rules it out
    // before the hand is looked at.
    if (!ValidMeldChair(chair) || !(m_ruleFlags & RULE_FLAG_JOKERS) || IsJoker(tile)) return 0;
    const TileCounts hand = HandBeforeTile(chair, tile, mode);
    int second = 0;
    const int jokers = CountJokersInCounts(hand, m_jokerTile1, m_jokerTile2, m_ruleFlags, &second) + second;
    return Mark(record, FAN_NO_JOKER, jokers == 0);
}

int CMahjongTable::CheckNaturalJokers(int chair, int tile, HuRecord* record, uint32_t mode) {
    if (!ValidMeldChair(chair) || !record || !(m_ruleFlags & RULE_FLAG_JOKERS)) return 0;
    // A hand that earns the no-joker fan stops here, so one call never gives both fans.
    if (CheckNoJoker(chair, tile, record, mode)) return 0;
    if (const uint32_t kind = WholeHandKind(*record)) {
        const TileCounts hand = HandBeforeTile(chair, tile, mode);
        int second = 0, index = 0;
        // The hand is tried again for the same pattern, and the scratch record takes that output
        // so the real record keeps its contents.
        HuRecord scratch;
        ClearHuRecord(&scratch);
        return Mark(record, FAN_NATURAL_JOKERS,
                    TryHuJokersNatural(hand, tile, m_jokerTile1, m_jokerTile2, 0, &second, &index, m_ruleFlags,
                                       uint32_t(m_huKinds), &scratch, kind) != 0);
    }
    // Either no slot is filled by a joker, or at least one meld uses jokers naturally; the second
    // count runs only when the first is not 0.
    const bool natural =
        CountJokerSlots(*record) == 0 || CountNaturalJokerMelds(*record, m_jokerTile1, m_jokerTile2, m_ruleFlags) > 0;
    return Mark(record, FAN_NATURAL_JOKERS, natural);
}

int CMahjongTable::CheckThreeJokers(int chair, int, HuRecord* record, uint32_t) {
    // The count must match exactly, so a hand with four jokers gets only the four-joker fan.
    return Mark(record, FAN_THREE_JOKERS, (m_ruleFlags & RULE_FLAG_JOKERS) && CountJokersInHand(chair) == 3);
}

int CMahjongTable::CheckFourJokers(int chair, int, HuRecord* record, uint32_t) {
    return Mark(record, FAN_FOUR_JOKERS, (m_ruleFlags & RULE_FLAG_JOKERS) && CountJokersInHand(chair) == 4);
}

int CMahjongTable::CheckWinAfterReplacement(int chair, int, HuRecord* record, uint32_t) {
    if (!ValidMeldChair(chair)) return 0;
    const bool replaced = !m_melds[chair][MELDS_EXPOSED_GANG].empty() ||
                          !m_melds[chair][MELDS_CONCEALED_GANG].empty() || !m_melds[chair][MELDS_ADDED_GANG].empty() ||
                          !m_flowers[chair].empty();
    // Having a gang or flower is not enough; the replacement chain must also be non-zero at the
    // moment of winning.
    return Mark(record, FAN_AFTER_REPLACEMENT, replaced && m_replacementChain != 0);
}

int CMahjongTable::CheckSingleTileLeft(int chair, int, HuRecord* record, uint32_t mode) {
    if (!ValidMeldChair(chair)) return 0;
    // A self-drawn hand still includes the drawn tile, so 2 held becomes 1 and passes; on a
    // discard the hand must hold 1 as it stands.
    const int held = CountHandTiles(chair) - ((mode & HU_MODE_SELF_DRAWN) ? 1 : 0);
    return Mark(record, FAN_SINGLE_TILE, held == 1);
}

int CMahjongTable::CheckLastTile(int chair, int, HuRecord* record, uint32_t mode) {
    return Mark(record, FAN_LAST_TILE, (mode & HU_MODE_SELF_DRAWN) && IsWallExhausted(chair));
}

// Applies only to the chair recorded as holding the lock, and only while its lock count is
// non-zero.
int CMahjongTable::CheckJokerLock(int chair, int, HuRecord* record, uint32_t) {
    if (!record || !(m_ruleFlags & RULE_FLAG_JOKER_DISCARD_LOCK) || !ValidMeldChair(chair) ||
        m_jokerLockChair != chair || m_jokerLockCount == 0)
        return 0;
    record->flags2 |= FAN_JOKER_LOCK_WORD1;
    return FAN_JOKER_LOCK_WORD1;
}

int CMahjongTable::CheckConcealedHand(int chair, int, HuRecord* record, uint32_t) {
    if (!ValidMeldChair(chair)) return 0;
    // Concealed gangs are not tested, so they do not break a concealed hand.
    return Mark(record, FAN_CONCEALED,
                m_melds[chair][MELDS_PENG].empty() && m_melds[chair][MELDS_CHI].empty() &&
                    m_melds[chair][MELDS_EXPOSED_GANG].empty());
}

int CMahjongTable::CheckAllClaimedOnDiscard(int chair, int, HuRecord* record, uint32_t) {
    if (!ValidMeldChair(chair) || !record) return 0;
    // The win mode is read from record->flags here, not from the mode argument. A concealed gang
    // spoils the fan because its tiles were not claimed.
    return Mark(record, FAN_ALL_CLAIMED,
                (record->flags & HU_MODE_1) && CountHandTiles(chair) == 1 &&
                    m_melds[chair][MELDS_CONCEALED_GANG].empty());
}
