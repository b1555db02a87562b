/*
 * Runs a message loop on a thread of its own and passes network events on to a target window.
 * Start blocks until Run has reported whether its window and dialog came up; from then on other
 * threads reach the loop through posted messages. Messages with a window are dispatched, those
 * without one are handled by number. Heap records travel inside the messages, so each step either
 * hands a record on or frees it, and the queue is drained once the loop has ended.
 */
#include "app/windows/comm_thread.h"

#include <cstring>

#include "net/qfx_message.h"
#include "platform/ipc.h"

void FreeNetEvent(plat::WParam wParam, plat::LParam lParam) {
    delete reinterpret_cast<QfxMessageContext*>(wParam);
    auto* request = reinterpret_cast<QfxRequest*>(lParam);
    QfxFreeRequestData(request);
    delete request;
}

CGameCommThread::CGameCommThread(WaitWindowHost* host, std::string skinIniPath, plat::GlyphSource* glyphs)
    : m_skinPath(std::move(skinIniPath)), m_dialog(host, glyphs) {}

CGameCommThread::~CGameCommThread() {
    // The wait has no limit because Run uses this object's members, which must outlive it.
    if (m_thread.IsStarted()) {
        Stop(plat::kInfinite);
    }
}

bool CGameCommThread::Start() {
    if (m_thread.IsStarted()) return false;
    // Clears the signal of an earlier run, so that the wait below ends only when the new Run
    // reports.
    m_started.Reset();
    if (!m_thread.Start([this] { Run(); })) return false;
    m_started.Wait(plat::kInfinite);
    if (!m_startOk.load()) {
        // After a failed setup Run returns by itself, so this join needs no quit message.
        m_thread.Join();
        return false;
    }
    return true;
}

bool CGameCommThread::Stop(uint32_t ms) {
    if (!m_thread.IsStarted()) return true;
    plat::PostToThread(m_thread.Id(), WM_COMM_QUIT, 0, 0);
    return m_thread.Join(ms);
}

void CGameCommThread::Run() {
    // The queue has to exist before m_started is set, because callers may post to the thread as
    // soon as Start returns.
    plat::EnsureMessageQueue();
    m_hidden =
        plat::CreateMessageWindow([this](plat::WindowId window, uint32_t message, plat::WParam w, plat::LParam l) {
            if (message == plat::WM_COPYDATA && m_copyHandler) return m_copyHandler(reinterpret_cast<const void*>(l));
            return plat::DefaultWindowProc(window, message, w, l);
        });
    const bool ok = m_hidden != 0 && m_dialog.Create(m_skinPath);
    m_startOk.store(ok);
    // Set after m_startOk is stored, so Start reads the outcome of this run.
    m_started.Set();
    if (!ok) {
        if (m_hidden) plat::DestroyWindow(m_hidden);
        m_hidden = 0;
        return;
    }
    plat::Message msg;
    while (plat::GetNextMessage(&msg)) {
        if (msg.window != 0) {
            plat::DispatchMessage(msg);
            continue;
        }
        switch (msg.message) {
        case WM_COMM_SET_TARGET:
            m_target.store(static_cast<plat::WindowId>(msg.wParam));
            break;
        case WM_QFX_NETEVENT:
            OnNetEvent(msg.wParam, msg.lParam);
            break;
        case WM_COMM_WAIT_TEXT:
            OnWaitText(msg.wParam, msg.lParam);
            break;
        case WM_COMM_QUIT:
            plat::PostQuit(0);
            break;
        default:
            break;
        }
    }
    m_dialog.Destroy();
    // The window is unpublished while its id still exists, then destroyed.
    if (m_remote.load()) plat::UnpublishWindow(m_hidden);
    m_remote = 0;
    plat::DestroyWindow(m_hidden);
    m_hidden = 0;
    // Events still queued go with the queue; free those that carry records.
    while (plat::PeekNextMessage(&msg))
        if (msg.window == 0 && msg.message == WM_QFX_NETEVENT)
            FreeNetEvent(msg.wParam, msg.lParam);
        else if (msg.window == 0 && msg.message == WM_COMM_WAIT_TEXT)
            delete[] reinterpret_cast<char*>(msg.wParam);
}

uint32_t CGameCommThread::PublishWaitWindow(const std::string& className, int acceptFromPid) {
    const plat::WindowId hidden = m_hidden.load();
    if (!hidden || acceptFromPid <= 0) return 0;
    const uint32_t remote = plat::PublishWindow(hidden, className, acceptFromPid);
    m_remote.store(remote);
    return remote;
}

void CGameCommThread::OnNetEvent(plat::WParam wParam, plat::LParam lParam) {
    const plat::WindowId target = m_target.load();
    // A successful post hands both records to the target window, whose handler frees them; in
    // every other case they are freed below.
    if (target && plat::IsWindow(target) && plat::PostToWindow(target, WM_QFX_NETEVENT, wParam, lParam)) {
        m_relayed.fetch_add(1);
        return;
    }
    FreeNetEvent(wParam, lParam);
    m_freed.fetch_add(1);
}

void CGameCommThread::OnWaitText(plat::WParam wParam, plat::LParam lParam) {
    char* text = reinterpret_cast<char*>(wParam);
    if (!text) {
        m_dialog.Hide();
        return;
    }
    const std::string copy = text;
    delete[] text;
    m_dialog.ShowText(copy, static_cast<int>(lParam));
}

bool CGameCommThread::PostWaitText(plat::ThreadId thread, const std::string& text, int seconds) {
    // The trailing () zeroes the buffer, so the copied text is terminated: "ab" gets 4 bytes, the
    // last two 0.
    char* copy = new char[text.size() + 2]();
    std::memcpy(copy, text.data(), text.size());
    if (plat::PostToThread(thread, WM_COMM_WAIT_TEXT, reinterpret_cast<plat::WParam>(copy), seconds)) return true;
    delete[] copy;
    return false;
}

bool CGameCommThread::PostHideWaitText(plat::ThreadId thread) {
    // A null pointer means hide. An empty text sent by PostWaitText is still a real buffer and
    // goes to ShowText instead.
    return plat::PostToThread(thread, WM_COMM_WAIT_TEXT, 0, 0);
}
