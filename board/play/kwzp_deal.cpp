// This game's deal and the tiles its restored table shows.
#include "board/play/kwzp_deal.h"

#include <algorithm>

#include "board/kwzp_board.h"
#include "rules/gamedata/kwzp_game_data.h"

KwzpDeal::KwzpDeal(CKwzpBoard& board) : DealView(board), m_kwzp(board) {}

// Puts the wall and hands on the board, then posts one DealSeat event per chair, 500 ms apart, and
// a closing DealDone. The seats run downwards from the dealer: dealer seat 2 gives 2, 1, 0, 3.
// Without game data or a valid dealer seat it returns before posting, so no DealDone follows.
void KwzpDeal::StartDealAnimation() {
    CKwzpBoard& b = m_kwzp;
    b.m_dealStage = 2;
    b.Wall().UpdateWall();
    b.Hand().CreateHandTiles();
    ShowHands();
    CKwzpGameData* gd = b.GetGameData();
    if (!gd) return;
    int s = b.Seats().ChairToSeat(gd->GetDealerChair());
    if (!b.ValidSeat(s)) return;
    const int dealerSeat = s;
    const bool status10 = (gd->GetTableStatus() & 0x10) != 0;
    for (int i = 0; i < b.m_chairCount; ++i) {
        for (int k = 1; k < b.GetHandSize(); ++k)
            if (b.m_handSlots[s][k]) b.m_handSlots[s][k]->m_present = 1;
        // Slot 0 is the drawn tile's place. Only the dealer's is switched on here, and under
        // status 0x10 not even that one.
        if (!status10 && s == dealerSeat && b.m_handSlots[s][0]) {
            b.m_handSlots[s][0]->m_present = 1;
            b.m_handSlots[s][0]->m_seat = s;
        }
        const ObjectEvent ev = MakeObjectEvent(b.GetId(), Wire(BoardEvent::DealSeat), s, 0);
        b.Round().Start(&SceneObject::StartDelay, static_cast<uint32_t>(i) * 500, &ev);
        s = (s + 3) % 4;
    }
    // With four chairs the seat events are due at 0, 500, 1000 and 1500 ms and this one at 2000.
    const ObjectEvent done = MakeObjectEvent(b.GetId(), Wire(BoardEvent::DealDone), 0, 0);
    b.Round().Start(&SceneObject::StartDelay, static_cast<uint32_t>(b.m_chairCount) * 500, &done);
}

void KwzpDeal::ShowHands() {
    CKwzpBoard& b = m_kwzp;
    CKwzpGameData* gd = b.GetGameData();
    if (!gd) return;
    if (gd->IsDiscardTurn()) FillDrawnSlot0(b.Seats().ChairToSeat(gd->GetCurrentChair()));
    for (int c = 0; c < 4; ++c)
        if (b.m_winKind[c] != 0) FillDrawnSlot0(b.Seats().ChairToSeat(c));
    const int my = b.MyChair();
    const bool myWon = my >= 0 && my < 4 && b.m_winKind[my] != 0;
    int first;
    // The own row starts at slot 0 with a drawn tile and at slot 1 without. Status 0x10 is tested
    // before a win, and a win before the drawn tile.
    if (gd->GetTableStatus() & 0x10)
        first = gd->GetDealerChair() == my ? 0 : 1;
    else if (myWon)
        first = 1;
    else
        first = b.HandTiles().IsDrawnTilePresent(3) ? 0 : 1;
    int n = std::clamp(gd->GetHandTileCount(my), 0, b.GetHandSize());
    const bool selfDrawn = my >= 0 && my < 4 && b.m_winKind[my] == 2;
    // The winning tile is taken out of the list below, so one tile fewer is laid out: a count of
    // 14 becomes 13.
    if (selfDrawn && n > 0) --n;
    // A replay shows the recording user's hand as it was played: its records carry that hand.
    if (b.IsLookOn()) {
        for (int i = 0; i < n && first + i < kHandSlots; ++i)
            if (CKwzpCardLayer* t = b.m_handSlots[3][first + i]) {
                t->m_standing = 1;
                t->m_tile = kNoTile;
            }
        return;
    }
    int32_t list[kTileListSize];
    b.Tiles().ClearTileList(list);
    gd->GetOwnHandTiles(list);
    if (selfDrawn) {
        // Removes one entry with the winning tile's id and closes the gap, since -1 ends the list:
        // 5, 9, 12 with winning tile 9 becomes 5, 12.
        for (int e = 0; e < kTileListSize; ++e) {
            if (list[e] != b.m_winTile[my]) continue;
            int j = e;
            for (; j < kTileListSize - 1 && list[j + 1] != -1; ++j) list[j] = list[j + 1];
            list[j] = -1;
            break;
        }
    }
    for (int i = 0; i < n && first + i < kHandSlots; ++i) {
        CKwzpCardLayer* t = b.Hand().OwnHandSlot(first + i);
        if (!t) return;
        t->m_present = 1;
        t->m_faceShown = 1;
        t->m_tile = list[i];
    }
}

void KwzpDeal::ShowLastThrown() {
    CKwzpBoard& b = m_kwzp;
    CKwzpGameData* gd = b.GetGameData();
    if (!gd || gd->IsDiscardTurn()) return;
    int chair = gd->GetCurrentChair();
    // Goes back one chair at a time, four at most, until a seat has a discard to take. That tile
    // becomes the thrown one again, and the tile it replaces returns to the pool.
    for (int step = 0; step < 4; ++step) {
        chair = b.GetPrevChair(chair);
        if (chair < 0) return;
        const int seat = b.Seats().ChairToSeat(chair);
        if (!b.ValidSeat(seat)) return;
        if (CKwzpCardLayer* t = b.Discards().TakeLastDiscard(seat)) {
            b.ReturnToPool(b.Discards().ReplaceThrown(seat, t));
            t->m_present = 1;
            t->m_place = PLACE_THROWN;
            b.ApplyTile(t);
            return;
        }
    }
}
