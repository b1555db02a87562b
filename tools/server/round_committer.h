// RoundCommitter: the one thread that commits settled rounds to the account store, so that the
// game thread never waits for the disk. Rounds are committed in the order they were handed over;
// the rounds that wait when a transaction begins share it (one disk sync for them all). Each
// round's Done is called, in the same order, only once its transaction is durable (or failed):
// whoever tells the players of a round from Done tells nothing a killed process could lose.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "tools/server/account_store.h"

namespace srv {

class RoundCommitter {
public:
    // Called on the committer's thread with the round as recorded (stored: in the store).
    using Done = std::function<void(RoundRecord&&)>;

    explicit RoundCommitter(AccountStore& store) : m_store(store) {}
    ~RoundCommitter() { Stop(); }
    RoundCommitter(const RoundCommitter&) = delete;
    RoundCommitter& operator=(const RoundCommitter&) = delete;

    void Start();
    // Commits what was handed over, then ends the thread.
    void Stop();
    void Submit(RoundRecord round, Done done);

private:
    void Run();

    AccountStore& m_store;
    std::mutex m_lock;  // guards the two below
    std::condition_variable m_cv;
    std::deque<std::pair<RoundRecord, Done>> m_waiting;
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace srv
