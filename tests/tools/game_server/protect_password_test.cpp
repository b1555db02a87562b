// The safe box's protection password on the local server: "none" unless the account has one in
// the private settings file; a challenge answers one take; a wrong proof takes nothing.
#include <sys/stat.h>

#include <fstream>

#include "server_fixture.h"

namespace {

using namespace gstest::fixture;

constexpr uint32_t kQueryProtect = 200043, kNoPassword = 60000, kWrongProof = 1011;

// The protocol's proof, written out here: four-digit groups from the left plus the challenge's halves.
int32_t Proof(const std::string& password, int32_t challenge) {
    int32_t sum = 0;
    for (size_t at = 0; at < password.size(); at += 4) sum += std::stoi(password.substr(at, 4));
    return sum + challenge / 10000 + challenge % 10000;
}

class ProtectPasswordTest : public GameServerTest {
protected:
    void WriteSettings(const std::string& text, mode_t mode) {
        const std::string file = m_home.Text() + "safebox.ini";
        std::ofstream(file) << text;
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
    }
    // The challenge of a successful query, or the query's code in *code.
    int32_t Query(TestClient& c, uint32_t* code) {
        Bytes q(76, 0);
        Put(q, 0, c.userId);
        Bytes reply;
        EXPECT_TRUE(c.Request(kQueryProtect, q, code, &reply));
        return *code == kSuccess && reply.size() >= 8 ? int32_t(Get(reply, 4)) : 0;
    }
    uint32_t Take(TestClient& c, int32_t amount, int32_t proof) {
        Bytes r(112, 0);
        Put(r, 0, c.userId);
        Put(r, 12, uint32_t(c.table));
        Put(r, 16, uint32_t(c.chair));
        Put(r, 20, uint32_t(amount));
        Put(r, 24, uint32_t(proof));
        Put(r, 84, 2);
        uint32_t code = 0;
        EXPECT_TRUE(c.Request(kTakeSilver, r, &code));
        return code;
    }
    int64_t Silver(uint32_t user) {
        srv::Account a;
        EXPECT_TRUE(m_server->Accounts().Get(user, &a));
        return a.silver;
    }
};

TEST_F(ProtectPasswordTest, WithoutASettingTheTakeNeedsNoProof) {
    StartServer(Options());
    TestClient& c = NewClient();
    ASSERT_EQ(Enter(c, 8101, 0, 0), kEnterRecord);
    uint32_t code = 0;
    Query(c, &code);
    EXPECT_EQ(code, kNoPassword);
    EXPECT_EQ(Take(c, 100, 0), kSuccess);
    EXPECT_EQ(Silver(8101), 20100);
}

TEST_F(ProtectPasswordTest, AChallengeAnswersOneTakeWithTheRightProof) {
    WriteSettings("[ProtectPassword]\r\n8201=000123456789\r\n8202=none\r\n", 0600);
    StartServer(Options());
    TestClient& c = NewClient();
    ASSERT_EQ(Enter(c, 8201, 0, 0), kEnterRecord);
    uint32_t code = 0;

    EXPECT_EQ(Take(c, 100, 0), kWrongProof);  // no challenge asked for
    int32_t challenge = Query(c, &code);
    ASSERT_EQ(code, kSuccess);
    EXPECT_EQ(Take(c, 100, Proof("000123456789", challenge) + 1), kWrongProof);
    // The challenge is used up by the wrong proof too.
    EXPECT_EQ(Take(c, 100, Proof("000123456789", challenge)), kWrongProof);
    EXPECT_EQ(Silver(8201), 20000);

    challenge = Query(c, &code);
    ASSERT_EQ(code, kSuccess);
    EXPECT_EQ(Take(c, 100, Proof("000123456789", challenge)), kSuccess);
    EXPECT_EQ(Silver(8201), 20100);
    EXPECT_EQ(Take(c, 100, Proof("000123456789", challenge)), kWrongProof);  // not twice

    // An account set to "none" at the same server.
    TestClient& other = NewClient();
    ASSERT_EQ(Enter(other, 8202, 1, 0), kEnterRecord);
    Query(other, &code);
    EXPECT_EQ(code, kNoPassword);
}

TEST_F(ProtectPasswordTest, ASettingsFileOthersMayReadIsNotTrusted) {
    WriteSettings("[ProtectPassword]\r\n8301=12345678\r\n", 0644);
    StartServer(Options());
    TestClient& c = NewClient();
    ASSERT_EQ(Enter(c, 8301, 0, 0), kEnterRecord);
    uint32_t code = 0;
    Query(c, &code);
    EXPECT_EQ(code, kFailed);
    EXPECT_EQ(Take(c, 100, 0), kWrongProof);
    EXPECT_EQ(Silver(8301), 20000);
}

}  // namespace
