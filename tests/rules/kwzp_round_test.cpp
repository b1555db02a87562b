// Whole rounds at this game's table: scripted players play seeded rounds to their end, with
// every tile in one place at every step, a zero-sum settlement and records that decode back.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "support/round_test_support.h"

namespace {

using namespace round_test;

using KwzpRoundTest = RoundFixture;

TEST_F(KwzpRoundTest, ScriptedPlayersPlaySeededRoundsToTheEnd) {
    ScriptedPlayer scripted;
    KwzpSeatPlayer* const players[4] = {&scripted, &scripted, &scripted, &scripted};
    constexpr int kTables = 5, kRoundsPerTable = 200;
    int won = 0, drawn = 0, gangs = 0, pengs = 0;
    for (int table = 0; table < kTables; ++table) {
        const uint64_t seed = 1000 + uint64_t(table);
        plat::SeedRandom(seed);
        // Numbered tables play the common rules; table -1 (the last) the one-suit rule, as a
        // missing settings file gives it.
        CKwzpTable t(CKwzpTable::GameParams(-1, table == kTables - 1 ? -1 : table));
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

// The record carries the next round's base silver (word 104) for the players' result windows; it
// was left 0 before.
TEST_F(KwzpRoundTest, ResultCarriesTheNextRoundsBaseSilver) {
    plat::SeedRandom(5);
    CKwzpTable t(CKwzpTable::GameParams(-1, 0));
    SeatFour(t);
    KwzpRoundDriver round(t);
    ScriptedPlayer scripted;
    KwzpSeatPlayer* const players[4] = {&scripted, &scripted, &scripted, &scripted};
    ASSERT_EQ(round.Start(PlainRoom()), ROUND_STARTED);
    for (int steps = 0; round.Phase() != RoundPhase::ENDED; ++steps) {
        ASSERT_LT(steps, 2000);
        round.Play(players, 1);
    }
    ASSERT_GT(round.Result().size(), size_t(104));
    EXPECT_GT(round.Result()[104], 0);
    EXPECT_EQ(round.Result()[104], t.ComputeBaseSilver(1));
}

// Requests that come from outside (a client's chair and tile): chairs and tiles out of range
// are refused at every step of a round, and nothing is read outside the table.
TEST_F(KwzpRoundTest, OutOfRangeChairsAndTilesAreRefused) {
    plat::SeedRandom(77);
    CKwzpTable t(CKwzpTable::GameParams(-1, 0));
    SeatFour(t);
    KwzpRoundDriver round(t);
    ASSERT_EQ(round.Start(PlainRoom()), ROUND_STARTED);
    const int chairs[] = {-1, 4, 1000, -1000};
    const int tiles[] = {-1, 136, 1000, -1000, 1 << 30};
    for (int step = 0; step < 400 && round.Phase() != RoundPhase::ENDED; ++step) {
        for (int chair : chairs) {
            EXPECT_EQ(round.PendingOptions(chair), 0);
            EXPECT_EQ(round.Discard(chair, 0), 0);
            EXPECT_EQ(round.DeclareSelfDrawnHu(chair), 0);
            EXPECT_EQ(round.DeclareGang(chair, 0), 0);
            EXPECT_EQ(round.CanDeclareSelfDrawnHu(chair), 0);
            EXPECT_TRUE(round.GangTiles(chair).empty());
            EXPECT_EQ(round.Answer(chair, ClaimAnswer{}), 0);
            EXPECT_EQ(round.PlayForChair(chair), 0);
        }
        const int current = round.CurrentChair();
        for (int tile : tiles) {
            EXPECT_EQ(round.Discard(current, tile), 0) << tile;
            EXPECT_EQ(round.DeclareGang(current, tile), 0) << tile;
            int32_t own[3];
            EXPECT_EQ(round.FindClaimTiles(current, CLAIM_PENG, tile, own), 0) << tile;
            ClaimAnswer a;
            a.kind = CLAIM_PENG;
            a.tiles[0] = a.tiles[1] = tile;
            for (int c = 0; c < 4; ++c) EXPECT_EQ(round.Answer(c, a), 0) << tile;
        }
        // Then the round moves on as a client would play it.
        bool moved = false;
        for (int c = 0; c < 4 && !moved; ++c) moved = round.PlayForChair(c) == 1;
        ASSERT_TRUE(moved) << "step " << step;
    }
    EXPECT_EQ(round.Phase(), RoundPhase::ENDED);
    EXPECT_EQ(CheckTilePlaces(t), "");
}

}  // namespace
