/*
 * Exercises the replaceable process clock, the real system clock and the seeded random generators.
 * SetClock redirects the free functions TickCount and SleepMs to a given clock, so a test can move
 * time by hand. The last test covers reads of the time during process exit.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>

namespace {

TEST(ManualClock, AdvancesOnlyWhenTold) {
    plat::ManualClock clock(500);
    plat::SetClock(&clock);
    EXPECT_EQ(plat::TickCount(), 500u);
    plat::SleepMs(250);
    EXPECT_EQ(plat::TickCount(), 750u);
    // The clock lives on this test's stack, so the process must stop using it before the test
    // returns.
    plat::SetClock(nullptr);
}

TEST(ManualClock, TickWrapsLikeA32BitCounter) {
    plat::ManualClock clock(0xFFFFFFF0u);
    // 0xFFFFFFF0 + 0x20 is 0x100000010, of which the low 32 bits, 0x10, remain.
    clock.Advance(0x20);
    EXPECT_EQ(clock.TickCount(), 0x10u);
    // Elapsed time across the wrap stays right with unsigned subtraction.
    EXPECT_EQ(clock.TickCount() - 0xFFFFFFF0u, 0x20u);
}

TEST(SystemClock, TickAndCounterMoveForward) {
    plat::SystemClock clock;
    const uint64_t c0 = clock.Counter();
    const uint32_t t0 = clock.TickCount();
    clock.Sleep(5);
    EXPECT_GT(clock.Counter(), c0);
    // One less than the 5 ms slept, which leaves room for a tick counted in whole milliseconds.
    EXPECT_GE(clock.TickCount() - t0, 4u);
    const plat::LocalTime now = clock.Now();
    EXPECT_GE(now.year, 2024);
    EXPECT_GE(now.month, 1);
    EXPECT_LE(now.month, 12);
}

TEST(Random, SameSeedSameSequence) {
    plat::Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        uint32_t va = a.Next();
        EXPECT_EQ(va, b.Next());
        differs |= va != c.Next();
    }
    EXPECT_TRUE(differs);
}

TEST(Random, BelowStaysInRangeAndCoversIt) {
    plat::Random r(7);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int v = r.Below(6);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 6);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 6u);
    // A bound of zero or less has no valid range, so the answer is 0.
    EXPECT_EQ(r.Below(0), 0);
    EXPECT_EQ(r.Below(-3), 0);
}

TEST(Random, ProcessGeneratorIsRepeatableAfterSeeding) {
    plat::SeedRandom(99);
    const uint32_t first = plat::RandomNext();
    plat::SeedRandom(99);
    EXPECT_EQ(plat::RandomNext(), first);
}

}  // namespace

// Destructors of statics made before the clock was first used run after the clock's own statics
// are gone; asking for the time there must still work (the client's application object does).
TEST(ClockExitTest, AStaticDestroyedAfterTheClockStillReadsIt) {
    // The threadsafe style runs the test program afresh for the child, so clock use by earlier
    // tests cannot upset the order of statics tested here.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            struct Holder {
                ~Holder() {
                    if (plat::TickCount() == 0xFFFFFFFFu) std::fputs("", stderr);
                    plat::SleepMs(0);
                }
            };
            static Holder holder;
            (void)plat::TickCount();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
