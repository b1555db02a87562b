// The own hand as the user's controls: pointing, clicking (discard, flower, chi and gang picks,
// dance marks) and reordering with the right button.
#include <algorithm>

#include "app/core/game_app.h"
#include "board/kwzp_board.h"
#include "engine/core/cursor_object.h"

int CKwzpBoard::OnHandTileEvent(const ObjectEvent* ev) {
    if (!ev) return 0;
    // Only the board's own sprites send these events.
    auto* raw = reinterpret_cast<CKwzpCardLayer*>(ev->p1);
    if (!raw || std::find(m_tilePool.begin(), m_tilePool.end(), raw) == m_tilePool.end()) return 0;
    CKwzpCardLayer* tile = raw;
    if (tile->m_seat != 3 || tile->m_place != PLACE_HAND || (tile->m_meldKind != 0 && tile->m_meldKind != 4)) return 0;
    bool someMarked = false, sameAsMarked = false;
    for (int k = 0; k < GetHandSize(); ++k) {
        CKwzpCardLayer* t = m_handSlots[3][k];
        if (!t || k >= static_cast<int>(m_shownFlags.size()) || !m_shownFlags[k]) continue;
        someMarked = true;
        if (t->m_tile == tile->m_tile) sameAsMarked = true;
    }
    switch (ev->code) {
    case 80001115:
        tile->SetAlpha(0.8);
        tile->Refresh();
        UseCursorKey(1);
        Sound().PlayBoardSound("SndDe");
        break;
    case 80001116:
        tile->SetAlpha(1.0);
        tile->Refresh();
        UseCursorKey(0);
        break;
    case 80001117:
        if (tile->m_hover || sameAsMarked) break;
        if (!someMarked)
            for (int k = 0; k < GetHandSize(); ++k) {
                CKwzpCardLayer* t = m_handSlots[3][k];
                if (t && t != tile && t->m_place == PLACE_HAND && t->m_hover) {
                    t->m_hover = 0;
                    t->Apply();
                }
            }
        tile->m_hover = 1;
        tile->Apply();
        UseCursorKey(1);
        Sound().PlayBoardSound("SndDe");
        break;
    case 80001118: {
        // A leave without pointer movement (the tile moved under a still pointer) is not one.
        const auto* input = reinterpret_cast<const InputState*>(ev->p2);
        if (!input || (input->dx == 0 && input->dy == 0) || sameAsMarked) break;
        tile->m_hover = 0;
        tile->Apply();
        UseCursorKey(0);
        Sound().PlayBoardSound("SndDe");
        break;
    }
    case Wire(BoardEvent::OwnGangPick):
        OnGangPickClick(tile);
        break;
    case Wire(BoardEvent::OwnChiPick):
        OnChiPickClick(tile);
        break;
    case Wire(BoardEvent::OwnDiscard):
        OnHandTileClick(tile);
        break;
    case 80001123:
        OnHandTileDragBegin(tile);
        break;
    case 80001124:
        OnHandTileDrag(tile, static_cast<int>(ev->p2 & 0xFFFF), static_cast<int>((ev->p2 >> 16) & 0xFFFF));
        break;
    case 80001125:
        OnHandTileDrop(tile);
        break;
    default:
        break;
    }
    return 1;
}

void CKwzpBoard::OnHandTileClick(CMahjongCardLayer* base) {
    auto* tile = dynamic_cast<CKwzpCardLayer*>(base);
    if (!tile || IsLookOn()) return;
    if (m_autoPlay) ToggleAutoPlay();
    // Nothing is played before every chair has made its opening ting decision.
    if (!tile->m_standing || tile->m_disabled || !m_openingTingDone) return;
    if (Tiles().IsFlower(tile->m_tile)) {
        LayOutFlower(tile->m_index);
        return;
    }
    if (GetSelectionMode() == 6) {
        for (int k = 0; k <= 13; ++k) {  // the standing places
            CKwzpCardLayer* t = Hand().HandTile(3, k);
            if (!t || t->m_tile != tile->m_tile) continue;
            m_declare.ToggleShownMark(k);
            break;
        }
        m_declare.UpdateManualDanceButton(tile->m_tile);
        return;
    }
    DiscardAt(tile->m_index);
}

void CMahjongBoard::OnChiPickClick(CMahjongCardLayer* tile) {
    if (!tile || IsLookOn() || !tile->m_standing || tile->m_disabled) return;
    tile->m_selected = tile->m_selected ? 0 : 1;
    tile->Apply();
    int32_t sel[kTileListSize];
    Tiles().ClearTileList(sel);
    if (Hand().GetSelectedTiles(sel) == 2) MakeChi();
}

void CMahjongBoard::OnGangPickClick(CMahjongCardLayer* tile) {
    if (!tile || IsLookOn() || !tile->m_standing || tile->m_disabled) return;
    tile->m_selected = tile->m_selected ? 0 : 1;
    tile->Apply();
    int32_t sel[kTileListSize];
    Tiles().ClearTileList(sel);
    if (Hand().GetSelectedTiles(sel) != 1) return;
    int32_t same[kTileListSize];
    Tiles().ClearTileList(same);
    Tiles().FindSameKindTiles(sel[0], same);
    CKwzpCardLayer* first = Hand().HandTile(3, Hand().FindTileSlot(3, same[0]));
    if (!first) return;
    if (first->m_meldKind == 0)
        MakeConcealedGang(sel[0]);
    else if (first->m_meldKind == 1)
        MakeAddedGang(sel[0]);
}

void CMahjongBoard::OnHandTileDragBegin(CMahjongCardLayer* tile) {
    if (!tile || IsLookOn() || GetSelectionMode() != 0 || !tile->m_standing || tile->m_disabled) return;
    tile->SetZ(tile->GetZ() + 2900.0);
    tile->Refresh();
}

void CMahjongBoard::OnHandTileDrag(CMahjongCardLayer* tile, int x, int y) {
    if (!tile || IsLookOn() || GetSelectionMode() != 0 || !tile->m_standing || tile->m_disabled) return;
    EntityRect r{};
    Hand().GetHandRect(3, &r);
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
        tile->MoveTo(x, r.bottom - Geometry().GetMetrics()[1] / 2 - 10);
        tile->Refresh();
    } else {
        OnHandTileDrop(tile);
    }
}

void CMahjongBoard::OnHandTileDrop(CMahjongCardLayer* tile) {
    if (!tile || IsLookOn() || GetSelectionMode() != 0 || !tile->m_standing || tile->m_disabled) return;
    EntityRect r{};
    Hand().GetHandRect(3, &r);
    const int x = static_cast<int>(tile->GetLeft());
    const int y = static_cast<int>(tile->GetTop()) - r.top;
    Hand().MoveOwnTile(tile->m_index, Hand().FindDropSlot(tile->m_index, x, y));
    Sound().PlayBoardSound("SndDe");
}

void CKwzpBoard::UseCursorKey(int32_t key) {
    if (m_cursorObject) m_cursorObject->UseCursor(key);
}
