/*
 * Gathers submitted rounds under a lock and records them in batches on one thread. Run swaps
 * nothing back: it moves the waiting rounds out, records them unlocked, then calls their callbacks
 * in order.
 */
#include "tools/server/round_committer.h"

#include <vector>

namespace srv {

void RoundCommitter::Start() {
    if (m_thread.joinable()) return;
    m_stop = false;
    m_thread = std::thread([this] { Run(); });
}

void RoundCommitter::Stop() {
    {
        std::lock_guard<std::mutex> g(m_lock);
        // Set under the lock so that Run cannot miss it between testing its condition and
        // sleeping.
        m_stop = true;
    }
    m_cv.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void RoundCommitter::Submit(RoundRecord round, Done done) {
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_waiting.emplace_back(std::move(round), std::move(done));
    }
    m_cv.notify_one();
}

void RoundCommitter::Run() {
    std::vector<RoundRecord> rounds;
    std::vector<Done> dones;
    for (;;) {
        {
            std::unique_lock<std::mutex> lk(m_lock);
            m_cv.wait(lk, [&] { return m_stop || !m_waiting.empty(); });
            if (m_waiting.empty()) return;  // stopped with nothing left
            // Every round that waits goes into this transaction.
            for (auto& [round, done] : m_waiting) {
                rounds.push_back(std::move(round));
                dones.push_back(std::move(done));
            }
            m_waiting.clear();
        }
        // The lock is free here, so Submit does not wait for the store; rounds arriving meanwhile
        // form the next batch.
        m_store.RecordRounds(rounds);
        for (size_t i = 0; i < rounds.size(); ++i)
            if (dones[i]) dones[i](std::move(rounds[i]));
        rounds.clear();
        dones.clear();
    }
}

}  // namespace srv
