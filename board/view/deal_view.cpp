// The deal of a round and the tiles a restored table shows.
#include "board/view/deal_view.h"

#include <algorithm>

#include "app/core/game_app.h"
#include "board/hud/mahjong_player_board.h"
#include "board/mahjong_board.h"
#include "board/model/table_snapshot.h"
#include "rules/gamedata/kwzp_game_data.h"

namespace {
// The snapshot keeps up to 36 flowers per chair.
constexpr int kDealFlowersPerChair = 36;
}  // namespace

// Sets up the whole deal at once and leaves only the per-seat events to the timer. The hand tiles
// must exist before ShowHands, which fills the own slots.
void DealView::StartDealAnimation() {
    CMahjongBoard& b = m_board;
    b.m_dealStage = 2;
    b.Wall().UpdateWall();
    b.Hand().CreateHandTiles();
    ShowHands();
    CKwzpGameData* gd = b.GetGameData();
    int s = b.Seats().ChairToSeat(gd ? gd->GetDealerChair() : 0);
    if (!b.ValidSeat(s)) return;
    const int dealerSeat = s;
    for (int i = 0; i < b.m_chairCount; ++i) {
        for (int k = 1; k < b.GetHandSize(); ++k)
            if (b.m_handSlots[s][k]) b.m_handSlots[s][k]->m_present = 1;
        // Slot 0 is the drawn tile's place; only the dealer starts with one, so the other seats
        // keep theirs unmarked.
        if (s == dealerSeat && b.m_handSlots[s][0]) b.m_handSlots[s][0]->m_present = 1;
        const ObjectEvent ev = MakeObjectEvent(b.GetId(), Wire(BoardEvent::DealSeat), s, 0);
        // Seats follow each other by 500 ms from the dealer on: with four chairs at 0, 500, 1000
        // and 1500 ms, and DealDone at 2000.
        b.Round().Start(&SceneObject::StartDelay, static_cast<uint32_t>(i) * 500, &ev);
        s = b.Seats().NextSeat(s);
    }
    const ObjectEvent done = MakeObjectEvent(b.GetId(), Wire(BoardEvent::DealDone), 0, 0);
    b.Round().Start(&SceneObject::StartDelay, static_cast<uint32_t>(b.m_chairCount) * 500, &done);
}

// An occupied slot is left alone, so a repeated call takes no second tile from the pool. The
// tile's face is not set here; for the own seat ShowHands does that.
void DealView::FillDrawnSlot0(int s) {
    CMahjongBoard& b = m_board;
    if (s < 0 || s >= kSeats || b.m_handSlots[s][0]) return;
    CKwzpCardLayer* t = b.TakeFreeTile();
    if (!t) return;
    t->m_present = 1;
    t->m_standing = 1;
    t->m_seat = s;
    t->m_index = 0;
    t->m_place = PLACE_HAND;
    t->m_groupSize = b.GetHandSize();
    b.m_handSlots[s][0] = t;
}

void DealView::ShowHands() {
    CMahjongBoard& b = m_board;
    CKwzpGameData* gd = b.GetGameData();
    if (!gd) return;
    if (gd->IsDiscardTurn()) FillDrawnSlot0(b.Seats().ChairToSeat(gd->GetCurrentChair()));
    // Must come after FillDrawnSlot0, which may just have added the own drawn tile. With that tile
    // the list starts at slot 0; otherwise list[0] goes to slot 1.
    const int first = b.HandTiles().IsDrawnTilePresent(3) ? 0 : 1;
    const int n = std::clamp(gd->GetHandTileCount(b.MyChair()), 0, b.GetHandSize());
    CGameApp* app = b.GetGameApp();
    // A replay gets the drawn slot above but no own hand from here.
    if (app && app->IsReplayMode()) return;
    int32_t list[kTileListSize];
    b.Tiles().ClearTileList(list);
    if (!b.IsLookOn()) gd->GetOwnHandTiles(list);
    for (int i = 0; i < n && first + i < kHandSlots; ++i) {
        CKwzpCardLayer* t = b.Hand().OwnHandSlot(first + i);
        if (!t) return;
        t->m_present = 1;
        if (b.IsLookOn()) {
            // An onlooker sees that the tiles are there, but not which ones they are.
            t->m_tile = kNoTile;
            continue;
        }
        t->m_faceShown = 1;
        t->m_tile = list[i];
        t->m_jokerMark = b.Tiles().IsJoker(list[i]) ? 1 : 0;
    }
}

void DealView::ShowLastThrown() {
    CMahjongBoard& b = m_board;
    CKwzpGameData* gd = b.GetGameData();
    if (!gd || gd->IsDiscardTurn()) return;
    const int seat = b.Seats().ChairToSeat(gd->GetCurrentChair());
    if (!b.ValidSeat(seat)) return;
    // Seat numbers run against the order of play, so the seat that threw last is one higher: 0 for
    // current seat 3.
    const int prev = (seat + 1) % 4;
    if (CKwzpCardLayer* t = b.Discards().TakeLastDiscard(prev)) {
        // The tile that was lying as thrown goes back to the pool when the new one takes its
        // place.
        b.ReturnToPool(b.Discards().ReplaceThrown(prev, t));
        t->m_present = 1;
        t->m_place = PLACE_THROWN;
        b.ApplyTile(t);
    }
}

void DealView::RestoreFlowers() {
    CMahjongBoard& b = m_board;
    CKwzpGameData* gd = b.GetGameData();
    if (!gd) return;
    using namespace kwzp_record;
    const uint8_t* snap = gd->GetTableSnapshot();
    for (int c = 0; c < std::min<int>(b.m_chairCount, 4); ++c) {
        CPlayerBoard* plate = b.GetPlayerBoard(b.Seats().ChairToSeat(c));
        if (!plate) continue;
        // A table restored twice must not count its flowers twice.
        if (auto* mahjongPlate = dynamic_cast<CMahjongPlayerBoard*>(plate)) mahjongPlate->ClearFlowers();
        // The clamp keeps the loop inside the chair's own block of 36 entries.
        const int count = std::clamp(ReadWord(snap, SNAPSHOT_BYTES, SN_FLOWER_COUNTS + 4 * c), 0, kDealFlowersPerChair);
        for (int i = 0; i < count; ++i) {
            // Entries are 4 bytes wide, so flower 5 of chair 2 lies 4 * (72 + 5) = 308 bytes past
            // SN_FLOWERS. An entry of -1 ends the list before the count is reached.
            if (ReadWord(snap, SNAPSHOT_BYTES, SN_FLOWERS + 4 * (kDealFlowersPerChair * c + i)) == -1) break;
            plate->AddFlower();
        }
    }
}
