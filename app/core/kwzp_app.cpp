/*
 * Carries the application through start-up, a lost connection and exit. Settings are read before
 * the base start-up and the window is created after it, and a failure in either of those two ends
 * the start-up with 0. Exit writes the settings back before the base exit runs.
 */
#include "app/core/kwzp_app.h"

#include "app/windows/frame_window.h"
#include "platform/msgloop.h"

void CMahjongApp::OnNetworkFailure() { OnConnectionLost("您的网络出现了异常，请重新登录大厅。", 10, 0, nullptr); }

void CMahjongApp::OnConnectionLost(const Markup& text, int seconds, int style, const char* face) {
    if (IsOffline()) return;
    // The table is emptied, never restored from a snapshot of the lost connection.
    if (GameBoardServices* board = GetGameBoard()) {
        board->ClearTable();
        board->HideTableControls();
    }
    // Reached with or without a board, so a loss that comes before the board exists still sets the
    // flag and shows the notice.
    m_networkLost = 1;
    ShowNotice(text, seconds, style, face);
}

int CMahjongApp::PlayAppSound(const char* sound, uint32_t flags) {
    if (GetKeepSilence()) return 0;
    return PlayResourceSound(sound, flags);
}

CKwzpApp::CKwzpApp()
    : CMahjongApp("kwzp", kDefaultServerPort, kProgramVersionMajor, kProgramVersionMinor), m_connection(this),
      m_gameData(this) {}

// Members are still alive in this body, so the connection is closed before m_gameData and m_notify
// are destroyed, which happens ahead of m_connection itself.
CKwzpApp::~CKwzpApp() { m_connection.Disconnect(); }

uint8_t* CKwzpApp::GetTableRecord() { return const_cast<uint8_t*>(m_gameData.GetStatusRecord()); }

void CKwzpApp::LoadGameSettings() { m_gameSet = LoadGameSettingsFrom(GetAppIniPath()); }

bool CKwzpApp::SaveGameSettings() { return SaveGameSettingsTo(m_gameSet, GetAppIniPath()); }

int CKwzpApp::InitInstance(const std::string& commandLine) {
    LoadGameSettings();
    if (!CMahjongApp::InitInstance(commandLine)) return 0;
    if (!CreateMainFrame()) return 0;
    // A replay needs neither hall nor server: the start-up is done at once. Otherwise the hall's
    // initial data finishes it.
    if (IsReplayMode()) plat::PostToWindow(GetMainFrame()->GetWindowId(), WM_GAME_INIT_DONE, 0, 0);
    return 1;
}

std::unique_ptr<GameFrameServices> CKwzpApp::MakeFrameWindow() {
    auto frame = std::make_unique<CMainFrame>(this);
    // On failure the unique_ptr destroys the frame, and the caller gets null.
    if (!frame->CreateFrame(GetGameTitle())) return nullptr;
    return frame;
}

int CKwzpApp::ExitInstance() {
    SaveGameSettings();
    return CMahjongApp::ExitInstance();
}
