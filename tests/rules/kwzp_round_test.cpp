// Whole rounds at this game's table: scripted players play seeded rounds to their end, with
// every tile in one place at every step, a zero-sum settlement and records that decode back.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "round_test_support.h"

namespace {

using namespace round_test;

class KwzpRoundTest : public ::testing::Test {
protected:
    void SetUp() override { plat::SetClock(&m_clock); }
    void TearDown() override { plat::SetClock(nullptr); }
    plat::ManualClock m_clock{50000};
    ProgramFolder m_folder{::testing::UnitTest::GetInstance()->current_test_info()->name()};
};

TEST_F(KwzpRoundTest, ScriptedPlayersPlaySeededRoundsToTheEnd) {
    ScriptedPlayer scripted;
    KwzpSeatPlayer* const players[4] = {&scripted, &scripted, &scripted, &scripted};
    constexpr int kTables = 5, kRoundsPerTable = 200;
    int won = 0, drawn = 0, gangs = 0, pengs = 0;
    for (int table = 0; table < kTables; ++table) {
        const uint64_t seed = 1000 + uint64_t(table);
        plat::SeedRandom(seed);
        CKwzpTable t;
        SeatFour(t);
        KwzpRoundDriver round(t);
        for (int r = 0; r < kRoundsPerTable; ++r) {
            const int nextDealer = r > 0 ? round.Result()[size_t(mahjong_record::RESULT_NEXT_DEALER)] : -1;
            ASSERT_EQ(round.Start(PlainRoom()), ROUND_STARTED) << "seed " << seed << " round " << r;
            // The last result's next dealer deals.
            if (r > 0) {
                ASSERT_EQ(t.GetDealer(), nextDealer) << "seed " << seed << " round " << r;
            }
            // Every step of the first rounds of each table, then the round ends.
            const bool everyStep = r < 3;
            int steps = 0;
            while (round.Phase() != RoundPhase::ENDED) {
                ASSERT_LT(++steps, 2000) << "seed " << seed << " round " << r;
                round.Play(players, 1);
                if (everyStep || steps % 8 == 0) {
                    const std::string places = CheckTilePlaces(t);
                    ASSERT_EQ(places, "") << "seed " << seed << " round " << r << " step " << steps;
                }
                if (everyStep) {
                    ASSERT_EQ(CheckRecordsDecode(t), "") << "seed " << seed << " round " << r << " step " << steps;
                }
            }
            ASSERT_EQ(round.RefusedRequests(), 0) << "seed " << seed << " round " << r;
            ASSERT_EQ(CheckTilePlaces(t), "") << "seed " << seed << " round " << r;
            ASSERT_EQ(CheckRoundEnd(round), "") << "seed " << seed << " round " << r;
            (t.WinnerCount() > 0 ? won : drawn) += 1;
            for (int c = 0; c < 4; ++c) {
                gangs += t.GetMeldCount(c);
                pengs += int(t.Melds(c, MELDS_PENG).size());
            }
        }
    }
    // The rounds reached both ends and the claims were made.
    EXPECT_GT(won, 0);
    EXPECT_GT(drawn, 0);
    EXPECT_GT(gangs, 0);
    EXPECT_GT(pengs, 0);
    RecordProperty("won", won);
    RecordProperty("drawn", drawn);
}

}  // namespace
