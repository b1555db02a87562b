/*
 * Folds each finished round's values into a ring and running totals, and copies both into outgoing
 * records through one routine that differs only in its offsets.
 */
#include "tools/server/server_score_history.h"

#include <algorithm>

#include "rules/tables/game_table_records.h"

namespace srv {

using namespace table_record;

void RecordRoundScores(ScoreHistory& h, int roundCounter, const std::vector<int32_t>& words, bool silverRoom) {
    if (roundCounter < 1) return;
    const size_t first = size_t(silverRoom ? RESULT_SILVER_DELTA : RESULT_SCORE_DELTA);
    // Round 31 gives (31 - 1) % 30 = 0 and replaces round 1 in the ring, while the totals still
    // include it.
    const int slot = (roundCounter - 1) % kHistoryRounds;
    for (int c = 0; c < kHistoryChairs; ++c) {
        // A chair the result has no word for counts as 0, which also clears the slot's older
        // value.
        const int32_t value = words.size() > first + size_t(c) ? words[first + size_t(c)] : 0;
        h.ring[c][slot] = value;
        const int64_t sum = int64_t(h.totals[c]) + value;
        h.totals[c] = int32_t(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
    }
}

namespace {

void WriteAt(const ScoreHistory& h, Bytes& out, size_t ringAt, size_t totalsAt) {
    // A record too short for either block is left wholly untouched.
    if (out.size() < ringAt + 4 * kHistoryChairs * kHistoryRounds || out.size() < totalsAt + 4 * kHistoryChairs) return;
    for (int c = 0; c < kHistoryChairs; ++c) {
        for (int r = 0; r < kHistoryRounds; ++r)
            PutWord(out, ringAt + 4 * size_t(c * kHistoryRounds + r), uint32_t(h.ring[c][r]));
        PutWord(out, totalsAt + 4 * size_t(c), uint32_t(h.totals[c]));
    }
}

}  // namespace

void WriteScoreHistory(const ScoreHistory& h, Bytes& record) { WriteAt(h, record, kHistoryRingAt, kHistoryTotalsAt); }

void WriteSnapshotScoreHistory(const ScoreHistory& h, Bytes& snapshot) {
    WriteAt(h, snapshot, snapshot::SCORE_HISTORY, snapshot::SCORE_TOTALS);
}

}  // namespace srv
