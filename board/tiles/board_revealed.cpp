// Tiles revealed to the table: shown face up in another player's row, grouped in the own row.
#include <algorithm>

#include "board/kwzp_board.h"
#include "rules/tiles/tile_ids.h"

// Marks the own seat's tiles, which are the slots of seat 3, as disabled or as revealed. A
// revealed tile carries m_meldKind 4 and a set entry in m_shownFlags; GroupRevealedTiles gathers
// such tiles at the front of the row and ClearRevealedMarks takes the marks off again.
void CKwzpBoard::DisableOwnHand() {
    for (int k = 0; k < GetHandSize(); ++k)
        if (PresentStanding(m_handSlots[3][k])) m_handSlots[3][k]->m_disabled = 1;
}

void CKwzpBoard::ClearRevealedMarks() {
    m_shownFlags.fill(0);
    for (int k = 0; k < std::min(GetHandSlotCount(), kHandSlots); ++k) {
        CKwzpCardLayer* t = m_handSlots[3][k];
        if (PresentStanding(t) && t->m_meldKind == 4) {
            t->m_meldKind = 0;
            t->m_selected = 0;
            t->m_hover = 0;
        }
    }
}

void CKwzpBoard::GroupRevealedTiles() {
    const int my = MyChair();
    if (my < 0 || my > 3) return;
    const int slots = std::min(GetHandSlotCount(), kHandSlots);
    // The own counts are only read: grouping twice gives the same row.
    std::array<int32_t, 64> counts = m_revealedCounts[my];
    m_shownFlags.fill(0);
    // Flags at most as many tiles of a kind as the counts hold, lowest slots first. Slot 0 is left
    // out, so the drawn tile is not flagged.
    for (int k = 1; k < slots; ++k) {
        CKwzpCardLayer* t = m_handSlots[3][k];
        if (!PresentStanding(t)) continue;
        const int kind = ::TileToIndex(t->m_tile, 0);
        if (kind > 0 && kind < 64 && counts[kind] > 0) {
            m_shownFlags[k] = 1;
            --counts[kind];
        }
    }
    // Marks belong to the sprite while the ids move between sprites, so old marks must go before
    // the new order is made.
    for (int k = 0; k < GetHandSize(); ++k)
        if (CKwzpCardLayer* t = m_handSlots[3][k]) {
            t->m_disabled = 0;
            t->m_selected = 0;
            if (t->m_meldKind == 4) t->m_meldKind = 0;
        }
    int front = 1;
    // A stable move to the front. With A, B, C, D in slots 1 to 4 and B and D flagged, the first
    // pass gives B, A, C, D and the second B, D, A, C. The flags shift along with the ids, so
    // later slots are still judged correctly.
    for (int j = 1; j < slots; ++j) {
        CKwzpCardLayer* t = m_handSlots[3][j];
        if (!PresentStanding(t) || !m_shownFlags[j]) continue;
        const int tile = t->m_tile;
        for (int p = j; p >= front + 1; --p) {
            if (!m_handSlots[3][p] || !m_handSlots[3][p - 1]) continue;
            m_handSlots[3][p]->m_tile = m_handSlots[3][p - 1]->m_tile;
            m_shownFlags[p] = m_shownFlags[p - 1];
        }
        if (CKwzpCardLayer* f = m_handSlots[3][front]) {
            f->m_tile = tile;
            f->m_meldKind = 4;
            f->m_direction = 1;
        }
        m_shownFlags[front] = 1;
        ++front;
    }
    Hand().RefreshSeatTiles(3);
    HandTiles().ClearTileMarks();
}
