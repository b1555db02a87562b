#include "board/view/claim_row_view.h"

#include <algorithm>

#include "board/mahjong_board.h"
#include "engine/widgets/button.h"
#include "rules/tiles/tile_ids.h"

Button* ClaimRowView::ClaimButtonOf(int kind) {
    switch (kind) {
    case 1:
        return m_board.m_btnPeng;
    case 2:
        return m_board.m_btnGang;
    case 3:
        return m_board.m_btnChi;
    case 4:
        return m_board.m_btnHu;
    case 5:
        return m_board.m_btnGuo;
    default:
        return nullptr;
    }
}

bool ClaimRowView::ClaimButtonOn(int kind) {
    Button* b = ClaimButtonOf(kind);
    return b && b->IsActive() && b->IsInputEnabled();
}

int ClaimRowView::IsClaimButtonEnabled(int kind) {
    if (m_board.IsLookOn()) return 0;
    Button* button = kind >= 1 && kind <= 5 ? ClaimButtonOf(kind) : nullptr;
    return button && button->IsInputEnabled() ? 1 : 0;
}

int ClaimRowView::CountConcealedGangs() {
    int counts[TILE_COUNTS_SIZE] = {};
    for (int k = 0; k < std::min(m_board.GetHandSlotCount(), kHandSlots); ++k) {
        CKwzpCardLayer* t = m_board.m_handSlots[3][k];
        if (!t || !t->m_present || t->m_meldKind == 2 || t->m_meldKind == 3) continue;
        const int idx = ::TileToIndex(t->m_tile, 0);
        if (IsCountIndex(idx)) ++counts[idx];
    }
    int n = 0, only = -1;
    for (int i = 0; i < TILE_COUNTS_SIZE; ++i)
        if (counts[i] == 4) {
            ++n;
            only = i;
        }
    if (n == 1)
        for (int k = 0; k < m_board.GetHandSize(); ++k) {
            CKwzpCardLayer* t = m_board.m_handSlots[3][k];
            if (PresentStanding(t) && ::TileToIndex(t->m_tile, 0) == only) {
                t->m_selected = 1;
                break;
            }
        }
    return n;
}
