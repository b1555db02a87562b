/*
 * Hands out sprites from a fixed array, with m_place alone telling free from used. Fill must come
 * first, and may be repeated because it skips slots already made.
 */
#include "board/view/tile_pool.h"

#include "board/mahjong_board.h"
#include "board/view/card_layer.h"

void TilePool::Fill(CMahjongBoard* board) {
    for (CKwzpCardLayer*& slot : m_tiles) {
        if (slot) continue;
        if (!board || !board->GetObjectModule()) return;
        auto* t = new CKwzpCardLayer(board);
        board->AddChild(t);
        if (!t->GetObjectModule()) {
            // Not in a scene: the board cannot hand it to the engine, so it keeps none.
            delete t;
            return;
        }
        // Stored only after the scene check, so no slot keeps a deleted sprite.
        slot = t;
        t->Reset();
        t->Deactivate();
        t->Refresh();
    }
}

// The sprite stays free until the caller changes m_place, so a second call before that returns the
// same one.
CKwzpCardLayer* TilePool::TakeFree() const {
    for (CKwzpCardLayer* t : m_tiles)
        if (t && t->m_place == PLACE_FREE) return t;
    return nullptr;
}

int TilePool::CountInUse() const {
    int n = 0;
    for (CKwzpCardLayer* t : m_tiles)
        if (t && t->m_place != PLACE_FREE) ++n;
    return n;
}

void TilePool::ReturnAll() {
    for (CKwzpCardLayer* t : m_tiles)
        if (t && t->m_place != PLACE_FREE) Return(t);
}

void TilePool::Return(CKwzpCardLayer* t) {
    if (!t) return;
    t->Reset();
    t->Apply();
}
