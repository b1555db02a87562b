// Leaving: the exit decision, the exit board of a running match, the force-quit board and the
// boxes of other players' exit requests.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/core/surface_entity.h"
#include "engine/graphics/image_descriptor.h"
#include "engine/widgets/widget_support.h"
#include "mainview/game_main_view.h"
#include "app/core/ui_events.h"
#include "engine/widgets/skin/skin_button.h"
#include "engine/widgets/skin/request_boxes.h"
#include "platform/bytes.h"
#include "platform/markup_text.h"

namespace {

constexpr char kContinueText[] =
    "生命不息，战斗不止，请继续游戏。\r\n(如果游戏中有玩家长时间不活动，请您等待2分钟后再退出)";
constexpr char kWarningText[] = "游戏还没有结束，现在退出要扣你分，还要扣你银子。确定退出吗？";
// The first number fills the colour tag and the second the seconds, so the arguments must be
// passed in that order.
constexpr char kWaitLine[] = " <c=%d>已经请求退出，请耐心等候其他玩家回应(%d秒)。\r\n";
constexpr char kLeaveUnansweredText[] = "离开游戏的请求没有得到服务器的回应，游戏将关闭。";
constexpr int kLeaveUnansweredSeconds = 5;
constexpr char kForceQuitText[] =
    "游戏还没结束，强退操作将扣除大量%s。输入理由请求其他玩家同意。（最多30个汉字，最多请求2次）";
constexpr char kExitBoardFallbackText[] = "比赛正在进行，确定放弃比赛并退出吗？";
constexpr int kWaitLineColour = 2906200;
// Matches the 30 Chinese characters promised in the prompt, at two bytes each in GBK.
constexpr int kForceQuitReasonBytes = 60;
constexpr int kExitRequestSeconds = 30;
// The exit-request notification: requester id, then the reason from byte 20 in a 64-byte field.
constexpr size_t kExitReasonOffset = 20;
// An upper bound only: ShowExitRequest reads less when the notification ends earlier.
constexpr size_t kExitReasonBytes = 64;

}  // namespace

// Returns 1 to let the window close and 0 to keep it open. Any step other than CloseNow is carried
// out by OnExitDecision, which may close the window later through PostClose.
int CGameMainView::OnCloseRequest() {
    // Once leaving has begun, the close that PostClose asks for must pass without a new decision;
    // otherwise the user would be asked again.
    if (m_leaving) return 1;
    const ExitDecision d = DecideClose(*m_host, m_exitAgreement.AllAgreed(*m_host));
    if (d.step == ExitStep::CloseNow) return 1;
    OnExitDecision(d);
    return 0;
}

// Uses the table's exit rule instead of the window's. Since no window close is pending here,
// CloseNow has to post one, with m_leaving set first so that OnCloseRequest accepts it.
void CGameMainView::ConfirmExit() {
    const ExitDecision d = DecideTableExit(*m_host, m_exitAgreement.AllAgreed(*m_host));
    if (d.step == ExitStep::CloseNow) {
        m_leaving = true;
        m_host->PostClose();
        return;
    }
    OnExitDecision(d);
}

// Carries out a decision made elsewhere. Only CloseNow and LeaveNow start leaving at once; the
// other steps inform the user or show a board or box whose buttons send the next event.
void CGameMainView::OnExitDecision(const ExitDecision& d) {
    switch (d.step) {
    case ExitStep::CloseNow:
        m_leaving = true;
        m_host->PostClose();
        break;
    case ExitStep::LeaveNow:
        LeaveGameAndClose();
        break;
    case ExitStep::ShowExitBoard:
        ShowExitBoard();
        break;
    case ExitStep::WaitLine: {
        m_host->AppendChatLine(FormatMarkup(kWaitLine, kWaitLineColour, d.waitSeconds));
        break;
    }
    case ExitStep::ForceQuitBoard:
        ShowForceQuitBoard();
        break;
    case ExitStep::ContinueBox:
        ShowMessageBoxEv(kContinueText, nullptr, nullptr, 5, 0x31, "ovf打牌");
        break;
    case ExitStep::WarningBox: {
        // Leaving waits for the OK button, whose event comes back to this view as
        // ViewLeaveAndClose. The box gets no event for its other button.
        const ObjectEvent ok = MakeObjectEvent(GetId(), Wire(UiEvent::ViewLeaveAndClose), 0, 0);
        ShowMessageBoxEv(kWarningText, &ok, nullptr, 5, 0x35, "ovf疑问");
        break;
    }
    }
}

// Asks the server for permission before closing. A refusal keeps the user in the game with
// m_leaving still false, so a later attempt is possible; a granted or unanswered request sets
// m_leaving, reports the hall status, stops the communication thread and then closes.
void CGameMainView::LeaveGameAndClose() {
    if (m_leaving) return;
    // Without a connection there is no server to ask, so the window closes directly.
    if (!m_host->IsConnected()) {
        m_leaving = true;
        m_host->PostClose();
        return;
    }
    std::string reason;
    switch (m_host->LeaveGame(&reason)) {
    case RequestOutcome::No:
        // Whatever the others agreed to, the server holds the user (a new round, say).
        m_exitAgreement.Drop();
        // The server's reason is escaped so that markup characters in it show as plain text.
        ShowMessageBoxEv(EscapeRichText(reason), nullptr, nullptr, 5, 0, nullptr);
        return;
    case RequestOutcome::Failed: {
        // A silent server holds nobody: say so, then close (the box's OK or its countdown; the
        // window's own close goes through at once).
        m_leaving = true;
        m_host->SendHallStatus();
        m_host->StopCommThread();
        const ObjectEvent close = MakeObjectEvent(GetId(), Wire(UiEvent::ViewClose), 0, 0);
        // The box's event is what closes the window here; if the box cannot be created, nothing
        // would send it, so the close is posted directly.
        if (!ShowMessageBoxEv(kLeaveUnansweredText, &close, nullptr, kLeaveUnansweredSeconds, 0, nullptr))
            m_host->PostClose();
        return;
    }
    case RequestOutcome::Yes:
        break;
    }
    m_leaving = true;
    m_host->SendHallStatus();
    m_host->StopCommThread();
    m_host->PostClose();
}

void CGameMainView::OnExitAnswered(int answererId, int askerId, bool agreed) {
    // OnAnswer stands first in the condition so that it runs for each answer, even when m_leaving
    // already rules out a second leave.
    if (m_exitAgreement.OnAnswer(*m_host, answererId, askerId, agreed) && !m_leaving) LeaveGameAndClose();
}

void CGameMainView::ConfirmMatchExit() {
    if (m_pExitBoard) {
        m_pExitBoard->Deactivate();
        m_pExitBoard->Refresh();
    }
    // Giving the match up ends it for this user; leaving no longer meets a running match. Its
    // notice may come while the requests wait: the match is not entered again on the way out.
    m_quittingMatch = true;
    m_host->MatchGiveUp();
    LeaveGameAndClose();
    // Cleared again even when the server refuses the leave, because the user then stays in the
    // game and the flag must not outlast this attempt.
    m_quittingMatch = false;
}

// Builds the board on first use and keeps it in m_pExitBoard; later calls only centre it on the
// game area and show it again.
void CGameMainView::ShowExitBoard() {
    if (!m_pExitBoard) {
        PictureInfo board, sure;
        GetPictureInfo(&board, "bit_systemboard", 0);
        GetPictureInfo(&sure, "bit_SureQuit", 0);
        const int w = board.width > 0 ? board.width : 300, h = board.height > 0 ? board.height : 200;
        m_pExitBoard = CreateSurface(w, h, SURFACE_KEY_COLOUR);
        // The member stays null after a failure, so the next call tries to build the board again.
        if (!m_pExitBoard) return;
        if (board.image) {
            m_pExitBoard->DrawPicture(&board, 0, 0, w, h, 0.0, 1.0);
        } else {
            m_pExitBoard->SetBackground(0xF0F6EE);
            m_pExitBoard->Clear();
            m_pExitBoard->DrawBorder(0x406040, 2);
        }
        if (sure.image) {
            m_pExitBoard->DrawPicture(&sure, 23, 67, sure.width, sure.height, 0.0, 1.0);
        } else {
            m_pExitBoard->SetFont(14, 400, "宋体");
            m_pExitBoard->SetTextColour(0, 1.0);
            m_pExitBoard->DrawTextAt(23, 67, kExitBoardFallbackText);
        }
        m_pExitBoard->SetTopMost();
        // Above the round's result window (60000), which a match's wait leaves up, as the other boxes.
        m_pExitBoard->SetZ(90000.0);
        m_pExitBoard->SetDraggable(true);
        const ObjectEvent ok = MakeObjectEvent(GetId(), Wire(UiEvent::ViewCloseWindow), kExitBoardGiveUp, 0);
        // Addressed to the board itself, not to this view: cancelling merely deactivates it, and
        // it can be shown again later.
        const ObjectEvent cancel = MakeObjectEvent(m_pExitBoard->GetId(), EVT_DEACTIVATE, 0, 0);
        // MoveTo takes the centre, so this puts the board's top left corner at 0,0 and lets the
        // buttons below use board coordinates. A 300 by 200 board is centred at 150,100, and the
        // OK button at 145,163 lands inside it. The buttons must be attached while the board is
        // here; afterwards they follow it.
        m_pExitBoard->MoveTo(w / 2.0, h / 2.0);
        VisualObject* okBtn = CreateSkinButton(this, "btn_gameset_ok", ok, "确定", 50, 24);
        VisualObject* cancelBtn = CreateSkinButton(this, "btn_gameset_cancel", cancel, "取消", 50, 24);
        for (auto [b, x] : {std::pair{okBtn, 145.0}, std::pair{cancelBtn, 200.0}}) {
            if (!b) continue;
            b->MoveTo(x, 163.0);
            b->SetTopMost();
            // Slightly above the board, so that the board's picture does not cover the buttons.
            b->SetZ(m_pExitBoard->GetZ() + 0.1);
            b->Activate();
            m_pExitBoard->AttachComponent(b, CF_FOLLOW_ALL);
        }
    }
    const EntityRect r = GetMainGameRect();
    m_pExitBoard->MoveTo((r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0);
    m_pExitBoard->Activate();
    m_pExitBoard->Refresh();
}

void CGameMainView::ShowForceQuitBoard() {
    // A repeated request leaves the open board and any reason already typed untouched.
    if (m_pForceQuitBoard && m_pForceQuitBoard->IsActive()) return;
    const EntityRect r = GetMainGameRect();
    // The penalty named in the text depends on the room: silver in a silver room, points
    // elsewhere.
    const Markup text = FormatMarkup(kForceQuitText, m_host->IsSilverRoom() ? Markup("银两") : Markup("积分"));
    auto* box = new CForceExitReasonBox;
    AddChild(box);
    const ObjectEvent ok = MakeObjectEvent(GetId(), Wire(UiEvent::ViewForceQuitSend), 0, 0);
    const ObjectEvent cancel = MakeObjectEvent(GetId(), Wire(UiEvent::ViewForceQuitCancel), 0, 0);
    box->ShowRequest(text, &ok, &cancel, 3);
    box->SetDraggable(true);
    box->SetZ(90000.0);
    box->SetMaxLength(kForceQuitReasonBytes);
    box->SetTitle("请求强退");
    SceneObject::PlaySound("SndHi", 1, nullptr);
    box->Activate();
    // Centring has to come before KeepClearOfNotices, or it would undo any shift made for another
    // notice.
    box->MoveTo((r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0);
    // Another player's exit request may be up already: both stay readable.
    KeepClearOfNotices(box);
    box->Refresh();
    m_pForceQuitBoard = box;
}

// Turns the raw notification into a box with the requester's name, reason and picture. A payload
// too short for the id, or a requester the host does not know, shows nothing.
void CGameMainView::ShowExitRequest(const uint8_t* payload, uint32_t length) {
    plat::ByteReader reader(payload, length);
    const int32_t requester = reader.I32();
    if (!reader.ok()) return;
    ExitRequestUser user;
    if (!m_host->FindUser(requester, &user)) return;
    // The reason is bounded by its field and by what the notification carries.
    std::string reason;
    if (reader.Has(kExitReasonOffset, 1)) {
        // The id has used 4 bytes, so skipping 16 more reaches byte 20. With a length of 30 the
        // next read takes 10 bytes; with a length of 100 it takes 64, not 80.
        reader.Skip(kExitReasonOffset - 4);
        const std::string_view field = reader.Bytes(std::min<size_t>(length - kExitReasonOffset, kExitReasonBytes));
        // Cuts at the first zero byte. If there is none, find returns npos and substr keeps the
        // whole field.
        reason.assign(field.substr(0, field.find('\0')));
    }
    const std::string picture = LoadCharacterPicture(user.character, 1);
    auto* box = new CExitRequestBox;
    AddChild(box);
    // Both buttons send the same event with the requester's id; the last value tells them apart, 1
    // for agree and 0 for refuse.
    const ObjectEvent agree = MakeObjectEvent(GetId(), Wire(UiEvent::ViewAnswerExit), requester, 1);
    const ObjectEvent refuse = MakeObjectEvent(GetId(), Wire(UiEvent::ViewAnswerExit), requester, 0);
    box->ShowRequest(user.name, reason, picture.empty() ? nullptr : picture.c_str(), &agree, &refuse,
                     kExitRequestSeconds);
    box->SetDraggable(true);
    box->SetZ(90000.0);
    box->Refresh();
    SceneObject::PlaySound("SndHi", 1, nullptr);
    PopUpNotice(box);
}
