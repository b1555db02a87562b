// Discards and draws: the two notifications that drive every turn (a chair discarded, a chair
// drew), the own discard actions, and the declaration marks the discards set.
#include <algorithm>

#include "app/core/game_app.h"
#include "app/requests/game_requests.h"
#include "board/kwzp_board.h"
#include "board/play/play_support.h"
#include "engine/core/picture_entity.h"
#include "engine/widgets/button.h"
#include "net/qfx_log.h"
#include "rules/gamedata/kwzp_game_data.h"

using boardplay::Record;

namespace {

// Kinds of discard of the NotifyId::CardsThrown record (word 16).
constexpr int kQuietDiscard = 6, kTingDiscard = 7, kDanceDiscard = 8, kKouDaJiangDiscard = 10;

// The seat effect of a claim or declaration: the picture over its turning backdrop, then both fade.
constexpr double kEffectPictureZ = 52002.0, kEffectPictureRaise = 60002.0, kEffectBackdropZ = 60001.0;
constexpr double kEffectTurnStep = 36.0, kEffectTurnEnd = 180.0, kEffectFadeStep = 0.036;

bool IsDeclarationKind(int kind) {
    return kind == kQuietDiscard || kind == kTingDiscard || kind == kDanceDiscard || kind == kKouDaJiangDiscard;
}

size_t MarkByte(int mark) {
    using namespace kwzp_record;
    static const size_t at[4] = {SN_AUTO_DISCARD, SN_FIRST_READY, SN_SECOND_READY, SN_CHAIR_MARKS};
    return at[mark & 3];
}

}  // namespace

// ---- helpers shared by the play flow ----

Button* CMahjongBoard::ClaimButtonOf(int kind) {
    switch (kind) {
    case 1:
        return m_btnPeng;
    case 2:
        return m_btnGang;
    case 3:
        return m_btnChi;
    case 4:
        return m_btnHu;
    case 5:
        return m_btnGuo;
    default:
        return nullptr;
    }
}

bool CMahjongBoard::ClaimButtonOn(int kind) {
    Button* b = ClaimButtonOf(kind);
    return b && b->IsActive() && b->IsInputEnabled();
}

void CMahjongBoard::PutThrown(int seat, CKwzpCardLayer* o) {
    if (!ValidSeat(seat) || !o) return;
    if (m_thrown[seat] && m_thrown[seat] != o) MoveThrownToDiscards(seat);
    o->m_depth = 3000;
    o->m_place = PLACE_THROWN;
    o->m_seat = seat;
    o->m_standing = 0;
    o->m_present = 1;
    o->m_faceShown = 1;
    o->m_selected = 0;
    o->m_hover = 0;
    m_thrown[seat] = o;
    o->Apply();
}

int CKwzpBoard::Declared(int mark, int chair) {
    if (mark < 0 || mark > 3 || chair < 0 || chair > 3) return 0;
    return m_revealMarks[mark][chair];
}

void CKwzpBoard::SetDeclared(int mark, int chair, int value) {
    if (mark < 0 || mark > 3 || chair < 0 || chair > 3) return;
    m_revealMarks[mark][chair] = value;
    if (CKwzpGameData* gd = GetGameData())
        kwzp_record::WriteWord(gd->GetTableSnapshot(), kwzp_record::SNAPSHOT_BYTES, MarkByte(mark) + 4 * chair, value);
}

bool CKwzpBoard::OwnDeclared(bool withEarly) {
    const int my = MyChair();
    return Declared(DECL_TING, my) || Declared(DECL_DANCE, my) || Declared(DECL_TING_TABLE, my) ||
           (withEarly && Declared(DECL_EARLY_TING, my));
}

void CKwzpBoard::LoadDeclarations() {
    CKwzpGameData* gd = GetGameData();
    if (!gd) return;
    using namespace kwzp_record;
    const uint8_t* snap = gd->GetTableSnapshot();
    auto at = [&](size_t byte) { return ReadWord(snap, SNAPSHOT_BYTES, byte); };
    for (int m = 0; m < 4; ++m)
        for (int c = 0; c < 4; ++c) m_revealMarks[m][c] = at(MarkByte(m) + 4 * c);
    for (int i = 0; i < 64; ++i) m_forbiddenTiles[i] = at(SN_KEEP_LIST + 4 * i);
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 64; ++i) m_revealedCounts[c][i] = at(SN_CHECK_COUNTS + 4 * (64 * c + i));
}

void CKwzpBoard::PlayDeclareEffect(int chair, int kind) {
    if (kind < 1 || kind > 4 || chair < 0 || chair > 3) return;
    const int seat = ChairToSeat(chair);
    if (!ValidSeat(seat)) return;
    PictureEntity* backdrop = m_seatObjects[0][seat];
    PictureEntity* picture = m_seatObjects[kind][seat];
    // The pictures come with the declaration controls; without them there is nothing to play.
    if (!backdrop || !picture) return;
    int x = 0, y = 0;
    GetDeclareEffectPoint(seat, &x, &y);
    CancelObjectActions(picture->GetId());
    CancelObjectActions(backdrop->GetId());
    picture->MoveTo(x, y);
    picture->SetAlpha(1.0);
    // Raised from the depth it was made with, so that repeated effects do not climb for ever.
    picture->SetZ(kEffectPictureZ + kEffectPictureRaise);
    backdrop->MoveTo(x, y);
    backdrop->SetAlpha(1.0);
    backdrop->SetZ(kEffectBackdropZ);
    const uint32_t period = GetMinActionPeriod();
    BeginGroup();
    SetActiveLater(picture, true, nullptr);
    SetActiveLater(backdrop, true, nullptr);
    NextGroup();
    RotateTo(backdrop, kEffectTurnStep, kEffectTurnEnd, period, nullptr);
    NextGroup();
    const ObjectEvent done = MakeObjectEvent(GetId(), Wire(BoardEvent::DeclareEffectEnd), 0, 0);
    FadeTo(picture, -kEffectFadeStep, 0.0, period, nullptr);
    FadeTo(backdrop, -kEffectFadeStep, 0.0, period, &done);
    EndGroup();
}

// ---- notifications ----

void CKwzpBoard::OnCardsThrown(const uint8_t* payload, uint32_t length) {
    FinishDealNow();
    NtfCardsThrownWithCounts full;
    const size_t got = Record(payload, length).ReadPrefix(full);
    const NtfCardsThrown& r = full.head;
    const int chair = r.chair, kind = r.kind, tile = r.tile;
    if (got < sizeof r || (kind == kKouDaJiangDiscard && got < sizeof full) || !ValidChair(chair) || !ValidTile(tile)) {
        QfxLog("discard record dropped (%u bytes)", length);
        return;
    }
    CKwzpGameData* gd = GetGameData();
    const int seat = ChairToSeat(chair);
    const int own = SeatToChair(3);
    const bool watching = IsLookOn();
    // The own discard was shown when it was made; a drawn tile still held means the server
    // discarded for the user (time-out).
    if (!watching && chair == own && !IsDrawnTilePresent(seat)) return;
    if (!IsDeclarationKind(kind)) {
        PlayBoardSound("SndThrow");
        PlayTileVoice(seat, tile);
    }
    if (IsHandFaceKnown(seat)) {
        if (CKwzpCardLayer* o = TakeTileFromHand(seat, tile)) PutThrown(seat, o);
        InsertDrawnTile(seat);
        RefreshSeatTiles(seat);
    } else if (CKwzpCardLayer* o = HandTile(seat, 0)) {
        m_handSlots[seat][0] = nullptr;
        o->m_tile = tile;
        PutThrown(seat, o);
    }
    SetSelectionMode(0);
    if (gd) SetClockSeconds(gd->GetClaimWait());
    m_roundState[RS_TURN_ACTIVE] = 0;
    m_roundState[RS_CLAIM_PHASE] = 1;
    const int nextChair = GetNextChair(chair);
    const int next = nextChair >= 0 ? ChairToSeat(nextChair) : -1;
    if (next >= 0) TurnClockHand(seat * 2, next * 2);

    CPlayerBoard* plate = GetPlayerBoard(seat);
    if (kind == kTingDiscard) {
        SetDeclared(DECL_TING, chair, 1);
        PlayDeclareEffect(chair, 3);
        PlayVoice(seat, "changge");
        if (plate) plate->ShowOuterTingMark();
    } else if (kind == kKouDaJiangDiscard) {
        SetDeclared(DECL_TING_TABLE, chair, 1);
        PlayDeclareEffect(chair, 3);
        PlayVoice(seat, "changge");
        if (plate) plate->ShowOuterTingMark();
        for (int i = 0; i < 64; ++i) {
            const int32_t n = std::clamp(full.tileCounts[i], 0, 4);
            m_revealedCounts[chair][i] = n;
            if (gd)
                kwzp_record::WriteWord(gd->GetTableSnapshot(), kwzp_record::SNAPSHOT_BYTES,
                                       kwzp_record::SN_CHECK_COUNTS + 4 * (64 * chair + i), n);
        }
        ClearTileMarks();
        if (watching && chair == own && IsHandFaceKnown(3)) {
            // The watcher sees which of the player's tiles the declaration shows.
            MarkKouDaJiangTiles();
            InsertDrawnTile(3);
            ClearTileMarks();
        }
    } else if (kind == kDanceDiscard) {
        SetDeclared(DECL_DANCE, chair, 1);
        PlayDeclareEffect(chair, 3);
        PlayVoice(seat, "tiaowu");
        if (plate) plate->ShowDanceBadge();
        if (watching && chair == own && IsHandFaceKnown(3)) GroupRevealedTiles();
    }
    if (watching || seat == 3) return;

    // Claims on this discard.
    int a = -1, b = -1;
    GetOtherOpponentSeats(seat, &a, &b);
    const bool four = m_chairCount != 3;
    auto flagsOf = [&](int s) {
        const int c = SeatToChair(s);
        return c >= 0 && c < 4 ? r.claimFlags[c] : 0;
    };
    if (gd && gd->GetAnyOption1() && flagsOf(a) == 0 && (!four || flagsOf(b) == 0) && own >= 0 && own < 4 &&
        r.claimFlags[own] == 0) {
        m_roundState[RS_CLAIM_PHASE] = 0;
        if (GetClockTarget() == 6) {
            SetClockSeconds(1);
            return;
        }
    }
    int32_t hand[kTileListSize];
    GetStandingTiles(3, hand);
    const int otherHu = ((flagsOf(a) & 0x08) || (four && (flagsOf(b) & 0x08))) ? 1 : 0;
    for (BoardClaimOption& o : m_claimOptions) o = BoardClaimOption{};
    for (int k = 1; k <= 5; ++k) {
        m_claimOptions[k].chair = chair;
        m_claimOptions[k].tile = tile;
        m_claimOptions[k].otherHu = otherHu;
        ClearTileList(m_claimOptions[k].candidates);
    }
    CanPeng(hand, tile, m_claimOptions[1].candidates);
    m_claimOptions[1].count = CountTileList(m_claimOptions[1].candidates);
    CanExposedGang(hand, tile, m_claimOptions[2].candidates);
    m_claimOptions[2].count = CountTileList(m_claimOptions[2].candidates);
    if (next == 3) {
        CanChi(hand, tile, m_claimOptions[3].candidates);
        m_claimOptions[3].count = CountTileList(m_claimOptions[3].candidates);
        m_claimOptions[3].otherHu = flagsOf(2);
    }
    const int ownFlags = own >= 0 && own < 4 ? r.claimFlags[own] : 0;
    static const int bits[6] = {0, 0x01, 0x02, 0x04, 0x08, 0x20};
    for (int k = 1; k <= 5; ++k) {
        m_claimOptions[k].offered = (ownFlags & bits[k]) ? 1 : 0;
        ShowClaimButton(k, m_claimOptions[k].offered);
    }
    if (!OwnDeclared(false)) return;
    m_autoTicks = 0;
    const bool pass = ClaimButtonOn(5), hu = ClaimButtonOn(4), gang = ClaimButtonOn(2);
    if (pass && !hu && !gang) {
        OnPassClicked();
        return;
    }
    ClearTileMarks();
    ShowClaimButton(1, 0);
    const int my = MyChair();
    if ((Declared(DECL_TING, my) || Declared(DECL_DANCE, my)) && !ClaimButtonOn(2)) {
        if (ClaimButtonOn(5) && !ClaimButtonOn(4)) OnPassClicked();
        ShowClaimButton(5, 0);
    }
}

void CKwzpBoard::OnCardCaught(const uint8_t* payload, uint32_t length) {
    FinishDealNow();
    NtfCardCaught r{};
    const bool whole = Record(payload, length).Read(r);
    const int chair = r.chair, tile = r.tile, position = r.position, faceDown = r.faceDownPosition;
    if (!whole || !ValidChair(chair) || position < 0 || position >= kWallEntries) {
        QfxLog("draw record dropped (%u bytes)", length);
        return;
    }
    const int seat = ChairToSeat(chair);
    // A face-up draw needs a tile id; a face-down one shows none.
    if (IsHandFaceKnown(seat) && !ValidTile(tile)) return;
    if (!IsLookOn() && chair == SeatToChair(3) && IsDrawnTilePresent(seat)) return;
    PlayBoardSound("SndCatch");
    for (int s = 0; s < kSeats; ++s)
        if (IsThrownTilePresent(s)) {
            MoveThrownToDiscards(s);
            RefreshDiscards(s);
        }
    DrawFromWall(seat, position, tile);
    if (faceDown >= 0)
        if (CKwzpCardLayer* t = WallTile(faceDown)) {
            t->m_faceShown = 0;
            t->Apply();
        }
    RefreshSeatTiles(seat);
    m_roundState[RS_TURN_ACTIVE] = 1;
    if (CKwzpGameData* gd = GetGameData()) SetClockSeconds(gd->GetDiscardWait());
    TurnClockHand(GetClockTarget(), seat * 2);
    EndOwnChoice();
    DrawInfoPanel();
}

// ---- own discards ----

int CKwzpBoard::FinishOwnDiscard(int tile) {
    SetAllClaimButtons(0);
    PlayBoardSound("SndThrow");
    const int my = MyChair();
    if (GetSelectionMode() == 7) {
        ClearTileMarks();
        SetDeclared(DECL_TING, my, 1);
        PlayDeclareEffect(my, 3);
        PlayVoice(3, "changge");
        if (CPlayerBoard* own = GetPlayerBoard(3)) own->ShowOuterTingMark();
        HideDeclareButtons();
    }
    m_roundState[RS_TURN_ACTIVE] = 0;
    SetSelectionMode(0);
    if (CKwzpGameData* gd = GetGameData()) SetClockSeconds(gd->GetClaimWait());
    const int next = GetNextChair(my);
    if (next >= 0) TurnClockHand(6, ChairToSeat(next) * 2);
    PlayTileVoice(3, tile);
    if (CKwzpCardLayer* o = TakeTileFromHand(3, tile)) PutThrown(3, o);
    InsertDrawnTile(3);
    ClearTileMarks();
    return 1;
}

int CKwzpBoard::DiscardAt(int slot) {
    if (!OwnDeclared(true)) {
        int kouDaJiang = 0, tingBarred = 0;
        if (CheckDeclarationDiscard(slot, &kouDaJiang, &tingBarred) == 1)
            return DiscardForDeclaration(slot, kouDaJiang, tingBarred);
    }
    CKwzpCardLayer* t = HandTile(3, slot);
    if (!t || !IsDrawnTilePresent(3)) return 0;
    m_declareTile = -1;
    const int tile = t->m_tile;
    // Only a discard the server took leaves the hand.
    if (SendThrowCards(tile) != static_cast<int>(RC_SUCCESS)) return 0;
    return FinishOwnDiscard(tile);
}

int CKwzpBoard::DiscardForDeclaration(int slot, int kouDaJiangAllowed, int tingBarred) {
    CKwzpCardLayer* t = HandTile(3, slot);
    if (!t || !IsDrawnTilePresent(3)) return 0;
    const int tile = t->m_tile;
    m_declareTile = tile;
    // The dance throw has no reply: 0 means it was sent.
    if (SendTiaowuThrow(tile) != 0) return 0;
    SetAllClaimButtons(0);
    PlayBoardSound("SndThrow");
    m_roundState[RS_TURN_ACTIVE] = 0;
    SetSelectionMode(6);
    PlayTileVoice(3, tile);
    if (CKwzpCardLayer* o = TakeTileFromHand(3, tile)) PutThrown(3, o);
    InsertDrawnTile(3);
    ClearTileMarks();
    RefreshSeatTiles(3);
    if (SceneEntity* manual = FindObjectByName("btn_tiaowu_shouxuan"))
        if (auto* b = dynamic_cast<Button*>(manual)) b->SetInputEnabledNotify(false);
    ShowDeclareButtons(kouDaJiangAllowed, tingBarred);
    return 1;
}

int CKwzpBoard::DiscardTile(int tile, uint8_t playSound) {
    m_declareTile = -1;
    if (SendDeclareThrow(tile) != static_cast<int>(RC_SUCCESS)) return 0;
    SetAllClaimButtons(0);
    const int my = MyChair();
    const int next = GetNextChair(my);
    if (next >= 0) TurnClockHand(6, ChairToSeat(next) * 2);
    if (playSound) {
        PlayBoardSound("SndThrow");
        PlayTileVoice(3, tile);
    }
    HideDeclareButtons();
    switch (GetSelectionMode()) {
    case 7:
    case 10:
        ClearTileMarks();
        SetDeclared(GetSelectionMode() == 7 ? DECL_TING : DECL_TING_TABLE, my, 1);
        PlayDeclareEffect(my, 3);
        PlayVoice(3, "changge");
        if (CPlayerBoard* own = GetPlayerBoard(3)) own->ShowOuterTingMark();
        HideDeclareButtons();
        // The declared hand marks the tiles it shows.
        if (GetSelectionMode() == 10) MarkKouDaJiangTiles();
        break;
    case 6:
        ClearTileMarks();
        SetDeclared(DECL_DANCE, my, 1);
        PlayVoice(3, "tiaowu");
        if (CPlayerBoard* own = GetPlayerBoard(3)) own->ShowDanceBadge();
        HideDeclareButtons();
        GroupRevealedTiles();
        break;
    default:
        break;
    }
    m_roundState[RS_TURN_ACTIVE] = 0;
    SetSelectionMode(0);
    if (CKwzpGameData* gd = GetGameData()) SetClockSeconds(gd->GetClaimWait());
    InsertDrawnTile(3);
    ClearTileMarks();
    return 1;
}

int CKwzpBoard::DiscardTileAt(int slot) {
    CKwzpCardLayer* t = HandTile(3, slot);
    if (!t || !IsDrawnTilePresent(3)) return 0;
    m_declareTile = -1;
    const int tile = t->m_tile;
    if (SendDeclareThrow(tile) != static_cast<int>(RC_SUCCESS)) return 0;
    return FinishOwnDiscard(tile);
}
