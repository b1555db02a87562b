// Computer players: four robots play seeded rounds to their end at one table.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "rules/round_test_support.h"
#include "tools/server/robot_player.h"

namespace {

using namespace round_test;

class RobotPlayerTest : public ::testing::Test {
protected:
    void SetUp() override { plat::SetClock(&m_clock); }
    void TearDown() override { plat::SetClock(nullptr); }
    plat::ManualClock m_clock{50000};
    ProgramFolder m_folder{::testing::UnitTest::GetInstance()->current_test_info()->name()};
};

TEST_F(RobotPlayerTest, FourRobotsPlaySeededRoundsToTheEnd) {
    KwzpRobotPlayer robot;
    KwzpSeatPlayer* const players[4] = {&robot, &robot, &robot, &robot};
    int won = 0, drawn = 0, hus = 0, gangs = 0;
    for (int table = 0; table < 4; ++table) {
        const uint64_t seed = 7000 + uint64_t(table);
        plat::SeedRandom(seed);
        CKwzpTable t;
        SeatFour(t);
        KwzpRoundDriver round(t);
        for (int r = 0; r < 15; ++r) {
            ASSERT_EQ(round.Start(PlainRoom()), ROUND_STARTED);
            int steps = 0;
            while (round.Phase() != RoundPhase::ENDED) {
                ASSERT_LT(++steps, 2000) << "seed " << seed << " round " << r;
                round.Play(players, 1);
                ASSERT_EQ(CheckTilePlaces(t), "") << "seed " << seed << " round " << r << " step " << steps;
            }
            EXPECT_EQ(round.RefusedRequests(), 0) << "seed " << seed << " round " << r;
            ASSERT_EQ(CheckRoundEnd(round), "") << "seed " << seed << " round " << r;
            (t.WinnerCount() > 0 ? won : drawn) += 1;
            hus += t.WinnerCount();
            for (int c = 0; c < 4; ++c) gangs += t.GetMeldCount(c);
        }
    }
    RecordProperty("won", won);
    RecordProperty("drawn", drawn);
    RecordProperty("hus", hus);
    RecordProperty("gangs", gangs);
    // Robots that play for the wait win far more rounds than the scripted players.
    EXPECT_GT(won, 20);
}

}  // namespace
