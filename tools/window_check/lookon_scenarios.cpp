#include "tools/window_check/lookon_scenarios.h"

#include <algorithm>
#include <cstdio>

#include "platform/clock.h"
#include "platform/sync.h"
#include "tools/window_check/server_db.h"
#include "tools/window_check/table_compare.h"

namespace wcheck {

namespace {

constexpr uint32_t kStart = 80001127, kAskCardView = 80001128;
constexpr uint32_t kLotteryToggle = 80001188, kLotteryDraw = 80001190, kLotteryClose = 80001192;
constexpr uint32_t kShop = 80000087;
constexpr uint32_t kAutoPlayButton = 80001139;
constexpr uint32_t kBoxAllow = 80000002, kBoxRefuse = 80000003;
// The box refuses by itself after 20 s; the onlooker may ask again 20 s after asking.
constexpr int kBoxTimeoutSeconds = 20, kAskAgainSeconds = 20;
// The chat's notes of the answers.
const char* const kAllowedNote = "允许";
const char* const kRefusedNote = "禁止";
const char* const kAskNote = "给我看牌";
const char* const kNamelessAskNote = "请求给我看牌";
constexpr int kAskButtonSeconds = 30;
constexpr int kComputerPlayerIds = 80000000;

uint64_t Now() { return plat::SteadyMs(); }

double Seconds(uint64_t since) { return double(Now() - since) / 1000.0; }

bool BoxShown(const WindowMap& m) { return m.Button(kBoxAllow) && m.Button(kBoxRefuse); }

}  // namespace

int FaceUpTiles(const WindowMap& m) {
    int n = 0;
    for (const MapTile& t : m.tiles) n += t.face == 1;
    return n;
}

int ChatLinesWith(const WindowMap& m, const std::string& text) {
    int n = 0;
    for (const MapChatLine& l : m.chat) n += l.text.find(text) != std::string::npos;
    return n;
}

int LotteryDrawsUsed(const std::string& db, int user) {
    // No row: the user has not drawn yet.
    return QueryServerCount(db, "SELECT used FROM lottery WHERE user_id = ?", {user}, 0);
}

bool LookOnScenario::WaitFor(const char* what, const std::function<bool(const WindowMap&)>& pred, int seconds) {
    const uint64_t start = Now();
    while (Seconds(start) < seconds) {
        if (!m_d.refresh()) return false;
        if (m_d.map().seq && pred(m_d.map())) return true;
        if (m_playing && !KeepRoundGoing()) return false;
        plat::SleepMs(200);
    }
    return m_d.fail(std::string("no ") + what + " within " + std::to_string(seconds) + " s");
}

bool LookOnScenario::Pause(int ms) {
    const uint64_t start = Now();
    while (Now() - start < uint64_t(ms)) {
        if (!m_d.refresh()) return false;
        plat::SleepMs(200);
    }
    return true;
}

bool LookOnScenario::KeepRoundGoing() {
    // The client's clock puts the user on auto-play at a time-out, which plays the round out at the
    // computer players' pace; taking the game back keeps each turn waiting a whole clock, and the
    // start button begins the next round when one ends.
    const WindowMap& m = m_d.map();
    if (Seconds(m_lastKeep) < 2) return true;
    uint32_t code = 0;
    if (m.autoPlay == 1 && m.Button(kAutoPlayButton))
        code = kAutoPlayButton;
    else if (m.Button(kStart))
        code = kStart;
    if (!code) return true;
    m_lastKeep = Now();
    return m_clickButton(code);
}

bool LookOnScenario::Run() {
    if (m_role == "player") return Lottery() && Shop() && AnswerBoxes();
    if (m_role == "ask-allow") return ListShowsAccounts() && AskAllowed();
    if (m_role == "ask-refuse") return ListShowsAccounts() && AskRefused();
    return m_d.fail("unknown look-on role " + m_role);
}

bool LookOnScenario::Lottery() {
    if (!WaitFor(
            "lottery button", [](const WindowMap& m) { return m.Button(kLotteryToggle) != nullptr; }, 30) ||
        !m_clickButton(kLotteryToggle) ||
        !WaitFor(
            "lottery draw button", [](const WindowMap& m) { return m.Button(kLotteryDraw) != nullptr; }, 15))
        return false;
    m_d.shot("lookon-01-lottery");
    const int before = LotteryDrawsUsed(m_db, m_user);
    if (before < 0) return m_d.fail("the lottery's draws cannot be read from the server's database");
    if (!m_clickButton(kLotteryDraw)) return m_d.fail("the lottery's draw button cannot be clicked");
    const uint64_t start = Now();
    while (LotteryDrawsUsed(m_db, m_user) != before + 1) {
        if (Seconds(start) > 15) return m_d.fail("the server recorded no lottery draw 15 s after the click");
        if (!Pause(300)) return false;
    }
    // The prize shows while the draw's result stands.
    if (!Pause(1500)) return false;
    m_d.shot("lookon-02-lottery-drawn");
    std::printf("window check: lottery drawn (%d draws used)\n", before + 1);
    if (!m_clickButton(kLotteryClose)) return m_d.fail("the lottery window has no close button after the draw");
    if (!WaitFor(
            "closed lottery window", [](const WindowMap& m) { return m.Button(kLotteryClose) == nullptr; }, 10))
        return false;
    // The prize is paid into the account: the user list must show the account's silver and score.
    std::string problem;
    AccountFigures account;
    for (const uint64_t shown = Now();;) {
        if (!ReadAccount(m_db, m_user, &account, &problem)) return m_d.fail(problem);
        if ((problem = UserListProblem(m_d.map(), account)).empty()) break;
        if (Seconds(shown) > 10) return m_d.fail("after the lottery draw " + problem);
        if (!Pause(300)) return false;
    }
    std::printf("window check: after the lottery draw the user list shows the account's silver %lld\n", account.silver);
    return true;
}

bool LookOnScenario::Shop() {
    if (!WaitFor(
            "shop button", [](const WindowMap& m) { return m.Button(kShop) != nullptr; }, 10) ||
        !m_clickButton(kShop))
        return false;
    // The hall records the address it was asked to open (checked from its log afterwards).
    if (!Pause(1500)) return false;
    m_d.shot("lookon-03-shop");
    return true;
}

bool LookOnScenario::AnswerBoxes() {
    if (!WaitFor(
            "start button", [](const WindowMap& m) { return m.Button(kStart) != nullptr; }, 30) ||
        !m_clickButton(kStart))
        return false;
    m_playing = true;
    if (!WaitFor(
            "dealt hand", [](const WindowMap& m) { return m.OwnTiles().size() >= 13; }, 60))
        return false;
    // Allowed, refused, then left to the box's own time-out; each onlooker's ask waits a while.
    for (int box = 0; box < 3; ++box) {
        if (!WaitFor("look-on request box", BoxShown, 120)) return false;
        const uint64_t shown = Now();
        // The box slides up from the screen's edge: its buttons are clicked where it comes to rest,
        // the same place in two successive maps (one map read twice says nothing).
        int lastY = -1;
        unsigned long lastSeq = 0;
        if (!WaitFor(
                "look-on box at rest",
                [&lastY, &lastSeq](const WindowMap& m) {
                    if (m.seq == lastSeq) return false;
                    lastSeq = m.seq;
                    const MapButton* b = m.Button(kBoxAllow);
                    const bool still = b && b->y == lastY && b->y < m.height;
                    lastY = b ? b->y : -1;
                    return still || !BoxShown(m);
                },
                10))
            return false;
        m_d.shot("lookon-1" + std::to_string(box) + "-box");
        if (box < 2 && !m_clickButton(box == 0 ? kBoxAllow : kBoxRefuse))
            return m_d.fail("the look-on box's button cannot be clicked");
        const int limit = box < 2 ? 10 : kBoxTimeoutSeconds + 10;
        if (!WaitFor(
                "look-on box closing", [](const WindowMap& m) { return !BoxShown(m); }, limit))
            return false;
        if (box == 2) {
            const double lasted = Seconds(shown);
            std::printf("window check: the unanswered look-on box closed after %.1f s\n", lasted);
            if (lasted < kBoxTimeoutSeconds - 3)
                return m_d.fail("the unanswered look-on box closed after " + std::to_string(lasted) + " s");
        }
    }
    if (!WaitFor(
            "chat notes of the answers",
            [](const WindowMap& m) {
                return ChatLinesWith(m, kAllowedNote) >= 1 && ChatLinesWith(m, kRefusedNote) >= 2;
            },
            10))
        return false;
    m_d.shot("lookon-13-answered");
    return true;
}

bool LookOnScenario::ListShowsAccounts() {
    // The onlooker's hall keeps no accounts in his own data folder: it learns the table's players
    // and their accounts from the server, and the user list shows the database's figures.
    std::string problem;
    int players = 0;
    for (const uint64_t shown = Now();;) {
        problem.clear();
        players = 0;
        if (!m_d.refresh()) return false;
        for (const MapRowValues& r : m_d.map().rowValues) {
            // Empty rows, and a computer player, which has no account row before its first result.
            if (r.userId <= 0 || r.userId >= kComputerPlayerIds) continue;
            AccountFigures account;
            if (!ReadAccount(m_db, r.userId, &account, &problem)) break;
            if (!(problem = UserListProblem(m_d.map(), account)).empty()) break;
            ++players;
        }
        if (problem.empty() && players >= 2) break;  // the watched player and the onlooker himself
        if (Seconds(shown) > 15)
            return m_d.fail("the onlooker's " +
                            (problem.empty() ? std::string("user list lacks the player") : problem));
        if (!Pause(300)) return false;
    }
    std::printf("window check: the onlooker's user list shows the accounts of its %d players\n", players);
    return true;
}

bool LookOnScenario::Ask(const char* what) {
    // An onlooker who arrives mid-round is shown the round at once, the ask button with it; the
    // player's turns wait minutes, so a button that waits for the next round fails here.
    if (!WaitFor(
            "ask button", [](const WindowMap& m) { return m.Button(kAskCardView) != nullptr; }, kAskButtonSeconds))
        return false;
    // Not allowed yet: the watched hand's faces stay hidden.
    if (const int faces = FaceUpTiles(m_d.map()); faces > 0)
        return m_d.fail(std::to_string(faces) + " tiles face up before the player allowed it");
    std::printf("window check: asking to see the tiles (%s)\n", what);
    const int asked = ChatLinesWith(m_d.map(), kAskNote);
    if (!m_clickButton(kAskCardView) ||
        !WaitFor(
            "chat note of the ask", [asked](const WindowMap& m) { return ChatLinesWith(m, kAskNote) > asked; }, 10))
        return false;
    // The note names the watched player, whom the onlooker knows from the hall.
    if (ChatLinesWith(m_d.map(), kNamelessAskNote) > 0)
        return m_d.fail("the ask's chat note does not name the watched player");
    return true;
}

bool LookOnScenario::AskAllowed() {
    if (!Ask("to be allowed")) return false;
    if (!WaitFor(
            "watched hand face up", [](const WindowMap& m) { return FaceUpTiles(m) >= 13; }, 60))
        return false;
    if (!Pause(500)) return false;
    m_d.shot("lookon-20-hand-shown");
    std::printf("window check: the watched hand shows (%d tiles face up)\n", FaceUpTiles(m_d.map()));
    return true;
}

bool LookOnScenario::AskRefused() {
    for (int n = 1; n <= 2; ++n) {
        if (!Ask(n == 1 ? "refused by the player" : "left to the time-out")) return false;
        const uint64_t asked = Now();
        if (!WaitFor(
                "refusal note",
                [n](const WindowMap& m) { return ChatLinesWith(m, kRefusedNote) >= n || FaceUpTiles(m) > 0; },
                kBoxTimeoutSeconds + 20))
            return false;
        if (const int faces = FaceUpTiles(m_d.map()); faces > 0)
            return m_d.fail(std::to_string(faces) + " tiles face up after a refusal");
        const double took = Seconds(asked);
        std::printf("window check: refused after %.1f s\n", took);
        if (n == 2 && took < kBoxTimeoutSeconds - 3)
            return m_d.fail("the time-out's refusal came after only " + std::to_string(took) + " s");
        m_d.shot("lookon-3" + std::to_string(n) + "-refused");
        // The ask button comes back a while after the ask.
        if (n == 1 && !Pause(std::max(0, int(kAskAgainSeconds * 1000 - Seconds(asked) * 1000) - 1000))) return false;
    }
    return true;
}

}  // namespace wcheck
