// How settled rounds reach the disk: statements prepared once, rounds committed by one writer in
// order and together when several wait, a result sent only once its round is committed while the
// game thread goes on, and a server killed with -9 right after a result keeps that round.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "tools/game_server_e2e/server_process.h"
#include "server_fixture.h"
#include "tools/server/account_store.h"
#include "tools/server/round_committer.h"

namespace {

using namespace gstest;
using namespace gstest::fixture;

// A two-chair round: a loses 10 to b.
srv::RoundRecord TwoChairRound(int32_t round) {
    srv::RoundRecord r;
    r.table = 3;
    r.round = round;
    r.entries.resize(2);
    r.entries[0].userId = 61;
    r.entries[0].silverDelta = r.entries[0].scoreDelta = -10;
    r.entries[1].userId = 62;
    r.entries[1].silverDelta = r.entries[1].scoreDelta = 10;
    return r;
}

uint32_t StartCode(TestClient& c) {
    uint32_t code = 0;
    return c.Request(kStartChecked, c.Identity(), &code) ? code : 0;
}

// Rounds, transfers and reads compile no statement once the store is open.
TEST(AccountStoreTest, StatementsArePreparedOnceNotPerUse) {
    testutil::TempHome home("kwzp-gs-db_prepared");
    srv::AccountStore store;
    ASSERT_TRUE(store.Open(home.Text() + "kwzp_server.db")) << store.Error();
    srv::Account a;
    ASSERT_TRUE(store.GetOrCreate(61, "a", 5000, 5000, &a));
    const uint64_t open = store.Compilations();
    ASSERT_GT(open, 0u) << "the counter counts the statements prepared at the start";
    for (int round = 1; round <= 20; ++round) {
        ASSERT_TRUE(store.GetOrCreate(62, "b", 5000, 5000, &a));
        srv::RoundRecord r = TwoChairRound(round);
        std::string note;
        ASSERT_TRUE(store.RecordRound(r.table, r.round, r.entries, &note));
        std::vector<srv::RoundRecord> two{TwoChairRound(100 + 2 * round), TwoChairRound(101 + 2 * round)};
        ASSERT_TRUE(store.RecordRounds(two));
        ASSERT_EQ(store.Transfer(61, 5, true, &a), srv::TransferResult::Done);
        ASSERT_TRUE(store.AddSilver(62, 1, &a));
        ASSERT_TRUE(store.Get(61, &a));
        ASSERT_EQ(store.History(61, 3).size(), 3u);
    }
    EXPECT_EQ(store.Compilations(), open);
}

// Rounds handed over while the disk is held are not told done; once it is free they are committed
// in the order handed over, those that waited together in one transaction, each told done after.
TEST(AccountStoreTest, RoundsAreCommittedInOrderTogetherAndToldDoneAfterTheCommit) {
    testutil::TempHome home("kwzp-gs-db_group");
    const std::string path = home.Text() + "kwzp_server.db";
    srv::AccountStore store;
    ASSERT_TRUE(store.Open(path)) << store.Error();
    srv::Account a;
    ASSERT_TRUE(store.GetOrCreate(61, "a", 5000, 0, &a));
    ASSERT_TRUE(store.GetOrCreate(62, "b", 5000, 0, &a));
    srv::RoundCommitter committer(store);
    committer.Start();
    WriteLockHolder holder(path);
    ASSERT_TRUE(holder.Held());
    std::mutex lock;
    std::vector<int32_t> done;
    std::vector<int64_t> committedPlays;  // what the store held when each round was told done
    constexpr int kRounds = 6;
    for (int round = 1; round <= kRounds; ++round)
        committer.Submit(TwoChairRound(round), [&](srv::RoundRecord&& r) {
            srv::Account seen;
            store.Get(61, &seen);
            std::lock_guard<std::mutex> g(lock);
            EXPECT_TRUE(r.stored) << r.round;
            done.push_back(r.round);
            committedPlays.push_back(seen.played);
        });
    plat::SleepMs(200);
    {
        std::lock_guard<std::mutex> g(lock);
        EXPECT_TRUE(done.empty()) << "told done before the commit";
    }
    holder.Release();
    plat::Deadline deadline(20000);
    for (;;) {
        {
            std::lock_guard<std::mutex> g(lock);
            if (done.size() == size_t(kRounds) || deadline.Remaining() == 0) break;
        }
        plat::SleepMs(5);
    }
    committer.Stop();
    ASSERT_EQ(done, (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
    for (int i = 0; i < kRounds; ++i) EXPECT_GE(committedPlays[size_t(i)], i + 1) << "round " << i + 1;
    // The first round may have been taken alone before the disk was held; the rest waited together.
    EXPECT_LE(store.RoundCommits(), 2u);
    EXPECT_EQ(store.History(61, 10), std::vector<int32_t>(kRounds, -10));
    ASSERT_TRUE(store.Get(62, &a));
    EXPECT_EQ(a.silver, 5000 + 10 * kRounds);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT round_no FROM rounds WHERE user_id = 61 ORDER BY id", -1, &s, nullptr),
              SQLITE_OK);
    std::vector<int32_t> order;
    while (sqlite3_step(s) == SQLITE_ROW) order.push_back(sqlite3_column_int(s, 0));
    sqlite3_finalize(s);
    sqlite3_close(db);
    EXPECT_EQ(order, (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
}

// While the disk is held, a round that ended waits for its commit: the game thread answers
// requests meanwhile and the table's player hears no result; the result comes once the round is
// committed.
TEST_F(GameServerTest, ARoundWaitsForItsCommitWhileTheGameThreadGoesOn) {
    StartServer(Options());
    TestClient& c = NewClient();
    ASSERT_EQ(Enter(c, 5101, 0, 0), kEnterRecord);
    TestClient& other = NewClient();
    ASSERT_EQ(Enter(other, 5102, 1, 0), kEnterRecord);
    ASSERT_EQ(StartChecked(c), kSuccess);
    ASSERT_TRUE(PumpUntil([&] { return c.Find(kNtfRoundInfo) != nullptr; }, 10000));
    WriteLockHolder holder(m_home.Text() + "kwzp_server.db");
    ASSERT_TRUE(holder.Held());
    ASSERT_TRUE(PumpUntil([&] { return SettlementWaits(0); }, 60000, {&c}))
        << "the round did not end waiting for its commit";
    uint32_t code = 0;
    EXPECT_TRUE(other.Request(kVersion, {}, &code, nullptr, 1000)) << "the game thread waits for the disk";
    Pump(All(), 200);
    EXPECT_EQ(c.Find(kNtfResult), nullptr) << "a result was sent before its round was committed";
    holder.Release();
    ASSERT_TRUE(PumpUntil([&] { return c.Find(kNtfResult) != nullptr; }, 10000));
    srv::Account stored;
    ASSERT_TRUE(m_server->Accounts().Get(5101, &stored));
    EXPECT_EQ(stored.played, 1);
    EXPECT_EQ(m_server->Accounts().History(5101, 5),
              std::vector<int32_t>{GetInt(c.Find(kNtfResult)->data, 4 * (48 + 0))});
}

// kwzp_server killed with -9 right after a client heard a result: every round a result was heard
// of is in the database, in order, and the player's silver is its start plus what they paid.
TEST(RoundCommitProcessTest, AKillRightAfterAResultLosesNoRoundThatWasTold) {
    QfxRegisterSocketWindowClass();
    plat::EnsureMessageQueue();
    ServerHome home;
    home.Enter("kwzp_gs_kill_");
    int pid = -1;
    // Killed on every way out, a failed assertion's too.
    struct Killer {
        int* pid;
        ~Killer() { StopServerProcess(pid, SIGKILL); }
    } killer{&pid};
    const uint16_t port =
        StartServerProcess(home.Path(),
                           {"--tables", "12", "--robot-tables", "10", "--fill-wait", "0", "--turn", "60000", "--claim",
                            "60000", "--ting", "60000", "--robot-move", "0", "--ready-wait", "0"},
                           &pid);
    ASSERT_NE(port, 0);
    srv::ConnectionKey key{};
    ASSERT_EQ(srv::LoadConnectionKey(home.Path().string() + "/connection.ini", &key), srv::KeyStatus::Loaded);
    std::array<uint8_t, 16> k{};
    std::copy(key.begin(), key.end(), k.begin());
    TestClient c(k);
    ASSERT_TRUE(ConnectWhileStarting([&] { return c.Connect(port); }, 400));
    uint32_t code = 0;
    ASSERT_TRUE(c.Request(kEnter, TestClient::EnterRecord(5201, 11, 0, false, "tester"), &code));
    ASSERT_EQ(code, kEnterRecord);
    c.userId = 5201, c.table = 11, c.chair = 0;
    AutoPlayer player(c);
    constexpr int kRounds = 3;
    std::vector<int32_t> paid;
    plat::Deadline deadline(120000);
    size_t seen = 0;
    ASSERT_EQ(StartCode(c), kSuccess);
    while (int(paid.size()) < kRounds && deadline.Remaining() > 0) {
        Pump({&c}, 10);
        player.Step();
        for (; seen < c.Inbox().size(); ++seen) {
            if (c.Inbox()[seen].id != kNtfResult) continue;
            paid.push_back(GetInt(c.Inbox()[seen].data, 4 * 48));
            if (int(paid.size()) == kRounds) {
                ::kill(pid, SIGKILL);  // at once: nothing is given time to reach the disk
                break;
            }
            ASSERT_EQ(StartCode(c), kSuccess);
        }
    }
    StopServerProcess(&pid, SIGKILL);
    ASSERT_EQ(int(paid.size()), kRounds);
    c.Close();
    netevent::TakeNetEvents(100000, 0);

    srv::AccountStore store;
    ASSERT_TRUE(store.Open(home.Path().string() + "/kwzp_server.db")) << store.Error();
    srv::Account a;
    ASSERT_TRUE(store.Get(5201, &a));
    EXPECT_EQ(a.played, kRounds);
    int64_t sum = 0;
    for (int32_t p : paid) sum += p;
    EXPECT_EQ(a.silver, 20000 + sum);
    std::vector<int32_t> history = store.History(5201, 10);
    std::reverse(history.begin(), history.end());
    EXPECT_EQ(history, paid);
    store.Close();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((home.Path() / "kwzp_server.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "ok");
    sqlite3_finalize(s);
    sqlite3_close(db);
    home.Leave();
}

}  // namespace
