/*
 * Compares what the client draws with what the server logged and stored, and the server's records
 * with one another. Settlement lines are parsed into ServerSettlement values, database rows come
 * through server_db, and the check functions set these against a WindowMap or against each other.
 * A check returns an empty string for agreement, else a sentence about the first difference it
 * meets, so the order of its tests decides which one is told. Silver is compared exactly, with
 * fees and gang silver moved in or out first where a figure on the screen leaves them out.
 */
#include "tools/window_check/table_compare.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <utility>

#include "tools/window_check/server_db.h"

namespace wcheck {

const ServerChair* ServerSettlement::Chair(int chair) const {
    for (const ServerChair& c : chairs)
        if (c.chair == chair) return &c;
    return nullptr;
}

const ServerChair* ServerSettlement::OfUser(uint32_t user) const {
    // User 0 is refused even when a chair holds 0, so an unset id cannot match a chair without a
    // user.
    for (const ServerChair& c : chairs)
        if (user != 0 && c.user == user) return &c;
    return nullptr;
}

int ServerSettlement::Winners() const {
    return int(std::count_if(chairs.begin(), chairs.end(), [](const ServerChair& c) { return c.won; }));
}

namespace {

// Reads one chair's part as words: a known key takes the value after it, and a word that is no key
// must be a fan pair. The first word that does not fit ends the loop and fails the part.
bool ReadChair(const std::string& part, ServerChair* out) {
    std::istringstream in(part);
    ServerChair c;
    std::string word;
    bool ok = true;
    while (ok && in >> word) {
        if (word == "chair")
            ok = bool(in >> c.chair);
        else if (word == "user")
            ok = bool(in >> c.user);
        else if (word == "silver")
            ok = bool(in >> c.silver);
        else if (word == "score")
            ok = bool(in >> c.score);
        else if (word == "fee")
            ok = bool(in >> c.fee);
        else if (word == "won") {
            // Read as a number first so that a value other than 0 or 1 fails the line instead of
            // counting as won.
            int won = 0;
            ok = bool(in >> won) && (won == 0 || won == 1);
            c.won = won == 1;
        } else if (word == "gangs")
            ok = bool(in >> c.gangs);
        else if (word == "order")
            ok = bool(in >> c.order);
        else if (word == "from")
            ok = bool(in >> c.from);
        else if (word == "fans") {
            // This number is the total; the single fans follow as words of their own and land in
            // the last branch.
            ok = bool(in >> c.totalFan);
            c.hasFans = ok;
        } else {
            // "28:3" becomes fans[28] = 3. An unknown key fails here too, since it does not start
            // with a number, so a new key in the server's line needs a branch above.
            std::istringstream pair(word);
            int fan = 0, value = 0;
            char colon = 0;
            ok = bool(pair >> fan >> colon >> value) && colon == ':';
            if (ok) c.fans[fan] = value;
        }
    }
    *out = c;
    // The range matters beyond this parser: FanSilverProblem uses the chair number as an index
    // into an array of four.
    return ok && c.chair >= 0 && c.chair < 4;
}

std::string Chair(int c) { return "chair " + std::to_string(c); }

}  // namespace

// Lines of other kinds are passed over, and a settlement line that does not parse is dropped
// without a word, so callers see a missing round rather than an error.
std::vector<ServerSettlement> ReadSettlements(const std::string& log) {
    std::vector<ServerSettlement> out;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        ServerSettlement s;
        // %n stores how many characters were read and does not count in sscanf's result, so three
        // conversions are a full match and `used` is where the rest of the line begins.
        int used = 0;
        if (std::sscanf(line.c_str(), "kwzp_server: table %d: round %d settled: pergang %lld%n", &s.table, &s.round,
                        &s.perGang, &used) != 3)
            continue;
        std::string rest = line.substr(size_t(used));
        // A line without a dealer, or with one outside 0 to 3, still counts as a settlement; its
        // dealer just keeps the default, and FanSilverProblem refuses a negative one.
        int dealer = -1;
        if (std::sscanf(rest.c_str(), " dealer %d", &dealer) == 1 && dealer >= 0 && dealer < 4) s.dealer = dealer;
        bool ok = true;
        // Each bar opens a chair's part, which reaches to the next bar or to the end of the line.
        // What stands before the first bar is not a chair.
        for (size_t bar = rest.find('|'); ok && bar != std::string::npos;) {
            const size_t next = rest.find('|', bar + 1);
            ServerChair c;
            ok = ReadChair(rest.substr(bar + 1, next == std::string::npos ? std::string::npos : next - bar - 1), &c);
            if (ok) s.chairs.push_back(c);
            bar = next;
        }
        // A line cut short after two or three chairs is dropped here, so the checks below can
        // count on four parts.
        if (ok && s.chairs.size() == 4) out.push_back(s);
    }
    return out;
}

// A log that cannot be read gives an empty list, the same as a log without settlements.
std::vector<ServerSettlement> ReadSettlementLog(const std::string& path, uint64_t from) {
    return ReadSettlements(ReadTextFile(path, from).value_or(""));
}

std::string ResultWindowProblem(const WindowMap& map, const ServerSettlement& round) {
    const std::string where = "round " + std::to_string(round.round) + "'s result window: ";
    for (const ServerChair& c : round.chairs) {
        const MapResultRow* row = map.ResultOf(c.chair);
        if (!row) return where + "no row for " + Chair(c.chair);
        if (row->total != c.silver)
            return where + Chair(c.chair) + " shows a silver change of " + std::to_string(row->total) +
                   ", the server settled " + std::to_string(c.silver);
        // The server logs a count of gang units, the window shows silver: 2 units at 100 a gang
        // must show as 200, and a negative count as a loss.
        const long long gangSilver = c.gangs * round.perGang;
        if (row->gangSilver != gangSilver)
            return where + Chair(c.chair) + " shows gang silver " + std::to_string(row->gangSilver) +
                   ", the server's is " + std::to_string(gangSilver);
        if (row->totalFan != c.totalFan)
            return where + Chair(c.chair) + " shows " + std::to_string(row->totalFan) + " fans in all, the server " +
                   std::to_string(c.totalFan);
        // The maps are compared whole, so a fan on one side only is a difference as well as a fan
        // with another value.
        if (row->fans != c.fans) {
            std::string shown, settled;
            // Appended piece by piece: GCC 12's optimiser warns falsely on " " + std::to_string(..).
            for (const auto& [i, v] : row->fans)
                shown.append(" ").append(std::to_string(i)).append(":").append(std::to_string(v));
            for (const auto& [i, v] : c.fans)
                settled.append(" ").append(std::to_string(i)).append(":").append(std::to_string(v));
            return where + Chair(c.chair) + " shows the fans" + (shown.empty() ? " (none)" : shown) +
                   ", the server settled" + (settled.empty() ? " (none)" : settled);
        }
    }
    const MapResultPanel& panel = map.resultPanel;
    // A panel whose seat matches no chair of the round is not checked.
    if (const ServerChair* c = round.Chair(panel.seat)) {
        if (panel.totalFan != c->totalFan)
            return where + "the score panel of " + Chair(panel.seat) + " shows " + std::to_string(panel.totalFan) +
                   " fans, the server " + std::to_string(c->totalFan);
        // The panel's silver is the chair's change with its fee and without its gang silver.
        const long long silver = c->silver + c->fee - c->gangs * round.perGang;
        // With a change of 380, a fee of 20 and one gang unit at 100, the panel must show 380 + 20
        // - 100 = 300.
        if (panel.silver != silver)
            return where + "the score panel of " + Chair(panel.seat) + " shows silver " + std::to_string(panel.silver) +
                   ", the server's settlement makes it " + std::to_string(silver);
    }
    return "";
}

// Checks a settlement against itself, without knowing the silver price of a fan. It first works
// out from the winners' fans how many units each chair pays or receives, then takes the price from
// one chair and demands that it fit the other chairs too.
std::string FanSilverProblem(const ServerSettlement& round) {
    constexpr int kSelfDrawnFan = 28, kDealerFan = 1;
    const std::string where = "round " + std::to_string(round.round) + ": ";
    if (round.dealer < 0) return where + "the settlement line names no dealer";
    long long units[4] = {};
    for (const ServerChair& w : round.chairs) {
        if (!w.won) continue;
        // The order is needed below to tell who had already won when a later winner is paid.
        if (!w.hasFans || w.order < 1) return where + Chair(w.chair) + " won without a fan record";
        // The dealer's fan is part of a winning dealer's total but is paid by different chairs
        // than the rest of the hand, so it is split off here and added for each payer below.
        const long long dealerFan = w.chair == round.dealer ? kDealerFan : 0;
        const long long hand = w.totalFan - dealerFan;
        for (const ServerChair& p : round.chairs) {
            if (p.chair == w.chair) continue;
            long long paid = 0;
            // A self-drawn hand is paid by the chairs still playing: those that did not win, or
            // won after this winner. If a dealer at chair 0 is the sole winner with 9 fans in all,
            // the others pay 8 + 1 each, and the units are 27, -9, -9, -9.
            if (w.fans.count(kSelfDrawnFan)) {
                if (!p.won || p.order > w.order) paid = hand;
            } else if (p.chair == w.from) {
                paid = hand;
            }
            // Outside the branches on purpose: the other three chairs owe a winning dealer this
            // fan even when they pay nothing for the hand. With 9 fans won from chair 2, chair 2
            // pays 9 and the other two pay 1 each.
            paid += dealerFan;
            units[p.chair] -= paid;
            units[w.chair] += paid;
        }
    }
    // The price comes from the first chair with units that gives one other than 0. The division
    // may drop a remainder, but the check below finds it: 905 over 9 units gives 100, and 9 x 100
    // is not 905.
    long long base = 0;
    for (const ServerChair& c : round.chairs)
        if (units[c.chair] != 0 && base == 0) base = (c.silver + c.fee - c.gangs * round.perGang) / units[c.chair];
    for (const ServerChair& c : round.chairs) {
        const long long silver = c.silver + c.fee - c.gangs * round.perGang;
        // A chair without units must have come out at exactly 0 once its fee and gang silver are
        // taken out.
        if (silver != base * units[c.chair])
            return where + Chair(c.chair) + " was settled " + std::to_string(silver) +
                   " silver for the hands, while the fan totals shown make it " + std::to_string(units[c.chair]) +
                   " fans at " + std::to_string(base) + " silver each";
    }
    return "";
}

// Rows are matched by user, not by chair, and the caller must pass the settlement of the same
// round: the row's table and round numbers are not compared here.
std::string SettledRowProblem(const SettledRow& row, const ServerSettlement& round, uint32_t user) {
    const ServerChair* c = round.OfUser(user);
    const std::string where = "round " + std::to_string(round.round) + " of user " + std::to_string(user) + ": ";
    if (!c) return where + "the settlement has no chair of the user";
    if (row.silverDelta != c->silver || row.scoreDelta != c->score)
        return where + "the database holds silver " + std::to_string(row.silverDelta) + " and score " +
               std::to_string(row.scoreDelta) + ", the settlement " + std::to_string(c->silver) + " and " +
               std::to_string(c->score);
    return "";
}

bool ReadAccount(const std::string& db, int user, AccountFigures* out, std::string* error) {
    // The query succeeds without giving a row, so its result alone cannot tell a missing account;
    // this flag does.
    bool found = false;
    std::string failed;
    const bool ok = QueryServerDb(
        db, "SELECT silver, score, won, lost, drawn FROM accounts WHERE user_id = ?", {user},
        [&](const DbRow& r) {
            *out = AccountFigures{user, r.Int64(0), r.Int64(1), r.Int64(2), r.Int64(3), r.Int64(4)};
            found = true;
        },
        &failed);
    if (!found && error) *error = ok ? "no accounts row of user " + std::to_string(user) + " in " + db : failed;
    return found;
}

bool ReadLastRound(const std::string& db, int user, SettledRow* out, std::string* error) {
    std::vector<SettledRow> rows;
    std::string failed;
    // Newest first with a limit of 1 gives the row with the highest id. An empty result is a
    // failure here, although ReadRoundsRows accepts it.
    const bool ok = ReadRoundsRows(db, user, RoundsOrder::NewestFirst, 1, 0, &rows, &failed);
    if (ok && !rows.empty()) {
        *out = rows.front();
        return true;
    }
    if (error) *error = ok ? "no rounds row of user " + std::to_string(user) + " in " + db : failed;
    return false;
}

bool ReadMatchEntries(const std::string& db, int matchId, bool ended, std::vector<MatchEntryFigures>* out,
                      std::string* error) {
    out->clear();
    // The inner query picks the newest run of the match, or with `ended` the newest run in phase
    // 2, so that a run begun since does not hide the finished one. Without such a run MAX gives
    // NULL, which equals nothing: the call then succeeds with an empty list.
    return QueryServerDb(
        db,
        "SELECT user_id, seq, name, points, award, rank, state FROM match_entries WHERE match_id = ?1 AND run ="
        " (SELECT MAX(run) FROM match_runs WHERE match_id = ?1 AND (?2 = 0 OR phase = 2)) ORDER BY seq",
        {matchId, ended ? 1 : 0},
        [out](const DbRow& r) {
            out->push_back(MatchEntryFigures{uint32_t(r.Int64(0)), r.Int(1), r.Bytes(2), r.Int64(3), r.Int64(4),
                                             r.Int(5), r.Int(6)});
        },
        error);
}

// Rebuilds the standing from the settled rounds alone and holds the database's points, place and
// award against it. The points of every entry are checked before the user's place, as the ranking
// below sorts by the stored points.
std::string MatchPlaceProblem(const std::vector<MatchEntryFigures>& entries,
                              const std::vector<ServerSettlement>& rounds, const std::vector<long long>& awards,
                              uint32_t user) {
    // The run's rounds: those whose every player is one of its entries.
    std::map<uint32_t, long long> points;
    // Entered at 0 before the rounds are read: the keys decide which rounds belong to the run, and
    // a player without a round is expected to hold 0 points.
    for (const MatchEntryFigures& e : entries) points[e.user] = 0;
    for (const ServerSettlement& r : rounds) {
        const bool ours = std::all_of(r.chairs.begin(), r.chairs.end(),
                                      [&points](const ServerChair& c) { return points.count(c.user) > 0; });
        // all_of is true for an empty list, so a round without chairs has to be turned away
        // separately.
        if (!ours || r.chairs.empty()) continue;
        for (const ServerChair& c : r.chairs) points[c.user] += c.silver;
    }
    for (const MatchEntryFigures& e : entries)
        if (e.points != points[e.user])
            return "the database holds " + std::to_string(e.points) + " points of user " + std::to_string(e.user) +
                   ", its settled rounds add up to " + std::to_string(points[e.user]);
    std::vector<const MatchEntryFigures*> order;
    for (const MatchEntryFigures& e : entries) order.push_back(&e);
    // More points come first, and equal points go to the lower seq: with 500 points each, seq 2 is
    // placed before seq 5.
    std::stable_sort(order.begin(), order.end(), [](const MatchEntryFigures* a, const MatchEntryFigures* b) {
        return a->points != b->points ? a->points > b->points : a->seq < b->seq;
    });
    const auto at =
        std::find_if(order.begin(), order.end(), [user](const MatchEntryFigures* e) { return e->user == user; });
    if (at == order.end()) return "the database holds no match entry of user " + std::to_string(user);
    const MatchEntryFigures& e = **at;
    // Places count from 1 and awards from index 0. With three awards, place 3 takes awards[2] and
    // place 4 gets 0.
    const int rank = int(at - order.begin()) + 1;
    const long long award = size_t(rank) <= awards.size() ? awards[size_t(rank - 1)] : 0;
    const std::string who = "user " + std::to_string(user) + " (" + std::to_string(e.points) + " points)";
    const std::string held = " place " + std::to_string(e.rank) + ", award " + std::to_string(e.award);
    const std::string decided =
        "; its rounds decide place " + std::to_string(rank) + ", award " + std::to_string(award);
    // Told before the place is compared, so that a user held as having given up is reported as
    // that and not as a wrong place.
    if (e.state == 2) return who + " is held as having given up, with" + held + decided;
    if (e.rank != rank || e.award != award) return "the database holds " + who + " at" + held + decided;
    if (e.state != 0) return who + " is held as out (state " + std::to_string(e.state) + ") at the last table";
    return "";
}

// Names are compared byte for byte, so `name` must be in the encoding the map's plates use. An
// empty plate and a computer player's name get words of their own, because they point to different
// causes than a wrong name does.
std::string PlateNameProblem(const WindowMap& map, int chair, const std::string& name) {
    const MapPlate* p = map.PlateOfChair(chair);
    const std::string plate = "the name plate of chair " + std::to_string(chair);
    if (!p) return "no name plate stands for chair " + std::to_string(chair);
    if (p->name == name) return "";
    if (p->name.empty()) return plate + " shows no name";
    // The room's computer players are 电脑1 to 电脑4 (names in hex: the program's text is GBK).
    const std::string robot = "电脑";
    // rfind from position 0 matches at the start of the name only, which makes it a prefix test.
    return plate + " shows " + (p->name.rfind(robot, 0) == 0 ? "a computer player's name " : "another name ") +
           EncodeHex(p->name) + ", not " + EncodeHex(name);
}

std::string UserListProblem(const WindowMap& map, const AccountFigures& account) {
    const std::string who = "the user list's row of " + std::to_string(account.userId);
    for (const MapRowValues& r : map.rowValues) {
        // The first row with the user's id decides; a later row of the same user is not looked at.
        if (r.userId != account.userId) continue;
        if (r.silver != account.silver || r.score != account.score)
            return who + " shows silver " + std::to_string(r.silver) + " and score " + std::to_string(r.score) +
                   ", the database holds " + std::to_string(account.silver) + " and " + std::to_string(account.score);
        return "";
    }
    return who + " is missing";
}

std::string PlayerCardProblem(const WindowMap& map, const AccountFigures& account) {
    if (map.cardUser < 0) return "no player card shows";
    if (map.cardUser != account.userId)
        return "the player card shows user " + std::to_string(map.cardUser) + ", not " + std::to_string(account.userId);
    // These labels are compared with the card's text after its spaces are taken out, so they are
    // written without padding.
    const std::pair<const char*, long long> expected[] = {
        {"银子", account.silver}, {"积分", account.score}, {"赢局", account.won},
        {"输局", account.lost},   {"和局", account.drawn},
    };
    // The full-width colon takes more than one byte, so the figure starts colon.size() bytes after
    // it, not one.
    const std::string colon = "：";
    for (const auto& [label, figure] : expected) {
        bool found = false;
        for (const std::string& line : map.cardLines) {
            const size_t at = line.find(colon);
            if (at == std::string::npos) continue;
            // A card may pad a label to line it up, as in "银 子", so the spaces go before the
            // comparison.
            std::string name;
            for (char c : line.substr(0, at))
                if (c != ' ') name += c;
            if (name != label) continue;
            // The search goes on after a match, so a label that appears on two lines must show the
            // right figure on both.
            found = true;
            // strtoll stops at the first character that is no digit, so text behind the figure
            // does no harm; a line without a number reads as 0.
            const long long shown = std::strtoll(line.c_str() + at + colon.size(), nullptr, 10);
            if (shown != figure)
                return "the player card of " + std::to_string(account.userId) + " shows " + std::to_string(shown) +
                       " in its line " + line + ", the database holds " + std::to_string(figure);
        }
        if (!found) return "the player card of " + std::to_string(account.userId) + " has no line of " + label;
    }
    return "";
}

namespace {

// The table by seats counted from the own seat (0 the own, then in turn), sorted within each.
struct SeatPiles {
    // The key is the place counted from the own seat, which lets two maps be compared although
    // their seats are numbered from different chairs.
    std::map<int, std::vector<int>> hand, melds, discards, laid;
};

void PilesOf(const WindowMap& map, int own, SeatPiles* out) {
    // C++ keeps the sign in a remainder, hence the second step: seat 1 seen from seat 3 gives -2,
    // then 2, the place opposite.
    auto place = [own](int seat) { return ((seat - own) % 4 + 4) % 4; };
    for (const MapTile& t : map.tiles) out->hand[place(t.seat)].push_back(t.tile);
    // Tile and kind are packed into one number so that both are compared: tile 5 of kind 2 becomes
    // 82. This is unambiguous as long as a kind stays between 0 and 15.
    for (const MapMeldTile& m : map.melds) out->melds[place(m.seat)].push_back(m.tile * 16 + m.kind);
    for (const MapDiscard& d : map.discards) out->discards[place(d.seat)].push_back(d.tile);
    for (const MapLaidTile& l : map.laid) out->laid[place(l.seat)].push_back(l.tile);
    // Sorted because the two maps may list the same pile in another order; the order of the
    // discards is therefore not compared.
    for (auto* piles : {&out->hand, &out->melds, &out->discards, &out->laid})
        for (auto& [seat, tiles] : *piles) std::sort(tiles.begin(), tiles.end());
}

std::string Tiles(const std::vector<int>& tiles) {
    std::string text;
    for (int t : tiles) text.append(" ").append(std::to_string(t));
    return text.empty() ? " (none)" : text;
}

}  // namespace

std::string TableEndProblem(const WindowMap& live, int liveSeat, const WindowMap& replay, int replaySeat) {
    return TableProblem(live, liveSeat, "the live table ended with", replay, replaySeat, "the replay's end shows");
}

// Both tables are turned to their own seat first, and then four piles of four places are compared
// one by one. The two names begin the halves of the message, so that the same comparison serves
// other pairs of tables than a live one and its replay.
std::string TableProblem(const WindowMap& live, int liveSeat, const std::string& liveName, const WindowMap& replay,
                         int replaySeat, const std::string& replayName) {
    if (liveSeat < 0 || replaySeat < 0) return "the own seat of the live table or of the replay is unknown";
    SeatPiles a, b;
    PilesOf(live, liveSeat, &a);
    PilesOf(replay, replaySeat, &b);
    // Only the own hand stands face up on the live table; hands laid down at the end stand no more.
    a.hand = {{0, a.hand[0]}};
    b.hand = {{0, b.hand[0]}};
    // If one side has already laid its own hand down, the standing hands cannot match, so both are
    // left out and the laid tiles have to show the difference.
    if (a.hand[0].empty() || b.hand[0].empty()) a.hand = b.hand = {};
    // The entries refer to the piles in a and b instead of copying them, so changes to the hands
    // must come before this.
    const struct {
        const char* what;
        const std::map<int, std::vector<int>>& live;
        const std::map<int, std::vector<int>>& replay;
    } piles[] = {{"standing hand", a.hand, b.hand},
                 {"melds (tile x 16 + kind)", a.melds, b.melds},
                 {"discards", a.discards, b.discards},
                 {"laid-down hand (-1 face down)", a.laid, b.laid}};
    for (const auto& p : piles)
        for (int seat = 0; seat < 4; ++seat) {
            // find is used because the maps are const here; a place without an entry counts as an
            // empty pile, equal to one that is there but empty.
            const auto l = p.live.find(seat), r = p.replay.find(seat);
            const std::vector<int> none;
            const std::vector<int>& lt = l == p.live.end() ? none : l->second;
            const std::vector<int>& rt = r == p.replay.end() ? none : r->second;
            if (lt != rt)
                return replayName + " the " + p.what + " of the seat " + std::to_string(seat) + " after the own as" +
                       Tiles(rt) + ", " + liveName + Tiles(lt);
        }
    return "";
}

// Counts backs among the standing tiles, or among the laid ones if none stand. Having no tiles at
// all is a problem of its own, as otherwise an empty board would pass with 0 backs.
std::string OwnHandFaceProblem(const WindowMap& map, int seat) {
    const std::vector<MapTile> standing = map.SeatTiles(seat);
    int backs = 0, count = 0;
    for (const MapTile& t : standing) {
        // A negative face means that the map does not tell it, which must not be taken for a tile
        // lying face up.
        if (t.face < 0) return "the screen map does not tell the tiles' faces";
        backs += t.face == 0;
        ++count;
    }
    // A hand laid down after its hu stands no more: its laid tiles show their faces.
    if (standing.empty())
        for (const MapLaidTile& l : map.laid)
            if (l.seat == seat) {
                // For laid tiles the id itself tells: below 0 the tile lies face down.
                backs += l.tile < 0;
                ++count;
            }
    if (count == 0) return "no hand at the bottom of the replay board";
    if (backs == 0) return "";
    return "the hand at the bottom of the replay shows " + std::to_string(backs) + " of its " + std::to_string(count) +
           " tiles face down (seat " + std::to_string(seat) + (standing.empty() ? ", laid down)" : ")");
}

// Gives -1 when the section or the setting is missing. If the setting appears more than once in
// the section, the last valid line wins.
int IniVoice(const std::string& ini) {
    std::istringstream lines(ini);
    std::string line, section;
    int voice = -1;
    while (std::getline(lines, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty() && line.front() == '[') {
            section = line;
            continue;
        }
        int value = 0;
        char rest = 0;
        // %c catches a character behind the number, so a result of 1 means the line ended there:
        // "Voice=1" is taken, "Voice=1x" gives 2 and is passed over. The trailing carriage return
        // and spaces had to go first for this reason. The blanks in the format also match no blank
        // at all.
        if (section == "[GAMESET]" && std::sscanf(line.c_str(), "Voice = %d%c", &value, &rest) == 1) voice = value;
    }
    return voice;
}

std::string VoiceCirclesProblem(const WindowMap& map, int voice) {
    const MapSetting* dialect = map.Setting(kDialectVoiceBox);
    const MapSetting* mandarin = map.Setting(kMandarinVoiceBox);
    if (!dialect || !mandarin) return "the settings board shows no voice circles";
    // The circles exclude each other, so the board must show exactly one of them checked before it
    // can be read as a voice.
    if (dialect->checked == mandarin->checked)
        return std::string("the settings board shows ") + (dialect->checked ? "both" : "neither") +
               " of the voice circles checked";
    // Mandarin is voice 1 and the dialect voice 0, so the -1 that IniVoice gives for a missing
    // setting agrees with neither.
    const int shown = mandarin->checked ? 1 : 0;
    if (shown != voice)
        return "the settings board shows voice " + std::to_string(shown) + " checked, " + std::to_string(voice) +
               " was chosen";
    return "";
}

}  // namespace wcheck
