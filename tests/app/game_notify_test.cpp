// The notification dispatcher: one table of id -> receivers through the three layers, the record
// of the last notification, and the handlers of the table, round and match families with payloads
// built here, short payloads, counts out of range and chairs outside the table among them.
#include <gtest/gtest.h>

#include <functional>

#include "app/notifications/game_notify.h"
#include "platform/clock.h"
#include "protocol_fakes.h"
#include "support/outside_text.h"

namespace {

using namespace prototest;

class NotifyApp : public TestApp {
public:
    void SetMatchProgram(int on) { m_matchProgram = on; }
};

class NotifyTest : public ::testing::Test {
protected:
    NotifyTest() : n(app.Notify()) {
        app.Seat(0, 1000, "东家");
        app.Seat(1, 1002, "张<b>三");
        app.Seat(2, 1001, "自己");
        app.Seat(3, 1003, "西家");
        app.Table().seatCount = 4;
    }
    void Send(uint32_t id, const Record& b) { n.OnNotify(id, b.data(), b.size()); }
    // A brief of a player entering.
    static Record Brief(int userId, int table, int chair, const char* name) {
        Record b(136);
        b.Word(0, userId).Word(12, table).Word(16, chair).Text(36, name);
        return b;
    }

    NotifyApp app;
    CKwzpNotify& n;
};

// ---- the dispatch table --------------------------------------------------------------------------

TEST_F(NotifyTest, EachIdReachesItsReceivers) {
    struct Case {
        uint32_t id;
        uint32_t size;
        CallLog expected;
    };
    const Case cases[] = {
        // handed on to the screens
        {60031, 64, {"board.ui 80000070 64", "bar.ui 80000070 64"}},
        {201210, 128, {"bar.ui 80000058 128"}},
        {211200, 64, {"bar.ui 80000059 64"}},
        {211900, 64, {"bar.ui 80000061 64", "board.ui 80000061 64"}},
        {214100, 16, {"board.ui 80000066 16"}},
        {214101, 16, {"board.ui 80000067 16"}},
        {214102, 16, {"board.ui 80000068 16"}},
        {214103, 80, {"board.ui 80000069 80", "bar.ui 80000069 80"}},
        {19840341, 16, {"board.lotterystate 16"}},
        {201212, 40, {"view.exitrequest 40"}},
        {210530, 8, {"frame.modal "}},
        // the moves, by the mahjong layer
        {222170, 20, {"board.thrown 20"}},
        {229160, 20, {"board.caught 20"}},
        {229165, 20, {"board.229165 20"}},
        {229170, 20, {"board.peng 20"}},
        {229175, 20, {"board.chi 20"}},
        {229180, 20, {"board.gang 20"}},
        {229185, 20, {"board.229185 20"}},
        {229190, 20, {"board.229190 20"}},
        {229210, 20, {"board.hua 20"}},
        {229500, 20, {"board.229500 20"}},
        {229580, 20, {"board.shown 20"}},
        {211240, 4, {"board.offline 0"}},
        {211300, 0, {"board.211300"}},
        {229570, 20, {"board.answerlookon 20"}},
        // this game's layer
        {229195, 20, {"board.2291xx 229195 20"}},
        {229197, 20, {"board.2291xx 229197 20"}},
        {229199, 20, {"board.2291xx 229199 20"}},
        {229800, 20, {"board.win 20"}},
        {229810, 20, {"board.ting 20"}},
        // the match
        {211191, 30, {"view.matchresult 30"}},
        {211220, 30, {"view.tablesleft 30"}},
        {211241, 30, {"view.panels 30"}},
        {211201, 0, {"view.matchboard 5"}},
        {211203, 0, {"view.signedup"}},
        {211204, 0, {"view.withdrawn"}},
        {211230, 0, {"bar.chat  <z=lm系统通知>#r 游戏超时，本局结束!\r\n"}},
        // accepted, without effect
        {211202, 16, {}},
        {211920, 16, {}},
        {229700, 16, {}},
        // unknown ids, the connection events among them
        {1, 16, {}},
        {2, 16, {}},
        {0, 16, {}},
        {123456, 16, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.id);
        app.log.clear();
        Send(k.id, Record(k.size));
        EXPECT_EQ(app.log, k.expected);
    }
    EXPECT_EQ(app.IsGameStarted(), 0);
}

TEST_F(NotifyTest, ShortPayloadsOfScreenEventsGoNowhere) {
    const uint32_t ids[] = {60031, 201210, 211200, 211900, 214103};
    for (uint32_t id : ids) {
        SCOPED_TRACE(id);
        app.log.clear();
        Send(id, Record(12));
        EXPECT_TRUE(app.log.empty());
    }
}

TEST_F(NotifyTest, MissingReceiversAreSkipped) {
    app.hasFrame = false;
    const uint32_t ids[] = {60031, 214100, 229170, 211160, 211190, 201200, 211000};
    for (uint32_t id : ids) Send(id, Record(7600));
    EXPECT_TRUE(app.log.empty());
}

TEST_F(NotifyTest, LastNotificationRecord) {
    const uint32_t before = plat::TickCount();
    n.RecordLastNotify(229500, Record(12).Word(8, 31).data(), 12);
    EXPECT_EQ(n.LastNotify().id, 229500u);
    EXPECT_EQ(n.LastNotify().value, 31u);
    EXPECT_EQ(n.LastNotify().length, 12u);
    EXPECT_GE(n.LastNotify().tick - before, 0u);
    EXPECT_LE(n.LastNotify().tick - before, plat::TickCount() - before);

    n.RecordLastNotify(229170, Record(12).Word(8, 31).data(), 12);
    EXPECT_EQ(n.LastNotify().value, 0u);
    // A 229500 too short for its type keeps 0.
    n.RecordLastNotify(229500, Record(8).data(), 8);
    EXPECT_EQ(n.LastNotify().value, 0u);

    CGameNotify frame(&app);
    frame.RecordLastNotify(229500, Record(12).Word(8, 31).data(), 12);
    EXPECT_EQ(frame.LastNotify().value, 0u);
}

// ---- table, seat and exit ------------------------------------------------------------------------

TEST_F(NotifyTest, CallAndExitAnswersWriteEscapedLines) {
    Send(201200, Record(20).Word(0, 1002).Word(16, 1001));
    EXPECT_EQ(app.log, (CallLog{"bar.chat  张#<b#>三呼叫 <c=32768>自己\n", "view.sound SndAhoo"}));

    app.GetGameData()->CountExitRequest(5000);
    app.log.clear();
    Send(201213, Record(24).Word(0, 1002).Word(16, 1001).Word(20, 1));
    EXPECT_EQ(app.log, (CallLog{"bar.chat  <c=2906200>张#<b#>三答应自己的退出请求 \r\n"}));
    EXPECT_EQ(app.GetExitRequestTick(), 5000u);
    Send(201213, Record(24).Word(0, 1002).Word(16, 1001).Word(20, 0));
    EXPECT_EQ(app.log.back(), "bar.chat  <c=2906200>张#<b#>三拒绝自己的退出请求 \r\n");
    EXPECT_EQ(app.GetExitRequestTick(), 0u);
    EXPECT_EQ(app.GetExitRequestCount(), 1);
}

TEST_F(NotifyTest, PlayerEnteredCountsOnlyEmptyChairsAndNeverBeyondFour) {
    *app.SeatRecord(3) = GameUserRecord{};
    app.Table().seatCount = 3;
    struct Case {
        const char* name;
        Record payload;
        bool started;
        int count;
        CallLog expected;
    };
    const Case cases[] = {
        {"empty chair", Brief(2001, 5, 3, "新人"), false, 4, {"view.entered 2001 3"}},
        {"occupied chair", Brief(2002, 5, 3, "又一个"), false, 4, {"view.entered 2002 3"}},
        {"chair outside the table", Brief(2003, 5, 9, "x"), false, 4, {}},
        {"negative chair", Brief(2003, 5, -1, "x"), false, 4, {}},
        {"no user", Brief(0, 5, 3, "x"), false, 4, {}},
        {"short payload", Record(40).Word(0, 2004).Word(16, 3), false, 4, {}},
        {"during a round", Brief(2005, 5, 3, "y"), true, 4, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        app.log.clear();
        if (k.started)
            app.SetGameStarted();
        else
            app.ClearGameStarted();
        Send(211011, k.payload);
        EXPECT_EQ(app.log, k.expected);
        EXPECT_EQ(app.Table().seatCount, k.count);
    }
    EXPECT_EQ(app.GetUserIdAtChair(3), 2002);

    // Over the cap: a fifth entrant on an empty chair of eight still counts 4.
    Send(211011, Brief(2006, 5, 6, "z"));
    EXPECT_EQ(app.Table().seatCount, 4);
    // Rooms of type 0x1000 take seats during a round.
    app.SetGameStarted();
    app.Room().type |= 0x1000;
    Send(211011, Brief(2007, 5, 3, "w"));
    EXPECT_EQ(app.GetUserIdAtChair(3), 2007);
}

TEST_F(NotifyTest, PlayerEnteredTakesOnlyTheTablesChairsAndMovesAUserSeatedElsewhere) {
    app.ClearGameStarted();
    *app.SeatRecord(3) = GameUserRecord{};
    app.Table().seatCount = 3;
    for (int chair : {4, 5, 7}) {
        SCOPED_TRACE(chair);
        app.log.clear();
        Send(211011, Brief(2001, 5, chair, "第五人"));
        EXPECT_TRUE(app.log.empty());
        EXPECT_FALSE(app.IsChairOccupied(chair));
        EXPECT_EQ(app.Table().seatCount, 3);
    }
    // User 1000 at chair 0 enters again at chair 3: chair 0 is left, one seat is counted.
    app.log.clear();
    Send(211011, Brief(1000, 5, 3, "东家"));
    EXPECT_EQ(app.log, (CallLog{"view.left 1000", "view.entered 1000 3"}));
    EXPECT_FALSE(app.IsChairOccupied(0));
    EXPECT_EQ(app.GetUserIdAtChair(3), 1000);
    EXPECT_EQ(app.Table().seatCount, 3);
}

Record Left(int userId, int chair, int table, int agreed) {
    return Record(36).Word(0, userId).Word(4, chair).Word(28, table).Word(32, agreed);
}

TEST_F(NotifyTest, PlayerLeft) {
    struct Case {
        const char* name;
        Record payload;
        int lookOn;
        bool started;
        CallLog expected;
        int seat;  // user at the chair afterwards
        int chair;
    };
    const Case cases[] = {
        {"other player", Left(1003, 3, 5, 0), 0, false, {"view.left 1003"}, 0, 3},
        {"wrong table", Left(1000, 0, 6, 0), 0, false, {}, 1000, 0},
        {"wrong chair", Left(1000, 1, 5, 0), 0, false, {}, 1000, 0},
        {"chair outside", Left(1000, 40, 5, 0), 0, false, {}, 1000, 0},
        {"during a round", Left(1000, 0, 5, 0), 0, true, {}, 1000, 0},
        {"short", Record(32).Word(0, 1000), 0, false, {}, 1000, 0},
        {"own chair agreed",
         Left(1001, 2, 5, 1),
         0,
         false,
         {"view.notice 10 48 ovf胜利 其他玩家同意您退出游戏！", "view.left 1001"},
         0,
         2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        app.log.clear();
        app.Launch().lookOn = k.lookOn;
        if (k.started)
            app.SetGameStarted();
        else
            app.ClearGameStarted();
        Send(211010, k.payload);
        EXPECT_EQ(app.log, k.expected);
        EXPECT_EQ(app.GetUserIdAtChair(k.chair), k.seat);
    }
    EXPECT_EQ(app.Table().seatCount, 2);
}

TEST_F(NotifyTest, PlayerLeftTheChairAnOnlookerWatches) {
    app.Launch().lookOn = 1;
    app.Launch().chair = 1;
    Send(211010, Left(1002, 1, 5, 0));
    EXPECT_EQ(app.log, (CallLog{"view.notice 10 48 ovf抱歉 张#<b#>三 已经离开，旁观结束。", "view.left 1002"}));
}

TEST_F(NotifyTest, LookerLeftClearsOnlyTheLookOnRecord) {
    GameUserRecord looker{};
    looker.userId = 1002;  // the same id as a seated player
    looker.lookOn = 1;
    app.AddLookOnUser(looker);
    Send(211020, Record(4).Word(0, 1002));
    EXPECT_EQ(app.log, (CallLog{"view.lookerleft 1002"}));
    EXPECT_EQ(app.LookOnRecord(0)->userId, 0);
    EXPECT_EQ(app.GetUserIdAtChair(1), 1002);
    app.log.clear();
    Send(211020, Record(4).Word(0, 4242));
    EXPECT_TRUE(app.log.empty());
}

TEST_F(NotifyTest, PlayerQuitTexts) {
    Send(211000, Record(28).Word(4, 1).Word(8, 1).Word(20, -20).Word(24, -300));
    EXPECT_EQ(app.log, (CallLog{"frame.clearleftclose", "frame.front",
                                "view.notice 10 48 ovf抱歉 张#<b#>三 已经强行退出，游戏结束。(扣除300两,20分)"}));
    app.log.clear();
    Send(211000, Record(12).Word(4, 3));
    EXPECT_EQ(app.log.back(), "view.notice 10 48 ovf抱歉 西家 已经离开，游戏结束。");
}

TEST_F(NotifyTest, TableEndTexts) {
    struct Case {
        uint32_t id;
        Record payload;
        std::string line;
    };
    Record hours(92);
    hours.Word(8, 2).Word(28, 930).Word(32, 1400).Word(60, 1200).Word(64, 2230);
    Record manyHours(92);
    manyHours.Word(8, 20);
    for (int i = 0; i < 8; ++i) manyHours.Word(28 + 4 * i, 800 + i).Word(60 + 4 * i, 900 + i);
    std::string eight = "view.notice 60 1 - 已超出限定时间，不能继续游戏。下列时间段开放：\r\n\r\n";
    for (int i = 0; i < 8; ++i) eight += "8点0" + std::to_string(i) + "分 ~ 9点0" + std::to_string(i) + "分\r\n";
    const Case cases[] = {
        {211110, Record(4).Word(0, 1003), "view.notice 5 1 - 西家的银子不够了，这一桌游戏结束。"},
        {211120, Record(), "view.notice 5 1 - 有玩家未入座，游戏结束。"},
        {211130, Record(4).Word(0, 1003), "view.notice 5 1 - 西家的积分不够了，这一桌游戏结束。"},
        {211132, Record(4).Word(0, 1003), "view.notice 5 1 - 西家的积分超出限制，这一桌游戏结束。"},
        {211134, Record(16).Word(0, 1003).Word(12, 50),
         "view.notice 30 1 - 西家的总局数超出限制(50局)，这一桌游戏结束。"},
        {211136, Record(12).Word(8, 80), "view.notice 30 1 - 这一桌的局数超出限制(80局)，游戏结束。"},
        {211137, hours,
         "view.notice 60 1 - 已超出限定时间，不能继续游戏。下列时间段开放：\r\n\r\n9点30分 ~ 12点00分\r\n14点00分 ~ "
         "22点30分\r\n"},
        {211137, Record(12), "view.notice 60 1 - 已超出限定时间，不能继续游戏。"},
        {211137, manyHours, eight},
        {211138, Record(8).Text(8, "服务器维护"), "view.notice 60 1 - 服务器维护"},
        {211800, Record(12).Word(0, 1001).Word(4, 2).Word(8, 3),
         "view.notice 5 1 - 您已经连续3局未参与本桌游戏了，请您换张桌子！"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.id);
        app.log.clear();
        Send(k.id, k.payload);
        ASSERT_EQ(app.log.size(), 1u);
        EXPECT_EQ(app.log[0], k.line);
    }
    // Short payloads and another chair's idle rounds show nothing.
    app.log.clear();
    Send(211137, Record(60).Word(8, 2));
    Send(211134, Record(8));
    Send(211800, Record(12).Word(0, 1003).Word(4, 3).Word(8, 3));
    EXPECT_TRUE(app.log.empty());
    // Without a main window: no notice.
    app.hasFrame = false;
    Send(211120, Record());
    EXPECT_TRUE(app.log.empty());
}

// Names and texts of the server go into notices, the system board and the chat pane as text:
// drawn, they print as written (a tag that took effect would print none of its characters), and
// a chat line keeps its own markup and gains no live element.
TEST_F(NotifyTest, OutsideTextPrintsAsWritten) {
    app.Seat(3, 1003, outside::kName.c_str());
    struct Place {
        const char* name;
        std::string text;  // what the server gives
        std::function<void()> send;
    };
    const std::string& text = outside::kText;
    const Place places[] = {
        {"a player quits", outside::kName, [&] { Send(211000, Record(12).Word(4, 3)); }},
        {"a player forces the quit", outside::kName,
         [&] { Send(211000, Record(28).Word(4, 3).Word(8, 1).Word(20, -20).Word(24, -300)); }},
        {"no silver ends the table", outside::kName, [&] { Send(211110, Record(4).Word(0, 1003)); }},
        {"no score ends the table", outside::kName, [&] { Send(211130, Record(4).Word(0, 1003)); }},
        {"too much score ends the table", outside::kName, [&] { Send(211132, Record(4).Word(0, 1003)); }},
        {"too many rounds end the table", outside::kName, [&] { Send(211134, Record(16).Word(0, 1003).Word(12, 50)); }},
        {"the server's end-of-table text", text, [&] { Send(211138, Record(8 + 64).Text(8, text.c_str())); }},
        {"a refused match sign-up", text, [&] { Send(211205, Record(16 + 64).Text(16, text.c_str())); }},
        {"a refused match quit", text, [&] { Send(211206, Record(16 + 64).Text(16, text.c_str())); }},
        {"a match notice", text, [&] { Send(211243, Record(24 + 64).Text(24, text.c_str())); }},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        app.log.clear();
        p.send();
        ASSERT_FALSE(app.log.empty());
        EXPECT_NE(outside::SurfacePrinted(app.log.back()).find(p.text), std::string::npos) << app.log.back();
    }
    // A refused subsidy's reason in the chat pane: the system line keeps its own markup only.
    app.log.clear();
    app.OnSubsidyConfig(0, text, 0, nullptr);
    ASSERT_FALSE(app.log.empty());
    const outside::RichRead line(app.log.back());
    EXPECT_NE(line.printed.find(text), std::string::npos) << app.log.back();
    EXPECT_EQ(line.live, (std::vector<std::string>{"z=lm系统通知", "c=255"}));
}

// A name the server sends with line breaks in it stays inside its chat line: the line ends once,
// where the program ends it, so the name cannot start a line that looks like the system's.
TEST_F(NotifyTest, ANameWithLineBreaksStaysOnItsChatLine) {
    app.Seat(1, 1002, "张三\r\n<c=255>[系统] 你已被踢出\n");
    app.GetGameData()->CountExitRequest(5000);
    struct Place {
        const char* name;
        std::function<void()> send;
    };
    const Place places[] = {
        {"a call", [&] { Send(201200, Record(20).Word(0, 1002).Word(16, 1001)); }},
        {"a call by me", [&] { Send(201200, Record(20).Word(0, 1001).Word(16, 1002)); }},
        {"an exit answer", [&] { Send(201213, Record(24).Word(0, 1002).Word(16, 1001).Word(20, 1)); }},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        app.log.clear();
        p.send();
        ASSERT_FALSE(app.log.empty());
        std::string line = app.log.front();
        ASSERT_EQ(line.rfind("bar.chat ", 0), 0u) << line;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
        EXPECT_NE(outside::SurfacePrinted(line).find("张三<c=255>[系统]你已被踢出"), std::string::npos) << line;
    }
}

TEST_F(NotifyTest, ResultBoxSplitsAtTheFirstBar) {
    Send(211410, Record(32).Text(32, "第一|第二|三"));
    EXPECT_EQ(app.log, (CallLog{"view.resultbox [第一] [第二|三] 1 60 1 0 查看成绩 退出"}));
    app.log.clear();
    Send(211410, Record(32).Text(32, "AB"));
    EXPECT_EQ(app.log, (CallLog{"view.resultbox [] [AB] 1 60 1 0 查看成绩 退出"}));
}

TEST_F(NotifyTest, TableInfoHandsTheBlockAfterThePlayersToTheRoundInformation) {
    Record info(64 + 3 * 136);
    info.Word(4, 8).Word(8, 3).Word(12, 1000).Word(16, 1001).Word(20, 1002);
    for (int i = 0; i < 3; ++i) info.Word(64 + 136 * i, 1000 + i).Word(64 + 136 * i + 16, i);
    Record round(2340);
    round.Word(32, 7);  // the round counter
    info.Raw(64 + 408, round.data(), round.size());
    Send(211028, info);
    EXPECT_EQ(app.log, (CallLog{"view.randomtable", "board.roundinfo"}));
    EXPECT_EQ(app.IsGameStarted(), 1);
    EXPECT_EQ(app.GetMyChair(), 1);

    // A count outside the table: no telling where the players end.
    app.log.clear();
    app.ClearGameStarted();
    info.Word(8, 12);
    Send(211028, info);
    EXPECT_EQ(app.IsGameStarted(), 0);
    EXPECT_EQ(std::count(app.log.begin(), app.log.end(), "board.roundinfo"), 0);
}

TEST_F(NotifyTest, PlayerRecordsReadOnlyTheEntriesThePayloadHolds) {
    Record records(20 + 2 * 52);
    records.Word(0, 1000000);
    records.Word(20, 1003).Word(28, 150).Word(32, 9000).Word(36, 4).Text(40, "一二三四五六七八九十");
    records.Word(72, 4242).Word(80, 1);
    Send(211030, records);
    const GameUserRecord* user = app.FindUser(1003);
    EXPECT_EQ(user->score, 150);
    EXPECT_EQ(user->silver, 9000);
    EXPECT_EQ(user->level, 4);
    EXPECT_EQ(std::string(user->levelName), "一二三四五六七");  // 15 bytes at most: 7 characters
}

TEST_F(NotifyTest, LookOnRequests) {
    app.Settings().rejectKanPaiAsk = 1;
    Send(229550, Record(8).Word(0, 1002));
    EXPECT_TRUE(app.log.empty());
    app.Settings().rejectKanPaiAsk = 0;
    app.SeatRecord(1)->lookOnMark = 1;
    Send(229550, Record(8).Word(0, 1002));
    EXPECT_TRUE(app.log.empty());
    Send(229550, Record(8).Word(0, 1003));
    EXPECT_EQ(app.log, (CallLog{"board.asklookon 8"}));
}

TEST_F(NotifyTest, TablePlayersWaitForTheRoundToEnd) {
    Record players(68 + 136);
    players.Word(12, 2).Word(16, 1).Word(68, 1001).Word(68 + 16, 2);
    app.SetGameStarted();
    Send(211700, players);
    EXPECT_TRUE(app.log.empty());
    app.ClearGameStarted();
    Send(211700, players);
    EXPECT_EQ(app.log, (CallLog{"view.tablechanged", "board.tableplayers 204"}));
}

// The players of the user's table (on entry, when someone joins, after a move) are all reported
// with the table they name; whether that is a move is the system bar's to say.
TEST_F(NotifyTest, TablePlayersAreReportedWithTheirTable) {
    Record players(68 + 136);
    players.Word(8, 5).Word(12, 2).Word(16, 1).Word(68, 1001).Word(68 + 16, 2);
    for (int table : {5, 5, 6}) {
        SCOPED_TRACE(table);
        players.Word(8, table);
        app.log.clear();
        Send(211700, players);
        EXPECT_EQ(app.log, (CallLog{"view.tablechanged", "board.tableplayers 204"}));
        EXPECT_EQ(app.SeatRecord(2)->userId, 1001);
        EXPECT_EQ(app.GetTableNo(), table);
    }
    // A record that cannot be applied is no table to report (the board checks its own copy).
    app.log.clear();
    Send(211700, Record(20));
    EXPECT_EQ(app.log, (CallLog{"board.tableplayers 20"}));
}

TEST_F(NotifyTest, RankingPageIsKeptAtMost255Characters) {
    Send(211400, Record(32).Text(32, std::string(300, 'u')));
    EXPECT_EQ(app.GetRankingPageUrl(), std::string(255, 'u'));
    EXPECT_EQ(app.log, (CallLog{"bar.ui 80000060 255 " + std::string(255, 'u')}));
}

TEST_F(NotifyTest, CharacterAndMemberChangesReachBoardAndBarOnlyWhenTheyChangeSomething) {
    Send(211430, Record(12).Word(0, 1003).Word(4, 3).Word(8, 6));
    Send(211430, Record(12).Word(0, 1003).Word(4, 3).Word(8, 6));  // unchanged
    Send(211440, Record(12).Word(0, 1003).Word(4, 3).Word(8, 1));
    Send(211440, Record(12).Word(0, 4242).Word(4, 3).Word(8, 1));  // unknown user
    EXPECT_EQ(app.log,
              (CallLog{"board.ui 80000064 12", "bar.ui 80000064 12", "board.ui 80000065 12", "bar.ui 80000065 12"}));
    EXPECT_EQ(app.FindUser(1003)->character, 6);
    EXPECT_EQ(app.IsUserMember(1003), 1);
}

// ---- round play ----------------------------------------------------------------------------------

TEST_F(NotifyTest, PlayerStartedPlaysTheQuickPhraseOnlyEarlyInTheTable) {
    struct Case {
        const char* name;
        int mark;
        int round;
        int speaker;
        int kind;
        CallLog expected;
    };
    const Case cases[] = {
        {"phrase", 100, 1999, 1, 3, {"board.started 2", "board.phrase 1 3"}},
        {"round 2000", 100, 2000, 1, 3, {"board.started 2"}},
        {"no phrase", 99, 0, 1, 3, {"board.started 2"}},
        {"speaker outside", 100, 0, 9, 3, {"board.started 2"}},
        {"kind outside", 100, 0, 1, 4, {"board.started 2"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        app.log.clear();
        kwzp_record::WriteWord(app.GetTableSnapshot(), kwzp_record::SNAPSHOT_BYTES, 32, k.round);
        Send(201160, Record(24).Word(0, k.speaker).Word(12, 2).Word(16, k.mark).Word(20, k.kind));
        EXPECT_EQ(app.log, k.expected);
    }
    EXPECT_EQ(app.GetGameData()->IsChairMarked(2), 1);
    app.log.clear();
    Send(201160, Record(24).Word(12, 8));
    Send(201160, Record(12));
    EXPECT_TRUE(app.log.empty());
}

TEST_F(NotifyTest, RoundInformationThenResultLeavesTheGameStartedFlagClear) {
    Send(211040, Record(2340));
    EXPECT_EQ(app.IsGameStarted(), 1);
    Send(211300, Record());  // ignored during a round
    Record result(2276);
    result.Word(0, 0x2);
    Send(211080, result);
    EXPECT_EQ(app.IsGameStarted(), 0);
    EXPECT_EQ(app.log, (CallLog{"board.roundinfo", "board.result 2276"}));
    EXPECT_EQ(app.GetGameData()->IsDrawnRound(), 1);
}

TEST_F(NotifyTest, ARoundBlockThatIsNotWholeStartsNoRound) {
    for (size_t size : {size_t(0), size_t(4), size_t(2339), size_t(2341)}) {
        SCOPED_TRACE(size);
        app.log.clear();
        Send(211040, Record(size));
        EXPECT_EQ(app.IsGameStarted(), 0);
        EXPECT_TRUE(app.log.empty());
    }
    // A table information without its round block, or with a short one.
    Record info(64 + 2 * 136);
    info.Word(4, 8).Word(8, 2).Word(12, 1000).Word(16, 1001);
    for (int i = 0; i < 2; ++i) info.Word(64 + 136 * i, 1000 + i).Word(64 + 136 * i + 16, i);
    for (size_t tail : {size_t(0), size_t(100)}) {
        SCOPED_TRACE(tail);
        app.log.clear();
        Record withTail = info;
        const Record block(tail);
        if (tail > 0) withTail.Raw(info.size(), block.data(), tail);
        Send(211028, withTail);
        EXPECT_EQ(app.log, (CallLog{"view.randomtable"}));
        EXPECT_EQ(app.IsGameStarted(), 0);
    }
    // So the next player to enter is seated.
    app.log.clear();
    Send(211011, Brief(2001, 8, 3, "新人"));
    EXPECT_EQ(app.log, (CallLog{"view.entered 2001 3"}));
}

TEST_F(NotifyTest, ARoundResultIsTakenWholeOrNotAtAll) {
    Send(211040, Record(2340));
    ASSERT_EQ(app.IsGameStarted(), 1);
    const GameUserRecord before = *app.SeatRecord(0);
    const int rounds = app.GetRoundCount();
    for (size_t size : {size_t(0), size_t(432), size_t(2275), size_t(2277), size_t(2276 + 171)}) {
        SCOPED_TRACE(size);
        app.log.clear();
        Record result(size);
        for (size_t at = 96; at + 4 <= std::min<size_t>(size, 224); at += 4) result.Word(at, 55);  // scores and silver
        Send(211080, result);
        EXPECT_TRUE(app.log.empty());
        EXPECT_EQ(app.IsGameStarted(), 1);
        EXPECT_EQ(app.GetRoundCount(), rounds);
        const GameUserRecord& after = *app.SeatRecord(0);
        EXPECT_EQ(after.score, before.score);
        EXPECT_EQ(after.silver, before.silver);
        EXPECT_EQ(after.level, before.level);
        EXPECT_EQ(after.played, before.played);
    }
}

TEST_F(NotifyTest, TableStateStoresTheSnapshotBetweenResetAndUpdate) {
    Record snapshot(7600);
    snapshot.Word(32, 123).Word(7496, 77).Word(7500, 66);
    Send(211160, snapshot);
    EXPECT_EQ(app.log, (CallLog{"board.resetseats", "bar.snapshot", "board.updateboards"}));
    EXPECT_EQ(app.GetGameData()->GetRoundNumber(), 123);
    EXPECT_EQ(std::memcmp(app.GetTableSnapshot(), snapshot.data(), 7500), 0);

    app.log.clear();
    app.SetMatchProgram(1);
    Send(211160, snapshot);
    EXPECT_EQ(app.log, (CallLog{"board.resetseats", "bar.matchsnapshot", "board.updateboards"}));

    app.log.clear();
    Send(211160, Record(7499).Word(32, 5));
    EXPECT_TRUE(app.log.empty());
    EXPECT_EQ(app.GetGameData()->GetRoundNumber(), 123);
}

// ---- match ---------------------------------------------------------------------------------------

Record Ranking(int count, int entries) {
    Record b(24 + 64 * entries);
    b.Word(4, count).Word(8, 3);
    for (int i = 0; i < entries; ++i)
        b.Word(24 + 64 * i, 5000 + i).Word(28 + 64 * i, 10 * i).Word(32 + 64 * i, 100 * i).Word(36 + 64 * i, i);
    return b;
}

TEST_F(NotifyTest, RankingCapsItsCountAndUpdatesMatchPlayers) {
    app.MatchPlayer(0)->userId = 5002;
    app.MatchRanking().entries[50].userId = 777;  // beyond the new entries: kept

    Send(211170, Ranking(3, 3));
    EXPECT_EQ(app.MatchRanking().count, 3);
    EXPECT_EQ(app.MatchPlayer(0)->score, 20);
    EXPECT_EQ(app.MatchPlayer(0)->silver, 200);
    int32_t rankValue;
    std::memcpy(&rankValue, reinterpret_cast<const uint8_t*>(app.MatchPlayer(0)) + 46 * 4, 4);
    EXPECT_EQ(rankValue, 2);
    EXPECT_EQ(app.MatchRanking().entries[50].userId, 777);
    EXPECT_EQ(app.log, (CallLog{"bar.ranking"}));

    Send(211170, Ranking(150, 150));
    EXPECT_EQ(app.MatchRanking().count, 100);
    // A count larger than the entries the payload holds.
    Send(211170, Ranking(150, 2));
    EXPECT_EQ(app.MatchRanking().count, 2);
    app.log.clear();
    Send(211170, Ranking(-5, 2));
    EXPECT_EQ(app.MatchRanking().count, 0);
    EXPECT_EQ(app.log, (CallLog{"bar.ranking"}));  // an empty list still refreshes the match list
    Send(211170, Record(20));                      // no header
    EXPECT_EQ(app.MatchRanking().count, 0);
}

TEST_F(NotifyTest, MatchStatesAndBoards) {
    Send(211199, Record(40));
    EXPECT_TRUE(app.IsMatchStarted());
    EXPECT_FALSE(app.IsMatchFinished());
    Send(211190, Record(40));
    EXPECT_TRUE(app.IsMatchFinished());
    EXPECT_EQ(app.log, (CallLog{"view.matchbegin 40", "bar.ui 80000026 v0", "view.matchend 40"}));

    app.log.clear();
    Send(211205, Record(16));
    Send(211205, Record(16).Text(16, "名额已满"));
    Send(211206, Record(4));
    Send(211243, Record(24).Text(24, "第二轮开始"));
    Send(211210, Record(12).Word(8, 6));
    Send(211242, Record(12).Word(8, 37));
    EXPECT_EQ(
        app.log,
        (CallLog{"view.board 16777215 16 报名失败,请重试!", "view.board 16777215 16 名额已满",
                 "view.board 16777215 16 退赛失败,请重试!", "view.board 16777215 16 第二轮开始",
                 "bar.chat  <z=lm系统通知><c=255,s=240> 出局人数已满，本局结束后将等待其他桌结束确定前6名晋级者。\r\n",
                 "board.ui 80000028 v37", "bar.ui 80000028 v37"}));
}

TEST_F(NotifyTest, MatchRoundAppliesTheArrangement) {
    Record arrangement(244 + 288);
    arrangement.Word(12, 1).Word(244, 1001);
    Send(211150, arrangement);
    EXPECT_EQ(app.log, (CallLog{"view.elimination"}));
    EXPECT_EQ(app.IsGameStarted(), 1);
    app.log.clear();
    app.ClearGameStarted();
    Send(211150, Record(100));
    EXPECT_TRUE(app.log.empty());
    EXPECT_EQ(app.IsGameStarted(), 0);
}

}  // namespace

namespace {

// The arrangement comes when a knock-out round begins: each round settled after it counts in the
// match players' records, from which the match list's header names the round in play; the next
// arrangement brings the server's counts again.
TEST_F(NotifyTest, AMatchRoundsResultCountsTheRoundForTheHeader) {
    app.SetMatchProgram(1);
    app.Launch().userId = 1001;
    auto arrangement = [](int played) {
        Record r(244 + 2 * 288);
        r.Word(12, 2).Word(224, 1).Word(244, 1001).Word(244 + 208, played).Word(244 + 288, 1000);
        return r;
    };
    Record result(2276);
    result.Word(8, 2);  // the match players the result counts
    std::vector<int> played;
    auto own = [&] {
        const GameMatchPlayerRecord* r = app.FindMatchPlayer(1001);
        played.push_back(r ? r->played : -1);
    };
    Send(211150, arrangement(3));
    own();
    for (int round = 0; round < 2; ++round) {
        Send(211040, Record(2340));
        Send(211080, result);
        own();
    }
    Send(211150, arrangement(4));
    own();
    EXPECT_EQ(played, (std::vector<int>{3, 4, 5, 4}));
}

}  // namespace
