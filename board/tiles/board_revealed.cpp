// Tiles revealed to the table: shown face up in another player's row, grouped in the own row.
#include <algorithm>

#include "board/kwzp_board.h"
#include "rules/tiles/tile_ids.h"

namespace {

// The first tile id of a kind index; -1 for an index that names no tile.
int FirstTileOfKind(int kind) {
    const int value = kind % 10, shape = kind / 10;
    if (kind <= 0 || value == 0 || shape > 3) return -1;
    const int tile = value - 1 + shape * 36;
    return tile >= 0 && tile < 136 ? tile : -1;
}

}  // namespace

bool CKwzpBoard::IsHandFaceKnown(int seat) {
    return seat == 3 && m_handSlots[3][1] && m_handSlots[3][1]->m_tile != kNoTile;
}

bool DeclarationController::OwnChairMarked() {
    const int my = m_board.MyChair();
    if (my < 0 || my > 3) return false;
    for (const auto& marks : m_board.m_revealMarks)
        if (marks[my]) return true;
    return false;
}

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

void CKwzpBoard::ClearTileMarks() {
    const int N = GetHandSize();
    for (int k = 0; k < N; ++k)
        if (CKwzpCardLayer* t = m_handSlots[3][k]) {
            t->m_disabled = 0;
            t->m_selected = 0;
        }
    for (int k = 0; k < N; ++k) {
        CKwzpCardLayer* t = m_handSlots[3][k];
        if (!PresentStanding(t)) continue;
        const int kind = ::TileToIndex(t->m_tile, 0);
        for (int32_t f : m_forbiddenTiles)
            if (f >= 0 && ::TileToIndex(f, 0) == kind) t->m_disabled = 1;
    }
    if (m_declare.OwnChairMarked()) {
        DisableOwnHand();
        if (m_handSlots[3][0]) m_handSlots[3][0]->m_disabled = 0;
    }
    for (int c = 0; c < 4; ++c) {
        const int s = Seats().ChairToSeat(c);
        if (!ValidSeat(s)) continue;
        if (s == 3) {
            if (!IsLookOn()) continue;
            m_shownFlags.fill(0);
            int k = 1;
            for (int i = 0; i < 64 && k < N; ++i)
                for (int n = 0; n < m_revealedCounts[c][i] && k < N; ++n, ++k) {
                    const int tile = FirstTileOfKind(i);
                    CKwzpCardLayer* t = m_handSlots[3][k];
                    if (!t || tile < 0) continue;
                    t->m_tile = tile;
                    t->m_faceShown = 1;
                    t->m_meldKind = 4;
                    m_shownFlags[k] = 1;
                }
            continue;
        }
        int k = 1;
        for (int i = 0; i < 64; ++i) {
            const int tile = FirstTileOfKind(i);
            while (m_revealedCounts[c][i] > 0) {
                if (tile < 0) {
                    m_revealedCounts[c][i] = 0;
                    break;
                }
                while (k < N && !(PresentStanding(m_handSlots[s][k]) && !m_handSlots[s][k]->m_faceShown)) ++k;
                if (k >= N) break;
                CKwzpCardLayer* t = m_handSlots[s][k];
                t->m_tile = tile;
                t->m_faceShown = 1;
                t->m_meldKind = 4;
                t->m_direction = (s + 2) % 4;
                --m_revealedCounts[c][i];
                ++k;
            }
        }
        Hand().RefreshSeatTiles(s);
    }
    if (IsLookOn() && !IsHandFaceKnown(3))
        for (int k = 0; k < N; ++k)
            if (m_handSlots[3][k]) m_handSlots[3][k]->m_disabled = 0;
    Hand().RefreshSeatTiles(3);
}

void CKwzpBoard::GroupRevealedTiles() {
    const int my = MyChair();
    if (my < 0 || my > 3) return;
    const int slots = std::min(GetHandSlotCount(), kHandSlots);
    // The own counts are only read: grouping twice gives the same row.
    std::array<int32_t, 64> counts = m_revealedCounts[my];
    m_shownFlags.fill(0);
    for (int k = 1; k < slots; ++k) {
        CKwzpCardLayer* t = m_handSlots[3][k];
        if (!PresentStanding(t)) continue;
        const int kind = ::TileToIndex(t->m_tile, 0);
        if (kind > 0 && kind < 64 && counts[kind] > 0) {
            m_shownFlags[k] = 1;
            --counts[kind];
        }
    }
    for (int k = 0; k < GetHandSize(); ++k)
        if (CKwzpCardLayer* t = m_handSlots[3][k]) {
            t->m_disabled = 0;
            t->m_selected = 0;
            if (t->m_meldKind == 4) t->m_meldKind = 0;
        }
    int front = 1;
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
    ClearTileMarks();
}
