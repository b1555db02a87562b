/*
 * Blocks and wakes threads with eventfd-backed events that poll can watch. WaitAny does the
 * waiting: it tries to take each event, sleeps in poll for what its Deadline has left, and tries
 * again. Event::Wait is WaitAny with one entry, and Thread::Join waits on a manual event that the
 * thread's body wrapper sets last. Thread ids come from one counter shared by CurrentThreadId and
 * Thread::Start.
 */
#include "platform/sync.h"

#include <cerrno>
#include <ctime>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

namespace plat {

namespace {
std::atomic<uint32_t> g_nextThreadId{1};
thread_local ThreadId t_threadId = 0;
}  // namespace

ThreadId CurrentThreadId() {
    if (t_threadId == 0) t_threadId = g_nextThreadId.fetch_add(1);
    return t_threadId;
}

static uint64_t SteadyUs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

uint64_t SteadyMs() { return SteadyUs() / 1000u; }

Deadline::Deadline(uint32_t ms) : m_infinite(ms == kInfinite), m_endUs(SteadyUs() + uint64_t{ms} * 1000u) {}

uint32_t Deadline::Remaining() const {
    if (m_infinite) return kInfinite;
    uint64_t now = SteadyUs();
    if (now >= m_endUs) return 0;
    // Round up so a wait never ends a little before its deadline.
    uint64_t left = (m_endUs - now + 999) / 1000;
    // The cap keeps a long finite wait from reading as kInfinite. With 1 microsecond left, (1 +
    // 999) / 1000 gives 1, so zero means the deadline has passed.
    return left >= kInfinite ? kInfinite - 1 : static_cast<uint32_t>(left);
}

// The eventfd counter is 1 exactly while the event is set; m_set mirrors it under m_lock.
Event::Event(bool manualReset, bool initiallySet) : m_manual(manualReset) {
    m_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (initiallySet) Set();
}

Event::~Event() {
    if (m_fd >= 0) close(m_fd);
}

void Event::Set() {
    std::lock_guard<std::mutex> g(m_lock);
    if (m_set) return;
    uint64_t one = 1;
    if (m_fd >= 0 && write(m_fd, &one, sizeof one) == sizeof one) m_set = true;
}

void Event::Reset() {
    std::lock_guard<std::mutex> g(m_lock);
    if (!m_set) return;
    uint64_t v;
    // EAGAIN means the counter is already zero, which is the state wanted here.
    if (read(m_fd, &v, sizeof v) == sizeof v || errno == EAGAIN) m_set = false;
}

bool Event::IsSet() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_set;
}

bool Event::TryAcquire() {
    std::lock_guard<std::mutex> g(m_lock);
    if (!m_set) return false;
    // A manual event keeps its counter, so its descriptor stays readable for the other waiters.
    if (!m_manual) {
        uint64_t v;
        if (read(m_fd, &v, sizeof v) != sizeof v && errno != EAGAIN) return false;
        m_set = false;
    }
    return true;
}

bool Event::Wait(uint32_t ms) {
    Event* self = this;
    return WaitAny(&self, 1, ms) == 0;
}

int WaitAny(Event* const* events, size_t count, uint32_t ms) {
    Deadline deadline(ms);
    std::vector<pollfd> fds(count);
    for (;;) {
        // The events are tried before the time is checked, so a wait of 0 ms still takes an event
        // that is already set.
        for (size_t i = 0; i < count; ++i)
            if (events[i] && events[i]->TryAcquire()) return static_cast<int>(i);
        uint32_t left = deadline.Remaining();
        if (left == 0) return kWaitTimeout;
        for (size_t i = 0; i < count; ++i) {
            // poll skips entries with a negative descriptor, which is how null events are ignored.
            fds[i].fd = events[i] ? events[i]->Fd() : -1;
            fds[i].events = POLLIN;
            fds[i].revents = 0;
        }
        // poll takes an int, so longer waits are cut to 0x7FFFFFFF ms and the loop waits again for
        // the rest.
        int timeout = left == kInfinite ? -1 : static_cast<int>(left > 0x7FFFFFFFu ? 0x7FFFFFFF : left);
        int r = poll(fds.data(), fds.size(), timeout);
        if (r < 0 && errno != EINTR) return kWaitTimeout;
        // Another waiter may take an auto-reset signal between poll and TryAcquire: loop again then.
    }
}

Thread::~Thread() {
    // The join comes first because the thread still sets m_done at its end.
    if (m_thread.joinable()) m_thread.join();
    delete m_done;
}

bool Thread::Start(std::function<void()> body) {
    if (m_thread.joinable()) return false;
    delete m_done;
    m_done = new Event(true);
    // The starter picks the id, so Id() is valid once Start returns and the thread takes it over
    // before body runs.
    m_id = g_nextThreadId.fetch_add(1);
    Event* done = m_done;
    ThreadId id = m_id;
    try {
        m_thread = std::thread([body = std::move(body), done, id]() {
            t_threadId = id;
            body();
            done->Set();
        });
    } catch (...) {
        m_id = 0;
        return false;
    }
    return true;
}

bool Thread::Join(uint32_t ms) {
    if (!m_thread.joinable() || !m_done) return false;
    // On a time-out the thread stays joinable and Join can be called again.
    if (!m_done->Wait(ms)) return false;
    m_thread.join();
    return true;
}

bool Thread::IsRunning() const { return m_thread.joinable() && m_done && !m_done->IsSet(); }

}  // namespace plat
