/*
 * Checks the table's basic rules, the ones that hold before any particular game is layered on top:
 * turn order, time limits, the countdown, seating, groups, resets and the guards on settlement
 * sums. Time comes from a clock moved by hand, so limits can be tested to the millisecond, on both
 * sides of the boundary. The probe subclass opens protected fields, which lets a test put a table
 * straight into the wanted state and read back what a call left behind. Tables are made inside the
 * tests, after the fixture has installed the clock.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/clock.h"
#include "rules/tables/game_table.h"

namespace {

// Exposes the fields that the derived layers set, and switches the countdown on.
class ProbeTable : public CGameTable {
public:
    explicit ProbeTable(int chairs = 4) : CGameTable(-1, -1, 1, chairs, 0xB001272B, 0, 3) {}
    // Off by default, so a test first sees the refusal and then sets countDownAllowed to get a
    // running countdown.
    int CanCountDown() override { return countDownAllowed; }
    int countDownAllowed = 0;
    using CGameTable::m_arrivalCheckOn;
    using CGameTable::m_arrivalTick;
    using CGameTable::m_blockMatrix;
    using CGameTable::m_chairExtra;
    using CGameTable::m_chairFlags;
    using CGameTable::m_dealer;
    using CGameTable::m_group;
    using CGameTable::m_idleRounds;
    using CGameTable::m_optionWord;
    using CGameTable::m_passMark;
    using CGameTable::m_rightsWord;
    using CGameTable::m_roundCounter;
    using CGameTable::m_thinkMs;
};

// A seated user who reports himself as not active, needed to tell the count of active users from
// the count of seated ones.
class InactiveUser : public TableUser {
public:
    using TableUser::TableUser;
    bool IsActive() const override { return false; }
};

class GameTableTest : public ::testing::Test {
protected:
    void SetUp() override { plat::SetClock(&clock); }
    void TearDown() override { plat::SetClock(nullptr); }
    plat::ManualClock clock{50000};
};

TEST_F(GameTableTest, ChairOrder) {
    ProbeTable t;
    // The turn goes downwards: after chair 0 comes 3, then 2, then 1, and the previous chair is
    // one higher. Any chair outside 0 to 3 gives -1 both ways, including 4, which would exist at a
    // larger table.
    struct Case {
        int chair, next, prev;
    } cases[] = {{0, 3, 1}, {1, 0, 2}, {2, 1, 3}, {3, 2, 0}, {-1, -1, -1}, {4, -1, -1}, {8, -1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chair);
        EXPECT_EQ(t.GetNextChair(c.chair), c.next);
        EXPECT_EQ(t.GetPrevChair(c.chair), c.prev);
    }
    t.m_dealer = 2;
    EXPECT_EQ(t.GiveTurnToDealer(), 2);
    EXPECT_EQ(t.GetCurrentChair(), 2);
}

TEST_F(GameTableTest, ChairCountOutsideOneToEightIsClamped) {
    EXPECT_EQ(ProbeTable(0).GetChairCount(), 1);
    EXPECT_EQ(ProbeTable(12).GetChairCount(), 8);
}

TEST_F(GameTableTest, RandomChairsStayAtTheTable) {
    plat::SeedRandom(7);
    ProbeTable t(3);
    for (int i = 0; i < 200; ++i) {
        const int c = t.GetRandomChair();
        ASSERT_GE(c, 0);
        ASSERT_LT(c, 3);
    }
}

// Each table draws from its own source: two tables seeded alike repeat each other's draws however
// their draws and the process's interleave (several tables of one server then repeat a run).
TEST_F(GameTableTest, TablesSeededAlikeDrawAlikeWhateverElseDraws) {
    ProbeTable a(8), b(8), other(8);
    a.SeedRandom(41);
    b.SeedRandom(41);
    std::vector<int> fromA, fromB;
    for (int i = 0; i < 100; ++i) fromA.push_back(a.GetRandomChair());
    // Table b draws the same hundred chairs as a, but with another table and the process-wide
    // source drawing in between. A shared generator would make the two lists differ.
    for (int i = 0; i < 100; ++i) {
        other.GetRandomChair();
        plat::RandomNext();
        fromB.push_back(b.GetRandomChair());
    }
    EXPECT_EQ(fromA, fromB);
    // More than four different chairs out of eight must turn up, since two tables stuck on one
    // chair would also agree with each other.
    EXPECT_GT(std::set<int>(fromA.begin(), fromA.end()).size(), 4u);
}

TEST_F(GameTableTest, TurnTimeOutsOnManualClock) {
    ProbeTable t;
    // The limit is one second longer than asked for: (15 + 1) x 1000 = 16000 ms. The turn is over
    // at exactly 16000, the chair only at 16001.
    EXPECT_EQ(t.StartTurn(1, 15), 1);
    clock.Advance(15999);
    EXPECT_FALSE(t.IsTurnTimedOut());
    EXPECT_FALSE(t.IsChairTimedOut(1));
    clock.Advance(1);
    EXPECT_TRUE(t.IsTurnTimedOut());
    EXPECT_FALSE(t.IsChairTimedOut(1));  // the chair needs more than the time-out
    clock.Advance(1);
    EXPECT_TRUE(t.IsChairTimedOut(1));

    // An automatic chair is timed out at once; a chair out of range never.
    t.StartTurn(2, 15);
    EXPECT_FALSE(t.IsChairTimedOut(2));
    t.m_chairFlags[2] |= CHAIR_FLAG_AUTO;
    EXPECT_TRUE(t.IsChairTimedOut(2));
    EXPECT_TRUE(t.IsChairAuto(2));
    EXPECT_FALSE(t.IsChairTimedOut(9));
    // A four-seat table has no chair 7. The call is refused and chair 2 keeps the turn.
    EXPECT_EQ(t.StartTurn(7, 15), -1);
    EXPECT_EQ(t.GetCurrentChair(), 2);
}

TEST_F(GameTableTest, ThinkTimeIsSummedWhenTheTurnMoves) {
    ProbeTable t;
    t.StartTurn(0, 10);
    clock.Advance(3000);
    // Setting the chair that already has the turn must not restart its time, or the first 3000 ms
    // would be lost from the 5000 charged when the turn moves on.
    t.SetCurrentChair(0);  // same chair: nothing happens
    clock.Advance(2000);
    t.SetCurrentChair(3);
    EXPECT_EQ(t.m_thinkMs[0], 5000u);
    clock.Advance(700);
    // StartTurn books the time of the chair it takes the turn from, just as SetCurrentChair does,
    // here 700 ms for chair 3.
    t.StartTurn(2, 10);
    EXPECT_EQ(t.m_thinkMs[3], 700u);
    // SetCurrentChair keeps the time-out of the last StartTurn.
    clock.Advance(10999);
    // The move begins a new turn for chair 1 with the limit of (10 + 1) x 1000 = 11000 ms still in
    // force, so the turn runs out 11000 ms from here.
    t.SetCurrentChair(1);
    EXPECT_FALSE(t.IsTurnTimedOut());
    clock.Advance(11000);
    EXPECT_TRUE(t.IsTurnTimedOut());
}

TEST_F(GameTableTest, ActingChair) {
    ProbeTable t;
    t.StartTurn(1, 10);
    clock.Advance(3000);
    // Chair 1 has had the turn for 3 seconds. Asked about chair 2 with a limit of 3 the answer is
    // 2, but with a limit of 2 it is chair 1, the one whose turn it is. A chair that does not
    // exist gives -1.
    struct Case {
        int chair, seconds, acting;
    } cases[] = {{1, 0, 1}, {2, 3, 2}, {2, 2, 1}, {9, 3, -1}, {-1, 3, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(t.GetActingChair(c.chair, c.seconds), c.acting) << c.chair << " " << c.seconds;
}

TEST_F(GameTableTest, StallAndIdleLimits) {
    ProbeTable t;
    int32_t info[TABLE_INFO_WORDS] = {};
    // With 1 in this word the waiting table may idle for 60000 ms, and one more millisecond is too
    // long.
    info[34] = 1;
    t.SetTableInfo(info);
    EXPECT_TRUE(t.IsWaiting());
    clock.Advance(60000);
    EXPECT_FALSE(t.IsIdleTooLong());
    clock.Advance(1);
    EXPECT_TRUE(t.IsIdleTooLong());
    clock.Advance(60000);
    EXPECT_TRUE(t.IsTableStalled());  // 120001 ms without a status change

    // A change of status starts the stall time afresh, so the two minutes spent waiting no longer
    // count against the table.
    t.MarkPlaying();
    EXPECT_TRUE(t.IsPlaying());
    EXPECT_FALSE(t.IsWaiting());
    t.StartTurn(0, 4);  // time-out 5000: stalled after 2 x 5000 + 10000
    clock.Advance(19999);
    EXPECT_FALSE(t.IsTableStalled());
    clock.Advance(1);
    EXPECT_TRUE(t.IsTableStalled());
}

TEST_F(GameTableTest, TickDifferencesSurviveTheWrap) {
    // Starts 0x1000 ms before the 32-bit tick returns to zero, and the table is made afterwards so
    // that it works with these ticks.
    clock.SetTick(0xFFFFF000u);
    ProbeTable t;
    t.StartTurn(0, 0);
    // The tick is now 0x1000, smaller than at the start, yet the unsigned difference is still
    // 0x2000 = 8192 ms, well past the limit of 1000. Comparing the two ticks directly would report
    // no time-out.
    clock.Advance(0x2000);  // wraps past zero
    EXPECT_TRUE(t.IsTurnTimedOut());
}

TEST_F(GameTableTest, CountDown) {
    ProbeTable t;
    EXPECT_EQ(t.StartCountDown(1, 10), 0);  // this layer never counts down
    t.countDownAllowed = 1;
    // A countdown of no length is not started, even where counting is allowed.
    EXPECT_EQ(t.StartCountDown(1, 0), 0);
    EXPECT_EQ(t.StartCountDown(1, 10), 1);
    EXPECT_EQ(t.StartCountDown(1, 10), 0);  // already counting
    const uint32_t start = clock.TickCount();
    // Whole seconds are taken off the 10: after 2500 ms it is 10 - 2 = 8. The ends differ from
    // plain subtraction: the first second shows 9 instead of 10, and a countdown that has run out
    // shows 2, not 0.
    struct Case {
        uint32_t after;
        int left;
    } cases[] = {{0, 9}, {999, 9}, {1000, 9}, {2500, 8}, {9000, 1}, {10000, 2}, {60000, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after);
        EXPECT_EQ(t.GetCountDownLeft(start + c.after), c.left);
    }
    // Once play begins nothing is left to count, whatever the tick says.
    t.MarkPlaying();
    EXPECT_EQ(t.GetCountDownLeft(start), 0);
    // A first argument of 0 ends the countdown. It succeeds with a length of 0 and clears the
    // stored seconds.
    EXPECT_EQ(t.StartCountDown(0, 0), 1);
    EXPECT_EQ(t.GetCountDownSeconds(), 0);
}

TEST_F(GameTableTest, SeatTitles) {
    ProbeTable t;
    const std::string base = "游戏玩家";
    const char* stems[] = {"【甲】", "【乙】", "【丙】", "【丁】", "【戊】", "【己】", "【庚】", "【辛】"};
    // All eight titles exist even at this table of four, as the title depends on the chair number
    // alone. Outside 0 to 7 the bare name is returned.
    for (int c = 0; c < 8; ++c) EXPECT_EQ(t.GetSeatTitle(c), base + stems[c]) << c;
    EXPECT_EQ(t.GetSeatTitle(8), base);
    EXPECT_EQ(t.GetSeatTitle(-1), base);
}

TEST_F(GameTableTest, KickSettingsPath) {
    // The settings file lies beside the program: KwZpClient contributes KwZp to the file name, the
    // short abc is used whole. A program path without a directory gives an empty path, so there is
    // no file to look for.
    struct Case {
        const char* exe;
        const char* path;
    } cases[] = {
        {"/opt/game/KwZpClient", "/opt/game/KwZpsvr.ini"},
        {"/opt/game/abc", "/opt/game/abcsvr.ini"},
        {"KwZpClient", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CGameTable::KickSettingsPath(c.exe), c.path) << c.exe;
}

TEST_F(GameTableTest, KickTimeFromTheServerSettingsFile) {
    namespace fs = std::filesystem;
    // The process id in the name keeps test runs going on at the same time out of each other's
    // directory.
    const fs::path home = fs::temp_directory_path() / ("kwzp_kick_" + std::to_string(::getpid()));
    fs::create_directories(home);
    const char* old = std::getenv("KWZP_HOME");
    // Copied at once, because the text behind the pointer from getenv may change when setenv is
    // called.
    const std::string saved = old ? old : "";
    ::setenv("KWZP_HOME", home.c_str(), 1);
    ::setenv("KWZP_PROGRAM_DIR", home.c_str(), 1);

    ProbeTable t;
    EXPECT_EQ(t.GetKickTime(), 120);  // no file
    const std::string file = CGameTable::KickSettingsPath(t.ProgramPath());
    // Stops here if no path came out, since the rest of the test would write to a file without a
    // name.
    ASSERT_FALSE(file.empty());
    {
        // Binary mode keeps the \r\n line ends as written, and the inner block closes the file
        // before the table reads it.
        std::ofstream out(file, std::ios::binary);
        out << "[soloalone]\r\nKickTime = 45\r\n";
    }
    EXPECT_EQ(t.GetKickTime(), 45);
    {
        std::ofstream out(file, std::ios::binary);
        // The key is right but stands in another section, so it does not count and the default of
        // 120 returns. The same table answered 45 a moment ago, so the file is read again for each
        // call.
        out << "[Other]\r\nKickTime=45\r\n";
    }
    EXPECT_EQ(t.GetKickTime(), 120);

    if (old) {
        ::setenv("KWZP_HOME", saved.c_str(), 1);
        ::setenv("KWZP_PROGRAM_DIR", saved.c_str(), 1);
    } else {
        ::unsetenv("KWZP_HOME");
        ::unsetenv("KWZP_PROGRAM_DIR");
    }
    fs::remove_all(home);
}

TEST_F(GameTableTest, PlayersAndLookOn) {
    ProbeTable t(2);
    // The answer is the number of users now at the table, not the chair: 1 for the first, 2 for
    // the second, and -1 for any refusal.
    EXPECT_EQ(t.AddPlayer(std::make_unique<TableUser>(11, 0)), 1);
    EXPECT_EQ(t.AddPlayer(std::make_unique<TableUser>(12, 0)), -1);  // chair taken: the record is dropped
    EXPECT_EQ(t.AddPlayer(std::make_unique<TableUser>(13, 2)), -1);
    EXPECT_EQ(t.AddPlayer(nullptr), -1);
    // Marks a chair ready while nobody sits on it, so that the next user would inherit the mark if
    // seating did not clear it.
    t.SetChairReady(1);
    EXPECT_EQ(t.AddPlayer(std::make_unique<TableUser>(14, 1)), 2);
    EXPECT_EQ(t.m_chairFlags[1] & CHAIR_FLAG_READY, 0);  // seating clears ready
    EXPECT_TRUE(t.IsTableFull());
    EXPECT_EQ(t.AddPlayer(std::make_unique<TableUser>(15, 1)), -1);

    EXPECT_TRUE(t.IsPlayer(11));
    EXPECT_FALSE(t.IsLookOn(11));
    EXPECT_EQ(t.RemovePlayer(99, 1), -1);
    t.m_group[1] = 5;
    // Here the answer is the chair that the user had, and leaving also takes the chair out of its
    // group.
    EXPECT_EQ(t.RemovePlayer(14, 1), 1);
    EXPECT_EQ(t.GetSeat(1), nullptr);
    EXPECT_EQ(t.m_group[1], -1);
    EXPECT_EQ(t.GetUserCount(), 1);
    t.RemoveUserEverywhere(11, 1);
    EXPECT_TRUE(t.IsTableEmpty());
    EXPECT_EQ(t.GetSeat(0), nullptr);
}

TEST_F(GameTableTest, RemovingAnUnseatedUserKeepsTheChair) {
    ProbeTable t;
    t.AddPlayer(std::make_unique<TableUser>(1, 2));
    t.ClearChair(2);  // the record stays in the user map, unseated
    ASSERT_EQ(t.AddPlayer(std::make_unique<TableUser>(3, 2)), 2);
    t.m_group[2] = 4;
    // User 1 still names chair 2 in his record, which is why 2 is returned. The seat and its group
    // may be cleared only if the leaving user is the one sitting there.
    EXPECT_EQ(t.RemovePlayer(1, 1), 2);
    EXPECT_EQ(t.GetSeat(2)->userId, 3);  // the player now on chair 2 keeps it
    EXPECT_EQ(t.m_group[2], 4);
}

TEST_F(GameTableTest, ActiveAndSeatedCounts) {
    ProbeTable t;
    t.AddPlayer(std::make_unique<TableUser>(1, 0));
    auto idle = std::make_unique<TableUser>(2, 1);
    idle->idle = 1;
    t.AddPlayer(std::move(idle));
    t.AddPlayer(std::make_unique<InactiveUser>(3, 2));
    t.AddPlayer(std::make_unique<TableUser>(0, 3));  // id 0 is seated but not counted as a user
    // Users 1 and 2 are active, as being idle does not make a user inactive; user 3 is left out
    // because IsActive says no. The seated count includes him and comes to 3.
    EXPECT_EQ(t.CountActiveUsers(), 2);
    EXPECT_EQ(t.CountSeatedUsers(), 3);
    t.SetLockedValue(42);
    EXPECT_EQ(t.GetLockedValue(), 42);
}

TEST_F(GameTableTest, ResetsClearAndKeep) {
    ProbeTable t;
    t.AddPlayer(std::make_unique<TableUser>(1, 0));
    t.m_rightsWord[0] = 4;
    t.m_optionWord[0] = 1;
    t.m_group[0] = 2;
    t.m_idleRounds[0] = 3;
    t.m_chairFlags[0] = CHAIR_FLAG_READY;
    t.m_passMark[0] = 1;
    // The same value goes to chair 0, which is taken, and chair 1, which is empty, because
    // ResetRound treats the two differently.
    t.m_chairExtra[0][0] = 7;
    t.m_chairExtra[1][0] = 7;
    t.m_roundCounter = 5;
    t.m_dealer = 2;
    t.countDownAllowed = 1;
    t.StartCountDown(1, 30);
    t.MarkPlaying();
    t.StartTurn(1, 5);
    t.SetLockedValue(9);

    // The lightest reset: players, their rights, options, groups, ready marks and the countdown
    // survive, while turn, dealer, status and round counter start over. Extra data is wiped for
    // the empty chair only.
    t.ResetRound();
    EXPECT_EQ(t.GetSeat(0)->userId, 1);
    EXPECT_EQ(t.m_rightsWord[0], 4);
    EXPECT_EQ(t.m_optionWord[0], 1);
    EXPECT_EQ(t.m_group[0], 2);
    EXPECT_EQ(t.m_idleRounds[0], 3);
    EXPECT_EQ(t.m_chairFlags[0], CHAIR_FLAG_READY);
    EXPECT_EQ(t.m_chairExtra[0][0], 7);
    EXPECT_EQ(t.m_chairExtra[1][0], 0);
    EXPECT_EQ(t.m_passMark[0], 0);
    EXPECT_EQ(t.GetCountDownSeconds(), 30);
    EXPECT_EQ(t.GetRoundCounter(), 0);
    EXPECT_EQ(t.GetDealer(), 0);
    EXPECT_EQ(t.GetStatus(), 0u);
    EXPECT_EQ(t.GetCurrentChair(), -1);
    EXPECT_EQ(t.GetLockedValue(), 0);

    // ResetRound has just zeroed the counter. It is set again to show that Reset(0) keeps it,
    // although it clears chair flags, the extra data of taken chairs and the countdown.
    t.m_roundCounter = 5;
    t.Reset(0);
    EXPECT_EQ(t.GetSeat(0)->userId, 1);
    EXPECT_EQ(t.m_group[0], 2);
    EXPECT_EQ(t.GetRoundCounter(), 5);
    EXPECT_EQ(t.m_chairFlags[0], 0);
    EXPECT_EQ(t.m_chairExtra[0][0], 0);
    EXPECT_EQ(t.GetCountDownSeconds(), 0);

    // With 1 the players go as well, and everything tied to them: rights, group, idle rounds and
    // the round counter.
    t.Reset(1);
    EXPECT_TRUE(t.IsTableEmpty());
    EXPECT_EQ(t.GetSeat(0), nullptr);
    EXPECT_EQ(t.m_rightsWord[0], 0);
    EXPECT_EQ(t.m_group[0], -1);
    EXPECT_EQ(t.m_idleRounds[0], 0);
    EXPECT_EQ(t.GetRoundCounter(), 0);
}

TEST_F(GameTableTest, Groups) {
    ProbeTable t;
    t.m_group[0] = 1;
    t.m_group[1] = 2;
    t.m_group[2] = 1;
    t.m_group[3] = -1;
    // A group of -1 means none. Chair 3 adds no group to the count, but it does count as being
    // outside group 1, together with chair 1.
    EXPECT_EQ(t.CountGroups(), 2);
    EXPECT_EQ(t.CountChairsInGroup(1), 2);
    EXPECT_EQ(t.CountChairsOutsideGroup(1), 2);
    // Searches walk GetNextChair order starting after the chair: 0 -> 3 -> 2 -> 1 -> 0.
    EXPECT_EQ(t.FindChairInGroup(0, 1), 2);
    EXPECT_EQ(t.FindChairInGroup(2, 1), 0);
    EXPECT_EQ(t.FindChairInGroup(0, 7), -1);
    // The very next chair in the walk, 3, belongs to no group and so already answers the search.
    EXPECT_EQ(t.FindChairOutsideGroup(0, 1), 3);
    EXPECT_EQ(t.FindChairInGroup(5, 1), -1);
    // 7 split between chairs 0 and 2: the first after chair 0 in its group gets the remainder.
    EXPECT_EQ(t.SplitAmongGroup(2, 0, 7), 4);
    EXPECT_EQ(t.SplitAmongGroup(1, 0, 7), 3);
    EXPECT_EQ(t.SplitAmongGroup(0, 0, 7), 0);
    EXPECT_EQ(t.SplitAmongGroup(1, 9, 7), 0);
    // Seen from chair 0: itself gets the negated factor -5, its partner on chair 2 gets 0, and
    // chair 1 of the other group 1.
    EXPECT_EQ(t.GetPayFactor(0, 0, 5), -5);
    EXPECT_EQ(t.GetPayFactor(0, 2, 5), 0);
    EXPECT_EQ(t.GetPayFactor(0, 1, 5), 1);
    // Overwrites the groups set above, so that each of the four chairs stands alone.
    EXPECT_EQ(t.AssignSoloGroups(), 4);
    EXPECT_EQ(t.CountGroups(), 4);
}

TEST_F(GameTableTest, Unopposed) {
    ProbeTable t;
    t.AddPlayer(std::make_unique<TableUser>(1, 0));
    t.AddPlayer(std::make_unique<TableUser>(2, 1));
    // Only the two taken chairs matter; chairs 2 and 3 are empty and oppose nobody.
    EXPECT_EQ(t.IsChairUnopposed(0), 0);
    t.m_blockMatrix[0][1] = 1;  // chair 1 does not block chair 0
    EXPECT_EQ(t.IsChairUnopposed(0), 1);
    // The matrix has a direction: the entry frees chair 0 from chair 1, but not chair 1 from chair
    // 0.
    EXPECT_EQ(t.IsChairUnopposed(1), 0);
    // A chair that has passed no longer opposes anyone, which leaves chair 1 without an opponent.
    t.m_passMark[0] = 1;
    EXPECT_EQ(t.IsChairUnopposed(1), 1);
    EXPECT_EQ(t.IsChairUnopposed(4), 0);
}

TEST_F(GameTableTest, RightsAndOptions) {
    ProbeTable t;
    for (int c = 0; c < 4; ++c) t.m_rightsWord[c] = 4;
    EXPECT_FALSE(t.IsNotAllRight4());
    EXPECT_FALSE(t.AnyChairHasRightOrRule(0x100000, 0x1000000));  // this game's rule word has 0x1000000 clear
    // Keeps bit 4 and adds the bit asked for. One chair holding it is enough, as the rule word
    // does not have the alternative bit.
    t.m_rightsWord[1] = 0x100004;
    EXPECT_TRUE(t.AnyChairHasRightOrRule(0x100000, 0x1000000));
    // This word lacks bit 4, and a single chair without it makes the answer true.
    t.m_rightsWord[2] = 0x400;
    EXPECT_TRUE(t.IsNotAllRight4());
    EXPECT_TRUE(t.AnyChairHasRight(0x400));
    EXPECT_FALSE(t.AnyChairHasRight(0x200));
    t.m_optionWord[3] = 0x1001;
    EXPECT_TRUE(t.IsAnyOption1());
    EXPECT_EQ(t.HasAnyOption1(), 1);
    EXPECT_TRUE(t.IsAnyOption1000());
    EXPECT_FALSE(t.IsAnyOption2());
}

TEST_F(GameTableTest, ResultKindDecidesTheWinningSide) {
    ProbeTable t;
    // Each chair is its own group, so chair 1 alone makes up the dealer's side and chair 2 is on
    // the other.
    t.AssignSoloGroups();
    t.m_dealer = 1;
    struct Case {
        int win, flag;
        bool draw;
        int chair, expected;
    } cases[] = {
        {1, 1, false, 1, 0},
        {1, 1, false, 2, 1},  // kind 8: chairs outside the dealer's group
        {1, 0, false, 2, 1},  // kind 4
        {0, 0, true, 2, 0},   // draw
    };
    for (const auto& c : cases) {
        if (c.draw)
            t.SetResultDraw();
        else
            t.SetResultWin(0, c.flag);
        EXPECT_EQ(t.IsOnWinningSide(nullptr, 0, c.chair), c.expected);
    }
}

TEST_F(GameTableTest, RoundDurationAndLevels) {
    ProbeTable t;
    int32_t s = -1, m = -1;
    // Without a round the duration is 0, and the output is still written: the -1 put there
    // beforehand is replaced.
    EXPECT_EQ(t.GetRoundDuration(&s, &m), 0);
    EXPECT_EQ(s, 0);
    // A level begins exactly at its bound: 100 is level 4, 99 still 3. The score is divided by the
    // scale first, so 1000 at scale 10 counts as 100 and gives 4 too.
    struct Case {
        int32_t score, scale, level;
    } cases[] = {{100, 1, 4}, {99, 1, 3}, {86640, 1, 19}, {9, 1, 0}, {1000, 10, 4}, {0, 1, 0}};
    for (const auto& c : cases) EXPECT_EQ(t.GetLevelOfScore(c.score, c.scale), c.level) << c.score;
}

TEST_F(GameTableTest, ZeroSumGuards) {
    ProbeTable t;
    int32_t deltas[8] = {10, -10, 5, -5};
    int32_t fees[8] = {1, 1, 1, 1};
    // The deltas sum to zero without the fees, so four fees of 1 do not upset the check.
    EXPECT_EQ(t.CheckZeroSum(deltas, fees, 0), 1);
    deltas[0] = 20;
    EXPECT_EQ(t.CheckZeroSum(deltas, fees, 0), 0);
    // Combining the two with a bitwise or gives 0 only if both are 0, so this proves that fees are
    // wiped along with the deltas.
    for (int c = 0; c < 4; ++c) EXPECT_EQ(deltas[c] | fees[c], 0);
    int32_t d = -300;
    EXPECT_EQ(t.ClampLossToSilver(200, &d), 0);
    EXPECT_EQ(d, -200);
    int32_t fee = 5;
    // 3 + 5 leaves 8 instead of 0. The check answers 0 and changes the pair so that it balances.
    d = 3;
    EXPECT_EQ(t.CheckEscapeZeroSum(&d, &fee), 0);
    EXPECT_EQ(d + fee, 0);
}

TEST_F(GameTableTest, RecentArrivalNeedsTheDerivedSwitch) {
    ProbeTable t;
    t.m_arrivalTick[1] = clock.TickCount();
    clock.Advance(2000);
    // The arrival is only 2 seconds old, but as long as the switch is off the answer stays 0.
    EXPECT_EQ(t.IsRecentArrival(1, 5), 0);
    t.m_arrivalCheckOn = 1;
    EXPECT_EQ(t.IsRecentArrival(1, 5), 1);
    // The age must be below the limit: 2000 ms is recent for 5 seconds and no longer for 2.
    EXPECT_EQ(t.IsRecentArrival(1, 2), 0);
    EXPECT_EQ(t.IsRecentArrival(9, 5), 0);
}

}  // namespace
