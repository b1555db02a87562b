// The dice in the middle of the table, from the round's information to the deal and the start of
// play, and the dealer's dice on his name board.
#include <cstdio>

#include "app/core/game_app.h"
#include "board/hud/mahjong_player_board.h"
#include "board/kwzp_board.h"
#include "engine/core/picture_entity.h"
#include "rules/gamedata/kwzp_game_data.h"
#include "rules/tables/frame_utils.h"

namespace {

constexpr uint32_t kTingPhaseDelayMs = 300;

}  // namespace

// Posts TingPhase to this board after 300 ms instead of entering the phase at once; FinishDeal
// uses it as its last step but one.
void CMahjongBoard::ScheduleTingPhase() {
    const ObjectEvent ev = MakeObjectEvent(GetId(), Wire(BoardEvent::TingPhase), 0, 0);
    Round().Start(&SceneObject::StartTimer, kTingPhaseDelayMs, &ev);
}

void CMahjongBoard::StartPlay() {
    HandSort().SortHandAnimated();
    BeginTurnControls();
    Deal().RestoreFlowers();
    Clock().ShowClock();
    StartTurn();
    SkillPanel().ShowControlPanel();
    InfoPanel().ShowInfoPanel(1);
    Dice().ShowDealerDice();
    AnnounceRoundTable();
}

void CKwzpBoard::StartPlay() {
    if (!IsLookOn()) {
        // The state is tested before it is set to 1 below: with 0 the declaration buttons are
        // hidden, and a later start that still finds 1 shows the group. Setting it first would
        // lose that difference.
        if (m_tiaowuGroupState)
            m_declare.ShowDeclareButtons(0, 0);
        else
            m_declare.HideDeclareButtons();
        m_tiaowuGroupState = 1;
        m_ting2GroupState = 1;
    }
    BeginTurnControls();
    Deal().RestoreFlowers();
    StartTurn();
    InfoPanel().ShowInfoPanel(1);
    Dice().ShowDealerDice();
    AnnounceRoundTable();
}

void CKwzpBoard::FinishDealNow() {
    // Stage 1 means the dice are still out. They are stopped and OnDiceDone is called by hand, and
    // the stage is then read again, so one call can run on into the deal.
    if (m_dealStage == 1) {
        // The dice's end events are stale from here on.
        ++m_diceThrow;
        for (PictureEntity* die : m_dice) {
            if (!die) continue;
            CancelObjectActions(die->GetId());
            die->Deactivate();
            die->Refresh();
        }
        Dice().OnDiceDone();
    }
    if (m_dealStage != 2) return;
    FinishDeal(false);
    // Written after FinishDeal, which resets the stage to 0; the other order would lose the 3.
    // With 3 in place a repeated call does nothing.
    m_dealStage = 3;
}

// Both branches sort the user's hand; without animation the seat must be refreshed explicitly to
// show the new order.
void CKwzpBoard::FinishDeal(bool animated) {
    m_dealStage = 0;
    if (animated) {
        HandSort().SortHandAnimated();
    } else {
        SortOwnHand();
        Hand().RefreshSeatTiles(3);
    }
    Clock().ShowClock();
    StartTurn();
    InfoPanel().ShowInfoPanel(1);
    SkillPanel().ShowControlPanel();
    // A negative position means no wall tile has to be turned face down.
    if (m_hiddenWallPos >= 0) {
        if (CKwzpCardLayer* t = Wall().WallTile(m_hiddenWallPos)) {
            t->m_faceShown = 0;
            t->Apply();
        }
    }
    ScheduleTingPhase();
    AnnounceRoundTable();
}
