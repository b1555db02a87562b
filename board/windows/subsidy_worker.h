// The subsidy auto-claim worker: a second thread that looks once a period whether an automatic
// subsidy check is pending and, when one is, posts one message to a hidden window of the thread
// that made the worker (the UI thread), whose handler runs the claim. The worker runs no board
// code itself. Destroying the worker (on the thread that made it) signals it, joins it, drops a
// message still queued and clears a check still pending.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/msgloop.h"

// 1 while an automatic subsidy check is pending: set by the round result (UI thread), cleared by
// the check (UI thread), read by the worker.
extern std::atomic<int32_t> g_dibaoAutoPending;

class SubsidyWorker {
public:
    // The window message that carries the worker's call to the UI thread.
    static constexpr uint32_t kDueMessage = plat::WM_USER + 0x2194;

    // onDue runs on the calling thread, at most one call queued at a time.
    explicit SubsidyWorker(std::function<void()> onDue, uint32_t periodMs = 1000);
    ~SubsidyWorker();
    SubsidyWorker(const SubsidyWorker&) = delete;
    SubsidyWorker& operator=(const SubsidyWorker&) = delete;

    // False when the window or the thread could not be made (only the manual path is left).
    bool IsRunning() const { return m_thread.joinable(); }
    // Ends the thread (it wakes at once); idempotent. Called by the destructor.
    void Stop();
    plat::WindowId Window() const { return m_window; }

private:
    void Run();
    plat::LResult OnMessage(uint32_t message);

    std::function<void()> m_onDue;
    uint32_t m_periodMs;
    plat::WindowId m_window = 0;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = false;
    // A due message is queued or being handled: the worker posts no second one.
    std::atomic<bool> m_posted{false};
    std::thread m_thread;
};
