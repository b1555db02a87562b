// The player name boards: one per seat by the chair mapping, their places per seat at the small
// and the large window, the name and the marks they carry, and the main view's card on a press.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "app/core/ui_events.h"
#include "board/hud_fixture.h"

namespace boardtest {
namespace {

// Drives the name plates directly and checks the state, position and pixels they report. SetUp
// fills four chairs and creates the controls, and a plate then stays hidden until SetChair binds a
// chair to it. Tests that need marks show them after binding, because Reset drops the chair while
// ClearRound keeps it. Some tests build extra plates with new, AddChild and Create, so that no
// marks are left over from an earlier pass. Events are handed straight to HandleEvent, without
// going through input, and Run advances time for the pulsing badge.
class PlayerBoardTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        SetSeat(0, 500, "东家");
        SetSeat(1, 501, "自己");
        SetSeat(2, 502, "南家");
        SetSeat(3, 503, "对家");
        // Creates the plates but binds no chair to them: they are still inactive when a test
        // starts, and each test calls SetChair itself where it needs one.
        CreateControls();
    }
    CKwzpPlayerBoard* Plate(int seat) { return HudPlate(board, seat); }
    int Bindings(SceneEntity* e, uint32_t code) {
        // The index is the cursor that NextEventBinding moves on. It has to start at 0 and be kept
        // between calls, or the loop would not walk through the bindings.
        int n = 0, index = 0;
        while (e->NextEventBinding(code, &index)) ++n;
        return n;
    }
};

TEST_F(PlayerBoardTest, OneNamedPlatePerChairAtTheChairsSeat) {
    // Own chair 1: the next chair sits left, the previous one right, the opposite one on top.
    const int chairAtSeat[4] = {2, 3, 0, 1};
    // Seats run left, top, right, own, so seat = (chair - own + 3) % 4. With own chair 1, chair 2
    // gives 4 % 4 = 0 (left) and chair 0 gives 2 (right).
    for (int seat = 0; seat < 4; ++seat) {
        CKwzpPlayerBoard* p = Plate(seat);
        ASSERT_NE(p, nullptr) << seat;
        EXPECT_EQ(p->GetSeat(), seat);
        EXPECT_EQ(std::string(p->GetName()), "玩家姓名板" + std::to_string(seat));
        EXPECT_FALSE(p->IsActive()) << "a plate without a chair stays hidden";
        p->SetChair(chairAtSeat[seat]);
        EXPECT_TRUE(p->IsActive());
        EXPECT_EQ(p->GetChair(), chairAtSeat[seat]);
    }
    // A second creation makes no second set of plates.
    CPlayerBoard* first = board->GetPlayerBoard(0);
    // Compares pointers, not contents: a rebuilt plate could look the same and still leave earlier
    // pointers stale.
    board->CreatePlayerBoards(4);
    EXPECT_EQ(board->GetPlayerBoard(0), first);
}

TEST_F(PlayerBoardTest, PlatesStandAtTheEdgesAtEveryWindowSize) {
    // The expected centres follow from the rect. Each plate stands 31 px in from its own edge, and
    // the side plates 35 px above the middle. For the last case the left x is 10 + 31 = 41, the
    // right x 1010 - 31 = 979, the bottom y 768 - 31 = 737 and the side y (20 + 768) / 2 - 35 =
    // 359.
    struct Case {
        int w, h;
        EntityRect rect;
        double x[4], y[4];
    } cases[] = {
        {800, 600, {0, 0, 800, 600}, {31, 400, 769, 400}, {265, 31, 265, 569}},
        {1920, 1080, {0, 0, 1920, 1080}, {31, 960, 1889, 960}, {505, 31, 505, 1049}},
        {1366, 768, {10, 20, 1010, 768}, {41, 510, 979, 510}, {359, 51, 359, 737}},
    };
    // By seat: the left plate is turned to 270 degrees and the right one to 90, while the top and
    // own plates stay level.
    const double angle[4] = {270, 0, 90, 0};
    for (const Case& c : cases) {
        // The last case has a rect that neither starts at 0,0 nor fills the window's width, so a
        // layout that measured from the window instead of the rect would fail there.
        SetView(c.w, c.h, c.rect);
        // Twice: the side plates keep their angle rather than turning further.
        for (int pass = 0; pass < 2; ++pass)
            for (int seat = 0; seat < 4; ++seat) Plate(seat)->Layout();
        for (int seat = 0; seat < 4; ++seat) {
            EXPECT_EQ(Plate(seat)->GetX(), c.x[seat]) << c.w << "x" << c.h << " seat " << seat;
            EXPECT_EQ(Plate(seat)->GetY(), c.y[seat]) << c.w << "x" << c.h << " seat " << seat;
            EXPECT_EQ(Plate(seat)->GetAngle(), angle[seat]) << c.w << "x" << c.h << " seat " << seat;
        }
    }
}

TEST_F(PlayerBoardTest, ReadyAnimationStandsInsideTheTableBySeat) {
    SetView(1920, 1080);
    // Tier 1600: m2 94, m3 44, m5 32, m6 34, m7 12, m9 50, m12 41, m13 13, m15 50; the picture is 36 x 36.
    const double x[4] = {185, 960, 1920 - 50 - 32 - 67 - 16 - 18, 960};
    // Written as sums to show the parts; the 18 is half the 36 px picture, since positions are
    // centres. They come to 13 + 24 + 41 + 34 + 35 + 20 + 18 = 185 for the top seat and 1080 - 152
    // - 75 - 18 - 20 = 815 for the own seat. The side seats use 505, the same height as their
    // plates.
    const double y[4] = {505, 13 + 24 + 41 + 34 + 35 + 20 + 18, 505, 1080 - (34 + 24 + 94) - 75 - 18 - 20};
    for (int seat = 0; seat < 4; ++seat) {
        CKwzpPlayerBoard* p = Plate(seat);
        // No chair is bound here, so the animation has to find its place from the seat and the
        // window alone.
        p->ShowReady();
        ASSERT_NE(p->GetAnimation(), nullptr);
        EXPECT_TRUE(p->GetAnimation()->IsActive());
        EXPECT_EQ(p->GetAnimation()->GetX(), x[seat]) << seat;
        EXPECT_EQ(p->GetAnimation()->GetY(), y[seat]) << seat;
        // Hiding only deactivates the animation; the object must remain, as the next line still
        // reads it.
        p->HideReady();
        EXPECT_FALSE(p->GetAnimation()->IsActive());
    }
}

TEST_F(PlayerBoardTest, PlateShowsTheSeatedPlayerAndFollowsThePointer) {
    CKwzpPlayerBoard* p = Plate(3);
    p->SetChair(1);
    EXPECT_EQ(p->GetDrawnFrame(), 0);
    // Comparing the whole list also proves that binding a chair asks for the picture exactly once.
    EXPECT_EQ(view->asked, std::vector<int>{11}) << "the small character picture of the seat's character";
    // The name is written over the plate around its middle.
    SurfaceEntity* s = p->GetBackground();
    int named = 0;
    // The fixture's pictures are plain 0x808080, so any other colour in this middle strip must
    // come from the name's text.
    for (int y = 20; y < 40; ++y)
        for (int x = 80; x < 160; ++x) named += s->GetPixelColour(x, y) != 0x808080;
    EXPECT_GT(named, 0);

    ObjectEvent enter = MakeObjectEvent(p->GetId(), Wire(PlateEvent::PointerEnter), 0, 0);
    ObjectEvent leave = MakeObjectEvent(p->GetId(), Wire(PlateEvent::PointerLeave), 0, 0);
    p->HandleEvent(&enter);
    EXPECT_EQ(p->GetDrawnFrame(), 2);
    // Set while the pointer is still over the plate: the hover frame 2 has to survive it, and
    // leaving has to return to frame 0 even though the highlight is still on.
    p->SetHighlight(1);
    EXPECT_EQ(p->GetDrawnFrame(), 2) << "this game never draws the highlight frame";
    p->HandleEvent(&leave);
    EXPECT_EQ(p->GetDrawnFrame(), 0);
}

TEST_F(PlayerBoardTest, PressesOpenAndCloseTheCardOfTheChairBoundLast) {
    CKwzpPlayerBoard* p = Plate(1);
    p->SetChair(3);
    // Chair 3 changes hands between two bindings of the same plate. The second SetChair has to
    // replace the first one's event bindings, not add to them, and must carry the new id 777
    // instead of 503.
    SetSeat(3, 777, "换人");
    p->SetChair(3);
    SurfaceEntity* s = p->GetBackground();
    // Two bindings for one code would make a single press or pointer move send its event twice.
    for (uint32_t code : {EVT_MOUSE_ENTER, EVT_MOUSE_LEAVE, EVT_LBUTTON_DOWN, EVT_RBUTTON_DOWN})
        EXPECT_EQ(Bindings(s, code), 1) << code;
    const ObjectEvent* left = s->FindEventBinding(EVT_LBUTTON_DOWN);
    ASSERT_NE(left, nullptr);
    // Presses go to the main view with the player's id, whereas pointer enter goes to the plate
    // itself, which changes its own frame.
    EXPECT_EQ(left->target, view->GetId());
    EXPECT_EQ(left->code, Wire(UiEvent::ViewPlayerHover));
    EXPECT_EQ(left->p1, 777);
    const ObjectEvent* right = s->FindEventBinding(EVT_RBUTTON_DOWN);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->code, Wire(UiEvent::ViewPlayerHoverEnd));
    EXPECT_EQ(right->p1, 777);
    const ObjectEvent* enter = s->FindEventBinding(EVT_MOUSE_ENTER);
    ASSERT_NE(enter, nullptr);
    EXPECT_EQ(enter->target, p->GetId());
    EXPECT_EQ(enter->code, Wire(PlateEvent::PointerEnter));
}

TEST_F(PlayerBoardTest, MarksOfTheRoundComeAndGo) {
    CKwzpPlayerBoard* p = Plate(0);
    p->SetChair(2);
    // The digits exist from creation and stay inactive while the count is zero; the first
    // AddFlower brings them up.
    ASSERT_NE(p->GetFlowerDigits(), nullptr);
    EXPECT_FALSE(p->GetFlowerDigits()->IsActive());
    p->AddFlower();
    p->AddFlower();
    EXPECT_TRUE(p->GetFlowerDigits()->IsActive());
    EXPECT_EQ(p->GetFlowerDigits()->GetValue(), 2);

    p->ShowTingMark();
    p->ShowOuterTingMark();
    p->ShowDanceBadge();
    p->ShowReady();
    EXPECT_TRUE(p->GetTingMark()->IsActive());
    EXPECT_TRUE(p->GetOuterTingMark()->IsActive());
    EXPECT_TRUE(p->GetDanceBadge()->IsActive());

    // Ends the round but not the seating: the flower count, marks, badge and ready animation go,
    // while the chair and the plate itself stay. Reset is the call that also drops the chair.
    p->ClearRound();
    EXPECT_EQ(p->GetFlowerCount(), 0);
    EXPECT_FALSE(p->GetFlowerDigits()->IsActive());
    EXPECT_FALSE(p->GetTingMark()->IsActive());
    EXPECT_FALSE(p->GetOuterTingMark()->IsActive());
    EXPECT_FALSE(p->GetDanceBadge()->IsActive());
    EXPECT_FALSE(p->GetAnimation()->IsActive());
    EXPECT_EQ(p->GetChair(), 2) << "the round's clear keeps the chair";
    EXPECT_TRUE(p->IsActive());
}

TEST_F(PlayerBoardTest, BankerDiceNeedTwoThrownDice) {
    CKwzpPlayerBoard* p = Plate(2);
    p->SetChair(0);
    const struct {
        int dice[2];
        bool shown;
    } cases[] = {{{0, 4}, false}, {{4, -1}, false}, {{3, 5}, true}, {{0, 4}, true}};
    // The last case: a zero leaves the dice cleared but does not hide them.
    for (const auto& c : cases) {
        // The cases share one plate and their order matters. {0, 4} is not shown at first because
        // nothing was visible before it, but the same pair after {3, 5} leaves the surface active.
        p->ShowBankerDice(c.dice);
        EXPECT_EQ(p->GetDiceSurface()->IsActive() != 0, c.shown) << c.dice[0] << "," << c.dice[1];
    }
    // Since a zero does not hide the dice, Reset is what has to take them away here.
    p->Reset();
    EXPECT_FALSE(p->GetDiceSurface()->IsActive());
}

// The dealer's dice lie beside the plate, past its outer mark, at every seat and size.
TEST_F(PlayerBoardTest, BankerDiceKeepOffThePlateAndItsMarks) {
    AddPicture("banker_dice", 20, 20);
    // The comparisons are strict, so boxes that only touch do not meet: with spans 0..10 and
    // 10..20, 10 > 10 is false.
    const auto meet = [](SceneEntity* a, SceneEntity* b) {
        return std::min(a->GetRight(), b->GetRight()) > std::max(a->GetLeft(), b->GetLeft()) &&
               std::min(a->GetBottom(), b->GetBottom()) > std::max(a->GetTop(), b->GetTop());
    };
    const int chairAtSeat[4] = {2, 3, 0, 1};
    for (const auto& v : {std::pair{800, 600}, std::pair{1366, 768}}) {
        SetView(v.first, v.second);
        for (int seat = 0; seat < 4; ++seat) {
            CKwzpPlayerBoard* p = Plate(seat);
            p->SetChair(chairAtSeat[seat]);
            p->Layout();
            const int dice[2] = {3, 5};
            p->ShowBankerDice(dice);
            SurfaceEntity* d = p->GetDiceSurface();
            ASSERT_TRUE(d->IsActive());
            EXPECT_FALSE(meet(d, p->GetBackground())) << v.first << " seat " << seat;
            // The outer ting mark is not shown in this test; the dice must keep clear of its place
            // all the same, so that showing it later causes no overlap.
            EXPECT_FALSE(meet(d, p->GetOuterTingMark())) << v.first << " seat " << seat;
        }
    }
}

// The top seat's tiles lie close beside the top plate's ends, and the control panel left of the
// own plate: those plates' marks stay within the plate's own width at every size.
TEST_F(PlayerBoardTest, MarksOfTheTopAndOwnPlatesStayWithinThePlatesWidth) {
    const int chairAtSeat[4] = {2, 3, 0, 1};
    for (const auto& v : {std::pair{800, 600}, std::pair{1024, 768}, std::pair{1920, 1080}}) {
        SetView(v.first, v.second);
        for (int seat : {1, 3}) {
            // A new plate for each size, created after SetView, so no mark or position is carried
            // over from the size before.
            auto* p = new CKwzpPlayerBoard(board, seat);
            board->AddChild(p);
            p->Create(seat);
            p->SetChair(chairAtSeat[seat]);
            p->Layout();
            p->SetAutoPlay(1);
            p->ShowOuterTingMark();
            p->ShowDanceBadge();
            SurfaceEntity* plate = p->GetBackground();
            std::vector<std::pair<const char*, PictureEntity*>> marks = {{"auto-play", p->GetBadge()}};
            // The ting mark and dance badge are held to the plate's width only on the top plate;
            // on the own plate just the auto-play badge is.
            if (seat == 1) marks.insert(marks.end(), {{"ting", p->GetOuterTingMark()}, {"dance", p->GetDanceBadge()}});
            for (const auto& [what, mark] : marks) {
                ASSERT_TRUE(mark->IsActive()) << what;
                EXPECT_GE(mark->GetLeft(), plate->GetLeft()) << v.first << " seat " << seat << " " << what;
                EXPECT_LE(mark->GetRight(), plate->GetRight()) << v.first << " seat " << seat << " " << what;
            }
        }
    }
}

// A long name keeps off every mark lying over its plate (on the top plate the ting mark and the
// dance badge lie inside it, past the badge): it is centred in the room they leave and cut to it.
TEST_F(PlayerBoardTest, LongNamesKeepOffTheMarksOnThePlate) {
    const int chairAtSeat[4] = {2, 3, 0, 1};
    for (const char* name : {"一二三四五六七八", "一二三四五六七八九十一二三四五六", "abcdefghijklmnopqrstuvwxyz01"}) {
        for (int seat = 0; seat < 4; ++seat) {
            SCOPED_TRACE(std::string(name) + " seat " + std::to_string(seat));
            // The name has to be in place before SetChair, which is when the plate takes up the
            // seated player.
            SetSeat(chairAtSeat[seat], 600 + seat, name);
            auto* p = new CKwzpPlayerBoard(board, seat);
            board->AddChild(p);
            p->Create(seat);
            // Not laid out: the plate stands unturned, its pixels run along the scene's x.
            p->SetChair(chairAtSeat[seat]);
            // The marks come after the name was first drawn, so the plate has to fit the name
            // again as each one takes room.
            p->SetAutoPlay(1);
            p->ShowTingMark();
            p->ShowOuterTingMark();
            p->ShowDanceBadge();
            p->AddFlower();
            SurfaceEntity* s = p->GetBackground();
            // The plate, the character and the flower flag are plain grey: the rest is the name.
            int first = -1, last = -1;
            // Walks the columns from left to right, so first keeps the leftmost column with ink
            // and last ends on the rightmost.
            for (int x = 0; x < s->GetSurfaceWidth(); ++x)
                for (int y = 0; y < s->GetSurfaceHeight(); ++y)
                    if (s->GetPixelColour(x, y) != 0x808080) {
                        if (first < 0) first = x;
                        last = x;
                    }
            ASSERT_GE(first, 0);
            // Without a minimum width, a name cut down to almost nothing would pass the overlap
            // checks below.
            EXPECT_GE(last - first + 1, 80) << "the name is still there";
            // Marks report scene positions and the ink is in plate columns; subtracting the
            // plate's left edge brings both to the same scale.
            const double L = s->GetLeft();
            for (SceneEntity* mark :
                 std::initializer_list<SceneEntity*>{p->GetBadge(), p->GetTingMark(), p->GetOuterTingMark(),
                                                     p->GetDanceBadge(), p->GetFlowerDigits()}) {
                // Hidden marks and marks lying wholly beside the plate take no room from the name.
                if (!mark->IsActive() || mark->GetRight() <= L || mark->GetLeft() >= s->GetRight()) continue;
                // A mark from 100 to 120 covers columns 100 to 119, so the ink must end at 99 or
                // earlier, or start at 120 or later.
                EXPECT_TRUE(last < mark->GetLeft() - L || first >= mark->GetRight() - L)
                    << "name's ink " << first << ".." << last << ", mark " << Where(mark) << " on the plate from " << L;
            }
        }
    }
}

TEST_F(PlayerBoardTest, AutoPlayAndOfflinePulseThreeTimesThenStay) {
    CKwzpPlayerBoard* p = Plate(3);
    p->SetChair(1);
    PictureEntity* badge = p->GetBadge();
    ASSERT_NE(badge, nullptr);
    // Auto-play is not switched off before the offline pass, so SetOffline has to start a new
    // pulse on a badge that is already showing and has settled.
    for (int offline = 0; offline < 2; ++offline) {
        if (offline)
            p->SetOffline(1);
        else
            p->SetAutoPlay(1);
        EXPECT_TRUE(badge->IsActive());
        Run(1000);
        EXPECT_LT(badge->GetAlpha(), 1.0) << "pulsing";
        Run(12000);
        EXPECT_TRUE(badge->IsActive());
        EXPECT_DOUBLE_EQ(badge->GetAlpha(), 1.0) << "three cycles end at full opacity";
        // One reading of 1.0 could be the peak of a running pulse; a second one later shows that
        // the badge is steady.
        Run(1000);
        EXPECT_DOUBLE_EQ(badge->GetAlpha(), 1.0) << "and the pulse has ended";
    }
    EXPECT_EQ(p->IsOffline(), 1);
    p->SetOffline(0);
    EXPECT_EQ(p->IsOffline(), 0);
    // Without a rank the badge goes away at full opacity.
    EXPECT_FALSE(badge->IsActive());
    EXPECT_DOUBLE_EQ(badge->GetAlpha(), 1.0);
}

TEST_F(PlayerBoardTest, AutoPlayOffBringsTheRankBadgeBack) {
    // The match mode and the player's record are set before SetChair, because the rank badge is
    // expected as soon as the chair is bound.
    App()->SetMatchMode(1);
    GameMatchPlayerRecord* player = app->MatchPlayer(1);
    ASSERT_NE(player, nullptr);
    player->valueFlag = 1;
    player->value = 4;
    CKwzpPlayerBoard* p = Plate(3);
    p->SetChair(1);
    PictureEntity* badge = p->GetBadge();
    EXPECT_TRUE(badge->IsActive());
    EXPECT_EQ(badge->GetWidth(), 32) << "the rank badge";
    p->SetAutoPlay(1);
    EXPECT_EQ(badge->GetWidth(), 36) << "the auto-play picture";
    // Stops in the middle of the pulse, where the opacity is below 1, so the last check proves
    // that switching auto-play off also restores full opacity.
    Run(1000);
    p->SetAutoPlay(0);
    EXPECT_TRUE(badge->IsActive());
    EXPECT_EQ(badge->GetWidth(), 32);
    EXPECT_DOUBLE_EQ(badge->GetAlpha(), 1.0);
}

TEST_F(PlayerBoardTest, TheMahjongLayersPlateHighlightsAndKeepsItsBadgeRight) {
    auto* plate = new CMahjongPlayerBoard(board, 3);
    board->AddChild(plate);
    plate->Create(3);
    plate->SetChair(1);
    // This class centres its badge 5 px inside the plate's right edge.
    EXPECT_EQ(plate->GetBadge()->GetX(), plate->GetBackground()->GetRight() - 5);
    // Unlike CKwzpPlayerBoard, this class does draw frame 1 for the highlight.
    plate->SetHighlight(1);
    EXPECT_EQ(plate->GetDrawnFrame(), 1);
    plate->SetHighlight(0);
    ObjectEvent enter = MakeObjectEvent(plate->GetId(), Wire(PlateEvent::PointerEnter), 0, 0);
    plate->HandleEvent(&enter);
    EXPECT_EQ(plate->GetDrawnFrame(), 2);
    // Its auto-play pulse does not end by itself.
    plate->SetAutoPlay(1);
    // Well past the 13000 after which the other class's three cycles are over.
    Run(20000);
    double lowest = 1.0;
    // Samples 20 times over 4000 and keeps the lowest value, since a single reading could fall on
    // a moment of full opacity.
    for (int i = 0; i < 20; ++i) {
        Run(200);
        lowest = std::min(lowest, plate->GetBadge()->GetAlpha());
    }
    EXPECT_LT(lowest, 1.0);
}

TEST_F(PlayerBoardTest, ResetForgetsTheChairAndAnUnknownChairChangesNothing) {
    CKwzpPlayerBoard* p = Plate(3);
    p->SetChair(1);
    // An invalid chair is ignored instead of clearing the plate; only Reset takes the chair back
    // to -1.
    p->SetChair(-1);
    EXPECT_EQ(p->GetChair(), 1);
    EXPECT_TRUE(p->IsActive());
    p->AddFlower();
    p->Reset();
    EXPECT_EQ(p->GetChair(), -1);
    EXPECT_FALSE(p->IsActive());
    EXPECT_EQ(p->GetFlowerCount(), 0);
    // The bindings have to go with the chair, or the plate would still answer for a player who is
    // no longer seated there.
    EXPECT_EQ(Bindings(p->GetBackground(), EVT_MOUSE_ENTER), 0);
    // Nothing is drawn without a chair.
    p->SetHighlight(0);
    ObjectEvent enter = MakeObjectEvent(p->GetId(), Wire(PlateEvent::PointerEnter), 0, 0);
    p->HandleEvent(&enter);
    EXPECT_EQ(p->GetDrawnFrame(), 0);
}

TEST_F(PlayerBoardTest, LongNamesAreCutByBytes) {
    // Up to nine bytes stay whole; a longer name keeps its first eight and gets two dots. A
    // Chinese character counts as two bytes here, so six make 12 and four of them (8 bytes)
    // remain.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"", ""}, {"123456789", "123456789"}, {"1234567890", "12345678.."}, {"一二三四五六", "一二三四.."}};
    char out[64];
    for (const auto& c : cases) {
        // Filling the buffer with 'x' exposes a missing terminator: without its closing zero the
        // result would run on into the filler and not compare equal, even for the empty name.
        std::memset(out, 'x', sizeof out);
        Plate(0)->ShortenName(c.in, out);
        EXPECT_STREQ(out, c.out) << c.in;
    }
}

}  // namespace
}  // namespace boardtest
