// CMahjongTable: the turn states, pending gangs and claim options that the draws and gangs use,
// the concealed gang, the next dealer, and the hu tests of a chair.
#include <algorithm>

#include "platform/clock.h"
#include "rules/tables/frame_utils.h"
#include "rules/tables/mahjong_table.h"
#include "rules/tiles/wait_patterns.h"

using namespace mahjong_record;

void CMahjongTable::MarkPlaying() { AddStatus(TABLE_STATUS_PLAYING | TABLE_STATUS_OWN_TURN); }

// Sets the table status after a player has laid a gang or flower. Normally the same player goes on
// with an own turn; when SkipsTurnAfterReplacement says otherwise, a claim window opens instead.
// Own turn and claim window exclude each other, so one is removed as the other is added.
uint32_t CMahjongTable::EnterTurnAfterReplacement(int chair) {
    RemoveStatus(TABLE_STATUS_AFTER_CHI | TABLE_STATUS_AFTER_PENG);
    if (SkipsTurnAfterReplacement(chair) == 0) {
        RemoveStatus(TABLE_STATUS_CLAIM_WINDOW);
        AddStatus(TABLE_STATUS_OWN_TURN | TABLE_STATUS_AFTER_REPLACEMENT);
    } else {
        RemoveStatus(TABLE_STATUS_OWN_TURN);
        AddStatus(TABLE_STATUS_CLAIM_WINDOW);
    }
    return m_status;
}

// The chair half of EnterTurnAfterReplacement. Both ask SkipsTurnAfterReplacement the same
// question, so status and current chair agree as long as its answer doesn't change between the two
// calls.
int CMahjongTable::GiveTurnAfterReplacement(int chair) {
    if (!ValidChair(chair)) return m_currentChair;
    SetCurrentChair(SkipsTurnAfterReplacement(chair) ? GetNextChair(chair) : chair);
    return m_currentChair;
}

int CMahjongTable::ClearPendingGang() {
    const uint32_t bits =
        TABLE_STATUS_EXPOSED_GANG_PENDING | TABLE_STATUS_ADDED_GANG_PENDING | TABLE_STATUS_PENDING_GANG_OTHER;
    if (m_status & bits) RemoveStatus(bits);
    // -1 means none here, because 0 is a valid chair.
    m_pendingGangTile = m_pendingGangSource = m_pendingGangMaker = -1;
    m_pendingGangTick = 0;
    return 1;
}

int CMahjongTable::ClearClaimOptions() {
    std::fill(std::begin(m_claimOptions), std::end(m_claimOptions), 0);
    std::fill(std::begin(m_claimMarks), std::end(m_claimMarks), 0);
    return 1;
}

// Lays a concealed gang from the request: three tiles from REQ_HAND_TILES and the fourth from
// REQ_TILE. All four leave the hand, as the player held them all.
int CMahjongTable::ExecuteConcealedGang(const int32_t* request, int words) {
    if (!request || words < REQ_HAND_TILES + 3) return 0;
    const int chair = request[REQ_CHAIR];
    if (!ValidMeldChair(chair)) return 0;
    ++m_replacementChain;
    // Any gang still pending ends here, before the new state is set, so that its status bits and
    // tile don't carry over into this turn.
    ClearPendingGang();
    TableMeld meld;
    for (int k = 0; k < 3; ++k) meld.tiles[k] = request[REQ_HAND_TILES + k];
    meld.tiles[3] = request[REQ_TILE];
    meld.source = request[REQ_SOURCE];
    for (int32_t tile : meld.tiles) SetTileStatus(tile, TILE_GANG_OWN);
    m_melds[chair][MELDS_CONCEALED_GANG].push_back(meld);
    for (int32_t tile : meld.tiles) RemoveFromHand(chair, tile);
    // Melds and hand are final before the turn moves and OnConcealedGangDone is called, so the
    // hook sees the finished gang.
    EnterTurnAfterReplacement(chair);
    GiveTurnAfterReplacement(chair);
    OnConcealedGangDone(request, words);
    return 0;
}

int CMahjongTable::ExecuteFlower(const int32_t* request, int words) { return LayFlower(request, words, 1); }

// Follows the same steps as a concealed gang for a single tile. The flower travels in REQ_SOURCE,
// and chainStep is what this flower adds to the chain of replacements: ExecuteFlower passes 1,
// while 0 would leave the chain as it is.
int CMahjongTable::LayFlower(const int32_t* request, int words, int chainStep) {
    if (!request || words <= REQ_SOURCE) return 0;
    const int chair = request[REQ_CHAIR], flower = request[REQ_SOURCE];
    if (!ValidMeldChair(chair)) return 0;
    m_replacementChain += chainStep;
    ClearPendingGang();
    SetTileStatus(flower, TILE_FLOWER_LAID);
    m_flowers[chair].push_back(flower);
    RemoveFromHand(chair, flower);
    EnterTurnAfterReplacement(chair);
    GiveTurnAfterReplacement(chair);
    OnFlowerDone(request, words);
    return 0;
}

// Draws the replacement before laying the flower, because LayFlower changes the turn and status.
// The answer is the drawn tile, not the flower.
int CMahjongTable::ReplaceFlower(int chair, int flower) {
    const int drawn = DrawFromTail(chair);
    int32_t request[REQ_MIN_WORDS] = {};
    request[REQ_CHAIR] = chair;
    request[REQ_SOURCE] = flower;
    ExecuteFlower(request, REQ_MIN_WORDS);
    return drawn;
}

// Two seconds of grace are added to the configured wait: with 10 seconds the claim times out after
// more than 12000 ms. The unsigned difference stays right when a 32-bit tick count wraps round to
// 0, and the 64-bit limit can't overflow.
int CMahjongTable::IsClaimTimedOut(int, uint32_t* elapsed) {
    const uint32_t since = plat::TickCount() - m_thinkTick;
    if (elapsed) *elapsed = since;
    return int64_t(since) > (int64_t(m_claimWaitSeconds) + 2) * 1000;
}

int CMahjongTable::IsDiscardTimedOut(int) {
    return int64_t(plat::TickCount() - m_thinkTick) > (int64_t(m_discardWaitSeconds) + 2) * 1000;
}

int CMahjongTable::SetupSeats(const int32_t* record, int words) {
    m_firstReceiver = ChooseFirstReceiver(record, words);
    m_firstPlayer = ChooseFirstPlayer(record, words);
    return CGameTable::SetupSeats(record, words);
}

// Names the base class on purpose: this class's own GetRandomChairFor also updates the dealer
// streak, and choosing a receiver must not count as another round.
int CMahjongTable::ChooseFirstReceiver(const int32_t* record, int words) {
    return CGameTable::GetRandomChairFor(record, words);
}

// ---------------------------------------------------------------- dealers

int CMahjongTable::ChooseNextDealer(const int32_t* record, int words) {
    if (m_resultKind & RESULT_FLAG_DRAWN) return GetNextChair(m_dealer);
    if (!record || words <= RESULT_WINNER_COUNT) return m_dealer;
    if (record[RESULT_WINNER_COUNT] == 0) return 0;
    if (ValidMeldChair(m_dealer) && m_huValues[m_dealer] > 0) return m_dealer;
    return GetNextChair(m_dealer);
}

// Compares the next dealer with m_dealer, so it must run while m_dealer still names the dealer of
// the finished round. A dealer with a streak of 2 who stays goes to 3; a new dealer starts at 1.
int CMahjongTable::UpdateDealerStreak(const int32_t* record, int words) {
    if (!record || words <= RESULT_NEXT_DEALER) return m_dealerStreak;
    if (record[RESULT_NEXT_DEALER] == m_dealer)
        ++m_dealerStreak;
    else
        m_dealerStreak = 1;
    return m_dealerStreak;
}

// Has a side effect: each call with a usable record moves the dealer streak on, so it should be
// called once per round. A next dealer that isn't a valid chair falls back to the base class's
// choice.
int CMahjongTable::GetRandomChairFor(const int32_t* record, int words) {
    UpdateDealerStreak(record, words);
    if (!record || words <= RESULT_NEXT_DEALER || !ValidChair(record[RESULT_NEXT_DEALER]))
        return CGameTable::GetRandomChairFor(record, words);
    return record[RESULT_NEXT_DEALER];
}

int CMahjongTable::GetFirstRoundFlag(const int32_t* record, int words) {
    if (record && words > RESULT_FIRST_ROUND_ADD && record[RESULT_FIRST_ROUND_ADD] != 0)
        m_firstRoundFlag += record[RESULT_FIRST_ROUND_ADD];
    return m_firstRoundFlag;
}

// ---------------------------------------------------------------- hu tests

int CMahjongTable::TestSelfDrawnHu(int chair, int tile) {
    if (tile == -1) return 0;
    HuRecord record;
    ClearHuRecord(&record);
    return TestHu(chair, tile, &record, HU_MODE_SELF_DRAWN);
}

// Answers the hand as it was before the tile came. The pattern tests take the tile as a separate
// argument, so a self-drawn tile, which is already in the hand, must be taken out: 14 tiles become
// 13 plus the tile. In other modes the tile isn't in the hand and the counts stay as they are.
// Tiles without an index or with a count of 0 are skipped, so no count drops below 0.
TileCounts CMahjongTable::HandBeforeTile(int chair, int tile, uint32_t mode) {
    TileCounts copy = m_handCounts[chair];
    const int index = tile >= 0 ? TileToIndex(tile) : -1;
    if ((mode & HU_MODE_SELF_DRAWN) && index >= 0 && index < TILE_COUNTS_SIZE && copy[size_t(index)] > 0)
        --copy[size_t(index)];
    return copy;
}

int CMahjongTable::TestHu(int chair, int tile, HuRecord* record, uint32_t mode) {
    if (!ValidMeldChair(chair) || !record) return 0;
    const TileCounts copy = HandBeforeTile(chair, tile, mode);
    return CanHuWithTile(copy, tile, m_jokerTile1, m_jokerTile2, m_ruleFlags, uint32_t(m_huKinds), record, mode);
}

int CMahjongTable::TestHuForChair(int chair, int tile, HuRecord* record, uint32_t mode) {
    if (!ValidMeldChair(chair) || !record) return 0;
    const TileCounts copy = HandBeforeTile(chair, tile, mode);
    // Unlike TestHu, this test also passes the kinds of the exposed melds, which patterns about
    // the whole set of tiles need.
    return CanHuAnyPattern(copy, tile, m_jokerTile1, m_jokerTile2, m_ruleFlags, uint32_t(m_huKinds), record, mode,
                           uint32_t(ClassifyExposedMelds(chair)));
}

// Tries every pattern in the two lists below and keeps the reading of the hand with the highest
// fan value. The winner replaces *record; if no pattern matches or none is worth more than 0, the
// answer is 0 and the record keeps what it had plus the mode flags set here.
int CMahjongTable::EvaluateBestHu(int chair, int tile, HuRecord* record, uint32_t mode) {
    if (!ValidMeldChair(chair) || !record) return 0;
    const TileCounts copy = HandBeforeTile(chair, tile, mode);
    record->flags |= int32_t(mode & (HU_MODE_1 | HU_MODE_SELF_DRAWN | HU_MODE_OTHERS_TILE));
    using Pattern = int (*)(const TileCounts&, int, int, int, uint32_t, uint32_t, HuRecord*, uint32_t);
    static const Pattern patterns[] = {CanHuJokerPairWait, CanHuPairWait,        CanHuTripletWait,
                                       CanHuMiddleWait,    CanHuEdgeWait,        CanHuTwoSidedWait,
                                       CanHuPairsHand,     CanHuFourteenSingles, CanHuSevenHonours};
    const uint32_t flags = m_ruleFlags, enable = uint32_t(m_huKinds);
    const uint32_t melds = uint32_t(ClassifyExposedMelds(chair));
    int best = 0;
    HuRecord kept;
    // What the caller already put into the record is merged in before the fans are counted, so it
    // takes part in the value of each candidate. On equal values the earlier pattern stays, which
    // makes the order of the lists matter.
    auto consider = [&](HuRecord& candidate) {
        MergeHuRecord(&candidate, record);
        const int value = CollectFans(chair, tile, &candidate, mode);
        if (value > best) best = value, kept = candidate;
    };
    for (Pattern pattern : patterns) {
        // A fresh record per pattern keeps the marks of one reading from leaking into the next.
        HuRecord candidate;
        ClearHuRecord(&candidate);
        if (pattern(copy, tile, m_jokerTile1, m_jokerTile2, flags, enable, &candidate, mode)) consider(candidate);
    }
    // These two stand apart because they take the exposed melds as an extra argument and so don't
    // fit the function type of the table above.
    for (auto pattern : {CanHuOnlyHonours, CanHuTwoFiveEight}) {
        HuRecord candidate;
        ClearHuRecord(&candidate);
        if (pattern(copy, tile, m_jokerTile1, m_jokerTile2, flags, enable, &candidate, mode, melds))
            consider(candidate);
    }
    if (best > 0) *record = kept;
    return best;
}
