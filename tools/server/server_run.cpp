/*
 * Turns the command line into a ServerOptions, starts a GameServer with it and keeps the process
 * alive until SIGINT or SIGTERM. Each option's value is checked against its own range before it is
 * stored, and a single bad one ends the run before a server is made. Once the server has started,
 * the port file is written if one was asked for, since only then is the bound port known. The main
 * thread then sleeps in short steps, watching one flag that the signal handler sets, and
 * afterwards prints what the tables waited for and stops the server. The exit code is 0 for help
 * or an ordinary stop, 1 when the start or the port file fails, and 2 for bad arguments.
 */
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "platform/clock.h"
#include "tools/server/game_server.h"

namespace srv {

namespace {

// The only state shared between the signal handler and the main loop. volatile sig_atomic_t is a
// type the standard lets a handler write, and it makes the loop read the flag afresh on each pass.
volatile std::sig_atomic_t g_stop = 0;
// Does nothing but set the flag: printing or stopping the server here would call functions that
// may not run inside a signal handler. The loop in RunServerMain does that work after it wakes.
void OnSignal(int) { g_stop = 1; }

// Accepts a text only if the whole of it is a decimal number from low to high, both included. *out
// is written only on success, so a refused value leaves the caller's number as it was.
bool ReadNumber(const char* text, long low, long high, long* out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    // *end catches trailing characters, so "12x" is refused though strtol reads 12 from it. An
    // empty text needs its own test, because strtol returns 0 there with end at the terminator,
    // which would pass for a real 0.
    if (!text[0] || *end || v < low || v > high) return false;
    *out = v;
    return true;
}

// The bound port for whoever started us with --port 0: written whole to a temporary file and renamed,
// so a reader sees either no file or the complete number.
bool WritePortFile(const std::string& path, uint16_t port) {
    // The temporary name extends the final path, so both lie in the same folder and the rename
    // stays within one file system. The process id keeps two servers given the same path from
    // writing into one temporary file.
    const std::string temp = path + ".tmp" + std::to_string(::getpid());
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fprintf(f, "%u\n", unsigned(port)) > 0;
    // fclose comes first in the expression so that the file is closed even when the print failed.
    // Its result counts too, because buffered output may meet a full disk only when it is flushed
    // here.
    ok = std::fclose(f) == 0 && ok;
    ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
    // After any failure the temporary file is removed, and whatever stood at the final path is
    // left untouched.
    if (!ok) std::remove(temp.c_str());
    return ok;
}

// Goes to stderr for --help as well as for errors. The limits and defaults named in the text are
// not tied to the code, so a change to an option in RunServerMain has to be repeated here.
void Usage() {
    std::fprintf(
        stderr,
        "usage: kwzp_server [--port N] [--port-file PATH] [--home DIR] [--tables N] [--fill-wait MS]\n"
        "                   [--turn MS] [--claim MS] [--ting MS] [--robot-move MS] [--robot-tables N]\n"
        "                   [--room-options N] [--seed N] [--deal FILE] [--auto-play MS]\n"
        "                   [--ready-wait MS] [--hold-chair MS]\n"
        "                   [--match-id N [--match-fee N] [--match-countdown S]\n"
        "                    [--match-players N] [--match-rounds N] [--match-awards A,B,..] [--match-pause MS]\n"
        "                    [--match-min-players N]]\n"
        "       --match-id: a match room with this id (0: none); its players sign up for the fee\n"
        "       (silver) until the countdown (seconds) ends, computer players fill it to --match-players\n"
        "       (a multiple of 4), each stage's tables play --match-rounds rounds and the lower half\n"
        "       leaves, the last table's ranks win --match-awards (silver by rank); --match-pause: the\n"
        "       wait before each stage; with fewer than --match-min-players signed up it is called off;\n"
        "       --auto-play: the wait before a player on auto-play is played for (default: the\n"
        "       turn and claim time-outs); --ready-wait: how long the result stays up before a player\n"
        "       on auto-play is made ready for the next round (default 6000); --hold-chair: how long\n"
        "       after the round a computer player holding the chair of a player who left waits for\n"
        "       that player, once it asked for the chair during the round (default 30000);\n"
        "       --port 0 listens on any free port; --port-file names a file the port is written to;\n"
        "       --ting: the opening ting decision's time-out (default: --turn when given, else the\n"
        "       table's declaration time + 8 s); --room-options: the room options word (4 a silver\n"
        "       room, +2 a player may force quit); --seed: the random numbers' seed (dice, walls);\n"
        "       --deal FILE: the tiles of each table's next rounds, one statement a line:\n"
        "         round              starts the next round\n"
        "         dealer C           chair C (0..3) deals\n"
        "         joker K            the joker indicator is a tile of kind K\n"
        "         hand C K K ...     chair C is dealt these (14 for the dealer, 13 for the others)\n"
        "         head K K ...       the draws from the head, in order\n"
        "         tail K K ...       the replacement draws after gangs, in order\n"
        "       kinds: 1-9, 11-19, 21-29 the three suits, 31-34 the winds, 35-37 the dragons;\n"
        "       \"#\" starts a comment; what the file leaves open is dealt at random\n");
}

}  // namespace

int RunServerMain(int argc, char** argv) {
    ServerOptions o;
    o.logTimeouts = true;  // the program's log says who was played for
    std::string portFile;
    // Set before the arguments are read, so that --robot-move can still replace it.
    o.robotMoveMs = 400;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            Usage();
            return 0;
        }
        // Apart from help, each option takes exactly one value, so a name in last place has
        // nothing to read and ends with the usage text.
        if (i + 1 >= argc) {
            Usage();
            return 2;
        }
        const char* value = argv[++i];
        long v = 0;
        bool ok = true;
        // Each branch tests the name and then, inside the same condition, the value. A known name
        // with a bad value fails its branch, matches none of the later names and lands in the last
        // else, just like an unknown name. For example, --match-players 6 is within 4 to 64, but 6
        // % 4 is 2, so it is refused. When an option is repeated, the last value wins.
        if (arg == "--home")
            o.home = value;
        else if (arg == "--port" && (ok = ReadNumber(value, 0, 65535, &v)))
            o.port = uint16_t(v);  // 0: any free
        else if (arg == "--port-file" && (ok = value[0] != 0))
            portFile = value;
        else if (arg == "--tables" && (ok = ReadNumber(value, 1, 1000, &v)))
            o.tables = int(v);
        else if (arg == "--fill-wait" && (ok = ReadNumber(value, -1, 3600000, &v)))
            o.fillWaitMs = int(v);
        else if (arg == "--turn" && (ok = ReadNumber(value, -1, 3600000, &v)))
            o.turnMs = int(v);
        else if (arg == "--claim" && (ok = ReadNumber(value, -1, 3600000, &v)))
            o.claimMs = int(v);
        else if (arg == "--robot-move" && (ok = ReadNumber(value, 0, 60000, &v)))
            o.robotMoveMs = int(v);
        else if (arg == "--robot-tables" && (ok = ReadNumber(value, 0, 1000, &v)))
            o.robotTables = int(v);
        else if (arg == "--ting" && (ok = ReadNumber(value, -1, 3600000, &v)))
            o.tingMs = int(v);
        else if (arg == "--auto-play" && (ok = ReadNumber(value, -1, 3600000, &v)))
            o.autoPlayMs = int(v);
        else if (arg == "--ready-wait" && (ok = ReadNumber(value, 0, 3600000, &v)))
            o.readyWaitMs = int(v);
        else if (arg == "--hold-chair" && (ok = ReadNumber(value, 0, 3600000, &v)))
            o.holdChairMs = int(v);
        else if (arg == "--seed" && (ok = ReadNumber(value, 1, 0x7FFFFFFF, &v)))
            o.seed = uint64_t(v);
        else if (arg == "--deal" && (ok = value[0] != 0))
            o.dealFile = value;
        else if (arg == "--room-options" && (ok = ReadNumber(value, 0, 0x7FFFFFFF, &v)))
            o.roomOptions = uint32_t(v);
        else if (arg == "--match-id" && (ok = ReadNumber(value, 0, 0x7FFFFFFF, &v)))
            o.matchId = int(v);
        else if (arg == "--match-fee" && (ok = ReadNumber(value, 0, 100000000, &v)))
            o.matchFee = int(v);
        else if (arg == "--match-countdown" && (ok = ReadNumber(value, 0, 86400 * 30, &v)))
            o.matchCountdownS = int(v);
        else if (arg == "--match-players" && (ok = ReadNumber(value, 4, 64, &v) && v % 4 == 0))
            o.matchPlayers = int(v);
        else if (arg == "--match-rounds" && (ok = ReadNumber(value, 1, 16, &v)))
            o.matchRounds = int(v);
        else if (arg == "--match-awards")
            o.matchAwards = value;
        else if (arg == "--match-pause" && (ok = ReadNumber(value, 0, 600000, &v)))
            o.matchPauseMs = int(v);
        else if (arg == "--match-min-players" && (ok = ReadNumber(value, 0, 64, &v)))
            o.matchMinPlayers = int(v);
        else
            ok = false;
        if (!ok) {
            std::fprintf(stderr, "kwzp_server: bad argument %s\n", arg.c_str());
            Usage();
            return 2;
        }
    }
    // Done after the loop so that the order of the two options does not matter: --tables 2 with
    // --robot-tables 5 gives 5 tables.
    if (o.robotTables > o.tables) o.tables = o.robotTables;
    GameServer server(o);
    if (!server.Start()) {
        std::fprintf(stderr, "kwzp_server: %s\n", server.Error().c_str());
        return 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // Comes after Start, because with --port 0 the number to write is the one server.Port()
    // reports, not the one in the options. A failure stops the running server, as whoever waits
    // for the file would never learn the port.
    if (!portFile.empty() && !WritePortFile(portFile, server.Port())) {
        std::fprintf(stderr, "kwzp_server: cannot write the port to %s\n", portFile.c_str());
        server.Stop();
        return 1;
    }
    std::fprintf(stderr, "kwzp_server: listening on 127.0.0.1:%u with %d tables\n", unsigned(server.Port()), o.tables);
    while (!g_stop) plat::SleepMs(100);
    // What each table still waited for: the one line that explains a stopped check.
    for (const std::string& line : server.TableWaits(1000))
        std::fprintf(stderr, "kwzp_server: at exit, %s\n", line.c_str());
    // The waits are printed before this call, while the tables are still as the signal found them.
    server.Stop();
    return 0;
}

}  // namespace srv
