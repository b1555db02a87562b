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

constexpr uint32_t kDicePauseMs = 1000;
constexpr uint32_t kTingPhaseDelayMs = 300;

void ReadDice(CKwzpGameData* gd, int32_t dice[4]) {
    for (int i = 0; i < 4; ++i) dice[i] = 0;
    if (gd) gd->GetDice(dice);
}

}  // namespace

void CMahjongBoard::ThrowDice() {
    int32_t dice[4];
    ReadDice(GetGameData(), dice);
    CGameApp* app = GetGameApp();
    if (app && !app->IsReplayMode() && app->IsOffline()) {
        for (int32_t& v : dice) v = RandomInRange(1, 6);
        char line[64];
        std::snprintf(line, sizeof line, "%d,%d,%d,%d\r\n", dice[0], dice[1], dice[2], dice[3]);
        app->SendSystemBarEvent(line);
    }
    // A new throw replaces a running one: its pictures start again and its end events are stale.
    ++m_diceThrow;
    m_dealStage = 1;
    for (int i = 0; i < 4; ++i) {
        if (!m_dice[i]) continue;
        CancelObjectActions(m_dice[i]->GetId());
        if (dice[i] <= 0) continue;
        char name[32];
        std::snprintf(name, sizeof name, i % 2 == 0 ? "dice%d_00" : "dice%d_01", dice[i]);
        PictureInfo info;
        GetPictureInfo(&info, name, 0);
        m_dice[i]->SetPicture(&info, true);
    }
    Sound().PlayBoardSound("SndDice");
    PostDiceSteps(dice[2] > 0 && dice[3] > 0 ? 2 : 1);
}

void CMahjongBoard::PostDiceSteps(int pairs) {
    auto animatePair = [this](int first) {
        if (!m_dice[first] || !m_dice[first + 1]) return;
        // Shown when the group reaches this step, not when it is built.
        for (int i = first; i < first + 2; ++i) SetActiveLater(m_dice[i], true, nullptr);
        for (int i = first; i < first + 2; ++i)
            // A still picture would "play" for ever and hold the group: only frames are played.
            if (m_dice[i]->GetFrameCount() > 1) Animate(m_dice[i], 1, -1, 0, 0, nullptr);
    };
    BeginGroup();
    animatePair(0);
    NextGroup();
    if (pairs == 2) {
        const ObjectEvent pause = MakeObjectEvent(GetId(), Wire(BoardEvent::DiceFirstPair), 0, m_diceThrow);
        StartTimer(kDicePauseMs, &pause);
        NextGroup();
        animatePair(2);
        NextGroup();
    }
    const ObjectEvent done = MakeObjectEvent(GetId(), Wire(BoardEvent::DiceDone), pairs, m_diceThrow);
    StartTimer(kDicePauseMs, &done);
    EndGroup();
}

bool CMahjongBoard::OnHudEvent(const ObjectEvent* ev) {
    if (!ev) return false;
    auto hidePair = [this](int first) {
        if (!m_dice[first] || !m_dice[first + 1]) return;
        for (int i = first; i < first + 2; ++i) {
            m_dice[i]->Deactivate();
            m_dice[i]->Refresh();
        }
    };
    switch (ev->code) {
    case Wire(BoardEvent::DiceFirstPair):
        if (ev->p2 != m_diceThrow) return true;
        hidePair(0);
        Sound().PlayBoardSound("SndDice");
        return true;
    case Wire(BoardEvent::DiceDone):
        // Only the latest throw deals: a second round information during a throw must not deal twice.
        if (ev->p2 != m_diceThrow) return true;
        if (ev->p1 == 1) hidePair(0);
        if (ev->p1 == 2) hidePair(2);
        OnDiceDone();
        return true;
    case Wire(BoardEvent::JokerShown):
        if (m_jokerDisplay) {
            m_jokerDisplay->Deactivate();
            m_jokerDisplay->Refresh();
        }
        return true;
    default:
        return false;
    }
}

void CMahjongBoard::OnDiceDone() { StartDealAnimation(); }

void CMahjongBoard::ScheduleTingPhase() {
    const ObjectEvent ev = MakeObjectEvent(GetId(), Wire(BoardEvent::TingPhase), 0, 0);
    StartTimer(kTingPhaseDelayMs, &ev);
}

void CMahjongBoard::StartPlay() {
    SortHandAnimated();
    BeginTurnControls();
    RestoreFlowers();
    Clock().ShowClock();
    StartTurn();
    ShowControlPanel();
    ShowInfoPanel(1);
    ShowDealerDice();
}

void CKwzpBoard::StartPlay() {
    if (!IsLookOn()) {
        if (m_tiaowuGroupState)
            ShowDeclareButtons(0, 0);
        else
            HideDeclareButtons();
        m_tiaowuGroupState = 1;
        m_ting2GroupState = 1;
    }
    BeginTurnControls();
    RestoreFlowers();
    StartTurn();
    ShowInfoPanel(1);
    ShowDealerDice();
}

void CKwzpBoard::FinishDealNow() {
    if (m_dealStage == 1) {
        // The dice's end events are stale from here on.
        ++m_diceThrow;
        for (PictureEntity* die : m_dice) {
            if (!die) continue;
            CancelObjectActions(die->GetId());
            die->Deactivate();
            die->Refresh();
        }
        OnDiceDone();
    }
    if (m_dealStage != 2) return;
    FinishDeal(false);
    m_dealStage = 3;
}

void CKwzpBoard::FinishDeal(bool animated) {
    m_dealStage = 0;
    if (animated) {
        SortHandAnimated();
    } else {
        SortOwnHand();
        Hand().RefreshSeatTiles(3);
    }
    Clock().ShowClock();
    StartTurn();
    ShowInfoPanel(1);
    ShowControlPanel();
    if (m_hiddenWallPos >= 0) {
        if (CKwzpCardLayer* t = Wall().WallTile(m_hiddenWallPos)) {
            t->m_faceShown = 0;
            t->Apply();
        }
    }
    ScheduleTingPhase();
}

void CMahjongBoard::ShowDealerDice() {
    CKwzpGameData* gd = GetGameData();
    if (!gd) return;
    int32_t dice[4];
    ReadDice(gd, dice);
    // A dealer chair outside the table has no board to mark.
    if (auto* plate = dynamic_cast<CMahjongPlayerBoard*>(GetPlayerBoard(Seats().ChairToSeat(gd->GetDealerChair())))) {
        const int pair[2] = {dice[0], dice[1]};
        plate->ShowBankerDice(pair);
    }
}
