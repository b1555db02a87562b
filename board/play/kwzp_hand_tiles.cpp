// This game's hand-tile state: the marks' reset with the forbidden and revealed tiles.
#include "board/play/kwzp_hand_tiles.h"

#include "board/kwzp_board.h"
#include "rules/tiles/tile_ids.h"

namespace {

// The first tile id of a kind index; -1 for an index that names no tile.
int FirstTileOfKindIndex(int kind) {
    // The tens digit is the shape, the ones digit the value: kind 25 gives shape 2 and value 5, so
    // tile 4 + 72 = 76. Kinds 0, 10, 20, 30 and those from 40 up give -1.
    const int value = kind % 10, shape = kind / 10;
    if (kind <= 0 || value == 0 || shape > 3) return -1;
    const int tile = value - 1 + shape * 36;
    return tile >= 0 && tile < 136 ? tile : -1;
}

}  // namespace

KwzpHandTiles::KwzpHandTiles(CKwzpBoard& board) : HandTileView(board), m_kwzp(board) {}

// Slot 1 stands for the whole hand, because slot 0 may lack a drawn tile. In a replay the slots
// hold kNoTile until faces are filled in.
bool KwzpHandTiles::IsHandFaceKnown(int seat) {
    return seat == 3 && m_kwzp.m_handSlots[3][1] && m_kwzp.m_handSlots[3][1]->m_tile != kNoTile;
}

void KwzpHandTiles::ClearTileMarks() {
    CKwzpBoard& b = m_kwzp;
    const int N = b.GetHandSize();
    for (int k = 0; k < N; ++k)
        if (CKwzpCardLayer* t = b.m_handSlots[3][k]) {
            t->m_disabled = 0;
            t->m_selected = 0;
        }
    for (int k = 0; k < N; ++k) {
        CKwzpCardLayer* t = b.m_handSlots[3][k];
        if (!PresentStanding(t)) continue;
        const int kind = ::TileToIndex(t->m_tile, 0);
        // Kinds are compared, not ids, so one forbidden tile disables every standing copy of its
        // kind.
        for (int32_t f : b.m_forbiddenTiles)
            if (f >= 0 && ::TileToIndex(f, 0) == kind) t->m_disabled = 1;
    }
    if (b.Declare().OwnChairMarked()) {
        b.DisableOwnHand();
        // After an own declaration only the drawn tile stays playable. This comes after the
        // forbidden tiles and so lifts their mark from slot 0 too.
        if (b.m_handSlots[3][0]) b.m_handSlots[3][0]->m_disabled = 0;
    }
    for (int c = 0; c < 4; ++c) {
        const int s = b.Seats().ChairToSeat(c);
        if (!b.ValidSeat(s)) continue;
        if (s == 3) {
            if (!b.IsLookOn()) continue;
            b.m_shownFlags.fill(0);
            // The own row is refilled from slot 1 at each reset, and its counts are not used up,
            // unlike those of the other seats below.
            int k = 1;
            for (int i = 0; i < 64 && k < N; ++i)
                for (int n = 0; n < b.m_revealedCounts[c][i] && k < N; ++n, ++k) {
                    const int tile = FirstTileOfKindIndex(i);
                    CKwzpCardLayer* t = b.m_handSlots[3][k];
                    if (!t || tile < 0) continue;
                    t->m_tile = tile;
                    t->m_faceShown = 1;
                    t->m_meldKind = 4;
                    b.m_shownFlags[k] = 1;
                }
            continue;
        }
        int k = 1;
        for (int i = 0; i < 64; ++i) {
            const int tile = FirstTileOfKindIndex(i);
            while (b.m_revealedCounts[c][i] > 0) {
                if (tile < 0) {
                    b.m_revealedCounts[c][i] = 0;
                    break;
                }
                while (k < N && !(PresentStanding(b.m_handSlots[s][k]) && !b.m_handSlots[s][k]->m_faceShown)) ++k;
                // No covered standing tile is left; the remaining count waits for a later reset.
                if (k >= N) break;
                CKwzpCardLayer* t = b.m_handSlots[s][k];
                t->m_tile = tile;
                t->m_faceShown = 1;
                t->m_meldKind = 4;
                t->m_direction = (s + 2) % 4;
                // Each count is spent once. The tile keeps its shown face, so the next reset skips
                // it and does not reveal a second one.
                --b.m_revealedCounts[c][i];
                ++k;
            }
        }
        b.Hand().RefreshSeatTiles(s);
    }
    // While a replay's faces are unknown, the marks set above are taken back from the whole own
    // row.
    if (b.IsLookOn() && !IsHandFaceKnown(3))
        for (int k = 0; k < N; ++k)
            if (b.m_handSlots[3][k]) b.m_handSlots[3][k]->m_disabled = 0;
    b.Hand().RefreshSeatTiles(3);
}
