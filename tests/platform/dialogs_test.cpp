/*
 * Tests message boxes and the file chooser in two modes on the headless display. In scripted mode
 * a call returns at once with a queued answer and the request is recorded. In real mode the call
 * runs its own loop until it is answered, so the fixtures run it on a second thread while the test
 * sends input to its window. The mode, the script and the message queue are shared by the process,
 * so each fixture puts them back in order.
 */
#include "platform/dialogs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/display.h"
#include "platform/clock.h"
#include "platform/sync.h"
#include "support/temp_home.h"

using namespace plat;

namespace {

class Dialogs : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SelectDisplay(DisplayKind::Headless));
        input::Reset();
        // Drops requests recorded by earlier tests; the counts checked below would otherwise
        // include them.
        TakeAskedMessageBoxes();
        ScriptMessageBoxAnswers({});
    }
    void TearDown() override {
        // RealBox turns scripting off. Left off, a later test's box would wait for input that
        // nobody sends.
        SetMessageBoxScripted(true);
        ScriptMessageBoxAnswers({});
        // Nothing of these tests stays queued for the tests after them.
        Message m;
        while (PeekNextMessage(&m, true)) {}
    }
};

TEST_F(Dialogs, HeadlessBoxesAnswerFromTheScriptAndRecordWhatWasAsked) {
    EXPECT_EQ(MessageBox(0, "文本", "标题", MB_YESNO | MB_ICONQUESTION), IDYES);  // first button
    // Answers are used up in order. The third box after this finds the script empty and falls back
    // to its first button, Retry.
    ScriptMessageBoxAnswers({IDCANCEL, IDNO});
    EXPECT_EQ(MessageBox(7, "a", "b", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(MessageBox(0, "c", "d", MB_YESNOCANCEL), IDNO);
    EXPECT_EQ(MessageBox(0, "e", "f", MB_RETRYCANCEL), IDRETRY);
    auto asked = TakeAskedMessageBoxes();
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[0].text, "文本");
    EXPECT_EQ(asked[0].caption, "标题");
    EXPECT_EQ(asked[0].type, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(asked[1].owner, 7u);
    EXPECT_TRUE(TakeAskedMessageBoxes().empty());
}

// The real box, drawn and answered through window messages; it runs its own loop on a thread.
class RealBox : public Dialogs {
protected:
    // Opens the box on the runner thread and polls for its window for up to 5000 * 2 ms, about 10
    // seconds. An ASSERT here leaves only this helper, not the calling test.
    void Show(uint32_t type, WindowId owner = 0) {
        SetMessageBoxScripted(false);
        ASSERT_TRUE(
            runner.Start([this, type, owner] { answer = MessageBox(owner, "确定要离开吗?\n第二行", "提示", type); }));
        for (int i = 0; i < 5000 && ActiveMessageBox() == 0; ++i) SleepMs(2);
        box = ActiveMessageBox();
        ASSERT_NE(box, 0u);
        // The window exists before its first picture does, so wait for a present before reading
        // pixels.
        for (int i = 0; i < 5000 && PresentCount(box) == 0; ++i) SleepMs(2);
    }
    int Finish() {
        EXPECT_TRUE(runner.Join(5000));
        return answer;
    }
    Thread runner;
    std::atomic<int> answer{0};
    WindowId box = 0;
};

TEST_F(RealBox, DrawsItsTextAndAnswersTheClickedButton) {
    WindowParams p;
    p.proc = DefaultWindowProc;
    p.x = 0;
    p.y = 0;
    p.width = 800;
    p.height = 600;
    WindowId owner = CreateTopWindow(p);
    Show(MB_OKCANCEL, owner);
    EXPECT_EQ(GetWindowTitle(box), "提示");
    EXPECT_TRUE(IsTopMost(box));
    EXPECT_FALSE(IsWindowEnabled(owner));
    int32_t w = 0, h = 0;
    auto px = ReadWindowPixels(box, &w, &h);
    ASSERT_FALSE(px.empty());
    std::set<uint32_t> colours(px.begin(), px.end());
    EXPECT_GT(colours.size(), 4u);  // face, ink and its shades, buttons
    Rect r = GetWindowRect(box);
    // The owner starts at x = 0 and is 800 wide, so its own left edge adds nothing to the sum.
    EXPECT_EQ(r.left, (800 - w) / 2);  // centred over the owner

    // Press and release on the second button: Cancel.
    const int32_t buttonsW = 2 * 80 + 12, x = (w - buttonsW) / 2 + 92 + 40, y = h - 16 - 14;
    // Two 80-pixel buttons and a 12-pixel gap make 172, centred in the box. The second button
    // starts 80 + 12 = 92 in, and 40 more reaches its middle.
    input::MouseButtonEvent(box, MouseButton::Left, true, x, y);
    input::MouseButtonEvent(box, MouseButton::Left, false, x, y);
    EXPECT_EQ(Finish(), IDCANCEL);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(ActiveMessageBox(), 0u);
    EXPECT_TRUE(TakeAskedMessageBoxes().empty());
    DestroyWindow(owner);
}

TEST_F(RealBox, KeysChooseTheDefaultOrEscape) {
    struct Case {
        uint32_t type;
        std::vector<uint32_t> keys;
        int expected;
    };
    // Escape gives No where there is no Cancel, and OK where that is the sole button. Tab moves
    // from Yes to No before Return presses it.
    const Case cases[] = {
        {MB_YESNO, {VK_ESCAPE}, IDNO},
        {MB_OK, {VK_ESCAPE}, IDOK},
        {MB_YESNOCANCEL, {VK_TAB, VK_RETURN}, IDNO},
        {MB_OKCANCEL, {VK_RETURN}, IDOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Show(c.type);
        for (uint32_t k : c.keys) {
            input::Key(box, k, true);
            input::Key(box, k, false);
        }
        // Joining before the next Show matters: the runner is reused, and Show would take a box
        // still active for the new one.
        EXPECT_EQ(Finish(), c.expected);
    }
}

TEST_F(RealBox, ClosingTheBoxAnswersCancel) {
    Show(MB_OKCANCEL);
    input::CloseRequested(box);
    EXPECT_EQ(Finish(), IDCANCEL);
}

TEST_F(Dialogs, HeadlessChooserAnswersFromTheScript) {
    // The empty entry stands for a cancelled choice, and the third call below finds the script
    // used up; both return an empty path.
    ScriptFileChoices({"a.lmrep", ""});
    EXPECT_EQ(ChooseFile(0, "打开", "replays\\", ".lmrep"), "replays\\a.lmrep");
    EXPECT_EQ(ChooseFile(0, "打开", "replays", ".lmrep"), "");  // cancelled
    EXPECT_EQ(ChooseFile(0, "打开", "replays", ".lmrep"), "");  // nothing scripted
    EXPECT_EQ(TakeAskedFileFolders(), (std::vector<std::string>{"replays\\", "replays", "replays"}));
}

// The real chooser over a folder with two replays (any case), another file and a sub-folder.
class RealChooser : public testutil::TempHomeTest {
protected:
    void SetUp() override {
        TempHomeTest::SetUp();
        ASSERT_TRUE(SelectDisplay(DisplayKind::Headless));
        input::Reset();
        folder = (Home() / "replays").string();
        // Makes replays as well. The folder d.lmrep has a matching extension, so it shows that the
        // chooser goes by kind and not by name alone.
        std::filesystem::create_directories(Home() / "replays" / "d.lmrep");
        for (const char* name : {"b.lmrep", "a.LMREP", "c.txt"}) std::ofstream(Home() / "replays" / name) << "x";
        SetMessageBoxScripted(false);
    }
    void TearDown() override {
        SetMessageBoxScripted(true);
        Message m;
        while (PeekNextMessage(&m, true)) {}
        TempHomeTest::TearDown();
    }
    void Open() {
        // chosen is a plain string written by the runner thread, so it may be read only after
        // Finish has joined that thread.
        ASSERT_TRUE(runner.Start([this] { chosen = ChooseFile(0, "回放", folder, ".lmrep"); }));
        for (int i = 0; i < 5000 && ActiveMessageBox() == 0; ++i) SleepMs(2);
        window = ActiveMessageBox();
        ASSERT_NE(window, 0u);
    }
    std::string Finish() {
        EXPECT_TRUE(runner.Join(5000));
        return chosen;
    }
    void Press(uint32_t vk) {
        input::Key(window, vk, true);
        input::Key(window, vk, false);
    }
    std::string folder;
    Thread runner;
    std::string chosen;
    WindowId window = 0;
};

TEST_F(RealChooser, KeysPickAReplayOfTheFolder) {
    Open();
    // The list is a.LMREP, b.lmrep with the first row selected, so one step down reaches b.
    Press(VK_DOWN);
    Press(VK_RETURN);
    EXPECT_EQ(Finish(), folder + "\\b.lmrep");
}

// Replays named by the time they were saved are listed in that order: 21h2m before 21h10m.
TEST_F(RealChooser, NamesAreListedWithTheirNumbersByValue) {
    for (const char* name : {"r_21h10m5s.lmrep", "r_21h2m30s.lmrep"}) std::ofstream(Home() / "replays" / name) << "x";
    Open();
    // Two steps down from a.LMREP pass b.lmrep and reach the third row. Compared as text, 21h10m
    // would stand there, since '1' sorts before '2'; by value 2 comes before 10.
    Press(VK_DOWN);
    Press(VK_DOWN);
    Press(VK_RETURN);
    EXPECT_EQ(Finish(), folder + "\\r_21h2m30s.lmrep");
}

TEST_F(RealChooser, DoubleClickOnARowOpensItAndEscapeCancels) {
    Open();
    // The first row of the list starts 12 pixels in; rows are 22 pixels high.
    input::MouseButtonEvent(window, MouseButton::Left, true, 40, 20);
    input::MouseButtonEvent(window, MouseButton::Left, false, 40, 20);
    // The second press alone completes the double click; y = 20 lies in the first row, which spans
    // 12 to 34.
    input::MouseButtonEvent(window, MouseButton::Left, true, 40, 20);
    EXPECT_EQ(Finish(), folder + "\\a.LMREP");
    // The release owed to that second press is sent while window still holds the old id; Open
    // replaces it.
    input::MouseButtonEvent(window, MouseButton::Left, false, 40, 20);
    Open();
    Press(VK_ESCAPE);
    EXPECT_EQ(Finish(), "");
}

}  // namespace
