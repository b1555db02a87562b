/*
 * Runs a progress bar and a deferred message queue inside a test scene, and checks the value held,
 * the pixels filled and the events that reach the root object. The bar tests share pictures with a
 * fill 100 pixels wide, so values translate directly into columns and thumb positions. The queue
 * tests post events and then release them one by one. Timed behaviour is reached by advancing the
 * scene with Step, Run or Settle, and an expectation holds only after enough of that time has
 * passed.
 */
#include "engine/widgets/progress_bar.h"

#include <cstring>
#include <vector>

#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/deferred_message_queue.h"
#include "engine/widgets/widget_support.h"
#include "widget_fixture.h"

namespace {

constexpr uint32_t REACHED = 80000601;

class ProgressTest : public WidgetTest {
protected:
    ProgressBar* MakeBar(double value = 0.0) {
        AddPicture("bg", 120, 12, 1);
        // The fill is 100 pixels wide and fully opaque, so one filled column stands for 0.01 of
        // the value. Changing this width shifts the expected columns, thumb positions and drag
        // distances below.
        AddPicture("fill", 100, 10, 1, [](int32_t, int32_t, int32_t) { return 0xFF00FF00u; });
        AddPicture("thumb", 8, 14, 2);
        auto* b = Add(new ProgressBar);
        b->Create(Picture("bg"), Picture("fill"), value);
        b->MoveTo(400, 300);
        return Show(b);
    }
    int32_t FilledColumns(ProgressBar* b) {
        SurfaceEntity* f = b->GetFill();
        int32_t n = 0;
        // Row 5 lies inside the 10-pixel-high fill; a column counts as filled when its pixel there
        // is not fully transparent.
        for (int32_t x = 0; x < f->GetSurfaceWidth(); ++x) n += f->GetPixelAlpha(x, 5) != 0;
        return n;
    }
};

TEST_F(ProgressTest, ValuesAreClampedWhenDrawn) {
    ProgressBar* b = MakeBar();
    struct Case {
        double set, value;
        int32_t filled;
    } cases[] = {{1.5, 1.0, 100}, {-0.2, 0.0, 0}, {0.5, 0.5, 50}, {0.009, 0.009, 0}, {0.25, 0.25, 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        b->SetValue(c.set);
        EXPECT_DOUBLE_EQ(b->GetValue(), c.value);
        EXPECT_EQ(FilledColumns(b), c.filled);
    }
}

TEST_F(ProgressTest, SteppedAnimation) {
    ProgressBar* b = MakeBar();
    const ObjectEvent done{root->GetId(), REACHED, 0, 0};
    // Steps of 0.02 every 100 ms give 0.02, 0.04 and then 0.05, as the last step is cut at the
    // target instead of reaching 0.06. The 50 samples of 10 ms cover 500 ms, enough for all three
    // steps.
    b->AnimateTo(0.05, 0.02, 100, &done);
    std::vector<double> seen;
    for (int i = 0; i < 50; ++i) {
        Step(10);
        // Keeps a value only when it differs from the last one kept, so the list holds the start
        // value followed by one entry for each step.
        if (seen.empty() || seen.back() != b->GetValue()) seen.push_back(b->GetValue());
    }
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_DOUBLE_EQ(seen[1], 0.02);
    EXPECT_DOUBLE_EQ(seen[2], 0.04);
    EXPECT_DOUBLE_EQ(seen[3], 0.05);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{REACHED}));
}

TEST_F(ProgressTest, StepSizes) {
    ProgressBar* b = MakeBar();
    // The sign of the step is dropped, since the target decides the direction; a step of 0 falls
    // back to 0.01.
    b->AnimateTo(1.0, -0.1, 100, nullptr);
    EXPECT_DOUBLE_EQ(b->GetStep(), 0.1);
    b->AnimateTo(1.0, 0, 100, nullptr);
    EXPECT_DOUBLE_EQ(b->GetStep(), 0.01);
}

TEST_F(ProgressTest, NewerAnimationsMakeOlderStepsStale) {
    ProgressBar* b = MakeBar();
    const ObjectEvent first{root->GetId(), REACHED, 1, 0}, second{root->GetId(), REACHED, 2, 0};
    b->AnimateTo(1.0, 0.1, 100, &first);
    // Starting the second animation before the first has moved leaves one target, 0.2, and one
    // event. Its p1 of 2 tells that the second animation's event arrived and the first one's was
    // discarded.
    b->AnimateTo(0.2, 0.1, 100, &second);
    Run(1000);
    EXPECT_DOUBLE_EQ(b->GetValue(), 0.2);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].p1, 2);
    // SetValue ends an animation's event but not its steps.
    events.clear();
    b->AnimateTo(0.5, 0.1, 100, &first);
    Run(150);
    b->SetValue(0.3);
    Run(1000);
    EXPECT_DOUBLE_EQ(b->GetValue(), 0.5);
    EXPECT_TRUE(events.empty());
}

TEST_F(ProgressTest, PressAndDragChooseAValue) {
    ProgressBar* b = MakeBar(0.5);
    b->SetThumb(Picture("thumb"), root->GetId());
    b->SetInteractive(true);
    const double left = b->GetFill()->GetLeft();
    // The thumb is centred on the end of the filled part: 0.5 of 100 pixels is 50 from the fill's
    // left edge.
    EXPECT_DOUBLE_EQ(b->GetThumb()->GetX(), left + 50);
    struct Case {
        int32_t x;
        // A press maps its distance from the fill's left edge to a value: 25 pixels give 0.25,
        // while 3 pixels before the edge and 5 past the end are clamped to 0 and 1.
        double value;
    } cases[] = {{int32_t(left) + 25, 0.25}, {int32_t(left) - 3, 0.0}, {int32_t(left) + 105, 1.0}};
    for (const Case& c : cases) {
        events.clear();
        Press(c.x, 300);
        Release(c.x, 300);
        Run(600);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events[0].code, EVT_VALUE_CHOSEN);
        EXPECT_DOUBLE_EQ(events[0].numbers[0], c.value);
    }
    // Drag the thumb from 1.0 back by 30 pixels; SetValue has no effect while it is held.
    b->SetValue(0.5);
    Run(100);
    events.clear();
    const int32_t tx = int32_t(b->GetThumb()->GetX());
    Press(tx, 300);
    // SetValue has put the thumb at 0.5, 50 pixels in, so dragging it 30 pixels left leaves 20 of
    // 100, or 0.2. The scroll event reports the same position as 20, with 0 and 100 beside it.
    DragTo(tx - 30, 300);
    b->SetValue(0.9);
    EXPECT_DOUBLE_EQ(b->GetValue(), 0.2);
    ASSERT_FALSE(events.empty());
    const EventRecord& drag = events.back();
    EXPECT_EQ(drag.code, EVT_SCROLL_CHANGED);
    EXPECT_EQ(drag.numbers, (std::vector<double>{20, 0, 100}));
    Release(tx - 30, 300);
    EXPECT_EQ(events.back().code, EVT_VALUE_CHOSEN);
    EXPECT_FALSE(b->IsDragging());
    // Off again: presses do nothing.
    b->SetInteractive(false);
    events.clear();
    Run(600);
    Press(int32_t(left) + 10, 300);
    EXPECT_TRUE(events.empty());
}

TEST_F(ProgressTest, ThumbAnimatesWhileShown) {
    ProgressBar* b = MakeBar(0.5);
    b->SetThumb(Picture("thumb"), root->GetId());
    Settle();
    EXPECT_EQ(scene->CountPendingActions(), 1u);
    b->Activate();
    // A second Activate must not start a second animation, so one action stays pending; Deactivate
    // then removes it.
    b->Activate();
    Settle();
    EXPECT_EQ(scene->CountPendingActions(), 1u);
    b->Deactivate();
    Settle();
    EXPECT_EQ(scene->CountPendingActions(), 0u);
}

TEST_F(ProgressTest, Caption) {
    ProgressBar* b = MakeBar();
    EXPECT_EQ(b->GetCaption(), nullptr);
    b->SetCaption("50%", 0xFFFFFF, 0);
    SurfaceEntity* c = b->GetCaption();
    ASSERT_NE(c, nullptr);
    FontState fs;
    c->GetFontState(&fs);
    EXPECT_EQ(fs.height, 6);  // the setting's 14, but at most 2/3 of the 10-pixel height
    b->SetCaption("x", 0xFFFFFF, 9);
    c->GetFontState(&fs);
    EXPECT_EQ(fs.height, 6);  // back to the remembered size
    EXPECT_EQ(glyphs.calls.back().height, 9);
}

TEST_F(ProgressTest, RemovedWithAStepPending) {
    ProgressBar* b = MakeBar();
    const ObjectEvent done{root->GetId(), REACHED, 0, 0};
    b->AnimateTo(1.0, 0.1, 100, &done);
    // At 250 ms the animation is still short of 1.0 with a step outstanding. After the bar leaves
    // the scene, that step must neither touch it nor send the completion event.
    Run(250);
    scene->RemoveObject(b->GetId());
    Run(2000);
    EXPECT_TRUE(events.empty());
}

class QueueTest : public WidgetTest {
protected:
    DeferredMessageQueue* MakeQueue() { return Add(new DeferredMessageQueue); }
};

TEST_F(QueueTest, OneAtATime) {
    DeferredMessageQueue* q = MakeQueue();
    const char first[] = "first", second[] = "second";
    std::vector<std::string> texts;
    root->onEvent = [&](const ObjectEvent* ev) {
        texts.emplace_back(reinterpret_cast<const char*>(ev->p1), size_t(ev->p2));
        // The receiver owns the data buffer and must release it with free; p1 carries its address
        // and p2 its size.
        std::free(reinterpret_cast<void*>(ev->p1));
    };
    EXPECT_TRUE(q->Post(root->GetId(), 80000701, first, sizeof first));
    EXPECT_TRUE(q->Post(root->GetId(), 80000702, second, sizeof second));
    EXPECT_TRUE(events.empty());  // posted: a later tick
    Settle();
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{80000701}));
    EXPECT_EQ(q->GetWaitingCount(), 1u);
    EXPECT_TRUE(q->SendNext());
    Settle();
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{80000701, 80000702}));
    // sizeof counts the terminating zero, so the expected strings are built with explicit lengths
    // to include it.
    EXPECT_EQ(texts, (std::vector<std::string>{std::string(first, sizeof first), std::string(second, sizeof second)}));
    EXPECT_FALSE(q->SendNext());
    EXPECT_FALSE(q->IsBusy());
    // The handler refers to the local texts, so it is detached before that vector goes out of
    // scope.
    root->onEvent = nullptr;
}

TEST_F(QueueTest, NoDataAndHold) {
    DeferredMessageQueue* q = MakeQueue();
    q->Hold();
    const int value = 5;
    q->Post(root->GetId(), 80000703, &value, 0);   // no size: no data
    q->Post(root->GetId(), 80000704, nullptr, 8);  // a size without data: none either
    Settle();
    EXPECT_TRUE(events.empty());
    // While held, the queue sends nothing by itself; each SendNext releases one event, so two
    // calls are needed for the two posts.
    q->SendNext();
    q->SendNext();
    Settle();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].p1, 0);
    EXPECT_EQ(events[0].p2, 0);
    EXPECT_EQ(events[1].p1, 0);
    EXPECT_EQ(events[1].p2, 0);
}

TEST_F(QueueTest, DestroyedWithWaitingEventsFreesTheirData) {
    DeferredMessageQueue* q = MakeQueue();
    q->Hold();
    const char data[] = "kept by the queue";
    q->Post(root->GetId(), 80000705, data, sizeof data);
    q->Post(root->GetId(), 80000706, data, sizeof data);
    scene->RemoveObject(q->GetId());  // the sanitizer's leak check sees the copies freed
    Settle();
    EXPECT_TRUE(events.empty());
}

}  // namespace
