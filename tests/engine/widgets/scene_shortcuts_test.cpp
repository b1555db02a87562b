/*
 * Drives the message box, system board, system note, notify and input calls of the root object,
 * with the scene prompts installed around each test. A test makes a call, lets simulated time run
 * or clicks, and then reads the outcome from the widgets in the scene, the input state or the
 * events that reached the root. Run counts 1000 to one unit of the timers passed to the calls.
 */
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/surface_entity.h"
#include "engine/widgets/prompt_box.h"
#include "engine/widgets/scene_prompts.h"
#include "engine/widgets/text_button.h"
#include "widget_fixture.h"
#include "support/test_markup.h"

namespace {

class ShortcutTest : public WidgetTest {
protected:
    // The base fixture comes up before the prompts are installed, and TearDown goes the opposite
    // way, so the prompts are cleared while the fixture still stands.
    void SetUp() override {
        WidgetTest::SetUp();
        InstallScenePrompts();
    }
    void TearDown() override {
        SetScenePrompts(nullptr);
        WidgetTest::TearDown();
    }
    PromptBox* LastBox() {
        PromptBox* found = nullptr;
        // There is no early exit, so the box with the highest id wins. Ids of 2000 and above are
        // not searched, and null means no box was found.
        for (uint32_t id = 1; id < 2000; ++id)
            if (auto* b = dynamic_cast<PromptBox*>(scene->FindObject(id))) found = b;
        return found;
    }
    SurfaceEntity* Board() { return dynamic_cast<SurfaceEntity*>(root->GetSystemBoard()); }
};

TEST_F(ShortcutTest, NoPromptsInstalledShowsNoBox) {
    // Undoes the installation from SetUp; both calls below must then do nothing visible instead of
    // failing.
    SetScenePrompts(nullptr);
    root->ShowMessageBox("hello", nullptr, nullptr, 0);
    root->ShowSystemDetails();
    EXPECT_EQ(LastBox(), nullptr);
}

TEST_F(ShortcutTest, MessageBoxWithOkOnly) {
    const ObjectEvent ok{root->GetId(), 80000801, 0, 0};
    root->ShowMessageBox("hello", &ok, nullptr, 0);
    PromptBox* box = LastBox();
    ASSERT_NE(box, nullptr);
    SurfaceEntity* canvas = box->GetCanvas();
    // The measured value serves as the text's height at wrap width 200. With 16, the canvas is 86
    // high and the button's centre is at 300 + 43 - 20 = 323, which is 20 above the lower edge.
    const int32_t line = canvas->MeasureText("hello", 200);
    EXPECT_DOUBLE_EQ(canvas->GetWidth(), 200);
    EXPECT_DOUBLE_EQ(canvas->GetHeight(), 70 + line);
    // The qualified call reads the base class's value even if PromptBox has a GetZ of its own.
    EXPECT_DOUBLE_EQ(box->SceneEntity::GetZ(), 100000.0);
    EXPECT_DOUBLE_EQ(box->GetX(), 400);
    EXPECT_DOUBLE_EQ(box->GetY(), 300);
    TextButton* okButton = box->GetOkButton();
    ASSERT_NE(okButton, nullptr);
    EXPECT_DOUBLE_EQ(okButton->GetX(), 400);
    EXPECT_DOUBLE_EQ(okButton->GetY(), 300 + (70 + line) / 2 - 20);
    EXPECT_EQ(canvas->GetPixelColour(0, 0), 0u);         // black outer frame
    EXPECT_EQ(canvas->GetPixelColour(5, 5), 0x008000u);  // green background
    // No time has passed yet, so the fade-in is still at its start.
    EXPECT_DOUBLE_EQ(box->GetAlpha(), 0.0);
    Run(500);
    EXPECT_DOUBLE_EQ(box->GetAlpha(), 1.0);
    Click(400, int32_t(okButton->GetY()));
    Settle();
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{80000801}));
}

TEST_F(ShortcutTest, MessageBoxAnsweredWhileFadingIn) {
    const ObjectEvent ok{root->GetId(), 80000801, 0, 0};
    root->ShowMessageBox("hello", &ok, nullptr, 0);
    PromptBox* box = LastBox();
    // The id is kept because the box is expected to be gone after the click, when its pointer can
    // no longer be used.
    const uint32_t id = box->GetId();
    // Long enough to start the fade but not to finish it; a click at this stage must still count,
    // and send its event just once.
    Run(60);
    EXPECT_GT(box->GetAlpha(), 0.0);
    EXPECT_LT(box->GetAlpha(), 1.0);
    Click(400, int32_t(box->GetOkButton()->GetY()));
    Run(1500);
    EXPECT_FALSE(Alive(id));
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{80000801}));
}

TEST_F(ShortcutTest, MessageBoxWidensUntilNotMuchTallerThanWide) {
    std::string text;
    for (int i = 0; i < 20; ++i) text += "line\n";
    root->ShowMessageBox(TestMarkup(text), nullptr, nullptr, 0);
    PromptBox* box = LastBox();
    SurfaceEntity* canvas = box->GetCanvas();
    const int32_t H = 70 + 20 * canvas->MeasureText("line", 200);
    int32_t W = 200;
    while (double(W) / H < 0.8 && W < 500) W += 50;
    EXPECT_DOUBLE_EQ(canvas->GetWidth(), W);
    EXPECT_DOUBLE_EQ(canvas->GetHeight(), H);
    EXPECT_GT(W, 200);
}

TEST_F(ShortcutTest, MessageBoxOkCancelAndCountdown) {
    const ObjectEvent ok{root->GetId(), 80000801, 0, 0}, cancel{root->GetId(), 80000802, 0, 0};
    root->ShowMessageBox("\nhello\n\n", &ok, &cancel, 2);
    PromptBox* box = LastBox();
    SurfaceEntity* canvas = box->GetCanvas();
    TextButton* okButton = box->GetOkButton();
    TextButton* cancelButton = box->GetCancelButton();
    SurfaceEntity* countdown = box->GetCountdownPicture();
    ASSERT_TRUE(okButton && cancelButton && countdown);
    EXPECT_DOUBLE_EQ(okButton->GetX(), 400 - 40 - 10);
    EXPECT_DOUBLE_EQ(cancelButton->GetX(), 400 + 40 + 10);
    EXPECT_DOUBLE_EQ(okButton->GetY(), cancelButton->GetY());
    EXPECT_DOUBLE_EQ(countdown->GetX(), canvas->GetRight() - 10);
    EXPECT_DOUBLE_EQ(countdown->GetY(), okButton->GetY() - 15 - 10);
    // Nobody clicks: the countdown of 2 runs out and answers with the cancel event, not the ok
    // event.
    Run(3600);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{80000802}));
}

TEST_F(ShortcutTest, SystemBoardSizeAndTimers) {
    root->ShowSystemBoard("abc", 0);
    SurfaceEntity* board = Board();
    ASSERT_NE(board, nullptr);
    EXPECT_DOUBLE_EQ(board->GetWidth(), 22 + 20);  // (15 x 3) / 2 + 20
    EXPECT_DOUBLE_EQ(board->GetX(), 400);
    Run(10000);
    EXPECT_TRUE(board->IsActive());  // no timer
    root->HideSystemBoard();
    EXPECT_FALSE(board->IsActive());
}

TEST_F(ShortcutTest, SystemBoardWithoutTextHidesAfterItsTime) {
    root->ShowSystemBoard(nullptr, 3);
    SurfaceEntity* board = Board();
    ASSERT_NE(board, nullptr);
    // Null text has a fixed width of its own; the text formula would give 20 for no characters.
    EXPECT_DOUBLE_EQ(board->GetWidth(), 10);
    Run(2900);
    EXPECT_TRUE(board->IsActive());
    Run(300);
    EXPECT_FALSE(board->IsActive());
}

TEST_F(ShortcutTest, SecondShowingCancelsTheFirstTimer) {
    root->ShowSystemBoard("one", 5);
    Run(2000);
    // Replaces the timer due at 5000 with one due at 2000 + 5000 = 7000, so the board is still up
    // at 5500 and gone at 7500.
    root->ShowSystemBoard("two", 5);
    Run(3500);  // the first timer would have run out here
    EXPECT_TRUE(Board()->IsActive());
    Run(2000);
    EXPECT_FALSE(Board()->IsActive());
    // Hiding stops a timer too: a later showing without one stays.
    root->ShowSystemBoard("three", 2);
    root->HideSystemBoard();
    root->ShowSystemBoard(nullptr, 0);
    Run(3000);
    EXPECT_TRUE(Board()->IsActive());
}

TEST_F(ShortcutTest, SystemNoteRefreshesWithOneAction) {
    root->ShowSystemNote(true);
    root->ShowSystemNote(true);
    Settle();
    // Showing the note twice must not stack a second repeating action, and hiding it below must
    // end the one that runs.
    const uint32_t pending = scene->CountPendingActions();
    EXPECT_EQ(pending, 1u);
    auto* note = dynamic_cast<SurfaceEntity*>(root->FindObjectByName("object_systemnote"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->IsActive());
    EXPECT_DOUBLE_EQ(note->GetX(), 50);
    root->ShowSystemNote(false);
    Settle();
    EXPECT_FALSE(note->IsActive());
    EXPECT_EQ(scene->CountPendingActions(), 0u);
    root->ShowSystemDetails();
    EXPECT_NE(LastBox(), nullptr);
}

TEST_F(ShortcutTest, NotifyNeedsBothSettings) {
    root->Notify(1234, 0);
    EXPECT_TRUE(events.empty());  // default target 0
    // Setting the target is enough, since the code setting already defaults to EVT_NOTIFY.
    root->SetConfigInt(CFG_NOTIFY_TARGET, int32_t(root->GetId()));
    root->Notify(1234, 7);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, EVT_NOTIFY);
    EXPECT_EQ(events[0].p1, 1234);
    EXPECT_EQ(events[0].p2, 7);
    // A code of 0 switches notifying off even with a target set, so the count stays at 1.
    root->SetConfigInt(CFG_NOTIFY_CODE, 0);
    root->Notify(1, 1);
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(ShortcutTest, InputShortcuts) {
    EXPECT_EQ(root->SetEventSink(root), 0u);
    EXPECT_EQ(input->GetEventSink(), root->GetId());
    MoveTo(123, 45);
    InputState s;
    root->GetInputState(&s);
    EXPECT_EQ(s.x, 123);
    EXPECT_EQ(s.y, 45);
    root->SetModalObject(root);
    EXPECT_EQ(input->GetModalObject(), root->GetId());
    // Clears the modal object again before focus is tested.
    root->SetModalObject(nullptr);
    root->SetFocusable(true);
    root->SetFocusObject(root);
    EXPECT_EQ(input->GetFocusObject(), root->GetId());
    root->SetCursorShown(false);
    EXPECT_FALSE(input->IsCursorShown());
    root->SetDefaultCursor(77);
    EXPECT_EQ(input->GetDefaultCursor(), 77u);
    // A failed load replaces the 77 set above with 0 instead of keeping it.
    root->LoadDefaultCursor("missing.cur");  // no window system: no cursor
    EXPECT_EQ(input->GetDefaultCursor(), 0u);
    EXPECT_EQ(root->PlaySound("none", 1, nullptr), 0u);  // no music module loaded
}

}  // namespace
