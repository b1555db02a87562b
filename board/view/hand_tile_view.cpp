// The state of the hand tiles: present, known, disabled, what a click on an own tile sends, and
// the picks and drags of own tiles.
#include "board/view/hand_tile_view.h"

#include <algorithm>

#include "board/mahjong_board.h"
#include "rules/tiles/tile_ids.h"

// Slot 0 is the drawn tile's place; a sprite kept there but not present does not count.
bool HandTileView::IsDrawnTilePresent(int seat) {
    return m_board.ValidSeat(seat) && m_board.m_handSlots[seat][0] && m_board.m_handSlots[seat][0]->m_present;
}

// Slot 1 stands for the whole hand: any tile value there other than kNoTile means the faces are
// known.
bool HandTileView::IsHandFaceKnown(int seat) {
    return m_board.ValidSeat(seat) && m_board.m_handSlots[seat][1] && m_board.m_handSlots[seat][1]->m_tile != kNoTile;
}

bool HandTileView::HasDisabledTile() {
    for (int k = 0; k < m_board.GetHandSize(); ++k)
        if (PresentStanding(m_board.m_handSlots[3][k]) && m_board.m_handSlots[3][k]->m_disabled) return true;
    return false;
}

// Answers the number of own flowers. With none it changes nothing, so earlier marks stay;
// otherwise the flowers are enabled and the other standing tiles disabled.
int HandTileView::RestrictToFlowers() {
    const int n = m_board.Hand().CountOwnFlowers();
    if (n == 0) return 0;
    for (int k = 0; k < m_board.GetHandSize(); ++k) {
        CKwzpCardLayer* t = m_board.m_handSlots[3][k];
        if (PresentStanding(t)) t->m_disabled = m_board.Tiles().IsFlower(t->m_tile) ? 0 : 1;
    }
    return n;
}

// Disables all standing tiles, counts the tiles of each kind, then enables the standing ones whose
// kind reaches four. Three tiles in a meld of kind 1 and one standing also make four, so that one
// can be picked for an added gang.
void HandTileView::AllowOnlyGangTiles() {
    auto& own = m_board.m_handSlots[3];
    int counts[TILE_COUNTS_SIZE] = {};
    for (int k = 0; k < m_board.GetHandSize(); ++k)
        if (PresentStanding(own[k])) own[k]->m_disabled = 1;
    for (int k = 0; k < std::min(m_board.GetHandSlotCount(), kHandSlots); ++k) {
        CKwzpCardLayer* t = own[k];
        // Melds of kinds 2 and 3 stay out of the count; OnGangPickClick builds a gang only from
        // kinds 0 and 1.
        if (!t || !t->m_present || t->m_meldKind == 2 || t->m_meldKind == 3) continue;
        const int idx = ::TileToIndex(t->m_tile, 0);
        if (IsCountIndex(idx)) ++counts[idx];
    }
    for (int k = 0; k < m_board.GetHandSize(); ++k) {
        CKwzpCardLayer* t = own[k];
        if (!PresentStanding(t)) continue;
        const int idx = ::TileToIndex(t->m_tile, 0);
        // The index is checked before the array is read, so a tile without a count index stays
        // disabled.
        if (IsCountIndex(idx) && counts[idx] == 4) t->m_disabled = 0;
    }
}

// Changes the fields only; a tile's look follows when it is next applied.
void HandTileView::ClearTileMarks() {
    for (int k = 0; k < m_board.GetHandSize(); ++k)
        if (CKwzpCardLayer* t = m_board.m_handSlots[3][k]) {
            t->m_disabled = 0;
            t->m_selected = 0;
        }
}

// Stores in the tile the event its click will send, so it has to run again when the clock's
// target, the selection mode or the drawn tile changes.
void HandTileView::SetTileCursor(CMahjongCardLayer* tile) {
    if (!tile) return;
    if (m_board.Clock().GetClockTarget() != 6) {
        tile->SetClickEvent(Wire(BoardEvent::OwnIdle));
        return;
    }
    switch (m_board.GetSelectionMode()) {
    case 3:
        tile->SetClickEvent(Wire(BoardEvent::OwnChiPick));
        break;
    case 1:
        tile->SetClickEvent(Wire(BoardEvent::OwnPengPick));
        break;
    case 2:
        tile->SetClickEvent(Wire(BoardEvent::OwnGangPick));
        break;
    case 0:
        // A discard is offered only while a drawn tile is present; otherwise the click stays idle.
        tile->SetClickEvent(IsDrawnTilePresent(3) ? Wire(BoardEvent::OwnDiscard) : Wire(BoardEvent::OwnIdle));
        break;
    default:
        break;
    }
}

void HandTileView::ApplyOwnTileCursors() {
    if (m_board.IsLookOn()) return;
    // The lower of the two limits keeps the index inside the slots.
    for (int k = std::min(m_board.GetHandSlotCount(), kHandSlots) - 1; k >= 0; --k) {
        CKwzpCardLayer* t = m_board.m_handSlots[3][k];
        if (t && t->m_standing && t->m_present) SetTileCursor(t);
    }
}

void HandTileView::OnChiPickClick(CMahjongCardLayer* tile) {
    if (!tile || m_board.IsLookOn() || !tile->m_standing || tile->m_disabled) return;
    // A second click on the same tile takes the pick back.
    tile->m_selected = tile->m_selected ? 0 : 1;
    tile->Apply();
    int32_t sel[kTileListSize];
    m_board.Tiles().ClearTileList(sel);
    // Two own tiles complete the chi with the claimed one, so the second pick makes it without a
    // further click.
    if (m_board.Hand().GetSelectedTiles(sel) == 2) m_board.MakeChi();
}

void HandTileView::OnGangPickClick(CMahjongCardLayer* tile) {
    if (!tile || m_board.IsLookOn() || !tile->m_standing || tile->m_disabled) return;
    tile->m_selected = tile->m_selected ? 0 : 1;
    tile->Apply();
    int32_t sel[kTileListSize];
    m_board.Tiles().ClearTileList(sel);
    // Taking a pick back leaves none selected, and nothing is sent.
    if (m_board.Hand().GetSelectedTiles(sel) != 1) return;
    int32_t same[kTileListSize];
    m_board.Tiles().ClearTileList(same);
    m_board.Tiles().FindSameKindTiles(sel[0], same);
    // The tile found for this kind decides the gang: meld kind 0 makes a concealed one, while kind
    // 1 adds the pick to an existing meld.
    CKwzpCardLayer* first = m_board.Hand().HandTile(3, m_board.Hand().FindTileSlot(3, same[0]));
    if (!first) return;
    if (first->m_meldKind == 0)
        m_board.MakeConcealedGang(sel[0]);
    else if (first->m_meldKind == 1)
        m_board.MakeAddedGang(sel[0]);
}

void HandTileView::OnHandTileDragBegin(CMahjongCardLayer* tile) {
    if (!tile || m_board.IsLookOn() || m_board.GetSelectionMode() != 0 || !tile->m_standing || tile->m_disabled) return;
    // Lifts the tile above its neighbours while it is dragged.
    tile->SetZ(tile->GetZ() + 2900.0);
    tile->Refresh();
}

void HandTileView::OnHandTileDrag(CMahjongCardLayer* tile, int x, int y) {
    if (!tile || m_board.IsLookOn() || m_board.GetSelectionMode() != 0 || !tile->m_standing || tile->m_disabled) return;
    EntityRect r{};
    m_board.Hand().GetHandRect(3, &r);
    // Inside the hand the tile follows x only and its height is fixed: with a bottom of 700 and a
    // tile height of 80, y is 650. Leaving the hand's rectangle counts as a drop.
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
        tile->MoveTo(x, r.bottom - m_board.Geometry().GetMetrics()[1] / 2 - 10);
        tile->Refresh();
    } else {
        OnHandTileDrop(tile);
    }
}

void HandTileView::OnHandTileDrop(CMahjongCardLayer* tile) {
    if (!tile || m_board.IsLookOn() || m_board.GetSelectionMode() != 0 || !tile->m_standing || tile->m_disabled) return;
    EntityRect r{};
    m_board.Hand().GetHandRect(3, &r);
    // The tile's own corner decides the slot, not the pointer; y is counted from the top of the
    // hand.
    const int x = static_cast<int>(tile->GetLeft());
    const int y = static_cast<int>(tile->GetTop()) - r.top;
    m_board.Hand().MoveOwnTile(tile->m_index, m_board.Hand().FindDropSlot(tile->m_index, x, y));
    m_board.Sound().PlayBoardSound("SndDe");
}
