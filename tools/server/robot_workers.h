// RobotWorkers: threads that work out the computer players' moves while the game thread plays
// the other tables' steps. The game thread hands over a job for a table whose next step is a
// computer player's and leaves that table alone until it takes the job back: a job may read and
// write its table's round and the robot memory kept with it, and nothing else. Each thread plays
// with its own robot.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class KwzpRobotPlayer;

namespace srv {

class RobotWorkers {
public:
    using Job = std::function<void(KwzpRobotPlayer& robot)>;

    // threads: the threads beside the caller's (0: the caller runs every job in TakeDone). Their
    // robots are made at once; the threads start with the first job.
    explicit RobotWorkers(int threads);
    ~RobotWorkers();
    RobotWorkers(const RobotWorkers&) = delete;
    RobotWorkers& operator=(const RobotWorkers&) = delete;

    // Queues a job; its tag comes back from TakeDone once it has run.
    void Submit(size_t tag, Job job);
    // The tag of a job that has run, waiting for one while none has: meanwhile the caller runs
    // queued jobs itself, with `own` as its robot. Only while a job is submitted and not taken.
    size_t TakeDone(KwzpRobotPlayer& own);

    // The threads beside the game thread for `asked` (<0: one less than the processors this
    // process may run on, at most 7).
    static int ThreadsFor(int asked);

private:
    struct Entry {
        size_t tag = 0;
        Job job;
    };
    // A side that finds nothing to do looks again for a while, then sleeps until woken; the other
    // side wakes it only when it sleeps (jobs come and go within microseconds under load).
    struct Sleeper {
        std::mutex lock;
        std::condition_variable cv;
        std::atomic<int> sleeping{0};
        // Sleeps until ready() (read with the lock held) holds.
        template <class Ready>
        void SleepUntil(Ready ready);
        void Wake();
    };
    // The queues are held for a few instructions at a time: waiting for them spins.
    class SpinLock {
    public:
        void lock();
        bool try_lock() { return !m_held.test_and_set(std::memory_order_acquire); }
        void unlock() { m_held.clear(std::memory_order_release); }

    private:
        std::atomic_flag m_held = ATOMIC_FLAG_INIT;
    };
    void WorkerLoop(KwzpRobotPlayer& robot);
    bool TakeJob(Entry* e);

    SpinLock m_lock;  // guards the two queues
    std::deque<Entry> m_jobs;
    std::deque<size_t> m_finished;
    std::atomic<size_t> m_queued{0}, m_done{0};  // the queues' sizes, read without the lock
    std::atomic<bool> m_stop{false};
    Sleeper m_workersIdle, m_ownerIdle;
    std::vector<std::unique_ptr<KwzpRobotPlayer>> m_robots;
    std::vector<std::thread> m_workers;
};

}  // namespace srv
