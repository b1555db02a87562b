/*
 * Checks how a game table turns a finished or abandoned round into word records and applies the
 * result to its seated users. One result array passes through the calls: the table fills in the
 * values before the round, the test plays the rule engine by writing deltas and levels, and the
 * table then updates its users or builds header and player records from it. Who counts depends on
 * the seats: an empty chair or an idle user is left out of most steps. Later checks within a test
 * build on the state left by earlier ones.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/clock.h"
#include "rules/tables/game_table.h"
#include "rules/tables/game_table_records.h"

using namespace table_record;

namespace {

// The using declarations make inherited members public, so that tests can set table state
// directly. Of the constructor arguments, 7 and 25 come back as the room and table numbers in the
// built records.
class RecordTable : public CGameTable {
public:
    RecordTable() : CGameTable(7, 25, 1, 4, 0xB001272B | 0x2000000, 0, 3) {}
    using CGameTable::m_allHave4;
    using CGameTable::m_baseSilver;
    using CGameTable::m_chairFlags;
    using CGameTable::m_layerMark;
    using CGameTable::m_optionWord;
    using CGameTable::m_rightsWord;
    using CGameTable::m_roundParams;
    using CGameTable::m_roundStartTick;
    using CGameTable::m_startSnapshot;
};

// The offset is in bytes although the pointer is to words. Reading stops at the first zero byte,
// so the field must be terminated.
std::string Text(const int32_t* words, int byteOffset) {
    return std::string(reinterpret_cast<const char*>(words) + byteOffset);
}

class GameTableRecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::SetClock(&clock);
        for (int c = 0; c < 3; ++c) {  // chair 3 stays empty
            // Users 100, 101 and 102 start with scores of 1000, 2000 and 3000 and 500 silver each.
            auto u = std::make_unique<TableUser>(100 + c, c, 1000 * (c + 1), 500);
            u->level = 3;
            t.AddPlayer(std::move(u));
        }
        // Chair 2 is seated but idle, which together with the empty chair 3 gives each test both
        // ways of not playing.
        t.GetSeat(2)->idle = 1;
        titles[4] = MapText{"四级标题很长很长的文字"};  // longer than a 16-byte title
        titles[5] = MapText{"五级"};
    }
    // The clock belongs to the fixture, so it is uninstalled before the fixture is destroyed.
    void TearDown() override { plat::SetClock(nullptr); }

    plat::ManualClock clock{10000};
    RecordTable t;
    LevelTitleMap titles;
    int32_t result[table_record::RESULT_WORDS] = {};
};

TEST_F(GameTableRecordsTest, ScoresApplyToTheSeatedUsersThatPlayed) {
    t.FillScoresAndSilver(result, 0);
    EXPECT_EQ(result[RESULT_SCORE_BEFORE + 1], 2000);
    EXPECT_EQ(result[RESULT_SILVER_BEFORE + 3], 0);  // empty chair
    const int32_t scoreDelta[4] = {30, -40, 10, 0}, silverDelta[4] = {300, -800, 100, 0};
    for (int c = 0; c < 4; ++c) {
        result[RESULT_SCORE_DELTA + c] = scoreDelta[c];
        result[RESULT_SILVER_DELTA + c] = silverDelta[c];
        result[RESULT_LEVEL_AFTER + c] = 5;
    }
    t.ApplyResult(result);  // silver settlement is off: only scores and levels
    EXPECT_EQ(t.GetSeat(0)->score, 1030);
    EXPECT_EQ(t.GetSeat(0)->silver, 500);
    EXPECT_EQ(t.GetSeat(2)->score, 3000);  // idle
    // Both fields are set to turn silver settlement on. In the second call silver becomes 500 +
    // 300 = 800 on chair 0, while 500 - 800 stops at 0 on chair 1.
    t.m_allHave4 = 1;
    t.m_baseSilver = 10;
    t.ApplyResult(result);
    EXPECT_EQ(t.GetSeat(0)->silver, 800);
    EXPECT_EQ(t.GetSeat(1)->silver, 0);  // not below 0
    EXPECT_EQ(t.GetSeat(1)->level, 5);

    // Clears the deltas in the result array but keeps the level.
    t.ApplyNoResult(result);
    EXPECT_EQ(result[RESULT_SCORE_DELTA + 0], 0);
    EXPECT_EQ(result[RESULT_SILVER_DELTA + 1], 0);
    EXPECT_EQ(result[RESULT_LEVEL_AFTER + 1], 5);

    // From the start snapshot when some chair has option 0x1000.
    t.m_optionWord[0] = 0x1000;
    t.TakeStartSnapshot(0);
    // Changed after the snapshot was taken, so a result of 1030 can only come from the snapshot.
    // It also shows that applying the result twice did not add the 30 points twice.
    t.GetSeat(0)->score = 1;
    t.FillScoresAndSilver(result, 0);
    EXPECT_EQ(result[RESULT_SCORE_BEFORE + 0], 1030);
    EXPECT_EQ(result[RESULT_SCORE_BEFORE + 2], 0);  // idle users are not in the snapshot
}

TEST_F(GameTableRecordsTest, LevelTitlesAreCutAndMissingOnesKept) {
    // Level 9 has no entry in the title map, so the text already in chair 2's field must survive.
    std::strcpy(reinterpret_cast<char*>(result) + RESULT_TITLE_BYTE + TITLE_BYTES * 2, "old");
    result[RESULT_LEVEL_AFTER + 0] = 4;
    result[RESULT_LEVEL_AFTER + 1] = 5;
    result[RESULT_LEVEL_AFTER + 2] = 9;
    t.FillLevelTitles(result, 0, titles);
    // Cut to the 16-byte field on a character boundary, never half a character.
    EXPECT_EQ(Text(result, RESULT_TITLE_BYTE), "四级标题很长很");
    EXPECT_EQ(Text(result, RESULT_TITLE_BYTE + TITLE_BYTES), "五级");
    EXPECT_EQ(Text(result, RESULT_TITLE_BYTE + TITLE_BYTES * 2), "old");
    // The option on chair 1 stops titles for the whole table: chair 0 now has level 5 but keeps
    // its earlier title.
    t.m_optionWord[1] = 1;  // no level titles
    result[RESULT_LEVEL_AFTER + 0] = 5;
    t.FillLevelTitles(result, 0, titles);
    EXPECT_EQ(Text(result, RESULT_TITLE_BYTE), "四级标题很长很");
}

TEST_F(GameTableRecordsTest, HeaderAndPlayerRecords) {
    clock.Advance(5000);
    // The round starts at the clock's current tick, so the next step makes it last 125 seconds, or
    // 2 whole minutes.
    t.m_roundStartTick = clock.TickCount();
    clock.Advance(125000);
    result[RESULT_BASE_SCORE] = 2;
    result[RESULT_SCORE_DELTA + 0] = 5;
    result[RESULT_SCORE_DELTA + 1] = -5;
    result[RESULT_SILVER_DELTA + 0] = 900;
    result[RESULT_FEE + 0] = 7;
    // Equal to chair 0's silver gain, which shows that reaching the threshold is enough for the
    // big win flag.
    t.m_roundParams.bigWinThreshold = 900;
    for (int c = 0; c < 4; ++c) t.m_rightsWord[c] = 4;

    int32_t header[HEADER_WORDS];
    int32_t players[PLAYER_WORDS * 4];
    t.BuildResultHeader(result, 0, 0, 77, header, players);
    EXPECT_EQ(header[HEADER_COUNT], 4);
    EXPECT_EQ(header[HEADER_ROOM], 7);
    EXPECT_EQ(header[HEADER_VALUE], 77);
    EXPECT_EQ(header[HEADER_FLAGS], HEADER_FLAG_RIGHT4 | HEADER_FLAG_BIG_WIN);
    const int32_t* p0 = players;
    const int32_t* p1 = players + PLAYER_WORDS;
    EXPECT_EQ(p0[PLAYER_USER], 100);
    EXPECT_EQ(p0[PLAYER_TABLE], 25);
    EXPECT_EQ(p0[PLAYER_VALUE], 77);
    EXPECT_EQ(p0[PLAYER_SECONDS], 125);
    EXPECT_EQ(p0[PLAYER_MINUTES], 2);
    // Packs the three outcome flags into one number so that a single check covers them: 1 means
    // won only, and 2 means lost only.
    EXPECT_EQ(p0[PLAYER_WON] + p0[PLAYER_LOST] * 2 + p0[PLAYER_DRAWN] * 4, 1);
    EXPECT_EQ(p1[PLAYER_WON] + p1[PLAYER_LOST] * 2 + p1[PLAYER_DRAWN] * 4, 2);
    EXPECT_EQ(p0[PLAYER_FEE], 7);
    EXPECT_EQ(players[PLAYER_WORDS * 3 + PLAYER_USER], 0);  // empty chair

    // Must come before the next build, which overwrites the player records it reads the minutes
    // from.
    t.AddPlayedMinutes(players);
    EXPECT_EQ(t.GetSeat(1)->minutes, 2);

    // Only the players that were not idle, packed from 0.
    t.m_layerMark = 1;
    t.BuildActiveResultHeader(result, 0, 0, 77, header, players);
    EXPECT_EQ(header[HEADER_COUNT], 2);
    EXPECT_EQ(header[HEADER_FLAGS], HEADER_FLAG_RIGHT4 | HEADER_FLAG_LAYER_MARK);
    EXPECT_EQ(players[PLAYER_WORDS + PLAYER_USER], 101);
    // This record held user 102 after the first build, so a 0 shows that unused records are
    // cleared.
    EXPECT_EQ(players[PLAYER_WORDS * 2 + PLAYER_USER], 0);

    t.FillAbsentMask(result);
    // Bit n stands for chair n: idle chair 2 gives 4 and empty chair 3 gives 8.
    EXPECT_EQ(result[RESULT_ABSENT_MASK], 0b1100);
}

TEST_F(GameTableRecordsTest, PlayersListNeedsEveryChairListedAndSeated) {
    int32_t out[5 + 13 * 4] = {};
    for (int c = 0; c < 4; ++c) t.m_chairFlags[c] |= CHAIR_FLAG_LISTED;
    EXPECT_EQ(t.BuildPlayersList(out, titles), 0);  // chair 3 is empty
    auto u = std::make_unique<TableUser>(103, 3, 50, 60);
    u->level = 5;
    ASSERT_EQ(t.AddPlayer(std::move(u)), 4);
    // Set again after seating, so the check does not depend on whether AddPlayer resets the
    // chair's flags.
    t.m_chairFlags[3] |= CHAIR_FLAG_LISTED;
    EXPECT_EQ(t.BuildPlayersList(out, titles), 1);
    EXPECT_EQ(out[0], 4);
    // The layout constants are in bytes, so the sum is divided by 4 to step a word pointer to the
    // fourth entry.
    const int32_t* e3 = out + (PLAYERS_LIST_ENTRY_BYTE + PLAYERS_LIST_ENTRY_BYTES * 3) / 4;
    EXPECT_EQ(e3[0], 103);
    EXPECT_EQ(e3[1], 3);
    EXPECT_EQ(e3[3], 60);
    EXPECT_EQ(Text(e3, PLAYERS_LIST_TITLE_BYTE), "五级");
}

TEST_F(GameTableRecordsTest, EscapeResult) {
    int32_t escape[ESCAPE_WORDS] = {};
    escape[ESCAPE_USER] = 101;
    escape[ESCAPE_CHAIR] = 1;
    escape[ESCAPE_SCORE_DELTA] = -12;
    escape[ESCAPE_FEE] = 3;
    std::memset(reinterpret_cast<char*>(escape) + ESCAPE_TITLE_BYTE, 'x', 16);  // unterminated
    // Only chair 2 has the right, so the flag depends on how many chairs the builder is told to
    // look at: two miss it, three include it.
    t.m_rightsWord[2] = 4;
    int32_t header[HEADER_WORDS], player[PLAYER_WORDS];
    t.BuildEscapeResult(escape, 0, 0, 2, 9, header, player);
    EXPECT_EQ(header[HEADER_COUNT], 1);
    EXPECT_EQ(header[HEADER_FLAGS], HEADER_FLAG_ESCAPE);  // chair 2 is not among the first two
    t.BuildEscapeResult(escape, 0, 0, 3, 9, header, player);
    EXPECT_EQ(header[HEADER_FLAGS], HEADER_FLAG_ESCAPE | HEADER_FLAG_RIGHT4);
    EXPECT_EQ(player[PLAYER_USER], 101);
    EXPECT_EQ(player[PLAYER_LOST], 1);
    EXPECT_EQ(player[PLAYER_SCORE_DELTA], -12);
    EXPECT_EQ(player[PLAYER_FEE], 3);
    // All 16 bytes of the source title are used. The copy keeps 15 and gives the last one to the
    // terminator.
    EXPECT_EQ(Text(player, PLAYER_TITLE_BYTE), std::string(15, 'x'));
    // Written by hand so that the minutes added to the seat of user 101 do not depend on the
    // clock.
    player[PLAYER_MINUTES] = 4;
    t.AddEscapeMinutes(player);
    EXPECT_EQ(t.GetSeat(1)->minutes, 4);
}

}  // namespace
