// Auto-play (the client plays for the user until switched off; switched table-wide through the
// server's echo), the turn time-out's default action, the waiting picture and the seat points.
#include "app/core/board_services.h"
#include "app/core/game_app.h"
#include "board/kwzp_board.h"
#include "board/play/play_support.h"
#include "engine/core/picture_entity.h"
#include "engine/kernel/game_core.h"
#include "engine/widgets/button.h"
#include "platform/clock.h"
#include "rules/gamedata/kwzp_game_data.h"

using boardplay::ChatLine;
using boardplay::Format;
using boardplay::kMsgAutoOff;
using boardplay::kMsgAutoOn;

namespace {

// A switch-on waits this long after the last switch-off.
constexpr uint32_t kReEnableMs = 5000;
constexpr int kOwnClockTarget = 6;

bool Enabled(Button* b) { return b && b->IsActive() && b->IsInputEnabled(); }

}  // namespace

// Milliseconds as an unsigned value, so differences between two readings stay right when the
// counter wraps.
uint32_t CMahjongBoard::NowMs() {
    GameCore* core = GetCore();
    return core ? core->GetTime() : plat::TickCount();
}

// ---- the switch and its echo ----

void CMahjongBoard::ToggleAutoPlay() {
    // Only asks the server for the change. m_autoPlay stays as it is until the echo reaches
    // OnAutoPlayStarted or OnAutoPlayStopped, so a second call before the echo repeats the same
    // request.
    CKwzpGameData* gd = GetGameData();
    if (!gd || !gd->TestStatusBit1()) return;
    const int32_t chair = MyChair();
    if (m_autoPlay) {
        Requests().SendGameMsg(kMsgAutoOff, &chair, 4, 0);
        return;
    }
    const uint32_t now = NowMs(), off = static_cast<uint32_t>(m_autoPlayOffTime);
    // Switched off at 10000 and asked again at 12300: 2300 is below 5000, so (15000 - 12300) /
    // 1000 + 1 = 3 seconds are announced. The added 1 keeps the message from showing 0 in the last
    // second.
    if (off != 0 && now - off < kReEnableMs) {
        const int seconds = static_cast<int>((off + kReEnableMs - now) / 1000) + 1;
        ChatLine(GetGameApp(), FormatMarkup(" <z=lm系统通知> #b您还需要%d秒才能再次开启托管功能!\r\n", seconds));
        return;
    }
    Requests().SendGameMsg(kMsgAutoOn, &chair, 4, 0);
}

// The check for a won round stands before the shared toggle, so it holds back switching off as
// well as switching on.
void CKwzpBoard::ToggleAutoPlay() {
    const int my = MyChair();
    // A player who has won this round has nothing left to play.
    if (my >= 0 && my < 4 && m_winTile[my] >= 0) return;
    CMahjongBoard::ToggleAutoPlay();
}

// Changes local state and the animation but sends nothing, so the echo handlers can call it
// without causing another request.
void CMahjongBoard::SetAutoPlay(int flag) {
    m_autoPlay = flag;
    if (CGameApp* app = GetGameApp())
        if (MainViewServices* view = app->GetMainView()) view->ShowAutoPlayAnimation(flag ? 1 : 0);
}

// The echo arrives for any chair. The flag, animation and chat line belong to the user's own chair
// and are withheld from a looker-on, while the plate of the named chair is marked in either case.
void CMahjongBoard::OnAutoPlayStarted(int chair) {
    if (chair == MyChair() && !IsLookOn()) {
        SetAutoPlay(1);
        ChatLine(GetGameApp(), " <m=lm系统通知> #r游戏托管已启动,单击鼠标解除!\r\n");
    }
    if (CPlayerBoard* plate = GetPlayerBoard(Seats().ChairToSeat(chair))) plate->SetAutoPlay(1);
}

void CMahjongBoard::OnAutoPlayStopped(int chair) {
    if (chair == MyChair() && !IsLookOn()) {
        // 0 means "never switched off": a switch-off at engine time 0 counts from 1.
        const uint32_t now = NowMs();
        m_autoPlayOffTime = static_cast<int32_t>(now ? now : 1u);
        SetAutoPlay(0);
        ChatLine(GetGameApp(), " <z=lm系统通知> #b游戏托管已解除!\r\n");
    }
    if (CPlayerBoard* plate = GetPlayerBoard(Seats().ChairToSeat(chair))) plate->SetAutoPlay(0);
}

// ---- the auto-play step ----

void CMahjongBoard::AutoPlayStep() {
    if (IsLookOn()) return;
    // Something must be waiting for the user: the own clock, or an open claim that can be passed.
    if (Clock().GetClockTarget() != kOwnClockTarget && !ClaimRow().ClaimButtonOn(5)) return;
    // Calls that returned above do not count. With a threshold of 3, two calls pass without action
    // and the third one acts, which gives the play a visible pause.
    if (++m_autoTicks < m_autoThreshold) return;
    m_autoTicks = 0;
    if (ClaimRow().ClaimButtonOn(5)) {
        OnPassClicked();
        return;
    }
    // Without a drawn tile there is nothing to throw, so the step ends here although its ticks
    // were used up.
    if (!HandTiles().IsDrawnTilePresent(3)) return;
    for (int k = 0; k < GetHandSize(); ++k) {
        CKwzpCardLayer* t = Hand().HandTile(3, k);
        if (PresentStanding(t) && !Tiles().IsJoker(t->m_tile)) {
            DiscardAt(k);
            return;
        }
    }
}

// Takes one action per step, in a fixed order: declaration, hu, gang on a claim, peng, gang in the
// own turn, pass, and last a flower or a discard. Several buttons can be on together, so the order
// decides; testing pass earlier would give up a hu or peng.
void CKwzpBoard::AutoPlayStep() {
    if (IsLookOn()) return;
    if (Clock().GetClockTarget() != kOwnClockTarget && !ClaimRow().ClaimButtonOn(5) && !ClaimRow().ClaimButtonOn(4) &&
        !ClaimRow().ClaimButtonOn(2) && !Enabled(m_btnCancelTing2))
        return;
    if (++m_autoTicks < m_autoThreshold) return;
    m_autoTicks = 0;
    const bool declared = m_declare.OwnDeclared(false);
    if (Enabled(m_btnKouDaJiang) && !declared) {
        ClearRevealedMarks();
        m_declare.BeginKouDaJiang();
        return;
    }
    if (Enabled(m_btnCancelTing2) && !declared) {
        // A declaration choice is open: koudajiang, else ting, else give it up.
        ClearRevealedMarks();
        if (Enabled(m_btnKouDaJiang))
            m_declare.BeginKouDaJiang();
        else if (Enabled(m_btnTing2))
            m_declare.BeginTingDeclaration();
        else
            m_declare.CancelDeclareMarks();
        return;
    }
    if (ClaimRow().ClaimButtonOn(4)) {
        OnHuClicked();
        return;
    }
    // Gang together with pass is answered as a claim. Gang without pass is left for the branch
    // below, which also asks for a drawn tile.
    if (ClaimRow().ClaimButtonOn(2) && ClaimRow().ClaimButtonOn(5)) {
        OnGangClicked();
        return;
    }
    if (ClaimRow().ClaimButtonOn(1)) {
        OnPengClicked();
        return;
    }
    if (ClaimRow().ClaimButtonOn(2) && HandTiles().IsDrawnTilePresent(3)) {
        // OnGangClicked is the fallback when AutoChooseGang reports that it made no choice.
        if (!AutoChooseGang()) OnGangClicked();
        return;
    }
    if (ClaimRow().ClaimButtonOn(5)) {
        OnPassClicked();
        return;
    }
    if (!HandTiles().IsDrawnTilePresent(3)) return;
    // Flowers go first, one per step, from wherever they stand in the hand. With none left, p is
    // 0, the position of the drawn tile.
    const int p = Hand().CountOwnFlowers() > 0 ? Hand().FindOwnFlower() : 0;
    CKwzpCardLayer* t = Hand().HandTile(3, p);
    if (t && Tiles().IsFlower(t->m_tile))
        LayOutFlower(p);
    else
        DiscardAt(p);  // the drawn tile, jokers included
}

// ---- the time-out ----

void CMahjongBoard::OnTurnTimeout() {
    // The mahjong layer's default: pass an open claim, else throw the first plain standing tile.
    if (IsLookOn()) return;
    if (ClaimRow().ClaimButtonOn(5)) {
        OnPassClicked();
        return;
    }
    // Reached with no claim to pass. Outside the own turn, or before a tile is drawn, the time-out
    // does nothing here.
    if (Clock().GetClockTarget() != kOwnClockTarget || !HandTiles().IsDrawnTilePresent(3)) return;
    for (int k = 0; k < GetHandSize(); ++k)
        if (CKwzpCardLayer* t = Hand().HandTile(3, k); PresentStanding(t) && !Tiles().IsJoker(t->m_tile)) {
            DiscardAt(k);
            return;
        }
}

// Finishes what the user left open, going by the selection mode: 1 is peng, 2 gang, 3 chi, 4 hu, 7
// ting, 10 koudajiang, and 100 the opening ting prompt. m_turnPending separates a claim under way
// from the rest. Paths that do not return early end in throwing the drawn tile or in drawing one.
void CKwzpBoard::OnTurnTimeout() {
    if (IsLookOn()) return;
    ClaimRow().SetAllClaimButtons(0);
    // Read once, because the lambdas and the switch below reset the mode while later tests still
    // need the value found on entry.
    const int mode = GetSelectionMode();
    if (mode == 100) {
        // The opening prompt is answered with choice 0, and only while its button is still active.
        if (m_btnTing && m_btnTing->IsActive()) SendOpeningTing(0);
        return;
    }
    const bool own = Clock().GetClockTarget() == kOwnClockTarget;
    auto hu = [this]() {
        SetSelectionMode(0);
        DeclareHu();
        m_turnPending = 0;
    };
    auto gang = [this]() {
        SetSelectionMode(0);
        // A drawn tile means the gang comes from the own hand, otherwise from a discard.
        // m_gangTile is -1 when no tile is chosen; after a successful added gang it is set back to
        // -1 and m_turnPending is left alone.
        if (HandTiles().IsDrawnTilePresent(3)) {
            if (m_gangTile != -1 && MakeAddedGang(m_gangTile))
                m_gangTile = -1;
            else
                m_turnPending = 0;
            return;
        }
        MakeGangOnDiscard();
        m_turnPending = 0;
    };
    // The buttons were switched off above; their state before tells what was offered.
    const bool huOffered = m_claimOptions[4].offered && m_btnHu && m_btnHu->IsActive();
    const bool gangOffered = m_claimOptions[2].offered && m_btnGang && m_btnGang->IsActive();
    if (!m_turnPending) {
        if (mode == 3) {
            HandTiles().ClearTileMarks();
        } else if (mode == 4 || (huOffered && own)) {
            hu();
            return;
        } else if (mode == 2 || (gangOffered && own)) {
            gang();
            return;
        }
    } else {
        // A pending chi, mode 3, is not settled in this block. It is tried further down, where a
        // failed chi turns into drawing a tile.
        if (mode == 1) {
            SetSelectionMode(0);
            MakePeng();
            return;
        }
        if (mode == 2) {
            gang();
            return;
        }
        if (mode == 4) {
            hu();
            return;
        }
    }
    if (own) {
        // Cases that break go on to the code below, so the turn still ends with the drawn tile
        // thrown or laid out. Cases that return have ended the time-out themselves.
        switch (mode) {
        case 4:
            hu();
            return;
        case 2:
            SetSelectionMode(0);
            HandTiles().RestrictToFlowers();
            Hand().RefreshSeatTiles(3);
            break;
        case 10:
        case 7:
            if (mode == 10)
                m_declare.BeginKouDaJiang();
            else
                m_declare.BeginTingDeclaration();
            SetSelectionMode(0);
            HandTiles().ClearTileMarks();
            Hand().RefreshSeatTiles(3);
            break;
        case 8:
            SetSelectionMode(0);
            HandTiles().ClearTileMarks();
            Hand().RefreshSeatTiles(3);
            break;
        case 6:
            // A tile already picked for the declaration is taken back and nothing is thrown in
            // this call. With no tile picked, the normal throw follows.
            if (m_declareTile != -1) {
                m_declare.CancelDeclareMarks();
                // The user who let the time run out is put on auto-play, never taken off it.
                if (!m_autoPlay && !m_claimsOverStep) ToggleAutoPlay();
                return;
            }
            break;
        default:
            break;
        }
    }
    // The clock gets the discard wait before the draw, as the user must throw after drawing.
    auto draw = [this]() {
        if (CKwzpGameData* gd = GetGameData()) Clock().SetClockSeconds(gd->GetDiscardWait());
        CatchCard();
    };
    // The mode is read afresh, since the switch above may have set it to 0.
    if (m_turnPending && GetSelectionMode() == 3) {
        // If the chi is not made, the claim is dropped: marks are cleared, the mode returns to 0,
        // the turn becomes active and a tile is drawn instead.
        if (MakeChi()) return;
        m_turnPending = 0;
        HandTiles().ClearTileMarks();
        Hand().RefreshSeatTiles(3);
        m_roundState[RS_SELECTION_MODE] = 0;
        m_roundState[RS_TURN_ACTIVE] = 1;
        draw();
        return;
    }
    if (own && HandTiles().IsDrawnTilePresent(3)) {
        HandTiles().ClearTileMarks();
        m_turnPending = 0;
        // Position 0 is the drawn tile. A flower is laid out rather than thrown.
        CKwzpCardLayer* drawn = Hand().HandTile(3, 0);
        if (drawn && Tiles().IsFlower(drawn->m_tile))
            LayOutFlower(0);
        else
            DiscardTileAt(0);
        if (!m_autoPlay && !m_claimsOverStep) ToggleAutoPlay();
        return;
    }
    const int prev = GetPrevChair(MyChair());
    // The own turn without a drawn tile: draw only if the previous chair's thrown tile is on the
    // table. The test on prev keeps a missing chair from being turned into a seat.
    if (own && prev >= 0 && Discards().IsThrownTilePresent(Seats().ChairToSeat(prev))) {
        m_roundState[RS_SELECTION_MODE] = 0;
        m_roundState[RS_TURN_ACTIVE] = 1;
        draw();
    }
}

// ---- the seat points ----

void CMahjongBoard::GetSeatEffectPoint(int seat, int* x, int* y) {
    // The mahjong layer's points: 35 pixels in from the hands.
    const EntityRect r = Geometry().GetMainGameRect();
    // Seats run left, top, right, bottom from 0 to 3. With r.left 0 and m2 20, seat 0 gets x = 0 +
    // 20 + 35 = 55 and half the height as y.
    const int W = r.right - r.left, H = r.bottom - r.top, m2 = Geometry().GetMetrics()[1];
    int px = 0, py = 0;
    switch (seat) {
    case 0:
        px = r.left + m2 + 35, py = r.top + H / 2;
        break;
    case 1:
        px = r.left + W / 2, py = r.top + m2 + 35;
        break;
    case 2:
        px = r.right - m2 - 35, py = r.top + H / 2;
        break;
    case 3:
        px = r.left + W / 2, py = r.bottom - m2 - 35;
        break;
    // An unknown seat yields the point 0, 0, without the rectangle's offset.
    default:
        break;
    }
    // Either pointer may be null when the caller wants one coordinate.
    if (x) *x = px;
    if (y) *y = py;
}

void CKwzpBoard::GetSeatEffectPoint(int seat, int* x, int* y) {
    const EntityRect r = Geometry().GetMainGameRect();
    const int W = r.right - r.left, H = r.bottom - r.top;
    // Metrics are named from m1.
    const int m2 = Geometry().GetMetrics()[1], m9 = Geometry().GetMetrics()[8], m15 = Geometry().GetMetrics()[14],
              m24 = Geometry().GetMetrics()[23];
    int px = 0, py = 0;
    switch (seat) {
    case 0:
        px = r.left + m9 + 70, py = r.top + H / 2;
        break;
    case 1:
        px = r.left + W / 2, py = r.top + m2 / 2 + m24 + 52;
        break;
    case 2:
        px = r.right - m15 - 70, py = r.top + H / 2;
        break;
    case 3:
        px = r.left + W / 2, py = r.bottom - m2 - 52;
        break;
    default:
        break;
    }
    if (x) *x = px;
    if (y) *y = py;
}
