// The side panel through the real window: two clients at one table (this checker drives one of
// them), a chat line with markup and a link that the other client must show as plain text, the
// face page, the user list with its row menu, the player card, and the safe box with a deposit and
// a take checked in the server's database. Off unless --panels names a role.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "tools/window_check/window_map.h"

namespace wcheck {

struct PanelOptions {
    std::string role;     // "": off; "sender": chats and opens the panels; "peer": shows the line
    int peerUser = 0;     // the other client's user id
    std::string protect;  // the sender's protection password ("": none)
    // Takes "--panels", "--peer-user" and "--protect" with their value; false for other options.
    bool Take(const std::string& option, const std::string& value);
};

// What the scenario needs of the checker that drives the window.
struct PanelDriver {
    std::function<bool()> refresh;  // reads a fresh map; false when the client is gone or hung
    std::function<const WindowMap&()> map;
    std::function<bool(int x, int y, int button)> click;
    std::function<bool(const std::string& text)> type;
    std::function<bool(const std::string& keys)> key;
    std::function<void(const std::string& name)> shot;
    std::function<bool(const std::string& why)> fail;  // reports and returns false
};

class PanelScenario {
public:
    PanelScenario(PanelOptions options, PanelDriver driver, std::string db, int user)
        : m_o(std::move(options)), m_d(std::move(driver)), m_db(std::move(db)), m_user(user) {}

    // Before the first round: waits until the other client sits at the table, so the computer
    // players do not start the round without it.
    bool BeforeRounds();
    // After the rounds: the sender's or the peer's part.
    bool AfterRounds();

private:
    bool WaitFor(const char* what, const std::function<bool(const WindowMap&)>& pred, int seconds);
    bool Pause(int ms);
    bool ClickOwned(const std::string& owner, uint32_t code, long p1 = -1);
    bool SendChat();
    bool FoldAndUnfold();
    bool FacePage();
    bool UserListAndCard();
    bool SafeBox();
    bool Transfer(bool take, int amount);
    bool EnterPassword();
    bool CloseMessages();
    bool PeerChat();
    bool PeerStays();

    PanelOptions m_o;
    PanelDriver m_d;
    std::string m_db;
    int m_user = 0;
    int m_takeX = -1, m_takeY = -1;  // the safe box's take button
};

// The chat line the sender types: markup and a link that must arrive as plain text.
extern const char* const kPanelChatLine;
// The start of the line the checker's own chat step sends after the panels.
extern const char* const kPanelClosingLine;

// The account's silver in the game and in the safe box from the server's database; false when it
// cannot be read.
bool ReadAccountSilver(const std::string& db, int user, long long* silver, long long* safeBox);

}  // namespace wcheck
