/*
 * Prints timed start-up lines to standard error while the environment switch is on and
 * StartupTraceEnd has not been called.
 */
#include "platform/startup_trace.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace plat {

namespace {
std::atomic<bool> g_ended{false};
}  // namespace

bool StartupTraceOn() {
    // The variable is read once, on the first call. Unset, empty or starting with '0' means off,
    // so "01" is off too.
    static const bool on = [] {
        const char* v = std::getenv("KWZP_TRACE_STARTUP");
        return v && *v && *v != '0';
    }();
    return on && !g_ended.load(std::memory_order_relaxed);
}

void StartupTraceEnd() { g_ended.store(true, std::memory_order_relaxed); }

void StartupTrace(const char* what) {
    if (!StartupTraceOn()) return;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // CPU time beside wall time tells a thread that was computing from one that was waiting.
    timespec cpu{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    std::fprintf(stderr, "[startup] %lld.%03ld %ld %s (thread cpu %ld ms)\n", static_cast<long long>(now.tv_sec),
                 now.tv_nsec / 1000000, static_cast<long>(syscall(SYS_gettid)), what,
                 static_cast<long>(cpu.tv_sec * 1000 + cpu.tv_nsec / 1000000));
}

}  // namespace plat
