// kwzp_hall: starts the game client as the hall would and serves it on 127.0.0.1's desktop.
// Usage: kwzp_hall --client PATH [--server HOST] [--port N] [--user ID] [--name NAME] [--table T]
//                  [--chair C] [--lookon] [--seat CHAIR:ID[:NAME]]... [--room-type N]
//                  [--match ID [--match-fee N] [--match-name NAME]]
// --match starts the client in match mode, into the match ID of the local server's match room
// (kwzp_server --match-id ID); --match-fee is the fee the client shows (the server's --match-fee).
// --seat names a user seated at the table, as the hall knows its tables: an onlooker's client
// learns the seated players from the hall alone while a round runs.
// The hall key is the client's setting ([Connection] HallKey of connection.ini in the home
// folder), read from the same file, never given on the command line.
// Commands on standard input, one a line: "looker ID NAME", "left ID CHAIR", "quit".
// Every record received is printed.
#include <poll.h>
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
#include "tools/hall/hall_player_query.h"
#include "tools/hall/stand_in_hall.h"

int main(int argc, char** argv) {
    plat::StartupTrace("hall main");
    ::umask(077);  // whatever the hall writes is its user's alone
    halltool::HallConfig c;
    std::vector<std::string> seats;  // read once the table is known
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--client")
            c.clientPath = next();
        else if (a == "--server")
            c.server = next();
        else if (a == "--port")
            c.port = std::atoi(next().c_str());
        else if (a == "--user")
            c.userId = std::atoi(next().c_str());
        else if (a == "--name")
            c.userName = plat::Utf8ToGbk(next());
        else if (a == "--table")
            c.table = std::atoi(next().c_str());
        else if (a == "--chair")
            c.chair = std::atoi(next().c_str());
        else if (a == "--lookon")
            c.lookOn = true;
        else if (a == "--seat") {
            const std::string arg = next();
            halltool::HallUser u;
            seats.push_back(arg);
            if (!halltool::ParseSeatedUser(arg, 0, &u)) {
                std::fprintf(stderr, "kwzp_hall: --seat wants CHAIR:ID[:NAME], chair 0 to 3: %s\n", arg.c_str());
                return 2;
            }
        } else if (a == "--match")
            c.match.matchId = std::atoi(next().c_str());
        else if (a == "--match-fee")
            c.match.fee = std::atoi(next().c_str());
        else if (a == "--match-name")
            c.match.name = plat::Utf8ToGbk(next());
        else if (a == "--room-type")  // e.g. 0x1000000: silver moves through the input bar
            c.room.type = int32_t(std::strtol(next().c_str(), nullptr, 0));
        else {
            std::fprintf(stderr, "kwzp_hall: unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    for (const std::string& arg : seats) {
        halltool::HallUser u;
        if (halltool::ParseSeatedUser(arg, c.table, &u)) c.others.push_back(u);
    }
    if (c.match.matchId != 0) c.match.page = "http://127.0.0.1/match?mid=" + std::to_string(c.match.matchId);
    if (c.clientPath.empty()) {
        std::fprintf(stderr,
                     "usage: kwzp_hall --client PATH [--server HOST] [--port N] [--user ID] ... [--match ID]\n");
        return 2;
    }
    // The client's key file: a missing file is made with both keys, as the client makes it.
    const std::string keyPath = plat::DataFolderText() + "connection.ini";
    const plat::KeySettingStatus keyStatus =
        plat::LoadKeySetting(keyPath, "Connection", "HallKey", {"Key", "HallKey"}, &c.key);
    if (keyStatus != plat::KeySettingStatus::Loaded && keyStatus != plat::KeySettingStatus::Created) {
        std::fprintf(stderr, "kwzp_hall: the hall key in %s %s\n", keyPath.c_str(),
                     keyStatus == plat::KeySettingStatus::NotPrivate ? "is in a file others may read; not used"
                     : keyStatus == plat::KeySettingStatus::Invalid  ? "is not 32 hex digits"
                                                                     : "cannot be read or made");
        return 1;
    }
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
    if (advert.Start(plat::DataFolderText() + "hall/", c.key, c.gameId, c.match.matchId)) {
        c.room.webHost = advert.Host();
        c.shopHost = advert.Host();  // the same server answers the shop's pages
        c.pageHost = advert.Host();
        for (const std::string& arg : seats) {
            halltool::HallUser u;
            if (halltool::ParseSeatedUser(arg, c.table, &u)) c.others.push_back(u);
        }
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
    for (;;) {
        hall.PumpUntil(nullptr, 50);
        for (; printed < hall.Log().size(); ++printed)
            std::printf("%s\n", plat::GbkToUtf8(hall.Log()[printed]).c_str());
        std::fflush(stdout);
        if (!hall.ClientRunning()) {
            std::printf("client ended\n");
            return 0;
        }
        pollfd p{0, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) continue;
        char buf[512];
        ssize_t n = read(0, buf, sizeof buf);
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
