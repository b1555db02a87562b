// The window check's comparisons of what the screen shows with the local server: its settlement
// log line of each round and its SQLite database. Kept apart from the clicks so that they can be
// tried on made-up maps, log lines and rows.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/window_check/play_scenarios.h"
#include "tools/window_check/window_map.h"

namespace wcheck {

// One chair of a round as the server settled it.
struct ServerChair {
    int chair = -1;
    uint32_t user = 0;  // 0: a computer player
    long long silver = 0, score = 0, fee = 0, gangs = 0;
    bool won = false;
    bool hasFans = false;  // the record held a fan record for the chair
    int totalFan = 0;
    int order = 0, from = -1;  // the hu order (1, 2, ...) and the chair a discard was won from
    std::map<int, int> fans;   // fan index -> value, the non-zero ones
};

// A settlement line of the server's log ("table T: round R settled: pergang P | chair C user U
// silver S score S fee F won 0|1 [gangs G fans T I:V...] | ...").
struct ServerSettlement {
    int table = -1, round = -1;
    long long perGang = 0;
    int dealer = -1;  // -1: the line does not tell
    std::vector<ServerChair> chairs;
    const ServerChair* Chair(int chair) const;
    const ServerChair* OfUser(uint32_t user) const;
    // The chairs that won (a round goes on after a hu until one chair is left playing).
    int Winners() const;
};

// Every settlement line of the log's text, in order.
std::vector<ServerSettlement> ReadSettlements(const std::string& log);
// Every settlement line of the log file from offset `from` on (none when it cannot be read).
std::vector<ServerSettlement> ReadSettlementLog(const std::string& path, uint64_t from = 0);

// "" when every row of the result window (and its score panel) shows the server's settlement:
// each chair's silver change, gang silver, fan total and fans; else the first difference.
std::string ResultWindowProblem(const WindowMap& map, const ServerSettlement& round);

// "" when the silver each chair paid or received for the hands (its change with its fee and without
// its gang silver) is the fan totals settled for the winners times one base: a self-drawn winner
// (自摸 among its fans) from every chair still playing at its hu order, another from the chair it
// won from, the dealer's dealer fan from every other chair. Else the first chair that differs.
std::string FanSilverProblem(const ServerSettlement& round);

// "" when the database's row of the user agrees with the settlement's chair of the user.
std::string SettledRowProblem(const SettledRow& row, const ServerSettlement& round, uint32_t user);

// An account's figures as the server's database holds them.
struct AccountFigures {
    int userId = 0;
    long long silver = 0, score = 0;
    long long won = 0, lost = 0, drawn = 0;
};

// The account's row of the accounts table; false (with the reason) when it cannot be read.
bool ReadAccount(const std::string& db, int user, AccountFigures* out, std::string* error);

// The user's last row of the rounds table; false (with the reason) when there is none.
bool ReadLastRound(const std::string& db, int user, SettledRow* out, std::string* error);

// "" when the user list shows the account's silver and score in its row; else the difference.
std::string UserListProblem(const WindowMap& map, const AccountFigures& account);

// "" when the player card shows the account: its user, and the figures of its silver, score,
// won, lost and drawn lines ("label ： figure"); else the first difference.
std::string PlayerCardProblem(const WindowMap& map, const AccountFigures& account);

// A match entry as the server's database holds it.
struct MatchEntryFigures {
    uint32_t user = 0;
    int seq = 0;       // the sign-up order
    std::string name;  // GBK
    long long points = 0, award = 0;
    int rank = 0;    // the final place, 0 while unplaced
    int state = -1;  // 0 in (or placed at the last table), 1 out, 2 gave up
};

// The entries of the match's latest run, or with `ended` of the latest run that ended, in sign-up
// order; false (with the reason) when the database cannot be read.
bool ReadMatchEntries(const std::string& db, int matchId, bool ended, std::vector<MatchEntryFigures>* out,
                      std::string* error);

// "" when the user's place and award in a match of one table (every player a finalist) are the ones
// its rounds decide: the entries ranked by the points the settled rounds add up to (which the
// database must hold too), ties by sign-up order, the awards by place from the first; and the user
// is not out nor marked as having given up. Else the first difference.
std::string MatchPlaceProblem(const std::vector<MatchEntryFigures>& entries,
                              const std::vector<ServerSettlement>& rounds, const std::vector<long long>& awards,
                              uint32_t user);

// "" when the name plate of `chair` shows `name`; else what it shows (no plate, no name, a
// computer player's name or another).
std::string PlateNameProblem(const WindowMap& map, int chair, const std::string& name);

// "" when the replay's end shows the table the live round ended with: the own seat's standing
// hand (when both still stand), and every seat's melds, discards and laid-down hand (with the
// faces shown); else the first difference. Seats are counted from the own seat of each
// (`liveSeat`, `replaySeat`: the map's seat numbers).
std::string TableEndProblem(const WindowMap& live, int liveSeat, const WindowMap& replay, int replaySeat);
// The same of any two tables, each named in the difference ("<replayName> the melds ... as ...,
// <liveName> ...").
std::string TableProblem(const WindowMap& live, int liveSeat, const std::string& liveName, const WindowMap& replay,
                         int replaySeat, const std::string& replayName);

// "" when a replay's own hand (the map's `seat`) shows every face: its standing tiles, or once it
// was laid down after a hu, its laid tiles; else what is wrong. Another seat's standing hand is
// never judged, though it may be the lowest one left on the screen.
std::string OwnHandFaceProblem(const WindowMap& map, int seat);

// The settings board's voice circles (its box numbers) and the ini file's word for each.
constexpr int kDialectVoiceBox = 5, kMandarinVoiceBox = 6;

// The [GAMESET] Voice word of an ini file's text; -1 when it holds none.
int IniVoice(const std::string& ini);

// "" when the settings board's voice circles show `voice` (0 the dialect, 1 Mandarin) checked and
// the other not; else what they show.
std::string VoiceCirclesProblem(const WindowMap& map, int voice);

}  // namespace wcheck
