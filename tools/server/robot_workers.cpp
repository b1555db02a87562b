/*
 * Runs jobs on worker threads and on the calling thread itself, passing them through two queues
 * that one spin lock guards. Submit queues a job; a worker or the caller waiting in TakeDone pops
 * it and runs it with its own robot. A worker hands the tag back through the finished queue, while
 * a job the caller ran returns its tag directly. Tags therefore come back in order of completion,
 * not of submission.
 */
#include "tools/server/robot_workers.h"

#include <sched.h>

#include <algorithm>
#include <utility>

#include "tools/server/robot_player.h"

namespace srv {

namespace {

constexpr int kSpins = 4000;  // pauses before a side sleeps: some tens of microseconds

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

// Looks at `ready` for a while; answers whether it came.
template <class Ready>
bool SpinUntil(Ready ready) {
    for (int i = 0; i < kSpins; ++i) {
        if (ready()) return true;
        Pause();
    }
    return ready();
}

}  // namespace

int RobotWorkers::ThreadsFor(int asked) {
    if (asked >= 0) return asked;
    cpu_set_t set;
    CPU_ZERO(&set);
    const int processors =
        sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : int(std::thread::hardware_concurrency());
    // One processor is left for the caller: 4 give 3 workers, 16 are capped at 7, and 1 (or an
    // unknown count of 0) gives none.
    return std::clamp(processors - 1, 0, 7);
}

void RobotWorkers::SpinLock::lock() {
    for (int spins = 0; !try_lock(); ++spins) {
        if (spins < 64) {
            Pause();
        } else {
            std::this_thread::yield();  // its holder may have been switched out
            spins = 0;
        }
    }
}

template <class Ready>
void RobotWorkers::Sleeper::SleepUntil(Ready ready) {
    std::unique_lock<std::mutex> lk(lock);
    // The waker changes its counter before it reads sleeping, and this side raises sleeping before
    // it reads the counter, so at least one of them sees the other.
    sleeping.fetch_add(1);  // seen by Wake before the waker's news is missed here (both seq_cst)
    cv.wait(lk, ready);
    sleeping.fetch_sub(1);
}

void RobotWorkers::Sleeper::Wake() {
    if (sleeping.load() == 0) return;
    // Taking the lock keeps the notice from falling between a sleeper's check of ready and its
    // wait, where it would be lost.
    std::lock_guard<std::mutex> g(lock);
    cv.notify_all();
}

RobotWorkers::RobotWorkers(int threads) {
    // Made here, where the owner makes its other tables, not at a worker's first job.
    for (int i = 0; i < threads; ++i) {
        m_robots.push_back(std::make_unique<KwzpRobotPlayer>());
        m_robots.back()->MakeScratch();
    }
}

RobotWorkers::~RobotWorkers() {
    m_stop.store(true);
    {
        std::lock_guard<std::mutex> g(m_workersIdle.lock);
        m_workersIdle.cv.notify_all();
    }
    for (std::thread& w : m_workers) w.join();
}

bool RobotWorkers::TakeJob(Entry* e) {
    // A cheap look without the lock; another thread may still take the last job, so the queue is
    // checked again under it.
    if (m_queued.load() == 0) return false;
    std::lock_guard<SpinLock> g(m_lock);
    if (m_jobs.empty()) return false;
    *e = std::move(m_jobs.front());
    m_jobs.pop_front();
    m_queued.fetch_sub(1);
    return true;
}

void RobotWorkers::WorkerLoop(KwzpRobotPlayer& robot) {
    for (;;) {
        Entry e;
        if (!TakeJob(&e)) {
            const auto news = [&] { return m_queued.load() > 0 || m_stop.load(); };
            if (!SpinUntil(news)) m_workersIdle.SleepUntil(news);
            // Reached only after TakeJob found nothing, so jobs queued before the stop are still
            // run.
            if (m_stop.load()) return;
            continue;
        }
        e.job(robot);
        {
            std::lock_guard<SpinLock> g(m_lock);
            m_finished.push_back(e.tag);
            m_done.fetch_add(1);
        }
        m_ownerIdle.Wake();
    }
}

void RobotWorkers::Submit(size_t tag, Job job) {
    if (m_workers.empty())
        for (auto& robot : m_robots) m_workers.emplace_back([this, r = robot.get()] { WorkerLoop(*r); });
    {
        std::lock_guard<SpinLock> g(m_lock);
        m_jobs.push_back(Entry{tag, std::move(job)});
        m_queued.fetch_add(1);
    }
    m_workersIdle.Wake();
}

size_t RobotWorkers::TakeDone(KwzpRobotPlayer& own) {
    for (;;) {
        if (m_done.load() > 0) {
            std::lock_guard<SpinLock> g(m_lock);
            // Not empty: the tag is pushed before m_done rises, and only the caller of TakeDone
            // removes tags.
            const size_t tag = m_finished.front();
            m_finished.pop_front();
            m_done.fetch_sub(1);
            return tag;
        }
        Entry e;
        if (TakeJob(&e)) {
            e.job(own);
            return e.tag;
        }
        const auto news = [&] { return m_done.load() > 0 || m_queued.load() > 0; };
        if (!SpinUntil(news)) m_ownerIdle.SleepUntil(news);
    }
}

}  // namespace srv
