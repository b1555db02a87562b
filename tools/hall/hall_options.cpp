/*
 * Turns the command line into a HallConfig in two passes. The first walks the arguments and stores
 * each value, but only collects the seat texts, since checking them needs the table, chair,
 * look-on flag and user id, which may come later on the line. The second reads each seat through
 * ParseSeatedUser, compares it with the hall's own user and the seats accepted before it, and
 * appends it to the config. The first problem found ends the parse with false and a sentence in
 * *error.
 */
#include "tools/hall/hall_options.h"

#include <cstdlib>

#include "platform/textcodec.h"
#include "tools/hall/hall_player_query.h"

namespace halltool {

const char* const kHallUsage =
    "usage: kwzp_hall --client PATH [--server HOST] [--port N] [--user ID] [--name NAME] [--table T]\n"
    "                 [--chair C] [--lookon] [--seat CHAIR:ID[:NAME]]... [--room-type N]\n"
    "                 [--match ID [--match-fee N] [--match-name NAME]]\n"
    "The hall follows its table on the server (--server, --port) as the platform tells a hall: who\n"
    "sits and who looks on, as they come and go, with their accounts' names and figures. It tells\n"
    "its client of each onlooker who arrives, and an onlooker's client that the player he watches\n"
    "left. --name is the user's name on the server's account.\n"
    "--seat names a further user seated at the table (chair 0 to 3, one user a chair, not the hall's\n"
    "own chair unless --lookon), for a server that does not tell the hall its table.\n"
    "Commands on standard input, one a line:\n"
    "  looker ID NAME   tell the client that user ID, named NAME, looks on\n"
    "  left ID CHAIR    tell the client that the player ID at CHAIR left the table\n"
    "  quit             end the hall and its client\n"
    "SIGTERM, SIGINT and SIGHUP end the hall and its client and put the client's settings back.\n"
    "kwzp_hall --help prints this text.\n";

// Works on *config in place: an option that is not given keeps the value held on entry, and others
// is appended to, not cleared. After a false return the values read so far stay in *config.
bool ParseHallArguments(const std::vector<std::string>& args, HallConfig* config, std::string* error) {
    HallConfig& c = *config;
    std::vector<std::string> seats;  // read once the table is known
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves the loop's own index, captured by reference, so a value is not read again as an
        // option. Past the last argument it gives an empty text, which atoi turns into 0.
        auto next = [&]() -> std::string { return i + 1 < args.size() ? args[++i] : ""; };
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
        else if (a == "--seat")
            seats.push_back(next());
        else if (a == "--match")
            c.match.matchId = std::atoi(next().c_str());
        else if (a == "--match-fee")
            c.match.fee = std::atoi(next().c_str());
        else if (a == "--match-name")
            c.match.name = plat::Utf8ToGbk(next());
        else if (a == "--room-type")  // e.g. 0x1000000: silver moves through the input bar
            c.room.type = int32_t(std::strtol(next().c_str(), nullptr, 0));
        else {
            *error = "unknown argument " + a;
            return false;
        }
    }
    // The client path is the one option that must be given; a --client without a value ends up
    // here too.
    if (c.clientPath.empty()) {
        *error = "--client PATH is needed";
        return false;
    }
    // Runs after all options are read, so "--seat 1:7 --chair 1" is refused just like "--chair 1
    // --seat 1:7".
    for (const std::string& arg : seats) {
        HallUser u;
        if (!ParseSeatedUser(arg, c.table, &u)) {
            *error = "--seat wants CHAIR:ID[:NAME], chair 0 to 3: " + arg;
            return false;
        }
        // The client refuses a visit whose table has two users on one chair.
        if (!c.lookOn && u.chair == c.chair) {
            *error = "--seat " + arg + ": chair " + std::to_string(u.chair) + " is the hall's own user's";
            return false;
        }
        // Compares with each seat accepted so far, so no two entries of others share a chair or an
        // id. When both clash, the message names the chair.
        for (const HallUser& other : c.others)
            if (other.chair == u.chair || other.userId == u.userId) {
                *error = "--seat " + arg + ": " +
                         (other.chair == u.chair ? "chair " + std::to_string(u.chair) + " is already taken"
                                                 : "user " + std::to_string(u.userId) + " is already seated");
                return false;
            }
        // Unlike the chair check, this one holds with --lookon as well: an onlooker cannot also be
        // seated.
        if (u.userId == c.userId) {
            *error = "--seat " + arg + ": user " + std::to_string(u.userId) + " is the hall's own user";
            return false;
        }
        c.others.push_back(u);
    }
    return true;
}

}  // namespace halltool
