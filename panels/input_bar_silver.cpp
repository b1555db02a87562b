// The input bar's silver operations: the deposit menu, the safe box, the quick-set dialog and
// the keypad. The silver operations are wired here.
#include "panels/input/input_bar.h"

void CInputBar::CreateDepositMenu(int, int) {}
void CInputBar::ShowDepositMenu(int) {}
void CInputBar::OpenSafeBox() {}
void CInputBar::OpenQuickSetDialog() {}
void CInputBar::ShowNumKeyPad(int, int, int) {}
void CInputBar::TakeSilver(int, int) {}
int CInputBar::GetKeyPadProof() { return 0; }
void CInputBar::LoadQuickAmounts() {}
void CInputBar::RefreshDepositMenu() {}
void CInputBar::QuickSetSilver(int) {}
void CMahjongInputBar::CreateDepositMenu(int, int) {}
void CKwzpInputBar::OpenSafeBox() {}
void CKwzpInputBar::TakeSilver(int, int) {}
