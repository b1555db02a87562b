// Looking on: an onlooker's ask reaches the player he watches, the player's answer reaches the
// onlooker, and only an allowed onlooker receives the hand and the player's draws; no other
// onlooker, and no answer given by someone else, ever reveals a concealed tile.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "rules/gamedata/kwzp_game_data.h"
#include "server_fixture.h"

namespace {

using namespace gstest;
using namespace gstest::fixture;

constexpr uint32_t kAskLookOn = 229550, kAnswerLookOn = 229560;
constexpr uint32_t kNtfAskLookOn = 229550, kNtfAnswerLookOn = 229570, kNtfTilesShown = 229580;
constexpr uint32_t kNtfTableState = 211160;

class LookOnTest : public GameServerTest {
protected:
    // The 40-byte answer: the identity head, the onlooker, 1 allow / 0 refuse.
    static Bytes Answer(TestClient& from, uint32_t looker, int allow) {
        Bytes a = from.Identity(40);
        Put(a, 16, looker);
        Put(a, 20, uint32_t(allow));
        return a;
    }
    // Sends an onlooker's ask and waits until the watched player has it.
    bool AskAndWait(TestClient& looker, TestClient& player) {
        const size_t before = player.Count(kNtfAskLookOn);
        return looker.Send(kAskLookOn, looker.Identity()) &&
               PumpUntil([&] { return player.Count(kNtfAskLookOn) > before; }, 5000, {&player});
    }
    // Draws of a chair with a face the client received from index `from` of its inbox on.
    static int SeenDraws(TestClient& c, size_t from, int chair = -1) {
        int n = 0;
        for (size_t i = from; i < c.Inbox().size(); ++i) {
            const Notification& m = c.Inbox()[i];
            if (m.id == kNtfCaught && (chair < 0 || GetInt(m.data, 0) == chair) && GetInt(m.data, 4) >= 0) ++n;
        }
        return n;
    }
};

TEST_F(LookOnTest, OnlyTheAllowedOnlookerSeesTheHandAndOnlyWhileAllowed) {
    srv::ServerOptions o = Options();
    o.robotMoveMs = 15;  // a round long enough for the asks and answers
    StartServer(o);
    TestClient& player = NewClient();
    ASSERT_EQ(Enter(player, 21001, 1, 0), kEnterRecord);
    TestClient& asker = NewClient();
    ASSERT_EQ(Enter(asker, 21002, 1, 0, true), kEnterRecord);
    TestClient& other = NewClient();  // watches the same chair, never asks
    ASSERT_EQ(Enter(other, 21003, 1, 0, true), kEnterRecord);
    TestClient& robotWatcher = NewClient();  // watches a computer player's chair
    ASSERT_EQ(Enter(robotWatcher, 21004, 1, 2, true), kEnterRecord);

    // Before a round nothing is relayed.
    ASSERT_TRUE(asker.Send(kAskLookOn, asker.Identity()));
    uint32_t code = 0;
    // The asker's next reply comes after the server took its ask: the ask is then surely before the round.
    ASSERT_TRUE(asker.Request(kVersion, {}, &code));
    ASSERT_EQ(StartChecked(player), kSuccess);
    ASSERT_TRUE(PumpUntil([&] { return player.Find(kNtfRoundInfo) && asker.Find(kNtfRoundInfo); }, 5000, {&player}));
    EXPECT_EQ(player.Count(kNtfAskLookOn), 0u);

    // The ask reaches the watched player only; a computer player's watcher asks no one.
    ASSERT_TRUE(asker.Send(kAskLookOn, asker.Identity()));
    ASSERT_TRUE(robotWatcher.Send(kAskLookOn, robotWatcher.Identity()));
    ASSERT_TRUE(PumpUntil([&] { return player.Find(kNtfAskLookOn) != nullptr; }, 5000, {&player}));
    EXPECT_EQ(GetInt(player.Find(kNtfAskLookOn)->data, 0), 21002);

    // Answers that are not the watched player's own, or for someone watching another chair, do nothing.
    ASSERT_TRUE(other.Send(kAnswerLookOn, Answer(other, 21003, 1)));
    ASSERT_TRUE(player.Send(kAnswerLookOn, Answer(player, 21004, 1)));
    ASSERT_TRUE(player.Send(kAnswerLookOn, Answer(player, 99999, 1)));
    Bytes shortAnswer = player.Identity(20);
    ASSERT_TRUE(player.Send(kAnswerLookOn, shortAnswer));

    // Allowed: the answer and the hand.
    const size_t allowedAt = asker.Inbox().size();
    ASSERT_TRUE(player.Send(kAnswerLookOn, Answer(player, 21002, 1)));
    ASSERT_TRUE(PumpUntil([&] { return asker.Find(kNtfTilesShown) != nullptr; }, 5000, {&player}));
    const Notification* answer = asker.Find(kNtfAnswerLookOn);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(GetInt(answer->data, 0), 21001);
    EXPECT_EQ(GetInt(answer->data, 12), 0);
    EXPECT_EQ(GetInt(answer->data, 16), 21002);
    EXPECT_EQ(GetInt(answer->data, 20), 1);
    const Bytes& shown = asker.Find(kNtfTilesShown)->data;
    EXPECT_EQ(GetInt(shown, 4), 0);
    const int n = GetInt(shown, 8);
    EXPECT_GE(n, 13);
    EXPECT_LE(n, 14);
    ASSERT_GE(shown.size(), size_t(4 * (3 + n)));
    std::set<int32_t> tiles;
    for (int i = 0; i < n; ++i) tiles.insert(GetInt(shown, 4 * size_t(3 + i)));
    EXPECT_EQ(tiles.size(), size_t(n));
    EXPECT_GE(*tiles.begin(), 0);
    EXPECT_LT(*tiles.rbegin(), 136);

    // The player's draws reach the allowed onlooker with their faces.
    ASSERT_TRUE(PumpUntil([&] { return SeenDraws(asker, allowedAt, 0) > 0; }, 20000, {&player}));

    // Refused again: the draws that follow are face down.
    ASSERT_TRUE(player.Send(kAnswerLookOn, Answer(player, 21002, 0)));
    ASSERT_TRUE(PumpUntil([&] { return asker.Count(kNtfAnswerLookOn) == 2; }, 5000, {&player}));
    size_t refusedAt = 0;
    for (size_t i = 0; i < asker.Inbox().size(); ++i)
        if (asker.Inbox()[i].id == kNtfAnswerLookOn) refusedAt = i;
    EXPECT_EQ(GetInt(asker.Inbox()[refusedAt].data, 20), 0);
    ASSERT_TRUE(PumpUntil([&] { return asker.Find(kNtfResult) != nullptr; }, 60000, {&player}));
    EXPECT_EQ(SeenDraws(asker, refusedAt), 0);
    EXPECT_EQ(asker.Count(kNtfTilesShown), 1u);

    // The others never learnt a concealed tile nor got an answer.
    for (TestClient* c : {&other, &robotWatcher}) {
        EXPECT_EQ(c->Count(kNtfTilesShown), 0u);
        EXPECT_EQ(c->Count(kNtfAnswerLookOn), 0u);
        EXPECT_EQ(SeenDraws(*c, 0), 0);
    }
    EXPECT_EQ(player.Count(kNtfAskLookOn), 1u);
}

// A permission ends with the round: the next round's draws are face down again.
TEST_F(LookOnTest, PermissionEndsWithTheRound) {
    srv::ServerOptions o = Options();
    o.robotMoveMs = 15;
    StartServer(o);
    TestClient& player = NewClient();
    ASSERT_EQ(Enter(player, 22001, 1, 0), kEnterRecord);
    TestClient& asker = NewClient();
    ASSERT_EQ(Enter(asker, 22002, 1, 0, true), kEnterRecord);
    uint32_t code = 0;
    ASSERT_TRUE(player.Request(kStartChecked, player.Identity(), &code));
    ASSERT_TRUE(PumpUntil([&] { return asker.Find(kNtfRoundInfo) != nullptr; }, 5000, {&player}));
    ASSERT_TRUE(AskAndWait(asker, player));
    ASSERT_TRUE(player.Send(kAnswerLookOn, Answer(player, 22002, 1)));
    ASSERT_TRUE(PumpUntil([&] { return asker.Find(kNtfResult) != nullptr; }, 60000, {&player}));
    const size_t after = asker.Inbox().size();
    ASSERT_EQ(StartChecked(player), kSuccess);
    ASSERT_TRUE(PumpUntil([&] { return asker.Count(kNtfResult) == 2; }, 60000, {&player}));
    EXPECT_EQ(SeenDraws(asker, after), 0);
}

// An onlooker's asks go to the player within the onlooker's relay rate, as chat does: a burst,
// then a steady rate; the rest is dropped.
TEST_F(LookOnTest, AFloodOfAsksIsRelayedOnlyAtTheRelayRate) {
    srv::ServerOptions o = Options();
    o.robotMoveMs = 100;  // the round lasts through the flood
    StartServer(o);
    TestClient& player = NewClient();
    ASSERT_EQ(Enter(player, 23001, 1, 0), kEnterRecord);
    TestClient& asker = NewClient();
    ASSERT_EQ(Enter(asker, 23002, 1, 0, true), kEnterRecord);
    uint32_t code = 0;
    ASSERT_TRUE(player.Request(kStartChecked, player.Identity(), &code));
    ASSERT_TRUE(PumpUntil([&] { return asker.Find(kNtfRoundInfo) != nullptr; }, 5000, {&player}));
    const uint64_t began = plat::SteadyMs();
    constexpr int kAsks = 2000;
    for (int k = 0; k < kAsks; ++k) ASSERT_TRUE(asker.Send(kAskLookOn, asker.Identity())) << k;
    ASSERT_TRUE(asker.Request(kVersion, {}, &code));  // answered after every ask was taken
    const double seconds = double(plat::SteadyMs() - began) / 1000.0 + 1;
    ASSERT_TRUE(PumpUntil([&] { return m_server->Stats().relayRefused + player.Count(kNtfAskLookOn) >= kAsks; }, 10000,
                          {&player}));
    Pump(All(), 200);
    EXPECT_GE(player.Count(kNtfAskLookOn), 1u);
    EXPECT_LE(double(player.Count(kNtfAskLookOn)), 20 + seconds * 5);
}

// A player's allow lets in only an onlooker whose ask is open: asked, not yet answered, within
// the ask's time. An allow word other than 0 and 1 is no answer; a refusal with nothing to refuse
// is not passed on.
TEST_F(LookOnTest, AnAllowGrantsOnlyAnOpenAskOfThatOnlooker) {
    srv::ServerOptions o = Options();
    o.robotMoveMs = 100;  // the round lasts through the cases
    o.lookOnAskMs = 1000;
    StartServer(o);
    TestClient& player = NewClient();
    ASSERT_EQ(Enter(player, 23101, 1, 0), kEnterRecord);
    TestClient& asker = NewClient();
    ASSERT_EQ(Enter(asker, 23102, 1, 0, true), kEnterRecord);
    TestClient& other = NewClient();
    ASSERT_EQ(Enter(other, 23103, 1, 0, true), kEnterRecord);
    uint32_t code = 0;
    ASSERT_TRUE(player.Request(kStartChecked, player.Identity(), &code));
    ASSERT_TRUE(PumpUntil([&] { return asker.Find(kNtfRoundInfo) != nullptr; }, 5000, {&player}));

    struct Case {
        const char* what;
        std::function<bool()> before;  // what happens before the answer
        int allow;
    };
    const Case cases[] = {
        {"never asked", [] { return true; }, 1},
        {"a refusal with nothing to refuse", [] { return true; }, 0},
        {"an allow word of 2", [&] { return AskAndWait(asker, player); }, 2},
        {"an allow word of -1", [&] { return AskAndWait(asker, player); }, -1},
        {"answered after the ask's time",
         [&] {
             if (!AskAndWait(asker, player)) return false;
             return !PumpUntil([] { return false; }, uint32_t(o.lookOnAskMs) + 500, {&player});
         },
         1},
        {"only another onlooker asked", [&] { return AskAndWait(other, player); }, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_TRUE(k.before());
        ASSERT_TRUE(player.Send(kAnswerLookOn, Answer(player, 23102, k.allow)));
        ASSERT_TRUE(player.Request(kVersion, {}, &code));  // the answer is handled before the next ask
    }
    EXPECT_EQ(asker.Count(kNtfAnswerLookOn), 0u);
    // A refusal after the ask's time still answers it: the player's box refuses by itself then.
    ASSERT_TRUE(AskAndWait(asker, player));
    PumpUntil([] { return false; }, uint32_t(o.lookOnAskMs) + 500, {&player});
    ASSERT_TRUE(player.Send(kAnswerLookOn, Answer(player, 23102, 0)));
    ASSERT_TRUE(PumpUntil([&] { return asker.Find(kNtfAnswerLookOn) != nullptr; }, 5000, {&player}));
    EXPECT_EQ(GetInt(asker.Find(kNtfAnswerLookOn)->data, 20), 0);
    // An open ask, allowed: the only hand the onlooker gets.
    ASSERT_TRUE(AskAndWait(asker, player));
    ASSERT_TRUE(player.Send(kAnswerLookOn, Answer(player, 23102, 1)));
    ASSERT_TRUE(PumpUntil([&] { return asker.Find(kNtfTilesShown) != nullptr; }, 5000, {&player}));
    Pump(All(), 200);
    ASSERT_EQ(asker.Count(kNtfAnswerLookOn), 2u);
    const Notification* allowed = nullptr;
    for (const Notification& m : asker.Inbox())
        if (m.id == kNtfAnswerLookOn) allowed = &m;
    EXPECT_EQ(GetInt(allowed->data, 20), 1);
    EXPECT_EQ(asker.Count(kNtfTilesShown), 1u);
    EXPECT_EQ(other.Count(kNtfAnswerLookOn), 0u);
}

// The enter reply only stores the snapshot; the table-state notification after it is what lays a
// running round out on the board (and gives an onlooker its ask button). An onlooker's copy holds
// no hand, a returning player's its own.
TEST_F(LookOnTest, OneWhoArrivesMidRoundIsSentTheTableState) {
    srv::ServerOptions o = Options();
    o.robotMoveMs = 15;  // a round long enough to arrive in
    StartServer(o);
    TestClient& player = NewClient();
    ASSERT_EQ(Enter(player, 21301, 1, 0), kEnterRecord);
    ASSERT_EQ(StartChecked(player), kSuccess);
    ASSERT_TRUE(PumpUntil([&] { return player.Find(kNtfRoundInfo) != nullptr; }, 5000, {&player}));
    CloseAndWait(player);  // its chair is played for; it comes back below

    struct Case {
        uint32_t user;
        bool lookOn;
        bool handShown;
    };
    for (const Case& k : {Case{21302, true, false}, Case{21301, false, true}}) {
        SCOPED_TRACE(k.user);
        TestClient& c = NewClient();
        ASSERT_EQ(Enter(c, k.user, 1, 0, k.lookOn), kEnterState);
        ASSERT_TRUE(PumpUntil([&] { return c.Find(kNtfTableState) != nullptr; }, 5000, {&c}));
        const Bytes& state = c.Find(kNtfTableState)->data;
        ASSERT_EQ(state.size(), 7500u);
        CKwzpGameData seen;
        ASSERT_TRUE(seen.StoreTableSnapshot(state.data(), state.size()));
        int32_t hand[32];
        seen.GetOwnHandTiles(hand);
        EXPECT_EQ(hand[0] >= 0, k.handShown);
    }
}

}  // namespace
