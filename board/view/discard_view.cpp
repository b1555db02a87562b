/*
 * Moves tile sprites between two places of each seat: the thrown slot and the discard row. A new
 * throw enters through PutThrown, which first pushes the previous one into the row; TakeThrownTile
 * and TakeLastDiscard clear the slot and leave the sprite to the caller. The arrays hold plain
 * pointers, so a slot must be emptied when its sprite goes elsewhere. They are indexed by seat,
 * and chairs are converted first.
 */
#include "board/view/discard_view.h"

#include <algorithm>
#include <iterator>

#include "board/mahjong_board.h"
#include "board/model/table_snapshot.h"
#include "rules/gamedata/kwzp_game_data.h"

bool DiscardView::IsThrownTilePresent(int seat) {
    return m_board.ValidSeat(seat) && m_thrown[seat] && m_thrown[seat]->m_present;
}

void DiscardView::MoveThrownToDiscards(int seat) {
    if (!m_board.ValidSeat(seat) || !m_thrown[seat]) return;
    CKwzpCardLayer* t = m_thrown[seat];
    m_thrown[seat] = nullptr;
    t->m_present = 1;
    t->m_faceShown = 1;
    t->m_seat = seat;
    t->m_place = PLACE_DISCARD;
    // The first empty slot is taken, so one freed by TakeLastDiscard is filled again before the
    // row grows.
    for (int j = 0; j < kDiscardSlots; ++j)
        if (!m_discards[seat][j]) {
            m_discards[seat][j] = t;
            t->m_index = j;
            m_board.ApplyTile(t);
            m_board.FollowTableTiles();
            return;
        }
    // A full row: the tile leaves the table rather than being lost in the pool.
    m_board.ReturnToPool(t);
}

void DiscardView::RefreshDiscards(int seat) {
    if (!m_board.ValidSeat(seat)) return;
    for (CKwzpCardLayer* t : m_discards[seat]) m_board.ApplyTile(t);
}

CKwzpCardLayer* DiscardView::TakeLastDiscard(int seat) {
    if (!m_board.ValidSeat(seat)) return nullptr;
    // Searched from the end, because rows fill from the front: with slots 0 to 6 filled, slot 6 is
    // handed out. A tile that is not present is skipped and keeps its slot.
    for (int j = kDiscardSlots - 1; j >= 0; --j) {
        CKwzpCardLayer* t = m_discards[seat][j];
        if (t && t->m_present) {
            m_discards[seat][j] = nullptr;
            return t;
        }
    }
    return nullptr;
}

CKwzpCardLayer* DiscardView::TakeThrownTile(int chair) {
    const int seat = m_board.Seats().ChairToSeat(chair);
    if (!m_board.ValidSeat(seat) || !m_thrown[seat]) return nullptr;
    CKwzpCardLayer* t = m_thrown[seat];
    m_thrown[seat] = nullptr;
    t->m_present = 1;
    t->m_faceShown = 1;
    t->m_place = PLACE_HAND;
    return t;
}

void DiscardView::PutThrown(int seat, CKwzpCardLayer* o) {
    if (!m_board.ValidSeat(seat) || !o) return;
    // The comparison with o keeps a tile that is filed twice from being pushed into the row while
    // it is still the thrown one.
    if (m_thrown[seat] && m_thrown[seat] != o) MoveThrownToDiscards(seat);
    o->m_depth = 3000;
    o->m_place = PLACE_THROWN;
    o->m_seat = seat;
    o->m_standing = 0;
    o->m_present = 1;
    o->m_faceShown = 1;
    o->m_selected = 0;
    o->m_hover = 0;
    m_thrown[seat] = o;
    o->Apply();
    m_board.FollowTableTiles();
}

void DiscardView::RestoreDiscards() {
    CKwzpGameData* gd = m_board.GetGameData();
    if (!gd) return;
    const TableTilesView tiles(gd->GetTableSnapshot(), kwzp_record::SNAPSHOT_BYTES);
    for (int c = 0; c < std::min<int>(m_board.m_chairCount, 4); ++c) {
        const int seat = m_board.Seats().ChairToSeat(c);
        if (!m_board.ValidSeat(seat)) continue;
        // Limited to the row's 36 slots, so a count of 40 reads tiles 0 to 35 only.
        const int count = std::clamp(tiles.DiscardCount(c), 0, kDiscardSlots);
        for (int j = 0; j < count; ++j) {
            const int tile = tiles.Discard(c, j);
            // A -1 ends this chair's row early, even when the count promises more.
            if (tile == -1) break;
            CKwzpCardLayer* t = m_board.TakeFreeTile();
            // Taken before the slot's old sprite goes back, so when the pool has none left the
            // slot keeps what it had.
            if (!t) return;
            m_board.ReturnToPool(m_discards[seat][j]);
            m_discards[seat][j] = t;
            t->m_present = 1;
            t->m_tile = tile;
            t->m_seat = seat;
            t->m_index = j;
            t->m_place = PLACE_DISCARD;
            m_board.ApplyTile(t);
        }
    }
    m_board.FollowTableTiles();
}

CKwzpCardLayer* DiscardView::DiscardSlotTile(int seat, int slot) const {
    return seat >= 0 && seat < kSeatCount && slot >= 0 && slot < kDiscardSlots ? m_discards[seat][slot] : nullptr;
}

CKwzpCardLayer* DiscardView::ReplaceThrown(int seat, CKwzpCardLayer* t) {
    if (seat < 0 || seat >= kSeatCount) return nullptr;
    CKwzpCardLayer* old = m_thrown[seat];
    m_thrown[seat] = t;
    return old;
}

void DiscardView::ReturnSeatTiles(int seat) {
    if (seat < 0 || seat >= kSeatCount) return;
    // Taken by reference, so that the null lands in the row itself and no slot keeps a sprite the
    // pool may hand out again.
    for (CKwzpCardLayer*& t : m_discards[seat]) {
        m_board.ReturnToPool(t);
        t = nullptr;
    }
    m_board.ReturnToPool(m_thrown[seat]);
    m_thrown[seat] = nullptr;
}

// Gives nothing back to the pool, which already holds the sprites by then; ReturnSeatTiles is the
// way to return them.
void DiscardView::ForgetAll() {
    for (auto& seat : m_discards) std::fill(std::begin(seat), std::end(seat), nullptr);
    m_thrown.fill(nullptr);
}
