// The window check's reads of the server's database, against a small database made here: user 7
// has rounds 1..4 (another user's rows between them), user 9 an account and no rounds.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "support/temp_home.h"
#include "tools/window_check/play_scenarios.h"
#include "tools/window_check/score_page_compare.h"
#include "tools/window_check/server_db.h"
#include "tools/window_check/table_compare.h"

using namespace wcheck;

namespace {

// Each test gets its own freshly filled database file, so no test depends on rows another one
// left.
class ServerDbTest : public testutil::TempHomeTest {
protected:
    // The base class is set up first, before Home() is asked for the folder. A failed open is
    // fatal here, and googletest then skips the test body.
    void SetUp() override {
        TempHomeTest::SetUp();
        m_db = (Home() / "server.db").string();
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open(m_db.c_str(), &h), SQLITE_OK);
        // Row ids follow the order of insertion, so user 7 owns ids 1, 3, 4 and 6, with user 8's
        // rows between them. User 8 has rounds but no account, and user 9 the reverse, which gives
        // the readers both kinds of gap. The last silver change does not fit in 32 bits.
        const char* sql =
            "CREATE TABLE accounts (user_id INTEGER PRIMARY KEY, name BLOB, silver INTEGER, score INTEGER,"
            " won INTEGER, lost INTEGER, drawn INTEGER);"
            "CREATE TABLE rounds (id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER, table_no INTEGER,"
            " round_no INTEGER, score_delta INTEGER, silver_delta INTEGER);"
            "INSERT INTO accounts VALUES (7, 'seven', 5000, 12, 3, 2, 1), (9, 'nine', 100, 0, 0, 0, 0);"
            "INSERT INTO rounds (user_id, table_no, round_no, score_delta, silver_delta) VALUES"
            " (7, 2, 1, 10, 100), (8, 2, 1, -10, -100), (7, 2, 2, 20, 200), (7, 3, 3, 30, 300),"
            " (8, 3, 3, -30, -300), (7, 3, 4, -40, 5000000000);";
        char* message = nullptr;
        // This check is not fatal, so the message is still freed and the handle closed when the
        // SQL fails. sqlite3_free accepts the null left by a successful run.
        EXPECT_EQ(sqlite3_exec(h, sql, nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
        sqlite3_free(message);
        sqlite3_close(h);
    }

    std::string m_db;
};

// Keeps the order of the rows, so comparing the result checks sorting as well as selection.
std::vector<int> Rounds(const std::vector<SettledRow>& rows) {
    std::vector<int> out;
    for (const SettledRow& r : rows) out.push_back(r.round);
    return out;
}

}  // namespace

// A limit of -1 means no limit. The offset is counted in the order asked for: newest first,
// skipping 3 passes over rounds 4, 3 and 2 and leaves round 1. An offset past the end, or a user
// with no rounds, is a success with an empty list, not an error.
TEST_F(ServerDbTest, ReadsAUsersRoundsInOrderWithLimitAndOffset) {
    const struct {
        int user;
        RoundsOrder order;
        int limit, offset;
        std::vector<int> rounds;
    } cases[] = {
        {7, RoundsOrder::OldestFirst, -1, 0, {1, 2, 3, 4}}, {7, RoundsOrder::NewestFirst, -1, 0, {4, 3, 2, 1}},
        {7, RoundsOrder::NewestFirst, 2, 0, {4, 3}},        {7, RoundsOrder::OldestFirst, 2, 1, {2, 3}},
        {7, RoundsOrder::NewestFirst, 1, 3, {1}},           {7, RoundsOrder::OldestFirst, 1, 4, {}},
        {9, RoundsOrder::NewestFirst, 30, 0, {}},
    };
    for (const auto& c : cases) {
        std::vector<SettledRow> rows{SettledRow{}};  // replaced, not appended to
        std::string error;
        ASSERT_TRUE(ReadRoundsRows(m_db, c.user, c.order, c.limit, c.offset, &rows, &error)) << error;
        EXPECT_EQ(Rounds(rows), c.rounds) << "user " << c.user << " limit " << c.limit << " offset " << c.offset;
    }
    std::vector<SettledRow> rows;
    std::string error;
    ASSERT_TRUE(ReadRoundsRows(m_db, 7, RoundsOrder::NewestFirst, 1, 0, &rows, &error)) << error;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].table, 3);
    EXPECT_EQ(rows[0].scoreDelta, -40);
    // Guards the 64-bit read: cut to 32 bits, this value would come back as 705032704.
    EXPECT_EQ(rows[0].silverDelta, 5000000000LL);
}

TEST_F(ServerDbTest, TheRoundAndAccountReadersFindTheirRowOrSayWhy) {
    SettledRow row;
    std::string error;
    // The second round of this run after one round already there: the user's third.
    ASSERT_TRUE(ReadSettledRound(m_db, 7, 1, 2, &row, &error)) << error;
    EXPECT_EQ(row.round, 3);
    EXPECT_EQ(row.silverDelta, 300);
    // One earlier round plus the fourth of this run asks for a fifth row, and user 7 has four. The
    // message gives the number counted within the run, 4.
    EXPECT_FALSE(ReadSettledRound(m_db, 7, 1, 4, &row, &error));
    EXPECT_EQ(error, "the database holds no settled round 4 of user 7");

    ASSERT_TRUE(ReadLastRound(m_db, 7, &row, &error)) << error;
    EXPECT_EQ(row.round, 4);
    // User 9 has an account but no rounds. A reader that must deliver one row fails here, where
    // ReadRoundsRows would succeed with an empty list.
    EXPECT_FALSE(ReadLastRound(m_db, 9, &row, &error));
    EXPECT_NE(error.find("user 9"), std::string::npos) << error;

    AccountRounds account;
    // The limit of 2 keeps the newest two of user 7's four rounds.
    ASSERT_TRUE(ReadAccountRounds(m_db, 7, 2, &account, &error)) << error;
    EXPECT_EQ(account.name, "seven");
    EXPECT_EQ(Rounds(account.newestFirst), (std::vector<int>{4, 3}));
    EXPECT_FALSE(ReadAccountRounds(m_db, 8, 2, &account, &error));  // rounds rows but no account
    EXPECT_NE(error.find("user 8"), std::string::npos) << error;

    AccountFigures figures;
    ASSERT_TRUE(ReadAccount(m_db, 7, &figures, &error)) << error;
    EXPECT_EQ(figures.userId, 7);
    EXPECT_EQ(figures.silver, 5000);
    EXPECT_EQ(figures.score, 12);
    EXPECT_EQ(figures.won, 3);
    EXPECT_EQ(figures.lost, 2);
    EXPECT_EQ(figures.drawn, 1);
    // User 8's rounds rows do not help: the figures come from the accounts table, where it has no
    // row.
    EXPECT_FALSE(ReadAccount(m_db, 8, &figures, &error));
    EXPECT_NE(error.find("user 8"), std::string::npos) << error;
}

TEST_F(ServerDbTest, BindsTheIntsInOrderAndNamesTheDatabaseWhenItFails) {
    std::vector<int> rounds;
    std::string error;
    // The two values differ so that their order matters. Bound the other way round, the query
    // would ask for user 2's rounds above 7 and find none. The callback runs once for each row, in
    // the query's order.
    ASSERT_TRUE(QueryServerDb(
        m_db, "SELECT round_no FROM rounds WHERE user_id = ? AND round_no > ? ORDER BY id", {7, 2},
        [&rounds](const DbRow& r) { rounds.push_back(r.Int(0)); }, &error))
        << error;
    EXPECT_EQ(rounds, (std::vector<int>{3, 4}));

    // The folder "none" is never created, so SQLite could not make the file there even if it were
    // opened for creation.
    const std::string missing = (Home() / "none" / "server.db").string();
    // A count: the first row's first column, the given figure for no row, -1 for an unread database.
    EXPECT_EQ(QueryServerCount(m_db, "SELECT COUNT(*) FROM rounds WHERE user_id = ?", {7}, -1), 4);
    // User 8 has no account row, so the caller's figure, 0, comes back.
    EXPECT_EQ(QueryServerCount(m_db, "SELECT silver FROM accounts WHERE user_id = ?", {8}, 0), 0);
    // Four rows match, and the first one by id, round 1, gives the result.
    EXPECT_EQ(QueryServerCount(m_db, "SELECT round_no FROM rounds WHERE user_id = ? ORDER BY id", {7}, 0), 1);
    // The figure for no row is 0 here, so the -1 can only mean that the database was not read.
    EXPECT_EQ(QueryServerCount(missing, "SELECT COUNT(*) FROM rounds WHERE user_id = ?", {7}, 0), -1);
    // One failure comes from opening the file, the other from a query on a table the database
    // lacks. Both messages must name the database as well as the cause.
    const struct {
        std::string db;
        const char* sql;
        const char* says;
    } failures[] = {
        {missing, "SELECT 1", "cannot be opened"},
        {m_db, "SELECT used FROM lottery WHERE user_id = ?", "no such table: lottery"},
    };
    for (const auto& f : failures) {
        // Cleared so that text from the previous case cannot satisfy the checks below.
        error.clear();
        EXPECT_FALSE(QueryServerDb(
            f.db, f.sql, {7}, [](const DbRow&) {}, &error));
        EXPECT_NE(error.find(f.db), std::string::npos) << error;
        EXPECT_NE(error.find(f.says), std::string::npos) << error;
        // Callers may pass null when they do not want the message; the failure is still returned.
        EXPECT_FALSE(QueryServerDb(
            f.db, f.sql, {7}, [](const DbRow&) {}, nullptr));
    }

    // The readers built on it fail the same way, with the database named.
    SettledRow row;
    EXPECT_FALSE(ReadSettledRound(missing, 7, 0, 1, &row, &error));
    EXPECT_NE(error.find(missing), std::string::npos) << error;
    AccountRounds account;
    EXPECT_FALSE(ReadAccountRounds(missing, 7, 30, &account, &error));
    EXPECT_NE(error.find(missing), std::string::npos) << error;
}
