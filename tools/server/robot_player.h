// KwzpRobotPlayer: a computer player of the local game server. It fills an empty chair and plays
// for a client that left mid-round. It plays by the table's waiting-tile scans: it always
// declares hu, keeps the discard whose remaining hand has the best wait score, and claims a peng
// or a gang only when the hand's wait score does not drop. While no discard leaves a waiting hand
// it plays towards two suits (this game's hu needs a missing suit) and lets the loosest tile go.
// One robot may serve every chair of every table of one thread (it keeps a scratch table for
// its scans and nothing of a round).
#pragma once
#include <cstdint>
#include <memory>

#include "rules/round/kwzp_round.h"

class KwzpRobotPlayer : public KwzpSeatPlayer {
public:
    TurnChoice OnOwnTurn(KwzpRoundDriver& round, int chair) override;
    ClaimAnswer OnClaim(KwzpRoundDriver& round, int chair, int options) override;

    // The discard the robot chooses from the chair's hand (its tile id), and the wait score the
    // hand keeps without it (0: no wait).
    int ChooseDiscard(CKwzpTable& table, int chair, int ganSeTable, int* score);
    // The best wait score of the chair's hand after one discard of its choice (0: none).
    int BestScoreAfterDiscard(CKwzpTable& table, int chair, const TileCounts& hand, int ganSeTable);

    // Whether a hand of 3n + 1 tiles can wait at all: with the jokers and the tile waited for as
    // wild tiles, its other tiles must fit into the n melds (runs of a suit, of three different
    // winds or of the dragons, triplets) and the pair, or, 13 tiles, into seven pairs. A hand that
    // cannot has no wait score, so it is not scanned.
    static bool MayWait(CKwzpTable& table, const TileCounts& hand);

    // Whether the discard of the robot's last turn choice leaves the chair's hand waiting, as
    // CanTingAfterDiscard answers it: 1 or 0 when that choice was this table's, chair's and tile's
    // with the hand and the one-suit flag unchanged since, else -1 (ask the table).
    int KnownDiscardWait(const CKwzpTable& table, int chair, int tile, const TileCounts& hand, int ganSeTable) const;

private:
    int Score(CKwzpTable& table, int chair, const TileCounts& hand, int ganSeTable);
    std::unique_ptr<CKwzpTable> m_scratch;
    // The scores worked out on m_scratch: a turn asks again for hands it asked for before.
    CKwzpTable::WaitScoreMemo m_scores;
    // The last discard chosen in OnOwnTurn and the wait score its hand keeps.
    struct LastDiscard {
        const CKwzpTable* table = nullptr;
        int chair = -1, tile = -1, ganSe = 0, score = 0;
        TileCounts hand{};
    } m_last;
};
