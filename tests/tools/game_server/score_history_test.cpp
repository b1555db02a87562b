// The table's score history as the table record carries it to an entering client.
#include <gtest/gtest.h>

#include <vector>

#include "rules/tables/game_table_records.h"
#include "tools/server/server_score_history.h"

namespace {

using namespace srv;

std::vector<int32_t> Result(int32_t scoreBase, int32_t silverBase) {
    std::vector<int32_t> words(size_t(table_record::RESULT_SILVER_DELTA + 8), 0);
    for (int c = 0; c < 4; ++c) {
        words[size_t(table_record::RESULT_SCORE_DELTA + c)] = scoreBase + c;
        words[size_t(table_record::RESULT_SILVER_DELTA + c)] = silverBase + c;
    }
    return words;
}

int32_t WordAt(const Bytes& b, size_t at) {
    return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24);
}

TEST(ScoreHistory, RoundsGoToTheirSlotsAndTotalsCountEveryRound) {
    ScoreHistory h;
    for (int round = 1; round <= 35; ++round) RecordRoundScores(h, round, Result(round, 100 * round), false);
    // Round 35 in slot 4, round 6 in slot 5; rounds 1 to 5 were overwritten.
    EXPECT_EQ(h.ring[0][4], 35);
    EXPECT_EQ(h.ring[1][5], 7);
    EXPECT_EQ(h.ring[3][29], 33);
    EXPECT_EQ(h.totals[0], 35 * 36 / 2);
    EXPECT_EQ(h.totals[2], 35 * 36 / 2 + 2 * 35);
    EXPECT_EQ(h.totals[5], 0);

    ScoreHistory silver;
    RecordRoundScores(silver, 1, Result(1, -300), true);
    EXPECT_EQ(silver.ring[1][0], -299);
    // No round counted yet, a short result, totals at the word's edge.
    RecordRoundScores(silver, 0, Result(9, 9), true);
    EXPECT_EQ(silver.ring[0][29], 0);
    RecordRoundScores(silver, 2, std::vector<int32_t>(3, 7), true);
    EXPECT_EQ(silver.ring[0][1], 0);
    silver.totals[3] = INT32_MAX - 1;
    RecordRoundScores(silver, 3, Result(0, 1000), true);
    EXPECT_EQ(silver.totals[3], INT32_MAX);
}

TEST(ScoreHistory, WrittenAtTheRecordOffsetsTheClientReads) {
    ScoreHistory h;
    RecordRoundScores(h, 1, Result(5, 0), false);
    RecordRoundScores(h, 2, Result(-2, 0), false);
    Bytes record(1096, 0);
    WriteScoreHistory(h, record);
    EXPECT_EQ(WordAt(record, kHistoryRingAt + 4 * (1 * kHistoryRounds + 0)), 6);
    EXPECT_EQ(WordAt(record, kHistoryRingAt + 4 * (1 * kHistoryRounds + 1)), -1);
    EXPECT_EQ(WordAt(record, kHistoryTotalsAt + 4 * 1), 5);
    // A record too short for the history is left alone.
    Bytes shortRecord(200, 0xAB);
    WriteScoreHistory(h, shortRecord);
    EXPECT_EQ(shortRecord, Bytes(200, 0xAB));
}

}  // namespace
