/*
 * Turns the pointer and runs the countdown through events that the board repeats. The round state
 * keeps two directions: the target, written at once, and the shown one, which follows step by
 * step. TurnClockHand fills the step list and starts the events; OnClockStepEvent passes the list
 * to StepClockHand, which uses up one entry per call. ShowClock starts the tick and HideClock
 * cancels it.
 */
#include "board/view/clock_view.h"

#include <algorithm>
#include <cstdlib>

#include "board/board_visibility.h"
#include "board/mahjong_board.h"
#include "board/view/info_panel_view.h"
#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/bitmap_font_text.h"

namespace {

constexpr uint32_t kClockPeriodMs = 1000;

}  // namespace

int ClockView::GetClockTarget() { return m_board.m_roundState[CMahjongBoard::RS_CLOCK_TARGET]; }

// 0 is also the answer while the digits do not exist, so it does not prove that the time has run
// out.
int ClockView::GetClockSeconds() { return m_clockDigits ? m_clockDigits->GetValue() : 0; }

void ClockView::SetClockSeconds(int seconds) {
    if (m_clockDigits && seconds >= 0) m_clockDigits->SetValue(seconds);
}

void ClockView::TickClock() {
    if (m_clockDigits) m_clockDigits->AddValue(-1);
}

void ClockView::SetClockDirection(int direction) {
    m_board.m_roundState[CMahjongBoard::RS_CLOCK_TARGET] = direction;
    m_board.m_roundState[CMahjongBoard::RS_CLOCK_SHOWN] = direction;
    if (m_clockHand) {
        // A negative direction is stored as given but shows frame 0; the cast alone would turn -1
        // into 65535.
        m_clockHand->SetFrame(static_cast<uint16_t>(direction < 0 ? 0 : direction));
        m_clockHand->Refresh();
    }
}

void ClockView::TurnClockHand(int from, int to) {
    m_board.m_roundState[CMahjongBoard::RS_CLOCK_TARGET] = to;
    // The own seat gains or loses the turn here, so its tile cursors are applied again, after the
    // new target is stored.
    if (from == 6 || to == 6) m_board.HandTiles().ApplyOwnTileCursors();
    if (from == to || to % 2 != 0) return;
    // Drops what is left of an unfinished turn, so old steps cannot mix with the new ones.
    m_clockSteps.fill(-1);
    int steps = 0;
    const int d = std::abs(to - from);
    // The opposite seat is reached by counting down, with 7 following 0: from 6 to 2 the steps are
    // 5, 4, 3, 2, and from 2 to 6 they are 1, 0, 7, 6.
    if (d == 4) {
        int v = from;
        for (int i = 0; i < 4; ++i) {
            v = v == 0 ? 7 : v - 1;
            m_clockSteps[i] = v;
        }
        steps = 4;
    } else if (d == 6) {
        // A difference of 6 takes the short way through 7: from 0 to 6 the steps are 7, 6, and
        // from 6 to 0 they are 7, 0.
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
    const ObjectEvent ev = MakeObjectEvent(m_board.GetId(), Wire(BoardEvent::ClockStep),
                                           reinterpret_cast<intptr_t>(m_clockSteps.data()), 0);
    // A round's action: a table that replaces the round stops the steps of its pointer.
    m_board.Round().Start(&SceneObject::RepeatEvent, 100, steps, &ev);
}

void ClockView::StepClockHand(int32_t* steps) {
    if (!steps) return;
    for (int i = 0; i < 10; ++i) {
        // The list works as a queue: the first entry from 0 to 8 is shown and set to -1, so {5, 4,
        // 3, 2} becomes {-1, 4, 3, 2}. A call that finds no such entry changes nothing.
        if (steps[i] < 0 || steps[i] > 8) continue;
        const int d = steps[i] == 8 ? 0 : steps[i];
        steps[i] = -1;
        m_board.m_roundState[CMahjongBoard::RS_CLOCK_SHOWN] = d;
        if (m_clockHand) {
            m_clockHand->SetFrame(static_cast<uint16_t>(d));
            m_clockHand->Refresh();
        }
        return;
    }
}

void ClockView::LayoutClock() {
    // Beside the info panel, or above it where the two do not fit between the side seats' discards.
    SurfaceEntity* panel = m_board.InfoPanel().m_infoSurface;
    const BoardGeometry::CentrePlaces at = m_board.Geometry().PlaceClockAndPanel(
        m_clockHand ? m_clockHand->GetWidth() : 0.0, m_clockHand ? m_clockHand->GetHeight() : 0.0,
        panel ? panel->GetWidth() : 0.0, panel ? panel->GetHeight() : 0.0);
    PlaceAt(m_clockHand, at.clockX, at.clockY);
    PlaceAt(m_clockDigits, at.clockX + 1, at.clockY);
}

void ClockView::ShowClock() {
    SetShown(m_clockHand, true);
    // One tick at a time: a second show (a restore) must not leave the first tick running.
    CancelTick();
    const ObjectEvent tick = MakeObjectEvent(m_board.GetId(), Wire(BoardEvent::ClockTick), 0, 0);
    m_clockAction = m_board.RepeatEvent(kClockPeriodMs, -1, &tick);
    SetShown(m_clockDigits, true);
    // Showing and hiding the clock both end auto play, on the board and on the own player's plate.
    m_board.SetAutoPlay(0);
    if (CPlayerBoard* own = m_board.GetPlayerBoard(3)) own->SetAutoPlay(0);
}

void ClockView::HideClock() {
    SetShown(m_clockHand, false);
    CancelTick();
    SetShown(m_clockDigits, false);
    m_board.SetAutoPlay(0);
    if (CPlayerBoard* own = m_board.GetPlayerBoard(3)) own->SetAutoPlay(0);
}

void ClockView::OnClockStepEvent(intptr_t list) {
    if (reinterpret_cast<int32_t*>(list) == m_clockSteps.data()) StepClockHand(m_clockSteps.data());
}

void ClockView::CancelTick() {
    if (m_clockAction) m_board.CancelActionNow(m_clockAction);
    // Zero means that no tick is running, so a repeated call cancels nothing.
    m_clockAction = 0;
}
