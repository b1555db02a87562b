// The stand-in hall's watch of its table: the server tells the hall who sits and who looks on, as
// they come and go, with their accounts' names and figures; the hall's name for its user reaches
// the account.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "server_fixture.h"

namespace {

using namespace gstest;
using namespace gstest::fixture;

constexpr uint32_t kHallWatch = 290100, kNtfHallMembers = 290101;
constexpr uint32_t kJoined = 1, kLeft = 2, kFigures = 3, kOwn = 4;

// One member change as the hall reads it: change, look-on flag, then the player brief.
struct Member {
    uint32_t change = 0;
    bool lookOn = false;
    uint32_t user = 0;
    int chair = -1;
    std::string name;
    int32_t silver = 0;
    bool operator==(const Member& o) const {
        return std::tie(change, lookOn, user, chair, name, silver) ==
               std::tie(o.change, o.lookOn, o.user, o.chair, o.name, o.silver);
    }
};

std::ostream& operator<<(std::ostream& out, const Member& m) {
    return out << "{" << m.change << " " << m.lookOn << " " << m.user << " chair " << m.chair << " " << m.name << " "
               << m.silver << "}";
}

std::vector<Member> Members(const Bytes& record) {
    std::vector<Member> out;
    const uint32_t count = Get(record, 0);
    for (uint32_t i = 0; i < count && 4 + (i + 1) * 144 <= record.size(); ++i) {
        const size_t at = 4 + i * 144, brief = at + 8;
        Member m;
        m.change = Get(record, at);
        m.lookOn = Get(record, at + 4) != 0;
        m.user = Get(record, brief);
        m.chair = GetInt(record, brief + 16);
        m.name = reinterpret_cast<const char*>(&record[brief + 36]);
        m.silver = GetInt(record, brief + 84);
        out.push_back(m);
    }
    return out;
}

Bytes WatchRecord(uint32_t user, int table, const std::string& name) {
    Bytes r(40, 0);
    Put(r, 0, user);
    Put(r, 4, uint32_t(table));
    std::copy(name.begin(), name.end(), r.begin() + 8);
    return r;
}

class HallWatchTest : public GameServerTest {
protected:
    // A hall's connection that watches the table for user; its reply's code.
    uint32_t Watch(TestClient& hall, uint32_t user, int table, const std::string& name = "", Bytes* reply = nullptr) {
        uint32_t code = 0;
        EXPECT_TRUE(hall.Connect(m_server->Port()));
        EXPECT_TRUE(hall.Request(kHallWatch, WatchRecord(user, table, name), &code, reply));
        return code;
    }
    // Every member change the hall has been told since `from`, in order.
    std::vector<Member> Told(TestClient& hall, size_t from = 0) {
        std::vector<Member> out;
        for (size_t i = from; i < hall.Inbox().size(); ++i)
            if (hall.Inbox()[i].id == kNtfHallMembers)
                for (const Member& m : Members(hall.Inbox()[i].data)) out.push_back(m);
        return out;
    }
};

TEST_F(HallWatchTest, TheHallIsToldWhoSitsAndWhoLooksOnAsTheyComeAndGo) {
    srv::ServerOptions o = Options();
    o.fillWaitMs = -1;  // no computer players until the test wants them
    StartServer(o);
    Bytes reply;
    TestClient& hall = NewClient();
    ASSERT_EQ(Watch(hall, 31001, 1, "alice", &reply), kSuccess);
    // The hall's own user as the account holds him; nobody at the table yet.
    EXPECT_EQ(Members(reply), (std::vector<Member>{{kOwn, false, 31001, -1, "alice", 20000}}));
    // The hall's name for its user is the account's.
    srv::Account a;
    ASSERT_TRUE(m_server->Accounts().Get(31001, &a));
    EXPECT_EQ(a.name, "alice");

    TestClient& player = NewClient();
    ASSERT_EQ(Enter(player, 31001, 1, 0), kEnterRecord);
    TestClient& looker = NewClient();
    ASSERT_EQ(Enter(looker, 31002, 1, 0, true), kEnterRecord);
    ASSERT_TRUE(PumpUntil([&] { return Told(hall).size() >= 2; }, 5000));
    EXPECT_EQ(Told(hall), (std::vector<Member>{{kJoined, false, 31001, 0, "alice", 20000},
                                               {kJoined, true, 31002, 0, "tester", 20000}}));

    // The onlooker goes, then the player: each is told once.
    size_t seen = hall.Inbox().size();
    CloseAndWait(looker);
    ASSERT_TRUE(PumpUntil([&] { return !Told(hall, seen).empty(); }, 5000));
    EXPECT_EQ(Told(hall, seen), (std::vector<Member>{{kLeft, true, 31002, 0, "tester", 20000}}));
    seen = hall.Inbox().size();
    CloseAndWait(player);
    ASSERT_TRUE(PumpUntil([&] { return !Told(hall, seen).empty(); }, 5000));
    Pump(All(), 100);
    EXPECT_EQ(Told(hall, seen), (std::vector<Member>{{kLeft, false, 31001, 0, "alice", 20000}}));

    // A new watch is answered with whoever is there now; the seated come first.
    TestClient& again = NewClient();
    ASSERT_EQ(Enter(again, 31003, 1, 2), kEnterRecord);
    TestClient& hall2 = NewClient();
    ASSERT_EQ(Watch(hall2, 31004, 1, "", &reply), kSuccess);
    EXPECT_EQ(Members(reply), (std::vector<Member>{{kOwn, false, 31004, -1, "玩家31004", 20000},
                                                   {kJoined, false, 31003, 2, "tester", 20000}}));
}

// The computer players that fill the table are members like anyone, with their stake.
TEST_F(HallWatchTest, ComputerPlayersAreToldWithTheirNamesAndStake) {
    StartServer(Options());  // computer players fill the table at once
    TestClient& hall = NewClient();
    ASSERT_EQ(Watch(hall, 32001, 2), kSuccess);
    TestClient& player = NewClient();
    ASSERT_EQ(Enter(player, 32001, 2, 1), kEnterRecord);
    ASSERT_TRUE(PumpUntil([&] { return Told(hall).size() >= 4; }, 5000));
    // The hall's watch made the account, with the server's name for a user the hall names not.
    const std::vector<Member> told = Told(hall);
    EXPECT_EQ(told.size(), 4u) << ::testing::PrintToString(told);
    EXPECT_NE(std::find(told.begin(), told.end(), Member{kJoined, false, 32001, 1, "玩家32001", 20000}), told.end())
        << ::testing::PrintToString(told);
    for (int chair : {0, 2, 3}) {
        const uint32_t id = 80000000u + 2 * 4 + uint32_t(chair);
        EXPECT_NE(std::find(told.begin(), told.end(),
                            Member{kJoined, false, id, chair, "电脑" + std::to_string(chair + 1), 1000000}),
                  told.end())
            << chair;
    }
}

// A name the hall gives replaces the one an earlier visit left on the account; bad watches are refused.
TEST_F(HallWatchTest, TheHallsNameReachesAnExistingAccountAndBadWatchesAreRefused) {
    StartServer(Options());
    srv::Account a;
    ASSERT_TRUE(m_server->Accounts().GetOrCreate(33001, "玩家33001", 20000, 0, &a));
    uint32_t code = 0;
    TestClient& hall = NewClient();
    EXPECT_EQ(Watch(hall, 33001, 0, "bob"), kSuccess);
    ASSERT_TRUE(m_server->Accounts().Get(33001, &a));
    EXPECT_EQ(a.name, "bob");
    EXPECT_EQ(a.silver, 20000);

    const struct {
        Bytes record;
        const char* why;
    } bad[] = {
        {WatchRecord(33001, 4, "bob"), "no such table"},
        {WatchRecord(33001, -2, "bob"), "below no table"},
        {WatchRecord(0, 1, "bob"), "no user"},
        {WatchRecord(80000001, 1, "bob"), "a computer player's id"},
        {Bytes(20, 0), "too short"},
    };
    for (const auto& b : bad) {
        ASSERT_TRUE(hall.Request(kHallWatch, b.record, &code)) << b.why;
        EXPECT_EQ(code, kInvalid) << b.why;
    }
    // A match player's hall follows no table (-1): the account takes the name, the reply holds the
    // account alone, and what happens at a table is not told.
    TestClient& matchHall = NewClient();
    Bytes reply;
    EXPECT_EQ(Watch(matchHall, 33001, -1, "ann", &reply), kSuccess);
    EXPECT_EQ(Members(reply), (std::vector<Member>{{kOwn, false, 33001, -1, "ann", 20000}}));
    ASSERT_TRUE(m_server->Accounts().Get(33001, &a));
    EXPECT_EQ(a.name, "ann");
    // A connection that entered a table is a client's, not a hall's.
    TestClient& player = NewClient();
    ASSERT_EQ(Enter(player, 33002, 1, 0), kEnterRecord);
    Pump(All(), 200);
    EXPECT_TRUE(Told(matchHall).empty());
    ASSERT_TRUE(player.Request(kHallWatch, WatchRecord(33002, 1, ""), &code));
    EXPECT_EQ(code, kInvalid);
}

}  // namespace

namespace {

// A round's settlement reaches the hall once it is committed: while the disk is held the hall
// hears no figures, and afterwards the figures are the account's, never the ones before the round.
TEST_F(HallWatchTest, FiguresAfterARoundAreTheCommittedOnes) {
    StartServer(Options());
    TestClient& hall = NewClient();
    ASSERT_EQ(Watch(hall, 5301, 0), kSuccess);
    TestClient& c = NewClient();
    ASSERT_EQ(Enter(c, 5301, 0, 0), kEnterRecord);
    ASSERT_EQ(StartChecked(c), kSuccess);
    ASSERT_TRUE(PumpUntil([&] { return c.Find(kNtfRoundInfo) != nullptr; }, 10000));
    WriteLockHolder holder(m_home.Text() + "kwzp_server.db");
    ASSERT_TRUE(holder.Held());
    ASSERT_TRUE(PumpUntil([&] { return SettlementWaits(0); }, 60000, {&c, &hall}))
        << "the round did not end waiting for its commit";
    holder.Release();
    ASSERT_TRUE(PumpUntil([&] { return c.Find(kNtfResult) != nullptr; }, 10000, {&c, &hall}));
    srv::Account stored;
    ASSERT_TRUE(m_server->Accounts().Get(5301, &stored));
    ASSERT_NE(stored.silver, 20000) << "the round paid nothing: the test shows nothing";
    auto toldNow = [&] {
        const std::vector<Member> told = Told(hall);
        for (auto m = told.rbegin(); m != told.rend(); ++m)
            if (m->user == 5301 && m->change == kFigures) return m->silver == int32_t(stored.silver);
        return false;
    };
    EXPECT_TRUE(PumpUntil(toldNow, 5000, {&c, &hall})) << ::testing::PrintToString(Told(hall));
}

// A seated player's silver changed between rounds (a lottery prize, a move out of the safe box)
// reaches the hall as the account holds it: an onlooker's list shows the database's figure.
TEST_F(HallWatchTest, FiguresChangedBetweenRoundsAreToldAsTheAccountHoldsThem) {
    constexpr uint32_t kLotteryDraw = 214102;
    struct Case {
        const char* name;
        std::function<bool(TestClient&)> change;
    } cases[] = {
        {"lottery prize", [](TestClient& c) { return c.Send(kLotteryDraw, c.Identity(428)); }},
        {"taken out of the safe box",
         [](TestClient& c) {
             Bytes r(112, 0);
             Put(r, 0, c.userId);
             Put(r, 12, uint32_t(c.table));
             Put(r, 16, uint32_t(c.chair));
             Put(r, 20, 5000);
             Put(r, 84, 2);
             uint32_t code = 0;
             return c.Request(kTakeSilver, r, &code) && code == kSuccess;
         }},
    };
    srv::ServerOptions o = Options();
    o.fillWaitMs = -1;
    o.lotteryPrizes = "1:700:1";
    StartServer(o);
    uint32_t user = 5401;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TestClient& hall = NewClient();
        ASSERT_EQ(Watch(hall, user + 1000, 1), kSuccess);
        TestClient& c = NewClient();
        ASSERT_EQ(Enter(c, user, 1, 0), kEnterRecord);
        srv::Account before;
        ASSERT_TRUE(m_server->Accounts().Get(user, &before));
        ASSERT_TRUE(PumpUntil([&] { return !Told(hall).empty(); }, 5000)) << "the player's joining was not told";
        const size_t told = hall.Inbox().size();
        ASSERT_TRUE(k.change(c));
        srv::Account after;
        ASSERT_TRUE(
            PumpUntil([&] { return m_server->Accounts().Get(user, &after) && after.silver != before.silver; }, 5000));
        const Member expected{kFigures, false, user, 0, before.name, int32_t(after.silver)};
        EXPECT_TRUE(PumpUntil(
            [&] {
                const std::vector<Member> now = Told(hall, told);
                return std::find(now.begin(), now.end(), expected) != now.end();
            },
            5000))
            << ::testing::PrintToString(Told(hall, told));
        CloseAndWait(c);
        CloseAndWait(hall);
        ++user;
    }
}

}  // namespace
