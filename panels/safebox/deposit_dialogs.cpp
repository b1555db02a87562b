/*
 * Takes a transfer from the amount field to the server request. Build wires the buttons to event
 * codes, which each HandleEvent turns into Confirm, Deposit or Take. Confirm stores the amount in
 * m_amount, and the later steps work from that, since the dialog may be closed by then. A deposit
 * goes on through a confirmation box, a take through the password query and, if needed, the
 * keypad. Success updates the history and refreshes the safe box, which closes once the success
 * box is answered.
 */
#include "panels/safebox/deposit_dialogs.h"

#include <cstdio>

#include "engine/core/surface_entity.h"
#include "engine/widgets/rich_text_markup.h"
#include "engine/widgets/widget_support.h"
#include "engine/widgets/skin/input_edit.h"
#include "panels/safebox/deposit_amounts.h"
#include "panels/safebox/num_keypad_dlg.h"
#include "panels/safebox/safe_box_services.h"
#include "platform/markup_text.h"

namespace {

// The inset comes off both sides, leaving a canvas of 230 by 160. ContentWidth and ContentHeight
// subtract a literal 30, so they must change together with kInset.
constexpr int kClientWidth = 260, kClientHeight = 190, kInset = 15;
// Wide enough for seven digits beside the drop-down button (100 pixels showed fewer than six).
constexpr int kDepositFieldLeft = 27, kDepositFieldWidth = 125, kTakeFieldLeft = 88, kTakeFieldWidth = 112;
// Eight digits reach exactly kMaxFieldAmount, so a typed amount that went through can be read back
// from the history.
constexpr int kFieldMaxLength = 8;
constexpr uint32_t kSeparatorColour = 0x64A08C;

}  // namespace

// ---- shared ------------------------------------------------------------------------------------

void CDepositDialogBase::Build(const char* name, const Markup& title, int fieldLeft, int fieldWidth, int fieldTop,
                               uint32_t okCode, uint32_t cancelCode) {
    CreateFrame(name, kClientWidth, kClientHeight, title);
    CreateCanvas(kInset);
    const int H = ContentHeight();
    if (m_canvas) {
        m_canvas->SetTextColour(kSeparatorColour, 1.0);
        // For a content height of 160 the line lies at 106 + 15 = 121, above the buttons.
        m_canvas->DrawLine(0, 4 * H / 6 + 15, ContentWidth() - 1, 4 * H / 6 + 15);
    }
    m_field = new CDropDownCombo;
    AddChild(m_field);
    // A field that could not be attached has no parent to own it, so it is deleted here; the null
    // pointer is what the other methods test for.
    if (!m_field->IsAttached()) {
        delete m_field;
        m_field = nullptr;
    } else {
        m_field->SetWidth(fieldWidth);
        m_field->SetMaxLength(kFieldMaxLength);
        // MoveTo takes the centre, hence the half width: the deposit field's centre is 15 + 27 +
        // 62.5 = 104.5 pixels from the client's left edge.
        m_field->MoveTo(ClientLeft() + kInset + fieldLeft + fieldWidth / 2.0, ClientTop() + kInset + fieldTop + 6);
        m_field->SetZ(GetZ() + 0.02);
        AttachComponent(m_field, CF_FOLLOW_ALL);
    }
    // Runs after the field is made, because FillHistory copies the loaded amounts into its
    // drop-down and does nothing without it.
    LoadHistory();
    FillHistory();
    const double y = kClientHeight * 7.0 / 8.0 - 2;
    // The centres lie 48 pixels either side of the middle, at 82 and 178.
    AddButton(kFrameButtonSkin, "确定", okCode, kClientWidth / 2.0 - 12 - 36, y);
    AddButton(kFrameButtonSkin, "取消", cancelCode, kClientWidth / 2.0 + 12 + 36, y);
    AddCloseButton(cancelCode);
    if (m_canvas) m_canvas->Refresh();
}

void CDepositDialogBase::FocusAmount() {
    if (!m_field) return;
    if (!m_offered) m_field->Clear();
    // Dropped after one use, so the opening after this one starts empty again.
    m_offered = false;
    m_field->Focus();
}

void CDepositDialogBase::LoadHistory() {
    m_history =
        m_services ? LoadDepositHistory(m_services->GetDepositHistoryFile(), m_historyKey) : std::vector<int32_t>{};
}

void CDepositDialogBase::FillHistory() {
    if (!m_field) return;
    for (int32_t amount : m_history) m_field->AddHistory(std::to_string(amount).c_str());
}

void CDepositDialogBase::SaveHistory() {
    // An amount already held ends here: no second drop-down line and no file write.
    if (!AddDepositHistory(m_history, m_amount)) return;
    if (m_field) m_field->AddHistory(std::to_string(m_amount).c_str());
    if (m_services) SaveDepositHistory(m_services->GetDepositHistoryFile(), m_historyKey, m_history);
}

void CDepositDialogBase::TitleText(int x, int y) {
    // Fitted before escaping, so the width is measured on the plain title and a cut cannot split
    // an escape.
    const FittedLine title = FitOneLine(m_gameTitle, 20, 12, ContentWidth() - x - 4);
    CanvasText(x, y, EscapeName(title.text), title.height, 800);
}

int32_t CDepositDialogBase::ReadAmount() {
    const int32_t amount = m_field ? ParseAmountText(m_field->GetTextString()) : 0;
    // Zero, negative and unreadable text all fail this test and lead to the prompt.
    if (amount >= 1) return amount;
    Message("请输入银子数额。");
    return 0;
}

// ---- deposit -----------------------------------------------------------------------------------

void CSaveDepositDlg::Create(const std::string& gameTitle) {
    SetTitleText(gameTitle);
    const int H = kClientHeight - 2 * kInset;
    // Build creates the canvas, so the texts must come after it. With H at 160 the field's row is
    // 69 and the title's row is 22.
    Build("SaveDepositDlg", "存入保险箱", kDepositFieldLeft, kDepositFieldWidth, 2 * H / 5 + 5,
          Wire(SafeBoxEvent::SaveConfirm), Wire(SafeBoxEvent::SaveClose));
    CanvasText(0, H / 7, "从");
    TitleText(25, H / 7 - 6);
    CanvasText(0, 2 * H / 5 + 5, "划出");
    CanvasText(kDepositFieldLeft + kDepositFieldWidth + 4, 2 * H / 5 + 5, "两存入保险箱");
    // Build refreshed the canvas before these texts were drawn, so it is refreshed again.
    if (m_canvas) m_canvas->Refresh();
}

void CSaveDepositDlg::Confirm() {
    const int32_t amount = ReadAmount();
    if (amount < 1) return;
    m_amount = amount;
    char text[256];
    std::snprintf(text, sizeof text, "确定要从【%s】划出【%d两】银子到保险箱?", OnOneLine(m_gameTitle).c_str(),
                  int(m_amount));
    // The user's own decision: the box waits for it rather than cancelling silently after a while.
    Message(text, Wire(SafeBoxEvent::SaveDeposit), 0x35, false, 0);
    // The confirmation box answers later with SaveDeposit, when this dialog is already closed;
    // m_amount carries the figure across.
    Close();
}

void CSaveDepositDlg::Deposit() {
    if (!m_services || m_amount < 1) return;
    std::string error;
    uint32_t result = 0;
    m_services->ShowWaitText("正在存银子，请您稍候......", 1);
    // m_amount is passed by reference and may come back changed, so what follows uses the server's
    // figure.
    const int ok = m_services->SaveSilver(error, m_amount, result);
    // Taken down before the outcome is looked at, so a failure does not leave the wait text
    // standing.
    m_services->ShowWaitText("正在存银子，请您稍候......", 0);
    if (!ok) {
        Message(error);
        // If 5000 was asked and m_amount came back as 3000, the field now shows 3000, and
        // m_offered stops the next FocusAmount from clearing it.
        if (result == RC_DEPOSIT_LOWERED && m_field) {
            m_field->Clear();
            m_field->AppendText(FormatMarkup("%d", int(m_amount)));
            m_offered = true;
        }
        return;
    }
    Deliver("SafeBoxDlg", Wire(SafeBoxEvent::Refresh));
    SaveHistory();
    Message("银子已经存入保险箱！", Wire(SafeBoxEvent::DepositDoneOk));
}

uint32_t CSaveDepositDlg::HandleEvent(const ObjectEvent* ev) {
    switch (ev->code) {
    case Wire(SafeBoxEvent::DepositDoneOk):
        Deliver("SafeBoxDlg", Wire(SafeBoxEvent::Close));
        break;
    case Wire(SafeBoxEvent::SaveConfirm):
        Confirm();
        break;
    case Wire(SafeBoxEvent::SaveClose):
        Close();
        break;
    case Wire(SafeBoxEvent::SaveDeposit):
        Deposit();
        break;
    default:
        break;
    }
    // Handled events go on to the frame as well; the cases above do not consume them.
    return CFrameDialog::HandleEvent(ev);
}

// ---- take --------------------------------------------------------------------------------------

void CTakeDepositDlg::Create(const std::string& gameTitle) {
    SetTitleText(gameTitle);
    const int H = kClientHeight - 2 * kInset, W = kClientWidth - 2 * kInset;
    // The field spans 88 to 200 on the canvas, between the label at 0 and the unit at W - 26 =
    // 204.
    Build("TakeDepositDlg", "划拨到游戏", kTakeFieldLeft, kTakeFieldWidth, H / 7, Wire(SafeBoxEvent::TakeConfirm),
          Wire(SafeBoxEvent::TakeClose));
    CanvasText(0, H / 7, "从保险箱中取出");
    CanvasText(W - 26, H / 7, "两");
    CanvasText(0, 2 * H / 5 + 5, "到");
    TitleText(16, 2 * H / 5 - 1);
    if (m_canvas) m_canvas->Refresh();
}

void CTakeDepositDlg::Confirm() {
    const int32_t amount = ReadAmount();
    if (amount < 1 || !m_services) return;
    m_amount = amount;
    std::string error;
    uint32_t reply[6] = {};
    uint32_t result = 0;
    m_services->ShowWaitText("正在查询保护密码，请稍等......", 1);
    // Three outcomes: a password exists and the keypad opens, there is none and the take runs at
    // once, or the query failed and the dialog stays open with the error.
    const int ok = m_services->QueryProtectPassword(error, reply, result);
    m_services->ShowWaitText("正在查询保护密码，请稍等......", 0);
    if (ok) {
        if (m_keyPad) m_keyPad->ShowNumKeyPad(1, int32_t(reply[1]), 0);
        // The take is only suspended here: TakeWithProof resumes it later with the m_amount stored
        // above.
        Close();
    } else if (result == RC_NO_PROTECT_PASSWORD) {
        // No password: no proof, whatever an earlier keypad left behind.
        Take(0);
        Close();
    } else {
        Message(error);
    }
}

void CTakeDepositDlg::Take(uint32_t proof) {
    if (!m_services || m_amount < 1) return;
    std::string error;
    uint32_t result = 0;
    m_services->ShowWaitText("正在取银子，请您稍等......", 1);
    const int ok = m_services->TakeSilver(error, m_amount, proof, result);
    m_services->ShowWaitText("正在取银子，请您稍等......", 0);
    if (!ok) {
        ShowTakeFailure(error, result);
        return;
    }
    // TakeSilver gets the amount by value, so the history records just what Confirm read.
    SaveHistory();
    Deliver("SafeBoxDlg", Wire(SafeBoxEvent::Refresh));
    Message("银子已经成功划入 " + OnOneLine(m_gameTitle), Wire(SafeBoxEvent::DepositDoneOk));
}

void CTakeDepositDlg::ShowTakeFailure(const std::string& text, uint32_t) { Message(text); }

// Only Take reports through this hook; a failed password query in Confirm shows its plain box in
// this dialog too.
void CKwzpTakeDepositDlg::ShowTakeFailure(const std::string& text, uint32_t result) {
    if (IsPasswordRefusal(result))
        Message(text);
    else
        Message(text, 0, 0x31, true);
}

uint32_t CTakeDepositDlg::HandleEvent(const ObjectEvent* ev) {
    switch (ev->code) {
    case Wire(SafeBoxEvent::DepositDoneOk):
        Deliver("SafeBoxDlg", Wire(SafeBoxEvent::Close));
        break;
    case Wire(SafeBoxEvent::TakeConfirm):
        Confirm();
        break;
    case Wire(SafeBoxEvent::TakeClose):
        Close();
        break;
    case Wire(SafeBoxEvent::TakeWithProof):
        // The proof is fetched when the event arrives, not when the keypad opens; without a keypad
        // it is 0, as for a user with no password.
        Take(uint32_t(m_keyPad ? m_keyPad->GetKeyPadProof() : 0));
        break;
    default:
        break;
    }
    return CFrameDialog::HandleEvent(ev);
}
