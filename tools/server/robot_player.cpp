#include "tools/server/robot_player.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "rules/tiles/count_summary.h"
#include "rules/tiles/meld_tables.h"

namespace {

constexpr size_t kMemoTables = 512;

// Tiles of the chair's hand by kind: one id per index (the last one listed), -1 none; `hand`
// gets the list.
void IdsByIndex(CKwzpTable& t, int chair, int32_t ids[TILE_COUNTS_SIZE], int32_t hand[32]) {
    std::fill(ids, ids + TILE_COUNTS_SIZE, -1);
    t.ListHandTiles(chair, hand, 32);
    for (int i = 0; i < 32; ++i) {
        const int32_t tile = hand[i];
        if (tile < 0) continue;
        const int index = t.TileToIndex(tile);
        if (index > 0 && index < TILE_COUNTS_SIZE) ids[index] = tile;
    }
}

TileCounts HandOf(CKwzpTable& t, int chair) {
    const TileCounts* counts = t.HandCounts(chair);
    return counts ? *counts : TileCounts{};
}

// The kinds of the table's joker tiles as bits of the count slots.
uint64_t JokerBits(CKwzpTable& t) {
    uint64_t bits = 0;
    for (int32_t joker : {t.JokerTile1(), t.JokerTile2()}) {
        const int index = joker >= 0 ? t.TileToIndex(joker) : -1;
        if (index >= 0 && index < TILE_COUNTS_SIZE) bits |= uint64_t(1) << index;
    }
    return bits;
}

// Whether KwzpRoundDriver::GangTiles may list a tile: the hand holds four of a kind, or a tile
// of a peng's kind as that compares them (its walk of the wall is then left out).
bool MayGang(CKwzpTable& t, int chair, const TileCounts& hand, const int32_t tiles[32]) {
    if (std::find(hand.begin(), hand.end(), 4) != hand.end()) return true;
    const std::vector<TableMeld>& pengs = t.Melds(chair, MELDS_PENG);
    if (pengs.empty()) return false;
    if (pengs.size() > 32) return true;
    const uint32_t flags = t.GetRuleFlags();
    int32_t pengKinds[32];
    int n = 0;
    for (const TableMeld& m : pengs) pengKinds[n++] = ::TileToIndex(m.tiles[0], flags);
    for (int i = 0; i < 32; ++i)
        if (tiles[i] >= 0 && std::find(pengKinds, pengKinds + n, ::TileToIndex(tiles[i], flags)) != pengKinds + n)
            return true;
    return false;
}

// While no discard leaves a waiting hand: give up the suit that has fewest tiles when the hand
// and melds still use three suits, else the loosest tile (fewest of its kind and neighbours).
int LoosestIndex(CKwzpTable& t, int chair, const TileCounts& hand) {
    // The kinds held beside slot 0 and the jokers, walked by their bits from the lowest.
    const uint64_t held = SummariseCounts(hand).held & ~uint64_t(1), kinds = held & ~JokerBits(t);
    int suitTiles[3] = {};
    for (uint64_t bits = kinds & ((uint64_t(1) << 30) - 1); bits; bits &= bits - 1) {
        const int i = __builtin_ctzll(bits);
        suitTiles[i / 10] += hand[size_t(i)];
    }
    int32_t meldShapes[SHAPE_COUNTERS] = {};
    t.CountSuitMeldShapes(chair, 0, meldShapes);
    int used = 0, dropped = -1;
    for (int s = 0; s < 3; ++s) {
        if (suitTiles[s] > 0 || meldShapes[s] > 0) ++used;
        const bool fewer = dropped < 0 || suitTiles[s] < suitTiles[dropped];
        if (suitTiles[s] > 0 && meldShapes[s] == 0 && fewer) dropped = s;
    }
    int best = -1, bestWeight = 1 << 30;
    for (uint64_t bits = kinds; bits; bits &= bits - 1) {
        const int i = __builtin_ctzll(bits);
        if (hand[size_t(i)] <= 0) continue;
        const bool suit = i < 30;
        int weight = hand[size_t(i)] * 4;
        if (suit) {
            for (int d : {-2, -1, 1, 2}) {
                const int j = i + d;
                if (j / 10 == i / 10 && j % 10 >= 1 && j % 10 <= 9)
                    weight += hand[size_t(j)] * (d == 1 || d == -1 ? 2 : 1);
            }
            if (used >= 3 && i / 10 == dropped) weight -= 100;  // the suit to give up goes first
        }
        if (weight < bestWeight) best = i, bestWeight = weight;
    }
    for (uint64_t bits = held; bits && best < 0; bits &= bits - 1)  // only jokers left
        if (hand[size_t(__builtin_ctzll(bits))] > 0) best = __builtin_ctzll(bits);
    return best;
}

// Whether the tiles split into at most `melds` parts of melds (one to three tiles of a meld) and
// at most one part of the pair, every tile used; the smallest remaining kind is placed first.
bool SplitIntoParts(TileCounts& c, int from, int melds, int pair) {
    int i = from;
    while (i < TILE_COUNTS_SIZE && c[size_t(i)] == 0) ++i;
    if (i >= TILE_COUNTS_SIZE) return true;
    auto attempt = [&](std::initializer_list<int> kinds, int meldsLeft, int pairLeft) {
        for (int k : kinds)
            if (k >= TILE_COUNTS_SIZE || c[size_t(k)] <= 0) return false;
        for (int k : kinds) --c[size_t(k)];
        const bool ok = SplitIntoParts(c, i, meldsLeft, pairLeft);
        for (int k : kinds) ++c[size_t(k)];
        return ok;
    };
    if (pair && (attempt({i, i}, melds, 0) || attempt({i}, melds, 0))) return true;
    if (melds == 0) return false;
    if (attempt({i, i, i}, melds - 1, pair) || attempt({i, i}, melds - 1, pair) || attempt({i}, melds - 1, pair))
        return true;
    if (i < 30 && i % 10 >= 1) {
        const int v = i % 10;
        if (v <= 7 && attempt({i, i + 1, i + 2}, melds - 1, pair)) return true;
        if (v <= 8 && attempt({i, i + 1}, melds - 1, pair)) return true;
        if (v <= 7 && attempt({i, i + 2}, melds - 1, pair)) return true;
    }
    // This game also counts three different winds, or the three dragons, as a run.
    if (i >= 31 && i <= 37) {
        const int last = i <= 34 ? 34 : 37;
        for (int j = i + 1; j <= last; ++j) {
            if (attempt({i, j}, melds - 1, pair)) return true;
            for (int k = j + 1; k <= last; ++k)
                if (attempt({i, j, k}, melds - 1, pair)) return true;
        }
    }
    return false;
}

}  // namespace

// KwzpRobotPlayer::MayWait for each hand that is one hand less one tile (the candidates of a
// discard), from one pass over that hand instead of one pass and two copies a candidate.
class OneLessWaitCheck {
public:
    OneLessWaitCheck(CKwzpTable& t, const TileCounts& hand) : m_table(t), m_hand(hand) {
        const CountsSummary all = SummariseCounts(hand);
        m_tiles = all.sum - 1;
        m_rest = hand;
        m_restHeld = all.held;
        for (int32_t joker : {t.JokerTile1(), t.JokerTile2()}) {
            const int index = joker >= 0 ? t.TileToIndex(joker) : -1;
            if (index > 0 && index < TILE_COUNTS_SIZE) {
                m_rest[size_t(index)] = 0;
                m_restHeld &= ~(uint64_t(1) << index);
            }
        }
        for (uint64_t bits = m_restHeld; bits; bits &= bits - 1) {
            const int i = __builtin_ctzll(bits), n = m_rest[size_t(i)];
            m_pairs += (n + 1) / 2;
            if (i != 0) m_held += n;
        }
        m_tables = MeldTablesEnabled();
        m_parts.honourRuns = true;
        m_parts.honourRunJokers = true;
        m_parts.pairRequired = true;
    }

    // Whether the hand less one tile of kind index (held, 1 .. TILE_COUNTS_SIZE - 1) may wait.
    bool MayWait(int index) {
        if (m_tiles < 1 || (m_tiles - 1) % 3 != 0) return true;
        if (!m_tables) {
            TileCounts less = m_hand;
            --less[size_t(index)];
            return KwzpRobotPlayer::MayWait(m_table, less);
        }
        // A joker kind is left out of the rest whole; any other kind gives up one tile.
        const int n = m_rest[size_t(index)];
        const bool joker = n == 0;
        if (m_tiles == 13 && m_pairs - (joker ? 0 : (n + 1) / 2 - n / 2) <= 7) return true;
        if (joker) return Lays(m_restHeld, m_held);
        m_rest[size_t(index)] = n - 1;
        const bool lays = Lays(n == 1 ? m_restHeld & ~(uint64_t(1) << index) : m_restHeld, m_held - 1);
        m_rest[size_t(index)] = n;
        return lays;
    }

private:
    bool Lays(uint64_t held, int heldTiles) const {
        return KnownLayOut(m_rest, (m_tiles - 1) / 3 * 3 + 2 - heldTiles, false, m_parts, 0, 0, held) != 0;
    }
    CKwzpTable& m_table;
    const TileCounts& m_hand;
    TileCounts m_rest;  // the hand without its jokers
    uint64_t m_restHeld = 0;
    int m_tiles = 0;  // of a candidate
    int m_pairs = 0;  // the rest's kinds, each rounded up to pairs
    int m_held = 0;   // the rest's tiles beside slot 0
    bool m_tables = true;
    MeldLayout m_parts;
};

// The scans answer 0 for any hand that cannot wait; other hand sizes are left to them.

bool KwzpRobotPlayer::MayWait(CKwzpTable& t, const TileCounts& hand) {
    // One pass over the counts; the kinds held are then walked by their bits.
    const CountsSummary all = SummariseCounts(hand);
    const int tiles = all.sum;
    if (tiles < 1 || (tiles - 1) % 3 != 0) return true;
    TileCounts rest = hand;
    uint64_t restHeld = all.held;
    for (int32_t joker : {t.JokerTile1(), t.JokerTile2()}) {
        const int index = joker >= 0 ? t.TileToIndex(joker) : -1;
        if (index > 0 && index < TILE_COUNTS_SIZE) {
            rest[size_t(index)] = 0;
            restHeld &= ~(uint64_t(1) << index);
        }
    }
    if (tiles == 13) {
        int pairs = 0;
        for (uint64_t bits = restHeld; bits; bits &= bits - 1) pairs += (rest[size_t(__builtin_ctzll(bits))] + 1) / 2;
        if (pairs <= 7) return true;
    }
    if (!MeldTablesEnabled()) return SplitIntoParts(rest, 1, (tiles - 1) / 3, 1);
    // The same question from the meld tables: the parts are whole melds and the one pair once
    // the missing tiles are added as wild tiles.
    MeldLayout parts;
    parts.honourRuns = true;
    parts.honourRunJokers = true;
    parts.pairRequired = true;
    int held = 0;
    for (uint64_t bits = restHeld & ~uint64_t(1); bits; bits &= bits - 1) held += rest[size_t(__builtin_ctzll(bits))];
    return KnownLayOut(rest, (tiles - 1) / 3 * 3 + 2 - held, false, parts, 0, 0, restHeld) != 0;
}

int KwzpRobotPlayer::Score(CKwzpTable& t, int chair, const TileCounts& hand, int ganSe, int above) {
    return MayWait(t, hand) ? Scan(t, chair, hand, ganSe, above) : 0;
}

CKwzpTable::WaitScoreMemo& KwzpRobotPlayer::MemoOf(const CKwzpTable& t, int chair) {
    if (chair < 0 || chair >= 4) return m_otherScores;
    if (m_bound) return m_bound->scores[size_t(chair)];
    std::unique_ptr<TableMemory>& memos = m_scores[&t];
    if (!memos) {
        // Tables come and go (a match's); a robot that has seen very many starts again.
        if (m_scores.size() > kMemoTables) {
            m_scores.clear();
            return MemoOf(t, chair);
        }
        memos = std::make_unique<TableMemory>();
    }
    return memos->scores[size_t(chair)];
}

void KwzpRobotPlayer::MakeScratch() {
    if (!m_scratch) m_scratch = std::make_unique<CKwzpTable>();
}

int KwzpRobotPlayer::Scan(CKwzpTable& t, int chair, const TileCounts& hand, int ganSe, int above) {
    MakeScratch();
    return t.WaitScoreOfHand(chair, hand, ganSe, *m_scratch, &MemoOf(t, chair), above);
}

int KwzpRobotPlayer::ScoreLess(CKwzpTable& t, int chair, const TileCounts& hand, int index, int ganSe,
                               OneLessWaitCheck& check, int above) {
    if (!check.MayWait(index)) return 0;
    TileCounts rest = hand;
    --rest[size_t(index)];
    return Scan(t, chair, rest, ganSe, above);
}

int KwzpRobotPlayer::BestScoreAfterDiscard(CKwzpTable& t, int chair, const TileCounts& hand, int ganSe, int enough) {
    OneLessWaitCheck check(t, hand);
    int best = 0;
    // Only a score above the best so far counts, or, with enough given, whether one reaches it.
    const int least = enough == INT32_MAX ? 0 : enough - 1;
    for (int i = 1; i < TILE_COUNTS_SIZE && best < enough; ++i)
        if (hand[size_t(i)] > 0)
            best = std::max(best, ScoreLess(t, chair, hand, i, ganSe, check, std::max(best, least)));
    return best;
}

int KwzpRobotPlayer::ChooseDiscard(CKwzpTable& t, int chair, int ganSe, int* score) {
    const TileCounts hand = HandOf(t, chair);
    OneLessWaitCheck check(t, hand);
    int32_t ids[TILE_COUNTS_SIZE], tiles[32];
    IdsByIndex(t, chair, ids, tiles);
    return ChooseDiscard(t, chair, ganSe, score, hand, ids, MayWaitKinds(hand, check), -1);
}

uint64_t KwzpRobotPlayer::MayWaitKinds(const TileCounts& hand, OneLessWaitCheck& check) {
    uint64_t kinds = 0;
    for (uint64_t bits = SummariseCounts(hand).held & ~uint64_t(1); bits; bits &= bits - 1) {
        const int i = __builtin_ctzll(bits);
        if (hand[size_t(i)] > 0 && check.MayWait(i)) kinds |= uint64_t(1) << i;
    }
    return kinds;
}

int KwzpRobotPlayer::ChooseDiscard(CKwzpTable& t, int chair, int ganSe, int* score, const TileCounts& hand,
                                   const int32_t* ids, uint64_t mayWait, int first) {
    // The choice: the best score's first kind that is no joker (a joker is kept unless it alone
    // leaves a better wait), else its last joker kind. Only a score that would replace the choice
    // so far needs to be known, so each scan is told to find nothing below it. The kind `first`
    // is scanned first: the drawn tile's discard leaves the last turn's hand, whose score is
    // usually remembered, and the other scans start from it.
    const uint64_t jokers = JokerBits(t);
    const auto preferred = [&](int i, int over) {  // among kinds of the same score
        const bool a = jokers >> i & 1, b = jokers >> over & 1;
        return a != b ? b : a ? i > over : i < over;
    };
    int bestIndex = -1, bestScore = 0;
    auto scan = [&](int i) {
        if (!(mayWait >> i & 1) || ids[i] < 0) return;
        TileCounts rest = hand;
        --rest[size_t(i)];
        const bool tieCounts = bestScore > 0 && preferred(i, bestIndex);
        const int s = Scan(t, chair, rest, ganSe, tieCounts ? bestScore - 1 : bestScore);
        if (s > bestScore || (s == bestScore && tieCounts)) bestIndex = i, bestScore = s;
    };
    if (first > 0 && first < TILE_COUNTS_SIZE) scan(first);
    for (int i = 1; i < TILE_COUNTS_SIZE; ++i)
        if (i != first) scan(i);
    if (bestScore == 0) bestIndex = LoosestIndex(t, chair, hand);
    if (score) *score = bestScore;
    return bestIndex > 0 && bestIndex < TILE_COUNTS_SIZE && ids[bestIndex] >= 0 ? ids[bestIndex]
                                                                                : t.GetFirstHandTile(chair);
}

TurnChoice KwzpRobotPlayer::OnOwnTurn(KwzpRoundDriver& round, int chair) {
    CKwzpTable& t = round.Table();
    const TileCounts hand = HandOf(t, chair);
    OneLessWaitCheck check(t, hand);
    const uint64_t mayWait = MayWaitKinds(hand, check);
    // A hu hand less any one of its tiles may still wait: when one cannot, the table's hu test
    // is not asked.
    const uint64_t held = SummariseCounts(hand).held & ~uint64_t(1);
    if (mayWait == held && round.CanDeclareSelfDrawnHu(chair)) return {TurnChoice::HU, -1};
    const int ganSe = t.m_ganSeActive;
    int score = 0;
    const int drawn = round.DrawnTile();
    int32_t ids[TILE_COUNTS_SIZE], tiles[32];
    IdsByIndex(t, chair, ids, tiles);
    const int discard =
        ChooseDiscard(t, chair, ganSe, &score, hand, ids, mayWait, drawn >= 0 ? t.TileToIndex(drawn) : -1);
    Last() = LastDiscard{&t, chair, discard, ganSe, score, hand};
    if (!MayGang(t, chair, hand, tiles)) return {TurnChoice::DISCARD, discard};
    // A gang that keeps the wait: a concealed one leaves the hand without the four, an added one
    // without the tile put on the peng.
    for (int32_t tile : round.GangTiles(chair)) {
        const int index = t.TileToIndex(tile);
        TileCounts after = hand;
        after[size_t(index)] -= t.HasPengOfTile(chair, tile) ? 1 : 4;
        if (after[size_t(index)] < 0) continue;
        // Scores are never below 0: a hand that does not wait loses nothing by a gang.
        if (score == 0 || Score(t, chair, after, ganSe, score - 1) >= score) return {TurnChoice::GANG, tile};
    }
    return {TurnChoice::DISCARD, discard};
}

int KwzpRobotPlayer::KnownDiscardWait(const CKwzpTable& table, int chair, int tile, const TileCounts& hand,
                                      int ganSeTable) const {
    const LastDiscard& last = Last();
    if (last.table != &table || last.chair != chair || last.tile != tile || last.ganSe != ganSeTable ||
        last.hand != hand)
        return -1;
    return last.score > 0 ? 1 : 0;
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
    const int ganSe = t.m_ganSeActive;
    const TileCounts hand = HandOf(t, chair);
    const int before = Score(t, chair, hand, ganSe);
    for (int kind : {CLAIM_GANG, CLAIM_PENG}) {
        if (!(options & kind) || !round.FindClaimTiles(chair, kind, tile, answer.tiles)) continue;
        TileCounts after = hand;
        for (int k = 0; k < (kind == CLAIM_GANG ? 3 : 2); ++k) --after[size_t(t.TileToIndex(answer.tiles[k]))];
        // A gang leaves a hand that waits as it is; a peng one that discards first. Scores are
        // never below 0, and only whether the claim keeps the score counts.
        const int kept = before == 0          ? 0
                         : kind == CLAIM_GANG ? Score(t, chair, after, ganSe, before - 1)
                                              : BestScoreAfterDiscard(t, chair, after, ganSe, before);
        if (kept >= before) {
            answer.kind = kind;
            return answer;
        }
    }
    answer = ClaimAnswer{};
    return answer;
}
