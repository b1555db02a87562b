// The own draw and claim actions: each sends the second request of a claim (or the catch) and then
// waits for the server (pending), drops the action, or applies it on the table. A gang or flower
// gets its replacement tile from the wall 200 ms later through the command handler.
#include <algorithm>

#include "app/core/game_app.h"
#include "app/requests/game_requests.h"
#include "board/kwzp_board.h"
#include "rules/gamedata/kwzp_game_data.h"
#include "rules/tiles/claim_tests.h"
#include "rules/tiles/tile_ids.h"

namespace {

// This result is neither success nor refusal: the claim is still open. The callers then set
// m_turnPending, store the claim kind in the selection mode (1 peng, 2 gang, 3 chi, 4 hu) and
// return 0 without placing a meld.
constexpr int kClaimPending = static_cast<int>(210050);

// The wait cursor over the window while a gang request blocks.
class WaitCursor {
public:
    // Begin and end stay paired through the object's lifetime, on each way out of the scope. A
    // null app is accepted and does nothing.
    explicit WaitCursor(CGameApp* app) : m_app(app) {
        if (m_app) m_app->BeginWaitCursor();
    }
    ~WaitCursor() {
        if (m_app) m_app->EndWaitCursor();
    }
    // A copy would end the wait cursor a second time, so copying is ruled out.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    CGameApp* m_app;
};

}  // namespace

// The table changes only after the server has answered the draw; a failed request returns 0 with
// the thrown tile still in place. In the reply, word 1 is the tile, word 2 goes to the wall along
// with it and word 3 carries the flags for the hu check. The result is 1 even when no tile could
// be drawn.
int CKwzpBoard::CatchCard() {
    // The draw goes into a dealt hand, never into one the deal replaces after it.
    FinishDealNow();
    int32_t reply[8] = {};
    if (!Requests().SendCatchCard(reply)) return 0;
    const bool watching = IsLookOn();
    if (!watching) Sound().FlashMainWindow();
    m_turnPending = 0;
    const int prevChair = GetPrevChair(MyChair());
    const int prev = prevChair >= 0 ? Seats().ChairToSeat(prevChair) : -1;
    Sound().PlayBoardSound("SndCatch");
    // By drawing, the own seat passes over the previous chair's thrown tile, so that tile now
    // joins the discards.
    if (ValidSeat(prev)) {
        Discards().MoveThrownToDiscards(prev);
        Discards().RefreshDiscards(prev);
    }
    // A reply without a drawable tile draws nothing.
    CKwzpCardLayer* t = Tiles().ValidTile(reply[1]) ? Wall().DrawFromWall(3, reply[2], reply[1]) : nullptr;
    HandTiles().ApplyOwnTileCursors();
    if (t) {
        // The resting place is read before the tile is moved 10 px up and left, so that the glide
        // brings it back exactly there. The DrawnTileCheck event is handed to the glide as its
        // completion event.
        const int x = static_cast<int>(t->GetX()), y = static_cast<int>(t->GetY());
        t->MoveTo(x - 10, y - 10);
        t->Refresh();
        if (Tiles().IsJoker(t->m_tile)) t->ResetPicture();
        const ObjectEvent done = MakeObjectEvent(GetId(), Wire(BoardEvent::DrawnTileCheck), 0, 0);
        Round().Start(&SceneObject::GlideTo, t, x, y, 4.0, 1.0, 0.0, &done);
    }
    if (!watching && !HandTiles().RestrictToFlowers()) {
        BeforeOwnTurnChecks();
        // After an own declaration the peng, gang and chi-side buttons 1, 2 and 5 are hidden
        // first; CheckConcealedGang below may still show button 2 again, so it has to come later.
        if (m_declare.OwnDeclared(true)) {
            m_autoTicks = 0;
            ClaimRow().ShowClaimButton(2, 0);
            ClaimRow().ShowClaimButton(1, 0);
            ClaimRow().ShowClaimButton(5, 0);
        }
        CheckConcealedGang();
        CheckSelfDrawnHu(reply[3]);
    }
    InfoPanel().DrawInfoPanel();
    Hand().RefreshSeatTiles(3);
    return 1;
}

namespace {

// Ends the waiting state after a granted claim and gives the clock the discard time. With
// throughSetter the selection mode goes through SetSelectionMode, otherwise only the state word is
// written. The clock is left alone without game data.
void Settle(CKwzpBoard* b, bool throughSetter) {
    b->m_turnPending = 0;
    if (throughSetter)
        b->SetSelectionMode(0);
    else
        b->m_roundState[CMahjongBoard::RS_SELECTION_MODE] = 0;
    b->m_roundState[CMahjongBoard::RS_TURN_ACTIVE] = 0;
    if (CKwzpGameData* gd = b->GetGameData()) b->Clock().SetClockSeconds(gd->GetDiscardWait());
}

}  // namespace

// Sends the claim and acts on one of three results: pending keeps the claim open, a refusal is
// reported, and success places the meld. Just the last returns 1, so a 0 does not tell whether an
// answer is still to come.
int CKwzpBoard::MakePeng() {
    int32_t record[16];
    const int result = Requests().SendPeng(record);
    if (result == kClaimPending) {
        m_turnPending = 1;
        m_roundState[RS_SELECTION_MODE] = 1;
        return 0;
    }
    if (result != static_cast<int>(RC_SUCCESS)) {
        SayClaimRefused(1, result);
        return 0;
    }
    Settle(this, false);
    Clock().TurnClockHand(Clock().GetClockTarget(), 6);
    // The record fills the first 16 words and the rest stay zero; MP_WORDS must not be smaller
    // than the record copied in.
    int32_t meld[MP_WORDS] = {};
    std::copy(record, record + 16, meld);
    Melds().PlaceMeld(3, 1, meld, 0);
    RecordOwnMeld(229185, meld);
    HandTiles().ClearTileMarks();
    BeforeOwnTurnChecks();
    CheckConcealedGang();
    return 1;
}

int CMahjongBoard::MakeChi() {
    int32_t sel[kTileListSize], pair[kTileListSize];
    Tiles().ClearTileList(sel);
    Tiles().ClearTileList(pair);
    const int n = Hand().GetSelectedTiles(sel);
    const BoardClaimOption& chi = m_claimOptions[3];
    // Two selected tiles are taken as the pair. With one selected, the offered candidates are used
    // if there are exactly two of them; with any other selection nothing is sent.
    if (n == 2) {
        pair[0] = sel[0];
        pair[1] = sel[1];
    } else if (n == 1 && chi.count == 2) {
        pair[0] = chi.candidates[0];
        pair[1] = chi.candidates[1];
    } else {
        return 0;
    }
    int32_t runs[kTileListSize];
    Tiles().ClearTileList(runs);
    // The pair is tested against the claimed tile here, so a pair that forms no run costs no
    // request.
    if (!Tiles().CanChi(pair, chi.tile, runs)) return 0;
    int32_t record[16];
    const int result = Requests().SendChi(pair, record);
    if (result == kClaimPending) {
        m_turnPending = 1;
        m_roundState[RS_SELECTION_MODE] = 3;
        return 0;
    }
    if (result != static_cast<int>(RC_SUCCESS)) {
        // This method belongs to the base board, while the refusal message and the meld record are
        // CKwzpBoard's, hence the casts.
        if (auto* self = dynamic_cast<CKwzpBoard*>(this)) self->SayClaimRefused(3, result);
        return 0;
    }
    ClaimRow().SetAllClaimButtons(0);
    m_turnPending = 0;
    m_roundState[RS_SELECTION_MODE] = 0;
    m_roundState[RS_TURN_ACTIVE] = 0;
    if (CKwzpGameData* gd = GetGameData()) Clock().SetClockSeconds(gd->GetDiscardWait());
    int32_t meld[MP_WORDS] = {};
    std::copy(record, record + 16, meld);
    Melds().PlaceMeld(3, 3, meld, 0);
    if (auto* self = dynamic_cast<CKwzpBoard*>(this)) self->RecordOwnMeld(229190, meld);
    HandTiles().ClearTileMarks();
    Hand().RefreshSeatTiles(3);
    BeforeOwnTurnChecks();
    CheckConcealedGang();
    return 1;
}

// Returns 1 only when a replacement tile is on its way. A 0 can mean that nothing was sent or
// granted, but also that the flower has left the hand and no replacement came.
int CMahjongBoard::LayOutFlower(int slot) {
    CKwzpCardLayer* t = Hand().HandTile(3, slot);
    if (!t) return 0;
    // The id is kept apart from the layer, because the layer taken from the hand goes back to the
    // pool further down.
    const int tile = t->m_tile;
    PlayVoice(3, Sound().GetVoiceKey(12));
    int32_t reply[8] = {};
    if (!Requests().SendFlower(tile, reply)) return 0;
    ClaimRow().SetAllClaimButtons(0);
    SetSelectionMode(0);
    m_roundState[RS_TURN_ACTIVE] = 0;
    CKwzpGameData* gd = GetGameData();
    if (gd) Clock().SetClockSeconds(gd->GetDiscardWait());
    Clock().TurnClockHand(Clock().GetClockTarget(), 6);
    Sound().PlayBoardSound("SndCatch");
    if (CKwzpCardLayer* taken = Hand().TakeTileFromHand(3, tile)) {
        if (CPlayerBoard* own = GetPlayerBoard(3)) own->AddFlower();
        ReturnToPool(taken);
    }
    HandTiles().ClearTileMarks();
    Hand().InsertDrawnTile(3);
    Hand().RefreshSeatTiles(3);
    // No replacement tile: the clock changes to the claim wait and no event is posted, although
    // the flower is already laid out.
    if (reply[1] == -1) {
        if (gd) Clock().SetClockSeconds(gd->GetClaimWait());
        Clock().TurnClockHand(6, 4);
        return 0;
    }
    auto* self = dynamic_cast<CKwzpBoard*>(this);
    if (!self) return 0;
    // The event carries a bare pointer and is handled 200 ms later, when the local reply no longer
    // exists. The member copy must therefore stay unchanged until then.
    std::copy(reply, reply + 8, self->m_flowerReply.begin());
    const ObjectEvent ev = MakeObjectEvent(GetId(), Wire(BoardEvent::FlowerReplacement),
                                           reinterpret_cast<intptr_t>(self->m_flowerReply.data()), 0);
    Round().Start(&SceneObject::StartDelay, 200, &ev);
    return 1;
}

int CKwzpBoard::MakeGangOnDiscard() {
    if (IsLookOn()) return 0;
    int32_t record[20], reply[12] = {};
    int result;
    {
        // The inner scope ends the wait cursor as soon as the request returns, before the result
        // is handled.
        WaitCursor wait(GetGameApp());
        result = SendGangOnDiscardEx(record, reply);
    }
    if (result == kClaimPending) {
        // While the server decides, the hand is locked and the claim row is off, so no second
        // action can be started from them.
        m_turnPending = 1;
        m_roundState[RS_SELECTION_MODE] = 2;
        LockOwnHand();
        ClaimRow().SetAllClaimButtons(0);
        Hand().RefreshSeatTiles(3);
        return 0;
    }
    if (result != static_cast<int>(RC_SUCCESS)) {
        SayClaimRefused(2, result);
        return 0;
    }
    // The replacement tile goes into the record before the meld is placed and recorded. Here and
    // in MakeAddedGang it is word 10, in MakeConcealedGang word 11.
    record[10] = reply[1];
    Settle(this, true);
    Clock().TurnClockHand(Clock().GetClockTarget(), 6);
    Melds().PlaceExposedGang(3, record, 0);
    RecordOwnMeld(229195, record);
    RecordOwnDraw(reply[1], reply[2]);
    Hand().RefreshSeatTiles(3);
    // The three gang methods share this one buffer, and the posted event points into it; see
    // m_flowerReply for why a local array would not do.
    std::copy(reply, reply + 12, m_gangReply.begin());
    const ObjectEvent ev =
        MakeObjectEvent(GetId(), Wire(BoardEvent::GangReplacement), reinterpret_cast<intptr_t>(m_gangReply.data()), 0);
    Round().Start(&SceneObject::StartDelay, 200, &ev);
    return 1;
}

// Unlike the other two gangs this one knows no pending result: the request either succeeds or
// fails, and m_turnPending is not touched.
int CKwzpBoard::MakeConcealedGang(int tile) {
    int32_t record[20], reply[12] = {};
    int ok;
    {
        WaitCursor wait(GetGameApp());
        ok = SendConcealedGangEx(tile, record, reply);
    }
    // A refused gang leaves the hand as it was; the user may press the gang button again.
    if (!ok) {
        SayClaimRefused(2, static_cast<int>(RC_REQUEST_FAILED));
        return 0;
    }
    record[11] = reply[1];
    m_roundState[RS_TURN_ACTIVE] = 0;
    SetSelectionMode(0);
    // The running time is extended rather than restarted: 7 seconds left become 10.
    Clock().SetClockSeconds(Clock().GetClockSeconds() + 3);
    Melds().PlaceConcealedGang(3, record, 0);
    RecordOwnMeld(229197, record, reply[1], reply[2]);
    HandTiles().ClearTileMarks();
    Hand().RefreshSeatTiles(3);
    ClaimRow().ShowClaimButton(2, 0);
    std::copy(reply, reply + 12, m_gangReply.begin());
    const ObjectEvent ev =
        MakeObjectEvent(GetId(), Wire(BoardEvent::GangReplacement), reinterpret_cast<intptr_t>(m_gangReply.data()), 0);
    Round().Start(&SceneObject::StartDelay, 200, &ev);
    return 1;
}

int CKwzpBoard::MakeAddedGang(int tile) {
    const int my = MyChair();
    const int kind = ::TileToIndex(tile, 0);
    // A forbidden kind cannot be added to a meld unless the own chair has declared DECL_TING or
    // DECL_DANCE. The test comes before any request or change of state.
    for (int32_t f : m_forbiddenTiles)
        if (f != -1 && ::TileToIndex(f, 0) == kind && !m_declare.Declared(DECL_TING, my) &&
            !m_declare.Declared(DECL_DANCE, my))
            return 0;
    int32_t record[20], reply[12] = {};
    int result;
    {
        WaitCursor wait(GetGameApp());
        int32_t same[kTileListSize];
        Tiles().ClearTileList(same);
        Tiles().FindSameKindTiles(tile, same);
        const int32_t three[3] = {same[0], same[1], same[2]};
        m_claimOptions[2].tile = tile;
        m_claimOptions[2].chair = my;
        // Set before the blocking requests. Failure, refusal and success put it back to -1; a
        // pending result leaves it set, as the gang is still undecided.
        m_gangTile = tile;
        // The first request is skipped while a turn is pending: a call made then goes straight to
        // the second one.
        if (!m_turnPending && !Requests().SendAddedGangClaim(three, reply)) {
            m_gangTile = -1;
            return 0;
        }
        result = SendAddedGangEx(three, record, reply);
    }
    if (result == kClaimPending) {
        ClaimRow().ShowClaimButton(4, 0);
        // An undecided gang runs on the claim wait, not on the discard wait that Settle gives
        // after success.
        if (CKwzpGameData* gd = GetGameData()) Clock().SetClockSeconds(gd->GetClaimWait());
        m_turnPending = 1;
        m_roundState[RS_SELECTION_MODE] = 2;
        if (!IsLookOn()) {
            LockOwnHand();
            ClaimRow().SetAllClaimButtons(0);
        }
        Hand().RefreshSeatTiles(3);
        return 0;
    }
    if (result != static_cast<int>(RC_SUCCESS)) {
        // Nothing waits for the server any more.
        m_gangTile = -1;
        SayClaimRefused(2, result);
        return 0;
    }
    m_gangTile = -1;
    record[10] = reply[1];
    Settle(this, false);
    int32_t meld[MP_WORDS] = {};
    std::copy(record, record + 20, meld);
    // Owner and claimed tile are set from the own chair and the tile passed in, replacing whatever
    // the record holds in those words.
    meld[MP_OWNER] = my;
    meld[MP_CLAIMED] = tile;
    Melds().AddGangTile(3, meld, 0);
    RecordOwnMeld(229199, meld);
    RecordOwnDraw(reply[1], reply[2]);
    HandTiles().ClearTileMarks();
    Hand().RefreshSeatTiles(3);
    ClaimRow().ShowClaimButton(2, 0);
    std::copy(reply, reply + 12, m_gangReply.begin());
    const ObjectEvent ev =
        MakeObjectEvent(GetId(), Wire(BoardEvent::GangReplacement), reinterpret_cast<intptr_t>(m_gangReply.data()), 0);
    Round().Start(&SceneObject::StartDelay, 200, &ev);
    return 1;
}

int CKwzpBoard::DeclareHu() {
    if (IsLookOn()) return 0;
    // The claim row is cleared before the offer is tested, so it goes away even if no hu was
    // offered.
    ClaimRow().SetAllClaimButtons(0);
    if (!m_claimOptions[4].offered) return 0;
    // A tile in the drawn slot makes it a self-drawn win; without one the win is claimed on a
    // discard.
    const int result = HandTiles().IsDrawnTilePresent(3) ? Requests().SendSelfDrawnHu() : Requests().SendDiscardHu();
    if (result == kClaimPending) {
        m_turnPending = 1;
        m_roundState[RS_SELECTION_MODE] = 4;
        Hand().RefreshSeatTiles(3);
        return 0;
    }
    if (result != static_cast<int>(RC_SUCCESS)) {
        SayClaimRefused(4, result);
        return 0;
    }
    m_declare.HideDeclareButtons();
    return 1;
}

// Collects the own tiles that may form a gang, lets the rule function find the candidates and
// switches the gang button to match. Without a drawn tile it returns at once and leaves the
// earlier offer and button as they were.
void CKwzpBoard::CheckConcealedGang() {
    if (!HandTiles().IsDrawnTilePresent(3)) return;
    int32_t list[kTileListSize];
    Tiles().ClearTileList(list);
    for (int i = 0; i < std::min(GetHandSlotCount(), kTileListSize); ++i) {
        CKwzpCardLayer* t = m_handSlots[3][i];
        // Tiles of meld kinds 2 and 3 are left out. Entries keep their slot's index, so the list
        // can have gaps and is passed on at full length.
        if (!t || !t->m_present || t->m_meldKind == 2 || t->m_meldKind == 3 || !Tiles().ValidTile(t->m_tile)) continue;
        const int kind = ::TileToIndex(t->m_tile, 0);
        bool forbidden = false;
        for (int32_t f : m_forbiddenTiles)
            if (f != -1 && ::TileToIndex(f, 0) == kind) forbidden = true;
        if (!forbidden) list[i] = t->m_tile;
    }
    BoardClaimOption& gang = m_claimOptions[2];
    Tiles().ClearTileList(gang.candidates);
    const int r = ::CanConcealedGang(list, kTileListSize, Tiles().JokerTile1(), Tiles().JokerTile2(), GetRuleFlags(),
                                     gang.candidates);
    int offered = 0;
    if (r & 0x2) {
        gang.count = Tiles().CountTileList(gang.candidates);
        // n counts the candidates that can really be used, while gang.count keeps them all. With
        // two candidates of which one is not standing, n is 1 and the gang is still offered.
        int n = gang.count;
        const bool tingTable = m_declare.Declared(DECL_TING_TABLE, MyChair()) != 0;
        for (int i = 0; i < gang.count && i < kTileListSize; ++i) {
            const int s = Hand().FindTileSlot(3, gang.candidates[i]);
            CKwzpCardLayer* t = Hand().HandTile(3, s);
            if (!t) continue;
            const int kind = ::TileToIndex(t->m_tile, 0);
            // Under DECL_TING_TABLE the kinds 35 to 37 do not count towards an offer either.
            if (!t->m_standing || (tingTable && kind >= 35 && kind <= 37)) --n;
        }
        offered = n > 0 ? 1 : 0;
    }
    gang.offered = offered;
    ClaimRow().ShowClaimButton(2, offered);
}

// The flags are stored even if the drawn slot is empty, but the offer and button then keep their
// state. Bit 0x8 decides the offer: flags 0xA offer hu, flags 0x2 do not.
void CMahjongBoard::CheckSelfDrawnHu(int flags) {
    m_drawnTileFlags = flags;
    CKwzpCardLayer* d = Hand().HandTile(3, 0);
    if (!d || !d->m_present) return;
    m_claimOptions[4].tile = d->m_tile;
    m_claimOptions[4].offered = (flags & 0x8) ? 1 : 0;
    ClaimRow().ShowClaimButton(4, m_claimOptions[4].offered);
}
