// The turn pointer in the middle of the table and the countdown of the current player.
#include <algorithm>
#include <cstdlib>

#include "board/mahjong_board.h"
#include "engine/core/picture_entity.h"
#include "engine/widgets/bitmap_font_text.h"
#include "rules/gamedata/kwzp_game_data.h"

void CMahjongBoard::ClearRoundState() { m_model.ClearRoundState(); }

int CMahjongBoard::GetClockSeconds() { return m_clockDigits ? m_clockDigits->GetValue() : 0; }

void CMahjongBoard::SetClockSeconds(int seconds) {
    if (m_clockDigits && seconds >= 0) m_clockDigits->SetValue(seconds);
}

void CMahjongBoard::TickClock() {
    if (m_clockDigits) m_clockDigits->AddValue(-1);
}

void CMahjongBoard::SetSelectionMode(int mode) {
    if (mode == m_roundState[RS_SELECTION_MODE]) return;
    m_roundState[RS_SELECTION_MODE] = mode;
    ApplyOwnTileCursors();
}

void CMahjongBoard::SetClockDirection(int direction) {
    m_roundState[RS_CLOCK_TARGET] = direction;
    m_roundState[RS_CLOCK_SHOWN] = direction;
    if (m_clockHand) {
        m_clockHand->SetFrame(static_cast<uint16_t>(direction < 0 ? 0 : direction));
        m_clockHand->Refresh();
    }
}

void CMahjongBoard::TurnClockHand(int from, int to) {
    m_roundState[RS_CLOCK_TARGET] = to;
    if (from == 6 || to == 6) ApplyOwnTileCursors();
    if (from == to || to % 2 != 0) return;
    m_clockSteps.fill(-1);
    int steps = 0;
    const int d = std::abs(to - from);
    if (d == 4) {
        int v = from;
        for (int i = 0; i < 4; ++i) {
            v = v == 0 ? 7 : v - 1;
            m_clockSteps[i] = v;
        }
        steps = 4;
    } else if (d == 6) {
        m_clockSteps[0] = 7;
        m_clockSteps[1] = to;
        steps = 2;
    } else if (d == 2) {
        m_clockSteps[0] = from < to ? from + 1 : from - 1;
        m_clockSteps[1] = to;
        steps = 2;
    } else {
        return;
    }
    const ObjectEvent ev =
        MakeObjectEvent(GetId(), Wire(BoardEvent::ClockStep), reinterpret_cast<intptr_t>(m_clockSteps.data()), 0);
    RepeatEvent(100, steps, &ev);
}

void CMahjongBoard::StepClockHand(int32_t* steps) {
    if (!steps) return;
    for (int i = 0; i < 10; ++i) {
        if (steps[i] < 0 || steps[i] > 8) continue;
        const int d = steps[i] == 8 ? 0 : steps[i];
        steps[i] = -1;
        m_roundState[RS_CLOCK_SHOWN] = d;
        if (m_clockHand) {
            m_clockHand->SetFrame(static_cast<uint16_t>(d));
            m_clockHand->Refresh();
        }
        return;
    }
}

void CMahjongBoard::StartTurn() {
    m_roundState[RS_TURN_ACTIVE] = 1;
    CKwzpGameData* gd = GetGameData();
    if (!gd) return;
    SetClockSeconds(gd->IsDiscardTurn() ? gd->GetDiscardWait() : gd->GetClaimWait());
    const int seat = Seats().ChairToSeat(gd->GetCurrentChair());
    SetClockDirection(ValidSeat(seat) ? 2 * seat : 0);
    if (GetClockTarget() == 6) ApplyOwnTileCursors();
}
