// Melds in the hand slots' blocks, the drawn tile, and hands laid down at the end of a round.
#include <algorithm>

#include "board/mahjong_board.h"
#include "rules/gamedata/kwzp_game_data.h"

// The top slot of the first block whose top slot is empty, with its meld number; -1 when there is
// none or when the block's other slots are not free for `tiles` tiles.
static int FindMeldBlock(CKwzpCardLayer* const* slots, int slotCount, int tiles, int* meldNo) {
    int n = 0;
    for (int p = slotCount - 1; p > 0; p -= 4, ++n) {
        if (slots[p]) continue;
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
    const int k = b->GetLastStandingSlot(seat);
    if (k < 0) return nullptr;
    CKwzpCardLayer* t = slots[seat][k];
    slots[seat][k] = nullptr;
    return t;
}

void CMahjongBoard::PlaceMeldTiles(int seat, int kind, const int32_t* record, CKwzpCardLayer* claimed,
                                   CKwzpCardLayer* const* own, int ownCount) {
    const int sourceSeat = Seats().ChairToSeat(record[MP_SOURCE]);
    int rel = ((sourceSeat - seat - 1) % 4 + 4) % 4;
    if (rel > 2) rel = 2;  // the source is never the seat itself
    const int total = ownCount + 1;
    int meldNo = 0;
    const int p = FindMeldBlock(m_handSlots[seat], std::min(GetHandSlotCount(), kHandSlots), total, &meldNo);
    if (p < 0) {
        // No free block (a record that does not fit the hand): the tiles leave the table.
        ReturnToPool(claimed);
        for (int i = 0; i < ownCount; ++i) ReturnToPool(own[i]);
        return;
    }
    int nextOwn = 0;
    for (int place = 0; place < total; ++place) {
        CKwzpCardLayer* t;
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
        m_handSlots[seat][p - place] = t;
    }
}

void CMahjongBoard::PlaceMeld(int seat, int kind, const int32_t* record, int restore) {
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

void CMahjongBoard::PlaceMeldSeat0(int kind, const int32_t* record, int restore) {
    PlaceMeldForSeat(0, kind, record, restore);
}
void CMahjongBoard::PlaceMeldSeat1(int kind, const int32_t* record, int restore) {
    PlaceMeldForSeat(1, kind, record, restore);
}
void CMahjongBoard::PlaceMeldSeat2(int kind, const int32_t* record, int restore) {
    PlaceMeldForSeat(2, kind, record, restore);
}
void CMahjongBoard::PlaceMeldSeat3(int kind, const int32_t* record, int restore) {
    PlaceMeldForSeat(3, kind, record, restore);
}

void CMahjongBoard::PlaceMeldForSeat(int s, int kind, const int32_t* record, int restore) {
    if (!record || !ValidSeat(s)) return;
    CKwzpCardLayer* own[2] = {};
    CKwzpCardLayer* claimed = nullptr;
    CKwzpCardLayer** slots = m_handSlots[s];
    const int k0 = GetLastStandingSlot(s);
    if (restore) {
        if (k0 < 2) return;
        own[0] = slots[k0];
        own[1] = slots[k0 - 1];
        claimed = slots[k0 - 2];
        if (!own[0] || !own[1] || !claimed) return;
        slots[k0] = slots[k0 - 1] = slots[k0 - 2] = nullptr;
    } else if (s != 3) {
        if (k0 < 2) return;
        own[0] = slots[k0];
        own[1] = slots[k0 - 1];
        slots[k0] = slots[k0 - 1] = nullptr;
        if (CKwzpCardLayer* next = slots[k0 - 2]) {
            slots[k0 - 2] = nullptr;
            next->m_index = 0;
            if (slots[0] != next) ReturnToPool(slots[0]);
            slots[0] = next;
        }
        claimed = TakeThrownTile(record[MP_SOURCE]);
    } else {
        if (!IsHandFaceKnown(3)) {
            own[0] = TakeTopStanding(this, m_handSlots, 3);
            own[1] = TakeTopStanding(this, m_handSlots, 3);
        } else {
            own[0] = TakeTileFromHand(3, record[MP_OWN]);
            own[1] = TakeTileFromHand(3, record[MP_OWN + 1]);
        }
        FillDrawnSlot(3);
        claimed = TakeThrownTile(record[MP_SOURCE]);
    }
    if (!own[0] || !own[1] || !claimed) {
        // What was taken for a meld that cannot be placed leaves the table.
        ReturnToPool(own[0]);
        ReturnToPool(own[1]);
        ReturnToPool(claimed);
        return;
    }
    own[0]->m_tile = record[MP_OWN];
    own[1]->m_tile = record[MP_OWN + 1];
    claimed->m_tile = record[MP_CLAIMED];
    claimed->m_seat = s;
    PlaceMeldTiles(s, kind, record, claimed, own, 2);
}

void CMahjongBoard::PlaceExposedGang(int seat, const int32_t* record, int restore) {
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

void CMahjongBoard::PlaceExposedGangSeat0(const int32_t* r, int restore) { PlaceExposedGangForSeat(0, r, restore); }
void CMahjongBoard::PlaceExposedGangSeat1(const int32_t* r, int restore) { PlaceExposedGangForSeat(1, r, restore); }
void CMahjongBoard::PlaceExposedGangSeat2(const int32_t* r, int restore) { PlaceExposedGangForSeat(2, r, restore); }
void CMahjongBoard::PlaceExposedGangSeat3(const int32_t* r, int restore) { PlaceExposedGangForSeat(3, r, restore); }

void CMahjongBoard::PlaceExposedGangForSeat(int s, const int32_t* record, int restore) {
    if (!record || !ValidSeat(s)) return;
    CKwzpCardLayer* own[3] = {};
    auto dropTaken = [&] {
        for (CKwzpCardLayer* t : own) ReturnToPool(t);
    };
    for (int i = 0; i < 3; ++i) {
        own[i] = (s != 3 || restore || !IsHandFaceKnown(3)) ? TakeTopStanding(this, m_handSlots, s)
                                                            : TakeTileFromHand(3, record[MP_OWN + i]);
        if (!own[i]) return dropTaken();
    }
    CKwzpCardLayer* claimed = restore ? TakeFreeTile() : TakeThrownTile(record[MP_SOURCE]);
    if (!claimed) return dropTaken();
    claimed->m_place = PLACE_HAND;
    claimed->m_tile = record[MP_CLAIMED];
    claimed->m_seat = s;
    for (int i = 0; i < 3; ++i) own[i]->m_tile = record[MP_OWN + i];
    PlaceMeldTiles(s, 2, record, claimed, own, 3);
}

void CMahjongBoard::AddGangTile(int s, const int32_t* record, int restore) {
    if (!record || !ValidSeat(s)) return;
    CKwzpCardLayer* fourth = nullptr;
    if (restore) {
        fourth = TakeFreeTile();
        if (fourth) {
            fourth->m_seat = s;
            fourth->m_place = PLACE_HAND;
        }
    } else if (!IsHandFaceKnown(s)) {
        fourth = m_handSlots[s][0];
    } else {
        fourth = TakeTileFromHand(s, record[MP_CLAIMED]);
        InsertDrawnTile(s);
    }
    if (!fourth) return;
    const int key = Tiles().TileToIndex(record[MP_CLAIMED]);
    const int slots = std::min(GetHandSlotCount(), kHandSlots);
    for (int p = slots - 1; p > 0 && p - 3 >= 0; p -= 4) {
        CKwzpCardLayer* top = m_handSlots[s][p];
        if (!top || !top->m_present || Tiles().TileToIndex(top->m_tile) != key) continue;
        for (int i = 0; i < 3; ++i)
            if (CKwzpCardLayer* t = m_handSlots[s][p - i]) t->m_meldKind = 2;
        if (fourth == m_handSlots[s][0]) m_handSlots[s][0] = nullptr;
        fourth->m_present = 1;
        fourth->m_faceShown = 1;
        fourth->m_standing = 0;
        fourth->m_tile = record[MP_CLAIMED];
        fourth->m_direction = (s + 2) % 4;
        fourth->m_meldKind = 2;
        fourth->m_claimedPlace = top->m_claimedPlace;
        fourth->m_groupSize = top->m_groupSize;
        fourth->m_index = 3;
        fourth->m_seat = s;
        fourth->m_place = PLACE_HAND;
        m_handSlots[s][p - 3] = fourth;
        return;
    }
    // No peng of that kind: a fresh object goes back, one from the hand stays off the table.
    if (restore) ReturnToPool(fourth);
}

void CMahjongBoard::PlaceConcealedGang(int seat, const int32_t* record, int restore) {
    if (seat == 3)
        PlaceOwnConcealedGang(record, restore);
    else
        PlaceOtherConcealedGang(seat, record, restore);
}

namespace {

bool PlaceHiddenGang(CKwzpCardLayer* (*slots)[kHandSlots], int s, int slotCount, CKwzpCardLayer* const* three,
                     CKwzpCardLayer* fourth, int fourthTile, bool fourthFace) {
    int meldNo = 0;
    const int p = FindMeldBlock(slots[s], slotCount, 4, &meldNo);
    if (p < 0) return false;
    CKwzpCardLayer* four[4] = {three[0], three[1], three[2], fourth};
    for (int i = 0; i < 4; ++i) {
        CKwzpCardLayer* t = four[i];
        t->m_faceShown = i == 3 ? (fourthFace ? 1 : 0) : 0;
        if (i == 3) t->m_tile = fourthTile;
        t->m_direction = (s + 2) % 4;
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

void CMahjongBoard::PlaceOtherConcealedGang(int s, const int32_t* record, int restore) {
    if (!record || !ValidSeat(s) || s == 3) return;
    CKwzpCardLayer* three[3] = {};
    CKwzpCardLayer* fourth = nullptr;
    auto dropTaken = [&] {
        for (CKwzpCardLayer* t : three) ReturnToPool(t);
        ReturnToPool(fourth);
    };
    for (int i = 0; i < 3; ++i) {
        three[i] = TakeTopStanding(this, m_handSlots, s);
        if (!three[i]) return dropTaken();
    }
    if (restore) {
        fourth = TakeFreeTile();
        if (fourth) fourth->m_place = PLACE_HAND;
    } else {
        fourth = m_handSlots[s][0];
        m_handSlots[s][0] = nullptr;
    }
    if (!fourth) return dropTaken();
    CKwzpGameData* gd = GetGameData();
    if (!PlaceHiddenGang(m_handSlots, s, std::min(GetHandSlotCount(), kHandSlots), three, fourth, record[MP_CLAIMED],
                         gd && gd->ShowsConcealedGangFace()))
        dropTaken();
}

void CMahjongBoard::PlaceOwnConcealedGang(const int32_t* record, int restore) {
    if (!record) return;
    CKwzpCardLayer* three[3] = {};
    CKwzpCardLayer* fourth = nullptr;
    auto dropTaken = [&] {
        for (CKwzpCardLayer* t : three) ReturnToPool(t);
        ReturnToPool(fourth);
    };
    const bool known = IsHandFaceKnown(3);
    if (restore || !known) {
        for (int i = 0; i < 3; ++i) {
            three[i] = TakeTopStanding(this, m_handSlots, 3);
            if (!three[i]) return dropTaken();
            if (restore) three[i]->m_tile = record[MP_OWN + i];
        }
        if (restore) {
            fourth = TakeFreeTile();
            if (fourth) fourth->m_place = PLACE_HAND;
        } else {
            fourth = m_handSlots[3][0];
            m_handSlots[3][0] = nullptr;
        }
    } else {
        for (int i = 0; i < 3; ++i) {
            three[i] = TakeTileFromHand(3, record[MP_OWN + i]);
            if (!three[i]) return dropTaken();
        }
        fourth = TakeTileFromHand(3, record[MP_CLAIMED]);
        InsertDrawnTile(3);
    }
    if (!fourth) return dropTaken();
    CKwzpGameData* gd = GetGameData();
    const bool face = (gd && gd->ShowsConcealedGangFace()) || !IsLookOn();
    if (!PlaceHiddenGang(m_handSlots, 3, std::min(GetHandSlotCount(), kHandSlots), three, fourth, record[MP_CLAIMED],
                         face))
        dropTaken();
}

void CMahjongBoard::InsertDrawnTile(int s) {
    if (!ValidSeat(s)) return;
    CKwzpCardLayer* d = m_handSlots[s][0];
    if (!d || !d->m_present) return;
    const int t = d->m_tile;
    const int k0 = GetLastStandingSlot(s);
    CKwzpGameData* gd = GetGameData();
    if (k0 + 1 >= kHandSlots) return;
    if (Tiles().IsJoker(t) && !(gd && gd->SortsJokersInHand())) {
        m_handSlots[s][k0 + 1] = d;
        d->m_tile = t;
        d->m_jokerMark = 1;
        d->m_index = k0 + 1;
    } else {
        const int key = Tiles().TileToIndex(t);
        d->m_tile = 151;  // stops the scan at slot 0 at the latest
        int j = k0;
        while (j > 0) {
            CKwzpCardLayer* o = m_handSlots[s][j];
            if (o && !Tiles().IsJoker(o->m_tile) && Tiles().TileToIndex(o->m_tile) >= key) break;
            --j;
        }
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
