// The visit data's hooks of the application: they reach the system bar, the main view and the
// game board when those exist, and do nothing otherwise.
#include "app/core/game_app.h"

void CGameApp::RefreshAdvertBar() {
    if (SystemBarServices* bar = GetSystemBar()) bar->RefreshAdvertScores();
}

void CGameApp::RefillUserList() {
    if (SystemBarServices* bar = GetSystemBar()) bar->RefillUserList();
}

void CGameApp::ClearUserList() {
    if (SystemBarServices* bar = GetSystemBar()) bar->ClearUserList();
}

// The bar and the board are tested separately, so a missing one does not keep the other from
// hearing of the new list.
void CGameApp::OnRankingSorted() {
    if (SystemBarServices* bar = GetSystemBar()) bar->OnMatchList();
    if (GameBoardServices* board = GetGameBoard()) board->OnMatchList();
}

void CGameApp::RefreshPlayerCard() {
    if (MainViewServices* view = GetMainView()) view->RefreshPlayerCard();
}

// Answers -1 when there is no main view to ask.
int CGameApp::GetPlayerCardUserId() {
    MainViewServices* view = GetMainView();
    return view ? view->GetPlayerCardUserId() : -1;
}

void CGameApp::OnSilverChanged(const uint8_t* record) {
    if (MainViewServices* view = GetMainView()) view->OnSilverChanged(record);
}

void CGameApp::OnSeatNamesChanged(const uint8_t* record) {
    if (MainViewServices* view = GetMainView()) view->OnSeatNamesChanged(record);
}

void CGameApp::OnEnterTableEvent(int which) {
    MainViewServices* view = GetMainView();
    if (!view) return;
    // Just 11, 12 and 13 are passed on, each through its own broadcast; with another value, such
    // as 10, the chain falls through and the view hears nothing.
    if (which == 11)
        view->BroadcastEvent11();
    else if (which == 12)
        view->BroadcastEvent12();
    else if (which == 13)
        view->BroadcastEvent13();
}

void CGameApp::OnMatchInfoUpdated() {
    if (MainViewServices* view = GetMainView()) view->OnMatchInfoUpdated();
}

// A title given while there is no frame is dropped, not stored, so it has to be set again once the
// frame exists.
void CGameApp::SetWindowTitle(const std::string& title) {
    if (GameFrameServices* frame = GetMainFrame()) frame->SetTitle(title);
}
