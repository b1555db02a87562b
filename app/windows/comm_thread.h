// CGameCommThread, the relay thread: it has its own message queue, relays the connection's
// network events (WM_QFX_NETEVENT) to the game window named by WM_COMM_SET_TARGET, and owns the
// wait dialog, which therefore keeps animating while the UI thread blocks in a request.
// Everyone else talks to it with posted thread messages (below); heap records posted to it are
// its to free. Start and Stop come from the UI thread; Stop never kills the thread.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/windows/wait_dialog.h"
#include "platform/msgloop.h"
#include "platform/sync.h"

// Frees a posted network event (WM_QFX_NETEVENT): its message context and its request.
void FreeNetEvent(plat::WParam wParam, plat::LParam lParam);

constexpr uint32_t WM_COMM_SET_TARGET = 0x854D;  // wParam: the game window
constexpr uint32_t WM_COMM_QUIT = 0x854E;
constexpr uint32_t WM_COMM_WAIT_TEXT = 0x8550;  // wParam: heap text (new[], owned) or 0 to hide; lParam: seconds

class CGameCommThread {
public:
    // host: where the wait dialog is shown (not owned; outlives the thread). glyphs: its font, or null.
    CGameCommThread(WaitWindowHost* host, std::string skinIniPath, plat::GlyphSource* glyphs = nullptr);
    ~CGameCommThread();

    // Starts the thread and waits until its queue, hidden window and wait dialog exist.
    bool Start();
    // Posts WM_COMM_QUIT and waits up to ms for the thread to end. False when it did not end in
    // time (it is then still asked to stop and is joined by the destructor).
    bool Stop(uint32_t ms);
    plat::ThreadId ThreadId() const { return m_thread.Id(); }
    bool IsRunning() const { return m_thread.IsRunning(); }

    // Who answers the copy-data records sent to the thread's hidden window (the hall's sign
    // replies); set before Start. Runs on the relay thread.
    using CopyDataHandler = std::function<plat::LResult(const void* copyData)>;
    void SetCopyDataHandler(CopyDataHandler handler) { m_copyHandler = std::move(handler); }
    // Makes the hidden window reachable from the one process acceptFromPid; answers its id
    // across processes (0 on failure or before Start).
    uint32_t PublishWaitWindow(const std::string& className, int acceptFromPid);
    uint32_t WaitWindowRemote() const { return m_remote.load(); }

    // Test view of the relay state (read from any thread).
    plat::WindowId Target() const { return m_target.load(); }
    int FreedEvents() const { return m_freed.load(); }
    int RelayedEvents() const { return m_relayed.load(); }
    // The wait dialog; touch it only on the relay thread or while it is idle.
    CWaitDlg& WaitDialog() { return m_dialog; }

    // Posts a heap copy of the text to the thread (seconds 0: until hidden). False when the thread
    // has no queue (the copy is freed).
    static bool PostWaitText(plat::ThreadId thread, const std::string& text, int seconds);
    static bool PostHideWaitText(plat::ThreadId thread);

private:
    void Run();
    void OnNetEvent(plat::WParam wParam, plat::LParam lParam);
    void OnWaitText(plat::WParam wParam, plat::LParam lParam);

    std::string m_skinPath;
    plat::Thread m_thread;
    plat::Event m_started{true};
    std::atomic<bool> m_startOk{false};
    std::atomic<plat::WindowId> m_target{0};
    std::atomic<int> m_freed{0};
    std::atomic<int> m_relayed{0};
    std::atomic<plat::WindowId> m_hidden{0};
    std::atomic<uint32_t> m_remote{0};
    CopyDataHandler m_copyHandler;
    CWaitDlg m_dialog;
};
