// Events, a re-entrant lock and threads for the whole client.
// Waits use real time (the monotonic clock): they block threads, so a ManualClock cannot drive them.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace plat {

// A wait without a time limit.
constexpr uint32_t kInfinite = 0xFFFFFFFFu;

// Answer of the multi-object waits when the time ran out.
constexpr int kWaitTimeout = -1;

// Process-unique id of a thread; never 0. Ids are given on a thread's first use of the layer.
using ThreadId = uint32_t;
ThreadId CurrentThreadId();

// An event backed by an eventfd, so a poll() can wait on it beside sockets (see Fd()).
// Manual reset: stays set until Reset. Auto reset: a successful Wait consumes the signal, one waiter wins.
// Every member may be called from any thread.
class Event {
public:
    explicit Event(bool manualReset, bool initiallySet = false);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    // True when the event was (or became) set within ms milliseconds; kInfinite waits for ever.
    bool Wait(uint32_t ms);
    // Polls the state without consuming it.
    bool IsSet() const;
    bool IsManualReset() const { return m_manual; }
    // Readable while the event is set. For poll() only: never read or write it directly.
    int Fd() const { return m_fd; }

    // Consumes an auto-reset signal (true when it was set); for a manual event it only reports the state.
    bool TryAcquire();

private:
    const bool m_manual;
    int m_fd = -1;
    mutable std::mutex m_lock;
    bool m_set = false;
};

// Waits until one of the events is set; answers its index (an auto-reset event is consumed) or
// kWaitTimeout. The lowest index wins when several are set. Null entries are ignored.
int WaitAny(Event* const* events, size_t count, uint32_t ms);

// Re-entrant lock: the owning thread may enter again; each Enter needs its Leave.
class CriticalSection {
public:
    void Enter() { m_mutex.lock(); }
    bool TryEnter() { return m_mutex.try_lock(); }
    void Leave() { m_mutex.unlock(); }
    // For std::lock_guard / std::unique_lock.
    void lock() { Enter(); }
    void unlock() { Leave(); }
    bool try_lock() { return TryEnter(); }

private:
    std::recursive_mutex m_mutex;
};

// A thread with a timed join. The destructor joins (without a limit) a thread that is still joinable.
class Thread {
public:
    Thread() = default;
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts body on a new thread; false when one is already running or the thread cannot be created.
    bool Start(std::function<void()> body);
    // True when the thread has ended within ms (it is then joined); false on time-out or when not started.
    bool Join(uint32_t ms = kInfinite);
    bool IsRunning() const;
    bool IsStarted() const { return m_thread.joinable(); }
    // The id the new thread has from its first instruction on; 0 before Start.
    ThreadId Id() const { return m_id; }

private:
    std::thread m_thread;
    Event* m_done = nullptr;
    ThreadId m_id = 0;
};

// Milliseconds left before a deadline taken from now; kInfinite stays infinite.
class Deadline {
public:
    explicit Deadline(uint32_t ms);
    uint32_t Remaining() const;
    bool Passed() const { return Remaining() == 0; }

private:
    bool m_infinite;
    uint64_t m_endUs;
};

// Steady milliseconds since an arbitrary start (real time, for waits).
uint64_t SteadyMs();

}  // namespace plat
