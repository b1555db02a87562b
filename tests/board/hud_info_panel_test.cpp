// The round information panel beside the clock and the joker display in the table's corner.
#include "board/hud/kwzp_info_panel.h"
#include "board/hud_fixture.h"

namespace boardtest {
namespace {

class InfoPanelTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        CreateControls();
    }
    uint32_t Pixel(int x, int y) { return board->InfoPanel().m_infoSurface->GetPixelColour(x, y); }
    // Every wall tile taken: nothing left in the wall.
    void EmptyWall() {
        for (int p = 0; p < kWallEntries; ++p)
            if (CKwzpCardLayer* t = board->Wall().WallTile(p)) t->m_present = 0;
    }
};

TEST_F(InfoPanelTest, HidingFirstCreatesThePanelHidden) {
    board->InfoPanel().ShowInfoPanel(0);
    ASSERT_NE(board->InfoPanel().m_infoSurface, nullptr);
    EXPECT_FALSE(board->InfoPanel().m_infoSurface->IsActive());
    EXPECT_NE(board->InfoPanel().m_baseSilverDigits, nullptr);
    EXPECT_NE(static_cast<KwzpInfoPanel&>(board->InfoPanel()).m_tilesLeftDigits, nullptr);
    EXPECT_FALSE(board->InfoPanel().m_baseSilverDigits->IsActive()) << "the renderers are never shown";
    // Shown again later: the same panel fades in.
    SurfaceEntity* panel = board->InfoPanel().m_infoSurface;
    board->InfoPanel().ShowInfoPanel(1);
    EXPECT_EQ(board->InfoPanel().m_infoSurface, panel);
    EXPECT_TRUE(panel->IsActive());
    EXPECT_DOUBLE_EQ(panel->GetAlpha(), 0.0);
    Run(2000);
    EXPECT_DOUBLE_EQ(panel->GetAlpha(), 1.0);
}

TEST_F(InfoPanelTest, FormAndPlaceFollowTheWindow) {
    const struct {
        int viewH;
        EntityRect rect;
        int w, h;
        // Top-left of the stake's digits and of the tiles-left digits; their unit glyphs follow.
        int stakeX, stakeY, leftX, leftY, digitW;
        int labelX, labelY;
    } cases[] = {
        {600, {0, 0, 1024, 600}, 132, 56, 60, 8, 60, 33, 8, 1, 8},
        {601, {0, 0, 1024, 601}, 160, 84, 75, 20, 75, 55, 11, 15, 14},
        {768, {100, 50, 900, 650}, 160, 84, 75, 20, 75, 55, 11, 15, 14},
    };
    EmptyWall();
    for (const auto& c : cases) {
        SetView(1024, c.viewH, c.rect);
        board->InfoPanel().ShowInfoPanel(1);
        SurfaceEntity* p = board->InfoPanel().m_infoSurface;
        EXPECT_EQ(p->GetSurfaceWidth(), c.w) << c.viewH;
        EXPECT_EQ(p->GetSurfaceHeight(), c.h) << c.viewH;
        const int W = c.rect.right - c.rect.left, H = c.rect.bottom - c.rect.top;
        EXPECT_EQ(p->GetLeft(), c.rect.left + W / 2) << "the left edge on the centre line";
        EXPECT_EQ(p->GetY(), c.rect.top + H / 2 - 35);
        // "0两" and "0张": a white digit, then the red unit glyph; the blue label before them.
        EXPECT_EQ(Pixel(c.stakeX + 1, c.stakeY + 1), 0xFFFFFFu) << c.viewH;
        EXPECT_EQ(Pixel(c.stakeX + c.digitW + 2, c.stakeY + 2), 0x0000FFu) << c.viewH;
        EXPECT_EQ(Pixel(c.leftX + 1, c.leftY + 1), 0xFFFFFFu) << c.viewH;
        EXPECT_EQ(Pixel(c.leftX + c.digitW + 2, c.leftY + 2), 0x0000FFu) << c.viewH;
        EXPECT_EQ(Pixel(c.labelX + 1, c.labelY + 1), 0xFF0000u) << c.viewH;
        EXPECT_EQ(Pixel(c.w - 2, c.h - 2), 0x202020u) << c.viewH;
    }
    // Switching forms back and forth gives the renderers no new surfaces.
    const size_t before = board->InfoPanel().m_baseSilverDigits->GetComponents().size();
    SetView(1024, 600);
    board->InfoPanel().DrawInfoPanel();
    SetView(1024, 768);
    board->InfoPanel().DrawInfoPanel();
    EXPECT_EQ(board->InfoPanel().m_baseSilverDigits->GetComponents().size(), before);
}

TEST_F(InfoPanelTest, TilesLeftCountsTheWallTilesStillShown) {
    EmptyWall();
    EXPECT_EQ(board->GetTilesLeft(), 0);
    ASSERT_TRUE(Store(SampleTable()));
    board->RestoreTable();
    const int left = board->GetTilesLeft();
    EXPECT_GT(left, 0);
    int taken = 0;
    for (int p = 0; p < kWallEntries && taken < 3; ++p)
        if (CKwzpCardLayer* t = board->Wall().WallTile(p); t && t->m_present) {
            t->m_present = 0;
            ++taken;
        }
    EXPECT_EQ(board->GetTilesLeft(), left - 3);
}

TEST_F(InfoPanelTest, JokerPanelSitsInTheTopLeftCornerAtEveryRedraw) {
    SetView(1024, 768, EntityRect{100, 50, 900, 650});
    board->InfoPanel().ShowInfoPanel(1);
    SurfaceEntity* back = board->m_joker.m_jokerInfoBack;
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->IsActive());
    EXPECT_EQ(back->GetX(), 100 + 2 + 40);
    EXPECT_EQ(back->GetY(), 50 + 5 + 48);
    EXPECT_EQ(board->m_joker.m_jokerInfoTile->GetX(), 142);
    EXPECT_EQ(board->m_joker.m_jokerInfoTile->GetY(), 103 + 11);
    EXPECT_EQ(board->m_joker.m_jokerInfoTile->GetSurfaceWidth(), 26);
    EXPECT_EQ(board->m_joker.m_jokerInfoTile->GetSurfaceHeight(), 38);
    // A round without joker draws frame 0; the panel moves with the board at the next redraw.
    SetView(1024, 768, EntityRect{0, 0, 1024, 768});
    board->InfoPanel().DrawInfoPanel();
    EXPECT_EQ(back->GetX(), 42);
    EXPECT_EQ(back->GetY(), 53);
}

TEST_F(InfoPanelTest, JokerAnimationPicksTheTiersPictureAndEnds) {
    const struct {
        int viewW, boardW;
        int pictureW, offset;
    } cases[] = {
        {1023, 1023, 80, -12}, {1366, 799, 80, -12},  {1024, 1024, 86, -10},
        {1365, 1000, 86, -10}, {1366, 1366, 92, -10}, {1600, 1600, 100, -10},
    };
    for (const auto& c : cases) {
        SetView(c.viewW, 768, EntityRect{0, 0, c.boardW, 768});
        board->PlayJokerAnimation();
        PictureEntity* flash = board->m_jokerDisplay;
        ASSERT_NE(flash, nullptr);
        EXPECT_EQ(flash->GetWidth(), c.pictureW) << c.viewW << " / " << c.boardW;
        // No drawn tile: the picture stands at (0, offset).
        EXPECT_EQ(flash->GetX(), 0);
        EXPECT_EQ(flash->GetY(), c.offset);
        EXPECT_TRUE(flash->IsActive());
        Run(300);
        EXPECT_FALSE(flash->IsActive()) << "its end deactivates it";
    }
    EXPECT_EQ(hud->seen[Wire(BoardEvent::JokerShown)], 6);

    // Over a drawn tile: the tile takes the joker mark, the picture stands over it.
    CKwzpCardLayer* drawn = board->Hand().OwnHandSlot(0);
    ASSERT_NE(drawn, nullptr);
    drawn->MoveTo(300.6, 500.4);
    SetView(1024, 768);
    board->PlayJokerAnimation();
    EXPECT_EQ(drawn->m_jokerMark, 1);
    EXPECT_EQ(board->m_jokerDisplay->GetX(), static_cast<int>(drawn->GetX()));
    EXPECT_EQ(board->m_jokerDisplay->GetY(), static_cast<int>(drawn->GetY()) - 10);
}

}  // namespace
}  // namespace boardtest
