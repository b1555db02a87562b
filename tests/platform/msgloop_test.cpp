/*
 * Checks the message queues, windows, timers and waits that threads use to talk to each other.
 * Most cross-thread tests follow one path: a helper thread gets a queue, creates a window and runs
 * a loop, while the test thread waits for the window id, posts or sends to it, then posts WM_QUIT
 * and joins. Timer ticks are checked against a hand-driven clock where exact periods matter. The
 * later tests cover waits that mix events with messages, and loops nested inside a window
 * procedure.
 */
#include "platform/msgloop.h"

#include "platform/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace {

using plat::Message;

// Runs body on a new thread that owns a queue and answers when the thread is ready to receive.
struct QueueThread {
    plat::Thread thread;
    // The argument does not mean "already set": the PumpUntilEvent test times out on an event
    // built the same way.
    plat::Event ready{true};
    // When Start returns normally, the thread has its queue, but body may not have created its
    // window yet. That is why callers still poll for the window id. The thread uses this object
    // through the captured this, so the object must outlive it.
    void Start(std::function<void()> body) {
        thread.Start([this, body] {
            plat::EnsureMessageQueue();
            ready.Set();
            body();
        });
        ready.Wait(5000);
    }
};

TEST(MessageQueue, PostToThreadFailsUntilItHasAQueue) {
    plat::Event go(true);
    std::atomic<bool> hadQueue{true};
    plat::Thread t;
    std::vector<Message> got;
    t.Start([&] {
        go.Wait(5000);
        Message m;
        plat::EnsureMessageQueue();
        hadQueue = true;
        go.Reset();
        while (plat::GetNextMessage(&m)) got.push_back(m);
    });
    // The thread is still held at go and has not asked for a queue, so a post has nowhere to go
    // and must report failure.
    EXPECT_FALSE(plat::HasMessageQueue(t.Id()));
    EXPECT_FALSE(plat::PostToThread(t.Id(), plat::WM_USER, 1, 2));
    go.Set();
    while (!plat::HasMessageQueue(t.Id())) plat::SleepMs(1);
    EXPECT_TRUE(plat::PostToThread(t.Id(), plat::WM_USER + 1, 7, 8));
    EXPECT_TRUE(plat::PostToThread(t.Id(), plat::WM_QUIT, 3, 0));
    ASSERT_TRUE(t.Join(5000));
    // WM_QUIT makes GetNextMessage return false and ends the loop, so it is not collected: two
    // posts, one entry.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, plat::WM_USER + 1);
    EXPECT_EQ(got[0].wParam, 7u);
    EXPECT_EQ(got[0].lParam, 8);
    // The queue went with the thread.
    EXPECT_FALSE(plat::PostToThread(t.Id(), plat::WM_USER, 0, 0));
}

TEST(MessageQueue, PostedMessagesKeepOrderAndQuitComesLast) {
    // The quit is posted before the three messages yet must be delivered after them.
    plat::PostQuit(5);
    for (uint32_t i = 0; i < 3; ++i) ASSERT_TRUE(plat::PostToWindow(0, plat::WM_USER + i, i, 0));
    Message m;
    for (uint32_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(plat::GetNextMessage(&m));
        EXPECT_EQ(m.message, plat::WM_USER + i);
    }
    EXPECT_FALSE(plat::GetNextMessage(&m));
    // The call that returns false still fills in the message, with the exit code in wParam. The
    // peek below then shows that the quit is reported once and is gone.
    EXPECT_EQ(m.wParam, 5u);
    EXPECT_FALSE(plat::PeekNextMessage(&m));
}

TEST(MessageQueue, PeekWithoutRemoveLeavesTheMessage) {
    plat::PostToWindow(0, plat::WM_USER, 1, 0);
    Message m;
    // With false the message stays queued, so the next peek finds it again; that one removes it
    // and the third finds nothing.
    EXPECT_TRUE(plat::PeekNextMessage(&m, false));
    EXPECT_TRUE(plat::PeekNextMessage(&m, true));
    EXPECT_FALSE(plat::PeekNextMessage(&m, true));
}

TEST(MessageWindow, ProcedureRunsOnOwnerThreadForPostsAndSends) {
    ASSERT_TRUE(
        plat::RegisterWindowClass("Test Hidden", [](plat::WindowId, uint32_t msg, plat::WParam w, plat::LParam) {
            return msg == plat::WM_USER ? static_cast<plat::LResult>(w * 2 + plat::CurrentThreadId() * 0) : 0;
        }));
    // A second registration under the same name is refused and leaves the first procedure in
    // place, as the answer 10 for wParam 5 shows further down.
    EXPECT_FALSE(plat::RegisterWindowClass("Test Hidden", plat::DefaultWindowProc));
    std::atomic<plat::ThreadId> procThread{0};
    std::atomic<int> posted{0};
    std::atomic<plat::WindowId> win{0};
    QueueThread owner;
    owner.Start([&] {
        // The window belongs to the thread that creates it, so creation has to happen inside the
        // owner's body for the procedure to run there.
        win =
            plat::CreateMessageWindow([&](plat::WindowId, uint32_t msg, plat::WParam w, plat::LParam) -> plat::LResult {
                procThread = plat::CurrentThreadId();
                if (msg == plat::WM_USER) return static_cast<plat::LResult>(w + 1);
                if (msg == plat::WM_USER + 1) ++posted;
                return 0;
            });
        plat::RunMessageLoop();
    });
    while (!win) plat::SleepMs(1);
    EXPECT_EQ(plat::WindowThread(win), owner.thread.Id());
    // The send blocks until the owner thread has run the procedure: 41 goes over and 41 + 1 comes
    // back.
    EXPECT_EQ(plat::SendToWindow(win, plat::WM_USER, 41, 0), 42);
    EXPECT_EQ(procThread.load(), owner.thread.Id());
    EXPECT_TRUE(plat::PostToWindow(win, plat::WM_USER + 1, 0, 0));
    EXPECT_EQ(plat::SendToWindow(win, plat::WM_USER, 1, 0), 2);
    // Only the owner may destroy it.
    EXPECT_FALSE(plat::DestroyWindow(win));
    plat::PostToThread(owner.thread.Id(), plat::WM_QUIT, 0, 0);
    ASSERT_TRUE(owner.thread.Join(5000));
    EXPECT_EQ(posted.load(), 1);  // queued before the quit, so handled
    // The owner never destroyed the window; it went away with its thread. Later posts then fail
    // and sends answer 0.
    EXPECT_FALSE(plat::IsWindow(win));
    EXPECT_FALSE(plat::PostToWindow(win, plat::WM_USER, 0, 0));
    EXPECT_EQ(plat::SendToWindow(win, plat::WM_USER, 1, 0), 0);
    // A class window of this thread answers at once.
    plat::WindowId w = plat::CreateMessageWindow("Test Hidden");
    ASSERT_NE(w, 0u);
    EXPECT_EQ(plat::SendToWindow(w, plat::WM_USER, 5, 0), 10);
    EXPECT_TRUE(plat::DestroyWindow(w));
    EXPECT_TRUE(plat::UnregisterWindowClass("Test Hidden"));
    // Once the class is unregistered, creating a window by that name yields 0.
    EXPECT_EQ(plat::CreateMessageWindow("Test Hidden"), 0u);
}

TEST(MessageWindow, SendsBetweenTwoThreadsDoNotDeadlock) {
    // A sends to B; B's procedure sends back to A while A waits.
    std::atomic<plat::WindowId> winA{0}, winB{0};
    plat::EnsureMessageQueue();
    // This thread runs no message loop in the test, so the procedure can only run while the thread
    // is blocked in its own send to B.
    winA = plat::CreateMessageWindow([](plat::WindowId, uint32_t, plat::WParam w, plat::LParam) -> plat::LResult {
        return static_cast<plat::LResult>(w + 100);
    });
    QueueThread b;
    b.Start([&] {
        winB = plat::CreateMessageWindow([&](plat::WindowId, uint32_t, plat::WParam w, plat::LParam) -> plat::LResult {
            return plat::SendToWindow(winA, plat::WM_USER, w, 0) + 1;
        });
        plat::RunMessageLoop();
    });
    while (!winB) plat::SleepMs(1);
    // The value goes 1 to B, then to A, which answers 1 + 100 = 101, and B adds 1 to make 102. If
    // a waiting sender did not serve incoming sends, both threads would wait for each other.
    EXPECT_EQ(plat::SendToWindow(winB, plat::WM_USER, 1, 0), 102);
    plat::PostToThread(b.thread.Id(), plat::WM_QUIT, 0, 0);
    b.thread.Join(5000);
    plat::DestroyWindow(winA);
}

TEST(MessageWindow, SendWithTimeLimitGivesUpOnABusyThread) {
    plat::Event release(true);
    std::atomic<plat::WindowId> win{0};
    QueueThread busy;
    busy.Start([&] {
        win = plat::CreateMessageWindow(plat::DefaultWindowProc);
        // Holds the owner away from its queue until the short send has timed out. The loop starts
        // only afterwards, so the second send can be answered.
        release.Wait(5000);  // not pumping
        plat::RunMessageLoop();
    });
    while (!win) plat::SleepMs(1);
    // A marker value: a send that times out must leave the caller's result untouched.
    plat::LResult r = 77;
    EXPECT_FALSE(plat::SendToWindowTimeout(win, plat::WM_USER, 0, 0, 30, &r));
    EXPECT_EQ(r, 77);
    release.Set();
    EXPECT_TRUE(plat::SendToWindowTimeout(win, plat::WM_USER, 0, 0, 5000, &r));
    plat::PostToThread(busy.thread.Id(), plat::WM_QUIT, 0, 0);
    busy.thread.Join(5000);
}

TEST(MessageWindow, SendWithTimeLimitWaitsForAProcedureAlreadyRunning) {
    // The procedure reads the caller's record after the limit has passed: the caller must still be
    // waiting, or the record would be gone from under it.
    std::atomic<plat::WindowId> win{0};
    std::atomic<bool> started{false}, finished{false};
    QueueThread slow;
    slow.Start([&] {
        win = plat::CreateMessageWindow([&](plat::WindowId, uint32_t, plat::WParam, plat::LParam l) -> plat::LResult {
            started = true;
            // Far longer than the sender's 30 ms limit, so the limit passes while the procedure is
            // still running and has not yet read the record.
            plat::SleepMs(150);
            const int value = *reinterpret_cast<const int*>(l);
            finished = true;
            return value;
        });
        plat::RunMessageLoop();
    });
    while (!win) plat::SleepMs(1);
    auto record = std::make_unique<int>(42);
    plat::LResult r = 0;
    // The limit can expire before the owner picks up the message or after its procedure has begun.
    // The first case withdraws the message and returns false; the second waits for the end and
    // returns true with 42.
    const bool answered = plat::SendToWindowTimeout(win, plat::WM_USER, 0, plat::LParam(record.get()), 30, &r);
    // Either the message was taken back unhandled, or its procedure ran to its end.
    const bool ran = started.load();
    // A call that returned in the middle of the procedure would show started set and finished
    // still clear.
    EXPECT_EQ(ran, finished.load());
    EXPECT_EQ(answered, ran);
    if (answered) {
        EXPECT_EQ(r, 42);
    }
    // From here a late run of the procedure would read freed memory. The following sleep gives a
    // message wrongly left in the queue time to be picked up and to set started.
    record.reset();
    plat::SleepMs(200);
    EXPECT_EQ(started.load(), ran);  // never run later
    plat::PostToThread(slow.thread.Id(), plat::WM_QUIT, 0, 0);
    slow.thread.Join(5000);
}

TEST(MessageWindow, SendToAThreadThatEndsWithoutPumpingAnswersZero) {
    plat::Event sent(true);
    std::atomic<plat::WindowId> win{0};
    QueueThread leaving;
    leaving.Start([&] {
        win = plat::CreateMessageWindow(
            [](plat::WindowId, uint32_t, plat::WParam, plat::LParam) -> plat::LResult { return 5; });
        // The window is alive when the send begins, but its thread leaves without serving it, so
        // the procedure's answer of 5 must not appear.
        sent.Wait(5000);  // ends without ever taking a message
    });
    while (!win) plat::SleepMs(1);
    plat::Thread releaser;
    releaser.Start([&] {
        plat::Event nap(true);
        // Nobody sets this event, so the wait is a plain 30 ms pause that gives the send below
        // time to start blocking before the owner is let go.
        nap.Wait(30);
        sent.Set();
    });
    // This send has no time limit. The end of the owner thread has to release it with 0, otherwise
    // the test would hang.
    EXPECT_EQ(plat::SendToWindow(win, plat::WM_USER, 0, 0), 0);
    releaser.Join();
    leaving.thread.Join();
}

TEST(Timers, OneTickPerPeriodAndNoStackingOfMissedTicks) {
    plat::ManualClock clock(1000);
    // The clock is replaced for all timer code and lives on this stack frame, so it has to be put
    // back before the test returns.
    plat::SetClock(&clock);
    plat::WindowId w = plat::CreateMessageWindow(plat::DefaultWindowProc);
    ASSERT_EQ(plat::StartTimer(w, 7, 100), 7u);
    Message m;
    EXPECT_FALSE(plat::PeekNextMessage(&m));
    // The timer started at 1000 with a period of 100, so it becomes due exactly at 1100.
    clock.Advance(100);
    ASSERT_TRUE(plat::PeekNextMessage(&m));
    EXPECT_EQ(m.message, plat::WM_TIMER);
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_EQ(m.window, w);
    EXPECT_FALSE(plat::PeekNextMessage(&m));
    clock.Advance(1000);  // ten periods missed: one tick
    EXPECT_TRUE(plat::PeekNextMessage(&m));
    EXPECT_FALSE(plat::PeekNextMessage(&m));
    // Posted messages come before a due timer.
    clock.Advance(100);
    // The timer is already due when this message is posted, yet the post is handed out first and
    // the tick second.
    plat::PostToWindow(0, plat::WM_USER, 0, 0);
    ASSERT_TRUE(plat::PeekNextMessage(&m));
    EXPECT_EQ(m.message, plat::WM_USER);
    ASSERT_TRUE(plat::PeekNextMessage(&m));
    EXPECT_EQ(m.message, plat::WM_TIMER);
    EXPECT_TRUE(plat::StopTimer(w, 7));
    clock.Advance(500);
    EXPECT_FALSE(plat::PeekNextMessage(&m));
    // Destroying the window stops its timers.
    plat::StartTimer(w, 8, 10);
    // The timer with id 8 would be due after 10 ms. With its window gone, advancing by 50 must
    // produce no tick.
    plat::DestroyWindow(w);
    clock.Advance(50);
    EXPECT_FALSE(plat::PeekNextMessage(&m));
    plat::SetClock(nullptr);
}

TEST(Timers, ThreadTimerWakesABlockedGet) {
    // With no window and id 0 the call picks a nonzero id itself. The tick carries that id in
    // wParam and 0 as its window.
    uint32_t id = plat::StartTimer(0, 0, 10);
    ASSERT_NE(id, 0u);
    Message m;
    // The queue is empty, so this call blocks, and only the timer falling due can end the wait.
    ASSERT_TRUE(plat::GetNextMessage(&m));
    EXPECT_EQ(m.message, plat::WM_TIMER);
    EXPECT_EQ(m.wParam, id);
    EXPECT_EQ(m.window, 0u);
    plat::StopTimer(0, id);
}

TEST(WaitEventsOrMessage, ReportsEventMessageOrTimeout) {
    plat::Event e(false);
    plat::Event* evs[1] = {&e};
    EXPECT_EQ(plat::WaitEventsOrMessage(evs, 1, 10), plat::kWaitTimeout);
    plat::PostToWindow(0, plat::WM_USER, 0, 0);
    // The result is an index: 0 to count - 1 names the event that was set, and count itself, here
    // 1, means a message is waiting.
    EXPECT_EQ(plat::WaitEventsOrMessage(evs, 1, 1000), 1);
    Message m;
    // The wait only reports the message and leaves it queued. Without this removal the next wait
    // could return 1 again instead of the event's 0.
    plat::PeekNextMessage(&m);
    plat::Thread t;
    t.Start([&] { e.Set(); });
    EXPECT_EQ(plat::WaitEventsOrMessage(evs, 1, 5000), 0);
    t.Join();
}

TEST(PumpUntilEvent, DispatchesWhileWaitingAndKeepsOneDeadline) {
    std::atomic<int> handled{0};
    plat::Event e(true);
    plat::Event* evs[1] = {&e};
    plat::WindowId w =
        plat::CreateMessageWindow([&](plat::WindowId, uint32_t, plat::WParam, plat::LParam) -> plat::LResult {
            ++handled;
            return 0;
        });
    // A thread keeps posting: the wait must still end at its deadline.
    std::atomic<bool> stop{false};
    plat::Thread poster;
    poster.Start([&] {
        while (!stop) {
            plat::PostToWindow(w, plat::WM_USER, 0, 0);
            plat::SleepMs(2);
        }
    });
    uint64_t t0 = plat::SteadyMs();
    // Posts arrive about every 2 ms, so the wait is interrupted many times within its 100 ms and
    // must count them all against one deadline.
    EXPECT_EQ(plat::PumpUntilEvent(evs, 1, 100), plat::kWaitTimeout);
    EXPECT_LT(plat::SteadyMs() - t0, 5000u);  // a wait that restarted per message would never end
    EXPECT_GT(handled.load(), 0);
    stop = true;
    // The poster uses w and stop by reference, so it has to finish before the window is destroyed
    // and the locals go away.
    poster.Join();
    // WM_QUIT ends the pump and stays for the outer loop.
    Message m;
    // Posts left over from the poster would be handed out ahead of the quit, so the queue is
    // emptied first.
    while (plat::PeekNextMessage(&m)) {}
    plat::PostQuit(9);
    EXPECT_EQ(plat::PumpUntilEvent(evs, 1, 1000), plat::kWaitQuit);
    // The pump reported the quit without using it up: the outer loop still receives it, with exit
    // code 9.
    EXPECT_FALSE(plat::GetNextMessage(&m));
    EXPECT_EQ(m.wParam, 9u);
    e.Set();
    EXPECT_EQ(plat::PumpUntilEvent(evs, 1, 1000), 0);
    plat::DestroyWindow(w);
}

TEST(ModalLoop, NestedLoopsEndInnerFirst) {
    plat::ModalLoop outer, inner;
    std::vector<int> order;
    // The procedure refers to w, which is still being initialized here. That works because WM_USER
    // is posted only after the id has been stored.
    plat::WindowId w =
        plat::CreateMessageWindow([&](plat::WindowId, uint32_t msg, plat::WParam, plat::LParam) -> plat::LResult {
            if (msg == plat::WM_USER) {
                order.push_back(1);
                plat::PostToWindow(w, plat::WM_USER + 1, 0, 0);
                // The inner loop runs inside the procedure that the outer loop is dispatching. It
                // delivers the message posted just above, which records 2 and ends it with 10;
                // only then does the outer loop get its 20.
                order.push_back(inner.Run());
                outer.End(20);
            } else if (msg == plat::WM_USER + 1) {
                order.push_back(2);
                inner.End(10);
            }
            return 0;
        });
    plat::PostToWindow(w, plat::WM_USER, 0, 0);
    EXPECT_EQ(outer.Run(), 20);
    // 1 on entry, 2 from the message handled by the inner loop, then 10 as that loop's result.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 10}));
    // End from another thread wakes a blocked loop; WM_QUIT ends a loop with -1 and is kept.
    plat::Thread t;
    // The thread waits until the loop is running, so that End is not called before Run has begun.
    // The same outer object is run a second time here, so a finished loop must be reusable.
    t.Start([&] {
        while (!outer.IsRunning()) plat::SleepMs(1);
        outer.End(3);
    });
    EXPECT_EQ(outer.Run(), 3);
    t.Join();
    plat::PostQuit(1);
    EXPECT_EQ(inner.Run(), -1);
    Message m;
    EXPECT_FALSE(plat::GetNextMessage(&m));
    plat::DestroyWindow(w);
}

}  // namespace
