// The exit decision as a table of states, and what the view then does with the connection.
#include "engine/widgets/skin/box_events.h"
#include "mainview/exit_decision.h"
#include "match_fixture.h"
#include "view_fixture.h"

#include "engine/core/surface_entity.h"
#include "engine/widgets/rich_edit.h"
#include "app/core/ui_events.h"
#include "engine/widgets/skin/request_boxes.h"
#include "support/test_markup.h"

namespace {

struct ExitCase {
    const char* name;
    bool connected, lookOn, started;
    RequestOutcome running;
    uint32_t askedAgoMs;  // 0: never asked
    int sent;
    bool option4000;
    bool matchMode, matchStarted, matchFinished;
    ExitStep expected;
    int waitSeconds;
    bool queried;
};

const ExitCase kCases[] = {
    {"offline closes at once", false, false, true, RequestOutcome::Yes, 0, 0, false, false, false, false,
     ExitStep::CloseNow, 0, false},
    {"onlooker leaves without asking", true, true, true, RequestOutcome::Yes, 0, 0, false, false, false, false,
     ExitStep::LeaveNow, 0, false},
    {"no game running leaves", true, false, false, RequestOutcome::No, 0, 0, false, false, false, false,
     ExitStep::LeaveNow, 0, true},
    {"query fails or times out: taken as not running", true, false, true, RequestOutcome::Failed, 0, 0, false, false,
     false, false, ExitStep::LeaveNow, 0, true},
    {"running, first wish: force-quit board", true, false, true, RequestOutcome::Yes, 0, 0, false, false, false, false,
     ExitStep::ForceQuitBoard, 0, true},
    {"10 s after a request: wait line of 20 s", true, false, true, RequestOutcome::Yes, 10000, 1, false, false, false,
     false, ExitStep::WaitLine, 20, true},
    {"29.9 s after: wait line of 1 s", true, false, true, RequestOutcome::Yes, 29900, 1, false, false, false, false,
     ExitStep::WaitLine, 1, true},
    {"30 s after: board again", true, false, true, RequestOutcome::Yes, 30000, 1, false, false, false, false,
     ExitStep::ForceQuitBoard, 0, true},
    {"round not started for us: no wait line", true, false, false, RequestOutcome::Yes, 10000, 1, false, false, false,
     false, ExitStep::ForceQuitBoard, 0, true},
    {"two requests sent: warning", true, false, true, RequestOutcome::Yes, 40000, 2, false, false, false, false,
     ExitStep::WarningBox, 0, true},
    {"two requests sent, room 0x4000: continue", true, false, true, RequestOutcome::Yes, 40000, 2, true, false, false,
     false, ExitStep::ContinueBox, 0, true},
    {"running match: exit board", true, false, true, RequestOutcome::Yes, 0, 0, false, true, true, false,
     ExitStep::ShowExitBoard, 0, false},
    {"match not started: leave", true, false, true, RequestOutcome::Yes, 0, 0, false, true, false, false,
     ExitStep::LeaveNow, 0, false},
    {"match finished: leave", true, false, true, RequestOutcome::Yes, 0, 0, false, true, true, true, ExitStep::LeaveNow,
     0, false},
    {"finished match offline: close", false, false, true, RequestOutcome::Yes, 0, 0, false, true, true, true,
     ExitStep::CloseNow, 0, false},
};

TEST(ExitDecision, TableOfStates) {
    for (const ExitCase& c : kCases) {
        SCOPED_TRACE(c.name);
        FakeHost h;
        h.connected = c.connected;
        h.lookOn = c.lookOn;
        h.gameStarted = c.started;
        h.running = c.running;
        h.exitCount = c.sent;
        h.exitTick = c.askedAgoMs ? h.now - c.askedAgoMs : 0;
        h.option4000 = c.option4000;
        h.matchMode = c.matchMode;
        h.matchStarted = c.matchStarted;
        h.matchFinished = c.matchFinished;
        const ExitDecision d = DecideClose(h);
        EXPECT_EQ(d.step, c.expected);
        if (c.expected == ExitStep::WaitLine) {
            EXPECT_EQ(d.waitSeconds, c.waitSeconds);
        }
        EXPECT_EQ(!h.log.empty() && h.log[0] == "query", c.queried);
    }
}

TEST(ExitDecision, TickWrapStillCountsElapsed) {
    FakeHost h;
    h.exitCount = 1;
    h.exitTick = 0xFFFFF000u;  // asked just before the tick counter wrapped
    h.now = 0x1000;            // 8192 ms later
    const ExitDecision d = DecideTableExit(h);
    EXPECT_EQ(d.step, ExitStep::WaitLine);
    EXPECT_EQ(d.waitSeconds, 22);
}

// Every other player agreeing to the user's force-quit request makes the next wish to leave a leave,
// where the wait line or a new request box would follow otherwise; a match still shows its board.
TEST(ExitDecision, OthersAgreedLeaves) {
    FakeHost h;
    h.exitCount = 1;
    h.exitTick = h.now - 10000;
    EXPECT_EQ(DecideClose(h, false).step, ExitStep::WaitLine);
    EXPECT_EQ(DecideClose(h, true).step, ExitStep::LeaveNow);
    h.exitCount = 2;
    h.exitTick = h.now - 60000;
    EXPECT_EQ(DecideClose(h, false).step, ExitStep::WarningBox);
    EXPECT_EQ(DecideClose(h, true).step, ExitStep::LeaveNow);
    h.matchMode = h.matchStarted = true;
    EXPECT_EQ(DecideClose(h, true).step, ExitStep::ShowExitBoard);
}

struct AnswerCase {
    const char* name;
    std::vector<std::pair<int, bool>> answers;  // (answering user, agreed) to the own request
    bool leaves;
};

TEST(ExitAgreement, CompleteOnlyWhenEveryOtherSeatedPlayerAgreed) {
    const AnswerCase cases[] = {
        {"all three agree", {{80000001, true}, {80000002, true}, {80000003, true}}, true},
        {"two of three", {{80000001, true}, {80000002, true}}, false},
        {"one agrees twice", {{80000001, true}, {80000001, true}, {80000002, true}}, false},
        {"a refusal ends the request", {{80000001, true}, {80000002, false}, {80000003, true}}, false},
        {"a stranger's agreement does not count", {{80000001, true}, {80000002, true}, {99, true}}, false},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHost h;
        ExitAgreement a;
        a.Open();
        int completed = 0;
        for (const auto& [who, agreed] : c.answers) completed += a.OnAnswer(h, who, h.ownId, agreed);
        EXPECT_EQ(a.AllAgreed(h), c.leaves);
        EXPECT_EQ(completed, c.leaves ? 1 : 0);
    }
    // Answers to another player's request, or with no request of the user's open, count for nothing.
    FakeHost h;
    ExitAgreement a;
    for (int id : h.others) a.OnAnswer(h, id, h.ownId, true);
    EXPECT_FALSE(a.AllAgreed(h));
    a.Open();
    for (int id : h.others) a.OnAnswer(h, id, 42, true);
    EXPECT_FALSE(a.AllAgreed(h));
    // A new request starts the count again; nobody else at the table: nobody to agree.
    for (int id : h.others) a.OnAnswer(h, id, h.ownId, true);
    ASSERT_TRUE(a.AllAgreed(h));
    a.Open();
    EXPECT_FALSE(a.AllAgreed(h));
    h.others.clear();
    EXPECT_FALSE(a.OnAnswer(h, 80000001, h.ownId, true));
}

TEST_F(MainViewTest, CloseRequestCarriesEachStepOut) {
    MakeView();
    host.running = RequestOutcome::Yes;
    host.exitCount = 1;
    host.exitTick = host.now - 10000;
    EXPECT_EQ(view->OnCloseRequest(), 0);
    EXPECT_TRUE(Logged("chat  <c=2906200>已经请求退出，请耐心等候其他玩家回应(20秒)。\r\n"));
}

TEST_F(MainViewTest, LeavingNeedsTheServersConsent) {
    MakeView();
    host.running = RequestOutcome::No;
    host.leave = RequestOutcome::No;
    view->OnCloseRequest();
    EXPECT_TRUE(Logged("leave"));
    EXPECT_FALSE(Logged("close"));
    EXPECT_FALSE(view->IsLeaving());

    host.log.clear();
    host.leave = RequestOutcome::Yes;
    view->OnCloseRequest();
    EXPECT_EQ(host.log, (std::vector<std::string>{"query", "leave", "hall", "stopcomm", "close"}));
    // The window's next close request goes through.
    EXPECT_EQ(view->OnCloseRequest(), 1);
}

// A server that answers neither the running-game query nor the leave request holds nobody: the
// user is told, then the window closes (by the box's countdown, its OK or the window's close).
TEST_F(MainViewTest, UnansweredLeaveSaysSoThenCloses) {
    enum How { Countdown, Ok, WindowClose };
    const struct {
        RequestOutcome running;
        How how;
    } cases[] = {{RequestOutcome::No, Countdown}, {RequestOutcome::Failed, Ok}, {RequestOutcome::No, WindowClose}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.how));
        host = FakeHost{};
        MakeView();
        host.running = c.running;
        host.leave = RequestOutcome::Failed;
        const size_t before = Boxes<CSystemMessageBox>().size();
        EXPECT_EQ(view->OnCloseRequest(), 0);
        EXPECT_EQ(host.log, (std::vector<std::string>{"query", "leave", "hall", "stopcomm"}));
        EXPECT_TRUE(view->IsLeaving());
        auto boxes = Boxes<CSystemMessageBox>();
        ASSERT_EQ(boxes.size(), before + 1);
        CSystemMessageBox* box = boxes.back();
        EXPECT_EQ(box->GetOkAction().code, Wire(UiEvent::ViewClose));
        EXPECT_EQ(box->GetStyle() & MSGBOX_CANCEL_ON_TIMEOUT, 0);
        if (c.how == Countdown) {
            Run(7000);
        } else if (c.how == Ok) {
            const ObjectEvent ok = MakeObjectEvent(box->GetId(), Wire(MessageBoxEvent::Ok), 0, 0);
            box->HandleEvent(&ok);
        } else {
            EXPECT_EQ(view->OnCloseRequest(), 1);
            continue;
        }
        EXPECT_TRUE(Logged("close"));
    }
}

// Mid-round, the user asks to leave; when the three others agree, the client leaves the table and
// closes without a further wish. Answers of the others to someone else change nothing.
TEST_F(MainViewTest, AnAgreedForceQuitIsCarriedOut) {
    MakeView();
    view->OnCloseRequest();
    CForceExitReasonBox* box = view->GetForceQuitBoard();
    ASSERT_NE(box, nullptr);
    // The reason is typed in the box's text size, not one line filling the field's height.
    EXPECT_EQ(box->GetEdit()->GetFontSize(), box->GetFontSize());
    box->GetEdit()->AppendText("急事");
    const ObjectEvent ok = MakeObjectEvent(box->GetId(), Wire(MessageBoxEvent::Ok), 0, 0);
    box->HandleEvent(&ok);
    host.log.clear();
    view->OnExitAnswered(80000001, 42, true);
    view->OnExitAnswered(80000001, host.ownId, true);
    view->OnExitAnswered(80000002, host.ownId, true);
    EXPECT_TRUE(host.log.empty());
    view->OnExitAnswered(80000003, host.ownId, true);
    EXPECT_EQ(host.log, (std::vector<std::string>{"leave", "hall", "stopcomm", "close"}));
    EXPECT_EQ(view->OnCloseRequest(), 1);
}

// The server refused the leave after all (say, the round ended and a new one began): the user
// reads its reason and stays, and the void agreement leads no later wish to a leave that would be
// refused again; the wait line follows as after any request.
TEST_F(MainViewTest, AnAgreedForceQuitTheServerRefusesIsDropped) {
    MakeView();
    view->OnCloseRequest();
    CForceExitReasonBox* box = view->GetForceQuitBoard();
    ASSERT_NE(box, nullptr);
    const ObjectEvent ok = MakeObjectEvent(box->GetId(), Wire(MessageBoxEvent::Ok), 0, 0);
    box->HandleEvent(&ok);
    Run(100);
    host.leave = RequestOutcome::No;
    for (int id : host.others) view->OnExitAnswered(id, host.ownId, true);
    EXPECT_TRUE(Logged("leave"));
    EXPECT_FALSE(view->IsLeaving());
    EXPECT_EQ(Boxes<CSystemMessageBox>().size(), 1u);
    host.log.clear();
    view->OnCloseRequest();
    EXPECT_EQ(host.log,
              (std::vector<std::string>{"query", "chat  <c=2906200>已经请求退出，请耐心等候其他玩家回应(30秒)。\r\n"}));
}

TEST_F(MainViewTest, OfflineCloseDoesNotAsk) {
    MakeView();
    host.connected = false;
    EXPECT_EQ(view->OnCloseRequest(), 1);
    EXPECT_TRUE(host.log.empty());
}

TEST_F(MainViewTest, WarningBoxOkLeavesAndTimeoutCancels) {
    MakeView();
    host.exitCount = 2;
    host.exitTick = host.now - 60000;
    view->OnCloseRequest();
    auto boxes = Boxes<CSystemMessageBox>();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->GetStyle(), 0x35);
    EXPECT_EQ(boxes[0]->GetOkAction().code, Wire(UiEvent::ViewLeaveAndClose));
    host.log.clear();
    Run(7000);  // 5 s countdown, then cancel: no action
    EXPECT_TRUE(Boxes<CSystemMessageBox>().empty());
    EXPECT_FALSE(Logged("leave"));

    view->OnCloseRequest();
    boxes = Boxes<CSystemMessageBox>();
    ASSERT_EQ(boxes.size(), 1u);
    const ObjectEvent ok = MakeObjectEvent(boxes[0]->GetId(), Wire(MessageBoxEvent::Ok), 0, 0);
    boxes[0]->HandleEvent(&ok);
    EXPECT_TRUE(Logged("leave"));
    EXPECT_TRUE(Logged("close"));
}

TEST_F(MainViewTest, RunningMatchExitBoardGivesUpThenLeaves) {
    MakeView();
    host.matchMode = host.matchStarted = true;
    EXPECT_EQ(view->OnCloseRequest(), 0);
    ASSERT_NE(view->GetExitBoard(), nullptr);
    EXPECT_TRUE(view->GetExitBoard()->IsActive());
    // The board's OK: give up, then leave and close; no exit board again.
    Send(Wire(UiEvent::ViewCloseWindow), kExitBoardGiveUp);
    EXPECT_EQ(host.log, (std::vector<std::string>{"giveup", "leave", "hall", "stopcomm", "close"}));
    EXPECT_FALSE(view->GetExitBoard()->IsActive());
    EXPECT_EQ(view->OnCloseRequest(), 1);
}

TEST_F(MainViewTest, ForceQuitRequestCountsEvenWhenItFails) {
    MakeView();
    view->OnCloseRequest();
    CForceExitReasonBox* box = view->GetForceQuitBoard();
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->GetEdit(), nullptr);
    EXPECT_EQ(box->GetEdit()->GetMaxLength(), 60);
    EXPECT_EQ(TestText(box->GetTitle()), "请求强退");
    // A second wish while the board is open opens no second board.
    view->OnCloseRequest();
    EXPECT_EQ(Boxes<CForceExitReasonBox>().size(), 1u);

    box->GetEdit()->AppendText("我家里有急事必须马上离开请各位谅解谢谢大家");
    const ObjectEvent ok = MakeObjectEvent(box->GetId(), Wire(MessageBoxEvent::Ok), 0, 0);
    box->HandleEvent(&ok);
    EXPECT_TRUE(Logged("ask 我家里有急事必须马上离开请各位谅解谢谢大家"));
    EXPECT_EQ(host.exitCount, 1);
    EXPECT_EQ(host.exitTick, host.now);
    EXPECT_EQ(view->GetForceQuitBoard(), nullptr);
}

TEST_F(MainViewTest, ForceQuitCancelForgetsTheBoard) {
    MakeView();
    view->OnCloseRequest();
    CForceExitReasonBox* box = view->GetForceQuitBoard();
    ASSERT_NE(box, nullptr);
    const ObjectEvent cancel = MakeObjectEvent(box->GetId(), Wire(MessageBoxEvent::Cancel), 0, 0);
    box->HandleEvent(&cancel);
    EXPECT_EQ(view->GetForceQuitBoard(), nullptr);
    EXPECT_EQ(host.exitCount, 0);
    EXPECT_FALSE(Logged("ask "));
}

// The exit board's OK in a running match: the withdrawal notice that comes while the requests
// wait neither shows a board nor enters the match again (which the server, the user still
// seated, answered with "对象已存在。"); the user leaves.
TEST_F(MatchViewTest, TheExitBoardsOkGivesUpAndLeavesWithoutEnteringAgain) {
    MakeView();
    EnterMatch(500, 0);
    host.log.clear();
    host.onGiveUp = [&] { Notify(211204, MatchRecord(16, {})); };
    Send(Wire(UiEvent::ViewCloseWindow), kExitBoardGiveUp);
    EXPECT_EQ(host.log, (std::vector<std::string>{"giveup", "leave", "hall", "stopcomm", "close"}));
    EXPECT_FALSE(Shown(Display()->GetSystemBoard()));
}

}  // namespace
