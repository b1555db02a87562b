// The subsidy's daily number: the server pays a poor player at most the activity's claims a day,
// refuses the next one with a text the client shows as it is, keeps the count across a restart,
// and starts counting again on the next day.
#include <gtest/gtest.h>

#include <string>

#include "server_fixture.h"
#include "tools/server/account_store.h"
#include "tools/server/server_subsidy_store.h"

namespace {

using namespace gstest;
using namespace gstest::fixture;

constexpr uint32_t kDibaoConfig = 214010, kServerText = 60031;

class SubsidyTest : public GameServerTest {
protected:
    // The user's silver, game and safe box together, set to just below the activity's limit.
    void MakePoor(uint32_t user, int32_t limit) {
        srv::Account a;
        ASSERT_TRUE(m_server->Accounts().Get(user, &a));
        srv::Account after;
        ASSERT_TRUE(m_server->Accounts().AddSilver(user, limit - 1 - (a.silver + a.safeBox), &after));
    }
    int64_t Total(uint32_t user) {
        srv::Account a;
        EXPECT_TRUE(m_server->Accounts().Get(user, &a));
        return a.silver + a.safeBox;
    }
};

TEST_F(SubsidyTest, ThreeClaimsADayArePaidTheFourthIsRefusedEvenAfterARestart) {
    StartServer(Options());
    TestClient& c = NewClient();
    ASSERT_EQ(Enter(c, 8101, 2, 0), kEnterRecord);
    uint32_t code = 0;
    Bytes reply;
    ASSERT_TRUE(c.Request(kDibaoConfig, c.Identity(320), &code, &reply));
    ASSERT_EQ(code, kSuccess);
    ASSERT_EQ(reply.size(), 124u);
    const int32_t daily = int32_t(Get(reply, 76)), limit = int32_t(Get(reply, 80));
    ASSERT_EQ(daily, 3);
    Bytes dibao = c.Identity(104);
    for (int claim = 1; claim <= daily; ++claim) {
        MakePoor(8101, limit);
        ASSERT_TRUE(c.Request(kTakeDibao, dibao, &code, &reply)) << claim;
        EXPECT_EQ(code, kSuccess) << claim;
        ASSERT_GE(reply.size(), 4u);
        EXPECT_EQ(Total(8101), int64_t(limit - 1) + int32_t(Get(reply, 0))) << claim;
    }
    // The fourth: refused with the server's own text (GBK, NUL-terminated), nothing paid.
    MakePoor(8101, limit);
    ASSERT_TRUE(c.Request(kTakeDibao, dibao, &code, &reply));
    EXPECT_EQ(code, kServerText);
    ASSERT_FALSE(reply.empty());
    EXPECT_EQ(reply.back(), 0);
    const std::string text(reply.begin(), reply.end() - 1);  // both sides' literals are GBK
    EXPECT_NE(text.find("每天限领3次"), std::string::npos);
    EXPECT_EQ(Total(8101), limit - 1);
    // Another user still has his three.
    TestClient& other = NewClient();
    ASSERT_EQ(Enter(other, 8102, 2, 1), kEnterRecord);
    MakePoor(8102, limit);
    ASSERT_TRUE(other.Request(kTakeDibao, other.Identity(104), &code));
    EXPECT_EQ(code, kSuccess);

    // The count is in the database: a restarted server refuses too.
    c.Close();
    other.Close();
    m_server->Stop();
    m_server.reset();
    StartServer(Options());
    TestClient& again = NewClient();
    ASSERT_EQ(Enter(again, 8101, 2, 0), kEnterRecord);
    ASSERT_TRUE(again.Request(kTakeDibao, again.Identity(104), &code));
    EXPECT_EQ(code, kServerText);
    EXPECT_EQ(Total(8101), limit - 1);
}

// The client offers the subsidy (its button, the claim after a round) when the table's records
// carry an active subsidy and an activity id above 0: the server's tables take them from
// "KwZpSvr.ini" beside the server (the program folder; the fixture's home), in the table record a
// client entering between rounds gets (bytes 1080, 1084) and in each round's information (words
// 583, 584). A table reads the file when first asked and again at each round's start.
TEST_F(SubsidyTest, TheSettingsFileBesideTheServerOffersTheSubsidy) {
    constexpr size_t kRecordActive = 1080, kRecordActivity = 1084, kInfoActive = 4 * 583, kInfoActivity = 4 * 584;
    StartServer(Options());
    TestClient& early = NewClient();
    Bytes record;
    ASSERT_EQ(Enter(early, 8301, 1, 0, false, &record), kEnterRecord);
    ASSERT_GE(record.size(), kRecordActivity + 4);
    // No file: neither word is set, and the client offers nothing.
    EXPECT_EQ(wire::GetInt(record, kRecordActive), -1);
    EXPECT_EQ(wire::GetInt(record, kRecordActivity), -1);

    m_home.Put("KwZpSvr.ini", "[SoapWelfare]\r\nIsActive=1\r\n[DiBaoActiveID]\r\nnDiBaoActiveID=7\r\n");
    TestClient& late = NewClient();
    ASSERT_EQ(Enter(late, 8302, 2, 0, false, &record), kEnterRecord);
    EXPECT_EQ(wire::GetInt(record, kRecordActive), 1);
    EXPECT_EQ(wire::GetInt(record, kRecordActivity), 7);
    // The first table reads the file again when its round starts.
    ASSERT_EQ(StartChecked(early), kSuccess);
    ASSERT_TRUE(PumpUntil([&] { return early.Find(kNtfRoundInfo) != nullptr; }, 10000, {&early}));
    const Bytes& info = early.Find(kNtfRoundInfo)->data;
    ASSERT_GE(info.size(), kInfoActivity + 4);
    EXPECT_EQ(wire::GetInt(info, kInfoActive), 1);
    EXPECT_EQ(wire::GetInt(info, kInfoActivity), 7);
}

TEST(SubsidyStore, CountsEachUserAndDayAndPaysOnlyBelowTheLimit) {
    testutil::TempHome home{"kwzp-subsidy"};
    const std::string db = home.Text() + "kwzp_server.db";
    srv::AccountStore accounts;
    ASSERT_TRUE(accounts.Open(db)) << accounts.Error();
    srv::Account a;
    ASSERT_TRUE(accounts.GetOrCreate(7, "seven", 100, 0, &a));
    ASSERT_TRUE(accounts.GetOrCreate(8, "eight", 5000, 0, &a));
    srv::SubsidyStore store;
    ASSERT_TRUE(store.Open(db)) << store.Error();
    using R = srv::SubsidyClaim;
    struct Case {
        const char* name;
        uint32_t user;
        int32_t day;
        R result;
        int64_t silver;  // user 7's game silver afterwards
    } cases[] = {
        {"first", 7, 20261215, R::Paid, 100 + 50},
        {"second", 7, 20261215, R::Paid, 200},
        {"third", 7, 20261215, R::Paid, 250},
        {"fourth on the same day", 7, 20261215, R::DailyLimit, 250},
        {"the next day", 7, 20261216, R::Paid, 300},
        {"a rich player", 8, 20261215, R::NotPoor, 300},
        {"no such account", 9, 20261215, R::NoAccount, 300},
    };
    for (const Case& k : cases) {
        int64_t after = -1;
        EXPECT_EQ(store.Claim(k.user, k.day, 1000, 3, 50, &after), k.result) << k.name;
        if (k.result == R::Paid) {
            EXPECT_EQ(after, k.silver) << k.name;
        }
        ASSERT_TRUE(accounts.Get(7, &a));
        EXPECT_EQ(a.silver, k.silver) << k.name;
    }
    EXPECT_EQ(store.ClaimsOn(7, 20261215), 3);
    EXPECT_EQ(store.ClaimsOn(7, 20261216), 1);
    EXPECT_EQ(store.ClaimsOn(8, 20261215), 0);
}

}  // namespace
