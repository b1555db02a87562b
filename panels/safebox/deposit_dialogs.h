// The safe box's two transfer dialogs: "SaveDepositDlg" moves game silver into the safe box,
// "TakeDepositDlg" moves safe-box silver into the game (with the keypad's proof unless the user
// has no protection password). Each offers the amounts that went through before in its
// drop-down and remembers up to six of them. Children of the safe box window. UI thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "panels/safebox/frame_dialog.h"

class CDropDownCombo;
class KeyPadOwner;

// The part both dialogs share: the amount field with its history.
class CDepositDialogBase : public CFrameDialog {
public:
    CDepositDialogBase(SafeBoxServices* services, const char* historyKey)
        : CFrameDialog(services), m_historyKey(historyKey) {}

    void SetTitleText(const std::string& gameTitle) { m_gameTitle = gameTitle; }
    // Each opening starts from an empty field, so a typed amount never joins the last one; an
    // amount the server offered instead (deposit result 60092) is kept for that one opening.
    void FocusAmount();
    void LoadHistory();
    void FillHistory();
    // After a success: a new amount joins the list and the drop-down, and the list is written.
    void SaveHistory();

    int32_t GetAmount() const { return m_amount; }
    CDropDownCombo* GetAmountField() const { return m_field; }
    const std::vector<int32_t>& GetHistory() const { return m_history; }

protected:
    // The dialog's frame, canvas, field and buttons; the field fieldWidth pixels wide, its left edge
    // fieldLeft pixels into the canvas on the row whose text top is fieldTop.
    void Build(const char* name, const Markup& title, int fieldLeft, int fieldWidth, int fieldTop, uint32_t okCode,
               uint32_t cancelCode);
    // The field's amount, or 0 (with "请输入银子数额。" shown) when it holds none.
    int32_t ReadAmount();
    // The hall's title in large type on one line from x to the canvas's right edge: smaller, then
    // cut, when it is long.
    void TitleText(int x, int y);
    int ContentHeight() const { return m_clientHeight - 30; }
    int ContentWidth() const { return m_clientWidth - 30; }

    std::string m_gameTitle;
    const char* m_historyKey;
    int32_t m_amount = 0;
    bool m_offered = false;  // the field holds the amount a refusal offered
    CDropDownCombo* m_field = nullptr;
    std::vector<int32_t> m_history;
};

class CSaveDepositDlg : public CDepositDialogBase {
public:
    explicit CSaveDepositDlg(SafeBoxServices* services) : CDepositDialogBase(services, "Save") {}

    uint32_t HandleEvent(const ObjectEvent* ev) override;
    virtual void Create(const std::string& gameTitle);
    // OK: asks for confirmation and hides the dialog.
    virtual void Confirm();
    // The confirmed deposit.
    virtual void Deposit();
};

class CTakeDepositDlg : public CDepositDialogBase {
public:
    CTakeDepositDlg(SafeBoxServices* services, KeyPadOwner* keyPad)
        : CDepositDialogBase(services, "Take"), m_keyPad(keyPad) {}

    uint32_t HandleEvent(const ObjectEvent* ev) override;
    virtual void Create(const std::string& gameTitle);
    // OK: the protection-password query; the keypad, or the take at once without a password.
    virtual void Confirm();
    virtual void Take(uint32_t proof);

protected:
    // result: the server's result code of the refused take.
    virtual void ShowTakeFailure(const std::string& text, uint32_t result);

    KeyPadOwner* m_keyPad;
};

// This game's take dialog: a failure's box carries the recharge button, unless the protection
// password was the cause.
class CKwzpTakeDepositDlg : public CTakeDepositDlg {
public:
    using CTakeDepositDlg::CTakeDepositDlg;

protected:
    void ShowTakeFailure(const std::string& text, uint32_t result) override;
};
