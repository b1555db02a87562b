// The engine's re-entrant lock with a held flag (set on entry, cleared on exit).
#pragma once
#include <mutex>

class EngineLock {
public:
    void Lock() {
        m_mutex.lock();
        m_held = true;
    }
    void Unlock() {
        m_held = false;
        m_mutex.unlock();
    }
    bool IsHeld() const { return m_held; }

private:
    std::recursive_mutex m_mutex;
    bool m_held = false;
};
