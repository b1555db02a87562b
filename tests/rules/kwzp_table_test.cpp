// This game's table: seats, scoring in fan units, round end, records and the wall and gang
// operations.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "rules/tables/game_table_records.h"
#include "rules/gamedata/kwzp_game_data.h"
#include "rules/tables/kwzp_table.h"
#include "tile_notation.h"

namespace {

using namespace kwzp_record;

// Points the program folder at an empty temporary folder, so no settings file is found.
class KwzpTableTest : public ::testing::Test {
protected:
    // The folder name joins the process id and the running test's name, so tests run side by side
    // in several processes do not write over each other's KwZpSvr.ini.
    void SetUp() override {
        m_home =
            std::filesystem::temp_directory_path() / ("kwzp_table_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_home);
        // The text getenv returns belongs to the environment and may change at the next setenv, so
        // it is copied into m_oldHome before the variables are pointed at the temporary folder.
        const char* old = std::getenv("KWZP_HOME");
        m_oldHome = old ? old : "";
        m_hadHome = old != nullptr;
        ::setenv("KWZP_HOME", m_home.c_str(), 1);
        ::setenv("KWZP_PROGRAM_DIR", m_home.c_str(), 1);
    }
    void TearDown() override {
        // A variable that was unset before the test must be unset again, not set to an empty text,
        // since getenv tells the two apart.
        if (m_hadHome) {
            ::setenv("KWZP_HOME", m_oldHome.c_str(), 1);
            ::setenv("KWZP_PROGRAM_DIR", m_oldHome.c_str(), 1);
        } else {
            ::unsetenv("KWZP_HOME");
            ::unsetenv("KWZP_PROGRAM_DIR");
        }
        // Takes away the settings file a test may have written along with the folder, so the next
        // run under the same name starts with no file.
        std::filesystem::remove_all(m_home);
    }
    // Replaces the whole file, since "wb" cuts it to nothing first: a test that changes one key
    // must write the others again to keep them. Binary mode leaves the \r\n line ends as the
    // caller gives them.
    void WriteSettings(const std::string& text) {
        FILE* f = std::fopen((m_home / "KwZpSvr.ini").c_str(), "wb");
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
    std::filesystem::path m_home;
    std::string m_oldHome;
    // Tells a variable that was unset from one set to an empty text; m_oldHome is empty in both
    // cases.
    bool m_hadHome = false;
};

// A wall that lists the given tile ids from position 0, all still in the wall.
void FillWall(CKwzpTable& t, const std::vector<int>& tiles) {
    auto& wall = t.WallRef();
    wall.clear();
    for (int id : tiles) {
        // A fresh entry for each id, so owner, status and whatever else the wall tile holds start
        // at their defaults. Tests that want a tile in a hand set status and owner themselves
        // afterwards.
        WallTile w;
        w.tile = id;
        w.shape = GetTileShape(id, 0);
        w.value = GetTileValue(id, 0);
        wall.push_back(w);
    }
}

// Turns run downwards through the chairs, 0 -> 3 -> 2 -> 1, and the previous chair is the one
// above. With chairs 1 and 3 out, chair 2 is both the next and the previous of chair 0. The answer
// is -1 when no other chair plays on, and also for a chair number outside the table.
TEST_F(KwzpTableTest, TurnsSkipChairsThatAreOut) {
    CKwzpTable t;
    EXPECT_EQ(t.GetNextChair(0), 3);
    EXPECT_EQ(t.GetPrevChair(0), 1);
    t.m_outKind[1] = OUT_SELF_DRAWN;
    t.m_outKind[3] = OUT_HU_ON_DISCARD;
    EXPECT_EQ(t.GetNextChair(0), 2);
    EXPECT_EQ(t.GetNextChair(2), 0);
    EXPECT_EQ(t.GetPrevChair(0), 2);
    t.m_outKind[2] = OUT_ROBBED_GANG;
    EXPECT_EQ(t.GetNextChair(0), -1);
    EXPECT_EQ(t.GetPrevChair(0), -1);
    EXPECT_EQ(t.GetNextChair(9), -1);
}

// On a discard the payer pays alone: a value of 25 is cut to the maximum of 20, giving +20 and
// -20. On a self-draw the payer is -1 and the chairs still playing pay in full: chairs 1 and 2 pay
// 4 each, chair 3 is already out and pays nothing, so the winner gets 8.
TEST_F(KwzpTableTest, HuPaymentsAreCappedAndSelfDrawnIsPaidByEveryPlayer) {
    struct Case {
        const char* name;
        int outKind;
        int value;
        int payer;
        int32_t scores[4];
    };
    const Case cases[] = {
        {"on a discard, capped at the maximum", OUT_HU_ON_DISCARD, 25, 2, {20, 0, -20, 0}},
        {"self-drawn, chair 3 already out", OUT_SELF_DRAWN, 4, -1, {8, -4, -4, 0}},
    };
    for (const Case& c : cases) {
        CKwzpTable t;
        t.m_outKind[0] = c.outKind;
        t.m_outKind[3] = OUT_HU_ON_DISCARD;
        t.SetHuValue(0, c.value);
        t.PayHu(0, c.payer, 0);
        EXPECT_EQ(std::vector<int32_t>(t.m_roundScore, t.m_roundScore + 4),
                  std::vector<int32_t>(c.scores, c.scores + 4))
            << c.name;
    }
}

// With chair 3 out, two chairs pay for each gang: 2 units each for a concealed one, 1 each for an
// exposed or added one. The answers match the maker's round score after the payment: 4 for chair
// 0, then -2 + 2 = 0 for chair 1, then -2 - 1 + 2 = -1 for chair 2.
TEST_F(KwzpTableTest, GangPaymentsAndTheirReturnOnADrawnRound) {
    CKwzpTable t;
    t.Reset(1);  // the gang unit must be defined after a reset
    t.m_outKind[3] = OUT_SELF_DRAWN;
    // A gang request names its maker in word 3.
    auto request = [](int maker) { return std::vector<int32_t>{0, 0, 0, maker, 0, 0, -1, -1, -1, 0}; };
    EXPECT_EQ(t.OnConcealedGangDone(request(0).data(), 10), 4);
    EXPECT_EQ(std::vector<int32_t>(t.m_lastGangDelta, t.m_lastGangDelta + 4), (std::vector<int32_t>{4, -2, -2, 0}));
    EXPECT_EQ(t.OnExposedGangDone(request(1).data(), 10), 0);  // 1 from chairs 0 and 2
    EXPECT_EQ(std::vector<int32_t>(t.m_lastGangDelta, t.m_lastGangDelta + 4), (std::vector<int32_t>{-1, 2, -1, 0}));
    EXPECT_EQ(t.OnAddedGangDone(request(2).data(), 10), -1);
    EXPECT_EQ(t.OnAddedGangDone(request(2).data(), 3), 0);  // too short to name a maker: no payment
    // The sums of the three payments: 4 - 1 - 1 = 2 for chair 0, -2 + 2 - 1 = -1 for chair 1, -2 -
    // 1 + 2 = -1 for chair 2. The request that was too short has added nothing.
    EXPECT_EQ(std::vector<int32_t>(t.m_roundScore, t.m_roundScore + 4), (std::vector<int32_t>{2, -1, -1, 0}));
    EXPECT_EQ(t.GangCount(0, 1), 2);
    EXPECT_EQ(t.GangCount(1, 0), 1);

    // A drawn round gives the gang payments back: both the round scores and the gang scores return
    // to zero. The answer 2 is the result kind of a drawn round.
    EXPECT_EQ(t.SetResultDraw(0), 2);
    EXPECT_EQ(std::vector<int32_t>(t.m_roundScore, t.m_roundScore + 4), (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(std::vector<int32_t>(t.m_gangScore, t.m_gangScore + 4), (std::vector<int32_t>{0, 0, 0, 0}));
    t.SetResultKind(1);
    EXPECT_EQ(t.SetResultDraw(-1), 1);  // -1 leaves the result flags as they are
}

// Chairs 0 and 2 hold the same hand, 2345p beside three runs, which waits on 2p and 5p. Chair 0 is
// still playing and is marked as waiting; chair 2 is out already and keeps the kind it went out
// with. Chair 1's scattered tiles wait on nothing, so it stays as it was.
TEST_F(KwzpTableTest, DrawnRoundMarksWaitingChairs) {
    CKwzpTable t;
    t.HandCountsRef(0) = tn::Counts("123456789m 234p 5p");
    t.HandCountsRef(1) = tn::Counts("159m 159p 1234z 5z");
    t.HandCountsRef(2) = tn::Counts("123456789m 234p 5p");
    t.m_outKind[2] = OUT_HU_ON_DISCARD;
    t.SetResultDraw(0);
    EXPECT_EQ(t.m_outKind[0], OUT_TING_AT_DRAW);
    EXPECT_EQ(t.m_outKind[1], OUT_PLAYING);
    EXPECT_EQ(t.m_outKind[2], OUT_HU_ON_DISCARD);
}

// The dealer's win adds one unit to what each loser pays: 2 becomes 3, and the winner's 6 becomes
// 9. Scores must sum to zero; 3 - 1 - 1 + 0 leaves 1, so that round is logged and all four results
// are written as 0.
TEST_F(KwzpTableTest, RoundScoresDealerBonusAndZeroSum) {
    struct Case {
        const char* name;
        int dealerWon;
        int chair;
        int32_t scores[4];
        int32_t out[4];
        bool logged;
    };
    const Case cases[] = {
        {"dealer bonus on top of the hu", 1, 0, {6, -2, -2, -2}, {9, -3, -3, -3}, false},
        {"no bonus", 0, 0, {6, -2, -2, -2}, {6, -2, -2, -2}, false},
        {"units that do not sum to zero", 0, 0, {3, -1, -1, 0}, {0, 0, 0, 0}, true},
    };
    for (const Case& c : cases) {
        CKwzpTable t;
        std::vector<std::string> lines;
        t.SetLogSink([&](const char* line) { lines.emplace_back(line); });
        t.SetDealer(0);
        t.m_dealerWon = c.dealerWon;
        std::copy(c.scores, c.scores + 4, t.m_roundScore);
        int32_t out[8] = {};
        // The answer is 0 for the unbalanced scores too, so a caller learns of them from the log
        // line and the zeroed results, not from the return value.
        EXPECT_EQ(t.FillRoundScores(nullptr, 0, c.chair, out), 0);
        EXPECT_EQ(std::vector<int32_t>(out, out + 4), std::vector<int32_t>(c.out, c.out + 4)) << c.name;
        EXPECT_EQ(lines.size(), c.logged ? 1u : 0u) << c.name;
        if (c.logged) {
            EXPECT_EQ(lines[0], "错误的记分错误，记分总和不为0!");
        }
    }
}

// Chair 0's concealed gang brings 2 units from each other chair: 6, -2, -2, -2. Chair 1's exposed
// gang names chair 2 as its source, and chair 2 alone pays 1 for it, which gives 6, -1, -3, -2.
// This differs from OnExposedGangDone, where the other chairs still playing share the payment.
TEST_F(KwzpTableTest, FinishRoundScoresPaysForEveryGang) {
    CKwzpTable t;
    TableMeld concealed, exposed;
    exposed.source = 2;
    t.MeldList(0, MELDS_CONCEALED_GANG).push_back(concealed);
    t.MeldList(1, MELDS_EXPOSED_GANG).push_back(exposed);
    int32_t out[8] = {};
    EXPECT_EQ(t.FinishRoundScores(nullptr, 0, 0, out), 1);
    EXPECT_EQ(std::vector<int32_t>(out, out + 4), (std::vector<int32_t>{6, -1, -3, -2}));
}

TEST_F(KwzpTableTest, TotalFanAndMultipliers) {
    CKwzpTable t;
    HuRecord r;
    ClearHuRecord(&r);
    // The expected total of 22 is (10 + 1) x 2: the positive entries are added and the negative
    // entry works as a multiplier of 2, which is also what CountMultipliers answers.
    r.fans[1] = 10, r.fans[5] = 1, r.fans[9] = -2;
    EXPECT_EQ(t.TotalFan(r, 32), 22);
    EXPECT_EQ(t.CountMultipliers(r, 32), 2);
    // The dealer fan belongs to the dealer's own total (PaidFan), not to every record's.
    t.m_dealerWon = 1;
    EXPECT_EQ(t.TotalFan(r, 32), 22);
    EXPECT_EQ(t.TotalFan(r, 0), 0);
}

// The total fan each winner's record shows is what each of its payers paid: the dealer and a
// non-dealer both win on their own draw (the dealer first), then the round is settled.
TEST_F(KwzpTableTest, ShownTotalFanIsWhatEachPayerPaid) {
    struct Case {
        const char* name;
        int dealer;        // the first winner is chair 0, the second chair 2
        int32_t hu0, hu2;  // their hand values
    };
    const Case cases[] = {
        {"dealer and a non-dealer win", 0, 5, 2},
        {"two non-dealers win", 1, 5, 2},
        {"a hand above the cap beside the dealer", 0, 3, 25},
    };
    for (const Case& c : cases) {
        CKwzpTable t;
        t.SetDealer(c.dealer);
        HuRecord r;
        ClearHuRecord(&r);
        r.fans[FAN_DIAO_WANG] = 1, r.fans[FAN_ZI_MO] = 1;
        t.SetHuValue(0, c.hu0);
        // The winner is marked out before the payment. When chair 2 wins later, chair 0's mark
        // keeps it from paying, which the sums at the end rely on.
        t.m_outKind[0] = OUT_SELF_DRAWN;
        t.PayHu(0, -1, 0);
        t.SetHuValue(2, c.hu2);
        t.m_outKind[2] = OUT_SELF_DRAWN;
        t.PayHu(2, -1, 0);
        // Settles whether the dealer won, which FillRoundScores and BuildFanRecord need for the
        // dealer's extra fan, so it has to come before both of them.
        t.ComputeResultFlags(0);
        int32_t out[8] = {};
        t.FillRoundScores(nullptr, 0, 0, out);
        // A fan record has 43 words, the 172 bytes per chair of the result record; word 35 is the
        // total fan shown.
        int32_t fan0[43] = {}, fan2[43] = {};
        t.BuildFanRecord(0, fan0, r);
        t.BuildFanRecord(2, fan2, r);
        // Chairs 1 and 3 paid both winners; chair 2 paid the first and was paid by 1 and 3; a
        // non-dealer's dealer fan is never paid.
        EXPECT_EQ(-out[1], fan0[35] + fan2[35]) << c.name;
        EXPECT_EQ(-out[3], fan0[35] + fan2[35]) << c.name;
        // With hand values 5 and 2 and no dealer among the winners, chair 2 takes 2 from chairs 1
        // and 3 and has paid 5 to chair 0, so it ends at 4 - 5 = -1.
        EXPECT_EQ(out[2], 2 * fan2[35] - fan0[35]) << c.name;
        // Three chairs paid the first winner, since nobody was out at that time.
        EXPECT_EQ(out[0], 3 * fan0[35]) << c.name;
    }
}

// Without a winner the flags are 0. The dealer's own win gives 8, makes the round a won one (kind
// 1) and is remembered for the dealer bonus. The cases that follow then check who deals next and
// what becomes of the count of draws in a row.
TEST_F(KwzpTableTest, ResultFlagsWinningSideAndNextDealer) {
    CKwzpTable t;
    t.SetDealer(1);
    EXPECT_EQ(t.ComputeResultFlags(1), 0);
    t.m_outKind[1] = OUT_SELF_DRAWN;
    EXPECT_EQ(t.ComputeResultFlags(1), 8);
    EXPECT_EQ(t.ResultKind(), 1);
    EXPECT_EQ(t.DidDealerWin(), 1);

    struct Case {
        const char* name;
        int resultKind;
        bool gang;
        int drawsKept;
        int dealerHu;
        // Word 139 of the result record tells a round somebody won from one nobody won: it is 1 in
        // the two cases with a winner and 0 in the others.
        int32_t word139;
        int dealer;
        int kept;
    };
    // The dealer is chair 1, so passing on gives chair 0, the same number as the fallback when
    // nobody won. The draw count tells the two apart: passing on sets it to 0, the fallback leaves
    // it at 2. A dealer kept after a draw raises it by one, and a count of 2 beforehand makes this
    // the third draw, which ends his turn.
    const Case cases[] = {
        {"drawn with a gang: the dealer passes on", 2, true, 1, 0, 0, 0, 0},
        {"drawn without a gang: the dealer stays", 2, false, 0, 0, 0, 1, 1},
        {"third drawn round: the dealer passes on", 2, false, 2, 0, 0, 0, 0},
        {"won, the dealer won: he stays", 1, false, 2, 3, 1, 1, 0},
        {"won, another chair won: the dealer passes on", 1, false, 2, 0, 1, 0, 0},
        {"won, nobody won: chair 0", 1, false, 2, 0, 0, 0, 2},
    };
    for (const Case& c : cases) {
        CKwzpTable d;
        d.SetDealer(1);
        d.SetResultKind(c.resultKind);
        d.m_drawsKept = c.drawsKept;
        d.SetHuValue(1, c.dealerHu);
        // The gang belongs to chair 2, not to the dealer: a gang of another chair is enough to
        // move the deal on after a draw.
        if (c.gang) d.MeldList(2, MELDS_ADDED_GANG).push_back(TableMeld{});
        std::vector<int32_t> record(200, 0);
        record[139] = c.word139;
        EXPECT_EQ(d.ChooseNextDealer(record.data(), int(record.size())), c.dealer) << c.name;
        EXPECT_EQ(d.GetDealer(), 1) << c.name;  // the round's dealer changes at the next seating
        EXPECT_EQ(d.m_drawsKept, c.kept) << c.name;
        // Nobody is marked out here, so chair 0 is on the winning side of a drawn round and not of
        // a won one.
        EXPECT_EQ(d.IsOnWinningSide(nullptr, 0, 0), c.resultKind == 2 ? 1 : 0) << c.name;
    }
}

// Three depths of reset are compared. ResetRound clears the marks, the keep list and the revealed
// counts but leaves how chairs went out and the external meld setting. Reset(0) clears those two
// as well but keeps the draw count, the fan limits and the last gang payment. Reset(1) also sets
// the draw count back to 0.
TEST_F(KwzpTableTest, ResetAndRoundResetKeepWhatTheyShould) {
    CKwzpTable t;
    auto dirty = [&] {
        t.m_outKind[0] = 2, t.m_huMark[0] = 5, t.m_keepList[0] = 9, t.m_checkCounts[0][3] = 1;
        t.m_drawsKept = 2, t.m_externalMelds = 1, t.m_minFan = 3, t.m_maxFan = 7, t.m_gangExponent = -1;
        t.m_lastGangDelta[0] = 4;
    };
    dirty();
    t.ResetRound();
    EXPECT_EQ(t.m_outKind[0], 2);
    EXPECT_EQ(t.m_huMark[0], -1);
    EXPECT_EQ(t.m_keepList[0], -1);
    EXPECT_EQ(t.m_checkCounts[0][3], 0);
    EXPECT_EQ(t.m_externalMelds, 1);
    EXPECT_EQ(t.m_gangExponent, KWZP_GANG_EXPONENT);
    // Set again because ResetRound has just cleaned part of the state; without this the checks
    // after Reset(0) could pass on values it never touched.
    dirty();
    t.Reset(0);
    EXPECT_EQ(t.m_outKind[0], 0);
    EXPECT_EQ(t.m_drawsKept, 2);
    EXPECT_EQ(t.m_externalMelds, 0);
    EXPECT_EQ(t.m_minFan, 3);
    EXPECT_EQ(t.m_maxFan, 7);
    EXPECT_EQ(t.m_lastGangDelta[0], 4);
    EXPECT_EQ(t.m_gangExponent, KWZP_GANG_EXPONENT);
    t.Reset(1);
    EXPECT_EQ(t.m_drawsKept, 0);
    EXPECT_EQ(t.HasAnyChairMark(0), 1);  // the hu mark is -1 after a reset
}

TEST_F(KwzpTableTest, DealStartJokerIndicatorAndWallEnd) {
    CKwzpTable t;
    t.SetDealer(0);
    t.SetDice(3, 4, 3, 4);
    EXPECT_EQ(t.GetDealStartPosition(), 48);
    t.SetDealStart(10);
    // Fourteen positions before the deal start, wrapped round the wall of 136: 10 - 14 + 136 =
    // 132.
    EXPECT_EQ(t.GetJokerIndicatorPosition(), 132);
    MahjongTableParams noJokers;
    // Without the joker rule no tile is turned up, and the position is -1.
    noJokers.ruleFlags = RULE_FLAGS_DEFAULT & ~RULE_FLAG_JOKERS;
    CKwzpTable plain(noJokers);
    EXPECT_EQ(plain.GetJokerIndicatorPosition(), -1);

    struct Case {
        int head, tail, gangs;
        int exhausted;
    };
    // The cases place the end of the wall at head + tail + gangs = 124: 100 + 24 reaches it, 100 +
    // 23 does not, and one gang makes up the missing tile. 50 + 20 + 3 is far from it.
    for (const Case& c : {Case{100, 24, 0, 1}, Case{100, 23, 0, 0}, Case{100, 23, 1, 1}, Case{50, 20, 3, 0}}) {
        CKwzpTable w;
        w.SetHeadState(c.head, c.tail, 0);
        // The gangs go to the chairs in turn, so the count has to cover the whole table and not
        // one chair.
        for (int g = 0; g < c.gangs; ++g) w.MeldList(g % 4, MELDS_CONCEALED_GANG).push_back(TableMeld{});
        EXPECT_EQ(w.IsWallExhausted(0), c.exhausted) << c.head << "+" << c.tail << " gangs " << c.gangs;
    }
}

TEST_F(KwzpTableTest, TailDrawPositions) {
    int counter = 0, skipped = 7;
    std::vector<int> positions;
    // Tail tiles leave the wall in stacks of two, from the stack before the start backwards, and
    // the lower position of a stack goes first: 134, 135, then 132, 133. Each call moves the
    // counter by one and sets the skipped count to 0, whatever it held before.
    for (int k = 0; k < 4; ++k) positions.push_back(TailDrawPosition(0, 99, 136, &counter, &skipped));
    EXPECT_EQ(positions, (std::vector<int>{134, 135, 132, 133}));
    EXPECT_EQ(counter, 4);
    EXPECT_EQ(skipped, 0);
}

TEST_F(KwzpTableTest, EdgeWaits) {
    CKwzpTable t;
    struct Case {
        int32_t run[3];
        const char* tile;
        int answer;
    };
    // The tile must close a run at the end of the suit: 3 in 1-2-3 or 7 in 7-8-9. A 3 in 3-4-5 and
    // the middle 2 of 1-2-3 do not count. The slots 13, 11, 12 show that the order inside the run
    // does not matter; indexes 11 to 19 are the p suit.
    const Case cases[] = {
        {{1, 2, 3}, "3m", 8}, {{7, 8, 9}, "7m", 8}, {{3, 4, 5}, "3m", 0}, {{13, 11, 12}, "3p", 8}, {{1, 2, 3}, "2m", 0},
    };
    for (const Case& c : cases) {
        HuRecord r;
        ClearHuRecord(&r);
        AppendMeld(&r, MELD_RUN, c.run[0], c.run[1], c.run[2], 0);
        EXPECT_EQ(t.IsEdgeWait(0, tn::Tile(c.tile), &r, 0), c.answer) << c.tile;
    }
}

TEST_F(KwzpTableTest, DrawFromHead) {
    CKwzpTable t;
    FillWall(t, {0, 9, 36, 45});
    t.WallRef()[0].status = TILE_OUT_OF_PLAY;  // burnt: the draw moves one on
    t.SetHeadState(0, 0, 0);
    EXPECT_EQ(t.DrawFromHead(2), 1);
    // Ids 0 and 9 are two copies of 1m, index 1: in the suits the next copy of a tile is 9 ids
    // further on.
    EXPECT_EQ(t.HandCountsRef(2)[1], 1);
    EXPECT_EQ(t.Wall()[1].owner, 2);
    EXPECT_EQ(t.Wall()[1].status, TILE_IN_HAND);
    EXPECT_EQ(t.DrawCount(2), 1);
    EXPECT_EQ(t.DrawFromHead(2), 2);
    t.WallRef()[3].status = TILE_OUT_OF_PLAY;
    t.WallRef()[0].status = TILE_OUT_OF_PLAY;
    EXPECT_EQ(t.DrawFromHead(2), -1);  // neither the head nor the next position is free
    EXPECT_EQ(t.DrawFromHead(7), -1);
    CKwzpTable full;
    FillWall(full, {0});
    // A head count of 124 is the end of the wall, so the draw fails although the tile at position
    // 0 is still free.
    full.SetHeadState(124, 0, 0);
    EXPECT_EQ(full.DrawFromHead(0), -1);
}

// Ids 4, 13, 22 and 31 are the four copies of 5m, index 5. The gang must take all of them from the
// hand, set their status, keep the meld, start the replacement chain and bring 2 units from each
// of the three other chairs.
TEST_F(KwzpTableTest, ConcealedGangMovesTilesAndPays) {
    CKwzpTable t;
    FillWall(t, {4, 13, 22, 31, 50});
    for (int p = 0; p < 4; ++p)
        t.AddWallTileToHand(1, p), t.WallRef()[size_t(p)].status = TILE_IN_HAND, t.WallRef()[size_t(p)].owner = 1;
    // Word 3 is the chair, word 4 the source kept with the meld, and words 5 to 8 the tiles. Word
    // 5 goes to the last slot of the meld, so 31, 4, 13, 22 is stored as 4, 13, 22, 31.
    const int32_t action[9] = {0, 0, 0, 1, 3, 31, 4, 13, 22};
    EXPECT_EQ(t.ExecuteConcealedGang(action, 9), 0);
    ASSERT_EQ(t.MeldList(1, MELDS_CONCEALED_GANG).size(), 1u);
    const TableMeld& meld = t.MeldList(1, MELDS_CONCEALED_GANG)[0];
    EXPECT_EQ(std::vector<int32_t>(meld.tiles, meld.tiles + 4), (std::vector<int32_t>{4, 13, 22, 31}));
    EXPECT_EQ(meld.source, 3);
    EXPECT_EQ(t.HandCountsRef(1)[5], 0);
    EXPECT_EQ(t.GetTileStatus(31), TILE_GANG_OWN);
    EXPECT_EQ(t.ReplacementChain(), 1);
    EXPECT_EQ(t.m_gangScore[1], 6);
    // A chair outside the table and a request that is too short are turned down with 0, the same
    // answer as for a gang carried out, so the number of melds has to show that nothing happened.
    const int32_t bad[9] = {0, 0, 0, 9, 3, 31, 4, 13, 22};
    EXPECT_EQ(t.ExecuteConcealedGang(bad, 9), 0);
    EXPECT_EQ(t.ExecuteConcealedGang(action, 5), 0);
    EXPECT_EQ(t.MeldList(1, MELDS_CONCEALED_GANG).size(), 1u);
}

TEST_F(KwzpTableTest, TingAfterDiscardUsesBothJokers) {
    struct Case {
        const char* name;
        const char* hand;
        const char* joker2;
        const char* discard;
        int ting;
    };
    // The hands have 14 tiles and are judged on the 13 left. As a joker, 6z completes a run beside
    // 11m and 2m, so 123456789m 11m 2m waits; as a plain honour it is a lone tile and nothing
    // waits. In the last case m, p and s all remain, and three suits cannot win. Joker 1, 5z, is
    // not held, so it has no part in the answers.
    const Case cases[] = {
        {"joker 2 completes the wait", "123456789m 11m 2m 6z 9s", "6z", "9s", 1},
        {"the same tile as a plain honour", "123456789m 11m 2m 6z 9s", "", "9s", 0},
        {"the discard leaves three suits", "123456789m 1p 2m 6z 9s", "6z", "2m", 0},
    };
    for (const Case& c : cases) {
        CKwzpTable t;
        t.HandCountsRef(0) = tn::Counts(c.hand);
        t.SetJokerTiles(tn::Tile("5z"), *c.joker2 ? tn::Tile(c.joker2) : -1);
        const int32_t tile = tn::Tile(c.discard);
        EXPECT_EQ(t.CanTingAfterDiscard(0, &tile), c.ting) << c.name;
    }
}

// The one-suit rule of a discard's wait is the round's, settled at its start, whatever the
// settings file says later (it is not read again for every discard).
TEST_F(KwzpTableTest, TingAfterDiscardFollowsTheRoundsOneSuitRule) {
    MahjongTableParams room7;
    room7.roomId = 7;
    room7.tableId = 20;  // outside the one-suit range below
    WriteSettings("[GanSeRange]\r\nGanSeTableStart7=1\r\nGanSeTableEnd7=10\r\n");
    CKwzpTable t(room7);
    ASSERT_EQ(t.IsGanSeTable(), 0);
    // Two suits after the discard: a wait only without the one-suit rule.
    t.HandCountsRef(0) = tn::Counts("123456789m 11m 23p 9s");
    const int32_t tile = tn::Tile("9s");
    // The file and the table number stay the same in both passes; the round's own flag alone
    // changes the answer. Without the one-suit rule the hand left, 123456789m 11m 23p, waits on 1p
    // and 4p.
    for (int ganSe : {0, 1}) {
        t.m_ganSeActive = ganSe;
        EXPECT_EQ(t.CanTingAfterDiscard(0, &tile), ganSe ? 0 : 1) << ganSe;
    }
}

TEST_F(KwzpTableTest, OneSuitChecksAndTheGanSeRange) {
    CKwzpTable t;
    t.HandCountsRef(0) = tn::Counts("123m 456m 1z");
    EXPECT_EQ(t.KeepsOneSuit(0, 0), 1);
    t.HandCountsRef(0) = tn::Counts("123m 456m 1p");
    EXPECT_EQ(t.KeepsOneSuit(0, 0), 0);
    // Asks as if the tile had left the hand: without 1p the m runs and the honour are one suit
    // again. The hand itself is not changed first.
    EXPECT_EQ(t.KeepsOneSuitWithout(0, tn::Tile("1p")), 1);
    TableMeld honours;
    honours.tiles[0] = tn::Tile("1z");
    t.MeldList(0, MELDS_PENG).push_back(honours);
    t.HandCountsRef(0) = tn::Counts("123m 456m");
    EXPECT_EQ(t.KeepsOneSuit(0, 0), 1);  // one suit with honours

    EXPECT_EQ(t.IsGanSeTable(), 1);  // no file: start 0, end 0 cover table -1
    MahjongTableParams room7;
    room7.roomId = 7;
    // The range in the file counts tables from 1 and table ids count from 0, so 1 to 10 covers ids
    // 0 to 9. Id 10 is the first one outside.
    for (int table : {0, 9, 10}) {
        room7.tableId = table;
        // The table is made before the file is written, so this also shows that the settings are
        // read at the first question and not in the constructor: on the first pass the default
        // range would not cover table 0.
        CKwzpTable r(room7);
        WriteSettings("[GanSeRange]\r\nGanSeTableStart7=1\r\nGanSeTableEnd7=10\r\n");
        EXPECT_EQ(r.IsGanSeTable(), table < 10 ? 1 : 0) << table;
    }
}

TEST_F(KwzpTableTest, MeldHelpers) {
    CKwzpTable t;
    int32_t v[4] = {5, -1, 3, 2};
    t.SortAscending(v, 4);
    EXPECT_EQ(std::vector<int32_t>(v, v + 4), (std::vector<int32_t>{-1, 2, 3, 5}));
    // Seven words per meld, the type first and then the tiles. Two runs are the same whatever the
    // order of their tiles. Triplets are compared by their first tile, so 5, 5, 5 equals 5, 6, 7
    // here. Type 3 is not matched, not even with itself.
    const int32_t runA[7] = {1, 3, 1, 2, 0, 0, 0}, runB[7] = {1, 2, 3, 1, 0, 0, 0};
    const int32_t tripA[7] = {2, 5, 5, 5, 0, 0, 0}, tripB[7] = {2, 5, 6, 7, 0, 0, 0};
    const int32_t odd[7] = {3, 1, 1, 1, 0, 0, 0};
    EXPECT_EQ(t.IsSameMeld(runA, runB), 1);
    EXPECT_EQ(t.IsSameMeld(tripA, tripB), 1);
    EXPECT_EQ(t.IsSameMeld(runA, tripA), 0);
    EXPECT_EQ(t.IsSameMeld(odd, odd), 0);
    // The accepted codes do not form one unbroken range: 19840333, 19840334, 19840338 and 19840339
    // lie between accepted ones and are refused, so a test of the two ends would not do.
    for (int code : {19840324, 19840332, 19840335, 19840343}) EXPECT_EQ(t.IsTableEventCode(code), 1) << code;
    for (int code : {19840333, 19840334, 19840338, 19840339, 19840344}) EXPECT_EQ(t.IsTableEventCode(code), 0) << code;

    HuRecord r;
    ClearHuRecord(&r);
    // Indexes 2, 15 and 28 are 2m, 5p and 8s: in each suit the values 2, 5 and 8 pass. The run
    // 1-2-3 added below has a 1 and a 3 and breaks the pattern.
    AppendMeld(&r, MELD_TRIPLET, 2, 2, 2, 0);
    AppendMeld(&r, MELD_PAIR, 15, 15, 0, 0);
    AppendMeld(&r, MELD_TRIPLET, 28, 28, 28, 0);
    EXPECT_EQ(t.IsAllTwoFiveEight(0, 0, r, 0), 8);
    AppendMeld(&r, MELD_RUN, 1, 2, 3, 0);
    EXPECT_EQ(t.IsAllTwoFiveEight(0, 0, r, 0), 0);
    EXPECT_EQ(t.CountFours(r), 1);  // 2m: the triplet and the run
    AppendMeld(&r, MELD_PAIR, 2, 2, 0, 0);
    EXPECT_EQ(t.CountFours(r), 0);  // six of them is no four

    HuRecord ends;
    ClearHuRecord(&ends);
    // A run passes when it holds a 1 or a 9, as 7-8-9 does; the triplet of 1p and the pair of 9s
    // pass by themselves. The honour pair, index 31, is no terminal and takes the 8 away.
    AppendMeld(&ends, MELD_RUN, 7, 8, 9, 0);
    AppendMeld(&ends, MELD_TRIPLET, 11, 11, 11, 0);
    AppendMeld(&ends, MELD_PAIR, 29, 29, 0, 0);
    EXPECT_EQ(t.IsAllTerminals(0, 0, ends, 0), 8);
    AppendMeld(&ends, MELD_PAIR, 31, 31, 0, 0);
    EXPECT_EQ(t.IsAllTerminals(0, 0, ends, 0), 0);
}

TEST_F(KwzpTableTest, CompactSnapshotReachesTheGameData) {
    CKwzpTable t;
    t.SetJokerTiles(tn::Tile("5z"), tn::Tile("6z"));
    t.SetDice(1, 2, 3, 4);
    t.m_outKind[2] = OUT_SELF_DRAWN;
    std::vector<uint8_t> compact(COMPACT_BYTES);
    // One byte less than the record needs is refused outright with 0, not answered with a
    // shortened record.
    EXPECT_EQ(t.BuildExtraRecord(compact.data(), int(compact.size()) - 1, 0, 0), 0);
    ASSERT_EQ(t.BuildExtraRecord(compact.data(), int(compact.size()), 0, 1), int(COMPACT_BYTES));
    EXPECT_EQ(ReadWord(compact.data(), compact.size(), 4 * 259), -1);
    EXPECT_EQ(ReadWord(compact.data(), compact.size(), 4 * 322), -1);
    EXPECT_EQ(ReadWord(compact.data(), compact.size(), 4 * 323), 0);
    EXPECT_EQ(ReadWord(compact.data(), compact.size(), 4 * 53), -1);   // hidden hand
    EXPECT_EQ(ReadWord(compact.data(), compact.size(), 4 * 583), -1);  // no welfare file
    CKwzpGameData data;
    // The record goes through the reading side from here on, so the getters below show that the
    // writer and the reader agree on the place of every value they ask for.
    ASSERT_EQ(data.StoreRoundInfo(compact.data(), compact.size()), 1);
    EXPECT_EQ(data.GetJokerTile1(), tn::Tile("5z"));
    EXPECT_EQ(data.GetJokerTile2(), tn::Tile("6z"));
    EXPECT_EQ(data.GetDiscardWait(), 15);
    EXPECT_EQ(data.GetClaimWait(), 10);
    EXPECT_EQ(data.GetTianjiaoWait(), 10);
    EXPECT_EQ(data.GetRoundInfoWord40(), 2);
    EXPECT_EQ(data.IsChiAllowed(), 0);  // this game's rule word forbids chi
    EXPECT_EQ(data.ShowsConcealedGangFace(), 1);
    EXPECT_EQ(data.SortsJokersInHand(), 0);
    EXPECT_EQ(data.SubstitutesKeepTheirFace(), 1);
    EXPECT_EQ(data.GetJokerIndicatorTile(), -1);
    int32_t dice[4];
    data.GetDice(dice);
    EXPECT_EQ(std::vector<int32_t>(dice, dice + 4), (std::vector<int32_t>{1, 2, 3, 4}));
    // The SN_ names are byte offsets and the RI_ names word numbers, hence the factor 4 on the
    // next line. Chair 2 lies 2 x 4 = 8 bytes into the out kinds.
    EXPECT_EQ(ReadWord(data.GetTableSnapshot(), SNAPSHOT_BYTES, SN_OUT_KINDS + 8), OUT_SELF_DRAWN);
    EXPECT_EQ(ReadWord(data.GetTableSnapshot(), SNAPSHOT_BYTES, RI_GANSE * 4), 1);
}

TEST_F(KwzpTableTest, SnapshotAndResultRecords) {
    CKwzpTable t;
    std::vector<uint8_t> snapshot(SNAPSHOT_BYTES);
    EXPECT_EQ(t.BuildSnapshot(snapshot.data(), int(SNAPSHOT_BYTES) - 4, 0, 0), 0);
    t.m_chairMark[1] = 6;
    t.m_checkCounts[3][37] = 2;
    ASSERT_EQ(t.BuildSnapshot(snapshot.data(), int(SNAPSHOT_BYTES), 0, 0), int(SNAPSHOT_BYTES));
    EXPECT_EQ(ReadWord(snapshot.data(), snapshot.size(), SN_CHAIR_MARKS + 4), 6);
    // Each chair has 64 words of revealed counts, 256 bytes: chair 3, index 37 is at 256 x 3 + 4 x
    // 37 = 916 from the start of the block.
    EXPECT_EQ(ReadWord(snapshot.data(), snapshot.size(), SN_CHECK_COUNTS + 256 * 3 + 4 * 37), 2);
    EXPECT_EQ(ReadWord(snapshot.data(), snapshot.size(), SN_HU_MARKS), -1);
    EXPECT_EQ(ReadWord(snapshot.data(), snapshot.size(), SN_WALL_LEFT), 136);

    // Both chairs wait at the draw, but chair 1 still has its chair mark of 6 from above, while
    // chair 2 has neither a chair mark nor a ready mark. The result record shows the wait of chair
    // 1 and gives 0 for chair 2.
    t.m_outKind[1] = OUT_TING_AT_DRAW;
    t.m_outKind[2] = OUT_TING_AT_DRAW;
    t.m_chairMark[2] = 0, t.m_firstReadyMark[2] = 0;
    t.m_huOrder[3] = 1;
    t.m_winnerPayer[3][0] = 2;
    std::vector<uint8_t> result(size_t(t.GetResultRecordSize()));
    EXPECT_EQ(t.BuildResultRecord(result.data(), int(result.size()) - 1, 0), 0);
    // 2276 bytes of base and four fan records of 172 bytes: 2276 + 688 = 2964.
    ASSERT_EQ(t.BuildResultRecord(result.data(), int(result.size()), 0), 2964);
    const char* names = reinterpret_cast<const char*>(result.data() + RS_FAN_NAMES_BYTE);
    EXPECT_EQ(std::string(names).size(), 159u);
    EXPECT_EQ(std::string(names).substr(156), "|||");
    EXPECT_EQ(std::string(names).substr(0, 5), "小胡|");
    EXPECT_EQ(ReadWord(result.data(), result.size(), RS_OUT_KINDS_BYTE + 4), OUT_TING_AT_DRAW);
    EXPECT_EQ(ReadWord(result.data(), result.size(), RS_OUT_KINDS_BYTE + 8), 0);
    EXPECT_EQ(ReadWord(result.data(), result.size(), RS_CHAIR_COUNT * 4), 4);
    // The payers are a table of four words per winner, so winner 3, payer 0 is word 3 x 4 + 0 =
    // 12.
    EXPECT_EQ(ReadWord(result.data(), result.size(), RS_RELATION_BYTE + 4 * 12), 2);
    EXPECT_EQ(ReadWord(result.data(), result.size(), RESULT_BASE_BYTES + 172 * 3), 3);
    EXPECT_EQ(ReadWord(result.data(), result.size(), RESULT_BASE_BYTES + 172 * 3 + 4 * FR_HU_ORDER), 1);
}

TEST_F(KwzpTableTest, TableStreamGrowsByDoubling) {
    CKwzpTable t;
    EXPECT_EQ(t.RecordStream().Capacity(), 64u);
    t.AppendTableStream();
    // A head of 12 bytes and 128 words of content make 524 bytes. The buffer starts at 64 and
    // doubles until they fit: 128, 256, 512, 1024.
    EXPECT_EQ(t.RecordStream().Length(), 12u + 4 * 128);
    EXPECT_EQ(t.RecordStream().Capacity(), 1024u);
    const uint8_t* p = t.RecordStream().Data();
    EXPECT_EQ(ReadWord(p, 16, 4), STREAM_EVENT_CODE);
    EXPECT_EQ(ReadWord(p, 16, 8), 512);
    EXPECT_EQ(ReadWord(p, 16, 12), -1);
}

}  // namespace

namespace {

// Reaches the two amounts the penalty is worked out from, which a test sets through a derived
// class.
struct EscapeTable : CKwzpTable {
    void Set(int32_t baseSilver, int32_t sharePercent) {
        m_baseSilver = baseSilver;
        m_roundParams.escapeSharePercent = sharePercent;
    }
};

TEST_F(KwzpTableTest, EscapePenaltyCountsTheRoundsLoss) {
    struct Case {
        int32_t roundScore;
        int32_t penalty;
        int32_t share;
    };
    // The penalty is (-3 + the round's loss) x 10: -30 with no loss, and (-3 - 2) x 10 = -50 with
    // a loss of 2. A gain of 4 does not make leaving cheaper, so it stays at -30. The share is 50
    // percent of the amount, written as a positive number: 15 or 25.
    for (const Case& c : {Case{0, -30, 15}, Case{-2, -50, 25}, Case{4, -30, 15}}) {
        EscapeTable t;
        t.Set(10, 50);
        ASSERT_EQ(t.AddPlayer(std::make_unique<TableUser>(77, 1, 0, 1000)), 1);
        t.m_roundScore[1] = c.roundScore;
        int32_t share = 0;
        EXPECT_EQ(t.ComputeEscapePenalty(1, -3, &share), c.penalty) << c.roundScore;
        EXPECT_EQ(share, c.share) << c.roundScore;
    }
}

}  // namespace

namespace {

TEST_F(KwzpTableTest, WaitTimesComeFromTheRoomsSettings) {
    MahjongTableParams room;
    room.roomId = 12;
    CKwzpTable t(room);
    t.ChooseDealer();
    int32_t info[49];
    t.BuildRoundInfo(info, 49);
    EXPECT_EQ(info[RI_DISCARD_WAIT], 15);
    EXPECT_EQ(info[RI_CLAIM_WAIT], 10);
    EXPECT_EQ(info[RI_TIANJIAO_WAIT], 10);
    // The keys are room ids. The entry 11=3 belongs to another room and must be passed over, so
    // room 12 gets 5 for the third wait.
    WriteSettings("[throwwaittime]\r\n12=20\r\n[pgchwaittime]\r\n12=7\r\n[tianjiaowaittime]\r\n"
                  "11=3\r\n12=5\r\n");
    // Choosing the dealer is the moment the settings are looked at again; without it the round
    // information would still show the defaults of 15, 10 and 10.
    t.ChooseDealer();
    t.BuildRoundInfo(info, 49);
    EXPECT_EQ(info[RI_DISCARD_WAIT], 20);
    EXPECT_EQ(info[RI_CLAIM_WAIT], 7);
    EXPECT_EQ(info[RI_TIANJIAO_WAIT], 5);
    EXPECT_GE(t.GetDealer(), 0);
}

}  // namespace

namespace {

TEST_F(KwzpTableTest, MeldsOfAChairInCountsAndRecords) {
    CKwzpTable t;
    // The meld tiles must be in the wall as well, since the status of a tile, such as the peng
    // status of id 0 below, is kept there.
    FillWall(t, {0, 9, 18, 45, 54, 63, 110, 117, 124});
    t.HandCountsRef(0) = tn::Counts("999m 1z");
    TableMeld peng, gang, chi;
    peng.tiles[0] = 0, peng.tiles[1] = 9, peng.tiles[2] = 18;    // 1m 1m 1m
    gang.tiles[0] = 45, gang.tiles[1] = 54, gang.tiles[2] = 63;  // 1p x3 (+ the fourth)
    chi.tiles[0] = tn::Tile("7s"), chi.tiles[1] = tn::Tile("5s"), chi.tiles[2] = tn::Tile("6s");
    t.SetTileStatus(0, TILE_PENG_CLAIMED);
    t.MeldList(0, MELDS_PENG).push_back(peng);
    t.MeldList(0, MELDS_ADDED_GANG).push_back(gang);
    t.MeldList(0, MELDS_CHI).push_back(chi);

    TileCounts counts{};
    t.CountMeldTiles(0, counts, 7);
    // The counts hold the hand and the melds together. The gang, whose fourth tile was left unset,
    // adds three tiles, and the chi is counted whatever the order of its slots.
    EXPECT_EQ(counts, tn::Counts("111m 999m 111p 567s 1z"));
    HuRecord r;
    ClearHuRecord(&r);
    EXPECT_EQ(t.ListMelds(0, &r, 7), 3);
    EXPECT_EQ(r.melds[0].type, MELD_TRIPLET);
    EXPECT_EQ(r.melds[0].slots[0], 11);  // gangs first
    EXPECT_EQ(r.melds[1].slots[0], 1);   // then the peng (its tile has a peng status)
    // The chi was stored as 7, 5, 6 and comes out as a sorted run, 25, 26, 27.
    EXPECT_EQ(std::vector<int32_t>(r.melds[2].slots, r.melds[2].slots + 3), (std::vector<int32_t>{25, 26, 27}));
    // A four among hand, pengs and chis: 1m three times in the peng plus the tile.
    EXPECT_EQ(t.CountFoursInHand(0, tn::Tile("1m"), 0, 0), 1);
    // On a self-draw the tile is taken as already in the hand and is not added, so 1m stays at
    // three.
    EXPECT_EQ(t.CountFoursInHand(0, tn::Tile("1m"), 0, HU_MODE_SELF_DRAWN), 0);
    EXPECT_EQ(t.GetMeldCount(0), 1);
    EXPECT_EQ(t.AnyGangMade(), 1);

    int32_t shapes[5];
    t.CountSuitMeldShapes(0, 0, shapes);
    EXPECT_EQ(std::vector<int32_t>(shapes, shapes + 5), (std::vector<int32_t>{1, 1, 1, 0, 0}));
}

TEST_F(KwzpTableTest, PassedCountsAreClearedBetweenTwoChairs) {
    CKwzpTable t;
    for (int c = 0; c < 4; ++c) t.m_passedCounts[c][5] = 1;
    t.ClearPassedBetween(0, 1);  // turn order 0 -> 3 -> 2 -> 1
    EXPECT_EQ(t.m_passedCounts[3][5], 0);
    EXPECT_EQ(t.m_passedCounts[2][5], 0);
    EXPECT_EQ(t.m_passedCounts[1][5], 1);
    EXPECT_EQ(t.m_passedCounts[0][5], 1);
    t.m_discardAfterReplacement = 1;
    // The state is the same for both questions: a discard made after a replacement counts for a
    // win on that discard and not for the winner's own draw.
    EXPECT_EQ(t.IsAfterReplacement(0, 0, 0, HU_MODE_1), 8);
    EXPECT_EQ(t.IsAfterReplacement(0, 0, 0, HU_MODE_SELF_DRAWN), 0);
    int32_t priorities[10] = {};
    t.m_claimPriority[2] = 4;
    t.CopyClaimPriorities(priorities, 10);
    // The priorities are written from word 6 on, so chair 2's is at 6 + 2 = 8.
    EXPECT_EQ(priorities[8], 4);
}

}  // namespace

namespace {

TEST_F(KwzpTableTest, ResultOfAThreeChairTableFitsItsSize) {
    MahjongTableParams three;
    three.chairCount = 3;
    CKwzpTable t(three);
    std::vector<uint8_t> result(size_t(t.GetResultRecordSize()));
    // The size follows the number of chairs: 2276 + 3 x 172 = 2792. The last fan record, for chair
    // 2, must still fit inside it.
    ASSERT_EQ(result.size(), 2276u + 3 * 172);
    EXPECT_EQ(t.BuildResultRecord(result.data(), int(result.size()), 0), int(result.size()));
    EXPECT_EQ(ReadWord(result.data(), result.size(), RESULT_BASE_BYTES + 172 * 2), 2);
}

}  // namespace

namespace {

// A wall listing the given ids from position 0, the first `held` of them in the chair's hand.
void LayHand(CKwzpTable& t, const std::vector<int32_t>& ids, int chair, int held) {
    // The wall has to be there first: AddWallTileToHand names a tile by its wall position.
    // FillWall also clears what an earlier call laid.
    FillWall(t, std::vector<int>(ids.begin(), ids.end()));
    for (int p = 0; p < held; ++p) {
        t.WallRef()[size_t(p)].status = TILE_IN_HAND;
        t.WallRef()[size_t(p)].owner = chair;
        t.AddWallTileToHand(chair, p);
    }
}

TEST_F(KwzpTableTest, SnapshotCarriesTheMeldsRecordAndTheSelfDrawnMark) {
    CKwzpTable t;
    // One suit: with no settings file table -1 plays the one-suit (GanSe) rule.
    LayHand(t, tn::Ids("123456789m 234m 55m"), 1, 14);
    TableMeld peng;
    peng.tiles[0] = 110, peng.tiles[1] = 117, peng.tiles[2] = 124, peng.source = 3;
    t.MeldList(2, MELDS_PENG).push_back(peng);
    // The hu mark is given to the chair whose turn it is, so both the own-turn status and the
    // current chair are needed before the snapshot is made.
    t.AddStatus(TABLE_STATUS_OWN_TURN);
    t.SetCurrentChair(1);
    std::vector<uint8_t> snapshot(SNAPSHOT_BYTES);
    ASSERT_EQ(t.BuildSnapshot(snapshot.data(), int(SNAPSHOT_BYTES), 1, 0), int(SNAPSHOT_BYTES));
    CKwzpGameData data;
    ASSERT_EQ(data.StoreTableSnapshot(snapshot.data(), snapshot.size()), 1);
    const uint8_t* melds = data.GetMeldsRecord();
    // Word numbers turned into bytes: chair 2's block starts at two chair blocks, and 16 bytes on,
    // after four tile words, comes the source of its first meld.
    const size_t pengAt = 4 * size_t(mahjong_record::MELDS_CHAIR_BLOCK * 2);
    EXPECT_EQ(ReadWord(melds, 4 * mahjong_record::MELDS_WORDS, pengAt), 110);
    EXPECT_EQ(ReadWord(melds, 4 * mahjong_record::MELDS_WORDS, pengAt + 16), 3);
    EXPECT_EQ(ReadWord(melds, 4 * mahjong_record::MELDS_WORDS, 4 * (mahjong_record::MELDS_LIST_COUNTS + 2)), 1);
    EXPECT_EQ(ReadWord(melds, 4 * mahjong_record::MELDS_WORDS, 0), -1);  // chair 0 has no peng
    EXPECT_EQ(data.GetSelfDrawnHuMark(), 8);                             // its turn, and the dealt hand already wins
    EXPECT_EQ(data.GetHandTileCount(1), 14);
    ASSERT_EQ(t.BuildSnapshot(snapshot.data(), int(SNAPSHOT_BYTES), 2, 0), int(SNAPSHOT_BYTES));
    EXPECT_EQ(ReadWord(snapshot.data(), snapshot.size(), RI_SELF_DRAWN_MARK * 4), 0);  // not chair 2's turn

    // The robbing offer of a pending added gang, as FindRobbers keeps the request.
    t.AddStatus(TABLE_STATUS_ADDED_GANG_PENDING);
    // Word 2, the tile 40, comes back as the claim companion for chair 2, and word 6 is that
    // chair's own option of 8. Chair 3 has no option in the request, so its snapshot shows 0.
    const int32_t request[12] = {1, 1, 40, 2, 0, 0, 8, 0, 0, 0, 0, 0};
    std::copy(request, request + 12, t.m_claimRequest);
    ASSERT_EQ(t.BuildSnapshot(snapshot.data(), int(SNAPSHOT_BYTES), 2, 0), int(SNAPSHOT_BYTES));
    EXPECT_EQ(ReadWord(snapshot.data(), snapshot.size(), SN_CLAIM_OPTIONS + 8), 2);
    EXPECT_EQ(ReadWord(snapshot.data(), snapshot.size(), SN_CLAIM_COMPANION), 40);
    ASSERT_EQ(t.BuildSnapshot(snapshot.data(), int(SNAPSHOT_BYTES), 3, 0), int(SNAPSHOT_BYTES));
    EXPECT_EQ(ReadWord(snapshot.data(), snapshot.size(), SN_CLAIM_COMPANION), 0);  // chair 3 cannot rob
}

// The table keeps the settings it read: the file is looked at again when the next round's dealer
// is chosen, and read again then only when it has changed.
TEST_F(KwzpTableTest, TheSettingsAreKeptForTheRoundAndReadAgainWhenTheFileChanges) {
    MahjongTableParams room;
    room.roomId = 12;
    room.tableId = 3;
    WriteSettings("[throwwaittime]\r\n12=20\r\n[SoapWelfare]\r\nIsActive=1\r\n");
    CKwzpTable t(room);
    t.ChooseDealer();
    EXPECT_EQ(t.GetDiscardWaitSetting(), 20);
    EXPECT_EQ(t.GetSoapWelfareActive(), 1);
    // Changed during the round: the round goes on with what it read.
    WriteSettings("[throwwaittime]\r\n12=9\r\n[pgchwaittime]\r\n12=4\r\n[SoapWelfare]\r\nIsActive=0\r\n");
    EXPECT_EQ(t.GetDiscardWaitSetting(), 20);
    EXPECT_EQ(t.GetSoapWelfareActive(), 1);
    // The next round reads the changed file, and its change right after that too.
    t.ChooseDealer();
    EXPECT_EQ(t.GetDiscardWaitSetting(), 9);
    EXPECT_EQ(t.GetClaimWaitSetting(), 4);
    EXPECT_EQ(t.GetSoapWelfareActive(), 0);
    // This text is exactly as long as the one before and is written right after it, so a check of
    // the file's size alone would miss the change from 9 to 8.
    WriteSettings("[throwwaittime]\r\n12=8\r\n[pgchwaittime]\r\n12=4\r\n[SoapWelfare]\r\nIsActive=0\r\n");
    t.ChooseDealer();
    EXPECT_EQ(t.GetDiscardWaitSetting(), 8);
    // A file that goes leaves the defaults.
    std::filesystem::remove(m_home / "KwZpSvr.ini");
    t.ChooseDealer();
    EXPECT_EQ(t.GetDiscardWaitSetting(), 15);
    EXPECT_EQ(t.GetSoapWelfareActive(), -1);
}

TEST_F(KwzpTableTest, StatusRecordIsTheMahjongLayersWithTheWelfareWords) {
    WriteSettings("[SoapWelfare]\r\nIsActive=1\r\n[DiBaoActiveID]\r\nnDiBaoActiveID=42\r\n");
    // Sets two score fields through a derived class, as a finished round would leave them for
    // chair 2.
    struct History : CKwzpTable {
        void Put() { m_scoreHistory[2][0] = -6, m_scoreTotals[2] = -6; }
    } t;
    t.Put();
    std::vector<uint8_t> status(kwzp_record::STATUS_BYTES);
    EXPECT_EQ(t.BuildStatusRecord(status.data(), int(kwzp_record::STATUS_BYTES) - 1), 0);
    ASSERT_EQ(t.BuildStatusRecord(status.data(), int(kwzp_record::STATUS_BYTES)), int(kwzp_record::STATUS_BYTES));
    EXPECT_EQ(ReadWord(status.data(), status.size(), 4 * 2), 4);  // the frame's chair count
    // The history keeps 30 words per chair, so the first round of chair 2 is at word 2 x 30 = 60.
    EXPECT_EQ(ReadWord(status.data(), status.size(), 4 * (mahjong_record::STATUS_SCORE_HISTORY + 60)), -6);
    EXPECT_EQ(ReadWord(status.data(), status.size(), 4 * (mahjong_record::STATUS_SCORE_TOTALS + 2)), -6);
    EXPECT_EQ(ReadWord(status.data(), status.size(), 1080), 1);
    EXPECT_EQ(ReadWord(status.data(), status.size(), 1084), 42);
    CKwzpGameData data;
    EXPECT_EQ(data.StoreStatusRecord(status.data(), status.size()), 1);
}

TEST_F(KwzpTableTest, ResultRecordRunsTheSettlement) {
    struct Round : CKwzpTable {
        void Win() {
            m_dealer = 0;
            m_huValues[1] = 5, m_winnerCount = 1, m_firstWinner = 1, m_winningTile = 77;
            m_outKind[1] = OUT_SELF_DRAWN;
            // The units must sum to zero, 15 - 5 - 5 - 5, or the settlement would replace them
            // with zeros.
            m_roundScore[0] = -5, m_roundScore[1] = 15, m_roundScore[2] = -5, m_roundScore[3] = -5;
            m_baseScore = 2;
            m_resultKind = 1;
        }
    } t;
    t.Win();
    std::vector<uint8_t> result(size_t(t.GetResultRecordSize()));
    ASSERT_EQ(t.BuildResultRecord(result.data(), int(result.size()), 1), int(result.size()));
    auto word = [&](int w) { return ReadWord(result.data(), result.size(), 4 * size_t(w)); };
    EXPECT_EQ(word(table_record::RESULT_ROUND_SCORES + 1), 15);
    EXPECT_EQ(word(table_record::RESULT_SCORE_DELTA + 1), 30);  // units x base score
    EXPECT_EQ(word(table_record::RESULT_SCORE_DELTA + 0), -10);
    EXPECT_EQ(word(mahjong_record::RESULT_WINNERS + 1), 1);
    EXPECT_EQ(word(mahjong_record::RESULT_WINNER_COUNT), 1);
    // Turns run downwards, so after dealer 0 comes chair 3.
    EXPECT_EQ(word(mahjong_record::RESULT_NEXT_DEALER), 3);  // the dealer lost: it passes on
    EXPECT_EQ(word(mahjong_record::RESULT_WINNING_TILE), 77);
    EXPECT_EQ(word(RS_CHAIR_COUNT), 4);
    CKwzpGameData data;
    ASSERT_EQ(data.StoreResultRecord(result.data(), result.size()), 1);
    EXPECT_EQ(data.GetResultChair(), 1);

    // The next seating makes the result's next dealer the dealer, with a new streak.
    std::vector<int32_t> words(result.size() / 4);
    // The record was built as bytes; copying it into a vector of words gives SetupSeats properly
    // aligned integers.
    std::memcpy(words.data(), result.data(), result.size());
    EXPECT_EQ(t.SetupSeats(words.data(), int(words.size())), 1);
    EXPECT_EQ(t.GetDealer(), 3);
    EXPECT_EQ(t.DealerStreak(), 1);
}

TEST_F(KwzpTableTest, PreparedRoundWallTailAndDraws) {
    CKwzpTable t;
    t.SetDice(3, 4, 1, 1);
    t.ChooseDealer();
    ASSERT_EQ(t.Wall().size(), 136u);
    EXPECT_EQ(t.CheckWall(), 1);
    const int dealer = t.GetDealer();
    ASSERT_GE(dealer, 0);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(t.CountHandTiles(c), c == dealer ? 14 : 13) << c;
    EXPECT_EQ(t.CanStartRound(), 1);
    int position = -2;
    const int start = t.GetDealStartPosition();
    const int tile = t.PeekTailTile(&position);
    // The first tail tile is two positions before the deal start, wrapped round the wall. Peeking
    // leaves it there, so GetWallTile still finds the same tile.
    EXPECT_EQ(position, (start - 2 + 136) % 136);
    EXPECT_EQ(tile, t.GetWallTile(position));

    // A head draw ends the pending gang and the claim options; the discard no longer follows
    // a replacement.
    t.m_discardAfterReplacement = 1;
    t.AddStatus(TABLE_STATUS_EXPOSED_GANG_PENDING);
    // Adding 3 modulo 4 is one step down, which is the next chair in turn order.
    const int next = (dealer + 3) % 4;
    const int drawn = t.DrawFromHead(next);
    ASSERT_GE(drawn, 0);
    EXPECT_EQ(t.Wall()[size_t(drawn)].owner, next);
    EXPECT_EQ(t.m_discardAfterReplacement, 0);
    EXPECT_EQ(t.GetStatus() & TABLE_STATUS_EXPOSED_GANG_PENDING, 0u);
    EXPECT_EQ(t.CountHandTiles(next), 14);

    CKwzpTable empty;
    // Starts at a value that is no answer, to show that a failed peek writes -1 to the position
    // and does not leave it alone.
    int none = 5;
    EXPECT_EQ(empty.PeekTailTile(&none), -1);
    EXPECT_EQ(none, -1);
}

TEST_F(KwzpTableTest, ConcealedGangGivesTheReplacementTurn) {
    CKwzpTable t;
    // Four of the five tiles are held; 1p stays in the wall behind them.
    LayHand(t, tn::Ids("5555m 1p"), 2, 4);
    t.AddStatus(TABLE_STATUS_CLAIM_WINDOW | TABLE_STATUS_AFTER_PENG);
    const std::vector<int32_t> ids = tn::Ids("5555m");
    const int32_t action[10] = {0, 0, 0, 2, 2, ids[3], ids[0], ids[1], ids[2], 0};
    EXPECT_EQ(t.ExecuteConcealedGang(action, 10), 0);
    EXPECT_EQ(t.GetCurrentChair(), 2);
    // The gang must close the claim window and end the state after a peng, and open the chair's
    // own turn with a replacement due. The mask holds all four bits, so one left over from before
    // would show.
    EXPECT_EQ(t.GetStatus() & (TABLE_STATUS_OWN_TURN | TABLE_STATUS_AFTER_REPLACEMENT | TABLE_STATUS_CLAIM_WINDOW |
                               TABLE_STATUS_AFTER_PENG),
              TABLE_STATUS_OWN_TURN | TABLE_STATUS_AFTER_REPLACEMENT);
    EXPECT_EQ(t.m_gangScore[2], 6);
}

TEST_F(KwzpTableTest, TheTablesHuTests) {
    struct Case {
        const char* name;
        const char* hand;
        const char* tile;
        bool marked;
        int hu;
    };
    // The first hand ends in 2345p and waits on 2p and 5p; 7p completes nothing. The hand with 5s
    // has the shape of a win once a second 5s comes, and is still refused because m, p and s are
    // all in it. Taking the chair's mark away turns the winning hand into 0.
    const Case cases[] = {
        {"a winning hand", "123456789m 234p 5p", "5p", true, 8},
        {"no mark on the chair", "123456789m 234p 5p", "5p", false, 0},
        {"three suits never win", "123456789m 234p 5s", "5s", true, 0},
        {"no hu", "123456789m 234p 5p", "7p", true, 0},
    };
    for (const Case& c : cases) {
        CKwzpTable t;
        t.HandCountsRef(0) = tn::Counts(c.hand);
        if (!c.marked) t.m_huMark[0] = 0;
        HuRecord r;
        ClearHuRecord(&r);
        EXPECT_EQ(t.TestHu(0, tn::Tile(c.tile), &r, HU_MODE_SCAN), c.hu) << c.name;
        // Emptied again because TestHu may have filled it: EvaluateBestHu must start from a clean
        // record, and the meld count checked below must be its own work.
        ClearHuRecord(&r);
        const int total = t.EvaluateBestHu(0, tn::Tile(c.tile), &r, HU_MODE_SCAN);
        EXPECT_EQ(total > 0, c.hu == 8) << c.name;
        if (c.hu) {
            EXPECT_GT(r.meldCount, 0) << c.name;
        }
    }
}

TEST_F(KwzpTableTest, ClaimOptionsOfThisGame) {
    MahjongTableParams p;
    // This game's own rule word forbids a hu on a discard. The flag is taken out here so that the
    // hu options can be tested at all; the table named game below keeps it and answers 0 for the
    // same hand.
    p.ruleFlags = RULE_FLAGS_DEFAULT & ~RULE_FLAG_NO_HU_MODE1;
    p.callbacks.shape = &CKwzpTable::GetShapeCallback;
    p.callbacks.value = &CKwzpTable::GetValueCallback;
    CKwzpTable t(p);
    t.HandCountsRef(1) = tn::Counts("1122334455667m");  // seven pairs: it scores without a self-draw
    t.HandCountsRef(2) = tn::Counts("555z 55p 1m");
    HuRecord r;
    struct Case {
        const char* name;
        int chair;
        const char* tile;
        int32_t passed;
        int ready;
        int mark;
        int options;
    };
    // The hu hand is six pairs and a single 7m. Each case sets the passed count of index 7, the
    // ready mark and the chair mark anew, so the cases do not depend on their order. Three 5z in
    // hand allow both peng and gang, two 5p just the peng.
    const Case cases[] = {
        {"hu on a discard", 1, "7m", 0, 0, 0, 8},
        {"an index let pass since the last turn", 1, "7m", 1, 0, 0, 0},
        {"... unless the chair is ready", 1, "7m", 1, 1, 0, 8},
        {"peng and gang of a dragon", 2, "5z", 0, 0, 0, RULE_RESULT_PENG | RULE_RESULT_GANG},
        {"the chair's mark forbids both", 2, "5z", 0, 0, 1, 0},
        {"the mark forbids the peng of any tile", 2, "5p", 0, 0, 1, 0},
        {"peng of a suit tile", 2, "5p", 0, 0, 0, RULE_RESULT_PENG},
    };
    for (const Case& c : cases) {
        t.m_passedCounts[c.chair][7] = c.passed;
        t.m_firstReadyMark[c.chair] = c.ready;
        t.m_chairMark[c.chair] = c.mark;
        ClearHuRecord(&r);
        EXPECT_EQ(t.GetClaimOptions(c.chair, tn::Tile(c.tile), &r, 11), c.options) << c.name;
    }
    CKwzpTable game;  // this game's rule word: no hu on a discard
    game.HandCountsRef(1) = t.HandCountsRef(1);
    ClearHuRecord(&r);
    EXPECT_EQ(game.GetClaimOptions(1, tn::Tile("7m"), &r, 15), 0);
    EXPECT_EQ(game.GetClaimOptions(1, tn::IdOf(41), &r, 15), 0);  // a flower
}

TEST_F(KwzpTableTest, TimeOutsOfThisGame) {
    plat::ManualClock clock{90000};
    // The clock must be in place before the table is made, since the elapsed times below count
    // from a tick taken from it.
    plat::SetClock(&clock);
    struct Claims : CKwzpTable {
        void SetOptions(int chair, int32_t options) { m_claimOptions[chair] = options; }
    } t;
    t.SetCurrentChair(2);
    t.AddStatus(TABLE_STATUS_CLAIM_WINDOW);
    t.SetOptions(0, 1);
    uint32_t elapsed = 7;
    // The claim wait is 10 s by default, with 2 s more allowed. At exactly 12000 ms the chair is
    // not yet late; one millisecond more makes it so.
    clock.Advance(12000);
    EXPECT_EQ(t.IsClaimTimedOut(2, &elapsed), 0);
    EXPECT_EQ(elapsed, 12000u);
    EXPECT_EQ(t.IsClaimTimedOut(1, &elapsed), 0);  // not the current chair
    clock.Advance(1);
    EXPECT_EQ(t.IsClaimTimedOut(2, &elapsed), 1);
    t.SetOptions(0, 0);
    EXPECT_EQ(t.IsClaimTimedOut(2, &elapsed), 1);
    // Brings the total to 18000 ms, again the last moment still in time.
    clock.Advance(18000 - 12001);
    EXPECT_EQ(t.IsDiscardTimedOut(2), 0);
    clock.Advance(1);
    EXPECT_EQ(t.IsDiscardTimedOut(2), 1);  // more than (15 + 3) s
    CKwzpTable fresh;
    fresh.SetCurrentChair(0);
    fresh.AddStatus(TABLE_STATUS_CLAIM_WINDOW);
    EXPECT_EQ(fresh.IsClaimTimedOut(0, nullptr), 1);  // nobody else has options left
    // The clock is a local of this test, so the pointer has to be withdrawn before the test ends
    // or later tests would read a dead object.
    plat::SetClock(nullptr);
}

TEST_F(KwzpTableTest, TailDrawsAndFlowersAtTheStart) {
    CKwzpTable t;
    std::vector<int> ids;
    for (int i = 0; i < 136; ++i) ids.push_back(i);
    ids[60] = tn::IdOf(41);  // a flower among chair 0's tiles
    FillWall(t, ids);
    for (int p = 60; p < 64; ++p) {
        t.WallRef()[size_t(p)].status = TILE_IN_HAND;
        t.WallRef()[size_t(p)].owner = 0;
        t.AddWallTileToHand(0, p);
    }
    // Fixes where the tail begins: from start 48 the tail positions are 46, 47, 44, 45. The flower
    // takes 46, the first draw 47, and the next would be 44.
    t.SetDealStart(48);
    EXPECT_EQ(t.CanStartRound(), 1);
    EXPECT_EQ(t.FindFlowerInHand(0), -1);
    EXPECT_EQ(t.CountHandTiles(0), 4);  // the flower replaced by the tail tile at 46
    EXPECT_EQ(t.Wall()[46].owner, 0);
    EXPECT_EQ(t.MeldList(0, MELDS_PENG).size(), 0u);
    int position = 0;
    EXPECT_EQ(t.PeekTailTile(&position), 47);
    EXPECT_EQ(t.DrawFromTail(1), 47);
    t.WallRef()[44].status = TILE_OUT_OF_PLAY;  // out of the wall: the draw takes 45
    EXPECT_EQ(t.DrawFromTail(1), 45);
    EXPECT_EQ(t.DrawFromTail(1), -1);  // position 45 again is taken, and so is 46
    EXPECT_EQ(t.DrawFromTail(9), -1);
    // The draws that failed are not counted.
    EXPECT_EQ(t.DrawCount(1), 2);
}

TEST_F(KwzpTableTest, ClaimPriorities) {
    CKwzpTable t;
    // The best option gives the base: chi 100, peng 200, gang 300, hu 400. The steps from the
    // discarder in turn order are taken off, so for discarder 0 chair 3 loses 1, chair 2 loses 2
    // and chair 1 loses 3: 200 - 2 = 198 here, 400 - 3 = 397 for chair 1's hu.
    EXPECT_EQ(t.GetClaimPriority(2, 0, RULE_RESULT_PENG), 198);
    EXPECT_EQ(t.GetClaimPriority(3, 0, RULE_RESULT_PENG), 199);
    EXPECT_EQ(t.GetClaimPriority(1, 0, 8 | RULE_RESULT_PENG), 397);
    EXPECT_EQ(t.GetClaimPriority(1, 0, RULE_RESULT_GANG | RULE_RESULT_PENG), 297);
    EXPECT_EQ(t.GetClaimPriority(3, 0, RULE_RESULT_CHI), 99);
    EXPECT_EQ(t.GetClaimPriority(0, 0, RULE_RESULT_PENG), 200);
    EXPECT_EQ(t.GetClaimPriority(3, 0, 0), 0);
    MahjongTableParams several;
    several.ruleFlags = RULE_FLAGS_DEFAULT | RULE_FLAG_MULTIPLE_WINNERS;
    CKwzpTable s(several);
    // When several chairs may win on one tile the distance is not taken off, so two hu claims are
    // equal and neither shuts the other out.
    EXPECT_EQ(s.GetClaimPriority(1, 0, 8), 400);
    EXPECT_EQ(s.GetClaimPriority(2, 0, 8), 400);
}

TEST_F(KwzpTableTest, DealAdjustmentExchangesTilesOutsideTheMainSuit) {
    for (int most : {0, 3}) {
        MahjongTableParams room;
        room.roomId = 5;
        room.callbacks.shape = &CKwzpTable::GetShapeCallback;
        room.callbacks.value = &CKwzpTable::GetValueCallback;
        CKwzpTable t(room);
        WriteSettings("[AdjustDeal]\r\n5=1\r\nmaxAdjustNum5=" + std::to_string(most) + "\r\n");
        EXPECT_EQ(t.IsAdjustDealOn(), 1);
        EXPECT_EQ(t.GetMaxAdjustNum(), most);
        t.SetDice(3, 4, 2, 2);
        t.ChooseDealer();  // deals, then adjusts
        ASSERT_EQ(t.Wall().size(), 136u);
        std::set<int32_t> unique;
        for (const WallTile& w : t.Wall()) unique.insert(w.tile);
        // Tiles are exchanged, not replaced: a tile lost or doubled on the way would make the set
        // smaller than 136.
        EXPECT_EQ(unique.size(), 136u) << most;
        int32_t indicator[49];
        t.BuildRoundInfo(indicator, 49);
        // The joker is the tile that follows the indicator in its cycle. This would fail if the
        // adjustment moved the indicator after the joker was settled.
        EXPECT_EQ(t.JokerTile1(), t.GetNextTileInCycle(indicator[RI_JOKER_INDICATOR])) << most;
        for (int c = 0; c < 4; ++c) {
            // The counts follow the exchanged wall.
            int32_t tiles[32];
            const int n = t.ListHandTiles(c, tiles, 32);
            TileCounts counts{};
            for (int k = 0; k < n; ++k) ++counts[size_t(t.TileToIndex(tiles[k]))];
            EXPECT_EQ(counts, t.HandCountsRef(c)) << most << " chair " << c;
        }
    }
    // A wall in id order from deal start 0, dealer 0: chairs 3, 2 and 1 each hold 8 of the first
    // suit and 5 of the second; chair 0 12 and 2. With at most 3 exchanges each, the second-suit
    // tiles are exchanged in deal order with the undealt tiles from position 53 on, passing over
    // the joker indicator at 60.
    struct Dealt : CKwzpTable {
        void Prepare() {
            m_dealer = m_firstReceiver = 0;
            m_dealStart = 0;
            m_jokerIndicator = 60;
            m_wall.clear();
            std::vector<int32_t> ids;
            for (int i = 0; i < 136; ++i) ids.push_back(i);
            FillWall(ids);
            DealTiles();
        }
    } t;
    // The number after maxAdjustNum is the room id, which is -1 for a table made without
    // parameters.
    WriteSettings("[AdjustDeal]\r\nmaxAdjustNum-1=3\r\n");
    t.Prepare();
    ASSERT_EQ(t.AdjustDeal(), 1);
    struct Swap {
        int position, id;
    };
    // Chair 3's 36, 37, 38 go to 53, 54, 55 and its fourth, 39, stays because three is the limit.
    // Chair 2 takes 56 to 58, chair 1 takes 59, 61 and 62, passing over 60, and chair 0's two
    // tiles at 48 and 49 take 63 and 64. That is 11 exchanges, so 65 is left alone. An exchange
    // works both ways: 53 now holds 36.
    for (const Swap& x : {Swap{36, 53}, Swap{37, 54}, Swap{38, 55}, Swap{39, 39}, Swap{40, 56}, Swap{42, 58},
                          Swap{44, 59}, Swap{45, 61}, Swap{46, 62}, Swap{47, 47}, Swap{48, 63}, Swap{49, 64},
                          Swap{50, 50}, Swap{53, 36}, Swap{60, 60}, Swap{61, 45}, Swap{64, 49}, Swap{65, 65}})
        EXPECT_EQ(t.Wall()[size_t(x.position)].tile, x.id) << x.position;
    EXPECT_EQ(t.Wall()[53].owner, -1);  // owner and status stay with the positions
    EXPECT_EQ(t.Wall()[36].owner, 3);
    EXPECT_EQ(t.Wall()[36].status, TILE_IN_HAND);
    for (int c = 0; c < 4; ++c) {
        int32_t tiles[32];
        const int n = t.ListHandTiles(c, tiles, 32);
        TileCounts counts{};
        for (int k = 0; k < n; ++k) ++counts[size_t(t.TileToIndex(tiles[k]))];
        EXPECT_EQ(counts, t.HandCountsRef(c)) << c;
    }

    MahjongTableParams sixteen;
    sixteen.ruleFlags = RULE_FLAGS_DEFAULT | RULE_FLAG_SIXTEEN_TILES;
    CKwzpTable s(sixteen);
    s.ChooseDealer();
    // A copy, not a reference, since a reference would follow the table's wall and the comparison
    // below would prove nothing.
    const std::vector<WallTile> before = s.Wall();
    EXPECT_EQ(s.AdjustDeal(), 0);
    for (size_t p = 0; p < before.size(); ++p) EXPECT_EQ(before[p].tile, s.Wall()[p].tile);
}

// The tiles of a chair in hand, by index, from a wall laid by LayHand-like helpers.
int32_t HandTile(const CKwzpTable& t, int chair, const char* tile, int skip = 0) {
    // Compares shape and value, so any copy of the tile will do, in wall order. The skip count
    // stands last in the condition and goes down on a matching tile alone: skip 1 gives the second
    // copy. The answer is -1 when too few are held.
    for (const WallTile& w : t.Wall())
        if (w.owner == chair && w.status == TILE_IN_HAND &&
            GetTileShape(w.tile, 0) == GetTileShape(tn::Tile(tile), 0) &&
            GetTileValue(w.tile, 0) == GetTileValue(tn::Tile(tile), 0) && skip-- == 0)
            return w.tile;
    return -1;
}

// Lays hands one after another from wall position 0: hands[c] for chair c.
void LayHands(CKwzpTable& t, const std::vector<std::string>& hands) {
    // The owners list covers the dealt tiles alone; the rest of the 136 ids follow in the wall
    // with no owner.
    std::vector<int> ids, owners;
    // Every hand text is turned into ids by itself, so two hands may ask for the same copy. A
    // taken id moves on to the next copy, 9 further in the suits and 7 in the honours: after 5m
    // has used 4, 555m becomes 13, 22, 31. No tile may be asked for more than four times, or the
    // id would run into another kind: 4 + 36 = 40 is 5p.
    std::set<int> used;
    for (size_t c = 0; c < hands.size(); ++c)
        for (int32_t id : tn::Ids(hands[c])) {
            while (used.count(id)) id += id < 108 ? 9 : 7;
            used.insert(id);
            ids.push_back(id);
            owners.push_back(int(c));
        }
    for (int id = 0; id < 136; ++id)
        if (!used.count(id)) ids.push_back(id);
    FillWall(t, ids);
    for (size_t p = 0; p < owners.size(); ++p) {
        t.WallRef()[p].status = TILE_IN_HAND;
        t.WallRef()[p].owner = owners[p];
        t.AddWallTileToHand(owners[p], int(p));
    }
}

// Chair 2 holds three 5m and can claim the discard. The other chairs count as having answered at
// once: chair 0 discarded, chair 1 has nothing to claim with and chair 3 is out. The discard also
// wipes what chair 0 had let pass earlier and marks index 5 for all four chairs.
TEST_F(KwzpTableTest, DiscardOpensTheClaimsOfThisGame) {
    CKwzpTable t;
    LayHands(t, {"5m 9p", "1s 2s", "555m 1s", "123m"});
    t.m_outKind[3] = OUT_HU_ON_DISCARD;
    t.m_passedCounts[0][7] = 1;
    const int32_t five = HandTile(t, 0, "5m");
    std::vector<int32_t> tiles(64, -1);
    tiles[0] = five;
    ASSERT_EQ(t.DiscardTiles(0, tiles.data(), 64), 1);
    EXPECT_EQ(t.GetTileStatus(five), TILE_OUT_OF_PLAY);
    EXPECT_EQ(t.CountHandTiles(0), 1);
    EXPECT_EQ(std::vector<int32_t>(t.m_answered, t.m_answered + 4), (std::vector<int32_t>{1, 1, 0, 1}));
    EXPECT_EQ(t.m_claimList[0][0], 2);  // peng and gang both possible
    EXPECT_EQ(t.m_claimList[0][1], five);
    EXPECT_EQ(t.m_passedCounts[0][7], 0);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(t.m_passedCounts[c][5], 1) << c;

    // Chair 2's peng: refused while a higher claim priority is kept or the tile already won.
    t.EnterClaimWindow();
    std::vector<int32_t> peng(12, -1);
    // Word 3 is the claimer, word 4 the discarder, word 5 the claimed tile, and words 6 and 7 the
    // two tiles from the claimer's hand, which must be different copies.
    peng[3] = 2, peng[4] = 0, peng[5] = five, peng[6] = HandTile(t, 2, "5m"), peng[7] = HandTile(t, 2, "5m", 1);
    peng[11] = 2;
    // Chair 2's peng is worth 198, so a kept hu claim of 397 shuts it out until that claim is
    // cleared.
    t.m_claimPriority[1] = 397;
    EXPECT_EQ(t.ValidatePengRequest(peng.data(), 12), 0);
    t.m_claimPriority[1] = 0;
    t.m_winTile[3] = five;
    EXPECT_EQ(t.ValidatePengRequest(peng.data(), 12), 0);
    t.m_winTile[3] = -1;
    EXPECT_EQ(t.ValidatePengRequest(peng.data(), 12), 1);
    EXPECT_EQ(t.PassClaim(2, 0), 1);  // chair 2 passes: every chair has answered
    EXPECT_EQ(t.PassClaim(2, 0), 0);  // ... and cannot pass twice
    EXPECT_EQ(t.ExecutePeng(peng.data(), 12), 0);
    EXPECT_EQ(t.MeldList(2, MELDS_PENG).size(), 1u);
    EXPECT_EQ(t.GetCurrentChair(), 2);
}

TEST_F(KwzpTableTest, ClaimPriorityWaitsAndAnAutomaticDiscard) {
    struct Claims : CKwzpTable {
        void Options(int chair, int32_t options) { m_claimOptions[chair] = options; }
        void Discarded() { m_lastDiscardTick = plat::TickCount(); }
    } t;
    plat::ManualClock clock{70000};
    plat::SetClock(&clock);
    t.Discarded();
    t.Options(1, 8);
    t.Options(2, RULE_RESULT_PENG);
    std::vector<int32_t> peng(10, -1);
    peng[3] = 2, peng[4] = 0;
    // Chair 1's hu (397) outranks chair 2's peng (198): the peng waits.
    EXPECT_EQ(t.IsHuPendingElsewhere(peng.data(), 10), 1);
    EXPECT_EQ(t.m_claimingChair, 2);
    EXPECT_EQ(t.m_claimPriority[2], 198);
    // The default claim wait is 10 s, so at 9 s the peng no longer has to wait for chair 1, and
    // its kept priority is cleared.
    clock.Advance(9000);  // the claim wait less a second has passed
    EXPECT_EQ(t.IsHuPendingElsewhere(peng.data(), 10), 0);
    EXPECT_EQ(t.m_claimPriority[2], 0);
    plat::SetClock(nullptr);

    CKwzpTable a;
    LayHands(a, {"", "5m 7p 9s"});
    std::vector<int32_t> request(90, 0);
    request[3] = 1;
    ASSERT_EQ(a.MakeAutoDiscard(request.data(), 90), 1);
    EXPECT_EQ(request[26], HandTile(a, 1, "9s"));  // the most recent tile in the wall's order
    EXPECT_EQ(request[25], 1);
    EXPECT_EQ(request[20], 1);
    EXPECT_EQ(request[27], -1);
    a.m_keepList[0] = 29;  // 9s is kept: the next most recent goes
    a.MakeAutoDiscard(request.data(), 90);
    EXPECT_EQ(request[26], HandTile(a, 1, "7p"));
    // The ready mark outranks the keep list: 9s is still listed there and is discarded all the
    // same. The preset tile set next outranks both.
    a.m_firstReadyMark[1] = 1;  // a ready chair discards what it drew
    a.MakeAutoDiscard(request.data(), 90);
    EXPECT_EQ(request[26], HandTile(a, 1, "9s"));
    a.m_presetDiscard[1] = HandTile(a, 1, "5m");
    a.MakeAutoDiscard(request.data(), 90);
    EXPECT_EQ(request[26], HandTile(a, 1, "5m"));
    EXPECT_EQ(a.MakeAutoDiscard(request.data(), 89), 0);
}

TEST_F(KwzpTableTest, SelfDrawnHuIsResolvedAndRecorded) {
    CKwzpTable t;
    LayHands(t, {"1s", "123456789m 234m 55m", "2s", "3s"});
    // Neither mark bears on the win itself: they come back in the winner's payer row below, as 1
    // for chair 2 and 2 for chair 3.
    t.m_firstReadyMark[2] = 1;
    t.m_secondReadyMark[3] = 1;
    const int32_t five = HandTile(t, 1, "5m");
    std::vector<int32_t> hu(10, 0);
    hu[3] = 1, hu[4] = 1, hu[5] = five, hu[6] = int32_t(HU_MODE_SELF_DRAWN);
    t.SetCurrentChair(1);
    t.AddStatus(TABLE_STATUS_OWN_TURN);
    EXPECT_EQ(t.ValidateHuRequest(hu.data(), 10), 1);
    ASSERT_EQ(t.ExecuteHu(hu.data(), 10), 1);
    EXPECT_EQ(t.m_outKind[1], OUT_SELF_DRAWN);
    EXPECT_EQ(t.m_winTile[1], five);
    EXPECT_GT(t.HuValue(1), 0);
    EXPECT_EQ(t.ValidateHuRequest(hu.data(), 10), 1);  // out already, not yet recorded
    // ExecuteHu marks the chair out and RecordHu gives it its place in the order of winners.
    // Between the two the request still validates; after the second it does not, so one win cannot
    // be recorded twice.
    EXPECT_EQ(t.RecordHu(1, 1, five), 4);
    EXPECT_EQ(t.m_huOrder[1], 1);
    EXPECT_EQ(t.ValidateHuRequest(hu.data(), 10), 0);  // recorded
    EXPECT_EQ(t.GetCurrentChair(), 0);                 // after chair 1 comes chair 0
    EXPECT_EQ(t.GetStatus() & (TABLE_STATUS_OWN_TURN | TABLE_STATUS_CLAIM_WINDOW), TABLE_STATUS_CLAIM_WINDOW);
    EXPECT_EQ(std::vector<int32_t>(t.m_winnerPayer[1], t.m_winnerPayer[1] + 4), (std::vector<int32_t>{0, 0, 1, 2}));
    // A hand that does not win leaves the chair playing.
    hu[3] = 0, hu[4] = 0, hu[5] = HandTile(t, 0, "1s");
    EXPECT_EQ(t.ExecuteHu(hu.data(), 10), 0);
    EXPECT_EQ(t.m_outKind[0], OUT_PLAYING);
}

TEST_F(KwzpTableTest, TailPositions) {
    CKwzpTable t;
    std::vector<int> positions;
    for (int count = 0; count < 4; ++count) {
        int tail = count, flag = 7;
        positions.push_back(t.TailPosition(48, 0, 136, &tail, &flag));
        EXPECT_EQ(tail, count + 1);
        EXPECT_EQ(flag, 0);
    }
    // With an even count the position is start - 2 - count, with an odd one start - count: 46, 47,
    // 44, 45 from start 48.
    EXPECT_EQ(positions, (std::vector<int>{46, 47, 44, 45}));
    int tail = 0, flag = 0;
    // Start 1 goes two back to -1, which wraps to 135.
    EXPECT_EQ(t.TailPosition(1, 0, 136, &tail, &flag), 135);
}

TEST_F(KwzpTableTest, ExposedGangExtraHuAndTheClaimedDiscard) {
    CKwzpTable t;
    LayHands(t, {"5m 1s", "2s", "555m 3s", "4s"});
    for (int c = 0; c < 4; ++c) t.m_passedCounts[c][9] = 1;
    const int32_t five = HandTile(t, 0, "5m");
    std::vector<int32_t> tiles(64, -1);
    tiles[0] = five;
    t.DiscardTiles(0, tiles.data(), 64);
    std::vector<int32_t> gang(12, -1);
    // Word 5 is the claimed discard and words 6 to 8 are the three copies from the hand. The
    // claimed tile ends in the last slot of the meld, after the claimer's own.
    gang[3] = 2, gang[4] = 0, gang[5] = five, gang[9] = 1, gang[11] = 2;
    for (int k = 0; k < 3; ++k) gang[6 + k] = HandTile(t, 2, "5m", k);
    EXPECT_EQ(t.ExecuteExposedGang(gang.data(), 12), 0);
    ASSERT_EQ(t.MeldList(2, MELDS_EXPOSED_GANG).size(), 1u);
    EXPECT_EQ(t.MeldList(2, MELDS_EXPOSED_GANG)[0].tiles[3], five);
    EXPECT_EQ(t.GetTileStatus(five), TILE_GANG_CLAIMED);
    EXPECT_EQ(t.CountHandTiles(2), 1);
    EXPECT_EQ(t.m_gangScore[2], 3);        // one unit from each other chair
    EXPECT_EQ(t.m_passedCounts[3][9], 0);  // chair 3 sits between the discarder and the claimer
    EXPECT_EQ(t.m_passedCounts[1][9], 1);
    EXPECT_EQ(t.ReplacementChain(), 1);
    EXPECT_EQ(t.GetCurrentChair(), 2);

    // Several winners: a hu claim waits for another chair that may still win on the tile.
    MahjongTableParams several;
    several.ruleFlags = RULE_FLAGS_DEFAULT | RULE_FLAG_MULTIPLE_WINNERS;
    struct Extra : CKwzpTable {
        using CKwzpTable::CKwzpTable;
        void Open(int chair) {
            m_claimOptions[chair] = 8;
            m_lastDiscardTick = plat::TickCount();
        }
    } x(several);
    plat::ManualClock clock{10000};
    plat::SetClock(&clock);
    x.Open(3);
    std::vector<int32_t> hu(10, 0);
    hu[3] = 1, hu[4] = 0, hu[6] = int32_t(HU_MODE_1);
    // Chair 3 may still win on the same discard, so chair 1's hu is put in the queue: its priority
    // is kept and it counts as having answered.
    EXPECT_EQ(x.QueueExtraHu(hu.data(), 10), 1);
    EXPECT_EQ(x.m_claimPriority[1], 400);
    EXPECT_EQ(x.m_answered[1], 1);
    clock.Advance(9000);
    EXPECT_EQ(x.QueueExtraHu(hu.data(), 10), 0);
    EXPECT_EQ(x.m_claimPriority[1], 0);
    hu[6] = int32_t(HU_MODE_SELF_DRAWN);
    // A self-draw has no discard for others to claim, so it is not queued.
    EXPECT_EQ(x.QueueExtraHu(hu.data(), 10), 0);
    plat::SetClock(nullptr);

    // The claimed discard leaves the discarder's list once a winner is kept.
    struct Won : CKwzpTable {
        void Keep() { m_winnerCount = 1; }
    } d;
    LayHands(d, {"7m 1s"});
    const int32_t seven = HandTile(d, 0, "7m");
    tiles[0] = seven;
    d.DiscardTiles(0, tiles.data(), 64);
    std::vector<int32_t> claim(10, 0);
    claim[3] = 2, claim[4] = 0, claim[5] = seven, claim[6] = int32_t(HU_MODE_1);
    EXPECT_EQ(d.TakeClaimedDiscard(claim.data(), 10, 1), 0);  // no winner kept yet
    d.Keep();
    EXPECT_EQ(d.TakeClaimedDiscard(claim.data(), 10, 1), 1);
    d.m_passedCounts[3][7] = 1;
    // With a result of 0 the claim is dropped before it touches what the chairs have let pass.
    EXPECT_EQ(d.TakeClaimedDiscard(claim.data(), 10, 0), 0);  // no positive result
    EXPECT_EQ(d.m_passedCounts[3][7], 1);
}

}  // namespace
