// The stand-in server's lottery: the figures a player gets on entering, draws answered with a
// prize of the settings' table and paid in silver, the limits of the draws, and the phone number
// of a phone prize, which no other player sees.
#include <string>

#include "server_fixture.h"

namespace gstest::fixture {
namespace {

constexpr uint32_t kDraw = 214102;
constexpr uint32_t kNtfStatus = 214100, kNtfUpdate = 214101, kNtfLotteryWin = 214102, kNtfState = 19840341;
constexpr uint32_t kPhoneMsg = 19840340;

class LotteryTest : public GameServerTest {
protected:
    void Start(const std::string& prizes, int draws = 3, int credit = 500, int cost = 100) {
        srv::ServerOptions o = Options();
        o.fillWaitMs = -1;
        o.lotteryPrizes = prizes;
        o.lotteryDraws = draws;
        o.lotteryCredit = credit;
        o.lotteryCost = cost;
        StartServer(o);
    }
    // Sends a draw and waits for its two notices; false when none came.
    bool Draw(TestClient& c) {
        const size_t before = c.Count(kNtfUpdate);
        Bytes r = c.Identity(428);
        EXPECT_TRUE(c.Send(kDraw, r));
        return PumpUntil([&] { return c.Count(kNtfUpdate) > before; }, 1500);
    }
    const Notification* Last(TestClient& c, uint32_t id) {
        const Notification* last = nullptr;
        for (const Notification& n : c.Inbox())
            if (n.id == id) last = &n;
        return last;
    }
    Bytes PhoneMessage(const std::string& digits, uint32_t length = 12) {
        Bytes m(20 + 12, 0);
        Put(m, 8, kPhoneMsg);
        Put(m, 16, length);
        for (size_t i = 0; i < digits.size() && i < 12; ++i) m[20 + i] = static_cast<uint8_t>(digits[i]);
        return m;
    }
};

TEST_F(LotteryTest, EnteringPlayersGetTheFiguresAndDrawsPaySilverOnce) {
    Start("1:300:1");
    TestClient& a = NewClient();
    ASSERT_EQ(Enter(a, 501, 0, 0), kEnterRecord);
    ASSERT_TRUE(PumpUntil([&] { return a.Find(kNtfStatus) != nullptr; }, 1500));
    ASSERT_NE(a.Find(kNtfState), nullptr);
    EXPECT_GE(GetInt(a.Find(kNtfState)->data, 12), 0) << "open";
    const Bytes& st = a.Find(kNtfStatus)->data;
    EXPECT_EQ(GetInt(st, 8), 500);
    EXPECT_EQ(GetInt(st, 12), 100);
    EXPECT_EQ(GetInt(st, 16), 3);
    EXPECT_EQ(GetInt(st, 20), 0);

    srv::Account before;
    ASSERT_TRUE(m_server->Accounts().Get(501, &before));
    for (int n = 1; n <= 3; ++n) {
        ASSERT_TRUE(Draw(a)) << n;
        const Bytes& win = Last(a, kNtfLotteryWin)->data;
        EXPECT_EQ(GetInt(win, 4), 1);
        EXPECT_EQ(GetInt(win, 8), 300);
        const Bytes& up = Last(a, kNtfUpdate)->data;
        EXPECT_EQ(GetInt(up, 4), 3);
        EXPECT_EQ(GetInt(up, 8), 100);
        EXPECT_EQ(GetInt(up, 16), 500);
        EXPECT_EQ(GetInt(up, 20), n);
    }
    // A fourth draw: none left; nothing is paid.
    EXPECT_FALSE(Draw(a));
    srv::Account after;
    ASSERT_TRUE(m_server->Accounts().Get(501, &after));
    EXPECT_EQ(after.silver, before.silver + 900);

    // The draws are kept: entering again tells the same count.
    CloseAndWait(a);
    TestClient& again = NewClient();
    ASSERT_EQ(Enter(again, 501, 1, 0), kEnterRecord);
    ASSERT_TRUE(PumpUntil([&] { return again.Find(kNtfStatus) != nullptr; }, 1500));
    EXPECT_EQ(GetInt(again.Find(kNtfStatus)->data, 20), 3);
}

TEST_F(LotteryTest, CreditLimitsTheDrawsAndPhonePrizesPayNoSilver) {
    Start("2:50:1", 5, 250, 100);
    TestClient& a = NewClient();
    ASSERT_EQ(Enter(a, 601, 0, 0), kEnterRecord);
    srv::Account before;
    ASSERT_TRUE(m_server->Accounts().Get(601, &before));
    ASSERT_TRUE(Draw(a));
    EXPECT_EQ(GetInt(Last(a, kNtfLotteryWin)->data, 4), 2);
    ASSERT_TRUE(Draw(a));
    EXPECT_FALSE(Draw(a)) << "credit 250 pays two draws of 100";
    srv::Account after;
    ASSERT_TRUE(m_server->Accounts().Get(601, &after));
    EXPECT_EQ(after.silver, before.silver);
}

TEST_F(LotteryTest, APhoneNumberReachesNoOtherPlayer) {
    Start("2:50:1");
    TestClient& a = NewClient();
    TestClient& b = NewClient();
    ASSERT_EQ(Enter(a, 701, 0, 0), kEnterRecord);
    ASSERT_EQ(Enter(b, 702, 0, 1), kEnterRecord);
    uint32_t code = 0;
    ASSERT_TRUE(a.Request(kGameMsg, PhoneMessage(std::string("13800138000") + '\0'), &code));
    EXPECT_EQ(code, kSuccess);
    for (const std::string& bad : {std::string("1380013800a"), std::string("138001380001")}) {
        ASSERT_TRUE(a.Request(kGameMsg, PhoneMessage(bad), &code));
        EXPECT_EQ(code, kInvalid) << bad;
    }
    ASSERT_TRUE(a.Request(kGameMsg, PhoneMessage(std::string("13800138000") + '\0', 11), &code));
    EXPECT_EQ(code, kInvalid);
    // Another game message still goes round the table.
    Bytes other(24, 0);
    Put(other, 8, 19840329);
    Put(other, 16, 4);
    ASSERT_TRUE(a.Request(kGameMsg, other, &code));
    ASSERT_TRUE(PumpUntil([&] { return b.Find(kNtfGameMsg) != nullptr; }, 1500));
    Pump(All(), 100);
    for (TestClient* c : {&a, &b})
        for (const Notification& n : c->Inbox()) {
            EXPECT_NE(GetInt(n.data, 8), static_cast<int32_t>(kPhoneMsg)) << "notice " << n.id;
            const std::string bytes(n.data.begin(), n.data.end());
            EXPECT_EQ(bytes.find("13800138000"), std::string::npos) << "notice " << n.id;
        }
}

TEST_F(LotteryTest, TheTableLearnsTheDrawersNewSilver) {
    Start("1:300:1");
    TestClient& a = NewClient();
    TestClient& b = NewClient();
    TestClient& looker = NewClient();
    ASSERT_EQ(Enter(a, 801, 0, 0), kEnterRecord);
    ASSERT_EQ(Enter(b, 802, 0, 1), kEnterRecord);
    ASSERT_EQ(Enter(looker, 803, 0, 0, true), kEnterRecord);
    srv::Account before;
    ASSERT_TRUE(m_server->Accounts().Get(801, &before));
    ASSERT_TRUE(Draw(a));
    // Word 0 the user, 1 the chair, 2 a kind the client writes no chat line for, 3 the prize, 4
    // the silver now; the drawer's client adds the prize from the win notice and is not told twice.
    for (TestClient* c : {&b, &looker}) {
        ASSERT_TRUE(PumpUntil([&] { return c->Find(kNtfSeatSilver) != nullptr; }, 1500)) << c->userId;
        const Bytes& r = c->Find(kNtfSeatSilver)->data;
        EXPECT_EQ(Get(r, 0), 801u);
        EXPECT_EQ(GetInt(r, 4), 0);
        EXPECT_GT(GetInt(r, 8), 4);
        EXPECT_EQ(GetInt(r, 12), 300);
        EXPECT_EQ(GetInt(r, 16), before.silver + 300);
    }
    Pump(All(), 100);
    EXPECT_EQ(a.Find(kNtfSeatSilver), nullptr);
}

}  // namespace
}  // namespace gstest::fixture
