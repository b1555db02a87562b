// Sorting the own hand at once after a table restore (the animated sort: board/view/hand_sort_view.cpp).
#include "board/kwzp_board.h"

void CKwzpBoard::SortOwnHand() {
    const int c = MyChair();
    const int winKind = c >= 0 && c < 4 ? m_winKind[c] : 0;
    if (winKind == 2) {
        // Self-drawn win: the winning tile (the last one standing) goes in front of the sorted rest.
        const int n = Hand().GetLastStandingSlot(3);
        if (n == 14) {
            CKwzpCardLayer* last = m_handSlots[3][14];
            const int win = last ? last->m_tile : -1;
            for (int k = 14; k >= 1; --k)
                if (m_handSlots[3][k] && m_handSlots[3][k - 1])
                    m_handSlots[3][k]->m_tile = m_handSlots[3][k - 1]->m_tile;
            Hand().SortTileRange(m_handSlots[3], 1, 14);
            if (CKwzpCardLayer* front = m_handSlots[3][0]) {
                front->m_tile = win;
                ApplyTile(front);
            }
        } else {
            Hand().SortTileRange(m_handSlots[3], 1, n);
        }
        return;
    }
    int first = HandTiles().IsDrawnTilePresent(3) ? 0 : 1;
    if (winKind != 0) first = 1;
    Hand().SortTileRange(m_handSlots[3], first, Hand().GetLastStandingSlot(3));
}
