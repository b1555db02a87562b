// A 64-bit FNV-1a hash of everything a run answered, reported as two counters (a counter is a
// double), so that the answers of two builds on the same seeded hands can be set side by side.
#pragma once
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>

struct RunFingerprint {
    uint64_t hash = 1469598103934665603ull;
    void Add(const void* data, size_t bytes) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < bytes; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
    }
    void Report(benchmark::State& state) const {
        state.counters["print_high"] = double(hash >> 32);
        state.counters["print_low"] = double(hash & 0xFFFFFFFFu);
    }
};
