// What lies over the table finds room there: with the generated skin's pictures (tiles of every
// tier, the win picture, the buttons), the boards the main view gives at the usual window sizes,
// and the sample table mid-round.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/core/ui_events.h"
#include "board/board_events.h"
#include "board/hud_fixture.h"
#include "engine/core/input_module.h"
#include "board/lottery/number_edit.h"
#include "platform/bytes.h"
#include "support/shot_skin.h"

namespace boardtest {
namespace table_room {

using Board = HudBoardSize;

// The main view's boards: a 1-px frame at the left, 25 px of title bar, the side panel (250 px
// below 1280, else 282) with its 12-px splitter at the right; folded at 800x600.
const Board kBoards[] = {
    {"800x600", 800, 600, {1, 25, 787, 596}, false},
    {"1024x768", 1024, 768, {1, 25, 761, 764}, true},
    {"1366x768", 1366, 768, {1, 25, 1071, 764}, true},
    {"1920x1080", 1920, 1080, {1, 25, 1625, 1076}, true},
};

class TableRoomTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        // The fixture's own pictures stay; every other one comes from the skin.
        shot::LoadSkin(board->GetResourceModule(), KWZP_BOARD_SKIN_DIR);
        CreateControls();
    }
    void Open(const Board& b) {
        ASSERT_TRUE(Store(SampleTable()));
        board->Geometry().SetSidePanelOpen(b.panelOpen);
        SetView(b.viewW, b.viewH, b.rect);
        board->RestoreTable();
        board->OnLayout();
    }
    std::vector<CKwzpCardLayer*> ShownTiles() {
        std::vector<CKwzpCardLayer*> out;
        for (CKwzpCardLayer* t : board->Pool())
            if (t && t->m_place != PLACE_FREE && t->m_present && t->IsActive() && t->GetWidth() >= 1) out.push_back(t);
        return out;
    }
    // The name plates with every mark beside them shown.
    std::vector<SceneEntity*> PlatesAndMarks() {
        std::vector<SceneEntity*> out;
        for (int seat = 0; seat < 4; ++seat) {
            CKwzpPlayerBoard* plate = HudPlate(board, seat);
            if (!plate) continue;
            plate->ShowOuterTingMark();
            plate->ShowDanceBadge();
            for (SceneEntity* e : {static_cast<SceneEntity*>(plate->GetBackground()),
                                   static_cast<SceneEntity*>(plate->GetOuterTingMark())})
                if (e && e->IsActive()) out.push_back(e);
        }
        return out;
    }
    // The lottery open between rounds, with draws to spend.
    void OpenLottery() {
        board->Lottery().CreateLotteryPanel();
        std::vector<uint8_t> state(16, 0), info(24, 0);
        board->Lottery().OnLotteryState(state.data(), static_cast<uint32_t>(state.size()));
        for (auto [i, v] : {std::pair{2, 500}, {3, 100}, {4, 3}, {5, 1}})
            plat::StoreLe32(info.data() + 4 * i, static_cast<uint32_t>(v));
        board->OnUiEvent(GameUiEvent{80000066, info.data(), static_cast<uint32_t>(info.size()), 0});
        board->OnLayout();
    }
    // The sample's chair 2 (the left seat) wins on chair 0's discard: his hand is laid down.
    void LeftSeatWins() {
        std::vector<uint8_t> win(71 * 4, 0xFF);
        const int32_t head[7] = {0, 0, 3, 2, 0, 1, 40};
        std::memcpy(win.data(), head, sizeof head);
        board->OnWin(win.data(), static_cast<uint32_t>(win.size()));
    }
};

TEST_F(TableRoomTest, WinPictureLeavesTheLaidDownHandAndTheDiscardsFree) {
    for (const Board& b : kBoards) {
        SCOPED_TRACE(b.name);
        Open(b);
        LeftSeatWins();
        SceneEntity* hu = board->m_seatEffects[0];
        ASSERT_NE(hu, nullptr);
        ASSERT_TRUE(hu->IsActive());
        ASSERT_GE(hu->GetWidth(), 100) << "the skin's win picture";
        EXPECT_TRUE(Inside(hu, b.rect)) << Where(hu);
        const double placedX = hu->GetX(), placedY = hu->GetY();
        // The smallest table has no room clear of every tile: the picture lies on discards there,
        // never on a hand.
        const bool crowded = b.viewW == 800;
        for (CKwzpCardLayer* t : ShownTiles()) {
            if (crowded && t->m_place != PLACE_HAND && t->m_place != PLACE_LAID_DOWN) continue;
            EXPECT_FALSE(Meet(hu, t)) << Where(hu) << " on seat " << t->m_seat << " place " << t->m_place << " "
                                      << Where(t);
        }
        // A new layout keeps it clear.
        board->OnLayout();
        EXPECT_EQ(hu->GetX(), placedX);
        EXPECT_EQ(hu->GetY(), placedY);
    }
}

TEST_F(TableRoomTest, LotteryButtonLeavesTilesAndPlatesFree) {
    for (const Board& b : kBoards) {
        SCOPED_TRACE(b.name);
        Open(b);
        board->SkillPanel().ShowControlPanel();
        Run(1500);  // slid in
        const std::vector<SceneEntity*> plates = PlatesAndMarks();
        OpenLottery();
        Button* button = board->Lottery().m_lotteryButton;
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->IsActive());
        EXPECT_TRUE(Inside(button, b.rect)) << Where(button);
        for (CKwzpCardLayer* t : ShownTiles())
            EXPECT_FALSE(Meet(button, t))
                << Where(button) << " on seat " << t->m_seat << " place " << t->m_place << " " << Where(t);
        for (SceneEntity* e : plates) EXPECT_FALSE(Meet(button, e)) << Where(button) << " on " << Where(e);
        for (SceneEntity* e :
             {static_cast<SceneEntity*>(board->m_skillPanel), static_cast<SceneEntity*>(board->m_btnShowSkill)})
            if (e->IsActive()) {
                EXPECT_FALSE(Meet(button, e)) << Where(button) << " on the control panel " << Where(e);
            }
    }
}

TEST_F(TableRoomTest, LotteryWindowLeavesTheControlPanelFree) {
    for (const Board& b : kBoards) {
        SCOPED_TRACE(b.name);
        Open(b);
        OpenLottery();
        // The control panel slides in after the lottery's layout, before the window opens.
        board->SkillPanel().ShowControlPanel();
        Run(1500);
        const ObjectEvent toggle = MakeObjectEvent(board->GetId(), Wire(BoardEvent::LotteryToggle), 0, 0);
        board->HandleEvent(&toggle);
        SceneEntity* window = board->Lottery().m_lotteryWindow;
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->IsActive());
        EXPECT_TRUE(Inside(window, b.rect)) << Where(window);
        for (SceneEntity* e :
             {static_cast<SceneEntity*>(board->m_skillPanel), static_cast<SceneEntity*>(board->m_btnSort),
              static_cast<SceneEntity*>(board->m_btnShowSkill), static_cast<SceneEntity*>(board->m_btnHideSkill)})
            if (e->IsActive()) {
                EXPECT_FALSE(Meet(window, e)) << Where(window) << " on " << Where(e);
            }
        // The name plates (the side seats' stand upright) and the subsidy button: wholly under it or
        // wholly beside it, no half name or button's edge at its border.
        std::vector<std::pair<std::string, EntityRect>> held;
        for (int seat = 0; seat < 4; ++seat) {
            SurfaceEntity* back = HudPlate(board, seat)->GetBackground();
            if (!back || !back->IsActive()) continue;
            const bool upright = seat % 2 == 0;
            const double hw = (upright ? back->GetHeight() : back->GetWidth()) / 2;
            const double hh = (upright ? back->GetWidth() : back->GetHeight()) / 2;
            held.push_back({"plate " + std::to_string(seat),
                            {int32_t(back->GetX() - hw), int32_t(back->GetY() - hh), int32_t(back->GetX() + hw),
                             int32_t(back->GetY() + hh)}});
        }
        if (board->m_btnSubsidy && board->m_btnSubsidy->IsActive())
            held.push_back({"subsidy",
                            {int32_t(board->m_btnSubsidy->GetLeft()), int32_t(board->m_btnSubsidy->GetTop()),
                             int32_t(board->m_btnSubsidy->GetRight()), int32_t(board->m_btnSubsidy->GetBottom())}});
        for (const auto& [name, r] : held) {
            const bool meets = window->GetLeft() < r.right && r.left < window->GetRight() &&
                               window->GetTop() < r.bottom && r.top < window->GetBottom();
            const bool holds = window->GetLeft() <= r.left && r.right <= window->GetRight() &&
                               window->GetTop() <= r.top && r.bottom <= window->GetBottom();
            EXPECT_TRUE(!meets || holds) << Where(window) << " cuts " << name << " " << r.left << "," << r.top << "-"
                                         << r.right << "," << r.bottom;
        }
    }
}

// The lottery window ends a little below its last row (the draws left), not a band of empty face
// lower; the phone prize panel lies between the window's title and the credit row, its captions
// (a line above the figures) left readable, with its own field and button inside it.
TEST_F(TableRoomTest, LotteryWindowFitsItsRowsAndThePhonePrizeLeavesTheFiguresReadable) {
    for (const Board& b : kBoards) {
        SCOPED_TRACE(b.name);
        Open(b);
        OpenLottery();
        LotteryWindow& lottery = board->Lottery();
        const ObjectEvent toggle = MakeObjectEvent(board->GetId(), Wire(BoardEvent::LotteryToggle), 0, 0);
        board->HandleEvent(&toggle);
        SceneEntity* window = lottery.m_lotteryWindow;
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->IsActive());
        SceneEntity* left = lottery.m_lotteryDrawsLeftDigits;
        ASSERT_NE(left, nullptr);
        EXPECT_GT(window->GetBottom(), left->GetBottom()) << Where(window) << " " << Where(left);
        EXPECT_LE(window->GetBottom() - left->GetBottom(), 40) << Where(window) << " " << Where(left);

        const std::vector<uint8_t> prize = {0, 0, 0, 0, 2, 0, 0, 0, 50, 0, 0, 0};
        board->OnUiEvent(GameUiEvent{80000068, prize.data(), static_cast<uint32_t>(prize.size()), 0});
        SceneEntity* panel = lottery.m_lotteryPhonePanel;
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(panel->IsActive());
        for (SceneEntity* figure : {static_cast<SceneEntity*>(lottery.m_lotteryCreditDigits),
                                    static_cast<SceneEntity*>(lottery.m_lotteryCostDigits),
                                    static_cast<SceneEntity*>(lottery.m_lotterySlash)}) {
            ASSERT_NE(figure, nullptr);
            // The caption stands a line above the figure.
            EXPECT_LE(panel->GetBottom(), figure->GetTop() - figure->GetHeight())
                << Where(panel) << " on " << Where(figure) << " or its caption";
        }
        for (SceneEntity* e : {static_cast<SceneEntity*>(lottery.m_lotteryTitle),
                               static_cast<SceneEntity*>(lottery.m_lotteryCloseButton)})
            EXPECT_FALSE(Meet(panel, e)) << Where(panel) << " on " << Where(e);
        EXPECT_TRUE(
            Inside(panel, EntityRect{static_cast<int>(window->GetLeft()), static_cast<int>(window->GetTop()),
                                     static_cast<int>(window->GetRight()), static_cast<int>(window->GetBottom())}))
            << Where(panel) << " of " << Where(window);
        for (SceneEntity* e : {static_cast<SceneEntity*>(lottery.m_lotteryPhoneBox),
                               static_cast<SceneEntity*>(lottery.m_lotteryPhoneOk)}) {
            ASSERT_NE(e, nullptr);
            EXPECT_TRUE(
                Inside(e, EntityRect{static_cast<int>(panel->GetLeft()), static_cast<int>(panel->GetTop()),
                                     static_cast<int>(panel->GetRight()), static_cast<int>(panel->GetBottom())}))
                << Where(e) << " of " << Where(panel);
        }
        EXPECT_FALSE(Meet(lottery.m_lotteryPhoneBox, lottery.m_lotteryPhoneOk));
        board->HandleEvent(&toggle);
    }
}

TEST_F(TableRoomTest, OwnAutoPlayBadgeLeavesTheControlPanelFree) {
    for (const Board& b : kBoards) {
        SCOPED_TRACE(b.name);
        Open(b);
        board->SkillPanel().ShowControlPanel();
        Run(1500);  // slid in
        CKwzpPlayerBoard* own = HudPlate(board, 3);
        ASSERT_NE(own, nullptr);
        own->SetAutoPlay(1);
        SceneEntity* badge = own->GetBadge();
        ASSERT_NE(badge, nullptr);
        ASSERT_TRUE(badge->IsActive());
        for (SceneEntity* e :
             {static_cast<SceneEntity*>(board->m_skillPanel), static_cast<SceneEntity*>(board->m_btnSort),
              static_cast<SceneEntity*>(board->m_btnShowSkill), static_cast<SceneEntity*>(board->m_btnHideSkill)})
            if (e->IsActive()) {
                EXPECT_FALSE(Meet(badge, e)) << Where(badge) << " on " << Where(e);
            }
    }
}

// A player who comes back mid-round gets the subsidy button with the restored table, and it stays
// through the rounds: at every size the own drawn tile keeps its clicks, a press on its lowest
// pixels as the window reports it reaches the tile, not the button.
TEST_F(TableRoomTest, DrawnTileTakesItsClicksBesideTheSubsidyButton) {
    auto* input = new InputModule;
    ASSERT_EQ(core->LoadModule(input, true, true), AURELON_RETURN_OK);
    // Made as the board's creation makes them.
    board->m_btnSubsidy = board->CreateButton("低保", Wire(BoardEvent::SubsidyButton));
    board->m_btnChangeTable = board->CreateButton("btn_HuanZhuo", Wire(BoardEvent::ChangeTable));
    ASSERT_NE(board->m_btnSubsidy, nullptr);
    ASSERT_NE(board->m_btnChangeTable, nullptr);
    board->m_btnSubsidy->SetTopMost();
    board->m_btnSubsidy->SetZ(10000.0);
    board->m_btnChangeTable->Deactivate();
    for (const Board& b : kBoards) {
        SCOPED_TRACE(b.name);
        ASSERT_TRUE(Store(OwnTurnTable()));
        board->Geometry().SetSidePanelOpen(b.panelOpen);
        scene->SetViewCentre(b.viewW / 2.0, b.viewH / 2.0);
        SetView(b.viewW, b.viewH, b.rect);
        board->RestoreTable();
        board->OnLayout();
        Run(500);
        ASSERT_TRUE(board->m_btnSubsidy->IsActive());
        CKwzpCardLayer* drawn = board->Hand().HandTile(3, 0);
        ASSERT_TRUE(drawn && drawn->m_present && drawn->IsActive());
        ASSERT_NE(drawn->m_clickEvent, 0u);
        const int x = static_cast<int>(drawn->GetRight()) - 6, y = static_cast<int>(drawn->GetBottom()) - 3;
        hud->seen.clear();
        input->OnMouseMove(x, y, 0);
        input->OnLButtonDown(x, y, 1);
        input->OnLButtonUp(x, y, 0);
        Run(20);
        EXPECT_EQ(hud->seen[Wire(BoardEvent::SubsidyButton)], 0) << Where(board->m_btnSubsidy) << " " << Where(drawn);
        EXPECT_EQ(hud->seen[drawn->m_clickEvent], 1) << "at " << x << "," << y << " of " << Where(drawn);
        Run(1000);  // no double click with the next size's
    }
}

}  // namespace table_room
}  // namespace boardtest
