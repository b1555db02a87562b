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
