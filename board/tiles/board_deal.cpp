// Filling the tile arrays as a whole: the new-round reset, the deal, the hands and melds of a
// restored table, and the hands laid down at the end of a round.
#include <algorithm>

#include "app/core/game_app.h"
#include "board/hud/mahjong_player_board.h"
#include "board/kwzp_board.h"
#include "board/model/table_snapshot.h"
#include "engine/core/picture_entity.h"
#include "net/qfx_log.h"
#include "rules/gamedata/kwzp_game_data.h"

namespace {
// The snapshot keeps up to 36 flowers per chair.
constexpr int kFlowersPerChair = 36;
}  // namespace

void CMahjongBoard::ResetSeats() {
    // The round's marks on the name plates go too: ready, ting, dance and flowers.
    for (int c = 0; c < std::min<int>(m_chairCount, kSeats); ++c)
        if (CPlayerBoard* plate = GetPlayerBoard(Seats().ChairToSeat(c))) plate->ClearRound();
    // The sprites go back to the pool with their slots, so nothing stays behind unfiled.
    for (int s = 0; s < kSeats; ++s) {
        for (CKwzpCardLayer*& t : m_handSlots[s]) {
            ReturnToPool(t);
            t = nullptr;
        }
        for (CKwzpCardLayer*& t : Discards().m_discards[s]) {
            ReturnToPool(t);
            t = nullptr;
        }
        ReturnToPool(Discards().m_thrown[s]);
        Discards().m_thrown[s] = nullptr;
    }
    if (Clock().m_clockAction) {
        CancelAction(Clock().m_clockAction);
        Clock().m_clockAction = 0;
    }
    // A throw still rolling must not deal over the table that replaces it (a table state that
    // arrives during the dice); the dice go with it, and a deal under way is not ended.
    ++m_diceThrow;
    m_dealStage = 0;
    for (PictureEntity* die : m_dice) {
        if (!die) continue;
        CancelObjectActions(die->GetId());
        die->Deactivate();
        die->Refresh();
    }
}

void CKwzpBoard::ResetSeats() {
    for (int c = 0; c < std::min<int>(m_chairCount, 4); ++c) {
        m_winKind[c] = 0;
        m_winTile[c] = -1;
    }
    CMahjongBoard::ResetSeats();
}

void CMahjongBoard::StartDealAnimation() {
    m_dealStage = 2;
    Wall().UpdateWall();
    Hand().CreateHandTiles();
    ShowHands();
    CKwzpGameData* gd = GetGameData();
    int s = Seats().ChairToSeat(gd ? gd->GetDealerChair() : 0);
    if (!ValidSeat(s)) return;
    const int dealerSeat = s;
    for (int i = 0; i < m_chairCount; ++i) {
        for (int k = 1; k < GetHandSize(); ++k)
            if (m_handSlots[s][k]) m_handSlots[s][k]->m_present = 1;
        if (s == dealerSeat && m_handSlots[s][0]) m_handSlots[s][0]->m_present = 1;
        const ObjectEvent ev = MakeObjectEvent(GetId(), Wire(BoardEvent::DealSeat), s, 0);
        StartDelay(static_cast<uint32_t>(i) * 500, &ev);
        s = Seats().NextSeat(s);
    }
    const ObjectEvent done = MakeObjectEvent(GetId(), Wire(BoardEvent::DealDone), 0, 0);
    StartDelay(static_cast<uint32_t>(m_chairCount) * 500, &done);
}

void CKwzpBoard::StartDealAnimation() {
    m_dealStage = 2;
    Wall().UpdateWall();
    Hand().CreateHandTiles();
    ShowHands();
    CKwzpGameData* gd = GetGameData();
    if (!gd) return;
    int s = Seats().ChairToSeat(gd->GetDealerChair());
    if (!ValidSeat(s)) return;
    const int dealerSeat = s;
    const bool status10 = (gd->GetTableStatus() & 0x10) != 0;
    for (int i = 0; i < m_chairCount; ++i) {
        for (int k = 1; k < GetHandSize(); ++k)
            if (m_handSlots[s][k]) m_handSlots[s][k]->m_present = 1;
        if (!status10 && s == dealerSeat && m_handSlots[s][0]) {
            m_handSlots[s][0]->m_present = 1;
            m_handSlots[s][0]->m_seat = s;
        }
        const ObjectEvent ev = MakeObjectEvent(GetId(), Wire(BoardEvent::DealSeat), s, 0);
        StartDelay(static_cast<uint32_t>(i) * 500, &ev);
        s = (s + 3) % 4;
    }
    const ObjectEvent done = MakeObjectEvent(GetId(), Wire(BoardEvent::DealDone), 0, 0);
    StartDelay(static_cast<uint32_t>(m_chairCount) * 500, &done);
}

namespace {

void FillDrawnSlot0(CMahjongBoard* b, CKwzpCardLayer* (*slots)[kHandSlots], int s) {
    if (s < 0 || s >= kSeats || slots[s][0]) return;
    CKwzpCardLayer* t = b->TakeFreeTile();
    if (!t) return;
    t->m_present = 1;
    t->m_standing = 1;
    t->m_seat = s;
    t->m_index = 0;
    t->m_place = PLACE_HAND;
    t->m_groupSize = b->GetHandSize();
    slots[s][0] = t;
}

}  // namespace

void CMahjongBoard::ShowHands() {
    CKwzpGameData* gd = GetGameData();
    if (!gd) return;
    if (gd->IsDiscardTurn()) FillDrawnSlot0(this, m_handSlots, Seats().ChairToSeat(gd->GetCurrentChair()));
    const int first = IsDrawnTilePresent(3) ? 0 : 1;
    const int n = std::clamp(gd->GetHandTileCount(MyChair()), 0, GetHandSize());
    CGameApp* app = GetGameApp();
    if (app && app->IsReplayMode()) return;
    int32_t list[kTileListSize];
    Tiles().ClearTileList(list);
    if (!IsLookOn()) gd->GetOwnHandTiles(list);
    for (int i = 0; i < n && first + i < kHandSlots; ++i) {
        CKwzpCardLayer* t = Hand().OwnHandSlot(first + i);
        if (!t) return;
        t->m_present = 1;
        if (IsLookOn()) {
            t->m_tile = kNoTile;
            continue;
        }
        t->m_faceShown = 1;
        t->m_tile = list[i];
        t->m_jokerMark = Tiles().IsJoker(list[i]) ? 1 : 0;
    }
}

void CKwzpBoard::ShowHands() {
    CKwzpGameData* gd = GetGameData();
    if (!gd) return;
    if (gd->IsDiscardTurn()) FillDrawnSlot0(this, m_handSlots, Seats().ChairToSeat(gd->GetCurrentChair()));
    for (int c = 0; c < 4; ++c)
        if (m_winKind[c] != 0) FillDrawnSlot0(this, m_handSlots, Seats().ChairToSeat(c));
    const int my = MyChair();
    const bool myWon = my >= 0 && my < 4 && m_winKind[my] != 0;
    int first;
    if (gd->GetTableStatus() & 0x10)
        first = gd->GetDealerChair() == my ? 0 : 1;
    else if (myWon)
        first = 1;
    else
        first = IsDrawnTilePresent(3) ? 0 : 1;
    int n = std::clamp(gd->GetHandTileCount(my), 0, GetHandSize());
    const bool selfDrawn = my >= 0 && my < 4 && m_winKind[my] == 2;
    if (selfDrawn && n > 0) --n;
    // A replay shows the recording user's hand as it was played: its records carry that hand.
    if (IsLookOn()) {
        for (int i = 0; i < n && first + i < kHandSlots; ++i)
            if (CKwzpCardLayer* t = m_handSlots[3][first + i]) {
                t->m_standing = 1;
                t->m_tile = kNoTile;
            }
        return;
    }
    int32_t list[kTileListSize];
    Tiles().ClearTileList(list);
    gd->GetOwnHandTiles(list);
    if (selfDrawn) {
        for (int e = 0; e < kTileListSize; ++e) {
            if (list[e] != m_winTile[my]) continue;
            int j = e;
            for (; j < kTileListSize - 1 && list[j + 1] != -1; ++j) list[j] = list[j + 1];
            list[j] = -1;
            break;
        }
    }
    for (int i = 0; i < n && first + i < kHandSlots; ++i) {
        CKwzpCardLayer* t = Hand().OwnHandSlot(first + i);
        if (!t) return;
        t->m_present = 1;
        t->m_faceShown = 1;
        t->m_tile = list[i];
    }
}

void CMahjongBoard::ShowLastThrown() {
    CKwzpGameData* gd = GetGameData();
    if (!gd || gd->IsDiscardTurn()) return;
    const int seat = Seats().ChairToSeat(gd->GetCurrentChair());
    if (!ValidSeat(seat)) return;
    const int prev = (seat + 1) % 4;
    if (CKwzpCardLayer* t = Discards().TakeLastDiscard(prev)) {
        ReturnToPool(Discards().m_thrown[prev]);
        Discards().m_thrown[prev] = t;
        t->m_present = 1;
        t->m_place = PLACE_THROWN;
        ApplyTile(t);
    }
}

void CKwzpBoard::ShowLastThrown() {
    CKwzpGameData* gd = GetGameData();
    if (!gd || gd->IsDiscardTurn()) return;
    int chair = gd->GetCurrentChair();
    for (int step = 0; step < 4; ++step) {
        chair = GetPrevChair(chair);
        if (chair < 0) return;
        const int seat = Seats().ChairToSeat(chair);
        if (!ValidSeat(seat)) return;
        if (CKwzpCardLayer* t = Discards().TakeLastDiscard(seat)) {
            ReturnToPool(Discards().m_thrown[seat]);
            Discards().m_thrown[seat] = t;
            t->m_present = 1;
            t->m_place = PLACE_THROWN;
            ApplyTile(t);
            return;
        }
    }
}

void CMahjongBoard::RestoreFlowers() {
    CKwzpGameData* gd = GetGameData();
    if (!gd) return;
    using namespace kwzp_record;
    const uint8_t* snap = gd->GetTableSnapshot();
    for (int c = 0; c < std::min<int>(m_chairCount, 4); ++c) {
        CPlayerBoard* plate = GetPlayerBoard(Seats().ChairToSeat(c));
        if (!plate) continue;
        // A table restored twice must not count its flowers twice.
        if (auto* mahjongPlate = dynamic_cast<CMahjongPlayerBoard*>(plate)) mahjongPlate->ClearFlowers();
        const int count = std::clamp(ReadWord(snap, SNAPSHOT_BYTES, SN_FLOWER_COUNTS + 4 * c), 0, kFlowersPerChair);
        for (int i = 0; i < count; ++i) {
            if (ReadWord(snap, SNAPSHOT_BYTES, SN_FLOWERS + 4 * (kFlowersPerChair * c + i)) == -1) break;
            plate->AddFlower();
        }
    }
}

void CKwzpBoard::LayDownHand(int seat) {
    if (!ValidSeat(seat)) return;
    const int slots = std::min(GetHandSlotCount(), kHandSlots);
    const int chair = Seats().SeatToChair(seat);
    if (seat == 3) {
        int face = 1, mark = 1;
        if (IsLookOn()) {
            mark = 0;
            CKwzpCardLayer* s1 = m_handSlots[3][1];
            if (s1 && (s1->m_tile < 0 || s1->m_tile > 143)) face = 0;
        }
        for (int k = 1; k < slots && m_handSlots[3][k]; ++k) {
            CKwzpCardLayer* t = m_handSlots[3][k];
            t->m_faceShown = face;
            t->m_disabled = mark;
            t->m_present = 1;
            t->m_standing = 0;
            t->m_direction = 1;
            t->m_place = PLACE_LAID_DOWN;
            t->m_index = k;
            t->m_groupSize = GetHandSize();
        }
        for (int k = 1; k < slots; ++k)
            if (m_handSlots[3][k]) m_handSlots[3][k]->m_disabled = mark;
    } else {
        for (int k = 1; k < slots && m_handSlots[seat][k]; ++k) {
            CKwzpCardLayer* t = m_handSlots[seat][k];
            t->m_faceShown = t->m_tile != kNoTile ? 1 : 0;
            t->m_present = 1;
            t->m_standing = 0;
            t->m_direction = (seat + 2) % 4;
            t->m_place = PLACE_LAID_DOWN;
            t->m_index = k;
            t->m_groupSize = GetHandSize();
        }
    }
    Hand().ShowWinTile(seat, chair >= 0 && chair < 4 ? m_winTile[chair] : -1);
    if (seat == 3 && !IsLookOn() && m_handSlots[3][0]) m_handSlots[3][0]->m_disabled = 1;
    Hand().RefreshSeatTiles(seat);
}

int CKwzpBoard::GetPrevChair(int chair) {
    const int c = m_model.declarations.NextChairInPlay(chair, m_model.chairCount);
    if (c < 0 && m_model.chairCount > 0) QfxLog("GetNextChair Error");
    return c;
}

int CKwzpBoard::GetNextChair(int chair) {
    const int c = m_model.declarations.PrevChairInPlay(chair, m_model.chairCount);
    if (c < 0 && m_model.chairCount > 0) QfxLog("GetNextChair Error");
    return c;
}
