// CGameFrameWnd, the client's one top-level window: the engine's host window over the work area and
// the client's message hub. It hands every server notification of the current connection to the
// dispatcher under the engine lock, reacts to a lost connection (once), runs the hall watch, notice,
// delayed-close and latency timers, decides what closing means while a game or match runs, takes
// the hall's records and fetches the platform's notice text on a worker thread.
//
// The hall reaches the game through a hidden window of its own (published for the hall's process
// only), never through the top window: posts from another process cannot carry the pointers of
// the window's private messages. Everything runs on the UI thread except the notice downloads.
#pragma once
#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/core/board_services.h"
#include "engine/core/aurelon_wnd.h"
#include "platform/ipc.h"

class CGameApp;

// The notification dispatcher as the game window uses it.
class GameNotifyDispatch {
public:
    virtual ~GameNotifyDispatch() = default;
    // Handles one notification; may throw (the window reports the failure and goes on).
    virtual int OnNotify(uint32_t id, const uint8_t* data, uint32_t length) = 0;
    virtual void RecordLastNotify(uint32_t id, const uint8_t* data, uint32_t length) = 0;
};

// The requests the game window sends (the request set provides them).
class GameFrameRequests {
public:
    virtual ~GameFrameRequests() = default;
    // 0 when the server lets the user leave, else non-zero with its text in error.
    virtual int LeaveGame(std::string& error, int userId, int chair) = 0;
    // 1 when the server answered; running: whether a game runs at the table.
    virtual int QueryGameRunning(std::string& error, int& running) = 0;
    virtual void ReportLatency() = 0;
    virtual void ReportNotifyFailure(uint32_t id, const uint8_t* data, uint32_t length) = 0;
};

constexpr uint32_t TIMER_HALL_WATCH = 1;
constexpr uint32_t TIMER_NOTIFY_FETCH = 2;
constexpr uint32_t TIMER_CLOSE_DELAY = 3;
constexpr uint32_t TIMER_PULSE = 5;
constexpr uint32_t kHallWatchMs = 1000;
constexpr uint32_t kCloseDelayMs = 3000;
constexpr int kPulseSeconds = 60;
constexpr uint32_t kExitWaitMs = 30000;
constexpr uint32_t kExitLineColour = 2906200;
constexpr uint32_t kNoticeTimeoutMs = 10000;
constexpr size_t kNoticeMaxBytes = 64 * 1024;

class CGameFrameWnd : public CAurelonWnd, public GameFrameServices {
public:
    explicit CGameFrameWnd(CGameApp* app);
    ~CGameFrameWnd() override;

    // A borderless window over the work area (the screen), the hall watch started.
    virtual bool CreateFrame(const std::string& title);
    // The main view the engine shows (not owned; the scene owns it).
    void SetMainView(MainViewServices* view) { m_view = view; }

    // ---- GameFrameServices ----
    uint32_t GetWindowId() override { return GetWindow(); }
    MainViewServices* GetMainView() override { return m_view; }
    void StartPulse() override { SetPulseTimer(kPulseSeconds); }
    void PostClose() override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    void SetTitle(const std::string& title) override;
    uint32_t GetHallLinkWindowId() override { return m_hallLink; }
    // A server text in a modal box over the window (caption: the program's name); the window to the front.
    void ShowModalText(const std::string& text) override;
    void BringToFront() override;

    // ---- operations ----
    virtual void SetPulseTimer(int seconds);
    virtual void StartNotifyTimer(uint32_t ms);
    virtual void OnDisconnected();
    // The hall's record of a player who left (16 bytes).
    virtual void OnPlayerLeft(const uint8_t* record);
    virtual void StartNotifyDownload();
    // The largest size of the window: the main view's normal size when it is not fitted to the work area.
    plat::Point GetMaxSize();

    // ---- message handlers ----
    plat::LResult WindowProc(uint32_t message, plat::WParam wParam, plat::LParam lParam) override;
    void OnTimer(uint32_t id);
    void OnNetEvent(plat::WParam wParam, plat::LParam lParam);
    void OnClose();
    // Tells the hall, stops the relay thread and destroys the window, without a leave request.
    void CloseNow();
    void OnInitDone();
    void OnNotifyReady(uint32_t job);
    void OnUrlOpened();
    // A hall record (1, 4, 6, 7, 13); 1 when handled. Any other code goes to the engine only.
    plat::LResult OnHallRecord(const plat::CopyData& record);
    void OnDestroy() override;

    // ---- state for tests and the layers ----
    int IsPlayerLeftCloseSet() const { return m_playerLeftClose; }
    void ClearPlayerLeftClose() override { m_playerLeftClose = 0; }
    bool IsTimerRunning(uint32_t id) const;
    plat::WindowId GetHallLinkWindow() const { return m_hallLink; }
    size_t NoticeJobCount();
    bool NoticeDownloadsFinished();
    // Ends and frees every notice download (shutdown).
    void WaitNoticeDownloads();
    // Pause after refused initial data before the window closes (ms).
    void SetInitFailurePause(uint32_t ms) { m_initFailPauseMs = ms; }
    // The notice URL of the room: "http://<notice host>/" + "/notify/game/<game id>.txt".
    std::string NoticeUrl();

protected:
    // Destroys the window and ends the message loop (the default of a closed main window).
    virtual void DestroyFrame();
    void Leave();

    CGameApp* m_app;
    MainViewServices* m_view = nullptr;
    plat::WindowId m_hallLink = 0;
    uint32_t m_hallWatchTimer = 0;
    uint32_t m_noticeTimer = 0;
    uint32_t m_closeTimer = 0;
    uint32_t m_pulseTimer = 0;
    int m_playerLeftClose = 1;
    bool m_disconnected = false;
    uint32_t m_initFailPauseMs = 2000;
    plat::CursorId m_savedCursor = 0;
    int m_waitCursorDepth = 0;

    struct NoticeJob {
        uint32_t id = 0;
        std::string url;
        std::atomic<bool> finished{false};
        bool done = false;  // a complete "<notify>" answer arrived
        std::string text;
        std::thread thread;
    };
    std::mutex m_jobLock;
    std::list<std::unique_ptr<NoticeJob>> m_jobs;
    uint32_t m_nextJob = 0;
    std::atomic<bool> m_abortDownloads{false};
    // Guards the window id the download threads post to.
    std::shared_ptr<std::atomic<plat::WindowId>> m_postTarget;
};

// This game's frame: the base without a dialog bar (its one button would have no use).
class CMainFrame : public CGameFrameWnd {
public:
    using CGameFrameWnd::CGameFrameWnd;
};
