// What the notification dispatcher asks of the game window.
#include "app/windows/frame_window.h"
#include "app/core/game_app.h"
#include "platform/dialogs.h"
#include "platform/window.h"

void CGameFrameWnd::ShowModalText(const std::string& text) {
    if (!GetWindow()) return;
    plat::MessageBox(GetWindow(), text, m_app ? m_app->GetAppName() : std::string(), plat::MB_OK);
}

void CGameFrameWnd::BringToFront() {
    if (GetWindow()) plat::RaiseWindow(GetWindow());
}
