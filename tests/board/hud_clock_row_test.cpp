// The clock and its tick, the claim-button row with this game's declaration buttons, the control
// panel, the settings board, and hiding the table's controls.
#include <algorithm>

#include "board/hud_fixture.h"

namespace boardtest {
namespace {

class ClockRowTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        CreateControls();
        ASSERT_TRUE(Store(SampleTable()));
    }
    int Ticks() { return hud->seen[Wire(BoardEvent::ClockTick)]; }
    void AllowChi(int on) {
        Snapshot s = SampleTable();
        s.Word(kwzp_record::RI_CHI_ALLOWED, on);
        ASSERT_TRUE(Store(s));
    }
    std::vector<Button*> Row() {
        return {board->m_btnGuo, board->m_btnHu, board->m_btnGang, board->m_btnPeng, board->m_btnChi};
    }
};

TEST_F(ClockRowTest, TheClockTicksOncePerSecondAcrossRestores) {
    board->RestoreTable();
    Run(400);
    board->RestoreTable();
    Run(300);
    board->Clock().ShowClock();
    const int before = Ticks();
    Run(9500);
    EXPECT_EQ(Ticks() - before, 9) << "one tick a second, however often the clock was shown";
    board->Clock().HideClock();
    EXPECT_FALSE(board->Clock().ClockHand()->IsActive());
    EXPECT_FALSE(board->Clock().ClockDigits()->IsActive());
    const int hidden = Ticks();
    Run(5000);
    EXPECT_EQ(Ticks(), hidden) << "hiding the clock stops every tick";
}

TEST_F(ClockRowTest, ClockStandsLeftOfTheCentreLine) {
    SetView(1024, 768, EntityRect{100, 40, 900, 640});
    board->Clock().LayoutClock();
    // Hand 80 wide: its right edge on the board's centre line, 35 above the middle.
    EXPECT_EQ(board->Clock().ClockHand()->GetX(), 100 + 400 - 40);
    EXPECT_EQ(board->Clock().ClockHand()->GetY(), 40 + 300 - 35);
    EXPECT_EQ(board->Clock().ClockDigits()->GetX(), 100 + 400 - 40 + 1);
    EXPECT_EQ(board->Clock().ClockDigits()->GetY(), 40 + 300 - 35);
}

TEST_F(ClockRowTest, ClaimRowSitsAboveTheOwnHand) {
    struct Case {
        int viewH, chi;
        bool mahjongLayer, noPass;
        double x[5];  // pass, hu, gang, peng, chi (-1: not placed)
        double y;
    } cases[] = {
        // Buttons 64 x 40; tier 1024 (m2 78) above 600 pixels, tier 800 (m2 72) at 600.
        {768, 0, false, false, {667, 741, 805, 869, -1}, 768 - 37 - 78 - 20 - 10},
        {601, 0, false, false, {667, 741, 805, 869, -1}, 601 - 37 - 78 - 20 - 10},
        // At 600 the row sits 2 pixels lower than the others' gap: between the own wall and hand.
        {600, 0, false, false, {657, 731, 795, 859, -1}, 600 - 37 - 72 - 20 + 2},
        {768, 1, false, false, {635, 709, 773, 837, 901}, 768 - 37 - 78 - 20 - 10},
        {768, 0, true, false, {667, 741, 805, 869, -1}, 768 - 35 - 78 - 20 - 15},
        // Without the pass button the layer's default size 44 x 44 applies.
        {768, 0, false, true, {-1, 751, 795, 839, -1}, 768 - 37 - 78 - 22 - 10},
    };
    Button* guo = board->m_btnGuo;
    for (const Case& c : cases) {
        AllowChi(c.chi);
        SetView(1024, c.viewH);
        board->m_btnGuo = c.noPass ? nullptr : guo;
        for (Button* b : {guo, board->m_btnChi}) b->MoveTo(-1, -1);
        if (c.mahjongLayer)
            board->ClaimRow().ClaimRowView::LayoutClaimButtons();
        else
            board->ClaimRow().LayoutClaimButtons();
        const std::vector<Button*> row = {guo, board->m_btnHu, board->m_btnGang, board->m_btnPeng, board->m_btnChi};
        for (int i = 0; i < 5; ++i) {
            if (c.x[i] < 0) {
                EXPECT_EQ(row[i]->GetX(), -1) << "button " << i << " at height " << c.viewH;
                continue;
            }
            EXPECT_EQ(row[i]->GetX(), c.x[i]) << "button " << i << " at height " << c.viewH << " chi " << c.chi;
            EXPECT_EQ(row[i]->GetY(), c.y) << "button " << i << " at height " << c.viewH;
        }
    }
    board->m_btnGuo = guo;
}

TEST_F(ClockRowTest, DeclarationButtonsShareTheRowsLine) {
    SetView(1024, 768);
    board->m_btnKouDaJiang->Activate();
    board->ClaimRow().LayoutClaimButtons();
    const double y = board->m_btnHu->GetY();
    // Around the board's middle, the whole group moved left so that its right end (the second
    // cancel button) keeps 10 px from the pass button: both show at a round's start.
    const double shift =
        std::max(0.0, 512 + 30 + 80 + board->m_btnCancelTing2->GetWidth() / 2 + 10 - board->m_btnGuo->GetLeft());
    EXPECT_GT(shift, 0);
    const struct {
        Button* b;
        double x, y;
    } expect[] = {
        {board->m_btnTing, 512 - 30 - 40, y},        {board->m_btnCancelTing, 512 + 30 + 48, y},
        {board->m_btnTing2, 512 - 30 - 80, y},       {board->m_btnKouDaJiang, 512, y},
        {board->m_btnTiaowuAuto, 512 - 30 - 48, y},  {board->m_btnTiaowuManual, 512 + 30 + 48, y},
        {board->m_btnCancelTing2, 512 + 30 + 80, y},
    };
    for (const auto& e : expect) {
        EXPECT_EQ(e.b->GetX(), e.x - shift);
        EXPECT_EQ(e.b->GetY(), e.y);
    }
    EXPECT_EQ(board->m_btnCancelTing2->GetRight() + 10, board->m_btnGuo->GetLeft());
    // Without the koudajiang button the manual dance button steps down out of the way.
    board->m_btnKouDaJiang->Deactivate();
    board->ClaimRow().LayoutClaimButtons();
    EXPECT_EQ(board->m_btnTiaowuManual->GetY(), y + 60);
}

// The volume panel opens above the control panel, and above a declaration shown in its column (the
// group reaches it on narrow tables), also one shown while it is open; a declaration beside its
// column leaves it low.
TEST_F(ClockRowTest, VolumePanelOpensAboveTheDecisionsInItsColumn) {
    SetView(1024, 768);
    SurfaceEntity* panel = board->m_volumePanel;
    Button* ting = board->m_btnTing2;
    ASSERT_TRUE(panel && ting && board->m_btnVolume);
    panel->SetSize(220, 300);  // the skin's size: the fixture has no picture for it
    auto close = [&] {
        if (board->m_btnVolume->IsChecked()) board->Sound().OnVolumeClicked();
    };
    board->Declare().HideDeclareButtons();
    board->Sound().OnVolumeClicked();
    ASSERT_TRUE(panel->IsActive());
    const double low = panel->GetBottom(), left = panel->GetLeft(), w = panel->GetWidth(), half = ting->GetWidth() / 2;
    ASSERT_GT(half, 0);
    struct Case {
        double x;  // the ting button's centre
        bool inColumn, openFirst;
    };
    const Case cases[] = {{left + 20 + half, true, false},
                          {left + 20 + half, true, true},
                          {left + w - 5 + half, true, false},  // 5 px into the column
                          {left + w + 5 + half, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << (c.openFirst ? " opened first" : ""));
        close();
        board->Declare().HideDeclareButtons();
        ting->MoveTo(c.x, low - panel->GetHeight() / 2);  // on the panel's middle
        if (c.openFirst) {
            board->Sound().OnVolumeClicked();
            EXPECT_NEAR(panel->GetBottom(), low, 1);
            board->Declare().ShowDeclareButtons(1, 0);
        } else {
            board->Declare().ShowDeclareButtons(1, 0);
            board->Sound().OnVolumeClicked();
        }
        ASSERT_TRUE(panel->IsActive());
        ASSERT_TRUE(ting->IsActive());
        EXPECT_NEAR(panel->GetBottom(), c.inColumn ? ting->GetTop() - 4 : low, 1);
        EXPECT_NEAR(panel->GetLeft(), left, 1);
    }
}

TEST_F(ClockRowTest, WhichClaimButtonsTheRowShows) {
    const struct {
        int lookOn, chi;
        bool shown[5];
    } cases[] = {
        {0, 0, {true, true, true, true, false}},
        {0, 1, {true, true, true, true, true}},
        {1, 1, {false, false, false, false, false}},
    };
    for (const auto& c : cases) {
        app->Launch().lookOn = c.lookOn;
        AllowChi(c.chi);
        board->ClaimRow().ShowClaimButtonRow(0);
        board->BeginTurnControls();
        const std::vector<Button*> row = Row();
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(row[i]->IsActive() != 0, c.shown[i])
                << "button " << i << " look-on " << c.lookOn << " chi " << c.chi;
        board->ClaimRow().ShowClaimButtonRow(0);
        for (int i = 0; i < 5; ++i) EXPECT_FALSE(row[i]->IsActive());
    }
}

TEST_F(ClockRowTest, ClaimButtonEnabledFollowsTheButtonsInput) {
    board->m_btnHu->SetInputEnabled(true);
    board->m_btnPeng->SetInputEnabled(false);
    EXPECT_EQ(board->ClaimRow().IsClaimButtonEnabled(4), 1);
    EXPECT_EQ(board->ClaimRow().IsClaimButtonEnabled(1), 0);
    EXPECT_EQ(board->ClaimRow().IsClaimButtonEnabled(6), 0);
    EXPECT_EQ(board->ClaimRow().IsClaimButtonEnabled(0), 0);
    app->Launch().lookOn = 1;
    EXPECT_EQ(board->ClaimRow().IsClaimButtonEnabled(4), 0);
}

TEST_F(ClockRowTest, ControlPanelComesInOnceOrTheCardViewButtonForALooker) {
    board->SkillPanel().ShowControlPanel();
    EXPECT_TRUE(board->m_skillPanel->IsActive());
    EXPECT_FALSE(board->m_btnHideSkill->IsActive());
    EXPECT_TRUE(board->m_btnShowSkill->IsActive());
    EXPECT_FALSE(board->m_btnAskCardView->IsActive());
    // While the panel is in, a second call changes nothing.
    board->m_btnHideSkill->Activate();
    board->SkillPanel().ShowControlPanel();
    EXPECT_TRUE(board->m_btnHideSkill->IsActive());

    board->m_skillPanel->Deactivate();
    app->Launch().lookOn = 1;
    board->SkillPanel().ShowControlPanel();
    EXPECT_FALSE(board->m_skillPanel->IsActive());
    EXPECT_TRUE(board->m_btnAskCardView->IsActive());
}

TEST_F(ClockRowTest, TuckedPanelShowsItsRightEdgeAtTheBoardsLeft) {
    SetView(1024, 768);
    board->m_skillPanel->MoveTo(118, 750);
    board->TuckControlPanel();
    Run(5000);
    EXPECT_EQ(board->m_skillPanel->GetX(), 0 - 118 + 40);
    EXPECT_EQ(board->m_skillPanel->GetY(), 768 - 18 + 2);
    EXPECT_EQ(hud->seen[80001157], 1);
}

TEST_F(ClockRowTest, SettingsBoardToggles) {
    SceneEntity* settings = board->m_settingsBoard;
    for (int i = 0; i < 4; ++i) {
        board->ToggleSettingsBoard();
        EXPECT_EQ(settings->IsActive() != 0, i % 2 == 0) << i;
    }
    EXPECT_EQ(settings->GetZ(), 80000.0);
}

TEST_F(ClockRowTest, HidingTheTableControlsLeavesNothingUpOrTicking) {
    board->RestoreTable();
    board->m_btnStartGame->Activate();
    for (Button* b : {board->m_btnTing, board->m_btnCancelTing, board->m_btnTiaowuAuto, board->m_btnKouDaJiang})
        b->Activate();
    board->ClaimRow().ShowClaimButtonRow(1);
    board->HideTableControls();
    std::vector<SceneEntity*> hidden = {
        board->Clock().ClockHand(), board->Clock().ClockDigits(), board->m_btnStartGame, board->m_skillPanel,
        board->m_btnShowSkill,      board->m_btnHideSkill,        board->m_btnTing,      board->m_btnCancelTing,
        board->m_btnTiaowuAuto,     board->m_btnKouDaJiang};
    for (Button* b : Row()) hidden.push_back(b);
    for (size_t i = 0; i < hidden.size(); ++i) EXPECT_FALSE(hidden[i]->IsActive()) << i;
    const int ticks = Ticks();
    Run(3000);
    EXPECT_EQ(Ticks(), ticks);
}

}  // namespace
}  // namespace boardtest
