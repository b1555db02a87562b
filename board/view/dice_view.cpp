/*
 * Runs a dice throw as a chain of board events. ThrowDice picks the values, raises the throw's
 * serial and starts the roll; PostDiceSteps queues the animations and timers, and the timers'
 * events come back through OnHudEvent, which hides the pictures and at the end hands over to the
 * deal view. Each timer event carries the serial in p2, so an event of an earlier throw has no
 * effect. The pictures, the serial and the deal stage live on the board.
 */
#include "board/view/dice_view.h"

#include <cstdio>

#include "app/core/game_app.h"
#include "board/hud/mahjong_player_board.h"
#include "board/mahjong_board.h"
#include "engine/core/picture_entity.h"
#include "rules/gamedata/kwzp_game_data.h"
#include "rules/tables/frame_utils.h"

namespace {

constexpr uint32_t kDicePauseMs = 1000;

void ReadDice(CKwzpGameData* gd, int32_t dice[4]) {
    // Zeroed first, so that without game data all four values read 0, which ThrowDice takes as no
    // die to show.
    for (int i = 0; i < 4; ++i) dice[i] = 0;
    if (gd) gd->GetDice(dice);
}

}  // namespace

void DiceView::CreateDice() {
    for (PictureEntity*& die : m_board.m_dice) {
        // Dice already made are kept, so a repeated call only fills the gaps.
        if (die) continue;
        die = m_board.MakePicture("dice1_00");
        if (!die) return;
        die->SetZ(5000.0);
        die->Refresh();
    }
}

void DiceView::ThrowDice() {
    int32_t dice[4];
    ReadDice(m_board.GetGameData(), dice);
    CGameApp* app = m_board.GetGameApp();
    // Offline and outside a replay, random values replace those of the round; a replay keeps the
    // values read above.
    if (app && !app->IsReplayMode() && app->IsOffline()) {
        for (int32_t& v : dice) v = RandomInRange(1, 6);
        app->SendSystemBarEvent(FormatMarkup("%d,%d,%d,%d\r\n", dice[0], dice[1], dice[2], dice[3]));
    }
    // A new throw replaces a running one: its pictures start again and its end events are stale.
    ++m_board.m_diceThrow;
    m_board.m_dealStage = 1;
    for (int i = 0; i < 4; ++i) {
        if (!m_board.m_dice[i]) continue;
        m_board.CancelObjectActions(m_board.m_dice[i]->GetId());
        if (dice[i] <= 0) continue;
        char name[32];
        // The first die of a pair takes the _00 picture and the second the _01: a 5 in dice[3]
        // gives dice5_01.
        std::snprintf(name, sizeof name, i % 2 == 0 ? "dice%d_00" : "dice%d_01", dice[i]);
        PictureInfo info;
        m_board.GetPictureInfo(&info, name, 0);
        m_board.m_dice[i]->SetPicture(&info, true);
    }
    m_board.Sound().PlayBoardSound("SndDice");
    // The second pair is rolled only when both its values are positive: 3,4,2,6 gives two pairs,
    // 3,4,0,0 one.
    PostDiceSteps(dice[2] > 0 && dice[3] > 0 ? 2 : 1);
}

void DiceView::PostDiceSteps(int pairs) {
    auto animatePair = [this](int first) {
        if (!m_board.m_dice[first] || !m_board.m_dice[first + 1]) return;
        // Shown when the group reaches this step, not when it is built.
        for (int i = first; i < first + 2; ++i) m_board.SetActiveLater(m_board.m_dice[i], true, nullptr);
        for (int i = first; i < first + 2; ++i)
            // A still picture would "play" for ever and hold the group: only frames are played.
            if (m_board.m_dice[i]->GetFrameCount() > 1) m_board.Animate(m_board.m_dice[i], 1, -1, 0, 0, nullptr);
    };
    m_board.BeginGroup();
    animatePair(0);
    m_board.NextGroup();
    if (pairs == 2) {
        const ObjectEvent pause =
            MakeObjectEvent(m_board.GetId(), Wire(BoardEvent::DiceFirstPair), 0, m_board.m_diceThrow);
        m_board.Round().Start(&SceneObject::StartTimer, kDicePauseMs, &pause);
        m_board.NextGroup();
        animatePair(2);
        m_board.NextGroup();
    }
    // p1 carries the number of pairs, which tells OnHudEvent which pair is still showing.
    const ObjectEvent done = MakeObjectEvent(m_board.GetId(), Wire(BoardEvent::DiceDone), pairs, m_board.m_diceThrow);
    m_board.Round().Start(&SceneObject::StartTimer, kDicePauseMs, &done);
    m_board.EndGroup();
}

bool DiceView::OnHudEvent(const ObjectEvent* ev) {
    if (!ev) return false;
    auto hidePair = [this](int first) {
        if (!m_board.m_dice[first] || !m_board.m_dice[first + 1]) return;
        for (int i = first; i < first + 2; ++i) {
            m_board.m_dice[i]->Deactivate();
            m_board.m_dice[i]->Refresh();
        }
    };
    switch (ev->code) {
    case Wire(BoardEvent::DiceFirstPair):
        // A stale event still counts as handled, since its code belongs to the dice.
        if (ev->p2 != m_board.m_diceThrow) return true;
        hidePair(0);
        m_board.Sound().PlayBoardSound("SndDice");
        return true;
    case Wire(BoardEvent::DiceDone):
        // Only the latest throw deals: a second round information during a throw must not deal twice.
        if (ev->p2 != m_board.m_diceThrow) return true;
        // With two pairs the first was already hidden at DiceFirstPair, so only the second is
        // left.
        if (ev->p1 == 1) hidePair(0);
        if (ev->p1 == 2) hidePair(2);
        OnDiceDone();
        return true;
    case Wire(BoardEvent::JokerShown):
        if (m_board.m_jokerDisplay) {
            m_board.m_jokerDisplay->Deactivate();
            m_board.m_jokerDisplay->Refresh();
        }
        return true;
    default:
        return false;
    }
}

void DiceView::OnDiceDone() { m_board.Deal().StartDealAnimation(); }

void DiceView::ShowDealerDice() {
    CKwzpGameData* gd = m_board.GetGameData();
    if (!gd) return;
    int32_t dice[4];
    ReadDice(gd, dice);
    // A dealer chair outside the table has no board to mark.
    if (auto* plate = dynamic_cast<CMahjongPlayerBoard*>(
            m_board.GetPlayerBoard(m_board.Seats().ChairToSeat(gd->GetDealerChair())))) {
        // The name board gets the first pair only, even when four dice were thrown.
        const int pair[2] = {dice[0], dice[1]};
        plate->ShowBankerDice(pair);
    }
}
