// The board's table controls: entering a table, players seated and leaving, the start button, the
// one-second clock tick, the volume and control panels, the look-on ask and answer, this game's
// change-table button. UI thread only.
#include <cstring>
#include <iterator>
#include <string>

#include "app/core/game_app.h"
#include "app/core/kwzp_app.h"
#include "app/core/ui_events.h"
#include "board/board_visibility.h"
#include "app/notifications/visit_data.h"
#include "app/requests/game_connection.h"
#include "app/requests/game_requests.h"
#include "board/kwzp_board.h"
#include "board/play/play_support.h"
#include "board/view/card_layer.h"
#include "engine/core/object_event.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/button.h"
#include "engine/widgets/skin/box_events.h"
#include "engine/widgets/skin/slider.h"
#include "engine/widgets/skin/request_boxes.h"
#include "platform/bytes.h"
#include "rules/gamedata/kwzp_game_data.h"

using boardplay::ChatLine;
using boardplay::Connection;
using boardplay::Format;

namespace {

// How long a clicked button stays disabled: 20 and 15 seconds for the two look-on asks, 3 seconds
// for changing the table.
constexpr uint32_t kAskAgainMs = 20000, kAskAgainMahjongMs = 15000, kChangeTableAgainMs = 3000;
constexpr size_t kLookOnAnswerBytes = 40;
constexpr int kClockIdleMessage = 19840327;
// The table record's score history: 30 rounds by 8 chairs, the 8 totals, the round count.
constexpr size_t kHistoryAt = 88, kTotalsAt = 1048, kRoundCountAt = 52;
// These words follow the totals directly: the history ends at 88 + 8 * 30 * 4 = 1048, and the
// eight totals end at 1048 + 8 * 4 = 1080.
constexpr size_t kSubsidyFlagAt = 1080, kSubsidyCountAt = 1084;

// Reads four little-endian bytes as a signed number, so negative scores keep their sign. The
// caller must make sure that the record reaches at + 4 bytes.
int32_t RecordWord(const uint8_t* record, size_t at) { return static_cast<int32_t>(plat::LoadLe32(record + at)); }

// Both room types count: type 40 must be set and type 2 must not. Without an app the answer is no.
bool RoomAllowsClose(CGameApp* app) { return app && app->HasRoomType40() && !app->HasRoomType2(); }

}  // namespace

// ---- the mahjong layer ----

void CMahjongBoard::OnTableEntered() {
    CGameApp* app = GetGameApp();
    CKwzpGameData* gd = GetGameData();
    if (app) {
        // The app may report more chairs than the board has seats, so the loop stops at the
        // smaller of the two.
        const int chairs = app->GetChairCount();
        for (int chair = 0; chair < chairs && chair < kSeats; ++chair) {
            if (!app->IsChairOccupied(chair)) continue;
            CPlayerBoard* plate = GetPlayerBoard(Seats().ChairToSeat(chair));
            if (!plate) continue;
            plate->SetChair(chair);
            if (gd && gd->IsChairMarked(chair)) plate->ShowReady();
        }
    }
    const bool lookOn = IsLookOn();
    // In these rooms the start button and slogan are not brought up here. A player whose game
    // hasn't started gets the wait picture instead, and an onlooker gets neither.
    if (app && (app->GetRoomType() & kRoomBit2) && !app->IsRelaunched()) {
        if (!lookOn && !app->IsGameStarted()) WaitPicture().ShowWaitPicture();
        return;
    }
    if (lookOn) return;
    SetShown(m_btnStartGame, true);
    SetShown(m_sloganSurface, true);
}

void CMahjongBoard::OnPlayerSeated(int chair) {
    if (!ValidChair(chair)) return;
    if (CPlayerBoard* plate = GetPlayerBoard(Seats().ChairToSeat(chair))) plate->SetChair(chair);
}

void CMahjongBoard::OnPlayerLeftTable(int chair) {
    if (!ValidChair(chair)) return;
    if (CPlayerBoard* plate = GetPlayerBoard(Seats().ChairToSeat(chair))) plate->Reset();
}

// Every plate is reset before it is bound again, so nothing of the former player stays on it. With
// occupiedOnly, plates of empty chairs are left reset; without it, each chair is bound whether
// occupied or not.
void CMahjongBoard::RebindPlates(bool occupiedOnly) {
    CGameApp* app = GetGameApp();
    for (int chair = 0; chair < m_chairCount && chair < kSeats; ++chair) {
        CPlayerBoard* plate = GetPlayerBoard(Seats().ChairToSeat(chair));
        if (!plate) continue;
        plate->Reset();
        if (!occupiedOnly || (app && app->IsChairOccupied(chair))) plate->SetChair(chair);
    }
}

void CMahjongBoard::OnTableArranged() {
    RebindPlates(false);
    SceneObject::PlaySound("snd_ArrageTable", 1, nullptr);
}

void CMahjongBoard::OnEliminationRound() {
    // The app is tested first because RebindPlates(true) without one would find no occupied chair
    // and leave every plate blank.
    if (GetGameApp()) RebindPlates(true);
}

void CMahjongBoard::OnStartClicked() {
    m_autoTicks = 0;
    CGameApp* app = GetGameApp();
    CKwzpGameData* gd = GetGameData();
    // Onlookers can't start, and neither can a player while status bit 1 is set, the same bit that
    // the look-on ask requires.
    if (IsLookOn() || (gd && gd->TestStatusBit1())) return;
    // The table is cleared before the request goes out, so a failed start does not bring the
    // button back; CKwzpBoard's version asks first and clears after.
    SetShown(m_btnStartGame, false);
    SetShown(m_sloganSurface, false);
    ClearTable();
    // Ready marks are drawn after ClearTable, from the chairs still marked in the game data.
    if (gd)
        for (int chair = 0; chair < m_chairCount && chair < kSeats; ++chair)
            if (gd->IsChairMarked(chair))
                if (CPlayerBoard* plate = GetPlayerBoard(Seats().ChairToSeat(chair))) plate->ShowReady();
    CGameConnection* conn = app ? app->GetConnection() : nullptr;
    if (!conn) return;
    std::string error;
    if (conn->StartGame(error)) return;
    // An offline app stays open without a message; otherwise a failed start shows its reason, if
    // there is one, and asks the main frame to close.
    if (app->IsOffline()) return;
    if (!error.empty()) app->MessageBox(EscapeRichText(error), BoxAction{}, BoxAction{}, 0, 0, nullptr);
    if (GameFrameServices* frame = app->GetMainFrame()) frame->PostClose();
}

void CMahjongBoard::OnClockTick() {
    const int t = Clock().GetClockSeconds();
    // A negative value means that no countdown is running.
    if (t < 0) return;
    if (t == 0) {
        // A replay's time-outs were played (or not) when it was recorded.
        if (IsReplay()) return;
        // m_turnTicks counts the ticks spent at zero, so the time-out runs once, on the first of
        // them.
        if (m_turnTicks == 0) OnTurnTimeout();
        ++m_turnTicks;
        // The count is already raised here, so the message goes out on the 3rd, 13th and 23rd tick
        // at zero.
        if (m_turnTicks % 10 == 3) Requests().SendGameMsg(kClockIdleMessage, nullptr, 0, 0);
        return;
    }
    // Seconds are left again, so the next time the clock reaches zero is treated as a new
    // time-out.
    m_turnTicks = 0;
    Clock().TickClock();
    if (!IsLookOn() && !IsReplay() && m_autoPlay) AutoPlayStep();
}

void CMahjongBoard::OnAskCardView() {
    CGameApp* app = GetGameApp();
    CKwzpGameData* gd = GetGameData();
    // Asking makes sense only for an onlooker with status bit 1 set, and this version also refuses
    // it in random-table rooms.
    if (!app || !IsLookOn() || app->IsRandomTableRoom() || !gd || !gd->TestStatusBit1()) return;
    if (HandTiles().IsHandFaceKnown(3)) return;
    if (auto* conn = dynamic_cast<CMahjongConnection*>(app->GetConnection())) conn->AskLookOn();
    SceneObject::PlaySound("SndHitButton", 1, nullptr);
    if (m_btnAskCardView) {
        // The button is disabled at once, and its queued actions are cancelled before the new
        // timer is set. After 15 seconds the timer sends EVT_ENABLED to it, which allows the next
        // ask.
        m_btnAskCardView->SetInputEnabledNotify(false);
        CancelObjectActions(m_btnAskCardView->GetId());
        const ObjectEvent again = MakeObjectEvent(m_btnAskCardView->GetId(), EVT_ENABLED, 0, 0);
        StartTimer(kAskAgainMahjongMs, &again);
    }
    // The name is escaped because it is put into markup text, where its own characters could be
    // read as tags.
    ChatLine(app,
             FormatMarkup(" <c=%d>请求%s给我看牌\r\n", 2906200, EscapeName(app->GetDisplayNameAtChair(MyChair()))));
}

// Sends the answer and, once that succeeded, builds the matching record for OnAnswerLookOn, so
// that the answer is also handled on this side. False means nothing was sent and nothing is shown.
bool CMahjongBoard::AnswerLookOn(int userId, int allow) {
    CGameApp* app = GetGameApp();
    CGameConnection* conn = app ? app->GetConnection() : nullptr;
    // An answer the server never got is not shown as given.
    if (!conn || !conn->AnswerLookOn(userId, allow ? 1 : 0)) return false;
    // Six words fill bytes 0 to 23, with the answer itself at offset 20; the other 16 bytes stay
    // zero.
    uint8_t record[kLookOnAnswerBytes] = {};
    const int32_t words[] = {app->GetUserId(), app->GetRoomId(), app->GetTableNo(), MyChair(), userId, allow ? 1 : 0};
    for (size_t i = 0; i < std::size(words); ++i) plat::StoreLe32(record + 4 * i, static_cast<uint32_t>(words[i]));
    OnAnswerLookOn(record, sizeof record);
    return true;
}

// ---- this game ----

void CKwzpBoard::OnTableEntered() {
    // The base must run first: the test of the start button further down depends on whether the
    // base has shown it.
    CMahjongBoard::OnTableEntered();
    m_lookOnAsks.ForgetAll();  // permissions belong to the table left
    CGameApp* app = GetGameApp();
    if (!app) return;
    if (const uint8_t* record = app->GetTableRecord()) {
        int32_t ring[8][kScoreRing];
        int32_t totals[8];
        // The history is stored chair by chair, 30 rounds each: chair 2, round 5 is word 65, at 88
        // + 4 * 65 = 348.
        for (int chair = 0; chair < 8; ++chair)
            for (int round = 0; round < kScoreRing; ++round)
                ring[chair][round] =
                    RecordWord(record, kHistoryAt + 4 * static_cast<size_t>(chair * kScoreRing + round));
        // Totals lie one word apart, so chair 3 is read at 1048 + 12 = 1060.
        for (int chair = 0; chair < 8; ++chair)
            totals[chair] = RecordWord(record, kTotalsAt + 4 * static_cast<size_t>(chair));
        app->SetScoreHistory(ring, totals, RecordWord(record, kRoundCountAt));
        app->RefreshAdvertBar();
    }
    const bool lookOn = IsLookOn();
    // The change-table button and the close countdown come only with a visible start button, so
    // not in rooms where the base stopped at the wait picture unless the button was already
    // active. Onlookers are left out.
    if (m_btnStartGame && m_btnStartGame->IsActive() && RoomAllowsClose(app) && !lookOn) {
        ShowChangeTable(true);
        m_closeCountdown.StartCloseCountdown();
    }
    const uint8_t* record = app->GetTableRecord();
    // The subsidy button needs both a nonzero flag and a count above zero, and is not offered to
    // onlookers.
    if (record && RecordWord(record, kSubsidyFlagAt) != 0 && RecordWord(record, kSubsidyCountAt) > 0 && !lookOn)
        m_subsidy.ShowSubsidyButton(1);
}

void CKwzpBoard::OnPlayerLeftTable(int chair) {
    if (!ValidChair(chair)) return;
    CMahjongBoard::OnPlayerLeftTable(chair);
    // Without this the chair would still count as marked, and the next start would show a ready
    // mark on an empty plate.
    if (CKwzpGameData* gd = GetGameData()) gd->ClearChairMark(chair);
    CPlayerBoard* plate = GetPlayerBoard(Seats().ChairToSeat(chair));
    if (!plate) return;
    plate->HideReady();
    plate->HideTingMark();
    plate->HideOuterTingMark();
    plate->HideDanceBadge();
}

void CKwzpBoard::OnStartClicked() {
    // The countdown is stopped even when the click is refused below, so it can't run out after the
    // player has reacted.
    m_closeCountdown.CancelCountdownAction();
    m_autoTicks = 0;
    CGameApp* app = GetGameApp();
    CKwzpGameData* gd = GetGameData();
    if (!app || IsLookOn() || (gd && gd->TestStatusBit1()) || IsAutoSubsidyCheck()) return;
    CGameConnection* conn = app->GetConnection();
    if (!conn) return;
    std::string error;
    // The request goes out before anything on the table changes. If it fails, the start button and
    // the old table stay as they are and the player can click again.
    if (!conn->StartGameChecked(error)) {
        // The silver limits have their own texts from the connection; a failed send says why here.
        if (!error.empty()) app->MessageBox(EscapeRichText(error), BoxAction{}, BoxAction{}, 0, 0, nullptr);
        return;
    }
    SetShown(m_btnStartGame, false);
    SetShown(m_sloganSurface, false);
    ClearTable();
    if (gd)
        for (int chair = 0; chair < m_chairCount && chair < kSeats; ++chair)
            if (gd->IsChairMarked(chair))
                if (CPlayerBoard* plate = GetPlayerBoard(Seats().ChairToSeat(chair))) plate->ShowReady();
    m_autoTicks = 0;
    // Cleared only after a successful start, so a refused click leaves the flag as it was.
    m_openingTingDone = 0;
}

void CKwzpBoard::OnClockTick() {
    const int t = Clock().GetClockSeconds();
    if (t < 0) return;
    if (t == 0) {
        // A replay's time-outs were played (or not) when it was recorded.
        if (IsReplay()) return;
        // Runs on the first tick at zero only; a later tick with seconds left sets the count back
        // and arms it again.
        if (m_turnTicks == 0) OnTurnTimeout();
        ++m_turnTicks;
        // The message goes out on the 10th, 20th and 30th tick at zero, later than in the base
        // version.
        if (m_turnTicks % 10 == 0) Requests().SendGameMsg(kClockIdleMessage, nullptr, 0, 0);
        return;
    }
    m_turnTicks = 0;
    Clock().TickClock();
    // The clock still counts down for onlookers and replays, but no move is made for them.
    if (IsLookOn() || IsReplay()) return;
    // Claim button 2 holds back the automatic move of all three declarations, button 4 only that
    // of DECL_TING and DECL_DANCE. A player held back this way still gets AutoPlayStep if
    // auto-play is on.
    const int my = MyChair();
    // A declared player is moved by the declaration's own rule, unless a hu or gang is open.
    if ((m_declare.Declared(DECL_TING, my) || m_declare.Declared(DECL_DANCE, my)) && !ClaimRow().ClaimButtonOn(4) &&
        !ClaimRow().ClaimButtonOn(2))
        m_declare.AutoDeclaredMove();
    else if (m_declare.Declared(DECL_TING_TABLE, my) && !ClaimRow().ClaimButtonOn(2))
        m_declare.AutoDeclaredMove();
    else if (m_autoPlay)
        AutoPlayStep();
}

void CKwzpBoard::OnAskCardView() {
    CGameApp* app = GetGameApp();
    CKwzpGameData* gd = GetGameData();
    const int watched = MyChair();
    if (!app || !IsLookOn() || !gd || !gd->TestStatusBit1()) return;
    // Once the watched player has a win recorded, there is no hand left to ask for.
    if (!ValidChair(watched) || m_winKind[static_cast<size_t>(watched)] != 0) return;
    // A known face alone is not enough: hand slots 12 and 13 must both hold valid tiles. If either
    // is missing or invalid, the ask still goes out.
    if (HandTiles().IsHandFaceKnown(3)) {
        CKwzpCardLayer* a = Hand().HandTile(3, 12);
        CKwzpCardLayer* b = Hand().HandTile(3, 13);
        if (a && b && Tiles().ValidTile(a->m_tile) && Tiles().ValidTile(b->m_tile)) return;
    }
    if (auto* conn = dynamic_cast<CMahjongConnection*>(app->GetConnection())) conn->AskLookOn();
    SceneObject::PlaySound("SndHitButton", 1, nullptr);
    if (m_btnAskCardView) {
        // Same lock as in the base version, but the button comes back after 20 seconds instead of
        // 15.
        m_btnAskCardView->SetInputEnabledNotify(false);
        CancelObjectActions(m_btnAskCardView->GetId());
        const ObjectEvent again = MakeObjectEvent(m_btnAskCardView->GetId(), EVT_ENABLED, 0, 0);
        StartTimer(kAskAgainMs, &again);
    }
    ChatLine(app, FormatMarkup(" <c=%d>请求%s给我看牌\r\n", 2906200, EscapeName(app->GetDisplayNameAtChair(watched))));
}

void CKwzpBoard::CreateChangeTableButton() {
    // Made hidden; OnTableEntered brings it up when the room allows it.
    m_btnChangeTable = CreateButton("btn_HuanZhuo", Wire(BoardEvent::ChangeTable));
    SetShown(m_btnChangeTable, false);
}

void CKwzpBoard::OnChangeTableClicked() {
    // The button is locked for 3 seconds before the checks below, so it also comes back by timer
    // when no request is sent.
    if (m_btnChangeTable) m_btnChangeTable->SetInputEnabledNotify(false);
    m_closeCountdown.CancelCountdownAction();
    if (m_btnChangeTable) {
        CancelObjectActions(m_btnChangeTable->GetId());
        const ObjectEvent again = MakeObjectEvent(m_btnChangeTable->GetId(), EVT_ENABLED, 0, 0);
        StartTimer(kChangeTableAgainMs, &again);
    }
    CGameApp* app = GetGameApp();
    // A running game can't be left this way, so the click ends here.
    if (!app || app->IsGameStarted()) return;
    if (CGameConnection* conn = app->GetConnection()) {
        std::string error;
        conn->ChangeTable(error);
    }
}
