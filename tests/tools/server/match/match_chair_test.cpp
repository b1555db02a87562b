// A match chair is its player's through the whole stage, while a round's result is read too: a
// player who leaves there or drops is played for, not replaced by the room; only the match starts
// its tables' rounds; a comeback on any connection is brought to its own chair; no request moves a
// match player elsewhere; the account's silver is not the chair's figure; and a player whose
// rounds are played keeps its place when it gives up.
#include "match_fixture.h"
#include "platform/sync.h"
#include "tools/server/server_match_store.h"

// Named, not anonymous: the test files of a folder are built as one unit.
namespace matchchair {

using namespace matchtest;
constexpr uint32_t kNtfRoundResult = gstest::fixture::kNtfResult;  // the match's result is kNtfResult
constexpr uint32_t kNtfRoundInfo = gstest::fixture::kNtfRoundInfo;

constexpr uint32_t kNtfLeft = 211010, kNtfEnteredTable = 211011, kNtfOffline = 211240, kNtfSnapshot = 211160;
constexpr uint32_t kChangeTable = 201300, kMatchStarted = 210533, kRoomRobotBase = 80000000, kMatchRobotBase = 81000000;
constexpr uint32_t kReadMs = 2000;

class MatchChairTest : public MatchRoomTest {
protected:
    // Four chairs, two rounds; the room fills empty chairs at once (as the old fault showed).
    srv::ServerOptions ChairOptions() {
        srv::ServerOptions o = MatchOptions();
        o.matchPlayers = 4;
        o.matchRounds = 2;
        o.readyWaitMs = int(kReadMs);
        o.fillWaitMs = 0;
        return o;
    }

    // b signs up first (chair 0), a second (chair 1); both are seated for the first round.
    void SeatTwo(TestClient*& a, TestClient*& b) {
        b = &Joined(2002);
        a = &Joined(2001);
        EXPECT_EQ(Ask(*b, kSignUp), kOk);
        EXPECT_EQ(Ask(*a, kSignUp), kOk);
        ASSERT_TRUE(PumpUntil([&] { return a->Find(kNtfRound) && b->Find(kNtfRound); }, 10000));
        for (TestClient* c : {a, b}) Place(*c, c->Find(kNtfRound)->data);
        ASSERT_EQ(a->chair, 1);
    }

    // The client's table and chair as the arrangement seats it.
    static void Place(TestClient& c, const Bytes& arrangement) {
        c.table = int(Get(arrangement, 8));
        c.chair = ChairIn(arrangement, c.userId);
    }
    static int ChairIn(const Bytes& arrangement, uint32_t user) {
        for (size_t at = 244, chair = 0; at + 288 <= arrangement.size(); at += 288, ++chair)
            if (Get(arrangement, at) == user) return int(chair);
        return -1;
    }

    // Every round settled at a match table was played by the match's players in their chairs.
    void ExpectOnlyMatchRounds(size_t rounds, const std::map<uint32_t, int>& chairs) {
        size_t seen = 0;
        for (const srv::SettledRound& r : m_server->SettledRounds()) {
            ++seen;
            for (int k = 0; k < 4; ++k) {
                EXPECT_FALSE(r.userIds[k] >= kRoomRobotBase && r.userIds[k] < kMatchRobotBase)
                    << "round " << r.round << ": a computer player of the room at chair " << k;
            }
            for (const auto& [user, chair] : chairs)
                EXPECT_EQ(r.userIds[chair], user) << "round " << r.round << " chair " << chair;
        }
        EXPECT_EQ(seen, rounds);
    }

    // The first notification of id after the index'th of the inbox, as its index (npos: none).
    static size_t IndexOf(TestClient& c, uint32_t id, size_t from = 0) {
        for (size_t i = from; i < c.Inbox().size(); ++i)
            if (c.Inbox()[i].id == id) return i;
        return std::string::npos;
    }
};

// As the first round's result comes, a drops, or leaves by its request, or both players drop;
// the one still there presses start at once. Nothing of the room takes a chair, the next round
// begins when the result has been read and the match seats it, and every round the match counts
// is its players' at their chairs.
enum class Leaving { Drop, Leave, BothDrop };
std::string LeavingName(const ::testing::TestParamInfo<Leaving>& info) {
    const char* names[] = {"Drop", "Leave", "BothDrop"};
    return names[int(info.param)];
}
class MatchChairLeaving : public MatchChairTest, public ::testing::WithParamInterface<Leaving> {};

TEST_P(MatchChairLeaving, ALeaverInAResultsWaitKeepsItsChairAndOnlyTheMatchStartsTheNextRound) {
    const Leaving how = GetParam();
    StartServer(ChairOptions());
    TestClient* a = nullptr;
    TestClient* b = nullptr;
    SeatTwo(a, b);
    ASSERT_TRUE(PumpUntil([&] { return a->Find(kNtfRoundResult) && b->Find(kNtfRoundResult); }, 30000));
    const uint64_t resultAt = plat::SteadyMs();
    const std::map<uint32_t, int> chairs{{a->userId, a->chair}, {b->userId, b->chair}};
    if (how == Leaving::Leave) {
        uint32_t code = 0;
        ASSERT_TRUE(a->Request(gstest::fixture::kLeaveGame, a->Identity(), &code));
        EXPECT_EQ(code, kOk);
    } else {
        CloseAndWait(*a);
    }
    if (how == Leaving::BothDrop) {
        CloseAndWait(*b);
        ASSERT_TRUE(PumpUntil([&] { return m_server->SettledRounds().size() == 2; }, 30000));
    } else {
        EXPECT_EQ(StartChecked(*b), kOk);
        ASSERT_TRUE(PumpUntil([&] { return b->Count(kNtfRoundInfo) == 2; }, 30000));
        EXPECT_GE(plat::SteadyMs() - resultAt, kReadMs - 100) << "the next round began while the result was read";
        // The others were told the player is offline, never that it left or who sat down.
        EXPECT_EQ(b->Count(kNtfLeft), 0u);
        EXPECT_EQ(b->Count(kNtfEnteredTable), 0u);
        ASSERT_NE(b->Find(kNtfOffline), nullptr);
        EXPECT_EQ(Get(b->Find(kNtfOffline)->data, 0), a->userId);
        if (how == Leaving::Leave) {
            // Still in the match on its connection: seated for the next round, brought there.
            ASSERT_TRUE(PumpUntil([&] { return a->Count(kNtfRoundInfo) == 2; }, 5000));
            const size_t second = IndexOf(*a, kNtfRound, IndexOf(*a, kNtfRound) + 1);
            ASSERT_NE(second, std::string::npos) << "seated again without the arrangement";
            EXPECT_LT(second, IndexOf(*a, kNtfRoundInfo, IndexOf(*a, kNtfRoundResult)));
        }
        ASSERT_TRUE(PumpUntil([&] { return b->Find(kNtfResult) != nullptr; }, 30000));
    }
    ExpectOnlyMatchRounds(2, chairs);
    ASSERT_TRUE(PumpUntil([&] { return Rows().at(a->userId).rank > 0; }, 30000));
    const auto rows = Rows();
    for (const auto& [user, chair] : chairs) EXPECT_EQ(rows.at(user).state, srv::ENTRY_IN) << user;
}
INSTANTIATE_TEST_SUITE_P(Ways, MatchChairLeaving, ::testing::Values(Leaving::Drop, Leaving::Leave, Leaving::BothDrop),
                         LeavingName);

// a (at chair 1) comes back as the first round's result is read: after a drop, on a second
// connection while the old one is still open, or on a second connection mid-round. It gets the
// arrangement at its own chair (and the table, mid-round) before the next round's information;
// the old connection is let go; the next round is played with it at its chair.
enum class Comeback { AfterDrop, SecondInWait, SecondMidRound };
std::string ComebackName(const ::testing::TestParamInfo<Comeback>& info) {
    const char* names[] = {"AfterDrop", "SecondInWait", "SecondMidRound"};
    return names[int(info.param)];
}
class MatchChairComeback : public MatchChairTest, public ::testing::WithParamInterface<Comeback> {};

TEST_P(MatchChairComeback, AComebackAtAnyMomentSitsAtItsOwnChairBeforeTheNextRound) {
    const Comeback how = GetParam();
    srv::ServerOptions o = ChairOptions();
    if (how == Comeback::SecondMidRound) {
        o.turnMs = 150;  // a round long enough to come back in
        o.robotMoveMs = 30;
    }
    StartServer(o);
    TestClient* a = nullptr;
    TestClient* b = nullptr;
    SeatTwo(a, b);
    const uint32_t table = uint32_t(a->table);
    if (how == Comeback::SecondMidRound)
        ASSERT_TRUE(PumpUntil([&] { return a->Find(gstest::fixture::kNtfThrown) != nullptr; }, 30000));
    else
        ASSERT_TRUE(PumpUntil([&] { return a->Find(kNtfRoundResult) != nullptr; }, 30000));
    const size_t infosBefore = b->Count(kNtfRoundInfo);
    if (how == Comeback::AfterDrop) CloseAndWait(*a);
    TestClient& back = Joined(a->userId, kEntered);
    if (how == Comeback::SecondMidRound) {
        ASSERT_TRUE(PumpUntil([&] { return back.Find(kNtfSnapshot) != nullptr; }, 5000));
        EXPECT_LT(IndexOf(back, kNtfRound), IndexOf(back, kNtfSnapshot));
    } else {
        ASSERT_TRUE(PumpUntil([&] { return back.Find(kNtfRound) != nullptr; }, 5000));
        EXPECT_EQ(b->Count(kNtfRoundInfo), infosBefore) << "the comeback was not inside the result's wait";
    }
    const Bytes& arrangement = back.Find(kNtfRound)->data;
    EXPECT_EQ(Get(arrangement, 8), table);
    EXPECT_EQ(ChairIn(arrangement, back.userId), 1);
    if (how != Comeback::AfterDrop) {
        ASSERT_TRUE(PumpUntil([&] { return a->closedByPeer || !a->Connected(); }, 5000))
            << "the old connection was not let go";
    }
    // The next round's information reaches the comeback, after the arrangement.
    ASSERT_TRUE(PumpUntil([&] { return back.Count(kNtfRoundInfo) == 1; }, 30000));
    EXPECT_LT(IndexOf(back, kNtfRound), IndexOf(back, kNtfRoundInfo));
    ASSERT_TRUE(PumpUntil([&] { return back.Find(kNtfResult) != nullptr; }, 30000));
    EXPECT_EQ(b->Count(kNtfLeft), 0u);
    EXPECT_EQ(b->Count(kNtfEnteredTable), 0u);
    ExpectOnlyMatchRounds(2, {{2001, 1}, {2002, 0}});
}
INSTANTIATE_TEST_SUITE_P(Ways, MatchChairComeback,
                         ::testing::Values(Comeback::AfterDrop, Comeback::SecondInWait, Comeback::SecondMidRound),
                         ComebackName);

// While its match runs, a player's change of table, a table enter (another connection's, or one
// back after a drop) and looking on are refused with the match-started code; the player stays at
// its match chair.
TEST_F(MatchChairTest, WhileItsMatchRunsNoRequestMovesAPlayerOffItsChair) {
    StartServer(ChairOptions());
    TestClient* a = nullptr;
    TestClient* b = nullptr;
    SeatTwo(a, b);
    ASSERT_TRUE(PumpUntil([&] { return a->Find(kNtfRoundResult) != nullptr; }, 30000));
    uint32_t code = 0;
    ASSERT_TRUE(a->Request(kChangeTable, a->Identity(), &code));
    EXPECT_EQ(code, kMatchStarted);
    struct Ask {
        const char* what;
        int table, chair;
        bool lookOn;
    };
    const Ask asks[] = {{"a room table", 0, 0, false},
                        {"any table", -1, -1, false},
                        {"looking on", 0, 0, true},
                        {"the match chair", a->table, a->chair, false}};
    for (const Ask& k : asks) {
        TestClient& other = NewClient();
        EXPECT_EQ(Enter(other, a->userId, k.table, k.chair, k.lookOn), kMatchStarted) << k.what;
    }
    CloseAndWait(*a);
    TestClient& viaTable = NewClient();
    EXPECT_EQ(Enter(viaTable, 2001, a->table, a->chair), kMatchStarted) << "back by the table enter";
    ASSERT_TRUE(PumpUntil([&] { return b->Find(kNtfResult) != nullptr; }, 30000));
    ExpectOnlyMatchRounds(2, {{2001, 1}, {2002, 0}});
}

// The safe box moves the account's silver while a round's result is read at a match chair: the
// others' clients are not told it as the chair's figure (their figure is the match's).
TEST_F(MatchChairTest, TheAccountsSilverIsNotAMatchChairsFigure) {
    StartServer(ChairOptions());
    TestClient* a = nullptr;
    TestClient* b = nullptr;
    SeatTwo(a, b);
    ASSERT_TRUE(PumpUntil([&] { return a->Find(kNtfRoundResult) && b->Find(kNtfRoundResult); }, 30000));
    Bytes save(112, 0);
    Put(save, 0, a->userId);
    Put(save, 12, uint32_t(a->table));
    Put(save, 16, uint32_t(a->chair));
    Put(save, 20, 50);
    Put(save, 84, 1);
    uint32_t code = 0;
    ASSERT_TRUE(a->Request(gstest::fixture::kSaveSilver, save, &code));
    ASSERT_EQ(code, kOk);
    EXPECT_EQ(Silver(a->userId), kStartSilver - kFee - 50);
    // b's reply comes after anything the server told b while it handled a's request; the
    // notifications read before it are handed out by the pump.
    ASSERT_TRUE(b->Request(gstest::fixture::kVersion, {}, &code));
    Pump(All(), 200);
    EXPECT_EQ(b->Count(gstest::fixture::kNtfSeatSilver), 0u);
    EXPECT_EQ(a->Count(gstest::fixture::kNtfSeatSilver), 0u);
}

// A give-up once the player's rounds are played (its last round's result being read) is refused:
// the final places and awards are the rounds' results. One made while a round is left still
// counts.
TEST_F(MatchChairTest, AGiveUpAfterThePlayersLastRoundKeepsItsPlaceAndAward) {
    srv::ServerOptions o = ChairOptions();
    o.matchRounds = 1;
    StartServer(o);
    TestClient* a = nullptr;
    TestClient* b = nullptr;
    SeatTwo(a, b);
    ASSERT_TRUE(PumpUntil([&] { return a->Find(kNtfRoundResult) != nullptr; }, 30000));
    EXPECT_NE(Ask(*a, kGiveUp), kOk);
    ASSERT_TRUE(PumpUntil([&] { return a->Find(kNtfQuitFailed) != nullptr; }, 3000));
    EXPECT_FALSE(ReasonOf(*a->Find(kNtfQuitFailed)).empty());
    ASSERT_TRUE(PumpUntil([&] { return a->Find(kNtfResult) != nullptr; }, 30000));
    const auto rows = Rows();
    // Placed by points among the four, with the award of its place.
    int above = 0;
    for (const auto& [user, r] : rows) above += user != a->userId && r.points > rows.at(a->userId).points;
    const Row& mine = rows.at(a->userId);
    EXPECT_EQ(mine.state, srv::ENTRY_IN);
    EXPECT_GE(mine.rank, above + 1);
    EXPECT_EQ(mine.award, mine.rank == 1 ? 3000 : mine.rank == 2 ? 2000 : mine.rank == 3 ? 1000 : 0);
    EXPECT_EQ(Silver(a->userId), kStartSilver - kFee + mine.award);
}

}  // namespace matchchair
