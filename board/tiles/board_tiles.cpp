// The tiles in the hands, discard rows and the thrown place (single-slot operations).
#include <algorithm>

#include "board/mahjong_board.h"
#include "engine/core/scene_object.h"
#include "rules/gamedata/kwzp_game_data.h"
#include "rules/tiles/tile_ids.h"

// Answers questions about single hand slots and sets which own tiles are disabled. The restricting
// methods write m_disabled on the standing tiles of seat 3, HasDisabledTile reads it back, and
// ClearTileMarks lifts it together with the selection.
bool CMahjongBoard::IsDrawnTilePresent(int seat) {
    return ValidSeat(seat) && m_handSlots[seat][0] && m_handSlots[seat][0]->m_present;
}

// Slot 1 stands for the whole hand here; DrawFromWall relies on this to decide whether a drawn
// tile shows its face.
bool CMahjongBoard::IsHandFaceKnown(int seat) {
    return ValidSeat(seat) && m_handSlots[seat][1] && m_handSlots[seat][1]->m_tile != kNoTile;
}

bool CMahjongBoard::HasDisabledTile() {
    for (int k = 0; k < GetHandSize(); ++k)
        if (PresentStanding(m_handSlots[3][k]) && m_handSlots[3][k]->m_disabled) return true;
    return false;
}

int CMahjongBoard::RestrictToFlowers() {
    const int n = Hand().CountOwnFlowers();
    // With no flowers in hand the disabled marks stay untouched, and the 0 tells the caller that
    // nothing was restricted.
    if (n == 0) return 0;
    for (int k = 0; k < GetHandSize(); ++k) {
        CKwzpCardLayer* t = m_handSlots[3][k];
        if (PresentStanding(t)) t->m_disabled = Tiles().IsFlower(t->m_tile) ? 0 : 1;
    }
    return n;
}

void CMahjongBoard::AllowOnlyGangTiles() {
    int counts[TILE_COUNTS_SIZE] = {};
    for (int k = 0; k < GetHandSize(); ++k)
        if (PresentStanding(m_handSlots[3][k])) m_handSlots[3][k]->m_disabled = 1;
    for (int k = 0; k < std::min(GetHandSlotCount(), kHandSlots); ++k) {
        CKwzpCardLayer* t = m_handSlots[3][k];
        // Tiles of meld kinds 2 and 3 are not counted, but kind 1 is: three such tiles and a
        // matching one in the hand make four, which enables the standing tile below.
        if (!t || !t->m_present || t->m_meldKind == 2 || t->m_meldKind == 3) continue;
        const int idx = ::TileToIndex(t->m_tile, 0);
        if (IsCountIndex(idx)) ++counts[idx];
    }
    for (int k = 0; k < GetHandSize(); ++k) {
        CKwzpCardLayer* t = m_handSlots[3][k];
        if (!PresentStanding(t)) continue;
        const int idx = ::TileToIndex(t->m_tile, 0);
        if (IsCountIndex(idx) && counts[idx] == 4) t->m_disabled = 0;
    }
}

void CMahjongBoard::ClearTileMarks() {
    for (int k = 0; k < GetHandSize(); ++k)
        if (CKwzpCardLayer* t = m_handSlots[3][k]) {
            t->m_disabled = 0;
            t->m_selected = 0;
        }
}
