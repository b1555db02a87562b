// KwzpRobotPlayer: a computer player of the local game server. It fills an empty chair and plays
// for a client that left mid-round. It plays by the table's waiting-tile scans: it always
// declares hu, keeps the discard whose remaining hand has the best wait score, and claims a peng
// or a gang only when the hand's wait score does not drop. While no discard leaves a waiting hand
// it plays towards two suits (this game's hu needs a missing suit) and lets the loosest tile go.
// One robot may serve every chair of every table of one thread (it keeps a scratch table for
// its scans and the scores they found, and nothing else of a round). What it keeps of a table
// may live with the table instead (Bind), so that robots of several threads can take turns at it.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "rules/round/kwzp_round.h"

class OneLessWaitCheck;

class KwzpRobotPlayer : public KwzpSeatPlayer {
public:
    // The scores found at one table, by chair (an entry holds everything its score was worked out
    // from, so any memo may answer for any table), and the last discard chosen there.
    struct LastDiscard {
        const CKwzpTable* table = nullptr;
        int chair = -1, tile = -1, ganSe = 0, score = 0;
        TileCounts hand{};
    };
    struct TableMemory {
        std::array<CKwzpTable::WaitScoreMemo, 4> scores;
        LastDiscard last;
    };
    // Plays with `memory` as what it keeps of every table until bound to another (nullptr: its
    // own, by table). One memory is used by one robot at a time.
    void Bind(TableMemory* memory) { m_bound = memory; }
    // Makes the scratch table of its scans now, not at its first scan: making a table draws from
    // the process's random source, whose draws a seeded run keeps in order.
    void MakeScratch();

    TurnChoice OnOwnTurn(KwzpRoundDriver& round, int chair) override;
    ClaimAnswer OnClaim(KwzpRoundDriver& round, int chair, int options) override;

    // The discard the robot chooses from the chair's hand (its tile id), and the wait score the
    // hand keeps without it (0: no wait).
    int ChooseDiscard(CKwzpTable& table, int chair, int ganSeTable, int* score);
    // The best wait score of the chair's hand after one discard of its choice (0: none); the
    // first score that reaches enough ends the search (then a score >= enough, not the best),
    // and a score below enough tells only that none reaches it.
    int BestScoreAfterDiscard(CKwzpTable& table, int chair, const TileCounts& hand, int ganSeTable,
                              int enough = INT32_MAX);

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
    // above: a score not above it may stand for any score not above it (the scan need not find
    // what cannot beat it, see CKwzpTable::BestWaitValue); a score above it is the best.
    int Score(CKwzpTable& table, int chair, const TileCounts& hand, int ganSeTable, int above = 0);
    // The wait score of a hand that may wait (MayWait), and of the hand less one tile of index.
    int Scan(CKwzpTable& table, int chair, const TileCounts& hand, int ganSeTable, int above);
    int ScoreLess(CKwzpTable& table, int chair, const TileCounts& hand, int index, int ganSeTable,
                  OneLessWaitCheck& check, int above);
    // The held kinds whose discard leaves a hand that may wait (MayWait), as bits.
    static uint64_t MayWaitKinds(const TileCounts& hand, OneLessWaitCheck& check);
    // ChooseDiscard of the chair's hand with its MayWaitKinds; the kind `first` is scanned first;
    // ids: a tile id of each held kind (-1 none).
    int ChooseDiscard(CKwzpTable& table, int chair, int ganSeTable, int* score, const TileCounts& hand,
                      const int32_t* ids, uint64_t mayWait, int first);
    CKwzpTable::WaitScoreMemo& MemoOf(const CKwzpTable& table, int chair);
    LastDiscard& Last() { return m_bound ? m_bound->last : m_last; }
    const LastDiscard& Last() const { return m_bound ? m_bound->last : m_last; }
    std::unique_ptr<CKwzpTable> m_scratch;
    // The scores worked out on m_scratch, kept for each table and chair while unbound: a turn
    // asks again for hands its chair asked for before, and one robot plays at many tables in turn.
    std::unordered_map<const CKwzpTable*, std::unique_ptr<TableMemory>> m_scores;
    CKwzpTable::WaitScoreMemo m_otherScores;  // a chair outside 0..3
    // The last discard chosen in OnOwnTurn and the wait score its hand keeps (while unbound).
    LastDiscard m_last;
    TableMemory* m_bound = nullptr;
};
