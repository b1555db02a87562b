// Time and random numbers for the whole client.
// Every reader of the tick count, the local time or the random generator goes through here,
// so tests can install a ManualClock and a fixed seed instead of sleeping.
#pragma once
#include <cstdint>

namespace plat {

struct LocalTime {
    int year = 0, month = 0, day = 0;  // month 1..12, day 1..31
    int hour = 0, minute = 0, second = 0;
    int millisecond = 0;
    int dayOfWeek = 0;  // 0 = Sunday
};

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start; wraps after 2^32 ms like the system tick.
    virtual uint32_t TickCount() = 0;
    // Monotonic high-resolution counter and its frequency in counts per second.
    virtual uint64_t Counter() = 0;
    virtual uint64_t CounterFrequency() = 0;
    virtual LocalTime Now() = 0;
    // Seconds since 1970 (UTC).
    virtual int64_t UnixTime() = 0;
    virtual void Sleep(uint32_t ms) = 0;
};

class SystemClock final : public Clock {
public:
    uint32_t TickCount() override;
    uint64_t Counter() override;
    uint64_t CounterFrequency() override;
    LocalTime Now() override;
    int64_t UnixTime() override;
    void Sleep(uint32_t ms) override;
};

// A clock that moves only when told to; Sleep advances it instead of blocking.
class ManualClock final : public Clock {
public:
    explicit ManualClock(uint32_t startTick = 1000) : m_tick(startTick) {}
    uint32_t TickCount() override { return m_tick; }
    uint64_t Counter() override { return m_counterMs * 1000; }
    uint64_t CounterFrequency() override { return 1000000; }
    LocalTime Now() override { return m_now; }
    int64_t UnixTime() override { return m_unix; }
    void Sleep(uint32_t ms) override { Advance(ms); }

    void Advance(uint32_t ms) {
        m_tick += ms;
        m_counterMs += ms;
    }
    void SetTick(uint32_t tick) { m_tick = tick; }
    void SetNow(const LocalTime& t) { m_now = t; }
    void SetUnixTime(int64_t s) { m_unix = s; }

private:
    uint32_t m_tick;
    uint64_t m_counterMs = 0;
    LocalTime m_now{2026, 1, 1, 12, 0, 0, 0, 4};
    int64_t m_unix = 1767268800;
};

// The clock in use; the system clock unless a test installed another. Not owned.
Clock& CurrentClock();
// Installs a clock (nullptr restores the system clock). Call only while no other thread reads it.
void SetClock(Clock* clock);

// Shortcuts over CurrentClock().
uint32_t TickCount();
LocalTime LocalNow();
void SleepMs(uint32_t ms);

// The one pseudo-random generator of the process, seeded once from the system's entropy.
class Random {
public:
    explicit Random(uint64_t seed);
    uint32_t Next();  // uniform 32-bit value
    // Uniform in 0..n-1; 0 when n <= 0.
    int Below(int n);
    void Seed(uint64_t seed);

private:
    uint64_t m_state[4];
};

// The process-wide generator (thread-safe).
uint32_t RandomNext();
int RandomBelow(int n);
// Reseeds the process-wide generator: tests make runs repeatable with it.
void SeedRandom(uint64_t seed);

}  // namespace plat
