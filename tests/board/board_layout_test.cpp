// The board's layout at the four window sizes of the tiers: where each control the board creates
// lies (its rectangle), for a board rectangle that the main view would give it.
#include <gtest/gtest.h>

#include <cmath>

#include "board/recording_board.h"
#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/button.h"

namespace boardtest {
namespace {

struct Rect {
    double l, t, r, b;
    bool operator==(const Rect& o) const { return l == o.l && t == o.t && r == o.r && b == o.b; }
};

std::ostream& operator<<(std::ostream& os, const Rect& r) {
    return os << "(" << r.l << "," << r.t << ")-(" << r.r << "," << r.b << ")";
}

Rect RectOf(SceneEntity* e) {
    return e ? Rect{e->GetLeft(), e->GetTop(), e->GetRight(), e->GetBottom()} : Rect{-1, -1, -1, -1};
}

// One window size: the view, the board's rectangle in it, and the rectangles expected there.
struct LayoutCase {
    int viewW, viewH;
    EntityRect board;
    int tier;
    Rect start, slogan, cardView, dice0, dice1, skill, autoPlay, volume, sort, hideSkill, volumePanel, musicSwitch,
        effectSwitch, subsidy, handType;
};

// Picture sizes (recording_board.cpp): start 120x48, slogan 300x30, card view 80x30, skill panel
// 200x60, its buttons 40x40 and 20x40, volume panel 220x300, switches 30x30, subsidy 50x30, hand
// type 60x20, dice 40x40. Board rectangles as the main view gives them (frame 1, title 25,
// bottom 4, side panel 250 or folded).
const LayoutCase kCases[] = {
    // 800x600: tier 800 (m2 72), a paint height of 600 puts the start button 15 lower.
    {800,
     600,
     {1, 25, 799, 596},
     800,
     // start: y = trunc(596 - 35 - 72 - 24 + 10) + 15 = 490, x = 798 / 2 = 399
     {339, 466, 459, 514},
     {254, 522, 554, 552},
     {1, 566, 81, 596},
     // dice: x = 1 + 399 -/+ 53, y = 25 + (571 - 99) / 2 - 35 = 226
     {327, 206, 367, 246},
     {433, 206, 473, 246},
     // skill panel tucked (hide-skill hidden): x = 1 - 100 + 40 = -59, y = 596 - 30 + 2 = 568
     {-159, 538, 41, 598},
     {-156, 551, -116, 591},
     {-115, 551, -75, 591},
     {-75, 551, -35, 591},
     {-24, 548, -4, 588},
     // volume panel on the skill panel: (1 + 110, 538 - 150)
     {1, 238, 221, 538},
     {43, 488, 73, 518},
     {147, 488, 177, 518},
     // subsidy: (1 + 798 - 25 - 6, 25 + 571 - 25 - 6), the own row of this board's small tiles
     // left free; hand type: (1 + 798 - 30 - 2, 25 + 571 - 30 - 2)
     {743, 550, 793, 580},
     {737, 554, 797, 574}},
    // 1024x768 with the side panel folded: tier 1024 (m2 78).
    {1024,
     768,
     {1, 25, 1023, 764},
     1024,
     {451, 613, 571, 661},
     {366, 669, 666, 699},
     {1, 734, 81, 764},
     {439, 290, 479, 330},
     {545, 290, 585, 330},
     {-159, 706, 41, 766},
     {-156, 719, -116, 759},
     {-115, 719, -75, 759},
     {-75, 719, -35, 759},
     {-24, 716, -4, 756},
     {1, 406, 221, 706},
     {43, 656, 73, 686},
     {147, 656, 177, 686},
     {967, 718, 1017, 748},
     {961, 722, 1021, 742}},
    // 1024x768 with the side panel open: the board is narrower than 800, so tier 800.
    {1024,
     768,
     {1, 25, 771, 764},
     800,
     // start: y = trunc(764 - 35 - 72 - 24 + 10) = 643, x = 385
     {325, 619, 445, 667},
     {240, 675, 540, 705},
     {1, 734, 81, 764},
     {313, 290, 353, 330},
     {419, 290, 459, 330},
     {-159, 706, 41, 766},
     {-156, 719, -116, 759},
     {-115, 719, -75, 759},
     {-75, 719, -35, 759},
     {-24, 716, -4, 756},
     {1, 406, 221, 706},
     {43, 656, 73, 686},
     {147, 656, 177, 686},
     {715, 718, 765, 748},
     {709, 722, 769, 742}},
    // 1366x768: tier 1366 (m2 86).
    {1366,
     768,
     {1, 25, 1113, 764},
     1366,
     {496, 605, 616, 653},
     {411, 661, 711, 691},
     {1, 734, 81, 764},
     {484, 290, 524, 330},
     {590, 290, 630, 330},
     {-159, 706, 41, 766},
     {-156, 719, -116, 759},
     {-115, 719, -75, 759},
     {-75, 719, -35, 759},
     {-24, 716, -4, 756},
     {1, 406, 221, 706},
     {43, 656, 73, 686},
     {147, 656, 177, 686},
     {1057, 718, 1107, 748},
     {1051, 722, 1111, 742}},
    // 1920x1080: tier 1600 (m2 94).
    {1920,
     1080,
     {1, 25, 1667, 1076},
     1600,
     {773, 909, 893, 957},
     {688, 965, 988, 995},
     {1, 1046, 81, 1076},
     {761, 446, 801, 486},
     {867, 446, 907, 486},
     {-159, 1018, 41, 1078},
     {-156, 1031, -116, 1071},
     {-115, 1031, -75, 1071},
     {-75, 1031, -35, 1071},
     {-24, 1028, -4, 1068},
     {1, 718, 221, 1018},
     {43, 968, 73, 998},
     {147, 968, 177, 998},
     {1611, 1030, 1661, 1060},
     {1605, 1034, 1665, 1054}},
};

using LayoutTest = RecordingBoardTest;

TEST_F(LayoutTest, ControlRectanglesAtTheFourWindowSizes) {
    for (const LayoutCase& c : kCases) {
        SCOPED_TRACE(std::to_string(c.viewW) + "x" + std::to_string(c.viewH));
        paint->SetViewSize(c.viewW, c.viewH);
        rec->SetLayoutRect(&c.board);
        EXPECT_EQ(rec->Geometry().GetTier(), c.tier);
        EXPECT_EQ(RectOf(rec->m_btnStartGame), c.start);
        EXPECT_EQ(RectOf(rec->m_sloganSurface), c.slogan);
        EXPECT_EQ(RectOf(rec->m_btnAskCardView), c.cardView);
        EXPECT_EQ(RectOf(rec->m_dice[0]), c.dice0);
        EXPECT_EQ(RectOf(rec->m_dice[2]), c.dice0);
        EXPECT_EQ(RectOf(rec->m_dice[1]), c.dice1);
        EXPECT_EQ(RectOf(rec->m_dice[3]), c.dice1);
        EXPECT_EQ(RectOf(rec->m_skillPanel), c.skill);
        EXPECT_EQ(RectOf(rec->m_btnAutoPlay), c.autoPlay);
        EXPECT_EQ(RectOf(rec->m_btnVolume), c.volume);
        EXPECT_EQ(RectOf(rec->m_btnSort), c.sort);
        EXPECT_EQ(RectOf(rec->m_btnHideSkill), c.hideSkill);
        EXPECT_EQ(RectOf(rec->m_btnShowSkill), c.hideSkill);
        EXPECT_EQ(RectOf(rec->m_volumePanel), c.volumePanel);
        EXPECT_EQ(RectOf(rec->m_btnMusicSwitch), c.musicSwitch);
        EXPECT_EQ(RectOf(rec->m_btnEffectSwitch), c.effectSwitch);
        EXPECT_EQ(RectOf(rec->m_btnSubsidy), c.subsidy);
        EXPECT_EQ(RectOf(rec->m_handTypePicture), c.handType);
    }
}

TEST_F(LayoutTest, OpenSkillPanelLiesAtTheLeftEdge) {
    paint->SetViewSize(1024, 768);
    rec->m_btnHideSkill->Activate();
    const EntityRect board{5, 25, 771, 764};
    rec->SetLayoutRect(&board);
    EXPECT_EQ(RectOf(rec->m_skillPanel), (Rect{5, 706, 205, 766}));
    // left0 = 8, bw = 40
    EXPECT_EQ(RectOf(rec->m_btnAutoPlay), (Rect{8, 719, 48, 759}));
    EXPECT_EQ(RectOf(rec->m_btnHideSkill), (Rect{140, 716, 160, 756}));
}

TEST_F(LayoutTest, StartButtonDropsOnShortPaintAreasAndIgnoresTheLeftEdge) {
    const EntityRect board{40, 0, 1064, 700};
    for (int ph : {600, 601}) {
        paint->SetViewSize(1400, ph);
        rec->SetLayoutRect(&board);
        // y = trunc(700 - 35 - m2 - 24 + 10) (+15 at 600); tier 1366 needs a height above 600.
        const int m2 = rec->Geometry().GetMetrics()[1];
        const double y = (700 - 35 - m2 - 24 + 10) + (ph <= 600 ? 15 : 0);
        EXPECT_EQ(rec->m_btnStartGame->GetX(), 512.0) << ph;
        EXPECT_EQ(rec->m_btnStartGame->GetY(), y) << ph;
        EXPECT_EQ(rec->m_sloganSurface->GetX(), 517.0) << ph;
    }
}

TEST_F(LayoutTest, QrBoardHiddenWhenTheWindowDoesNotFillTheWorkArea) {
    // Without a main view the QR controls keep their state (shown here; they are made hidden).
    const ObjectEvent toggle = MakeObjectEvent(rec->GetId(), 80001166, 0, 0);
    rec->HandleEvent(&toggle);
    paint->SetViewSize(1024, 768);
    const EntityRect board{1, 25, 771, 764};
    rec->SetLayoutRect(&board);
    EXPECT_TRUE(rec->m_qr.background->IsActive());
    // A window that fills the work area: the background (180 x 210 here: 200 x 220) at the top right.
    FakeView view;
    app->view = &view;
    rec->SetLayoutRect(&board);
    EXPECT_TRUE(rec->m_qr.background->IsActive());
    EXPECT_EQ(rec->m_qr.background->GetX(), 1 + 770 - 90 - 100 - 30);
    EXPECT_EQ(rec->m_qr.background->GetY(), 25 + 65 + 110);
    // A smaller window: hidden by every layout, whatever its state before.
    view.fit = 0;
    rec->SetLayoutRect(&board);
    EXPECT_FALSE(rec->m_qr.background->IsActive());
    rec->m_qr.background->Activate();
    rec->SetLayoutRect(&board);
    EXPECT_FALSE(rec->m_qr.background->IsActive());
    app->view = nullptr;
}

TEST_F(LayoutTest, SpritesPastTheWallKeepTheirPlaceAndNameBoardsLayOut) {
    CKwzpCardLayer* last = rec->Pool().At(167);
    ASSERT_NE(last, nullptr);
    last->MoveTo(-500, -600);
    for (int s = 0; s < 4; ++s) rec->Plate(s)->log.clear();
    paint->SetViewSize(1366, 768);
    const EntityRect board{1, 25, 1113, 764};
    rec->SetLayoutRect(&board);
    EXPECT_EQ(last->GetX(), -500);
    EXPECT_EQ(last->GetY(), -600);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(rec->Plate(s)->log, std::vector<std::string>{"Layout"}) << s;
}

// The result and settings windows lie at the board's centre, but stay inside the window where the
// side panel narrows the board below their width (800x600 with the panel open: a board 548 wide).
TEST_F(LayoutTest, CentredWindowsStayInsideTheWindow) {
    SurfaceEntity* result = rec->CreateSurface(640, 460, 0xFF00FF);
    rec->m_resultBoard = result;
    struct Case {
        int viewW, viewH;
        EntityRect board;
        Rect expected;
    } cases[] = {
        // Wide enough: the board's centre, (1 + 399, 25 + 285).
        {800, 600, {1, 25, 799, 596}, {80, 80, 720, 540}},
        // The side panel open: centred at 1 + 274 the window would start at -45.
        {800, 600, {1, 25, 549, 596}, {0, 80, 640, 540}},
        // Narrower than the window and shorter: its left and top edges stay in view.
        {600, 400, {1, 25, 400, 396}, {0, 0, 640, 460}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.board.right) + "x" + std::to_string(c.viewH));
        paint->SetViewSize(c.viewW, c.viewH);
        rec->SetLayoutRect(&c.board);
        EXPECT_EQ(RectOf(result), c.expected);
    }
}

}  // namespace
}  // namespace boardtest
