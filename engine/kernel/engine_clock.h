// Millisecond clock of the engine, read from plat::CurrentClock() so tests can drive it
// with a plat::ManualClock. Time 0 is the last Reset (construction resets to 0).
#pragma once
#include <cstdint>

class EngineClock {
public:
    EngineClock();
    virtual ~EngineClock() = default;

    // Milliseconds since the reset. Never less than the previous answer while the
    // counter runs forwards; when it reads backwards, the tick count is used instead.
    virtual int64_t Now();
    void Reset(int64_t startMs);

private:
    int64_t m_startCount = 0;
    int64_t m_frequency = 1;
    int64_t m_currentCount = 0;
    int64_t m_lastReading = 0;
    uint32_t m_tickBase = 0;
    uint32_t m_lastTick = 0;
};
