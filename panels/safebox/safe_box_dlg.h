// The safe box window "SafeBoxDlg": the silver the user keeps in the platform's safe box and the
// doors to the two transfers. A child of the input bar, built on first use and then shown and
// hidden; its transfer dialogs are its own children. UI thread only.
#pragma once
#include <cstdint>

#include "panels/safebox/frame_dialog.h"

class CSaveDepositDlg;
class CTakeDepositDlg;
class KeyPadOwner;

class CSafeBoxDlg : public CFrameDialog {
public:
    CSafeBoxDlg(SafeBoxServices* services, KeyPadOwner* keyPad) : CFrameDialog(services), m_keyPad(keyPad) {}

    uint32_t HandleEvent(const ObjectEvent* ev) override;
    virtual void Create(int32_t silver);
    virtual void DrawTexts();
    virtual void OpenDepositDialog();
    virtual void OpenTakeDialog();

    // A negative figure is ignored.
    void SetSilver(int32_t silver);
    int32_t GetSilver() const { return m_silver; }
    // Reloads the figure from the server (no wait text); a failure keeps the old one.
    void RefreshSilver();
    // After the view was resized: the shown transfer dialogs go back to its centre.
    void RecentreChildren();
    // The transfer buttons follow whether transfers are allowed.
    void UpdateButtons();

    CSaveDepositDlg* GetDepositDialog() const { return m_deposit; }
    CTakeDepositDlg* GetTakeDialog() const { return m_take; }
    VisualObject* GetTakeButton() const { return m_takeButton; }
    VisualObject* GetDepositButton() const { return m_depositButton; }

protected:
    virtual void CreateButtons();
    virtual CTakeDepositDlg* MakeTakeDialog();
    void OpenPayPage();

    KeyPadOwner* m_keyPad;
    int32_t m_silver = 0;
    int m_advertHeight = 0;
    int m_frameHeight = 0;
    SurfaceEntity* m_advert = nullptr;
    SurfaceEntity* m_note = nullptr;
    VisualObject* m_takeButton = nullptr;
    VisualObject* m_depositButton = nullptr;
    CSaveDepositDlg* m_deposit = nullptr;
    CTakeDepositDlg* m_take = nullptr;
};

// This game's window: its take dialog is this game's.
class CKwzpSafeBoxDlg : public CSafeBoxDlg {
public:
    using CSafeBoxDlg::CSafeBoxDlg;

protected:
    CTakeDepositDlg* MakeTakeDialog() override;
};
