/*
 * Feeds hand-built byte records to the game data object and checks what its getters then report. A
 * full table snapshot, a compact round record, a status record and a result record each have their
 * own store method, which checks the length before anything is kept. The getters combine the last
 * stored records with names and screen sizes asked from the fake application services. Text and
 * layout can therefore change without a new record, whereas a changed record counts only after it
 * is stored again.
 */
#include "rules/gamedata/kwzp_game_data.h"

#include <gtest/gtest.h>

#include <vector>

#include "fake_app_services.h"
#include "support/test_markup.h"

namespace {

using namespace kwzp_record;

// Takes a size in bytes and returns zeroed bytes. Put and Get also work on byte offsets, so word
// indexes such as RI_STATUS are multiplied by 4, while SN_OWN_HAND already is a byte offset.
std::vector<uint8_t> Words(size_t bytes) { return std::vector<uint8_t>(bytes, 0); }
void Put(std::vector<uint8_t>& b, size_t byte, int32_t v) { WriteWord(b.data(), b.size(), byte, v); }
int32_t Get(const uint8_t* b, size_t size, size_t byte) { return ReadWord(b, size, byte); }

// The services are declared before the game data, so they exist when their address is passed on
// and outlive it. SetUp closes the loop by pointing the services back at the data.
struct GameData : ::testing::Test {
    FakeAppServices app;
    CKwzpGameData data{&app};
    void SetUp() override { app.data = &data; }
    int32_t Snap(size_t byte) { return Get(data.GetTableSnapshot(), SNAPSHOT_BYTES, byte); }
};

TEST_F(GameData, CompactSnapshotPartsLandWhereTheyBelong) {
    std::vector<uint8_t> before = Words(SNAPSHOT_BYTES);
    // -7 marks each word of the old snapshot, so a word the compact record does not carry can be
    // told from one it overwrites.
    for (size_t byte = 0; byte < SNAPSHOT_BYTES; byte += 4) Put(before, byte, -7);
    ASSERT_EQ(data.StoreTableSnapshot(before.data(), before.size()), 1);
    std::vector<uint8_t> compact = Words(COMPACT_BYTES);
    // Each word holds 100000 plus its own index, so a value found in the snapshot names the word
    // it came from.
    for (int w = 0; w < COMPACT_WORDS; ++w) Put(compact, 4 * size_t(w), 100000 + w);
    ASSERT_EQ(data.StoreRoundInfo(compact.data(), compact.size()), 1);

    struct Case {
        int word;
        size_t byte;
    };
    // The rows probe the edges of the copied blocks. Words 85 and 228 land at bytes 4228 and 4800,
    // which are 143 words apart on both sides, so that block is contiguous. Word 251 appears twice
    // because it is copied to two places, 6164 and 7476.
    const Case cases[] = {
        {0, 0},      {14, 56},    {48, 192},   {49, 4852},  {52, 4864},  {53, 4868},  {84, 4992},
        {85, 4228},  {228, 4800}, {229, 4804}, {232, 4816}, {233, 6056}, {237, 6072}, {241, 6104},
        {242, 6108}, {243, 6116}, {247, 6132}, {251, 6164}, {251, 7476}, {254, 7488}, {255, 6180},
        {259, 6196}, {322, 6448}, {323, 6452}, {578, 7472}, {583, 7492}, {584, 7496},
    };
    for (const Case& c : cases) EXPECT_EQ(Snap(c.byte), 100000 + c.word) << "compact word " << c.word;
    // Regions the compact snapshot does not carry keep what they held.
    for (size_t byte : {size_t(196), size_t(4996), size_t(5016), size_t(6148), size_t(6112)})
        EXPECT_EQ(Snap(byte), -7) << "byte " << byte;
}

TEST_F(GameData, RecordsOfTheWrongLengthAreRefused) {
    struct Case {
        const char* name;
        size_t length;
        // A pointer to member lets one loop drive the different store methods.
        int (CKwzpGameData::*store)(const uint8_t*, size_t);
    };
    const Case cases[] = {
        {"compact short", COMPACT_BYTES - 4, &CKwzpGameData::StoreRoundInfo},
        {"compact long", COMPACT_BYTES + 4, &CKwzpGameData::StoreRoundInfo},
        {"snapshot short", SNAPSHOT_BYTES - 1, &CKwzpGameData::StoreTableSnapshot},
        {"snapshot long", SNAPSHOT_BYTES + 4, &CKwzpGameData::StoreTableSnapshot},
        {"status short", kwzp_record::STATUS_BYTES - 4, &CKwzpGameData::StoreStatusRecord},
        {"status long", kwzp_record::STATUS_BYTES + 4, &CKwzpGameData::StoreStatusRecord},
        {"result short", RESULT_BASE_BYTES - 4, &CKwzpGameData::StoreResultRecord},
    };
    // The status acts as a witness: a refused record is filled with 0xAB, so a status still at 5
    // shows that the record did not reach it.
    data.SetTableStatus(5);
    for (const Case& c : cases) {
        std::vector<uint8_t> record(c.length, 0xAB);
        EXPECT_EQ((data.*c.store)(record.data(), record.size()), 0) << c.name;
        EXPECT_EQ(data.GetTableStatus(), 5) << c.name;
    }
}

// The count and the number of fan records are separate arguments so that they can disagree. The
// first word of fan record i is 500 + i, which identifies it after storing.
std::vector<uint8_t> ResultRecord(int32_t count, size_t fanRecords) {
    std::vector<uint8_t> r = Words(RESULT_BASE_BYTES + FAN_RECORD_BYTES * fanRecords);
    Put(r, RS_CHAIR_COUNT * 4, count);
    for (size_t i = 0; i < fanRecords; ++i) Put(r, RESULT_BASE_BYTES + FAN_RECORD_BYTES * i, int32_t(500 + i));
    return r;
}

TEST_F(GameData, ResultRecordCountsAreCheckedAndCut) {
    struct Case {
        const char* name;
        int32_t count;
        size_t fanRecords;
        int stored;
        int32_t keptCount;
    };
    // The length must match the count in the record, even when the count is above four. Six chairs
    // with six records are accepted and then cut to four, whereas nine are refused despite a
    // matching length.
    const Case cases[] = {
        {"four chairs", 4, 4, 1, 4},
        {"three chairs", 3, 3, 1, 3},
        {"six chairs cut to four", 6, 6, 1, 4},
        {"count beyond the frame", 9, 9, 0, 0},
        {"negative count", -1, 0, 0, 0},
        {"count without its records", 4, 2, 0, 0},
        {"records beyond the count", 2, 3, 0, 0},
    };
    for (const Case& c : cases) {
        // A new object per case keeps an earlier stored record from hiding a refusal: the kept
        // count must then still be 0.
        CKwzpGameData fresh(&app);
        fresh.SetTableStatus(0x101);
        std::vector<uint8_t> record = ResultRecord(c.count, c.fanRecords);
        EXPECT_EQ(fresh.StoreResultRecord(record.data(), record.size()), c.stored) << c.name;
        const uint8_t* kept = fresh.GetResultRecord();
        EXPECT_EQ(Get(kept, kwzp_record::RESULT_BYTES, RS_CHAIR_COUNT * 4), c.keptCount) << c.name;
        // Storing a result resets the table status to 0; a refused result leaves it alone.
        EXPECT_EQ(fresh.GetTableStatus(), c.stored ? 0 : 0x101) << c.name;
        // Looks at the last record kept. For six chairs cut to four that is index 3, which holds
        // 503.
        if (c.stored) {
            EXPECT_EQ(
                Get(kept, kwzp_record::RESULT_BYTES, RESULT_BASE_BYTES + FAN_RECORD_BYTES * (size_t(c.keptCount) - 1)),
                500 + c.keptCount - 1)
                << c.name;
        }
    }
}

TEST_F(GameData, ReadyMarks) {
    std::vector<uint8_t> notice = Words(16);
    // The chair number is word 3 of the notice, at byte 12.
    Put(notice, 12, 2);
    EXPECT_EQ(data.MarkChair(notice.data(), notice.size()), 2);
    EXPECT_TRUE(data.IsChairMarked(2));
    EXPECT_FALSE(data.IsChairMarked(1));
    // Chair numbers outside the table are refused when marking, ignored when clearing and never
    // reported as marked.
    for (int bad : {8, -1, 1000000}) {
        Put(notice, 12, bad);
        EXPECT_EQ(data.MarkChair(notice.data(), notice.size()), -1);
        data.ClearChairMark(bad);
        EXPECT_FALSE(data.IsChairMarked(bad));
    }
    EXPECT_EQ(data.MarkChair(notice.data(), 12), -1);  // too short to hold word 3
    // The refused notices and clears above must not have touched the mark of chair 2.
    EXPECT_TRUE(data.IsChairMarked(2));
    data.ClearChairMark(2);
    EXPECT_FALSE(data.IsChairMarked(2));

    Put(notice, 12, 3);
    data.MarkChair(notice.data(), notice.size());
    std::vector<uint8_t> compact = Words(COMPACT_BYTES);
    Put(compact, RI_STATUS * 4, 0x101);
    ASSERT_EQ(data.StoreRoundInfo(compact.data(), compact.size()), 1);
    // Storing the round record dropped the mark of chair 3 and took over the status word in one
    // step.
    EXPECT_FALSE(data.IsChairMarked(3));
    EXPECT_EQ(data.GetTableStatus(), 0x101);
    EXPECT_TRUE(data.TestStatusBit1());
    EXPECT_TRUE(data.IsDiscardTurn());
}

TEST_F(GameData, HandTilesUpToTheFirstGap) {
    std::vector<uint8_t> snap = Words(SNAPSHOT_BYTES);
    // 0 is a valid tile here, so unused places need -1 and cannot be left zeroed.
    for (int i = 0; i < 32; ++i) Put(snap, SN_OWN_HAND + 4 * size_t(i), -1);
    Put(snap, SN_OWN_HAND, 5);
    Put(snap, SN_OWN_HAND + 4, 9);
    Put(snap, SN_OWN_HAND + 8, 40);
    Put(snap, SN_OWN_HAND + 16, 77);
    data.StoreTableSnapshot(snap.data(), snap.size());
    int32_t out[32];
    // Counting stops at the -1 in place 3, but the copy does not: the 77 behind the gap still
    // arrives in out[4].
    EXPECT_EQ(data.GetOwnHandTiles(out), 3);
    EXPECT_EQ(out[4], 77);
    for (int i = 0; i < 32; ++i) Put(snap, SN_OWN_HAND + 4 * size_t(i), i);
    data.StoreTableSnapshot(snap.data(), snap.size());
    // With no -1 in the hand, the array's size of 32 must end the count.
    EXPECT_EQ(data.GetOwnHandTiles(out), 32);
    EXPECT_EQ(data.GetResultHandTiles(9, out), 0);
    // out[0] held tile 0 from the call before, so -1 shows that a chair out of range still resets
    // the output.
    EXPECT_EQ(out[0], -1);
}

std::vector<uint8_t> Snapshot(int round, int dealer, int silverRoom, int baseScore, int baseSilver) {
    std::vector<uint8_t> s = Words(SNAPSHOT_BYTES);
    Put(s, RI_ROUND * 4, round);
    Put(s, RI_DEALER * 4, dealer);
    Put(s, RI_SILVER_ROOM * 4, silverRoom);
    Put(s, RI_BASE_SCORE * 4, baseScore);
    Put(s, RI_BASE_SILVER * 4, baseSilver);
    return s;
}

TEST_F(GameData, RoundBannerAndStakeLabel) {
    app.names[1] = "张三";
    // The two base amounts differ, so the banner shows which one was picked: 50 points with the
    // silver flag at 0, and 200 silver with it at 1.
    std::vector<uint8_t> s = Snapshot(3, 1, 0, 50, 200);
    data.StoreTableSnapshot(s.data(), s.size());
    EXPECT_EQ(data.GetStakeLabel(), "基础分");
    EXPECT_EQ(TestText(data.GetRoundBanner()), "【第3局】庄：<c=255>张三 <>\r\n     基础分：<c=255>50<> 分\r\n");
    s = Snapshot(4, 1, 1, 50, 200);
    data.StoreTableSnapshot(s.data(), s.size());
    EXPECT_EQ(data.GetStakeLabel(), "基础银");
    EXPECT_EQ(TestText(data.GetRoundBanner()), "【第4局】庄：<c=255>张三 <>\r\n     基础银：<c=255>200<> 两\r\n");
}

TEST_F(GameData, HistoryLine) {
    app.names = {{0, "甲"}, {1, "乙"}, {2, "丙<c=1>"}, {3, "丁"}};
    std::vector<uint8_t> s = Snapshot(7, 0, 0, 1, 1);
    data.StoreTableSnapshot(s.data(), s.size());

    std::vector<uint8_t> r = ResultRecord(4, 4);
    // Changes only the local record; the game data sees the new order after the next
    // StoreResultRecord.
    auto huOrder = [&](int chair, int order) {
        Put(r, RESULT_BASE_BYTES + FAN_RECORD_BYTES * size_t(chair) + 4 * FR_HU_ORDER, order);
    };
    EXPECT_EQ(data.StoreResultRecord(r.data(), r.size()), 1);
    // With no winner marked, the line reports a drawn round. The round number 7 comes from the
    // snapshot, not from the result.
    EXPECT_EQ(TestText(data.GetRoundHistoryLine()), "【第7局】流局！<>\r\n");

    Put(r, 4 * (RS_WINNERS + 2), 1);
    Put(r, 4 * (RS_WINNERS + 0), 1);
    // Winners are listed by hu order and not by chair, so chair 2 with order 1 comes before chair
    // 0 with order 2.
    huOrder(2, 1);
    huOrder(0, 2);
    ASSERT_EQ(data.StoreResultRecord(r.data(), r.size()), 1);
    // The name's markup is escaped: it prints as written and cannot recolour the line.
    EXPECT_EQ(TestText(data.GetRoundHistoryLine()), "【第7局】胡：<c=16711680>丙#<c=1#>,甲 <>\r\n");
    // No record is stored again here: the line is built from the current names on each call. Each
    // # in the name is doubled, so #r## becomes ##r####.
    app.names[2] = "丙#r##";
    EXPECT_EQ(TestText(data.GetRoundHistoryLine()), "【第7局】胡：<c=16711680>丙##r####,甲 <>\r\n");

    // A self-drawn win carries no hu order: the winner is still named, after the ordered ones.
    app.names[2] = "丙";
    Put(r, 4 * (RS_WINNERS + 3), 1);
    ASSERT_EQ(data.StoreResultRecord(r.data(), r.size()), 1);
    EXPECT_EQ(TestText(data.GetRoundHistoryLine()), "【第7局】胡：<c=16711680>丙,甲,丁 <>\r\n");
    // With all orders at 0 the winners fall back to chair order: 0, 2, 3.
    huOrder(2, 0);
    huOrder(0, 0);
    ASSERT_EQ(data.StoreResultRecord(r.data(), r.size()), 1);
    EXPECT_EQ(TestText(data.GetRoundHistoryLine()), "【第7局】胡：<c=16711680>甲,丙,丁 <>\r\n");
}

TEST_F(GameData, ResultFlagsAndLayout) {
    std::vector<uint8_t> r = ResultRecord(4, 4);
    // Two bits are set at once to show that each query tests its own bit and the other two stay
    // false.
    Put(r, 0, RS_DRAWN | RS_SELF_DRAWN);
    Put(r, RS_RESULT_CHAIR * 4, -1);
    data.StoreResultRecord(r.data(), r.size());
    EXPECT_TRUE(data.IsDrawnRound());
    EXPECT_TRUE(data.IsSelfDrawnHu());
    EXPECT_FALSE(data.IsHuOnDiscard());
    EXPECT_FALSE(data.IsRobbedGangHu());
    EXPECT_EQ(data.GetResultChair(), -1);

    app.width = 1024, app.height = 768;
    // 1024 * 14 / 18 is 796 in integer division. The second setup below gives 622 and then takes
    // off 10.
    EXPECT_EQ(data.GetLayoutC(), 796);
    EXPECT_EQ(data.GetLayoutD(), 128);
    EXPECT_EQ(data.GetLayoutE(), 36);
    EXPECT_EQ(data.GetLayoutF(), 5 * 32 + 40);
    EXPECT_EQ(data.GetLayoutG(), 4 * 24 + 68);
    // The services are asked at call time, so the new width and screen flag take effect without
    // storing anything.
    app.smallScreen = 1, app.width = 800;
    data.SetGeometryMode(2);
    EXPECT_EQ(data.GetLayoutC(), 800 * 14 / 18 - 10);
    EXPECT_EQ(data.GetLayoutE(), 72);
    EXPECT_EQ(data.GetLayoutF(), 5 * 16 + 40);
    EXPECT_EQ(data.GetLayoutG(), 4 * 16 + 68);
    EXPECT_EQ(data.GetLayoutA(), 250);
    EXPECT_EQ(data.GetLayoutB(), 24);
}

}  // namespace
