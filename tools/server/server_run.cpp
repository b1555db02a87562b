#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "tools/server/game_server.h"

namespace srv {

namespace {

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

bool ReadNumber(const char* text, long low, long high, long* out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!text[0] || *end || v < low || v > high) return false;
    *out = v;
    return true;
}

void Usage() {
    std::fprintf(stderr,
                 "usage: kwzp_server [--port N] [--home DIR] [--tables N] [--fill-wait MS] [--turn MS]\n"
                 "                   [--claim MS] [--robot-move MS] [--robot-tables N]\n");
}

}  // namespace

int RunServerMain(int argc, char** argv) {
    ServerOptions o;
    o.robotMoveMs = 400;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            Usage();
            return 0;
        }
        if (i + 1 >= argc) {
            Usage();
            return 2;
        }
        const char* value = argv[++i];
        long v = 0;
        bool ok = true;
        if (arg == "--home") o.home = value;
        else if (arg == "--port" && (ok = ReadNumber(value, 1, 65535, &v))) o.port = uint16_t(v);
        else if (arg == "--tables" && (ok = ReadNumber(value, 1, 1000, &v))) o.tables = int(v);
        else if (arg == "--fill-wait" && (ok = ReadNumber(value, -1, 3600000, &v))) o.fillWaitMs = int(v);
        else if (arg == "--turn" && (ok = ReadNumber(value, -1, 3600000, &v))) o.turnMs = int(v);
        else if (arg == "--claim" && (ok = ReadNumber(value, -1, 3600000, &v))) o.claimMs = int(v);
        else if (arg == "--robot-move" && (ok = ReadNumber(value, 0, 60000, &v))) o.robotMoveMs = int(v);
        else if (arg == "--robot-tables" && (ok = ReadNumber(value, 0, 1000, &v))) o.robotTables = int(v);
        else ok = false;
        if (!ok) {
            std::fprintf(stderr, "kwzp_server: bad argument %s\n", arg.c_str());
            Usage();
            return 2;
        }
    }
    if (o.robotTables > o.tables) o.tables = o.robotTables;
    GameServer server(o);
    if (!server.Start()) {
        std::fprintf(stderr, "kwzp_server: %s\n", server.Error().c_str());
        return 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::fprintf(stderr, "kwzp_server: listening on 127.0.0.1:%u with %d tables\n", unsigned(server.Port()), o.tables);
    while (!g_stop) plat::SleepMs(100);
    server.Stop();
    return 0;
}

}  // namespace srv
