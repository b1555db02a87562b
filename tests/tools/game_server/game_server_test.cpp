// The local game server in-process against test clients over 127.0.0.1: greeting and version,
// entering a table, computer players, a whole round with the client's chair played, the result
// and its settlement in the account database across a restart, the snapshot for a client that
// comes back, chat relayed as data, and bad input that closes one connection or is refused.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "support/net_events.h"
#include "platform/clock.h"
#include "platform/msgloop.h"
#include "platform/sync.h"
#include "rules/gamedata/kwzp_game_data.h"
#include "server_fixture.h"
#include "tools/server/account_store.h"
#include "tools/server/game_server.h"
#include "tools/server/server_key.h"
#include "tools/server/server_records.h"

namespace {

using namespace gstest;
using namespace gstest::fixture;

TEST_F(GameServerTest, GreetingThenVersionThreeOne) {
    StartServer(Options());
    TestClient& c = NewClient();
    ASSERT_TRUE(c.Connect(m_server->Port()));
    uint32_t code = 0;
    Bytes reply;
    ASSERT_TRUE(c.Request(kVersion, {}, &code, &reply));
    ASSERT_EQ(reply.size(), 28u);
    EXPECT_EQ(Get(reply, 0), 3u);
    EXPECT_EQ(Get(reply, 4), 1u);
    // Anything but the version and the enter request waits for the enter.
    ASSERT_TRUE(c.Request(kOpenSafeBox, Bytes(76, 0), &code));
    EXPECT_EQ(code, 1000u);
}

TEST_F(GameServerTest, WholeRoundWithComputerPlayersIsSettledAndSurvivesARestart) {
    StartServer(Options());
    TestClient& c = NewClient();
    Bytes reply;
    ASSERT_EQ(Enter(c, 5001, 0, 2, false, &reply), kEnterRecord);
    // Between rounds the reply is the table's status record, not a snapshot (a snapshot would tell
    // the client a round is in play): table, chair count, no chair ready yet.
    ASSERT_EQ(reply.size(), 1096u);
    EXPECT_EQ(Get(reply, 4), 0u);
    EXPECT_EQ(Get(reply, 8), 4u);
    for (size_t chair = 0; chair < 4; ++chair) EXPECT_EQ(Get(reply, 4 * (5 + chair)) & 0x4, 0u) << chair;
    ASSERT_TRUE(PumpUntil([&] { return c.Find(kNtfTablePlayers) != nullptr; }, 5000));
    const Notification* players = c.Find(kNtfTablePlayers);
    EXPECT_EQ(Get(players->data, 8), 0u);   // table
    EXPECT_EQ(Get(players->data, 12), 2u);  // own chair
    ASSERT_EQ(Get(players->data, 16), 1u);  // one player so far
    EXPECT_EQ(Get(players->data, 68), 5001u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(players->data.data()) + 68 + 36), "tester");
    const int32_t silverBefore = GetInt(players->data, 68 + 84);
    EXPECT_EQ(silverBefore, 20000);

    ASSERT_EQ(StartChecked(c), kSuccess);
    // Three computer players take the other chairs and the round starts.
    ASSERT_TRUE(PumpUntil([&] { return c.Count(kNtfEntered) >= 3 && c.Find(kNtfRoundInfo); }, 5000));
    EXPECT_EQ(c.Find(kNtfRoundInfo)->data.size(), 2340u);
    ASSERT_TRUE(PumpUntil([&] { return c.Find(kNtfResult) != nullptr; }, 60000, {&c}));
    EXPECT_GT(c.Count(kNtfThrown), 4u);
    EXPECT_GT(m_players[&c]->throwsTaken, 0);
    EXPECT_EQ(m_players[&c]->failedRequests, 0);

    const Bytes result = c.Find(kNtfResult)->data;
    ASSERT_EQ(result.size(), 2276u + 172u * 4);
    const auto settled = m_server->SettledRounds();
    ASSERT_EQ(settled.size(), 1u);
    EXPECT_EQ(settled[0].result, result);
    int64_t sum = 0;
    for (int k = 0; k < 4; ++k) {
        sum += GetInt(result, 4 * (48 + size_t(k))) + GetInt(result, 4 * (56 + size_t(k)));
        EXPECT_EQ(settled[0].silverDelta[k], GetInt(result, 4 * (48 + size_t(k))));
    }
    EXPECT_EQ(sum, 0);
    EXPECT_GT(GetInt(result, 4 * 23), 0);  // the round was played for silver
    const int32_t before = GetInt(result, 4 * (32 + 2)), delta = GetInt(result, 4 * (48 + 2));
    EXPECT_EQ(before, silverBefore);
    srv::Account stored;
    ASSERT_TRUE(m_server->Accounts().Get(5001, &stored));
    EXPECT_EQ(stored.silver, std::max<int64_t>(0, int64_t(before) + delta));
    EXPECT_EQ(stored.played, 1);
    EXPECT_EQ(m_server->Accounts().History(5001, 5), std::vector<int32_t>{delta});

    // Stopped and started again on the same database: the silver is still there.
    c.Close();
    m_server->Stop();
    m_server.reset();
    StartServer(Options());
    srv::Account again;
    ASSERT_TRUE(m_server->Accounts().Get(5001, &again));
    EXPECT_EQ(again.silver, stored.silver);
    TestClient& c2 = NewClient();
    ASSERT_EQ(Enter(c2, 5001, 1, 0), kEnterRecord);
    ASSERT_TRUE(PumpUntil([&] { return c2.Find(kNtfTablePlayers) != nullptr; }, 5000));
    EXPECT_EQ(GetInt(c2.Find(kNtfTablePlayers)->data, 68 + 84), stored.silver);
}

// Each round's record starts from the totals the server holds: the player's score and silver as
// its account has them after the last round, the computer players' as they won and lost them.
TEST_F(GameServerTest, TheNextRoundStartsFromTheTotalsOfTheLast) {
    StartServer(Options());
    TestClient& c = NewClient();
    ASSERT_EQ(Enter(c, 5201, 0, 2), kEnterRecord);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(StartChecked(c), kSuccess);
        ASSERT_TRUE(PumpUntil([&] { return c.Count(kNtfResult) > size_t(round); }, 60000, {&c}));
    }
    std::vector<Bytes> told;
    for (const Notification& n : c.Inbox())
        if (n.id == kNtfResult) told.push_back(n.data);
    ASSERT_EQ(told.size(), 3u);
    auto at = [](const Bytes& r, int word) { return GetInt(r, 4 * size_t(word)); };
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        int64_t score = at(told[0], 24 + k), silver = at(told[0], 32 + k);
        EXPECT_EQ(silver, k == 2 ? 20000 : 1000000);
        for (size_t r = 1; r < told.size(); ++r) {
            score += at(told[r - 1], 40 + k);
            silver += at(told[r - 1], 48 + k);
            EXPECT_EQ(at(told[r], 24 + k), score) << "round " << r;
            EXPECT_EQ(at(told[r], 32 + k), silver) << "round " << r;
        }
        if (k != 2) continue;
        srv::Account a;
        ASSERT_TRUE(m_server->Accounts().Get(5201, &a));
        EXPECT_EQ(a.score, score + at(told.back(), 40 + k));
        EXPECT_EQ(a.silver, silver + at(told.back(), 48 + k));
    }
}

// Levels go by the score, one per 100 (none below 0): the player entries carry the account's, the
// round result every chair's level after the round and its name. The computer players' totals are
// in account rows of their own, set with the round, and computer players seated again after a
// restart start from them.
TEST_F(GameServerTest, LevelsFollowTheScoreAndComputerPlayersTotalsAreStored) {
    {
        srv::AccountStore store;
        ASSERT_TRUE(store.Open(m_home.Text() + "kwzp_server.db"));
        srv::Account a;
        ASSERT_TRUE(store.GetOrCreate(5301, "tester", 20000, 0, &a));
        std::vector<srv::RoundEntry> seed(1);
        seed[0].userId = 5301;
        seed[0].scoreDelta = 350;
        std::string note;
        ASSERT_TRUE(store.RecordRound(0, 0, seed, &note));
    }
    StartServer(Options());
    TestClient& c = NewClient();
    ASSERT_EQ(Enter(c, 5301, 0, 2), kEnterRecord);
    ASSERT_TRUE(PumpUntil([&] { return c.Find(kNtfTablePlayers) != nullptr; }, 5000));
    EXPECT_EQ(GetInt(c.Find(kNtfTablePlayers)->data, 68 + 88), 3);  // 350 points: level 3
    ASSERT_EQ(StartChecked(c), kSuccess);
    ASSERT_TRUE(PumpUntil([&] { return c.Find(kNtfResult) != nullptr; }, 60000, {&c}));
    const Bytes result = c.Find(kNtfResult)->data;
    auto at = [](const Bytes& r, int word) { return GetInt(r, 4 * size_t(word)); };
    int64_t robotSilver[4] = {};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const int32_t score = at(result, 24 + k) + at(result, 40 + k);
        const int64_t silver = int64_t(at(result, 32 + k)) + at(result, 48 + k);
        const int32_t level = std::min(std::max(score, 0) / 100, 59);
        EXPECT_EQ(at(result, 64 + k), level);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(result.data()) + 288 + 16 * k),
                  std::to_string(level + 1) + "级");
        if (k == 2) {
            EXPECT_GE(level, 2);
            continue;
        }
        srv::Account robot;
        ASSERT_TRUE(m_server->Accounts().Get(80000000u + uint32_t(k), &robot));
        EXPECT_EQ(robot.name, "电脑" + std::to_string(k + 1));
        EXPECT_EQ(robot.silver, silver);
        EXPECT_EQ(robot.score, score);
        EXPECT_EQ(robot.played, 1);
        robotSilver[k] = silver;
    }

    c.Close();
    m_server->Stop();
    m_server.reset();
    StartServer(Options());
    TestClient& c2 = NewClient();
    ASSERT_EQ(Enter(c2, 5301, 0, 2), kEnterRecord);
    ASSERT_EQ(StartChecked(c2), kSuccess);
    ASSERT_TRUE(PumpUntil([&] { return c2.Find(kNtfResult) != nullptr; }, 60000, {&c2}));
    for (int k : {0, 1, 3}) EXPECT_EQ(at(c2.Find(kNtfResult)->data, 32 + k), robotSilver[k]) << k;
}

// A match sign-up from a second connection of a player whose round runs is refused (the round
// counts on that silver); after the round it is charged. No silver is made or lost on the way:
// the accounts, the computer players' silver and the fees sum to the same before and after.
TEST_F(GameServerTest, ASignUpDuringTheSignersRoundIsRefusedAndTheRoundIsZeroSum) {
    constexpr uint32_t kEnterMatch = 201220, kSignUp = 201231, kMatchNoSignUp = 210521, kGameRunning = 210030;
    srv::ServerOptions o = Options();
    o.matchId = 7;
    o.matchFee = 100;
    o.matchCountdownS = 600;
    o.robotMoveMs = 20;
    StartServer(o);
    TestClient& c = NewClient();
    ASSERT_EQ(Enter(c, 5101, 0, 1), kEnterRecord);
    uint32_t code = 0;
    ASSERT_EQ(StartChecked(c), kSuccess);
    ASSERT_TRUE(PumpUntil([&] { return c.Find(kNtfRoundInfo) != nullptr; }, 5000, {&c}));

    TestClient& side = NewClient();
    ASSERT_TRUE(side.Connect(m_server->Port()));
    Bytes enter(176, 0);
    Put(enter, 0, 5101);
    Put(enter, 8, 7);
    Put(enter, 16, 3);
    ASSERT_TRUE(side.Request(kEnterMatch, enter, &code));
    ASSERT_EQ(code, kMatchNoSignUp);
    Bytes signUp(56, 0);
    Put(signUp, 0, 5101);
    Put(signUp, 4, 7);
    Put(signUp, 8, 3);
    ASSERT_TRUE(side.Request(kSignUp, signUp, &code));
    EXPECT_EQ(code, kGameRunning);
    srv::Account during;
    ASSERT_TRUE(m_server->Accounts().Get(5101, &during));
    EXPECT_EQ(during.silver, 20000);
    ASSERT_EQ(m_server->RoundsAt(0), 0) << "the round ended before the sign-up was asked";

    ASSERT_TRUE(PumpUntil([&] { return c.Find(kNtfResult) != nullptr; }, 60000, {&c}));
    const Bytes& result = c.Find(kNtfResult)->data;
    const auto rounds = m_server->SettledRounds();
    ASSERT_EQ(rounds.size(), 1u);
    srv::Account settled;
    ASSERT_TRUE(m_server->Accounts().Get(5101, &settled));
    EXPECT_EQ(rounds[0].silverAfter[1], settled.silver);
    int64_t after = 0;
    for (int k = 0; k < 4; ++k)
        after += (k == 1 ? settled.silver : rounds[0].silverAfter[k]) + GetInt(result, 4 * (56 + size_t(k)));
    EXPECT_EQ(after, 20000 + 3 * 1000000);

    // Between rounds the sign-up goes through: the fee is what leaves the account.
    ASSERT_TRUE(side.Request(kSignUp, signUp, &code));
    ASSERT_EQ(code, kSuccess);
    srv::Account charged;
    ASSERT_TRUE(m_server->Accounts().Get(5101, &charged));
    EXPECT_EQ(charged.silver, settled.silver - 100);
}

TEST_F(GameServerTest, AClientThatLeavesIsPlayedForAndComesBackToTheSnapshot) {
    srv::ServerOptions o = Options();
    o.robotMoveMs = 15;  // a round long enough to come back into
    StartServer(o);
    TestClient& c = NewClient();
    ASSERT_EQ(Enter(c, 6001, 1, 0), kEnterRecord);
    TestClient& looker = NewClient();
    ASSERT_EQ(Enter(looker, 6002, 1, -1, true), kEnterRecord);
    ASSERT_EQ(StartChecked(c), kSuccess);
    ASSERT_TRUE(PumpUntil([&] { return c.Find(kNtfRoundInfo) != nullptr; }, 5000));
    CloseAndWait(c);  // gone mid-round: the server plays the chair

    TestClient& back = NewClient();
    Bytes snapshot;
    ASSERT_EQ(Enter(back, 6001, 1, 0, false, &snapshot), kEnterState);
    ASSERT_EQ(snapshot.size(), 7500u);
    // The snapshot shows the player its own hand, and an onlooker no hand.
    CKwzpGameData own;
    ASSERT_TRUE(own.StoreTableSnapshot(snapshot.data(), snapshot.size()));
    int32_t hand[32];
    own.GetOwnHandTiles(hand);
    EXPECT_GE(hand[0], 0);
    uint32_t code2 = 0;
    Bytes seen;
    ASSERT_TRUE(looker.Request(201140, looker.Identity(), &code2, &seen));
    EXPECT_EQ(code2, kSuccess);
    CKwzpGameData theirs;
    ASSERT_TRUE(theirs.StoreTableSnapshot(seen.data(), seen.size()));
    theirs.GetOwnHandTiles(hand);
    EXPECT_EQ(hand[0], -1);
    // The looker sees the round go on to its end.
    ASSERT_TRUE(PumpUntil([&] { return looker.Find(kNtfResult) != nullptr; }, 60000, {&back}));
    EXPECT_GT(looker.Count(kNtfThrown), 4u);
    const auto settled = m_server->SettledRounds();
    ASSERT_EQ(settled.size(), 1u);
    EXPECT_EQ(settled[0].userIds[0], 6001u);
    srv::Account a;
    ASSERT_TRUE(m_server->Accounts().Get(6001, &a));
    EXPECT_EQ(a.silver, settled[0].silverAfter[0]);
}

TEST_F(GameServerTest, ChatIsRelayedAsDataCutToItsField) {
    StartServer(Options());
    TestClient& a = NewClient();
    TestClient& b = NewClient();
    ASSERT_EQ(Enter(a, 7001, 2, 0), kEnterRecord);
    ASSERT_EQ(Enter(b, 7002, 2, -1, true), kEnterRecord);
    Bytes chat = a.Identity(128);
    Put(chat, 0, 9999);  // a forged sender is not passed on
    std::string text = "<c=255>";
    text.append(70, 'x');
    std::copy(text.begin(), text.end(), chat.begin() + 48);
    ASSERT_TRUE(a.Send(kChat, chat));
    ASSERT_TRUE(PumpUntil([&] { return b.Find(kNtfChatLine) != nullptr; }, 5000));
    const Bytes& line = b.Find(kNtfChatLine)->data;
    ASSERT_EQ(line.size(), 128u);
    EXPECT_EQ(Get(line, 0), 7001u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(line.data()) + 48), text.substr(0, 61));
    EXPECT_EQ(line[16], 0);  // the sender's machine id stays with the server
}

TEST_F(GameServerTest, ChangingTableSeatsThePlayerAtAnotherTable) {
    srv::ServerOptions o = Options();
    o.fillWaitMs = -1;  // no computer players: the tables stay as the players leave them
    o.changeTableGapMs = 1500;
    StartServer(o);
    TestClient& a = NewClient();
    TestClient& b = NewClient();
    ASSERT_EQ(Enter(a, 7101, 0, 0), kEnterRecord);
    ASSERT_EQ(Enter(b, 7102, 0, 1), kEnterRecord);
    uint32_t code = 0;
    ASSERT_TRUE(a.Request(201300, a.Identity(), &code));
    EXPECT_EQ(code, kSuccess);
    ASSERT_TRUE(PumpUntil([&] { return b.Find(211010) != nullptr && a.Count(kNtfTablePlayers) >= 2; }, 5000));
    EXPECT_EQ(Get(b.Find(211010)->data, 0), 7101u);  // gone from table 0
    Bytes moved;
    for (const Notification& n : a.Inbox())
        if (n.id == kNtfTablePlayers) moved = n.data;
    EXPECT_EQ(Get(moved, 8), 1u);   // now at table 1
    EXPECT_EQ(Get(moved, 16), 1u);  // alone there
    // Again at once: too often, and the player stays where it is; after the gap it may.
    const size_t playersSeen = a.Count(kNtfTablePlayers);
    for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(a.Request(201300, a.Identity(), &code));
        EXPECT_EQ(code, 210550u) << k;
    }
    Pump(All(), 100);
    EXPECT_EQ(a.Count(kNtfTablePlayers), playersSeen);
    plat::SleepMs(uint32_t(o.changeTableGapMs) + 100);
    ASSERT_TRUE(a.Request(201300, a.Identity(), &code));
    EXPECT_EQ(code, kSuccess);
    // An onlooker cannot change table.
    TestClient& looker = NewClient();
    ASSERT_EQ(Enter(looker, 7103, 0, -1, true), kEnterRecord);
    ASSERT_TRUE(looker.Request(201300, looker.Identity(), &code));
    EXPECT_EQ(code, 1010u);
}

TEST_F(GameServerTest, SafeBoxAndSubsidyWorkAgainstTheAccounts) {
    StartServer(Options());
    TestClient& c = NewClient();
    ASSERT_EQ(Enter(c, 8001, 3, 1), kEnterRecord);
    auto transfer = [&](uint32_t id, int32_t amount, uint32_t direction) {
        Bytes r(112, 0);
        Put(r, 0, c.userId);
        Put(r, 12, uint32_t(c.table));
        Put(r, 16, uint32_t(c.chair));
        Put(r, 20, uint32_t(amount));
        Put(r, 84, direction);
        uint32_t code = 0;
        EXPECT_TRUE(c.Request(id, r, &code));
        return code;
    };
    struct Case {
        const char* name;
        uint32_t id;
        int32_t amount;
        uint32_t direction;
        uint32_t code;
        int64_t silver, safeBox;
    } cases[] = {
        {"take into the game", kTakeSilver, 5000, 2, kSuccess, 25000, 45000},
        {"save into the box", kSaveSilver, 1000, 1, kSuccess, 24000, 46000},
        {"more than the box holds", kTakeSilver, 46001, 2, 60005, 24000, 46000},
        {"more than the game holds", kSaveSilver, 24001, 1, 60005, 24000, 46000},
        {"negative amount", kSaveSilver, -5, 1, 1011, 24000, 46000},
        {"direction of the other request", kTakeSilver, 10, 1, 1011, 24000, 46000},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(transfer(k.id, k.amount, k.direction), k.code) << k.name;
        srv::Account a;
        ASSERT_TRUE(m_server->Accounts().Get(8001, &a));
        EXPECT_EQ(a.silver, k.silver) << k.name;
        EXPECT_EQ(a.safeBox, k.safeBox) << k.name;
    }
    ASSERT_TRUE(PumpUntil([&] { return c.Count(kNtfSeatSilver) >= 2; }, 5000));
    // The table hears each move as the silver record the side panel's line is made from: the user,
    // the chair, the kind (1 out of the box, 2 into it), the amount and the silver now.
    std::vector<Bytes> moves;
    for (const auto& n : c.Inbox())
        if (n.id == kNtfSeatSilver) moves.push_back(n.data);
    ASSERT_EQ(moves.size(), 2u);
    const uint32_t expected[2][5] = {{8001, uint32_t(c.chair), 1, 5000, 25000},
                                     {8001, uint32_t(c.chair), 2, 1000, 24000}};
    for (size_t i = 0; i < 2; ++i)
        for (size_t w = 0; w < 5; ++w) EXPECT_EQ(Get(moves[i], 4 * w), expected[i][w]) << "move " << i << " word " << w;
    Bytes open(76, 0);
    Put(open, 0, c.userId);
    uint32_t code = 0;
    Bytes reply;
    ASSERT_TRUE(c.Request(kOpenSafeBox, open, &code, &reply));
    EXPECT_EQ(code, kSuccess);
    EXPECT_EQ(Get(reply, 4), 46000u);
    // The subsidy is for players who are nearly out of silver, and of kind 0 or 1 only.
    Bytes dibao = c.Identity(104);
    Put(dibao, 56, 2);
    ASSERT_TRUE(c.Request(kTakeDibao, dibao, &code));
    EXPECT_EQ(code, 1011u);
    Put(dibao, 56, 1);
    ASSERT_TRUE(c.Request(kTakeDibao, dibao, &code));
    EXPECT_EQ(code, 1010u);

    // The activity's configuration, where the client's board reads it: word 1 the status (not
    // negative), word 18 the state (2 = closed), word 19 the claims a day, word 20 the limit.
    constexpr uint32_t kDibaoConfig = 214010;
    ASSERT_TRUE(c.Request(kDibaoConfig, c.Identity(320), &code, &reply));
    EXPECT_EQ(code, kSuccess);
    ASSERT_EQ(reply.size(), 124u);
    EXPECT_GE(int32_t(Get(reply, 4)), 0);
    EXPECT_NE(Get(reply, 72), 2u);
    EXPECT_GT(int32_t(Get(reply, 76)), 0);
    const int32_t limit = int32_t(Get(reply, 80));
    EXPECT_GT(limit, 0);
    // Under that limit, the game and the safe box together, a claim is paid.
    EXPECT_EQ(transfer(kTakeSilver, 46000, 2), kSuccess);
    srv::Account poor;
    ASSERT_TRUE(m_server->Accounts().AddSilver(8001, limit - 1 - 70000, &poor));
    ASSERT_EQ(poor.silver + poor.safeBox, limit - 1);
    ASSERT_TRUE(c.Request(kTakeDibao, dibao, &code, &reply));
    EXPECT_EQ(code, kSuccess);
    ASSERT_GE(reply.size(), 4u);
    srv::Account a;
    ASSERT_TRUE(m_server->Accounts().Get(8001, &a));
    EXPECT_EQ(a.silver + a.safeBox, int64_t(limit - 1) + int32_t(Get(reply, 0)));
}

TEST_F(GameServerTest, BadInputClosesOneConnectionOrIsRefusedAndTheOtherTablesPlayOn) {
    StartServer(Options());
    TestClient& player = NewClient();
    ASSERT_EQ(Enter(player, 9001, 0, 0), kEnterRecord);
    uint32_t code = 0;
    ASSERT_EQ(StartChecked(player), kSuccess);

    // A broken frame closes that connection only.
    TestClient& garbage = NewClient();
    ASSERT_EQ(Enter(garbage, 9002, 1, 0), kEnterRecord);
    Bytes junk(80, 0xAB);
    Put(junk, 0, 76);  // a plausible length word, then a frame that is not one
    ASSERT_TRUE(garbage.SendRaw(junk));
    // A wrong greeting, a wrong key and a client without the cipher are not served either.
    TestClient& wrongGreeting = NewClient();
    const std::string hello = "Hello!";
    ASSERT_TRUE(wrongGreeting.Connect(m_server->Port(), &hello));
    std::array<uint8_t, 16> otherKey{};
    otherKey.fill(0x5A);
    TestClient& wrongKey = NewClient(true, &otherKey);
    ASSERT_TRUE(wrongKey.Connect(m_server->Port()));
    wrongKey.Send(kVersion, {});
    TestClient& plain = NewClient(false);
    ASSERT_TRUE(plain.Connect(m_server->Port()));
    plain.Send(kVersion, {});
    ASSERT_TRUE(PumpUntil([&] { return m_server->Stats().brokenConnections >= 4; }, 15000, {&player}));
    // None of them is answered any more (a close that came before the socket watched for it
    // leaves the client's socket without the close event, so it is asked instead).
    for (TestClient* bad : {&garbage, &wrongGreeting, &wrongKey, &plain}) {
        uint32_t none = 0;
        EXPECT_TRUE(bad->closedByPeer || !bad->Request(kVersion, {}, &none, nullptr, 1000));
    }
    EXPECT_GE(m_server->Stats().brokenConnections, 4u);

    // Requests out of turn or out of range are refused and change nothing.
    TestClient& rude = NewClient();
    struct Case {
        const char* name;
        uint32_t user;
        int table, chair;
        uint32_t code;
    } enters[] = {
        {"chair out of range", 9003, 2, 7, 1011},
        {"table out of range", 9003, 40, 0, 1011},
        {"user id 0", 0, 2, 0, 1011},
        {"chair of a seated player", 9003, 0, 0, 1001},
    };
    ASSERT_TRUE(rude.Connect(m_server->Port()));
    for (const Case& k : enters) {
        ASSERT_TRUE(rude.Request(kEnter, TestClient::EnterRecord(k.user, k.table, k.chair, false), &code)) << k.name;
        EXPECT_EQ(code, k.code) << k.name;
    }
    ASSERT_TRUE(rude.Request(kEnter, TestClient::EnterRecord(9003, 2, 1, false), &code));
    ASSERT_EQ(code, kEnterRecord);
    rude.userId = 9003;
    rude.table = 2;
    rude.chair = 1;
    ASSERT_TRUE(rude.Request(kEnter, TestClient::EnterRecord(9003, 2, 1, false), &code));
    EXPECT_EQ(code, 1001u);  // entered already
    Bytes t(108, 0);
    Put(t, 0, 9003);
    Put(t, 100, 1);
    Put(t, 104, 5);
    ASSERT_TRUE(rude.Request(kThrow, t, &code));
    EXPECT_EQ(code, 229450u);  // no round at this table: the discard is refused
    rude.Send(kPeng, rude.Identity(64));
    Bytes leave(96, 0);
    Put(leave, 0, 9001);  // somebody else's leave
    ASSERT_TRUE(rude.Request(kLeaveGame, leave, &code));
    EXPECT_EQ(code, 1011u);

    // The player's table played on meanwhile and the server still answers it.
    ASSERT_TRUE(PumpUntil([&] { return player.Find(kNtfResult) != nullptr; }, 60000, {&player}));
    ASSERT_TRUE(player.Request(kVersion, {}, &code));
    EXPECT_EQ(code, kSuccess);
    const auto settled = m_server->SettledRounds();
    ASSERT_EQ(settled.size(), 1u);
    EXPECT_EQ(settled[0].table, 0);
    srv::Account a;
    ASSERT_TRUE(m_server->Accounts().Get(9003, &a));
    EXPECT_EQ(a.silver, 20000);
    EXPECT_EQ(a.played, 0);
    EXPECT_FALSE(m_server->Accounts().Get(9002 + 1000, &a));
}

// Every folder the server makes for its home (and the key file's) is owner-only whatever the
// umask; a folder that exists keeps its mode.
TEST(ServerKeyTest, TheFoldersTheServerMakesAreOwnerOnly) {
    testutil::TempHome home("kwzp-gs-folders");
    const mode_t oldMask = ::umask(022);
    auto mode = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0u;
    };
    ASSERT_EQ(::chmod(home.Text().c_str(), 0755), 0);
    srv::ServerOptions o;
    o.port = 0;
    o.tables = 1;
    o.home = home.Text() + "a/b";
    {
        srv::GameServer server(o);
        ASSERT_TRUE(server.Start()) << server.Error();
        server.Stop();
    }
    EXPECT_EQ(mode(home.Text() + "a"), 0700u);
    EXPECT_EQ(mode(home.Text() + "a/b"), 0700u);
    EXPECT_EQ(mode(home.Text()), 0755u);
    srv::ConnectionKey key{};
    ASSERT_EQ(srv::LoadConnectionKey(home.Text() + "c/d/connection.ini", &key), srv::KeyStatus::Created);
    EXPECT_EQ(mode(home.Text() + "c"), 0700u);
    EXPECT_EQ(mode(home.Text() + "c/d"), 0700u);
    ::umask(oldMask);
}

TEST(ServerKeyTest, MadeOnceOwnerOnlyThenReadBackAndRefusedWhenShared) {
    testutil::TempHome home("kwzp-gs-key");
    const std::string file = home.Text() + "connection.ini";
    srv::ConnectionKey made{}, read{};
    ASSERT_EQ(srv::LoadConnectionKey(file, &made), srv::KeyStatus::Created);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(srv::LoadConnectionKey(file, &read), srv::KeyStatus::Loaded);
    EXPECT_EQ(read, made);
    ::chmod(file.c_str(), 0644);
    EXPECT_EQ(srv::LoadConnectionKey(file, &read), srv::KeyStatus::NotPrivate);
    ::chmod(file.c_str(), 0600);
    std::ofstream(file, std::ios::trunc) << "[connection]\r\nkey = 00112233445566778899aabbccddeeff\r\n";
    ASSERT_EQ(srv::LoadConnectionKey(file, &read), srv::KeyStatus::Loaded);
    EXPECT_EQ(read[0], 0x00);
    EXPECT_EQ(read[15], 0xFF);
    std::ofstream(file, std::ios::trunc) << "[Connection]\r\nKey=0011\r\n";
    EXPECT_EQ(srv::LoadConnectionKey(file, &read), srv::KeyStatus::Invalid);
}

// The client creates the file empty, then writes its key: the server waits for it as long as
// the client would wait for the server's (2 s), not a fraction of that.
TEST(ServerKeyTest, FileTheClientMadeEmptyIsWaitedForThenRead) {
    testutil::TempHome home("kwzp-gs-keywait");
    const std::string file = home.Text() + "connection.ini";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    std::thread client([&] {
        plat::SleepMs(800);
        std::ofstream(file, std::ios::trunc) << "[Connection]\r\nKey=0102030405060708090A0B0C0D0E0F10\r\n";
    });
    srv::ConnectionKey read{};
    const srv::KeyStatus status = srv::LoadConnectionKey(file, &read);
    client.join();
    ASSERT_EQ(status, srv::KeyStatus::Loaded);
    EXPECT_EQ(read[0], 0x01);
    EXPECT_EQ(read[15], 0x10);

    // Left empty, it is not taken over: no key of our own goes into the client's file.
    std::ofstream(file, std::ios::trunc).close();
    EXPECT_EQ(srv::LoadConnectionKey(file, &read), srv::KeyStatus::Invalid);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
}

TEST(ServerRecordsTest, TextsAreCutOnACharacterBoundaryAndReadWithinTheRecord) {
    struct Case {
        const char* name;
        std::string text;
        size_t field;
        std::string stored;
    } cases[] = {
        {"fits", "abc", 8, "abc"},
        {"cut to field - 1", "abcdefgh", 4, "abc"},
        {"two-byte character not split", "ab\xC4\xE3", 4, "ab"},
        {"two-byte character fits", "a\xC4\xE3", 4, "a\xC4\xE3"},
    };
    for (const Case& k : cases) {
        srv::Bytes b(k.field + 4, 0xEE);
        srv::PutText(b, 2, k.field, k.text);
        EXPECT_EQ(srv::GetText(b, 2, k.field), k.stored) << k.name;
        EXPECT_EQ(b[2 + k.field], 0xEE) << k.name;
    }
    const srv::Bytes shortRecord = {'x', 'y'};
    EXPECT_EQ(srv::GetText(shortRecord, 0, 32), "xy");
    EXPECT_EQ(srv::GetWord(shortRecord, 0), 0u);
    EXPECT_EQ(srv::GetText(shortRecord, 5, 32), "");
}

}  // namespace

// Each table's own random source: table 0 keeps the run's seed (a one-table run deals as before
// the tables had their own), and no two tables of a run, nor one table of two seeds, share one.
TEST(TableSeedTest, TableZeroKeepsTheSeedAndNoTwoTablesShareOne) {
    std::set<uint64_t> seeds;
    for (uint64_t run : {1ull, 2ull, 20261215ull}) {
        EXPECT_EQ(srv::TableSeed(run, 0), run);
        for (int table = 0; table < 200; ++table) seeds.insert(srv::TableSeed(run, table));
    }
    EXPECT_EQ(seeds.size(), 600u);
}
