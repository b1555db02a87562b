// The drawn tile, and hands laid down at the end of a round.
#include <algorithm>

#include "board/mahjong_board.h"
#include "rules/gamedata/kwzp_game_data.h"

// Moves the drawn tile between slot 0 and the row that starts at slot 1, and turns a seat's tiles
// into a laid-down hand. The lay-down methods that take a list write its ids into the slots, give
// up if none were set, sort them, turn the faces up and finish through LayDownFields. Whenever a
// sprite changes slot, its m_index must change with it, since the position on the board is worked
// out from that field.
void CMahjongBoard::InsertDrawnTile(int s) {
    if (!ValidSeat(s)) return;
    CKwzpCardLayer* d = m_handSlots[s][0];
    if (!d || !d->m_present) return;
    const int t = d->m_tile;
    const int k0 = GetLastStandingSlot(s);
    CKwzpGameData* gd = GetGameData();
    if (k0 + 1 >= kHandSlots) return;
    // A joker goes straight behind the last standing tile with its mark set, unless the game data
    // wants jokers sorted in; then it takes the other branch like an ordinary tile.
    if (Tiles().IsJoker(t) && !(gd && gd->SortsJokersInHand())) {
        m_handSlots[s][k0 + 1] = d;
        d->m_tile = t;
        d->m_jokerMark = 1;
        d->m_index = k0 + 1;
    } else {
        const int key = Tiles().TileToIndex(t);
        d->m_tile = 151;  // stops the scan at slot 0 at the latest
        int j = k0;
        // The row runs from high to low index, and the scan passes over jokers. With indices 9, 7,
        // 3 and a joker in slots 1 to 4 and key 5, it stops at slot 2, so slots 3 and 4 move up
        // and the drawn tile lands in slot 3.
        while (j > 0) {
            CKwzpCardLayer* o = m_handSlots[s][j];
            if (o && !Tiles().IsJoker(o->m_tile) && Tiles().TileToIndex(o->m_tile) >= key) break;
            --j;
        }
        // Runs from the top down so that no slot is overwritten before it has been copied.
        for (int m = k0; m >= j + 1; --m) {
            m_handSlots[s][m + 1] = m_handSlots[s][m];
            if (m_handSlots[s][m + 1]) m_handSlots[s][m + 1]->m_index = m + 1;
        }
        m_handSlots[s][j + 1] = d;
        d->m_tile = t;
        d->m_index = j + 1;
    }
    m_handSlots[s][0] = nullptr;
}

// Closes the row towards an empty slot 0: tiles standing in slots 1 to 4 end up in 0 to 3, and
// slot 4 is cleared when slot 5 holds no standing tile. An occupied slot 0 leaves everything as it
// is.
void CMahjongBoard::FillDrawnSlot(int s) {
    if (!ValidSeat(s) || m_handSlots[s][0]) return;
    for (int j = 0; j < GetHandSize() && j + 1 < kHandSlots; ++j) {
        CKwzpCardLayer* next = m_handSlots[s][j + 1];
        if (!next || !next->m_standing) {
            m_handSlots[s][j] = nullptr;
            break;
        }
        m_handSlots[s][j] = next;
        next->m_index -= 1;
    }
    if (s == 3) RestrictToFlowers();
}

namespace {

void LayDownFields(CKwzpCardLayer* t, int s, int slot, int handSize) {
    t->m_present = 1;
    t->m_standing = 0;
    // Seat 3 gets direction 1, seat 0 direction 2.
    t->m_direction = (s + 2) % 4;
    t->m_place = PLACE_LAID_DOWN;
    t->m_index = slot;
    t->m_groupSize = handSize;
}

}  // namespace

void CMahjongBoard::LayDownSeat(int s, const int32_t* list) {
    if (!ValidSeat(s)) return;
    const int n = SetSeatTileIds(s, 0, list);
    if (n == 0) return;
    SortTileRange(m_handSlots[s], 1, n);
    const int slots = std::min(GetHandSlotCount(), kHandSlots);
    for (int k = 1; k < slots; ++k)
        if (m_handSlots[s][k]) m_handSlots[s][k]->m_faceShown = 1;
    for (int k = 1; k <= n && k < kHandSlots; ++k)
        if (m_handSlots[s][k]) LayDownFields(m_handSlots[s][k], s, k, GetHandSize());
}

void CMahjongBoard::LayDownSeatWithDrawn(int s, const int32_t* list) {
    if (!ValidSeat(s)) return;
    const int n = SetSeatTileIds(s, 1, list);
    if (n == 0) return;
    SortTileRange(m_handSlots[s], 0, n - 1);
    const int slots = std::min(GetHandSlotCount(), kHandSlots);
    for (int k = 0; k < slots; ++k)
        if (m_handSlots[s][k]) m_handSlots[s][k]->m_faceShown = 1;
    for (int k = 0; k < n && k < kHandSlots; ++k)
        if (m_handSlots[s][k]) LayDownFields(m_handSlots[s][k], s, k, GetHandSize());
}

void CMahjongBoard::ShowWinTile(int s, int tile) {
    if (!ValidSeat(s)) return;
    CKwzpCardLayer* t = m_handSlots[s][0];
    if (!t) t = TakeFreeTile();
    if (!t) return;
    m_handSlots[s][0] = t;
    t->m_faceShown = 1;
    t->m_tile = tile;
    t->m_seat = s;
    LayDownFields(t, s, 0, GetHandSize());
}

void CMahjongBoard::LayDownSeatWithWinTile(int s, int winTile, const int32_t* list) {
    if (!ValidSeat(s)) return;
    const int n = SetSeatTileIds(s, 1, list);
    if (n == 0) return;
    const int k = FindTileSlot(s, winTile);
    // Only the ids are swapped, the sprites stay in their slots. The winning tile then sits in
    // slot 0, and sorting from slot 1 keeps it apart.
    if (k >= 0 && m_handSlots[s][0]) {
        std::swap(m_handSlots[s][k]->m_tile, m_handSlots[s][0]->m_tile);
        SortTileRange(m_handSlots[s], 1, n - 1);
    } else {
        SortTileRange(m_handSlots[s], 0, n - 1);
    }
    const int slots = std::min(GetHandSlotCount(), kHandSlots);
    for (int j = 0; j < slots; ++j)
        if (m_handSlots[s][j]) m_handSlots[s][j]->m_faceShown = 1;
    for (int j = 0; j < n && j < kHandSlots; ++j)
        if (m_handSlots[s][j]) LayDownFields(m_handSlots[s][j], s, j, GetHandSize());
}
