// The visit data: every record is built byte by byte at the offsets the hall and the server use, so
// a field moved in a structure shows here.
#include "app/notifications/visit_data.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A zero-filled byte buffer standing for a record as it arrives. Bytes a test doesn't set read as
// 0, so a test writes just the fields it is about. The setters return the block so that calls can
// be chained. They don't check the offset: offset plus the written length must stay within the
// size given to the constructor.
struct Block {
    explicit Block(size_t n) : b(n, 0) {}
    // Copies the value rather than storing through an int32_t pointer, because the bytes of the
    // vector are not int32_t objects. The value lands in the machine's own byte order.
    Block& Word(size_t offset, int32_t v) {
        std::memcpy(b.data() + offset, &v, 4);
        return *this;
    }
    // Copies no terminator; the zero fill of the constructor ends the text. Writing a shorter text
    // over a longer one would therefore leave the tail of the old one behind it.
    Block& Text(size_t offset, const char* text) {
        std::memcpy(b.data() + offset, text, std::strlen(text));
        return *this;
    }
    const uint8_t* data() const { return b.data(); }
    size_t size() const { return b.size(); }
    std::vector<uint8_t> b;
};

// A brief at its offsets.
void PutBrief(Block& r, size_t at, int32_t userId, int32_t chair, const char* name, int32_t level = 0,
              int32_t silver = 0) {
    // The fixed numbers mostly differ from one another, so a field read from a neighbour's offset
    // shows up as a wrong value. The last word ends at byte 120; callers place briefs 136 bytes
    // apart, and the 16 bytes between stay zero.
    r.Word(at + 0, userId).Word(at + 4, 0x1001).Word(at + 8, 3).Word(at + 12, 9).Word(at + 16, chair);
    r.Word(at + 20, 17).Word(at + 24, 18).Word(at + 28, 29).Word(at + 32, 5);
    r.Text(at + 36, name).Text(at + 68, "al");
    r.Word(at + 84, silver).Word(at + 88, level).Word(at + 92, 700).Word(at + 96, 2);
    r.Word(at + 100, 10).Word(at + 104, 11).Word(at + 108, 12).Word(at + 112, 33).Word(at + 116, 600);
}

// A full 320-byte user record, the form TableInit packs behind its head, unlike the 136-byte
// briefs. State, chair and look-on flag are parameters because the placing rules depend on them.
Block UserBytes(int32_t userId, int32_t chair, const char* name, int32_t lookOn = 0, int32_t state = 0) {
    Block u(320);
    u.Word(0, userId).Word(8, state).Text(20, name).Word(144, chair).Word(148, lookOn);
    return u;
}

// Supplies the answers the visit data asks its owner for and logs the hooks it calls. The hooks
// append to one list, so a test can compare both which ones ran and in what order. The four chairs
// are fewer than the eight places the score arrays carry, which lets tests aim at places that
// exist in a record but not at the table.
class FakeVisit : public CGameVisitData {
public:
    GameLaunchParams& Launch() override { return launch; }
    int IsMatchMode() override { return match; }
    int IsReplayMode() override { return replay; }
    int GetChairCount() override { return 4; }
    void SetGameStarted() override { events.push_back("started"); }
    void RefreshAdvertBar() override { events.push_back("advert"); }
    void RefillUserList() override { events.push_back("refill"); }
    void ClearUserList() override { events.push_back("clear"); }
    void OnRankingSorted() override { events.push_back("ranking"); }
    void RefreshPlayerCard() override { events.push_back("card"); }
    int GetPlayerCardUserId() override { return cardUser; }
    // The record passed along is ignored; the log just shows that the hook was called.
    void OnSilverChanged(const uint8_t*) override { events.push_back("silver"); }
    void OnSeatNamesChanged(const uint8_t*) override { events.push_back("names"); }
    void OnEnterTableEvent(int which) override { events.push_back("enter" + std::to_string(which)); }
    void OnMatchInfoUpdated() override { events.push_back("matchinfo"); }
    void SetWindowTitle(const std::string& t) override { title = t; }

    GameLaunchParams launch;
    int match = 0;
    int replay = 0;
    // -1 stands for a card showing nobody; a test that wants the card tied to a user sets that
    // user's id.
    int cardUser = -1;
    std::string title;
    std::vector<std::string> events;
};

class VisitDataTest : public ::testing::Test {
protected:
    // User 500 is the own player throughout the fixture; a record naming 500 is about the own
    // seat.
    void SetUp() override { v.launch.userId = 500; }
    // Fills a seat directly, without going through a record from the server. Clearing it first
    // means counters and texts start from zero even when the chair was used before.
    void Seat(int chair, int32_t userId, const char* name) {
        GameUserRecord* s = v.SeatRecord(chair);
        *s = {};
        s->userId = userId;
        s->chair = chair;
        CopyFieldText(s->name, sizeof s->name, name);
    }
    FakeVisit v;
};

// The other tests write bytes at literal offsets and the structures are laid over them, so both
// sides must agree. Checking a field behind a text also pins the text's length: name at 20 and
// value17 at 68 leave exactly 48 bytes for the two texts between.
TEST(VisitRecords, FieldOffsetsAreTheWireLayout) {
    EXPECT_EQ(offsetof(GameUserRecord, name), 20u);
    EXPECT_EQ(offsetof(GameUserRecord, value17), 68u);
    EXPECT_EQ(offsetof(GameUserRecord, character), 76u);
    EXPECT_EQ(offsetof(GameUserRecord, levelName), 88u);
    EXPECT_EQ(offsetof(GameUserRecord, onlineSeconds), 136u);
    EXPECT_EQ(offsetof(GameUserRecord, lookOn), 148u);
    EXPECT_EQ(offsetof(GameUserRecord, lookOnMark), 164u);
    EXPECT_EQ(offsetof(GameRoomInfo, name), 20u);
    EXPECT_EQ(offsetof(GameRoomInfo, serverName), 212u);
    EXPECT_EQ(offsetof(GameRoomInfo, noticeInterval), 288u);
    EXPECT_EQ(offsetof(GameRoomInfo, paramB), 304u);
    EXPECT_EQ(offsetof(GameRoomInfo, hasLevelNames), 320u);
    EXPECT_EQ(offsetof(GameMatchInfo, name), 72u);
    EXPECT_EQ(offsetof(GameMatchInfo, text), 200u);
    EXPECT_EQ(offsetof(GameMatchTableHeader, replayUpload), 140u);
    EXPECT_EQ(offsetof(GameMatchTableHeader, knockoutRound), 224u);
    EXPECT_EQ(offsetof(GameMatchPlayerRecord, valueFlag), 88u);
    EXPECT_EQ(offsetof(GameMatchPlayerRecord, rankValue), 184u);
    EXPECT_EQ(offsetof(GameMatchPlayerRecord, score), 188u);
    EXPECT_EQ(offsetof(GameRankingEntry, score), 4u);
    EXPECT_EQ(offsetof(GameRankingEntry, silver), 8u);
    EXPECT_EQ(offsetof(GameRankingEntry, value), 12u);
    EXPECT_EQ(offsetof(GameMatchPlayerRecord, matchState), 264u);
    EXPECT_EQ(offsetof(GameRoundResult, newLevelName), 288u);
    EXPECT_EQ(offsetof(GameRoundResult, noUpdateMask), 420u);
    EXPECT_EQ(offsetof(GameMatchRanking, entries), 24u);
    EXPECT_EQ(offsetof(GamePlayerBrief, silver), 84u);
    EXPECT_EQ(offsetof(GamePlayerBrief, onlineSeconds), 116u);
}

TEST_F(VisitDataTest, BriefUnpacksByItsTableAndPacksBack) {
    // The brief carries the level as a number alone; its name comes from this map, so the map must
    // be filled before unpacking.
    v.SetLevelName(4, "高手");
    Block r(136);
    PutBrief(r, 0, 77, 2, "张三", 4, 1234);
    GamePlayerBrief brief;
    std::memcpy(&brief, r.data(), sizeof brief);
    GameUserRecord u{};
    v.UnpackPlayerBrief(u, brief);
    EXPECT_EQ(u.userId, 77);
    EXPECT_EQ(u.flags, 0x1001);
    EXPECT_EQ(u.state, 3);
    EXPECT_EQ(u.table, 9);
    EXPECT_EQ(u.chair, 2);
    EXPECT_EQ(u.value17, 17);
    EXPECT_EQ(u.value18, 18);
    EXPECT_EQ(u.netSpeed, 29);
    EXPECT_EQ(u.character, 5);
    EXPECT_STREQ(u.name, "张三");
    EXPECT_STREQ(u.alias, "al");
    EXPECT_EQ(u.silver, 1234);
    EXPECT_EQ(u.level, 4);
    EXPECT_STREQ(u.levelName, "高手");
    EXPECT_EQ(u.score, 700);
    EXPECT_EQ(u.disconnections, 2);
    EXPECT_EQ(u.won, 10);
    EXPECT_EQ(u.lost, 11);
    EXPECT_EQ(u.drawn, 12);
    EXPECT_EQ(u.played, 33);
    EXPECT_EQ(u.onlineSeconds, 600);
    EXPECT_EQ(u.experience, 10);

    GamePlayerBrief back;
    CGameVisitData::PackPlayerBrief(back, u);
    // Compared over the 120 bytes PutBrief fills. The rest of the 136-byte step between briefs
    // carries nothing here and is left out.
    EXPECT_EQ(0, std::memcmp(&back, r.data(), 120));

    // A level the map lacks gives an empty level name.
    brief.level = 9;
    // u still holds the name from the first unpack, so an empty result proves the old name is
    // cleared and not merely left unset.
    v.UnpackPlayerBrief(u, brief);
    EXPECT_STREQ(u.levelName, "");
}

TEST_F(VisitDataTest, TableInfoReplacesTheSeats) {
    Block r(64 + 2 * 136);
    // The head is 64 bytes: table number at 4, count of briefs at 8, then from 12 a list of user
    // ids with one word per chair. Own id 500 stands at 16, and (16 - 12) / 4 = 1 is the own chair
    // expected below.
    r.Word(4, 12).Word(8, 2).Word(12, 300).Word(16, 500);
    PutBrief(r, 64, 300, 0, "甲");
    PutBrief(r, 64 + 136, 500, 1, "乙");
    // A leftover player at a chair the record doesn't mention; it has to be gone afterwards, since
    // the record replaces the whole table.
    Seat(3, 999, "old");
    ASSERT_EQ(1, v.ApplyTableInfo(r.data(), r.size()));
    EXPECT_EQ(v.launch.chair, 1);
    EXPECT_EQ(v.launch.table, 12);
    EXPECT_EQ(v.GetTableNo(), 12);
    EXPECT_EQ(v.GetSeatRecordCount(), 2);
    EXPECT_EQ(v.GetUserIdAtChair(0), 300);
    EXPECT_EQ(v.GetUserNameAtChair(1), "乙");
    EXPECT_FALSE(v.IsChairOccupied(3));
}

TEST_F(VisitDataTest, RecordsFromOutsideAreCheckedBeforeTheyIndex) {
    Seat(0, 1, "keep");
    // Shorter than the head, or than the briefs its count names: refused, nothing changes.
    Block shortHead(63);
    // One byte less than the 64-byte head.
    EXPECT_EQ(0, v.ApplyTableInfo(shortHead.data(), shortHead.size()));
    Block shortBriefs(64 + 136);
    // Two briefs need 64 + 2 * 136 = 336 bytes and the block has 200. The player seated above must
    // survive, so the length has to be checked before the old seats are cleared.
    shortBriefs.Word(8, 2);
    EXPECT_EQ(0, v.ApplyTableInfo(shortBriefs.data(), shortBriefs.size()));
    EXPECT_EQ(v.GetUserIdAtChair(0), 1);

    // A count beyond the 8 briefs reads 8; briefs whose chair is outside the table's 4 are skipped.
    Block many(68 + 8 * 136);
    // Own chair 2 at 12, count 1000 at 16. The block holds exactly eight briefs, so the record is
    // accepted only if the count is cut to 8 before the length is worked out from it.
    many.Word(8, 3).Word(12, 2).Word(16, 1000);
    // Brief 5 names chair 8 and brief 6 chair -1; the others name their own index. Chairs 4 and 7
    // are thus inside an eight-place array but outside the table, and only briefs 0 to 3 find a
    // seat.
    for (int i = 0; i < 8; ++i) PutBrief(many, 68 + i * 136, 100 + i, i == 5 ? 8 : (i == 6 ? -1 : i), "x");
    ASSERT_EQ(1, v.ApplyTablePlayers(many.data(), many.size()));
    EXPECT_EQ(v.GetSeatRecordCount(), 4);
    EXPECT_EQ(v.GetUserIdAtChair(3), 103);
    EXPECT_FALSE(v.IsChairOccupied(4));
    EXPECT_FALSE(v.IsChairOccupied(5));
    EXPECT_FALSE(v.IsChairOccupied(6));
    // An own chair outside the table is refused.
    for (int32_t own : {8, 4, 7, -1}) {
        // The rest of the record stays valid, so the own chair alone causes the refusal. The own
        // chair keeps the 2 from the accepted record above.
        many.Word(12, own);
        EXPECT_EQ(0, v.ApplyTablePlayers(many.data(), many.size())) << own;
        EXPECT_EQ(v.launch.chair, 2);
    }

    struct Case {
        const char* what;
        size_t size;
        int (CGameVisitData::*apply)(const uint8_t*, size_t);
    };
    // Each size is one byte under the smallest the method takes: the fixed record, or the head
    // where a list follows. The one for seat names depends on the chair count, 52 bytes for each
    // of four chairs.
    const Case shortOnes[] = {
        {"round result", 431, &CGameVisitData::ApplyRoundResult},
        {"seat score", 63, &CGameVisitData::ApplySeatScore},
        {"seat silver", 19, &CGameVisitData::ApplySeatSilver},
        {"seat names", 4 * 52 - 1, &CGameVisitData::ApplySeatNames},
        {"character", 11, &CGameVisitData::SetUserCharacter},
        {"member", 11, &CGameVisitData::SetUserMember},
        {"match table", 243, &CGameVisitData::ApplyMatchTable},
        {"match entered", 327, &CGameVisitData::OnMatchEntered},
        {"ranking", 23, &CGameVisitData::StoreMatchRanking},
        {"replay table", 67, &CGameVisitData::LoadReplayTable},
        {"table init", 619, &CGameVisitData::ApplyTableInitData},
        {"match init", kMatchInitBytes - 1, &CGameVisitData::ApplyMatchInitData},
    };
    for (const Case& c : shortOnes) {
        Block r(c.size);
        r.Word(0, 1);
        EXPECT_EQ(0, (v.*c.apply)(r.data(), r.size())) << c.what;
        // A null pointer with length 0 has to be turned away by the length check, before the first
        // field is read.
        EXPECT_EQ(0, (v.*c.apply)(nullptr, 0)) << c.what;
    }
    // Nothing clears the log in this test, so this covers the accepted table-players record above
    // as well: neither it nor a refusal calls a hook.
    EXPECT_TRUE(v.events.empty());

    // Chairs outside the table in the small records do nothing.
    for (int32_t chair : {-1, 8, 1 << 30}) {
        Block score(64);
        score.Word(4, chair);
        EXPECT_EQ(0, v.ApplySeatScore(score.data(), score.size()));
        Block silver(20);
        // The 1 at offset 8 matters: a silver record with 0 there is refused anyway, and the chair
        // would then not be what is tested.
        silver.Word(4, chair).Word(8, 1);
        EXPECT_EQ(0, v.ApplySeatSilver(silver.data(), silver.size()));
        Block character(12);
        character.Word(0, 1).Word(4, chair).Word(8, 3);
        EXPECT_EQ(0, v.SetUserCharacter(character.data(), character.size()));
    }
    // The look-ups take any chair number and answer with their "nobody" value: -1 for a match
    // value, 0 for a user id, an empty text for a name.
    EXPECT_EQ(v.GetMatchPlayerValue(8), -1);
    EXPECT_EQ(v.GetUserIdAtChair(-1), 0);
    EXPECT_EQ(v.GetUserNameAtChair(99), "");
}

TEST_F(VisitDataTest, PlayerEntriesSkipTheOwnChair) {
    v.launch.chair = 1;
    Seat(1, 500, "me");
    Block r(60 + 2 * 136);
    // The head here is 60 bytes with the count at 8. The second brief names chair 1, which is the
    // own chair, so it is dropped and user 500 stays; this relies on launch.chair being set before
    // the record is applied.
    r.Word(8, 2);
    PutBrief(r, 60, 41, 0, "a");
    PutBrief(r, 60 + 136, 42, 1, "b");
    ASSERT_EQ(1, v.ApplyPlayerEntries(r.data(), r.size()));
    EXPECT_EQ(v.GetUserIdAtChair(0), 41);
    EXPECT_EQ(v.GetUserIdAtChair(1), 500);
}

TEST_F(VisitDataTest, MatchTableBuildsSeatsFromPlayers) {
    v.match = 1;
    const int count = 9;  // one more than the table: the ninth is ignored
    // Room for eight players though the head says nine. Nine would need 244 + 9 * 288 = 2836 bytes
    // against the 2548 here, so the count must be cut to 8 before the length check or the record
    // would be refused.
    Block r(244 + 8 * 288);
    r.Word(0, 61).Word(4, 62).Word(8, 63).Word(12, count).Word(140, 1);
    for (int i = 0; i < 8; ++i) {
        const size_t at = 244 + i * 288;
        // Player 2 carries the own id. The record has no separate own-chair field in use here: the
        // own chair is the index at which 500 is found.
        r.Word(at, i == 2 ? 500 : 80 + i).Word(at + 4, 1).Word(at + 8, 17).Word(at + 12, 18).Word(at + 16, 19);
        r.Text(at + 20, "m").Text(at + 52, "n");
        // The word at 88 says whether the value at 96 counts. Only player 1 has it set, so player
        // 1 reads as 1001 while player 0 reads as -1 although 1000 is stored there.
        r.Word(at + 88, i == 1).Word(at + 96, 1000 + i).Word(at + 192, 300 + i).Word(at + 196, 1);
        r.Word(at + 200, 2).Word(at + 204, 3).Word(at + 208, 4).Word(at + 212, 7).Word(at + 216, 120);
    }
    ASSERT_EQ(1, v.ApplyMatchTable(r.data(), r.size()));
    EXPECT_EQ(v.GetRoomId(), 61);
    EXPECT_EQ(v.GetMatchId(), 62);
    EXPECT_EQ(v.GetTableNo(), 63);
    EXPECT_EQ(v.GetSeatRecordCount(), 4);  // the table's chairs
    EXPECT_FALSE(v.IsChairOccupied(4));
    // The header keeps the cut count of eight player records, while the seats made from them stop
    // at the table's four chairs.
    EXPECT_EQ(v.MatchHeader().playerCount, 8);
    EXPECT_EQ(v.IsReplayUploadWanted(), 1);
    EXPECT_EQ(v.launch.chair, 2);
    EXPECT_EQ(v.launch.table, 63);
    const GameUserRecord* s = v.SeatRecord(3);
    EXPECT_EQ(s->userId, 83);
    EXPECT_EQ(s->value17, 17);
    EXPECT_EQ(s->value18, 18);
    EXPECT_EQ(s->character, 19);
    EXPECT_STREQ(s->name, "m");
    EXPECT_STREQ(s->alias, "n");
    EXPECT_EQ(s->silver, 303);
    EXPECT_EQ(s->won, 1);
    EXPECT_EQ(s->lost, 2);
    EXPECT_EQ(s->drawn, 3);
    EXPECT_EQ(s->played, 4);
    EXPECT_EQ(s->disconnections, 7);
    EXPECT_EQ(s->onlineSeconds, 120);
    EXPECT_EQ(s->chair, 3);
    EXPECT_EQ(v.GetMatchPlayerValue(1), 1001);
    EXPECT_EQ(v.GetMatchPlayerValue(0), -1);
    v.replay = 1;
    // The header still asks for the upload; being in replay mode overrides it.
    EXPECT_EQ(v.IsReplayUploadWanted(), 0);

    // The enter-match reply: player 0 and the state.
    Block e(260 + 68);
    // The reply is a player record with the match state from offset 260 on. The state names its
    // user at 260 + 8, and 44 at 260 + 36 ends up in matchState of player 0.
    e.Word(0, 500).Text(20, "我").Word(260 + 8, 500).Word(260 + 36, 44);
    // Cleared so that the 0 expected below can only come from the reply.
    v.launch.chair = -1;
    ASSERT_EQ(1, v.OnMatchEntered(e.data(), e.size()));
    EXPECT_EQ(v.launch.chair, 0);
    EXPECT_TRUE(v.IsMatchStarted());
    EXPECT_FALSE(v.IsMatchFinished());
    EXPECT_EQ(v.MatchPlayer(0)->matchState, 44);
    EXPECT_EQ(v.GetUserNameAtChair(0), "我");
    EXPECT_EQ(v.events.back(), "matchinfo");
}

TEST_F(VisitDataTest, RoundResultUpdatesSeatsAndHistory) {
    // With this option a round is won, lost or drawn by the silver change instead of the score
    // change.
    v.Room().options = kRoomOptionSilver;
    Seat(0, 1, "a");
    Seat(1, 2, "b");
    Seat(2, 3, "c");
    Block r(432);
    // The record holds columns of eight words, 32 bytes apiece: old score at 96, old silver at
    // 128, score change at 160, silver change at 192, level at 256. Chair c is at the column's
    // start plus 4 * c. The seats begin with score 0, so the 105 expected for chair 0 is the
    // record's 100 + 5, not the seat's own score plus 5.
    for (int c = 0; c < 3; ++c) r.Word(96 + 4 * c, 100).Word(128 + 4 * c, 1000).Word(256 + 4 * c, 7 + c);
    r.Word(160, 5).Word(192, 50);  // chair 0: won by silver
    r.Word(164, 5).Word(196, 0);   // chair 1: score changed, silver 0: a draw in a silver room
    r.Word(168, 9).Word(200, -9);  // chair 2: masked out
    // The level names are 16 bytes per chair, so chair 1 starts at 288 + 16 = 304. They are taken
    // from the record, not from the level map.
    r.Text(288, "级一").Text(304, "级二");
    // One bit per chair; a set bit leaves that chair's seat record as it was.
    r.Word(420, 1 << 2);
    ASSERT_EQ(1, v.ApplyRoundResult(r.data(), r.size()));
    const GameUserRecord* a = v.SeatRecord(0);
    EXPECT_EQ(a->score, 105);
    EXPECT_EQ(a->silver, 1050);
    EXPECT_EQ(a->won, 1);
    EXPECT_EQ(a->played, 1);
    EXPECT_EQ(a->level, 7);
    EXPECT_STREQ(a->levelName, "级一");
    const GameUserRecord* b = v.SeatRecord(1);
    EXPECT_EQ(b->drawn, 1);
    EXPECT_EQ(b->won, 0);
    EXPECT_STREQ(b->levelName, "级二");
    EXPECT_EQ(v.SeatRecord(2)->played, 0);
    // Silver changes go to the history in a silver room.
    EXPECT_EQ(v.GetRoundCount(), 1);
    EXPECT_EQ(v.GetRoundScore(0, 0), 50);
    // The mask holds back the seat record only: chair 2 played no round there, yet its -9 is in
    // the history.
    EXPECT_EQ(v.GetScoreTotal(2), -9);
    EXPECT_EQ(v.events, (std::vector<std::string>{"advert", "refill", "clear", "card"}));
}

TEST_F(VisitDataTest, ScoreRingWrapsAfterThirtyRounds) {
    for (int round = 0; round < 31; ++round) {
        // Chair 0 scores 1, 2, ... 31, which makes the rounds distinguishable. The 99s sit at
        // places past the four chairs and must not be added.
        const int32_t scores[8] = {round + 1, 1, 0, 0, 99, 99, 99, 99};
        v.AddRoundScores(scores);
    }
    EXPECT_EQ(v.GetRoundCount(), 31);
    EXPECT_EQ(v.GetRoundScore(0, 0), 31);  // the 31st round overwrote the first
    // The total is a running sum kept apart from the ring. It includes the overwritten first
    // round: 1 + 2 + ... + 31 = 496, where adding up the ring's thirty rounds would give 495.
    EXPECT_EQ(v.GetScoreTotal(0), 31 * 32 / 2);
    EXPECT_EQ(v.GetScoreTotal(1), 31);
    EXPECT_EQ(v.GetScoreTotal(4), 0);  // chairs beyond the chair count stay untouched
    // A value other than the starting one, so that the reset is visible below.
    v.SetFirstScoreRound(7);
    v.ResetScoreHistory();
    EXPECT_EQ(v.GetRoundCount(), 0);
    EXPECT_EQ(v.GetScoreTotal(0), 0);
    EXPECT_EQ(v.GetFirstScoreRound(), 1);  // a new history starts at the first round
}

TEST_F(VisitDataTest, ARoundAfterTheServersLargestCountKeepsTheCount) {
    const int32_t ring[8][kScoreRing] = {}, totals[8] = {};
    // A history restored from outside may already have the largest count. One more round must
    // still be added to the totals, while the count stays put instead of overflowing.
    v.SetScoreHistory(ring, totals, INT32_MAX);
    const int32_t scores[8] = {5, 1, 0, 0};
    v.AddRoundScores(scores);
    EXPECT_EQ(v.GetRoundCount(), INT32_MAX);
    EXPECT_EQ(v.GetScoreTotal(0), 5);
}

TEST_F(VisitDataTest, SeatScoreSilverAndNames) {
    Seat(1, 2, "b");
    Block s(64);
    // This record is for one chair, named at 4: old score at 24, old silver at 28, their changes
    // at 32 and 36, level name at 48. The seat gets old plus change, 100 - 5 = 95 and 200 - 20 =
    // 180, and the negative change counts as a lost round.
    s.Word(4, 1).Word(24, 100).Word(28, 200).Word(32, -5).Word(36, -20).Word(44, 3).Text(48, "新手");
    ASSERT_EQ(1, v.ApplySeatScore(s.data(), s.size()));
    EXPECT_EQ(v.SeatRecord(1)->score, 95);
    EXPECT_EQ(v.SeatRecord(1)->silver, 180);
    EXPECT_EQ(v.SeatRecord(1)->lost, 1);
    EXPECT_STREQ(v.SeatRecord(1)->levelName, "新手");
    // Nothing but the chair differs from the record accepted above.
    s.Word(4, 0);
    EXPECT_EQ(0, v.ApplySeatScore(s.data(), s.size()));  // an empty chair

    Block silver(20);
    // The word at 8 decides whether the record applies; with 0 it is refused. The word at 16 is
    // the new amount, not a change: 180 becomes 777.
    silver.Word(4, 1).Word(8, 0).Word(16, 777);
    EXPECT_EQ(0, v.ApplySeatSilver(silver.data(), silver.size()));
    silver.Word(8, 1);
    ASSERT_EQ(1, v.ApplySeatSilver(silver.data(), silver.size()));
    EXPECT_EQ(v.SeatRecord(1)->silver, 777);
    EXPECT_EQ(v.events.back(), "silver");

    Block names(4 * 52);
    // One 52-byte entry per chair, starting with the name. The record is accepted as a whole, but
    // a name for an empty chair is dropped, so renaming can't make a player appear.
    names.Text(0, "zero").Text(52, "新名字").Text(104, "two");
    ASSERT_EQ(1, v.ApplySeatNames(names.data(), names.size()));
    EXPECT_EQ(v.GetUserNameAtChair(1), "新名字");
    EXPECT_FALSE(v.IsChairOccupied(0));
    EXPECT_EQ(v.GetUserNameAtChair(0), "");
}

// Silver granted outside a round (a lottery prize) goes onto the user's own record only, and the
// user list and the player card show it again.
TEST_F(VisitDataTest, OwnSilverTakesAGrant) {
    Seat(0, 7, "a");
    Seat(2, 500, "own");
    v.SeatRecord(0)->silver = 50;
    v.SeatRecord(2)->silver = 1000;
    // The grant finds its seat by the own user id: chair 2, although chair 0 is filled too.
    ASSERT_EQ(1, v.AddOwnSilver(200));
    EXPECT_EQ(v.SeatRecord(2)->silver, 1200);
    EXPECT_EQ(v.SeatRecord(0)->silver, 50);
    // The whole log: the hook for a server's silver record is not called for a grant.
    EXPECT_EQ(v.events, (std::vector<std::string>{"refill", "card"}));
    v.SeatRecord(2)->silver = INT32_MAX - 5;
    // Only 5 more fit, so the sum stops at the top. A grant cut this way still counts as applied
    // and returns 1.
    ASSERT_EQ(1, v.AddOwnSilver(1000));
    EXPECT_EQ(v.SeatRecord(2)->silver, INT32_MAX);
    // Nothing to add, or no own record: nothing changes and nothing is shown again.
    v.events.clear();
    EXPECT_EQ(0, v.AddOwnSilver(0));
    // No seat holds user 999, so the own record can't be found although the amount is valid.
    v.launch.userId = 999;
    EXPECT_EQ(0, v.AddOwnSilver(200));
    EXPECT_TRUE(v.events.empty());
}

TEST_F(VisitDataTest, ScoresAndSilverFromTheServerStayInRange) {
    // Values and changes at the ends of the range are held there instead of overflowing.
    Seat(1, 2, "b");
    Block s(64);
    // Each sum would leave the range by one: INT32_MAX + 1 for the score and INT32_MIN - 1 for the
    // silver.
    s.Word(4, 1).Word(24, INT32_MAX).Word(32, 1).Word(28, INT32_MIN).Word(36, -1);
    ASSERT_EQ(1, v.ApplySeatScore(s.data(), s.size()));
    EXPECT_EQ(v.SeatRecord(1)->score, INT32_MAX);
    EXPECT_EQ(v.SeatRecord(1)->silver, INT32_MIN);

    Block r(432);
    // The added 4 picks chair 1 in each column. Here value and change are both at the limit, so
    // the sum is far outside 32 bits and not just one step past it.
    r.Word(96 + 4, INT32_MAX).Word(160 + 4, INT32_MAX).Word(128 + 4, INT32_MIN).Word(192 + 4, INT32_MIN);
    ASSERT_EQ(1, v.ApplyRoundResult(r.data(), r.size()));
    EXPECT_EQ(v.SeatRecord(1)->score, INT32_MAX);
    EXPECT_EQ(v.SeatRecord(1)->silver, INT32_MIN);
    for (int round = 0; round < 2; ++round) {
        // The first round brings the totals exactly to the limits; the second is the one that
        // would overflow.
        const int32_t scores[8] = {INT32_MAX, INT32_MIN, 0, 0, 0, 0, 0, 0};
        v.AddRoundScores(scores);
    }
    EXPECT_EQ(v.GetScoreTotal(0), INT32_MAX);
    EXPECT_EQ(v.GetScoreTotal(1), INT32_MIN);
}

TEST_F(VisitDataTest, SeatCountersFromTheServerStayInRange) {
    // Counters at the top of the range stay there on the next round (score and silver do too).
    Seat(0, 1, "a");
    Seat(1, 2, "b");
    Seat(2, 3, "c");
    for (int chair = 0; chair < 3; ++chair) {
        GameUserRecord* s = v.SeatRecord(chair);
        // All four start at the top, so whichever counter the round picks has no room to grow.
        // Adding 1 to such an int would be signed overflow, which is undefined behaviour.
        s->won = s->lost = s->drawn = s->played = INT32_MAX;
    }
    Block r(432);
    r.Word(160, 5).Word(164, -5);  // chair 0 won, chair 1 lost, chair 2 drawn
    ASSERT_EQ(1, v.ApplyRoundResult(r.data(), r.size()));
    for (int chair = 0; chair < 3; ++chair) {
        SCOPED_TRACE(chair);
        const GameUserRecord* s = v.SeatRecord(chair);
        EXPECT_EQ(s->won, INT32_MAX);
        EXPECT_EQ(s->lost, INT32_MAX);
        EXPECT_EQ(s->drawn, INT32_MAX);
        EXPECT_EQ(s->played, INT32_MAX);
    }
    Block score(64);
    // Both changes are 0. The record for a single seat counts the round by its own path, so it
    // needs its own check that the counters hold.
    score.Word(4, 1);
    ASSERT_EQ(1, v.ApplySeatScore(score.data(), score.size()));
    EXPECT_EQ(v.SeatRecord(1)->played, INT32_MAX);
    EXPECT_EQ(v.SeatRecord(1)->lost, INT32_MAX);
}

TEST_F(VisitDataTest, NoSeatBeyondTheTablesChairsAndOneSeatPerUser) {
    // 211028 naming six players on a four-chair table seats four; its own-chair list is read
    // only over the table's chairs.
    v.launch.chair = 0;
    Block info(64 + 6 * 136);
    // The own id stands in the list's place for chair 5, offset 12 + 4 * 5 = 32. That chair isn't
    // at the table, so the match is not used and the own chair stays 0.
    info.Word(4, 12).Word(8, 6).Word(12 + 4 * 5, 500);
    for (int i = 0; i < 6; ++i) PutBrief(info, 64 + i * 136, 300 + i, i, "x");
    ASSERT_EQ(1, v.ApplyTableInfo(info.data(), info.size()));
    EXPECT_EQ(v.GetSeatRecordCount(), 4);
    EXPECT_EQ(v.launch.chair, 0);
    for (int chair = 4; chair < kSeatCount; ++chair) EXPECT_FALSE(v.IsChairOccupied(chair)) << chair;

    // The same user named twice sits once, at the later place.
    Block twice(64 + 3 * 136);
    // User 41 is seated at chair 0 first and then named again at chair 2, which empties chair 0.
    // Three briefs thus leave two occupied seats.
    twice.Word(4, 12).Word(8, 3);
    PutBrief(twice, 64, 41, 0, "a");
    PutBrief(twice, 64 + 136, 42, 1, "b");
    PutBrief(twice, 64 + 272, 41, 2, "a");
    ASSERT_EQ(1, v.ApplyTableInfo(twice.data(), twice.size()));
    EXPECT_EQ(v.GetUserIdAtChair(0), 0);
    EXPECT_EQ(v.GetUserIdAtChair(2), 41);
    EXPECT_EQ(v.GetSeatRecordCount(), 2);

    Block players(68 + 3 * 136);
    // The same rule for the other record kind, whose head is 68 bytes with the own chair at 12 and
    // the count at 16.
    players.Word(12, 1).Word(16, 3);
    PutBrief(players, 68, 41, 0, "a");
    PutBrief(players, 68 + 136, 42, 1, "b");
    PutBrief(players, 68 + 272, 41, 3, "a");
    ASSERT_EQ(1, v.ApplyTablePlayers(players.data(), players.size()));
    EXPECT_EQ(v.GetUserIdAtChair(0), 0);
    EXPECT_EQ(v.GetUserIdAtChair(3), 41);
    EXPECT_EQ(v.GetSeatRecordCount(), 2);

    // A match arrangement of eight players seats the table's four; a repeated id sits once.
    v.match = 1;
    Block match(244 + 8 * 288);
    match.Word(8, 63).Word(12, 8);
    // The ids run 80, 81, 82, 80, 84 and on. Chair 3 takes user 80 away from chair 0, leaving
    // three of the four chairs filled; players 4 to 7 get no seat.
    for (int i = 0; i < 8; ++i) match.Word(244 + i * 288, i == 3 ? 80 : 80 + i);
    ASSERT_EQ(1, v.ApplyMatchTable(match.data(), match.size()));
    EXPECT_EQ(v.GetSeatRecordCount(), 3);
    EXPECT_EQ(v.GetUserIdAtChair(0), 0);
    EXPECT_EQ(v.GetUserIdAtChair(3), 80);
    for (int chair = 4; chair < kSeatCount; ++chair) EXPECT_FALSE(v.IsChairOccupied(chair)) << chair;
}

// The score history is the rounds of the table's group in this knock-out round: the arrangement of
// the group's next round keeps it; another table, knock-out round or player, or a new run (the
// user's rounds played back at 0), starts it over, headed with the round the user plays next.
TEST_F(VisitDataTest, AMatchArrangementOfAnotherGroupStartsTheScoreHistoryOver) {
    struct Arrangement {
        int32_t table, knockout, fourth, played;
    };
    // Builds the arrangement from what decides about the history: table at 8, knock-out round at
    // 224, the players' ids, and the rounds played at 208 within a player. The own user 500 is
    // player 0 and the last player can be swapped.
    auto bytes = [](const Arrangement& a) {
        Block r(244 + 4 * 288);
        r.Word(4, 7).Word(8, a.table).Word(12, 4).Word(224, a.knockout);
        for (int i = 0; i < 4; ++i)
            r.Word(244 + i * 288, i == 3 ? a.fourth : 500 + i).Word(244 + i * 288 + 208, a.played);
        return r;
    };
    // Two rounds already played, so the history begins with round 3.
    const Arrangement first{2, 1, 503, 2};
    // Each entry changes one thing against the first arrangement, apart from the rounds played
    // moving on from 2 to 3; in the last entry the rounds played are themselves the change.
    const struct {
        const char* name;
        Arrangement next;
        bool kept;
    } cases[] = {
        {"the group's next round", {2, 1, 503, 3}, true},
        {"another knock-out round", {2, 2, 503, 3}, false},
        {"another table", {3, 1, 503, 3}, false},
        {"another player", {2, 1, 599, 3}, false},
        {"a new run", {2, 1, 503, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh object per case rather than the fixture's, so that no history is carried from
        // one case to the next.
        FakeVisit w;
        w.launch.userId = 500;
        w.match = 1;
        // The temporary blocks live until the end of the full expression, so the pointer from
        // data() is valid for the whole call.
        ASSERT_EQ(1, w.ApplyMatchTable(bytes(first).data(), bytes(first).size()));
        EXPECT_EQ(w.GetFirstScoreRound(), 3);
        const int32_t scores[8] = {7, -1, -2, -4};
        w.AddRoundScores(scores);
        // Drops what the first arrangement logged; the comparison at the end is about the second
        // one alone.
        w.events.clear();
        ASSERT_EQ(1, w.ApplyMatchTable(bytes(c.next).data(), bytes(c.next).size()));
        EXPECT_EQ(w.GetRoundCount(), c.kept ? 1 : 0);
        // A kept history still begins with round 3. A new one begins after the rounds already
        // played: 3 + 1 = 4, or 0 + 1 = 1 for a new run.
        EXPECT_EQ(w.GetFirstScoreRound(), c.kept ? 3 : c.next.played + 1);
        EXPECT_EQ(w.GetRoundScore(3, 0), c.kept ? -4 : 0);
        EXPECT_EQ(w.GetScoreTotal(0), c.kept ? 7 : 0);
        // The advert bar is refreshed when the history starts over and left alone when it is kept.
        EXPECT_EQ(w.events, c.kept ? std::vector<std::string>{} : std::vector<std::string>{"advert"});
    }
}

TEST_F(VisitDataTest, CharacterAndMemberChanges) {
    Seat(1, 2, "b");
    v.cardUser = 2;
    Block r(12);
    // User id, chair and new value. Id and chair must both match the same seat for the change to
    // apply.
    r.Word(0, 2).Word(4, 1).Word(8, 6);
    EXPECT_EQ(1, v.SetUserCharacter(r.data(), r.size()));
    EXPECT_EQ(v.SeatRecord(1)->character, 6);
    EXPECT_EQ(v.events, (std::vector<std::string>{"refill", "card"}));
    EXPECT_EQ(0, v.SetUserCharacter(r.data(), r.size()));  // unchanged
    r.Word(4, 2);
    EXPECT_EQ(0, v.SetUserCharacter(r.data(), r.size()));  // another chair
    r.Word(4, 1).Word(8, -1);
    EXPECT_EQ(0, v.SetUserCharacter(r.data(), r.size()));  // negative
    v.Room().type = kRoomTypeRandomTable;
    // 7 is a new, valid value for the right seat, so the room type alone causes the refusal.
    r.Word(8, 7);
    EXPECT_EQ(0, v.SetUserCharacter(r.data(), r.size()));  // random tables: only the own record

    Block m(12);
    m.Word(0, 2).Word(4, 1).Word(8, 1);
    // The room is still of the random-table type, yet the change for another user is taken: that
    // limit holds for the character and not for membership.
    EXPECT_EQ(1, v.SetUserMember(m.data(), m.size()));
    EXPECT_TRUE(v.IsUserMember(2));
    EXPECT_EQ(0, v.SetUserMember(m.data(), m.size()));
    m.Word(8, 0);
    EXPECT_EQ(1, v.SetUserMember(m.data(), m.size()));
    EXPECT_FALSE(v.IsUserMember(2));
}

TEST_F(VisitDataTest, LookUpsPreferSeatsOverOnlookers) {
    Seat(2, 7, "seated");
    CopyFieldText(v.SeatRecord(2)->alias, 16, "别名");
    GameUserRecord looker{};
    looker.userId = 7;
    looker.chair = 5;
    // The list takes an onlooker with the id of a seated user; it is the look-ups that settle it.
    // User 7 is found at chair 2 and not at the onlooker's chair 5.
    ASSERT_TRUE(v.AddLookOnUser(looker));
    looker.userId = 8;
    looker.lookOnMark = 3;
    looker.flags = kUserFlagHighlighted;
    ASSERT_TRUE(v.AddLookOnUser(looker));
    EXPECT_EQ(v.GetUserChair(7), 2);
    EXPECT_TRUE(v.IsSeatedUser(7));
    EXPECT_FALSE(v.IsLookOnUser(7));
    EXPECT_TRUE(v.IsLookOnUser(8));
    EXPECT_TRUE(v.IsUserHighlighted(8));
    EXPECT_EQ(v.GetUserLookOnMark(8), 3);
    EXPECT_EQ(v.GetDisplayName(7), "seated[别名]");
    EXPECT_EQ(v.GetDisplayNameAtChair(2), "seated[别名]");
    EXPECT_EQ(v.GetUserChair(9), -1);
    EXPECT_EQ(v.GetUserName(9), "");
    EXPECT_EQ(v.FindUser(0), nullptr);  // empty slots are nobody
    // Starts at 2 because users 7 and 8 already fill two slots; the distinct ids that follow take
    // the rest.
    for (int i = 2; i < kLookOnSlots; ++i) {
        looker.userId = 100 + i;
        ASSERT_TRUE(v.AddLookOnUser(looker));
    }
    looker.userId = 1000;
    EXPECT_FALSE(v.AddLookOnUser(looker));  // the 65th onlooker
}

TEST_F(VisitDataTest, RankingSortPutsOwnThenTopThenRest) {
    Block r(6424);
    // The count is at 4. The 2 at offset 8 makes the first two entries the top group.
    r.Word(4, 5).Word(8, 2).Word(20, 1);
    const int32_t ids[5] = {1, 2, 500, 4, 5};
    const int32_t values[5] = {50, 40, 60, 10, 20};
    for (int i = 0; i < 5; ++i) r.Word(24 + 64 * i, ids[i]).Word(24 + 64 * i + 12, values[i]);
    ASSERT_EQ(1, v.StoreMatchRanking(r.data(), r.size()));
    v.SortMatchRanking();
    // The own entry leads whatever its value. Inside a group lower values come first: 2 with 40
    // before 1 with 50, then 4 with 10 before 5 with 20. User 4 has the lowest value of the five
    // but stays behind the top group.
    const int32_t expect[5] = {500, 2, 1, 4, 5};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(v.MatchRanking().entries[i].userId, expect[i]) << i;
    EXPECT_EQ(v.events.back(), "ranking");
}

TEST_F(VisitDataTest, RankingOf150EntriesStaysInBounds) {
    Block r(6424);
    r.Word(4, 150).Word(8, 150).Word(20, 1);
    // The values fall as the ids rise, so sorting upward by value must turn the whole list round:
    // the last id comes first and id 1 last. The own user isn't among them.
    for (int i = 0; i < kRankingSlots; ++i) r.Word(24 + 64 * i, i + 1).Word(24 + 64 * i + 12, 1000 - i);
    ASSERT_EQ(1, v.StoreMatchRanking(r.data(), r.size()));
    EXPECT_EQ(v.MatchRanking().count, kRankingSlots);
    v.MatchRanking().count = 150;  // even a count set behind its back is cut at the table
    v.SortMatchRanking();
    EXPECT_EQ(v.MatchRanking().entries[0].userId, kRankingSlots);
    EXPECT_EQ(v.MatchRanking().entries[kRankingSlots - 1].userId, 1);
}

// The table-mode initial data of the hall.
Block TableInit(int32_t type, const std::vector<Block>& seats, const std::vector<Block>& lookers,
                const char* levels = nullptr) {
    // A 620-byte head, then 320 bytes per seated user, then the onlookers, then 360 bytes of level
    // names when there are any. The reader has no other way to find a part than adding up the ones
    // before it, so this order matters.
    Block r(620 + (seats.size() + lookers.size()) * 320 + (levels ? 360 : 0));
    r.Word(0, 31)
        .Word(12, 4)
        .Word(16, kRoomOptionSilver)
        .Text(20, "房间")
        .Text(84, "web.example")
        .Text(148, "n.example");
    r.Text(212, "电信一区").Word(292, type).Word(296, 74).Word(304, 76).Word(308, kRoomFeatureReplay);
    r.Word(320, levels ? 1 : 0);
    // The table's part starts at 444 with the table number. The two counts here are what the
    // reader relies on to step through the user records behind the head.
    r.Word(444, 12).Word(452, static_cast<int32_t>(seats.size())).Word(456, static_cast<int32_t>(lookers.size()));
    size_t at = 620;
    for (const auto& s : seats) {
        // Takes exactly 320 bytes from each block, so the blocks handed in must be at least that
        // long, as those from UserBytes are.
        std::memcpy(r.b.data() + at, s.data(), 320);
        at += 320;
    }
    for (const auto& s : lookers) {
        std::memcpy(r.b.data() + at, s.data(), 320);
        at += 320;
    }
    if (levels) r.Text(at, levels);
    return r;
}

TEST_F(VisitDataTest, TableInitDataPlacesSeatsByChair) {
    v.launch.chair = 2;
    v.launch.table = 12;
    // One user per rule: 600 is another player with state 12, which this room type leaves out; 500
    // has the same state but is the own record; 601 is an ordinary player; 602 names a chair the
    // table lacks and is skipped without spoiling the record. Two seats remain.
    const Block init = TableInit(kRoomType40,
                                 {UserBytes(600, 0, "foreign", 0, 12), UserBytes(500, 2, "me", 0, 12),
                                  UserBytes(601, 3, "other"), UserBytes(602, 9, "badchair")},
                                 {UserBytes(700, 0, "looker", 1)}, "新手|中级||高级");
    ASSERT_EQ(1, v.ApplyTableInitData(init.data(), init.size()));
    EXPECT_EQ(v.GetRoomId(), 31);
    EXPECT_EQ(v.GetNoticeFileKey(), 4);
    EXPECT_TRUE(v.IsSilverRoom());
    EXPECT_TRUE(v.IsReplayRecordingOn());
    EXPECT_EQ(v.GetRoomName(), "房间");
    EXPECT_EQ(v.GetServerName(), "电信一区");
    EXPECT_EQ(v.GetNoticeHost(), "n.example");
    EXPECT_EQ(v.GetRoomParamA(), 74);
    EXPECT_EQ(v.GetRoomParamB(), 76);
    EXPECT_EQ(v.GetTableNo(), 12);
    EXPECT_FALSE(v.IsChairOccupied(0));     // foreign state 12 in a 0x40 room: skipped
    EXPECT_EQ(v.GetUserIdAtChair(2), 500);  // the own record is always kept
    EXPECT_EQ(v.GetUserIdAtChair(3), 601);
    EXPECT_EQ(v.GetSeatRecordCount(), 2);
    EXPECT_TRUE(v.IsLookOnUser(700));
    EXPECT_EQ(v.GetLevelName(0), "新手");
    EXPECT_EQ(v.GetLevelName(1), "中级");
    EXPECT_EQ(v.GetLevelName(3), "");  // names stop at the first empty one
}

TEST_F(VisitDataTest, TableInitDataRefusals) {
    v.launch.chair = 1;
    struct Case {
        const char* what;
        Block init;
    };
    // The own user has to appear at the chair and with the look-on flag the launch parameters
    // give; one case breaks the chair, one the flag, and one leaves the user out.
    Case cases[] = {
        {"own record at another chair", TableInit(0, {UserBytes(500, 2, "me")}, {})},
        {"look-on flag differs", TableInit(0, {UserBytes(500, 1, "me", 1)}, {})},
        {"own record missing", TableInit(0, {UserBytes(501, 1, "x")}, {})},
    };
    for (auto& c : cases) EXPECT_EQ(0, v.ApplyTableInitData(c.init.data(), c.init.size())) << c.what;

    // The same shape with a matching own record, so the refusals above are due to the mismatch and
    // not to how the block is built.
    Block good = TableInit(0, {UserBytes(500, 1, "me")}, {});
    EXPECT_EQ(1, v.ApplyTableInitData(good.data(), good.size()));
    // Counts larger than the record, or negative: refused before anything is read.
    Block liar = good;
    // Three seats need 620 + 3 * 320 = 1580 bytes and the block has 940.
    liar.Word(452, 3);
    EXPECT_EQ(0, v.ApplyTableInitData(liar.data(), liar.size()));
    // Taken as an unsigned size, -1 would be huge; multiplied as a signed number it would make the
    // needed length smaller and slip past a length check. The sign has to be tested by itself.
    liar.Word(452, -1);
    EXPECT_EQ(0, v.ApplyTableInitData(liar.data(), liar.size()));
    // The seat count is right again, so the onlooker count is what is tested. 0x7fffffff * 320
    // doesn't fit in 32 bits, so a length computed in that width could wrap to something small.
    liar.Word(452, 1).Word(456, 0x7fffffff);
    EXPECT_EQ(0, v.ApplyTableInitData(liar.data(), liar.size()));
    // A level-name block announced but missing.
    liar = good;
    // The flag promises 360 more bytes behind the user records, and the block ends right after
    // them.
    liar.Word(320, 1);
    EXPECT_EQ(0, v.ApplyTableInitData(liar.data(), liar.size()));
}

TEST_F(VisitDataTest, MoreThanSixtyFourOnlookersKeepSixtyFour) {
    v.launch.chair = 0;
    std::vector<Block> lookers;
    // Too many onlookers are not an error: the record is accepted and the list fills in order, so
    // ids 1000 to 1063 are kept and the last six dropped.
    for (int i = 0; i < 70; ++i) lookers.push_back(UserBytes(1000 + i, 0, "l", 1));
    const Block init = TableInit(0, {UserBytes(500, 0, "me")}, lookers);
    ASSERT_EQ(1, v.ApplyTableInitData(init.data(), init.size()));
    EXPECT_EQ(v.Table().lookOnCount, kLookOnSlots);
    EXPECT_TRUE(v.IsLookOnUser(1063));
    EXPECT_FALSE(v.IsLookOnUser(1064));
}

TEST_F(VisitDataTest, MatchInitDataKeepsTheFirst444RoomBytes) {
    Block r(kMatchInitBytes);
    // 440 is the last word of the part copied into the room, and 444 the first one after it.
    r.Word(0, 9).Word(288, 45).Text(20, "比赛房").Word(440, 1).Word(444, 0x5a5a);
    // In this record the table number is at 572.
    r.Word(572, 3);
    r.Word(748, 500).Text(768, "me");
    // The own user's record starts at 748 and is 320 bytes long, so the match information begins
    // at 748 + 320 = 1068; name and text are at 72 and 200 inside it.
    r.Text(1068 + 72, "周末赛").Text(1068 + 200, "说明");
    // A value that differs from the result: in a match the own user is put at chair 0 and the
    // launch parameters follow.
    v.launch.chair = 3;
    ASSERT_EQ(1, v.ApplyMatchInitData(r.data(), r.size()));
    EXPECT_EQ(v.GetRoomId(), 9);
    EXPECT_EQ(v.GetNoticeInterval(), 45);
    EXPECT_EQ(v.Room().unused81[29], 1);
    EXPECT_EQ(v.GetTableNo(), 3);
    EXPECT_EQ(v.GetUserIdAtChair(0), 500);
    EXPECT_EQ(v.launch.chair, 0);
    EXPECT_EQ(v.GetMatchName(), "周末赛");
    EXPECT_EQ(v.GetMatchText(), "说明");
    EXPECT_EQ(v.title, "周末赛");
}

TEST_F(VisitDataTest, ReplayBlocks) {
    Block t(68);
    t.Word(0, 5).Word(4, 6).Word(8, 40).Word(16, kRoomOptionSilver).Word(64, kRoomType80);
    ASSERT_EQ(1, v.LoadReplayTable(t.data(), t.size()));
    EXPECT_EQ(v.GetRoomId(), 5);
    EXPECT_EQ(v.GetTableNo(), 6);
    // A replay table announces every place a table can have, not the four chairs the fake reports.
    EXPECT_EQ(v.GetSeatRecordCount(), kSeatCount);
    EXPECT_TRUE(v.HasRoomType80());

    Block p(128);
    // The replay's player record has a layout of its own: the name is at 28 here, but at 20 in a
    // user record and at 36 in a brief. It also brings its level name along, so no entry in the
    // level map is needed.
    p.Word(0, 3).Word(12, 2).Word(24, 19).Text(28, "回放").Text(60, "al").Word(76, 88).Word(80, 4).Text(84, "lv");
    p.Word(100, 99).Word(104, 1).Word(108, 2).Word(112, 3).Word(116, 4).Word(120, 9).Word(124, 61);
    GameUserRecord u{};
    ASSERT_EQ(1, v.LoadReplayPlayer(u, p.data(), p.size()));
    EXPECT_EQ(u.userId, 3);
    EXPECT_EQ(u.chair, 2);
    EXPECT_EQ(u.character, 19);
    EXPECT_STREQ(u.name, "回放");
    EXPECT_EQ(u.silver, 88);
    EXPECT_STREQ(u.levelName, "lv");
    EXPECT_EQ(u.score, 99);
    EXPECT_EQ(u.played, 9);
    EXPECT_EQ(u.onlineSeconds, 61);
    // The record is 128 bytes long; one byte less is refused.
    EXPECT_EQ(0, v.LoadReplayPlayer(u, p.data(), 127));
}

TEST(VisitText, FieldCopiesNeverSplitACharacter) {
    // Four bytes of text and the terminator.
    char field[5];
    CopyFieldText(field, sizeof field, "ab高c");  // "ab" + 2 bytes = 4 fits
    EXPECT_EQ(FieldText(field, sizeof field), "ab高");
    // The text is 1 + 2 + 2 = 5 bytes. Cutting at four would keep half of the last character, so
    // the copy stops after three.
    CopyFieldText(field, sizeof field, "a高高");  // the second character would not fit whole
    EXPECT_EQ(FieldText(field, sizeof field), "a高");
    // A field filled to its end has no terminator; the reader must stop at the given size.
    char full[3] = {'x', 'y', 'z'};
    EXPECT_EQ(FieldText(full, sizeof full), "xyz");
}

}  // namespace
