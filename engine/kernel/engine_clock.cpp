/*
 * Turns the platform's high-resolution counter into milliseconds since a movable start, with the
 * coarser tick count as a second source. Reset sets the start of both, so either can answer Now.
 */
#include "engine/kernel/engine_clock.h"
#include "platform/clock.h"

EngineClock::EngineClock() {
    uint64_t freq = plat::CurrentClock().CounterFrequency();
    // Now divides by the frequency, so a reported 0 becomes 1.
    m_frequency = freq ? static_cast<int64_t>(freq) : 1;
    Reset(0);
    m_currentCount = m_startCount;
    m_lastTick = m_tickBase;
}

void EngineClock::Reset(int64_t startMs) {
    // The start is moved back by startMs: at 1,000,000 counts a second, 500 ms puts it 500,000
    // counts earlier, and Now continues from 500.
    m_startCount = static_cast<int64_t>(plat::CurrentClock().Counter()) - startMs * m_frequency / 1000;
    m_tickBase = plat::CurrentClock().TickCount() - static_cast<uint32_t>(startMs);
    m_lastReading = startMs;
}

int64_t EngineClock::Now() {
    m_currentCount = static_cast<int64_t>(plat::CurrentClock().Counter());
    int64_t diff = m_currentCount - m_startCount;
    // Split so a nanosecond counter cannot overflow the multiplication.
    int64_t ms = diff / m_frequency * 1000 + diff % m_frequency * 1000 / m_frequency;
    if (ms >= m_lastReading) {
        m_lastReading = ms;
        return ms;
    }
    m_lastTick = plat::CurrentClock().TickCount();
    int64_t reading;
    if (m_tickBase <= m_lastTick)
        reading = static_cast<int64_t>(m_lastTick) - m_tickBase;
    else
        reading = static_cast<int64_t>(m_lastTick) + 0xFFFFFFFFll - m_tickBase;
    m_lastReading = reading;
    return reading;
}
