// Looking on, the lottery and the shop through the real window. The player's checker opens the
// lottery and draws once, opens the shop, starts the round and answers the look-on boxes in turn:
// the first allowed, the second refused, the third left to refuse by itself. The onlookers'
// checkers find the accounts' figures in the user list (their hall learns them from the server),
// then ask to see the tiles: "ask-allow" until the hand shows, "ask-refuse" twice, once refused
// by the player and once by the box's time-out. Off unless --lookon names a role.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "tools/window_check/panel_scenarios.h"
#include "tools/window_check/window_map.h"

namespace wcheck {

// Standing hand tiles shown face up; an onlooker not allowed must see none.
int FaceUpTiles(const WindowMap& m);
// Chat lines holding the text (GBK bytes).
int ChatLinesWith(const WindowMap& m, const std::string& text);

class LookOnScenario {
public:
    LookOnScenario(std::string role, PanelDriver driver, std::string db, int user, std::function<bool(uint32_t)> click)
        : m_role(std::move(role)), m_d(std::move(driver)), m_db(std::move(db)), m_user(user),
          m_clickButton(std::move(click)) {}

    // Runs the role's part from the table before the round; false on a failure (already told).
    bool Run();

private:
    bool WaitFor(const char* what, const std::function<bool(const WindowMap&)>& pred, int seconds);
    bool Pause(int ms);
    bool Lottery();
    bool Shop();
    bool AnswerBoxes();
    bool AskAllowed();
    bool AskRefused();
    bool ListShowsAccounts();
    bool Ask(const char* what);
    bool KeepRoundGoing();

    std::string m_role;
    PanelDriver m_d;
    std::string m_db;
    int m_user = 0;
    std::function<bool(uint32_t)> m_clickButton;
    bool m_playing = false;  // the player's round runs: keep it going while waiting
    uint64_t m_lastKeep = 0;
};

// Draws the user has made in the server's lottery; -1 when the database cannot be read.
int LotteryDrawsUsed(const std::string& db, int user);

}  // namespace wcheck
