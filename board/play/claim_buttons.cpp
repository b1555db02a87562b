// The five claim buttons below the own hand (chi, peng, gang, hu, pass): which button a claim kind
// means, the click handlers, and the small steps the claim actions share.
#include <algorithm>

#include "app/core/game_app.h"
#include "app/core/result_codes.h"
#include "board/kwzp_board.h"
#include "board/play/play_support.h"
#include "engine/graphics/image_descriptor.h"
#include "engine/widgets/button.h"
#include "rules/tiles/tile_ids.h"

// A watcher has no claim to answer, so the click does nothing for him. The row goes off before the
// request is sent, so one offer is not answered twice from the buttons.
void CMahjongBoard::OnPassClicked() {
    if (IsLookOn()) return;
    ClaimRow().SetAllClaimButtons(0);
    Requests().SendPassClaim();
}

// The own peng is laid right after the request, whatever the request returned; OnGangClicked lays
// a claimed gang only on a nonzero result.
void CMahjongBoard::OnPengClicked() {
    if (IsLookOn()) return;
    PlayVoice(3, Sound().GetVoiceKey(0));
    ClaimRow().SetAllClaimButtons(0);
    Requests().SendPengClaim();
    MakePeng();
}

// AutoDeclaredMove calls this directly and not through OnButtonCommand, so auto-play has to be
// ended here as well.
void CMahjongBoard::OnHuClicked() {
    if (m_autoPlay) ToggleAutoPlay();
    DeclareHu();
}

// Target 6 is the own seat: the clock hand stands at seat * 2 and the own seat is 3. The button
// has two states: with m_chiOffer set a press claims and starts the pick of the tiles, otherwise
// it returns to the open choice.
void CMahjongBoard::OnChiClicked() {
    if (IsLookOn() || Clock().GetClockTarget() != 6 || !ClaimRow().ClaimButtonOn(3)) return;
    if (m_chiOffer) {
        m_chiOffer = 0;
        ClaimRowView::SetFace(m_btnChi, "btn_Xiao_big");
        PlayVoice(3, Sound().GetVoiceKey(8));
        ClaimRow().ShowClaimButton(2, 0);
        ClaimRow().ShowClaimButton(1, 0);
        ClaimRow().ShowClaimButton(5, 0);
        Requests().SendChiClaim();
        Hand().AllowOnlyListedTiles();
        Hand().RefreshSeatTiles(3);
        SetSelectionMode(3);
        return;
    }
    m_chiOffer = 1;
    ClaimRowView::SetFace(m_btnChi, "btn_Chi_big");
    ClaimRow().ShowClaimButton(5, 1);
    // Peng and gang come back only where the option was offered; pass comes back in either case.
    if (m_claimOptions[1].offered) ClaimRow().ShowClaimButton(1, 1);
    if (m_claimOptions[2].offered) ClaimRow().ShowClaimButton(2, 1);
    HandTiles().ClearTileMarks();
    Hand().RefreshSeatTiles(3);
    SetSelectionMode(0);
}

namespace {

// The own row position of the first other own tile of the selected tile's kind, and its meld kind.
int FirstSameKindMeld(CKwzpBoard* b, int tile) {
    // The first match decides for the kind: 1 means that its tiles lie in a peng, 0 that they
    // still stand in the hand, -1 that no tile was found.
    int32_t list[kTileListSize];
    b->Tiles().ClearTileList(list);
    b->Tiles().FindSameKindTiles(tile, list);
    const int slot = b->Hand().FindTileSlot(3, list[0]);
    CKwzpCardLayer* t = b->Hand().HandTile(3, slot);
    return t ? t->m_meldKind : -1;
}

}  // namespace

// On the own turn with a drawn tile this is a concealed or added gang, otherwise a claim on the
// discard. With fewer than two gangs possible the selected tile decides; with two or more the
// button switches picking mode 2 on and off.
void CKwzpBoard::OnGangClicked() {
    if (IsLookOn()) return;
    if (Clock().GetClockTarget() == 6 && HandTiles().IsDrawnTilePresent(3)) {
        if (!ClaimRow().ClaimButtonOn(2)) return;
        PlayVoice(3, Sound().GetVoiceKey(2));
        const int n = ClaimRow().CountConcealedGangs();
        if (n < 2) {
            int32_t sel[kTileListSize];
            Tiles().ClearTileList(sel);
            if (Hand().GetSelectedTiles(sel) != 1) return;
            const int meld = FirstSameKindMeld(this, sel[0]);
            if (meld == 1)
                MakeAddedGang(sel[0]);
            else if (meld == 0)
                MakeConcealedGang(sel[0]);
            return;
        }
        if (m_gangOffer) {
            m_gangOffer = 0;
            ClaimRowView::SetFace(m_btnGang, "btn_Xiao_big");
            SetSelectionMode(2);
            HandTiles().AllowOnlyGangTiles();
            Hand().RefreshSeatTiles(3);
        } else {
            m_gangOffer = 1;
            ClaimRowView::SetFace(m_btnGang, "btn_Gang_big");
            // A pending turn in mode 2 keeps its mode and marks, because OnClaimWait finishes the
            // gang from that mode.
            if (!(m_turnPending && GetSelectionMode() == 2)) {
                HandTiles().ClearTileMarks();
                Hand().RefreshSeatTiles(3);
                SetSelectionMode(0);
            }
        }
        return;
    }
    PlayVoice(3, Sound().GetVoiceKey(4));
    ClaimRow().SetAllClaimButtons(0);
    int32_t reply[12] = {};
    if (Requests().SendGangClaim(reply)) MakeGangOnDiscard();
}

void CKwzpBoard::OfferSelfDrawnHu(int flags, int a, int b) {
    CKwzpCardLayer* d = Hand().HandTile(3, 0);
    if (!d || !d->m_present) return;
    m_claimOptions[4].tile = d->m_tile;
    // The bit of value 8 carries the offer: flags 9 gives 1, flags 7 gives 0. A 0 is passed on to
    // the button as well.
    m_claimOptions[4].offered = (flags & 8) == 8 ? 1 : 0;
    ShowClaimButton4(4, m_claimOptions[4].offered, a, b);
}

void CKwzpBoard::ShowClaimButton4(int kind, int enable, int, int) { ClaimRow().ShowClaimButton(kind, enable); }

// Counts the standing and peng tiles by kind, then gangs with the first standing tile whose kind
// has four and may be ganged. Returns 1 when a gang move was called, otherwise 0.
int CKwzpBoard::AutoChooseGang() {
    int counts[TILE_COUNTS_SIZE] = {};
    for (int k = 0; k < std::min(GetHandSlotCount(), kHandSlots); ++k) {
        CKwzpCardLayer* t = m_handSlots[3][k];
        if (!t || !t->m_present || t->m_meldKind == 2 || t->m_meldKind == 3) continue;
        const int idx = ::TileToIndex(t->m_tile, 0);
        if (IsCountIndex(idx)) ++counts[idx];
    }
    // One kind with four tiles returns 0 here; a move needs at least two such kinds.
    if (std::count(std::begin(counts), std::end(counts), 4) < 2) return 0;
    for (int k = 0; k < GetHandSize(); ++k) {
        CKwzpCardLayer* t = m_handSlots[3][k];
        if (!PresentStanding(t)) continue;
        const int idx = ::TileToIndex(t->m_tile, 0);
        if (!IsCountIndex(idx) || counts[idx] != 4 || !m_declare.IsGangAllowed(t->m_tile)) continue;
        const int tile = t->m_tile;
        const int meld = FirstSameKindMeld(this, tile);
        if (meld == 1) {
            MakeAddedGang(tile);
            return 1;
        }
        if (meld == 0) {
            MakeConcealedGang(tile);
            return 1;
        }
        return 0;
    }
    return 0;
}

void CKwzpBoard::LockOwnHand() {
    if (IsLookOn()) return;
    for (int k = 0; k < GetHandSize(); ++k)
        if (CKwzpCardLayer* t = m_handSlots[3][k]; PresentStanding(t)) t->m_disabled = 1;
}

void CKwzpBoard::SayClaimRefused(int kind, int result) {
    static const Markup kClaimNames[] = {"", "碰", "杠", "吃", "胡"};
    // Kinds 1 to 4 pick a name, 2 being 杠; another kind leaves it empty instead of reading outside
    // the table.
    const Markup name = kind >= 1 && kind <= 4 ? kClaimNames[kind] : Markup();
    std::string why;
    GetResultTextFor(why, static_cast<uint32_t>(result));
    if (why.empty()) why = boardplay::Format("服务器不同意（%d）。", result);
    // The reason may be the server's text.
    boardplay::ChatLine(GetGameApp(), FormatMarkup(" <z=lm系统通知> #r%s没有成功：%s\r\n", name, EscapeRichText(why)));
    // On a discard the pass that was offered comes back; on the own turn the hand still discards.
    if (!HandTiles().IsDrawnTilePresent(3) && m_claimOptions[5].offered) ClaimRow().ShowClaimButton(5, 1);
}
