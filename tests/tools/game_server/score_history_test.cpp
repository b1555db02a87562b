// The table's score history as the table record carries it to an entering client.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "rules/tables/game_table_records.h"
#include "server_fixture.h"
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

namespace gstest::fixture {
namespace {

constexpr uint32_t kNtfPlayerLeft = 211010;
constexpr uint32_t kRobotAtChair0 = 80000000;  // table 0's computer player of chair 0
// Where the client reads the round count, the ring (chair-major, 30 rounds) and the totals.
constexpr size_t kRecordRound = 52, kRecordRing = 88, kRecordTotals = 1048;
constexpr size_t kSnapshotRound = 32, kSnapshotRing = 5016, kSnapshotTotals = 5976;
constexpr size_t kResultRound = 12, kResultSilver = 4 * 48;

using Round = std::array<int32_t, 4>;

Round SilverOf(const Bytes& result) {
    Round r{};
    for (size_t c = 0; c < 4; ++c) r[c] = GetInt(result, kResultSilver + 4 * c);
    return r;
}

// The history holds the rounds given (the first in slot 0) and nothing else, under the table's
// round word.
void ExpectHistory(const Bytes& b, size_t roundAt, size_t ringAt, size_t totalsAt, int32_t round,
                   const std::vector<Round>& rounds) {
    ASSERT_GE(b.size(), totalsAt + 32);
    EXPECT_EQ(GetInt(b, roundAt), round);
    for (size_t c = 0; c < 4; ++c) {
        int32_t total = 0;
        for (size_t slot = 0; slot < 30; ++slot) {
            const int32_t want = slot < rounds.size() ? rounds[slot][c] : 0;
            total += want;
            EXPECT_EQ(GetInt(b, ringAt + 4 * (30 * c + slot)), want) << "chair " << c << " slot " << slot;
        }
        EXPECT_EQ(GetInt(b, totalsAt + 4 * c), total) << "chair " << c;
    }
}

// A plays a round with B, leaves, a computer player plays its chair for a round, and A takes the
// chair back. Each change of a chair's player starts the table's history and its round count
// over, as the clients at the table start their pages over when told a player left: A enters to
// an empty page, B is told the computer player left before A entered, and a snapshot after A's
// first round back holds that round alone, as round 1, under the round number the table plays.
TEST_F(GameServerTest, ATablesHistoryStartsOverWhenAChairsPlayerChanges) {
    srv::ServerOptions o = Options();
    o.turnMs = o.claimMs = o.tingMs = 60000;  // a round waits for its players: looked on while in play
    StartServer(o);
    constexpr uint32_t userA = 12301, userB = 12302;
    TestClient& a = NewClient();
    TestClient& b = NewClient();
    ASSERT_EQ(Enter(a, userA, 0, 0), kEnterRecord);
    ASSERT_EQ(Enter(b, userB, 0, 1), kEnterRecord);
    ASSERT_EQ(StartChecked(a), kSuccess);
    ASSERT_EQ(StartChecked(b), kSuccess);
    ASSERT_TRUE(PumpUntil([&] { return a.Count(kNtfResult) == 1 && b.Count(kNtfResult) == 1; }, 60000, {&a, &b}));

    CloseAndWait(a);
    ASSERT_TRUE(PumpUntil([&] { return b.Find(kNtfPlayerLeft) != nullptr; }, 5000));
    ASSERT_EQ(StartChecked(b), kSuccess);
    ASSERT_TRUE(PumpUntil([&] { return b.Count(kNtfResult) == 2; }, 60000, {&b}));

    const size_t seenByB = b.Inbox().size();  // (B's player reads the inbox on: it is kept)
    TestClient& back = NewClient();
    Bytes record;
    ASSERT_EQ(Enter(back, userA, 0, 0, false, &record), kEnterRecord);
    ExpectHistory(record, kRecordRound, kRecordRing, kRecordTotals, 0, {});
    size_t robotLeft = SIZE_MAX, entered = SIZE_MAX;
    auto read = [&] {
        for (size_t i = seenByB; i < b.Inbox().size(); ++i) {
            const Notification& n = b.Inbox()[i];
            if (n.id == kNtfPlayerLeft && Get(n.data, 0) == kRobotAtChair0 && Get(n.data, 4) == 0) robotLeft = i;
            if (n.id == kNtfEntered && Get(n.data, 0) == userA && entered == SIZE_MAX) entered = i;
        }
        return entered != SIZE_MAX;
    };
    ASSERT_TRUE(PumpUntil(read, 5000));
    EXPECT_LT(robotLeft, entered) << "B was not told the computer player gave the chair back";

    ASSERT_EQ(StartChecked(back), kSuccess);
    ASSERT_EQ(StartChecked(b), kSuccess);
    ASSERT_TRUE(PumpUntil([&] { return back.Count(kNtfResult) == 1; }, 60000, {&back, &b}));
    const Bytes& result = back.Find(kNtfResult)->data;
    EXPECT_EQ(GetInt(result, kResultRound), 1);
    const std::vector<Round> rounds{SilverOf(result)};

    ASSERT_TRUE(PumpUntil([&] { return b.Count(kNtfResult) == 3; }, 5000));
    ASSERT_EQ(StartChecked(back), kSuccess);
    ASSERT_EQ(StartChecked(b), kSuccess);
    ASSERT_TRUE(PumpUntil([&] { return back.Count(kNtfRoundInfo) == 2; }, 10000));
    TestClient& looker = NewClient();
    Bytes snapshot;
    ASSERT_EQ(Enter(looker, 12303, 0, 0, true, &snapshot), kEnterState);
    // The round in play is the second: the page counts the one before it.
    ExpectHistory(snapshot, kSnapshotRound, kSnapshotRing, kSnapshotTotals, 2, rounds);
}

}  // namespace
}  // namespace gstest::fixture
