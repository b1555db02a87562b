#include "board/windows/subsidy_worker.h"

#include "net/qfx_log.h"

std::atomic<int32_t> g_dibaoAutoPending{0};

SubsidyWorker::SubsidyWorker(std::function<void()> onDue, uint32_t periodMs)
    : m_onDue(std::move(onDue)), m_periodMs(periodMs) {
    m_window = plat::CreateMessageWindow(
        [this](plat::WindowId, uint32_t message, plat::WParam, plat::LParam) { return OnMessage(message); });
    if (!m_window) {
        QfxLog("Start DiBaoThread Failed.");
        return;
    }
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (...) {
        QfxLog("Start DiBaoThread Failed.");
        plat::DestroyWindow(m_window);
        m_window = 0;
    }
}

SubsidyWorker::~SubsidyWorker() {
    Stop();
    // Nothing would take a check still pending: left set it would close the manual path.
    g_dibaoAutoPending.store(0);
    // A due message still queued finds no window.
    if (m_window) plat::DestroyWindow(m_window);
}

void SubsidyWorker::Stop() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void SubsidyWorker::Run() {
    QfxLog("Start DiBaoThread Succeed.");
    std::unique_lock<std::mutex> hold(m_lock);
    for (;;) {
        if (m_wake.wait_for(hold, std::chrono::milliseconds(m_periodMs), [this] { return m_stop; })) return;
        if (g_dibaoAutoPending.load() != 1 || m_posted.exchange(true)) continue;
        if (!plat::PostToWindow(m_window, kDueMessage, 0, 0)) m_posted.store(false);
    }
}

plat::LResult SubsidyWorker::OnMessage(uint32_t message) {
    if (message != kDueMessage) return 0;
    if (m_onDue) m_onDue();
    // Cleared after the call: a claim that waits for the server cannot be started twice.
    m_posted.store(false);
    return 0;
}
