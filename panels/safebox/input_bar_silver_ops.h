// The input bar's silver operations: the deposit menu with its six presets, the one-step setting
// of the game silver to an amount (the surplus into the safe box, the shortfall out of it behind
// the protection-password keypad), the safe box window, the preset dialog and the keypad, all
// built on first use as children of the input bar. The input bar owns one of these and hands
// its operations and its events to it. UI thread only.
#pragma once
#include <cstdint>

#include "engine/core/object_event.h"
#include "panels/safebox/deposit_amounts.h"
#include "panels/safebox/num_keypad_dlg.h"

class CNumKeyPadDlg;
class CSafeBoxDlg;
class CSetDepositDlg;
class CPopupMenu;
class SafeBoxServices;
class SceneObject;

constexpr const char* kDepositButtonName = "系统栏划银按钮";

class CInputBarSilver : public KeyPadOwner {
public:
    // bar: the input bar, parent of everything built here; services: the application's side.
    CInputBarSilver(SceneObject* bar, SafeBoxServices* services) : m_bar(bar), m_services(services) {}

    // The input bar's events of the silver operations (80000021, 80000078 .. 80000081,
    // 80010000); true when the event was one of them.
    bool HandleEvent(const ObjectEvent* ev);

    void LoadQuickAmounts();
    // frameLayer: the game frame's colours, else the mahjong layer's.
    void CreateDepositMenu(int width, int rowHeight, bool frameLayer = false);
    // 1: toggles the menu (and the deposit button's check); 0: hides it.
    void ShowDepositMenu(int show);
    void RefreshDepositMenu();
    void OpenSafeBox();
    void OpenQuickSetDialog();
    // Sets the game silver to target in one step.
    void QuickSetSilver(int32_t target);
    // Takes what the game silver lacks to reach target (0: the pending target) with the proof.
    void TakeSilver(int32_t target, int32_t proof);
    // The deposit button is released unless the pointer (the input state of p2) is on it.
    void OnClickOutside(const ObjectEvent* ev);
    // After the bar's layout: the safe box's shown transfer dialogs are centred again.
    void RecentreChildren();

    void ShowNumKeyPad(int show, int32_t challenge, int mode) override;
    int32_t GetKeyPadProof() override;

    int32_t GetPendingTarget() const { return m_pending; }
    int32_t GetQuickAmount(int i) const { return i >= 0 && i < kQuickAmountCount ? m_presets[i] : 0; }
    CSafeBoxDlg* GetSafeBox() const { return m_safeBox; }
    CSetDepositDlg* GetQuickSetDialog() const { return m_quickSet; }
    CNumKeyPadDlg* GetKeyPad() const { return m_keyPad; }
    CPopupMenu* GetDepositMenu() const { return m_menu; }

private:
    // text is plain: it is shown as it is.
    void Outcome(const std::string& text, int style = 0x30, bool gameBox = false);
    void CentreInView(SceneObject* o);
    // The keypad beside the open safe box (it covers none of the box's controls), else centred.
    void PlaceKeyPad();

    SceneObject* m_bar;
    SafeBoxServices* m_services;
    CSafeBoxDlg* m_safeBox = nullptr;
    CSetDepositDlg* m_quickSet = nullptr;
    CNumKeyPadDlg* m_keyPad = nullptr;
    CPopupMenu* m_menu = nullptr;
    int32_t m_pending = 0;
    int32_t m_presets[kQuickAmountCount] = {};
};
