#include "tools/server/robot_player.h"

#include <algorithm>

namespace {

// Tiles of the chair's hand by kind: one id per index (the last one listed), -1 none.
void IdsByIndex(CKwzpTable& t, int chair, int32_t ids[TILE_COUNTS_SIZE]) {
    std::fill(ids, ids + TILE_COUNTS_SIZE, -1);
    int32_t hand[32];
    t.ListHandTiles(chair, hand, 32);
    for (int32_t tile : hand) {
        if (tile < 0) continue;
        const int index = t.TileToIndex(tile);
        if (index > 0 && index < TILE_COUNTS_SIZE) ids[index] = tile;
    }
}

bool IsJokerIndex(CKwzpTable& t, int index) {
    return (t.JokerTile1() >= 0 && t.TileToIndex(t.JokerTile1()) == index) ||
           (t.JokerTile2() >= 0 && t.TileToIndex(t.JokerTile2()) == index);
}

// While no discard leaves a waiting hand: give up the suit that has fewest tiles when the hand
// and melds still use three suits, else the loosest tile (fewest of its kind and neighbours).
int LoosestIndex(CKwzpTable& t, int chair, const TileCounts& hand) {
    int suitTiles[3] = {};
    for (int i = 1; i < 30; ++i)
        if (!IsJokerIndex(t, i)) suitTiles[i / 10] += hand[size_t(i)];
    int32_t meldShapes[SHAPE_COUNTERS] = {};
    t.CountSuitMeldShapes(chair, 0, meldShapes);
    int used = 0, dropped = -1;
    for (int s = 0; s < 3; ++s) {
        if (suitTiles[s] > 0 || meldShapes[s] > 0) ++used;
        if (suitTiles[s] > 0 && meldShapes[s] == 0 && (dropped < 0 || suitTiles[s] < suitTiles[dropped])) dropped = s;
    }
    int best = -1, bestWeight = 1 << 30;
    for (int i = 1; i < TILE_COUNTS_SIZE; ++i) {
        if (hand[size_t(i)] <= 0 || IsJokerIndex(t, i)) continue;
        const bool suit = i < 30;
        int weight = hand[size_t(i)] * 4;
        if (suit) {
            for (int d : {-2, -1, 1, 2}) {
                const int j = i + d;
                if (j / 10 == i / 10 && j % 10 >= 1 && j % 10 <= 9) weight += hand[size_t(j)] * (d == 1 || d == -1 ? 2 : 1);
            }
            if (used >= 3 && i / 10 == dropped) weight -= 100;  // the suit to give up goes first
        }
        if (weight < bestWeight) best = i, bestWeight = weight;
    }
    if (best < 0)  // only jokers left
        for (int i = 1; i < TILE_COUNTS_SIZE && best < 0; ++i)
            if (hand[size_t(i)] > 0) best = i;
    return best;
}

TileCounts HandOf(CKwzpTable& t, int chair) {
    const TileCounts* counts = t.HandCounts(chair);
    return counts ? *counts : TileCounts{};
}

}  // namespace

int KwzpRobotPlayer::Score(CKwzpTable& t, int chair, const TileCounts& hand, int ganSe) {
    if (!m_scratch) m_scratch = std::make_unique<CKwzpTable>();
    return t.WaitScoreOfHand(chair, hand, ganSe, *m_scratch);
}

int KwzpRobotPlayer::BestScoreAfterDiscard(CKwzpTable& t, int chair, const TileCounts& hand, int ganSe) {
    int best = 0;
    for (int i = 1; i < TILE_COUNTS_SIZE; ++i) {
        if (hand[size_t(i)] <= 0) continue;
        TileCounts rest = hand;
        --rest[size_t(i)];
        best = std::max(best, Score(t, chair, rest, ganSe));
    }
    return best;
}

int KwzpRobotPlayer::ChooseDiscard(CKwzpTable& t, int chair, int ganSe, int* score) {
    const TileCounts hand = HandOf(t, chair);
    int32_t ids[TILE_COUNTS_SIZE];
    IdsByIndex(t, chair, ids);
    int bestIndex = -1, bestScore = 0;
    for (int i = 1; i < TILE_COUNTS_SIZE; ++i) {
        if (hand[size_t(i)] <= 0 || ids[i] < 0) continue;
        TileCounts rest = hand;
        --rest[size_t(i)];
        const int s = Score(t, chair, rest, ganSe);
        // A joker is kept unless it alone leaves a better wait.
        if (s > bestScore || (s == bestScore && s > 0 && bestIndex >= 0 && IsJokerIndex(t, bestIndex)))
            bestIndex = i, bestScore = s;
    }
    if (bestScore == 0) bestIndex = LoosestIndex(t, chair, hand);
    if (score) *score = bestScore;
    return bestIndex > 0 && bestIndex < TILE_COUNTS_SIZE && ids[bestIndex] >= 0 ? ids[bestIndex]
                                                                                : t.GetFirstHandTile(chair);
}

TurnChoice KwzpRobotPlayer::OnOwnTurn(KwzpRoundDriver& round, int chair) {
    CKwzpTable& t = round.Table();
    if (round.CanDeclareSelfDrawnHu(chair)) return {TurnChoice::HU, -1};
    const int ganSe = t.IsGanSeTable();
    int score = 0;
    const int discard = ChooseDiscard(t, chair, ganSe, &score);
    // A gang that keeps the wait: a concealed one leaves the hand without the four, an added one
    // without the tile put on the peng.
    const TileCounts hand = HandOf(t, chair);
    for (int32_t tile : round.GangTiles(chair)) {
        const int index = t.TileToIndex(tile);
        TileCounts after = hand;
        after[size_t(index)] -= t.HasPengOfTile(chair, tile) ? 1 : 4;
        if (after[size_t(index)] < 0) continue;
        if (Score(t, chair, after, ganSe) >= score) return {TurnChoice::GANG, tile};
    }
    return {TurnChoice::DISCARD, discard};
}

ClaimAnswer KwzpRobotPlayer::OnClaim(KwzpRoundDriver& round, int chair, int options) {
    ClaimAnswer answer;
    if (options & CLAIM_HU) {
        answer.kind = CLAIM_HU;
        return answer;
    }
    CKwzpTable& t = round.Table();
    const int tile = round.WindowTile();
    const int index = t.TileToIndex(tile);
    if (index <= 0 || index >= TILE_COUNTS_SIZE) return answer;
    const int ganSe = t.IsGanSeTable();
    const TileCounts hand = HandOf(t, chair);
    const int before = Score(t, chair, hand, ganSe);
    for (int kind : {CLAIM_GANG, CLAIM_PENG}) {
        if (!(options & kind) || !round.FindClaimTiles(chair, kind, tile, answer.tiles)) continue;
        TileCounts after = hand;
        for (int k = 0; k < (kind == CLAIM_GANG ? 3 : 2); ++k) --after[size_t(t.TileToIndex(answer.tiles[k]))];
        // A gang leaves a hand that waits as it is; a peng one that discards first.
        const int kept = kind == CLAIM_GANG ? Score(t, chair, after, ganSe)
                                            : BestScoreAfterDiscard(t, chair, after, ganSe);
        if (kept >= before) {
            answer.kind = kind;
            return answer;
        }
    }
    answer = ClaimAnswer{};
    return answer;
}
