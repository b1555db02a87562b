// The requests of the client: each payload is built here field by field at the offsets the server
// reads and compared with what the connection was asked to send; the replies' outcomes (texts,
// stored records, handlers called) and the requests that must not go out.
#include <gtest/gtest.h>

#include <functional>

#include "app/notifications/game_notify.h"
#include "protocol_fakes.h"

namespace {

using namespace prototest;

// These five values all differ, so a payload with two identity fields swapped can't compare equal.
// They have to agree with what the test application reports, because the client fills its payloads
// from there; the fixture itself only seats kOwnId at kChair.
constexpr int kOwnId = 1001;
constexpr int kRoom = 300;
constexpr int kTable = 5;
constexpr int kChair = 2;
constexpr int kGame = 77;

// Starts a payload with the common identity head: user, room, table and chair in bytes 0 to 15, so
// request-specific fields begin at byte 16. Requests with another head, such as the safe box ones
// (user, game) or the player detail (room before user), are built from a plain Record instead.
Record Ident(size_t size) {
    Record b(size);
    b.Word(0, kOwnId).Word(4, kRoom).Word(8, kTable).Word(12, kChair);
    return b;
}

// Gives each test a fresh application with two seated players and a connection that records what
// it is asked to send. A test sets room or launch state, queues a reply code with Reply() or a
// failure with Fail(), makes the call, and then checks the return value, the error text, the sent
// list and the application's log.
class RequestTest : public ::testing::Test {
protected:
    // The values set here come back as literals in expected payloads: flags 0x1001 at byte 4 of
    // the enter records, silver 1234 at byte 80 of the safe box moves, paramB 66 at byte 88 of the
    // enter-table record, match id 9 at byte 12 of the enter-match record. Changing one means
    // changing those literals too.
    RequestTest() : c(&app) {
        GameUserRecord& own = app.Seat(kChair, kOwnId, "自己");
        own.flags = 0x1001;
        own.silver = 1234;
        app.Seat(1, 1002, "对家");
        app.Room().paramA = 55;
        app.Room().paramB = 66;
        app.SetMatchId(9);
    }
    // Compares the whole payload, length included, so bytes that no test names are checked as
    // well. The ASSERT only leaves this helper: when too few requests were sent, the calling test
    // carries on after the failure.
    void ExpectSent(uint32_t id, const Record& payload, int replyWanted, size_t index = 0) {
        ASSERT_GT(c.sent.size(), index);
        EXPECT_EQ(c.sent[index].id, id);
        EXPECT_EQ(c.sent[index].replyWanted, replyWanted) << id;
        EXPECT_EQ(c.sent[index].payload, payload.b) << id;
    }
    // Taking and saving silver need both the option bit and the type bit;
    // SafeBoxPreconditionsSendNothing shows that a save with the option bit alone is not sent. The
    // bits are or-ed in so that other room settings survive.
    void AllowSilverMoves() {
        app.Room().options |= 0x4;
        app.Room().type |= 0x1000000;
    }

    // Declared before the connection because members are constructed in declaration order and the
    // connection receives a pointer to the application. The reverse order of destruction also lets
    // the connection go first.
    TestApp app;
    RecordingConnection c;
    std::string error;
};

// ---- golden payloads -----------------------------------------------------------------------------

TEST_F(RequestTest, RequestsWithoutReplyGoOutByteForByte) {
    struct Case {
        const char* name;
        std::function<int(RecordingConnection&)> send;
        uint32_t id;
        Record payload;
    };
    // In the leave record, bytes 0 to 15 describe the player who leaves and bytes 20 to 31 the one
    // who asks. With 1002 leaving from chair 1, byte 12 holds 1 while byte 24 holds the own chair
    // 2. Byte 16 is 1 when the request is for another player and 0 for oneself.
    Record leaveOther(96), leaveOwn(96), lottery = Ident(428), chat = Ident(128);
    leaveOther.Word(0, 1002)
        .Word(4, kRoom)
        .Word(8, kTable)
        .Word(12, 1)
        .Word(16, 1)
        .Word(20, kTable)
        .Word(24, kChair)
        .Word(28, kOwnId);
    MachineId(leaveOther, 32);
    leaveOwn.Word(0, kOwnId)
        .Word(4, kRoom)
        .Word(8, kTable)
        .Word(12, kChair)
        .Word(16, 0)
        .Word(20, kTable)
        .Word(24, kChair)
        .Word(28, kOwnId);
    MachineId(leaveOwn, 32);
    lottery.Text(28, "自己").Word(360, 2);
    MachineId(lottery, 60);
    // One chat record serves both chat requests, which differ only in their request id. The text
    // contains markup characters to show that they go out unchanged.
    MachineId(chat, 16).Text(48, "你好 <b>");
    // Some arguments are translated on the way out. Calling a player adds that player's chair at
    // byte 20: 1 for the seated 1002, -1 for 4444, who sits nowhere here. An exit answer of 5 is
    // sent as 1, so a nonzero answer is reduced to a plain yes.
    const Case cases[] = {
        {"leave for another", [](RecordingConnection& k) { return k.LeaveTable(1002, 1); }, 201120, leaveOther},
        {"leave own", [](RecordingConnection& k) { return k.LeaveTable(kOwnId, kChair); }, 201120, leaveOwn},
        {"call seated", [](RecordingConnection& k) { return k.CallPlayer(1002); }, 201200,
         Ident(40).Word(16, 1002).Word(20, 1)},
        {"call unknown", [](RecordingConnection& k) { return k.CallPlayer(4444); }, 201200,
         Ident(40).Word(16, 4444).Word(20, -1)},
        {"chat", [](RecordingConnection& k) { return k.SendChat("你好 <b>"); }, 201211, chat},
        {"chat line", [](RecordingConnection& k) { return k.SendChatLine("你好 <b>"); }, 201210, chat},
        {"ask exit", [](RecordingConnection& k) { return k.AskExit("有事"); }, 201212, Ident(84).Text(16, "有事")},
        {"answer exit", [](RecordingConnection& k) { return k.AnswerExit(1002, 5); }, 201213,
         Ident(40).Word(16, 1002).Word(20, 1)},
        {"answer look-on", [](RecordingConnection& k) { return k.AnswerLookOn(1003, 0); }, 229560,
         Ident(40).Word(16, 1003).Word(20, 0)},
        {"ask look-on", [](RecordingConnection& k) { return k.AskLookOn(); }, 229550, Ident(32)},
        {"start",
         [](RecordingConnection& k) {
             // Starts with stale text so that the case also proves the call empties the error on
             // success; an empty string here would pass even if the call never touched it.
             std::string e = "old";
             const int ok = k.StartGame(e);
             return ok && e.empty();
         },
         201160, Ident(32)},
        {"match round done",
         [](RecordingConnection& k) {
             std::string e = "old";
             return k.MatchRoundDone(e) && e.empty();
         },
         201161, Ident(32)},
        {"match begin done", [](RecordingConnection& k) { return k.MatchBeginDone(); }, 201221,
         Record(32).Word(0, kOwnId).Word(4, 9).Word(8, kRoom).Word(12, 66)},
        {"sign up", [](RecordingConnection& k) { return k.MatchSignUp(); }, 201231,
         Record(56).Word(0, kOwnId).Word(4, kGame).Word(8, kRoom)},
        {"give up", [](RecordingConnection& k) { return k.MatchGiveUp(); }, 201232,
         Record(56).Word(0, kOwnId).Word(4, kGame).Word(8, kRoom)},
        {"player detail (room first)", [](RecordingConnection& k) { return k.RequestPlayerDetail(1005); }, 201230,
         Record(32).Word(0, kRoom).Word(4, kOwnId).Word(8, 1005)},
        {"201180", [](RecordingConnection& k) { return k.SendIdentityValue(42); }, 201180, Ident(36).Word(16, 42)},
        {"lottery draw", [](RecordingConnection& k) { return k.RequestLotteryDraw(); }, 214102, lottery},
        {"allowance", [](RecordingConnection& k) { return k.TakeAllowance(19); }, 229812, Ident(36).Word(16, 19)},
        {"recharge", [](RecordingConnection& k) { return k.SendRechargeNotice(2); }, 229816, Ident(36).Word(16, 2)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Emptying the list makes the request of this case index 0, which is where ExpectSent
        // looks by default.
        c.sent.clear();
        EXPECT_EQ(k.send(c), 1);
        ExpectSent(k.id, k.payload, 0);
    }
}

TEST_F(RequestTest, RequestsWithReplyGoOutByteForByte) {
    // Without these room bits the take and save cases below would send nothing and ExpectSent
    // would find an empty list.
    AllowSilverMoves();
    struct Case {
        const char* name;
        // Returns nothing, unlike the table of the previous test: no reply is queued here, so only
        // the outgoing request is judged. Outcomes with replies are covered by the tests further
        // down.
        std::function<void(RecordingConnection&)> send;
        uint32_t id;
        Record payload;
    };
    // Opening the safe box and asking for the protect password share the same query record and
    // differ only in request id.
    Record query(76), take(112), save(112), dibao = Ident(104), dibaoEx = Ident(136), award(192);
    query.Word(0, kOwnId).Word(4, kGame);
    MachineId(query, 12);
    // Take and save use the same 112-byte layout. Byte 20 holds the amount, byte 24 the caller's
    // third argument for a take and 0 for a save, byte 80 the silver the player has now, and byte
    // 84 tells the direction: 2 for take, 1 for save.
    take.Word(0, kOwnId)
        .Word(4, kGame)
        .Word(8, kRoom)
        .Word(12, kTable)
        .Word(16, kChair)
        .Word(20, 500)
        .Word(24, 0xABCD)
        .Word(80, 1234)
        .Word(84, 2);
    MachineId(take, 48);
    save.Word(0, kOwnId)
        .Word(4, kGame)
        .Word(8, kRoom)
        .Word(12, kTable)
        .Word(16, kChair)
        .Word(20, 300)
        .Word(24, 0)
        .Word(80, 1234)
        .Word(84, 1);
    MachineId(save, 48);
    // The two subsidy requests agree up to byte 59, with the first argument at byte 52 and the
    // second at byte 56. The longer one adds the machine id at byte 72, which is why its record is
    // 136 bytes instead of 104.
    dibao.Text(16, "自己").Word(52, 4).Word(56, 1);
    dibaoEx.Text(16, "自己").Word(52, 4).Word(56, 0);
    MachineId(dibaoEx, 72);
    award.Word(0, kOwnId).Word(4, kGame).Word(8, kRoom).Word(12, kTable).Word(16, kChair).Word(20, 250);
    MachineId(award, 28);
    const Case cases[] = {
        {"game running", [](RecordingConnection& k) { k.QueryGameRunning(); }, 201130, Ident(32)},
        {"snapshot", [](RecordingConnection& k) { k.QueryTableSnapshot(); }, 201140, Ident(32)},
        {"start checked",
         [](RecordingConnection& k) {
             std::string e;
             k.StartGameChecked(e);
         },
         201165, Ident(32)},
        {"change table",
         [](RecordingConnection& k) {
             std::string e;
             k.ChangeTable(e);
         },
         201300, Ident(32)},
        {"leave game",
         [](RecordingConnection& k) {
             std::string e;
             k.LeaveGame(e, kOwnId, kChair);
         },
         201125,
         Record(96)
             .Word(0, kOwnId)
             .Word(4, kRoom)
             .Word(8, kTable)
             .Word(12, kChair)
             .Word(20, kTable)
             .Word(24, kChair)
             .Word(28, kOwnId)
             .Text(32, "0a1b2c3d4e5f")},
        {"open safe box",
         [](RecordingConnection& k) {
             std::string e;
             uint32_t o[8];
             k.OpenSafeBox(e, o);
         },
         200040, query},
        {"protect password",
         [](RecordingConnection& k) {
             std::string e;
             uint32_t o[6], r;
             k.QueryProtectPassword(e, o, r);
         },
         200043, query},
        {"take silver",
         [](RecordingConnection& k) {
             std::string e;
             k.TakeSilver(e, 500, 0xABCD);
         },
         200041, take},
        {"save silver",
         [](RecordingConnection& k) {
             std::string e;
             // Needs a variable rather than a literal because SaveSilver can write the permitted
             // amount back into it; SaveSilverTextsAndTheAllowedAmount exercises that.
             int amount = 300;
             uint32_t r;
             k.SaveSilver(e, amount, r);
         },
         200042, save},
        {"subsidy config",
         [](RecordingConnection& k) {
             std::string e;
             uint32_t o[31];
             k.GetDibaoConfig(e, 3, o);
         },
         214010, Ident(320).Word(20, 3)},
        {"take subsidy",
         [](RecordingConnection& k) {
             std::string e;
             int o;
             k.TakeDibao(e, 4, 1, o);
         },
         214000, dibao},
        {"take subsidy ex",
         [](RecordingConnection& k) {
             std::string e;
             int o;
             k.TakeDibaoEx(e, 4, 0, o);
         },
         214001, dibaoEx},
        {"silver award",
         [](RecordingConnection& k) {
             std::string e;
             k.TakeSilverAward(e, 250);
         },
         201303, award},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        c.sent.clear();
        k.send(c);
        ExpectSent(k.id, k.payload, 1);
    }
}

// Room type bit 0x40 decides whether the packed player brief follows the 108-byte enter record.
// The same call is made without and with the bit, so the second payload must be the first one plus
// the brief.
TEST_F(RequestTest, EnterTableSendsTheRecordAndTheBriefOnlyInRoomsThatWantIt) {
    app.Settings().quickCatch = 1;
    Record record(108);
    record.Word(0, kOwnId)
        .Word(4, 0x1001)
        .Word(8, kGame)
        .Word(12, kRoom)
        .Word(16, kTable)
        .Word(20, kChair)
        .Word(56, 0)
        .Word(72, 1)
        .Word(88, 66);
    MachineId(record, 24);

    // The reply has to be queued before the call, because EnterGame waits for its answer and takes
    // its return value from the reply code.
    c.Reply(RC_ENTER_TABLE_RECORD);
    EXPECT_EQ(c.EnterGame(error), 1);
    ExpectSent(200110, record, 1);

    app.Room().type |= 0x40;
    c.sent.clear();
    c.Reply(RC_ENTER_TABLE_RECORD);
    EXPECT_EQ(c.EnterGame(error), 1);
    GamePlayerBrief brief;
    // Packs the expected brief with the application's own function, so this test fixes where the
    // brief sits and how long it is, not the layout inside it. The size check gives 108 + 136 =
    // 244 bytes.
    CGameVisitData::PackPlayerBrief(brief, *app.SeatRecord(kChair));
    Record both = record;
    both.Raw(108, &brief, sizeof brief);
    EXPECT_EQ(both.size(), 244u);
    ExpectSent(200110, both, 1);
}

// Unlike the table record, this one carries the match id at byte 12, which moves room, table,
// chair and machine id four bytes further on. Room parameters A and B follow at bytes 64 and 68.
TEST_F(RequestTest, EnterMatchRecord) {
    Record record(176);
    record.Word(0, kOwnId)
        .Word(4, 0x1001)
        .Word(8, kGame)
        .Word(12, 9)
        .Word(16, kRoom)
        .Word(20, kTable)
        .Word(24, kChair)
        .Word(60, 0)
        .Word(64, 55)
        .Word(68, 66);
    MachineId(record, 28);
    c.Reply(RC_MATCH_ENTERED, Record(40));
    EXPECT_EQ(c.EnterMatch(error), 1);
    ExpectSent(201220, record, 1);
    // The logged number is the length of the reply, 40 bytes, which shows that the payload reached
    // the application whole.
    EXPECT_EQ(app.log.back(), "app.matchentered 40");
}

// The chat text starts at byte 48 and may take 61 bytes. Of 80 letters 61 are kept, and byte 48 +
// 61 = 109 must be zero so that the text stays terminated.
TEST_F(RequestTest, ChatIsCutToItsLimitOnACharacterBoundary) {
    const std::string ascii(80, 'a');
    c.SendChat(ascii);
    Record expected = Ident(128);
    MachineId(expected, 16).Text(48, std::string(61, 'a'));
    ExpectSent(201211, expected, 0);
    EXPECT_EQ(c.sent[0].payload[48 + 61], 0);

    // A two-byte character that would end at byte 62 goes whole or not at all.
    c.sent.clear();
    // 60 letters plus a two-byte character make 62 bytes, one over the limit. Cutting at 61 would
    // leave half a character, so the text must end after the 60 letters and the second character
    // is dropped with the first.
    c.SendChat(std::string(60, 'b') + "中文");
    Record cut = Ident(128);
    MachineId(cut, 16).Text(48, std::string(60, 'b'));
    ExpectSent(201211, cut, 0);
}

TEST_F(RequestTest, ReasonOfAnExitRequestIsCutTo63Bytes) {
    c.AskExit(std::string(100, 'r'));
    Record expected = Ident(84);
    expected.Text(16, std::string(63, 'r'));
    ExpectSent(201212, expected, 0);
}

// ---- table actions -------------------------------------------------------------------------------

TEST_F(RequestTest, ThrowRecordGoesOutInItsShortAndLongForms) {
    // Value-initialised, so the operation is 0 for the first send and fields not set below go out
    // as zeros.
    ThrowCardsRecord record{};
    record.head.identity = GameRequestIdentity{kOwnId, kRoom, kTable, kChair};
    record.head.tableNo = kTable;
    record.head.chair = kChair;
    record.head.userId = kOwnId;
    CopyFieldText(record.machineId, sizeof record.machineId, "0a1b2c3d4e5f");
    record.word20 = 1;
    record.count = 1;
    // Unused tile slots hold -1, not 0, and the long form sends them as they are. Slot 0 is then
    // overwritten with the one tile thrown.
    for (int32_t& t : record.tiles) t = -1;
    record.tiles[0] = 0x23;
    // Neighbouring counts always differ, so an array that is shifted by one slot in the payload is
    // noticed.
    for (int i = 0; i < 64; ++i) record.counts[i] = i % 5;

    Record head(104);
    head.Word(0, kOwnId)
        .Word(4, kRoom)
        .Word(8, kTable)
        .Word(12, kChair)
        .Word(20, kTable)
        .Word(24, kChair)
        .Word(28, kOwnId)
        .Word(80, 1)
        .Word(84, 0)
        .Word(100, 1);
    MachineId(head, 32);
    Record shortForm = head;
    shortForm.Word(104, 0x23);
    Record longForm = head;
    longForm.Word(84, 6);
    for (int i = 0; i < 64; ++i) longForm.Word(104 + 4 * i, i == 0 ? 0x23 : -1);
    for (int i = 0; i < 64; ++i) longForm.Word(360 + 4 * i, i % 5);

    uint32_t result = 0;
    c.Reply(RC_SUCCESS);
    EXPECT_EQ(c.ThrowCards(error, record, result), 1);
    EXPECT_EQ(result, RC_SUCCESS);
    ExpectSent(222080, shortForm, 1);

    record.operation = 6;
    c.sent.clear();
    c.Reply(RC_SUCCESS);
    // This variant returns the reply code itself, whereas ThrowCards returns 1 or 0 and hands the
    // code back through its last argument.
    EXPECT_EQ(c.ThrowCardsCode(error, record), RC_SUCCESS);
    EXPECT_EQ(longForm.size(), 616u);
    ExpectSent(222080, longForm, 1);

    // 229811: the same record without a reply.
    record.operation = 8;
    c.sent.clear();
    // Here 0 means sent: the return value is an error code, and AnswersFailureInEveryLayer gets
    // RC_NOT_CONNECTED from the same call.
    EXPECT_EQ(c.RequestTiaowuThrow(error, record), 0u);
    // Operation 8 goes out in the short form again, so a nonzero operation alone does not select
    // the long one.
    Record op8 = shortForm;
    op8.Word(84, 8);
    ExpectSent(229811, op8, 0);
}

TEST_F(RequestTest, ClaimRecordsTakeTheirWordsFromTheOptionTable) {
    ClaimOptionTable options{};
    // Gives each table word a value that names its origin: row k, word w holds (k + 1) * 100 + w.
    // An expected 304 below is therefore word 4 of row 2, and 439 is word 39 of row 3.
    for (int k = 0; k < kClaimOptionCount; ++k)
        for (int w = 0; w < kClaimOptionWords; ++w) options[k][w] = (k + 1) * 100 + w;
    const GameRequestIdentity id{kOwnId, kRoom, kTable, kChair};
    // The array lengths are the payload lengths in words: 10 for pass (40 bytes), 16 for peng, chi
    // and gang (64 bytes), 12 for hu (48 bytes).
    int32_t pass[10], peng[16], chi[16], gang[16], gang2[16], huOwn[12], huEntry[12];
    BuildPassRecord(pass, id, options);
    BuildPengRecord(peng, id, options);
    BuildChiRecord(chi, id, options);
    BuildGangRecord(gang, id, options);
    // The second gang form takes these three words from the caller in place of table words 3 to 5,
    // and marks itself with 2 instead of 1 at byte 36.
    const int32_t words[3] = {7, 8, 9};
    BuildGangRecordForm2(gang2, id, options, words);
    BuildHuRecord(huOwn, id, options, true);
    BuildHuRecord(huEntry, id, options, false);

    // Pass, peng and chi expect no reply, so none is queued for them. Gang, hu and the general
    // table request do, and each gets its code queued just before the call.
    c.RequestPass(error, pass);
    c.RequestPeng(error, peng);
    c.RequestChi(error, chi);
    uint32_t out12[12], out8[8], result;
    c.Reply(RC_SUCCESS);
    c.RequestGang(error, gang, out12);
    c.Reply(RC_SUCCESS);
    c.RequestGang(error, gang2, out12);
    c.Reply(RC_SUCCESS);
    c.RequestHu(error, huOwn);
    c.Reply(RC_SUCCESS);
    c.RequestHu(error, huEntry);
    // With word 39 cleared, the same entry must yield the other hu form: byte 24 falls from 4 to 1
    // and byte 28 no longer carries a value. The record holds a copy of the table's words, so it
    // has to be built again after the change.
    options[kClaimHu][39] = 0;
    BuildHuRecord(huEntry, id, options, false);
    c.Reply(RC_SUCCESS);
    c.RequestHu(error, huEntry);
    c.Reply(RC_SUCCESS);
    // Sends the peng record under another request id and waits for a reply, while RequestPeng sent
    // the very same payload without one.
    c.SendTableRequest(error, 229045, peng, out8, result);

    // The last argument is the position in the order of the calls above, counted from 0; inserting
    // or moving a call shifts the indexes that follow. For hu, an own win sends the chair at byte
    // 16 where the entry form sends table word 400.
    ExpectSent(229005, Ident(40).Word(16, 500).Word(20, 501), 0, 0);
    ExpectSent(229010, Ident(64).Word(16, 100).Word(20, 101).Word(24, 103).Word(28, 104).Word(32, -1), 0, 1);
    ExpectSent(229020, Ident(64).Word(16, 300).Word(20, 301).Word(24, 303).Word(28, 304).Word(32, -1), 0, 2);
    ExpectSent(229015, Ident(64).Word(16, 200).Word(20, 201).Word(24, 203).Word(28, 204).Word(32, 205).Word(36, 1), 1,
               3);
    ExpectSent(229015, Ident(64).Word(16, 200).Word(20, 201).Word(24, 7).Word(28, 8).Word(32, 9).Word(36, 2), 1, 4);
    ExpectSent(229080, Ident(48).Word(16, kChair).Word(20, 401).Word(24, 2), 1, 5);
    ExpectSent(229080, Ident(48).Word(16, 400).Word(20, 401).Word(24, 4).Word(28, 439), 1, 6);
    ExpectSent(229080, Ident(48).Word(16, 400).Word(20, 401).Word(24, 1), 1, 7);
    ExpectSent(229045, Ident(64).Word(16, 100).Word(20, 101).Word(24, 103).Word(28, 104).Word(32, -1), 1, 8);
}

// The message has a 20-byte header with the room before the user, the type at byte 8 and the body
// length at byte 16. The 3 body bytes follow unpadded, giving 23 bytes in all. Reply words are
// counted by index, so byte 8 of the reply is read as word 2.
TEST_F(RequestTest, GameMessageCarriesItsHeaderAndAReplyComesBackToTheCaller) {
    const uint8_t body[3] = {1, 2, 3};
    c.Reply(RC_SUCCESS, Record(12).Word(8, 5));
    uint32_t result = 0;
    const ServerReply reply = c.SendGameMsgForReply(5, result, body, 3);
    ASSERT_NE(reply.Data(), nullptr);
    EXPECT_EQ(reply.Length(), 12u);
    EXPECT_EQ(reply.Word(2), 5);
    EXPECT_EQ(result, RC_SUCCESS);
    ExpectSent(229510, Record(23).Word(0, kRoom).Word(4, kOwnId).Word(8, 5).Word(16, 3).Raw(20, body, 3), 1);
}

TEST_F(RequestTest, CatchAndQueriesCopyOnlyWhatTheReplyHolds) {
    GameTableActionHead head{};
    // Filled with ones so that a call which leaves the output untouched can be told from one that
    // writes -1 or zeros.
    uint32_t out[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    c.Reply(RC_TILE_NOT_AVAILABLE);
    EXPECT_EQ(c.CatchCard(error, head, out), 0);
    EXPECT_EQ(static_cast<int32_t>(out[1]), -1);
    EXPECT_EQ(c.sent.back().payload.size(), 96u);

    // A reply shorter than the 8 words the board reads fails and leaves zeros.
    c.Reply(RC_SUCCESS, Record(12).Word(0, 7));
    EXPECT_EQ(c.CatchCard(error, head, out), 0);
    for (uint32_t w : out) EXPECT_EQ(w, 0u);
    // A reply longer than needed is accepted: of its 40 bytes the first 32 are copied, and byte 28
    // arrives as word 7.
    c.Reply(RC_SUCCESS, Record(40).Word(0, 7).Word(28, 9));
    EXPECT_EQ(c.CatchCard(error, head, out), 1);
    EXPECT_EQ(out[0], 7u);
    EXPECT_EQ(out[7], 9u);

    int32_t record80[20] = {};
    uint32_t out12[12], result = 0;
    // The request record is also an output. Reply words 4 to 7, at bytes 16 to 31, land in record
    // words 16 to 19, so 41 at byte 16 appears in record80[16] and 44 at byte 28 in record80[19].
    c.Reply(RC_SUCCESS, Record(48).Word(16, 41).Word(28, 44));
    EXPECT_EQ(c.Query80(error, 229047, record80, out12, result), 1);
    EXPECT_EQ(record80[16], 41);
    EXPECT_EQ(record80[19], 44);
    EXPECT_EQ(c.sent.back().payload.size(), 80u);
}

TEST_F(RequestTest, ResultCodesOfTheQueries) {
    int32_t record[16] = {};
    uint32_t out16[16], result = 0;
    // Query64 needs all 16 words; byte 60 of the reply is word 15. A success code with only 60
    // bytes still counts as failure.
    c.Reply(RC_SUCCESS, Record(64).Word(60, 16));
    EXPECT_EQ(c.Query64(error, 229810, record, out16, result), 1);
    EXPECT_EQ(out16[15], 16u);
    c.Reply(RC_SUCCESS, Record(60));  // one word short
    EXPECT_EQ(c.Query64(error, 229810, record, out16, result), 0);
    c.Reply(210050);
    // The two calls take their arguments in different orders: result before record here, record
    // before result in RequestMakeChi.
    EXPECT_EQ(c.RequestMakePeng(error, result, record), 0);
    EXPECT_EQ(result, 210050u);
    c.Reply(RC_SUCCESS);
    EXPECT_EQ(c.RequestMakeChi(error, record, result), 1);
    EXPECT_EQ(c.sent.back().id, 229030u);
    EXPECT_EQ(c.sent.back().payload.size(), 64u);
}

// ---- requests that were not sent -----------------------------------------------------------------

TEST(RequestNotSent, AnswersFailureInEveryLayer) {
    TestApp app;
    CKwzpConnection down(&app);  // never connected
    std::string error;
    int32_t record[16] = {};
    uint32_t result = 0;
    EXPECT_EQ(down.RequestPass(error, record), 0);
    EXPECT_EQ(down.RequestPeng(error, record), 0);
    EXPECT_EQ(down.RequestChi(error, record), 0);
    EXPECT_EQ(down.AskLookOn(), 0);
    EXPECT_EQ(down.AnswerLookOn(5, 1), 0);
    EXPECT_EQ(down.RequestLotteryDraw(), 0);
    EXPECT_EQ(down.TakeAllowance(1), 0);
    EXPECT_EQ(down.SendRechargeNotice(0), 0);
    EXPECT_EQ(down.SendChat("x"), 0);
    ThrowCardsRecord throwRecord{};
    throwRecord.count = 1;
    EXPECT_EQ(down.RequestTiaowuThrow(error, throwRecord), RC_NOT_CONNECTED);
    EXPECT_EQ(down.ThrowCards(error, throwRecord, result), 0);
    EXPECT_EQ(result, RC_NOT_CONNECTED);
    const ServerReply none = down.SendGameMsgForReply(1, result, nullptr, 0);
    EXPECT_EQ(none.Data(), nullptr);
    // This call reports the general RC_REQUEST_NOT_DONE even when there was no connection, unlike
    // ThrowCards above, which passes on RC_NOT_CONNECTED.
    EXPECT_EQ(result, RC_REQUEST_NOT_DONE);
    EXPECT_EQ(none.Length(), 0u);
}

// The calls report failure in different ways: RequestHu and SendGameMsg return the code,
// RequestMakePeng returns 0 and fills result, EnterGame returns 0 with a text for the user. Fail()
// is called anew before each request.
TEST_F(RequestTest, AFailedSendIsNeverSuccess) {
    int32_t record[16] = {};
    uint32_t result = 0;
    c.Fail();
    EXPECT_EQ(c.RequestHu(error, record), RC_REQUEST_NOT_DONE);
    c.Fail();
    EXPECT_EQ(c.RequestMakePeng(error, result, record), 0);
    EXPECT_EQ(result, RC_REQUEST_NOT_DONE);
    c.Fail();
    EXPECT_EQ(c.SendGameMsg(1, 0, nullptr, 0), RC_REQUEST_NOT_DONE);
    c.Fail();
    EXPECT_EQ(c.EnterGame(error), 0);
    EXPECT_EQ(error, "服务器未回应登入请求!");
    c.Fail();
    EXPECT_EQ(c.TakeAllowance(1), 0);
}

// ---- outcomes ------------------------------------------------------------------------------------

TEST_F(RequestTest, EnterWithoutOwnRecordSendsNothing) {
    *app.SeatRecord(kChair) = GameUserRecord{};
    // The own seat was blanked just above. Both ways of entering read that record to fill their
    // payload, so they must stop before sending and give the same text.
    EXPECT_EQ(c.EnterGame(error), 0);
    EXPECT_EQ(error, "对象不存在。");
    EXPECT_EQ(c.EnterMatch(error), 0);
    EXPECT_EQ(error, "对象不存在。");
    EXPECT_TRUE(c.sent.empty());
}

TEST_F(RequestTest, EnterTableRepliesAreStoredCutToTheirTargets) {
    // The table record: a reply longer than 1096 bytes is cut.
    Record record(1200);
    // The marker 12 occupies the last four bytes that fit, 1092 to 1095, and 13 the first that do
    // not. The log still shows 1200, the length of the reply before the cut.
    record.Word(0, 11).Word(1092, 12).Word(1096, 13);
    c.Reply(RC_ENTER_TABLE_RECORD, record);
    EXPECT_EQ(c.EnterGame(error), 1);
    EXPECT_EQ(std::memcmp(app.GetTableRecord(), record.data(), 1096), 0);
    EXPECT_EQ(app.log.back(), "app.tablerecord 1200");

    // Random-table room, seated player, 3 entries: the snapshot starts at byte 60 + 3 x 136 = 468.
    app.Room().type |= 0x8;
    // The entry count sits at byte 8 and the entries follow from byte 60, 136 bytes apart. The two
    // markers lie 96 bytes apart, so they must appear at snapshot bytes 0 and 96. Byte 100 is the
    // first one past the data received and has to be zero.
    Record players(468 + 100);
    players.Word(8, 3).Word(468, 0x5151).Word(564, 0x5252);
    for (int i = 0; i < 3; ++i) players.Word(60 + 136 * i, 2000 + i).Word(60 + 136 * i + 16, i);
    c.Reply(RC_ENTER_TABLE_PLAYERS, players);
    EXPECT_EQ(c.EnterGame(error), 1);
    const auto* snapshot = app.GetTableSnapshot();
    EXPECT_EQ(snapshot[0], 0x51);
    EXPECT_EQ(snapshot[96], 0x52);
    EXPECT_EQ(snapshot[100], 0);

    // A count the reply cannot hold stores nothing after the entries.
    std::memset(app.GetTableSnapshot(), 0x7, 7500);
    // This count times 136 does not fit in 32 bits and would wrap to 0x80000000, so the check must
    // not be fooled by overflow. Entering still succeeds; only the snapshot is left alone, as the
    // 0x7 fill shows.
    c.Reply(RC_ENTER_TABLE_PLAYERS, Record(100).Word(8, 0x10000000));
    EXPECT_EQ(c.EnterGame(error), 1);
    EXPECT_EQ(app.GetTableSnapshot()[0], 0x7);

    // The state reply: at most 7500 bytes.
    Record state(8000);
    state.Word(7496, 99).Word(7500, 98);
    c.Reply(RC_ENTER_TABLE_STATE, state);
    EXPECT_EQ(c.EnterGame(error), 1);
    EXPECT_EQ(std::memcmp(app.GetTableSnapshot(), state.data(), 7500), 0);

    c.Reply(RC_WAIT_RESULT_SUBMIT);
    EXPECT_EQ(c.EnterGame(error), 0);
    EXPECT_EQ(error, "进入游戏失败，请等待本局结果提交。");
    // A chair free only after the round in play: the user is told why.
    error.clear();
    c.Reply(RC_GAME_RUNNING);
    EXPECT_EQ(c.EnterGame(error), 0);
    EXPECT_EQ(error, "本桌正在游戏中，请在本局结束后再进入。");
}

TEST_F(RequestTest, KwzpEnterSchedulesTheAllowanceEvent) {
    c.Reply(RC_ENTER_TABLE_RECORD);
    c.EnterGame(error);
    // Looks at the first log line, not the last: the event is scheduled before the stored table
    // record is logged.
    EXPECT_EQ(app.log.front(), "board.schedule 80001194 5000");
}

TEST_F(RequestTest, EnterMatchResultsReachTheirBoards) {
    struct Case {
        uint32_t code;
        int ok;
        std::string line;
    };
    // The board numbers do not follow the order of the codes: 210533 gives 4, but 210534 gives 2.
    // All codes with a board, and 210530 with its closing text, count as entered; an unknown code
    // returns 0 and must log nothing.
    const Case cases[] = {
        {210521, 1, "view.matchboard 0"},
        {210531, 1, "view.matchboard 1"},
        {210534, 1, "view.matchboard 2"},
        {210540, 1, "view.matchboard 3"},
        {210533, 1, "view.matchboard 4"},
        {210536, 1, "view.matchboard 5"},
        {210537, 1, "view.matchboard 6"},
        {210538, 1, "view.matchboard 7"},
        {210539, 1, "view.matchboard 8"},
        {210530, 1, "app.textclose 比赛已结束"},
        {60001, 0, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.code);
        app.log.clear();
        // Every code gets the same text as its reply, although only 210530 shows it, so a board
        // code that wrongly displayed the text would be caught by its log line.
        c.Reply(k.code, Record().Text(0, "比赛已结束"));
        EXPECT_EQ(c.EnterMatch(error), k.ok);
        if (k.ok)
            EXPECT_EQ(app.log.back(), k.line);
        else
            EXPECT_TRUE(app.log.empty());
    }
}

// The return value is turned round compared with the other requests: 1 means the player has to
// stay, 0 that leaving goes ahead. Only 210085 uses the reply's first word, the 15 seconds put
// into its text.
TEST_F(RequestTest, LeaveGameIsTrueOnlyForARefusalWithItsReason) {
    struct Case {
        uint32_t code;
        int32_t word0;
        int refused;
        std::string text;
    };
    const Case cases[] = {
        {210086, 0, 1, "生命不息，战斗不止，请继续游戏。\r\n(如果游戏中有玩家长时间不活动，请您等待2分钟后再退出)"},
        {210085, 15, 1, "系统已经为您分配了随机桌位，\r\n\r\n必须再等 15 秒钟才能离开。"},
        {210087, 0, 1, "离开游戏失败，请等待本局结果提交。"},
        {RC_SUCCESS, 0, 0, ""},
        // Other answers let the user go too: their code's text is no reason to stay.
        {1000, 0, 0, ""},
        {1001, 0, 0, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.code);
        // Stale text makes sure that an answer which lets the player go also empties the error, so
        // no old reason is shown.
        error = "old";
        c.Reply(k.code, Record(4).Word(0, k.word0));
        EXPECT_EQ(c.LeaveGame(error, kOwnId, kChair), k.refused);
        EXPECT_EQ(error, k.text);
    }
    // No answer: not refused, and the send's error says why.
    c.Fail();
    EXPECT_EQ(c.LeaveGame(error, kOwnId, kChair), 0);
    EXPECT_FALSE(error.empty());
}

TEST_F(RequestTest, StateQueriesAndStarts) {
    // Here RC_GAME_RUNNING is the positive answer and RC_SUCCESS means no round is running. With
    // the positive answer, word 0 of the reply replaces the room options.
    c.Reply(RC_GAME_RUNNING, Record(4).Word(0, 0x4321));
    EXPECT_EQ(c.QueryGameRunning(), 1);
    EXPECT_EQ(app.GetRoomOptions(), 0x4321);
    c.Reply(RC_SUCCESS);
    EXPECT_EQ(c.QueryGameRunning(), 0);

    c.Reply(210541, Record(16));
    EXPECT_EQ(c.StartGameChecked(error), 0);
    c.Reply(210542, Record(16));
    EXPECT_EQ(c.StartGameChecked(error), 0);
    c.Reply(RC_SUCCESS);
    EXPECT_EQ(c.StartGameChecked(error), 1);
    // Compares the complete log, so the two queries before must have added nothing. The numbers
    // are the lengths of the 16-byte replies, and only the accepted start cancels on the board.
    EXPECT_EQ(app.log, (CallLog{"app.toolow 16", "app.toohigh 16", "board.cancel"}));

    // 201302 only in rooms of type bits 0x2 and 0x80, never for a looker-on.
    EXPECT_EQ(c.StartGameCheckedInRoom(error), 0);
    app.Room().type |= 0x82;
    app.Launch().lookOn = 1;
    EXPECT_EQ(c.StartGameCheckedInRoom(error), 0);
    // Two running queries and three checked starts make five, so neither of the refused calls sent
    // anything.
    EXPECT_TRUE(c.sent.size() == 5);
    app.Launch().lookOn = 0;
    c.Reply(RC_SUCCESS);
    EXPECT_EQ(c.StartGameCheckedInRoom(error), 1);
    EXPECT_EQ(c.sent.back().id, 201302u);
}

TEST_F(RequestTest, ChangeTable) {
    app.Launch().lookOn = 1;
    EXPECT_EQ(c.ChangeTable(error), 0);
    EXPECT_TRUE(c.sent.empty());
    app.Launch().lookOn = 0;
    c.Reply(210550);
    EXPECT_EQ(c.ChangeTable(error), 0);
    EXPECT_EQ(error, " <z=lm系统通知> <c=255>您的换桌操作过于频繁，请稍等片刻!\r\n");
    // The refusal goes to the chat bar as well as to the caller, in the same marked-up text.
    EXPECT_EQ(app.log.back(), "bar.chat " + error);
    c.Reply(RC_SUCCESS);
    EXPECT_EQ(c.ChangeTable(error), 1);
}

TEST_F(RequestTest, LatencyReportIsCappedAndResetsTheStatistics) {
    // The values are the total, the number of replies and the longest time. 90000 / 3 gives an
    // average of 30000, which is sent as it is, while the longest, 70000, is capped at 60000. In
    // the next report both values exceed the cap.
    c.SetReplyTimes(90000, 3, 70000);
    c.ReportLatency();
    ExpectSent(201020, Record(16).Word(0, kOwnId).Word(4, 30000).Word(8, 60000), 0);
    c.SetReplyTimes(130000, 1, 130000);
    c.ReportLatency();
    ExpectSent(201020, Record(16).Word(0, kOwnId).Word(4, 60000).Word(8, 60000), 0, 1);
    // Nothing was measured since the last report, so both values are 0. This also covers the
    // average over a count of zero.
    c.ReportLatency();
    ExpectSent(201020, Record(16).Word(0, kOwnId), 0, 2);
}

TEST_F(RequestTest, FailureReportCarriesTheLastNotification) {
    // The looker-on state is sent as word 4 of the report, so the 1 expected there comes from this
    // line.
    app.Launch().lookOn = 1;
    CKwzpNotify& notify = app.Notify();
    const Record msg = Record(12).Word(8, 31);
    // Must come before the report, whose words 9 to 12 are read from this stored entry: id, 0,
    // length and tick.
    notify.RecordLastNotify(229500, msg.data(), msg.size());
    c.ReportNotifyFailure(229500, msg.data(), msg.size());
    const auto& p = c.sent.at(0).payload;
    ASSERT_EQ(p.size(), 128u);
    // The payload is a byte array, so each word is copied out with memcpy rather than read through
    // a cast pointer, which could be misaligned.
    auto word = [&](int i) {
        int32_t v;
        std::memcpy(&v, p.data() + 4 * i, 4);
        return v;
    };
    EXPECT_EQ(word(0), kOwnId);
    EXPECT_EQ(word(1), kRoom);
    EXPECT_EQ(word(2), kTable);
    EXPECT_EQ(word(3), kTable);
    EXPECT_EQ(word(4), 1);
    EXPECT_EQ(word(5), 229500);
    EXPECT_EQ(word(6), 31);  // the mahjong layer's message type
    EXPECT_EQ(word(7), 12);
    EXPECT_EQ(word(9), 229500);
    EXPECT_EQ(word(10), 0);
    EXPECT_EQ(word(11), 12);
    EXPECT_EQ(static_cast<uint32_t>(word(12)), notify.LastNotify().tick);
    for (int i = 13; i < 32; ++i) EXPECT_EQ(word(i), 0) << i;
}

// ---- safe box ------------------------------------------------------------------------------------

TEST_F(RequestTest, SafeBoxPreconditionsSendNothing) {
    uint32_t out[8];
    int amount = 5;
    uint32_t result = 0;
    // Lifts one obstacle at a time: first a looker-on, then a room without the option bit, then
    // one with the option bit but without the type bit. No step may reach the server, which the
    // empty list at the end confirms.
    app.Launch().lookOn = 1;
    EXPECT_EQ(c.OpenSafeBox(error, out), 0);
    EXPECT_EQ(c.TakeSilver(error, 5, 0), 0);
    app.Launch().lookOn = 0;
    EXPECT_EQ(c.TakeSilver(error, 5, 0), 0);  // not a silver room
    app.Room().options |= 0x4;
    EXPECT_EQ(c.SaveSilver(error, amount, result), 0);  // room type without 0x1000000
    EXPECT_TRUE(c.sent.empty());
}

TEST_F(RequestTest, TakeSilverTexts) {
    AllowSilverMoves();
    struct Case {
        uint32_t code;
        Record reply;
        int ok;
        std::string text;
    };
    // The monthly values are 64-bit, at bytes 0 and 8: the amount used, then the limit. Both
    // 7000000000 and 5000000000 are too large for 32 bits, so reading them as words would give
    // wrong texts.
    int64_t month[2] = {7000000000LL, 7000000000LL};
    int64_t monthRest[2] = {1000, 5000000000LL};
    // Daily and monthly limits each have two texts. With 3000 of 5000 used, 2000 remain and are
    // offered; when the used amount equals the limit, the text speaks of the next day or month.
    // The monthly remainder is 5000000000 - 1000 = 4999999000.
    const Case cases[] = {
        {RC_SUCCESS, Record(), 1, "银子已经成功划入您指定的游戏。"},
        {60042, Record(), 0, "系统禁止在【快乐麻将】里存放银子。"},
        {60005, Record(), 0, "您的保险箱里的银子不够。"},
        {1011, Record(), 0, "保护密码计算结果错误。"},
        {229604, Record(4).Word(0, 80000), 0, "高于房间最高银子限制【80000两】。"},
        {60086, Record(8).Word(0, 3000).Word(4, 5000), 0,
         "系统限定每日划入【快乐麻将】不能超过5000两，\r\n今天您最多还可以划入2000两。"},
        {60086, Record(8).Word(0, 5000).Word(4, 5000), 0,
         "系统限定每日划入【快乐麻将】不能超过5000两，\r\n今天您已经超限，到明天才能划银。"},
        {60095, Record().Raw(0, month, 16), 0,
         "系统限定每月划入游戏不能超过7000000000两，\r\n本月您已经超限，到下个月才能划银。"},
        {60095, Record().Raw(0, monthRest, 16), 0,
         "系统限定每月划入游戏总额不能超过5000000000两，\r\n本月您最多还可以划入4999999000两。"},
        {60095, Record(8), 0, "操作失败！"},  // the two values are missing
        {60001, Record(), 0, "操作失败！"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.code);
        c.Reply(k.code, k.reply);
        EXPECT_EQ(c.TakeSilver(error, 100, 1), k.ok);
        EXPECT_EQ(error, k.text);
    }
}

TEST_F(RequestTest, SaveSilverTextsAndTheAllowedAmount) {
    AllowSilverMoves();
    int amount = 900;
    uint32_t result = 0;
    // The reply names 800 and a minimum of 300 to be kept, so 800 - 300 = 500 may be moved. That
    // figure goes into the text and also replaces the caller's 900, ready to be offered as the new
    // amount.
    c.Reply(60092, Record(8).Word(0, 800).Word(4, 300));
    EXPECT_EQ(c.SaveSilver(error, amount, result), 0);
    EXPECT_EQ(result, 60092u);
    EXPECT_EQ(error, "很抱歉，由于您在初次进入游戏房间时获赠了银两,系统只允许你转出500两。(至少保留300两)");
    EXPECT_EQ(amount, 500);

    c.Reply(60092, Record(4).Word(0, 800));  // B missing: no amount to offer
    amount = 900;
    EXPECT_EQ(c.SaveSilver(error, amount, result), 0);
    EXPECT_EQ(amount, 900);

    c.Reply(60071, Record(4).Word(0, 30));
    EXPECT_EQ(c.SaveSilver(error, amount, result), 0);
    EXPECT_EQ(error, "很抱歉，由于您在初次进入游戏房间时获赠了银两，\r\n请您至少玩 30 分钟才能转出。");
    c.Reply(RC_SUCCESS);
    // A successful save leaves the error empty, whereas a successful take sets a confirmation
    // text.
    error = "old";
    EXPECT_EQ(c.SaveSilver(error, amount, result), 1);
    EXPECT_EQ(error, "");
}

TEST_F(RequestTest, SafeBoxRepliesCopyTheWordsTheDialogsRead) {
    uint32_t out[8];
    // Three words are enough for success although the output has eight; words beyond the reply are
    // set to zero, not left uninitialised.
    c.Reply(RC_SUCCESS, Record(12).Word(4, 7000).Word(8, 8));
    EXPECT_EQ(c.OpenSafeBox(error, out), 1);
    EXPECT_EQ(out[1], 7000u);
    EXPECT_EQ(out[7], 0u);
    c.Reply(RC_SUCCESS, Record(8).Word(4, 7000));  // word 2 missing
    EXPECT_EQ(c.OpenSafeBox(error, out), 0);
    EXPECT_EQ(error, "操作失败！");

    uint32_t challenge[6], result = 0;
    c.Reply(RC_NO_PROTECT_PWD);
    EXPECT_EQ(c.QueryProtectPassword(error, challenge, result), 0);
    EXPECT_EQ(result, RC_NO_PROTECT_PWD);
    // Two words suffice here, while the safe box reply of the same 8 bytes was rejected: the
    // minimum length depends on the request.
    c.Reply(RC_SUCCESS, Record(8).Word(4, 0x1234));
    EXPECT_EQ(c.QueryProtectPassword(error, challenge, result), 1);
    EXPECT_EQ(challenge[1], 0x1234u);
}

// ---- subsidy and award ---------------------------------------------------------------------------

TEST_F(RequestTest, SubsidyAndAward) {
    int output = -1;
    // Kinds 0 and 1 are sent by the payload test above; 2 is refused before anything goes out, and
    // so is a looker-on's request.
    EXPECT_EQ(c.TakeDibao(error, 1, 2, output), 0);  // kind 2
    app.Launch().lookOn = 1;
    EXPECT_EQ(c.TakeDibao(error, 1, 0, output), 0);
    app.Launch().lookOn = 0;
    // Only negative amounts are refused. The loop at the end of this test sends an award of 0 and
    // gets its answers.
    EXPECT_EQ(c.TakeSilverAward(error, -1), 0);
    EXPECT_TRUE(c.sent.empty());

    c.Reply(RC_SUCCESS, Record(4).Word(0, 500));
    EXPECT_EQ(c.TakeDibao(error, 1, 1, output), 1);
    EXPECT_EQ(output, 500);

    uint32_t config[31];
    // The configuration is 31 words, 124 bytes, so byte 120 is its last word, config[30]. The
    // 20-byte reply below fails despite its success code.
    c.Reply(RC_SUCCESS, Record(31 * 4).Word(120, 3));
    EXPECT_EQ(c.GetDibaoConfig(error, 0, config), 1);
    EXPECT_EQ(config[30], 3u);
    c.Reply(RC_SUCCESS, Record(20));  // a configuration without its fields
    EXPECT_EQ(c.GetDibaoConfig(error, 0, config), 0);

    struct Case {
        uint32_t code;
        int ok;
        std::string text;
    };
    // The replies in this table carry no data, so the silver limit of 229604 reads as 0 in the
    // text; with its word present, as in TakeSilverTexts, the figure is filled in.
    const Case awards[] = {
        {RC_SUCCESS, 1, ""},
        {10100, 0, "请求处理失败。"},
        {229604, 0, "高于房间最高银子限制【0两】。"},
        {60042, 0, "系统禁止在【快乐麻将】里存放银子。"},
        {60087, 0, "服务器繁忙！"},
    };
    for (const Case& k : awards) {
        SCOPED_TRACE(k.code);
        c.Reply(k.code);
        EXPECT_EQ(c.TakeSilverAward(error, 0), k.ok);
        EXPECT_EQ(error, k.text);
    }
}

}  // namespace

namespace {

TEST(ServerReplyTest, ReadsOnlyInsideItsBytes) {
    const ServerReply none;
    EXPECT_TRUE(none.Empty());
    EXPECT_FALSE(none.HasWords(1));
    EXPECT_EQ(none.Word(0), 0);
    EXPECT_EQ(none.Text(), "");

    // Thirteen bytes: three complete little-endian words and one byte of a fourth. The zeros in
    // the first word end the text after "ab", and the second word is the largest positive 32-bit
    // value.
    const uint8_t bytes[] = {'a', 'b', 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0, 2};
    const ServerReply reply = ServerReply::CopyOf(bytes, sizeof bytes);
    EXPECT_EQ(reply.Length(), sizeof bytes);
    EXPECT_EQ(reply.Text(), "ab");
    EXPECT_TRUE(reply.HasWords(3));
    EXPECT_FALSE(reply.HasWords(4));
    EXPECT_EQ(reply.Word(1), INT32_MAX);
    EXPECT_EQ(reply.Word(3), 0);  // one byte of it only
    // Takes a byte offset, where Word takes an index. Bytes 4 to 7 form the low half, 0x7FFFFFFF,
    // and bytes 8 to 11 the high half, 1, which together give 0x17FFFFFFF.
    EXPECT_EQ(reply.Int64At(4), 0x17FFFFFFFLL);
    EXPECT_EQ(reply.Int64At(8), 0);
    // Adding 8 to this offset wraps round to 5, which would look like a position inside the 13
    // bytes. The bounds check has to hold without relying on that sum.
    EXPECT_EQ(reply.Int64At(SIZE_MAX - 2), 0);

    // There is no zero byte at the end, so the text must stop at the length of the reply.
    const char unterminated[] = {'x', 'y'};
    EXPECT_EQ(ServerReply::CopyOf(unterminated, sizeof unterminated).Text(), "xy");
}

}  // namespace
