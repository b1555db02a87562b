/*
 * Drives the game's main window: its timers, the closing decision, the records of the hall, the
 * connection's notifications and the notice downloads. Hall records arrive at a separate message
 * window, are checked and decrypted, and change the app or the view; the follow-up to
 * initialisation is posted back to the main window. Network events are run under the core's lock
 * and then freed. Downloads run on worker threads that report by posting a job id, so their
 * results are taken up on the window's thread. Destruction stops the posting and aborts the
 * workers before joining them.
 */
#include "app/core/ui_events.h"
#include "app/windows/frame_window.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/core/app_notices.h"
#include "app/core/game_app.h"
#include "app/requests/game_connection.h"
#include "app/core/hall_link.h"
#include "app/windows/comm_thread.h"
#include "engine/widgets/rich_text_markup.h"
#include "net/qfx_log.h"
#include "net/qfx_request.h"
#include "platform/markup_text.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/http.h"
#include "platform/ipc.h"
#include "platform/window.h"
#include "platform/startup_trace.h"

namespace {

using plat::WordAt;

// The hall's notice interval in seconds as timer milliseconds: none for a negative one, and a
// long one stays long instead of wrapping to a short period.
uint32_t NoticeIntervalMs(int32_t seconds) {
    // The limit is 2147483 seconds, so 3000000 seconds becomes 2147483000 ms, which still fits a
    // signed 32-bit value. A value of -5 becomes 0, which StartNotifyTimer ignores.
    constexpr int32_t kLongest = 0x7FFFFFFF / 1000;
    return static_cast<uint32_t>(std::clamp(seconds, 0, kLongest)) * 1000u;
}

// "<notify>" at the start, in any case.
bool StartsWithNotifyTag(const std::string& body) {
    static const char tag[] = "<notify>";
    // The tag has 8 characters; a shorter body is turned away before the loop indexes it.
    if (body.size() < 8) return false;
    for (size_t i = 0; i < 8; ++i)
        if (std::tolower(static_cast<unsigned char>(body[i])) != tag[i]) return false;
    return true;
}

}  // namespace

// The window id lives in a shared atomic so that each download thread can hold it on its own and
// see when it turns 0.
CGameFrameWnd::CGameFrameWnd(CGameApp* app)
    : m_app(app), m_postTarget(std::make_shared<std::atomic<plat::WindowId>>(0)) {}

// The order matters: first no worker posts any more, then running fetches are told to abort, then
// they are joined. The workers use m_abortDownloads and their jobs through plain pointers, so none
// may outlive this object.
CGameFrameWnd::~CGameFrameWnd() {
    m_postTarget->store(0);
    m_abortDownloads.store(true);
    WaitNoticeDownloads();
    if (m_hallLink) {
        plat::UnpublishWindow(m_hallLink);
        plat::DestroyWindow(m_hallLink);
        m_hallLink = 0;
    }
}

bool CGameFrameWnd::CreateFrame(const std::string& title) {
    const plat::Rect work = plat::ScreenRect();
    if (!Create(title.c_str(), plat::WINDOW_VISIBLE | plat::WINDOW_BORDERLESS | plat::WINDOW_DOUBLE_CLICKS, work))
        return false;
    // From here on finished downloads have a window to report to.
    m_postTarget->store(GetWindow());
    // The hall's records arrive at a window of their own; it hands them to this one.
    m_hallLink = plat::CreateMessageWindow(
        [this](plat::WindowId window, uint32_t message, plat::WParam w, plat::LParam l) -> plat::LResult {
            if (message != plat::WM_COPYDATA || !l) return plat::DefaultWindowProc(window, message, w, l);
            const auto* record = reinterpret_cast<const plat::CopyData*>(l);
            // The answer to the sender is OnHallRecord's, 1 for handled and 0 for refused; the
            // base class sees the record too, but its result is not used.
            const plat::LResult handled = OnHallRecord(*record);
            CAurelonWnd::OnCopyData(w, l);
            return handled;
        });
    // Each timer field holds its id while the timer runs and 0 otherwise, which is what
    // IsTimerRunning and OnDestroy go by.
    m_hallWatchTimer = plat::StartTimer(GetWindow(), TIMER_HALL_WATCH, kHallWatchMs) ? TIMER_HALL_WATCH : 0;
    return true;
}

bool CGameFrameWnd::IsTimerRunning(uint32_t id) const {
    switch (id) {
    case TIMER_HALL_WATCH:
        return m_hallWatchTimer != 0;
    case TIMER_NOTIFY_FETCH:
        return m_noticeTimer != 0;
    case TIMER_CLOSE_DELAY:
        return m_closeTimer != 0;
    case TIMER_PULSE:
        return m_pulseTimer != 0;
    default:
        return false;
    }
}

void CGameFrameWnd::PostClose() { plat::PostToWindow(GetWindow(), plat::WM_CLOSE, 0, 0); }

void CGameFrameWnd::BeginWaitCursor() {
    // Calls nest: only the outermost one saves the old cursor, so an inner call can't replace the
    // saved cursor with the wait cursor.
    if (m_waitCursorDepth++ == 0) m_savedCursor = plat::SetCursor(plat::LoadSystemCursor(plat::SystemCursor::Wait));
}

void CGameFrameWnd::EndWaitCursor() {
    // An unmatched call is ignored, which keeps the depth from going below 0.
    if (m_waitCursorDepth == 0) return;
    if (--m_waitCursorDepth == 0) plat::SetCursor(m_savedCursor);
}

void CGameFrameWnd::SetTitle(const std::string& title) { plat::SetWindowTitle(GetWindow(), title); }

void CGameFrameWnd::SetPulseTimer(int seconds) {
    // Any running pulse is stopped first, so a new interval replaces the old one and 0 or less
    // just switches it off.
    if (m_pulseTimer) plat::StopTimer(GetWindow(), TIMER_PULSE);
    m_pulseTimer = 0;
    if (seconds <= 0) return;
    if (plat::StartTimer(GetWindow(), TIMER_PULSE, static_cast<uint32_t>(seconds) * 1000u)) m_pulseTimer = TIMER_PULSE;
}

void CGameFrameWnd::StartNotifyTimer(uint32_t ms) {
    // An interval of 0 means no notices, so no timer is started.
    if (ms == 0) return;
    if (plat::StartTimer(GetWindow(), TIMER_NOTIFY_FETCH, ms)) m_noticeTimer = TIMER_NOTIFY_FETCH;
}

plat::Point CGameFrameWnd::GetMaxSize() {
    const plat::Rect work = plat::ScreenRect();
    // A view that does not fit the work area gets a fixed limit of 600 in height and, in width,
    // 800 on a screen narrower than 1280 or 1050 on a wider one. A screen of exactly 1280 gives
    // 1050.
    if (m_view && !m_view->IsFitWorkArea()) return plat::Point{work.Width() < 1280 ? 800 : 1050, 600};
    return plat::Point{work.Width(), work.Height()};
}

void CGameFrameWnd::DestroyFrame() {
    plat::DestroyWindow(GetWindow());
    plat::PostQuit(0);
}

plat::LResult CGameFrameWnd::WindowProc(uint32_t message, plat::WParam wParam, plat::LParam lParam) {
    switch (message) {
    case plat::WM_TIMER:
        // Only this window's own timers are taken here; other ids go on to the base class.
        if (wParam == TIMER_HALL_WATCH || wParam == TIMER_NOTIFY_FETCH || wParam == TIMER_CLOSE_DELAY ||
            wParam == TIMER_PULSE) {
            OnTimer(static_cast<uint32_t>(wParam));
            return 0;
        }
        break;
    case plat::WM_SIZE: {
        const plat::Point max = GetMaxSize();
        // The mask turns a negative 16-bit half back into its unsigned size: -25536 reads as
        // 40000.
        const int32_t width = plat::LowSigned(static_cast<uintptr_t>(lParam)) & 0xFFFF;
        const int32_t height = plat::HighSigned(static_cast<uintptr_t>(lParam)) & 0xFFFF;
        // Too large a window is moved to the same corner with each side cut to its limit: 1400 x
        // 900 under a limit of 1050 x 600 becomes 1050 x 600. The new size passes this test, so
        // the correction does not repeat itself. A minimised window is left alone.
        if (wParam != plat::SIZE_MINIMIZED && (width > max.x || height > max.y)) {
            const plat::Rect r = plat::GetWindowRect(GetWindow());
            plat::MoveWindow(GetWindow(), r.left, r.top, std::min(width, max.x), std::min(height, max.y));
            return 0;
        }
        break;
    }
    case plat::WM_CLOSE:
        OnClose();
        return 0;
    case WM_QFX_NETEVENT:
        OnNetEvent(wParam, lParam);
        return 0;
    case WM_GAME_INIT_DONE:
        OnInitDone();
        return 0;
    case WM_GAME_NOTIFY_READY:
        OnNotifyReady(static_cast<uint32_t>(wParam));
        return 0;
    case WM_GAME_URL_OPENED:
        OnUrlOpened();
        return 0;
    default:
        break;
    }
    return CAurelonWnd::WindowProc(message, wParam, lParam);
}

void CGameFrameWnd::OnDestroy() {
    const plat::WindowId window = GetWindow();
    // The loop goes over the fields' addresses so that it can also zero them; a timer that isn't
    // running is skipped.
    for (uint32_t* timer : {&m_hallWatchTimer, &m_noticeTimer, &m_closeTimer, &m_pulseTimer}) {
        if (*timer) plat::StopTimer(window, *timer);
        *timer = 0;
    }
    // Workers that finish later find 0 and don't post. They are only told to stop here; the
    // destructor joins them.
    m_postTarget->store(0);
    m_abortDownloads.store(true);
    CAurelonWnd::OnDestroy();
}

void CGameFrameWnd::OnTimer(uint32_t id) {
    switch (id) {
    case TIMER_HALL_WATCH:
        // The client ends with its hall.
        if (!m_app->IsOffline() && !plat::IsRemoteWindow(m_app->GetHallWnd())) plat::PostQuit(0);
        break;
    case TIMER_NOTIFY_FETCH:
        StartNotifyDownload();
        break;
    case TIMER_CLOSE_DELAY:
        // Stopped on its first tick, so the close is posted once.
        plat::StopTimer(GetWindow(), TIMER_CLOSE_DELAY);
        m_closeTimer = 0;
        // The setting is read again when the delay ends, so switching it off in the meantime keeps
        // the window open.
        if (m_playerLeftClose && GetWindow()) PostClose();
        break;
    case TIMER_PULSE:
        // Each pulse reports the latency, provided the app has a request object at that moment.
        if (GameFrameRequests* requests = m_app->GetFrameRequests()) requests->ReportLatency();
        break;
    default:
        break;
    }
}

// Takes ownership of both posted records. Every path, including the ones that ignore the event,
// ends at FreeNetEvent.
void CGameFrameWnd::OnNetEvent(plat::WParam wParam, plat::LParam lParam) {
    const auto* context = reinterpret_cast<const QfxMessageContext*>(wParam);
    const auto* request = reinterpret_cast<const QfxRequest*>(lParam);
    CGameConnection* connection = m_app->GetConnection();
    // An event may still be queued when its connection has been replaced; the serial lets only
    // events of the current connection through.
    if (context && request && connection && context->connectionSerial == connection->GetSerial()) {
        const uint32_t id = request->Id();
        if (id == QFX_NET_CLOSED || id == QFX_NET_ERROR) {
            OnDisconnected();
        } else {
            // A negative length counts as 0, because the cast to unsigned would make it huge.
            const uint32_t length = request->dataLength > 0 ? static_cast<uint32_t>(request->dataLength) : 0;
            GameNotifyDispatch* dispatch = m_app->GetNotifyDispatch();
            if (dispatch) {
                if (plat::StartupTraceOn()) {
                    char what[48];
                    std::snprintf(what, sizeof what, "notification %u", id);
                    plat::StartupTrace(what);
                }
                bool failed = false;
                GetCore()->Lock();
                // The exception is caught here so that Unlock is reached and the records are still
                // freed. The failure is reported only after the lock is released.
                try {
                    dispatch->OnNotify(id, request->data, length);
                } catch (...) {
                    failed = true;
                }
                GetCore()->Unlock();
                if (failed) {
                    QfxLog("notification %u failed in its handler", id);
                    if (GameFrameRequests* requests = m_app->GetFrameRequests())
                        requests->ReportNotifyFailure(id, request->data, length);
                }
                // Recorded after the handler has run, also when it failed, so during OnNotify the
                // recorded one is still the previous notification.
                dispatch->RecordLastNotify(id, request->data, length);
            }
        }
    }
    FreeNetEvent(wParam, lParam);
}

void CGameFrameWnd::OnDisconnected() {
    // Events 1 and 2 may both come for one loss: the user hears of it once.
    if (m_disconnected) return;
    // Set before anything else, so an event that arrives while the loss is being handled returns
    // at once.
    m_disconnected = true;
    m_app->SetDroppedInGame(m_app->IsGameStarted() ? 1 : 0);
    m_app->DisconnectServer();
    Markup text;
    if (m_app->IsGameStarted() && !m_app->IsLookOn()) {
        // The room's and the server's names are the hall's texts.
        text = FormatMarkup("断线了！请尽快重入房间续玩。\r\n\r\n您的位置【%s_%s】。", EscapeName(m_app->GetRoomName()),
                            EscapeName(m_app->GetServerName()));
    } else {
        text = "与服务器连接断开。";
    }
    if (GetWindow()) m_app->OnConnectionLost(text, 30, 0x31, "ovf大哭");
}

// Tells the user who left, going by the chair number at byte 12, and starts the delay after which
// OnTimer posts the close.
void CGameFrameWnd::OnPlayerLeft(const uint8_t* record) {
    if (!record) return;
    char text[256];
    std::snprintf(text, sizeof text, "%s已经退出,游戏结束。", m_app->GetDisplayNameAtChair(WordAt(record, 12)).c_str());
    m_app->ShowWaitTextFor(text, 3);
    if (plat::StartTimer(GetWindow(), TIMER_CLOSE_DELAY, kCloseDelayMs)) m_closeTimer = TIMER_CLOSE_DELAY;
}

// Asks the server for consent before closing. Any result but 0 is a refusal: its text is shown and
// the window stays open. With no request object there is nobody to ask and the window closes
// directly.
void CGameFrameWnd::Leave() {
    std::string error;
    GameFrameRequests* requests = m_app->GetFrameRequests();
    if (requests && requests->LeaveGame(error, m_app->GetUserId(), m_app->GetMyChair()) != 0) {
        m_app->MessageBox(EscapeRichText(error), BoxAction{}, BoxAction{}, 5, 0, nullptr);
        return;
    }
    CloseNow();
}

void CGameFrameWnd::CloseNow() {
    // The hall is sent the window's id while the window still exists; DestroyFrame comes last
    // because it also ends the message loop.
    m_app->SendHallStatus(static_cast<int>(GetWindow()));
    m_app->StopCommThread();
    DestroyFrame();
}

// Decides what a close request leads to; the first rule that applies wins. The view is asked
// first, then match mode, then looking on, and after that a table without a running game. Only a
// running game reaches the later steps, which tell the user to wait, show a board or ask for
// confirmation.
void CGameFrameWnd::OnClose() {
    // A main view makes the exit decision itself (boxes, boards, the server's consent).
    if (m_view) {
        // 0 means the view has dealt with the request and the window stays, 1 means close without
        // asking the server; any other value leaves the decision to the rules below.
        const int decided = m_view->OnCloseRequest();
        if (decided == 0) return;
        if (decided == 1) {
            CloseNow();
            return;
        }
    }
    if (m_app->IsMatchMode()) {
        // A match that has started and not finished is not left from here; at most the view's exit
        // board comes up.
        if (m_app->IsMatchStarted() && !m_app->IsMatchFinished()) {
            if (m_view) m_view->ShowExitBoard();
            return;
        }
        Leave();
        return;
    }
    if (m_app->IsLookOn()) {
        Leave();
        return;
    }
    std::string error;
    int running = 0;
    GameFrameRequests* requests = m_app->GetFrameRequests();
    // A failed query counts like a game that isn't running, so the user can still try to leave
    // when the server does not answer it.
    if (!requests || !requests->QueryGameRunning(error, running) || !running) {
        Leave();
        return;
    }
    const uint32_t asked = m_app->GetExitRequestTick();
    // The unsigned difference stays right when the tick counter wraps: asked at 0xFFFFFF00 and now
    // at 0x100 gives 512 ms.
    const uint32_t elapsed = plat::TickCount() - asked;
    // A tick of 0 means no exit was requested. The line shows the seconds left of 30: with 12500
    // ms gone, 12500 / 1000 is 12 and it says 18.
    if (m_app->IsGameStarted() && asked > 0 && elapsed < kExitWaitMs) {
        m_app->SendSystemBarEvent(FormatMarkup(" <c=%u>已经请求退出，请耐心等候其他玩家回应(%u秒)。\r\n",
                                               kExitLineColour, 30 - elapsed / 1000));
        return;
    }
    if (m_app->NeedsForceQuit()) {
        if (m_view) m_view->ShowForceQuitBoard();
        return;
    }
    if (m_app->HasRoomOption4000()) {
        m_app->MessageBox("生命不息，战斗不止，请继续游戏。\r\n(如果游戏中有玩家长时间不活动，请您等待2分钟后再退出)",
                          BoxAction{}, BoxAction{}, 5, 0x31, "ovf打牌");
        return;
    }
    BoxAction ok;
    // Leaving is tied to the box's first action and sent to the main view as an event; this
    // function itself returns with the window still open.
    ok.code = Wire(UiEvent::ViewLeaveAndClose);
    ok.target = BoxTarget::MainView;
    m_app->MessageBox("游戏还没有结束，现在退出要扣你分，还要扣你银子。确定退出吗？", ok, BoxAction{}, 5, 0x35,
                      "ovf疑问");
}

// Runs from a posted message, after OnHallRecord has applied the hall's data, so the view can
// build on it.
void CGameFrameWnd::OnInitDone() {
    plat::StartupTrace("init done");
    if (!m_view) return;
    m_view->OnInitDone();
    if (SystemBarServices* bar = m_view->GetSystemBar()) bar->NavigateAdvert();
}

void CGameFrameWnd::OnUrlOpened() {
    m_app->PendingBrowserJobs();  // frees the finished jobs
    m_app->ShowWaitText("", 0);
}

// Returns 1 when the record was taken, also if there was nothing to do for it, and 0 when it was
// refused. Code, sender and key are checked in that order before any byte is decrypted, and each
// record's size is checked before its fields are read.
plat::LResult CGameFrameWnd::OnHallRecord(const plat::CopyData& record) {
    plat::StartupTrace("hall record");
    switch (record.code) {
    case HALL_COPYDATA_INIT:
    case HALL_COPYDATA_LOOKER_ENTER:
    case HALL_COPYDATA_PLAYER_LEFT:
    case HALL_COPYDATA_PLAYER_DETAIL:
    case HALL_COPYDATA_URL_NOT_OPENED:
    case HALL_COPYDATA_IGNORED:
        break;
    default:
        return 0;
    }
    // Only the hall that started the client (the ipc layer checks this too).
    if (record.senderPid != plat::RemoteWindowProcess(m_app->GetHallWnd())) {
        QfxLog("hall record %u from process %d refused", record.code, record.senderPid);
        return 0;
    }
    ConnectionKey key;
    if (!m_app->GetHallKey(&key)) return 0;
    const std::vector<uint8_t> plain = DecryptHallData(key, static_cast<const uint8_t*>(record.data), record.size);
    // An empty result stands for data that could not be decrypted, so a record without content is
    // refused as well.
    if (plain.empty()) {
        QfxLog("hall record %u of %u bytes refused", record.code, record.size);
        return 0;
    }
    const uint8_t* data = plain.data();
    const size_t size = plain.size();
    switch (record.code) {
    case HALL_COPYDATA_INIT:
        if (m_app->IsMatchMode()) {
            // The size is checked first because the notice interval is read straight from the raw
            // bytes.
            if (size < kMatchInitBytes) return 0;
            StartNotifyTimer(NoticeIntervalMs(WordAt(data, offsetof(GameRoomInfo, noticeInterval))));
            m_app->ApplyMatchInitData(data, size);
            // Posted instead of called, so the hall gets its answer without waiting for the view's
            // setup.
            plat::PostToWindow(GetWindow(), WM_GAME_INIT_DONE, 0, 0);
            return 1;
        }
        if (m_app->ApplyTableInitData(data, size)) {
            plat::PostToWindow(GetWindow(), WM_GAME_INIT_DONE, 0, 0);
            return 1;
        }
        QfxLog("游戏程序初始化失败!");
        m_app->ShowWaitText("游戏程序初始化失败!", 1);
        // The pause leaves the message on screen for a moment before the close is posted. It
        // blocks this thread for that time.
        plat::SleepMs(m_initFailPauseMs);
        PostClose();
        return 1;
    case HALL_COPYDATA_LOOKER_ENTER: {
        if (size < sizeof(GameUserRecord)) return 0;
        GameUserRecord user;
        std::memcpy(&user, data, sizeof user);
        if (!m_app->AddLookOnUser(user)) return 1;  // all 64 slots taken: dropped
        // Counted only after the user got a slot, so the count does not grow for a dropped one.
        ++m_app->Table().lookOnCount;
        if (m_view) m_view->OnLookerEntered(user);
        return 1;
    }
    case HALL_COPYDATA_PLAYER_DETAIL: {
        if (size < sizeof(GameUserRecord) || !m_view) return 1;
        GameUserRecord user;
        std::memcpy(&user, data, sizeof user);
        m_view->ShowPlayerCard(user);
        // The board opens at the mouse position, converted to client coordinates, and only if it
        // isn't already showing for this player.
        if (!m_view->IsSmallBoardShowing(user.userId)) {
            const plat::Point p = plat::ScreenToClient(GetWindow(), plat::GetCursorPos());
            m_view->ShowSmallPlayerBoard(user.userId, p.x, p.y);
        }
        return 1;
    }
    case HALL_COPYDATA_URL_NOT_OPENED: {
        if (size < kHallUrlNotOpenedBytes) return 0;
        const char* reason = reinterpret_cast<const char*>(data + kHallUrlNotOpenedReasonAt);
        // The length is limited to the field's size, so a reason that fills it without a
        // terminator is still read correctly.
        m_app->ShowPageNotOpened(std::string(reason, strnlen(reason, kHallUrlNotOpenedReasonBytes)));
        return 1;
    }
    case HALL_COPYDATA_PLAYER_LEFT: {
        if (size < kHallPlayerLeftBytes) return 0;
        // The record must name this table at byte 8 and this client's hall window at byte 0;
        // anything else is accepted but has no effect.
        if (!m_playerLeftClose || WordAt(data, 8) != m_app->GetTableNo() ||
            static_cast<uint32_t>(WordAt(data, 0)) != m_app->GetHallWnd())
            return 1;
        // Only a seated player leaves the table on the connection; someone looking on goes
        // straight to the message and the delayed close.
        if (!m_app->IsLookOn())
            if (CGameConnection* connection = m_app->GetConnection())
                connection->LeaveTable(WordAt(data, 4), WordAt(data, 12));
        OnPlayerLeft(data);
        return 1;
    }
    default:
        return 1;
    }
}

// ---- notice download ----

std::string CGameFrameWnd::NoticeUrl() {
    char path[64];
    // The longest path is 13 characters, 11 for the number and 4 for the ending, 28 in all, so 64
    // bytes are enough.
    std::snprintf(path, sizeof path, "/notify/game/%d.txt", m_app->GetGameId());
    return "http://" + m_app->GetNoticeHost() + "/" + path;
}

// Starts one fetch on its own thread. The worker writes into its job through a plain pointer, so
// the job has to stay alive until the thread is joined.
void CGameFrameWnd::StartNotifyDownload() {
    auto job = std::make_unique<NoticeJob>();
    job->url = NoticeUrl();
    NoticeJob* raw = job.get();
    // Held until the job is in the list, so the other functions that take this lock never find a
    // started job missing.
    std::lock_guard<std::mutex> guard(m_jobLock);
    raw->id = ++m_nextJob;
    std::shared_ptr<std::atomic<plat::WindowId>> target = m_postTarget;
    const std::atomic<bool>* abort = &m_abortDownloads;
    raw->thread = std::thread([raw, target, abort] {
        plat::HttpRequest request;
        request.url = raw->url;
        request.timeoutMs = kNoticeTimeoutMs;
        request.maxBytes = kNoticeMaxBytes;
        request.abort = abort;
        const plat::HttpResponse response = plat::HttpFetch(request);
        // Only a 2xx answer that begins with the notify tag counts, so an error page served in its
        // place is not shown.
        if (response.status == plat::HttpStatus::kOk && response.code >= 200 && response.code < 300 &&
            StartsWithNotifyTag(response.body)) {
            // The text ends at the first NUL; without one, find returns npos and substr keeps the
            // whole body.
            raw->text = response.body.substr(0, response.body.find('\0'));
            raw->done = true;
        }
        // Stored after text and done, so whoever reads true here may read both. It also has to
        // come before the post, because OnNotifyReady passes over unfinished jobs.
        raw->finished.store(true);
        if (const plat::WindowId window = target->load()) plat::PostToWindow(window, WM_GAME_NOTIFY_READY, raw->id, 0);
    });
    m_jobs.push_back(std::move(job));
}

// Moves the finished job out of the list under the lock, then joins and shows it without the lock.
// An id that is no longer listed is ignored.
void CGameFrameWnd::OnNotifyReady(uint32_t id) {
    std::unique_ptr<NoticeJob> job;
    {
        std::lock_guard<std::mutex> guard(m_jobLock);
        for (auto it = m_jobs.begin(); it != m_jobs.end(); ++it) {
            if ((*it)->id == id && (*it)->finished.load()) {
                job = std::move(*it);
                m_jobs.erase(it);
                break;
            }
        }
    }
    if (!job) return;
    // The thread may still be returning from its post, and a std::thread must be joined before it
    // is destroyed.
    if (job->thread.joinable()) job->thread.join();
    // A failed download ends here without a message to the user.
    if (!job->done) return;
    // The notice comes from the web: it may format text, but it puts no links into the chat pane.
    if (m_view)
        if (SystemBarServices* bar = m_view->GetSystemBar()) bar->ShowNoticeText(LinkFreeMarkup(job->text));
}

// With no jobs listed this is true; a finished job counts as finished even before OnNotifyReady
// has collected it.
bool CGameFrameWnd::NoticeDownloadsFinished() {
    std::lock_guard<std::mutex> guard(m_jobLock);
    for (const auto& job : m_jobs)
        if (!job->finished.load()) return false;
    return true;
}

size_t CGameFrameWnd::NoticeJobCount() {
    std::lock_guard<std::mutex> guard(m_jobLock);
    return m_jobs.size();
}

// Takes the whole list under the lock and joins outside it, so other users of the lock are not
// held up by a slow fetch. Unless the abort flag is set first, this waits for every fetch to run
// its course.
void CGameFrameWnd::WaitNoticeDownloads() {
    std::list<std::unique_ptr<NoticeJob>> jobs;
    {
        std::lock_guard<std::mutex> guard(m_jobLock);
        jobs.swap(m_jobs);
    }
    for (auto& job : jobs)
        if (job->thread.joinable()) job->thread.join();
}
