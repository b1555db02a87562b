// The slider: positions from drags and track clicks, the change event, SetPos bounds, the disabled
// state, hover and label, and the mahjong slider's fill.
#include "engine/widgets/widget_fixture.h"

#include "engine/core/surface_entity.h"
#include "engine/widgets/skin/slider.h"

namespace {

constexpr uint32_t kChanged = 70110;

class SliderTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        // A 100-pixel track centred at (400, 300): top 250, bottom 350; a 12-pixel-high thumb.
        track = AddPicture("slider_bk", 12, 100, 1);
        thumb = AddPicture("slider_bar", 22, 12, 1);
        AddPicture("slider_fill", 12, 100, 1);
    }
    template <class S = CSlider>
    S* Make(int32_t position, int32_t enabled = 1, int32_t orientation = SLIDER_VERTICAL) {
        auto* s = Add(new S);
        s->MoveTo(400, 300);
        const ObjectEvent change = MakeObjectEvent(root->GetId(), kChanged, 0, 0);
        s->Create(track, thumb, orientation, &change, position, enabled);
        Show(s);
        return s;
    }
    // Delivers one of the slider's part events with the pointer at (x, y).
    void Send(CSlider* s, uint32_t code, int32_t x, int32_t y) {
        InputState state;
        state.x = x;
        state.y = y;
        const ObjectEvent ev = MakeObjectEvent(s->GetId(), code, 0, reinterpret_cast<intptr_t>(&state));
        s->HandleEvent(&ev);
    }
    std::vector<int> Changes() const {
        std::vector<int> v;
        for (const EventRecord& r : events)
            if (r.code == kChanged) v.push_back(*reinterpret_cast<const int*>(r.p1));
        return v;
    }

    PictureInfo track, thumb;
};

struct MoveCase {
    const char* what;
    int32_t start;
    uint32_t code;
    int32_t x, y;
    int32_t expected;
};

TEST_F(SliderTest, DragsAndTrackClicksMoveTheVerticalThumb) {
    const MoveCase cases[] = {
        {"drag to 30 pixels above the bottom", 50, UIE_SLIDER_THUMB_DRAG, 400, 320, 30},
        {"drag below the track", 50, UIE_SLIDER_THUMB_DRAG, 400, 420, 0},
        {"drag above the track", 50, UIE_SLIDER_THUMB_DRAG, 400, 180, 100},
        {"drag to the same place", 40, UIE_SLIDER_THUMB_DRAG, 400, 310, 40},
        {"drag up from the bottom", 0, UIE_SLIDER_THUMB_DRAG, 400, 337, 13},
        {"click above the thumb at 90", 90, UIE_SLIDER_TRACK_PRESS, 400, 251, 100},
        {"click below the thumb at 10", 10, UIE_SLIDER_TRACK_PRESS, 400, 349, 0},
        {"click above the thumb at 50", 50, UIE_SLIDER_TRACK_PRESS, 400, 260, 70},
        {"click below the thumb at 50", 50, UIE_SLIDER_TRACK_PRESS, 400, 340, 30},
        {"click on the thumb", 50, UIE_SLIDER_TRACK_PRESS, 400, 302, 50},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        CSlider* s = Make(c.start);
        Send(s, c.code, c.x, c.y);
        EXPECT_EQ(s->GetIntPos(), c.expected);
        // A change is told once, with the new position; no change, no event.
        if (c.expected != c.start)
            EXPECT_EQ(Changes(), std::vector<int>{c.expected});
        else
            EXPECT_TRUE(Changes().empty());
        // The thumb sits where the position says.
        EXPECT_DOUBLE_EQ(s->GetThumb()->GetY(), 350 - c.expected);
        root->RemoveObject(s, false);
    }
}

TEST_F(SliderTest, HorizontalSliderCountsFromTheLeft) {
    // Laid on its side the same track is 12 wide: 394 .. 406.
    CSlider* s = Make(50, 1, 0);
    Send(s, UIE_SLIDER_THUMB_DRAG, 397, 300);
    EXPECT_EQ(s->GetIntPos(), 25);
    Send(s, UIE_SLIDER_TRACK_PRESS, 300, 300);
    EXPECT_EQ(s->GetIntPos(), 5);
    Send(s, UIE_SLIDER_TRACK_PRESS, 500, 300);
    EXPECT_EQ(s->GetIntPos(), 25);
}

TEST_F(SliderTest, SetPosTakesOnlyZeroToHundredAndTellsNobody) {
    CSlider* s = Make(50);
    s->SetPos(101);
    EXPECT_EQ(s->GetIntPos(), 50);
    s->SetPos(-1);
    EXPECT_EQ(s->GetIntPos(), 50);
    EXPECT_DOUBLE_EQ(s->GetPos(), 0.5);
    s->SetPos(100);
    EXPECT_EQ(s->GetIntPos(), 100);
    EXPECT_DOUBLE_EQ(s->GetThumb()->GetY(), 250.0);  // the top of the track
    EXPECT_TRUE(Changes().empty());
    // A starting position outside the range starts at 0.
    EXPECT_EQ(Make(250)->GetIntPos(), 0);
}

TEST_F(SliderTest, DisabledSliderIgnoresThePointerAndIsDrawnDarker) {
    CSlider* on = Make(50);
    CSlider* off = Make(50, 0);
    for (uint32_t code :
         {UIE_SLIDER_THUMB_ENTER, UIE_SLIDER_THUMB_PRESS, UIE_SLIDER_THUMB_DRAG, UIE_SLIDER_TRACK_PRESS})
        Send(off, code, 400, 200);
    EXPECT_EQ(off->GetIntPos(), 50);
    EXPECT_FALSE(off->IsHovering());
    EXPECT_FALSE(off->GetLabel()->IsActive());
    EXPECT_TRUE(Changes().empty());
    // Darkened toward black: each channel of the track is lower than the enabled one's.
    const uint32_t bright = on->GetTrack()->GetPixelColour(5, 50);
    const uint32_t dark = off->GetTrack()->GetPixelColour(5, 50);
    EXPECT_LT(dark & 0xFF, bright & 0xFF);
}

TEST_F(SliderTest, ZeroLengthTrackNeverDividesByZero) {
    CSlider* s = Make(40);
    s->GetTrack()->SetSize(12, 0);
    Send(s, UIE_SLIDER_THUMB_DRAG, 400, 300);
    EXPECT_EQ(s->GetIntPos(), 40);
    // A slider without pictures still answers within its range.
    auto* bare = Add(new CSlider);
    bare->MoveTo(100, 100);
    bare->Create(PictureInfo{}, PictureInfo{}, SLIDER_VERTICAL, nullptr, 60, 1);
    Send(bare, UIE_SLIDER_THUMB_DRAG, 100, 50);
    Send(bare, UIE_SLIDER_TRACK_PRESS, 100, 500);
    EXPECT_GE(bare->GetIntPos(), 0);
    EXPECT_LE(bare->GetIntPos(), 100);
}

TEST_F(SliderTest, HoverShowsTheValueLabelOnlyOnThePlainSlider) {
    CSlider* plain = Make(30);
    Send(plain, UIE_SLIDER_THUMB_ENTER, 0, 0);
    EXPECT_TRUE(plain->IsHovering());
    EXPECT_TRUE(plain->GetLabel()->IsActive());
    Send(plain, UIE_SLIDER_THUMB_LEAVE, 0, 0);
    EXPECT_FALSE(plain->IsHovering());
    EXPECT_FALSE(plain->GetLabel()->IsActive());

    CMahjongSlider* mahjong = Make<CMahjongSlider>(30);
    Send(mahjong, UIE_SLIDER_THUMB_ENTER, 0, 0);
    Send(mahjong, UIE_SLIDER_THUMB_PRESS, 0, 0);
    EXPECT_TRUE(mahjong->IsHovering());
    EXPECT_FALSE(mahjong->GetLabel()->IsActive());
}

TEST_F(SliderTest, FillGrowsFromTheBottomWithThePosition) {
    struct FillCase {
        int32_t position;
        int32_t height;
    };
    CMahjongSlider* s = Make<CMahjongSlider>(0);
    for (const FillCase& c : {FillCase{0, 0}, FillCase{37, 37}, FillCase{100, 100}}) {
        SCOPED_TRACE(c.position);
        s->SetPos(c.position);
        EXPECT_EQ(s->GetFillHeight(), c.height);
        // Its bottom edge sits on the slider's bottom.
        if (c.height > 0) {
            EXPECT_NEAR(s->GetFill()->GetBottom(), 350.0, 1.0);
        }
    }
    Send(s, UIE_SLIDER_THUMB_DRAG, 400, 330);
    EXPECT_EQ(s->GetIntPos(), 20);
    EXPECT_EQ(s->GetFillHeight(), 20);
    EXPECT_EQ(Changes(), std::vector<int>{20});
}

}  // namespace
