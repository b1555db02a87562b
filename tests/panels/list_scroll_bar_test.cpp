// The side panels' scroll bar: orientation in its notification, short tracks, pages longer than the
// content.
#include "engine/widgets/widget_fixture.h"

#include <cmath>

#include "engine/core/surface_entity.h"
#include "engine/widgets/widget_support.h"
#include "engine/widgets/skin/list_scroll_bar.h"

namespace {

// Builds bars of either orientation and drives them with the pointer. MakeBar takes total, page,
// position, while SetRange and the notification's numbers start with position, page, total, so
// take care when copying values between them.
class ListScrollBarTest : public WidgetTest {
protected:
    // A bar whose track is `length` long, centred at (300, 200).
    CSkinScrollBar* MakeBar(int vertical, int length, double total, double page, double position) {
        auto* bar = Add(new CSkinScrollBar);
        if (vertical)
            bar->Create(root->GetId(), 16, 100, 1, 0);
        else
            bar->Create(root->GetId(), 100, 16, 0, 0);
        bar->MoveTo(300, 200);
        if (vertical)
            bar->SetSize(16, length);
        else
            bar->SetSize(length, 16);
        bar->SetRange(position, page, total, 10);
        return Show(bar);
    }
    void RemoveWidget(SceneEntity* w) { root->RemoveObject(w, false); }
    double ThumbStart(CSkinScrollBar* bar) {
        return bar->IsVertical() ? bar->GetThumb()->GetTop() - bar->GetTrack()->GetTop()
                                 : bar->GetThumb()->GetLeft() - bar->GetTrack()->GetLeft();
    }
    // Drags the thumb d pixels along the bar's own axis. Its centre is read before the press, so
    // the release lands where the drag ended even though the thumb has moved.
    void DragThumbBy(CSkinScrollBar* bar, int d) {
        const int32_t x = int32_t(bar->GetThumb()->GetX()), y = int32_t(bar->GetThumb()->GetY());
        MoveTo(x, y);
        Press(x, y);
        events.clear();
        if (bar->IsVertical())
            DragTo(x, y + d);
        else
            DragTo(x + d, y);
        Release(bar->IsVertical() ? x : x + d, bar->IsVertical() ? y + d : y);
    }
};

TEST_F(ListScrollBarTest, NotificationNamesTheOrientation) {
    for (int vertical : {1, 0}) {
        SCOPED_TRACE(vertical);
        CSkinScrollBar* bar = MakeBar(vertical, 200, 1000, 100, 0);
        events.clear();
        // Called directly, without pointer input, so exactly one event is due; its p2 is 1 for a
        // vertical bar and 0 for a horizontal one.
        bar->NotifyOwner();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].code, EVT_SCROLL_CHANGED);
        EXPECT_EQ(events[0].p2, vertical);
        EXPECT_EQ(events[0].numbers, (std::vector<double>{0, 100, 1000}));
        RemoveWidget(bar);
    }
}

// Track less thumb is 10 - 15 = -5 here. Turning dragged pixels into a position by dividing by
// such a run, or by one clamped to zero, must not give an infinite or NaN position.
TEST_F(ListScrollBarTest, MinimumThumbFillingAShortTrackDragsToZero) {
    // Track 10 long, minimum thumb 15: the thumb has no free run at all.
    for (int vertical : {1, 0}) {
        SCOPED_TRACE(vertical);
        CSkinScrollBar* bar = MakeBar(vertical, 10, 1000, 100, 0);
        ASSERT_GE(bar->GetThumbLength(), 15);
        DragThumbBy(bar, 3);
        for (const EventRecord& e : events) {
            if (e.code == EVT_SCROLL_CHANGED) {
                EXPECT_TRUE(std::isfinite(e.numbers[0]));
            }
        }
        EXPECT_EQ(bar->GetPosition(), 0);
        RemoveWidget(bar);
    }
}

// The highest position is total less page, 1000 - 100 = 900. Position 450 is the middle, and with
// a thumb of about 20 on the 200-pixel track, 90 pixels reach either end.
TEST_F(ListScrollBarTest, DragStopsAtBothEnds) {
    CSkinScrollBar* bar = MakeBar(1, 200, 1000, 100, 450);
    DragThumbBy(bar, 90);
    EXPECT_EQ(bar->GetPosition(), 900);
    bar->SetRange(450, 100, 1000, -1);
    DragThumbBy(bar, -90);
    EXPECT_EQ(bar->GetPosition(), 0);
}

TEST_F(ListScrollBarTest, PageLongerThanContentKeepsTheThumbAtTheStart) {
    for (int vertical : {1, 0}) {
        SCOPED_TRACE(vertical);
        // One page equals the content and one is 200 longer. Total less page is then 0 or
        // negative, which leaves 0 as the one valid position.
        for (double page : {300.0, 500.0}) {
            CSkinScrollBar* bar = MakeBar(vertical, 200, 300, page, 0);
            EXPECT_NEAR(ThumbStart(bar), 1, 1e-6);
            EXPECT_LE(bar->GetThumbLength(), 200);  // never longer than the track
            EXPECT_LE(bar->GetRangeLength(), 0);
            // A track press near the end still gives position 0.
            const int32_t x = vertical ? int32_t(bar->GetTrack()->GetX()) : int32_t(bar->GetTrack()->GetRight()) - 2;
            const int32_t y = vertical ? int32_t(bar->GetTrack()->GetBottom()) - 2 : int32_t(bar->GetTrack()->GetY());
            events.clear();
            Press(x, y);
            Release(x, y);
            EXPECT_EQ(bar->GetPosition(), 0);
            for (const EventRecord& e : events) {
                if (e.code == EVT_SCROLL_CHANGED) {
                    EXPECT_EQ(e.numbers[0], 0);
                }
            }
            RemoveWidget(bar);
        }
    }
}

// The press is 150 pixels down a 200-pixel track, so it asks for 3/4 of 1000, or 750. With page
// 100 that is below the limit of 900; with page 400 the limit is 600 and cuts it.
TEST_F(ListScrollBarTest, TrackPressAtThreeQuarters) {
    struct Case {
        double total, page, expected;
    } cases[] = {{1000, 100, 750}, {1000, 400, 600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        CSkinScrollBar* bar = MakeBar(1, 200, c.total, c.page, 0);
        // Away from the thumb at the top.
        const int32_t x = int32_t(bar->GetTrack()->GetX());
        const int32_t y = int32_t(bar->GetTrack()->GetTop()) + 150;
        Press(x, y);
        Release(x, y);
        EXPECT_EQ(bar->GetPosition(), int(c.expected));
        RemoveWidget(bar);
    }
}

TEST_F(ListScrollBarTest, ArrowCreationFollowsTheOrientation) {
    // The same picture serves all the arrow calls, so a button that is not made was refused for
    // the bar's orientation and not for its picture.
    const PictureInfo arrow = AddPicture("arrow", 16, 16, 4);
    CSkinScrollBar* vertical = MakeBar(1, 200, 1000, 100, 0);
    vertical->CreateLeftButton(arrow);
    vertical->CreateRightButton(arrow);
    EXPECT_EQ(vertical->GetFirstButton(), nullptr);
    vertical->CreateUpButton(arrow);
    EXPECT_NE(vertical->GetFirstButton(), nullptr);
    CSkinScrollBar* horizontal = MakeBar(0, 200, 1000, 100, 0);
    horizontal->CreateUpButton(arrow);
    horizontal->CreateDownButton(arrow);
    EXPECT_EQ(horizontal->GetFirstButton(), nullptr);
    EXPECT_EQ(horizontal->GetSecondButton(), nullptr);
}

}  // namespace
