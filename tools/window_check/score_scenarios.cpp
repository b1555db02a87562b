#include "tools/window_check/score_scenarios.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/sync.h"
#include "tools/window_check/score_page_compare.h"
#include "tools/window_check/table_compare.h"

namespace wcheck {

bool ScoreOptions::Take(const std::string& option, const std::string& value) {
    if (option == "--scores")
        role = value;
    else if (option == "--score-dir")
        dir = value;
    else if (option == "--score-peer")
        peerUser = std::atoi(value.c_str());
    else
        return false;
    return true;
}

namespace {

constexpr uint32_t kStart = 80001127, kResultOk = 80001143;
constexpr uint32_t kScoreTab = 19840403;  // the advert bar's score tab
// A page has this long after the server's settlement to show the round.
constexpr int kPageSeconds = 10;
// How long a checker waits for the other client's checker.
constexpr int kMeetSeconds = 150;

double Seconds(uint64_t since) { return double(plat::SteadyMs() - since) / 1000.0; }

bool Exists(const std::string& path) { return bool(std::ifstream(path)); }

// Written aside and renamed: the other checker never reads half a file.
bool WriteFile(const std::string& path, const std::string& text) {
    const std::string aside = path + ".new";
    {
        std::ofstream out(aside, std::ios::binary | std::ios::trunc);
        if (!(out << text)) return false;
    }
    return std::rename(aside.c_str(), path.c_str()) == 0;
}

class ScoreRole {
public:
    ScoreRole(const ScoreOptions& o, const ScoreHooks& h, std::string db, std::string settleLog, int user,
              int roundTimeoutS)
        : m_o(o), m_h(h), m_db(std::move(db)), m_log(std::move(settleLog)), m_user(user), m_timeout(roundTimeoutS) {}

    bool Run() {
        if (m_o.role != "leave" && m_o.role != "back" && m_o.role != "stay")
            return m_h.fail("unknown score page role " + m_o.role);
        if (m_o.dir.empty() || m_o.peerUser <= 0)
            return m_h.fail("the score page roles need --score-dir and --score-peer");
        m_before = m_h.roundsSettled();
        if (m_before < 0) return m_h.fail("cannot read the server's database " + m_db);
        if (!PeerSeated()) return false;
        if (m_o.role == "leave") {
            // The other client checks its page of this round before the user's leaving changes it.
            if (!Round(1) || !WaitForMark("stay-1")) return false;
            return m_h.leave();
        }
        // Each client's pages after the rounds both played must be the other's, round numbers too.
        if (m_o.role == "back") return Round(1) && Round(2) && SamePages({{"back-2", "stay-4"}});
        // The next round starts once the user left and a computer player took the chair; after it
        // the user comes back (the run starts its client on "stay-2"), and the client is ready
        // only then, so that the user sits before the next round.
        return Round(1) && Round(2) && PeerSeated() && Round(3) && Round(4) &&
               SamePages({{"stay-1", "leave-1"}, {"stay-3", "back-1"}, {"stay-4", "back-2"}});
    }

private:
    bool PeerSeated() {
        const int peer = m_o.peerUser;
        return WaitFor(
            "row of the other client's user in the user list", [peer](const WindowMap& m) { return m.RowOf(peer); },
            kMeetSeconds);
    }

    template <class Pred>
    bool WaitFor(const std::string& what, Pred pred, int seconds) {
        const uint64_t start = plat::SteadyMs();
        while (Seconds(start) < seconds) {
            if (!m_h.refresh()) return false;
            if (m_h.map().seq && pred(m_h.map())) return true;
            plat::SleepMs(200);
        }
        return m_h.fail("no " + what + " within " + std::to_string(seconds) + " s");
    }

    // Starts the round (closing the last result window first) and waits for its settlement, then
    // checks the page and tells the other checker.
    bool Round(int n) {
        const uint64_t start = plat::SteadyMs();
        uint64_t clicked = 0;
        while (m_h.roundsSettled() - m_before < n) {
            if (Seconds(start) > m_timeout)
                return m_h.fail("the " + m_o.role + " client's round " + std::to_string(n) + " did not end within " +
                                std::to_string(m_timeout) + " s");
            if (!m_h.refresh()) return false;
            if (!clicked || Seconds(clicked) > 1.5) {
                if (m_h.clickButton(kStart) || m_h.clickButton(kResultOk)) clicked = plat::SteadyMs();
            }
            plat::SleepMs(250);
        }
        std::printf("window check: score page: the %s client's round %d settled after %.0f s\n", m_o.role.c_str(), n,
                    Seconds(start));
        std::fflush(stdout);
        // The page found in agreement, for the other checker to compare.
        return CheckPage(n) && Write(m_o.role + "-" + std::to_string(n), ScorePageText(m_page));
    }

    // The page against the server's log and database, given a few seconds to show the round.
    bool CheckPage(int n) {
        const uint64_t start = plat::SteadyMs();
        std::string problem, first;
        for (;;) {
            if (!m_h.refresh()) return false;
            problem = Problem();
            if (problem.empty()) break;
            if (first.empty()) first = problem;
            // The first one told too: the page may change meanwhile (the other client's failed
            // check ends it, and its player leaves). The failure's picture shows the page.
            if (Seconds(start) > kPageSeconds) {
                ShowPage();
                return m_h.fail("the " + m_o.role + " client's score page after its round " + std::to_string(n) + ": " +
                                problem + (first != problem ? " (at first: " + first + ")" : ""));
            }
            plat::SleepMs(300);
        }
        if (!ShowPage()) return m_h.fail("the score page does not show after a click on its tab");
        m_h.shot("score-page-" + m_o.role + "-" + std::to_string(n));
        std::printf("window check: score page: the %s client's page after its round %d agrees with the server "
                    "(%zu rounds)\n",
                    m_o.role.c_str(), n, m_page.rounds.size());
        std::fflush(stdout);
        return true;
    }

    // The page as a player sees it: its tab chosen (the bar may have gone back to its advert).
    bool ShowPage() {
        for (int i = 0; i < 15; ++i) {
            if (!m_h.refresh()) return false;
            ScorePage page;
            std::string error;
            if (ParseScorePage(m_h.mapText(), &page, &error) && page.shown) return true;
            if (i % 5 == 0) m_h.clickButton(kScoreTab);
            plat::SleepMs(200);
        }
        return false;
    }

    std::string Problem() {
        std::string error;
        ScorePage page;
        if (!ParseScorePage(m_h.mapText(), &page, &error)) return error;
        const std::vector<ServerSettlement> settled = ReadSettlementLog(m_log);
        const ServerSettlement* own = nullptr;
        for (const ServerSettlement& s : settled)
            if (s.OfUser(uint32_t(m_user))) own = &s;
        if (!own) return "the server's log tells no round of the user";
        std::map<uint32_t, AccountRounds> accounts;
        for (const ServerChair& c : own->chairs) {
            AccountRounds rounds;
            // A computer player has an account but no rounds rows.
            if (ReadAccountRounds(m_db, int(c.user), 30, &rounds, &error) && !rounds.newestFirst.empty())
                accounts[c.user] = std::move(rounds);
        }
        const std::string problem = ScorePageProblem(page, settled, own->table, accounts);
        if (problem.empty()) m_page = std::move(page);
        return problem;
    }

    bool WaitForMark(const std::string& mark) {
        const std::string path = m_o.dir + "/" + mark;
        return WaitFor(
            "word from the other client's check (" + mark + ")", [&](const WindowMap&) { return Exists(path); },
            kMeetSeconds);
    }

    bool Write(const std::string& mark, const std::string& text) {
        return WriteFile(m_o.dir + "/" + mark, text) || m_h.fail("cannot write in " + m_o.dir);
    }

    // Both clients' pages after the same round (each the page its checker found in agreement with
    // the server) must be the same. Waiting for the other's last one also keeps this client at the
    // table until the other has checked its page.
    bool SamePages(const std::vector<std::pair<std::string, std::string>>& pairs) {
        for (const auto& [own, other] : pairs) {
            if (!WaitForMark(other)) return false;
            const std::string mine = ReadTextFile(m_o.dir + "/" + own).value_or(""),
                              theirs = ReadTextFile(m_o.dir + "/" + other).value_or("");
            if (mine != theirs)
                return m_h.fail("the two clients' score pages differ after the same round: " + own + "\n" + mine +
                                other + "\n" + theirs);
            std::printf("window check: score page: %s and %s show the same page\n%s", own.c_str(), other.c_str(),
                        mine.c_str());
            std::fflush(stdout);
        }
        return true;
    }

    const ScoreOptions& m_o;
    const ScoreHooks& m_h;
    std::string m_db, m_log;
    int m_user = 0, m_timeout = 0, m_before = -1;
    ScorePage m_page;  // the last page found in agreement with the server
};

}  // namespace

bool PlayScoreRole(const ScoreOptions& o, const ScoreHooks& hooks, const std::string& db, const std::string& settleLog,
                   int user, int roundTimeoutS) {
    return ScoreRole(o, hooks, db, settleLog, user, roundTimeoutS).Run();
}

}  // namespace wcheck
