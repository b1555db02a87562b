// The board's event handlers: this game's codes first, then the mahjong layer's ranges and table
// events. Both answer 1 for every event; neither passes events to the frame layer or the engine.
#include <cstdio>
#include <string>

#include "app/core/kwzp_app.h"
#include "app/core/ui_events.h"
#include "board/board_visibility.h"
#include "app/notifications/visit_data.h"
#include "board/kwzp_board.h"
#include "engine/core/picture_entity.h"
#include "engine/widgets/button.h"
#include "platform/bytes.h"
#include "platform/profile.h"
#include "rules/gamedata/kwzp_game_data.h"

namespace {

// The table record's subsidy activity id.
int SubsidyId(CGameApp* app) {
    // Both the application and its table record may be absent; either gap yields activity id 0, so
    // callers can pass a null app without a test of their own.
    const uint8_t* record = app ? app->GetTableRecord() : nullptr;
    return record ? static_cast<int32_t>(plat::LoadLe32(record + kTableSubsidyIdAt)) : 0;
}

// One event code of a board layer and what the layer does with it.
template <class Board>
struct BoardRoute {
    // The wire number, compared for equality with the event's code; ranges of codes are handled
    // outside the tables.
    uint32_t code;
    // A plain function pointer, so a handler lambda must capture nothing. Whatever it needs comes
    // from the board passed in, which lets one static table serve any board instance.
    void (*run)(Board& board, const ObjectEvent& ev);
};

// Runs the route of the event's code; false when the table has none.
template <class Board, size_t N>
bool RunBoardRoute(const BoardRoute<Board> (&routes)[N], Board& board, const ObjectEvent& ev) {
    // The search is linear and stops at the first match, so a second entry with the same code
    // further down the table would never run.
    for (const BoardRoute<Board>& route : routes) {
        if (route.code != ev.code) continue;
        route.run(board, ev);
        // True means only that a route was found. A handler that returned early, for instance
        // because there is no app, still counts as run.
        return true;
    }
    return false;
}

// The forum's host for the hand-type page ([Web] ForumHost of the game's ini; empty: no page).
std::string GetForumHost(CGameApp* app) {
    // Without an app the result is the same empty string as for a missing entry, so a caller has a
    // single "no page" value to test.
    return app ? plat::ReadProfileString("Web", "ForumHost", "", app->GetAppIniPath()) : std::string();
}

}  // namespace

// An event takes one of two paths: the drawn tile check is settled here and goes no further, while
// any other code is tried in this game's table and then handed to the mahjong layer, whether or
// not a route matched. A code known to both layers therefore runs in both, this game's handler
// first.
uint32_t CKwzpBoard::HandleEvent(const ObjectEvent* ev) {
    if (!ev) return 1;
    using Route = BoardRoute<CKwzpBoard>;
    // Built on the first call and shared afterwards. The lambdas stand inside the member function
    // because that gives them its access to the board's members.
    static const Route kRoutes[] = {
        {Wire(UiEvent::LotteryStatus), [](CKwzpBoard& b, const ObjectEvent& e) { b.OnLotteryStatus(e.p1); }},
        {Wire(UiEvent::LotteryUpdate), [](CKwzpBoard& b, const ObjectEvent& e) { b.OnLotteryUpdate(e.p1); }},
        {Wire(UiEvent::LotteryWin), [](CKwzpBoard& b, const ObjectEvent& e) { b.OnLotteryWin(e.p1); }},
        {Wire(UiEvent::BoardResultOk),
         [](CKwzpBoard& b, const ObjectEvent&) {
             b.PrepareNextRound();
             // Without game data the snapshot is null; the loop then skips the stored flags but
             // still resets the marks and pictures on screen.
             uint8_t* snap = b.GetGameData() ? b.GetGameData()->GetTableSnapshot() : nullptr;
             for (int i = 0; i < 4; ++i) {
                 // The table-wide ting marks stay; the round's declarations go.
                 if (snap) {
                     // Each field is a run of four 32-bit words, one per index, so the step is 4
                     // bytes: index 2 writes at the field's offset plus 8.
                     plat::StoreLe32(snap + kwzp_record::SN_FIRST_READY + 4 * i, 0);
                     plat::StoreLe32(snap + kwzp_record::SN_SECOND_READY + 4 * i, 0);
                     plat::StoreLe32(snap + kwzp_record::SN_AUTO_DISCARD + 4 * i, 0);
                 }
                 for (int m = 0; m < 3; ++m) b.m_revealMarks[m][i] = 0;
                 // Starts at 1 on purpose: row 0 of the seat objects keeps its present state here,
                 // whereas the replay restart below clears the rows without exception.
                 for (int k = 1; k < 4; ++k) SetShown(b.m_seatObjects[k][i], false);
                 if (CPlayerBoard* plate = b.GetPlayerBoard(i)) plate->HideTingMark();
             }
         }},
        {Wire(BoardEvent::QrToggle),
         [](CKwzpBoard& b, const ObjectEvent&) {
             MainViewServices* view = b.GetMainView();
             // With no main view the toggle gets true, the same as for a view that fits the work
             // area.
             b.m_qr.Toggle(!view || view->IsFitWorkArea());
         }},
        {Wire(BoardEvent::QrClose), [](CKwzpBoard& b, const ObjectEvent&) { b.m_qr.Close(); }},
        {Wire(BoardEvent::QrSite), [](CKwzpBoard& b, const ObjectEvent&) { b.m_qr.OpenMobileAppPage(); }},
        {Wire(BoardEvent::ChangeTable), [](CKwzpBoard& b, const ObjectEvent&) { b.OnChangeTableClicked(); }},
        {Wire(BoardEvent::CloseWarning10), [](CKwzpBoard& b, const ObjectEvent&) { b.Countdown().OnCloseWarning10(); }},
        {Wire(BoardEvent::CloseWarning5), [](CKwzpBoard& b, const ObjectEvent&) { b.Countdown().OnCloseWarning5(); }},
        {Wire(BoardEvent::CloseTimeout), [](CKwzpBoard& b, const ObjectEvent&) { b.Countdown().OnCloseTimeout(); }},
        {Wire(BoardEvent::OpeningTingYes), [](CKwzpBoard& b, const ObjectEvent&) { b.SendOpeningTing(1); }},
        {Wire(BoardEvent::OpeningTingNo), [](CKwzpBoard& b, const ObjectEvent&) { b.SendOpeningTing(0); }},
        {Wire(BoardEvent::OpeningTingTimeOver), [](CKwzpBoard& b, const ObjectEvent&) { b.SendOpeningTing(2); }},
        {Wire(BoardEvent::DeclareTing),
         [](CKwzpBoard& b, const ObjectEvent&) {
             // Marks revealed by an earlier choice go before the declaration starts, so they don't
             // mix with what it shows.
             b.ClearRevealedMarks();
             b.Declare().BeginTingDeclaration();
         }},
        {Wire(BoardEvent::DeclareCancel),
         [](CKwzpBoard& b, const ObjectEvent&) {
             b.ClearRevealedMarks();
             b.Declare().CancelDeclareMarks();
         }},
        {Wire(BoardEvent::DeclareDiscardA),
         [](CKwzpBoard& b, const ObjectEvent&) { b.DiscardTile(b.m_declareTile, 1); }},
        {Wire(BoardEvent::DeclareDiscardB),
         [](CKwzpBoard& b, const ObjectEvent&) { b.DiscardTile(b.m_declareTile, 1); }},
        {Wire(BoardEvent::DeclareDance),
         [](CKwzpBoard& b, const ObjectEvent&) {
             b.ClearRevealedMarks();
             b.Declare().AutoSelectDanceTiles();
             // The tile is read from the board only now, after the automatic selection has run, so
             // the order of these calls matters.
             b.DiscardTile(b.m_declareTile, 1);
         }},
        {Wire(BoardEvent::Koudajiang), [](CKwzpBoard& b, const ObjectEvent&) { b.Declare().BeginKouDaJiang(); }},
        {Wire(BoardEvent::TuckPanel), [](CKwzpBoard& b, const ObjectEvent&) { b.TuckControlPanel(); }},
        {Wire(BoardEvent::HandTypeClick),
         [](CKwzpBoard& b, const ObjectEvent&) {
             CGameApp* app = b.GetGameApp();
             const std::string host = GetForumHost(b.GetGameApp());
             // The host is put directly in front of the topic path, so nothing is opened while the
             // host is empty.
             if (app && !host.empty()) app->OpenUrlInHall(host + kHandTypeTopicPath, 1);
         }},
        {Wire(BoardCommand::SubsidyTake),
         [](CKwzpBoard& b, const ObjectEvent&) {
             // While the automatic subsidy check is on, this command does nothing.
             if (!b.IsAutoSubsidyCheck()) b.TakeDibao(SubsidyId(b.GetGameApp()), 0);
         }},
        {Wire(BoardEvent::SubsidyButton),
         [](CKwzpBoard& b, const ObjectEvent&) {
             CGameApp* app = b.GetGameApp();
             // A running game is tested first, so the player gets the message even when the
             // automatic check is on. With no app the second branch runs and asks with activity id
             // 0.
             if (app && app->IsGameStarted())
                 app->MessageBox("游戏正在进行中，不能领取补助金", BoxAction{}, BoxAction{}, 5, 0x34, "ovf财神");
             else if (!b.IsAutoSubsidyCheck())
                 b.GetDibaoConfig(SubsidyId(app));
         }},
        {Wire(BoardEvent::LotteryToggle),
         [](CKwzpBoard& b, const ObjectEvent&) {
             if (b.Lottery().IsLotteryWindowShown())
                 b.Lottery().HideLotteryWindow();
             else
                 b.Lottery().ShowLotteryWindow();
         }},
        {Wire(BoardEvent::LotteryPhoneOk), [](CKwzpBoard& b, const ObjectEvent&) { b.Lottery().OnLotteryPhoneOk(); }},
        {Wire(BoardEvent::LotteryDraw), [](CKwzpBoard& b, const ObjectEvent&) { b.Lottery().OnLotteryDraw(); }},
        {Wire(BoardEvent::LotterySettled),
         [](CKwzpBoard& b, const ObjectEvent& e) { b.Lottery().OnLotteryDrawSettled(e.p1); }},
        {Wire(BoardEvent::LotteryClose), [](CKwzpBoard& b, const ObjectEvent&) { b.Lottery().HideLotteryWindow(); }},
        {Wire(BoardCommand::SubsidyOffer),
         [](CKwzpBoard& b, const ObjectEvent& e) {
             CGameApp* app = b.GetGameApp();
             if (!app) return;
             // The text shows half the stored limit, in whole numbers: a limit of 2001 reads as
             // 1000. The amount comes from the event as a pointer-sized integer and is narrowed to
             // match %d.
             const Markup text =
                 FormatMarkup("你的银两少于%d两，系统送你%d两，每天限送%d次。", b.Subsidy().m_subsidyLimit / 2,
                              static_cast<int>(e.p1), b.Subsidy().m_subsidyTimes);
             app->MessageBox(text, BoxAction{}, BoxAction{}, 10, 0x34, "ovf财神");
         }},
        {Wire(BoardCommand::Allowance),
         [](CKwzpBoard& b, const ObjectEvent&) {
             // The connection is reached through this game's own app class. The cast gives null
             // for another class and for no app alike, and then no request is sent.
             if (auto* kwzp = dynamic_cast<CKwzpApp*>(b.GetGameApp())) {
                 const int my = kwzp->GetMyChair();
                 kwzp->Connection().TakeAllowance(kwzp->GetUserIdAtChair(my));
             }
         }},
        {Wire(UiEvent::BoardEvent3),  // a replay starts over: no effect of a later step stays
         [](CKwzpBoard& b, const ObjectEvent&) {
             if (!b.IsReplay()) return;
             // Nor does anything a step started play later: before the file's first record the
             // table is empty.
             SetShown(b.m_resultBoard, false);
             b.ClearTable();
             b.Clock().HideClock();
             for (auto& pictures : b.m_seatObjects)
                 for (PictureEntity* p : pictures) {
                     if (!p) continue;
                     // Pending actions are cancelled before the picture is reset; one still
                     // running could turn or show it again afterwards.
                     b.CancelObjectActions(p->GetId());
                     p->SetAngle(0.0);
                     p->Deactivate();
                     p->Refresh();
                 }
         }},
        {Wire(BoardEvent::DeclareEffectEnd),
         [](CKwzpBoard& b, const ObjectEvent&) {
             // Only row 0 is turned back to angle 0; whether the pictures are shown is left alone.
             for (PictureEntity* p : b.m_seatObjects[0])
                 if (p) p->SetAngle(0.0);
         }},
    };
    if (ev->code == Wire(BoardEvent::DrawnTileCheck)) {
        // Its code lies in the timed command range, which the mahjong layer must not see.
        CKwzpCardLayer* drawn = m_handSlots[3][0];
        // The slot can be empty when the event arrives; the event is still answered, without any
        // marks.
        if (drawn) {
            HandTiles().ClearTileMarks();
            // The joker marks are asked for only when the drawn tile is a joker, and the animation
            // plays only if that call answers exactly 1. The old marks were cleared just before,
            // ahead of the new ones.
            if (Tiles().IsJoker(drawn->m_tile) && ShowJokerMarks() == 1) PlayJokerAnimation();
        }
        return 1;
    }
    // The result is ignored because the mahjong layer gets the event either way.
    RunBoardRoute(kRoutes, *this, *ev);
    CMahjongBoard::HandleEvent(ev);
    return 1;
}

namespace {

// The seated and leaving events carry the user's record; the board wants its chair.
int RecordChair(intptr_t record) {
    // The event's parameter is the record's address in integer form. A null record becomes chair
    // -1, which cannot be mistaken for chair 0.
    const auto* user = reinterpret_cast<const GameUserRecord*>(record);
    return user ? user->chair : -1;
}

int RecordUser(intptr_t record) {
    const auto* user = reinterpret_cast<const GameUserRecord*>(record);
    // A missing record gives user id 0, so the looker handlers are still called and must cope with
    // that value.
    return user ? user->userId : 0;
}

}  // namespace

uint32_t CMahjongBoard::HandleEvent(const ObjectEvent* ev) {
    if (!ev) return 1;
    const uint32_t code = ev->code;
    // The ranges include both end codes and are tested before the table, so a route whose code
    // falls inside one of them would never be reached.
    if (code >= CMD_TIMED_FIRST && code <= CMD_TIMED_LAST) {
        OnTimedCommand(ev);
        return 1;
    }
    if (code >= CMD_BUTTON_FIRST && code <= CMD_BUTTON_LAST) {
        OnButtonCommand(ev);
        return 1;
    }
    if (code >= CMD_PLAY_FIRST && code <= CMD_PLAY_LAST) {
        OnPlayCommand(ev);
        return 1;
    }
    if (code >= CMD_TILE_FIRST && code <= CMD_TILE_LAST) {
        OnHandTileEvent(ev);
        return 1;
    }
    using Route = BoardRoute<CMahjongBoard>;
    // Holds single codes outside the four ranges above. A code found in neither place is dropped
    // without effect.
    static const Route kRoutes[] = {
        {Wire(UiEvent::BoardEliminationRound), [](CMahjongBoard& b, const ObjectEvent&) { b.OnEliminationRound(); }},
        {Wire(UiEvent::BoardAnswerLookon),
         [](CMahjongBoard& b, const ObjectEvent& e) {
             b.AnswerLookOn(static_cast<int>(e.p1), static_cast<int>(e.p2));
         }},
        {Wire(UiEvent::EnterTableRecord), [](CMahjongBoard& b, const ObjectEvent&) { b.OnTableEntered(); }},
        {Wire(UiEvent::EnterTablePlayers), [](CMahjongBoard& b, const ObjectEvent&) { b.UpdatePlayerBoards(); }},
        {Wire(UiEvent::TablePlayerEntered),
         [](CMahjongBoard& b, const ObjectEvent& e) { b.OnPlayerSeated(RecordChair(e.p1)); }},
        {Wire(UiEvent::TableLookerEntered),
         [](CMahjongBoard& b, const ObjectEvent& e) { b.OnLookerEntered(RecordUser(e.p1)); }},
        {Wire(UiEvent::TablePlayerLeft),
         [](CMahjongBoard& b, const ObjectEvent& e) { b.OnPlayerLeftTable(RecordChair(e.p1)); }},
        {Wire(UiEvent::TableLookerLeft),
         [](CMahjongBoard& b, const ObjectEvent& e) { b.OnLookerLeft(RecordUser(e.p1)); }},
        {Wire(UiEvent::TableArranged), [](CMahjongBoard& b, const ObjectEvent&) { b.OnTableArranged(); }},
        {Wire(UiEvent::BoardMatchResultShown), [](CMahjongBoard& b, const ObjectEvent&) { b.Clock().HideClock(); }},
        {Wire(UiEvent::BoardSettingsToggle), [](CMahjongBoard& b, const ObjectEvent&) { b.ToggleSettingsBoard(); }},
        {Wire(UiEvent::BoardSettingsApplied),
         [](CMahjongBoard& b, const ObjectEvent&) { b.Sound().ApplyMusicSetting(); }},
        {Wire(BoardEvent::ClockTick), [](CMahjongBoard& b, const ObjectEvent&) { b.OnClockTick(); }},
        {Wire(UiEvent::BoardTableReset), [](CMahjongBoard& b, const ObjectEvent&) { b.ResetForNewTable(); }},
        {Wire(BoardEvent::PointerPress),
         [](CMahjongBoard& b, const ObjectEvent&) {
             // A click on the empty table ends auto-play.
             if (!b.m_autoPlay) return;
             // The pointer's position is asked for now, since the press event is not used for it.
             InputState state;
             b.GetInputState(&state);
             const EntityRect r = b.Geometry().GetMainGameRect();
             // Left and top edges count as inside, right and bottom do not: with left 0 and right
             // 800, x = 799 is inside and x = 800 is not.
             const bool inside = state.x >= r.left && state.x < r.right && state.y >= r.top && state.y < r.bottom;
             // Auto-play is known to be on at this point, so the toggle can only switch it off. A
             // press on an object, such as a button, leaves it running.
             if (state.pointerObject == 0 && inside) b.ToggleAutoPlay();
         }},
    };
    RunBoardRoute(kRoutes, *this, *ev);
    return 1;
}
