// Discards and draws: the two notifications that drive every turn (a chair discarded, a chair
// drew), and the own discard actions.
#include <algorithm>

#include "app/core/game_app.h"
#include "app/requests/game_requests.h"
#include "board/kwzp_board.h"
#include "board/play/declarations.h"
#include "board/play/play_support.h"
#include "engine/core/picture_entity.h"
#include "engine/widgets/button.h"
#include "net/qfx_log.h"
#include "rules/gamedata/kwzp_game_data.h"

using boardplay::Record;

namespace {

// Kinds of discard of the NotifyId::CardsThrown record (word 16).
constexpr int kQuietDiscard = 6, kTingDiscard = 7, kDanceDiscard = 8, kKouDaJiangDiscard = 10;

// The kinds that skip the ordinary throw sound and tile voice in OnCardsThrown. Three of them have
// their own branch further down for marks, effects and voice; the quiet kind has none and passes
// silently.
bool IsDeclarationKind(int kind) {
    return kind == kQuietDiscard || kind == kTingDiscard || kind == kDanceDiscard || kind == kKouDaJiangDiscard;
}

}  // namespace

// ---- notifications ----

void CKwzpBoard::OnCardsThrown(const uint8_t* payload, uint32_t length) {
    FinishDealNow();
    NtfCardsThrownWithCounts full;
    // A prefix read accepts both record lengths: the head alone is enough for ordinary discards,
    // while the koudajiang kind also needs the 64 tile counts that follow it. The length test
    // comes first in the condition below, so fields of a truncated head are never used as an
    // index.
    const size_t got = Record(payload, length).ReadPrefix(full);
    const NtfCardsThrown& r = full.head;
    const int chair = r.chair, kind = r.kind, tile = r.tile;
    if (got < sizeof r || (kind == kKouDaJiangDiscard && got < sizeof full) || !ValidChair(chair) ||
        !Tiles().ValidTile(tile)) {
        QfxLog("discard record dropped (%u bytes)", length);
        return;
    }
    CKwzpGameData* gd = GetGameData();
    const int seat = Seats().ChairToSeat(chair);
    const int own = Seats().SeatToChair(3);
    const bool watching = IsLookOn();
    // The own discard was shown when it was made; a drawn tile still held means the server
    // discarded for the user (time-out).
    if (!watching && chair == own && !HandTiles().IsDrawnTilePresent(seat)) return;
    if (!IsDeclarationKind(kind)) {
        Sound().PlayBoardSound("SndThrow");
        PlayTileVoice(seat, tile);
    }
    bool known = false;
    // For a hand whose faces are hidden, the layer taken does not yet carry the real tile. The
    // announced id has to be stored before PutThrown shows it.
    if (CKwzpCardLayer* o = Hand().TakeLeavingTile(seat, tile, &known)) {
        if (!known) o->m_tile = tile;
        Discards().PutThrown(seat, o);
    }
    SetSelectionMode(0);
    if (gd) Clock().SetClockSeconds(gd->GetClaimWait());
    m_roundState[RS_TURN_ACTIVE] = 0;
    m_roundState[RS_CLAIM_PHASE] = 1;
    const int nextChair = GetNextChair(chair);
    const int next = nextChair >= 0 ? Seats().ChairToSeat(nextChair) : -1;
    // Clock positions are twice the seat number, so seat 3 is 6. A discard by seat 2 with seat 3
    // next turns the hand from 4 to 6. Without a next chair the hand stays where it is.
    if (next >= 0) Clock().TurnClockHand(seat * 2, next * 2);

    CPlayerBoard* plate = GetPlayerBoard(seat);
    if (kind == kTingDiscard) {
        m_declare.SetDeclared(DECL_TING, chair, 1);
        m_declare.PlayDeclareEffect(chair, 3);
        PlayVoice(seat, "changge");
        if (plate) plate->ShowOuterTingMark();
    } else if (kind == kKouDaJiangDiscard) {
        // Koudajiang has its own mark, separate from DECL_TING, although effect, voice and outer
        // mark are the same. Later tests of DECL_TING alone therefore do not cover it.
        m_declare.SetDeclared(DECL_TING_TABLE, chair, 1);
        m_declare.PlayDeclareEffect(chair, 3);
        PlayVoice(seat, "changge");
        if (plate) plate->ShowOuterTingMark();
        for (int i = 0; i < 64; ++i) {
            // Counts come from the network and are forced into 0..4, the number of copies of one
            // tile: 7 becomes 4 and -1 becomes 0. Board and snapshot get the same value. For chair
            // 2 and index 5 the snapshot offset is 4 * (128 + 5) = 532 bytes past the start of the
            // table.
            const int32_t n = std::clamp(full.tileCounts[i], 0, 4);
            m_revealedCounts[chair][i] = n;
            if (gd)
                kwzp_record::WriteWord(gd->GetTableSnapshot(), kwzp_record::SNAPSHOT_BYTES,
                                       kwzp_record::SN_CHECK_COUNTS + 4 * (64 * chair + i), n);
        }
        HandTiles().ClearTileMarks();
        if (watching && chair == own && HandTiles().IsHandFaceKnown(3)) {
            // The watcher sees which of the player's tiles the declaration shows.
            m_declare.MarkKouDaJiangTiles();
            Hand().InsertDrawnTile(3);
            HandTiles().ClearTileMarks();
        }
    } else if (kind == kDanceDiscard) {
        m_declare.SetDeclared(DECL_DANCE, chair, 1);
        m_declare.PlayDeclareEffect(chair, 3);
        PlayVoice(seat, "tiaowu");
        if (plate) plate->ShowDanceBadge();
        if (watching && chair == own && HandTiles().IsHandFaceKnown(3)) GroupRevealedTiles();
    }
    // What follows only builds the own player's claim choices, so a watcher stops here, and so
    // does an own discard the server made on a time-out.
    if (watching || seat == 3) return;

    // Claims on this discard.
    int a = -1, b = -1;
    Seats().GetOtherOpponentSeats(seat, &a, &b);
    const bool four = m_chairCount != 3;
    // A seat without a chair in 0..3 counts as having no claims, which keeps the flag array from
    // being read out of range.
    auto flagsOf = [&](int s) {
        const int c = Seats().SeatToChair(s);
        return c >= 0 && c < 4 ? r.claimFlags[c] : 0;
    };
    // When nobody can claim the tile, the claim phase is closed at once. If the clock already
    // points at the own seat (6), the wait is cut to one second and no options are built;
    // otherwise the normal path continues with empty flags.
    if (gd && gd->GetAnyOption1() && flagsOf(a) == 0 && (!four || flagsOf(b) == 0) && own >= 0 && own < 4 &&
        r.claimFlags[own] == 0) {
        m_roundState[RS_CLAIM_PHASE] = 0;
        if (Clock().GetClockTarget() == 6) {
            Clock().SetClockSeconds(1);
            return;
        }
    }
    int32_t hand[kTileListSize];
    Hand().GetStandingTiles(3, hand);
    const int otherHu = ((flagsOf(a) & 0x08) || (four && (flagsOf(b) & 0x08))) ? 1 : 0;
    for (BoardClaimOption& o : m_claimOptions) o = BoardClaimOption{};
    // The index is also the button number, so entry 0 is only reset. In the code below 2 is gang,
    // 4 is hu and 5 is pass.
    for (int k = 1; k <= 5; ++k) {
        m_claimOptions[k].chair = chair;
        m_claimOptions[k].tile = tile;
        m_claimOptions[k].otherHu = otherHu;
        Tiles().ClearTileList(m_claimOptions[k].candidates);
    }
    // Candidates are worked out locally from the standing tiles, but whether a claim is offered
    // depends only on the server's flags below. A count above 0 does not by itself show a button.
    Tiles().CanPeng(hand, tile, m_claimOptions[1].candidates);
    m_claimOptions[1].count = Tiles().CountTileList(m_claimOptions[1].candidates);
    Tiles().CanExposedGang(hand, tile, m_claimOptions[2].candidates);
    m_claimOptions[2].count = Tiles().CountTileList(m_claimOptions[2].candidates);
    // Chi is open only to the player who follows the discarder, so other positions keep an empty
    // candidate list and a count of 0.
    if (next == 3) {
        Tiles().CanChi(hand, tile, m_claimOptions[3].candidates);
        m_claimOptions[3].count = Tiles().CountTileList(m_claimOptions[3].candidates);
        m_claimOptions[3].otherHu = flagsOf(2);
    }
    const int ownFlags = own >= 0 && own < 4 ? r.claimFlags[own] : 0;
    // Maps button number to flag bit. Own flags of 0x28, for example, show hu (0x08) and pass
    // (0x20) and hide the other three.
    static const int bits[6] = {0, 0x01, 0x02, 0x04, 0x08, 0x20};
    for (int k = 1; k <= 5; ++k) {
        m_claimOptions[k].offered = (ownFlags & bits[k]) ? 1 : 0;
        ClaimRow().ShowClaimButton(k, m_claimOptions[k].offered);
    }
    if (!m_declare.OwnDeclared(false)) return;
    m_autoTicks = 0;
    const bool pass = ClaimRow().ClaimButtonOn(5), hu = ClaimRow().ClaimButtonOn(4), gang = ClaimRow().ClaimButtonOn(2);
    // A declared hand no longer takes peng or chi, so with neither hu nor gang on offer it passes
    // by itself. Flags of 0x21 (peng and pass) end here without the player acting.
    if (pass && !hu && !gang) {
        OnPassClicked();
        return;
    }
    HandTiles().ClearTileMarks();
    ClaimRow().ShowClaimButton(1, 0);
    const int my = MyChair();
    // In ting or dance, with no gang to consider, pass is hidden: flags of 0x28 leave only hu on
    // the row. A koudajiang hand is not tested here and keeps its pass button.
    if ((m_declare.Declared(DECL_TING, my) || m_declare.Declared(DECL_DANCE, my)) && !ClaimRow().ClaimButtonOn(2)) {
        if (ClaimRow().ClaimButtonOn(5) && !ClaimRow().ClaimButtonOn(4)) OnPassClicked();
        ClaimRow().ShowClaimButton(5, 0);
    }
}

void CKwzpBoard::OnCardCaught(const uint8_t* payload, uint32_t length) {
    FinishDealNow();
    NtfCardCaught r{};
    const bool whole = Record(payload, length).Read(r);
    const int chair = r.chair, tile = r.tile, position = r.position, faceDown = r.faceDownPosition;
    // Unlike a discard, a draw must arrive as a whole record, and its wall position must lie in
    // 0..kWallEntries - 1 before the wall is touched.
    if (!whole || !ValidChair(chair) || position < 0 || position >= kWallEntries) {
        QfxLog("draw record dropped (%u bytes)", length);
        return;
    }
    const int seat = Seats().ChairToSeat(chair);
    // A face-up draw needs a tile id; a face-down one shows none.
    if (HandTiles().IsHandFaceKnown(seat) && !Tiles().ValidTile(tile)) return;
    // The own hand holds at most one drawn tile, so a draw reported while one is still held is
    // ignored.
    if (!IsLookOn() && chair == Seats().SeatToChair(3) && HandTiles().IsDrawnTilePresent(seat)) return;
    Sound().PlayBoardSound("SndCatch");
    // A thrown tile stays apart while it can be claimed. A draw means that chance is over, so any
    // still lying there joins its seat's discards.
    for (int s = 0; s < kSeats; ++s)
        if (Discards().IsThrownTilePresent(s)) {
            Discards().MoveThrownToDiscards(s);
            Discards().RefreshDiscards(s);
        }
    Wall().DrawFromWall(seat, position, tile);
    // A negative position means no wall tile has to be turned face down.
    if (faceDown >= 0)
        if (CKwzpCardLayer* t = Wall().WallTile(faceDown)) {
            t->m_faceShown = 0;
            t->Apply();
        }
    Hand().RefreshSeatTiles(seat);
    m_roundState[RS_TURN_ACTIVE] = 1;
    if (CKwzpGameData* gd = GetGameData()) Clock().SetClockSeconds(gd->GetDiscardWait());
    // Turns from wherever the hand now points, since the drawing chair need not be the one the
    // last discard pointed to.
    Clock().TurnClockHand(Clock().GetClockTarget(), seat * 2);
    EndOwnChoice();
    InfoPanel().DrawInfoPanel();
}

// ---- own discards ----

int CKwzpBoard::FinishOwnDiscard(int tile) {
    ClaimRow().SetAllClaimButtons(0);
    Sound().PlayBoardSound("SndThrow");
    const int my = MyChair();
    // Mode 7 turns this discard into a ting declaration. It must be tested before the mode is
    // reset to 0 below.
    if (GetSelectionMode() == 7) {
        HandTiles().ClearTileMarks();
        m_declare.SetDeclared(DECL_TING, my, 1);
        m_declare.PlayDeclareEffect(my, 3);
        PlayVoice(3, "changge");
        if (CPlayerBoard* own = GetPlayerBoard(3)) own->ShowOuterTingMark();
        m_declare.HideDeclareButtons();
    }
    m_roundState[RS_TURN_ACTIVE] = 0;
    SetSelectionMode(0);
    if (CKwzpGameData* gd = GetGameData()) Clock().SetClockSeconds(gd->GetClaimWait());
    const int next = GetNextChair(my);
    if (next >= 0) Clock().TurnClockHand(6, Seats().ChairToSeat(next) * 2);
    PlayTileVoice(3, tile);
    // The tile leaves the hand before the drawn one is inserted, so the drawn tile can close the
    // gap. If the discard was the drawn tile itself, the insert has nothing left to move.
    if (CKwzpCardLayer* o = Hand().TakeTileFromHand(3, tile)) Discards().PutThrown(3, o);
    Hand().InsertDrawnTile(3);
    HandTiles().ClearTileMarks();
    return 1;
}

// Returns 1 when a tile was discarded and 0 when nothing happened. A hand without a declaration is
// first checked: if the discard would leave it waiting, the throw goes through
// DiscardForDeclaration so that the player can choose a declaration.
int CKwzpBoard::DiscardAt(int slot) {
    if (!m_declare.OwnDeclared(true)) {
        int kouDaJiang = 0, tingBarred = 0;
        if (CheckDeclarationDiscard(slot, &kouDaJiang, &tingBarred) == 1)
            return DiscardForDeclaration(slot, kouDaJiang, tingBarred);
    }
    CKwzpCardLayer* t = Hand().HandTile(3, slot);
    if (!t || !HandTiles().IsDrawnTilePresent(3)) return 0;
    m_declareTile = -1;
    const int tile = t->m_tile;
    // Only a discard the server took leaves the hand.
    if (Requests().SendThrowCards(tile) != static_cast<int>(RC_SUCCESS)) return 0;
    return FinishOwnDiscard(tile);
}

// First half of a declaring discard: the tile is sent and laid out, and its id is kept in
// m_declareTile while the buttons wait for a choice. The clock is not moved on here; DiscardTile
// does that.
int CKwzpBoard::DiscardForDeclaration(int slot, int kouDaJiangAllowed, int tingBarred) {
    CKwzpCardLayer* t = Hand().HandTile(3, slot);
    if (!t || !HandTiles().IsDrawnTilePresent(3)) return 0;
    const int tile = t->m_tile;
    m_declareTile = tile;
    // The dance throw has no reply: 0 means it was sent.
    if (SendTiaowuThrow(tile) != 0) return 0;
    ClaimRow().SetAllClaimButtons(0);
    Sound().PlayBoardSound("SndThrow");
    m_roundState[RS_TURN_ACTIVE] = 0;
    SetSelectionMode(6);
    PlayTileVoice(3, tile);
    if (CKwzpCardLayer* o = Hand().TakeTileFromHand(3, tile)) Discards().PutThrown(3, o);
    Hand().InsertDrawnTile(3);
    HandTiles().ClearTileMarks();
    Hand().RefreshSeatTiles(3);
    // No tile has been marked yet, so the manual dance pick starts disabled.
    if (SceneEntity* manual = FindObjectByName("btn_tiaowu_shouxuan"))
        if (auto* b = dynamic_cast<Button*>(manual)) b->SetInputEnabledNotify(false);
    m_declare.ShowDeclareButtons(kouDaJiangAllowed, tingBarred);
    return 1;
}

// Sends a declaring throw and applies the mark for the current selection mode. It takes no tile
// out of the hand, because DiscardForDeclaration has already done so.
int CKwzpBoard::DiscardTile(int tile, uint8_t playSound) {
    m_declareTile = -1;
    if (SendDeclareThrow(tile) != static_cast<int>(RC_SUCCESS)) return 0;
    ClaimRow().SetAllClaimButtons(0);
    const int my = MyChair();
    const int next = GetNextChair(my);
    if (next >= 0) Clock().TurnClockHand(6, Seats().ChairToSeat(next) * 2);
    // DiscardForDeclaration has already played both sounds for its tile, so a caller completing
    // that discard can pass 0 to avoid a repeat.
    if (playSound) {
        Sound().PlayBoardSound("SndThrow");
        PlayTileVoice(3, tile);
    }
    m_declare.HideDeclareButtons();
    // Mode 7 records ting, 10 koudajiang and 6 the dance; other modes declare nothing. The mode is
    // read again inside the cases, so it may be reset only after the switch.
    switch (GetSelectionMode()) {
    case 7:
    case 10:
        HandTiles().ClearTileMarks();
        m_declare.SetDeclared(GetSelectionMode() == 7 ? DECL_TING : DECL_TING_TABLE, my, 1);
        m_declare.PlayDeclareEffect(my, 3);
        PlayVoice(3, "changge");
        if (CPlayerBoard* own = GetPlayerBoard(3)) own->ShowOuterTingMark();
        m_declare.HideDeclareButtons();
        // The declared hand marks the tiles it shows.
        if (GetSelectionMode() == 10) m_declare.MarkKouDaJiangTiles();
        break;
    case 6:
        HandTiles().ClearTileMarks();
        m_declare.SetDeclared(DECL_DANCE, my, 1);
        PlayVoice(3, "tiaowu");
        if (CPlayerBoard* own = GetPlayerBoard(3)) own->ShowDanceBadge();
        m_declare.HideDeclareButtons();
        GroupRevealedTiles();
        break;
    default:
        break;
    }
    m_roundState[RS_TURN_ACTIVE] = 0;
    SetSelectionMode(0);
    if (CKwzpGameData* gd = GetGameData()) Clock().SetClockSeconds(gd->GetClaimWait());
    Hand().InsertDrawnTile(3);
    HandTiles().ClearTileMarks();
    return 1;
}

// Like DiscardAt, but without the check for a waiting hand and sent as a declaring throw.
// FinishOwnDiscard then sets the ting mark if the mode is 7.
int CKwzpBoard::DiscardTileAt(int slot) {
    CKwzpCardLayer* t = Hand().HandTile(3, slot);
    if (!t || !HandTiles().IsDrawnTilePresent(3)) return 0;
    m_declareTile = -1;
    const int tile = t->m_tile;
    if (SendDeclareThrow(tile) != static_cast<int>(RC_SUCCESS)) return 0;
    return FinishOwnDiscard(tile);
}
