// The input bar's silver operations: the deposit menu, the safe box, the quick-set dialog and the
// keypad, all done by the bar's CInputBarSilver.
#include "panels/input/input_bar.h"
#include "panels/safebox/input_bar_silver_ops.h"

// The helper is made on the first call and kept, so the bar's silver operations share one object
// and its state. The bar holds the ownership and callers get a borrowed pointer. The services
// pointer is read only when the helper is made: a later change of m_safeBoxServices does not reach
// a helper that already exists.
CInputBarSilver* CInputBar::Silver() {
    if (!m_silver) m_silver = std::make_shared<CInputBarSilver>(this, m_safeBoxServices.get());
    return m_silver.get();
}

// Passes true as the third argument, where CMahjongInputBar's version leaves that argument out.
void CInputBar::CreateDepositMenu(int width, int rowHeight) { Silver()->CreateDepositMenu(width, rowHeight, true); }
void CInputBar::ShowDepositMenu(int show) { Silver()->ShowDepositMenu(show); }
void CInputBar::OpenSafeBox() { Silver()->OpenSafeBox(); }
void CInputBar::OpenQuickSetDialog() { Silver()->OpenQuickSetDialog(); }
void CInputBar::ShowNumKeyPad(int show, int challenge, int mode) { Silver()->ShowNumKeyPad(show, challenge, mode); }
void CInputBar::TakeSilver(int target, int proof) { Silver()->TakeSilver(target, proof); }
int CInputBar::GetKeyPadProof() { return Silver()->GetKeyPadProof(); }
void CInputBar::LoadQuickAmounts() { Silver()->LoadQuickAmounts(); }
void CInputBar::RefreshDepositMenu() { Silver()->RefreshDepositMenu(); }
void CInputBar::QuickSetSilver(int target) { Silver()->QuickSetSilver(target); }
void CMahjongInputBar::CreateDepositMenu(int width, int rowHeight) { Silver()->CreateDepositMenu(width, rowHeight); }
void CKwzpInputBar::OpenSafeBox() { Silver()->OpenSafeBox(); }
void CKwzpInputBar::TakeSilver(int target, int proof) { Silver()->TakeSilver(target, proof); }
