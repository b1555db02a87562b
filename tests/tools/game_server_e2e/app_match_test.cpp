// The client's application layer in match mode against kwzp_server's match room, the server
// running as its own process. The application object is the real one; only the screens are
// fakes that record what the dispatcher tells them.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <filesystem>

#include "app/core/kwzp_app.h"
#include "platform/clock.h"
#include "platform/msgloop.h"
#include "server_process.h"
#include "support/net_events.h"

namespace {

class QuietBoard : public GameBoardServices {
public:
    void OnInitDone() override {}
    void ClearTable() override {}
    void HideTableControls() override {}
};

class QuietBar : public SystemBarServices {
public:
    void OnInitDone() override {}
    void NavigateAdvert() override {}
    void RefreshMatchList() override { ++refreshed; }
    int refreshed = 0;
};

class MatchView : public MainViewServices {
public:
    GameBoardServices* GetGameBoard() override { return &board; }
    SystemBarServices* GetSystemBar() override { return &bar; }
    void OnInitDone() override {}
    void ShowMessageBox(const std::string&, const BoxAction&, const BoxAction&, int, int, const char*) override {}
    void ShowCloseNotice(const std::string&, int, int, const char*) override {}
    void ShowMatchBoard(MatchBoard b) override { boards.push_back(b); }
    void OnMatchInfoUpdated() override { ++infoUpdated; }
    void ShowSignUpSucceeded() override { ++signedUp; }
    void ShowMatchBegin(const uint8_t*, uint32_t) override { ++begun; }
    void ShowEliminationRound() override { ++rounds; }

    QuietBoard board;
    QuietBar bar;
    std::vector<MatchBoard> boards;
    int infoUpdated = 0, signedUp = 0, begun = 0, rounds = 0;
};

class MatchFrame : public GameFrameServices {
public:
    uint32_t GetWindowId() override { return 0; }
    MainViewServices* GetMainView() override { return &view; }
    void StartPulse() override {}
    void PostClose() override { ++closes; }
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    MatchView view;
    int closes = 0;
};

// The application as the hall starts it in match mode.
class MatchApp : public CKwzpApp {
public:
    GameFrameServices* GetMainFrame() override { return &frame; }
    int IsMatchMode() override { return 1; }
    MatchFrame frame;
};

class AppMatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::EnsureMessageQueue();
        QfxRegisterSocketWindowClass();
        m_home.Enter("kwzp_match_e2e_");
        m_app = std::make_unique<MatchApp>();
        m_app->SetFailurePauses(0, 0);
        m_app->Connection().SetEventThread(plat::CurrentThreadId());
        std::strcpy(m_app->Launch().serverAddress, "127.0.0.1");
        m_app->Launch().userId = int32_t(kUser);
        // The hall's match data: the own record at chair 0.
        GameUserRecord& own = *m_app->SeatRecord(0);
        own.userId = int32_t(kUser);
        std::strcpy(own.name, "e2e");
        m_app->Launch().chair = 0;
    }
    void TearDown() override {
        m_app->Connection().Disconnect();
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            for (int i = 0; i < 500 && ::kill(m_pid, 0) == 0; ++i) plat::SleepMs(10);
        }
        netevent::TakeNetEvents(100000, 0);
        m_app.reset();
        m_home.Leave();
    }
    void Pump(uint32_t ms) {
        CKwzpConnection& connection = m_app->Connection();
        for (netevent::NetEvent& e : netevent::TakeNetEvents(100000, ms)) {
            if (e.connectionSerial != connection.GetSerial() || e.id == QFX_NET_CLOSED || e.id == QFX_NET_ERROR)
                continue;
            ids.push_back(e.id);
            m_app->GetNotifyDispatch()->OnNotify(e.id, e.data.data(), uint32_t(e.data.size()));
        }
    }
    template <class F>
    bool PumpUntil(F done, uint32_t ms) {
        plat::Deadline deadline(ms);
        while (!done() && deadline.Remaining() > 0) Pump(20);
        return done();
    }
    MatchView& View() { return m_app->frame.view; }

    static constexpr uint32_t kUser = 32001;
    ServerHome m_home;
    std::unique_ptr<MatchApp> m_app;
    int m_pid = -1;
    std::vector<uint32_t> ids;
};

TEST_F(AppMatchTest, TheApplicationSignsUpAndFollowsTheMatchBeginAndRanking) {
    const uint16_t port = StartServerProcess(m_home.Path(),
                                             {"--match-id", "7", "--match-countdown", "2", "--match-pause", "0",
                                              "--turn", "100", "--claim", "100", "--robot-move", "0"},
                                             &m_pid);
    ASSERT_NE(port, 0);
    m_app->Launch().serverPort = port;
    bool connected = false;
    for (int i = 0; i < 100 && !connected; ++i) {
        connected = m_app->ConnectGameServer() == 1;
        if (!connected) plat::SleepMs(50);
    }
    ASSERT_TRUE(connected);

    // Not signed up yet: the sign-up board.
    ASSERT_EQ(m_app->EnterGame(), 1);
    ASSERT_EQ(View().boards.size(), 1u);
    EXPECT_EQ(View().boards[0], MatchBoard::NoSignUp);

    ASSERT_EQ(m_app->Connection().MatchSignUp(), 1);
    ASSERT_TRUE(PumpUntil([&] { return View().signedUp == 1; }, 5000));
    // Signed up, the application enters again and learns the countdown.
    ASSERT_EQ(m_app->EnterGame(), 1);
    EXPECT_EQ(View().infoUpdated, 1);
    EXPECT_TRUE(m_app->IsMatchWaiting());

    ASSERT_TRUE(PumpUntil([&] { return View().begun == 1 && m_app->MatchRanking().count == 8; }, 10000));
    EXPECT_TRUE(m_app->IsMatchStarted());
    EXPECT_FALSE(m_app->IsMatchFinished());
    // The own entry is first after the application's sort.
    EXPECT_EQ(m_app->MatchRanking().entries[0].userId, int32_t(kUser));

    // The first arrangement seats the player at a match table of match 7.
    ASSERT_TRUE(PumpUntil([&] { return View().rounds == 1; }, 10000));
    EXPECT_EQ(m_app->GetMatchId(), 7);
    EXPECT_TRUE(m_app->IsGameStarted());
    ASSERT_NE(m_app->FindMatchPlayer(int(kUser)), nullptr);
    EXPECT_EQ(m_app->SeatRecord(m_app->GetMyChair())->userId, int32_t(kUser));
}

}  // namespace
