// The settling of a discard and the moves outside plain discards and draws: the claim wait, the
// announced and laid melds, flowers, the hand shown to a watcher and the opening ting outcome.
#include <algorithm>

#include "app/core/game_app.h"
#include "board/kwzp_board.h"
#include "board/play/play_support.h"
#include "net/qfx_log.h"
#include "rules/gamedata/kwzp_game_data.h"

using boardplay::Record;

namespace {

constexpr int kMeldWords = 9;  // owner, source, claimed tile and three own tiles
constexpr int kConcealedGangWords = 12;

// The meld record as the placement reads it: 20 words, those the record lacks are 0.
void MeldWords(const Record& r, int32_t out[MP_WORDS]) {
    for (int i = 0; i < MP_WORDS; ++i) out[i] = r.W(i);
}

}  // namespace

void CKwzpBoard::OnClaimWait(const uint8_t* payload, uint32_t length) {
    FinishDealNow();
    const Record r(payload, length);
    if (!r.Has(10)) {
        QfxLog("claim wait record dropped (%u bytes)", length);
        return;
    }
    m_autoTicks = 0;
    CKwzpGameData* gd = GetGameData();
    int flagged = -1;
    for (int c = 0; c < 4; ++c)
        if (r.W(6 + c) != 0) {
            if (gd) Clock().SetClockSeconds(gd->GetClaimWait());
            flagged = c;
        }
    if (IsLookOn()) return;
    if (flagged == MyChair() && m_turnPending) {
        switch (GetSelectionMode()) {
        case 1:
            SetSelectionMode(0);
            MakePeng();
            return;
        case 2:
            SetSelectionMode(0);
            if (!IsDrawnTilePresent(3)) {
                MakeGangOnDiscard();
                m_turnPending = 0;
            } else if (m_gangTile != -1 && MakeAddedGang(m_gangTile)) {
                m_gangTile = -1;
            } else {
                m_turnPending = 0;
            }
            return;
        case 4:
            SetSelectionMode(0);
            DeclareHu();
            m_turnPending = 0;
            return;
        default:
            break;
        }
    }
    if (flagged < 0) {
        // The claims are over. A drawn tile already in hand (the turn came with a win's next-player
        // notice) needs nothing: its own countdown runs on.
        if (Clock().GetClockTarget() == 6 && IsDrawnTilePresent(3)) return;
        Clock().SetClockSeconds(0);
        m_claimsOverStep = true;
        OnTurnTimeout();
        m_claimsOverStep = false;
    }
}

void CMahjongBoard::OnPeng(const uint8_t* payload, uint32_t length) {
    const Record r(payload, length);
    if (!r.Has(4) || !ValidChair(r.W(3))) return;
    PlayVoice(Seats().ChairToSeat(r.W(3)), Sound().GetVoiceKey(1));
}

void CMahjongBoard::OnChi(const uint8_t* payload, uint32_t length) {
    const Record r(payload, length);
    if (!r.Has(4) || !ValidChair(r.W(3))) return;
    PlayVoice(Seats().ChairToSeat(r.W(3)), Sound().GetVoiceKey(9));
    if (CKwzpGameData* gd = GetGameData()) Clock().SetClockSeconds(gd->GetClaimWait());
}

void CKwzpBoard::OnGang(const uint8_t* payload, uint32_t length) {
    const Record r(payload, length);
    const int chair = r.W(0), robbed = r.W(1), tile = r.W(2), kind = r.W(3);
    if (!r.Has(8) || !ValidChair(chair) || !Tiles().ValidTile(tile) || (kind != 1 && kind != 2)) {
        QfxLog("gang record dropped (%u bytes)", length);
        return;
    }
    PlayVoice(Seats().ChairToSeat(chair), Sound().GetVoiceKey(kind == 1 ? 5 : 7));
    if (kind == 2)
        if (CKwzpGameData* gd = GetGameData()) Clock().SetClockSeconds(gd->GetClaimWait());
    if (IsLookOn()) return;
    const int my = MyChair();
    if (my < 0 || my > 3 || !(r.W(4 + my) & 0x08)) return;
    BoardClaimOption& hu = m_claimOptions[4];
    hu.chair = robbed;
    hu.tile = tile;
    hu.robbedGang = kind;
    hu.offered = 1;
    ShowClaimButton(4, 1);
    ShowClaimButton(5, 1);
    // A declared player cannot pass on robbing the gang.
    if (m_declare.Declared(DECL_TING, my) || m_declare.Declared(DECL_DANCE, my)) ShowClaimButton(5, 0);
}

namespace {

// The melder's side of a laid peng or chi.
template <typename Board>
void AfterMeld(Board* b, int seat) {
    b->Hand().RefreshSeatTiles(seat);
    b->m_roundState[CMahjongBoard::RS_TURN_ACTIVE] = 0;
    if (CKwzpGameData* gd = b->GetGameData()) b->Clock().SetClockSeconds(gd->GetDiscardWait());
    b->Clock().TurnClockHand(b->Clock().GetClockTarget(), seat * 2);
    b->EndOwnChoice();
}

}  // namespace

void CMahjongBoard::OnPengLaid(const uint8_t* payload, uint32_t length) {
    const Record r(payload, length);
    if (!r.Has(kMeldWords) || !ValidChair(r.W(MP_OWNER)) || !ValidChair(r.W(MP_SOURCE)) ||
        !Tiles().ValidTile(r.W(MP_CLAIMED)))
        return;
    int32_t w[MP_WORDS];
    MeldWords(r, w);
    const int seat = Seats().ChairToSeat(w[MP_OWNER]);
    Melds().PlaceMeld(seat, 1, w, 0);
    AfterMeld(this, seat);
}

void CMahjongBoard::OnChiLaid(const uint8_t* payload, uint32_t length) {
    const Record r(payload, length);
    if (!r.Has(kMeldWords) || !ValidChair(r.W(MP_OWNER)) || !ValidChair(r.W(MP_SOURCE)) ||
        !Tiles().ValidTile(r.W(MP_CLAIMED)))
        return;
    int32_t w[MP_WORDS];
    MeldWords(r, w);
    const int seat = Seats().ChairToSeat(w[MP_OWNER]);
    Melds().PlaceMeld(seat, 3, w, 0);
    AfterMeld(this, seat);
}

void CMahjongBoard::ShowGangLaid(uint32_t id, const uint8_t* payload, uint32_t length) {
    const Record r(payload, length);
    const int need = id == 229197 ? kConcealedGangWords : kMeldWords;
    if (!r.Has(need) || !ValidChair(r.W(MP_OWNER)) || !Tiles().ValidTile(r.W(MP_CLAIMED))) {
        QfxLog("gang meld record %u dropped (%u bytes)", id, length);
        return;
    }
    int32_t w[MP_WORDS];
    MeldWords(r, w);
    const int seat = Seats().ChairToSeat(w[MP_OWNER]);
    CKwzpGameData* gd = GetGameData();
    switch (id) {
    case 229195:
        if (!ValidChair(w[MP_SOURCE])) return;
        Melds().PlaceExposedGang(seat, w, 0);
        Hand().RefreshSeatTiles(seat);
        m_roundState[RS_TURN_ACTIVE] = 0;
        if (gd) Clock().SetClockSeconds(gd->GetDiscardWait());
        break;
    case 229199:
        Melds().AddGangTile(seat, w, 0);
        Hand().RefreshSeatTiles(seat);
        if (gd) Clock().SetClockSeconds(gd->GetDiscardWait());
        break;
    case 229197:
        PlayVoice(seat, Sound().GetVoiceKey(3));
        Melds().PlaceConcealedGang(seat, w, 0);
        Hand().RefreshSeatTiles(seat);
        Clock().SetClockSeconds(Clock().GetClockSeconds() + 3);
        Clock().TurnClockHand(Clock().GetClockTarget(), seat * 2);
        if (w[11] >= 0 && w[11] < kWallEntries) Wall().DrawFromWall(seat, w[11], w[10]);
        EndOwnChoice();
        break;
    default:
        break;
    }
}

void CKwzpBoard::OnGangLaid(uint32_t id, const uint8_t* payload, uint32_t length) { ShowGangLaid(id, payload, length); }

void CMahjongBoard::OnHua(const uint8_t* payload, uint32_t length) {
    const Record r(payload, length);
    const int chair = r.W(3), flower = r.W(4), replacement = r.W(5), position = r.W(6);
    if (!r.Has(7) || !ValidChair(chair) || !Tiles().ValidTile(flower)) {
        QfxLog("flower record dropped (%u bytes)", length);
        return;
    }
    const int seat = Seats().ChairToSeat(chair);
    PlayVoice(seat, Sound().GetVoiceKey(13));
    bool counted = false;
    if (IsHandFaceKnown(seat)) {
        CKwzpCardLayer* o = Hand().TakeTileFromHand(seat, flower);
        // The own flower laid out by the user was counted when it left the hand.
        counted = !o && chair == MyChair() && !IsLookOn();
        ReturnToPool(o);
        Hand().InsertDrawnTile(seat);
        Hand().RefreshSeatTiles(seat);
    } else if (CKwzpCardLayer* o = Hand().HandTile(seat, 0)) {
        m_handSlots[seat][0] = nullptr;
        ReturnToPool(o);
    }
    if (CPlayerBoard* plate = GetPlayerBoard(seat); plate && !counted) plate->AddFlower();
    m_roundState[RS_TURN_ACTIVE] = 0;
    CKwzpGameData* gd = GetGameData();
    if (gd) Clock().SetClockSeconds(gd->GetDiscardWait());
    Clock().TurnClockHand(Clock().GetClockTarget(), seat * 2);
    if (replacement == -1) {
        Clock().TurnClockHand(seat * 2, Seats().PrevSeat(seat) * 2);
        if (gd) Clock().SetClockSeconds(gd->GetClaimWait());
    } else if (position >= 0 && position < kWallEntries) {
        Wall().DrawFromWall(seat, position, replacement);
        EndOwnChoice();
    }
}

void CKwzpBoard::OnTilesShown(const uint8_t* payload, uint32_t length) {
    const Record r(payload, length);
    if (!r.Has(3) || r.W(1) != MyChair()) return;
    const int n = std::clamp(r.W(2), 0, kTileListSize);
    if (!r.Has(3 + n)) return;
    int32_t list[kTileListSize];
    Tiles().ClearTileList(list);
    for (int i = 0; i < n; ++i) {
        const int tile = r.W(3 + i);
        if (!Tiles().ValidTile(tile)) return;
        list[i] = tile;
    }
    Hand().SetSeatHand(3, list);
    Hand().SortTileRange(m_handSlots[3], 1, Hand().GetLastStandingSlot(3));
    Hand().RefreshSeatTiles(3);
    if (IsLookOn() && m_declare.Declared(DECL_DANCE, MyChair())) {
        m_shownFlags.fill(0);
        GroupRevealedTiles();
    }
    SceneObject::PlaySound("SndTanPai", 1, nullptr);
}

void CKwzpBoard::OnTingResult(const uint8_t* payload, uint32_t length) {
    const Record r(payload, length);
    if (!r.Has(10)) {
        QfxLog("ting result record dropped (%u bytes)", length);
        return;
    }
    bool deciding = false;
    const int my = MyChair();
    for (int c = 0; c < 4; ++c) {
        const int w = r.W(6 + c);
        if (w == -1) {
            deciding = true;
        } else if (w == 1 && !m_declare.Declared(DECL_EARLY_TING, c)) {
            m_declare.SetDeclared(DECL_EARLY_TING, c, 1);
            m_declare.SetDeclared(DECL_TING, c, 1);
            if (c == my) ClearTileMarks();
            m_declare.PlayDeclareEffect(c, 3);
            const int seat = Seats().ChairToSeat(c);
            if (ValidSeat(seat)) PlayVoice(seat, "changge");
            if (CPlayerBoard* plate = GetPlayerBoard(seat)) plate->ShowTingMark();
        }
    }
    if (deciding) return;
    m_openingTingDone = 1;
    for (const char* name : {"btn_tingpai", "btn_cancelTingpai"})
        if (SceneEntity* b = FindObjectByName(name)) {
            b->Deactivate();
            b->Refresh();
        }
    SetSelectionMode(0);
    if (CKwzpGameData* gd = GetGameData()) Clock().SetClockSeconds(gd->GetDiscardWait());
    BeginTurnControls();
    StartPlay();
}
