#include "tools/window_check/panel_scenarios.h"

#include <cstdio>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/sync.h"
#include "tools/window_check/server_db.h"
#include "tools/window_check/table_compare.h"

namespace wcheck {

const char* const kPanelChatLine = "<b>bold</b> http://example.com/x";
const char* const kPanelClosingLine = "hello <b>table</b>";

namespace {

// The side panel's and the safe-box family's command codes the scenario clicks.
constexpr uint32_t kFaceButton = 19840396, kSafeBoxButton = 19840399;
constexpr uint32_t kMenuOpenSafeBox = 80000078;
constexpr uint32_t kBoxTake = 80000002, kBoxDeposit = 80000003;
constexpr uint32_t kSaveOk = 80000007, kTakeOk = 80000010, kKeyPadOk = 80000015;
constexpr uint32_t kMessageOk = 80000002;  // a message box's OK, owned by the dialog that showed it
constexpr uint32_t kRowDetails = 1056;     // the user list row menu's details item
constexpr uint32_t kCardClose = 80000051;
constexpr uint32_t kResultOk = 80001143;
constexpr int kAmount = 1000;

uint64_t Now() { return plat::SteadyMs(); }

const MapOwned* OwnedAnywhere(const WindowMap& m, uint32_t code) {
    for (const MapOwned& o : m.owned)
        if (o.code == code) return &o;
    return nullptr;
}

// A message box's OK: its code is the safe box's take button's too, so that button's point is left out.
const MapOwned* MessageOk(const WindowMap& m, int takeX, int takeY) {
    for (const MapOwned& o : m.owned)
        if (o.code == kMessageOk && (o.x != takeX || o.y != takeY)) return &o;
    return nullptr;
}

bool FacePageShown(const WindowMap& m) {
    const MapNamed* page = m.Named("FacePage");
    return page && page->x >= 0;
}

}  // namespace

bool PanelOptions::Take(const std::string& option, const std::string& value) {
    if (option == "--panels")
        role = value;
    else if (option == "--peer-user")
        peerUser = std::atoi(value.c_str());
    else if (option == "--protect")
        protect = value;
    else
        return false;
    return true;
}

bool ReadAccountSilver(const std::string& db, int user, long long* silver, long long* safeBox) {
    bool found = false;
    return QueryServerDb(
               db, "SELECT silver, safebox FROM accounts WHERE user_id = ?", {user},
               [&](const DbRow& r) {
                   *silver = r.Int64(0);
                   *safeBox = r.Int64(1);
                   found = true;
               },
               nullptr) &&
           found;
}

bool PanelScenario::WaitFor(const char* what, const std::function<bool(const WindowMap&)>& pred, int seconds) {
    const uint64_t start = Now();
    while (Now() - start < uint64_t(seconds) * 1000) {
        if (!m_d.refresh()) return false;
        if (m_d.map().seq && pred(m_d.map())) return true;
        plat::SleepMs(200);
    }
    return m_d.fail(std::string("no ") + what + " within " + std::to_string(seconds) + " s");
}

bool PanelScenario::Pause(int ms) {
    plat::SleepMs(uint32_t(ms));
    return m_d.refresh();
}

bool PanelScenario::ClickOwned(const std::string& owner, uint32_t code, long p1) {
    const MapOwned* o = m_d.map().Owned(owner, code, p1);
    if (!o) return m_d.fail("no button " + std::to_string(code) + " in " + owner);
    std::printf("window check: panels: %s button %u at %d,%d\n", owner.c_str(), code, o->x, o->y);
    std::fflush(stdout);
    return m_d.click(o->x, o->y, 1);
}

bool PanelScenario::BeforeRounds() {
    if (m_o.role.empty()) return true;
    if (m_o.role != "sender" && m_o.role != "peer") return m_d.fail("unknown panel role " + m_o.role);
    const int peer = m_o.peerUser;
    return WaitFor(
        "row of the other client in the user list", [peer](const WindowMap& m) { return m.RowOf(peer) != nullptr; },
        150);
}

bool PanelScenario::AfterRounds() {
    if (m_o.role == "peer") return PeerChat() && PeerStays();
    if (m_o.role != "sender") return true;
    return FoldAndUnfold() && SendChat() && FacePage() && UserListAndCard() && SafeBox();
}

// The splitter's arrow folds the side panel away and brings it back, as a player on a narrow
// screen must do to reach the chat.
bool PanelScenario::FoldAndUnfold() {
    auto inputShown = [](const WindowMap& m) { return m.Edit("InputBar") != nullptr; };
    for (const bool fold : {true, false}) {
        if (!m_d.refresh()) return false;
        const MapNamed* arrow = m_d.map().Named("SplitterBar");
        if (!arrow || arrow->x < 0 || arrow->y < 0) return m_d.fail("no splitter arrow to click");
        std::printf("window check: panels: splitter arrow at %d,%d\n", arrow->x, arrow->y);
        std::fflush(stdout);
        m_d.click(arrow->x, arrow->y, 1);
        if (fold) {
            if (!WaitFor(
                    "side panel folded away", [&](const WindowMap& m) { return !inputShown(m); }, 10))
                return false;
            m_d.shot("09-panel-folded");
        } else if (!WaitFor("side panel back", inputShown, 10)) {
            return false;
        }
    }
    return true;
}

// The line arrives as the text that was typed: no style, no live link.
bool PanelScenario::PeerChat() {
    if (!WaitFor(
            "chat line from the other client",
            [](const WindowMap& m) { return m.ChatLineWith(kPanelChatLine) != nullptr; }, 150))
        return false;
    if (m_d.map().ChatLineWith(kPanelChatLine)->hasLink)
        return m_d.fail("the other client's chat line shows a live link");
    m_d.shot("30-peer-chat");
    return true;
}

// The peer stays at the table (its row in the sender's user list) until the sender's closing chat
// line shows that the sender is done with the panels.
bool PanelScenario::PeerStays() {
    return WaitFor(
        "the other client's closing chat line",
        [](const WindowMap& m) { return m.ChatLineWith(kPanelClosingLine) != nullptr; }, 240);
}

bool PanelScenario::SendChat() {
    if (!m_d.refresh()) return false;
    const MapEdit* edit = m_d.map().Edit("InputBar");
    if (!edit) return m_d.fail("the input bar has no text field to chat in");
    m_d.click(edit->x, edit->y, 1);
    m_d.type(kPanelChatLine);
    m_d.key("Return");
    if (!WaitFor(
            "own chat line in the chat pane",
            [](const WindowMap& m) { return m.ChatLineWith(kPanelChatLine) != nullptr; }, 20))
        return false;
    if (m_d.map().ChatLineWith(kPanelChatLine)->hasLink) return m_d.fail("the own chat line shows a live link");
    m_d.shot("10-chat-sent");
    return true;
}

bool PanelScenario::FacePage() {
    const MapButton* face = m_d.map().Button(kFaceButton);
    if (!face) return m_d.fail("no face button on the input bar");
    m_d.click(face->x, face->y, 1);
    if (!WaitFor("face page", FacePageShown, 10)) return false;
    m_d.shot("11-face-page");
    // The button toggles the page.
    face = m_d.map().Button(kFaceButton);
    if (!face) return m_d.fail("the face page covers the face button");
    m_d.click(face->x, face->y, 1);
    return WaitFor(
        "face page to close", [](const WindowMap& m) { return !FacePageShown(m); }, 10);
}

bool PanelScenario::UserListAndCard() {
    const MapRow* row = m_d.map().RowOf(m_o.peerUser);
    if (!row) return m_d.fail("no row of the other client in the user list");
    const int x = row->x, y = row->y;
    m_d.click(x, y, 3);
    if (!WaitFor(
            "row menu", [](const WindowMap& m) { return OwnedAnywhere(m, kRowDetails) != nullptr; }, 10))
        return false;
    m_d.shot("12-user-menu");
    m_d.key("Escape");
    // A left press on the row shows the player's card (it also takes the focus from the menu).
    m_d.click(x, y, 1);
    if (!WaitFor(
            "player card", [](const WindowMap& m) { return m.Button(kCardClose) != nullptr; }, 15))
        return false;
    // The card must show the account as the server's database holds it (the hall's answer may
    // take a moment).
    AccountFigures account;
    std::string problem;
    if (!ReadAccount(m_db, m_o.peerUser, &account, &problem)) return m_d.fail(problem);
    for (const uint64_t start = Now(); !(problem = PlayerCardProblem(m_d.map(), account)).empty();) {
        if (Now() - start > 10000) return m_d.fail(problem);
        if (!Pause(300)) return false;
    }
    std::printf("window check: the player card of %d shows its silver %lld, score %lld, rounds %lld/%lld/%lld\n",
                m_o.peerUser, account.silver, account.score, account.won, account.lost, account.drawn);
    if (!Pause(600)) return false;
    m_d.shot("13-player-card");
    if (const MapButton* close = m_d.map().Button(kCardClose)) m_d.click(close->x, close->y, 1);
    return WaitFor(
        "player card to close",
        [](const WindowMap& m) { return !m.Button(kCardClose) && !OwnedAnywhere(m, kRowDetails); }, 10);
}

// Opens the safe box from the input bar's deposit menu.
bool PanelScenario::SafeBox() {
    // The round's result window goes first, as a player would close it (not ready for the next round
    // yet: silver moves only then).
    if (const MapButton* ok = m_d.map().Button(kResultOk)) {
        m_d.click(ok->x, ok->y, 1);
        if (!WaitFor(
                "result window to close", [](const WindowMap& m) { return m.Button(kResultOk) == nullptr; }, 10))
            return false;
    }
    long long silver = 0, box = 0;
    if (!ReadAccountSilver(m_db, m_user, &silver, &box)) return m_d.fail("cannot read the account from " + m_db);
    std::printf("window check: panels: silver %lld, safe box %lld before\n", silver, box);
    if (!Transfer(false, kAmount)) return false;
    long long after = 0, afterBox = 0;
    if (!ReadAccountSilver(m_db, m_user, &after, &afterBox) || after != silver - kAmount || afterBox != box + kAmount)
        return m_d.fail("after the deposit the database holds silver " + std::to_string(after) + ", safe box " +
                        std::to_string(afterBox));
    std::printf("window check: panels: deposit of %d: silver %lld, safe box %lld\n", kAmount, after, afterBox);
    if (!Transfer(true, kAmount)) return false;
    if (!ReadAccountSilver(m_db, m_user, &after, &afterBox) || after != silver || afterBox != box)
        return m_d.fail("after the take the database holds silver " + std::to_string(after) + ", safe box " +
                        std::to_string(afterBox));
    std::printf("window check: panels: take of %d: silver %lld, safe box %lld\n", kAmount, after, afterBox);
    std::fflush(stdout);
    return true;
}

bool PanelScenario::Transfer(bool take, int amount) {
    long long silver0 = 0, box0 = 0;
    if (!ReadAccountSilver(m_db, m_user, &silver0, &box0)) return m_d.fail("cannot read the account");
    // The deposit button toggles its menu: a second press when the first only released it.
    for (int attempt = 0; attempt < 3 && !OwnedAnywhere(m_d.map(), kMenuOpenSafeBox); ++attempt) {
        const MapButton* button = m_d.map().Button(kSafeBoxButton);
        if (!button) return m_d.fail("no safe box button on the input bar (the room must allow moving silver)");
        m_d.click(button->x, button->y, 1);
        if (!Pause(1200)) return false;
    }
    if (!OwnedAnywhere(m_d.map(), kMenuOpenSafeBox)) {
        for (const MapOwned& o : m_d.map().owned)
            std::printf("window check: panels: owned %s %u %ld %d,%d\n", o.owner.c_str(), o.code, o.p1, o.x, o.y);
        return m_d.fail("the deposit menu did not open");
    }
    if (!take) m_d.shot("14-deposit-menu");
    const MapOwned* item = OwnedAnywhere(m_d.map(), kMenuOpenSafeBox);
    m_d.click(item->x, item->y, 1);
    if (!WaitFor(
            "safe box", [](const WindowMap& m) { return m.Owned("SafeBoxDlg", kBoxDeposit) != nullptr; }, 15))
        return false;
    if (!take) m_d.shot("15-safe-box");
    if (const MapOwned* takeButton = m_d.map().Owned("SafeBoxDlg", kBoxTake)) {
        m_takeX = takeButton->x;
        m_takeY = takeButton->y;
    }
    const std::string dialog = take ? "TakeDepositDlg" : "SaveDepositDlg";
    if (!ClickOwned("SafeBoxDlg", take ? kBoxTake : kBoxDeposit)) return false;
    if (!WaitFor(
            "amount field", [&dialog](const WindowMap& m) { return m.Edit(dialog) != nullptr; }, 10))
        return false;
    const MapEdit* field = m_d.map().Edit(dialog);
    m_d.click(field->x, field->y, 1);
    m_d.type(std::to_string(amount));
    if (!Pause(500)) return false;
    m_d.shot(take ? "17-take-dialog" : "16-deposit-dialog");
    if (!ClickOwned(dialog, take ? kTakeOk : kSaveOk)) return false;
    if (!take) {
        // The deposit asks once more.
        if (!WaitFor(
                "deposit confirmation", [this](const WindowMap& m) { return MessageOk(m, m_takeX, m_takeY); }, 10))
            return false;
        const MapOwned* ok = MessageOk(m_d.map(), m_takeX, m_takeY);
        m_d.click(ok->x, ok->y, 1);
    } else if (!m_o.protect.empty() && !EnterPassword()) {
        return false;
    }
    const uint64_t start = Now();
    for (;;) {
        long long silver = 0, box = 0;
        if (ReadAccountSilver(m_db, m_user, &silver, &box) && (silver != silver0 || box != box0)) break;
        if (Now() - start > 15000) {
            m_d.shot(take ? "failure-take" : "failure-deposit");
            return m_d.fail(std::string("the ") + (take ? "take" : "deposit") + " did not reach the server");
        }
        if (!Pause(300)) return false;
    }
    return CloseMessages();
}

// The keypad's keys are shuffled on every showing: each digit is found by its label.
bool PanelScenario::EnterPassword() {
    if (!WaitFor(
            "keypad", [](const WindowMap& m) { return m.keys.size() == 10 && m.Owned("NumKeyPadDlg", kKeyPadOk); }, 10))
        return false;
    m_d.shot("18-keypad");
    for (char c : m_o.protect) {
        const MapKey* key = m_d.map().Key(c - '0');
        if (!key) return m_d.fail(std::string("no keypad key for the digit ") + c);
        m_d.click(key->x, key->y, 1);
        plat::SleepMs(150);
    }
    if (!Pause(300)) return false;
    m_d.shot("19-keypad-entered");
    return ClickOwned("NumKeyPadDlg", kKeyPadOk);
}

// The outcome's message box closes the safe box with its OK.
bool PanelScenario::CloseMessages() {
    if (!WaitFor(
            "outcome message", [this](const WindowMap& m) { return MessageOk(m, m_takeX, m_takeY) != nullptr; }, 15))
        return false;
    // The outcome box stands where the confirmation stood: a click within the double-click time of
    // the last one would be a double click.
    if (!Pause(800)) return false;
    const MapOwned* ok = MessageOk(m_d.map(), m_takeX, m_takeY);
    if (!ok) return m_d.fail("the outcome message closed by itself");
    m_d.click(ok->x, ok->y, 1);
    return WaitFor(
        "safe box to close",
        [this](const WindowMap& m) { return !MessageOk(m, m_takeX, m_takeY) && !m.Owned("SafeBoxDlg", kBoxDeposit); },
        15);
}

}  // namespace wcheck
