// One local game server process under load: 100 tables of computer players and 20 loopback
// clients, each at its own table with three computer players, for a fixed number of rounds.
// Reports whole rounds per second, the process's CPU time (server and clients), the game thread's
// CPU time a round and the rounds a second it could play if nothing else limited it (capacity),
// the process's peak memory, the slowest reply a client waited for, whether every notification
// the server sent arrived (lost), and the tables that did not play all their rounds (unfinished),
// with what each of them waits for. The clients answer as soon as a notification arrives, as a
// player's client does: with 20 clients the run ends when their rounds end, long after the
// computer players' tables, so rounds_per_s is bounded by the clients' turns; capacity is the
// server's.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/run_fingerprint.h"
#include "support/net_events.h"
#include "net/qfx_socket.h"
#include "platform/msgloop.h"
#include "platform/sync.h"
#include "rules/tiles/meld_tables.h"
#include "tools/game_server/test_client.h"
#include "tools/server/game_server.h"
#include "tools/server/server_key.h"

namespace {

// Starts the client's next round as a player would: a player whose silver ran below the room's
// minimum (210541) first takes silver from its safe box. Answers the start's code (0: no answer).
uint32_t StartRound(gstest::TestClient& c) {
    uint32_t code = 0;
    if (!c.Request(201165, c.Identity(), &code)) return 0;
    if (code != 210541) return code;
    gstest::Bytes open(76, 0);
    gstest::Put(open, 0, c.userId);
    gstest::Bytes box;
    if (!c.Request(200040, open, &code, &box) || code != 10) return 210541;
    const uint32_t amount = std::min<uint32_t>(gstest::Get(box, 4), 20000);
    gstest::Bytes take(112, 0);
    gstest::Put(take, 0, c.userId);
    gstest::Put(take, 12, uint32_t(c.table));
    gstest::Put(take, 16, uint32_t(c.chair));
    gstest::Put(take, 20, amount);
    gstest::Put(take, 84, 2);
    if (amount == 0 || !c.Request(200041, take, &code) || code != 10) return 210541;
    return c.Request(201165, c.Identity(), &code) ? code : 0;
}

constexpr int kRobotRounds = 10, kClientRounds = 3;
constexpr int64_t kStallMs = 30000;

// range(0) tables of computer players, range(1) clients, range(2) the meld tables and the
// searches' bounds on (1) or off (0, the searches alone), to set the two side by side.
void BM_ServerLoad(benchmark::State& state) {
    const int kRobotTables = int(state.range(0)), kClients = int(state.range(1));
    SetMeldTablesEnabled(state.range(2) != 0);
    const auto home = std::filesystem::temp_directory_path() / ("kwzp_server_load_" + std::to_string(::getpid()));
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    ::setenv("KWZP_HOME", home.c_str(), 1);
    ::setenv("KWZP_PROGRAM_DIR", home.c_str(), 1);
    QfxRegisterSocketWindowClass();
    plat::EnsureMessageQueue();
    for (auto _ : state) {
        srv::ServerOptions o;
        o.port = 0;
        o.home = home.string();
        o.tables = kRobotTables + kClients;
        o.robotTables = kRobotTables;
        o.roundsPerTable = kRobotRounds;
        o.fillWaitMs = 0;
        // The table's own time-outs: a client that did not answer in time shows as a time-out.
        o.seed = 77;
        const uint64_t start = plat::SteadyMs();
        rusage startUsage{};
        getrusage(RUSAGE_SELF, &startUsage);
        srv::GameServer server(o);
        if (!server.Start()) {
            state.SkipWithError(server.Error().c_str());
            return;
        }
        srv::ConnectionKey key{};
        srv::LoadConnectionKey(home.string() + "/connection.ini", &key);
        std::array<uint8_t, 16> k{};
        std::copy(key.begin(), key.end(), k.begin());
        std::vector<std::unique_ptr<gstest::TestClient>> clients;
        std::vector<std::unique_ptr<gstest::AutoPlayer>> players;
        std::vector<gstest::TestClient*> all;
        std::vector<int> results(kClients, 0);
        std::vector<size_t> resultSeen(kClients, 0);
        std::vector<uint32_t> startCodes(kClients, 0);  // the last start's answer (0: none came)
        for (int i = 0; i < kClients; ++i) {
            clients.push_back(std::make_unique<gstest::TestClient>(k));
            gstest::TestClient& c = *clients.back();
            all.push_back(&c);
            players.push_back(std::make_unique<gstest::AutoPlayer>(c));
            uint32_t code = 0;
            if (!c.Connect(server.Port()) ||
                !c.Request(200110, gstest::TestClient::EnterRecord(100000 + uint32_t(i), kRobotTables + i, 0, false),
                           &code) ||
                code != 210200) {
                state.SkipWithError("a client could not enter");
                return;
            }
            c.userId = 100000 + uint32_t(i);
            c.table = kRobotTables + i;
            c.chair = 0;
            startCodes[size_t(i)] = StartRound(c);
        }
        // Stops when every round ended, or when no round ended for kStallMs (longer than any of
        // the table's own time-outs): then what each table waits for is reported.
        plat::Deadline deadline(600000);
        bool done = false;
        uint64_t lastRounds = 0, lastProgress = plat::SteadyMs();
        bool stalled = false;
        while (!done && deadline.Remaining() > 0 && !stalled) {
            const uint64_t rounds = server.Stats().roundsPlayed, now = plat::SteadyMs();
            if (rounds != lastRounds) lastRounds = rounds, lastProgress = now;
            stalled = now - lastProgress > kStallMs;
            // Woken by the first notification (within 5 ms), not after a fixed 5 ms.
            plat::WaitEventsOrMessage(nullptr, 0, 5);
            gstest::Pump(all, 0);
            done = true;
            for (int i = 0; i < kClients; ++i) {
                gstest::TestClient& c = *clients[size_t(i)];
                players[size_t(i)]->Step();
                for (; resultSeen[size_t(i)] < c.Inbox().size(); ++resultSeen[size_t(i)]) {
                    if (c.Inbox()[resultSeen[size_t(i)]].id != 211080) continue;
                    if (++results[size_t(i)] < kClientRounds) {
                        startCodes[size_t(i)] = StartRound(c);
                    }
                }
                done = done && results[size_t(i)] >= kClientRounds;
            }
        }
        const bool robotsDone =
            !stalled && server.WaitRobotTablesDone(
                            uint32_t(std::min<int64_t>(kStallMs, std::max<int64_t>(1, deadline.Remaining()))));
        int unfinished = 0;
        for (int i = 0; i < kRobotTables; ++i) unfinished += server.RoundsAt(i) < kRobotRounds;
        for (int i = 0; i < kClients; ++i) unfinished += results[size_t(i)] < kClientRounds;
        if (unfinished > 0 || !done || !robotsDone) {
            std::fprintf(stderr, "%d table(s) unfinished%s; the tables wait for:\n", unfinished,
                         stalled ? (" (no round ended for " + std::to_string(kStallMs / 1000) + " s)").c_str() : "");
            for (const std::string& line : server.TableWaits()) std::fprintf(stderr, "  %s\n", line.c_str());
            for (int i = 0; i < kClients; ++i)
                if (results[size_t(i)] < kClientRounds)
                    std::fprintf(stderr, "  client %d (table %d): %d rounds, its last start was answered %u%s\n", i,
                                 kRobotTables + i, results[size_t(i)], startCodes[size_t(i)],
                                 startCodes[size_t(i)] == 210541 ? " (silver below the room's minimum)" : "");
        }
        const double seconds = double(plat::SteadyMs() - start) / 1000.0;
        gstest::Pump(all, 200);
        size_t received = 0;
        uint32_t maxReply = 0;
        int failed = 0;
        for (int i = 0; i < kClients; ++i) {
            received += clients[size_t(i)]->Inbox().size();
            maxReply = std::max(maxReply, players[size_t(i)]->maxReplyMs);
            failed += players[size_t(i)]->failedRequests;
        }
        const srv::ServerStats stats = server.Stats();
        const double gameCpu = server.GameThreadCpuSeconds();
        // What the rounds dealt and settled: the same for a seed when only computer players play
        // (each table draws from its own source, and the print does not follow the order the
        // tables' rounds end in); with clients their timing sets the rounds.
        RunFingerprint print;
        print.hash = stats.resultsPrint;
        for (auto& c : clients) c->Close();
        server.Stop();
        netevent::TakeNetEvents(1000000, 0);
        rusage ru{};
        getrusage(RUSAGE_SELF, &ru);
        const double cpu =
            double(ru.ru_utime.tv_sec - startUsage.ru_utime.tv_sec + ru.ru_stime.tv_sec - startUsage.ru_stime.tv_sec) +
            double(ru.ru_utime.tv_usec - startUsage.ru_utime.tv_usec + ru.ru_stime.tv_usec -
                   startUsage.ru_stime.tv_usec) /
                1e6;
        state.counters["rounds"] = double(stats.roundsPlayed);
        state.counters["rounds_per_s"] = double(stats.roundsPlayed) / seconds;
        state.counters["peak_rss_MB"] = double(ru.ru_maxrss) / 1024.0;
        state.counters["max_reply_ms"] = maxReply;
        state.counters["lost_notifications"] = double(stats.notifications) - double(received);
        state.counters["failed_requests"] = failed;
        state.counters["turn_timeouts"] = double(stats.timeouts);
        state.counters["unfinished"] = unfinished;
        state.counters["cpu_s"] = cpu;
        state.counters["cpu_ms_per_round"] = stats.roundsPlayed ? 1000.0 * cpu / double(stats.roundsPlayed) : 0;
        state.counters["game_cpu_ms_per_round"] =
            stats.roundsPlayed ? 1000.0 * gameCpu / double(stats.roundsPlayed) : 0;
        state.counters["capacity_rounds_per_s"] = gameCpu > 0 ? double(stats.roundsPlayed) / gameCpu : 0;
        if (kClients == 0) print.Report(state);
        state.SetIterationTime(seconds);
    }
    std::filesystem::remove_all(home);
    SetMeldTablesEnabled(true);
}

BENCHMARK(BM_ServerLoad)
    ->Args({100, 20, 0})
    ->Args({100, 20, 1})
    ->Args({100, 0, 1})
    ->Args({2, 0, 1})  // small enough to count instructions under callgrind
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
