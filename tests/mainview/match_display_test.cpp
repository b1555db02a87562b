// The match display: the countdown text and its ticks, the sign-up board and its fee line, the
// 5-second button lock, the state boards that close the window after 15 s, the knock-out round,
// the tables-left line, the begin sequence and its cut by a match end, all through the
// application's notifications and enter-match reply with records built here.
#include <algorithm>
#include <gtest/gtest.h>

#include "board/windows/result_board.h"
#include "mainview/board_factory.h"
#include "match_fixture.h"
#include "panels/lists/match_list_bar.h"
#include "panels/sidebar/app_system_bar_host.h"
#include "panels/sidebar/kwzp_system_bar.h"
#include "support/courier.h"
#include "support/ink_lines.h"

namespace {

TEST(MatchTexts, CountdownLineShowsOnlyTheUnitsThatMatter) {
    const struct {
        int seconds;
        const char* text;
    } cases[] = {
        {90060, "比赛倒计时:1天1小时1分0秒"},  // one day, hour, minute and second, less the first tick
        {3604, "比赛倒计时:1小时0分4秒"},     {58, "比赛倒计时:58秒"}, {86399, "比赛倒计时:23小时59分59秒"},
        {86405, "比赛倒计时:1天0小时0分5秒"}, {0, "比赛倒计时:0秒"},   {-7, "比赛倒计时:0秒"},
    };
    for (const auto& c : cases) EXPECT_EQ(MatchCountdownText(c.seconds), c.text) << c.seconds;
}

TEST(MatchTexts, FeeAndTablesLeftLines) {
    EXPECT_EQ(MatchFeeLine(1, 20), "报名费20两\r\n");
    EXPECT_EQ(MatchFeeLine(2, 20), "报名费20通宝\r\n");
    EXPECT_EQ(MatchFeeLine(3, 20), "");
    EXPECT_EQ(MatchTablesLeftLine(3, 0), "还有3桌游戏中");
    EXPECT_EQ(MatchTablesLeftLine(3, 8), " 还有3桌游戏中，前8名晋级");
    EXPECT_EQ(MatchTablesLeftLine(0, 8), "");
}

class MatchDisplayTest : public MatchViewTest {};

TEST_F(MatchDisplayTest, TableModeBuildsNothingAndItsBoardsCloseNothing) {
    host.matchMode = false;
    MakeView();
    EXPECT_EQ(Display(), nullptr);
    view->ShowMatchBoard(MatchBoard::Washout);
    Notify(211201, MatchRecord(16, {}));
    Run(16000);
    EXPECT_EQ(Count("close"), 0);
}

TEST_F(MatchDisplayTest, CountdownTicksOncePerSecondAndStopsAtZero) {
    MakeView();
    EnterMatch(100, 5);
    // The first tick runs at once and shows the value less one.
    EXPECT_EQ(Display()->GetCountdownLine(), "比赛倒计时:4秒");
    EXPECT_TRUE(Shown(Display()->GetCountdownText()));
    Run(1500);
    EXPECT_EQ(Display()->GetCountdownLine(), "比赛倒计时:3秒");
    Run(10000);
    EXPECT_EQ(Display()->GetCountdownLine(), "比赛倒计时:0秒");
    // One tick at the start and four repeats: the start is at 0 and nothing counts below it.
    EXPECT_EQ(match.ticks, 5);
    EXPECT_EQ(match.GetSecondsToStart(), 0);
}

// After the sign-up the countdown runs on while "报名成功" is up: its line stands on that board and
// must fit inside the board's margins, above its face; once the board is closed it is whole again.
TEST_F(MatchDisplayTest, TheCountdownFitsOnTheSignUpBoard) {
    MakeView();
    EnterMatch(100, 90061);  // 1天1小时1分1秒: the widest line
    Notify(211203, MatchRecord(16, {}));
    EnterMatch(100, 90061);
    SurfaceEntity* board = Display()->GetSystemBoard();
    BitmapFontText* countdown = Display()->GetCountdownText();
    ASSERT_TRUE(Shown(board));
    ASSERT_TRUE(Shown(countdown));
    SurfaceEntity* line = countdown->GetSurface();
    ASSERT_NE(line, nullptr);
    const double fullWidth = countdown->MeasureWidth(Display()->GetCountdownLine().c_str());
    ASSERT_GT(fullWidth, board->GetWidth());  // the case that matters: wider than the board
    for (int second = 0; second < 2; ++second) {
        SCOPED_TRACE(second);
        EXPECT_GE(line->GetLeft(), board->GetLeft() + 20 - 0.5);
        EXPECT_LE(line->GetRight(), board->GetRight() - 20 + 0.5);
        EXPECT_GT(line->GetTop(), board->GetTop());
        EXPECT_LT(line->GetBottom(), board->GetBottom());
        EXPECT_GT(line->GetZ(), board->GetZ());
        EXPECT_GT(line->GetHeight(), 10);
        Run(1000);  // a tick draws the line anew
    }
    // The board's OK closes it: with the next tick the line is back above the waiting picture.
    board->Deactivate();
    Run(1000);
    EXPECT_DOUBLE_EQ(line->GetWidth(), countdown->MeasureWidth(Display()->GetCountdownLine().c_str()));
    EXPECT_DOUBLE_EQ(line->GetHeight(), countdown->GetCellHeight());
    EXPECT_LT(line->GetBottom(), Display()->GetWaitAnimation()->GetTop());
}

TEST_F(MatchDisplayTest, ZeroSecondsShowsTheZeroFormWithoutTicking) {
    MakeView();
    EnterMatch(100, 0);
    EXPECT_EQ(Display()->GetCountdownLine(), "比赛倒计时:0时0分0秒");
    Run(3000);
    EXPECT_EQ(match.ticks, 0);
}

TEST_F(MatchDisplayTest, OneSecondLeftTicksOnceAndStartsNoEndlessRepeat) {
    MakeView();
    EnterMatch(100, 1);
    EXPECT_EQ(Display()->GetCountdownLine(), "比赛倒计时:0秒");
    EXPECT_EQ(Display()->GetCountdownAction(), 0u);
    Run(3000);
    EXPECT_EQ(match.ticks, 1);
}

TEST_F(MatchDisplayTest, GiveUpButtonGoesAtSixtySecondsAndStays) {
    MakeView();
    EnterMatch(100, 62);
    EXPECT_TRUE(Shown(Display()->GetGiveUpButton()));  // 61 after the first tick
    Run(1050);
    EXPECT_EQ(match.GetSecondsToStart(), 60);
    EXPECT_FALSE(Shown(Display()->GetGiveUpButton()));
    Run(3000);
    EXPECT_FALSE(Shown(Display()->GetGiveUpButton()));
}

TEST_F(MatchDisplayTest, ANewEnterMatchReplyRestartsTheCountdownInsteadOfAddingASecond) {
    MakeView();
    EnterMatch(100, 100);
    Notify(211203, MatchRecord(16, {}));  // signed up: the application asks again
    EXPECT_EQ(Count("entermatch"), 1);
    EXPECT_EQ(Display()->GetSystemBoardText(), "恭喜您，报名成功！");
    EnterMatch(100, 50);
    const int before = match.ticks;
    Run(3050);
    // One countdown: three ticks in three seconds.
    EXPECT_EQ(match.ticks - before, 3);
    EXPECT_EQ(Display()->GetCountdownLine(), "比赛倒计时:46秒");
}

TEST_F(MatchDisplayTest, SignUpBoardShowsTheFeeLineOfItsKind) {
    const struct {
        int kind, amount;
        const char* line;
        bool shown;
    } cases[] = {{1, 20, "报名费20两\r\n", true}, {2, 20, "报名费20通宝\r\n", true}, {1, 0, "", false}};
    MakeView();
    for (const auto& c : cases) {
        auto* block = reinterpret_cast<uint8_t*>(&app.Match());
        std::memcpy(block + 1232, &c.kind, 4);
        std::memcpy(block + 1236, &c.amount, 4);
        Display()->GetFeeText()->Deactivate();
        view->ShowMatchBoard(MatchBoard::NoSignUp);
        EXPECT_EQ(Display()->GetWaitPicture(), "animation_NoSignUp");
        EXPECT_TRUE(Shown(Display()->GetSignUpButton()));
        EXPECT_EQ(Shown(Display()->GetFeeText()), c.shown) << c.kind << " " << c.amount;
        if (c.shown) {
            EXPECT_EQ(Display()->GetFeeLine(), c.line);
        }
    }
    // The sign-up boards never close the window.
    Run(16000);
    EXPECT_EQ(Count("close"), 0);
}

TEST_F(MatchDisplayTest, SignUpIsLockedForFiveSeconds) {
    MakeView();
    view->ShowMatchBoard(MatchBoard::NoSignUp);
    Send(Wire(UiEvent::ViewMatchSignup));
    Send(Wire(UiEvent::ViewMatchSignup));
    EXPECT_EQ(Count("signup"), 1);
    EXPECT_EQ(Display()->GetSignUpButton()->GetFrame(), 3);  // disabled look
    Run(4900);
    Send(Wire(UiEvent::ViewMatchSignup));
    EXPECT_EQ(Count("signup"), 1);
    Run(200);
    EXPECT_TRUE(Display()->GetSignUpButton()->IsInputEnabled());
    Send(Wire(UiEvent::ViewMatchSignup));
    EXPECT_EQ(Count("signup"), 2);
}

TEST_F(MatchDisplayTest, StateBoardsShowTheirPictureAndCloseTheWindowAfterFifteenSeconds) {
    const struct {
        MatchBoard board;
        const char* picture;
    } cases[] = {
        {MatchBoard::Washout, "bit_Washout"},
        {MatchBoard::End, "bit_MatchEnd"},
        {MatchBoard::Late, "bit_MatchLate"},
        {MatchBoard::Started, "bit_MatchStarted"},
        {MatchBoard::WaitSignUpCheck, "bit_WaitSignUpCheck"},
        {MatchBoard::SystemRejected, "bit_SystemRejected"},
    };
    MakeView();
    int closes = 0;
    for (const auto& c : cases) {
        view->ShowMatchBoard(c.board);
        EXPECT_EQ(Display()->GetWaitPicture(), c.picture);
        EXPECT_TRUE(Shown(Display()->GetWaitAnimation()));
        Run(14900);
        EXPECT_EQ(Count("close"), closes) << c.picture;
        Run(200);
        EXPECT_EQ(Count("close"), ++closes) << c.picture;
    }
}

TEST_F(MatchDisplayTest, CancelStopsTheCountdownWashoutLeavesItRunning) {
    MakeView();
    EnterMatch(100, 600);
    view->ShowMatchBoard(MatchBoard::Washout);
    Run(2050);
    EXPECT_EQ(Display()->GetCountdownLine(), "比赛倒计时:9分57秒");
    Notify(211201, MatchRecord(16, {}));  // the server cancels the match
    EXPECT_EQ(Display()->GetWaitPicture(), "bit_SystemCancel");
    const int ticks = match.ticks;
    Run(5000);
    EXPECT_EQ(match.ticks, ticks);
    EXPECT_FALSE(Shown(Display()->GetCountdownText()));
    // Both boards' closes stay armed: the first fires 15 s after the washout board.
    EXPECT_EQ(Count("close"), 0);
    Run(8000);
    EXPECT_EQ(Count("close"), 1);
    Run(3000);
    EXPECT_EQ(Count("close"), 2);
}

TEST_F(MatchDisplayTest, KnockOutRoundShowsItsLineAndReportsAfterFifteenSeconds) {
    MakeView();
    EnterMatch(500, 0);
    // The arrangement: header with the round number at byte 224, then one player.
    auto table =
        MatchRecord(244 + 288, {{0, 300}, {4, 9}, {8, 3}, {12, 1}, {224, 3}, {244, 1001}}, {{244 + 20, "自己"}});
    Notify(211150, table);
    EXPECT_EQ(Display()->GetRoundLine(), "定局淘汰第3轮");
    EXPECT_TRUE(Shown(Display()->GetRoundText()));
    Run(2100);
    EXPECT_FALSE(Shown(Display()->GetRoundText()));
    Run(13000);
    EXPECT_EQ(Count("rounddone"), 1);
}

TEST_F(MatchDisplayTest, TablesLeftRecordsAndShortOnes) {
    MakeView();
    EnterMatch(500, 0);
    Notify(211220, MatchRecord(40, {{20, 3}, {24, 8}}));
    EXPECT_EQ(Display()->GetTablesLeftLine(), " 还有3桌游戏中，前8名晋级");
    Notify(211220, MatchRecord(40, {{20, 3}, {24, 0}}, {{28, "等待"}}));
    EXPECT_EQ(Display()->GetTablesLeftLine(), "还有3桌游戏中");
    EXPECT_EQ(app.barLines.back(), " <z=lm系统通知><c=255> 等待");
    Notify(211220, MatchRecord(48, {{16, 1}, {20, 0}}, {{28, "animation_WaitFinal"}}));
    EXPECT_EQ(Display()->GetWaitPicture(), "animation_WaitFinal");
    EXPECT_EQ(Display()->GetTablesLeftLine(), "还有3桌游戏中");  // no tables: unchanged
    // Short, and a text without its zero: refused or cut at the record's end.
    Notify(211220, MatchRecord(20, {{16, 1}}));
    auto open = MatchRecord(32, {{20, 2}});
    std::memset(open.data() + 28, 'A', 4);
    Notify(211220, open);
    EXPECT_EQ(Display()->GetTablesLeftLine(), "还有2桌游戏中");
}

TEST_F(MatchDisplayTest, MatchBeginAcknowledgesAfterItsAnimationUnlessTheMatchEnds) {
    MakeView();
    EnterMatch(100, 30);
    Notify(211199, MatchRecord(16, {}));
    EXPECT_FALSE(Shown(Display()->GetCountdownText()));
    EXPECT_FALSE(Shown(Display()->GetWaitAnimation()));
    Run(3000);
    EXPECT_EQ(Count("begindone"), 1);
    EXPECT_TRUE(Shown(Display()->GetWaitAnimation()));

    host.log.clear();
    app.SetMatchStateWord(100);
    Notify(211199, MatchRecord(16, {}));
    Notify(211190, MatchRecord(40, {}));
    Run(3000);
    EXPECT_EQ(Count("begindone"), 0);
    EXPECT_FALSE(Shown(Display()->GetWaitAnimation()));
}

// The knock-out notice ("恭喜您晋级第2轮！" on the system board) and the match-end stamp both sit a
// third down the table: whichever comes first, and after the window is laid out anew, the stamp
// lies clear of the board.
TEST_F(MatchDisplayTest, TheMatchEndStampLeavesTheNoticeReadable) {
    MakeView(800, 600);
    EnterMatch(500, 0);
    const auto notice = MatchRecord(24 + 64, {}, {{24, "恭喜您晋级第2轮！"}});
    for (const bool noticeFirst : {true, false}) {
        SCOPED_TRACE(noticeFirst ? "notice first" : "stamp first");
        if (noticeFirst) Notify(211243, notice);
        Notify(211190, MatchRecord(40, {}));
        Run(200);
        if (!noticeFirst) Notify(211243, notice);
        SurfaceEntity* board = Display()->GetSystemBoard();
        PictureEntity* stamp = view->GetCentreAnimation();
        ASSERT_TRUE(Shown(board));
        ASSERT_TRUE(Shown(stamp));
        for (int layout = 0; layout < 2; ++layout) {
            SCOPED_TRACE(layout);
            const bool apart = stamp->GetBottom() <= board->GetTop() || stamp->GetTop() >= board->GetBottom();
            EXPECT_TRUE(apart) << "stamp " << stamp->GetTop() << ".." << stamp->GetBottom() << ", board "
                               << board->GetTop() << ".." << board->GetBottom();
            EXPECT_GE(stamp->GetTop(), view->GetMainGameRect().top);
            view->OnLayout();
        }
        board->Deactivate();
        view->HideCentreAnimation();
    }
}

TEST_F(MatchDisplayTest, SignUpAndWithdrawFailuresShowTheSystemBoard) {
    MakeView();
    Notify(211205, MatchRecord(24, {}));
    EXPECT_EQ(Display()->GetSystemBoardText(), "报名失败,请重试!");
    EXPECT_TRUE(Shown(Display()->GetSystemBoard()));
    Notify(211206, MatchRecord(40, {}, {{16, "比赛已开始"}}));
    EXPECT_EQ(Display()->GetSystemBoardText(), "比赛已开始");
    Notify(211204, MatchRecord(16, {}));
    EXPECT_EQ(Display()->GetSystemBoardText(), "您已退赛！");
    EXPECT_EQ(Count("entermatch"), 1);
}

TEST_F(MatchDisplayTest, WelcomeLineNamesTheScoreStillNeeded) {
    MakeView();
    EnterMatch(100, 30, 12, 300);
    ASSERT_FALSE(app.barLines.empty());
    // Its second line keeps the chat's one-space margin from the pane's left border, as the first.
    EXPECT_NE(app.barLines.back().find("\r\n <c=16711680>180段位分"), std::string::npos) << app.barLines.back();
    EXPECT_NE(app.barLines.back().find("<z=bit_Duan,4>"), std::string::npos);
}

// The events the match display sends to the game board.
class EventBoard : public LayoutObject {
public:
    uint32_t HandleEvent(const ObjectEvent* ev) override {
        codes.push_back(ev->code);
        return 1;
    }
    std::vector<uint32_t> codes;
};

// Each knock-out round is played on a new table: the board is told to reset for it (80000107)
// before it hears of the round (80000002); but a round result window still shown stays up to be
// read (the next round's information clears the table).
TEST_F(MatchDisplayTest, KnockOutRoundResetsTheBoardForItsNewTableUnlessAResultIsRead) {
    AddPicture("bit_Result_BK", 640, 420, 1);
    AddPicture("btn_ResultOK", 80, 30, 4);
    MakeView();
    auto* board = new EventBoard;
    view->SetMainGame(board, nullptr);
    auto* window = new CKwzpResultBoard;
    root->AddChild(window);
    ASSERT_EQ(view->FindObjectByName("GameResult"), window);
    EnterMatch(500, 0);
    auto table =
        MatchRecord(244 + 288, {{0, 300}, {4, 9}, {8, 3}, {12, 1}, {224, 2}, {244, 1001}}, {{244 + 20, "自己"}});
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "a result window shown" : "no result window");
        if (shown) {
            window->MoveTo(512, 384);
            Show(window);
        }
        board->codes.clear();
        Notify(211150, table);
        const auto reset = std::find(board->codes.begin(), board->codes.end(), 80000107u);
        const auto round = std::find(board->codes.begin(), board->codes.end(), 80000002u);
        ASSERT_NE(round, board->codes.end());
        if (shown) {
            EXPECT_EQ(reset, board->codes.end());
            EXPECT_TRUE(window->IsActive());
        } else {
            ASSERT_NE(reset, board->codes.end());
            EXPECT_LT(reset, round);
        }
    }
}

AppSystemBarHost* g_barHost = nullptr;

SystemBarParts RealSystemBar(CGameMainView*) {
    auto* bar = new CKwzpSystemBar(g_barHost);
    return {bar, bar};
}

// The main view with the real side panel: the match list's header as a player reads it.
class MatchHeaderTest : public MatchViewTest {
protected:
    void SetUp() override {
        MatchViewTest::SetUp();
        AddPicture("SystemMatchListBar", 250, 330, 1);
        AddPicture("digitUserRank", 16, 24, 10);
        AddPicture("digitUserRest", 12, 18, 10);
        AddPicture("bitDivision", 10, 24, 1);
        AddPicture("MatchListBlock", 230, 24, 5);
        AddPicture("SystemInputBar", 250, 60, 1);
        barHost = std::make_unique<AppSystemBarHost>(&app);
        g_barHost = barHost.get();
        SetSystemBarFactory(&RealSystemBar);
        MakeView();
        courier = new Courier;
        scene->AddObject(courier, root);
    }
    void TearDown() override {
        SetSystemBarFactory(nullptr);
        MatchViewTest::TearDown();
        g_barHost = nullptr;
    }
    void InAnUpdate(std::function<void()> run) {
        courier->deliver = std::move(run);
        const ObjectEvent ev = courier->HandOver();
        scene->PostEventCopy(&ev);
        Settle();
        EXPECT_EQ(courier->deliver, nullptr);
    }
    CMatchListBar* Header() { return dynamic_cast<CMatchListBar*>(view->FindObjectByName("MatchListBar")); }
    // The header's line as drawn over the next `ms` (one second's tick draws it once).
    std::string DrawnHeader(uint32_t ms) {
        ink::Recording recording;
        Run(ms);
        CMatchListBar* bar = Header();
        if (!bar || !bar->GetStatus()) return "no header";
        std::string text;
        for (const ink::DrawnLine& line : ink::LinesIn(bar->GetStatus()->GetPixels())) text += line.text;
        return text;
    }

    std::unique_ptr<AppSystemBarHost> barHost;
    Courier* courier = nullptr;
};

// A client back in a running match shows the round in play (back between rounds, the one its
// arrangement seats it for) and the match's time counting on from the seconds the enter reply
// told (3724 s), on one clock: back between rounds (the arrangement, no table), mid-round (a
// table snapshot too), or before the start (no clock).
TEST_F(MatchHeaderTest, AComebackShowsTheRoundAndTheMatchClockCountingOn) {
    ASSERT_NE(Header(), nullptr);
    // Rounds played: 1; the state's seconds word: minus the seconds the match has run.
    const auto arrangement = MatchRecord(
        244 + 288, {{0, 300}, {4, 9}, {8, 3}, {12, 1}, {224, 2}, {244, 1001}, {244 + 208, 1}}, {{244 + 20, "自己"}});
    const struct {
        const char* name;
        int32_t state, seconds;
        bool arrangement, snapshot;
        const char* first;
        const char* later;
    } cases[] = {
        {"between rounds", 500, -3724, true, false, "总第02局比赛进行:01小时02分05秒",
         "总第02局比赛进行:01小时02分07秒"},
        {"mid-round", 500, -3724, true, true, "总第02局比赛进行:01小时02分05秒", "总第02局比赛进行:01小时02分07秒"},
        {"before the start", 100, 30, false, false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Header()->StopClock();
        InAnUpdate([&] { EnterMatch(c.state, c.seconds); });
        if (c.arrangement) InAnUpdate([&] { Notify(211150, arrangement); });
        if (c.snapshot) InAnUpdate([&] { Notify(211160, std::vector<uint8_t>(7500, 0)); });
        EXPECT_EQ(DrawnHeader(1000), c.first);
        Run(1000);
        EXPECT_EQ(DrawnHeader(1000), c.later);
    }
}

}  // namespace
