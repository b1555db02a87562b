// CGameApp, the application object of the game frame: the hub every part of the client reaches
// through GetGameApp(). It keeps the launch fields, the settings and paths, starts the relay
// thread, connects and checks the version, creates the game window and stops everything at exit.
// CMahjongApp and CKwzpApp (kwzp_app.h) add the layers above it. UI thread only, unless a line
// says otherwise. Texts are GBK.
#pragma once
#include "platform/markup_text.h"
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/core/app_settings.h"
#include "app/core/board_services.h"
#include "app/windows/comm_thread.h"
#include "app/core/connection_key.h"
#include "app/core/launch_params.h"
#include "app/notifications/visit_data.h"
#include "platform/fonts.h"
#include "rules/gamedata/game_app_services.h"

class CGameConnection;
class GameNotifyDispatch;
class CGameNotify;
class GameFrameRequests;
struct HallSignRequests;

constexpr int kProgramVersionMajor = 3;
constexpr int kProgramVersionMinor = 1;
constexpr uint32_t WM_GAME_INIT_DONE = 0x85B1;
// The network library's log: name and flags given at start-up.
constexpr const char* kGameLogName = "Game";
constexpr uint32_t kGameLogFlags = 0xA001D;
constexpr uint32_t kCommThreadStopMs = 1000;

// Answers of AskUser.
constexpr int kAnswerYes = 6;
constexpr int kAnswerNo = 7;

class CGameApp : public GameAppServices, public CGameVisitData {
public:
    CGameApp(const char* appName, int defaultPort, int versionMajor, int versionMinor);
    ~CGameApp() override;
    CGameApp(const CGameApp&) = delete;
    CGameApp& operator=(const CGameApp&) = delete;

    // Start-up after the settings: log, launch line, socket class, relay thread, connection.
    // commandLine is the launch line (the program's first argument). 0 ends the start-up.
    virtual int InitInstance(const std::string& commandLine);
    // Exit: closes the log, unregisters the socket class, stops the relay thread.
    virtual int ExitInstance();

    // ---- state ----
    virtual int IsGameStarted() { return m_gameStarted; }
    int IsMatchMode() override { return m_matchProgram; }
    void SetGameStarted() override { m_gameStarted = 1; }
    virtual void ClearGameStarted() { m_gameStarted = 0; }
    virtual void SetReplayMode(int on);
    int IsReplayMode() override { return m_replay; }
    int IsOffline() const { return m_offline; }
    int IsNetworkLost() const { return m_networkLost; }
    int GetVersionMajor() const { return m_versionMajor; }
    int GetVersionMinor() const { return m_versionMinor; }
    int GetServerVersionMajor() const { return m_serverMajor; }
    int GetServerVersionMinor() const { return m_serverMinor; }
    int GetDefaultPort() const { return m_defaultPort; }
    const std::string& GetAppName() const { return m_appName; }

    // ---- hub accessors (the later layers and the screens fill them in) ----
    int GetChairCount() override = 0;
    virtual CGameConnection* GetConnection() { return nullptr; }
    CKwzpGameData* GetGameData() override { return nullptr; }
    virtual uint8_t* GetTableRecord() { return nullptr; }
    virtual uint8_t* GetTableSnapshot() { return nullptr; }
    virtual GameFrameServices* GetMainFrame() { return m_frame.get(); }
    virtual MainViewServices* GetMainView();
    virtual GameBoardServices* GetGameBoard();
    virtual SystemBarServices* GetSystemBar();

    // ---- entering ----
    virtual int EnterGame();
    virtual int EnterTableGame();
    virtual int EnterMatchGame();
    virtual void LeaveTableAndClose();
    virtual void DisconnectServer();

    // ---- start-up pieces ----
    // 1 when the client may start (also offline, without parsing); 0 after the hall prompt.
    virtual int ParseLaunchParams(const std::string& commandLine);
    // Whether windows can be shown (always when KWZP_PLATFORM=headless). When not: one line on
    // standard error and in the log, status 0 to the hall, and 0.
    virtual int CheckDisplay();
    // Whether the skin (SkinPacks, with the skin ini file) is in place; reported as CheckDisplay
    // reports a missing display. Always 1 without packs.
    virtual int CheckSkin();
    // The skin packs the main view loads; none by default.
    virtual std::vector<std::string> SkinPacks() const { return {}; }
    // One line on standard error (UTF-8) and in the log, status 0 to the hall: the client cannot
    // start (why: GBK).
    void ReportStartFailure(const std::string& why);
    virtual int StartCommThread();
    virtual void StopCommThread();
    virtual int ConnectGameServer();
    // Creates the game window and announces it. 1 on success.
    virtual int CreateMainFrame();
    virtual void AnnounceGameWindow(uint32_t window);

    // Shows the text in the relay thread's wait dialog (show 0: hides it) / for some seconds.
    void ShowWaitText(const std::string& text, int show);
    void ShowWaitTextFor(const std::string& text, int seconds);
    CGameCommThread* GetCommThread() { return m_commThread.get(); }

    // ---- programs ----
    // Starts this program again with the relaunch line (look-on 0, relaunched 1).
    virtual int RelaunchGame();
    virtual int StartHall();
    virtual int RunSelfWithArgs(const std::string& args);

    // ---- hooks of the window, the hall link and the notices (later layers) ----
    virtual void BeginWaitCursor();
    virtual void EndWaitCursor();
    // Status record to the hall (the game window, or 0 when the client failed to start); nothing
    // offline, after the network was lost, or when the hall's window is gone.
    virtual void SendHallStatus(int window);
    // A yes/no question to the user (kAnswerYes / kAnswerNo); without a window: the text goes to
    // standard error and the answer is no.
    virtual int AskUser(const std::string& text);
    // An error box before any window exists; without one the text goes to standard error.
    virtual void ShowErrorBox(const std::string& text);
    // The closing notice box (text, seconds, style, face).
    virtual void ShowNotice(const Markup& text, int seconds, int style, const char* face);
    // The room's web host for URLs (visit data); empty until the hall sent it.
    virtual std::string GetRoomWebHost() { return GetRoomWebHostText(); }

    // ---- launch fields ----
    GameLaunchParams& Launch() override { return m_launch; }
    int GetGameId() const { return m_launch.gameId; }
    const char* GetServerAddress() const { return m_launch.serverAddress; }
    uint32_t GetHallWnd() const { return m_launch.hallWindow; }
    int GetUserId() const { return m_launch.userId; }
    int GetMyChair() override { return m_launch.chair; }
    int IsLookOn() const { return m_launch.lookOn; }
    int IsRelaunched() const { return m_launch.relaunched; }
    int GetServerPort() const { return m_launch.serverPort; }
    const char* GetGameTitle() const { return m_launch.title; }

    // ---- paths and settings ----
    std::string GetExeDir() const { return ::GetExeDir(); }
    // In the data folder: the program folder is only read.
    std::string GetAppIniPath() const { return ::GetHomeFolder() + m_appName + ".ini"; }
    // <data folder>temp/, created when missing.
    std::string GetTempDir() const;
    const std::string& GetSkinIniPath() const { return m_skinIniPath; }
    std::string GetHallIniPath() const { return GetHallDir() + "GameHall.ini"; }
    std::string GetUserDataFile() const;
    std::string GetPortraitDir() const { return GetHallDir() + "Share/Image/portrait/"; }
    std::string GetCharacterDir(int character) const;
    std::string GetAdvertDomainFile() const { return GetHallDataDir() + "Share/advert/domain.dat"; }
    std::string GetAdvertUrl();
    std::string GetPayUrl();
    // Every recharge button's page: the pay address in the browser when offline, else through the
    // hall; without an address a box says why nothing opens.
    virtual void OpenPayPage();
    // A page of a button that is always there: through the hall (the browser when offline), or a
    // box with missingText when the address is empty, or with why the page did not open (no hall
    // to ask; no program that opens web pages).
    void OpenPageOrSayWhyNot(const std::string& url, const Markup& missingText);
    // The hall did not open a page asked of it: a box with its reason (the hall's text).
    void ShowPageNotOpened(const std::string& reason);
    const CommColors& GetColors() const { return m_colors; }
    COLORREF GetColorAdvHeader() const { return m_colors.advHeader; }
    COLORREF GetColorAdvText() const { return m_colors.advText; }
    COLORREF GetColorAdvBk() const { return m_colors.advBk; }
    COLORREF GetColorAdvGrid() const { return m_colors.advGrid; }
    COLORREF GetColorPlayerViewHeader() const { return m_colors.playerViewHeader; }
    COLORREF GetColorPlayerViewText() const { return m_colors.playerViewText; }
    COLORREF GetColorTitleText() const { return m_colors.titleText; }

    // ---- GameAppServices ----
    std::string GetUserNameAtChair(int chair) override { return CGameVisitData::GetUserNameAtChair(chair); }
    int PlayAppSound(const char*, uint32_t) override { return 0; }
    int IsSmallScreen() override { return m_smallScreen; }
    int GetScreenWidth() override { return m_screenWidth; }
    int GetScreenHeight() override { return m_screenHeight; }

    // Where the relay thread shows its wait dialog (set before InitInstance; not owned). Without
    // one it is a top-most window of the platform's display.
    void SetWaitWindowHost(WaitWindowHost* host) { m_waitHost = host; }
    // The process-start seam (program path, arguments); answers the start's result.
    virtual int StartProcess(const std::string& program, const std::vector<std::string>& args);
    // Test hook: milliseconds the start-up pauses after a failure text.
    void SetFailurePauses(uint32_t connectMs, uint32_t versionMs) {
        m_connectPauseMs = connectMs;
        m_versionPauseMs = versionMs;
    }

    // ---- visit data: its hooks reach the screens ----
    void RefreshAdvertBar() override;
    void RefillUserList() override;
    void ClearUserList() override;
    void OnRankingSorted() override;
    void RefreshPlayerCard() override;
    int GetPlayerCardUserId() override;
    void OnSilverChanged(const uint8_t* record) override;
    void OnSeatNamesChanged(const uint8_t* record) override;
    void OnEnterTableEvent(int which) override;
    void OnMatchInfoUpdated() override;
    void SetWindowTitle(const std::string& title) override;

    // ---- hall link ----
    // Asks the hall to open the URL (flag 1: signed). 0 when the hall's window is gone.
    virtual int OpenUrlInHall(const std::string& url, int flag);
    // The sign text of the hall, empty when it is gone or did not answer within 6 s.
    virtual std::string RequestSignText();
    // The URL with "uid=%d&sign=%s" appended when signFlag is set.
    virtual std::string GetSignedUrl(const std::string& url, int signFlag);
    // The hall's sign reply (record 14, deciphered), on the relay thread. False when ignored.
    bool OnSignReply(const uint8_t* data, size_t size);
    // A copy-data record to the wait dialog's window (relay thread): the sign reply, enciphered.
    plat::LResult OnWaitWindowRecord(const void* copyData);
    // The hall key ([Connection] HallKey); false (and logged once) when there is none.
    bool GetHallKey(ConnectionKey* key);
    void SetHallKey(const ConnectionKey& key);
    // The hall's window exists (not offline and launch field 3 names a live window).
    bool IsHallAlive();
    // The game window as the hall knows it (published for the hall's process only).
    uint32_t GetGameRemoteWindow() const { return m_gameRemote; }
    void SetDroppedInGame(int dropped) { m_droppedInGame = dropped; }
    int IsDroppedInGame() const { return m_droppedInGame; }
    // The notification dispatcher and the frame's requests (the protocol layer provides them).
    virtual GameNotifyDispatch* GetNotifyDispatch() { return nullptr; }
    virtual GameFrameRequests* GetFrameRequests() { return nullptr; }
    // The dispatcher itself (its last-notification record goes into failure reports).
    virtual CGameNotify* GetNotifyDispatcher() { return nullptr; }
    // The address of the match ranking page the server sent (at most 255 characters).
    const std::string& GetRankingPageUrl() const { return m_rankingPageUrl; }
    void SetRankingPageUrl(const std::string& url) { m_rankingPageUrl = url; }
    // The game setting QuickCatch (the enter request carries it).
    virtual int IsQuickCatchOn() { return 0; }
    // Forced-exit requests: the count sent in this game and the tick of the last exit request
    // (the game data keeps them).
    virtual int GetExitRequestCount() { return 0; }
    virtual uint32_t GetExitRequestTick() { return 0; }
    // The connection dropped: the one notice to the user (the mahjong layer also clears the table).
    virtual void OnConnectionLost(const Markup& text, int seconds, int style, const char* face) {
        ShowNotice(text, seconds, style, face);
    }
    virtual int NeedsForceQuit() { return HasRoomType2() ? 0 : (GetExitRequestCount() < 2 ? 1 : 0); }

    // ---- notices ----
    virtual void MessageBox(const Markup& text, const BoxAction& ok, const BoxAction& cancel, int seconds, int style,
                            const char* face);
    virtual void ShowNoticeEx(const Markup& text, int seconds, int style, const char* face, int a, int b, int c, int d);
    // A markup line to the system bar's chat pane.
    virtual void SendSystemBarEvent(const Markup& markup);
    // " <z=lm系统通知> <c=255>%s\r\n" with the text (outside text: printed as it is), at most 255 characters.
    void SendSystemLine(const std::string& text);
    // Wait text for 5 s, then the window closes.
    virtual void ShowTextAndClose(const std::string& text);
    virtual void ShowMatchBoard(MatchBoard board);
    virtual void OnSilverTooLow(const uint8_t* reply, size_t length);
    virtual void OnSilverTooHigh(const uint8_t* reply, size_t length);
    virtual void OnSubsidyConfig(int result, const std::string& error, int value, const uint8_t* config);
    virtual void OnSubsidyResult(int result, const std::string& error, int value, int destination, int amount);
    // Opens the URL in the desktop's browser from a short-lived thread (signFlag: sign it first).
    // A web page no program opened is told in a box once its job is freed.
    virtual void OpenUrlInBrowser(const std::string& url, int signFlag);
    // Browser jobs still running (their threads are joined at exit); frees the finished ones.
    size_t PendingBrowserJobs();

protected:
    // The silver-limit texts with their box; shared by the layers.
    void ShowSilverLimit(const uint8_t* reply, size_t length, bool tooLow, bool gameBox);
    // Makes the game window (the frame layer has none of its own; this game's layer makes one).
    virtual std::unique_ptr<GameFrameServices> MakeFrameWindow() { return nullptr; }

    std::string m_appName;
    int m_defaultPort;
    int m_versionMajor;
    int m_versionMinor;
    int m_replay = 0;
    int m_smallScreen = 0;
    int m_offline = 0;
    int m_matchProgram = 0;
    int m_networkLost = 0;
    int m_serverMajor = 0;
    int m_serverMinor = 0;
    int m_droppedInGame = 0;
    int m_gameStarted = 0;
    int m_screenWidth = 0;
    int m_screenHeight = 0;
    GameLaunchParams m_launch;
    std::string m_skinIniPath;
    CommColors m_colors;
    std::unique_ptr<GameFrameServices> m_frame;
    std::unique_ptr<CGameCommThread> m_commThread;
    PlatformWaitWindowHost m_platformHost;
    WaitWindowHost* m_waitHost = nullptr;
    std::unique_ptr<plat::GlyphSource> m_waitFont;
    uint32_t m_connectPauseMs = 2000;
    uint32_t m_versionPauseMs = 3000;
    bool m_logStarted = false;
    uint32_t m_gameRemote = 0;
    std::string m_rankingPageUrl;
    ConnectionKey m_hallKey{};
    int m_hallKeyState = 0;  // 0 not read, 1 usable, -1 none
    // Made on first use (shared_ptr: the types are complete only where they are used).
    std::shared_ptr<HallSignRequests> m_signRequests;
    struct BrowserJobs;
    std::shared_ptr<BrowserJobs> m_browserJobs;
    // Frees the finished browser jobs; a box when one of them found no program for its page.
    void ReapBrowserJobs();
};

// The application object (the last one constructed); null when there is none.
CGameApp* GetGameApp();
