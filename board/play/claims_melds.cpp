// The settling of a discard and the moves outside plain discards and draws: the claim wait, the
// announced and laid melds, flowers, the hand shown to a watcher and the opening ting outcome.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "app/core/game_app.h"
#include "board/kwzp_board.h"
#include "board/play/play_support.h"
#include "net/qfx_log.h"
#include "rules/gamedata/kwzp_game_data.h"

using boardplay::Record;

namespace {

// MeldWords copies the record byte for byte into an array read by MP_ index. These checks keep the
// struct and the indexes in step; a field moved in one of them would otherwise put a wrong tile or
// chair on the table.
static_assert(offsetof(NtfMeldLaid, owner) == 4 * MP_OWNER && offsetof(NtfMeldLaid, source) == 4 * MP_SOURCE &&
              offsetof(NtfMeldLaid, claimed) == 4 * MP_CLAIMED && offsetof(NtfMeldLaid, own) == 4 * MP_OWN &&
              sizeof(NtfMeldLaid) == 4 * MP_WORDS);

// The meld record as the placement reads it: 20 words, those the record lacks are 0. False when
// it lacks one of its first `need` bytes.
bool MeldWords(const Record& r, size_t need, NtfMeldLaid& meld, int32_t out[MP_WORDS]) {
    // The needed length may be less than the whole struct, so a shorter record passes when the
    // part its kind depends on has arrived.
    if (r.ReadPrefix(meld) < need) return false;
    std::memcpy(out, &meld, sizeof meld);
    return true;
}

}  // namespace

// Sets the clock for a claim wait, finishes the own move that was held back for it, or, when no
// chair is flagged, steps on through OnTurnTimeout. The deal is ended first so that these moves do
// not meet a hand still being dealt.
void CKwzpBoard::OnClaimWait(const uint8_t* payload, uint32_t length) {
    FinishDealNow();
    NtfClaimWait r;
    if (!Record(payload, length).Read(r)) {
        QfxLog("claim wait record dropped (%u bytes)", length);
        return;
    }
    // AutoDeclaredMove acts on its second tick; counting again from 0 gives the new wait the full
    // delay.
    m_autoTicks = 0;
    CKwzpGameData* gd = GetGameData();
    // The last flagged chair stays: flags 0, 4, 0, 2 leave 3, and -1 means that no chair is
    // flagged.
    int flagged = -1;
    for (int c = 0; c < 4; ++c)
        if (r.claimFlags[c] != 0) {
            if (gd) Clock().SetClockSeconds(gd->GetClaimWait());
            flagged = c;
        }
    if (IsLookOn()) return;
    if (flagged == MyChair() && m_turnPending) {
        // The selection mode tells which own move was held back: 1 peng, 2 gang, 4 hu. It goes
        // back to 0 before the move is made.
        switch (GetSelectionMode()) {
        case 1:
            SetSelectionMode(0);
            MakePeng();
            return;
        case 2:
            SetSelectionMode(0);
            if (!HandTiles().IsDrawnTilePresent(3)) {
                MakeGangOnDiscard();
                m_turnPending = 0;
            } else if (m_gangTile != -1 && MakeAddedGang(m_gangTile)) {
                m_gangTile = -1;
            } else {
                // Without a gang tile, or when its added gang fails, the pending turn is dropped.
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
        if (Clock().GetClockTarget() == 6 && HandTiles().IsDrawnTilePresent(3)) return;
        Clock().SetClockSeconds(0);
        // The flag is up just for this call, so that the end of the claims can be told from a
        // clock that ran out.
        m_claimsOverStep = true;
        OnTurnTimeout();
        m_claimsOverStep = false;
    }
}

// Announces the call by voice alone; the tiles are laid by OnPengLaid.
void CMahjongBoard::OnPeng(const uint8_t* payload, uint32_t length) {
    FinishDealNow();
    NtfClaimCall r;
    if (!Record(payload, length).Read(r) || !ValidChair(r.chair)) return;
    PlayVoice(Seats().ChairToSeat(r.chair), Sound().GetVoiceKey(1));
}

void CMahjongBoard::OnChi(const uint8_t* payload, uint32_t length) {
    FinishDealNow();
    NtfClaimCall r;
    if (!Record(payload, length).Read(r) || !ValidChair(r.chair)) return;
    PlayVoice(Seats().ChairToSeat(r.chair), Sound().GetVoiceKey(9));
    if (CKwzpGameData* gd = GetGameData()) Clock().SetClockSeconds(gd->GetClaimWait());
}

// Announces a gang and, when the own claim flags hold the hu bit, offers to rob it. Kinds other
// than 1 and 2 are dropped; kind 2 also restarts the claim wait.
void CKwzpBoard::OnGang(const uint8_t* payload, uint32_t length) {
    FinishDealNow();
    NtfGangCall r{};
    const bool whole = Record(payload, length).Read(r);
    const int chair = r.chair, robbed = r.robbedChair, tile = r.tile, kind = r.kind;
    if (!whole || !ValidChair(chair) || !Tiles().ValidTile(tile) || (kind != 1 && kind != 2)) {
        QfxLog("gang record dropped (%u bytes)", length);
        return;
    }
    PlayVoice(Seats().ChairToSeat(chair), Sound().GetVoiceKey(kind == 1 ? 5 : 7));
    if (kind == 2)
        if (CKwzpGameData* gd = GetGameData()) Clock().SetClockSeconds(gd->GetClaimWait());
    if (IsLookOn()) return;
    const int my = MyChair();
    if (my < 0 || my > 3 || !(r.claimFlags[my] & kClaimFlagHu)) return;
    // The option is filled before its button shows, because the claim records are built from these
    // options.
    BoardClaimOption& hu = m_claimOptions[4];
    hu.chair = robbed;
    hu.tile = tile;
    hu.robbedGang = kind;
    hu.offered = 1;
    ClaimRow().ShowClaimButton(4, 1);
    ClaimRow().ShowClaimButton(5, 1);
    // A declared player cannot pass on robbing the gang.
    if (m_declare.Declared(DECL_TING, my) || m_declare.Declared(DECL_DANCE, my)) ClaimRow().ShowClaimButton(5, 0);
}

namespace {

// The melder's side of a laid peng or chi.
template <typename Board>
void AfterMeld(Board* b, int seat) {
    b->Hand().RefreshSeatTiles(seat);
    b->m_roundState[CMahjongBoard::RS_TURN_ACTIVE] = 0;
    if (CKwzpGameData* gd = b->GetGameData()) b->Clock().SetClockSeconds(gd->GetDiscardWait());
    // The clock hand goes to seat * 2, so seat 3 gives 6, the target that the button handlers take
    // for the own turn.
    b->Clock().TurnClockHand(b->Clock().GetClockTarget(), seat * 2);
    b->EndOwnChoice();
}

// A claimed peng (kind 1) or chi (kind 3) laid by the record's owner.
template <class Board>
void LayClaimedMeld(Board* b, const uint8_t* payload, uint32_t length, int kind) {
    NtfMeldLaid m;
    int32_t w[MP_WORDS];
    // Owner, source and claimed tile are checked before the table changes, so a bad record leaves
    // it as it was.
    if (!MeldWords(Record(payload, length), kMeldLaidBytes, m, w) || !b->ValidChair(m.owner) ||
        !b->ValidChair(m.source) || !b->Tiles().ValidTile(m.claimed))
        return;
    const int seat = b->Seats().ChairToSeat(m.owner);
    b->Melds().PlaceMeld(seat, kind, w, 0);
    AfterMeld(b, seat);
}

}  // namespace

void CMahjongBoard::OnPengLaid(const uint8_t* payload, uint32_t length) {
    FinishDealNow();
    LayClaimedMeld(this, payload, length, 1);
}

void CMahjongBoard::OnChiLaid(const uint8_t* payload, uint32_t length) {
    FinishDealNow();
    LayClaimedMeld(this, payload, length, 3);
}

// One path for three gang records: 229195 lays an exposed gang, 229199 adds a tile to a laid meld,
// and 229197 lays a concealed gang and draws its replacement.
void CMahjongBoard::ShowGangLaid(uint32_t id, const uint8_t* payload, uint32_t length) {
    FinishDealNow();
    // The replacement fields are read for 229197 alone, which therefore has its own minimum
    // length.
    const size_t need = id == 229197 ? kConcealedGangLaidBytes : kMeldLaidBytes;
    NtfMeldLaid m;
    int32_t w[MP_WORDS];
    if (!MeldWords(Record(payload, length), need, m, w) || !ValidChair(m.owner) || !Tiles().ValidTile(m.claimed)) {
        QfxLog("gang meld record %u dropped (%u bytes)", id, length);
        return;
    }
    const int seat = Seats().ChairToSeat(m.owner);
    CKwzpGameData* gd = GetGameData();
    switch (id) {
    case 229195:
        if (!ValidChair(m.source)) return;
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
        // Three seconds are added to what is left, 7 becoming 10, where the other two gangs start
        // the discard wait afresh.
        Clock().SetClockSeconds(Clock().GetClockSeconds() + 3);
        Clock().TurnClockHand(Clock().GetClockTarget(), seat * 2);
        // A position outside the wall draws nothing; the gang itself is laid either way.
        if (m.replacementPosition >= 0 && m.replacementPosition < kWallEntries)
            Wall().DrawFromWall(seat, m.replacementPosition, m.replacementTile);
        EndOwnChoice();
        break;
    default:
        break;
    }
}

void CKwzpBoard::OnGangLaid(uint32_t id, const uint8_t* payload, uint32_t length) { ShowGangLaid(id, payload, length); }

// Takes the flower off the seat and counts it on the player's plate unless that was done when it
// was laid out. Then it draws the replacement or, for a replacement of -1, moves the clock hand to
// the previous seat and starts a claim wait.
void CMahjongBoard::OnHua(const uint8_t* payload, uint32_t length) {
    FinishDealNow();
    NtfFlower r{};
    const bool whole = Record(payload, length).Read(r);
    const int chair = r.chair, flower = r.flower, replacement = r.replacementTile, position = r.replacementPosition;
    if (!whole || !ValidChair(chair) || !Tiles().ValidTile(flower)) {
        QfxLog("flower record dropped (%u bytes)", length);
        return;
    }
    const int seat = Seats().ChairToSeat(chair);
    PlayVoice(seat, Sound().GetVoiceKey(13));
    bool known = false;
    CKwzpCardLayer* o = Hand().TakeLeavingTile(seat, flower, &known);
    // The own flower laid out by the user was counted when it left the hand.
    const bool counted = known && !o && chair == MyChair() && !IsLookOn();
    ReturnToPool(o);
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
    FinishDealNow();
    // The clamp below guards the record's array only while the two sizes agree.
    static_assert(kShownTilesMax == kTileListSize);
    NtfTilesShown r;
    const size_t got = Record(payload, length).ReadPrefix(r);
    if (got < kTilesShownHeadBytes || r.chair != MyChair()) return;
    // The record is a head followed by its tiles. The count is clamped first, then the bytes for
    // it must have arrived: 14 tiles need the head plus 56 bytes.
    const int n = std::clamp(r.count, 0, kTileListSize);
    if (got < kTilesShownHeadBytes + 4 * static_cast<size_t>(n)) return;
    int32_t list[kTileListSize];
    Tiles().ClearTileList(list);
    for (int i = 0; i < n; ++i) {
        const int tile = r.tiles[i];
        // A bad tile ends the handler before SetSeatHand, so the hand is not replaced in part.
        if (!Tiles().ValidTile(tile)) return;
        list[i] = tile;
    }
    Hand().SetSeatHand(3, list);
    // Sorting starts at slot 1 because slot 0 is the drawn tile's place.
    Hand().SortTileRange(m_handSlots[3], 1, Hand().GetLastStandingSlot(3));
    Hand().RefreshSeatTiles(3);
    if (IsLookOn() && m_declare.Declared(DECL_DANCE, MyChair())) {
        m_shownFlags.fill(0);
        GroupRevealedTiles();
    }
    SceneObject::PlaySound("SndTanPai", 1, nullptr);
}

// A choice is -1 while undecided and 1 for ting. Choices 1, -1, 0, 0 mark chair 0 and return; a
// later 1, 0, 0, 0 skips chair 0, so its effect is not repeated, and ends the phase. The deal is
// not ended here, as the result may come while tiles are still being dealt.
void CKwzpBoard::OnTingResult(const uint8_t* payload, uint32_t length) {
    NtfTingResult r;
    if (!Record(payload, length).Read(r)) {
        QfxLog("ting result record dropped (%u bytes)", length);
        return;
    }
    bool deciding = false;
    const int my = MyChair();
    for (int c = 0; c < 4; ++c) {
        const int w = r.choice[c];
        if (w == -1) {
            deciding = true;
        } else if (w == 1 && !m_declare.Declared(DECL_EARLY_TING, c)) {
            m_declare.SetDeclared(DECL_EARLY_TING, c, 1);
            m_declare.SetDeclared(DECL_TING, c, 1);
            if (c == my) HandTiles().ClearTileMarks();
            m_declare.PlayDeclareEffect(c, 3);
            const int seat = Seats().ChairToSeat(c);
            if (ValidSeat(seat)) PlayVoice(seat, "changge");
            if (CPlayerBoard* plate = GetPlayerBoard(seat)) plate->ShowTingMark();
        }
    }
    if (deciding) return;
    // A TingPhase command that arrives after this finds the flag set and does nothing.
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
