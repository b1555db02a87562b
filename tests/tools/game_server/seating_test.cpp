// Seating at the local game server: chairs freed by a player who leaves are filled again, so
// that no client can block a table by entering and leaving.
#include <gtest/gtest.h>

#include "server_fixture.h"

namespace {

using namespace gstest;
using namespace gstest::fixture;

constexpr uint32_t kLeaveTable = 201120, kChangeTable = 201300, kNtfPlayerLeft = 211010;

// X at chair 0 and Y at chair 1 enter, computer players take chairs 2 and 3 after the fill wait,
// Y leaves (in each of the ways a client can), X starts: a computer player takes chair 1 after
// the fill wait and the round begins.
TEST_F(GameServerTest, AChairFreedByALeaveIsFilledAfterTheFillWait) {
    struct Case {
        const char* name;
        uint32_t request;  // 0: the connection is closed
    } cases[] = {
        {"connection closed", 0},
        {"leave table 201120", kLeaveTable},
        {"leave game 201125", kLeaveGame},
        {"change table 201300", kChangeTable},
    };
    srv::ServerOptions o = Options();
    o.fillWaitMs = 300;
    o.tables = 8;
    StartServer(o);
    int table = 0;
    uint32_t user = 12000;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TestClient& x = NewClient();
        TestClient& y = NewClient();
        ASSERT_EQ(Enter(x, ++user, table, 0), kEnterRecord);
        ASSERT_EQ(Enter(y, ++user, table, 1), kEnterRecord);
        // Y and two computer players joined X.
        ASSERT_TRUE(PumpUntil([&] { return x.Count(kNtfEntered) >= 3; }, 5000));
        if (k.request == 0) {
            y.Close();
        } else {
            uint32_t code = 0;
            ASSERT_TRUE(y.Request(k.request, y.Identity(96), &code));
            ASSERT_EQ(code, kSuccess);
        }
        ASSERT_TRUE(PumpUntil([&] { return x.Find(kNtfPlayerLeft) != nullptr; }, 5000));
        ASSERT_EQ(StartChecked(x), kSuccess);
        EXPECT_TRUE(PumpUntil([&] { return x.Find(kNtfRoundInfo) != nullptr; }, 5000))
            << "no computer player took the freed chair";
        EXPECT_GE(x.Count(kNtfEntered), 4u);
        x.Close();
        y.Close();
        // The change of table took Y to the next table: go on two tables further.
        table += 2;
    }
}

}  // namespace

namespace {

using namespace gstest;
using namespace gstest::fixture;

// What each table waits for is told on request (the load benchmark reports it for the tables
// that stopped): a player who has not started, a round waiting for a chair, an idle table not at
// all.
TEST_F(GameServerTest, TableWaitsTellWhatEachTableWaitsFor) {
    srv::ServerOptions o = Options();
    o.turnMs = 20000;
    o.claimMs = 20000;
    StartServer(o);
    TestClient& a = NewClient();
    TestClient& b = NewClient();
    ASSERT_EQ(Enter(a, 12101, 0, 0), kEnterRecord);
    ASSERT_EQ(Enter(b, 12102, 1, 0), kEnterRecord);
    uint32_t code = 0;
    ASSERT_TRUE(b.Request(kStartChecked, b.Identity(), &code));
    ASSERT_TRUE(PumpUntil([&] { return b.Find(kNtfRoundInfo) != nullptr && a.Count(kNtfEntered) >= 3; }, 5000));
    const std::vector<std::string> waits = m_server->TableWaits();
    ASSERT_EQ(waits.size(), 2u);
    EXPECT_NE(waits[0].find("table 0: 0 rounds; between rounds; chair 0 player not ready"), std::string::npos)
        << waits[0];
    EXPECT_NE(waits[1].find("table 1: 0 rounds; playing"), std::string::npos) << waits[1];
}

}  // namespace

namespace gstest::fixture {
namespace {

constexpr uint32_t kGameRunningCode = 210030, kObjectExistsCode = 1001;

// B leaves its chair between rounds and a computer player takes it; A plays on and starts at once
// after each result. B asks for its chair during the next round: it is told the table is in play,
// and the computer player then holds the chair for it: after the round B sits at once (another
// user cannot). However the hold ends (B sits at its chair, at another table or at another chair
// of this one, or does not come within the hold wait), the table plays on: a computer player
// left in the chair is ready, and A is told so.
TEST_F(GameServerTest, AComputerPlayerHoldsALeftChairForItsPlayer) {
    constexpr uint32_t kNtfPlayerStarted = 201160;
    struct Case {
        const char* name;
        int holdMs;
        int sitTable, sitChair;  // where B sits after the round (table -1: B does not come)
    } cases[] = {{"back after the round", 60000, 0, 0},
                 {"not back within the hold", 100, -1, -1},
                 {"sits at another table", 60000, 1, 0},
                 {"sits at another chair of the table", 60000, 0, 2}};
    uint32_t user = 12200;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        srv::ServerOptions o = Options();
        o.turnMs = o.claimMs = o.tingMs = 60000;  // the round waits for A: it is in play while B asks
        o.holdChairMs = k.holdMs;
        StartServer(o);
        const uint32_t userA = ++user, userB = ++user, userC = ++user;
        TestClient& a = NewClient();
        TestClient& b = NewClient();
        ASSERT_EQ(Enter(a, userA, 0, 1), kEnterRecord);
        ASSERT_EQ(Enter(b, userB, 0, 0), kEnterRecord);
        ASSERT_EQ(StartChecked(a), kSuccess);
        ASSERT_EQ(StartChecked(b), kSuccess);
        ASSERT_TRUE(PumpUntil([&] { return a.Count(kNtfResult) == 1 && b.Count(kNtfResult) == 1; }, 60000, {&a, &b}));

        // A starts again at once; B leaves, a computer player takes chair 0 and the round begins.
        ASSERT_EQ(StartChecked(a), kSuccess);
        CloseAndWait(b);
        ASSERT_TRUE(PumpUntil([&] { return a.Count(kNtfRoundInfo) == 2; }, 10000));
        TestClient& midRound = NewClient();
        EXPECT_EQ(Enter(midRound, userB, 0, 0), kGameRunningCode);
        TestClient& other = NewClient();
        EXPECT_EQ(Enter(other, userC, 0, 0), kObjectExistsCode);

        ASSERT_TRUE(PumpUntil([&] { return a.Count(kNtfResult) == 2; }, 60000, {&a}));
        ASSERT_EQ(StartChecked(a), kSuccess);
        if (k.sitTable < 0) {
            // The table is not kept waiting: the next round begins without B.
            EXPECT_TRUE(PumpUntil([&] { return a.Count(kNtfRoundInfo) == 3; }, 10000));
            EXPECT_EQ(Enter(NewClient(), userB, 0, 0), kGameRunningCode);
        } else {
            Pump(All(), 300);  // a round would have begun by now without the hold
            EXPECT_EQ(a.Count(kNtfRoundInfo), 2u);
            EXPECT_EQ(Enter(NewClient(), userC, 0, 0), kObjectExistsCode);
            a.Inbox().clear();
            TestClient& back = NewClient();
            ASSERT_EQ(Enter(back, userB, k.sitTable, k.sitChair), kEnterRecord);
            if (k.sitTable == 0) {
                ASSERT_EQ(StartChecked(back), kSuccess);
            }
            EXPECT_TRUE(PumpUntil(
                [&] { return a.Count(kNtfRoundInfo) == 1 && (k.sitTable != 0 || back.Find(kNtfRoundInfo)); }, 10000))
                << (m_server->TableWaits().empty() ? "" : m_server->TableWaits()[0]);
            if (k.sitTable != 0 || k.sitChair != 0) {
                // The computer player left in chair 0 was told ready, as after the hold wait.
                bool told = false;
                for (const Notification& n : a.Inbox())
                    told = told || (n.id == kNtfPlayerStarted && n.data.size() >= 16 && Get(n.data, 12) == 0);
                EXPECT_TRUE(told);
            }
        }
        for (auto& c : m_clients) c->Close();
        m_clients.clear();
        m_players.clear();
        m_server->Stop();
        m_server.reset();
        netevent::TakeNetEvents(100000, 0);
    }
}

}  // namespace
}  // namespace gstest::fixture
