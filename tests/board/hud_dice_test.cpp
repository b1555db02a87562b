// The dice from the round's information to the deal, the controls that come up after the deal,
// and the dealer's dice on his name board.
#include <cstdio>

#include "board/hud_fixture.h"

namespace boardtest {
namespace {

// Every test starts with the controls built, because the dice, the name plates and the clock read
// below come from CreateControls.
class DiceTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        CreateControls();
    }
    // Writes the four values into a fresh sample record, stores it and starts the throw directly,
    // with no event in between. A failed Store leaves only this helper, so the calling test goes
    // on.
    void Throw(std::array<int, 4> dice) {
        Snapshot s = SampleTable();
        for (int i = 0; i < 4; ++i) s.Word(kwzp_record::RI_DICE + i, dice[i]);
        ASSERT_TRUE(Store(s));
        board->Dice().ThrowDice();
    }
    bool Shown(int die) { return board->m_dice[die]->IsActive() != 0; }
};

// Widths identify pictures: value 3 on die 0 is dice3_00, 46 wide, and value 4 on die 1 is
// dice4_01, 44 wide. The cases share one board, so their order matters: the 48s are the starting
// pictures, and the last row's 46, 42 and 40 are left over from the rows before. A second pair is
// thrown only when both its values are set, so {3, 4, 2, 0} still gives one sound.
TEST_F(DiceTest, OnePairOrTwoPairsThenOneDeal) {
    const struct {
        std::array<int, 4> dice;
        size_t sounds;
        int width[4];  // each value has its own picture here
    } cases[] = {
        {{3, 4, 0, 0}, 1, {46, 44, 48, 48}},
        {{3, 4, 2, 0}, 1, {46, 44, 42, 48}},
        {{3, 4, 2, 5}, 2, {46, 44, 42, 40}},
        // A first die of 0 keeps the picture it had, and is still shown.
        {{0, 4, 0, 0}, 1, {46, 44, 42, 40}},
    };
    // Runs along with hud->deals, which is not reset between cases, whereas the sounds are cleared
    // for each.
    int deals = 0;
    for (const auto& c : cases) {
        hud->sounds.clear();
        Throw(c.dice);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(board->m_dice[i]->GetWidth(), c.width[i]) << "die " << i;
        Run(100);
        EXPECT_TRUE(Shown(0) && Shown(1)) << "the first pair is thrown";
        EXPECT_FALSE(Shown(2) || Shown(3));
        if (c.sounds == 2) {
            // Now 1100 ms after the throw, when the second pair has replaced the first.
            Run(1000);
            EXPECT_FALSE(Shown(0) || Shown(1)) << "the first pair makes room for the second";
            EXPECT_TRUE(Shown(2) && Shown(3));
        }
        EXPECT_EQ(hud->deals, deals) << "no deal before the dice have settled";
        Run(2500);
        EXPECT_EQ(hud->sounds, std::vector<std::string>(c.sounds, "SndDice"));
        EXPECT_EQ(hud->deals, ++deals);
        for (int i = 0; i < 4; ++i) EXPECT_FALSE(Shown(i)) << "die " << i;
    }
}

// The gaps hit three stages: before any tick, with the first pair up, and with the second pair up.
// Both throws together must lead to one deal.
TEST_F(DiceTest, ASecondRoundInformationDuringTheThrowDealsOnce) {
    for (int gap : {0, 500, 1500}) {
        const int before = hud->deals;
        Throw({2, 5, 3, 4});
        Run(static_cast<uint32_t>(gap));
        Throw({2, 5, 3, 4});
        Run(5000);
        EXPECT_EQ(hud->deals, before + 1) << "second throw after " << gap << " ms";
        for (int i = 0; i < 4; ++i) EXPECT_FALSE(Shown(i)) << "die " << i;
    }
}

TEST_F(DiceTest, OfflineTheClientThrowsItsOwnDiceAndSaysSo) {
    App()->SetOffline(1);
    for (int round = 0; round < 3; ++round) {
        // The record holds only zeros, so values from 1 to 6 in the line can only be the client's
        // own.
        Throw({0, 0, 0, 0});
        ASSERT_EQ(App()->lines.size(), static_cast<size_t>(round + 1));
        int v[4] = {};
        ASSERT_EQ(std::sscanf(App()->lines.back().c_str(), "%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3]), 4);
        for (int x : v) EXPECT_TRUE(x >= 1 && x <= 6) << App()->lines.back();
        // Lets this round reach its deal, since a throw during a running one would not add a deal
        // of its own.
        Run(3000);
    }
    EXPECT_EQ(hud->deals, 3);
    // A replay throws the recorded dice even offline.
    App()->SetReplayMode(1);
    Throw({3, 4, 0, 0});
    EXPECT_EQ(App()->lines.size(), 3u);
}

TEST_F(DiceTest, TheDealStartsEvenWithoutDicePictures) {
    // Leaves four null pointers, so Shown, which dereferences them, must not be used in this test.
    board->m_dice = {};
    Throw({1, 1, 6, 6});
    Run(3000);
    EXPECT_EQ(hud->deals, 1);
}

TEST_F(DiceTest, TheDealersBoardShowsTheFirstPair) {
    for (int seat = 0; seat < 4; ++seat) HudPlate(board, seat)->SetChair(board->Seats().SeatToChair(seat));
    Snapshot s = SampleTable();  // dealer chair 0: seat 2 for own chair 1
    s.Word(kwzp_record::RI_DICE, 3);
    s.Word(kwzp_record::RI_DICE + 1, 5);
    ASSERT_TRUE(Store(s));
    board->Dice().ShowDealerDice();
    for (int seat = 0; seat < 4; ++seat)
        EXPECT_EQ(HudPlate(board, seat)->GetDiceSurface()->IsActive() != 0, seat == 2) << seat;
    // A dealer outside the table marks nobody.
    s.Word(kwzp_record::RI_DEALER, 7);
    ASSERT_TRUE(Store(s));
    // Clears the dice left from the first half, so that any seen below would come from the second
    // call.
    HudPlate(board, 2)->HideBankerDice();
    board->Dice().ShowDealerDice();
    for (int seat = 0; seat < 4; ++seat) EXPECT_FALSE(HudPlate(board, seat)->GetDiceSurface()->IsActive()) << seat;
}

TEST_F(DiceTest, AfterTheDealTheRoundsControlsComeUpAndTheTingPhaseFollows) {
    ASSERT_TRUE(Store(SampleTable()));
    board->RestoreTable();
    // Starts from hidden controls, so that finding them active later is the work of DealDone.
    board->HideTableControls();
    board->InfoPanel().ShowInfoPanel(0);
    int pos = -1;
    for (int p = 0; p < kWallEntries && pos < 0; ++p)
        if (board->Wall().WallTile(p)) pos = p;
    ASSERT_GE(pos, 0);
    // Turns one wall tile face up and records it as the hidden position; DealDone has to turn it
    // back.
    board->Wall().WallTile(pos)->m_faceShown = 1;
    board->m_hiddenWallPos = pos;

    const ObjectEvent done = MakeObjectEvent(board->GetId(), Wire(BoardEvent::DealDone), 0, 0);
    board->HandleEvent(&done);
    EXPECT_TRUE(board->Clock().ClockHand()->IsActive());
    EXPECT_TRUE(board->Clock().ClockDigits()->IsActive());
    ASSERT_NE(board->InfoPanel().m_infoSurface, nullptr);
    EXPECT_TRUE(board->InfoPanel().m_infoSurface->IsActive());
    EXPECT_TRUE(board->m_skillPanel->IsActive());
    EXPECT_EQ(board->Wall().WallTile(pos)->m_faceShown, 0);
    // The phase event is delayed: not yet there at 250 ms, seen exactly once by 350 ms.
    Run(250);
    EXPECT_EQ(hud->seen[Wire(BoardEvent::TingPhase)], 0);
    Run(100);
    EXPECT_EQ(hud->seen[Wire(BoardEvent::TingPhase)], 1);
}

}  // namespace
}  // namespace boardtest
