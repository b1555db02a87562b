/*
 * Serves the time and random-number functions from two pieces of process-wide state: a replaceable
 * clock pointer and one shared generator. TickCount, LocalNow and SleepMs look the clock up on
 * each call, so a newly installed clock takes effect at once, with the system clock as the
 * fallback. The generator is built and seeded on first use, and its free functions take
 * g_randomLock around each draw or reseed because a draw rewrites the whole state.
 */
#include "platform/clock.h"

#include <ctime>
#include <mutex>
#include <random>
#include <sys/random.h>
#include <time.h>

namespace plat {

namespace {

uint64_t MonotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

// Never destroyed: destructors of other statics still ask for the time at exit.
SystemClock& TheSystemClock() {
    static SystemClock* clock = new SystemClock;
    return *clock;
}

Clock* g_clock = nullptr;

// Advances x as well as mixing it, so repeated calls yield a sequence. Seed relies on this to
// spread one 64-bit value over four state words that cannot all be zero, a state the generator
// would never leave.
uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

uint64_t EntropySeed() {
    uint64_t seed = 0;
    if (getrandom(&seed, sizeof seed, 0) != sizeof seed) seed = MonotonicNs() ^ uint64_t(time(nullptr));
    return seed;
}

std::mutex g_randomLock;

Random& ProcessRandom() {
    static Random random(EntropySeed());
    return random;
}

}  // namespace

uint32_t SystemClock::TickCount() { return uint32_t(MonotonicNs() / 1000000ull); }
uint64_t SystemClock::Counter() { return MonotonicNs(); }
uint64_t SystemClock::CounterFrequency() { return 1000000000ull; }

LocalTime SystemClock::Now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm parts{};
    time_t secs = ts.tv_sec;
    localtime_r(&secs, &parts);
    LocalTime t;
    t.year = parts.tm_year + 1900;
    t.month = parts.tm_mon + 1;
    t.day = parts.tm_mday;
    t.hour = parts.tm_hour;
    t.minute = parts.tm_min;
    t.second = parts.tm_sec;
    t.millisecond = int(ts.tv_nsec / 1000000);
    t.dayOfWeek = parts.tm_wday;
    return t;
}

int64_t SystemClock::UnixTime() { return int64_t(time(nullptr)); }

void SystemClock::Sleep(uint32_t ms) {
    timespec req{time_t(ms / 1000), long(ms % 1000) * 1000000L};
    // An interrupted nanosleep writes the time left into req, so the loop resumes with the
    // remainder instead of starting over.
    while (nanosleep(&req, &req) != 0) {}
}

Clock& CurrentClock() { return g_clock ? *g_clock : TheSystemClock(); }
void SetClock(Clock* clock) { g_clock = clock; }

uint32_t TickCount() { return CurrentClock().TickCount(); }
LocalTime LocalNow() { return CurrentClock().Now(); }
void SleepMs(uint32_t ms) { CurrentClock().Sleep(ms); }

Random::Random(uint64_t seed) { Seed(seed); }

void Random::Seed(uint64_t seed) {
    for (auto& s : m_state) s = SplitMix(seed);
}

// xoshiro256**
uint32_t Random::Next() {
    const uint64_t result = Rotl(m_state[1] * 5, 7) * 9;
    const uint64_t t = m_state[1] << 17;
    m_state[2] ^= m_state[0];
    m_state[3] ^= m_state[1];
    m_state[1] ^= m_state[2];
    m_state[0] ^= m_state[3];
    m_state[2] ^= t;
    m_state[3] = Rotl(m_state[3], 45);
    return uint32_t(result >> 32);
}

int Random::Below(int n) {
    if (n <= 0) return 0;
    // Rejection keeps the values uniform.
    const uint32_t bound = uint32_t(n);
    // The largest usable multiple of bound: for n = 6 it is 4294967292, so the top four values are
    // redrawn rather than favouring 0 to 3.
    const uint32_t limit = UINT32_MAX - (UINT32_MAX % bound);
    uint32_t v;
    do {
        v = Next();
    } while (v >= limit);
    return int(v % bound);
}

uint32_t RandomNext() {
    std::lock_guard<std::mutex> lock(g_randomLock);
    return ProcessRandom().Next();
}

int RandomBelow(int n) {
    std::lock_guard<std::mutex> lock(g_randomLock);
    return ProcessRandom().Below(n);
}

void SeedRandom(uint64_t seed) {
    std::lock_guard<std::mutex> lock(g_randomLock);
    ProcessRandom().Seed(seed);
}

}  // namespace plat
