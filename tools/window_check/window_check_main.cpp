// Plays the client through its real window: reads the client's screen map, clicks with xdotool as a
// player would (start, the opening decision, claims, discards), counts the rounds the server
// settles for the user, then chats, opens the settings and leaves through the exit board. Fails on
// a crash, a hung window, a round that does not end or a step the screen does not offer.
//
//   kwzp_window_check --map FILE --db FILE --user ID --pid PID --window WID --shots DIR
//                     [--rounds N] [--round-timeout S] [--max-growth-mb MB] [--require-chat]
//                     [--expect-win] [--idle] [--panels sender|peer --peer-user ID [--protect DIGITS]]
//                     [--match ID] [--replay-view] [--lookon player|ask-allow|ask-refuse]
//                     [--server-log FILE [--session PLAYED,IDLE] [--leave exit-board|force-quit|close|last-wait]]
//                     [--match-peer ID [--match-first]] [--match-rounds N] [--match-awards A,B,...]
//                     [--settle-log FILE] [--settings-ini FILE] [--table-end FILE] [--table-ends DIR]
//                     [--scores leave|back|stay --score-dir DIR --score-peer ID]
// --expect-win: the seeded second round must end with the user's hu, settled as the user's win.
// --idle: only the start button is clicked; the server's time-outs and auto-play play the rounds.
// --match ID: a client in match mode signs up to the match ID and plays it to the result dialog.
// --scores ROLE: the score page scenario (score_scenarios.h): rounds left to the server's auto-play,
//   each client's score page compared with the server's log and database and with the other's.
// --lookon ROLE: the look-on scenario (lookon_scenarios.h): the player draws in the lottery, opens the
//   shop and answers the onlookers' boxes; an onlooker asks to see the tiles.
// --replay-view: the client plays a replay file (kwzp --replay FILE); its board must step through it.
// --server-log FILE: the local server's log is watched: every round start must show a fresh table,
//   the client must ask for its draws, auto-play may start only from a time-out of the user's, and
//   a claim click must change the screen (a dead button fails).
// --session PLAYED,IDLE: PLAYED rounds played at a person's pace (claims peng, gang and hu, declares
//   ting), IDLE rounds left alone on auto-play with the result window up, one more taken back from
//   auto-play, then the client is left between rounds through the exit board.
// --settle-log FILE (or --server-log): each result window's rows are compared with the server's
//   settlement line of the round and the user's rounds row, and the user list with the account.
// --table-end FILE: the table last seen is kept there (the map and "endseat SEAT");
//   with --replay-view the replay is played to its end, which must show that table (a table whose
//   end never showed, with no "endtime" line, is told and not compared).
// --table-ends DIR (with --server-log): each round's end table is kept in DIR/end-NN.map.
// --settings-ini FILE: the other voice is chosen in the settings by its circle and confirmed; the
//   ini file must hold it and the board opened again must show it.
// --leave force-quit: mid-round the user asks to leave, the others agree and the client must close.
// --leave close (with --match): the finished match is left by the window's close button.
// --leave exit-board (with --match): mid-round the running match is left through the exit board.
// --come-back FILE (with --match): the match's first round is left to the server's time-outs and
// auto-play, and as its result shows the client is ended,
// its header kept in FILE, and the check exits with 3; with --resume the client started again must
// be back inside the wait before the next round, with that header's round and the match clock
// counting on, at its own chair (its hand at the bottom, its name on the plate there).
// --match-peer ID (with --match): the match's other client; it signs up first with --match-first
// (and then, its chair left to the server's time-outs and auto-play, watches ID's plate keep its
// name from the first round's result through the next round's), else this one signs up after it.
// --leave last-wait (with --match, --match-rounds N): in the last round's wait the match is given
// up through the close button and the exit board, and the client must close.
// --match-awards A,B,...: once the match is over, the user's place and award must be the ones its
// rounds decide (the server's awards by place).
// In a match every round's result window is left up and must stay at least 3 s.
// Our headers first: Xlib defines words such as Below as macros.
#include "platform/clock.h"
#include "platform/sync.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tools/window_check/lookon_scenarios.h"
#include "tools/window_check/match_scenarios.h"
#include "tools/window_check/panel_scenarios.h"
#include "tools/window_check/play_scenarios.h"
#include "tools/window_check/score_scenarios.h"
#include "tools/window_check/server_db.h"
#include "tools/window_check/session_rules.h"
#include "tools/window_check/table_compare.h"
#include "tools/window_check/window_map.h"

extern char** environ;

namespace {

using namespace wcheck;

// The board's and the main view's command codes the check clicks.
constexpr uint32_t kResultOk = 80001143, kStart = 80001127, kChi = 80001129, kPeng = 80001130, kGang = 80001131,
                   kHu = 80001132, kPass = 80001133, kTingNo = 80001174, kDeclareTing = 80001177, kSettings = 80000085,
                   kClose = 80000088, kLeaveAndClose = 80000089, kCloseWindow = 80000090;
// The settings board's OK and cancel.
constexpr uint32_t kSettingsOk = 19840378, kSettingsCancel = 19840379;
// The exit board's cancel button hides the board with the engine's deactivate event; mid-round the
// close button opens the force-quit request box instead.
constexpr uint32_t kDeactivate = 19840323 + 53, kBoxOk = 80000002, kBoxCancel = 80000003;
// The board's auto-play button (it toggles the switch).
constexpr uint32_t kAutoPlayButton = 80001139;
// Auto-play switched on this long after a time-out of the user's is the time-out's doing.
constexpr int kAutoPlayAfterTimeoutSeconds = 15;
// A new round's table must be fresh this soon after the server started it.
constexpr int kFreshSeconds = 12;
// How long a session's dealer looks at the dealt hand before the first discard.
constexpr double kDealerLookSeconds = 6;
// A claim click must have shown its effect (or its refusal) this soon.
constexpr int kClaimEffectSeconds = 8;
// Draws the server found not asked for that a busy client on auto-play (its turns played after a
// short wait) may be forgiven; a lost client misses every one. While the user plays, none.
constexpr int kDrawsNotAskedAllowed = 1;
// A window told to close must be gone this soon.
constexpr int kCloseSeconds = 25;

struct Options {
    std::string map, db, shots, window;
    int user = 0, pid = 0, rounds = 3, roundTimeout = 180;
    double maxGrowthMb = -1;  // < 0: no memory check
    bool requireChat = false;
    bool expectWin = false, idle = false;
    int matchId = 0;  // > 0: the match scenario
    bool replayView = false;
    std::string serverLog;    // the watch over the server's log; "" off
    std::string settleLog;    // the server's log read only for its settlements ("" : serverLog)
    std::string tableEnd;     // the live round's end table, written (play) or compared (--replay-view)
    std::string tableEnds;    // a folder for each round's end table (the session)
    std::string settingsIni;  // the client's ini file: the settings' voice is chosen and compared
    int sessionPlayed = 0, sessionIdle = 0;
    std::string leave;     // "exit-board", "force-quit", "close" or ""
    PanelOptions panel;    // the side-panel scenario (off by default)
    std::string lookOn;    // the look-on scenario's role ("": off)
    std::string comeBack;  // the comeback's file ("": none)
    bool resume = false;   // the client came back into the running match
    // The match's other client (0: none), whether this one signs up first, the match's rounds and
    // its awards by place (empty: places not checked).
    int matchPeer = 0;
    bool matchFirst = false;
    int matchRounds = 0;
    std::vector<long long> matchAwards;
    // The score page scenario (off by default).
    ScoreOptions scores;
};

// Tile codes 108..135 are the honours, the seven kinds in turn.
void Sleep(int ms) { plat::SleepMs(uint32_t(ms)); }

uint64_t Now() { return plat::SteadyMs(); }

double Seconds(uint64_t since) { return double(Now() - since) / 1000.0; }

bool Run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "window check: cannot run %s\n", argv[0]);
        return false;
    }
    int status = 0;
    const bool ok = waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!ok) std::fprintf(stderr, "window check: %s %s failed\n", argv[0], args.size() > 1 ? args[1].c_str() : "");
    return ok;
}

bool ClientAlive(int pid) {
    if (kill(pid, 0) != 0) return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const size_t paren = text.rfind(')');
    return paren == std::string::npos || paren + 2 >= text.size() || text[paren + 2] != 'Z';
}

// Private (clean + dirty) megabytes of a process; 0 when unknown.
double PrivateMb(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    long kb = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key;
        long value = 0;
        if (fields >> key >> value && (key == "Private_Clean:" || key == "Private_Dirty:")) kb += value;
    }
    return double(kb) / 1024.0;
}

bool ReadMap(const std::string& path, WindowMap* map, std::string* error, std::string* keep = nullptr) {
    const std::optional<std::string> text = ReadTextFile(path);
    if (!text) {
        *error = "no map yet";
        return false;
    }
    if (keep) *keep = *text;
    return ParseWindowMap(*text, map, error);
}

// Rounds the server has settled for the user; -1 when the database cannot be read.
int RoundsPlayed(const std::string& db, int user) {
    return QueryServerCount(db, "SELECT COUNT(*) FROM rounds WHERE user_id = ?", {user}, -1);
}

// The X screen as a PNG file.
bool Screenshot(const std::string& path) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    const Window root = DefaultRootWindow(d);
    XWindowAttributes a;
    XGetWindowAttributes(d, root, &a);
    XImage* img = XGetImage(d, root, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    bool ok = false;
    if (img) {
        std::vector<png_byte> rgb(size_t(a.width) * a.height * 3);
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                const unsigned long p = XGetPixel(img, x, y);
                png_byte* o = &rgb[(size_t(y) * a.width + x) * 3];
                o[0] = png_byte((p >> 16) & 0xFF);
                o[1] = png_byte((p >> 8) & 0xFF);
                o[2] = png_byte(p & 0xFF);
            }
        XDestroyImage(img);
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
            png_infop info = png ? png_create_info_struct(png) : nullptr;
            if (png && info && !setjmp(png_jmpbuf(png))) {
                png_init_io(png, f);
                png_set_IHDR(png, info, png_uint_32(a.width), png_uint_32(a.height), 8, PNG_COLOR_TYPE_RGB,
                             PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
                png_write_info(png, info);
                for (int y = 0; y < a.height; ++y) png_write_row(png, &rgb[size_t(y) * a.width * 3]);
                png_write_end(png, info);
                ok = true;
            }
            png_destroy_write_struct(&png, &info);
            ok = std::fclose(f) == 0 && ok;
        }
    }
    XCloseDisplay(d);
    return ok;
}

class Checker {
public:
    explicit Checker(Options o) : m_o(std::move(o)) {}

    int Main() {
        // The log's earlier lines are another client's.
        if (!m_o.serverLog.empty()) {
            std::ifstream log(m_o.serverLog, std::ios::binary | std::ios::ate);
            if (log) m_logOffset = m_startOffset = size_t(std::max<std::streamoff>(0, log.tellg()));
        }
        if (m_o.replayView) return CheckReplayBoard(MatchHooksOf(), 90, m_o.tableEnd) ? 0 : 1;
        if (m_o.matchId > 0) {
            MatchHooks hooks = MatchHooksOf();
            if (m_o.leave == "exit-board") hooks.stopEarly = [this] { return MidRound(); };
            hooks.comeBackFile = m_o.comeBack;
            hooks.resume = m_o.resume;
            hooks.peer = m_o.matchPeer;
            hooks.first = m_o.matchFirst;
            hooks.rounds = m_o.matchRounds;
            hooks.awards = m_o.matchAwards;
            if (m_o.leave == "last-wait")
                hooks.giveUp = [this] {
                    m_playing = false;
                    return LeaveThroughExitBoard();
                };
            if (!WatchesOnly(hooks)) StartPlaying();
            // The chair was played for while the client was away: the restored table may show
            // auto-play on, which the player then switches off.
            if (m_o.resume) m_lastAutoPlay = 1;
            hooks.endClient = [this] {
                kill(m_o.pid, SIGKILL);
                m_playing = false;
            };
            if (!PlayMatch(hooks, m_o.db, m_o.matchId, m_o.user, m_o.roundTimeout)) return 1;
            if (!m_o.comeBack.empty() && !m_o.resume) return 3;
            m_playing = false;
            if (m_o.leave == "last-wait") return 0;  // the window closed with the give-up
            if (m_o.leave == "exit-board") return LeaveThroughExitBoard() ? 0 : 1;
            return m_o.leave != "close" || Leave("the finished match") ? 0 : 1;
        }
        if (!m_o.lookOn.empty()) {
            // An onlooker has no start button: the scenario waits for what its role needs.
            LookOnScenario lookOn(m_o.lookOn, PanelHooks(), m_o.db, m_o.user,
                                  [this](uint32_t code) { return ClickButton(code); });
            return lookOn.Run() ? 0 : 1;
        }
        if (!WaitFor(
                "the start button", [](const WindowMap& m) { return m.Button(kStart) != nullptr; }, 60))
            return 1;
        Shot("01-table");
        if (m_o.idle) return LeftAlone() ? 0 : 1;
        if (!m_o.scores.role.empty()) return ScorePage() ? 0 : 1;
        if (m_o.leave == "force-quit") return ForceQuit() ? 0 : 1;
        if (m_o.sessionPlayed > 0) return PlaySession() ? 0 : 1;
        PanelScenario panels(m_o.panel, PanelHooks(), m_o.db, m_o.user);
        if (!panels.BeforeRounds() || !PlayRounds() || !TwoWinnerWindowCompared() || !panels.AfterRounds()) return 1;
        if (!Chat() || !Settings() || !Leave("the table between rounds")) return 1;
        if (!m_sawExitBoard) {
            std::fprintf(stderr, "window check: FAILED: no claim came, so the exit board was never shown\n");
            return 1;
        }
        std::printf("window check: %d rounds, %d discards, claims:", m_rounds, m_discards);
        for (const auto& [name, n] : m_claims) std::printf(" %s %d", name.c_str(), n);
        std::printf(" (screenshots in %s)\n", m_o.shots.c_str());
        return 0;
    }

private:
    MatchHooks MatchHooksOf() {
        MatchHooks h;
        h.refresh = [this] { return Refresh(); };
        h.map = [this]() -> const WindowMap& { return m_map; };
        h.clickButton = [this](uint32_t code) { return ClickButton(code); };
        h.step = [this] { return Step(); };
        h.shot = [this](const std::string& name) { Shot(name); };
        h.fail = [this](const std::string& why) { return Fail(why); };
        if (!SettleLog().empty()) {
            h.settled = [this] { return int(UserSettlements().size()); };
            h.lastSettledRound = [this] {
                ServerSettlement last;
                return LastSettlement(&last) ? last.round : -1;
            };
            h.settlements = [this] { return ReadSettlementLog(SettleLog()); };
            h.started = [this] {
                size_t used = 0;
                int table = -1, chair = -1;
                ServerLogNews news;
                ReadServerLog(ReadTextFile(SettleLog()).value_or(""), &used, uint32_t(m_o.user), &table, &chair, &news);
                return int(news.roundStarts.size());
            };
        }
        return h;
    }

    // The user's rounds the server's log settled since the check began, in order.
    std::vector<ServerSettlement> UserSettlements() const {
        std::vector<ServerSettlement> own;
        for (ServerSettlement& s : ReadSettlementLog(SettleLog(), m_startOffset))
            if (s.OfUser(uint32_t(m_o.user))) own.push_back(std::move(s));
        return own;
    }

    // The side-panel scenario drives the window through these.
    PanelDriver PanelHooks() {
        PanelDriver d;
        d.refresh = [this] { return Refresh(); };
        d.map = [this]() -> const WindowMap& { return m_map; };
        d.click = [this](int x, int y, int button) {
            return Run({"xdotool", "mousemove", "--window", m_o.window, std::to_string(x), std::to_string(y), "click",
                        std::to_string(button)});
        };
        d.type = [this](const std::string& text) {
            return Run({"xdotool", "type", "--window", m_o.window, "--delay", "30", text});
        };
        d.key = [this](const std::string& keys) { return Run({"xdotool", "key", "--window", m_o.window, keys}); };
        d.shot = [this](const std::string& name) { Shot(name); };
        d.fail = [this](const std::string& why) { return Fail(why); };
        return d;
    }

    bool Fail(const std::string& why) {
        if (m_failed) return false;  // the first failure is the one told
        m_failed = true;
        std::fprintf(stderr, "window check: FAILED: %s\n", why.c_str());
        Shot("failure");
        return false;
    }

    void Shot(const std::string& name) {
        const std::string path = m_o.shots + "/" + name + ".png";
        if (!Screenshot(path)) std::fprintf(stderr, "window check: could not write %s\n", path.c_str());
    }

    // A fresh map; false (and a failure) when the client died or stopped rewriting it, or when the
    // watch over the server's log found a fault.
    bool Refresh() {
        if (m_failed) return false;
        if (!ClientAlive(m_o.pid)) return Fail("the client is gone (crash?)");
        WindowMap map;
        std::string error;
        if (ReadMap(m_o.map, &map, &error, &m_mapText)) {
            if (map.seq != m_map.seq) m_lastFresh = Now();
            m_map = std::move(map);
            if (const int seat = m_map.OwnSeat(); seat >= 0) m_ownSeat = seat;
            if (!m_o.replayView) SaveTableEnd();
        } else if (error != "no map yet") {
            return Fail(error);
        }
        if (Seconds(m_lastFresh) > 10) return Fail("the window stopped updating for 10 s (hung?)");
        // The map first, the log after: a deal the map shows has its start line in the log already.
        if (!m_o.serverLog.empty() && m_map.seq && !Watch()) return false;
        SaveRoundEnd();
        return true;
    }

    // The server's news since the last look, judged against the screen.
    bool Watch() {
        const std::optional<std::string> rest = ReadTextFile(m_o.serverLog, m_logOffset);
        if (!rest) return true;
        const std::string& text = *rest;
        size_t used = 0;
        ServerLogNews news;
        ReadServerLog(text, &used, uint32_t(m_o.user), &m_logTable, &m_logChair, &news);
        m_logOffset += used;
        m_timeouts += news.timeouts;
        if (news.timeouts > 0) m_lastTimeout = Now();
        if (news.timeouts > 0 && m_playing) {
            // A player at the table never lets the clock run out: the screen offered no move.
            std::string offered;
            for (const MapButton& b : m_map.buttons) offered += " " + std::to_string(b.code);
            std::printf("window check: the server played the user's turn at its time-out while the check played "
                        "(%zu tiles in hand, %zu clickable; buttons%s)\n",
                        OwnHandIds(m_map).size(), m_map.OwnTiles().size(), offered.c_str());
            Shot("played-timeout-" + std::to_string(m_timeouts));
        }
        if (news.drawsNotAskedFor > 0) {
            m_drawsNotAsked += news.drawsNotAskedFor;
            std::printf("window check: the server played a turn whose draw the client never asked for (%d so far)\n",
                        m_drawsNotAsked);
            if (m_playing || m_drawsNotAsked > kDrawsNotAskedAllowed)
                return Fail("the client stopped asking for its draws: the server played " +
                            std::to_string(m_drawsNotAsked) + " of its turns with the draw not asked for");
        }
        for (int round : news.roundStarts) {
            const bool underResult = m_map.Named("GameResult") != nullptr;
            ++m_roundStarts;
            m_startsUnderResult += underResult;
            std::printf("window check: the server started round %d%s\n", round,
                        underResult ? " while the result window is up" : "");
            std::fflush(stdout);
            m_freshRound = round;
            m_freshSince = Now();
            m_endRound = round;
        }
        if (m_freshSince) {
            const std::string problem = StaleTableProblem(m_map, m_previousHand);
            if (problem.empty()) {
                std::printf("window check: round %d: a fresh table after %.1f s (wall %d)\n", m_freshRound,
                            Seconds(m_freshSince), m_map.wall);
                m_freshSince = 0;
                m_freshTableAt = Now();
                m_previousHand = OwnHandIds(m_map);
                m_roundSeat = m_map.OwnSeat();
            } else if (Seconds(m_freshSince) > kFreshSeconds) {
                return Fail("a stale table at the start of round " + std::to_string(m_freshRound) + ": " + problem +
                            " " + std::to_string(kFreshSeconds) + " s after the server started it");
            }
        } else if (const std::vector<int> hand = OwnHandIds(m_map); !hand.empty()) {
            m_previousHand = hand;
        }
        // Auto-play starts only from a time-out of the user's (whose message may take a while).
        const bool switchedOn = m_map.autoPlay == 1 && m_lastAutoPlay != 1;
        m_lastAutoPlay = m_map.autoPlay;
        if (m_playing && switchedOn && (!m_lastTimeout || Seconds(m_lastTimeout) > kAutoPlayAfterTimeoutSeconds))
            return Fail("auto-play switched itself on while the user was playing (no turn of the user's timed out)");
        return true;
    }

    // While the user plays, auto-play may start only from its time-outs.
    void StartPlaying() {
        m_playing = true;
        m_lastAutoPlay = m_map.autoPlay;
    }

    template <class Pred>
    bool WaitFor(const char* what, Pred pred, int seconds) {
        const auto start = Now();
        m_lastFresh = start;
        while (Seconds(start) < seconds) {
            if (!Refresh()) return false;
            if (m_map.seq && pred(m_map)) return true;
            Sleep(200);
        }
        return Fail(std::string("no ") + what + " within " + std::to_string(seconds) + " s");
    }

    bool Click(int x, int y) {
        return Run(
            {"xdotool", "mousemove", "--window", m_o.window, std::to_string(x), std::to_string(y), "click", "1"});
    }

    bool ClickButton(uint32_t code) {
        const MapButton* b = m_map.Button(code);
        if (!b) return false;
        std::printf("window check: %.1f s, map %lu: button %u at %d,%d\n", Seconds(m_started), m_map.seq, code, b->x,
                    b->y);
        std::fflush(stdout);
        return Click(b->x, b->y);
    }

    // One look at the screen and at most one move, as a player would make it.
    bool Step() {
        // The seeded second round wins only with a ting declared (this game's hu needs a mark):
        // the discard that leaves the hand waiting offers it.
        if (m_o.expectWin && m_rounds == 1 && ClickButton(kDeclareTing)) {
            Sleep(800);
            Shot("04-ting-declared");
            return Count("ting");
        }
        if (ClickButton(kTingNo)) return Count("opening decision");
        // A time-out of the user's put it on auto-play: a player takes the game back.
        if (m_playing && m_map.autoPlay == 1 && ClickButton(kAutoPlayButton)) return Count("auto-play off");
        // A session's player declares ting whenever the screen offers it.
        if (SessionPolicy() && ClickButton(kDeclareTing)) return Count("ting");
        static const std::pair<uint32_t, const char*> kClaims[] = {
            {kHu, "hu"}, {kGang, "gang"}, {kPeng, "peng"}, {kChi, "chi"}};
        for (const auto& [code, name] : kClaims) {
            if (!m_map.Button(code)) continue;
            // A session's player claims peng, gang and hu only; a claim the screen keeps offering
            // after two tries is passed.
            if (((SessionPolicy() && code == kChi) || ++m_offers[code] > 2) && ClickButton(kPass)) {
                m_offers[code] = 0;
                return Count("pass");
            }
            const ClaimLook before = ClaimLook::Of(m_map);
            const int timeoutsBefore = m_timeouts;
            ClickButton(code);
            if (m_claims.empty()) m_firstClaimShot = true;
            if (code == kPeng && !m_claims.count(name)) m_pengShot = true;
            if (!m_o.serverLog.empty() && code != kChi &&
                !ClaimTookEffect(code == kHu     ? ClaimKind::Hu
                                 : code == kGang ? ClaimKind::Gang
                                                 : ClaimKind::Peng,
                                 before, timeoutsBefore, name))
                return false;
            return Count(name);
        }
        m_offers.clear();
        if (!m_map.results.empty() && m_map.Button(kResultOk) && !CheckResultWindow()) return false;
        // A match's result window is read until the next round or the match's result replaces it.
        if (m_o.matchId > 0 && m_map.Named("GameResult")) return false;
        if (ClickButton(kResultOk)) return Count("result");
        if (ClickButton(kStart)) return Count("start");
        const std::vector<MapTile> own = m_map.OwnTiles();
        // A session's dealer looks at the dealt hand before the first discard: the first turn's
        // offers (the seeded first round's concealed gang, stepped back across in its replay) come
        // once the deal and the opening decision are over.
        if (SessionPolicy() && own.size() == 14 && m_freshTableAt && Seconds(m_freshTableAt) < kDealerLookSeconds)
            return false;
        if (own.size() % 3 == 2) {
            const MapTile* pick = &own[DiscardChoice(own, m_sameDiscard)];
            if (SessionPolicy()) {
                std::printf("window check: %.1f s, map %lu: discard tile %d\n", Seconds(m_started), m_map.seq,
                            pick->tile);
                std::fflush(stdout);
            }
            const int tile = pick->tile;
            Click(pick->x, pick->y);
            Sleep(150);
            Click(pick->x, pick->y);
            // A busy client may take a while to show the discard (or the declaration it offers):
            // waited for, so that a slow answer is not taken for a refused tile. A tile clicked
            // while it was still moving in is clicked again where it stands now, as a player would.
            const size_t held = own.size();
            const uint64_t clicked = Now();
            uint64_t again = clicked;
            while (Seconds(clicked) < 5) {
                Sleep(200);
                if (!Refresh()) return false;
                const std::vector<MapTile> now = m_map.OwnTiles();
                // Thrown: the hand shrank, or the tile left it while the next draw came in.
                const bool gone =
                    std::none_of(now.begin(), now.end(), [tile](const MapTile& t) { return t.tile == tile; });
                if (now.size() != held || gone || m_map.Button(kDeclareTing) || m_map.Button(kPass)) break;
                if (Seconds(again) < 1.2) continue;
                for (const MapTile& t : now)
                    if (t.tile == tile) {
                        Click(t.x, t.y);
                        Sleep(150);
                        Click(t.x, t.y);
                    }
                again = Now();
            }
            m_sameDiscard = own.size() == m_lastHand ? m_sameDiscard + 1 : 0;
            m_lastHand = own.size();
            ++m_discards;
            return true;
        }
        m_sameDiscard = 0;
        return false;
    }

    // The table as last seen (the map's text and the own seat): after a one-round match, the
    // table the round ended with, for the replay's end.
    void SaveTableEnd() {
        if (m_o.tableEnd.empty() || m_ownSeat < 0) return;
        std::ofstream out(m_o.tableEnd, std::ios::binary | std::ios::trunc);
        out << ReadTextFile(m_o.map).value_or("") << "endseat " << m_ownSeat << "\n";
    }

    // Each round's table as last seen while it lay on the screen (with its discards or melds), up
    // to its own result window, for the round's replay: `--table-ends DIR`/end-NN.map, NN the
    // round's place among the starts the server's log told since this check began. The map's
    // text, then "endseat SEAT", "endround R" and, once the round's result window showed,
    // "endtime SECONDS" (the clock's time then, which the recorder's file of the round must be
    // near); the table is kept as it lay with that window.
    void SaveRoundEnd() {
        if (m_o.tableEnds.empty() || m_o.replayView || m_roundSeat < 0 || m_roundStarts < 1) return;
        // A table cleared or not dealt yet, or the last round's still up after the next one started.
        if ((m_map.discards.empty() && m_map.melds.empty()) || m_freshSince) return;
        if (m_endIndex != m_roundStarts) {
            m_endIndex = m_roundStarts;
            m_endTime = 0;
        }
        if (m_endTime) return;
        if (!m_map.results.empty() && ShowsOwnResult()) m_endTime = (long long)std::time(nullptr);
        char name[32];
        std::snprintf(name, sizeof name, "/end-%02d.map", m_endIndex);
        std::ofstream out(m_o.tableEnds + name, std::ios::binary | std::ios::trunc);
        out << m_mapText << "endseat " << m_roundSeat << "\nendround " << m_endRound << "\n";
        if (m_endTime) out << "endtime " << m_endTime << "\n";
    }

    // Whether the result window shows the settlement of the round whose end is kept: a window
    // left up on auto-play still shows the round before while the next one is played.
    bool ShowsOwnResult() const {
        for (const ServerSettlement& s : ReadSettlementLog(SettleLog()))
            if (s.round == m_endRound && s.OfUser(uint32_t(m_o.user)) && ResultWindowProblem(m_map, s).empty())
                return true;
        return false;
    }

    std::string SettleLog() const { return m_o.serverLog.empty() ? m_o.settleLog : m_o.serverLog; }

    // The user's last round the server's log tells the settlement of; false when none.
    bool LastSettlement(ServerSettlement* out) const {
        bool found = false;
        for (const ServerSettlement& s : ReadSettlementLog(SettleLog()))
            if (s.OfUser(uint32_t(m_o.user))) {
                *out = s;
                found = true;
            }
        return found;
    }

    // Before the result window is closed: every row of it against the server's settlement of the
    // round, the database's row of the user against the same, then the user list's figures against
    // the account (a match's rounds leave the accounts alone).
    bool CheckResultWindow() {
        if (SettleLog().empty()) return true;
        const uint64_t start = Now();
        std::string problem;
        ServerSettlement round;
        for (;;) {
            if (!LastSettlement(&round)) {
                problem = "the server's log tells no settlement of the user's round";
            } else if (round.table == m_checkedTable && round.round == m_checkedRound) {
                problem = "the result window shows no round settled since round " + std::to_string(round.round);
                if (ResultWindowProblem(m_map, round).empty()) return true;  // this one, checked already
            } else {
                problem = ResultWindowProblem(m_map, round);
                // The fan totals shown are what was paid (a match's rounds pay no silver).
                if (problem.empty() && m_o.matchId <= 0 && round.Winners() > 0) problem = FanSilverProblem(round);
                SettledRow row;
                if (problem.empty() && m_o.matchId <= 0 && ReadLastRound(m_o.db, m_o.user, &row, &problem))
                    problem = SettledRowProblem(row, round, uint32_t(m_o.user));
            }
            if (problem.empty()) break;
            if (Seconds(start) > 5) return Fail(problem);
            Sleep(300);
            if (!Refresh()) return false;
            // The window went by itself (auto-play): there is nothing left to compare.
            if (m_map.results.empty()) return true;
        }
        m_checkedTable = round.table;
        m_checkedRound = round.round;
        ++m_resultsChecked;
        m_comparedRounds.insert({round.table, round.round});
        std::printf("window check: round %d's result window agrees with the server's settlement and database "
                    "(%d winners; fan totals as paid)\n",
                    round.round, round.Winners());
        std::fflush(stdout);
        Shot("result-" + std::to_string(m_resultsChecked));
        if (round.Winners() >= 2) Shot("result-two-winners-" + std::to_string(round.round));
        return m_o.matchId > 0 || CheckUserList("after round " + std::to_string(round.round));
    }

    // The user list's row of the user against the accounts table, given a few seconds to catch up.
    bool CheckUserList(const std::string& when) {
        const uint64_t start = Now();
        for (;;) {
            AccountFigures account;
            std::string problem;
            if (ReadAccount(m_o.db, m_o.user, &account, &problem)) problem = UserListProblem(m_map, account);
            if (problem.empty()) {
                std::printf("window check: %s the user list shows the account's silver %lld and score %lld\n",
                            when.c_str(), account.silver, account.score);
                return true;
            }
            if (Seconds(start) > 8) return Fail(when + ": " + problem);
            Sleep(400);
            if (!Refresh()) return false;
        }
    }

    // A click on a lit claim button must show on the screen: its effect, the round's end or a word
    // in the chat; else the button was dead. A claim the server played at its time-out meanwhile
    // is not the button's fault.
    bool ClaimTookEffect(ClaimKind kind, const ClaimLook& before, int timeoutsBefore, const char* name) {
        const uint64_t clicked = Now();
        while (Seconds(clicked) < kClaimEffectSeconds) {
            Sleep(250);
            if (!Refresh()) return false;
            const ClaimLook after = ClaimLook::Of(m_map);
            if (ClaimChangedScreen(kind, before, after) || m_timeouts > timeoutsBefore) return true;
        }
        return Fail(std::string("a dead button: clicking ") + name + " changed nothing on the screen in " +
                    std::to_string(kClaimEffectSeconds) + " s");
    }

    bool SessionPolicy() const { return !m_o.serverLog.empty(); }

    bool Count(const std::string& what) {
        if (what != "start" && what != "result") ++m_claims[what];
        return true;
    }

    // Plays until `target` rounds of this run are settled (all of --rounds when 0).
    bool PlayRounds(int target = 0) {
        if (target <= 0) target = m_o.rounds;
        if (m_roundsBefore < 0) m_roundsBefore = RoundsPlayed(m_o.db, m_o.user);
        const int before = m_roundsBefore;
        if (before < 0) return Fail("cannot read the server's database " + m_o.db);
        auto roundStart = Now();
        m_lastFresh = roundStart;
        while (m_rounds < target) {
            if (!Refresh()) return false;
            const bool moved = m_map.seq && Step();
            if (m_failed) return false;
            if (m_firstClaimShot) {
                Sleep(800);
                Shot("02-first-claim");
                m_firstClaimShot = false;
                if (!VisitExitBoard()) return false;
            }
            if (m_pengShot) {
                Sleep(800);
                Shot("02-after-peng");
                m_pengShot = false;
            }
            const int played = RoundsPlayed(m_o.db, m_o.user) - before;
            if (played > m_rounds) {
                m_rounds = played;
                const double took = Seconds(roundStart);
                Sleep(1000);
                Shot("04-round-" + std::to_string(m_rounds));
                roundStart = Now();
                m_memory.push_back(PrivateMb(m_o.pid));
                std::printf("window check: round %d settled after %.0f s, client private memory %.1f MB\n", m_rounds,
                            took, m_memory.back());
                std::fflush(stdout);
                if (m_o.expectWin && m_rounds == 2 && !CheckWin(before)) return false;
            }
            if (Seconds(roundStart) > m_o.roundTimeout)
                return Fail("round " + std::to_string(m_rounds + 1) + " did not end within " +
                            std::to_string(m_o.roundTimeout) + " s");
            Sleep(moved ? 700 : 250);
        }
        return CheckMemory();
    }

    // The seeded second round: the user clicked hu and the server settled it as the user's win.
    bool CheckWin(int before) {
        SettledRow row;
        std::string error;
        if (!ReadSettledRound(m_o.db, m_o.user, before, 2, &row, &error)) return Fail(error);
        std::printf("window check: round 2 settled at table %d: score %+lld, silver %+lld for the user\n", row.table,
                    row.scoreDelta, row.silverDelta);
        if (!m_claims.count("hu")) return Fail("the seeded round offered no hu to click");
        if (!WonRound(row)) return Fail("the server did not settle the seeded round as the user's win");
        // The seeded round goes on after the user's hu until a computer player wins too.
        if (SettleLog().empty()) return true;
        const uint64_t start = Now();
        const ServerSettlement* round = nullptr;
        std::vector<ServerSettlement> all;
        while (!round) {
            all = ReadSettlementLog(SettleLog());
            for (const ServerSettlement& s : all)
                if (s.table == row.table && s.round == row.round) round = &s;
            if (!round && Seconds(start) > 5)
                return Fail("the server's log tells no settlement of the seeded round " + std::to_string(row.round));
            if (!round) Sleep(300);
        }
        if (round->Winners() < 2)
            return Fail("the seeded round " + std::to_string(row.round) + " ended with " +
                        std::to_string(round->Winners()) + " winner(s), not the user and a computer player");
        std::printf("window check: the seeded round %d has %d winners\n", row.round, round->Winners());
        m_twoWinners = {row.table, row.round};
        return true;
    }

    // After the rounds: the two-winner round's result window was compared row by row.
    bool TwoWinnerWindowCompared() {
        if (m_twoWinners.first < 0 || m_comparedRounds.count(m_twoWinners)) return true;
        return Fail("the result window of the two-winner round " + std::to_string(m_twoWinners.second) +
                    " was never compared with the server's settlement");
    }

    bool LeftAlone() {
        IdleHooks h;
        h.refresh = [this] { return Refresh(); };
        h.map = [this]() -> const WindowMap& { return m_map; };
        h.clickButton = [this](uint32_t code) { return ClickButton(code); };
        h.shot = [this](const std::string& name) { Shot(name); };
        h.fail = [this](const std::string& why) { return Fail(why); };
        h.roundsSettled = [this] { return RoundsPlayed(m_o.db, m_o.user); };
        h.memoryMb = [this] { return PrivateMb(m_o.pid); };
        h.roundDone = [](int n, double mb) {
            std::printf("window check: left alone, round %d settled, client private memory %.1f MB\n", n, mb);
            std::fflush(stdout);
        };
        if (!PlayLeftAlone(h, kStart, m_o.rounds, m_o.roundTimeout, m_o.maxGrowthMb)) return false;
        std::printf("window check: left alone, %d rounds played by the server's time-outs and auto-play\n", m_o.rounds);
        return true;
    }

    // The score page scenario (score_scenarios.h): the rounds are the server's time-outs' and
    // auto-play's; the checker starts them and compares the page.
    bool ScorePage() {
        ScoreHooks h;
        h.refresh = [this] { return Refresh(); };
        h.map = [this]() -> const WindowMap& { return m_map; };
        h.mapText = [this]() -> const std::string& { return m_mapText; };
        h.clickButton = [this](uint32_t code) { return ClickButton(code); };
        h.shot = [this](const std::string& name) { Shot(name); };
        h.fail = [this](const std::string& why) { return Fail(why); };
        h.leave = [this] { return Leave("the table between rounds"); };
        h.roundsSettled = [this] { return RoundsPlayed(m_o.db, m_o.user); };
        return PlayScoreRole(m_o.scores, h, m_o.db, SettleLog(), m_o.user, m_o.roundTimeout);
    }

    // Memory after the first rounds (the caches filled) against the last rounds: a leak grows it.
    bool CheckMemory() {
        std::string report;
        const std::string grew = GrowthProblem(m_memory, m_o.maxGrowthMb, &report);
        if (!report.empty()) std::printf("window check: %s\n", report.c_str());
        return grew.empty() || Fail(grew);
    }

    bool Chat() {
        if (!Refresh()) return false;
        const MapNamed* input = m_map.Named("InputBar");
        if (!input || input->x < 0) {
            if (m_o.requireChat) return Fail("the side panel has no input bar to chat in");
            std::printf("window check: chat skipped (no input bar on the screen)\n");
            return true;
        }
        Click(input->x, input->y);
        Run({"xdotool", "type", "--window", m_o.window, "--delay", "30", "hello <b>table</b> http://example.org"});
        Run({"xdotool", "key", "--window", m_o.window, "Return"});
        Sleep(1500);
        Shot("05-chat");
        return true;
    }

    // Opens the settings; with --settings-ini the other voice is chosen by a click on its circle
    // and confirmed: the ini file must hold it and the board, opened again, must show it alone.
    bool Settings() {
        if (!Refresh()) return false;
        if (!ClickButton(kSettings)) return Fail("no settings button in the caption");
        if (!m_o.settingsIni.empty() &&
            !WaitFor(
                "settings board", [](const WindowMap& m) { return !m.settings.empty(); }, 10))
            return false;
        Sleep(1200);
        Shot("06-settings");
        if (!Refresh()) return false;
        if (m_o.settingsIni.empty()) {
            ClickButton(kSettings);  // the button toggles the board
            Sleep(500);
            return true;
        }
        const MapSetting* mandarin = m_map.Setting(kMandarinVoiceBox);
        const int voice = mandarin && mandarin->checked ? 0 : 1;  // the one not chosen yet
        const MapSetting* circle = m_map.Setting(voice == 1 ? kMandarinVoiceBox : kDialectVoiceBox);
        if (!circle || circle->x < 0) return Fail("the settings board shows no voice circle to click");
        Click(circle->x, circle->y);
        if (!WaitFor(
                "voice circle checked after its click",
                [voice](const WindowMap& m) { return VoiceCirclesProblem(m, voice).empty(); }, 5))
            return false;
        Shot("06-settings-voice");
        if (!ClickButton(kSettingsOk)) return Fail("the settings board has no OK button");
        if (!WaitFor(
                "settings board to close", [](const WindowMap& m) { return m.settings.empty(); }, 10))
            return false;
        const std::string ini = ReadTextFile(m_o.settingsIni).value_or("");
        if (IniVoice(ini) != voice)
            return Fail("the settings board's OK left Voice " + std::to_string(IniVoice(ini)) + " in " +
                        m_o.settingsIni + ", " + std::to_string(voice) + " was chosen");
        if (!ClickButton(kSettings)) return Fail("no settings button in the caption");
        if (!WaitFor(
                "settings board opened again", [](const WindowMap& m) { return !m.settings.empty(); }, 10))
            return false;
        Sleep(500);
        if (!Refresh()) return false;
        Shot("06-settings-again");
        if (const std::string problem = VoiceCirclesProblem(m_map, voice); !problem.empty())
            return Fail("opened again, " + problem);
        std::printf("window check: voice %d chosen by its circle, saved in the ini file and shown again\n", voice);
        if (!ClickButton(kSettingsCancel)) ClickButton(kSettings);
        Sleep(500);
        return true;
    }

    // Mid-round the close button asks first (the exit board, or the force-quit request box while
    // the round runs); cancelling keeps the user at the table.
    bool VisitExitBoard() {
        if (!ClickButton(kClose)) return Fail("no close button in the caption");
        if (!WaitFor(
                "exit board",
                [](const WindowMap& m) { return m.Button(kCloseWindow) || (m.Button(kBoxOk) && m.Button(kBoxCancel)); },
                10))
            return false;
        Shot("03-exit-board");
        m_sawExitBoard = true;
        if (!ClickButton(kBoxCancel) && !ClickButton(kDeactivate)) return Fail("the exit board has no cancel button");
        return WaitFor(
            "exit board to close", [](const WindowMap& m) { return !m.Button(kCloseWindow) && !m.Button(kBoxOk); }, 10);
    }

    // Between rounds (or after a match) the close button leaves, through the exit board's OK or a
    // message box's OK when one shows; a player who sees nothing happen clicks it again.
    bool Leave(const std::string& what) {
        if (!Refresh()) return false;
        if (!ClickButton(kClose)) return Fail("no close button in the caption");
        const uint64_t start = Now();
        uint64_t lastClose = start;
        bool exitBoard = false;
        while (ClientAlive(m_o.pid)) {
            if (Seconds(start) > kCloseSeconds)
                return Fail("a window that cannot be closed: " + what + ", the client still runs " +
                            std::to_string(kCloseSeconds) + " s after its close button");
            WindowMap map;
            std::string error;
            if (ReadMap(m_o.map, &map, &error)) {
                m_map = map;
                if (map.Button(kCloseWindow)) {
                    if (!exitBoard) Shot("leave-exit-board");
                    exitBoard = true;
                    ClickButton(kCloseWindow);
                } else if (map.Button(kBoxOk)) {
                    Shot("leave-box");
                    ClickButton(kBoxOk);
                } else if (Seconds(lastClose) > 6 && map.Button(kClose)) {
                    ClickButton(kClose);
                    lastClose = Now();
                }
            }
            Sleep(300);
        }
        std::printf("window check: left %s in %.1f s%s\n", what.c_str(), Seconds(start),
                    exitBoard ? " through the exit board" : "");
        return true;
    }

    // The long session: rounds played as a person plays them, rounds left alone on auto-play with
    // the result window up at the next start, one round taken back, then the exit board between
    // rounds.
    bool PlaySession() {
        StartPlaying();
        if (!PlayRounds(m_o.sessionPlayed)) return false;
        m_playing = false;
        if (!IdleRounds(m_o.sessionIdle) || !TakeOver()) return false;
        StartPlaying();
        if (!PlayRounds(m_rounds + 1)) return false;
        m_playing = false;
        if (!Leave("the table between rounds")) return false;
        std::printf("window check: session of %d rounds (%d left alone), %d round starts seen (%d under the result "
                    "window), %d discards, claims:",
                    m_rounds, m_o.sessionIdle, m_roundStarts, m_startsUnderResult, m_discards);
        for (const auto& [name, n] : m_claims) std::printf(" %s %d", name.c_str(), n);
        std::printf("\n");
        return true;
    }

    // Starts the next round and then touches nothing: the server's time-out puts the user on
    // auto-play, and the rounds go on with the result window left up.
    bool IdleRounds(int rounds) {
        const uint64_t start = Now();
        const int starts = m_roundStarts;
        // A time-out in the last played round may have put the user on auto-play already: the
        // server then starts the next round by itself.
        while (m_roundStarts == starts) {
            if (Seconds(start) > 60) return Fail("no start button after the played rounds");
            if (!Refresh()) return false;
            if (m_map.autoPlay == 1 && !m_map.Named("GameResult") && !m_map.Button(kStart)) break;
            if (ClickButton(kStart)) break;
            ClickButton(kResultOk);
            Sleep(700);
        }
        const int target = m_rounds + rounds;
        uint64_t roundStart = Now();
        bool autoShot = false;
        while (m_rounds < target) {
            if (!Refresh()) return false;
            if (!autoShot && m_map.autoPlay == 1) {
                Shot("session-autoplay-" + std::to_string(m_rounds + 1));
                autoShot = true;
            }
            const int played = RoundsPlayed(m_o.db, m_o.user) - m_roundsBefore;
            if (played > m_rounds) {
                m_rounds = played;
                Sleep(1000);
                Shot("session-idle-round-" + std::to_string(m_rounds));
                std::printf("window check: left alone, round %d settled after %.0f s\n", m_rounds, Seconds(roundStart));
                std::fflush(stdout);
                roundStart = Now();
            }
            if (Seconds(roundStart) > m_o.roundTimeout)
                return Fail("left alone, round " + std::to_string(m_rounds + 1) + " did not end within " +
                            std::to_string(m_o.roundTimeout) + " s");
            Sleep(250);
        }
        return true;
    }

    // The player comes back: closes the result window and switches auto-play off.
    bool TakeOver() {
        const uint64_t start = Now();
        while (Seconds(start) < 30) {
            if (!Refresh()) return false;
            if (m_map.Named("GameResult") && ClickButton(kResultOk)) {
                Sleep(800);
                continue;
            }
            if (m_map.autoPlay != 1) {
                std::printf("window check: auto-play off, the user plays again\n");
                return true;
            }
            if (!ClickButton(kAutoPlayButton)) {
                const MapNamed* table = m_map.Named("MainGame");
                if (table && table->x >= 0) Click(table->x, table->y);
            }
            Sleep(1500);
        }
        return Fail("auto-play could not be switched off within 30 s");
    }

    // A round under way with the user's first discards made (a peng or gang leaves fewer tiles
    // standing).
    bool MidRound() const { return m_discards >= 2 && OwnHandIds(m_map).size() >= 4 && !m_map.Named("GameResult"); }

    // Mid-round in a running match the close button shows the exit board; its OK gives the match
    // up, and the client must close (a message box on the way is acknowledged).
    bool LeaveThroughExitBoard() {
        if (!ClickButton(kClose)) return Fail("no close button in the caption");
        if (!WaitFor(
                "exit board", [](const WindowMap& m) { return m.Button(kCloseWindow) != nullptr; }, 10))
            return false;
        Shot("exit-board");
        ClickButton(kCloseWindow);
        const uint64_t start = Now();
        while (ClientAlive(m_o.pid)) {
            if (Seconds(start) > kCloseSeconds)
                return Fail("the exit board's OK left the client at the table: it still runs " +
                            std::to_string(kCloseSeconds) + " s later");
            WindowMap map;
            std::string error;
            if (ReadMap(m_o.map, &map, &error) && map.Button(kBoxOk)) {
                m_map = map;
                Shot("exit-board-box");
                ClickButton(kBoxOk);
            }
            Sleep(300);
        }
        std::printf("window check: left the running match through the exit board in %.1f s\n", Seconds(start));
        return true;
    }

    // Mid-round the user asks to leave; the computer players agree, and the client must close.
    bool ForceQuit() {
        StartPlaying();
        const uint64_t start = Now();
        while (!MidRound()) {
            if (Seconds(start) > m_o.roundTimeout) return Fail("no round to leave mid-way");
            if (!Refresh()) return false;
            const bool moved = m_map.seq && Step();
            if (m_failed) return false;
            Sleep(moved ? 700 : 250);
        }
        m_playing = false;
        if (!ClickButton(kClose)) return Fail("no close button in the caption");
        if (!WaitFor(
                "force-quit request box", [](const WindowMap& m) { return m.Button(kBoxOk) && m.Button(kBoxCancel); },
                10))
            return false;
        Shot("force-quit-request");
        ClickButton(kBoxOk);
        const uint64_t asked = Now();
        int oks = 1;
        bool boxGone = false;
        while (ClientAlive(m_o.pid)) {
            if (Seconds(asked) > 45)
                return Fail("an agreed force-quit not carried out: the client is still at the table 45 s after "
                            "asking to leave (" +
                            std::to_string(oks) + " requests)");
            WindowMap map;
            std::string error;
            if (ReadMap(m_o.map, &map, &error)) {
                m_map = map;
                const bool box = map.Button(kBoxOk) != nullptr;
                // A box that comes back (everyone agreed: leave now?) is answered once more.
                if (box && boxGone && oks < 3) {
                    Shot("force-quit-box-" + std::to_string(oks));
                    ClickButton(kBoxOk);
                    ++oks;
                    boxGone = false;
                } else if (!box) {
                    boxGone = true;
                }
            }
            Sleep(300);
        }
        std::printf("window check: left mid-round %.1f s after asking, the others agreeing\n", Seconds(asked));
        return true;
    }

    Options m_o;
    WindowMap m_map;
    uint64_t m_lastFresh = Now(), m_started = Now();
    int m_rounds = 0, m_discards = 0, m_sameDiscard = 0;
    size_t m_lastHand = 0;
    bool m_firstClaimShot = false, m_sawExitBoard = false, m_pengShot = false;
    std::map<std::string, int> m_claims;
    std::map<uint32_t, int> m_offers;
    std::vector<double> m_memory;  // the client's private memory after each round
    // The watch over the server's log (--server-log).
    bool m_failed = false, m_playing = false;
    size_t m_logOffset = 0;
    size_t m_startOffset = 0;  // the log's size when the check began
    int m_logTable = -1, m_logChair = -1;
    int m_timeouts = 0, m_drawsNotAsked = 0, m_lastAutoPlay = -1;
    uint64_t m_lastTimeout = 0;  // the user's last time-out in the server's log; 0 none
    int m_roundStarts = 0, m_startsUnderResult = 0, m_freshRound = 0;
    uint64_t m_freshSince = 0;        // a round start whose fresh table is awaited; 0 none
    uint64_t m_freshTableAt = 0;      // when the latest round's fresh table was seen; 0 never
    std::vector<int> m_previousHand;  // the last hand the user held
    int m_roundsBefore = -1;          // the user's settled rounds before this run
    int m_ownSeat = -1;               // the seat of the user's clickable tiles, last seen
    int m_checkedTable = -1, m_checkedRound = -1, m_resultsChecked = 0;  // result windows compared
    std::set<std::pair<int, int>> m_comparedRounds;  // table and round of each result window compared
    std::pair<int, int> m_twoWinners{-1, -1};        // the seeded two-winner round, once settled
    std::string m_mapText;                           // the text of the last map read
    int m_endIndex = -1, m_endRound = -1;            // the round whose end table is kept (--table-ends)
    // The own seat as the round's fresh deal showed it: once the own hand is laid down after a hu
    // the lowest standing tiles are another seat's.
    int m_roundSeat = -1;
    long long m_endTime = 0;  // when its result window showed; 0 not yet
};

bool ParseOptions(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--replay-view") {
            o->replayView = true;
            continue;
        }
        if (a == "--resume" || a == "--match-first") {
            (a == "--resume" ? o->resume : o->matchFirst) = true;
            continue;
        }
        if (a == "--require-chat" || a == "--expect-win" || a == "--idle") {
            (a == "--idle" ? o->idle : a == "--expect-win" ? o->expectWin : o->requireChat) = true;
            continue;
        }
        if (i + 1 >= argc) return false;
        const char* v = argv[++i];
        if (o->panel.Take(a, v) || o->scores.Take(a, v)) continue;
        if (a == "--map")
            o->map = v;
        else if (a == "--db")
            o->db = v;
        else if (a == "--shots")
            o->shots = v;
        else if (a == "--window")
            o->window = v;
        else if (a == "--user")
            o->user = std::atoi(v);
        else if (a == "--pid")
            o->pid = std::atoi(v);
        else if (a == "--rounds")
            o->rounds = std::atoi(v);
        else if (a == "--round-timeout")
            o->roundTimeout = std::atoi(v);
        else if (a == "--match")
            o->matchId = std::atoi(v);
        else if (a == "--come-back")
            o->comeBack = v;
        else if (a == "--match-peer")
            o->matchPeer = std::atoi(v);
        else if (a == "--match-rounds")
            o->matchRounds = std::atoi(v);
        else if (a == "--match-awards") {
            for (std::istringstream in(v); in.good();) {
                long long award = -1;
                if (!(in >> award) || award < 0 || (in.peek() != ',' && !in.eof())) return false;
                o->matchAwards.push_back(award);
                in.ignore(1);
            }
        } else if (a == "--max-growth-mb")
            o->maxGrowthMb = std::atof(v);
        else if (a == "--lookon") {
            o->lookOn = v;
            if (o->lookOn != "player" && o->lookOn != "ask-allow" && o->lookOn != "ask-refuse") return false;
        } else if (a == "--server-log")
            o->serverLog = v;
        else if (a == "--settle-log")
            o->settleLog = v;
        else if (a == "--settings-ini")
            o->settingsIni = v;
        else if (a == "--table-end")
            o->tableEnd = v;
        else if (a == "--table-ends")
            o->tableEnds = v;
        else if (a == "--session") {
            if (std::sscanf(v, "%d,%d", &o->sessionPlayed, &o->sessionIdle) != 2 || o->sessionPlayed < 1 ||
                o->sessionIdle < 0)
                return false;
        } else if (a == "--leave") {
            o->leave = v;
            if (o->leave != "exit-board" && o->leave != "force-quit" && o->leave != "close" && o->leave != "last-wait")
                return false;
        } else
            return false;
    }
    // The give-up in the last wait needs the match's rounds.
    if (o->leave == "last-wait" && o->matchRounds < 1) return false;
    return !o->map.empty() && !o->db.empty() && !o->shots.empty() && !o->window.empty() && o->user > 0 && o->pid > 0 &&
           o->rounds > 0 && o->roundTimeout > 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, &o)) {
        std::fprintf(stderr, "usage: kwzp_window_check --map FILE --db FILE --user ID --pid PID --window WID "
                             "--shots DIR [--rounds N] [--round-timeout S] [--max-growth-mb MB] [--require-chat] "
                             "[--expect-win] [--idle]\n"
                             "       [--panels sender|peer --peer-user ID [--protect DIGITS]] [--match ID] "
                             "[--replay-view] [--lookon player|ask-allow|ask-refuse]\n"
                             "       [--server-log FILE [--session PLAYED,IDLE] [--leave "
                             "exit-board|force-quit|close|last-wait]] "
                             "[--settle-log FILE] [--settings-ini FILE] [--table-end FILE] [--table-ends DIR]\n"
                             "       [--scores leave|back|stay --score-dir DIR --score-peer ID]\n"
                             "       [--match-peer ID [--match-first]] [--match-rounds N] [--match-awards A,B,...]\n");
        return 2;
    }
    return Checker(std::move(o)).Main();
}
