// The account database is the owner's alone: created owner-only with its WAL and SHM files, and
// not opened when another user owns it or others may read it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "server_fixture.h"
#include "tools/server/account_store.h"

namespace {

using namespace gstest;
using namespace gstest::fixture;

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

TEST(AccountStoreTest, TheDatabaseAndItsWalAndShmFilesAreCreatedOwnerOnly) {
    testutil::TempHome home("kwzp-gs-db_create");
    const std::string db = home.Text() + "kwzp_server.db";
    const mode_t oldMask = ::umask(022);
    srv::AccountStore store;
    ASSERT_TRUE(store.Open(db)) << store.Error();
    srv::Account a;
    ASSERT_TRUE(store.GetOrCreate(31, "x", 100, 100, &a));
    EXPECT_EQ(ModeOf(db), 0600u);
    EXPECT_EQ(ModeOf(db + "-wal"), 0600u);
    EXPECT_EQ(ModeOf(db + "-shm"), 0600u);
    store.Close();
    ::umask(oldMask);
}

TEST(AccountStoreTest, ADatabaseOthersMayReadOrAnotherUserOwnsIsRefused) {
    struct Case {
        const char* name;
        const char* file;  // suffix of the file changed
        mode_t mode;
        bool otherOwner;
    } cases[] = {
        {"database readable by others", "", 0644, false},     {"database readable by the group", "", 0640, false},
        {"database writable by others", "", 0602, false},     {"WAL file readable by others", "-wal", 0644, false},
        {"SHM file readable by others", "-shm", 0604, false}, {"database of another user", "", 0600, true},
        {"WAL file of another user", "-wal", 0600, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        if (k.otherOwner && ::geteuid() != 0) {
            std::printf("skipped \"%s\": changing a file's owner needs root\n", k.name);
            continue;
        }
        testutil::TempHome home("kwzp-gs-db_refused");
        const std::string db = home.Text() + "kwzp_server.db";
        {
            srv::AccountStore store;
            ASSERT_TRUE(store.Open(db)) << store.Error();
            srv::Account a;
            ASSERT_TRUE(store.GetOrCreate(32, "y", 100, 100, &a));
        }
        const std::string changed = db + k.file;
        if (ModeOf(changed) == 0) std::ofstream(changed).close();  // a WAL or SHM file left behind
        ASSERT_EQ(::chmod(changed.c_str(), k.mode), 0);
        if (k.otherOwner) {
            ASSERT_EQ(::chown(changed.c_str(), 1, 1), 0);
        }
        srv::AccountStore store;
        EXPECT_FALSE(store.Open(db));
        EXPECT_NE(store.Error().find(changed), std::string::npos) << store.Error();
        // Private again, it opens and still holds the account.
        if (k.otherOwner) {
            ASSERT_EQ(::chown(changed.c_str(), ::getuid(), ::getgid()), 0);
        }
        ASSERT_EQ(::chmod(changed.c_str(), 0600), 0);
        ASSERT_TRUE(store.Open(db)) << store.Error();
        srv::Account back;
        EXPECT_TRUE(store.Get(32, &back));
    }
}

// A loser pays no more than it holds and the winners share what the losers paid: the silver of a
// round sums to what the table's figures sum to (the fee the house takes), and a short payment
// is told.
TEST(AccountStoreTest, ALossPaidShortShrinksTheWinnersGainsAndIsTold) {
    struct Case {
        const char* name;
        int64_t held[4];
        int32_t delta[4];
        int64_t paid[4];
    } cases[] = {
        {"everyone pays in full", {500, 500, 500, 500}, {-14, 14, -6, 6}, {-14, 14, -6, 6}},
        {"one loser short, one winner", {10, 500, 500, 500}, {-14, 14, 0, 0}, {-10, 10, 0, 0}},
        {"short, two winners in proportion", {0, 500, 500, 500}, {-30, 20, 10, 0}, {0, 0, 0, 0}},
        {"half short, two winners", {15, 500, 500, 500}, {-30, 20, 10, 0}, {-15, 10, 5, 0}},
        {"a remainder off the first winner", {1, 500, 500, 500}, {-3, 1, 1, 1}, {-1, 0, 0, 1}},
        {"a fee the winners' gains cannot cover", {0, 500, 500, 500}, {-10, 4, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<srv::RoundEntry> entries(4);
        int64_t tableSum = 0;
        for (size_t i = 0; i < 4; ++i) {
            entries[i].userId = uint32_t(40 + i);
            entries[i].held = k.held[i];
            entries[i].silverDelta = k.delta[i];
            tableSum += k.delta[i];
        }
        std::string note;
        const int64_t shortfall = srv::SettleSilver(entries, &note);
        int64_t paidSum = 0;
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(entries[i].paid, k.paid[i]) << "chair " << i;
            EXPECT_EQ(entries[i].silverAfter, k.held[i] + k.paid[i]);
            EXPECT_GE(entries[i].silverAfter, 0);
            paidSum += entries[i].paid;
        }
        EXPECT_EQ(note.empty(), shortfall == 0);
        // What leaves the players is what the losers paid beyond the winners' gains.
        if (tableSum == 0) {
            EXPECT_EQ(paidSum, 0);
        }
        EXPECT_LE(paidSum, 0);
    }
}

// An account charged during the round (160 silver, a fee of 150) that loses 14: it pays the 10 it
// holds, the winner is paid 10, and both figures are in the history.
TEST(AccountStoreTest, ARoundSettledAgainstAnAccountChargedMeanwhileCreatesNoSilver) {
    testutil::TempHome home("kwzp-gs-db_settle");
    srv::AccountStore store;
    ASSERT_TRUE(store.Open(home.Text() + "kwzp_server.db")) << store.Error();
    srv::Account a;
    ASSERT_TRUE(store.GetOrCreate(51, "loser", 160, 0, &a));
    ASSERT_TRUE(store.GetOrCreate(52, "winner", 1000, 0, &a));
    ASSERT_TRUE(store.AddSilver(51, -150, &a));
    std::vector<srv::RoundEntry> entries(2);
    entries[0].userId = 51;
    entries[0].silverDelta = -14;
    entries[0].scoreDelta = -14;
    entries[1].userId = 52;
    entries[1].silverDelta = 14;
    entries[1].scoreDelta = 14;
    std::string note;
    ASSERT_TRUE(store.RecordRound(0, 1, entries, &note));
    EXPECT_NE(note.find("short"), std::string::npos) << note;
    srv::Account loser, winner;
    ASSERT_TRUE(store.Get(51, &loser));
    ASSERT_TRUE(store.Get(52, &winner));
    EXPECT_EQ(loser.silver, 0);
    EXPECT_EQ(winner.silver, 1010);
    EXPECT_EQ(loser.silver + winner.silver, 10 + 1000);
    EXPECT_EQ(loser.score, -14);
    EXPECT_EQ(loser.lost, 1);
    EXPECT_EQ(store.History(51, 1), std::vector<int32_t>{-10});
    EXPECT_EQ(store.History(52, 1), std::vector<int32_t>{10});
}

// The server does not start on a database that is not private.
TEST_F(GameServerTest, TheServerRefusesADatabaseOthersMayRead) {
    const std::string db = m_home.Text() + "kwzp_server.db";
    std::ofstream(db).close();
    ASSERT_EQ(::chmod(db.c_str(), 0644), 0);
    srv::GameServer server(Options());
    EXPECT_FALSE(server.Start());
    EXPECT_NE(server.Error().find("account database"), std::string::npos) << server.Error();
}

}  // namespace
