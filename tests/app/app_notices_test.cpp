// The application's notices: boxes, system lines, the silver-limit texts, the subsidy answers in
// the frame's and this game's variants, and web pages opened in the browser.
#include "app/core/app_notices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "frame_fakes.h"
#include "platform/clock.h"
#include "platform/shell.h"
#include "support/test_markup.h"

namespace {

using frametest::Log;

// Board fake whose answers the tests set between calls: verdict picks the reply to the subsidy
// check, and automatic turns on the board's own check. What the application asks of it goes into
// the shared log.
class BoardWithSubsidy : public frametest::FakeBoard {
public:
    explicit BoardWithSubsidy(Log& log) : FakeBoard(log), m_log(log) {}
    bool IsAutoSubsidyCheck() override { return automatic; }
    int CheckDibao(const uint8_t*) override { return verdict; }
    void TakeDibao(int value, int flag) override {
        m_log.Add("take " + std::to_string(value) + " " + std::to_string(flag));
    }
    void OnBoardEvent(uint32_t code, intptr_t p1) override {
        m_log.Add("boardevent " + std::to_string(code) + " " + std::to_string(p1));
    }
    bool automatic = false;
    int verdict = 0;

private:
    Log& m_log;
};

// Writes each game box as one line, so a test compares a whole box at once. The order is OK
// code/target/p1, cancel code, seconds, style, face and text; a null face shows as a dash.
class NoticeView : public frametest::FakeView {
public:
    NoticeView(Log& log, GameBoardServices* board) : FakeView(log), m_log(log), m_board(board) {}
    GameBoardServices* GetGameBoard() override { return m_board; }
    void ShowGameMessageBox(const Markup& text, const BoxAction& ok, const BoxAction& cancel, int seconds, int style,
                            const char* face) override {
        m_log.Add("gamebox " + std::to_string(ok.code) + "/" + std::to_string(static_cast<int>(ok.target)) + "/" +
                  std::to_string(ok.p1) + " " + std::to_string(cancel.code) + " " + std::to_string(seconds) + " " +
                  std::to_string(style) + " " + (face ? face : "-") + " " + TestText(text));
    }

private:
    Log& m_log;
    GameBoardServices* m_board;
};

// Lets a test take the input bar away in mid-run, which the silver questions depend on.
class BarWithInput : public frametest::FakeBar {
public:
    using FakeBar::FakeBar;
    bool HasInputBar() override { return input; }
    bool input = true;
};

class ViewWithBar : public NoticeView {
public:
    ViewWithBar(Log& log, GameBoardServices* board, SystemBarServices* bar) : NoticeView(log, board), m_bar(bar) {}
    SystemBarServices* GetSystemBar() override { return m_bar; }

private:
    SystemBarServices* m_bar;
};

// Only the main view matters here; the application reaches the board and the bar through it.
class FakeFrame : public GameFrameServices {
public:
    explicit FakeFrame(MainViewServices* view) : m_view(view) {}
    uint32_t GetWindowId() override { return 0; }
    MainViewServices* GetMainView() override { return m_view; }
    void StartPulse() override {}
    void PostClose() override {}
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}

private:
    MainViewServices* m_view;
};

class NoticesTest : public ::testing::Test {
protected:
    void SetUp() override {
        app.frame = &frame;
        app.Launch().userId = 501;
    }
    // Detaches the frame so that the application is destroyed without one.
    void TearDown() override { app.frame = nullptr; }
    // Builds the 16-byte reply of the silver limits: the carried amount at byte 8, the limit at
    // byte 12, the first eight bytes zero.
    std::vector<uint8_t> Limit(int32_t carried, int32_t limit) {
        std::vector<uint8_t> r(16, 0);
        std::memcpy(r.data() + 8, &carried, 4);
        std::memcpy(r.data() + 12, &limit, 4);
        return r;
    }

    // The order of members counts: the log comes first because the fakes keep references to it,
    // and the application comes last, so it is destroyed before them.
    Log log;
    BoardWithSubsidy board{log};
    BarWithInput bar{log};
    ViewWithBar view{log, &board, &bar};
    FakeFrame frame{&view};
    frametest::TestApp app{log};
};

TEST_F(NoticesTest, SilverLimits) {
    // Silver can be moved in the game: a question whose OK sets the input bar's amount.
    app.Room().options = kRoomOptionSilver;
    app.Room().type = kRoomTypeSilverByInputBar;
    auto low = Limit(300, 1000);
    // 1000 - 300 = 700 missing. The required amount also travels as p1 of the OK action, the value
    // meant for the input bar.
    app.OnSilverTooLow(low.data(), low.size());
    EXPECT_TRUE(log.Has(
        "gamebox 80000081/1/1000 0 10 53 ovf财神 本房间最少需携带银子1000两\r\n您只携带了300两\r\n仍少了700两"));
    auto high = Limit(5000, 1000);
    // 5000 - 1000 = 4000 over. This question goes out as a plain box, not as a game box like the
    // one above.
    app.OnSilverTooHigh(high.data(), high.size());
    EXPECT_TRUE(log.Has("box 80000081 10 53 ovf财神 本房间最多可携带银子1000两\r\n您携带了5000两\r\n仍超了4000两"));
    // Without the input bar nothing is shown.
    log.lines.clear();
    bar.input = false;
    app.OnSilverTooLow(low.data(), low.size());
    EXPECT_TRUE(log.lines.empty());
    // Looking on, silver cannot be moved: the closing notice.
    app.Launch().lookOn = 1;
    // The input bar is still absent here, so this also shows that the notice for a looker-on does
    // not depend on it.
    app.OnSilverTooLow(low.data(), low.size());
    EXPECT_TRUE(log.Has("notice 10 48 ovf没钱 对不起，您的银子不够啦！"));
    app.OnSilverTooHigh(high.data(), high.size());
    EXPECT_TRUE(log.Has("notice 10 48 ovf财神 客官，您的银子也太多了，快去存起来吧！"));
    // A reply too short for its two words is ignored.
    log.lines.clear();
    // One byte short of the 16 that Limit builds, so the second word is incomplete.
    app.OnSilverTooLow(low.data(), 15);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(NoticesTest, SilverLimitsFromTheServerAtTheEndsOfTheirRange) {
    // The difference of two words at opposite ends does not fit in a word: it is shown whole.
    app.Room().options = kRoomOptionSilver;
    app.Room().type = kRoomTypeSilverByInputBar;
    // 2147483647 - (-2147483648) = 4294967295, which needs 64-bit arithmetic; in 32 bits the text
    // would not show the true gap.
    auto low = Limit(INT32_MIN, INT32_MAX);
    app.OnSilverTooLow(low.data(), low.size());
    EXPECT_TRUE(log.Has("gamebox 80000081/1/2147483647 0 10 53 ovf财神 本房间最少需携带银子2147483647两\r\n"
                        "您只携带了-2147483648两\r\n仍少了4294967295两"));
    auto high = Limit(INT32_MAX, INT32_MIN);
    app.OnSilverTooHigh(high.data(), high.size());
    EXPECT_TRUE(log.Has("box 80000081 10 53 ovf财神 本房间最多可携带银子-2147483648两\r\n"
                        "您携带了2147483647两\r\n仍超了4294967295两"));
}

// Walks through one answer after another on the same log, setting the board's verdict before each
// configuration answer that needs one.
TEST_F(NoticesTest, SubsidyAnswersOfThisGame) {
    app.OnSubsidyResult(1, "", 0, 1, 500);
    EXPECT_TRUE(log.Has("gamebox 0/0/0 0 10 52 ovf财神 已赠送银子500两到后备箱中!"));
    // The qualified call bypasses the override. With the same arguments as above the two variants
    // differ in the text and in the kind of box.
    app.CGameApp::OnSubsidyResult(1, "", 0, 1, 500);  // the frame's variant always names the game
    EXPECT_TRUE(log.Has("box 0 10 52 ovf财神 已赠送银子500两到游戏中!"));
    app.OnSubsidyResult(0, "", 0, 0, 0);
    EXPECT_TRUE(log.Has("chat  <z=lm系统通知> <c=255>领取银子失败!\r\n"));
    // A failed configuration shows the text that came with it as a chat line, not a box.
    app.OnSubsidyConfig(0, "服务器忙", 0, nullptr);
    EXPECT_TRUE(log.Has("chat  <z=lm系统通知> <c=255>服务器忙\r\n"));

    board.verdict = 0;
    app.OnSubsidyConfig(1, "", 7, nullptr);
    // Verdict 0 is the one case with something to accept: the box carries codes for OK and cancel
    // and has style 53. The two negative verdicts give plain notices of style 52 with no codes.
    EXPECT_TRUE(log.Has("gamebox 80001186/2/0 80001185 10 53 ovf财神 亲，您快没银子啦"));
    board.verdict = -1;
    app.OnSubsidyConfig(1, "", 7, nullptr);
    EXPECT_TRUE(log.Has("gamebox 0/0/0 0 10 52 ovf财神 亲，抱歉额"));
    board.verdict = -2;
    app.OnSubsidyConfig(1, "", 7, nullptr);
    EXPECT_TRUE(log.Has("gamebox 0/0/0 0 10 52 ovf财神 亲，您身上和保险箱里还有银子呢"));

    // During the board's own check: no box and no line; a claim goes straight to the board.
    log.lines.clear();
    board.automatic = true;
    board.verdict = 0;
    app.OnSubsidyConfig(1, "", 7, nullptr);
    app.OnSubsidyConfig(0, "", 7, nullptr);
    app.OnSubsidyResult(0, "", 0, 0, 0);
    app.OnSubsidyResult(1, "", 0, 0, 300);
    // Comparing the whole log proves the silence as well: of four calls, the two failures add
    // nothing. The 7 of the configuration answer is passed on to TakeDibao, and the 300 of the
    // result arrives as the event's parameter.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"take 7 0", "boardevent 80001193 300"}));
}

TEST_F(NoticesTest, SystemLinesAreCutAt255) {
    app.SendSystemLine(std::string(400, 'x'));
    ASSERT_EQ(log.lines.size(), 1u);
    // The limit applies to the text alone; the prefix of the log line is added on top.
    EXPECT_EQ(log.lines[0].size(), std::string("chat ").size() + 255);
    // Text whose every byte is escaped is cut to what fits, not to nothing.
    app.SendSystemLine(std::string(400, '#'));
    ASSERT_EQ(log.lines.size(), 2u);
    // The range allows for an escape that does not end exactly at the limit: with two bytes each,
    // 127 escapes fill 254 and half of another would not be kept.
    EXPECT_GE(log.lines[1].size(), std::string("chat ").size() + 254);
    EXPECT_LE(log.lines[1].size(), std::string("chat ").size() + 255);
}

TEST_F(NoticesTest, BrowserOpensWebPagesOnlyAndItsThreadIsFreed) {
    // The opener may run on a job's thread, so its writes to the list are guarded.
    std::mutex lock;
    std::vector<std::string> opened;
    plat::SetUrlOpener([&](const std::string& url) {
        std::lock_guard<std::mutex> guard(lock);
        opened.push_back(url);
        return true;
    });
    app.OpenUrlInBrowser("http://pay.example/p", 0);
    app.OpenUrlInBrowser("file:///etc/passwd", 0);
    app.OpenUrlInBrowser("javascript:alert(1)", 0);
    // The wait ends after five seconds, so a stuck job fails the check below and does not hang the
    // run. Unsigned subtraction stays right when the tick count wraps.
    const uint32_t start = plat::TickCount();
    while (app.PendingBrowserJobs() != 0 && plat::TickCount() - start < 5000) plat::SleepMs(2);
    EXPECT_EQ(app.PendingBrowserJobs(), 0u);
    // The opener captures locals of this test by reference, so it has to be removed before they go
    // out of scope.
    plat::SetUrlOpener(nullptr);
    // The list is read once no job is pending. One entry shows that the file and script addresses
    // never reached the opener.
    EXPECT_EQ(opened, std::vector<std::string>{"http://pay.example/p"});
}

}  // namespace
