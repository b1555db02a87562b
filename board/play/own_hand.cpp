// The own hand as the user's controls: pointing, clicking (discard, flower, chi and gang picks,
// dance marks) and reordering with the right button.
#include <algorithm>

#include "app/core/game_app.h"
#include "board/kwzp_board.h"
#include "engine/core/cursor_object.h"

// Accepts events only from a pooled sprite in the own hand (seat 3) whose meld kind is 0 or 4.
// Every other sender gets 0, while an accepted one gets 1 even when its code matches no case
// below.
int CKwzpBoard::OnHandTileEvent(const ObjectEvent* ev) {
    if (!ev) return 0;
    // Only the board's own sprites send these events.
    auto* raw = reinterpret_cast<CKwzpCardLayer*>(ev->p1);
    // The sender arrives as a bare address, so it is only compared with the pool's pointers here;
    // it is read as a tile after it has been found there.
    if (!raw || std::find(m_tilePool.begin(), m_tilePool.end(), raw) == m_tilePool.end()) return 0;
    CKwzpCardLayer* tile = raw;
    if (tile->m_seat != 3 || tile->m_place != PLACE_HAND || (tile->m_meldKind != 0 && tile->m_meldKind != 4)) return 0;
    // One pass over the marked slots answers two questions for the hover cases: is any tile
    // marked, and does a marked one have the same face as this tile.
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
        // A tile whose face matches a marked one ignores both entering and leaving, so the pointer
        // cannot change its hover state while the mark stands.
        if (tile->m_hover || sameAsMarked) break;
        // Without marks the hover moves from tile to tile: the others lose it before this one gets
        // it. With marks the others are left as they are.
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
        HandTiles().OnGangPickClick(tile);
        break;
    case Wire(BoardEvent::OwnChiPick):
        HandTiles().OnChiPickClick(tile);
        break;
    case Wire(BoardEvent::OwnDiscard):
        OnHandTileClick(tile);
        break;
    case 80001123:
        HandTiles().OnHandTileDragBegin(tile);
        break;
    case 80001124:
        // p2 packs two 16-bit numbers, the first in the low half: 0x00140064 gives 100 and 20.
        HandTiles().OnHandTileDrag(tile, static_cast<int>(ev->p2 & 0xFFFF), static_cast<int>((ev->p2 >> 16) & 0xFFFF));
        break;
    case 80001125:
        HandTiles().OnHandTileDrop(tile);
        break;
    default:
        break;
    }
    return 1;
}

void CKwzpBoard::OnHandTileClick(CMahjongCardLayer* base) {
    auto* tile = dynamic_cast<CKwzpCardLayer*>(base);
    if (!tile || IsLookOn()) return;
    // This comes before the tile is checked, so even a click on a disabled tile switches
    // auto-play.
    if (m_autoPlay) ToggleAutoPlay();
    // Nothing is played before every chair has made its opening ting decision.
    if (!tile->m_standing || tile->m_disabled || !m_openingTingDone) return;
    // Flowers are tested before the selection mode, so in mode 6 a clicked flower is still laid
    // out and not marked.
    if (Tiles().IsFlower(tile->m_tile)) {
        LayOutFlower(tile->m_index);
        return;
    }
    if (GetSelectionMode() == 6) {
        for (int k = 0; k <= 13; ++k) {  // the standing places
            CKwzpCardLayer* t = Hand().HandTile(3, k);
            // The mark goes to the first place with the same face, not necessarily the clicked
            // one. With equal tiles at 4 and 5, a click on either toggles place 4, so two equal
            // tiles do not both get marked.
            if (!t || t->m_tile != tile->m_tile) continue;
            m_declare.ToggleShownMark(k);
            break;
        }
        m_declare.UpdateManualDanceButton(tile->m_tile);
        return;
    }
    DiscardAt(tile->m_index);
}

void CKwzpBoard::UseCursorKey(int32_t key) {
    if (m_cursorObject) m_cursorObject->UseCursor(key);
}
