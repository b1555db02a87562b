// The client's application layer in match mode against kwzp_server's match room, the server
// running as its own process. The application object is the real one; only the screens are
// fakes that record what the dispatcher tells them.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/core/kwzp_app.h"
#include "app/notifications/game_notify.h"
#include "mainview/app_main_view_host.h"
#include "mainview/match_app_host.h"
#include "mainview/player_card.h"
#include "panels/advert/advert_bar.h"
#include "panels/advert/app_advert_bar_host.h"
#include "panels/lists/match_list_app_host.h"
#include "platform/clock.h"
#include "platform/msgloop.h"
#include "server_process.h"
#include "support/net_events.h"
#include "support/quiet_screens.h"

namespace {

// The match screens' calls written down.
class MatchView : public quiet::View {
public:
    void ShowMatchBoard(MatchBoard b) override { boards.push_back(b); }
    void OnMatchInfoUpdated() override { ++infoUpdated; }
    void ShowSignUpSucceeded() override { ++signedUp; }
    void ShowMatchBegin(const uint8_t*, uint32_t) override { ++begun; }
    void ShowEliminationRound() override { ++rounds; }
    void RefreshPlayerPanels(const uint8_t* p, uint32_t n) override { cards.emplace_back(p, p + n); }

    std::vector<MatchBoard> boards;
    int infoUpdated = 0, signedUp = 0, begun = 0, rounds = 0;
    std::vector<std::vector<uint8_t>> cards;
};

// The application as the hall starts it in match mode.
class MatchApp : public CKwzpApp {
public:
    GameFrameServices* GetMainFrame() override { return &frame; }
    int IsMatchMode() override { return 1; }
    quiet::Frame<MatchView> frame;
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
        StopServerProcess(&m_pid);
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
            if (afterNotify) afterNotify(e.id);
        }
    }
    template <class F>
    bool PumpUntil(F done, uint32_t ms) {
        plat::Deadline deadline(ms);
        while (!done() && deadline.Remaining() > 0) Pump(20);
        return done();
    }
    MatchView& View() { return m_app->frame.view; }
    bool Seen(uint32_t id) const { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

    // The server with these options, connected; the user signed up and seated at a match table
    // whose first round is being dealt.
    void SignUpAndSit(std::vector<std::string> options) {
        m_port = StartServerProcess(m_home.Path(), std::move(options), &m_pid);
        ASSERT_NE(m_port, 0);
        m_app->Launch().serverPort = m_port;
        ASSERT_TRUE(ConnectWhileStarting([&] { return m_app->ConnectGameServer() == 1; }, 100));
        ASSERT_EQ(m_app->EnterGame(), 1);
        ASSERT_EQ(m_app->Connection().MatchSignUp(), 1);
        ASSERT_TRUE(PumpUntil([&] { return View().signedUp == 1; }, 5000));
        ASSERT_EQ(m_app->EnterGame(), 1);
        ASSERT_TRUE(PumpUntil([&] { return View().rounds == 1 && Seen(Wire(NotifyId::RoundInfo)); }, 15000));
        ASSERT_TRUE(m_app->IsMatchStarted());
    }

    static constexpr uint32_t kUser = 32001;
    ServerHome m_home;
    std::unique_ptr<MatchApp> m_app;
    int m_pid = -1;
    uint16_t m_port = 0;
    std::vector<uint32_t> ids;
    std::function<void(uint32_t id)> afterNotify;  // called after each notification is handled
};

TEST_F(AppMatchTest, TheApplicationSignsUpAndFollowsTheMatchBeginAndRanking) {
    const uint16_t port =
        StartServerProcess(m_home.Path(),
                           {"--match-id", "7", "--match-countdown", "2", "--match-pause", "0", "--ready-wait", "300",
                            "--turn", "100", "--claim", "100", "--robot-move", "0"},
                           &m_pid);
    ASSERT_NE(port, 0);
    m_app->Launch().serverPort = port;
    ASSERT_TRUE(ConnectWhileStarting([&] { return m_app->ConnectGameServer() == 1; }, 100));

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

// The exit board's OK mid-round: the user gives the match up (its chair is played for from then
// on) and leaves the table at once; the server lets the user go.
TEST_F(AppMatchTest, GivenUpMidRoundTheUserLeavesTheTable) {
    SignUpAndSit({"--match-id", "7", "--match-countdown", "1", "--match-pause", "0", "--ready-wait", "300",
                  "--match-players", "4", "--turn", "20000", "--claim", "20000", "--robot-move", "0"});
    if (HasFatalFailure()) return;
    AppMainViewHost host(m_app.get());
    ASSERT_TRUE(host.IsGameStarted());
    host.MatchGiveUp();
    std::string reason;
    EXPECT_EQ(host.LeaveGame(&reason), RequestOutcome::Yes) << reason;
    EXPECT_EQ(reason, "");
}

// After the match result the user sits at no table: leaving (the result dialog's close, the
// window's close) is allowed, not answered as an error.
TEST_F(AppMatchTest, AFinishedMatchCanBeLeft) {
    SignUpAndSit({"--match-id", "7", "--match-countdown", "1", "--match-pause", "0", "--ready-wait", "300",
                  "--match-players", "4", "--match-rounds", "1", "--turn", "100", "--claim", "100", "--robot-move",
                  "0"});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(PumpUntil([&] { return Seen(Wire(NotifyId::MatchResult)) && Seen(Wire(NotifyId::MatchEnd)); }, 90000));
    Pump(300);
    AppMainViewHost host(m_app.get());
    std::string reason;
    EXPECT_EQ(host.LeaveGame(&reason), RequestOutcome::Yes) << reason;
    EXPECT_EQ(reason, "");
    // So does the plain request of the connection.
    std::string error = "old";
    EXPECT_EQ(m_app->Connection().LeaveGame(error, m_app->GetUserId(), m_app->GetMyChair()), 0);
    EXPECT_EQ(error, "");
}

// The player's standing as the welcome line and the match card read it: a level, its 段位分 and the
// next level's target from the enter reply and the arrangement, and after a round the player's
// own card with that round in this match's record.
TEST_F(AppMatchTest, TheServerSendsTheStandingTheWelcomeLineAndTheCardShow) {
    SignUpAndSit({"--match-id", "7", "--match-countdown", "1", "--match-pause", "0", "--ready-wait", "300",
                  "--match-players", "4", "--match-rounds", "1", "--turn", "100", "--claim", "100", "--robot-move",
                  "0"});
    if (HasFatalFailure()) return;
    AppMatchHost match(m_app.get());
    int level = -1, levelScore = -1;
    ASSERT_TRUE(match.GetOwnLevel(&level, &levelScore));
    EXPECT_GE(level, 0);
    EXPECT_GT(match.GetNextLevelTarget() - levelScore, 0) << "the 段位分 still needed";
    uint8_t record[160];
    MatchCardValues card;
    ASSERT_TRUE(match.BuildMatchCard(int(kUser), record));
    ASSERT_TRUE(ReadMatchCard(record, sizeof record, &card));
    EXPECT_EQ(card.nextTarget, match.GetNextLevelTarget());

    ASSERT_TRUE(PumpUntil([&] { return !View().cards.empty(); }, 60000));
    const std::vector<uint8_t>& sent = View().cards.back();
    ASSERT_TRUE(ReadMatchCard(sent.data(), sent.size(), &card));
    EXPECT_EQ(card.userId, int(kUser));
    EXPECT_FALSE(card.name.empty());
    EXPECT_EQ(card.matchWon + card.matchLost + card.matchDrawn, 1);
    // A new account's overall record is this round.
    EXPECT_EQ(card.won + card.lost + card.drawn, 1);
    EXPECT_GT(card.nextTarget, card.levelScore);
}

// The round the chat names (the table's round number, as each round's information leaves it) and
// the one the match list's header shows are the same round, in the second run at the table too.
TEST_F(AppMatchTest, TheChatAndTheMatchHeaderNameTheSameRoundInEachRun) {
    SignUpAndSit({"--match-id", "7", "--match-countdown", "1", "--match-pause", "0", "--ready-wait", "300",
                  "--match-players", "4", "--match-rounds", "2", "--turn", "100", "--claim", "100", "--robot-move",
                  "0"});
    if (HasFatalFailure()) return;
    // The first round's information has been handled already.
    AppMatchListHost header(m_app.get());
    std::vector<int> chat, shown;
    auto note = [&] {
        int played = -1;
        ASSERT_TRUE(header.GetOwnRound(&played));
        chat.push_back(m_app->GetGameData()->GetRoundNumber());
        shown.push_back(played + 1);
    };
    note();
    // After a round's result, and once the match has ended, the header names the round just
    // played: no round of a match is named before it is dealt.
    std::vector<int> read;
    afterNotify = [&](uint32_t id) {
        if (id == Wire(NotifyId::RoundInfo)) note();
        if (id == Wire(NotifyId::RoundResult) || id == Wire(NotifyId::MatchEnd)) {
            int before = -1;
            ASSERT_TRUE(header.GetOwnRound(&before));
            read.push_back(before + 1);
        }
    };
    auto results = [&] { return std::count(ids.begin(), ids.end(), Wire(NotifyId::MatchResult)); };
    ASSERT_TRUE(PumpUntil([&] { return results() == 1 && Seen(Wire(NotifyId::MatchEnd)); }, 90000));
    ASSERT_EQ(m_app->Connection().MatchSignUp(), 1);
    ASSERT_TRUE(PumpUntil([&] { return View().signedUp == 2; }, 5000));
    ASSERT_TRUE(PumpUntil([&] { return results() == 2; }, 90000));
    EXPECT_EQ(chat, (std::vector<int>{1, 2, 1, 2}));
    EXPECT_EQ(shown, chat);
    EXPECT_EQ(read, (std::vector<int>{1, 2, 2, 1, 2, 2}));
}

// Eight players, a round a stage, and every round's dealer (chair 0) wins with its opening hand:
// the user, dealt chair 0 at the first table, leads it and plays the final at that table with
// players of both. After the final's round the score page (as the page reads it: the rounds
// newest first, then the totals) holds that round alone, each chair as the server's result told
// it, under the run's number for it; nothing of the group the user played the first stage with.
TEST_F(AppMatchTest, AfterAStageTheScorePageHoldsOnlyTheRoundsOfTheNewTable) {
    const std::filesystem::path deal = m_home.Path() / "dealer_wins.deal";
    {
        std::ofstream out(deal);
        for (int k = 0; k < 2; ++k) out << "round\ndealer 0\njoker 33\nhand 0 1 2 3 4 5 6 7 8 9 11 12 13 15 15\n";
    }
    m_app->Room().options = 0x4;  // the server's silver room, as the hall tells it: the page shows silver
    SignUpAndSit({"--match-id", "7",   "--match-countdown", "1", "--match-pause",  "0",          "--ready-wait", "300",
                  "--tables",   "2",   "--match-players",   "8", "--match-rounds", "1",          "--turn",       "100",
                  "--claim",    "100", "--robot-move",      "0", "--deal",         deal.string()});
    if (HasFatalFailure()) return;
    AppMatchHost match(m_app.get());
    AppAdvertBarHost page(m_app.get());
    int rounds = -1, newest = -1;
    std::vector<int> column, totals, told;
    afterNotify = [&](uint32_t id) {
        if (id != Wire(NotifyId::RoundResult) || match.GetRoundNumber() != 2) return;
        rounds = page.GetRoundCount();
        newest = ScoreRoundOfColumn(rounds, page.GetFirstRound(), 1);
        for (int chair = 0; chair < 4; ++chair) {
            column.push_back(page.GetRoundScore(chair, ScoreSlotOfColumn(rounds, 1)));
            totals.push_back(page.GetScoreTotal(chair));
            told.push_back(m_app->LastRoundResult().silverChange[chair]);
        }
    };
    ASSERT_TRUE(PumpUntil([&] { return rounds >= 0 || Seen(Wire(NotifyId::MatchResult)); }, 90000));
    ASSERT_GE(rounds, 0) << "out after the first stage: the dealer's wins did not lead";
    EXPECT_EQ(rounds, 1);
    EXPECT_EQ(newest, 2);  // the run's second round
    EXPECT_EQ(column, told);
    EXPECT_EQ(totals, told);
}

}  // namespace
