// The exit decision as a table of states, and what the view then does with the connection.
#include "mainview/exit_decision.h"
#include "view_fixture.h"

#include "engine/core/surface_entity.h"
#include "engine/widgets/rich_edit.h"
#include "mainview/ui_events.h"
#include "panels/request_boxes.h"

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
    {"query fails or times out: stay", true, false, true, RequestOutcome::Failed, 0, 0, false, false, false, false,
     ExitStep::QueryFailed, 0, true},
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

TEST_F(MainViewTest, CloseRequestCarriesEachStepOut) {
    MakeView();
    host.running = RequestOutcome::Failed;
    EXPECT_EQ(view->OnCloseRequest(), 0);
    EXPECT_FALSE(Logged("leave"));
    EXPECT_EQ(Boxes<CSystemMessageBox>().size(), 1u);  // tells the user, stays

    host.running = RequestOutcome::Yes;
    host.exitCount = 1;
    host.exitTick = host.now - 10000;
    EXPECT_EQ(view->OnCloseRequest(), 0);
    EXPECT_TRUE(Logged("chat  <c=2906200>已经请求退出，请耐心等候其他玩家回应(20秒)。\r\n"));
}

TEST_F(MainViewTest, LeavingNeedsTheServersConsent) {
    MakeView();
    host.running = RequestOutcome::No;
    host.leave = RequestOutcome::Failed;
    EXPECT_EQ(view->OnCloseRequest(), 0);
    EXPECT_TRUE(Logged("leave"));
    EXPECT_FALSE(Logged("close"));
    EXPECT_FALSE(view->IsLeaving());

    host.log.clear();
    host.leave = RequestOutcome::No;
    view->OnCloseRequest();
    EXPECT_FALSE(Logged("close"));

    host.log.clear();
    host.leave = RequestOutcome::Yes;
    view->OnCloseRequest();
    EXPECT_EQ(host.log, (std::vector<std::string>{"query", "leave", "hall", "stopcomm", "close"}));
    // The window's next close request goes through.
    EXPECT_EQ(view->OnCloseRequest(), 1);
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
    EXPECT_EQ(boxes[0]->GetOkAction().code, UIE_VIEW_LEAVE_AND_CLOSE);
    host.log.clear();
    Run(7000);  // 5 s countdown, then cancel: no action
    EXPECT_TRUE(Boxes<CSystemMessageBox>().empty());
    EXPECT_FALSE(Logged("leave"));

    view->OnCloseRequest();
    boxes = Boxes<CSystemMessageBox>();
    ASSERT_EQ(boxes.size(), 1u);
    const ObjectEvent ok = MakeObjectEvent(boxes[0]->GetId(), UIE_MSGBOX_OK, 0, 0);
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
    Send(UIE_VIEW_CLOSE_WINDOW, kExitBoardGiveUp);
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
    EXPECT_EQ(box->GetTitle(), "请求强退");
    // A second wish while the board is open opens no second board.
    view->OnCloseRequest();
    EXPECT_EQ(Boxes<CForceExitReasonBox>().size(), 1u);

    box->GetEdit()->AppendText("我家里有急事必须马上离开请各位谅解谢谢大家");
    const ObjectEvent ok = MakeObjectEvent(box->GetId(), UIE_MSGBOX_OK, 0, 0);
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
    const ObjectEvent cancel = MakeObjectEvent(box->GetId(), UIE_MSGBOX_CANCEL, 0, 0);
    box->HandleEvent(&cancel);
    EXPECT_EQ(view->GetForceQuitBoard(), nullptr);
    EXPECT_EQ(host.exitCount, 0);
    EXPECT_FALSE(Logged("ask "));
}

}  // namespace
