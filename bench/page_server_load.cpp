// The page server (the stand-in hall's and the tests') under what any local program can send it:
// 50,000 short "GET /" requests from 4 clients at once, then 300 connections that send nothing.
// Reports requests per second, the threads of the process at most (sampled every millisecond), its
// memory maps and resident memory before and after, the sessions served at once at most, and how
// long the idle connections took to be closed by the head time-out (5 s, sessions bounded).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/web/web_server.h"

namespace {

int64_t NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
double Threads() {
    double n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}
double Maps() {
    std::ifstream in("/proc/self/maps");
    double n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
}
double StatusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(std::string(key).size()));
    return 0;
}

int Connect(uint16_t port, bool blocking) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (blocking ? 0 : SOCK_NONBLOCK), 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 && errno != EINPROGRESS) {
        close(fd);
        return -1;
    }
    return fd;
}

bool Get(uint16_t port) {
    static const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const int fd = Connect(port, true);
    if (fd < 0) return false;
    bool ok = send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size());
    std::string answer;
    while (ok) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10000) != 1) break;
        char buf[1024];
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        answer.append(buf, size_t(n));
    }
    close(fd);
    return answer.find("200 OK") != std::string::npos;
}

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
            if (const int fd = Connect(server.Port(), false); fd >= 0) idle.push_back(fd);
        const int64_t idleStart = NowMs();
        size_t closed = 0;
        std::vector<bool> done(idle.size(), false);
        while (closed < idle.size() && NowMs() - idleStart < 180000) {
            for (size_t i = 0; i < idle.size(); ++i) {
                if (done[i]) continue;
                char ch;
                const ssize_t n = recv(idle[i], &ch, 1, 0);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                    done[i] = true;
                    ++closed;
                }
            }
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
