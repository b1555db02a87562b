// Auto-play at the server: a client that never answers is played for after its time-outs, put on
// auto-play (told to the table as its own chair's message) and kept ready between rounds; the
// players' own switches act only for the sender's chair; a player who left mid-round and comes
// back is announced; computer players declare ting.
#include <algorithm>

#include "server_fixture.h"

namespace gstest::fixture {
namespace {

constexpr uint32_t kNtfStarted = 201160;
constexpr uint32_t kMsgBack = 19840324, kMsgAutoOn = 19840329, kMsgAutoOff = 19840330;
constexpr uint32_t kThrownKindTing = 7;

// The game message record: room, sender, type, 0, payload length, then the chair.
Bytes GameMsg(uint32_t user, uint32_t type, int32_t chair) {
    Bytes b(24, 0);
    Put(b, 4, user);
    Put(b, 8, type);
    Put(b, 16, 4);
    Put(b, 20, uint32_t(chair));
    return b;
}

struct Msg {
    uint32_t user, type;
    int32_t chair;
    bool operator==(const Msg&) const = default;
};

std::vector<Msg> GameMessages(const TestClient& c) {
    std::vector<Msg> out;
    for (const Notification& n : const_cast<TestClient&>(c).Inbox())
        if (n.id == kNtfGameMsg && n.data.size() >= 24)
            out.push_back({Get(n.data, 4), Get(n.data, 8), GetInt(n.data, 20)});
    return out;
}

size_t CountOf(const std::vector<Msg>& v, Msg m) { return size_t(std::count(v.begin(), v.end(), m)); }

class AutoPlayServerTest : public GameServerTest {
protected:
    // Short turns, a chair left alone put on auto-play at once, and the wait before a played-for
    // chair is made ready for the next round.
    srv::ServerOptions LeftAloneOptions(int readyWaitMs) {
        srv::ServerOptions o = Options();
        o.turnMs = o.claimMs = o.tingMs = 150;
        o.autoPlayMs = 20;
        o.readyWaitMs = readyWaitMs;
        return o;
    }
    // The start notifications for chair 0 (the ready marks of the client's own chair).
    static size_t ChairZeroStarts(TestClient& c) {
        size_t n = 0;
        for (const Notification& m : c.Inbox())
            if (m.id == kNtfStarted && m.data.size() >= 16 && GetInt(m.data, 12) == 0) ++n;
        return n;
    }
};

TEST_F(AutoPlayServerTest, ClientLeftAloneIsPlayedThroughThreeRounds) {
    StartServer(LeftAloneOptions(100));
    TestClient& c = NewClient();
    ASSERT_EQ(Enter(c, 7001, 0, 0), kEnterRecord);
    ASSERT_EQ(StartChecked(c), kSuccess);
    // The client never answers again.
    ASSERT_TRUE(PumpUntil([&] { return c.Count(kNtfResult) >= 3; }, 120000))
        << c.Count(kNtfResult) << " rounds; " << (m_server->TableWaits().empty() ? "" : m_server->TableWaits()[0]);
    const auto msgs = GameMessages(c);
    // Put on auto-play by a message the clients take as the chair's own, once a round: each round
    // starts with it off, as the clients' own switch does, and the chair's time-out puts it on.
    const size_t rounds = c.Count(kNtfResult);
    EXPECT_GE(CountOf(msgs, {7001, kMsgAutoOn, 0}), rounds);
    EXPECT_LE(CountOf(msgs, {7001, kMsgAutoOn, 0}), rounds + 1);
    EXPECT_EQ(CountOf(msgs, {7001, kMsgAutoOff, 0}), 0u);
    EXPECT_GE(m_server->Stats().timeouts, 1u);
    // Its own start, then the ready marks the server gave for the next rounds.
    EXPECT_GE(ChairZeroStarts(c), 3u);
    // The computer players declared ting where their hands waited after a discard.
    size_t declared = 0;
    for (const Notification& n : c.Inbox())
        if (n.id == kNtfThrown && n.data.size() >= 88 && Get(n.data, 64) == kThrownKindTing && GetInt(n.data, 4) != 0)
            ++declared;
    EXPECT_GE(declared, 1u);
    EXPECT_EQ(m_server->RoundsAt(0), int(c.Count(kNtfResult)));
}

// A chair played for is made ready only after the ready wait: the result stays up long enough
// for a player who comes back to read it.
TEST_F(AutoPlayServerTest, APlayedForChairIsMadeReadyOnlyAfterTheReadyWait) {
    StartServer(LeftAloneOptions(1500));
    TestClient& c = NewClient();
    ASSERT_EQ(Enter(c, 7005, 0, 0), kEnterRecord);
    ASSERT_EQ(StartChecked(c), kSuccess);
    ASSERT_TRUE(PumpUntil([&] { return c.Count(kNtfResult) >= 1; }, 120000));
    const uint64_t resultAt = plat::SteadyMs();
    const size_t startsAtResult = ChairZeroStarts(c);
    ASSERT_TRUE(PumpUntil([&] { return ChairZeroStarts(c) > startsAtResult; }, 30000));
    EXPECT_GE(plat::SteadyMs() - resultAt, 1200u) << "made ready before the result could be read";
    ASSERT_TRUE(PumpUntil([&] { return c.Count(kNtfRoundInfo) >= 2; }, 30000));
}

TEST_F(AutoPlayServerTest, SwitchActsOnlyForTheSendersChair) {
    srv::ServerOptions o = Options();
    o.turnMs = o.claimMs = 60000;
    o.tingMs = 2000;
    o.autoPlayMs = 20;
    StartServer(o);
    TestClient& a = NewClient();
    TestClient& b = NewClient();
    ASSERT_EQ(Enter(a, 7101, 0, 0), kEnterRecord);
    ASSERT_EQ(Enter(b, 7102, 0, 1), kEnterRecord);
    uint32_t code = 0;
    // Another player's chair: relayed under the sender's own id (the clients ignore it).
    ASSERT_TRUE(a.Request(kGameMsg, GameMsg(7101, kMsgAutoOn, 1), &code));
    EXPECT_EQ(code, kSuccess);
    // A forged sender word is replaced by the server's own.
    ASSERT_TRUE(a.Request(kGameMsg, GameMsg(7102, kMsgAutoOn, 0), &code));
    EXPECT_EQ(code, kSuccess);
    ASSERT_TRUE(b.Request(kGameMsg, GameMsg(7102, kMsgAutoOn, 1), &code));
    EXPECT_EQ(code, kSuccess);
    ASSERT_TRUE(PumpUntil([&] { return GameMessages(b).size() >= 3; }, 5000));
    const auto seen = GameMessages(b);
    EXPECT_EQ(seen, (std::vector<Msg>{{7101, kMsgAutoOn, 1}, {7101, kMsgAutoOn, 0}, {7102, kMsgAutoOn, 1}}));
    // Both on auto-play in the round (switched on in its ting phase; a round starts with it off,
    // as the clients' switches do): it plays to its end long before the 60 s turns.
    for (TestClient* c : {&a, &b}) ASSERT_TRUE(c->Request(kStartChecked, c->Identity(), &code));
    ASSERT_TRUE(PumpUntil([&] { return b.Find(kNtfRoundInfo) != nullptr; }, 5000));
    ASSERT_TRUE(a.Request(kGameMsg, GameMsg(7101, kMsgAutoOn, 0), &code));
    ASSERT_TRUE(b.Request(kGameMsg, GameMsg(7102, kMsgAutoOn, 1), &code));
    ASSERT_TRUE(PumpUntil([&] { return b.Count(kNtfResult) >= 1; }, 30000));
    // In the next round A is on, B switched off, and A's "on" for B's chair changes nothing: the
    // round stands at B's wait.
    for (TestClient* c : {&a, &b}) ASSERT_TRUE(c->Request(kStartChecked, c->Identity(), &code));
    ASSERT_TRUE(PumpUntil([&] { return b.Count(kNtfRoundInfo) >= 2; }, 5000));
    ASSERT_TRUE(a.Request(kGameMsg, GameMsg(7101, kMsgAutoOn, 0), &code));
    ASSERT_TRUE(b.Request(kGameMsg, GameMsg(7102, kMsgAutoOff, 1), &code));
    ASSERT_TRUE(a.Request(kGameMsg, GameMsg(7101, kMsgAutoOn, 1), &code));
    Pump(All(), 1500);
    EXPECT_EQ(b.Count(kNtfResult), 1u);
    const std::string wait = m_server->TableWaits().empty() ? "" : m_server->TableWaits()[0];
    EXPECT_NE(wait.find("playing"), std::string::npos) << wait;
}

TEST_F(AutoPlayServerTest, PlayerBackMidRoundIsAnnounced) {
    srv::ServerOptions o = Options();
    o.turnMs = o.claimMs = 60000;
    o.tingMs = 100;
    StartServer(o);
    auto* a = &NewClient();
    TestClient& b = NewClient();
    ASSERT_EQ(Enter(*a, 7201, 0, 0), kEnterRecord);
    ASSERT_EQ(Enter(b, 7202, 0, 1), kEnterRecord);
    uint32_t code = 0;
    for (TestClient* c : {a, &b}) ASSERT_TRUE(c->Request(kStartChecked, c->Identity(), &code));
    ASSERT_TRUE(PumpUntil([&] { return b.Find(kNtfRoundInfo) != nullptr; }, 5000));
    a->Close();
    Pump(All(), 300);
    TestClient& again = NewClient();
    ASSERT_EQ(Enter(again, 7201, 0, 0), kEnterState);
    ASSERT_TRUE(PumpUntil([&] { return CountOf(GameMessages(b), {7201, kMsgBack, 0}) == 1; }, 5000));
    EXPECT_EQ(b.Count(kNtfResult), 0u);
}

}  // namespace
}  // namespace gstest::fixture
