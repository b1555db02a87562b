// MeldView: melds in the hand slots' blocks, placed from a meld record or restored from the table
// snapshot.
#include "board/view/meld_view.h"

#include <algorithm>

#include "board/mahjong_board.h"
#include "board/model/table_snapshot.h"
#include "rules/gamedata/kwzp_game_data.h"

// The top slot of the first block whose top slot is empty, with its meld number; -1 when there is
// none or when the block's other slots are not free for `tiles` tiles.
static int FindMeldBlock(CKwzpCardLayer* const* slots, int slotCount, int tiles, int* meldNo) {
    int n = 0;
    // Blocks are four slots wide, counted from the top: with 17 slots their top slots are 16, 12,
    // 8 and 4. A meld of three leaves the lowest slot of its block empty, which is where
    // AddGangTile later puts the fourth tile.
    for (int p = slotCount - 1; p > 0; p -= 4, ++n) {
        if (slots[p]) continue;
        // A block reaching below slot 0 cannot hold the meld.
        if (p - (tiles - 1) < 0) return -1;
        for (int i = 1; i < tiles; ++i)
            if (slots[p - i]) return -1;
        *meldNo = n;
        return p;
    }
    return -1;
}

// Takes the object of the seat's top standing slot out of the row; null when none.
static CKwzpCardLayer* TakeTopStanding(CMahjongBoard* b, CKwzpCardLayer* (*slots)[kHandSlots], int seat) {
    // Taking from the top leaves no gap, so the remaining tiles keep their slots and m_index.
    const int k = b->Hand().GetLastStandingSlot(seat);
    if (k < 0) return nullptr;
    CKwzpCardLayer* t = slots[seat][k];
    slots[seat][k] = nullptr;
    return t;
}

// The tiles must already be out of the row and none may be null. From here on they belong either
// to a block or, when none is free, to the pool. In a meld m_index is the place within it and
// m_groupSize the meld's number, not the slot and hand size they hold in a standing row.
void MeldView::PlaceMeldTiles(int seat, int kind, const int32_t* record, CKwzpCardLayer* claimed,
                              CKwzpCardLayer* const* own, int ownCount) {
    const int sourceSeat = m_board.Seats().ChairToSeat(record[MP_SOURCE]);
    // Gives the claimed tile's place in the meld by who threw it. For seat 3 a throw from seat 0,
    // 1 or 2 gives 0, 1 or 2. The added 4 is needed because the remainder of a negative number is
    // negative in C++.
    int rel = ((sourceSeat - seat - 1) % 4 + 4) % 4;
    if (rel > 2) rel = 2;  // the source is never the seat itself
    const int total = ownCount + 1;
    int meldNo = 0;
    // Looks after the own tiles have left, since they may free the block. With 17 slots and a row
    // in 1 to 13, a gang needs slots 16 to 13, and 13 is free only because the row has shrunk.
    const int p =
        FindMeldBlock(m_board.m_handSlots[seat], std::min(m_board.GetHandSlotCount(), kHandSlots), total, &meldNo);
    if (p < 0) {
        // No free block (a record that does not fit the hand): the tiles leave the table.
        m_board.ReturnToPool(claimed);
        for (int i = 0; i < ownCount; ++i) m_board.ReturnToPool(own[i]);
        return;
    }
    int nextOwn = 0;
    for (int place = 0; place < total; ++place) {
        CKwzpCardLayer* t;
        // The claimed tile is turned toward the seat it came from; the own tiles fill the other
        // places in record order.
        if (place == rel) {
            t = claimed;
            t->m_direction = sourceSeat;
        } else {
            t = own[nextOwn++];
            t->m_direction = (seat + 2) % 4;
        }
        t->m_present = 1;
        t->m_faceShown = 1;
        t->m_standing = 0;
        t->m_meldKind = kind;
        t->m_index = place;
        t->m_groupSize = meldNo;
        t->m_claimedPlace = rel;
        t->m_seat = seat;
        t->m_place = PLACE_HAND;
        // Place 0 is the block's top slot, the one FindMeldBlock tests to see whether a block is
        // used.
        m_board.m_handSlots[seat][p - place] = t;
    }
}

// The kind is 1 for a peng and 3 for a chi, as RestoreMelds passes them; the gang operations write
// 2 themselves.
void MeldView::PlaceMeld(int seat, int kind, const int32_t* record, int restore) {
    switch (seat) {
    case 0:
        PlaceMeldSeat0(kind, record, restore);
        break;
    case 1:
        PlaceMeldSeat1(kind, record, restore);
        break;
    case 2:
        PlaceMeldSeat2(kind, record, restore);
        break;
    case 3:
        PlaceMeldSeat3(kind, record, restore);
        break;
    default:
        break;
    }
}

void MeldView::PlaceMeldSeat0(int kind, const int32_t* record, int restore) {
    PlaceMeldForSeat(0, kind, record, restore);
}
void MeldView::PlaceMeldSeat1(int kind, const int32_t* record, int restore) {
    PlaceMeldForSeat(1, kind, record, restore);
}
void MeldView::PlaceMeldSeat2(int kind, const int32_t* record, int restore) {
    PlaceMeldForSeat(2, kind, record, restore);
}
void MeldView::PlaceMeldSeat3(int kind, const int32_t* record, int restore) {
    PlaceMeldForSeat(3, kind, record, restore);
}

// Collects two own tiles and the claimed one, then lets PlaceMeldTiles set them down. The tiles
// come from the row alone on a restore, from the row's top for another seat, and by face for the
// own seat when it is known.
void MeldView::PlaceMeldForSeat(int s, int kind, const int32_t* record, int restore) {
    if (!record || !m_board.ValidSeat(s)) return;
    CKwzpCardLayer* own[2] = {};
    CKwzpCardLayer* claimed = nullptr;
    CKwzpCardLayer** slots = m_board.m_handSlots[s];
    const int k0 = m_board.Hand().GetLastStandingSlot(s);
    // A restored table has no thrown tile to fetch, so three standing objects become the meld: a
    // row of 13 shrinks to 10.
    if (restore) {
        if (k0 < 2) return;
        own[0] = slots[k0];
        own[1] = slots[k0 - 1];
        claimed = slots[k0 - 2];
        // Nothing has been detached yet, so leaving here keeps the row whole.
        if (!own[0] || !own[1] || !claimed) return;
        slots[k0] = slots[k0 - 1] = slots[k0 - 2] = nullptr;
    } else if (s != 3) {
        if (k0 < 2) return;
        own[0] = slots[k0];
        own[1] = slots[k0 - 1];
        slots[k0] = slots[k0 - 1] = nullptr;
        // After a meld the seat must throw, so the next tile becomes its drawn one. From a row in
        // 1 to 13, slots 13 and 12 go to the meld and 11 moves to slot 0, leaving 1 to 10.
        if (CKwzpCardLayer* next = slots[k0 - 2]) {
            slots[k0 - 2] = nullptr;
            next->m_index = 0;
            if (slots[0] != next) m_board.ReturnToPool(slots[0]);
            slots[0] = next;
        }
        claimed = m_board.Discards().TakeThrownTile(record[MP_SOURCE]);
    } else {
        if (!m_board.HandTiles().IsHandFaceKnown(3)) {
            // With hidden faces no tile can be picked by id, so the top two stand in and get their
            // faces below.
            own[0] = TakeTopStanding(&m_board, m_board.m_handSlots, 3);
            own[1] = TakeTopStanding(&m_board, m_board.m_handSlots, 3);
        } else {
            own[0] = m_board.Hand().TakeTileFromHand(3, record[MP_OWN]);
            own[1] = m_board.Hand().TakeTileFromHand(3, record[MP_OWN + 1]);
        }
        // Runs once both own tiles are out, so neither can be shifted into the drawn slot.
        m_board.Hand().FillDrawnSlot(3);
        claimed = m_board.Discards().TakeThrownTile(record[MP_SOURCE]);
    }
    if (!own[0] || !own[1] || !claimed) {
        // What was taken for a meld that cannot be placed leaves the table.
        m_board.ReturnToPool(own[0]);
        m_board.ReturnToPool(own[1]);
        m_board.ReturnToPool(claimed);
        return;
    }
    // Objects from a hidden row do not carry the right faces; the record supplies them.
    own[0]->m_tile = record[MP_OWN];
    own[1]->m_tile = record[MP_OWN + 1];
    claimed->m_tile = record[MP_CLAIMED];
    claimed->m_seat = s;
    PlaceMeldTiles(s, kind, record, claimed, own, 2);
}

void MeldView::PlaceExposedGang(int seat, const int32_t* record, int restore) {
    // The hook's first argument tells the gang apart: 1 exposed, 2 added, 3 concealed. It runs on
    // restores too, and before the record is checked.
    if (m_gangHook) m_gangHook(1, record, restore);
    switch (seat) {
    case 0:
        PlaceExposedGangSeat0(record, restore);
        break;
    case 1:
        PlaceExposedGangSeat1(record, restore);
        break;
    case 2:
        PlaceExposedGangSeat2(record, restore);
        break;
    case 3:
        PlaceExposedGangSeat3(record, restore);
        break;
    default:
        break;
    }
}

void MeldView::PlaceExposedGangSeat0(const int32_t* r, int restore) { PlaceExposedGangForSeat(0, r, restore); }
void MeldView::PlaceExposedGangSeat1(const int32_t* r, int restore) { PlaceExposedGangForSeat(1, r, restore); }
void MeldView::PlaceExposedGangSeat2(const int32_t* r, int restore) { PlaceExposedGangForSeat(2, r, restore); }
void MeldView::PlaceExposedGangSeat3(const int32_t* r, int restore) { PlaceExposedGangForSeat(3, r, restore); }

// Takes three own tiles and the claimed one. Slot 0 is not refilled as after a peng or chi, since
// in mahjong a gang is followed by a replacement draw.
void MeldView::PlaceExposedGangForSeat(int s, const int32_t* record, int restore) {
    if (!record || !m_board.ValidSeat(s)) return;
    CKwzpCardLayer* own[3] = {};
    // Hands back whatever was collected so far; entries not reached yet are null.
    auto dropTaken = [&] {
        for (CKwzpCardLayer* t : own) m_board.ReturnToPool(t);
    };
    for (int i = 0; i < 3; ++i) {
        // Tiles are picked by face just for a known own hand in play; otherwise any standing
        // objects will do, as their ids are overwritten below.
        own[i] = (s != 3 || restore || !m_board.HandTiles().IsHandFaceKnown(3))
                     ? TakeTopStanding(&m_board, m_board.m_handSlots, s)
                     : m_board.Hand().TakeTileFromHand(3, record[MP_OWN + i]);
        if (!own[i]) return dropTaken();
    }
    // On a restore the fourth tile comes from the pool, so a gang costs the standing row three
    // objects, the same as a peng or chi.
    CKwzpCardLayer* claimed = restore ? m_board.TakeFreeTile() : m_board.Discards().TakeThrownTile(record[MP_SOURCE]);
    if (!claimed) return dropTaken();
    claimed->m_place = PLACE_HAND;
    claimed->m_tile = record[MP_CLAIMED];
    claimed->m_seat = s;
    for (int i = 0; i < 3; ++i) own[i]->m_tile = record[MP_OWN + i];
    PlaceMeldTiles(s, 2, record, claimed, own, 3);
}

// Turns a placed peng into a gang. The fourth tile is found first, then the block whose top tile
// has the same index; with its top at 16 the tile goes into slot 13.
void MeldView::AddGangTile(int s, const int32_t* record, int restore) {
    if (m_gangHook) m_gangHook(2, record, restore);
    if (!record || !m_board.ValidSeat(s)) return;
    CKwzpCardLayer* fourth = nullptr;
    if (restore) {
        fourth = m_board.TakeFreeTile();
        if (fourth) {
            fourth->m_seat = s;
            fourth->m_place = PLACE_HAND;
        }
    } else if (!m_board.HandTiles().IsHandFaceKnown(s)) {
        // Not detached yet: slot 0 is cleared only once a block is found.
        fourth = m_board.m_handSlots[s][0];
    } else {
        fourth = m_board.Hand().TakeTileFromHand(s, record[MP_CLAIMED]);
        // The tile may have come from the row while another one was drawn; that one now moves into
        // the row. If the drawn tile itself was used, slot 0 is empty and nothing happens.
        m_board.Hand().InsertDrawnTile(s);
    }
    if (!fourth) return;
    // Compared by index, so different ids that map to the same index match.
    const int key = m_board.Tiles().TileToIndex(record[MP_CLAIMED]);
    const int slots = std::min(m_board.GetHandSlotCount(), kHandSlots);
    for (int p = slots - 1; p > 0 && p - 3 >= 0; p -= 4) {
        CKwzpCardLayer* top = m_board.m_handSlots[s][p];
        if (!top || !top->m_present || m_board.Tiles().TileToIndex(top->m_tile) != key) continue;
        // The three tiles already lying there become part of the gang as well.
        for (int i = 0; i < 3; ++i)
            if (CKwzpCardLayer* t = m_board.m_handSlots[s][p - i]) t->m_meldKind = 2;
        if (fourth == m_board.m_handSlots[s][0]) m_board.m_handSlots[s][0] = nullptr;
        fourth->m_present = 1;
        fourth->m_faceShown = 1;
        fourth->m_standing = 0;
        fourth->m_tile = record[MP_CLAIMED];
        fourth->m_direction = (s + 2) % 4;
        fourth->m_meldKind = 2;
        // The place of the claimed tile and the meld number are copied from the top tile, so that
        // all four agree.
        fourth->m_claimedPlace = top->m_claimedPlace;
        fourth->m_groupSize = top->m_groupSize;
        fourth->m_index = 3;
        fourth->m_seat = s;
        fourth->m_place = PLACE_HAND;
        m_board.m_handSlots[s][p - 3] = fourth;
        return;
    }
    // No peng of that kind: a fresh object goes back, one from the hand stays off the table.
    if (restore) m_board.ReturnToPool(fourth);
}

void MeldView::PlaceConcealedGang(int seat, const int32_t* record, int restore) {
    if (m_gangHook) m_gangHook(3, record, restore);
    if (seat == 3)
        PlaceOwnConcealedGang(record, restore);
    else
        PlaceOtherConcealedGang(seat, record, restore);
}

namespace {

bool PlaceHiddenGang(CKwzpCardLayer* (*slots)[kHandSlots], int s, int slotCount, CKwzpCardLayer* const* three,
                     CKwzpCardLayer* fourth, int fourthTile, bool fourthFace) {
    int meldNo = 0;
    // On failure no tile has been changed, and the callers return the four to the pool.
    const int p = FindMeldBlock(slots[s], slotCount, 4, &meldNo);
    if (p < 0) return false;
    CKwzpCardLayer* four[4] = {three[0], three[1], three[2], fourth};
    for (int i = 0; i < 4; ++i) {
        CKwzpCardLayer* t = four[i];
        // The first three lie face down; the fourth shows its face when the caller allows it.
        t->m_faceShown = i == 3 ? (fourthFace ? 1 : 0) : 0;
        if (i == 3) t->m_tile = fourthTile;
        t->m_direction = (s + 2) % 4;
        // No other seat gave a tile, so the claimed place is a fixed 1 and the four share one
        // direction.
        t->m_claimedPlace = 1;
        t->m_meldKind = 2;
        t->m_index = i;
        t->m_present = 1;
        t->m_standing = 0;
        t->m_groupSize = meldNo;
        t->m_seat = s;
        t->m_place = PLACE_HAND;
        slots[s][p - i] = t;
    }
    return true;
}

}  // namespace

// The fourth object is the drawn tile in slot 0, or a fresh one on a restore. The first three keep
// whatever ids they had; only the fourth gets one from the record.
void MeldView::PlaceOtherConcealedGang(int s, const int32_t* record, int restore) {
    if (!record || !m_board.ValidSeat(s) || s == 3) return;
    CKwzpCardLayer* three[3] = {};
    CKwzpCardLayer* fourth = nullptr;
    auto dropTaken = [&] {
        for (CKwzpCardLayer* t : three) m_board.ReturnToPool(t);
        m_board.ReturnToPool(fourth);
    };
    for (int i = 0; i < 3; ++i) {
        three[i] = TakeTopStanding(&m_board, m_board.m_handSlots, s);
        if (!three[i]) return dropTaken();
    }
    if (restore) {
        fourth = m_board.TakeFreeTile();
        if (fourth) fourth->m_place = PLACE_HAND;
    } else {
        fourth = m_board.m_handSlots[s][0];
        m_board.m_handSlots[s][0] = nullptr;
    }
    if (!fourth) return dropTaken();
    CKwzpGameData* gd = m_board.GetGameData();
    if (!PlaceHiddenGang(m_board.m_handSlots, s, std::min(m_board.GetHandSlotCount(), kHandSlots), three, fourth,
                         record[MP_CLAIMED], gd && gd->ShowsConcealedGangFace()))
        dropTaken();
}

// As for the other seats when faces are hidden or the table is restored; with known faces the four
// tiles are picked by id from row and drawn slot together.
void MeldView::PlaceOwnConcealedGang(const int32_t* record, int restore) {
    if (!record) return;
    CKwzpCardLayer* three[3] = {};
    CKwzpCardLayer* fourth = nullptr;
    auto dropTaken = [&] {
        for (CKwzpCardLayer* t : three) m_board.ReturnToPool(t);
        m_board.ReturnToPool(fourth);
    };
    const bool known = m_board.HandTiles().IsHandFaceKnown(3);
    if (restore || !known) {
        for (int i = 0; i < 3; ++i) {
            three[i] = TakeTopStanding(&m_board, m_board.m_handSlots, 3);
            if (!three[i]) return dropTaken();
            // The ids are set although these three will lie face down, so they are right when the
            // hand is turned up at the end of the round.
            if (restore) three[i]->m_tile = record[MP_OWN + i];
        }
        if (restore) {
            fourth = m_board.TakeFreeTile();
            if (fourth) fourth->m_place = PLACE_HAND;
        } else {
            fourth = m_board.m_handSlots[3][0];
            m_board.m_handSlots[3][0] = nullptr;
        }
    } else {
        for (int i = 0; i < 3; ++i) {
            three[i] = m_board.Hand().TakeTileFromHand(3, record[MP_OWN + i]);
            if (!three[i]) return dropTaken();
        }
        // If the fourth tile stood in the row, the drawn one is still in slot 0 and must be sorted
        // in before the replacement arrives. Either way 14 tiles become a row of 10 in slots 1 to
        // 10.
        fourth = m_board.Hand().TakeTileFromHand(3, record[MP_CLAIMED]);
        m_board.Hand().InsertDrawnTile(3);
    }
    if (!fourth) return dropTaken();
    CKwzpGameData* gd = m_board.GetGameData();
    // Outside look-on mode the fourth tile is shown whatever the game data says.
    const bool face = (gd && gd->ShowsConcealedGangFace()) || !m_board.IsLookOn();
    if (!PlaceHiddenGang(m_board.m_handSlots, 3, std::min(m_board.GetHandSlotCount(), kHandSlots), three, fourth,
                         record[MP_CLAIMED], face))
        dropTaken();
}

void MeldView::RestoreMelds() {
    CKwzpGameData* gd = m_board.GetGameData();
    if (!gd) return;
    // The operations below take objects through GetLastStandingSlot, which counts present tiles,
    // so the row must be marked present first.
    for (int s = 0; s < kSeats; ++s)
        for (int k = 1; k < m_board.GetHandSize(); ++k)
            if (m_board.m_handSlots[s][k]) m_board.m_handSlots[s][k]->m_present = 1;
    const TableTilesView tiles(gd->GetTableSnapshot(), kwzp_record::SNAPSHOT_BYTES);
    // MELD_PENG stands before MELD_ADDED_GANG because AddGangTile needs a peng on the table to
    // extend.
    static const int groups[5] = {MELD_PENG, MELD_CHI, MELD_EXPOSED_GANG, MELD_ADDED_GANG, MELD_CONCEALED_GANG};
    for (int g : groups) {
        for (int c = 0; c < std::min<int>(m_board.m_chairCount, 4); ++c) {
            // Clamped so that a bad count in the snapshot cannot lead past a chair's records.
            const int count = std::clamp(tiles.MeldCount(g, c), 0, kMeldRecordsPerChair);
            for (int i = 0; i < count; ++i) {
                int32_t rec[MP_WORDS] = {};
                rec[MP_OWNER] = c;
                rec[MP_SOURCE] = tiles.MeldWord(g, c, i, 4);
                // The snapshot keeps the own tiles first, then the claimed one, with the source in
                // word 4. The claimed tile is therefore word 2 in a meld of three and word 3 in a
                // gang.
                if (g == MELD_PENG || g == MELD_CHI) {
                    rec[MP_CLAIMED] = tiles.MeldWord(g, c, i, 2);
                    rec[MP_OWN] = tiles.MeldWord(g, c, i, 0);
                    rec[MP_OWN + 1] = tiles.MeldWord(g, c, i, 1);
                    rec[MP_OWN + 2] = -1;
                } else {
                    rec[MP_CLAIMED] = tiles.MeldWord(g, c, i, 3);
                    for (int w = 0; w < 3; ++w) rec[MP_OWN + w] = tiles.MeldWord(g, c, i, w);
                }
                const int seat = m_board.Seats().ChairToSeat(c);
                if (!m_board.ValidSeat(seat)) continue;
                switch (g) {
                case MELD_PENG:
                    // The last argument, 1, makes the operation build from standing or pooled
                    // objects instead of looking for a thrown tile.
                    PlaceMeld(seat, 1, rec, 1);
                    break;
                case MELD_CHI:
                    PlaceMeld(seat, 3, rec, 1);
                    break;
                case MELD_EXPOSED_GANG:
                    PlaceExposedGang(seat, rec, 1);
                    break;
                case MELD_ADDED_GANG:
                    AddGangTile(seat, rec, 1);
                    break;
                default:
                    PlaceConcealedGang(seat, rec, 1);
                    break;
                }
            }
        }
    }
}
