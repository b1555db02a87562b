/*
 * Checks events, waiting on several events, the critical section and threads, mostly with real
 * threads running against each other. Results cross threads through atomics and are read after a
 * Join. The expectations hold whichever thread runs first, and the long timeouts only leave room
 * for a slow machine.
 */
#include "platform/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <poll.h>

namespace {

TEST(Event, ManualStaysSetAutoIsConsumedOnce) {
    plat::Event manual(true), autoReset(false);
    manual.Set();
    autoReset.Set();
    EXPECT_TRUE(manual.Wait(0));
    EXPECT_TRUE(manual.Wait(0));
    EXPECT_TRUE(autoReset.Wait(0));
    EXPECT_FALSE(autoReset.Wait(0));
    manual.Reset();
    EXPECT_FALSE(manual.IsSet());
    EXPECT_FALSE(manual.Wait(20));
}

TEST(Event, FdIsPollableWhileSet) {
    // A manual event, so that polling its descriptor does not consume the set state.
    plat::Event e(true);
    pollfd p{e.Fd(), POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 0);
    e.Set();
    e.Set();  // setting twice must not need two resets
    EXPECT_EQ(poll(&p, 1, 0), 1);
    e.Reset();
    EXPECT_EQ(poll(&p, 1, 0), 0);
}

TEST(Event, AutoResetWakesExactlyOneOfTwoWaiters) {
    plat::Event e(false);
    std::atomic<int> woke{0};
    plat::Thread a, b;
    auto body = [&] {
        if (e.Wait(1000)) ++woke;
    };  // room for a late Set on a loaded machine
    a.Start(body);
    b.Start(body);
    // Set may come before either thread waits; the state is kept until one of them consumes it.
    // The other then waits out its 1000 ms and does not count.
    e.Set();
    a.Join();
    b.Join();
    EXPECT_EQ(woke.load(), 1);
}

TEST(WaitAny, AnswersLowestSetIndexOrTimeout) {
    plat::Event a(true), b(false), c(true);
    // The array order is the priority: with b and c both set, index 1 is answered before index 2.
    plat::Event* evs[3] = {&a, &b, &c};
    EXPECT_EQ(plat::WaitAny(evs, 3, 10), plat::kWaitTimeout);
    c.Set();
    b.Set();
    EXPECT_EQ(plat::WaitAny(evs, 3, 0), 1);  // b (auto) consumed
    EXPECT_EQ(plat::WaitAny(evs, 3, 0), 2);  // c (manual) stays
    EXPECT_EQ(plat::WaitAny(evs, 3, 0), 2);
}

TEST(WaitAny, WakesWhenAnotherThreadSets) {
    plat::Event a(false), b(false);
    plat::Event* evs[2] = {&a, &b};
    plat::Thread t;
    t.Start([&] { b.Set(); });
    EXPECT_EQ(plat::WaitAny(evs, 2, 5000), 1);
    EXPECT_TRUE(t.Join(5000));
}

TEST(CriticalSection, SameThreadReentersOtherThreadWaits) {
    plat::CriticalSection cs;
    cs.Enter();
    cs.Enter();
    // Starts as true, so the false seen after the Join proves that the thread ran and was refused.
    std::atomic<bool> got{true};
    plat::Thread t;
    t.Start([&] {
        got = cs.TryEnter();
        if (got) cs.Leave();
    });
    t.Join();
    EXPECT_FALSE(got.load());
    // Two Enters need two Leaves; the second thread gets in only after both.
    cs.Leave();
    cs.Leave();
    plat::Thread t2;
    t2.Start([&] {
        got = cs.TryEnter();
        if (got) cs.Leave();
    });
    t2.Join();
    EXPECT_TRUE(got.load());
}

TEST(Thread, TimedJoinReportsARunningThread) {
    plat::Event release(true);
    plat::Thread t;
    EXPECT_FALSE(t.Join(0));  // never started
    // The body blocks until release is set, which keeps the thread running through the checks
    // below.
    ASSERT_TRUE(t.Start([&] { release.Wait(plat::kInfinite); }));
    EXPECT_NE(t.Id(), 0u);
    EXPECT_FALSE(t.Start([] {}));  // already running
    EXPECT_FALSE(t.Join(30));
    EXPECT_TRUE(t.IsRunning());
    release.Set();
    EXPECT_TRUE(t.Join(5000));
    EXPECT_FALSE(t.IsRunning());
}

TEST(Thread, IdSeenInsideMatchesIdGivenOutside) {
    plat::Thread t;
    std::atomic<plat::ThreadId> inside{0};
    t.Start([&] { inside = plat::CurrentThreadId(); });
    t.Join();
    // The id can still be read after the Join.
    EXPECT_EQ(inside.load(), t.Id());
    EXPECT_NE(inside.load(), plat::CurrentThreadId());
}

}  // namespace
