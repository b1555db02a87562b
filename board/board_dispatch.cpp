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

}  // namespace

std::string CKwzpBoard::GetForumHost() {
    CGameApp* app = GetGameApp();
    return app ? plat::ReadProfileString("Web", "ForumHost", "", app->GetAppIniPath()) : std::string();
}

uint32_t CKwzpBoard::HandleEvent(const ObjectEvent* ev) {
    if (!ev) return 1;
    CGameApp* app = GetGameApp();
    auto subsidyId = [app]() -> int {
        const uint8_t* record = app ? app->GetTableRecord() : nullptr;
        return record ? static_cast<int32_t>(plat::LoadLe32(record + kTableSubsidyIdAt)) : 0;
    };
    switch (ev->code) {
    case UIE_BAR_LOTTERY_STATUS:
        OnLotteryStatus(ev->p1);
        break;
    case UIE_LOTTERY_UPDATE:
        OnLotteryUpdate(ev->p1);
        break;
    case UIE_LOTTERY_WIN:
        OnLotteryWin(ev->p1);
        break;
    case UIE_BOARD_RESULT_OK: {
        PrepareNextRound();
        uint8_t* snap = GetGameData() ? GetGameData()->GetTableSnapshot() : nullptr;
        for (int i = 0; i < 4; ++i) {
            // The table-wide ting marks stay; the round's declarations go.
            if (snap) {
                plat::StoreLe32(snap + kwzp_record::SN_FIRST_READY + 4 * i, 0);
                plat::StoreLe32(snap + kwzp_record::SN_SECOND_READY + 4 * i, 0);
                plat::StoreLe32(snap + kwzp_record::SN_AUTO_DISCARD + 4 * i, 0);
            }
            for (int m = 0; m < 3; ++m) m_revealMarks[m][i] = 0;
            for (int k = 1; k < 4; ++k) SetShown(m_seatObjects[k][i], false);
            if (CPlayerBoard* plate = GetPlayerBoard(i)) plate->HideTingMark();
        }
        break;
    }
    case Wire(BoardEvent::DrawnTileCheck): {
        CKwzpCardLayer* drawn = m_handSlots[3][0];
        if (drawn) {
            ClearTileMarks();
            if (IsJoker(drawn->m_tile) && ShowJokerMarks() == 1) PlayJokerAnimation();
        }
        return 1;
    }
    case Wire(BoardEvent::QrToggle): {
        MainViewServices* view = GetMainView();
        m_qr.Toggle(!view || view->IsFitWorkArea());
        break;
    }
    case Wire(BoardEvent::QrClose):
        m_qr.Close();
        break;
    case Wire(BoardEvent::QrSite):
        OpenMobileAppPage();
        break;
    case Wire(BoardEvent::ChangeTable):
        OnChangeTableClicked();
        break;
    case Wire(BoardEvent::CloseWarning10):
        OnCloseWarning10();
        break;
    case Wire(BoardEvent::CloseWarning5):
        OnCloseWarning5();
        break;
    case Wire(BoardEvent::CloseTimeout):
        OnCloseTimeout();
        break;
    case Wire(BoardEvent::OpeningTingYes):
        SendOpeningTing(1);
        break;
    case Wire(BoardEvent::OpeningTingNo):
        SendOpeningTing(0);
        break;
    case Wire(BoardEvent::OpeningTingOther):
        SendOpeningTing(2);
        break;
    case Wire(BoardEvent::DeclareTing):
        ClearRevealedMarks();
        BeginTingDeclaration();
        break;
    case Wire(BoardEvent::DeclareCancel):
        ClearRevealedMarks();
        CancelDeclareMarks();
        break;
    case Wire(BoardEvent::DeclareDiscardA):
    case Wire(BoardEvent::DeclareDiscardB):
        DiscardTile(m_declareTile, 1);
        break;
    case Wire(BoardEvent::DeclareDance):
        ClearRevealedMarks();
        AutoSelectDanceTiles();
        DiscardTile(m_declareTile, 1);
        break;
    case Wire(BoardEvent::Koudajiang):
        BeginKouDaJiang();
        break;
    case Wire(BoardEvent::TuckPanel):
        TuckControlPanel();
        break;
    case Wire(BoardEvent::HandTypeClick): {
        const std::string host = GetForumHost();
        if (app && !host.empty()) app->OpenUrlInHall(host + kHandTypeTopicPath, 1);
        break;
    }
    case Wire(BoardEvent::SubsidyTake):
        if (!IsAutoSubsidyCheck()) TakeDibao(subsidyId(), 0);
        break;
    case Wire(BoardEvent::SubsidyButton):
        if (app && app->IsGameStarted())
            app->MessageBox("游戏正在进行中，不能领取补助金", BoxAction{}, BoxAction{}, 5, 0x34, "ovf财神");
        else if (!IsAutoSubsidyCheck())
            GetDibaoConfig(subsidyId());
        break;
    case Wire(BoardEvent::LotteryToggle):
        if (m_lotteryWindow && m_lotteryWindow->IsActive())
            HideLotteryWindow();
        else
            ShowLotteryWindow();
        break;
    case Wire(BoardEvent::LotteryPhoneOk):
        OnLotteryPhoneOk();
        break;
    case Wire(BoardEvent::LotteryDraw):
        OnLotteryDraw();
        break;
    case Wire(BoardEvent::LotterySettled):
        OnLotteryDrawSettled(ev->p1);
        break;
    case Wire(BoardEvent::LotteryClose):
        HideLotteryWindow();
        break;
    case Wire(BoardEvent::SubsidyOffer):
        if (app) {
            char text[160];
            std::snprintf(text, sizeof text, "你的银两少于%d两，系统送你%d两，每天限送%d次。", m_subsidyLimit / 2,
                          static_cast<int>(ev->p1), m_subsidyTimes);
            app->MessageBox(text, BoxAction{}, BoxAction{}, 10, 0x34, "ovf财神");
        }
        break;
    case Wire(BoardEvent::Allowance):
        if (auto* kwzp = dynamic_cast<CKwzpApp*>(app)) {
            const int my = kwzp->GetMyChair();
            kwzp->Connection().TakeAllowance(kwzp->GetUserIdAtChair(my));
        }
        break;
    case Wire(BoardEvent::DeclareEffectEnd):
        for (PictureEntity* p : m_seatObjects[0])
            if (p) p->SetAngle(0.0);
        break;
    default:
        break;
    }
    CMahjongBoard::HandleEvent(ev);
    return 1;
}

namespace {

// The seated and leaving events carry the user's record; the board wants its chair.
int RecordChair(intptr_t record) {
    const auto* user = reinterpret_cast<const GameUserRecord*>(record);
    return user ? user->chair : -1;
}

}  // namespace

uint32_t CMahjongBoard::HandleEvent(const ObjectEvent* ev) {
    if (!ev) return 1;
    const uint32_t code = ev->code;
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
    const int p1 = static_cast<int>(ev->p1), p2 = static_cast<int>(ev->p2);
    switch (code) {
    case 80000002:
        OnEliminationRound();
        break;
    case 80000007:
        AnswerLookOn(p1, p2);
        break;
    case UIE_BOARD_TABLE_ENTERED:
        OnTableEntered();
        break;
    case UIE_BOARD_PLAYERS:
        UpdatePlayerBoards();
        break;
    case UIE_BOARD_PLAYER_SEATED:
        OnPlayerSeated(RecordChair(ev->p1));
        break;
    case UIE_BOARD_LOOKER_ENTERED:
        OnLookerEntered(p1);
        break;
    case UIE_BOARD_PLAYER_LEFT:
        OnPlayerLeftTable(RecordChair(ev->p1));
        break;
    case UIE_BOARD_LOOKER_LEFT:
        OnLookerLeft(p1);
        break;
    case UIE_BOARD_TABLE_ARRANGED:
        OnTableArranged();
        break;
    case UIE_BOARD_HIDE_CLOCK:
        HideClock();
        break;
    case 80000083:
        ToggleSettingsBoard();
        break;
    case 80000084:
        ApplyMusicSetting();
        break;
    case UIE_BOARD_CLOCK_TICK:
        OnClockTick();
        break;
    case UIE_BOARD_NEW_TABLE:
        ResetForNewTable();
        break;
    case UIE_BOARD_POINTER_PRESS: {
        // A click on the empty table ends auto-play.
        if (!m_autoPlay) break;
        InputState state;
        GetInputState(&state);
        const EntityRect r = GetMainGameRect();
        const bool inside = state.x >= r.left && state.x < r.right && state.y >= r.top && state.y < r.bottom;
        if (state.pointerObject == 0 && inside) ToggleAutoPlay();
        break;
    }
    default:
        break;
    }
    return 1;
}
