/*
 * Runs the client's start-up, shutdown, sound and network-loss handling. Start-up loads the
 * settings, runs the base start-up and creates the main frame, giving up with 0 at the first
 * failure. Shutdown saves the settings to the same ini path before the base shutdown.
 */
#include "app/kwzp_app.h"

#include "platform/msgloop.h"

void CMahjongApp::OnNetworkFailure()
{
    if (IsOffline()) return;
    if (GameBoardServices* board = GetGameBoard()) {
        board->ClearTable();
        board->HideTableControls();
    }
    m_networkLost = 1;
    ShowNotice("您的网络出现了异常，请重新登录大厅。", 10, 0, 0);
}

int CMahjongApp::PlayAppSound(const char* sound, uint32_t flags)
{
    if (GetKeepSilence()) return 0;
    return PlayResourceSound(sound, flags);
}

CKwzpApp::CKwzpApp()
    : CMahjongApp("kwzp", kDefaultServerPort, kProgramVersionMajor, kProgramVersionMinor), m_connection(this),
      m_gameData(this)
{
}

CKwzpApp::~CKwzpApp() { m_connection.Disconnect(); }

uint8_t* CKwzpApp::GetTableRecord() { return const_cast<uint8_t*>(m_gameData.GetStatusRecord()); }

void CKwzpApp::LoadGameSettings() { m_gameSet = LoadGameSettingsFrom(GetAppIniPath()); }

bool CKwzpApp::SaveGameSettings() { return SaveGameSettingsTo(m_gameSet, GetAppIniPath()); }

int CKwzpApp::InitInstance(const std::string& commandLine)
{
    // The load comes first because main calls ExitInstance even after a failed start: the save
    // there then writes back loaded settings, not unread ones.
    LoadGameSettings();
    if (!CMahjongApp::InitInstance(commandLine)) return 0;
    if (!CreateMainFrame()) return 0;
    // A replay needs neither hall nor server: the start-up is done at once. Otherwise the hall's
    // initial data finishes it.
    if (IsReplayMode()) plat::PostToWindow(GetMainFrame()->GetWindowId(), WM_GAME_INIT_DONE, 0, 0);
    return 1;
}

int CKwzpApp::ExitInstance()
{
    SaveGameSettings();
    return CMahjongApp::ExitInstance();
}
