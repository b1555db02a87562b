// Leaving a running round: refused unless forced (the room allows force quit, or the other
// players agreed to the player's exit request); exit requests reach the other players and their
// answers reach the table.
#include <gtest/gtest.h>

#include <string>

#include "server_fixture.h"

namespace {

using namespace gstest;
using namespace gstest::fixture;

constexpr uint32_t kQueryRunning = 201130, kAskExit = 201212, kAnswerExit = 201213;
constexpr uint32_t kNtfAskExit = 201212, kNtfAnswerExit = 201213, kNtfOffline = 211240;
constexpr uint32_t kKeepPlaying = 210086, kGameRunning = 210030;

class ExitTest : public GameServerTest {
protected:
    // X at chair 0 and Y at chair 1 with two computer players, in a round that waits for them.
    void StartRound(uint32_t roomOptions) {
        srv::ServerOptions o = Options();
        o.turnMs = 20000;  // the round stays at a player's turn while the test runs
        o.claimMs = 20000;
        o.roomOptions = roomOptions;
        StartServer(o);
        px = &NewClient();
        py = &NewClient();
        TestClient& x = *px;
        TestClient& y = *py;
        ASSERT_EQ(Enter(x, 14001, 0, 0), kEnterRecord);
        ASSERT_EQ(Enter(y, 14002, 0, 1), kEnterRecord);
        for (TestClient* c : {&x, &y}) ASSERT_EQ(StartChecked(*c), kSuccess);
        ASSERT_TRUE(PumpUntil([&] { return x.Find(kNtfRoundInfo) && y.Find(kNtfRoundInfo); }, 5000));
    }
    uint32_t LeaveGame(TestClient& c) {
        uint32_t code = 0;
        EXPECT_TRUE(c.Request(kLeaveGame, c.Identity(96), &code));
        return code;
    }
    void Ask(TestClient& c, const std::string& reason) {
        Bytes r = c.Identity(84);
        std::copy(reason.begin(), reason.end(), r.begin() + 16);
        ASSERT_TRUE(c.Send(kAskExit, r));
    }
    void Answer(TestClient& c, uint32_t requester, bool agree) {
        Bytes r = c.Identity(40);
        Put(r, 16, requester);
        Put(r, 20, agree ? 1 : 0);
        ASSERT_TRUE(c.Send(kAnswerExit, r));
    }
    // The answers to requester seen by c: (answering user, agreed).
    std::vector<std::pair<uint32_t, uint32_t>> Answers(TestClient& c, uint32_t requester) {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const Notification& n : c.Inbox())
            if (n.id == kNtfAnswerExit && Get(n.data, 16) == requester)
                out.emplace_back(Get(n.data, 0), Get(n.data, 20));
        return out;
    }
    TestClient* px = nullptr;
    TestClient* py = nullptr;
};

TEST_F(ExitTest, LeavingARunningRoundNeedsTheOtherPlayersConsent) {
    StartRound(0x4);
    TestClient& x = *px;
    TestClient& y = *py;
    uint32_t code = 0;
    Bytes reply;
    ASSERT_TRUE(x.Request(kQueryRunning, x.Identity(), &code, &reply));
    EXPECT_EQ(code, kGameRunning);
    EXPECT_EQ(Get(reply, 0), 0x4u);  // the room options: no force quit
    EXPECT_EQ(LeaveGame(x), kKeepPlaying);

    // The request reaches Y with its reason; the computer players agree at once.
    Ask(x, "please");
    ASSERT_TRUE(PumpUntil([&] { return y.Find(kNtfAskExit) && Answers(x, x.userId).size() >= 2; }, 5000));
    const Bytes& ask = y.Find(kNtfAskExit)->data;
    EXPECT_EQ(Get(ask, 0), x.userId);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ask.data()) + 20), "please");
    EXPECT_EQ(x.Find(kNtfAskExit), nullptr);  // not to the requester itself
    for (const auto& [who, agreed] : Answers(x, x.userId)) {
        EXPECT_GE(who, 80000000u) << "a computer player";
        EXPECT_EQ(agreed, 1u);
    }
    // Y refuses: everyone sees it, and X still may not leave.
    Answer(y, x.userId, false);
    ASSERT_TRUE(PumpUntil([&] { return Answers(x, x.userId).size() >= 3; }, 5000));
    EXPECT_EQ(Answers(x, x.userId).back(), std::make_pair(y.userId, 0u));
    EXPECT_EQ(LeaveGame(x), kKeepPlaying);
    // An answer to no open request is not passed on.
    Answer(y, x.userId, true);
    Pump(All(), 300);
    EXPECT_EQ(Answers(x, x.userId).size(), 3u);

    // Asked again, Y agrees: X leaves, and the round goes on with X's chair played for.
    Ask(x, "again");
    ASSERT_TRUE(PumpUntil([&] { return y.Count(kNtfAskExit) >= 2; }, 5000));
    Answer(y, x.userId, true);
    ASSERT_TRUE(PumpUntil([&] { return Answers(x, x.userId).size() >= 6; }, 5000));
    EXPECT_EQ(Answers(x, x.userId).back(), std::make_pair(y.userId, 1u));
    // A third request in the round is not passed on.
    Ask(x, "third");
    Pump(All(), 300);
    EXPECT_EQ(y.Count(kNtfAskExit), 2u);
    EXPECT_EQ(LeaveGame(x), kSuccess);
    ASSERT_TRUE(PumpUntil([&] { return y.Find(kNtfOffline) != nullptr; }, 5000));
    EXPECT_EQ(Get(y.Find(kNtfOffline)->data, 0), x.userId) << "the user, not the chair";
    ASSERT_TRUE(y.Request(kQueryRunning, y.Identity(), &code));
    EXPECT_EQ(code, kGameRunning);
}

// A room that allows force quit lets a player leave a running round at once.
TEST_F(ExitTest, ARoomWithForceQuitLetsAPlayerLeaveARunningRound) {
    StartRound(0x4 | 0x2);
    TestClient& x = *px;
    TestClient& y = *py;
    uint32_t code = 0;
    Bytes reply;
    ASSERT_TRUE(x.Request(kQueryRunning, x.Identity(), &code, &reply));
    EXPECT_EQ(code, kGameRunning);
    EXPECT_EQ(Get(reply, 0), 0x6u);
    EXPECT_EQ(LeaveGame(x), kSuccess);
    ASSERT_TRUE(PumpUntil([&] { return y.Find(kNtfOffline) != nullptr; }, 5000));
    // Someone else's leave is still refused.
    Bytes forged = y.Identity(96);
    Put(forged, 0, x.userId);
    ASSERT_TRUE(y.Request(kLeaveGame, forged, &code));
    EXPECT_EQ(code, 1011u);
}

}  // namespace
