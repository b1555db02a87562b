// The page server (the stand-in hall's and the tests') under what any local program can send it:
// 50,000 short "GET /" requests from 4 clients at once, then 300 connections that send nothing.
// Reports requests per second, the threads of the process at most (sampled every millisecond), its
// memory maps and resident memory before and after, the sessions served at once at most, and how
// long the idle connections took to be closed by the head time-out (5 s; one thread serves them all).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/page_client.h"
#include "tools/web/web_server.h"

namespace {

using pageclient::NowMs;

double Threads() { return double(pageclient::Threads()); }
double Maps() { return double(pageclient::Maps()); }
double StatusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(std::string(key).size()));
    return 0;
}

bool Get(uint16_t port) { return pageclient::Fetch(port, pageclient::kGet).find("200 OK") != std::string::npos; }

void BM_PageServerLoad(benchmark::State& state) {
    for (auto _ : state) {
        webtool::WebServer server;
        server.SetPage("/", {200, "text/plain", "ok", "", 0});
        if (!server.Start()) {
            state.SkipWithError("no port");
            return;
        }
        const double threads0 = Threads(), maps0 = Maps(), rss0 = StatusKb("VmRSS:");
        std::atomic<bool> sampling{true};
        std::atomic<int> mostThreads{0}, mostSessions{0};
        std::thread sampler([&] {
            while (sampling) {
                mostThreads = std::max(mostThreads.load(), int(Threads()));
                mostSessions = std::max(mostSessions.load(), server.ActiveSessions());
                usleep(1000);
            }
        });
        constexpr int kRequests = 50000, kClients = 4;
        std::atomic<int> failed{0};
        const int64_t start = NowMs();
        std::vector<std::thread> clients;
        for (int c = 0; c < kClients; ++c)
            clients.emplace_back([&] {
                for (int i = 0; i < kRequests / kClients; ++i) failed += !Get(server.Port());
            });
        for (auto& t : clients) t.join();
        const int64_t spent = std::max<int64_t>(NowMs() - start, 1);
        while (server.ActiveSessions() > 0) usleep(1000);
        state.counters["requests_per_s"] = kRequests * 1000.0 / double(spent);
        state.counters["failed"] = double(failed.load());
        state.counters["threads_before"] = threads0;
        state.counters["threads_most_get"] = double(mostThreads.load());  // the sampler and 4 clients included
        state.counters["sessions_most_get"] = double(mostSessions.load());
        state.counters["threads_after_get"] = Threads();
        state.counters["maps_before"] = maps0;
        state.counters["maps_after_get"] = Maps();
        state.counters["rss_kb_before"] = rss0;
        state.counters["rss_kb_after_get"] = StatusKb("VmRSS:");

        mostThreads = 0;
        mostSessions = 0;
        std::vector<int> idle;
        for (int i = 0; i < 300; ++i)
            if (const int fd = pageclient::Connect(server.Port(), false); fd >= 0) idle.push_back(fd);
        const int64_t idleStart = NowMs();
        size_t closed = 0;
        std::vector<bool> done(idle.size(), false);
        while (closed < idle.size() && NowMs() - idleStart < 180000) {
            closed += pageclient::NoteClosed(idle, done);
            usleep(10000);
        }
        for (int fd : idle) close(fd);
        sampling = false;
        sampler.join();
        state.counters["idle_closed"] = double(closed);
        state.counters["idle_all_closed_s"] = double(NowMs() - idleStart) / 1000.0;
        state.counters["threads_most_idle"] = double(mostThreads.load());  // the sampler included
        state.counters["sessions_most_idle"] = double(mostSessions.load());
        state.counters["rss_kb_hwm"] = StatusKb("VmHWM:");
        state.counters["answered_after_idle"] = Get(server.Port());
        server.Stop();
    }
}
BENCHMARK(BM_PageServerLoad)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
