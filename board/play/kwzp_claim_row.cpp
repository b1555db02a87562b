#include "board/play/kwzp_claim_row.h"

#include <algorithm>
#include <vector>

#include "board/board_visibility.h"
#include "board/kwzp_board.h"
#include "engine/widgets/button.h"

namespace {

// Pixels between the claim row and a declaration button put on the line above it.
constexpr double kLineGap = 6;

}  // namespace

KwzpClaimRow::KwzpClaimRow(CKwzpBoard& board) : ClaimRowView(board), m_kwzp(board) {}

void KwzpClaimRow::LayoutClaimButtons() {
    CKwzpBoard& b = m_kwzp;
    const int y = PlaceClaimRow(44, 10, 37);
    const EntityRect r = b.Geometry().GetBoardRect();
    const int c = (r.right - r.left) / 2;
    auto w = [](Button* btn) { return btn ? btn->GetWidth() : 0.0; };
    PlaceAt(b.m_btnTing, c - 30 - w(b.m_btnTing) / 2, y);
    PlaceAt(b.m_btnCancelTing, c + 30 + w(b.m_btnCancelTing) / 2, y);
    PlaceAt(b.m_btnTing2, c - 30 - w(b.m_btnTing2), y);
    PlaceAt(b.m_btnKouDaJiang, c, y);
    PlaceAt(b.m_btnTiaowuAuto, c - 30 - w(b.m_btnTiaowuAuto) / 2, y);
    const bool kouShown = b.m_btnKouDaJiang && b.m_btnKouDaJiang->IsActive();
    PlaceAt(b.m_btnTiaowuManual, c + 30 + w(b.m_btnTiaowuManual) / 2, kouShown ? y : y + 60);
    PlaceAt(b.m_btnCancelTing2, c + 30 + w(b.m_btnKouDaJiang), y);
    // On narrow tables the group's right end lies on the claim row's pass button, and a round's
    // first turn shows both: the group moves left just enough to end 10 px before the row. A
    // button that would leave the board so goes up one line above the row instead.
    Button* group[] = {b.m_btnTing,       b.m_btnCancelTing, b.m_btnTing2,       b.m_btnCancelTing2,
                       b.m_btnKouDaJiang, b.m_btnTiaowuAuto, b.m_btnTiaowuManual};
    double right = 0;
    for (Button* btn : group)
        if (btn) right = std::max(right, btn->GetRight());
    const double shift = b.m_btnGuo ? right + 10 - b.m_btnGuo->GetLeft() : 0;
    if (shift <= 0) return;
    const double line = b.m_btnGuo->GetHeight() + kLineGap;
    std::vector<Button*> up;
    for (Button* btn : group) {
        if (!btn) continue;
        if (btn->GetLeft() - shift < r.left) {
            PlaceAt(btn, btn->GetX(), btn->GetY() - line);
            up.push_back(btn);
        } else {
            PlaceAt(btn, btn->GetX() - shift, btn->GetY());
        }
    }
    // That line crosses the own wall: the buttons on it move left just enough to clear the
    // stacks still standing (the wall only shrinks in a round), never past the board's edge.
    double upLeft = r.right, wallLeft = r.right;
    bool meets = false;
    for (Button* btn : up) upLeft = std::min(upLeft, btn->GetLeft());
    for (int p = 0; p < kWallEntries; ++p) {
        CKwzpCardLayer* t = b.Wall().WallTile(p);
        if (!t || !t->m_present || t->m_seat != 3) continue;
        wallLeft = std::min(wallLeft, t->GetLeft());
        for (Button* btn : up)
            meets = meets || (btn->GetLeft() < t->GetRight() && t->GetLeft() < btn->GetRight() &&
                              btn->GetTop() < t->GetBottom() && t->GetTop() < btn->GetBottom());
    }
    if (!meets) return;
    double upRight = r.left;
    for (Button* btn : up) upRight = std::max(upRight, btn->GetRight());
    const double move = std::min(upRight + kLineGap - wallLeft, upLeft - r.left - kLineGap);
    if (move > 0)
        for (Button* btn : up) PlaceAt(btn, btn->GetX() - move, btn->GetY());
}

void KwzpClaimRow::SetAllClaimButtons(int enable) {
    for (int kind = 1; kind <= 10; ++kind) ShowClaimButton(kind, enable);
}

void KwzpClaimRow::ShowClaimButton(int kind, int enable) {
    if (kind == 2 && enable) {
        // No gang is offered once the wall is empty.
        bool wallLeft = false;
        for (int p = 0; p < 136 && !wallLeft; ++p)
            if (CKwzpCardLayer* t = m_kwzp.Wall().WallTile(p); t && t->m_present) wallLeft = true;
        if (!wallLeft) return;
    }
    ClaimRowView::ShowClaimButton(kind, enable);
}
