// The match room of the local server, played through loopback clients whose records are built
// here from the byte layouts the client reads, and checked against the database it keeps.
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <ostream>
#include <set>

#include "tools/game_server/server_fixture.h"
#include "platform/sync.h"
#include "tools/server/server_match_store.h"

#include "match_fixture.h"

namespace {

using namespace matchtest;

TEST_F(MatchRoomTest, WholeMatchFromSignUpToAwards) {
    StartServer(MatchOptions());
    TestClient& a = Joined(501);
    TestClient& b = Joined(502);

    EXPECT_EQ(Ask(a, kSignUp), kOk);
    EXPECT_EQ(Silver(501), kStartSilver - kFee);
    Bytes reply;
    ASSERT_EQ(EnterCode(a, &reply), kEntered);
    ASSERT_EQ(reply.size(), 328u);
    EXPECT_EQ(Get(reply, 0), 501u);
    EXPECT_LT(GetInt(reply, 260 + 8), 500);  // waiting
    EXPECT_LE(Get(reply, 260 + 32), 1u);     // seconds to the start
    EXPECT_EQ(Get(reply, 260 + 44), 1u);     // signed up
    EXPECT_EQ(Ask(b, kSignUp), kOk);
    // Each sign-up tells everyone in the match the new count.
    ASSERT_TRUE(PumpUntil([&] { return a.Count(kNtfSignUpCount) == 2 && b.Find(kNtfSignUpOk); }, 3000));
    EXPECT_EQ(Get(Last(a, kNtfSignUpCount)->data, 8), 2u);

    ASSERT_TRUE(PumpUntil([&] { return a.Find(kNtfBegin) && b.Find(kNtfBegin); }, 5000));
    ASSERT_TRUE(PumpUntil([&] { return a.Find(kNtfRound) && b.Find(kNtfRound); }, 5000));
    // The first arrangement: this match, four players at one of its tables, knock-out round 1.
    const Bytes& round = a.Find(kNtfRound)->data;
    ASSERT_EQ(round.size(), 244u + 4 * 288u);
    EXPECT_EQ(Get(round, 4), uint32_t(kMatch));
    EXPECT_EQ(Get(round, 12), 4u);
    EXPECT_EQ(Get(round, 224), 1u);
    int own = 0;
    for (size_t i = 0; i < 4; ++i) own += Get(round, 244 + i * 288) == 501u;
    EXPECT_EQ(own, 1);
    // Signed up first and second, they sit at different tables in the first stage.
    EXPECT_NE(Get(round, 8), Get(b.Find(kNtfRound)->data, 8));

    ASSERT_TRUE(PumpUntil([&] { return a.Find(kNtfResult) && b.Find(kNtfResult); }, 90000));
    ASSERT_TRUE(PumpUntil([&] { return a.Find(kNtfEnd) && b.Find(kNtfEnd); }, 1000));
    // Both may be out after the first stage while the other table plays on: wait for the end.
    int phase = -1;
    ASSERT_TRUE(PumpUntil(
        [&] {
            Rows(&phase);
            return phase == 2;
        },
        90000));
    const auto rows = Rows(&phase);
    EXPECT_EQ(phase, 2);  // over
    ExpectFinalPlaces(rows);
    for (TestClient* c : {&a, &b}) {
        const Row& r = rows.at(c->userId);
        const Bytes& result = c->Find(kNtfResult)->data;
        ASSERT_EQ(result.size(), 224u);
        EXPECT_EQ(Get(result, 12), c->userId);
        EXPECT_EQ(GetInt(result, 20), r.rank);
        EXPECT_EQ(GetInt(result, 32), r.award);
        // 段位分: 5 for every player placed below (eight here); tickets for the first three places.
        EXPECT_EQ(GetInt(result, 24), 5 * std::max<int64_t>(1, 8 - r.rank + 1));
        EXPECT_EQ(GetInt(result, 28), r.rank <= 3 ? 4 - r.rank : 0);
        EXPECT_EQ(Silver(c->userId), kStartSilver - kFee + r.award);
        // What the result announces is what the account (and so the player card) holds.
        EXPECT_EQ(Score(c->userId), GetInt(result, 24));
    }
    // The last ranking names all eight, in place order. It is sent once the match's end is stored,
    // so it may still be on its way when the database tells the end.
    PumpUntil(
        [&] {
            const Notification* n = Last(a, kNtfRanking);
            if (!n || Get(n->data, 4) != 8u) return false;
            for (uint32_t i = 0; i < 8; ++i) {
                const auto it = rows.find(Get(n->data, 24 + i * 64));
                if (it == rows.end() || it->second.rank != int64_t(i + 1)) return false;
            }
            return true;
        },
        5000);
    const Notification* last = Last(a, kNtfRanking);
    ASSERT_NE(last, nullptr);
    ASSERT_EQ(Get(last->data, 4), 8u);
    for (uint32_t i = 0; i < 8; ++i) {
        const uint32_t user = Get(last->data, 24 + i * 64);
        EXPECT_EQ(rows.at(user).rank, int64_t(i + 1));
        EXPECT_EQ(Get(last->data, 24 + i * 64 + 12), i + 1);
    }
    // A client that comes back finds the next run open for sign-up.
    EXPECT_EQ(EnterCode(a), kNoSignUp);
}

// The player card after a match's result shows the 段位分 the account holds, the place's
// credited: the card sent with the result, the player's values in the result (the client draws
// the card from them when a name plate is hovered), and the card the client asks for while it
// shows the result (201230), also once the next run is open. Two runs: the second adds to the
// first.
TEST_F(MatchRoomTest, TheCardAfterTheResultHoldsTheAccountsScore) {
    srv::ServerOptions o = MatchOptions();
    o.matchPlayers = 4;  // one stage: its close ends the match
    StartServer(o);
    TestClient& a = Joined(1301);
    // The card's level, 段位分 and target as the account holds them (a level per 100).
    auto expectCard = [&](const Bytes& card, const char* what) {
        SCOPED_TRACE(what);
        const int32_t score = Score(1301);
        ASSERT_EQ(card.size(), 160u);
        EXPECT_EQ(Get(card, 0), 1301u);
        EXPECT_EQ(GetInt(card, 68), score / 100);
        EXPECT_EQ(GetInt(card, 72), score);
        EXPECT_EQ(GetInt(card, 76), (score / 100 + 1) * 100);
    };
    int32_t credited = 0;
    for (size_t run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(Ask(a, kSignUp), kOk);
        ASSERT_TRUE(PumpUntil([&] { return a.Count(kNtfResult) == run; }, 90000));
        const Bytes result = Last(a, kNtfResult)->data;
        credited += GetInt(result, 24);
        ASSERT_GT(GetInt(result, 24), 0);
        EXPECT_EQ(Score(1301), credited);
        EXPECT_EQ(GetInt(result, 180), credited / 100);
        EXPECT_EQ(GetInt(result, 184), credited);
        EXPECT_EQ(GetInt(result, 188), (credited / 100 + 1) * 100);
        // The last card before the result.
        const Bytes* card = nullptr;
        size_t results = 0;
        for (const Notification& n : a.Inbox()) {
            if (n.id == kNtfCard) card = &n.data;
            if (n.id == kNtfResult && ++results == run) break;
        }
        ASSERT_NE(card, nullptr);
        expectCard(*card, "pushed with the result");

        const size_t cards = a.Count(kNtfCard);
        Bytes ask(32, 0);
        Put(ask, 0, 3);
        Put(ask, 4, 1301);
        Put(ask, 8, 1301);
        ASSERT_TRUE(a.Send(kPlayerDetail, ask));
        ASSERT_TRUE(PumpUntil([&] { return a.Count(kNtfCard) > cards; }, 3000));
        expectCard(Last(a, kNtfCard)->data, "asked for after the result");
        // This match's rounds stay on the card.
        const Bytes& asked = Last(a, kNtfCard)->data;
        EXPECT_EQ(GetInt(asked, 116) + GetInt(asked, 120) + GetInt(asked, 124), o.matchRounds);
    }
    // A player's details for a user of no run, or asked with a short record, bring nothing.
    const size_t cards = a.Count(kNtfCard);
    Bytes stranger(32, 0);
    Put(stranger, 8, 99999);
    ASSERT_TRUE(a.Send(kPlayerDetail, stranger));
    ASSERT_TRUE(a.Send(kPlayerDetail, Bytes(8, 0)));
    EXPECT_EQ(EnterCode(a), kNoSignUp);  // the two were handled before it
    EXPECT_EQ(a.Count(kNtfCard), cards);
}

// The chat names a round by the table's count (the round information's word 8), the match list's
// header by the player's own record in the arrangement that seated it: both name the same round,
// from each run's first, although the run before played its rounds at the same table.
TEST_F(MatchRoomTest, EachRunsRoundsAreNumberedAsThePlayersRecordCountsThem) {
    srv::ServerOptions o = MatchOptions();
    o.matchPlayers = 4;  // one table, one stage
    o.matchRounds = 2;
    StartServer(o);
    TestClient& a = Joined(1601);
    for (size_t run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(Ask(a, kSignUp), kOk);
        ASSERT_TRUE(PumpUntil([&] { return a.Count(kNtfResult) == run; }, 90000));
    }
    // The arrangement comes with the knock-out round; the client counts the rounds settled since.
    std::vector<int32_t> named, header;
    const Bytes* arrangement = nullptr;
    int32_t settled = 0;
    for (const Notification& n : a.Inbox()) {
        if (n.id == kNtfRound) {
            arrangement = &n.data;
            settled = 0;
        }
        settled += n.id == gstest::fixture::kNtfResult;
        if (n.id != gstest::fixture::kNtfRoundInfo) continue;
        ASSERT_NE(arrangement, nullptr);
        named.push_back(GetInt(n.data, 4 * 8));
        header.push_back(PlayedIn(*arrangement, 1601) + settled + 1);
    }
    EXPECT_EQ(named, (std::vector<int32_t>{1, 2, 1, 2}));
    EXPECT_EQ(header, named);
}

// Every round's result is read before what follows takes its place, as at any table: the next
// round of the stage starts, and the match's end comes, the ready wait after the result. The
// knock-out round's arrangement comes once, when it begins; the player's card comes when the
// client asks for it (pushed, it docks over the next round's table) and with the match's result.
// The player presses start as soon as each result comes: that starts nothing before its time.
TEST_F(MatchRoomTest, EachRoundsResultIsReadBeforeTheNextRoundOrTheMatchsEnd) {
    constexpr uint32_t kReadMs = 1200;
    srv::ServerOptions o = MatchOptions();
    o.matchPlayers = 4;  // one table, one stage
    o.matchRounds = 2;
    o.readyWaitMs = int(kReadMs);
    StartServer(o);
    TestClient& a = Joined(1901);
    EXPECT_EQ(Ask(a, kSignUp), kOk);
    // When each notification came, as the pumping saw it.
    std::vector<uint64_t> at;
    ASSERT_TRUE(PumpUntil(
        [&] {
            while (at.size() < a.Inbox().size()) {
                at.push_back(plat::SteadyMs());
                if (a.Inbox()[at.size() - 1].id == gstest::fixture::kNtfResult)
                    a.Send(gstest::fixture::kStartChecked, a.Identity());
            }
            return a.Find(kNtfResult) != nullptr;
        },
        90000));
    const std::vector<Notification>& inbox = a.Inbox();
    std::vector<std::string> order;
    uint64_t settledAt = 0;
    for (size_t i = 0; i < inbox.size(); ++i) {
        const uint32_t id = inbox[i].id;
        if (id == gstest::fixture::kNtfResult) settledAt = at[i];
        if (id == kNtfRound) order.push_back("arrangement");
        if (id == kNtfCard) order.push_back("card");
        if (id == gstest::fixture::kNtfRoundInfo) order.push_back("round");
        if (id == gstest::fixture::kNtfResult) order.push_back("result");
        if (id == kNtfEnd) order.push_back("end");
        if ((id == gstest::fixture::kNtfRoundInfo || id == kNtfEnd) && settledAt) {
            EXPECT_GE(at[i] - settledAt, kReadMs - 100) << order.size() << ": " << order.back() << " came early, "
                                                        << at[i] - settledAt << " ms after the result";
            settledAt = 0;
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"arrangement", "round", "result", "round", "result", "card", "end"}));
}

TEST_F(MatchRoomTest, GiveUpRefundsBeforeTheStartAndLateSignUpIsRefused) {
    srv::ServerOptions o = MatchOptions();
    o.matchCountdownS = 2;
    // A pause before each stage: played at once, the robots' later stages could end the match and
    // open the next run before b asks again, which answers "no sign-up" in place of "washed out".
    o.matchPauseMs = 1500;
    StartServer(o);
    TestClient& a = Joined(601);
    TestClient& b = Joined(602);
    EXPECT_EQ(Ask(a, kSignUp), kOk);
    EXPECT_EQ(Ask(a, kGiveUp), kOk);
    EXPECT_EQ(Silver(601), kStartSilver);  // the fee came back
    EXPECT_EQ(Ask(a, kGiveUp), kNotExist);
    ASSERT_TRUE(PumpUntil([&] { return a.Find(kNtfQuitOk) && a.Find(kNtfQuitFailed); }, 2000));
    EXPECT_FALSE(ReasonOf(*a.Find(kNtfQuitFailed)).empty());

    EXPECT_EQ(Ask(b, kSignUp), kOk);
    ASSERT_TRUE(PumpUntil([&] { return b.Find(kNtfBegin) != nullptr; }, 6000));
    // Too late: the match has begun.
    EXPECT_EQ(Ask(a, kSignUp), kLate);
    EXPECT_EQ(EnterCode(a), kLate);
    EXPECT_EQ(Silver(601), kStartSilver);

    // Giving up after the start: out at the end of the stage, last of it, no refund.
    ASSERT_TRUE(PumpUntil([&] { return b.Find(kNtfRound) != nullptr; }, 5000));
    EXPECT_EQ(Ask(b, kGiveUp), kOk);
    ASSERT_TRUE(PumpUntil([&] { return b.Find(kNtfResult) != nullptr; }, 60000));
    const auto rows = Rows();
    EXPECT_EQ(rows.at(602).state, 2);
    EXPECT_EQ(rows.at(602).outStage, 1);
    EXPECT_EQ(rows.at(602).rank, 8);
    EXPECT_EQ(GetInt(b.Find(kNtfResult)->data, 20), 8);
    EXPECT_EQ(Silver(602), kStartSilver - kFee);
    EXPECT_EQ(EnterCode(b), kWashout);
}

TEST_F(MatchRoomTest, BadRequestsAreAnsweredWithTheirCodes) {
    srv::ServerOptions o = MatchOptions();
    o.matchCountdownS = 600;
    StartServer(o);
    TestClient& stranger = NewClient();
    ASSERT_TRUE(stranger.Connect(m_server->Port()));
    stranger.userId = 700;
    // Signing up before entering the match, and entering with a short record.
    EXPECT_EQ(Ask(stranger, kSignUp), kInvalid);
    uint32_t code = 0;
    ASSERT_TRUE(stranger.Request(kEnterMatch, Bytes(40, 0), &code));
    EXPECT_EQ(code, kInvalid);
    EXPECT_EQ(EnterCode(stranger, nullptr, 99), kNotExist);  // no such match
    EXPECT_EQ(EnterCode(stranger, nullptr, kMatch), kNoSignUp);

    TestClient& a = Joined(701);
    EXPECT_EQ(Ask(a, kSignUp, 702), kInvalid);  // for another user
    EXPECT_EQ(Ask(a, kSignUp), kOk);
    EXPECT_EQ(Ask(a, kSignUp), kExists);
    EXPECT_EQ(Silver(701), kStartSilver - kFee);  // charged once

    TestClient& poor = Joined(703);
    ASSERT_TRUE(m_server->Accounts().AddSilver(703, -(kStartSilver - kFee + 1), nullptr));
    EXPECT_EQ(Ask(poor, kSignUp), kNotEnough);
    EXPECT_EQ(Silver(703), kFee - 1);
    EXPECT_EQ(EnterCode(poor), kNoSignUp);

    ASSERT_TRUE(PumpUntil([&] { return a.Count(kNtfSignUpFailed) == 2 && poor.Find(kNtfSignUpFailed); }, 2000));
    EXPECT_EQ(ReasonOf(*poor.Find(kNtfSignUpFailed)), "银两不足，报名需要100两。");
    EXPECT_FALSE(ReasonOf(*stranger.Find(kNtfSignUpFailed)).empty());
}

TEST_F(MatchRoomTest, WithoutAMatchRoomTheRequestsAreRefused) {
    StartServer(Options());
    TestClient& c = NewClient();
    ASSERT_TRUE(c.Connect(m_server->Port()));
    c.userId = 801;
    EXPECT_EQ(EnterCode(c), kNotExist);
}

TEST_F(MatchRoomTest, TooFewPlayersCallItOffAndRefundTheFees) {
    srv::ServerOptions o = MatchOptions();
    o.matchMinPlayers = 2;
    StartServer(o);
    TestClient& a = Joined(901);
    EXPECT_EQ(Ask(a, kSignUp), kOk);
    ASSERT_TRUE(PumpUntil([&] { return a.Find(kNtfCancel) != nullptr; }, 5000));
    EXPECT_EQ(Silver(901), kStartSilver);
    EXPECT_EQ(EnterCode(a), kNoSignUp);  // the next run is open
}

TEST_F(MatchRoomTest, ARestartMidMatchKeepsSignUpsFeesAndEliminations) {
    srv::ServerOptions o = MatchOptions();
    o.matchPauseMs = 2000;  // room to stop the server between the stages
    StartServer(o);
    TestClient& a = Joined(1001);
    TestClient& b = Joined(1002);
    EXPECT_EQ(Ask(a, kSignUp), kOk);
    EXPECT_EQ(Ask(b, kSignUp), kOk);
    int stage = 0;
    ASSERT_TRUE(PumpUntil(
        [&] {
            Rows(nullptr, &stage);
            return stage == 2;
        },
        60000));
    for (auto& c : m_clients) c->Close();
    m_server->Stop();
    const auto before = Rows();
    ASSERT_EQ(before.size(), 8u);
    int out = 0;
    for (const auto& [user, r] : before) out += r.state != 0;
    EXPECT_EQ(out, 4);

    StartServer(o);
    EXPECT_EQ(Silver(1001), kStartSilver - kFee);  // a fee, charged once, survives
    for (uint32_t user : {1001u, 1002u}) {
        TestClient& c = NewClient();
        ASSERT_TRUE(c.Connect(m_server->Port()));
        c.userId = user;
        EXPECT_EQ(EnterCode(c), before.at(user).state == 0 ? kEntered : kWashout) << user;
    }
    int phase = 0;
    ASSERT_TRUE(PumpUntil(
        [&] {
            Rows(&phase);
            return phase == 2;
        },
        60000));
    const auto after = Rows();
    ExpectFinalPlaces(after);
    for (const auto& [user, r] : before)
        if (r.state != 0) {
            EXPECT_EQ(after.at(user).rank, r.rank) << user;
            EXPECT_EQ(after.at(user).outStage, 1) << user;
        }
    for (uint32_t user : {1001u, 1002u}) EXPECT_EQ(Silver(user), kStartSilver - kFee + after.at(user).award);
}

// A stage's close is written whole or not at all, and an award is paid once: while every write
// that ends the match fails, nobody is paid and the stage stays open; once writes go through
// again, the player's award is paid once.
TEST_F(MatchRoomTest, AStageCloseThatFailsPaysNothingAndIsPaidOnceWhenItGoesThrough) {
    srv::ServerOptions o = MatchOptions();
    o.matchPlayers = 4;  // one stage: its close places every player
    o.matchAwards = "800,800,800,800";
    StartServer(o);
    const std::string path = m_home.Text() + "kwzp_server.db";
    auto exec = [&](const char* sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        sqlite3_busy_timeout(db, 5000);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    };
    exec("CREATE TRIGGER no_end BEFORE UPDATE OF phase ON match_runs WHEN NEW.phase = 2"
         " BEGIN SELECT RAISE(ABORT, 'the disk is full'); END");
    TestClient& a = Joined(1101);
    EXPECT_EQ(Ask(a, kSignUp), kOk);
    ASSERT_TRUE(PumpUntil([&] { return a.Find(kNtfRound) != nullptr; }, 10000));
    ASSERT_TRUE(PumpUntil([&] { return m_server->RoundsAt(4) >= 1; }, 60000));
    // Room for the close to be tried again (once a second) while the writes fail.
    Pump(All(), 3500);
    EXPECT_EQ(Silver(1101), kStartSilver - kFee);
    EXPECT_EQ(Rows().at(1101).rank, 0);
    EXPECT_EQ(a.Find(kNtfResult), nullptr);

    exec("DROP TRIGGER no_end");
    ASSERT_TRUE(PumpUntil([&] { return a.Find(kNtfResult) != nullptr; }, 10000));
    EXPECT_GE(GetInt(a.Find(kNtfResult)->data, 20), 1);
    Pump(All(), 1500);
    EXPECT_EQ(Silver(1101), kStartSilver - kFee + 800);
    EXPECT_EQ(Rows().at(1101).award, 800);
}

// Writing the same close again (a retry after a failure the writer did not see) pays no award and
// credits no 段位分 twice.
TEST_F(MatchRoomTest, AnAwardIsPaidOnceForItsRunStageAndUser) {
    StartServer(Options());
    srv::Account made;
    ASSERT_TRUE(m_server->Accounts().GetOrCreate(1201, "p", kStartSilver, 0, &made));
    srv::MatchStore store;
    ASSERT_TRUE(store.Open(m_home.Text() + "kwzp_server.db")) << store.Error();
    srv::MatchRun run;
    std::vector<srv::MatchEntry> entries;
    ASSERT_TRUE(store.Load(kMatch, 0, &run, &entries));
    ASSERT_EQ(store.SignUp(run, 1201, "p", kFee), srv::SignUpResult::Done);
    ASSERT_TRUE(store.BeginStage(&run, 1, {{1201, 0}}));
    const std::vector<srv::MatchPlace> places = {{1201, 5, 700, srv::ENTRY_OUT, 20}};
    for (int k = 0; k < 3; ++k) {
        srv::MatchRun again = run;
        ASSERT_TRUE(store.CloseStage(&again, 1, places, false, {})) << k;
    }
    EXPECT_EQ(Silver(1201), kStartSilver - kFee + 700);
    EXPECT_EQ(Score(1201), 20);
    // The same place at another stage is another award; the run's 段位分 stays credited once.
    srv::MatchRun next = run;
    ASSERT_TRUE(store.CloseStage(&next, 2, places, true, {}));
    EXPECT_EQ(Silver(1201), kStartSilver - kFee + 1400);
    EXPECT_EQ(Score(1201), 20);
}

// A client that drops mid-round is played for; when it comes back it takes its chair again: the
// arrangement and the table's snapshot arrive, the table's moves reach it, and it plays the
// stage's next round at the same table.
TEST_F(MatchRoomTest, AClientBackMidRoundReturnsToItsTable) {
    constexpr uint32_t kNtfRoundInfo = 211040, kNtfSnapshot = 211160, kNtfThrown = 222170, kNtfRoundResult = 211080;
    StartServer(LeaveAndComeBackOptions());
    TestClient& a = Joined(601);
    EXPECT_EQ(Ask(a, kSignUp), kOk);
    ASSERT_TRUE(PumpUntil([&] { return a.Find(kNtfBegin) != nullptr; }, 10000));
    const uint64_t begun = plat::SteadyMs();
    ASSERT_TRUE(PumpUntil([&] { return a.Find(kNtfRoundInfo) != nullptr; }, 10000));
    const uint32_t table = Get(a.Find(kNtfRound)->data, 8);
    CloseAndWait(a);
    plat::SleepMs(1100);  // the match has run a few seconds

    TestClient& back = NewClient();
    ASSERT_TRUE(back.Connect(m_server->Port()));
    back.userId = 601;
    Bytes entered;
    ASSERT_EQ(EnterCode(back, &entered), kEntered);
    // The match's clock goes on from the seconds it has run: minus them in the seconds word.
    const int64_t ran = int64_t(plat::SteadyMs() - begun) / 1000;
    const int32_t word = GetInt(entered, 260 + 32);
    EXPECT_GE(word, -ran - 1);
    EXPECT_LE(word, std::min<int64_t>(-1, -ran + 1));
    ASSERT_TRUE(PumpUntil([&] { return back.Find(kNtfRound) && back.Find(kNtfSnapshot); }, 3000));
    EXPECT_EQ(Get(back.Find(kNtfRound)->data, 8), table);
    EXPECT_EQ(back.Find(kNtfSnapshot)->data.size(), 7500u);
    // The arrangement comes before the snapshot that restores the round.
    size_t roundAt = 0, snapshotAt = 0;
    for (size_t i = 0; i < back.Inbox().size(); ++i) {
        if (back.Inbox()[i].id == kNtfRound && !roundAt) roundAt = i + 1;
        if (back.Inbox()[i].id == kNtfSnapshot && !snapshotAt) snapshotAt = i + 1;
    }
    EXPECT_LT(roundAt, snapshotAt);
    // Seated again: the table's moves come to it, and the stage's second round seats it too.
    ASSERT_TRUE(PumpUntil([&] { return back.Find(kNtfThrown) != nullptr; }, 10000));
    ASSERT_TRUE(PumpUntil([&] { return back.Find(kNtfRoundResult) != nullptr; }, 60000));
    ASSERT_TRUE(PumpUntil([&] { return back.Find(kNtfRoundInfo) != nullptr; }, 10000));
    ASSERT_TRUE(PumpUntil([&] { return back.Find(kNtfResult) != nullptr; }, 90000));
    const auto rows = Rows();
    ASSERT_TRUE(rows.count(601));
    EXPECT_GE(rows.at(601).rank, 1);
}

// A client back in the first round of a run at the table that played the run before: the
// snapshot names that round as the first, and its score page holds none of the run before.
TEST_F(MatchRoomTest, AClientBackInANewRunsFirstRoundFindsNoRoundOfTheRunBefore) {
    constexpr uint32_t kNtfSnapshot = 211160;
    constexpr size_t kSnapshotRound = 4 * 8, kSnapshotScoreRing = 5016, kSnapshotScoreTotals = 5976;
    StartServer(LeaveAndComeBackOptions());
    TestClient& a = Joined(1701);
    EXPECT_EQ(Ask(a, kSignUp), kOk);
    ASSERT_TRUE(PumpUntil([&] { return a.Count(kNtfResult) == 1; }, 120000));
    EXPECT_EQ(Ask(a, kSignUp), kOk);
    ASSERT_TRUE(PumpUntil([&] { return a.Count(gstest::fixture::kNtfRoundInfo) == 3; }, 30000));
    CloseAndWait(a);

    TestClient& back = Joined(1701, kEntered);
    ASSERT_TRUE(PumpUntil([&] { return back.Find(kNtfSnapshot) != nullptr; }, 5000));
    const Bytes& snapshot = back.Find(kNtfSnapshot)->data;
    ASSERT_EQ(snapshot.size(), 7500u);
    EXPECT_EQ(GetInt(snapshot, kSnapshotRound), 1);
    // Eight chairs' 30 rounds, then their totals.
    auto words = [&](size_t at, size_t n) {
        std::vector<int32_t> v;
        for (size_t i = 0; i < n; ++i) v.push_back(GetInt(snapshot, at + 4 * i));
        return v;
    };
    EXPECT_EQ(words(kSnapshotScoreRing, 8 * 30), std::vector<int32_t>(8 * 30, 0));
    EXPECT_EQ(words(kSnapshotScoreTotals, 8), std::vector<int32_t>(8, 0));
}

// Every round's dealer (chair 0) wins with its opening hand: each stage's rounds move the points.
std::string DealerWinsDeal(int rounds) {
    std::string text;
    for (int k = 0; k < rounds; ++k) text += "round\ndealer 0\njoker 33\nhand 0 1 2 3 4 5 6 7 8 9 11 12 13 15 15\n";
    return text;
}

// Two tables play the first stage; the second seats the leaders at one of them. A player back in
// the second stage's second round reads a score page of the rounds its table's group played
// together: the stage's first round, each chair as its result told it, and nothing of the group
// that played the first stage there.
TEST_F(MatchRoomTest, AClientBackInTheNextStageFindsOnlyItsGroupsRoundsOfTheStage) {
    constexpr uint32_t kNtfSnapshot = 211160, kNtfRoundResult = 211080;
    constexpr size_t kSnapshotRound = 4 * 8, kSnapshotScoreRing = 5016, kSnapshotScoreTotals = 5976;
    constexpr size_t kResultSilverDelta = 4 * 48, kArrangementStage = 224;
    srv::ServerOptions o = LeaveAndComeBackOptions();
    o.tables = 2;
    o.matchPlayers = 8;
    o.dealFile = m_home.Text() + "dealer_wins.deal";
    {
        std::ofstream deal(o.dealFile);
        deal << DealerWinsDeal(4);
    }
    StartServer(o);
    TestClient& a = Joined(1901);
    EXPECT_EQ(Ask(a, kSignUp), kOk);
    // The second stage's arrangement, its first round's result and its second round's start.
    const Bytes* result = nullptr;
    auto inSecondRound = [&] {
        bool stageTwo = false;
        int infos = 0;
        result = nullptr;
        for (const Notification& n : a.Inbox()) {
            if (n.id == kNtfRound) stageTwo = Get(n.data, kArrangementStage) == 2;
            if (!stageTwo) continue;
            if (n.id == kNtfRoundResult) result = &n.data;
            infos += n.id == gstest::fixture::kNtfRoundInfo;
        }
        return result && infos == 2;
    };
    ASSERT_TRUE(PumpUntil([&] { return inSecondRound() || a.Find(kNtfResult); }, 120000));
    ASSERT_EQ(a.Find(kNtfResult), nullptr) << "out after the first stage: the dealer's wins did not lead";
    ASSERT_GE(result->size(), kResultSilverDelta + 4 * 4);
    std::vector<int32_t> told;
    for (size_t chair = 0; chair < 4; ++chair) told.push_back(GetInt(*result, kResultSilverDelta + 4 * chair));
    CloseAndWait(a);

    TestClient& back = Joined(1901, kEntered);
    ASSERT_TRUE(PumpUntil([&] { return back.Find(kNtfSnapshot) != nullptr; }, 5000));
    const Bytes& snapshot = back.Find(kNtfSnapshot)->data;
    ASSERT_EQ(snapshot.size(), 7500u);
    EXPECT_EQ(GetInt(snapshot, kSnapshotRound), 4);  // the run's rounds go on: the stage's first was 3
    for (size_t chair = 0; chair < 8; ++chair) {
        SCOPED_TRACE(chair);
        std::vector<int32_t> ring, expected(30, 0);
        for (size_t slot = 0; slot < 30; ++slot)
            ring.push_back(GetInt(snapshot, kSnapshotScoreRing + 4 * (chair * 30 + slot)));
        const int32_t own = chair < 4 ? told[chair] : 0;
        expected[2] = own;  // the run's third round
        EXPECT_EQ(ring, expected);
        EXPECT_EQ(GetInt(snapshot, kSnapshotScoreTotals + 4 * chair), own);
    }
}

// A player who gave up is placed after the players still in and wins no place award: no silver,
// no tickets, whatever the awards of its rank.
struct QuitCase {
    int players;
    const char* awards;
    std::set<int64_t> ranks;  // the quitters' places
};

void PrintTo(const QuitCase& k, std::ostream* os) { *os << k.players << " players, awards " << k.awards; }

class MatchQuitTest : public MatchRoomTest, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(MatchQuitTest, APlayerWhoGaveUpWinsNoPlaceAward) {
    srv::ServerOptions o = MatchOptions();
    o.matchPlayers = GetParam().players;
    o.matchAwards = GetParam().awards;
    o.matchPauseMs = 500;  // room to give up before the first round is over
    StartServer(o);
    TestClient& a = Joined(1401);
    TestClient& b = Joined(1402);
    EXPECT_EQ(Ask(a, kSignUp), kOk);
    EXPECT_EQ(Ask(b, kSignUp), kOk);
    ASSERT_TRUE(PumpUntil([&] { return a.Find(kNtfBegin) && b.Find(kNtfBegin); }, 5000));
    EXPECT_EQ(Ask(a, kGiveUp), kOk);
    EXPECT_EQ(Ask(b, kGiveUp), kOk);
    ASSERT_TRUE(PumpUntil([&] { return a.Find(kNtfResult) && b.Find(kNtfResult); }, 60000));
    const auto rows = Rows();
    std::set<int64_t> ranks;
    for (TestClient* c : {&a, &b}) {
        SCOPED_TRACE(c->userId);
        const Row& r = rows.at(c->userId);
        ranks.insert(r.rank);
        EXPECT_EQ(r.state, 2);  // gave up
        EXPECT_EQ(r.award, 0);
        EXPECT_EQ(Silver(c->userId), kStartSilver - kFee);
        const Bytes& result = c->Find(kNtfResult)->data;
        EXPECT_EQ(GetInt(result, 20), r.rank);
        EXPECT_EQ(GetInt(result, 32), 0);  // silver
        EXPECT_EQ(GetInt(result, 28), 0);  // tickets
    }
    EXPECT_EQ(ranks, GetParam().ranks);
}

INSTANTIATE_TEST_SUITE_P(Awards, MatchQuitTest,
                         ::testing::Values(QuitCase{8, "800,700,600,500,400,300,200,100", {7, 8}},
                                           QuitCase{4, "3000,2000,1000", {3, 4}}));

// A connection is one user's: entered in the match as one user, it cannot enter a table as
// another. Once closed, nothing of it is left behind: a player's answer naming its user finds no
// connection, and the user enters again.
TEST_F(MatchRoomTest, AConnectionStaysTheUserItEnteredAs) {
    constexpr uint32_t kAnswerLookOn = 229560, kAuthFailed = 210008;
    srv::ServerOptions o = MatchOptions();
    o.matchPlayers = 4;
    o.matchCountdownS = 2;  // room to try the table before the match seats the connection
    o.robotMoveMs = 30;
    StartServer(o);
    TestClient& a = Joined(1501);
    EXPECT_EQ(Ask(a, kSignUp), kOk);
    uint32_t code = 0;
    EXPECT_TRUE(a.Request(gstest::fixture::kEnter, TestClient::EnterRecord(1502, 0, 0, false), &code));
    EXPECT_EQ(code, kAuthFailed);
    // Whatever the table answered, the connection leaves it again as the user it entered as there.
    a.userId = 1502;
    EXPECT_TRUE(a.Request(gstest::fixture::kLeaveGame, a.Identity(), &code));
    a.userId = 1501;

    ASSERT_TRUE(PumpUntil([&] { return a.Find(kNtfRound) != nullptr; }, 10000));
    CloseAndWait(a);
    TestClient& seated = NewClient();
    ASSERT_EQ(Enter(seated, 1503, 0, 0), gstest::fixture::kEnterRecord);
    Bytes answer = seated.Identity(40);
    Put(answer, 16, 1501);
    Put(answer, 20, 1);
    ASSERT_TRUE(seated.Send(kAnswerLookOn, answer));
    ASSERT_TRUE(seated.Request(gstest::fixture::kVersion, {}, &code));  // the answer was handled
    // The connection's user is still the one it entered the match as: while its match runs, a
    // table of the room refuses it (its chair is its match chair).
    TestClient& back = NewClient();
    EXPECT_EQ(Enter(back, 1501, 1, 0), 210533u);
}

}  // namespace
