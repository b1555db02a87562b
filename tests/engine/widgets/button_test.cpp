/*
 * Drives the picture button and the text button with simulated pointer and key actions, then
 * compares the commands that reach the root object and the frame or look the button ends in. Case
 * tables hold lists of actions; RunCases builds a new button for each case, feeds it the actions
 * through Do, and reads the result back. The fixture's events and played vectors are shared by the
 * helpers, so events must be cleared between cases. The remaining tests cover what a table can't
 * express: sounds, the cursor, the caption overlay, pixels, and a button removed during its own
 * click.
 */
#include "engine/widgets/button.h"

#include <functional>
#include <string>
#include <vector>

#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/text_button.h"
#include "engine/widgets/widget_support.h"
#include "widget_fixture.h"
#include "support/test_markup.h"

namespace {

constexpr uint32_t CMD = 80000100;
constexpr int32_t X = 200, Y = 200;          // the button's centre
constexpr int32_t OUT_X = 600, OUT_Y = 500;  // nowhere

// A button that keeps the sounds it would play.
class SoundButton : public Button {
public:
    explicit SoundButton(std::vector<std::string>* played) : m_played(played) {}
    // Records instead of playing. Name and repeat count are joined, so "SndHitButton" played once
    // is kept as "SndHitButtonx1" and one string comparison checks both.
    uint32_t PlaySound(const char* name, int32_t repeat, const ObjectEvent*) override {
        m_played->push_back(std::string(name) + "x" + std::to_string(repeat));
        return 0;
    }

private:
    // Points at the fixture's vector and does not own it.
    std::vector<std::string>* m_played;
};

// One pointer or key action of a case.
enum class Act { Enter, Leave, Press, ReleaseIn, ReleaseOut, Disable, Enable, Check, Uncheck, EnterKey };

// sent is the number of CMD events expected after all the acts. frame is the final picture frame
// or text look: 0 at rest, 1 under the pointer, 2 pressed or checked, 3 disabled.
struct Case {
    const char* name;
    uint32_t style;
    std::vector<Act> acts;
    int sent;
    int frame;
};

class ButtonTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        AddPicture("btn", 40, 20, 4);
    }
    // The command is addressed to the root object, whose events the fixture records, so Sent can
    // count it. The sounds snd0 to snd2 end up in played unless a test sets others.
    Button* MakeButton(uint32_t style) {
        auto* b = Add(new SoundButton(&played));
        const ObjectEvent command{root->GetId(), CMD, 0, 0};
        b->Create(Picture("btn"), &command, style, EF_PIXEL_HIT);
        b->MoveTo(X, Y);
        for (int i = 0; i < 3; ++i) b->SetSound(i, ("snd" + std::to_string(i)).c_str());
        return Show(b);
    }
    // Counts by code, so other events recorded at the root don't disturb the result.
    int Sent() const {
        int n = 0;
        for (const EventRecord& r : events) n += r.code == CMD;
        return n;
    }
    // Pointer and key actions go through the fixture's input helpers and reach whatever lies at
    // that place; the other actions call the button directly. Only those use b.
    void Do(VisualObject* b, Act a) {
        switch (a) {
        case Act::Enter:
            MoveTo(X, Y);
            break;
        case Act::Leave:
            MoveTo(OUT_X, OUT_Y);
            break;
        case Act::Press:
            Press(X, Y);
            break;
        case Act::ReleaseIn:
            Release(X, Y);
            break;
        case Act::ReleaseOut:
            // The pointer must leave while the button is still held, otherwise this would be no
            // release outside but a click followed by a leave.
            DragTo(OUT_X, OUT_Y);
            Release(OUT_X, OUT_Y);
            break;  // dragged off, let go
        case Act::Disable:
            b->SetInputEnabledNotify(false);
            break;
        case Act::Enable:
            b->SetInputEnabledNotify(true);
            break;
        case Act::Check:
        case Act::Uncheck:
            // Check and Uncheck share this branch: the comparison gives true for Check and false
            // for Uncheck.
            if (Button* button = AsButton(b)) button->SetChecked(a == Act::Check);
            break;
        case Act::EnterKey:
            Key(VK_ENTER);
            break;
        }
    }
    static Button* AsButton(VisualObject* b) {
        // The failed expectation does not stop the test, so null is still returned and the caller
        // has to test for it.
        auto* button = dynamic_cast<Button*>(b);
        EXPECT_NE(button, nullptr) << "only the picture button can be checked";
        return button;
    }
    // Each case on a new button: make(style) makes it, look(button) is its frame or look.
    template <class B, size_t N>
    void RunCases(const Case (&cases)[N], const std::function<B*(uint32_t)>& make, int32_t (*look)(B*)) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // A case such as "pressed" ends with the mouse button held down. Resetting before the
            // next button is made keeps that press, and its events, out of the new case.
            Reset();
            B* b = make(c.style);
            for (Act a : c.acts) Do(b, a);
            EXPECT_EQ(Sent(), c.sent);
            EXPECT_EQ(look(b), c.frame);
            // All cases use the same scene and the same place, so the old button must go before
            // the next one is put at X, Y.
            scene->RemoveObject(b->GetId());
            Settle();
        }
    }
    // Between cases: the button let go, and long enough for no double click.
    void Reset() {
        Release(OUT_X, OUT_Y);
        Run(600);
        // Cleared last, so that whatever the release and the wait bring about is not counted for
        // the next case.
        events.clear();
    }
    std::vector<std::string> played;
};

// What the picture and the text button share: frames of the one are looks of the other.
const Case kSharedCases[] = {
    {"hover", 0, {Act::Enter}, 0, 1},
    {"leave", 0, {Act::Enter, Act::Leave}, 0, 0},
    {"pressed", 0, {Act::Enter, Act::Press}, 0, 2},
    {"click", 0, {Act::Enter, Act::Press, Act::ReleaseIn}, 1, 1},
    {"release outside", 0, {Act::Enter, Act::Press, Act::ReleaseOut}, 0, 0},
    {"disabled", 0, {Act::Disable, Act::Enter, Act::Press, Act::ReleaseIn}, 0, 3},
    {"enabled under the pointer", 0, {Act::Enter, Act::Disable, Act::Enable}, 0, 1},
};

TEST_F(ButtonTest, StateMachine) {
    const auto make = [&](uint32_t style) { return MakeButton(style); };
    const auto frame = [](Button* b) { return b->GetFrame(); };
    // The button type is named because it can't be deduced from a lambda passed as a
    // std::function. The frame lambda captures nothing, which lets it convert to the plain
    // function pointer.
    RunCases<Button>(kSharedCases, make, frame);
    using A = Act;
    // Cases for styles and checking, which the text button's table leaves out. In "enter key with
    // focus" the click sends one command and gives the focus, and the key sends the second, hence
    // 2. With a hover alone there is no focus and the key sends nothing.
    const Case cases[] = {
        {"enabled away from it", 0, {A::Disable, A::Enable}, 0, 0},
        {"send on press once", BUTTON_STYLE_SEND_ON_PRESS, {A::Enter, A::Press, A::ReleaseIn}, 1, 1},
        {"send on press, released outside", BUTTON_STYLE_SEND_ON_PRESS, {A::Enter, A::Press, A::ReleaseOut}, 1, 0},
        {"checked keeps its look", 0, {A::Check, A::Enter, A::Leave}, 0, 2},
        {"checked still clicks", 0, {A::Check, A::Enter, A::Press, A::ReleaseIn}, 1, 1},
        {"unchecked under the pointer", 0, {A::Enter, A::Check, A::Uncheck}, 0, 1},
        {"enter key with focus", BUTTON_STYLE_ENTER_KEY, {A::Enter, A::Press, A::ReleaseIn, A::EnterKey}, 2, 1},
        {"enter key without the style", 0, {A::Enter, A::Press, A::ReleaseIn, A::EnterKey}, 1, 1},
        {"enter key without the focus", BUTTON_STYLE_ENTER_KEY, {A::Enter, A::EnterKey}, 0, 1},
        {"enter key while disabled",
         BUTTON_STYLE_ENTER_KEY,
         {A::Enter, A::Press, A::ReleaseIn, A::Disable, A::EnterKey},
         1,
         3},
    };
    RunCases<Button>(cases, make, frame);
}

TEST_F(ButtonTest, ClickInAViewMovedAcrossTheScene) {
    // The input state holds the pointer relative to the view rectangle; the button's hit
    // test takes it back to the scene as the scene's own hit test does.
    scene->SetViewCentre(500, 300);
    Button* b = MakeButton(0);
    Click(X, Y);
    EXPECT_EQ(Sent(), 1);
    EXPECT_EQ(b->GetFrame(), 1);
}

TEST_F(ButtonTest, SoundsOnEnterLeaveAndPressOnly) {
    Button* b = MakeButton(0);
    b->SetSound(1, "SndTouchButton");
    b->SetSound(2, "SndHitButton");
    b->SetSound(0, "");
    MoveTo(X, Y);
    Press(X, Y);
    Release(X, Y);
    MoveTo(OUT_X, OUT_Y);
    // The whole list is compared, so a sound on release or on leave would fail here as a third
    // entry.
    EXPECT_EQ(played, (std::vector<std::string>{"SndTouchButtonx1", "SndHitButtonx1"}));
    EXPECT_EQ(b->GetSound(1), "SndTouchButton");
}

TEST_F(ButtonTest, HandCursorThroughTheCursorObjectAndBackWhenRemoved) {
    std::vector<EventRecord> cursorEvents;
    // The recorder has its own vector, which keeps cursor events apart from those sent to the
    // root.
    auto* cursor = new Recorder(&cursorEvents);
    scene->AddObject(cursor, nullptr);
    cursor->SetName("object_cursor");
    Button* b = MakeButton(0);
    b->SetHandCursor(1);
    MoveTo(X, Y);
    MoveTo(OUT_X, OUT_Y);
    MoveTo(X, Y);
    // Three moves give hand, arrow, hand. The assertion stops the test before the indexing below
    // could run past the end.
    ASSERT_EQ(cursorEvents.size(), 3u);
    EXPECT_EQ(cursorEvents[0].code, EVT_CURSOR_HAND);
    EXPECT_EQ(cursorEvents[1].code, EVT_CURSOR_ARROW);
    // Removed under the pointer: the arrow comes back.
    scene->RemoveObject(b->GetId());
    ASSERT_EQ(cursorEvents.size(), 4u);
    EXPECT_EQ(cursorEvents[3].code, EVT_CURSOR_ARROW);
}

TEST_F(ButtonTest, CaptionsAccumulateOnTheOverlay) {
    Button* b = MakeButton(0);
    SurfaceEntity* overlay = b->GetOverlay();
    ASSERT_NE(overlay, nullptr);
    // A second call must return the same overlay, since a new one would lose the captions drawn so
    // far.
    EXPECT_EQ(b->GetOverlay(), overlay);
    EXPECT_EQ(overlay->GetWidth(), 40);
    // Slightly above the picture in z, so the captions are not hidden by it.
    EXPECT_DOUBLE_EQ(overlay->GetZ(), b->GetPictureEntity()->GetZ() + 0.01);
    b->DrawCaption("A", 0x0000FF, 12);
    b->DrawCaption("B", 0x00FF00, 12);
    EXPECT_EQ(glyphs.Text(), "AB");
    b->MoveBy(10, 0);
    EXPECT_DOUBLE_EQ(overlay->GetX(), X + 10);
}

// The command's receiver removes the button's window at once from inside the click.
TEST_F(ButtonTest, RemovedByItsOwnCommand) {
    // With style 0 the command goes out on release, with the other style on press, so the removal
    // happens inside both handlers.
    for (uint32_t style : {0u, BUTTON_STYLE_SEND_ON_PRESS}) {
        SCOPED_TRACE(style);
        auto* dialog = Show(Add(new VisualObject));
        auto* b = new Button;
        dialog->AddChild(b);
        const ObjectEvent command{root->GetId(), CMD, 0, 0};
        b->Create(Picture("btn"), &command, style, 0);
        b->MoveTo(X, Y);
        dialog->AttachComponent(b, CF_FOLLOW_ALL_BUT_SIZE);
        Show(b);
        // The ids are taken before the click because both pointers are dead after it.
        const uint32_t dialogId = dialog->GetId(), buttonId = b->GetId();
        root->onEvent = [&](const ObjectEvent* ev) {
            if (ev->code == CMD) scene->RemoveObject(dialogId);
        };
        Click(X, Y);
        // The handler refers to this pass's dialogId, so it must be dropped before that variable
        // goes out of scope.
        root->onEvent = nullptr;
        EXPECT_FALSE(Alive(dialogId));
        EXPECT_FALSE(Alive(buttonId));
        MoveTo(OUT_X, OUT_Y);  // the leave goes nowhere
        Settle();
    }
}

// Text buttons: the same transitions, drawn as looks.
TEST_F(ButtonTest, TextButtonLooks) {
    // The style is ignored because Create takes none here; the shared cases all pass 0.
    auto make = [&](uint32_t) {
        auto* b = Add(new TextButton);
        const ObjectEvent command{root->GetId(), CMD, 0, 0};
        b->Create("OK", 80, 30, 18, 0xff00ff, 0x000000, &command);
        b->MoveTo(X, Y);
        return Show(b);
    };
    RunCases<TextButton>(kSharedCases, make, [](TextButton* b) { return b->GetLook(); });
}

TEST_F(ButtonTest, TextButtonDrawing) {
    auto* b = Add(new TextButton);
    b->Create("OK", 80, 30, 18, 0xff00ff, 0x0000FF, nullptr);  // red frame, transparent back
    Show(b);
    SurfaceEntity* s = b->GetSurface();
    auto at = [&](int32_t x, int32_t y) { return s->GetPixelColour(x, y); };
    EXPECT_EQ(at(0, 0), 0x0000FFu);          // frame in frameColour
    EXPECT_EQ(s->GetPixelAlpha(40, 2), 0u);  // background stays transparent
    b->DrawState(1);
    // Each channel is inverted: 0xFFFFFF - 0x0000FF = 0xFFFF00.
    EXPECT_EQ(at(0, 0), 0xFFFF00u);  // inverse frame
    b->DrawState(2);
    EXPECT_EQ(at(0, 0), 0xFFFF00u);  // shade drawn before the frame
    b->DrawState(0);
    b->SetTextColour(0x00FF00);
    EXPECT_EQ(b->GetLook(), 0);
    b->DrawState(1);
    b->SetCaption("Cancel");
    // Setting a caption redraws the button at rest, even though look 1 was drawn just before.
    EXPECT_EQ(b->GetLook(), 0);
    EXPECT_EQ(TestText(b->GetCaption()), "Cancel");
}

}  // namespace
