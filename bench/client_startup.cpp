// From the hall starting the client to the table on screen, through the real window: the local
// server runs once with its computer players; each iteration the stand-in hall launches the client
// at a table, and the time ends when the client's screen map shows the table's start button. The
// client's private memory at that moment is reported as counters (all of it, and the dirty part). Needs a display: run it under
// `xvfb-run -a -s "-screen 0 1280x800x24"`, from a Release build (-DKWZP_BENCH=ON).
// KWZP_BENCH_CLIENT, KWZP_BENCH_HALL and KWZP_BENCH_SERVER name another build's programs to time
// instead (an older client beside this one, in the same machine state).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/sync.h"

extern char** environ;

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

pid_t Spawn(const std::vector<std::string>& args, const std::string& out) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

void Stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

// Private kilobytes of a process (clean + dirty, or dirty alone); 0 when unknown. The clean part
// counts library and font pages no other process maps at that moment, so it moves with what else
// runs on the machine; the dirty part is the client's own.
long PrivateKb(pid_t pid, bool dirtyOnly = false) {
    std::istringstream in(ReadAll("/proc/" + std::to_string(pid) + "/smaps_rollup"));
    std::string line;
    long total = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key;
        long value = 0;
        if (fields >> key >> value && ((!dirtyOnly && key == "Private_Clean:") || key == "Private_Dirty:"))
            total += value;
    }
    return total;
}

// CPU seconds (user + system, all threads, ended ones too) a process has used; -1 when unknown.
double CpuSeconds(pid_t pid) {
    const std::string stat = ReadAll("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14) ticks += std::atol(field.c_str());  // utime and stime
    return double(ticks) / double(sysconf(_SC_CLK_TCK));
}

// A program of the build, or the one the environment names instead (to time another build of the
// client beside this one on the same machine state).
std::string Program(const char* env, const char* built) {
    const char* other = std::getenv(env);
    return other && *other ? other : built;
}

void BM_HallToTableOnScreen(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs a display: run under xvfb-run");
        return;
    }
    char dirTemplate[] = "/tmp/kwzp-startup-XXXXXX";
    const std::string dir = mkdtemp(dirTemplate) ? dirTemplate : "";
    if (dir.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    setenv("XDG_DATA_HOME", dir.c_str(), 1);
    setenv("KWZP_UI_MAP_MS", "30", 1);
    const pid_t server = Spawn({Program("KWZP_BENCH_SERVER", KWZP_SERVER_PATH), "--port", "0", "--port-file",
                                dir + "/port", "--fill-wait", "100"},
                               dir + "/server.log");
    std::string port;
    for (int i = 0; i < 200 && port.empty(); ++i) {
        plat::SleepMs(20);
        port = ReadAll(dir + "/port");
    }
    while (!port.empty() && (port.back() == '\n' || port.back() == '\r')) port.pop_back();
    if (!server || port.empty()) {
        state.SkipWithError("the local server did not start");
        Stop(server);
        return;
    }
    // One launch: the hall starts the client at a table; answers the seconds until the table's
    // start button is on screen (negative: it never came), the client's private memory then and the
    // CPU it had used since its start.
    int table = 0;
    auto launch = [&](long* privateKb, long* dirtyKb, double* cpu) {
        const std::string map = dir + "/screen.map";
        std::remove(map.c_str());
        setenv("KWZP_UI_MAP", map.c_str(), 1);
        table = table % 16 + 1;
        const uint64_t start = plat::SteadyMs();
        const pid_t hall = Spawn({Program("KWZP_BENCH_HALL", KWZP_HALL_PATH), "--client",
                                  Program("KWZP_BENCH_CLIENT", KWZP_CLIENT_PATH), "--server", "127.0.0.1", "--port",
                                  port, "--table", std::to_string(table), "--chair", "0"},
                                 dir + "/hall.log");
        bool shown = false;
        while (!shown && plat::SteadyMs() - start < 20000) {
            plat::SleepMs(5);
            shown = ReadAll(map).find("\nbutton 80001127 ") != std::string::npos;
        }
        const double seconds = double(plat::SteadyMs() - start) / 1000.0;
        const std::string log = ReadAll(dir + "/hall.log");
        const size_t at = log.find("client started, pid ");
        const pid_t client = at == std::string::npos ? 0 : pid_t(std::atol(log.c_str() + at + 20));
        if (client > 0) {
            *cpu = CpuSeconds(client);
            *privateKb = PrivateKb(client);
            *dirtyKb = PrivateKb(client, true);
            kill(client, SIGTERM);
        }
        Stop(hall);
        return shown ? seconds : -1.0;
    };
    long privateKb = 0, dirtyKb = 0;
    double cpu = 0, cpuSum = 0;
    launch(&privateKb, &dirtyKb, &cpu);  // the cold start fills the page cache; it is not timed
    for (auto _ : state) {
        const double seconds = launch(&privateKb, &dirtyKb, &cpu);
        cpuSum += cpu;
        if (seconds < 0) {
            state.SkipWithError("the table did not appear within 20 s");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["client_cpu_s"] = state.iterations() ? cpuSum / double(state.iterations()) : 0.0;
    state.counters["private_MB"] = double(privateKb) / 1024.0;
    state.counters["private_dirty_MB"] = double(dirtyKb) / 1024.0;
    Stop(server);
    std::system(("rm -rf '" + dir + "'").c_str());
}
BENCHMARK(BM_HallToTableOnScreen)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
