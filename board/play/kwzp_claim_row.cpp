#include "board/play/kwzp_claim_row.h"

#include <algorithm>

#include "board/board_visibility.h"
#include "board/kwzp_board.h"
#include "engine/widgets/button.h"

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
    // first turn shows both: the group moves left just enough to end 10 px before the row.
    Button* group[] = {b.m_btnTing,       b.m_btnCancelTing, b.m_btnTing2,       b.m_btnCancelTing2,
                       b.m_btnKouDaJiang, b.m_btnTiaowuAuto, b.m_btnTiaowuManual};
    double right = 0;
    for (Button* btn : group)
        if (btn) right = std::max(right, btn->GetRight());
    const double shift = b.m_btnGuo ? right + 10 - b.m_btnGuo->GetLeft() : 0;
    if (shift > 0)
        for (Button* btn : group)
            if (btn) PlaceAt(btn, btn->GetX() - shift, btn->GetY());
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
