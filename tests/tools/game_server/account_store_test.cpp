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
