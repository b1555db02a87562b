/*
 * Takes a table through a whole round and checks each stage: whether the round may start, which
 * stake it gets, how fees and loss caps change the deltas, and what is finally written to the
 * seats and records. Each test seats users, sets round parameters either through StartRound or
 * directly on the table, and then calls a calculation by itself or a full settlement. The
 * game-specific part is replaced by a subclass that hands over prepared score and silver deltas,
 * so every expected amount can be worked out by hand. A hand-moved clock and a fixed random seed
 * are installed before any table is made.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "rules/tables/game_table.h"
#include "rules/tables/game_table_records.h"

using namespace table_record;

namespace {

// A table whose round deltas are given by the test (the mahjong layer fills them on a server).
class RoundTable : public CGameTable {
public:
    explicit RoundTable(int32_t tableId = 25, uint32_t flags = 0xB001272B)
        : CGameTable(-1, tableId, 1, 4, flags, 0, 3) {}
    // Ignores the list of players and copies whatever the two vectors hold at the moment of the
    // call. A test therefore sets scoreDelta and silverDelta before FinishRound or BuildResult.
    // Both vectors must keep four entries, one per chair.
    int OnPlayersListed(const int32_t*, int, int32_t* scoreDeltas, int32_t* silverDeltas) override {
        std::copy(scoreDelta.begin(), scoreDelta.end(), scoreDeltas);
        std::copy(silverDelta.begin(), silverDelta.end(), silverDeltas);
        return 0;
    }
    std::vector<int32_t> scoreDelta = std::vector<int32_t>(4, 0);
    std::vector<int32_t> silverDelta = std::vector<int32_t>(4, 0);

    // The position in the list is the chair and a negative amount leaves that chair empty: {500,
    // 500, -1, 500} seats users 100, 101 and 103 and nobody on chair 2. Later checks rely on the
    // id being 100 + chair.
    void Seat(std::vector<int32_t> silver, int32_t score = 100) {
        for (int c = 0; c < int(silver.size()); ++c)
            if (silver[c] >= 0) AddPlayer(std::make_unique<TableUser>(100 + c, c, score, silver[c]));
    }
    void AllRights(int32_t bits) {
        for (int c = 0; c < 4; ++c) m_rightsWord[c] = bits;
    }
    using CGameTable::m_allHave2;
    using CGameTable::m_allHave4;
    using CGameTable::m_baseSilver;
    using CGameTable::m_chairFlags;
    using CGameTable::m_group;
    using CGameTable::m_idleRounds;
    using CGameTable::m_optionWord;
    using CGameTable::m_roundParams;
};

// Limits so wide that none of them refuses a start, which lets a test tighten a single one and
// know what caused the refusal. The multiplier 3 is also the argument the tests hand to
// ComputeBaseSilver when they compare stakes.
RoundStartValues Lenient() {
    RoundStartValues v;
    v.silverMultiplier = 3;
    v.maxScore = 1 << 30;
    v.minScore = -(1 << 30);
    v.maxRoundsPerPlayer = 1000;
    v.maxRounds = 1000;
    v.roomType = 5;
    return v;
}

class GameTableRoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::SetClock(&clock);
        plat::SeedRandom(11);
    }
    // The clock is a member of the fixture, so the process-wide pointer to it has to be dropped
    // before the fixture is destroyed.
    void TearDown() override { plat::SetClock(nullptr); }
    plat::ManualClock clock{20000};
    LevelTitleMap titles;
};

TEST_F(GameTableRoundTest, StartRoundRefusals) {
    RoundTable t;
    // Chair 2 stays empty, and a plain start needs every chair taken, so that is the chair
    // reported back.
    t.Seat({500, 500, -1, 500});
    int chair = -1;
    EXPECT_EQ(t.StartRound(&chair, Lenient()), ROUND_TOO_FEW_PLAYERS);
    EXPECT_EQ(chair, 2);
    EXPECT_EQ(t.GetRoundCounter(), 0);  // not counted

    // Fills the gap with a user holding just 20 silver, which the minimum of 100 below turns away
    // while the other three hold 500.
    t.AddPlayer(std::make_unique<TableUser>(102, 2, 100, 20));
    t.AllRights(4);
    RoundStartValues v = Lenient();
    v.minSilver = 100;
    EXPECT_EQ(t.StartRound(&chair, v), ROUND_TOO_LITTLE_SILVER);
    EXPECT_EQ(chair, 2);
    EXPECT_EQ(t.GetRoundCounter(), 1);  // counted before the refusal

    // Every user has a score of 100, so a minimum of 101 or a maximum of 99 already fails on chair
    // 0, the first one reported. The limit on table rounds concerns no single player and names no
    // chair, hence -1.
    struct Case {
        const char* name;
        RoundStartValues values;
        int answer, chair;
    } cases[] = {
        {"score too low",
         [] {
             auto v = Lenient();
             v.minScore = 101;
             return v;
         }(),
         ROUND_SCORE_TOO_LOW, 0},
        {"score too high",
         [] {
             auto v = Lenient();
             v.maxScore = 99;
             return v;
         }(),
         ROUND_SCORE_TOO_HIGH, 0},
        {"rounds per player",
         [] {
             auto v = Lenient();
             v.maxRoundsPerPlayer = 0;
             return v;
         }(),
         ROUND_PLAYER_ROUNDS_USED, 0},
        {"table rounds",
         [] {
             auto v = Lenient();
             v.maxRounds = 0;
             return v;
         }(),
         ROUND_TABLE_ROUNDS_USED, -1},
    };
    for (const auto& c : cases) {
        // Cleared for each case so that a chair left by the previous refusal can't pass for the
        // answer of this one.
        chair = -1;
        EXPECT_EQ(t.StartRound(&chair, c.values), c.answer) << c.name;
        EXPECT_EQ(chair, c.chair) << c.name;
    }
    EXPECT_FALSE(t.IsPlaying());
}

TEST_F(GameTableRoundTest, StartRoundStartsTheRound) {
    RoundTable t;
    t.Seat({500, 600, 700, 800});
    int chair = -1;
    ASSERT_EQ(t.StartRound(&chair, Lenient()), ROUND_STARTED);
    EXPECT_TRUE(t.IsPlaying());
    EXPECT_GE(t.GetDealer(), 0);
    EXPECT_EQ(t.GetCurrentChair(), t.GetDealer());
    EXPECT_EQ(t.GetSeat(3)->roundsPlayed, 1);
    // No groups were set beforehand, so the start puts each player in a group of his own, numbered
    // like the chair.
    EXPECT_EQ(t.m_group[3], 3);
    EXPECT_EQ(std::strlen(t.GetRoundId()), 30u);
    const std::string id = t.GetRoundId();
    // Pausing lets StartRound succeed a second time on the same table, which shows that a restart
    // reuses the round id instead of drawing a new one.
    t.MarkPaused();
    EXPECT_EQ(t.StartRound(&chair, Lenient()), ROUND_STARTED);
    EXPECT_EQ(t.GetRoundId(), id);  // kept while not empty
}

TEST_F(GameTableRoundTest, PartialStartMarksIdlePlayers) {
    RoundTable t;
    t.Seat({500, 500, -1, 500});
    // With this option bit on one chair the table may start with some players missing or not
    // ready. Chairs 0 and 3 are ready, which makes two: too few for a minimum of 3, enough for 2.
    t.m_optionWord[0] = 0x1000;
    t.SetChairReady(0);
    t.SetChairReady(3);
    RoundStartValues v = Lenient();
    v.minReadyPlayers = 3;
    int chair = -1;
    EXPECT_EQ(t.StartRound(&chair, v), ROUND_TOO_FEW_PLAYERS);
    // Here the shortage is a matter of the ready count and not of one empty chair, so no chair is
    // named, unlike the refusal of a plain start.
    EXPECT_EQ(chair, -1);
    v.minReadyPlayers = 2;
    EXPECT_EQ(t.StartRound(&chair, v), ROUND_STARTED);
    // Chair 1 is seated but never became ready. The round starts without him, marks him idle and
    // adds to his run of idle rounds, while ready chair 0 stays unmarked.
    EXPECT_EQ(t.GetSeat(1)->idle, 1);
    EXPECT_EQ(t.m_idleRounds[1], 1);
    EXPECT_EQ(t.GetSeat(0)->idle, 0);
    EXPECT_EQ(t.GetSeat(1)->roundsPlayed, 1);  // every seated user counts the round
}

TEST_F(GameTableRoundTest, BaseSilver) {
    // Chair 0 is the poorest, so its silver decides the stake. A cap of 0 means no cap: 1000
    // silver gives 72. In room 0 a cap of 50 cuts that 72 to 50. In room 8 the cap becomes the
    // stake itself once the lowest silver reaches it: 1000 against 900 gives 900, but 800 falls
    // short and gives the usual 72.
    struct Case {
        int32_t lowest;
        int room;
        int32_t cap;
        int32_t expected;
    } cases[] = {
        {50, 5, 0, 9}, {1000, 5, 0, 72}, {1000, 0, 50, 50}, {1000, 1, 0, 72}, {1000, 8, 900, 900}, {800, 8, 900, 72},
    };
    for (const auto& c : cases) {
        RoundTable t;
        t.Seat({c.lowest, 5000, 5000, 5000});
        // The parameters are written directly, without a StartRound, so the stake is computed from
        // these two values and the seats alone.
        t.m_roundParams.roomType = c.room;
        t.m_roundParams.maxBaseSilver = c.cap;
        EXPECT_EQ(t.ComputeBaseSilver(3), c.expected) << c.lowest << " room " << c.room;
    }
    RoundTable t(25);
    t.Seat({1000, 5000, 5000, 5000});
    // Same silver as the 72 case above, so the step accounts for a factor of 3: 72 / 3 = 24.
    t.m_allHave2 = 1;  // the table's stake step no longer counts
    EXPECT_EQ(t.ComputeBaseSilver(3), 24);
}

TEST_F(GameTableRoundTest, BaseScore) {
    RoundTable t;
    t.Seat({0, 0, 0, 0}, 650);
    // A base score passed in by the caller is used as it is; 0 asks the table to work one out.
    EXPECT_EQ(t.ComputeBaseScore(5), 5);
    EXPECT_EQ(t.ComputeBaseScore(0), 14);  // level 7 of the lowest score
    // With words 1 and 31 of the table info set, the fixed 33 takes the place of the value derived
    // from the players' level.
    int32_t info[TABLE_INFO_WORDS] = {};
    info[1] = 1;
    info[31] = 33;
    t.SetTableInfo(info);
    EXPECT_EQ(t.ComputeBaseScore(0), 33);
}

TEST_F(GameTableRoundTest, RoomSixFees) {
    RoundTable t;
    t.m_roundParams.roomType = 6;
    t.m_roundParams.feePerHundred = 2;
    // At 2 per hundred a win of 15000 pays 300. The plain rate does not hold at the ends: a win of
    // 100 pays nothing instead of 2, and 200000 pays 10000 instead of 4000. A loser pays no fee.
    struct Case {
        int32_t win, fee;
    } cases[] = {{100, 0}, {15000, 300}, {200000, 10000}, {-500, 0}};
    for (const auto& c : cases) {
        // Nobody is seated, so the fee here depends on the delta alone. ChargeFees edits the
        // deltas in place, which is why both arrays are built anew for each case.
        int32_t deltas[8] = {c.win}, fees[8] = {};
        EXPECT_EQ(t.ChargeFees(deltas, fees), c.fee) << c.win;
        EXPECT_EQ(fees[0], c.fee);
        EXPECT_EQ(deltas[0], c.win - c.fee);
    }
}

TEST_F(GameTableRoundTest, RoomOneFixedFeeAndShortfall) {
    RoundTable t;
    t.Seat({100, 1000, 5, 1000});
    t.m_roundParams.roomType = 1;
    t.m_roundParams.fixedFee = 20;
    int32_t deltas[8] = {50, -30, 0, -20}, fees[8] = {};
    // Chair 2 holds 5: pays 5, and the missing 15 comes from chair 0, the first winner.
    EXPECT_EQ(t.ChargeFees(deltas, fees), 80);
    EXPECT_EQ(fees[2], 5);
    // The total stays 4 x 20 = 80 whoever pays it. Chair 0 gives its own 20 plus the missing 15,
    // and its win drops from 50 to 50 - 35 = 15.
    EXPECT_EQ(fees[0], 35);
    EXPECT_EQ(deltas[0], 15);
}

TEST_F(GameTableRoundTest, LossesCappedByThePoorest) {
    RoundTable t;
    // Silver held by each chair before the loss. Chair 0 can pay 200 of its 500, and whatever it
    // can't pay must be taken off the wins, or the deltas would no longer sum to zero: -200 + 120
    // + 40 + 40 = 0.
    const int32_t base[8] = {200, 1000, 1000, 1000};
    int32_t deltas[8] = {-500, 300, 100, 100};
    t.CapLosses(base, deltas);
    EXPECT_EQ(deltas[0], -200);
    // 300 uncovered, shared by wins 300 : 100 : 100 with each share rounded up.
    EXPECT_EQ(deltas[1], 300 - 180);
    EXPECT_EQ(deltas[2], 100 - 60);
    EXPECT_EQ(deltas[3], 100 - 60);

    RoundTable own(25, 0xB001272B | 0x4000000);  // each loser capped by its own silver
    // Chair 0 holds 100 and its loss of 150 is cut to that. Chair 2 holds 1000 and pays its 400 in
    // full, although two other chairs hold only 100.
    int32_t deltas2[8] = {-150, 50, -400, 500};
    const int32_t base2[8] = {100, 1000, 1000, 100};
    own.CapLosses(base2, deltas2);
    EXPECT_EQ(deltas2[0], -100);
    EXPECT_EQ(deltas2[2], -400);
}

TEST_F(GameTableRoundTest, SettlementAndTheZeroSumGuard) {
    RoundTable t;
    t.Seat({1000, 1000, 1000, 1000});
    t.AllRights(4);
    int chair = -1;
    ASSERT_EQ(t.StartRound(&chair, Lenient()), ROUND_STARTED);
    ASSERT_NE(t.m_baseSilver, 0);
    int32_t result[table_record::RESULT_WORDS];

    t.scoreDelta = {3, -1, -1, -1};
    t.silverDelta = {30, -10, -10, -10};
    t.FinishRound(result, 0, 0, 0, titles);
    EXPECT_EQ(result[RESULT_SILVER_DELTA], 30);
    EXPECT_EQ(t.GetSeat(0)->silver, 1030);
    EXPECT_EQ(t.GetSeat(1)->score, 99);
    // The next stake is worked out from the silver after the deltas were applied, so it has to
    // match a fresh computation on the updated seats.
    EXPECT_EQ(result[RESULT_NEXT_BASE_SILVER], t.ComputeBaseSilver(3));

    t.silverDelta = {30, -10, -10, 0};  // sums to 10
    t.BuildResult(result, 0, 0);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(result[RESULT_SILVER_DELTA + c], 0);
    EXPECT_EQ(result[RESULT_SCORE_DELTA], 3);  // score deltas stay

    // Balanced deltas again, so that the abandon argument is the sole reason why nothing is paid;
    // with the previous ones the zero-sum guard would hide it.
    t.silverDelta = {30, -10, -10, -10};
    t.FinishRound(result, 0, 0, 1, titles);  // abandoned: nothing applied
    EXPECT_EQ(t.GetSeat(0)->silver, 1030);
    EXPECT_EQ(result[RESULT_SILVER_DELTA], 0);
}

TEST_F(GameTableRoundTest, PrechargedRoomsPayBeforeTheCap) {
    RoundTable t;
    t.m_roundParams.roomType = 9;
    t.m_roundParams.feeThreshold = 500;
    t.m_roundParams.feePerTenThousand = 150;
    // 150 per ten thousand is 1.5 %. In room 9 each chair pays on its own silver: 1000 gives 15,
    // 2001 gives 30.015, rounded up to 31, and 400 is below the threshold of 500 and pays nothing.
    const int32_t before[8] = {1000, 400, 2001, 0};
    int32_t after[8], fees[8] = {};
    EXPECT_EQ(t.PrechargeFees(before, after, fees), 15 + 31);
    EXPECT_EQ(after[0], 985);
    EXPECT_EQ(fees[1], 0);
    t.m_roundParams.roomType = 8;
    t.m_roundParams.feeThreshold = 100;
    int32_t fees8[8] = {};
    EXPECT_EQ(t.PrechargeFees(before, after, fees8), 6 * 3);  // ceil(400 x 1.5 %) each, empty chair none
    t.m_roundParams.roomType = 7;
    t.m_roundParams.fixedFee = 500;
    int32_t fees7[8] = {};
    // The fixed fee never exceeds what a chair holds: chair 1 has 400 and pays just that, the
    // empty chair 3 nothing.
    EXPECT_EQ(t.PrechargeFees(before, after, fees7), 500 + 400 + 500);
}

TEST_F(GameTableRoundTest, Escape) {
    RoundTable t;
    t.Seat({1000, 1000, 1000, 1000});
    t.AllRights(4);
    int chair = -1;
    ASSERT_EQ(t.StartRound(&chair, Lenient()), ROUND_STARTED);
    int32_t escape[ESCAPE_WORDS];
    // The third argument is the chair. Chair 7 does not exist at a table of four, and like a
    // missing record it is answered with 0.
    EXPECT_EQ(t.SettleEscape(escape, 0, 7, 0, titles), 0);
    EXPECT_EQ(t.SettleEscape(nullptr, 0, 1, 0, titles), 0);
    EXPECT_EQ(t.SettleEscape(escape, 0, 1, 0, titles), 1);
    EXPECT_EQ(escape[ESCAPE_USER], 101);
    EXPECT_EQ(escape[ESCAPE_ROUND], 1);
    EXPECT_EQ(escape[ESCAPE_SILVER_BEFORE], 1000);

    int32_t share = -1;
    // Expected penalties are given in multiples of the stake that StartRound set, so the test does
    // not depend on the stake formula.
    const int32_t base = t.m_baseSilver;
    EXPECT_EQ(t.ComputeEscapePenalty(1, -4, &share), -4 * base);
    // A penalty of 4 stakes is now held to one, and the share is half of the limited amount, not
    // of the original one.
    t.m_roundParams.maxEscapePenalty = base;
    t.m_roundParams.escapeSharePercent = 50;
    EXPECT_EQ(t.ComputeEscapePenalty(1, -4, &share), -base);
    EXPECT_EQ(share, base / 2);
    // The user's own silver is the last limit: he holds 2 and can't lose more, even though the
    // configured maximum is higher.
    t.GetSeat(1)->silver = 2;
    EXPECT_EQ(t.ComputeEscapePenalty(1, -4, &share), -2);
    EXPECT_EQ(t.ComputeEscapePenalty(9, -4, &share), 0);
}

TEST_F(GameTableRoundTest, ReapplyResult) {
    RoundTable t;
    t.Seat({1000, 1000, 1000, 1000});
    int32_t header[HEADER_WORDS + PLAYER_WORDS * 4] = {};
    EXPECT_EQ(t.ReapplyResult(header, HEADER_WORDS + PLAYER_WORDS * 4, titles), 0);  // nothing kept
    // The kept result is all zeros, so a score before of 0 is on file for every chair. The last
    // check of this test depends on that.
    int32_t result[table_record::RESULT_WORDS] = {};
    t.KeepResult(result, table_record::RESULT_WORDS, 0);
    header[HEADER_COUNT] = 3;
    EXPECT_EQ(t.ReapplyResult(header, HEADER_WORDS + PLAYER_WORDS * 4, titles), 1);
    EXPECT_EQ(t.GetSeat(0)->score, 100);  // count differs: unchanged
    header[HEADER_COUNT] = 4;
    // The second argument is the length in words. A header announcing four players needs four
    // player records behind it, so the bare header is refused.
    EXPECT_EQ(t.ReapplyResult(header, HEADER_WORDS, titles), 0);  // player records missing
    for (int c = 0; c < 4; ++c) {
        // Each record gives the score before and the change, and the seat receives their sum:
        // chair 2 gets 100 + 50 = 150 whatever it held until then.
        int32_t* p = header + HEADER_WORDS + PLAYER_WORDS * c;
        p[PLAYER_CHAIR] = c;
        p[PLAYER_SCORE_BEFORE] = 100;
        p[PLAYER_SCORE_DELTA] = c == 2 ? 50 : 0;
    }
    header[HEADER_WORDS + PLAYER_WORDS * 3 + PLAYER_CHAIR] = 40;  // out of range: skipped
    EXPECT_EQ(t.ReapplyResult(header, HEADER_WORDS + PLAYER_WORDS * 4, titles), 1);
    EXPECT_EQ(t.GetSeat(2)->score, 150);
    EXPECT_EQ(t.GetSeat(3)->score, 0);  // its kept score before was 0
}

TEST_F(GameTableRoundTest, LossProtectionLessensLosses) {
    RoundTable t;
    t.Seat({1000, 1000, 1000, 1000});
    t.GetSeat(1)->flags = 1;
    // A pass may leave the loss as it was, so the test repeats and accepts any result from -300 to
    // 0. Protection must not deepen a loss or turn it into a win.
    for (int round = 0; round < 50; ++round) {
        int32_t deltas[8] = {300, -300, 0, 0};
        t.ProtectLosses(nullptr, 0, deltas);
        EXPECT_LE(deltas[1], 0);
        EXPECT_GE(deltas[1], -300);
        int32_t ids[4], amounts[4];
        const int listed = t.ListProtectedUsers(ids, amounts, 4);
        // Only a changed loss can be checked in the list. The amount listed is what the user was
        // spared: a loss cut from 300 to 200 shows as 100.
        if (deltas[1] != -300) {
            ASSERT_EQ(listed, 1);
            EXPECT_EQ(ids[0], 101);
            EXPECT_EQ(amounts[0], deltas[1] + 300);
        }
    }
}

TEST_F(GameTableRoundTest, AnonymousProfilesStayTheSameForAViewer) {
    RoundTable t;
    t.Seat({1000, 1000, 1000, -1});
    // Needs room for a profile at every chair, because a profile is found by chair number and not
    // by its place among the occupied ones.
    std::vector<int32_t> info(INFO_PROFILES + PROFILE_WORDS * 4, 0);
    info[INFO_CHAIRS] = 4;
    for (int c = 0; c < 3; ++c) info[INFO_PRESENT + c] = 1;
    // Chair 0 is the viewer and keeps its own profile, which leaves chairs 1 and 2 to be
    // disguised.
    EXPECT_EQ(t.DisguisePlayers(0, info.data()), 2);
    const int32_t* p2 = info.data() + INFO_PROFILES + PROFILE_WORDS * 2;
    EXPECT_EQ(p2[PROFILE_CHAIR], 2);
    EXPECT_LT(p2[PROFILE_W6], 107);
    EXPECT_GE(p2[PROFILE_W7], 10);
    EXPECT_EQ(p2[PROFILE_W21], 1000);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p2) + PROFILE_NAME_BYTE), t.GetSeatTitle(2));
    // Time moves on before the second request, so a profile made up from the current tick would
    // come out different.
    clock.Advance(777);
    int32_t again[PROFILE_WORDS] = {};
    // The chair word is the input that says whose profile is wanted; the other words are filled in
    // by the call.
    again[PROFILE_CHAIR] = 2;
    ASSERT_EQ(t.GetAnonymousProfile(0, again), 1);
    EXPECT_EQ(again[PROFILE_W5], p2[PROFILE_W5]);
    EXPECT_EQ(again[PROFILE_W6], p2[PROFILE_W6]);
    EXPECT_EQ(again[PROFILE_W8], p2[PROFILE_W8]);
    again[PROFILE_CHAIR] = 3;  // empty chair
    EXPECT_EQ(t.GetAnonymousProfile(0, again), 0);
    t.RememberNames(info.data());
}

TEST_F(GameTableRoundTest, StatusRecord) {
    RoundTable t;
    t.SetChairReady(2);
    // The size is given in bytes: 40 is too little and returns 0, while 22 words of 4 bytes are
    // the 88 that a written record reports.
    uint8_t small[40];
    EXPECT_EQ(t.BuildStatusRecord(small, sizeof small), 0);
    int32_t words[22];
    ASSERT_EQ(t.BuildStatusRecord(words, sizeof words), 88);
    EXPECT_EQ(words[STATUS_TABLE], 25);
    EXPECT_EQ(words[STATUS_CHAIRS], 4);
    EXPECT_EQ(words[table_record::STATUS_CHAIR_FLAGS + 2], CHAIR_FLAG_READY);
    EXPECT_EQ(words[STATUS_KICK_TIME], t.GetKickTime());
}

}  // namespace
