#include "engine/widgets/scroll_bar.h"

#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/button.h"
#include "engine/widgets/widget_support.h"
#include "widget_fixture.h"

namespace {

class ScrollBarTest : public WidgetTest {
protected:
    // A vertical bar 16 wide with a 200-pixel track whose top is at y = 100.
    ScrollBar* MakeBar(double total = 1000, double page = 100, double position = 0) {
        auto* bar = Add(new ScrollBar);
        bar->Create(root->GetId(), 16, 100, 1, 0);
        bar->MoveTo(300, 200);
        bar->SetSize(16, 200);
        bar->SetScroll(position, page, total, 10);
        return Show(bar);
    }
};

TEST_F(ScrollBarTest, ThumbGeometry) {
    struct Case {
        double total, page, position;
        double length, top;  // thumb length and its top edge relative to the track's top
    } cases[] = {
        {1000, 100, 450, 20, 90},    // centre at T + 90 + 10
        {10000, 100, 0, 15, 1},      // shorter than the minimum: 15; position 0 sits 1 below T
        {1000, 100, 900, 20, 180},   // the end: bottom on the track's bottom
        {1000, 1000, 500, 200, 0},   // page = total covers the track
        {1000, 100, 5000, 20, 180},  // past the end stays at the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        ScrollBar* bar = MakeBar(c.total, c.page, c.position);
        EXPECT_EQ(bar->GetThumbLength(), int32_t(c.length));
        EXPECT_DOUBLE_EQ(bar->GetThumb()->GetTop() - bar->GetTrack()->GetTop(), c.top);
        EXPECT_DOUBLE_EQ(bar->GetThumb()->GetX(), bar->GetTrack()->GetX());
    }
}

TEST_F(ScrollBarTest, TotalZeroLeavesTheThumbAndMinimumCanChange) {
    ScrollBar* bar = MakeBar(1000, 100, 450);
    const double y = bar->GetThumb()->GetY();
    bar->SetScroll(0, 0, 0, -1);
    EXPECT_DOUBLE_EQ(bar->GetThumb()->GetY(), y);
    EXPECT_EQ(bar->GetTotal(), 0);
    bar->SetMinThumbLength(40);
    bar->SetScroll(0, 100, 1000, -1);
    EXPECT_EQ(bar->GetThumbLength(), 40);
    EXPECT_DOUBLE_EQ(bar->GetStep(), 10);  // -1 kept the owner's step
}

TEST_F(ScrollBarTest, TrackPressJumpsAndTellsTheOwner) {
    ScrollBar* bar = MakeBar(1000, 100, 0);
    const int32_t x = int32_t(bar->GetTrack()->GetX());
    const int32_t top = int32_t(bar->GetTrack()->GetTop());
    struct Case {
        int32_t y;
        double position;
    } cases[] = {{top + 100, 500}, {top + 199, 900}, {top + 2, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        events.clear();
        // Away from the thumb: a press on the track.
        bar->SetScroll(c.position < 450 ? 900 : 0, 100, 1000, -1);
        Press(x, c.y);
        Release(x, c.y);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events[0].code, EVT_SCROLL_CHANGED);
        EXPECT_EQ(events[0].numbers, (std::vector<double>{c.position, 100, 1000}));
        EXPECT_DOUBLE_EQ(bar->GetPosition(), c.position);
    }
}

TEST_F(ScrollBarTest, ThumbDragMovesByTheFreeTrack) {
    ScrollBar* bar = MakeBar(1000, 100, 450);
    const int32_t x = int32_t(bar->GetThumb()->GetX());
    const int32_t y = int32_t(bar->GetThumb()->GetY());
    MoveTo(x, y);
    Press(x, y);
    events.clear();
    DragTo(x, y + 10);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, EVT_SCROLL_CHANGED);
    EXPECT_DOUBLE_EQ(bar->GetPosition(), 500);  // 450 + 10 x 900 / 180
    // Beyond the track's ends the drag is ignored until the pointer comes back.
    const int32_t below = int32_t(bar->GetTrack()->GetBottom()) + 30;
    DragTo(x, below);
    EXPECT_DOUBLE_EQ(bar->GetPosition(), 500);
    Release(x, below);
}

TEST_F(ScrollBarTest, ThumbLooksFollowThePointer) {
    ScrollBar* bar = MakeBar(1000, 100, 0);
    AddPicture("thumb", 16, 12, 3, [](int32_t f, int32_t, int32_t) { return 0xFF000000u | uint32_t(f + 1); });
    bar->SetThumbPicture(Picture("thumb"));
    const int32_t x = int32_t(bar->GetThumb()->GetX()), y = int32_t(bar->GetThumb()->GetY());
    auto look = [&] { return bar->GetThumb()->GetPixels()[2 * bar->GetThumb()->GetSurfaceWidth() + 8] & 0xFF; };
    MoveTo(x, y);
    EXPECT_EQ(look(), 2u);  // frame 1
    Press(x, y);
    EXPECT_EQ(look(), 3u);  // frame 2
    Release(x, y);
    EXPECT_EQ(look(), 2u);
    MoveTo(10, 10);
    EXPECT_EQ(look(), 1u);
}

TEST_F(ScrollBarTest, ArrowsSitOutsideTheTrackAndSendOnce) {
    AddPicture("up", 16, 10, 4);
    AddPicture("down", 16, 10, 4);
    auto* bar = Add(new ScrollBar);
    bar->Create(root->GetId(), 16, 100, 1, 0);
    bar->MoveTo(300, 200);
    bar->CreateUpButton(Picture("up"));
    bar->CreateDownButton(Picture("down"));
    bar->CreateLeftButton(Picture("up"));  // not on a vertical bar
    bar->SetSize(16, 220);
    bar->SetScroll(0, 100, 1000, -1);
    Show(bar);
    EXPECT_EQ(bar->GetTrack()->GetHeight(), 200);
    EXPECT_EQ(bar->GetTotalLength(), 220);
    Button* up = bar->GetFirstButton();
    Button* down = bar->GetSecondButton();
    ASSERT_TRUE(up && down);
    EXPECT_DOUBLE_EQ(up->GetBottom(), bar->GetTrack()->GetTop());
    EXPECT_DOUBLE_EQ(down->GetTop(), bar->GetTrack()->GetBottom());
    const int32_t x = int32_t(down->GetX()), y = int32_t(down->GetY());
    MoveTo(x, y);
    Press(x, y);
    Run(1000);  // held: nothing more
    Release(x, y);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{EVT_SCROLL_DOWN}));
    // Arrows longer than the bar leave the track as it was.
    bar->SetSize(16, 15);
    EXPECT_EQ(bar->GetTrack()->GetHeight(), 200);
}

TEST_F(ScrollBarTest, GripStaysOnTheThumb) {
    ScrollBar* bar = MakeBar(1000, 100, 0);
    AddPicture("grip", 8, 6, 1);
    AddPicture("grip2", 10, 4, 1);
    bar->SetGripPicture(Picture("grip"));
    ASSERT_NE(bar->GetGrip(), nullptr);
    EXPECT_TRUE(bar->GetGrip()->IsActive());
    EXPECT_DOUBLE_EQ(bar->GetGrip()->GetZ(), bar->GetThumb()->GetZ() + 0.5);
    bar->SetScroll(450, 100, 1000, -1);
    EXPECT_DOUBLE_EQ(bar->GetGrip()->GetY(), bar->GetThumb()->GetY());
    PictureEntity* grip = bar->GetGrip();
    bar->SetGripPicture(Picture("grip2"));
    EXPECT_EQ(bar->GetGrip(), grip);
    EXPECT_DOUBLE_EQ(grip->GetWidth(), 10);
}

TEST_F(ScrollBarTest, HorizontalBarRunsAlongX) {
    auto* bar = Add(new ScrollBar);
    bar->Create(root->GetId(), 100, 16, 0, 7);
    bar->MoveTo(300, 400);
    bar->SetSize(200, 16);
    bar->SetScroll(450, 100, 1000, -1);
    Show(bar);
    EXPECT_EQ(bar->GetSpare(), 7);
    EXPECT_EQ(bar->GetThumbLength(), 20);
    EXPECT_DOUBLE_EQ(bar->GetThumb()->GetLeft() - bar->GetTrack()->GetLeft(), 90);
    EXPECT_DOUBLE_EQ(bar->GetThumb()->GetHeight(), 16);
    Press(int32_t(bar->GetTrack()->GetLeft()) + 150, 400);
    EXPECT_DOUBLE_EQ(bar->GetPosition(), 750);
}

// A track picture without an anchor offset (as the skins have them) covers the whole track: its
// ends kept, its middle rows stretched between them, at a track longer and shorter than it.
TEST_F(ScrollBarTest, UnanchoredTrackPictureFillsTheTrack) {
    for (const int32_t pictureHeight : {32, 31}) {
        SCOPED_TRACE(pictureHeight);
        ScrollBar* bar = MakeBar(1000, 100, 0);
        const std::string name = "track" + std::to_string(pictureHeight);
        const PictureInfo track = AddPicture(name.c_str(), 16, pictureHeight, 1, [](int32_t, int32_t, int32_t y) {
            return 0xFF000000u | uint32_t(0x100 + y);
        });
        ASSERT_EQ(track.image->anchorY, 0);
        bar->SetTrackPicture(track);
        SurfaceEntity* t = bar->GetTrack();
        const int32_t w = t->GetSurfaceWidth(), h = t->GetSurfaceHeight();
        ASSERT_EQ(h, 200);
        const uint32_t* px = t->GetPixels();
        for (int32_t y = 0; y < h; ++y) EXPECT_EQ(px[y * w + w / 2] & 0xFFFF00, 0x000100u) << "row " << y;
        EXPECT_EQ(px[w / 2] & 0xFFFFFF, 0x000100u);                                    // the top end as drawn
        EXPECT_EQ(px[(h - 1) * w + w / 2] & 0xFFFFFF, 0x000100u + pictureHeight - 1);  // the bottom end
    }
}

TEST_F(ScrollBarTest, SkinsSmallerThanTheirSlicesDrawOnlyWhatTheyHave) {
    ScrollBar* bar = MakeBar(1000, 100, 0);
    // A track skin whose record claims more than the picture holds, with a large anchor.
    PictureInfo track = AddPicture("track", 16, 8, 1, [](int32_t, int32_t, int32_t) { return 0xFF0000FFu; });
    track.height = 400;
    track.image->anchorY = 300;
    bar->SetTrackPicture(track);
    bar->SetThumbPicture(PictureInfo{});  // missing: the plain frame
    SurfaceEntity* t = bar->GetTrack();
    const uint32_t* px = t->GetPixels();
    int painted = 0;
    for (int32_t i = 0; i < t->GetSurfaceWidth() * t->GetSurfaceHeight(); ++i)
        if ((px[i] & 0xFFFFFF) == 0x0000FF) ++painted;
    EXPECT_GT(painted, 0);
    EXPECT_LT(painted, t->GetSurfaceWidth() * t->GetSurfaceHeight());
}

}  // namespace
