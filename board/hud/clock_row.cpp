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

int ChiAllowed(CMahjongBoard* board) {
    CKwzpGameData* gd = board->GetGameData();
    return gd ? gd->IsChiAllowed() : 0;
}

// Places pass, hu, gang, peng (and chi) on one line above the own hand; answers the line's y.
// Each layer has its own default button size, vertical gap and distance from the bottom.
int PlaceClaimRow(CMahjongBoard* b, int defaultSize, int gapY, int fromBottom) {
    const EntityRect r = b->Geometry().GetBoardRect();
    const int L = r.left, W = r.right - r.left;
    int bw = defaultSize, bh = defaultSize;
    if (b->m_btnGuo) {
        bw = static_cast<int>(b->m_btnGuo->GetWidth());
        bh = static_cast<int>(b->m_btnGuo->GetHeight());
    }
    int gx = 10, gy = gapY;
    if (b->GetViewHeight() <= 600) {
        gx = 0;
        // 5 would lay the row's top 7 pixels over the own wall; 7 lower it still clears the hand.
        gy = -2;
    }
    const int chi = ChiAllowed(b);
    const int n = 4 + (chi ? 1 : 0);
    const int x0 = L + W / 2 + (W / 2 - n * bw - 10) / 2 + gx + bw / 2;
    const int y = r.bottom - fromBottom - b->Geometry().GetMetrics()[1] - bh / 2 - gy;
    PlaceAt(b->m_btnGuo, x0 - 10, y);
    PlaceAt(b->m_btnHu, x0 + bw, y);
    PlaceAt(b->m_btnGang, x0 + 2 * bw, y);
    PlaceAt(b->m_btnPeng, x0 + 3 * bw, y);
    if (chi) PlaceAt(b->m_btnChi, x0 + 4 * bw, y);
    return y;
}

}  // namespace

void CMahjongBoard::LayoutClaimButtons() { PlaceClaimRow(this, 43, 15, 35); }

void CKwzpBoard::LayoutClaimButtons() {
    const int y = PlaceClaimRow(this, 44, 10, 37);
    const EntityRect r = Geometry().GetBoardRect();
    const int c = (r.right - r.left) / 2;
    auto w = [](Button* b) { return b ? b->GetWidth() : 0.0; };
    PlaceAt(m_btnTing, c - 30 - w(m_btnTing) / 2, y);
    PlaceAt(m_btnCancelTing, c + 30 + w(m_btnCancelTing) / 2, y);
    PlaceAt(m_btnTing2, c - 30 - w(m_btnTing2), y);
    PlaceAt(m_btnKouDaJiang, c, y);
    PlaceAt(m_btnTiaowuAuto, c - 30 - w(m_btnTiaowuAuto) / 2, y);
    const bool kouShown = m_btnKouDaJiang && m_btnKouDaJiang->IsActive();
    PlaceAt(m_btnTiaowuManual, c + 30 + w(m_btnTiaowuManual) / 2, kouShown ? y : y + 60);
    PlaceAt(m_btnCancelTing2, c + 30 + w(m_btnKouDaJiang), y);
    // On narrow tables the group's right end lies on the claim row's pass button, and a round's
    // first turn shows both: the group moves left just enough to end 10 px before the row.
    Button* group[] = {m_btnTing,       m_btnCancelTing, m_btnTing2,       m_btnCancelTing2,
                       m_btnKouDaJiang, m_btnTiaowuAuto, m_btnTiaowuManual};
    double right = 0;
    for (Button* b : group)
        if (b) right = std::max(right, b->GetRight());
    const double shift = m_btnGuo ? right + 10 - m_btnGuo->GetLeft() : 0;
    if (shift > 0)
        for (Button* b : group)
            if (b) PlaceAt(b, b->GetX() - shift, b->GetY());
}

void CMahjongBoard::ShowClaimButtonRow(int show) {
    if (IsLookOn()) show = 0;
    Button* row[5] = {m_btnGuo, m_btnHu, m_btnGang, m_btnPeng, m_btnChi};
    const bool chi = show && ChiAllowed(this);
    for (int i = 0; i < 5; ++i) {
        if (!row[i]) continue;
        if (show && (i < 4 || chi))
            row[i]->Activate();
        else if (!show)
            row[i]->Deactivate();
        row[i]->Refresh();
    }
}

void CMahjongBoard::SetAllClaimButtons(int enable) {
    for (int kind = 1; kind <= 5; ++kind) ShowClaimButton(kind, enable);
}

void CKwzpBoard::SetAllClaimButtons(int enable) {
    for (int kind = 1; kind <= 10; ++kind) ShowClaimButton(kind, enable);
}

void CMahjongBoard::EndOwnChoice() {
    if (IsLookOn()) return;
    SetAllClaimButtons(0);
    if (GetSelectionMode() != 0) {
        SetSelectionMode(0);
        ClearTileMarks();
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
    LayoutClaimButtons();
    SetAllClaimButtons(0);
    ShowClaimButtonRow(IsLookOn() ? 0 : 1);
    if (!IsOwnTurn(this) || IsLookOn()) return;
    RestrictToFlowers();
    BeforeOwnTurnChecks();
    CheckConcealedGang();
    CheckSelfDrawnHu(OpeningSelfDrawnFlags(this));
}

void CKwzpBoard::BeginTurnControls() {
    CMahjongBoard::BeginTurnControls();
    LayoutClaimButtons();
    SetAllClaimButtons(0);
    ShowClaimButtonRow(IsLookOn() ? 0 : 1);
    if (!IsOwnTurn(this) || IsLookOn()) return;
    const int flowersOnly = RestrictToFlowers();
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
