/*
 * Carries the game client from its command line to its exit. InitInstance opens the log, parses
 * the launch line, checks display and skin, starts the relay thread and connects to the server,
 * stopping at the first step that fails. CreateMainFrame and EnterGame build on that, since
 * entering needs the connection and reports failure to the frame. m_launch is the state they
 * share: parsing fills it, connecting and leaving read it, and a relaunch turns it back into a
 * command line. Progress and error texts go to the relay thread's wait box and are dropped when
 * that thread is not running. Offline mode skips parsing, connecting and entering.
 */
#include "app/core/game_app.h"

#include <cstdio>

#include "app/requests/game_connection.h"
#include "app/core/hall_link.h"
#include "engine/widgets/rich_text_markup.h"
#include "net/qfx_log.h"
#include "net/qfx_socket.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/shell.h"
#include "platform/startup_trace.h"
#include "platform/textcodec.h"

namespace {

// Not owned: the constructor stores the object here and the destructor takes it out again.
CGameApp* g_app = nullptr;

}  // namespace

CGameApp* GetGameApp() { return g_app; }

CGameApp::CGameApp(const char* appName, int defaultPort, int versionMajor, int versionMinor)
    : m_appName(appName ? appName : ""), m_defaultPort(defaultPort), m_versionMajor(versionMajor),
      m_versionMinor(versionMinor) {
    plat::StartupTrace("app constructor");
    const plat::Rect screen = plat::ScreenRect();
    plat::StartupTrace("screen size known");
    m_screenWidth = screen.Width();
    m_screenHeight = screen.Height();
    // A width of exactly 800 still counts as small; 801 does not.
    m_smallScreen = m_screenWidth <= 800 ? 1 : 0;
    m_launch = GameLaunchParams{};
    m_matchProgram = plat::GetProfileInt("Test", "IsMatch", 0, GetAppIniPath().c_str());
    m_skinIniPath = FindSkinIniPath(GetAppIniPath(), GetExeDir());
    // Needs m_skinIniPath from the line above, so the two must stay in this order.
    m_colors = LoadCommColors(m_skinIniPath);
    m_signRequests = std::make_shared<HallSignRequests>();
    // Set last, so code called earlier in the constructor does not get this half-built object from
    // GetGameApp.
    g_app = this;
}

// The relaunch comes first because it needs m_launch and nothing that is torn down below. The
// relay thread has to end before the members go, as its handler holds this pointer.
CGameApp::~CGameApp() {
    if (m_networkLost) RelaunchGame();
    StopCommThread();
    m_frame.reset();
    // If a newer object has registered itself meanwhile, its pointer is left in place.
    if (g_app == this) g_app = nullptr;
}

// Works one way for the offline flag: turning replay on sets it, turning replay off leaves it set.
void CGameApp::SetReplayMode(int on) {
    m_replay = on;
    if (on) m_offline = 1;
}

// Null until a frame exists; the board and system bar getters pass that null on, so callers have
// to test the result.
MainViewServices* CGameApp::GetMainView() {
    GameFrameServices* frame = GetMainFrame();
    return frame ? frame->GetMainView() : nullptr;
}

GameBoardServices* CGameApp::GetGameBoard() {
    MainViewServices* view = GetMainView();
    return view ? view->GetGameBoard() : nullptr;
}

SystemBarServices* CGameApp::GetSystemBar() {
    MainViewServices* view = GetMainView();
    return view ? view->GetSystemBar() : nullptr;
}

// The log opens first so that later steps can report to it, and m_logStarted tells ExitInstance
// that there is a log to close.
int CGameApp::InitInstance(const std::string& commandLine) {
    QfxLogInit(kGameLogName, kGameLogFlags);
    m_logStarted = true;
    if (!ParseLaunchParams(commandLine)) return 0;
    if (!CheckDisplay() || !CheckSkin()) return 0;
    plat::StartupTrace("display ready");
    QfxRegisterSocketWindowClass();
    if (!StartCommThread()) return 0;
    plat::StartupTrace("comm thread started");
    return ConnectGameServer();
}

int CGameApp::ExitInstance() {
    if (m_logStarted) {
        QfxLogClose();
        m_logStarted = false;
    }
    QfxUnregisterSocketWindowClass();
    StopCommThread();
    return 0;
}

int CGameApp::ParseLaunchParams(const std::string& commandLine) {
    if (m_offline) return 1;
    // Fills m_launch and returns the number of fields found; fewer than kLaunchMinFields means the
    // program was not started with a full launch line, and startup ends here.
    const int count = ParseLaunchLine(commandLine, m_launch, m_defaultPort);
    if (count < kLaunchMinFields) {
        if (AskUser("该程序必须从游戏大厅中启动,是否启动游戏大厅？\r\n\r\n(frame2.0)") == kAnswerYes) StartHall();
        return 0;
    }
    TakeLaunchRoomFields();
    return 1;
}

int CGameApp::CheckDisplay() {
    std::string why;
    if (plat::OpenDisplay(&why)) return 1;
    ReportStartFailure(why);
    return 0;
}

int CGameApp::CheckSkin() {
    const std::vector<std::string> packs = SkinPacks();
    std::string why;
    // A game that names no skin packs has nothing to check and passes.
    if (packs.empty() || CheckSkinFiles(m_skinIniPath, packs, &why)) return 1;
    ReportStartFailure(why);
    return 0;
}

void CGameApp::ReportStartFailure(const std::string& why) {
    // Nothing could be shown: say so where a user or the hall's log reader looks, and stop
    // before connecting.
    const std::string line = "kwzp: " + why;
    // Text is held as GBK, so it is converted for stderr, while the log below gets the GBK bytes
    // as they are.
    std::fprintf(stderr, "%s\n", plat::GbkToUtf8(line).c_str());
    QfxLog("%s", line.c_str());
    SendHallStatus(0);
}

// Uses the host set in m_waitHost if there is one, else the platform host. Only the platform host
// needs a font, and a missing font is logged but does not stop startup: the box then appears
// without text.
int CGameApp::StartCommThread() {
    WaitWindowHost* host = m_waitHost;
    if (!host) {
        host = &m_platformHost;
        std::string error;
        if (!m_waitFont) m_waitFont = plat::FontLibrary::Open(&error);
        if (!m_waitFont) QfxLog("wait dialog without text: %s", error.c_str());
    }
    m_commThread =
        std::make_unique<CGameCommThread>(host, m_skinIniPath, host == &m_platformHost ? m_waitFont.get() : nullptr);
    // Installed before Start, so that no record can arrive while there is no handler.
    m_commThread->SetCopyDataHandler([this](const void* record) { return OnWaitWindowRecord(record); });
    if (!m_commThread->Start()) {
        m_commThread.reset();
        ShowErrorBox("通讯线程创建失败。");
        return 0;
    }
    return 1;
}

// May be called twice, as ExitInstance and the destructor both do: the second call finds no thread
// and returns.
void CGameApp::StopCommThread() {
    if (!m_commThread) return;
    if (!m_commThread->Stop(kCommThreadStopMs)) QfxLog("relay thread did not end within %u ms", kCommThreadStopMs);
    m_commThread.reset();  // joins a thread that is still finishing
}

// Sends a duration of 0, where ShowWaitTextFor sends a number of seconds; callers hide the box
// themselves with show 0, which ignores the text.
void CGameApp::ShowWaitText(const std::string& text, int show) {
    if (!m_commThread) return;
    if (show)
        CGameCommThread::PostWaitText(m_commThread->ThreadId(), text, 0);
    else
        CGameCommThread::PostHideWaitText(m_commThread->ThreadId());
}

void CGameApp::ShowWaitTextFor(const std::string& text, int seconds) {
    if (!m_commThread) return;
    CGameCommThread::PostWaitText(m_commThread->ThreadId(), text, seconds);
}

int CGameApp::ConnectGameServer() {
    if (m_offline) return 1;
    CGameConnection* connection = GetConnection();
    if (!connection) return 0;
    ShowWaitText("正在连接游戏服务器......", 1);
    connection->LoadProxySettings(GetHallIniPath());
    const bool keyed = connection->InitCipher();
    // Set before connecting, so the connection already knows the thread for its events.
    if (m_commThread) connection->SetEventThread(m_commThread->ThreadId());
    int proxyFailed = 0;
    // Without a key no connection is tried; proxyFailed then stays 0 and the user sees the general
    // server message.
    if (!keyed || !connection->ConnectServer("", m_launch.serverAddress, m_launch.serverPort, proxyFailed)) {
        std::string text;
        if (proxyFailed == 1) {
            char buffer[256];
            std::snprintf(buffer, sizeof buffer, "无法连接代理服务器【%s】，请检查设置是否正确。",
                          connection->GetProxyHost().c_str());
            text = buffer;
        } else {
            text = "无法连接游戏服务器，请稍后再试。";
        }
        ShowWaitText(text, 1);
        // Keeps the message on screen for a while before the 0 returned here ends startup.
        plat::SleepMs(m_connectPauseMs);
        SendHallStatus(0);
        return 0;
    }
    std::string error;
    plat::StartupTrace("connected");
    if (!connection->CheckVersion(error, m_serverMajor, m_serverMinor)) {
        ShowWaitText(error, 1);
        plat::SleepMs(m_versionPauseMs);
        SendHallStatus(0);
        return 0;
    }
    plat::StartupTrace("version checked");
    ShowWaitText("", 0);
    return 1;
}

int CGameApp::CreateMainFrame() {
    plat::StartupTrace("creating frame");
    m_frame = MakeFrameWindow();
    if (!m_frame) {
        QfxLog("no game window could be created");
        return 0;
    }
    plat::StartupTrace("frame created, announced");
    // Comes after the null check because the announcement carries the new window's id.
    AnnounceGameWindow(m_frame->GetWindowId());
    return 1;
}

int CGameApp::EnterGame() { return IsMatchMode() ? EnterMatchGame() : EnterTableGame(); }

// On failure the error stays up for two seconds, then the frame is asked to close. On success the
// frame's pulse is started, which EnterMatchGame does not do.
int CGameApp::EnterTableGame() {
    if (m_offline) return 1;
    CGameConnection* connection = GetConnection();
    std::string error;
    plat::StartupTrace("entering table");
    if (!connection || !connection->EnterGame(error)) {
        ShowWaitText(error, 1);
        plat::SleepMs(2000);
        if (GameFrameServices* frame = GetMainFrame()) frame->PostClose();
        return 0;
    }
    ShowWaitText("", 0);
    if (GameFrameServices* frame = GetMainFrame()) frame->StartPulse();
    plat::StartupTrace("entered table");
    return 1;
}

int CGameApp::EnterMatchGame() {
    if (m_offline) return 1;
    CGameConnection* connection = GetConnection();
    std::string error;
    if (!connection || !connection->EnterMatch(error)) {
        ShowWaitText(error, 1);
        plat::SleepMs(2000);
        if (GameFrameServices* frame = GetMainFrame()) frame->PostClose();
        return 0;
    }
    ShowWaitText("", 0);
    return 1;
}

// The leave message needs the open connection, so it goes out before the disconnect.
void CGameApp::LeaveTableAndClose() {
    if (CGameConnection* connection = GetConnection()) connection->LeaveTable(m_launch.userId, m_launch.chair);
    DisconnectServer();
}

void CGameApp::DisconnectServer() {
    if (CGameConnection* connection = GetConnection()) connection->Disconnect();
}

// Both fields are changed before BuildLaunchLine reads m_launch, so the new process sees them. The
// whole line travels as a single argument.
int CGameApp::RelaunchGame() {
    m_launch.lookOn = 0;
    m_launch.relaunched = 1;
    return StartProcess(plat::OwnProgramPath(), {BuildLaunchLine(m_launch)});
}

int CGameApp::StartHall() {
    const std::string hall = GetHallExePath();
    if (hall.empty()) return 0;
    return StartProcess(hall, {});
}

// Passes the caller's text on unchanged as one argument, where RelaunchGame builds its line from
// m_launch.
int CGameApp::RunSelfWithArgs(const std::string& args) {
    m_launch.lookOn = 0;
    m_launch.relaunched = 1;
    return StartProcess(plat::OwnProgramPath(), {args});
}

int CGameApp::StartProcess(const std::string& program, const std::vector<std::string>& args) {
    return plat::StartProgram(program, args) ? 1 : 0;
}

void CGameApp::BeginWaitCursor() {
    if (GameFrameServices* frame = GetMainFrame()) frame->BeginWaitCursor();
}

void CGameApp::EndWaitCursor() {
    if (GameFrameServices* frame = GetMainFrame()) frame->EndWaitCursor();
}

int CGameApp::AskUser(const std::string& text) {
    std::fprintf(stderr, "%s\n", plat::GbkToUtf8(text).c_str());
    return kAnswerNo;
}

void CGameApp::ShowErrorBox(const std::string& text) { std::fprintf(stderr, "%s\n", plat::GbkToUtf8(text).c_str()); }

// Before the main view exists the wait box stands in, and style and face are dropped.
void CGameApp::ShowNotice(const Markup& text, int seconds, int style, const char* face) {
    if (MainViewServices* view = GetMainView())
        view->ShowCloseNotice(text, seconds, style, face);
    else
        ShowWaitTextFor(PrintedText(text), seconds);  // the wait box draws plain text
}

// Creates the folder on each call, so callers can write to it at once; the result ends in a slash.
std::string CGameApp::GetTempDir() const {
    const std::string dir = ::GetHomeFolder() + "temp/";
    plat::MakeDirectories(dir);
    return dir;
}

// User 42 gets users/42.dat under the hall's data folder.
std::string CGameApp::GetUserDataFile() const {
    return GetHallDataDir() + "users/" + IntToString(m_launch.userId) + ".dat";
}

std::string CGameApp::GetCharacterDir(int character) const {
    return GetHallDir() + "Share/Image/Character/" + IntToString(character) + "/";
}

// A value in the ini file wins. It is trimmed first, so one made only of spaces counts as missing,
// and the address is then built from the room's web host and the game id: game 12 gives the path
// /advert/window/12/ov.htm.
std::string CGameApp::GetAdvertUrl() {
    char text[260] = {};
    plat::GetProfileString("ADVERT", "WWW3", "", text, sizeof text, GetAppIniPath().c_str());
    std::string url = text;
    TrimSpaces(url);
    if (!url.empty()) return url;
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "http://%s/advert/window/%d/ov.htm", GetRoomWebHost().c_str(),
                  m_launch.gameId);
    return buffer;
}

// Has no built-in fallback, unlike GetAdvertUrl: an empty result means no address is set.
std::string CGameApp::GetPayUrl() {
    char text[260] = {};
    plat::GetProfileString("ADVERT", "Pay", "", text, sizeof text, GetAppIniPath().c_str());
    std::string url = text;
    TrimSpaces(url);
    return url;
}
