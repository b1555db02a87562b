// The game window on the headless display: its close decision, the network events, the lost
// connection, the timers and the notice download from a page served on 127.0.0.1.
#include "app/windows/frame_window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>
#include <unistd.h>
#include <cstring>

#include "app/core/app_notices.h"
#include "app/core/hall_link.h"
#include "app_test_support.h"
#include "frame_fakes.h"
#include "net/qfx_request.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/display.h"
#include "tools/web/web_server.h"

namespace {

using frametest::Log;

using apptest::PumpUntil;

// Drives the game window with fakes around it and checks the log lines, flags and timers that
// result. The fixture selects the headless display, fills in the launch values and links
// application, window and view; the tests then call the window's handlers directly, post messages
// to it or send network events, and compare the log. The window is built on a pointer to the
// application, so it has to go first when a test ends. The interval test at the end builds its own
// application and window, because it needs a window that catches timer periods.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_ipc.Path().empty());
        ASSERT_TRUE(plat::SelectDisplay(plat::DisplayKind::Headless));
        app = std::make_unique<frametest::TestApp>(log);
        // These values come back in the expected texts: user 501 and chair 2 in "leave 501 2", and
        // game 7 in the notice address ending in "7.txt".
        app->Launch().userId = 501;
        app->Launch().chair = 2;
        app->Launch().table = 3;
        app->Launch().gameId = 7;
        app->SetOffline(1);  // no hall in these tests: the hall watch stays quiet
        frame = std::make_unique<frametest::TestFrame>(app.get());
        ASSERT_TRUE(frame->CreateFrame("麻将"));
        frame->SetMainView(&view);
        app->frame = frame.get();
    }
    void TearDown() override {
        // A test's manual clock lives in the test body and is gone by now, so the pointer to it is
        // dropped before the window and the application are taken down.
        plat::SetClock(nullptr);
        app->frame = nullptr;
        frame.reset();
        app.reset();
    }

    // A net event as the relay thread hands it on: both records on the heap.
    void SendEvent(uint32_t id, uint32_t serial, const std::string& data = "payload") {
        auto* context = new QfxMessageContext;
        context->connectionSerial = serial;
        auto* request = new QfxRequest;
        // The event id travels in the second header word. The serial in the context is what ties
        // the event to a connection.
        request->header.words[1] = id;
        QfxSetRequestData(request, data.data(), data.size());
        frame->OnNetEvent(reinterpret_cast<plat::WParam>(context), reinterpret_cast<plat::LParam>(request));
    }
    // Read afresh for each event: the plain value stands for the present connection, and a value
    // with something added matches no current one.
    uint32_t Serial() { return app->GetConnection()->GetSerial(); }

    apptest::TempIpcDir m_ipc{"kwzp-frame"};
    Log log;
    // Declared after the log it refers to and before the application and the window, so members go
    // in the reverse order: window, application, view, log.
    frametest::FakeView view{log};
    std::unique_ptr<frametest::TestApp> app;
    std::unique_ptr<frametest::TestFrame> frame;
};

class RecordingDispatch : public GameNotifyDispatch {
public:
    std::function<void(uint32_t)> onNotify;
    std::vector<uint32_t> dispatched, recorded;
    // The id is noted before the hook runs, so a hook that throws still leaves its id in
    // dispatched. The separate recorded list shows whether the window also recorded the event.
    int OnNotify(uint32_t id, const uint8_t*, uint32_t) override {
        dispatched.push_back(id);
        if (onNotify) onNotify(id);
        return 1;
    }
    void RecordLastNotify(uint32_t id, const uint8_t*, uint32_t) override { recorded.push_back(id); }
};

// Walks one window through a table of situations. Each row sets every input again, so no row
// depends on the one before it.
TEST_F(FrameTest, CloseDecision) {
    // Starts well above the largest askedAgo, so the subtraction further down neither wraps nor
    // gives 0: 100000 - 31000 = 69000.
    plat::ManualClock clock(100000);
    plat::SetClock(&clock);
    struct Case {
        const char* what;
        int match, matchState, lookOn, running, started;
        uint32_t askedAgo;  // 0: no exit request
        int exitCount, option4000;
        bool refuseLeave;
        const char* expect;  // log line prefix
        bool leaves;
    };
    // In the rows with a running, started game, the exit request decides. Asked 10 s ago, the
    // player is told to wait 20 s more, which makes 30 s in all; at 31 s the force-quit board
    // comes. Without a request, exit count 0 gives that board as well, while count 2 gives a
    // message box whose text depends on room option 4000.
    const Case cases[] = {
        {"match running", 1, 500, 0, 0, 1, 0, 0, 0, false, "exitboard", false},
        {"match finished", 1, 600, 0, 0, 1, 0, 0, 0, false, "leave 501 2", true},
        {"match not begun", 1, 100, 0, 0, 0, 0, 0, 0, false, "leave 501 2", true},
        {"looking on", 0, 0, 1, 1, 1, 0, 0, 0, false, "leave 501 2", true},
        {"no game", 0, 0, 0, 0, 0, 0, 0, 0, false, "leave 501 2", true},
        {"exit asked 10 s ago", 0, 0, 0, 1, 1, 10000, 1, 0, false,
         "chat  <c=2906200>已经请求退出，请耐心等候其他玩家回应(20秒)。", false},
        {"exit asked 31 s ago", 0, 0, 0, 1, 1, 31000, 1, 0, false, "forcequit", false},
        {"force quit possible", 0, 0, 0, 1, 1, 0, 0, 0, false, "forcequit", false},
        {"room option 4000", 0, 0, 0, 1, 1, 0, 2, 1, false, "box 0 5 49 ovf打牌 生命不息", false},
        {"otherwise", 0, 0, 0, 1, 1, 0, 2, 0, false, "box 80000089 5 53 ovf疑问 游戏还没有结束", false},
        {"leave refused", 0, 0, 0, 0, 0, 0, 0, 0, true, "box 0 5 0 - 不能退出", false},
    };
    for (const Case& c : cases) {
        // Without this, a line left by an earlier row, such as "leave 501 2", could satisfy the
        // check of a later one.
        log.lines.clear();
        frame->destroyed = false;
        app->SetMatchProgram(c.match);
        app->MatchState().state = c.matchState;
        app->Launch().lookOn = c.lookOn;
        app->Requests().gameRunning = c.running;
        app->Requests().refuseLeave = c.refuseLeave;
        if (c.started)
            app->SetGameStarted();
        else
            app->ClearGameStarted();
        // Turns an age into a tick: 10000 ms ago becomes 100000 - 10000 = 90000. A tick of 0
        // stands for no request.
        app->exitTick = c.askedAgo ? clock.TickCount() - c.askedAgo : 0;
        app->exitCount = c.exitCount;
        app->Room().options = c.option4000 ? kRoomOption4000 : 0;
        frame->OnClose();
        // The failure text looks at the last line, and back() on an empty vector is undefined,
        // hence the check for empty first.
        EXPECT_TRUE(log.Has(c.expect)) << c.what << ": " << (log.lines.empty() ? "" : log.lines.back());
        EXPECT_EQ(frame->destroyed, c.leaves) << c.what;
    }
}

TEST_F(FrameTest, EventsOfAnEarlierConnectionAreDroppedOthersDispatchedUnderTheEngineLock) {
    RecordingDispatch dispatch;
    app->dispatch = &dispatch;
    // Any serial other than the current one will do to stand for another connection. Such an event
    // must be neither dispatched nor recorded.
    SendEvent(210100, Serial() + 1);
    EXPECT_TRUE(dispatch.dispatched.empty());
    EXPECT_TRUE(dispatch.recorded.empty());

    // While the dispatcher runs, another thread cannot take the engine lock.
    std::atomic<bool> taken{false};
    // Declared outside the hook because the thread outlives it. Joining inside the hook would
    // deadlock: the thread waits for the lock, which is held until the dispatcher returns.
    std::thread other;
    dispatch.onNotify = [&](uint32_t) {
        other = std::thread([&] {
            frame->GetCore()->Lock();
            taken.store(true);
            frame->GetCore()->Unlock();
        });
        // Gives the other thread time to reach Lock(). If the lock were free, taken would be set
        // by the end of this pause.
        plat::SleepMs(50);
        EXPECT_FALSE(taken.load());
    };
    SendEvent(210100, Serial());
    // SendEvent has returned, so the lock is free and the thread can finish. The join also has to
    // come before taken is read and before the locals it refers to go.
    other.join();
    EXPECT_TRUE(taken.load());
    EXPECT_EQ(dispatch.dispatched, std::vector<uint32_t>{210100});
    EXPECT_EQ(dispatch.recorded, std::vector<uint32_t>{210100});

    // A handler that throws: reported to the server, recorded, and the lock is free again.
    dispatch.onNotify = [](uint32_t) { throw std::runtime_error("bad"); };
    SendEvent(210200, Serial(), "abc");
    EXPECT_TRUE(log.Has("failure 210200 3"));
    EXPECT_EQ(dispatch.recorded.back(), 210200u);
    // Tried from a new thread on purpose: if the lock let its owner enter again, a try on this
    // thread would succeed even with the lock still held.
    taken = false;
    std::thread after([&] {
        frame->GetCore()->Lock();
        taken.store(true);
        frame->GetCore()->Unlock();
    });
    after.join();
    EXPECT_TRUE(taken.load());
    // The dispatcher is a local of this test, while the application lives on until TearDown.
    app->dispatch = nullptr;
}

TEST_F(FrameTest, ALostConnectionIsToldOnceAndEmptiesTheTable) {
    // The fixture runs offline, where a lost connection is not handled; this test needs the
    // handling.
    app->SetOffline(0);
    CopyFieldText(app->Room().name, sizeof app->Room().name, "练习房");
    CopyFieldText(app->Room().serverName, sizeof app->Room().serverName, "一区");
    app->SetGameStarted();
    SendEvent(QFX_NET_ERROR, Serial() + 7);  // an earlier connection's loss: nothing
    EXPECT_TRUE(log.lines.empty());
    SendEvent(QFX_NET_ERROR, Serial());
    // The same loss is reported a second time under another id. The counts below stay at 1 because
    // the first report has already been dealt with.
    SendEvent(QFX_NET_CLOSED, Serial());
    EXPECT_EQ(log.Count("notice "), 1);
    // The place in the text is put together from the room name and the server name set above,
    // joined by an underscore.
    EXPECT_TRUE(log.Has("notice 30 49 ovf大哭 断线了！请尽快重入房间续玩。\r\n\r\n您的位置【练习房_一区】。"));
    EXPECT_EQ(log.Count("board.clear"), 1);
    EXPECT_EQ(log.Count("board.hide"), 1);
    EXPECT_EQ(app->IsDroppedInGame(), 1);
    EXPECT_EQ(app->IsNetworkLost(), 1);
    app->SetOffline(1);
}

TEST_F(FrameTest, ALostConnectionWhileLookingOnSaysDisconnected) {
    app->SetOffline(0);
    app->SetGameStarted();
    // A looker-on has no seat to return to, so the text lacks both the call to come back and the
    // place, even though the game has started.
    app->Launch().lookOn = 1;
    SendEvent(QFX_NET_CLOSED, Serial());
    EXPECT_TRUE(log.Has("notice 30 49 ovf大哭 与服务器连接断开。"));
    app->SetOffline(1);
}

TEST_F(FrameTest, CloseDelayClosesOnlyWhileThePlayerLeftFlagIsSet) {
    frame->ClearPlayerLeftClose();
    frame->OnTimer(TIMER_CLOSE_DELAY);
    // A check that something does not happen: messages are pumped for a short while, so a close
    // that was only posted would still be noticed.
    EXPECT_FALSE(PumpUntil([&] { return frame->destroyed; }, 50));
    // A second window on the same application shows the starting state: the flag is set from
    // creation, which is why the first window had to clear it.
    frametest::TestFrame other(app.get());
    ASSERT_TRUE(other.CreateFrame("x"));
    EXPECT_EQ(other.IsPlayerLeftCloseSet(), 1);
}

TEST_F(FrameTest, PulseReportsLatencyAndInitDoneNavigatesTheAdvert) {
    frame->StartPulse();
    EXPECT_TRUE(frame->IsTimerRunning(TIMER_PULSE));
    // Calls the handler directly instead of waiting for the timer's period to pass.
    frame->OnTimer(TIMER_PULSE);
    EXPECT_TRUE(log.Has("latency"));
    plat::PostToWindow(frame->GetWindowId(), WM_GAME_INIT_DONE, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return log.Has("bar.advert"); }, 2000));
    // The view must be initialised just before the advert is loaded. The log already holds
    // "latency" and "bar.advert", so size() - 2 stays in range.
    EXPECT_EQ(log.lines[log.lines.size() - 2], "view.init");
}

class NotFittedView : public frametest::FakeView {
public:
    using FakeView::FakeView;
    // Zero reports a view that is not fitted to the work area, which is what holds the window at
    // 800 by 600 on a larger screen.
    int IsFitWorkArea() override { return 0; }
};

TEST_F(FrameTest, AViewNotFittedKeepsTheNormalSize) {
    plat::SetHeadlessScreen(1024, 768);
    NotFittedView small(log);
    frame->SetMainView(&small);
    const plat::Point max = frame->GetMaxSize();
    EXPECT_EQ(max.x, 800);
    EXPECT_EQ(max.y, 600);
    // Puts the fixture's view back, since the local one is destroyed before the window. It also
    // gives the opposite case: a fitted view may use the full screen width of 1024.
    frame->SetMainView(&view);
    EXPECT_EQ(frame->GetMaxSize().x, 1024);
}

TEST_F(FrameTest, NoticeDownload) {
    webtool::WebServer server;
    ASSERT_TRUE(server.Start());
    const std::string host = server.Url("").substr(7);  // "127.0.0.1:<port>"
    CopyFieldText(app->Room().noticeHost, sizeof app->Room().noticeHost, host.c_str());
    EXPECT_EQ(frame->NoticeUrl(), "http://" + host + "//notify/game/7.txt");

    // The opening tag is accepted in capitals. The link tags are taken out while the words between
    // them and the colour tag stay. A different tag or one that is cut off shows nothing.
    struct Case {
        const char* body;
        const char* shown;  // null: nothing shown
    } cases[] = {
        {"<NOTIFY><c=255>公告<url=http://evil.example/>点我</url>", "noticetext <NOTIFY><c=255>公告点我"},
        {"<notice>other tag", nullptr},
        {"<notif", nullptr},
    };
    for (const auto& c : cases) {
        log.lines.clear();
        webtool::Page page;
        page.body = c.body;
        page.contentType = "text/plain";
        server.SetPage("//notify/game/7.txt", page);
        frame->StartNotifyDownload();
        // Waits for the job to end before looking at the log; otherwise a missing line could
        // simply mean that the page had not arrived yet.
        ASSERT_TRUE(PumpUntil([&] { return frame->NoticeJobCount() == 0; }, 10000)) << c.body;
        if (c.shown) {
            EXPECT_TRUE(log.Has(c.shown)) << c.body;
        } else {
            EXPECT_FALSE(log.Has("noticetext")) << c.body;
        }
    }
    ASSERT_FALSE(server.Requests().empty());
    EXPECT_EQ(server.Requests()[0].target, "//notify/game/7.txt");

    // A download still running when the window goes is ended, not left behind.
    webtool::Page slow;
    slow.body = "<notify>late";
    // The page is held back for 3000 ms and the window must be gone in under 2500 ms, so passing
    // means that its destruction did not wait for the answer.
    slow.delayMs = 3000;
    server.SetPage("//notify/game/7.txt", slow);
    frame->StartNotifyDownload();
    const uint32_t start = plat::TickCount();
    // Same order as in TearDown, which can run again afterwards because resetting an empty pointer
    // does nothing.
    app->frame = nullptr;
    frame.reset();
    EXPECT_LT(plat::TickCount() - start, 2500u);
}

TEST_F(FrameTest, TheServersMessageBoxNotificationIsShownModallyOverTheWindow) {
    // Uses the application's own dispatcher instead of a recording one, so the event runs through
    // the real handler.
    app->dispatch = &app->Notify();
    // Empties the list, so a box asked for earlier is not counted below.
    plat::TakeAskedMessageBoxes();
    // Appending the character '\0' makes the terminator part of the string's size, so it is sent
    // along with the text.
    SendEvent(210530, Serial(), std::string("服务器维护中") + '\0');
    const std::vector<plat::AskedMessageBox> asked = plat::TakeAskedMessageBoxes();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "服务器维护中");
    EXPECT_EQ(asked[0].caption, app->GetAppName());
    EXPECT_EQ(asked[0].owner, frame->GetWindow());
    app->dispatch = nullptr;
}

// The notice interval a match hall sends: seconds that do not fit the timer in milliseconds are
// held at the longest period instead of wrapping round to a short one.
class IntervalFrame : public frametest::TestFrame {
public:
    using TestFrame::TestFrame;
    // Notes the period and starts no timer, so nothing fires while the cases run.
    void StartNotifyTimer(uint32_t ms) override { periods.push_back(ms); }
    std::vector<uint32_t> periods;
};

TEST(FrameNoticeInterval, MatchInitPeriodsStayInRange) {
    apptest::TempIpcDir ipc{"kwzp-interval"};
    ASSERT_TRUE(plat::SelectDisplay(plat::DisplayKind::Headless));
    Log log;
    frametest::TestApp app(log);
    app.SetOffline(1);
    app.SetMatchProgram(1);
    // The hall's window id is built from this process's id, the same one the record below names as
    // its sender.
    app.Launch().hallWindow = static_cast<uint32_t>(getpid()) << 10 | 1;
    ConnectionKey key{};
    for (int i = 0; i < 16; ++i) key[i] = static_cast<uint8_t>(i * 7 + 1);
    app.SetHallKey(key);
    IntervalFrame frame(&app);
    ASSERT_TRUE(frame.CreateFrame("match"));
    app.frame = &frame;
    // 4294968 s is 4294968000 ms, which in 32 bits would wrap to 704. It is held at 2147483000,
    // the largest whole number of seconds whose milliseconds fit a signed 32-bit value. Zero and
    // negative seconds both give 0.
    const struct {
        int32_t seconds;
        uint32_t ms;
    } cases[] = {{60, 60000u}, {0, 0u}, {-5, 0u}, {4294968, 2147483000u}, {INT32_MAX, 2147483000u}};
    for (const auto& c : cases) {
        std::vector<uint8_t> plain(kMatchInitBytes, 0);
        // Sets just the interval at its offset in the room record and leaves the other bytes zero.
        // Copying bytes avoids writing an int through a pointer that may not be aligned.
        std::memcpy(plain.data() + offsetof(GameRoomInfo, noticeInterval), &c.seconds, 4);
        const std::vector<uint8_t> sealed = EncryptHallData(key, plain.data(), plain.size());
        plat::CopyData record;
        record.code = HALL_COPYDATA_INIT;
        record.size = static_cast<uint32_t>(sealed.size());
        // Points into sealed, which therefore has to live until OnHallRecord has returned.
        record.data = sealed.data();
        record.senderPid = getpid();
        frame.periods.clear();
        EXPECT_EQ(frame.OnHallRecord(record), 1) << c.seconds;
        ASSERT_EQ(frame.periods.size(), 1u) << c.seconds;
        EXPECT_EQ(frame.periods[0], c.ms) << c.seconds;
    }
    // The window is destroyed before the application, being declared later, so the application
    // must not keep its address.
    app.frame = nullptr;
}

}  // namespace
