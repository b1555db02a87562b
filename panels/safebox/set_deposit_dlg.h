// The quick-set dialog "SetDepositDlg": the six preset amounts of the input bar's deposit menu,
// saved into [FIXDEPOSIT] of the per-user file. A child of the input bar. UI thread only.
#pragma once
#include <cstdint>

#include "panels/safebox/deposit_amounts.h"
#include "panels/safebox/frame_dialog.h"

class CInputBoxBkg;

class CSetDepositDlg : public CFrameDialog {
public:
    explicit CSetDepositDlg(SafeBoxServices* services) : CFrameDialog(services) {}

    uint32_t HandleEvent(const ObjectEvent* ev) override;
    virtual void Create();
    // Each field shows its amount again.
    void SetAmounts(const int32_t amounts[kQuickAmountCount]);
    // Every field's value (an empty one 0) into the file, then the dialog closes.
    virtual void Save();

    int32_t GetAmount(int i) const { return i >= 0 && i < kQuickAmountCount ? m_amounts[i] : 0; }
    CInputBoxBkg* GetField(int i) const { return i >= 0 && i < kQuickAmountCount ? m_fields[i] : nullptr; }

private:
    int32_t m_amounts[kQuickAmountCount] = {};
    CInputBoxBkg* m_fields[kQuickAmountCount] = {};
};
