// This game's table operations: the wait after a discard, wall and dice, gang bookkeeping, the
// one-suit checks and the small helpers appended to the table.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "rules/tables/frame_utils.h"
#include "rules/tables/kwzp_table.h"

// Runs a round of this game on the table's own state: wall entries, hand counts, meld lists and
// one slot per chair for marks, options and priorities. DiscardTiles works out what the other
// chairs may do with a tile, the Validate and wait methods decide whether a claim may go ahead
// yet, and the Execute and Resolve methods carry it out. A win goes through ExecuteHu, which fills
// the chair's record, and RecordHu, which orders the winners and moves the turn. The wait score is
// judged on a second, nested table, so the live one keeps its state.
int TailDrawPosition(int tailEnd, int /*ignored*/, int wallLength, int* counter, int* skipped) {
    // Cleared before the range check, so a refused call still leaves a defined value here, while
    // the counter stays as it was.
    if (skipped) *skipped = 0;
    // A tail end or a step count from outside the wall has no position in it.
    if (wallLength <= 0 || tailEnd < 0 || tailEnd > wallLength || (counter && (*counter < 0 || *counter > wallLength)))
        return -1;
    // The old value is used and the caller's counter moves on, so repeated calls with the same
    // counter walk through successive tail positions.
    const int k = counter ? (*counter)++ : 0;
    // Positions go in pairs from the end, the lower one of a pair first. With tailEnd 100 the
    // steps 0, 1, 2, 3 give 98, 99, 96, 97. With tailEnd 1 and a wall of 136, step 0 gives -1,
    // which the next line wraps to 135.
    int position = tailEnd - 2 - 2 * (k / 2) + k % 2;
    if (position < 0) position += wallLength;
    return position;
}

// Function-local statics are constructed on the first call and live until the process ends, so
// later calls do nothing more.
void EnsureProcessTables() {
    static CKwzpTable first;
    static CKwzpTable second;
}

// ---------------------------------------------------------------- wait after a discard

int CKwzpTable::CanTingAfterDiscard(int chair, const int32_t* tile) {
    if (!tile || !ValidMeldChair(chair)) return 0;
    // Works on a copy, so the chair's real hand keeps the tile while the question is asked.
    TileCounts counts = m_handCounts[chair];
    const int index = IndexOf(*tile);
    // A tile without an index, or one the hand does not hold, takes nothing off; the count must
    // not go below zero.
    if (index && counts[size_t(index)] > 0) --counts[size_t(index)];
    // The one-suit rule as settled at the round's start (BuildRoundInfo), not read again.
    return WaitScoreOfHand(chair, counts, m_ganSeActive) > 0;
}

// Builds a fresh table for each call. A caller with many hands to score can pass its own table,
// and a memo, to the longer overload instead.
int CKwzpTable::WaitScoreOfHand(int chair, const TileCounts& counts, int ganSeTable) {
    if (!ValidMeldChair(chair)) return 0;
    CKwzpTable nested;
    return WaitScoreOfHand(chair, counts, ganSeTable, nested);
}

namespace {
// Mixes the counts two at a time. This needs 4-byte entries and an even number of them, or the
// last 8-byte copy would read past the end. The hash is only a quick filter: the memo lookup still
// compares the counts in full.
uint64_t HashCounts(const TileCounts& counts) {
    uint64_t h = 0;
    for (size_t i = 0; i < counts.size(); i += 2) {
        uint64_t w;
        std::memcpy(&w, counts.data() + i, sizeof w);
        h = (h ^ w) * 0x9E3779B97F4A7C15ull;
    }
    return h ^ (h >> 29);
}
}  // namespace

// Loads the nested table with all that the scan needs from this one, then asks it for the best
// wait value. The nested table may have served another chair or hand before, so a setting the scan
// depends on has to be written here on each call. Passing this table as its own nested one is
// refused, since the setup would overwrite the live hand and fan limits.
int CKwzpTable::WaitScoreOfHand(int chair, const TileCounts& counts, int ganSeTable, CKwzpTable& nested,
                                WaitScoreMemo* memo, int above) {
    if (!ValidMeldChair(chair) || &nested == this) return 0;
    nested.m_minFan = 0;
    nested.m_maxFan = 20;
    // Both jokers: a hand that holds joker 2 is only judged right with it.
    nested.SetJokerTiles(m_jokerTile1, m_jokerTile2);
    // The chair's melds are not copied into the nested table. It gets their effect as numbers
    // instead: the gang count here and the encoded suit shapes further down.
    nested.m_externalMelds = 1;
    nested.m_externalBaseValue = GetMeldCount(chair);
    // The one-suit gates read the chair's melds with the hand as given.
    const TileCounts saved = m_handCounts[chair];
    // LacksOneSuit takes the hand from m_handCounts rather than from an argument, so the given
    // counts stand in for the length of that call. They must be put back at once, or the live hand
    // would stay changed. KeepsOneSuitCounts takes the counts directly and needs no such swap.
    m_handCounts[chair] = counts;
    nested.m_waitScanAllowed = LacksOneSuit(chair, -1);
    m_handCounts[chair] = saved;
    nested.m_ganSeAllowed = KeepsOneSuitCounts(chair, counts);
    nested.m_ganSeActive = ganSeTable;
    int32_t shapes[SHAPE_COUNTERS] = {};
    CountSuitMeldShapes(chair, 0, shapes);
    nested.m_externalMeldShapes = EncodeShapeDigits(shapes);
    nested.m_handCounts[chair] = counts;
    if (!memo) return nested.BestWaitValue(chair, above);
    // Everything set above that the scan reads, beside the counts.
    const int32_t fields[10] = {chair,
                                nested.m_jokerTile1,
                                nested.m_jokerTile2,
                                nested.m_externalBaseValue,
                                nested.m_waitScanAllowed,
                                nested.m_ganSeAllowed,
                                nested.m_ganSeActive,
                                int32_t(nested.m_externalMeldShapes),
                                int32_t(nested.m_ruleFlags),
                                nested.m_huKinds};
    const uint64_t hash = HashCounts(counts);
    for (int e = 0; e < memo->used; ++e) {
        WaitScoreMemo::Entry& entry = memo->entries[e];
        if (entry.hash != hash || entry.counts != counts ||
            !std::equal(std::begin(fields), std::end(fields), entry.fields))
            continue;
        // A best value answers any question; one not above its scan's floor, only a question
        // with a floor as high.
        if (entry.value > entry.above || entry.above <= above) return entry.value;
        // The stored scan had a higher floor and found nothing above it, so it cannot tell what
        // lies between the two floors. A value of 3 from a scan with floor 5 answers a question
        // with floor 6, but one with floor 2 is scanned again and the entry overwritten in place.
        entry.value = nested.BestWaitValue(chair, above);
        entry.above = above;
        return entry.value;
    }
    // No entry matched, so the next slot in the ring is taken. Once all kEntries slots are in use,
    // this overwrites the one that was filled longest ago.
    WaitScoreMemo::Entry& entry = memo->entries[memo->next];
    memo->next = (memo->next + 1) % WaitScoreMemo::kEntries;
    memo->used = std::min(memo->used + 1, WaitScoreMemo::kEntries);
    entry.hash = hash;
    entry.counts = counts;
    std::copy(std::begin(fields), std::end(fields), entry.fields);
    entry.value = nested.BestWaitValue(chair, above);
    entry.above = above;
    return entry.value;
}

// Answers 8 when the winning tile closes a run from its inner side: a 7 below 8 and 9, or a 3
// above 1 and 2. Index 17 in the run 17, 18, 19 is the lowest and ends in 7, so it counts; 17 in
// 16, 17, 18 does not.
int CKwzpTable::IsEdgeWait(int /*chair*/, int tile, const HuRecord* record, uint32_t /*mode*/) {
    if (!record) return 0;
    const int t = IndexOf(tile);
    if (!t) return 0;
    for (int m = 0; m < std::clamp(record->meldCount, 0, HU_RECORD_MAX_MELDS); ++m) {
        const MeldEntry& e = record->melds[m];
        if (e.type != MELD_RUN || e.slots[0] >= 31) continue;
        // The slots may stand in any order, and the test needs the true lowest and highest tile;
        // sorting a copy leaves the record alone.
        int32_t sorted[3] = {e.slots[0], e.slots[1], e.slots[2]};
        SortAscending(sorted, 3);
        if ((t == sorted[0] && t % 10 == 7) || (t == sorted[2] && t % 10 == 3)) return 8;
    }
    return 0;
}

// ---------------------------------------------------------------- wall, dice and gangs

int CKwzpTable::GetJokerIndicatorPosition() {
    if (!(m_ruleFlags & RULE_FLAG_JOKERS) || m_wallSize < 1) return -1;
    // Counts back two positions for each point of the second pair of dice. With a deal start of
    // 10, dice 3 and 4 and a wall of 136 this is (10 - 14 + 136) % 136 = 132. In C++ the remainder
    // of a negative number is negative, so the next line adds the wall size once more in that
    // case.
    const int p = (m_dealStart - 2 * (m_dice[2] + m_dice[3]) + m_wallSize) % m_wallSize;
    return p < 0 ? p + m_wallSize : p;
}

// Twelve tiles are held back at the end of the wall, and one more for each gang on the table. With
// a wall of 136 and no gang, drawing stops once 124 tiles are taken; with two gangs, once 122 are.
int CKwzpTable::IsWallExhausted(int /*chair*/) {
    int gangs = 0;
    for (int c = 0; c < KWZP_CHAIRS; ++c)
        gangs += int(m_melds[c][MELDS_EXPOSED_GANG].size() + m_melds[c][MELDS_CONCEALED_GANG].size() +
                     m_melds[c][MELDS_ADDED_GANG].size());
    return m_headCount + m_tailCount + gangs + 12 >= m_wallSize;
}

// An ordinary draw ends any run of replacements and closes open claims, and it does so even when
// the draw itself then fails. The answer is a position in the wall, not a tile as with
// DrawFromTail, and -1 means nothing was drawn.
int CKwzpTable::DrawFromHead(int chair) {
    m_replacementChain = 0;
    ClearPendingGang();
    ClearClaimOptions();
    if (!ValidMeldChair(chair) || IsWallExhausted(chair)) return -1;
    const int length = int(m_wall.size());
    if (length < 1) return -1;
    // The double remainder brings a negative head position into the wall's range as well.
    const int p = TakeWallEntry(chair, ((m_headPosition % length) + length) % length);
    if (p < 0) return -1;
    ++m_headCount;
    // The head moves on from the position that TakeWallEntry reported, not from the one it was
    // asked for.
    m_headPosition = (p + 1) % length;
    return p;
}

// Needs nine words: the chair in word 3, the source in 4, the gang tile in 5 and the other three
// tiles in 6 to 8. The answer is 0 after a completed gang as well as after a refusal, so it cannot
// be used to tell the two apart.
int CKwzpTable::ExecuteConcealedGang(const int32_t* action, int words) {
    if (!action || words < 9) return 0;
    const int chair = action[3];
    if (!ValidMeldChair(chair)) return 0;
    const int gangTile = action[5];
    const int32_t handTiles[3] = {action[6], action[7], action[8]};
    // The chain counts replacements in a row. DiscardTiles reads it to tell whether the next
    // discard follows one, and DrawFromHead sets it back to 0.
    ++m_replacementChain;
    ClearPendingGang();
    for (int32_t t : handTiles)
        if (t != -1) SetTileStatus(t, TILE_GANG_OWN);
    SetTileStatus(gangTile, TILE_GANG_OWN);
    TableMeld meld;
    FillFourInvalid(meld.tiles);
    std::copy(handTiles, handTiles + 3, meld.tiles);
    meld.tiles[3] = gangTile;
    meld.source = action[4];
    m_melds[chair][MELDS_CONCEALED_GANG].push_back(meld);
    // All four tiles leave the hand here, since a concealed gang is made from the chair's own
    // tiles; ExecuteExposedGang removes just three. A slot of -1 is empty and skipped.
    for (int32_t t : meld.tiles)
        if (t != -1) RemoveFromHand(chair, t);
    EnterTurnAfterReplacement(chair);
    GiveTurnAfterReplacement(chair);
    OnConcealedGangDone(action, words);
    return 0;
}

int CKwzpTable::BuildWall() {
    m_wall.clear();
    WallChanged();
    const TableUser* first = GetSeat(0);
    const int seed = first ? first->profileSeedA + 10 * first->profileSeedB : 0;
    std::vector<int32_t> order;
    ShuffleOrder(order, m_wallSize, seed, 0);
    return FillWall(order);
}

// Compares the number of copies of each index from 1 to 37, leaving out the multiples of ten, with
// m_tileCopies. Entries with index 0 are tallied but not compared, and entries with a negative
// index are left out of the tally.
int CKwzpTable::CheckWall() {
    int counts[TILE_COUNTS_SIZE] = {};
    for (const WallTile& entry : m_wall) {
        const int index = EntryIndex(entry);
        if (index >= 0) ++counts[index];
    }
    for (int i = 1; i <= 37; ++i)
        if (i % 10 != 0 && counts[i] != m_tileCopies) return 0;
    return 1;
}

// Also drops the mark that IsAfterReplacement reads. Code that wants the mark set must therefore
// set it after calling this, as DiscardTiles does.
int CKwzpTable::ClearPendingGang() {
    CMahjongTable::ClearPendingGang();
    m_discardAfterReplacement = 0;
    return 1;
}

// The mode bits choose which claims are tested: 1 for peng, 2 for gang, 4 for chi, 8 for hu. A
// chair with m_chairMark set is not offered a peng, nor a gang of dragons. Flowers cannot be
// claimed at all.
int CKwzpTable::GetClaimOptions(int chair, int tile, HuRecord* record, uint32_t mode) {
    if (!ValidMeldChair(chair) || IsFlower(tile)) return 0;
    const int index = IndexOf(tile);
    const bool dragon = IsDragonIndex(index) != 0;
    int options = 0;
    if ((mode & 1) && !m_chairMark[chair]) options |= TestPeng(chair, tile);
    if ((mode & 2) && !(dragon && m_chairMark[chair])) options |= TestGang(chair, tile, 1);
    if ((mode & 4) && !(m_ruleFlags & RULE_FLAG_NO_CHI)) options |= TestChi(chair, tile);
    if ((mode & 8) && !(m_ruleFlags & RULE_FLAG_NO_HU_MODE1) && record) {
        // A tile kind that went by since the chair's counts were last cleared may not be won on
        // from a discard, unless the chair has one of the two ready marks. An index outside the
        // array counts as not passed.
        const bool passed = index > 0 && index < KWZP_PASSED_INDEXES && m_passedCounts[chair][index] != 0;
        if (!passed || m_firstReadyMark[chair] || m_secondReadyMark[chair])
            options |= TestHu(chair, tile, record, HU_MODE_1);
    }
    return options;
}

int CKwzpTable::CopyCountsIfOpen(int chair, const TileCounts& counts, int a, int b, TileCounts* out) {
    if (m_chairCount < 1) return 0;
    return CMahjongTable::CopyCountsIfOpen(chair, counts, a, b, out);
}

// Falls back to the present dealer when the record is absent, too short to hold the next dealer,
// or names a chair that is not valid.
int CKwzpTable::ChooseFirstReceiver(const int32_t* record, int words) {
    if (!record || words <= mahjong_record::RESULT_NEXT_DEALER ||
        !ValidChair(record[mahjong_record::RESULT_NEXT_DEALER]))
        return m_dealer;
    return record[mahjong_record::RESULT_NEXT_DEALER];
}

// Only the current chair can time out, and only while the claim window is open. The elapsed time
// is handed back as soon as those checks pass, whichever answer follows.
int CKwzpTable::IsClaimTimedOut(int chair, uint32_t* elapsed) {
    if (!ValidMeldChair(chair) || chair != m_currentChair || !(m_status & TABLE_STATUS_CLAIM_WINDOW)) return 0;
    const uint32_t since = plat::TickCount() - m_thinkTick;
    if (elapsed) *elapsed = since;
    // Two seconds of grace on top of the claim wait: with a wait of 10 the limit is passed after
    // 12000 ms. The sum is done in 64 bits so that a long wait cannot overflow.
    if (int64_t(since) > (int64_t(m_claimWaitSeconds) + 2) * 1000) return 1;
    // Before the limit the window can still close early, when no other chair holds an option and
    // there is nobody left to wait for.
    for (int c = 0; c < KWZP_CHAIRS; ++c)
        if (c != chair && m_claimOptions[c] != 0) return 0;
    return 1;
}

int CKwzpTable::IsDiscardTimedOut(int) {
    return int64_t(plat::TickCount() - m_thinkTick) > (int64_t(m_discardWaitSeconds) + 3) * 1000;
}

// Draws a replacement from the far end of the wall and answers the tile itself, or -1. Unlike
// DrawFromHead it leaves the replacement chain and the open claims alone.
int CKwzpTable::DrawFromTail(int chair) {
    if (!ValidMeldChair(chair) || IsTailExhausted(chair)) return -1;
    const int w = int(m_wall.size());
    if (w < 1) return -1;
    // TailPosition gets a copy of the count, so a draw that fails leaves m_tailCount unchanged;
    // the member goes up only once a tile was really taken.
    int count = m_tailCount, flag = 0;
    const int p = TakeWallEntry(chair, TailPosition(m_dealStart, 0, w, &count, &flag));
    if (p < 0) return -1;
    ++m_tailCount;
    return m_wall[size_t(p)].tile;
}

// A flower here does not lengthen the replacement chain.
int CKwzpTable::ExecuteFlower(const int32_t* request, int words) { return LayFlower(request, words, 0); }

// The mahjong layer's replacement calls this table's DrawFromTail and ExecuteFlower.
int CKwzpTable::ReplaceFlowerAndDraw(int chair, int flower) { return ReplaceFlower(chair, flower); }

int CKwzpTable::CanStartRound() {
    CMahjongTable::CanStartRound();
    for (int c = 0; c < m_chairCount && c < KWZP_CHAIRS; ++c) {
        // Each replacement lays one flower out of the hand, so the loop ends; the bound only
        // guards a wall whose entries were changed by hand.
        for (size_t k = 0; k <= m_wall.size(); ++k) {
            // The hand is searched again after each replacement, because the tile drawn in place
            // of a flower can be a flower too.
            const int flower = FindFlowerInHand(c);
            if (flower < 0) break;
            ReplaceFlowerAndDraw(c, flower);
        }
    }
    return 1;
}

// The kind of claim sets the hundreds and the seat takes off up to three, so a seat can never lift
// a claim above a stronger kind. For a discard by chair 0, a peng by chair 3 is worth 199, a gang
// by chair 2 is worth 298 and a hu by chair 1 is worth 397.
int CKwzpTable::GetClaimPriority(int chair, int from, int options) {
    // With several winners allowed, each hu is worth the same 400, so that one winner does not
    // outrank another because of its seat.
    if ((options & 8) && (m_ruleFlags & RULE_FLAG_MULTIPLE_WINNERS)) return 400;
    const int base = (options & 8) ? 400 : (options & 2) ? 300 : (options & 1) ? 200 : (options & 4) ? 100 : 0;
    if (base == 0) return 0;
    const int offset = chair == (from + 3) % 4 ? -1 : chair == (from + 2) % 4 ? -2 : chair == (from + 1) % 4 ? -3 : 0;
    return base + offset;
}

// ---------------------------------------------------------------- hu tests of the table

namespace {
// The gates of the table's hu tests.
bool HuGatesPass(CKwzpTable& t, int chair, int tile) {
    if (!t.LacksOneSuit(chair, tile)) return false;
    if (t.m_ganSeActive && !t.KeepsOneSuit(chair, tile)) return false;
    // A chair with none of the first ready mark, m_chairMark and the hu mark cannot win, whatever
    // its tiles are. The second ready mark alone does not open this gate.
    return t.HasAnyChairMark(chair) == 1;
}
}  // namespace

int CKwzpTable::TestHuForChair(int chair, int tile, HuRecord* record, uint32_t mode) {
    if (!ValidMeldChair(chair) || !record || !HuGatesPass(*this, chair, tile)) return 0;
    // The evaluation fills a copy, and the caller's record is replaced only on a win. A failed
    // test thus leaves it as it was.
    HuRecord found = *record;
    if (EvaluateHu(chair, tile, &found, mode) <= 0) return 0;
    *record = found;
    return 8;
}

// Same gates as TestHuForChair, but it answers the value itself rather than 8, and works straight
// on the caller's record, which can be changed even when there is no win. ResolveOne relies on the
// value; ExecuteHu saves the records beforehand for that reason.
int CKwzpTable::EvaluateBestHu(int chair, int tile, HuRecord* record, uint32_t mode) {
    if (!ValidMeldChair(chair) || !record || !HuGatesPass(*this, chair, tile)) return 0;
    return EvaluateHu(chair, tile, record, mode);
}

int32_t CKwzpTable::LookUpBaseSilver(const int32_t* amounts, int32_t step) {
    return 2 * StakeFromPoorest(amounts, step, m_chairCount);
}

// ---------------------------------------------------------------- queries

int CKwzpTable::LacksOneSuitAfterDiscard(int chair, int tile) {
    if (!ValidMeldChair(chair)) return 0;
    // LacksOneSuit looks at the live hand, so the tile is taken out of it for one call and the
    // saved counts are put back before returning. An early return added between these lines would
    // lose a tile from the hand.
    const TileCounts saved = m_handCounts[chair];
    const int index = IndexOf(tile);
    if (index && m_handCounts[chair][size_t(index)] > 0) --m_handCounts[chair][size_t(index)];
    const int answer = LacksOneSuit(chair, tile);
    m_handCounts[chair] = saved;
    return answer;
}

// Counts melds, not tiles, and takes the first tile as standing for the whole meld. Jokers and
// shape 3 are left out. The counters are zeroed first, so an invalid chair gets all zeros.
void CKwzpTable::CountSuitMeldShapes(int chair, int mode, int32_t out[5]) {
    std::fill(out, out + SHAPE_COUNTERS, 0);
    if (!ValidMeldChair(chair)) return;
    for (const auto& list : m_melds[chair]) {
        for (const TableMeld& meld : list) {
            const int index = IndexOf(meld.tiles[0]);
            if (index <= 0 || IsJokerKind(index)) continue;
            const int shape = IndexToShape(index, mode);
            if (shape == 3 || shape < 0 || shape >= SHAPE_COUNTERS) continue;
            ++out[shape];
        }
    }
}

int CKwzpTable::AnyGangMade() {
    for (int c = 0; c < m_chairCount && c < KWZP_CHAIRS; ++c)
        if (GetMeldCount(c) > 0) return 1;
    return 0;
}

int CKwzpTable::HasAnyChairMark(int chair) {
    if (!ValidMeldChair(chair)) return 0;
    return m_firstReadyMark[chair] != 0 || m_chairMark[chair] != 0 || m_huMark[chair] != 0;
}

// Counts the three gang lists only; peng and chi melds are not included. AnyGangMade and the base
// value given to the nested table in WaitScoreOfHand both depend on this.
int CKwzpTable::GetMeldCount(int chair) {
    if (!ValidMeldChair(chair)) return 0;
    return int(m_melds[chair][MELDS_EXPOSED_GANG].size() + m_melds[chair][MELDS_CONCEALED_GANG].size() +
               m_melds[chair][MELDS_ADDED_GANG].size());
}

// Adds up which shapes the hand and the chair's melds use. Each tile kind in the hand counts once,
// however many copies there are, and hand tiles beyond the first three shapes are not counted.
// With a Stride() of 10, a hand holding only indexes 11 to 19 uses one shape and passes; one tile
// of index 21 makes two and fails.
int CKwzpTable::KeepsOneSuitCounts(int chair, const TileCounts& counts) {
    int32_t shapes[SHAPE_COUNTERS] = {};
    for (int i = 1; i < TILE_COUNTS_SIZE; ++i) {
        if (counts[size_t(i)] <= 0 || IsJokerKind(i)) continue;
        const int shape = i / Stride();
        if (shape >= 0 && shape < 3) ++shapes[shape];
    }
    CountMeldShapes(chair, 0, shapes);
    const int used = CountUsedShapes(shapes);
    // One used shape is allowed, or two when shapes[3] is not zero, so that a meld counted there
    // does not itself break the rule.
    return shapes[3] == 0 ? used < 2 : used < 3;
}

int CKwzpTable::KeepsOneSuit(int chair, int /*tile*/) {
    if (!ValidMeldChair(chair)) return 0;
    return KeepsOneSuitCounts(chair, m_handCounts[chair]);
}

int CKwzpTable::KeepsOneSuitWithout(int chair, int tile) {
    if (!ValidMeldChair(chair)) return 0;
    TileCounts counts = m_handCounts[chair];
    const int index = IndexOf(tile);
    if (index && counts[size_t(index)] > 0) --counts[size_t(index)];
    return KeepsOneSuitCounts(chair, counts);
}

// Draws random positions and throws away repeats until each one that is not excluded was taken
// once, appending them to whatever order already holds.
int CKwzpTable::ShuffleOrder(std::vector<int32_t>& order, int size, int /*seed*/, int /*x*/) {
    if (size < 1) return 1;
    std::vector<bool> drawn(size_t(size), false);
    int left = size;
    // Excluded positions are marked as drawn and taken off the remaining count together. If only
    // the mark were set, the loop below would wait for positions it can never accept and would not
    // end.
    for (int p = 0; p < size; ++p)
        if (IsExcludedTile(p)) drawn[size_t(p)] = true, --left;
    while (left > 0) {
        const int p = RandomBelow(size);
        if (drawn[size_t(p)]) continue;
        drawn[size_t(p)] = true;
        order.push_back(p);
        --left;
    }
    return 1;
}

// ---------------------------------------------------------------- appended helpers

void CKwzpTable::SortAscending(int32_t* values, int n) {
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (values[j] < values[i]) std::swap(values[i], values[j]);
}

// Fills out with the hand plus the chosen melds: bit 1 of kinds adds pengs, bit 2 gangs, bit 4
// chis. A peng is counted only while its first tile still has a peng status.
int CKwzpTable::CountMeldTiles(int chair, TileCounts& out, int kinds) {
    if (!ValidMeldChair(chair)) return 0;
    out = m_handCounts[chair];
    auto add = [&](const TableMeld& meld, int n) {
        for (int k = 0; k < n; ++k) {
            const int index = IndexOf(meld.tiles[k]);
            if (index) ++out[size_t(index)];
        }
    };
    if (kinds & 1)
        for (const TableMeld& meld : m_melds[chair][MELDS_PENG]) {
            const int status = GetTileStatus(meld.tiles[0]);
            if (status == TILE_PENG_OWN || status == TILE_PENG_CLAIMED) add(meld, 3);
        }
    // A gang adds three tiles rather than four, so it weighs as much as a triplet in the totals.
    if (kinds & 2)
        for (int list : {MELDS_EXPOSED_GANG, MELDS_CONCEALED_GANG, MELDS_ADDED_GANG})
            for (const TableMeld& meld : m_melds[chair][list]) add(meld, 3);
    if (kinds & 4)
        for (const TableMeld& meld : m_melds[chair][MELDS_CHI]) add(meld, 3);
    return 1;
}

// Appends the chair's melds to the record, with the same kind bits as CountMeldTiles, and answers
// the new meld count. A gang is entered as a plain triplet. Calling it twice on one record would
// enter the melds twice, which is why the pattern checks below run it on a copy.
int CKwzpTable::ListMelds(int chair, HuRecord* record, int kinds) {
    if (!ValidMeldChair(chair) || !record) return 0;
    if (kinds & 2)
        for (int list : {MELDS_CONCEALED_GANG, MELDS_EXPOSED_GANG, MELDS_ADDED_GANG})
            for (const TableMeld& meld : m_melds[chair][list]) {
                const int i = IndexOf(meld.tiles[0]);
                AppendMeld(record, MELD_TRIPLET, i, i, i, 0);
            }
    if (kinds & 1)
        for (const TableMeld& meld : m_melds[chair][MELDS_PENG]) {
            const int status = GetTileStatus(meld.tiles[0]);
            if (status != TILE_PENG_OWN && status != TILE_PENG_CLAIMED) continue;
            const int i = IndexOf(meld.tiles[0]);
            AppendMeld(record, MELD_TRIPLET, i, i, i, 0);
        }
    if (kinds & 4)
        for (const TableMeld& meld : m_melds[chair][MELDS_CHI]) {
            int32_t indexes[3] = {IndexOf(meld.tiles[0]), IndexOf(meld.tiles[1]), IndexOf(meld.tiles[2])};
            SortAscending(indexes, 3);
            AppendMeld(record, MELD_RUN, indexes[0], indexes[1], indexes[2], 0);
        }
    return record->meldCount;
}

// Word 0 is the type and the indexes follow. Runs are compared after sorting, so 13, 11, 12 equals
// 11, 12, 13; for triplets, pairs and quads the first index is enough. A type outside these four
// matches nothing, not even itself.
int CKwzpTable::IsSameMeld(const int32_t a[7], const int32_t b[7]) {
    if (!a || !b || a[0] != b[0] || a[0] < 1 || a[0] > 8) return 0;
    if (a[0] == MELD_RUN) {
        int32_t x[3] = {a[1], a[2], a[3]}, y[3] = {b[1], b[2], b[3]};
        SortAscending(x, 3);
        SortAscending(y, 3);
        return std::equal(x, x + 3, y);
    }
    if (a[0] == MELD_TRIPLET || a[0] == MELD_PAIR || a[0] == MELD_QUAD) return a[1] == b[1];
    return 0;
}

// The ranges leave gaps: 19840333, 19840334, 19840338 and 19840339 are not table events.
int CKwzpTable::IsTableEventCode(int code) {
    return (code >= 19840324 && code <= 19840332) || (code >= 19840335 && code <= 19840337) ||
           (code >= 19840340 && code <= 19840343);
}

// Writes the time, the event code, the entry size and then 32 tile slots for each chair. With four
// chairs that makes 3 + 128 = 131 words, or 524 bytes. The stream must be set before this is
// called.
int CKwzpTable::AppendTableStream() {
    auto put = [&](int32_t value) {
        const uint32_t v = uint32_t(value);
        // The bytes are split by hand, lowest first, so the stream looks the same on a machine of
        // either byte order.
        const uint8_t bytes[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        m_recordStream->Append(bytes, 4);
    };
    put(int32_t(plat::TickCount()));
    put(STREAM_EVENT_CODE);
    put(GetStreamEntrySize());
    for (int c = 0; c < m_chairCount; ++c) {
        int32_t tiles[32];
        ListHandTiles(c, tiles, 32);
        for (int32_t t : tiles) put(t);
    }
    return 1;
}

// Forgets the passed tiles of the chairs strictly between the two, whose turn a claim jumps over;
// the two end chairs keep theirs. If the seat order runs 0, 3, 2, 1, then a call from 0 to 1
// clears chairs 3 and 2.
int CKwzpTable::ClearPassedBetween(int from, int to) {
    int c = GetNextChair(from);
    // The step limit ends the walk when it never meets the target chair, for instance when an
    // invalid one was given.
    for (int steps = 0; c >= 0 && c != to && steps < m_chairCount; ++steps) {
        if (c < KWZP_CHAIRS) std::fill(m_passedCounts[c], m_passedCounts[c] + KWZP_PASSED_INDEXES, 0);
        c = GetNextChair(c);
    }
    return 1;
}

namespace {
int SlotCount(int32_t type) {
    return type == MELD_RUN || type == MELD_TRIPLET ? 3 : type == MELD_PAIR ? 2 : type == MELD_QUAD ? 4 : 0;
}
}  // namespace

// Counts the tile kinds that occur exactly four times over all melds of the record. A triplet of
// 11 and a run 11, 12, 13 together hold four of index 11 and add one.
int CKwzpTable::CountFours(const HuRecord& record) {
    int counts[TILE_COUNTS_SIZE] = {};
    for (int m = 0; m < std::clamp(record.meldCount, 0, HU_RECORD_MAX_MELDS); ++m) {
        const MeldEntry& e = record.melds[m];
        for (int s = 0; s < SlotCount(e.type); ++s)
            if (e.slots[s] > 0 && e.slots[s] < TILE_COUNTS_SIZE) ++counts[e.slots[s]];
    }
    return int(std::count(counts, counts + TILE_COUNTS_SIZE, 4));
}

int CKwzpTable::IsAllTwoFiveEight(int chair, int, const HuRecord& record, int) {
    HuRecord copy = record;
    ListMelds(chair, &copy, 7);
    for (int m = 0; m < std::clamp(copy.meldCount, 0, HU_RECORD_MAX_MELDS); ++m) {
        const MeldEntry& e = copy.melds[m];
        if (e.type == MELD_RUN) return 0;
        const int i = e.slots[0];
        // The bound of 30 keeps out indexes above the three suits. One look at slot 0 is enough
        // because a run has already been refused, so the tiles of the meld are alike.
        if (i <= 0 || i >= 30 || !IsTwoFiveEight(i)) return 0;
    }
    return 8;
}

int CKwzpTable::IsAllTerminals(int chair, int, const HuRecord& record, int) {
    HuRecord copy = record;
    ListMelds(chair, &copy, 7);
    auto terminal = [](int i) {
        // A negative slot is judged by its size, so -19 counts as a terminal just as 19 does.
        i = std::abs(i);
        return i > 0 && i < 30 && (i % 10 == 1 || i % 10 == 9);
    };
    for (int m = 0; m < std::clamp(copy.meldCount, 0, HU_RECORD_MAX_MELDS); ++m) {
        const MeldEntry& e = copy.melds[m];
        if (e.type == MELD_RUN) {
            // A run needs just one end tile: 11, 12, 13 passes through its 11, while 12, 13, 14
            // fails the whole hand.
            if (!terminal(e.slots[0]) && !terminal(e.slots[1]) && !terminal(e.slots[2])) return 0;
        } else if (e.type == MELD_TRIPLET || e.type == MELD_PAIR || e.type == MELD_QUAD) {
            if (!terminal(e.slots[0])) return 0;
        } else {
            return 0;
        }
    }
    return 8;
}

// The mark is set by DiscardTiles when the discard followed a replacement and holds until the next
// ClearPendingGang.
int CKwzpTable::IsAfterReplacement(int, int, int, uint32_t mode) {
    return m_discardAfterReplacement && (mode & 1) ? 8 : 0;
}

// The 5 asks for pengs and chis but not gangs, so a declared gang does not count as four here. A
// peng of index 15 with a fourth 15 in a chi or in the hand does.
int CKwzpTable::CountFoursInHand(int chair, int tile, int, uint32_t mode) {
    TileCounts counts{};
    if (!CountMeldTiles(chair, counts, 5)) return 0;
    const int index = IndexOf(tile);
    // A self-drawn tile is already in the hand counts; adding it again would turn a true three
    // into a four.
    if (index && !(mode & HU_MODE_SELF_DRAWN)) ++counts[size_t(index)];
    return int(std::count(counts.begin(), counts.end(), 4));
}

int CKwzpTable::CopyClaimPriorities(int32_t* out, int words) {
    if (!out) return 0;
    for (int c = 0; c < KWZP_CHAIRS && 6 + c < words; ++c) out[6 + c] = m_claimPriority[c];
    return 1;
}

// ---------------------------------------------------------------- turns, claims and hu resolution

namespace {
using namespace mahjong_record;

// The unsigned difference stays right when the tick counter wraps around. A limit below zero, as
// with a claim wait of 0 less 500 ms, counts as reached at once.
bool Elapsed(uint32_t since, int64_t ms) { return int64_t(plat::TickCount() - since) >= ms; }
}  // namespace

// Picks the tile to throw for a chair that did not choose: its preset discard if there is one,
// otherwise a tile found by walking the wall. A chair with no tile in hand gets -1 in the request
// and the answer is still 1, so the caller has to look at the tile.
int CKwzpTable::MakeAutoDiscard(int32_t* request, int words) {
    if (!request || words < DISCARD_WORDS) return 0;
    const int chair = request[REQ_CHAIR];
    std::fill(request + DISCARD_TILES, request + DISCARD_WORDS, -1);
    request[DISCARD_COUNT] = 1;
    if (!ValidMeldChair(chair)) return 0;
    int tile = m_presetDiscard[chair];
    if (tile == -1) {
        const bool ready = m_firstReadyMark[chair] || m_secondReadyMark[chair] || m_autoDiscardMark[chair];
        int latest = -1, latestKept = -1;
        // The hand is read from the wall entries that this chair owns, starting at the highest
        // position. The first match is kept as a fallback, and the first match outside the keep
        // list as the better choice.
        for (int p = int(m_wall.size()) - 1; p >= 0; --p) {
            const WallTile& w = m_wall[size_t(p)];
            if (w.owner != chair || w.status != TILE_IN_HAND) continue;
            if (latest == -1) latest = w.tile;
            if (latestKept == -1 && !std::count(m_keepList, m_keepList + KWZP_KEEP_LIST, EntryIndex(w)))
                latestKept = w.tile;
        }
        // A ready or automatic chair throws the tile from the highest position even if its kind is
        // on the keep list. Other chairs spare those kinds as long as they hold anything else.
        tile = ready ? latest : (latestKept != -1 ? latestKept : latest);
    }
    request[DISCARD_TILES] = tile;
    request[DISCARD_AUTO] = 1;
    return 1;
}

// Takes the discard out of the hand, works out each other chair's claims on it and resets the
// bookkeeping of who has answered. Only tiles[0] goes to the discard pile and is offered to
// others; further tiles just leave the hand.
int CKwzpTable::DiscardTiles(int chair, const int32_t* tiles, int n) {
    if (!ValidMeldChair(chair) || !tiles || n < 1 || tiles[0] < 0) return 0;
    std::fill(std::begin(m_claimRequest), std::end(m_claimRequest), 0);
    // The chain must be read before it is reset, and the mark must be set after ClearPendingGang,
    // which clears it. In any other order IsAfterReplacement would miss a discard that follows a
    // gang.
    const int chain = m_replacementChain;
    m_replacementChain = 0;
    m_claimingChair = -1;
    ClearPendingGang();
    if (chain != 0) m_discardAfterReplacement = 1;
    const int tile = tiles[0];
    m_discards[chair].push_back(tile);
    if (IsJoker(tile))
        OnJokerDiscarded(chair);
    else
        OnTileDiscarded(chair);
    m_replacementChain = 0;
    for (int k = 0; k < n && k < DISCARD_SLOTS; ++k) {
        if (tiles[k] == -1) continue;
        RemoveFromHand(chair, tiles[k]);
        SetTileStatus(tiles[k], TILE_OUT_OF_PLAY);
    }
    m_lastDiscardTick = plat::TickCount();
    std::fill(std::begin(m_answered), std::end(m_answered), 0);
    const int next = GetNextChair(chair);
    const int chairs = std::min<int>(m_chairCount, KWZP_CHAIRS);
    for (int c = 0; c < chairs; ++c) {
        if (c == chair) continue;
        m_claimOptions[c] = 0;
        if (m_outKind[c] != OUT_PLAYING) {
            // A chair that is already out has nothing to decide, so it counts as answered and
            // PassClaim does not wait for it.
            m_answered[c] = 1;
            continue;
        }
        HuRecord record;
        ClearHuRecord(&record);
        // Mode 15 allows all four claims and 11 leaves out bit 4, so only the next chair may chi.
        int options = GetClaimOptions(c, tile, &record, c == next ? 15u : 11u);
        // An automatic chair keeps its options only if a hu is among them; otherwise it passes at
        // once.
        if (IsChairAuto(c) && !(options & 8)) options = 0;
        m_claimOptions[c] = options;
        if (options == 0) {
            m_answered[c] = 1;
        } else if ((options & RULE_RESULT_PENG) && (options & RULE_RESULT_GANG)) {
            // When both a peng and a gang are possible, the chair and tile go into the first free
            // pair of the list. If no pair is free, nothing is noted.
            for (auto& pair : m_claimList)
                if (pair[0] == -1) {
                    pair[0] = c, pair[1] = tile;
                    break;
                }
        }
    }
    for (int c = 0; c < chairs; ++c)
        if (IsSoleClaimer(c, chair)) m_claimMarks[c] |= 0x20;
    m_answered[chair] = 1;
    std::fill(std::begin(m_claimPriority), std::end(m_claimPriority), 0);
    // The discarder has had its turn, so its passed tiles are forgotten. This tile is then counted
    // for all chairs, the discarder included. It has to come after the options were worked out
    // above, or the count would block a hu on this very discard.
    std::fill(m_passedCounts[chair], m_passedCounts[chair] + KWZP_PASSED_INDEXES, 0);
    const int index = IndexOf(tile);
    if (index > 0 && index < KWZP_PASSED_INDEXES)
        for (int c = 0; c < KWZP_CHAIRS; ++c) ++m_passedCounts[c][index];
    return 1;
}

// Does not look at the other chairs' options. A chair with options and no chi among them qualifies
// wherever it sits; once a chi is included, it must be next after the discarder.
int CKwzpTable::IsSoleClaimer(int chair, int discarder) {
    if (!ValidMeldChair(chair) || IsChairAuto(chair) || chair == discarder || m_claimOptions[chair] == 0) return 0;
    if (!(m_claimOptions[chair] & RULE_RESULT_CHI)) return 1;
    return chair == GetNextChair(discarder);
}

int CKwzpTable::CanResolveClaim(int chair) {
    if (m_status & TABLE_STATUS_REQUESTS_REFUSED) return 0;
    // Half a second before the claim wait ends the claim may be settled whatever the others hold;
    // with a wait of 10 that is at 9500 ms. Before then, any other chair with options holds it
    // back, except the one before the claimer.
    if (Elapsed(m_lastDiscardTick, int64_t(m_claimWaitSeconds) * 1000 - 500)) return 1;
    const int prev = GetPrevChair(chair);
    for (int c = 0; c < KWZP_CHAIRS; ++c)
        if (c != chair && c != prev && m_claimOptions[c] != 0) return 0;
    return 1;
}

namespace {
bool WonWith(const int32_t* winTiles, int tile) {
    // A negative tile stands for no tile and must not match a chair whose win tile is also
    // negative.
    if (tile < 0) return false;
    for (int c = 0; c < KWZP_CHAIRS; ++c)
        if (winTiles[c] == tile) return true;
    return false;
}
}  // namespace

// Whether another chair's claim priority is above what this claim (options) is worth.
static bool OutrankedClaim(CKwzpTable& t, const int32_t* priorities, const int32_t* request, int options) {
    const int chair = request[REQ_CHAIR];
    const int mine = t.GetClaimPriority(chair, request[REQ_SOURCE], options);
    for (int c = 0; c < KWZP_CHAIRS; ++c)
        if (c != chair && priorities[c] > mine) return true;
    return false;
}

// Two refusals come before the general checks: a tile that somebody already won with cannot be
// taken again, and a waiting claim of higher priority goes first. Both gang validations follow the
// same pattern, while the chi validation leaves out the priority test.
int CKwzpTable::ValidatePengRequest(const int32_t* request, int words) {
    if (!request || words < REQ_MIN_WORDS || WonWith(m_winTile, request[REQ_TILE]) ||
        OutrankedClaim(*this, m_claimPriority, request, RULE_RESULT_PENG))
        return 0;
    return CMahjongTable::ValidatePengRequest(request, words);
}

int CKwzpTable::ValidateExposedGangRequest(const int32_t* request, int words) {
    if (!request || words < REQ_MIN_WORDS || WonWith(m_winTile, request[REQ_TILE]) ||
        OutrankedClaim(*this, m_claimPriority, request, RULE_RESULT_GANG))
        return 0;
    return CMahjongTable::ValidateExposedGangRequest(request, words);
}

int CKwzpTable::ValidateAddedGangRequest(const int32_t* request, int words) {
    if (!request || words < REQ_MIN_WORDS || WonWith(m_winTile, request[REQ_TILE]) ||
        OutrankedClaim(*this, m_claimPriority, request, RULE_RESULT_GANG))
        return 0;
    return CMahjongTable::ValidateAddedGangRequest(request, words);
}

int CKwzpTable::ValidateChiRequest(const int32_t* request, int words) {
    if (!request || words < REQ_MIN_WORDS || WonWith(m_winTile, request[REQ_TILE])) return 0;
    return CMahjongTable::ValidateChiRequest(request, words);
}

namespace {
// The wait of IsHuPendingElsewhere and CanBeRobbed: the claimer waits while a chair that is
// neither it nor the discarder holds options of a higher priority, up to the claim wait less
// one second after the discard.
int WaitForHigher(CKwzpTable& t, const int32_t* options, int32_t* priorities, int32_t* answered, int* claimingChair,
                  const int32_t* request, int words, int claimOptions, uint32_t since, int claimWait) {
    if (!request || words < REQ_MIN_WORDS) return 0;
    const int chair = request[REQ_CHAIR], source = request[REQ_SOURCE];
    if (chair < 0 || chair >= KWZP_CHAIRS) return 0;
    // Remembers the first chair to claim; DiscardTiles sets it back to -1 for the next tile.
    if (*claimingChair == -1) *claimingChair = chair;
    const int p = t.GetClaimPriority(chair, source, claimOptions);
    bool higher = false;
    for (int c = 0; c < KWZP_CHAIRS; ++c)
        if (c != chair && c != source && options[c] != 0 && t.GetClaimPriority(c, source, options[c]) > p)
            higher = true;
    if (!higher) return 0;
    answered[chair] = 1;
    // Once the time is up the claim may go ahead. Its stored priority is cleared so that it no
    // longer outranks anyone in OutrankedClaim.
    if (Elapsed(since, int64_t(claimWait) * 1000 - 1000)) {
        priorities[chair] = 0;
        return 0;
    }
    // The stored priority keeps weaker claims out while this one waits. For a discard by chair 0,
    // a peng by chair 3 stores 199 and waits if chair 1 could hu for 397. The answer 1 means keep
    // waiting.
    priorities[chair] = p;
    return 1;
}
}  // namespace

int CKwzpTable::IsHuPendingElsewhere(const int32_t* request, int words) {
    return WaitForHigher(*this, m_claimOptions, m_claimPriority, m_answered, &m_claimingChair, request, words,
                         RULE_RESULT_PENG, m_lastDiscardTick, m_claimWaitSeconds);
}

int CKwzpTable::CanBeRobbed(const int32_t* request, int words) {
    return WaitForHigher(*this, m_claimOptions, m_claimPriority, m_answered, &m_claimingChair, request, words,
                         RULE_RESULT_GANG, m_lastDiscardTick, m_claimWaitSeconds);
}

// Answers 1 while the maker of a pending gang still has to wait because some chair could win on
// its tile. Chairs that have answered already are not tested, and the time runs from the gang, not
// from the last discard.
int CKwzpTable::CanBeRobbedSinceGang(const int32_t* request, int words) {
    if (!request || words < REQ_MIN_WORDS || !(m_ruleFlags & RULE_FLAG_ROB_ADDED_GANG)) return 0;
    const int chair = request[REQ_CHAIR];
    const int maker = m_pendingGangMaker;
    bool robber = false;
    for (int c = 0; c < std::min<int>(m_chairCount, KWZP_CHAIRS) && !robber; ++c) {
        if (c == maker || c == chair || m_answered[c]) continue;
        HuRecord record;
        ClearHuRecord(&record);
        robber = (TestHuForChair(c, m_pendingGangTile, &record, HU_MODE_OTHERS_TILE) & 8) != 0;
    }
    if (!robber || !ValidMeldChair(maker)) return 0;
    m_answered[maker] = 1;
    if (Elapsed(m_pendingGangTick, int64_t(m_claimWaitSeconds) * 1000 - 1000)) {
        m_claimPriority[maker] = 0;
        return 0;
    }
    m_claimPriority[maker] = GetClaimPriority(maker, request[REQ_SOURCE], RULE_RESULT_GANG);
    return 1;
}

int CKwzpTable::ValidateHuRequest(int32_t* request, int words) {
    if (!request || words < REQ_MIN_WORDS || (m_status & TABLE_STATUS_REQUESTS_REFUSED)) return 0;
    const int chair = request[REQ_CHAIR], source = request[REQ_SOURCE], tile = request[REQ_TILE];
    if (!ValidMeldChair(chair) || m_huOrder[chair] != 0) return 0;
    // The chair's win was resolved already but RecordHu has not given it a place yet, so the
    // request is accepted without testing the hand again.
    if (m_outKind[chair] != OUT_PLAYING) return 1;
    switch (request[REQ_HU_KIND]) {
    case HU_MODE_1:
        return ValidateHuOnDiscard(chair, source, tile);
    case HU_MODE_SELF_DRAWN:
        return ValidateSelfDrawnHu(chair, source, tile);
    case HU_MODE_OTHERS_TILE:
        if (request[REQ_ROBBED_KIND] == 1) {
            if (ValidateRobExposedGang(chair, source, tile)) return 1;
            if (!ValidateHuOnDiscard(chair, source, tile)) return 0;
            // The gang could not be robbed, but the same tile wins as a plain discard. The request
            // is rewritten so that ExecuteHu resolves it as a discard win, which is why this
            // validation takes a request it can change.
            request[REQ_HU_KIND] = int32_t(HU_MODE_1);
            return 1;
        }
        if (request[REQ_ROBBED_KIND] == 2) return ValidateRobAddedGang(chair, source, tile);
        return 0;
    default:
        return 0;
    }
}

// Answers 1 only when this pass was the last one outstanding and the turn can move on. A 0 means
// that others still have to answer, or that the chair had answered before.
int CKwzpTable::PassClaim(int chair, int) {
    if (!ValidMeldChair(chair) || m_answered[chair]) return 0;
    m_claimOptions[chair] = 0;
    m_answered[chair] = 1;
    for (int option : {8, 2, 1, 4})
        for (int c = 0; c < KWZP_CHAIRS; ++c)
            if ((m_claimOptions[c] & option) && !m_answered[c]) return 0;
    for (int c = 0; c < std::min<int>(m_chairCount, KWZP_CHAIRS); ++c)
        if (!m_answered[c]) return 0;
    return 1;
}

int CKwzpTable::ExecutePeng(const int32_t* request, int words) {
    if (!request || words < REQ_MIN_WORDS) return 0;
    if (words > REQ_PASSED_UNTIL) ClearPassedBetween(request[REQ_SOURCE], request[REQ_PASSED_UNTIL]);
    return CMahjongTable::ExecutePeng(request, words);
}

// Takes the tile from the source's discards and the other three from the chair's hand. As with the
// concealed gang, the answer is 0 whether or not it was carried out.
int CKwzpTable::ExecuteExposedGang(const int32_t* request, int words) {
    if (!request || words < REQ_MIN_WORDS) return 0;
    const int chair = request[REQ_CHAIR], source = request[REQ_SOURCE], tile = request[REQ_TILE];
    if (!ValidMeldChair(chair) || !ValidMeldChair(source)) return 0;
    if (words > REQ_PASSED_UNTIL) ClearPassedBetween(source, request[REQ_PASSED_UNTIL]);
    ++m_replacementChain;
    ClearPendingGang();
    ClearClaimOptions();
    TableMeld meld;
    for (int k = 0; k < 3; ++k) {
        meld.tiles[k] = request[REQ_HAND_TILES + k];
        SetTileStatus(meld.tiles[k], TILE_GANG_OWN);
    }
    SetTileStatus(tile, TILE_GANG_CLAIMED);
    meld.tiles[3] = tile;
    meld.source = source;
    m_melds[chair][MELDS_EXPOSED_GANG].push_back(meld);
    auto& discards = m_discards[source];
    // The claimed tile moves into the meld, so it must leave the discard pile or it would be in
    // two places.
    const auto it = std::find(discards.begin(), discards.end(), tile);
    if (it != discards.end()) discards.erase(it);
    // Only the three hand tiles are removed; tiles[3] came from the source and was not in this
    // hand.
    for (int k = 0; k < 3; ++k) RemoveFromHand(chair, meld.tiles[k]);
    EnterTurnAfterReplacement(chair);
    GiveTurnAfterReplacement(chair);
    OnExposedGangDone(request, words);
    return 0;
}

namespace {
// The shared form of this game's hu resolution: one chair, one mode.
int ResolveOne(CKwzpTable& t, int32_t* huValues, HuRecord* records, int chair, int from, int tile, uint32_t mode,
               int32_t outKind, int* winnerCount) {
    // A chair that is already out is refused, so the same win cannot be counted twice.
    if (chair < 0 || chair >= KWZP_CHAIRS || t.m_outKind[chair] != OUT_PLAYING) return 0;
    ClearHuRecord(&records[chair]);
    huValues[chair] = t.EvaluateBestHu(chair, tile, &records[chair], mode);
    if (huValues[chair] <= 0) return 0;
    t.m_outKind[chair] = outKind;
    t.m_winTile[chair] = tile;
    ++*winnerCount;
    // Only a win on a discard names a chair that dealt in; the other modes leave m_dealtInBy as it
    // was.
    if (mode == HU_MODE_1) t.m_dealtInBy[chair] = from;
    return 1;
}
}  // namespace

int CKwzpTable::ResolveHuOnDiscard(int chair, int from, int tile) {
    return ResolveOne(*this, m_huValues, m_huRecords, chair, from, tile, HU_MODE_1, OUT_HU_ON_DISCARD, &m_winnerCount);
}

int CKwzpTable::ResolveSelfDrawnHu(int chair, int from, int tile) {
    return ResolveOne(*this, m_huValues, m_huRecords, chair, from, tile, HU_MODE_SELF_DRAWN, OUT_SELF_DRAWN,
                      &m_winnerCount);
}

// Robbing either kind of gang ends in the same out kind, and RecordHu uses it to take the tile
// from the gang maker.
int CKwzpTable::ResolveRobExposedGang(int chair, int from, int tile) {
    return ResolveOne(*this, m_huValues, m_huRecords, chair, from, tile, HU_MODE_OTHERS_TILE, OUT_ROBBED_GANG,
                      &m_winnerCount);
}

int CKwzpTable::ResolveRobAddedGang(int chair, int from, int tile) {
    return ResolveOne(*this, m_huValues, m_huRecords, chair, from, tile, HU_MODE_OTHERS_TILE, OUT_ROBBED_GANG,
                      &m_winnerCount);
}

int CKwzpTable::ExecuteHu(const int32_t* request, int words) {
    if (!request || words < REQ_MIN_WORDS) return 0;
    HuRecord saved[KWZP_CHAIRS];
    // Resolving clears the chair's record before it knows whether the hand wins. The copy lets a
    // failed attempt put the records back.
    std::copy(m_huRecords, m_huRecords + KWZP_CHAIRS, saved);
    const int chair = request[REQ_CHAIR], from = request[REQ_SOURCE], tile = request[REQ_TILE];
    int answer = 0;
    switch (request[REQ_HU_KIND]) {
    case HU_MODE_OTHERS_TILE:
        answer = request[REQ_ROBBED_KIND] == 2 ? ResolveRobAddedGang(chair, from, tile)
                                               : ResolveRobExposedGang(chair, from, tile);
        break;
    case HU_MODE_1:
        answer = ResolveHuOnDiscard(chair, from, tile);
        break;
    case HU_MODE_SELF_DRAWN:
        answer = ResolveSelfDrawnHu(chair, from, tile);
        break;
    default:
        break;
    }
    if (answer <= 0) std::copy(saved, saved + KWZP_CHAIRS, m_huRecords);
    return answer;
}

// Tests which chairs could win on the tile of a gang and opens their claims. The result holds the
// chair, source, tile and gang kind in words 0 to 3, and the hu answer of chair c in word 4 + c.
// It changes table state: possible robbers are set back to unanswered, and m_claimRequest is
// overwritten even when there are none.
int CKwzpTable::FindRobbers(const int32_t* request, int words, int32_t* out, int outWords) {
    if (!request || words < REQ_MIN_WORDS) return 0;
    int32_t local[12] = {};
    const int chair = request[REQ_CHAIR], source = request[REQ_SOURCE], tile = request[REQ_TILE];
    local[0] = chair, local[1] = source, local[2] = tile, local[3] = request[REQ_GANG_KIND];
    // A gang whose tile came from another chair is an exposed one; if chair and source are the
    // same it is treated as an added gang. Each kind can be robbed only under its own rule flag.
    const bool exposed = chair != source;
    int robbers = 0;
    if ((exposed && (m_ruleFlags & RULE_FLAG_ROB_EXPOSED_GANG)) ||
        (!exposed && (m_ruleFlags & RULE_FLAG_ROB_ADDED_GANG))) {
        for (int c = 0; c < std::min<int>(m_chairCount, KWZP_CHAIRS); ++c) {
            if (c == chair || c == source) continue;
            if (!exposed && m_outKind[c] != OUT_PLAYING) {
                m_answered[c] = 1;
                continue;
            }
            HuRecord record;
            ClearHuRecord(&record);
            const int r = TestHuForChair(c, tile, &record, HU_MODE_OTHERS_TILE);
            if (!(r & 8)) continue;
            local[4 + c] = r;
            m_answered[c] = 0;
            ++robbers;
        }
    }
    if (out)
        for (int k = 0; k < 12 && k < outWords; ++k) out[k] = local[k];
    std::copy(local, local + 12, m_claimRequest);
    return robbers;
}

// Holds a hu back while another chair that could win on the same discard has not answered, so that
// their wins can be settled together. The answer 1 means wait; a second before the claim wait ends
// it gives 0.
int CKwzpTable::QueueExtraHu(const int32_t* request, int words) {
    if (!request || words < REQ_MIN_WORDS || (m_status & TABLE_STATUS_REQUESTS_REFUSED) ||
        (request[REQ_HU_KIND] & HU_MODE_SELF_DRAWN) || !(m_ruleFlags & RULE_FLAG_MULTIPLE_WINNERS))
        return 0;
    const int chair = request[REQ_CHAIR], source = request[REQ_SOURCE];
    if (!ValidMeldChair(chair)) return 0;
    bool other = false;
    for (int c = 0; c < KWZP_CHAIRS; ++c)
        other = other || (c != chair && c != source && (m_claimOptions[c] & 8) && !m_answered[c]);
    if (!other) return 0;
    m_answered[chair] = 1;
    if (Elapsed(m_lastDiscardTick, int64_t(m_claimWaitSeconds) * 1000 - 1000)) {
        m_claimPriority[chair] = 0;
        return 0;
    }
    // The flag for several winners was checked above, so this is the flat 400 and neither winner
    // blocks the other.
    m_claimPriority[chair] = GetClaimPriority(chair, source, 8);
    return 1;
}

int CKwzpTable::RecordHu(int loser, int winner, int tile) {
    if (!ValidMeldChair(loser) || !ValidMeldChair(winner)) return 0;
    // The frame's seat order: the winners are out already and GetNextChair skips them.
    int winners = 0, last = -1;
    // Walks down the seats from the loser and numbers each chair that won on this tile and has no
    // place yet. With four chairs, loser 1 and winners 0 and 3, the walk is 1, 0, 3, 2: chair 0
    // becomes the first winner and chair 3 the second. A repeated call for the same tile finds
    // them numbered and gives no new places.
    for (int k = 0, c = loser; k < m_chairCount; ++k, c = (c + m_chairCount - 1) % m_chairCount) {
        if (c >= KWZP_CHAIRS || tile < 0 || m_winTile[c] != tile || m_huOrder[c] != 0) continue;
        m_huOrder[c] = ++m_huOrderCounter;
        if (winners++ == 0) m_firstWinner = c;
        last = c;
    }
    if (winners > 1) m_loser = loser;
    // The robbed tile leaves the gang maker's hand for good: once, however many won on it.
    if (m_outKind[winner] == OUT_ROBBED_GANG && WallTileIs(tile, loser, TILE_IN_HAND) && RemoveFromHand(loser, tile))
        SetTileStatus(tile, TILE_OUT_OF_PLAY);
    ClearPendingGang();
    ClearClaimOptions();
    // Play goes on after the last winner in the walk, not after the one named in the call, so that
    // no chair between winners gets a turn.
    if (last >= 0) SetCurrentChair(GetNextChair(last));
    RemoveStatus(TABLE_STATUS_OWN_TURN);
    AddStatus(TABLE_STATUS_CLAIM_WINDOW);
    std::fill(std::begin(m_claimPriority), std::end(m_claimPriority), 0);
    // Notes how each other chair stood when this win was recorded: 1 for the first ready mark, 2
    // for the second, 0 for neither. Later changes to the marks do not alter it.
    for (int k = 0; k < KWZP_CHAIRS; ++k)
        if (k != winner) m_winnerPayer[winner][k] = m_firstReadyMark[k] ? 1 : m_secondReadyMark[k] ? 2 : 0;
    return 4;
}

// Takes the tile off the discard pile after a successful hu on it; self-drawn wins and failed
// results are left alone. When a second winner took the same tile, it may be gone from the pile
// already, and the answer is still 1.
int CKwzpTable::TakeClaimedDiscard(const int32_t* request, int words, int result) {
    if (!request || words < REQ_MIN_WORDS || result <= 0 || (request[REQ_HU_KIND] & HU_MODE_SELF_DRAWN) ||
        m_winnerCount == 0)
        return 0;
    const int discarder = request[REQ_SOURCE], claimer = request[REQ_CHAIR];
    if (!ValidMeldChair(discarder)) return 0;
    ClearPassedBetween(discarder, claimer);
    auto& discards = m_discards[discarder];
    const auto it = std::find(discards.begin(), discards.end(), request[REQ_TILE]);
    if (it != discards.end()) discards.erase(it);
    return 1;
}
