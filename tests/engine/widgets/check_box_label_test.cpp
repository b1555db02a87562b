/*
 * Checks the check box, a radio variant built on it, and the label used as a tip. The box tests
 * press or set a box and follow its state, its frame and the event it posts to the root, which
 * arrives a tick after the state has changed. The label tests attach a tip to a button, move the
 * pointer on and off that button, and read the tip's size, place and alpha. Several steps depend
 * on timing, so the order of input, Step and Run matters.
 */
#include "tests/support/test_markup.h"
#include "engine/widgets/check_box.h"

#include <cstring>

#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/widget_support.h"
#include "widget_fixture.h"

namespace {

constexpr uint32_t ON = 80000201, OFF = 80000202;

// A settings-board choice: a press never unchecks.
class RadioBox : public CheckBox {
public:
    // A press arrives through Toggle, so this override is enough to turn the box into a radio
    // choice.
    void Toggle() override { SelectOnly(); }
};

class CheckBoxTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        AddPicture("box", 16, 16, 2);
    }
    template <class B = CheckBox>
    B* MakeBox(int32_t x, int32_t checked, uint32_t tag = 0) {
        auto* b = Add(new B);
        b->Create(Picture("box"), checked);
        // The tag travels in p1, which lets a receiver shared by several boxes tell them apart.
        b->SetCheckedEvent({root->GetId(), ON, intptr_t(tag), 0});
        b->SetUncheckedEvent({root->GetId(), OFF, intptr_t(tag), 0});
        b->MoveTo(x, 100);
        return Show(b);
    }
    int32_t Frame(CheckBox* b) { return int32_t(b->GetPictureEntity()->GetCurrentFrame()); }
};

TEST_F(CheckBoxTest, PressFlipsAtOnceAndPostsOnTheNextTick) {
    CheckBox* b = MakeBox(100, 0);
    EXPECT_EQ(b->GetType(), OBJTYPE_CHECKBOX);
    // Raw input calls are used so that the test can stop between ticks: the first Step delivers
    // the press, the second the event it posted.
    input->OnMouseMove(100, 100, 0);
    input->OnLButtonDown(100, 100, 1);
    Step();  // the press reaches the box
    EXPECT_EQ(b->IsChecked(), 1);
    EXPECT_EQ(Frame(b), 1);
    EXPECT_TRUE(events.empty());  // posted, not sent
    Step();
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{ON}));
    input->OnLButtonUp(100, 100, 0);
    // A pause between the presses, so that the second one is not taken for a double click.
    Run(600);
    events.clear();
    Press(100, 100);
    EXPECT_EQ(b->IsChecked(), 0);
    EXPECT_EQ(Frame(b), 0);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{OFF}));
}

TEST_F(CheckBoxTest, CreateAndSetChecked) {
    struct Case {
        // A set of -1 means SetChecked is not called, which leaves the effect of Create alone to
        // be seen.
        int32_t created, set;
        std::vector<uint32_t> posted;
        int32_t frame;
    } cases[] = {
        {1, -1, {}, 1},   // created checked: frame 1, nothing posted
        {1, 1, {ON}, 1},  // set on a checked box posts again
        {0, 0, {OFF}, 0},
        {0, 1, {ON}, 1},
    };
    for (const Case& c : cases) {
        events.clear();
        CheckBox* b = MakeBox(100, c.created);
        if (c.set >= 0) b->SetChecked(c.set);
        Settle();
        EXPECT_EQ(Codes(), c.posted);
        EXPECT_EQ(Frame(b), c.frame);
        scene->RemoveObject(b->GetId());
    }
}

TEST_F(CheckBoxTest, EventsWithoutReceiverAreNotPosted) {
    CheckBox* b = MakeBox(100, 0);
    // One event has no receiver and the other no code; either gap is enough to suppress it. The
    // two toggles check and then uncheck, so both events are tried.
    b->SetCheckedEvent({0, ON, 0, 0});
    b->SetUncheckedEvent({root->GetId(), 0, 0, 0});
    b->Toggle();
    b->Toggle();
    Settle();
    EXPECT_TRUE(events.empty());
}

TEST_F(CheckBoxTest, RadioGroup) {
    RadioBox* a = MakeBox<RadioBox>(100, 1, 1);
    RadioBox* b = MakeBox<RadioBox>(200, 0, 2);
    // The owner keeps one choice: a checked event unchecks the others quietly.
    root->onEvent = [&](const ObjectEvent* ev) {
        // Unchecking posts an OFF event that comes back here. Without this return, the OFF from a,
        // with p1 = 1, would uncheck b, the box just chosen.
        if (ev->code != ON) return;
        for (RadioBox* other : {a, b})
            if (intptr_t(other == a ? 1 : 2) != ev->p1 && other->IsChecked()) other->SetChecked(0);
    };
    Press(100, 100);  // the checked one: nothing
    Release(100, 100);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(a->IsChecked(), 1);
    Run(600);
    Press(200, 100);
    Release(200, 100);
    EXPECT_EQ(b->IsChecked(), 1);
    EXPECT_EQ(a->IsChecked(), 0);
    // The ON from b must come first, with its tag 2; at least one more event follows, as
    // unchecking a posts too.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0].code, ON);
    EXPECT_EQ(events[0].p1, 2);
    // The handler refers to the local a and b and must not outlive them.
    root->onEvent = nullptr;
}

class LabelTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        AddPicture("btn", 40, 20, 4);
    }
    Button* MakeTarget(int32_t x, int32_t y) {
        auto* b = Add(new Button);
        b->Create(Picture("btn"), nullptr, 0, 0);
        b->MoveTo(x, y);
        return Show(b);
    }
    Label* MakeTip(SceneEntity* target, const std::string& text, int32_t max = 120) {
        auto* tip = Add(new Label);
        tip->AttachTo(target, TestMarkup(text), max);
        return tip;
    }
};

TEST_F(LabelTest, Sizes) {
    // Width is bytes times half the font height, plus 6 for the margins. The two Chinese
    // characters count two bytes each and the spaces one each, giving 6 x 6 + 6 = 42. The maximum
    // limits the text and not the tip, so the long one is 120 + 6 = 126 wide.
    struct Case {
        const char* text;
        int32_t max;
        double width;
    } cases[] = {
        {" 截图 ", 120, 42},                                    // 6 bytes x 12 / 2 = 36, + 6
        {"a much longer tip text that has to wrap", 120, 126},  // capped at the maximum
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Label* tip = MakeTip(MakeTarget(300, 300), c.text, c.max);
        SurfaceEntity* s = tip->GetSurface();
        EXPECT_DOUBLE_EQ(tip->GetWidth(), c.width);
        EXPECT_EQ(s->GetPixelColour(0, 0), LABEL_FRAME_COLOUR);
        // This pixel lies just inside the frame at the bottom left, clear of the text. The mask
        // drops the top byte, so just the colour is compared.
        EXPECT_EQ(s->GetPixelColour(1, int32_t(tip->GetHeight()) - 2) & 0xFFFFFF, 0xFFFFFFu);
    }
    // One line of 12 pixels and its margins; the long text wraps onto more lines.
    EXPECT_DOUBLE_EQ(MakeTip(MakeTarget(300, 300), " 截图 ")->GetHeight(), 12 + 6);
    EXPECT_GT(MakeTip(MakeTarget(300, 300), "a much longer tip text that has to wrap")->GetHeight(), 12 + 6);
}

TEST_F(LabelTest, PlacementInsideTheView) {
    // The tip is 42 x 18. For the target at y 300 the top edge is 300 - 10 = 290, where the tip's
    // bottom goes. At x 790 the tip would end at 832, so it is moved left to 758. At y 15 it would
    // start at 5 - 18 = -13, so it is held at 0. A bottom of -1 means the top edge is checked
    // instead.
    struct Case {
        int32_t x, y;         // target centre (target 40 x 20)
        double left, bottom;  // expected tip edges
        const char* why;
    } cases[] = {
        {300, 300, 300, 290, "left edge on the target's centre, bottom on its top"},
        {790, 300, 800 - 42, 290, "right edge held at the view's right edge"},
        {300, 15, 300, -1, "top edge held at 0: overlaps the target"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Button* target = MakeTarget(c.x, c.y);
        Label* tip = MakeTip(target, " 截图 ");
        MoveTo(c.x, c.y);
        EXPECT_TRUE(tip->IsActive());
        EXPECT_DOUBLE_EQ(tip->GetLeft(), c.left);
        if (c.bottom >= 0)
            EXPECT_DOUBLE_EQ(tip->GetBottom(), c.bottom);
        else
            EXPECT_DOUBLE_EQ(tip->GetTop(), 0);
        MoveTo(10, 590);
        EXPECT_FALSE(tip->IsActive());
    }
}

TEST_F(LabelTest, FadesInAndLeavingStopsTheFade) {
    Button* target = MakeTarget(300, 300);
    Label* tip = MakeTip(target, "tip");
    MoveTo(300, 300);
    EXPECT_TRUE(tip->IsActive());
    std::vector<double> alphas;
    // Eight steps of 30 make 240 ms, enough for the whole fade.
    for (int i = 0; i < 8; ++i) {
        Step(30);
        alphas.push_back(tip->GetAlpha());
    }
    EXPECT_NEAR(alphas.back(), 1.0, 1e-9);
    EXPECT_LT(alphas.front(), 0.5);
    for (size_t i = 1; i < alphas.size(); ++i) EXPECT_GE(alphas[i], alphas[i - 1]);

    MoveTo(10, 590);
    MoveTo(300, 300);  // again: from 0
    // The first fade ended at 1, so a low alpha here proves that a new enter starts over.
    Step(30);
    const double early = tip->GetAlpha();
    EXPECT_LT(early, 0.5);
    MoveTo(10, 590);  // leave mid-fade: hidden at once, fade stopped
    EXPECT_FALSE(tip->IsActive());
    const double frozen = tip->GetAlpha();
    // Longer than a full fade takes, so a fade still running would have changed the alpha.
    Run(300);
    EXPECT_DOUBLE_EQ(tip->GetAlpha(), frozen);
    EXPECT_FALSE(tip->IsActive());
}

TEST_F(LabelTest, ShowThenHideByItself) {
    Label* tip = MakeTip(MakeTarget(300, 300), "tip");
    // The tip is still there after 60 ms and gone by 260 ms, with no pointer involved.
    tip->Show(0.5, true);
    Run(60);
    EXPECT_TRUE(tip->IsActive());
    Run(200);
    EXPECT_FALSE(tip->IsActive());
}

TEST_F(LabelTest, TargetRemovedBeforeItsEnterArrives) {
    Button* target = MakeTarget(300, 300);
    Label* tip = MakeTip(target, "tip");
    // The id is copied because the target is removed before the posted enter reaches the tip.
    const uint32_t targetId = target->GetId();
    // The enter is posted by the input module; the target goes before it is delivered.
    input->OnMouseMove(300, 300, 0);
    scene->RemoveObject(targetId);
    Settle();
    EXPECT_FALSE(tip->IsActive());
    // A tip with no target given shows where it is.
    const ObjectEvent show{tip->GetId(), EVT_ACTIVATE, 0, 0};
    tip->SendEvent(&show);
    EXPECT_TRUE(tip->IsActive());
    // A null target must be accepted without a crash.
    tip->AttachTo(nullptr, "x", 10);  // nothing
}

}  // namespace
