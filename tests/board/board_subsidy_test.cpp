// The board's subsidy: the silver check against the activity's limit (half the limit for the
// automatic check), the automatic claim that the worker hands to the UI thread, and the worker's
// end with the board.

#include "board/windows/subsidy_worker.h"
#include "board/play_fixture.h"
#include "platform/clock.h"
#include "platform/msgloop.h"
#include "tools/server/server_safe_box.h"

namespace playtest {
namespace {

constexpr uint32_t kConfig = 214010, kTake = 214000, kSafeBox = 200040;

std::vector<int32_t> Config(int32_t limit, int32_t status = 0, int32_t state = 1, int32_t times = 3) {
    std::vector<int32_t> w(31, 0);
    w[1] = status;
    w[18] = state;
    w[19] = times;
    w[20] = limit;
    return w;
}

std::vector<uint8_t> Bytes(const std::vector<int32_t>& words) {
    std::vector<uint8_t> b(4 * words.size());
    for (size_t i = 0; i < words.size(); ++i) plat::StoreLe32(b.data() + 4 * i, static_cast<uint32_t>(words[i]));
    return b;
}

// An application whose main view knows the board (the subsidy's handlers reach the board that
// way) and writes down its boxes.
class SubsidyApp : public PlayApp {
public:
    class View : public boardtest::FakeView {
    public:
        GameBoardServices* GetGameBoard() override { return board; }
        GameBoardServices* board = nullptr;
    };
    MainViewServices* GetMainView() override { return &view; }
    View view;
};

class SubsidyTest : public PlayTest {
protected:
    void SetUp() override {
        g_dibaoAutoPending.store(0);
        plat::SetClock(&clock);
        auto* a = new SubsidyApp;
        app.reset(a);
        conn = &app->recorder;
        app->Launch().chair = kOwnChair;
        app->Launch().userId = kUserBase + kOwnChair;
        for (int c = 0; c < 4; ++c) {
            GameUserRecord* seat = app->SeatRecord(c);
            ASSERT_NE(seat, nullptr);
            seat->userId = kUserBase + c;
            seat->chair = c;
        }
        core = std::make_unique<GameCore>();
        ResourceModule* resources = nullptr;
        ASSERT_TRUE(boardtest::StartHeadlessEngine(core.get(), &resources, &scene, &paint));
        root = new LayoutObject;
        scene->AddObject(root, nullptr);
        board = new PlayBoard;
        board->SetName("MainGame");
        EntityRect rect{0, 0, 1024, 768};
        board->SetLayoutRect(&rect);
        scene->AddObject(board, root);
        a->view.board = board;
        view = &a->view;
    }
    void TearDown() override {
        g_dibaoAutoPending.store(0);
        PlayTest::TearDown();
    }
    boardtest::FakeView* view = nullptr;
    void Carry(int32_t silver) { app->SeatRecord(kOwnChair)->silver = silver; }
    void SafeBox(int32_t silver) { conn->On(kSafeBox, 10, {0, silver, 0, 0, 0, 0, 0, 0}); }
    // Dispatches the UI thread's messages until pred holds or ms passed.
    template <class Pred>
    bool PumpUntil(Pred pred, int ms) {
        const uint64_t end = plat::SteadyMs() + static_cast<uint64_t>(ms);
        while (plat::SteadyMs() < end) {
            plat::Message m;
            while (plat::PeekNextMessage(&m)) plat::DispatchMessage(m);
            if (pred()) return true;
            plat::SleepMs(10);
        }
        return pred();
    }
};

TEST_F(SubsidyTest, ThresholdByHandAndAutomatic) {
    struct Case {
        int32_t limit, carried, safeBox, pending;
        int expected;
        bool asksSafeBox;
    };
    const Case cases[] = {
        {1000, 600, 0, 0, 0, true},     // by hand: both below the limit
        {1000, 600, 0, 1, -2, false},   // automatic: 600 >= 500
        {1000, 400, 700, 0, -2, true},  // 1100 with the safe box
        {1000, 400, 700, 1, -2, true}, {1000, 400, 0, 1, 0, true},
        {1000, 999, 0, 0, 0, true},    {1000, 1000, 0, 0, -2, false},  // no safe box asked
        {999, 499, 0, 1, -2, false},                                   // half of 999 is 499
        {999, 498, 0, 1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.limit) + "/" + std::to_string(c.carried) + "/" + std::to_string(c.safeBox) + "/" +
                     std::to_string(c.pending));
        conn->sent.clear();
        conn->answers.clear();
        conn->last.clear();
        Carry(c.carried);
        SafeBox(c.safeBox);
        g_dibaoAutoPending.store(c.pending);
        EXPECT_EQ(board->CheckDibao(Bytes(Config(c.limit)).data()), c.expected);
        EXPECT_EQ(conn->Of(kSafeBox).size(), c.asksSafeBox ? 1u : 0u);
    }
    // Closed or invalid configurations, even without silver.
    Carry(0);
    EXPECT_EQ(board->CheckDibao(Bytes(Config(1000, 0, 2)).data()), -1);
    EXPECT_EQ(board->CheckDibao(Bytes(Config(1000, -1)).data()), -1);
    EXPECT_EQ(board->CheckDibao(nullptr), -1);
}

TEST_F(SubsidyTest, AutomaticCheckClaimsOncePerSetting) {
    Carry(100);
    SafeBox(0);
    conn->On(kConfig, 10, Config(1000, 0, 1, 3));
    conn->On(kTake, 10, {500});
    board->Subsidy().MarkSubsidyCheckDue();
    EXPECT_TRUE(board->IsAutoSubsidyCheck());
    board->Subsidy().OnSubsidyCheckDue();
    EXPECT_EQ(conn->Of(kConfig).size(), 1u);
    ASSERT_EQ(conn->Of(kTake).size(), 1u);
    EXPECT_EQ(conn->Of(kTake)[0].Word(0), kUserBase + kOwnChair);
    EXPECT_FALSE(board->IsAutoSubsidyCheck());
    EXPECT_EQ(board->Subsidy().m_subsidyLimit, 1000);
    EXPECT_EQ(board->Subsidy().m_subsidyTimes, 3);
    // No offer box for an automatic claim; the board's own message tells what was given.
    ASSERT_EQ(view->boxes.size(), 1u);
    EXPECT_EQ(view->boxes[0].substr(0, view->boxes[0].find('|')), "你的银两少于500两，系统送你500两，每天限送3次。");
    // The flag is cleared: a second call claims nothing.
    board->Subsidy().OnSubsidyCheckDue();
    EXPECT_EQ(conn->Of(kTake).size(), 1u);
}

TEST_F(SubsidyTest, AutomaticCheckWaitsForTheGameAndSkipsTablesWithoutActivity) {
    Carry(100);
    SafeBox(0);
    conn->On(kConfig, 10, Config(1000));
    board->Subsidy().MarkSubsidyCheckDue();
    app->SetGameStarted();
    board->Subsidy().OnSubsidyCheckDue();
    EXPECT_TRUE(conn->Of(kConfig).empty());
    EXPECT_TRUE(board->IsAutoSubsidyCheck()) << "pending until no game is in progress";
    app->ClearGameStarted();

    // A table without a subsidy activity: the flag goes, nothing is asked.
    uint8_t* record = app->GetTableRecord();
    ASSERT_NE(record, nullptr);
    plat::StoreLe32(record + 1084, static_cast<uint32_t>(-1));
    board->Subsidy().OnSubsidyCheckDue();
    EXPECT_TRUE(conn->Of(kConfig).empty());
    EXPECT_FALSE(board->IsAutoSubsidyCheck());
}

TEST_F(SubsidyTest, LookingOnMarksNothing) {
    app->Launch().lookOn = 1;
    board->Subsidy().MarkSubsidyCheckDue();
    EXPECT_FALSE(board->IsAutoSubsidyCheck());
    EXPECT_EQ(board->Subsidy().StartDibaoThread(), 0);
}

TEST_F(SubsidyTest, WorkerPostsToTheUiThreadWhichClaims) {
    ASSERT_NE(board->Subsidy().m_subsidyWorker, nullptr);
    EXPECT_TRUE(board->Subsidy().m_subsidyWorker->IsRunning());
    Carry(100);
    SafeBox(0);
    conn->On(kConfig, 10, Config(1000));
    conn->On(kTake, 10, {500});
    app->SetGameStarted();
    board->Subsidy().MarkSubsidyCheckDue();
    // While a game is in progress nothing is claimed, however often the worker asks.
    EXPECT_FALSE(PumpUntil([&] { return !conn->Of(kConfig).empty(); }, 1500));
    app->ClearGameStarted();
    EXPECT_TRUE(PumpUntil([&] { return !board->IsAutoSubsidyCheck(); }, 2500));
    EXPECT_EQ(conn->Of(kTake).size(), 1u);
    PumpUntil([] { return false; }, 1200);
    EXPECT_EQ(conn->Of(kConfig).size(), 1u) << "one setting, one claim";
}

TEST_F(SubsidyTest, WorkerClaimsAgainstTheLocalServersConfiguration) {
    // The configuration record exactly as the local server sends it.
    const srv::Bytes record = srv::SubsidyConfigRecord();
    ASSERT_EQ(record.size(), 124u);
    std::vector<int32_t> words(record.size() / 4);
    for (size_t i = 0; i < words.size(); ++i) words[i] = static_cast<int32_t>(plat::LoadLe32(record.data() + 4 * i));
    Carry(srv::kSubsidyLimit / 2 - 1);
    SafeBox(0);
    conn->On(kConfig, 10, words);
    conn->On(kTake, 10, {srv::kSubsidyAmount});
    board->Subsidy().MarkSubsidyCheckDue();
    EXPECT_TRUE(PumpUntil([&] { return !conn->Of(kTake).empty(); }, 3000)) << "the worker's check claims";
    EXPECT_EQ(board->Subsidy().m_subsidyLimit, srv::kSubsidyLimit);
    EXPECT_EQ(board->Subsidy().m_subsidyTimes, srv::kSubsidyDaily);
    EXPECT_EQ(board->CheckDibao(record.data()), 0) << "by hand as well";
    Carry(srv::kSubsidyLimit);
    EXPECT_EQ(board->CheckDibao(record.data()), -2);
}

TEST(SubsidyWorker, StopsAtOnceAndDropsAQueuedCall) {
    g_dibaoAutoPending.store(1);
    int calls = 0;
    {
        SubsidyWorker worker([&] { ++calls; }, 20);
        ASSERT_TRUE(worker.IsRunning());
        // Let it post without dispatching, then end it.
        plat::SleepMs(100);
        const uint64_t t0 = plat::SteadyMs();
        worker.Stop();
        EXPECT_LT(plat::SteadyMs() - t0, 500u);
        EXPECT_FALSE(worker.IsRunning());
    }
    plat::Message m;
    while (plat::PeekNextMessage(&m)) plat::DispatchMessage(m);
    EXPECT_EQ(calls, 0) << "the window went with the worker";
    EXPECT_EQ(g_dibaoAutoPending.load(), 0) << "no check left pending without a worker";
}

TEST(SubsidyWorker, ABoardEndsItsWorkerWithinABoundedTime) {
    // A worker with the default one-second wait still ends at once.
    SubsidyWorker* worker = new SubsidyWorker([] {});
    ASSERT_TRUE(worker->IsRunning());
    const uint64_t t0 = plat::SteadyMs();
    delete worker;
    EXPECT_LT(plat::SteadyMs() - t0, 500u);
}

}  // namespace
}  // namespace playtest
