// The robot workers: every job submitted runs once, on some thread, and comes back once, however
// many threads there are and whether the caller or a worker ran it.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "tools/server/robot_player.h"
#include "tools/server/robot_workers.h"

namespace {

TEST(RobotWorkers, EachJobRunsOnceAndComesBackOnce) {
    for (int threads : {0, 1, 3}) {
        SCOPED_TRACE(threads);
        srv::RobotWorkers workers(threads);
        KwzpRobotPlayer own;
        constexpr size_t kJobs = 300;
        std::vector<std::atomic<int>> runs(kJobs);
        std::atomic<int> onOwnThread{0};
        const std::thread::id caller = std::this_thread::get_id();
        auto job = [&](size_t i) {
            return [&, i](KwzpRobotPlayer& robot) {
                ++runs[i];
                if (&robot == &own) {
                    EXPECT_EQ(std::this_thread::get_id(), caller);  // the caller's robot stays on it
                    ++onOwnThread;
                }
            };
        };
        // Jobs come while others are taken back, as a table's next move follows its last.
        std::multiset<size_t> back;
        size_t submitted = 0;
        for (; submitted < 20; ++submitted) workers.Submit(submitted, job(submitted));
        while (back.size() < kJobs) {
            back.insert(workers.TakeDone(own));
            if (submitted < kJobs) workers.Submit(submitted, job(submitted)), ++submitted;
        }
        for (size_t i = 0; i < kJobs; ++i) {
            EXPECT_EQ(runs[i].load(), 1) << i;
            EXPECT_EQ(back.count(i), 1u) << i;
        }
        if (threads == 0) {
            EXPECT_EQ(onOwnThread.load(), int(kJobs));
        }
    }
}

TEST(RobotWorkers, ThreadsAskedForAreKeptAndTheDefaultLeavesTheCallerAProcessor) {
    EXPECT_EQ(srv::RobotWorkers::ThreadsFor(0), 0);
    EXPECT_EQ(srv::RobotWorkers::ThreadsFor(2), 2);
    const int automatic = srv::RobotWorkers::ThreadsFor(-1);
    EXPECT_GE(automatic, 0);
    EXPECT_LE(automatic, 7);
}

}  // namespace
