/*
 * Turns events of the input bar into silver transfers and into showing the menu and windows around
 * them. A chosen amount goes to QuickSetSilver, which deposits a surplus at once; for a shortfall
 * it either withdraws directly or opens the keypad. The keypad answers later with an event, and
 * TakeSilver then resumes with the amount kept in m_pending. Menu and windows are created once as
 * children of the bar and afterwards only shown and hidden, so their pointers stay null until the
 * first successful creation.
 */
#include "panels/safebox/input_bar_silver_ops.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "engine/core/layout_object.h"
#include "engine/core/scene_object.h"
#include "engine/graphics/image_descriptor.h"
#include "engine/widgets/button.h"
#include "engine/widgets/skin/popup_menu.h"
#include "panels/safebox/safe_box_dlg.h"
#include "panels/safebox/safe_box_services.h"
#include "platform/markup_text.h"
#include "panels/safebox/set_deposit_dlg.h"

namespace {

// The deposit menu's colours (COLORREF) in the mahjong layer and in the game frame.
struct DepositMenuLook {
    uint32_t back, border, hover, pressed, lineUpper, lineLower;
};
constexpr DepositMenuLook kMahjongMenuLook{0xE6EDD4, 0x708359, 0xCBD6C0, 0xCBD6C0, 0xDAE3D0, 0xE9EFDD};
constexpr DepositMenuLook kFrameMenuLook{0xBEDCD2, 0x0A503C, 0x55C8E1, 0x006000, 0xAFC8BE, 0xC8E6DC};
// Where the deposit menu opens: above the input bar, 50 pixels from the panel's right edge.
constexpr int kMenuRightGap = 50;
// Pixels between the safe box and the keypad opened beside it.
constexpr double kKeyPadGap = 6;

Markup AmountCaption(int32_t amount) { return FormatMarkup("%d 两", int(amount)); }

}  // namespace

// Both event pointers are null, so closing the box reports nothing back to the bar.
void CInputBarSilver::Outcome(const std::string& text, int style, bool gameBox) {
    if (m_services)
        m_services->ShowMessageBox(m_bar, EscapeRichText(text), nullptr, nullptr, kOutcomeSeconds, style, kOutcomeFace,
                                   gameBox);
}

void CInputBarSilver::CentreInView(SceneObject* o) {
    if (o && m_bar) o->MoveTo(m_bar->GetViewWidth() / 2.0, m_bar->GetViewHeight() / 2.0);
}

bool CInputBarSilver::HandleEvent(const ObjectEvent* ev) {
    switch (ev->code) {
    case Wire(UiEvent::InputOpenSafebox):
        OpenSafeBox();
        ShowDepositMenu(0);
        return true;
    case Wire(UiEvent::InputQuicksetDialog):
        OpenQuickSetDialog();
        ShowDepositMenu(0);
        return true;
    case Wire(UiEvent::InputQuicksetPreset):
        // The event carries an index into m_presets, not an amount. An index out of range sets
        // nothing, yet the menu still closes.
        if (ev->p1 >= 0 && ev->p1 < kQuickAmountCount) QuickSetSilver(m_presets[ev->p1]);
        ShowDepositMenu(0);
        return true;
    case Wire(UiEvent::InputQuicksetAmount):
        // Here p1 is the amount itself.
        QuickSetSilver(int32_t(ev->p1));
        return true;
    case Wire(SafeBoxEvent::InputKeypadDone):
        // Target 0 stands for m_pending, which QuickSetSilver stored before it opened the keypad;
        // the event itself brings no amount.
        TakeSilver(0, GetKeyPadProof());
        return true;
    case Wire(UiEvent::InputClickOutside):
        OnClickOutside(ev);
        return true;
    default:
        return false;
    }
}

void CInputBarSilver::LoadQuickAmounts() {
    // The leading :: picks the free function; without it the name would find this member, which
    // takes no arguments.
    if (m_services) ::LoadQuickAmounts(m_services->GetUserDataFile(), m_presets);
}

// Does nothing once a menu exists, so later changes of the presets reach the captions through
// RefreshDepositMenu. m_menu is set only at the end, when the menu is complete and hidden.
void CInputBarSilver::CreateDepositMenu(int width, int rowHeight, bool frameLayer) {
    if (m_menu || !m_bar) return;
    // The game frame's menu and the mahjong layer's differ in colours only.
    const DepositMenuLook& look = frameLayer ? kFrameMenuLook : kMahjongMenuLook;
    auto* menu = new CPopupMenu;
    m_bar->AddChild(menu);
    if (!menu->IsAttached()) {
        delete menu;
        return;
    }
    menu->Create(width + 2, rowHeight, 12, look.back);
    menu->SetZ(m_bar->GetZ() + 100);
    const uint32_t bar = m_bar->GetId();
    for (int i = 0; i < kQuickAmountCount; ++i) {
        // The event holds the preset's index, so an entry stays right when m_presets changes and
        // only its caption needs renewing.
        menu->AddItem(AmountCaption(m_presets[i]), MakeObjectEvent(bar, Wire(UiEvent::InputQuicksetPreset), i, 0), 0,
                      0);
        menu->AddSeparator();
    }
    menu->AddItem("快速设银", MakeObjectEvent(bar, Wire(UiEvent::InputQuicksetDialog), 0, 0), 0, 0);
    menu->AddSeparator();
    menu->AddItem("保 险 箱", MakeObjectEvent(bar, Wire(UiEvent::InputOpenSafebox), 0, 0), 0, 0);
    menu->SetBorderColour(look.border);
    menu->SetItemColours(look.back, look.hover, look.pressed);
    menu->CentreItemTexts();
    menu->SetItemLineColours(look.lineUpper, look.lineLower);
    menu->SetSeparatorInset(1);
    // Losing the focus reports to the bar, where OnClickOutside decides whether the deposit button
    // is released.
    menu->BindEvent(EVT_FOCUS_LOST, bar, Wire(UiEvent::InputClickOutside), 0, 0);
    // These indices count entries without separators: the six presets are 0 to 5, the preset
    // dialog is 6 and the safe box 7. They have to move along when kQuickAmountCount or the order
    // of the entries changes.
    const std::pair<int, const char*> icons[] = {{6, "快速设银图标"}, {7, "保险箱图标"}};
    for (const auto& [index, name] : icons)
        if (CPopupMenuList* item = menu->GetItem(index)) {
            PictureInfo icon;
            m_bar->GetPictureInfo(&icon, name, 0);
            item->SetIcon(icon);
            item->DrawState(0);
        }
    menu->Deactivate();
    m_menu = menu;
}

// The button's check serves as the sign that the menu is open, so a second request to show it
// closes it. Without a button each such request opens the menu. Hiding with 0 leaves the check as
// it is.
void CInputBarSilver::ShowDepositMenu(int show) {
    if (!m_menu || !m_bar) return;
    auto* button = dynamic_cast<Button*>(m_bar->FindObjectByName(kDepositButtonName));
    if (show && button && button->IsChecked()) {
        button->SetChecked(false);
        m_bar->SetFocusObject(nullptr);
        m_menu->Deactivate();
    } else if (show) {
        if (button) {
            button->SetChecked(true);
            // The button's tip would lie over the menu's last line: it goes as if the pointer left.
            int32_t at = 0;
            while (ObjectEvent* leave = button->NextEventBinding(EVT_MOUSE_LEAVE, &at))
                if (leave->code == EVT_DEACTIVATE)
                    if (SceneEntity* tip = m_bar->FindObject(leave->target)) tip->HandleEvent(leave);
        }
        m_menu->Activate();
        m_bar->SetFocusObject(m_menu);
        EntityRect view{};
        m_bar->GetViewRect(&view);
        // The view's edges and a bar height of 0 stand in when the side panel or the skin picture
        // is not found.
        double right = view.right, bottom = view.bottom, inputBar = 0;
        // The side panel's layout rectangle (its entity geometry is not where it is laid out) and the
        // input bar's skin height: the menu opens above the input bar.
        if (auto* panel = dynamic_cast<LayoutObject*>(m_bar->FindObjectByName("SubSystem"))) {
            const EntityRect r = panel->GetLayoutRect();
            right = r.right;
            bottom = r.bottom;
        }
        PictureInfo input;
        if (m_bar->GetPictureInfo(&input, "SystemInputBar", 0) && input.image) inputBar = input.height;
        // MoveTo takes the centre. With right 1000, bottom 700, an input bar 30 high and a menu of
        // 100 by 200, the centre is (900, 570): the menu ends at 950, 50 from the edge, and at
        // 670, just above the bar.
        m_menu->MoveTo(int(right - m_menu->GetWidth() / 2 - kMenuRightGap),
                       int(bottom - inputBar - m_menu->GetHeight() / 2));
    } else {
        m_menu->Deactivate();
    }
    RefreshDepositMenu();
}

void CInputBarSilver::RefreshDepositMenu() {
    if (!m_menu) return;
    for (int i = 0; i < kQuickAmountCount; ++i)
        if (CPopupMenuList* item = m_menu->GetItem(i)) item->SetCaption(AmountCaption(m_presets[i]));
    // Centring follows the captions because new amounts change the width of the texts.
    m_menu->CentreItemTexts();
    // Missing services count as no permission. Only the preset rows are switched off; the entries
    // for the preset dialog and the safe box are left alone.
    if (!m_services || !m_services->CanTransferSilver())
        for (int i = 0; i < kQuickAmountCount; ++i)
            if (CPopupMenuList* item = m_menu->GetItem(i)) {
                item->SetBold(1);
                item->DrawState(0);
                item->SetInputEnabledNotify(false);
            }
    m_menu->Refresh();
}

void CInputBarSilver::OnClickOutside(const ObjectEvent* ev) {
    if (!m_bar) return;
    auto* button = dynamic_cast<Button*>(m_bar->FindObjectByName(kDepositButtonName));
    if (!button) return;
    const auto* state = reinterpret_cast<const InputState*>(ev->p2);
    // While the pointer is on the button the check stays, so a ShowDepositMenu(1) from the same
    // click finds it set and closes the menu; released here, that click would open the menu again.
    // A null state counts as outside.
    if (!state || !button->HitTest(state->x, state->y)) button->SetChecked(false);
}

// The service is asked at each opening, also when the window already exists, so the figure shown
// is the one just received in reply[1]. Nothing is built or shown when the request fails.
void CInputBarSilver::OpenSafeBox() {
    if (!m_services || !m_bar) return;
    std::string error;
    uint32_t reply[8] = {};
    m_services->ShowWaitText("正在打开保险箱，请稍等......", 1);
    const int ok = m_services->OpenSafeBox(error, reply);
    // The wait text is taken down before the result is looked at, so it disappears on failure too.
    // The other service calls here keep the same order.
    m_services->ShowWaitText("正在打开保险箱，请稍等......", 0);
    if (!ok) {
        // The server's own text is not shown here.
        Outcome("保险箱打开失败。");
        return;
    }
    const int32_t silver = int32_t(reply[1]);
    if (!m_safeBox) {
        auto* box = new CKwzpSafeBoxDlg(m_services, this);
        m_bar->AddChild(box);
        if (!box->IsAttached()) {
            delete box;
            return;
        }
        box->Create(silver < 0 ? 0 : silver);
        box->SetDraggable(true);
        box->SetZ(kSafeBoxDepth);
        m_safeBox = box;
    }
    // The texts are redrawn only for a changed figure, whereas the buttons are updated each time.
    if (m_safeBox->GetSilver() != silver) {
        m_safeBox->SetSilver(silver);
        m_safeBox->DrawTexts();
    }
    m_safeBox->UpdateButtons();
    CentreInView(m_safeBox);
    m_safeBox->Activate();
    m_safeBox->Refresh();
    m_bar->PlaySound("snd_msg", 1, nullptr);
}

void CInputBarSilver::OpenQuickSetDialog() {
    if (!m_bar) return;
    if (!m_quickSet) {
        auto* dialog = new CSetDepositDlg(m_services);
        m_bar->AddChild(dialog);
        if (!dialog->IsAttached()) {
            delete dialog;
            return;
        }
        dialog->Create();
        dialog->SetZ(kQuickSetDepth);
        dialog->SetDraggable(true);
        m_quickSet = dialog;
    }
    // The presets are handed over at each opening, so the dialog starts from the current amounts
    // rather than from what was left in it.
    m_quickSet->SetAmounts(m_presets);
    CentreInView(m_quickSet);
    m_quickSet->Activate();
    m_quickSet->Refresh();
}

// Compares the target with the current silver and moves the difference. With 500 in hand, a target
// of 300 deposits 200, while a target of 800 needs 300 from the safe box and first asks whether a
// protection password is set.
void CInputBarSilver::QuickSetSilver(int32_t target) {
    if (!m_services) return;
    // Stored before anything else, since the keypad's answer arrives after this method has
    // returned and TakeSilver needs the target then.
    m_pending = target;
    const int32_t silver = m_services->GetOwnSilver();
    if (target == silver) {
        Outcome("当前银子等于设定值。");
        return;
    }
    std::string error;
    // Computed in 64 bits, because two 32-bit values can lie further apart than 32 bits hold:
    // 2000000000 less -2000000000 is 4000000000.
    const int64_t difference = int64_t(target) - silver;
    if (difference < INT32_MIN || difference > INT32_MAX) return;  // no transfer is that large
    if (target < silver) {
        int amount = int(-difference);
        uint32_t result = 0;
        m_services->ShowWaitText("正在存银子，请您稍候......", 1);
        const int ok = m_services->SaveSilver(error, amount, result);
        m_services->ShowWaitText("正在存银子，请您稍候......", 0);
        if (ok) {
            char text[256];
            std::snprintf(text, sizeof text, "设定成功。\r\n\r\n(已经存入保险箱 %d 两，%s当前有银子 %d 两)", amount,
                          OnOneLine(m_services->GetGameTitle()).c_str(), int(target));
            // error serves as the message in both cases: the success text replaces it here,
            // otherwise it goes out as the service left it.
            error = text;
        }
        Outcome(error);
    } else {
        uint32_t reply[6] = {};
        uint32_t result = 0;
        m_services->ShowWaitText("正在查询保护密码，请稍等......", 1);
        const int ok = m_services->QueryProtectPassword(error, reply, result);
        m_services->ShowWaitText("正在查询保护密码，请稍等......", 0);
        // Success means a password is set: reply[1] is the challenge for the keypad, and mode 1
        // sends its answer back to the input bar. Without a password the withdrawal runs at once
        // with proof 0; another failure is only reported.
        if (ok)
            ShowNumKeyPad(1, int32_t(reply[1]), 1);
        else if (result == RC_NO_PROTECT_PASSWORD)
            TakeSilver(target, 0);
        else
            Outcome(error);
    }
    // A hidden safe box needs no refresh, as OpenSafeBox asks for the figure again.
    if (m_safeBox && m_safeBox->IsActive()) m_safeBox->RefreshSilver();
}

void CInputBarSilver::TakeSilver(int32_t target, int32_t proof) {
    if (!m_services) return;
    // Read anew, because the silver may have changed while the keypad was open. For a target of
    // 1000 that started from 400, a balance of 700 by now means 300 are taken, not 600.
    const int32_t silver = m_services->GetOwnSilver();
    if (target == 0) target = m_pending;
    // When the silver has reached the target in the meantime, it ends without a message.
    if (target <= silver || int64_t(target) - silver > INT32_MAX) return;
    const int amount = int(int64_t(target) - silver);
    std::string error;
    uint32_t result = 0;
    m_services->ShowWaitText("正在取银子，请您稍等......", 1);
    const int ok = m_services->TakeSilver(error, amount, uint32_t(proof), result);
    m_services->ShowWaitText("正在取银子，请您稍等......", 0);
    if (!ok) {
        // Recharging helps with silver, not with a wrong password.
        if (IsPasswordRefusal(result))
            Outcome(error);
        else
            Outcome(error, 0x31, true);
        return;
    }
    char text[256];
    std::snprintf(text, sizeof text, "设定成功。\r\n\r\n(已经从保险箱中取出 %d 两，%s当前有银子 %d 两)", amount,
                  OnOneLine(m_services->GetGameTitle()).c_str(), int(target));
    Outcome(text);
}

// Hiding works through the keypad's Close, which also wipes the digits. Showing sets challenge,
// digits and mode before Activate, which shuffles the keys and brings the keypad up.
void CInputBarSilver::ShowNumKeyPad(int show, int32_t challenge, int mode) {
    if (!show) {
        if (m_keyPad) m_keyPad->Close();
        return;
    }
    if (!m_bar) return;
    if (!m_keyPad) {
        auto* pad = new CNumKeyPadDlg(m_services);
        m_bar->AddChild(pad);
        if (!pad->IsAttached()) {
            delete pad;
            return;
        }
        pad->Create(challenge);
        pad->SetDraggable(true);
        pad->SetZ(kKeyPadDepth);
        m_keyPad = pad;
    }
    // A keypad already open keeps its challenge and the digits entered so far, which belong
    // together.
    if (m_keyPad->IsActive()) return;
    // Needed for a reused keypad: Create took the challenge of the first showing only, and each
    // password query brings its own.
    m_keyPad->SetChallenge(challenge);
    m_keyPad->Clear();
    m_keyPad->SetMode(mode);
    PlaceKeyPad();
    m_keyPad->Activate();
    m_keyPad->Refresh();
}

void CInputBarSilver::PlaceKeyPad() {
    // Centred first, so that the early returns below leave a valid position.
    CentreInView(m_keyPad);
    if (!m_keyPad || !m_bar || !m_safeBox || !m_safeBox->IsActive()) return;
    // Beside the open safe box, on the table's side first (the side panel lies to the right), so
    // the box's figure and buttons stay in sight. Where neither side has room the box moves aside
    // and the two stand side by side in the middle; where the two do not fit, centred.
    const double W = m_bar->GetViewWidth(), H = m_bar->GetViewHeight();
    const double w = m_keyPad->GetWidth(), h = m_keyPad->GetHeight(), boxW = m_safeBox->GetWidth();
    double x = 0;
    // With a box from 300 to 700 and a keypad 200 wide, 300 - 6 - 200 leaves 94, so the keypad
    // goes to the left with its centre at 194.
    if (m_safeBox->GetLeft() - kKeyPadGap - w >= 0) {
        x = m_safeBox->GetLeft() - kKeyPadGap - w / 2;
    } else if (m_safeBox->GetRight() + kKeyPadGap + w <= W) {
        x = m_safeBox->GetRight() + kKeyPadGap + w / 2;
    } else if (w + kKeyPadGap + boxW <= W) {
        // In a view 800 wide, a centred box of 400 leaves neither side enough for a keypad of 200.
        // The pair takes 606, so left is 97: the keypad is centred at 197 and the box moves to
        // 503, with 97 free on both sides.
        const double left = (W - w - kKeyPadGap - boxW) / 2;
        x = left + w / 2;
        m_safeBox->MoveTo(left + w + kKeyPadGap + boxW / 2, m_safeBox->GetY());
        m_safeBox->Refresh();
    } else {
        return;
    }
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires. A keypad 220 high in a view of 200 gets 110 for both, so its top stays at 0 and
    // the bottom runs over.
    const double y = std::clamp(m_safeBox->GetY(), h / 2, std::max(h / 2, H - h / 2));
    m_keyPad->MoveTo(x, y);
}

// Without a keypad the proof is 0, the same value that is passed when no password is set.
int32_t CInputBarSilver::GetKeyPadProof() { return m_keyPad ? m_keyPad->GetProof() : 0; }

void CInputBarSilver::RecentreChildren() {
    if (m_safeBox) m_safeBox->RecentreChildren();
}
