/*
 * Lets the user edit the preset amounts in numbered rows and stores them on confirmation. Create
 * builds the fields, SetAmounts fills them, and Save parses them back into m_amounts and the
 * user's file. Create has to come before SetAmounts, or the amounts are kept but not shown.
 * Cancelling only closes the dialog, so m_amounts holds the last set or saved values, not what is
 * being typed.
 */
#include "panels/safebox/set_deposit_dlg.h"

#include <cstdio>

#include "engine/core/surface_entity.h"
#include "engine/widgets/widget_support.h"
#include "engine/widgets/skin/input_edit.h"
#include "panels/safebox/safe_box_services.h"

namespace {

constexpr int kSetDepositWidth = 260, kSetDepositHeight = 270, kSetDepositInset = 15;
// Eight characters allow at most 99999999, which fits an int32_t.
constexpr int kSetDepositFieldWidth = 90, kSetDepositFieldMaxLength = 8;
constexpr uint32_t kSetDepositSeparatorColour = 0x64A08C;

}  // namespace

void CSetDepositDlg::Create() {
    CreateFrame("SetDepositDlg", kSetDepositWidth, kSetDepositHeight, "快速设银");
    CreateCanvas(kSetDepositInset);
    // The canvas is 230 by 240, so the separator lies at 5 * 240 / 6 + 5 = 205, below the last
    // row's text at 40 + 25 * 5 = 165.
    const int W = kSetDepositWidth - 2 * kSetDepositInset, H = kSetDepositHeight - 2 * kSetDepositInset;
    if (m_canvas) {
        m_canvas->SetFont(12, 400, "宋体");
        m_canvas->SetTextColour(0, 1.0);
        m_canvas->DrawWrappedText("你可以直接把游戏当前银子设置为下面六个设定值中的一个。", 0);
        m_canvas->SetTextColour(kSetDepositSeparatorColour, 1.0);
        m_canvas->DrawLine(0, 5 * H / 6 + 5, W - 1, 5 * H / 6 + 5);
    }
    for (int i = 0; i < kQuickAmountCount; ++i) {
        CanvasText(40, 40 + 25 * i, FormatMarkup("%d.", i + 1));
        CanvasText(165, 40 + 25 * i, "两");
        auto* field = new CInputBoxBkg;
        AddChild(field);
        // A field that fails to attach leaves its slot null; the other rows are still built, and
        // SetAmounts and Save skip the gap.
        if (!field->IsAttached()) {
            delete field;
            continue;
        }
        field->SetWidth(kSetDepositFieldWidth);
        field->SetMaxLength(kSetDepositFieldMaxLength);
        field->MoveTo(ClientLeft() + kSetDepositInset + 110, ClientTop() + kSetDepositInset + 47 + 25 * i);
        field->SetZ(GetZ() + 0.02);
        AttachComponent(field, CF_FOLLOW_ALL);
        m_fields[i] = field;
    }
    if (m_canvas) m_canvas->Refresh();
    const double y = kSetDepositHeight * 7.0 / 8.0 + 2;
    AddButton(kFrameButtonSkin, "确定", Wire(SafeBoxEvent::SetDepositSave), kSetDepositWidth / 2.0 - 12 - 36, y);
    AddButton(kFrameButtonSkin, "取消", Wire(SafeBoxEvent::SetDepositClose), kSetDepositWidth / 2.0 + 12 + 36, y);
    AddCloseButton(Wire(SafeBoxEvent::SetDepositClose));
}

void CSetDepositDlg::SetAmounts(const int32_t amounts[kQuickAmountCount]) {
    for (int i = 0; i < kQuickAmountCount; ++i) {
        m_amounts[i] = amounts[i];
        if (!m_fields[i]) continue;
        // AppendText adds to what is there, so the old text has to go first.
        m_fields[i]->Clear();
        m_fields[i]->AppendText(FormatMarkup("%d", int(amounts[i])));
    }
}

void CSetDepositDlg::Save() {
    const std::string file = m_services ? m_services->GetUserDataFile() : std::string();
    for (int i = 0; i < kQuickAmountCount; ++i) {
        // A row without a field keeps its earlier amount, both in memory and in the file.
        if (!m_fields[i]) continue;
        const int32_t value = ParseAmountText(m_fields[i]->GetTextString());
        m_amounts[i] = value;
        // Without a file name the values last only as long as this dialog object.
        if (!file.empty()) SaveQuickAmount(file, i, value);
    }
    Close();
}

uint32_t CSetDepositDlg::HandleEvent(const ObjectEvent* ev) {
    switch (ev->code) {
    case Wire(SafeBoxEvent::SetDepositSave):
        Save();
        break;
    case Wire(SafeBoxEvent::SetDepositClose):
        Close();
        break;
    default:
        break;
    }
    return CFrameDialog::HandleEvent(ev);
}
