// The controls on the narrow table (an 800x600 window with the side panel open: a board 536 wide
// whose tile pictures shrink to 3/4) against the tiles of every seat, with the skin's sizes of the
// tiles and buttons; the wider boards beside it keep their places.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "board/hud/kwzp_info_panel.h"
#include "board/hud_fixture.h"
#include "board/view/wall_view.h"

namespace boardtest {
namespace {

using Board = HudBoardSize;

const Board kNarrow{"800x600 panel open", 800, 600, {1, 25, 537, 596}, true};
const Board kBoards[] = {
    kNarrow,
    {"800x600 panel folded", 800, 600, {1, 25, 787, 596}, false},
    {"1024x768 panel open", 1024, 768, {1, 25, 761, 764}, true},
};

class NarrowBoardTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        // The skin's sizes: the claim buttons are narrower than the fixture's, and the tiles of
        // the 800 tier (standing, lying, the side seats' standing tiles, face-down ones).
        for (const char* b : {"btn_Guo_big", "btn_Hu_big", "btn_Gang_big", "btn_Peng_big", "btn_Chi_big"})
            AddPicture(b, 44, 40);
        for (const char* t : {"800_largecard", "800_tancard"}) AddPicture(t, 50, 72);
        for (const char* t : {"800_middle0", "800_middle2", "1366_deal02"}) AddPicture(t, 36, 30);
        for (const char* t : {"800_middle1", "800_middle3", "1366_deal13", "800_side1"}) AddPicture(t, 26, 38);
        for (const char* t : {"800_side0", "800_side2"}) AddPicture(t, 20, 39);
        AddPicture("clock_hand_big", 80, 80);
        CreateControls();
    }
    void Open(const Board& b, const Snapshot& s) {
        ASSERT_TRUE(Store(s));
        board->Geometry().SetSidePanelOpen(b.panelOpen);
        SetView(b.viewW, b.viewH, b.rect);
        board->RestoreTable();
        board->OnLayout();
    }
    // The tiles on the table (in the pool, placed and shown).
    std::vector<CKwzpCardLayer*> ShownTiles(int place = -1) {
        std::vector<CKwzpCardLayer*> out;
        for (CKwzpCardLayer* t : board->Pool())
            if (t && t->m_place != PLACE_FREE && t->m_present && t->IsActive() && (place < 0 || t->m_place == place))
                out.push_back(t);
        return out;
    }
    // Discards as far as their rows reach: 21 before and after the own seat (the second row
    // spans what a full one does, a third lies within the first two), 18 in the side seats'
    // columns (a third lies between them). The restore's sprites run short past that.
    static Snapshot FullDiscards() {
        Snapshot s = SampleTable();
        // Tiles the sample's hands and melds do not hold.
        const std::set<int32_t> held = {40,  45,  46,  47,  49,  58,  72,  73,  74,
                                        100, 108, 110, 111, 115, 117, 122, 124, 129};
        int32_t next = 28;
        for (int chair = 0; chair < 4; ++chair) {
            std::vector<int32_t> tiles;
            while (tiles.size() < (chair % 2 ? 21u : 18u)) {
                if (!held.count(next)) tiles.push_back(next);
                ++next;
            }
            s.Discards(chair, tiles);
        }
        return s;
    }
};

TEST_F(NarrowBoardTest, ClaimRowAndDeclarationsClearTheRightSeatsMelds) {
    const struct {
        const Board& board;
        int chi;
        bool fullWall;  // a round's start: every stack of the own wall still stands
        double passX;   // where the pass button stands
    } cases[] = {
        // The row's peng ends 4 px left of the right seat's melds (their left edge 442.5).
        {kNarrow, 0, false, 274},
        {kNarrow, 0, true, 274},
        {kNarrow, 1, true, 230},
        // Elsewhere the row keeps its place.
        {kBoards[1], 0, false, 509},
        {kBoards[2], 0, false, 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.board.name) + (c.chi ? " with chi" : "") + (c.fullWall ? " full wall" : ""));
        Snapshot s = SampleTable();
        s.Word(kwzp_record::RI_CHI_ALLOWED, c.chi);
        Open(c.board, s);
        if (c.fullWall)
            for (int p = 0; p < kWallEntries; ++p)
                if (CKwzpCardLayer* t = board->Wall().WallTile(p); t && t->m_seat == 3) {
                    t->m_present = 1;
                    t->Activate();
                }
        board->Declare().ShowDeclareButtons(1, 0);
        board->ClaimRow().ShowClaimButtonRow(1);
        board->ClaimRow().LayoutClaimButtons();
        EXPECT_EQ(board->m_btnGuo->GetX(), c.passX);
        std::vector<Button*> shown;
        for (Button* b : {board->m_btnGuo, board->m_btnHu, board->m_btnGang, board->m_btnPeng, board->m_btnChi,
                          board->m_btnTing2, board->m_btnKouDaJiang, board->m_btnCancelTing2})
            if (b->IsActive()) shown.push_back(b);
        ASSERT_EQ(shown.size(), 7u + c.chi);
        const std::vector<CKwzpCardLayer*> tiles = ShownTiles();
        ASSERT_GT(tiles.size(), 60u);
        for (size_t i = 0; i < shown.size(); ++i) {
            Button* b = shown[i];
            EXPECT_GE(b->GetLeft(), c.board.rect.left) << b->GetCommand().code << " " << Where(b);
            EXPECT_LE(b->GetRight(), c.board.rect.right) << b->GetCommand().code << " " << Where(b);
            for (CKwzpCardLayer* t : tiles)
                EXPECT_FALSE(Meet(b, t)) << b->GetCommand().code << " " << Where(b) << " on seat " << t->m_seat
                                         << " place " << t->m_place << " " << Where(t);
            for (size_t j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(Meet(b, shown[j])) << b->GetCommand().code << " on " << shown[j]->GetCommand().code;
        }
    }
}

TEST_F(NarrowBoardTest, InfoPanelAndClockClearEverySeatsDiscards) {
    for (const Board& b : kBoards) {
        SCOPED_TRACE(b.name);
        Open(b, FullDiscards());
        board->InfoPanel().ShowInfoPanel(1);
        board->Clock().ShowClock();
        SceneEntity* panel = board->InfoPanel().m_infoSurface;
        SceneEntity* clock = board->Clock().ClockHand();
        ASSERT_NE(panel, nullptr);
        // The last of the 78 stands as the thrown tile at its seat.
        ASSERT_EQ(ShownTiles(PLACE_DISCARD).size() + ShownTiles(PLACE_THROWN).size(), 78u);
        for (SceneEntity* e : {panel, clock}) {
            EXPECT_GE(e->GetLeft(), b.rect.left) << Where(e);
            EXPECT_LE(e->GetRight(), b.rect.right) << Where(e);
            for (CKwzpCardLayer* t : ShownTiles())
                EXPECT_FALSE(Meet(e, t)) << Where(e) << " on seat " << t->m_seat << " place " << t->m_place << " "
                                         << Where(t);
        }
        EXPECT_FALSE(Meet(panel, clock)) << Where(panel) << " " << Where(clock);
        const int centre = b.rect.left + (b.rect.right - b.rect.left) / 2;
        if (&b == &kBoards[0]) {
            // Stacked on the centre line, the clock above the panel.
            EXPECT_EQ(panel->GetX(), centre);
            EXPECT_EQ(clock->GetX(), centre);
            EXPECT_LT(clock->GetBottom(), panel->GetTop());
        } else {
            // Side by side as ever: the clock's right edge and the panel's left edge on the line.
            EXPECT_EQ(panel->GetLeft(), centre);
            EXPECT_EQ(clock->GetRight(), centre);
            EXPECT_EQ(clock->GetY(), panel->GetY());
        }
    }
}

// The top seat's last discard shows enlarged on its plate: over its rows it hid its newest
// discards and its wall; it lies beside them, clear of the clock and the pot panel too.
TEST_F(NarrowBoardTest, TopSeatsThrownTileLiesClearOfItsTilesTheClockAndThePanel) {
    for (const Board& b : kBoards) {
        SCOPED_TRACE(b.name);
        Open(b, SampleTable());
        board->InfoPanel().ShowInfoPanel(1);
        board->Clock().ShowClock();
        CKwzpCardLayer* thrown = board->Discards().ThrownTile(1);
        ASSERT_TRUE(thrown && thrown->m_place == PLACE_THROWN && thrown->IsActive());
        // The plate stands kThrowPlateMargin / 2 past the tile on every side.
        const double m = kThrowPlateMargin / 2.0;
        const double l = thrown->GetLeft() - m, t = thrown->GetTop() - m;
        const double r = thrown->GetRight() + m, btm = thrown->GetBottom() + m;
        auto meets = [&](SceneEntity* e) {
            return e->GetLeft() < r && l < e->GetRight() && e->GetTop() < btm && t < e->GetBottom();
        };
        for (CKwzpCardLayer* tile : ShownTiles()) {
            if (tile == thrown || tile->m_seat != 1) continue;
            EXPECT_FALSE(meets(tile)) << Where(thrown) << " on place " << tile->m_place << " " << Where(tile);
        }
        for (SceneEntity* e : {static_cast<SceneEntity*>(board->Clock().ClockHand()),
                               static_cast<SceneEntity*>(board->InfoPanel().m_infoSurface)})
            EXPECT_FALSE(meets(e)) << Where(thrown) << " on " << Where(e);
    }
}

TEST_F(NarrowBoardTest, OwnRowStaysOnTheBoardAndTheRightSeatsMeldsKeepOffIt) {
    for (const Board& b : kBoards) {
        SCOPED_TRACE(b.name);
        Open(b, SampleTable());
        const std::vector<CKwzpCardLayer*> own = ShownTiles(PLACE_HAND), right = ShownTiles(PLACE_HAND);
        int ownTiles = 0, rightMelds = 0;
        for (CKwzpCardLayer* t : own) {
            if (t->m_seat != 3) continue;
            ++ownTiles;
            // Clear of the board's left edge, where a row cut at the edge would lose its first tile.
            EXPECT_GE(t->GetLeft(), b.rect.left + 4) << Where(t);
            EXPECT_LE(t->GetRight(), b.rect.right) << Where(t);
            for (CKwzpCardLayer* r : right)
                if (r->m_seat == 2 && r->m_meldKind != 0 && r->m_meldKind != 4) {
                    ++rightMelds;
                    EXPECT_FALSE(Meet(t, r)) << "own " << Where(t) << " right meld " << Where(r);
                }
        }
        EXPECT_GT(ownTiles, 10);
        EXPECT_GT(rightMelds, 0);
    }
}

// The control panel slides in at the round's start where it keeps off the own plate; on the
// narrow table it would lie on the plate's left end and stays tucked away (only its right end with
// the show arrow in the board), and a table narrowed under the slid-in panel tucks it away.
TEST_F(NarrowBoardTest, ControlPanelKeepsOffTheOwnPlate) {
    SetSeat(1, 501, "自己人");
    // The board made its plates before the fixture's pictures were in: the own plate is built
    // again at the skin's size.
    CKwzpPlayerBoard* own = HudPlate(board, 3);
    own->Create(3);
    own->SetChair(1);
    SurfaceEntity* panel = board->m_skillPanel;
    for (const Board& b : kBoards) {
        SCOPED_TRACE(b.name);
        Open(b, SampleTable());
        ASSERT_EQ(own->GetBackground()->GetWidth(), 240);
        panel->Deactivate();
        board->SkillPanel().ShowControlPanel();
        Run(3000);
        EXPECT_TRUE(panel->IsActive());
        EXPECT_FALSE(Meet(panel, own->GetBackground())) << Where(panel) << " " << Where(own->GetBackground());
        const bool narrow = &b == &kBoards[0];
        EXPECT_EQ(panel->GetLeft(), narrow ? b.rect.left + 40 - panel->GetWidth() : b.rect.left) << "slid in";
        EXPECT_EQ(board->m_btnShowSkill->IsActive() != 0, narrow);
        EXPECT_EQ(board->m_btnHideSkill->IsActive() != 0, !narrow);
    }
    // Slid in on the wide table (the earlier slides have tucked away by now), then the side panel
    // opens.
    Run(10000);
    Open(kBoards[1], SampleTable());
    panel->Deactivate();
    board->SkillPanel().ShowControlPanel();
    Run(3000);
    ASSERT_EQ(panel->GetLeft(), kBoards[1].rect.left);
    Open(kNarrow, SampleTable());
    EXPECT_FALSE(Meet(panel, own->GetBackground())) << Where(panel) << " " << Where(own->GetBackground());
    EXPECT_TRUE(board->m_btnShowSkill->IsActive());
    EXPECT_FALSE(board->m_btnHideSkill->IsActive());
    // Opened there by hand with its show button: it slides in clear of the plate and of the own
    // row and melds, inside the board, until it tucks itself away again.
    const ObjectEvent show = MakeObjectEvent(board->GetId(), Wire(BoardEvent::ButtonShowSkill), 0, 0);
    board->HandleEvent(&show);
    Run(3000);
    EXPECT_TRUE(board->m_btnHideSkill->IsActive());
    EXPECT_FALSE(Meet(panel, own->GetBackground())) << Where(panel) << " " << Where(own->GetBackground());
    EXPECT_EQ(panel->GetLeft(), kNarrow.rect.left);
    EXPECT_GE(panel->GetTop(), kNarrow.rect.top);
    for (CKwzpCardLayer* t : ShownTiles())
        EXPECT_FALSE(t->m_seat == 3 && Meet(panel, t)) << Where(panel) << " on place " << t->m_place << " " << Where(t);
    Run(10000);
    EXPECT_EQ(panel->GetLeft(), kNarrow.rect.left + 40 - panel->GetWidth()) << "tucked away";
    EXPECT_TRUE(board->m_btnShowSkill->IsActive());
}

}  // namespace
}  // namespace boardtest
