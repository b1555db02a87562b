// CMahjongTable: the turn flow of a round on a server's table: turn states, discards and the
// claim window, request validation and execution, robbing a gang, hu resolution and bidding.
#include <algorithm>

#include "platform/clock.h"
#include "rules/tiles/claim_tests.h"
#include "rules/tables/mahjong_table.h"

using namespace mahjong_record;

namespace {

// The words of a claim request; valid is false for a record too short to hold them.
struct Claim {
    // Every field keeps a refusing default, so a record that could not be read never looks like
    // chair 0 or tile 0.
    bool valid = false;
    int chair = -1, source = -1, tile = -1, kind = 0;
    // Up to three tiles the claimer lays down from its own hand. Peng and chi use the first two, a
    // gang uses all three, and for an added gang they name the tiles of the existing peng.
    int32_t own[3] = {-1, -1, -1};
};

// The single length check covers all the reads below it, so callers must test valid before they
// use any other field.
Claim ReadClaim(const int32_t* request, int words) {
    Claim c;
    if (!request || words < REQ_MIN_WORDS) return c;
    c.valid = true;
    c.chair = request[REQ_CHAIR];
    c.source = request[REQ_SOURCE];
    c.tile = request[REQ_TILE];
    for (int k = 0; k < 3; ++k) c.own[k] = request[REQ_HAND_TILES + k];
    c.kind = request[REQ_GANG_KIND];
    return c;
}

}  // namespace

// ---------------------------------------------------------------- turn states and moves

uint32_t CMahjongTable::EnterClaimWindow() {
    // Dropping the own-turn bits makes the validators of self-drawn hu, concealed gang, added gang
    // and flowers refuse while others may claim. The pending-gang bits are not touched here.
    RemoveStatus(TABLE_STATUS_OWN_TURN | TABLE_STATUS_AFTER_CHI | TABLE_STATUS_AFTER_PENG |
                 TABLE_STATUS_AFTER_REPLACEMENT);
    AddStatus(TABLE_STATUS_CLAIM_WINDOW);
    return m_status;
}

// Clears the after-chi and after-peng bits as well, because ValidateSelfDrawnHu refuses as long as
// either of them is set.
uint32_t CMahjongTable::EnterOwnTurn() {
    RemoveStatus(TABLE_STATUS_CLAIM_WINDOW | TABLE_STATUS_AFTER_CHI | TABLE_STATUS_AFTER_PENG |
                 TABLE_STATUS_AFTER_REPLACEMENT);
    AddStatus(TABLE_STATUS_OWN_TURN);
    return m_status;
}

// Sets the own-turn bit together with a marker: the chair may discard or declare a gang as in a
// normal turn, but the marker blocks a self-drawn hu, since no tile was drawn.
uint32_t CMahjongTable::EnterTurnAfterPeng(int) {
    RemoveStatus(TABLE_STATUS_CLAIM_WINDOW);
    AddStatus(TABLE_STATUS_OWN_TURN | TABLE_STATUS_AFTER_PENG);
    return m_status;
}

uint32_t CMahjongTable::EnterTurnAfterChi(int) {
    RemoveStatus(TABLE_STATUS_CLAIM_WINDOW);
    AddStatus(TABLE_STATUS_OWN_TURN | TABLE_STATUS_AFTER_CHI);
    return m_status;
}

// Follows GetNextChair instead of adding one, so the seat order is decided in one place. The
// answer is read back after SetCurrentChair has run.
int CMahjongTable::PassTurnToNext() {
    SetCurrentChair(GetNextChair(m_currentChair));
    return m_currentChair;
}

int CMahjongTable::GiveTurnAfterPeng(int chair) {
    SetCurrentChair(chair);
    return m_currentChair;
}

int CMahjongTable::GiveTurnAfterChi(int chair) {
    SetCurrentChair(chair);
    return m_currentChair;
}

// Call this once OnBid has settled m_dealer: both the first turn and the groups are taken from it.
int CMahjongTable::EndBidding() {
    RemoveStatus(0x10);
    SetCurrentChair(m_dealer);
    AssignDealerGroups();
    return 1;
}

int CMahjongTable::AssignDealerGroups() {
    // The dealer stands alone in group 0 against all the others in group 1. With four chairs and
    // dealer 2 the groups are 1, 1, 0, 1.
    for (int c = 0; c < m_chairCount; ++c) m_group[c] = c == m_dealer ? 0 : 1;
    return 2;
}

int CMahjongTable::StartRound(int* outChair, const RoundStartValues& values) {
    const int answer = CGameTable::StartRound(outChair, values);
    // Set after the base class has started the round, so that nothing done there can overwrite it.
    // The base answer is passed on unchanged.
    m_chairWordFlag = IsAnyOption1() ? 1 : 0;
    return answer;
}

// ---------------------------------------------------------------- discards

int CMahjongTable::MakeAutoDiscard(int32_t* request, int words) {
    // Builds the discard in place and reads only the chair from the request, so the caller has to
    // fill in that word first.
    if (!request || words < DISCARD_WORDS) return 0;
    // The fill has to come before the writes below, as it would wipe the chosen tile. Slots left
    // at -1 are skipped by DiscardTiles.
    std::fill(request + DISCARD_TILES, request + DISCARD_WORDS, -1);
    request[DISCARD_COUNT] = 1;
    // An empty hand gives -1 here, and DiscardTiles then refuses the request because its first
    // tile is negative.
    request[DISCARD_TILES] = GetFirstHandTile(request[REQ_CHAIR]);
    request[DISCARD_AUTO] = 1;
    return 1;
}

// Only tiles[0] is the discard others can claim: it alone enters the discard list and is tested
// for options. Further tiles just leave the hand and go out of play.
int CMahjongTable::DiscardTiles(int chair, const int32_t* tiles, int n) {
    if (!ValidMeldChair(chair) || !tiles || n < 1 || tiles[0] < 0) return 0;
    // A discard ends a run of gangs. The count goes up with each exposed or added gang and starts
    // again from zero here and on a peng or chi.
    m_replacementChain = 0;
    ClearPendingGang();
    for (int k = 0; k < n && k < DISCARD_SLOTS; ++k) {
        if (tiles[k] == -1) continue;
        RemoveFromHand(chair, tiles[k]);
        // Because the owner is kept, the claim validators can check with WallTileIs that the
        // claimed tile really came from the chair named as source.
        SetTileStatus(tiles[k], TILE_OUT_OF_PLAY);  // the owner stays the discarder
    }
    const int tile = tiles[0];
    // Starts the clock of the claim window. CanResolveClaim and the two pending checks measure
    // their waiting time from this tick.
    m_lastDiscardTick = plat::TickCount();
    m_discards[chair].push_back(tile);
    if (IsJoker(tile))
        OnJokerDiscarded(chair);
    else
        OnTileDiscarded(chair);
    const int next = GetNextChair(chair);
    const int chairs = std::min<int>(m_chairCount, MAHJONG_CHAIRS);
    for (int c = 0; c < chairs; ++c) {
        HuRecord record;
        ClearHuRecord(&record);
        // Bit 4 is asked for only at the next chair, since a chi may be made only by the chair
        // after the discarder. That chair is tested with 3 + 4 + 8 = 15, the others with 11.
        m_claimOptions[c] = GetClaimOptions(c, tile, &record, 3u | (c == next ? 4u : 0u) | 8u);
    }
    // Needs its own loop: IsSoleClaimer compares a chair with all the others, so every option must
    // be written before the first mark is set.
    for (int c = 0; c < chairs; ++c)
        if (IsSoleClaimer(c, chair)) m_claimMarks[c] |= 0x20;
    return 1;
}

// The first chair to discard a joker takes the lock, and only its own further jokers raise the
// count. If chairs 2, 0 and 2 discard jokers in that order, chair 2 holds the lock with a count of
// 2. While it is held, peng, chi and exposed gang requests are refused.
int CMahjongTable::OnJokerDiscarded(int chair) {
    if (!ValidMeldChair(chair)) return 0;
    // Counted for each chair whether or not the lock rule is on.
    ++m_jokerDiscards[chair];
    if (m_ruleFlags & RULE_FLAG_JOKER_DISCARD_LOCK) {
        if (m_jokerLockChair == -1) {
            m_jokerLockChair = chair;
            m_jokerLockCount = 1;
        } else if (m_jokerLockChair == chair) {
            ++m_jokerLockCount;
        }
    }
    return 0;
}

// Only the chair that holds the lock can release it, by discarding a tile that is not a joker.
// Ordinary discards of other chairs leave it in force.
int CMahjongTable::OnTileDiscarded(int chair) {
    if ((m_ruleFlags & RULE_FLAG_JOKER_DISCARD_LOCK) && m_jokerLockChair == chair) {
        m_jokerLockChair = -1;
        m_jokerLockCount = 0;
    }
    return 0;
}

// True when this chair has an option and no third chair has one. The discarder's own options are
// ignored.
int CMahjongTable::IsSoleClaimer(int chair, int discarder) {
    if (!ValidMeldChair(chair) || chair == discarder || m_claimOptions[chair] == 0) return 0;
    // Runs over all MAHJONG_CHAIRS entries and not just the chairs in play, so options of empty
    // seats must stay 0 or they would count as rivals.
    for (int c = 0; c < MAHJONG_CHAIRS; ++c)
        if (c != chair && c != discarder && m_claimOptions[c] != 0) return 0;
    // A chi option held by a chair that does not follow the discarder cannot be used, so it does
    // not make that chair the sole claimer.
    if ((m_claimOptions[chair] & RULE_RESULT_CHI) && chair != GetNextChair(discarder)) return 0;
    return 1;
}

namespace {
// The elapsed time is compared as a signed 64-bit number because ms may be zero or negative. A
// wait setting of 0 seconds gives -1000 from the callers below, and the time then counts as
// already over.
bool SinceAtLeast(uint32_t tick, int64_t ms) { return int64_t(plat::TickCount() - tick) >= ms; }
}  // namespace

// Answers 1 when the claim need not wait: either the time is up or nobody else could still claim.
int CMahjongTable::CanResolveClaim(int chair) {
    if (m_status & TABLE_STATUS_REQUESTS_REFUSED) return 0;
    // With a wait of 10 seconds this is 9 * 1000 + 500 = 9500 ms, half a second after the pending
    // checks below stop holding a claim back at 9000 ms.
    if (SinceAtLeast(m_lastDiscardTick, (int64_t(m_claimWaitSeconds) - 1) * 1000 + 500)) return 1;
    // The previous chair is left out because, for the chair next in turn, it is the one that
    // discarded.
    const int prev = GetPrevChair(chair);
    for (int c = 0; c < MAHJONG_CHAIRS; ++c)
        if (c != chair && c != prev && m_claimOptions[c] != 0) return 0;
    return 1;
}

// Tells whether another chair still has a hu option (bit 8) on the discard. Once the waiting time
// is over, an unanswered hu no longer counts.
int CMahjongTable::IsHuPendingElsewhere(const int32_t* request, int words) {
    if (!request || words <= REQ_CHAIR) return 0;
    if (SinceAtLeast(m_lastDiscardTick, (int64_t(m_claimWaitSeconds) - 1) * 1000)) return 0;
    for (int c = 0; c < MAHJONG_CHAIRS; ++c)
        if (c != request[REQ_CHAIR] && (m_claimOptions[c] & 8)) return 1;
    return 0;
}

int CMahjongTable::IsClaimPendingElsewhere(const int32_t* request, int words) {
    if (!request || words <= REQ_CHAIR) return 0;
    if (SinceAtLeast(m_lastDiscardTick, (int64_t(m_claimWaitSeconds) - 1) * 1000)) return 0;
    // Bit 4, the chi option, is left out on purpose of the mask: a chi held by another chair is no
    // reason to wait, while bits 1, 2 and 8 are.
    for (int c = 0; c < MAHJONG_CHAIRS; ++c)
        if (c != request[REQ_CHAIR] && (m_claimOptions[c] & (1 | 2 | 8))) return 1;
    return 0;
}

// ---------------------------------------------------------------- validation

namespace {
// Both fields must show a lock, which matches OnTileDiscarded resetting them together to -1 and 0.
bool Locked(int lockChair, int lockCount) { return lockChair != -1 && lockCount != 0; }
}  // namespace

// Goes from cheap to costly: table state, then ownership of the tiles, then the rules. There is no
// test of the current chair, since a peng may be claimed out of turn.
int CMahjongTable::ValidatePengRequest(const int32_t* request, int words) {
    const Claim q = ReadClaim(request, words);
    if (!q.valid || !IsRequestOpen() || !(m_status & TABLE_STATUS_CLAIM_WINDOW) || !ValidMeldChair(q.chair) ||
        q.chair == q.source || !HoldsTiles(q.chair, q.own, 2) || !WallTileIs(q.tile, q.source, TILE_OUT_OF_PLAY) ||
        Locked(m_jokerLockChair, m_jokerLockCount) || !TestPeng(q.chair, q.tile))
        return 0;
    int32_t out[4];
    // TestPeng sees only the chair and the claimed tile. This last call judges the two hand tiles
    // actually sent, which matters because HoldsTiles skips entries of -1.
    return CanPeng(q.own, 2, q.tile, m_jokerTile1, m_jokerTile2, m_ruleFlags, out) ? 1 : 0;
}

// Unlike a peng, a chi is bound to the turn: the claimer must be the chair after the source and
// also the current chair, so the turn has to have moved on before this can pass.
int CMahjongTable::ValidateChiRequest(const int32_t* request, int words) {
    const Claim q = ReadClaim(request, words);
    if (!q.valid || !IsRequestOpen() || q.chair != m_currentChair || q.chair != GetNextChair(q.source) ||
        !(m_status & TABLE_STATUS_CLAIM_WINDOW) || !ValidMeldChair(q.chair) || q.chair == q.source ||
        !HoldsTiles(q.chair, q.own, 2) || !WallTileIs(q.tile, q.source, TILE_OUT_OF_PLAY) ||
        Locked(m_jokerLockChair, m_jokerLockCount) || !TestChi(q.chair, q.tile))
        return 0;
    int32_t out[8];
    return CanChi(q.own, 2, q.tile, m_jokerTile1, m_jokerTile2, m_ruleFlags, out, 8) ? 1 : 0;
}

// Needs three hand tiles to go with the discard and, like a peng, may come from a chair that is
// not in turn. The 1 given to TestGang asks for the exposed form; the validators below pass 4 and
// 2 for the concealed and added forms.
int CMahjongTable::ValidateExposedGangRequest(const int32_t* request, int words) {
    const Claim q = ReadClaim(request, words);
    if (!q.valid || !IsRequestOpen() || !(m_status & TABLE_STATUS_CLAIM_WINDOW) || !ValidMeldChair(q.chair) ||
        q.chair == q.source || !HoldsTiles(q.chair, q.own, 3) || !WallTileIs(q.tile, q.source, TILE_OUT_OF_PLAY) ||
        Locked(m_jokerLockChair, m_jokerLockCount) || !TestGang(q.chair, q.tile, 1))
        return 0;
    int32_t out[4];
    return CanExposedGang(q.own, 3, q.tile, m_jokerTile1, m_jokerTile2, m_ruleFlags, out) ? 1 : 0;
}

// All four tiles come from the chair's own hand, so source must equal chair and the tile must have
// in-hand status. The joker lock is not consulted, as no discard is claimed.
int CMahjongTable::ValidateConcealedGangRequest(const int32_t* request, int words) {
    const Claim q = ReadClaim(request, words);
    if (!q.valid || !IsRequestOpen() || q.chair != m_currentChair || q.chair != q.source ||
        !(m_status & TABLE_STATUS_OWN_TURN) || !HoldsTiles(q.chair, q.own, 3) ||
        !WallTileIs(q.tile, q.source, TILE_IN_HAND) || !TestGang(q.chair, q.tile, 4))
        return 0;
    // The request keeps the fourth tile apart from the other three; CanGang needs the whole set
    // together.
    const int32_t four[4] = {q.own[0], q.own[1], q.own[2], q.tile};
    int32_t out[4];
    return CanGang(four, 4, q.tile, m_jokerTile1, m_jokerTile2, m_ruleFlags, out) ? 1 : 0;
}

// Here the three own tiles are not in the hand: they name a peng already on the table, in any
// order. Only q.tile is still held, and it is the one that turns the peng into a gang.
int CMahjongTable::ValidateAddedGangRequest(const int32_t* request, int words) {
    const Claim q = ReadClaim(request, words);
    if (!q.valid || !IsRequestOpen() || q.chair != m_currentChair || q.chair != q.source ||
        !(m_status & TABLE_STATUS_OWN_TURN) || !IsPengMeld(q.chair, q.own, 3) ||
        !WallTileIs(q.tile, q.source, TILE_IN_HAND))
        return 0;
    return TestGang(q.chair, q.tile, 2) ? 1 : 0;
}

// Tests table state and tile places only. The rules of the gang, the turn and the joker lock are
// left to the three validators above.
int CMahjongTable::ValidateGangRequest(const int32_t* request, int words) {
    const Claim q = ReadClaim(request, words);
    if (!q.valid || !IsRequestOpen()) return 0;
    if (q.kind == 1)
        return (m_status & TABLE_STATUS_CLAIM_WINDOW) && HoldsTiles(q.chair, q.own, 3) &&
               WallTileIs(q.tile, q.source, TILE_OUT_OF_PLAY);
    if (q.kind == 2)
        return (m_status & TABLE_STATUS_OWN_TURN) && IsPengMeld(q.chair, q.own, 3) &&
               WallTileIs(q.tile, q.source, TILE_IN_HAND);
    return 1;
}

// In this request the source word carries the flower tile and not a chair, so a record that
// reaches that word is long enough.
int CMahjongTable::ValidateFlowerRequest(const int32_t* request, int words) {
    if (!request || words <= REQ_SOURCE || !IsRequestOpen()) return 0;
    const int chair = request[REQ_CHAIR], flower = request[REQ_SOURCE];
    return chair == m_currentChair && (m_status & TABLE_STATUS_OWN_TURN) && WallTileIs(flower, chair, TILE_IN_HAND) &&
           TestFlower(chair, flower) != 0;
}

// Picks the test by the kind of hu. When the tile is taken from a gang, a second word tells an
// exposed gang (1) from an added one (2); other values are refused.
int CMahjongTable::ValidateHuRequest(int32_t* request, int words) {
    if (!request || words < REQ_MIN_WORDS || !IsRequestOpen()) return 0;
    const int chair = request[REQ_CHAIR], source = request[REQ_SOURCE], tile = request[REQ_TILE];
    switch (request[REQ_HU_KIND]) {
    case HU_MODE_OTHERS_TILE:
        if (request[REQ_ROBBED_KIND] == 1) return ValidateRobExposedGang(chair, source, tile);
        if (request[REQ_ROBBED_KIND] == 2) return ValidateRobAddedGang(chair, source, tile);
        return 0;
    case HU_MODE_1:
        return ValidateHuOnDiscard(chair, source, tile);
    case HU_MODE_SELF_DRAWN:
        return ValidateSelfDrawnHu(chair, source, tile);
    default:
        return 0;
    }
}

// The tile, source and maker must match what RecordPendingGang stored. This can pass only before
// ExecuteExposedGang runs, because that call moves the tile out of the out-of-play status tested
// here.
int CMahjongTable::ValidateRobExposedGang(int chair, int source, int tile) {
    if (!IsRequestOpen() || !(m_ruleFlags & RULE_FLAG_ROB_EXPOSED_GANG) || !(m_status & TABLE_STATUS_CLAIM_WINDOW) ||
        !WallTileIs(tile, source, TILE_OUT_OF_PLAY) || !(m_status & TABLE_STATUS_EXPOSED_GANG_PENDING) ||
        m_pendingGangTile != tile || m_pendingGangSource != source || m_pendingGangMaker == chair)
        return 0;
    // The record is scratch space: validation leaves m_huRecords alone, and ExecuteHu works the
    // hand out again.
    HuRecord record;
    ClearHuRecord(&record);
    return TestHu(chair, tile, &record, HU_MODE_OTHERS_TILE) ? 1 : 0;
}

// The robbed tile is still in the maker's hand and it is still the maker's turn, hence the in-hand
// status and the own-turn bit, where the exposed case wants a discard and the claim window.
int CMahjongTable::ValidateRobAddedGang(int chair, int source, int tile) {
    if (!IsRequestOpen() || !(m_ruleFlags & RULE_FLAG_ROB_ADDED_GANG) || !(m_status & TABLE_STATUS_OWN_TURN) ||
        !WallTileIs(tile, source, TILE_IN_HAND) || !(m_status & TABLE_STATUS_ADDED_GANG_PENDING) ||
        m_pendingGangTile != tile || m_pendingGangSource != source || m_pendingGangMaker == chair)
        return 0;
    HuRecord record;
    ClearHuRecord(&record);
    return TestHu(chair, tile, &record, HU_MODE_OTHERS_TILE) ? 1 : 0;
}

// Any chair except the discarder may ask, in turn or not. Whether several winners are allowed is
// settled later, in ResolveHuOnDiscard.
int CMahjongTable::ValidateHuOnDiscard(int chair, int source, int tile) {
    if (!IsRequestOpen() || !(m_status & TABLE_STATUS_CLAIM_WINDOW) || !WallTileIs(tile, source, TILE_OUT_OF_PLAY) ||
        chair == source)
        return 0;
    HuRecord record;
    ClearHuRecord(&record);
    return TestHu(chair, tile, &record, HU_MODE_1) ? 1 : 0;
}

// Refused right after a chi or peng because the chair then holds a claimed tile and not a drawn
// one. The after-replacement bit is not in the mask, so a hu on a replacement tile is possible.
int CMahjongTable::ValidateSelfDrawnHu(int chair, int source, int tile) {
    if (!IsRequestOpen() || chair != m_currentChair || !(m_status & TABLE_STATUS_OWN_TURN) ||
        (m_status & (TABLE_STATUS_AFTER_CHI | TABLE_STATUS_AFTER_PENG)) || !WallTileIs(tile, source, TILE_IN_HAND) ||
        source != chair)
        return 0;
    HuRecord record;
    ClearHuRecord(&record);
    return TestHu(chair, tile, &record, HU_MODE_SELF_DRAWN) ? 1 : 0;
}

// ---------------------------------------------------------------- executions

namespace {
// Removes the first match only and leaves the list as it is when the tile is not there.
void TakeFromList(std::vector<int32_t>& list, int32_t tile) {
    const auto it = std::find(list.begin(), list.end(), tile);
    if (it != list.end()) list.erase(it);
}
}  // namespace

// Does not repeat the checks of ValidatePengRequest, so that has to pass first. The answer is 0 in
// every case and tells nothing about success.
int CMahjongTable::ExecutePeng(const int32_t* request, int words) {
    const Claim q = ReadClaim(request, words);
    if (!q.valid || !ValidMeldChair(q.chair) || !ValidMeldChair(q.source)) return 0;
    m_replacementChain = 0;
    ClearPendingGang();
    ClearClaimOptions();
    // Own and claimed tiles get different statuses so that ExecuteAddedGang can later carry the
    // difference over to the gang.
    SetTileStatus(q.own[0], TILE_PENG_OWN);
    SetTileStatus(q.own[1], TILE_PENG_OWN);
    SetTileStatus(q.tile, TILE_PENG_CLAIMED);
    TableMeld meld;
    // The claimed tile goes last, after the two from the hand.
    meld.tiles[0] = q.own[0], meld.tiles[1] = q.own[1], meld.tiles[2] = q.tile;
    meld.source = q.source;
    m_melds[q.chair][MELDS_PENG].push_back(meld);
    TakeFromList(m_discards[q.source], q.tile);
    // Only two tiles leave the hand counts. The claimed one was never in this hand and had left
    // the discarder's counts when it was discarded.
    RemoveFromHand(q.chair, q.own[0]);
    RemoveFromHand(q.chair, q.own[1]);
    EnterTurnAfterPeng(q.chair);
    GiveTurnAfterPeng(q.chair);
    // The first index is the chair that gave the tile, the second the chair that took it.
    ++m_pengCounts[q.source][q.chair];
    // Runs last so that the handler sees the meld, the hand and the turn already updated.
    OnPengDone(request, words);
    return 0;
}

// Takes the same steps as ExecutePeng, in the chi list and with the chi statuses.
int CMahjongTable::ExecuteChi(const int32_t* request, int words) {
    const Claim q = ReadClaim(request, words);
    if (!q.valid || !ValidMeldChair(q.chair) || !ValidMeldChair(q.source)) return 0;
    m_replacementChain = 0;
    ClearPendingGang();
    ClearClaimOptions();
    SetTileStatus(q.own[0], TILE_CHI_OWN);
    SetTileStatus(q.own[1], TILE_CHI_OWN);
    SetTileStatus(q.tile, TILE_CHI_CLAIMED);
    TableMeld meld;
    // The meld is kept in order of origin and not sorted: claiming a 4 with 5 and 6 stores 5, 6,
    // 4.
    meld.tiles[0] = q.own[0], meld.tiles[1] = q.own[1], meld.tiles[2] = q.tile;
    meld.source = q.source;
    m_melds[q.chair][MELDS_CHI].push_back(meld);
    TakeFromList(m_discards[q.source], q.tile);
    RemoveFromHand(q.chair, q.own[0]);
    RemoveFromHand(q.chair, q.own[1]);
    EnterTurnAfterChi(q.chair);
    GiveTurnAfterChi(q.chair);
    ++m_chiCounts[q.source][q.chair];
    OnChiDone(request, words);
    return 0;
}

int CMahjongTable::ExecuteExposedGang(const int32_t* request, int words) {
    const Claim q = ReadClaim(request, words);
    if (!q.valid || !ValidMeldChair(q.chair) || !ValidMeldChair(q.source)) return 0;
    // Raised where peng and chi reset it: two gangs without a discard between them bring the count
    // to 2.
    ++m_replacementChain;
    ClearPendingGang();
    ClearClaimOptions();
    for (int32_t tile : q.own) SetTileStatus(tile, TILE_GANG_OWN);
    SetTileStatus(q.tile, TILE_GANG_CLAIMED);
    TableMeld meld;
    std::copy(q.own, q.own + 3, meld.tiles);
    meld.tiles[3] = q.tile;
    meld.source = q.source;
    m_melds[q.chair][MELDS_EXPOSED_GANG].push_back(meld);
    TakeFromList(m_discards[q.source], q.tile);
    for (int32_t tile : q.own) RemoveFromHand(q.chair, tile);
    // A gang uses up four tiles for one meld, so the turn goes on in the replacement state and not
    // in the after-peng one.
    EnterTurnAfterReplacement(q.chair);
    GiveTurnAfterReplacement(q.chair);
    ++m_gangCounts[q.source][q.chair];
    OnExposedGangDone(request, words);
    return 0;
}

// The own tiles are those of the peng being extended. The source chair is only stored and never
// used as an index, so it is not checked here.
int CMahjongTable::ExecuteAddedGang(const int32_t* request, int words) {
    const Claim q = ReadClaim(request, words);
    if (!q.valid || !ValidMeldChair(q.chair)) return 0;
    ++m_replacementChain;
    ClearPendingGang();
    // Carries the origin of each tile over: the one claimed for the peng stays marked as claimed,
    // the other two as own. Any other status is left unchanged.
    for (int32_t tile : q.own) {
        const int status = GetTileStatus(tile);
        if (status == TILE_PENG_OWN)
            SetTileStatus(tile, TILE_GANG_OWN);
        else if (status == TILE_PENG_CLAIMED)
            SetTileStatus(tile, TILE_GANG_CLAIMED);
    }
    SetTileStatus(q.tile, TILE_GANG_OWN);
    TableMeld meld;
    std::copy(q.own, q.own + 3, meld.tiles);
    meld.tiles[3] = q.tile;
    meld.source = q.source;
    m_melds[q.chair][MELDS_ADDED_GANG].push_back(meld);  // the peng stays in the peng list
    // Just the fourth tile leaves the hand counts; the two own tiles of the peng already left them
    // in ExecutePeng.
    RemoveFromHand(q.chair, q.tile);
    EnterTurnAfterReplacement(q.chair);
    GiveTurnAfterReplacement(q.chair);
    OnAddedGangDone(request, words);
    return 0;
}

// ---------------------------------------------------------------- robbing a gang

int CMahjongTable::RecordPendingGang(const int32_t* request, int words) {
    // Keeps the announced gang so that others can rob it. It must run before the gang is executed,
    // since both execute methods clear the pending gang.
    const Claim q = ReadClaim(request, words);
    if (!q.valid) return 0;
    if (q.kind == 1) {
        AddStatus(TABLE_STATUS_EXPOSED_GANG_PENDING);
        m_pendingGangTile = q.tile, m_pendingGangSource = q.source, m_pendingGangMaker = q.chair;
    } else if (q.kind == 2) {
        AddStatus(TABLE_STATUS_ADDED_GANG_PENDING);
        // The tile of an added gang comes from the maker's own hand, so source and maker are the
        // same chair, whatever the source word says.
        m_pendingGangTile = q.tile, m_pendingGangSource = q.chair, m_pendingGangMaker = q.chair;
    }
    m_pendingGangTick = plat::TickCount();
    return 0;
}

// Counts the chairs that could win on the gang tile. With a large enough buffer it also writes
// four head words and then one result word per chair, at 4 + chair.
int CMahjongTable::FindRobbers(const int32_t* request, int words, int32_t* out, int outWords) {
    const Claim q = ReadClaim(request, words);
    if (!q.valid) return 0;
    // A null or short buffer is no error: the robbers are still counted, which is how the two
    // methods below use this.
    const bool writing = out && outWords >= 4 + MAHJONG_CHAIRS;
    if (writing) out[0] = q.chair, out[1] = q.source, out[2] = q.tile, out[3] = q.kind;
    int robbers = 0;
    for (int c = 0; c < std::min<int>(m_chairCount, MAHJONG_CHAIRS); ++c) {
        if (c == q.source || c == q.chair) continue;
        HuRecord record;
        ClearHuRecord(&record);
        const int r = TestHuForChair(c, q.tile, &record, HU_MODE_OTHERS_TILE);
        // Bit 8 is the hu result. The output word of a chair without it is not written, so the
        // caller must clear the buffer beforehand.
        if (!(r & 8)) continue;
        if (writing) out[4 + c] = r;
        ++robbers;
    }
    return robbers;
}

int CMahjongTable::CanBeRobbed(const int32_t* request, int words) {
    // Time runs from the last discard, with the same limit as the pending checks: 9000 ms for a
    // wait of 10 seconds.
    if (SinceAtLeast(m_lastDiscardTick, (int64_t(m_claimWaitSeconds) - 1) * 1000)) return 0;
    return FindRobbers(request, words, nullptr, 0) > 0;
}

int CMahjongTable::CanBeRobbedSinceGang(const int32_t* request, int words) {
    // Time runs from the moment RecordPendingGang stored the gang, so that must have been called
    // for this gang first.
    if (SinceAtLeast(m_pendingGangTick, (int64_t(m_claimWaitSeconds) - 1) * 1000)) return 0;
    return FindRobbers(request, words, nullptr, 0) > 0;
}

// ---------------------------------------------------------------- hu resolution

int CMahjongTable::ExecuteHu(const int32_t* request, int words) {
    if (!request || words < REQ_MIN_WORDS) return 0;
    // The resolvers skip the chair that gave the tile, and a value left there from an earlier hu
    // would be taken for a winner.
    std::fill(std::begin(m_huValues), std::end(m_huValues), 0);
    HuRecord saved[MAHJONG_CHAIRS];
    // The resolvers clear and refill the records as they go, so a copy is kept in case nobody
    // wins.
    std::copy(std::begin(m_huRecords), std::end(m_huRecords), saved);
    const int chair = request[REQ_CHAIR], source = request[REQ_SOURCE], tile = request[REQ_TILE];
    int winners = 0;
    switch (request[REQ_HU_KIND]) {
    case HU_MODE_OTHERS_TILE:
        if (request[REQ_ROBBED_KIND] == 1)
            winners = ResolveRobExposedGang(chair, source, tile);
        else if (request[REQ_ROBBED_KIND] == 2)
            winners = ResolveRobAddedGang(chair, source, tile);
        break;
    case HU_MODE_1:
        winners = ResolveHuOnDiscard(chair, source, tile);
        break;
    case HU_MODE_SELF_DRAWN:
        winners = ResolveSelfDrawnHu(chair, source, tile);
        break;
    default:
        break;
    }
    // A failed hu puts the records back and leaves the pending gang and the claim options
    // standing, so play can go on.
    if (winners < 1) {
        std::copy(saved, saved + MAHJONG_CHAIRS, m_huRecords);
    } else {
        // Must wait until the resolver is done, as robbing a gang reads m_pendingGangMaker.
        ClearPendingGang();
        ClearClaimOptions();
    }
    return winners;
}

namespace {
// The shared form of the hu resolution on another chair's tile.
struct OthersTile {
    // Chairs skipA and skipB are not evaluated, walkFrom is where the search for the nearest
    // winner starts, and loser is the chair recorded as having given the tile.
    int skipA, skipB, walkFrom, loser;
    uint32_t mode;
};
}  // namespace

// Evaluates every chair that is not skipped, and not just the one that asked, so a single request
// settles all winners on the tile.
static int ResolveOnOthersTile(CMahjongTable& t, int32_t* values, HuRecord* records, int chairs, int tile,
                               const OthersTile& o, uint32_t ruleFlags, int* loser, int* winnerCount, int* winningTile,
                               int* firstWinner) {
    int winners = 0;
    for (int c = 0; c < chairs; ++c) {
        if (c == o.skipA || c == o.skipB) continue;
        ClearHuRecord(&records[c]);
        values[c] = t.EvaluateBestHu(c, tile, &records[c], o.mode);
        winners += values[c] > 0;
    }
    // With one winner allowed, the first winning chair in turn order after walkFrom is kept. From
    // chair 1 of four, with wins at 0 and 3 and turns going upward, the walk visits 2 and then 3,
    // so chair 3 wins.
    if (winners > 1 && !(ruleFlags & RULE_FLAG_MULTIPLE_WINNERS)) {
        int c = t.GetNextChair(o.walkFrom);
        // The step limit and the test for a negative chair end the walk even if it never meets a
        // winner.
        for (int steps = 0; c >= 0 && steps < chairs && values[c] <= 0; ++steps) c = t.GetNextChair(c);
        // Taking the minimum with 0 cancels the other wins but keeps negative values. The records
        // of those chairs stay filled in.
        for (int k = 0; k < chairs; ++k)
            if (k != c) values[k] = std::min(values[k], 0);
        winners = c >= 0 && values[c] > 0 ? 1 : 0;
    }
    // The results are written only for a real win, so a failed request keeps the former loser,
    // count and tile.
    if (winners > 0) {
        *loser = o.loser;
        *winnerCount = winners;
        *winningTile = tile;
        // Takes the lowest chair number and not the nearest in turn: with winners 0 and 3 it is
        // always 0.
        for (int c = 0; c < chairs; ++c)
            if (values[c] > 0) {
                *firstWinner = c;
                break;
            }
    }
    return winners;
}

// The discarder fills all four roles: it cannot win, the walk starts from it and it is the loser.
// The requesting chair is not needed, because all chairs are evaluated.
int CMahjongTable::ResolveHuOnDiscard(int, int discarder, int tile) {
    const int chairs = std::min<int>(m_chairCount, MAHJONG_CHAIRS);
    return ResolveOnOthersTile(*this, m_huValues, m_huRecords, chairs, tile,
                               OthersTile{discarder, discarder, discarder, discarder, HU_MODE_1}, m_ruleFlags, &m_loser,
                               &m_winnerCount, &m_winningTile, &m_firstWinner);
}

// Two chairs are left out here, the discarder and the gang maker. The walk starts from the
// discarder, but the maker is recorded as the loser, since its gang was robbed.
int CMahjongTable::ResolveRobExposedGang(int, int source, int tile) {
    const int chairs = std::min<int>(m_chairCount, MAHJONG_CHAIRS);
    return ResolveOnOthersTile(*this, m_huValues, m_huRecords, chairs, tile,
                               OthersTile{source, m_pendingGangMaker, source, m_pendingGangMaker, HU_MODE_OTHERS_TILE},
                               m_ruleFlags, &m_loser, &m_winnerCount, &m_winningTile, &m_firstWinner);
}

// Can share the exposed form: for an added gang the source is the maker, so both skipped chairs,
// the start of the walk and the loser become the same chair.
int CMahjongTable::ResolveRobAddedGang(int chair, int source, int tile) {
    return ResolveRobExposedGang(chair, source, tile);
}

// Evaluates one chair only and writes no loser, since the tile is the winner's own. A value of 0
// or less means no hu, and ExecuteHu then restores the record.
int CMahjongTable::ResolveSelfDrawnHu(int chair, int, int tile) {
    if (!ValidMeldChair(chair)) return 0;
    ClearHuRecord(&m_huRecords[chair]);
    m_huValues[chair] = EvaluateBestHu(chair, tile, &m_huRecords[chair], HU_MODE_SELF_DRAWN);
    if (m_huValues[chair] <= 0) return 0;
    m_winnerCount = 1;
    m_firstWinner = chair;
    m_winningTile = tile;
    return 1;
}

// ---------------------------------------------------------------- bidding

int CMahjongTable::OnBid(const int32_t* request, int words, int* done) {
    if (done) *done = 0;
    if (!request || words <= REQ_BID_VALUE) return 0;
    const int chair = request[REQ_CHAIR];
    if (!ValidChair(chair)) return 0;
    // A bid beyond the last slot is not stored, but it is still counted and can still end the
    // bidding below.
    if (m_bidCount >= 0 && m_bidCount < BID_SLOTS) {
        BidEntry& entry = m_bids[m_bidCount];
        entry = BidEntry{};
        entry.chair = chair;
        entry.pass = request[REQ_BID_PASS];
        entry.value = request[REQ_BID_VALUE];
    }
    ++m_bidCount;
    // With this flag the order is turned round and the lowest bid wins; every comparison below has
    // both forms.
    const bool low = (m_ruleFlags & 0x200000) != 0;
    const bool byRound = (m_ruleFlags & 0x100000) != 0;
    bool finished = false;
    const int32_t value = request[REQ_BID_VALUE];
    // A bid that reaches the limit ends the bidding at once, without asking the remaining chairs.
    // With m_highBid at 3, a bid of 3 makes its chair the dealer.
    if (request[REQ_BID_PASS] == 0 && (low ? value <= m_lowBid : value >= m_highBid)) {
        m_winningBid = value;
        m_dealer = chair;
        finished = true;
    } else if (byRound && m_bidCount >= m_chairCount) {
        finished = true;
        bool anyBid = false;
        for (int k = 0; k < m_chairCount && k < BID_SLOTS; ++k) {
            const BidEntry& b = m_bids[k];
            if (b.pass != 0) continue;
            anyBid = true;
            // The equal sign lets a later bid beat an equal earlier one: bids of 1, 2, 2 from
            // chairs 0, 1, 2 make chair 2 the dealer. The comparison starts from the value already
            // in m_winningBid, so a weaker bid is passed over.
            if (low ? b.value <= m_winningBid : b.value >= m_winningBid) {
                m_winningBid = b.value;
                m_dealer = b.chair;
            }
        }
        // When everyone passes, the dealer stays as it was and the default bid applies.
        if (!anyBid) m_winningBid = m_defaultBid;
    }
    if (done) *done = finished ? 1 : 0;
    // The turn moves on only while bidding continues. After the last bid, EndBidding gives the
    // turn to the dealer.
    if (!finished) SetCurrentChair(GetNextChair(m_currentChair));
    return 1;
}
