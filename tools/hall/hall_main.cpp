// kwzp_hall: starts the game client as the hall would and serves it on 127.0.0.1's desktop.
// Usage: kwzp_hall --client PATH [--server HOST] [--port N] [--user ID] [--name NAME] [--table T]
//                  [--chair C] [--lookon] [--seat CHAIR:ID[:NAME]]... [--room-type N]
//                  [--match ID [--match-fee N] [--match-name NAME]]
// --match starts the client in match mode, into the match ID of the local server's match room
// (kwzp_server --match-id ID); --match-fee is the fee the client shows (the server's --match-fee).
// The hall follows its table on the local server (who sits and who looks on, with their
// accounts) and tells its client as the platform's hall does; see kHallUsage.
// --seat names a further user seated at the table. Each chair holds one user, and the hall's own
// chair is not a --seat's unless --lookon; a clash ends the hall with exit code 2.
// SIGTERM, SIGINT and SIGHUP end the client and put its settings back; after a SIGKILL the next
// hall does (see ClientSettingsGuard).
// The hall key and the advert whitelist's key are the client's settings ([Connection] HallKey and
// AdvertKey of connection.ini in the home folder), read from the same file, never given on the
// command line.
// Commands on standard input, one a line: "looker ID NAME", "left ID CHAIR", "quit".
// Every record received is printed.
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/key_setting.h"
#include "platform/startup_trace.h"
#include "platform/textcodec.h"
#include "tools/hall/hall_advert_page.h"
#include "tools/hall/hall_options.h"
#include "tools/hall/hall_player_query.h"
#include "tools/hall/stand_in_hall.h"

namespace {

// Set by SIGTERM, SIGINT and SIGHUP: the main loop ends, and the hall's destructor puts the
// client's settings back and ends the client.
volatile sig_atomic_t g_stopSignal = 0;
void OnStopSignal(int sig) { g_stopSignal = sig; }

}  // namespace

int main(int argc, char** argv) {
    plat::StartupTrace("hall main");
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction sa {};
        sa.sa_handler = OnStopSignal;
        sa.sa_flags = SA_RESTART;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, nullptr);
    }
    ::umask(077);  // whatever the hall writes is its user's alone
    halltool::HallConfig c;
    std::string error;
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::printf("%s", halltool::kHallUsage);
        return 0;
    }
    if (!halltool::ParseHallArguments(std::vector<std::string>(argv + 1, argv + argc), &c, &error)) {
        std::fprintf(stderr, "kwzp_hall: %s\n%s", error.c_str(), halltool::kHallUsage);
        return 2;
    }
    if (c.match.matchId != 0) c.match.page = "http://127.0.0.1/match?mid=" + std::to_string(c.match.matchId);
    // The players as the local server of this data folder holds them, levels by its scale.
    c.accountsPath = plat::DataFolderText() + "kwzp_server.db";
    c.room.levelNames = halltool::LevelNames();
    // The client's key file: a missing file is made with all three keys, as the client makes it.
    const std::string keyPath = plat::DataFolderText() + "connection.ini";
    const auto loadKey = [&](const char* name, const char* what, plat::Key16* key) {
        const plat::KeySettingStatus status =
            plat::LoadKeySetting(keyPath, "Connection", name, {"Key", "HallKey", "AdvertKey"}, key);
        if (status == plat::KeySettingStatus::Loaded || status == plat::KeySettingStatus::Created) return true;
        std::fprintf(stderr, "kwzp_hall: the %s in %s %s\n", what, keyPath.c_str(),
                     status == plat::KeySettingStatus::NotPrivate ? "is in a file others may read; not used"
                     : status == plat::KeySettingStatus::Invalid  ? "is not 32 hex digits"
                                                                  : "cannot be read or made");
        return false;
    };
    if (!loadKey("HallKey", "hall key", &c.key)) return 1;
    // The server's key, for the hall's watch of its table (the client speaks with the same key).
    if (!loadKey("Key", "server key", &c.serverKey)) return 1;
    c.watchTable = true;
    {
        // The client looks for the hall's files beside the hall program the pointer file names.
        char exe[4096];
        const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        const size_t slash = keyPath.find_last_of('/');
        if (n > 0 && slash != std::string::npos &&
            !halltool::PublishHallProgram(keyPath.substr(0, slash + 1), plat::Utf8ToGbk(std::string(exe, size_t(n)))))
            std::fprintf(stderr, "kwzp_hall: the hall pointer file could not be written\n");
    }
    // The advert page of the client's advert bar, served on 127.0.0.1 and whitelisted in the hall's
    // data folder, where the client reads it (the hall's own folder is only read).
    halltool::AdvertPageServer advert;
    plat::Key16 advertKey{};
    if (loadKey("AdvertKey", "advert whitelist's key", &advertKey) &&
        advert.Start(plat::DataFolderText() + "hall/", advertKey, c.gameId, c.match.matchId)) {
        c.room.webHost = advert.Host();
        c.shopHost = advert.Host();  // the same server answers the shop's pages
        c.pageHost = advert.Host();
        if (c.match.matchId != 0) c.match.page = advert.MatchPage(c.match.matchId);
    } else
        std::fprintf(stderr, "kwzp_hall: no advert page (the advert bar shows its score page)\n");
    halltool::StandInHall hall(c);
    if (!hall.Start()) {
        for (const auto& l : hall.Log()) std::printf("%s\n", plat::GbkToUtf8(l).c_str());
        return 1;
    }
    size_t printed = 0;
    std::string pending;
    bool commands = true;  // standard input open
    for (;;) {
        if (g_stopSignal != 0) {
            std::printf("stopped by signal %d\n", int(g_stopSignal));
            std::fflush(stdout);
            return 128 + int(g_stopSignal);
        }
        hall.PumpUntil(nullptr, 50);
        for (; printed < hall.Log().size(); ++printed)
            std::printf("%s\n", plat::GbkToUtf8(hall.Log()[printed]).c_str());
        std::fflush(stdout);
        if (!hall.ClientRunning()) {
            std::printf("client ended\n");
            return 0;
        }
        pollfd p{0, POLLIN, 0};
        if (!commands || poll(&p, 1, 0) <= 0) continue;
        char buf[512];
        ssize_t n = read(0, buf, sizeof buf);
        if (n == 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) commands = n > 0;
        if (n <= 0) continue;
        pending.append(buf, size_t(n));
        size_t nl;
        while ((nl = pending.find('\n')) != std::string::npos) {
            std::istringstream cmd(pending.substr(0, nl));
            pending.erase(0, nl + 1);
            std::string verb;
            cmd >> verb;
            if (verb == "quit") return 0;
            if (verb == "looker") {
                halltool::HallUser u;
                std::string name;
                cmd >> u.userId >> name;
                u.name = plat::Utf8ToGbk(name);
                u.table = c.table;
                u.lookOn = 1;
                hall.SendLookerEnter(u);
            } else if (verb == "left") {
                int id = 0, chair = 0;
                cmd >> id >> chair;
                hall.SendPlayerLeft(id, chair);
            }
        }
    }
}
