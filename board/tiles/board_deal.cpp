// Filling the tile arrays as a whole: the new-round reset and the hands laid down at the end of a
// round (the deal and a restored table's hands: board/view/deal_view.h).
#include <algorithm>

#include "app/core/game_app.h"
#include "board/hud/mahjong_player_board.h"
#include "board/kwzp_board.h"
#include "board/model/table_snapshot.h"
#include "engine/core/picture_entity.h"
#include "net/qfx_log.h"
#include "rules/gamedata/kwzp_game_data.h"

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
        Discards().ReturnSeatTiles(s);
    }
    Clock().CancelTick();
    CancelRoundActions();
}

void CMahjongBoard::CancelRoundActions() {
    m_roundActions.CancelAll();
    // A throw still rolling must not deal over the table that replaces it (a table state that
    // arrives during the dice); the dice go with it, and a deal under way is not ended.
    ++m_diceThrow;
    m_dealStage = 0;
    for (PictureEntity* die : m_dice) {
        if (!die) continue;
        CancelObjectActionsNow(die->GetId());
        die->Deactivate();
        die->Refresh();
    }
    HandSort().CancelSort();
    if (m_jokerDisplay) {
        CancelObjectActionsNow(m_jokerDisplay->GetId());
        m_jokerDisplay->Deactivate();
        m_jokerDisplay->Refresh();
    }
}

void CKwzpBoard::ResetSeats() {
    for (int c = 0; c < std::min<int>(m_chairCount, 4); ++c) {
        m_winKind[c] = 0;
        m_winTile[c] = -1;
    }
    CMahjongBoard::ResetSeats();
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
