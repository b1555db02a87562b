// The controls in the middle and at the bottom of the table during a round: the clock, the
// claim-button row with this game's declaration buttons, the control panel and the settings board.
#include <algorithm>

#include "app/core/game_app.h"
#include "board/board_visibility.h"
#include "board/kwzp_board.h"
#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/bitmap_font_text.h"
#include "engine/widgets/button.h"
#include "rules/gamedata/kwzp_game_data.h"

namespace {

constexpr uint32_t kClockPeriodMs = 1000;

}  // namespace

void CMahjongBoard::EndOwnChoice() {
    if (IsLookOn()) return;
    ClaimRow().SetAllClaimButtons(0);
    if (GetSelectionMode() != 0) {
        SetSelectionMode(0);
        HandTiles().ClearTileMarks();
        Hand().RefreshSeatTiles(3);
    }
}

namespace {

// The round's own word on the turn's tile (hu flag 0x8), never a flag left from an earlier draw.
int OpeningSelfDrawnFlags(CMahjongBoard* b) {
    CKwzpGameData* gd = b->GetGameData();
    return gd ? gd->GetSelfDrawnHuMark() : 0;
}

bool IsOwnTurn(CMahjongBoard* b) {
    CKwzpGameData* gd = b->GetGameData();
    return gd && b->Seats().ChairToSeat(gd->GetCurrentChair()) == 3;
}

}  // namespace

void CMahjongBoard::BeginTurnControls() {
    ClaimRow().LayoutClaimButtons();
    ClaimRow().SetAllClaimButtons(0);
    ClaimRow().ShowClaimButtonRow(IsLookOn() ? 0 : 1);
    if (!IsOwnTurn(this) || IsLookOn()) return;
    HandTiles().RestrictToFlowers();
    BeforeOwnTurnChecks();
    CheckConcealedGang();
    CheckSelfDrawnHu(OpeningSelfDrawnFlags(this));
}

void CKwzpBoard::BeginTurnControls() {
    CMahjongBoard::BeginTurnControls();
    ClaimRow().LayoutClaimButtons();
    ClaimRow().SetAllClaimButtons(0);
    ClaimRow().ShowClaimButtonRow(IsLookOn() ? 0 : 1);
    if (!IsOwnTurn(this) || IsLookOn()) return;
    const int flowersOnly = HandTiles().RestrictToFlowers();
    BeforeOwnTurnChecks();
    CheckConcealedGang();
    if (flowersOnly < 1) CheckSelfDrawnHu(OpeningSelfDrawnFlags(this));
}

void CKwzpBoard::TuckControlPanel() {
    if (!m_skillPanel) return;
    const EntityRect r = Geometry().GetBoardRect();
    const double w = m_skillPanel->GetWidth(), h = m_skillPanel->GetHeight();
    const ObjectEvent done = MakeObjectEvent(GetId(), Wire(BoardEvent::SkillSlidOut), 0, 0);
    GlideTo(m_skillPanel, static_cast<int32_t>(r.left - w / 2 + 40), static_cast<int32_t>(r.bottom - h / 2 + 2), 10.0,
            1.0, 0.0, &done);
}

void CKwzpBoard::ToggleSettingsBoard() {
    if (!SettingsWindow()) return;
    if (!m_settingsBoard->IsActive()) {
        m_settingsBoard->SetZ(80000.0);
        SetShown(m_settingsBoard, true);
    } else {
        SetShown(m_settingsBoard, false);
    }
}

void CKwzpBoard::HideTableControls() {
    CMahjongBoard::HideTableControls();
    // The declaration group's own hide would bring the claim row back.
    Button* declare[] = {m_btnTing,       m_btnCancelTing,   m_btnTing2,     m_btnCancelTing2,
                         m_btnTiaowuAuto, m_btnTiaowuManual, m_btnKouDaJiang};
    for (Button* b : declare) SetShown(b, false);
}
