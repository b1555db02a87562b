// The score history a table keeps for the table record (210200): per chair the value of each of the
// last 30 rounds and the sum of all of them, indexed by the table's round counter, so that a client
// entering the table shows the rounds played before it came.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/server/server_records.h"

namespace srv {

constexpr int kHistoryRounds = 30;
constexpr int kHistoryChairs = 8;
// Byte offsets of the table record the client reads.
constexpr size_t kHistoryRingAt = 88;
constexpr size_t kHistoryTotalsAt = 1048;

struct ScoreHistory {
    int32_t ring[kHistoryChairs][kHistoryRounds] = {};
    int32_t totals[kHistoryChairs] = {};
};

// Keeps a finished round: round counter k (1 for the first round) goes to slot (k - 1) mod 30; the
// values are the chairs' silver changes in a silver room, else their score changes. Totals saturate.
void RecordRoundScores(ScoreHistory& history, int roundCounter, const std::vector<int32_t>& resultWords,
                       bool silverRoom);
// Writes the ring and the totals into a table record long enough to hold them.
void WriteScoreHistory(const ScoreHistory& history, Bytes& record);
// The same into a table snapshot (the reply and notification of one who enters mid-round).
void WriteSnapshotScoreHistory(const ScoreHistory& history, Bytes& snapshot);

}  // namespace srv
