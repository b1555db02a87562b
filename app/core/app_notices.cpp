// The application's words for the user: message boxes, closing notices, chat-pane lines, the match
// state boards, the silver-limit and subsidy texts, and web pages opened in the browser.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <list>
#include <mutex>
#include <thread>

#include "app/core/app_notices.h"
#include "app/core/game_app.h"
#include "app/core/kwzp_app.h"
#include "app/core/ui_events.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/markup_text.h"
#include "platform/msgloop.h"
#include "platform/shell.h"
#include "platform/textcodec.h"

namespace {

using plat::WordAt;

// The first max bytes of a text, never half a GBK character.
std::string CutText(const std::string& text, size_t max) { return text.substr(0, plat::GbkFitLength(text, max)); }

}  // namespace

// One browser start per job; the thread posts WM_GAME_URL_OPENED when it is done. Jobs are freed
// when the window hears of them, and every thread is joined before the application goes.
struct CGameApp::BrowserJobs {
    struct Job {
        std::thread thread;
        std::atomic<bool> failed{false};  // a web page that no program opened
        std::atomic<bool> done{false};
    };
    std::mutex lock;
    std::list<Job> jobs;

    // The finished jobs (every job when all) are joined and freed; answers how many of them failed.
    size_t Reap(bool all) {
        std::list<Job> finished;
        {
            std::lock_guard<std::mutex> guard(lock);
            for (auto it = jobs.begin(); it != jobs.end();) {
                if (all || it->done.load()) {
                    auto next = std::next(it);
                    finished.splice(finished.end(), jobs, it);
                    it = next;
                } else {
                    ++it;
                }
            }
        }
        size_t failed = 0;
        for (Job& job : finished) {
            if (job.thread.joinable()) job.thread.join();
            failed += job.failed.load();
        }
        return failed;
    }
    ~BrowserJobs() { Reap(true); }
};

void CGameApp::MessageBox(const Markup& text, const BoxAction& ok, const BoxAction& cancel, int seconds, int style,
                          const char* face) {
    if (MainViewServices* view = GetMainView()) view->ShowMessageBox(text, ok, cancel, seconds, style, face);
}

void CGameApp::ShowNoticeEx(const Markup& text, int seconds, int style, const char* face, int a, int b, int c, int d) {
    if (MainViewServices* view = GetMainView()) view->ShowCloseNoticeEx(text, seconds, style, face, a, b, c, d);
}

void CGameApp::SendSystemBarEvent(const Markup& markup) {
    if (SystemBarServices* bar = GetSystemBar()) bar->AppendChatText(markup);
}

void CGameApp::SendSystemLine(const std::string& text) {
    // At most 255 bytes: the text is cut before it is escaped, so no escape is cut in two. An
    // escape doubles a byte at most, so cutting half the overflow never cuts more than it must.
    size_t keep = text.size();
    Markup line = FormatMarkup(kSystemLineFormat, EscapeRichText(text));
    while (line.size() > 255 && keep > 0) {
        const size_t over = line.size() - 255;
        keep -= std::min(keep, std::max<size_t>(1, (over + 1) / 2));
        line = FormatMarkup(kSystemLineFormat, EscapeRichText(CutText(text, keep)));
    }
    SendSystemBarEvent(line);
}

void CGameApp::ShowTextAndClose(const std::string& text) {
    ShowWaitText(text, 1);
    plat::SleepMs(kTextAndCloseMs);
    ShowWaitText("", 0);
    if (GameFrameServices* frame = GetMainFrame()) frame->PostClose();
}

void CGameApp::ShowMatchBoard(MatchBoard board) {
    if (MainViewServices* view = GetMainView()) view->ShowMatchBoard(board);
}

void CGameApp::ShowSilverLimit(const uint8_t* reply, size_t length, bool tooLow, bool gameBox) {
    if (!reply || length < 16) return;
    const int carried = WordAt(reply, 8);
    const int limit = WordAt(reply, 12);
    if (CanMoveSilverInGame()) {
        SystemBarServices* bar = GetSystemBar();
        if (!bar || !bar->HasInputBar()) return;
        // The words come from the server: their difference is taken in 64 bits, where it cannot overflow.
        const Markup text =
            tooLow ? FormatMarkup("本房间最少需携带银子%lld两\r\n您只携带了%lld两\r\n仍少了%lld两,是否从保险箱划银？",
                                  static_cast<long long>(limit), static_cast<long long>(carried),
                                  static_cast<long long>(limit) - carried)
                   : FormatMarkup("本房间最多可携带银子%lld两\r\n您携带了%lld两\r\n仍超了%lld两,是否将银子存入保险箱？",
                                  static_cast<long long>(limit), static_cast<long long>(carried),
                                  static_cast<long long>(carried) - limit);
        BoxAction ok;
        ok.code = Wire(UiEvent::InputQuicksetAmount);
        ok.target = BoxTarget::InputBar;
        ok.p1 = limit;
        MainViewServices* view = GetMainView();
        if (!view) return;
        if (gameBox)
            view->ShowGameMessageBox(text, ok, BoxAction{}, 10, kBoxStyleQuestion, "ovf财神");
        else
            view->ShowMessageBox(text, ok, BoxAction{}, 10, kBoxStyleQuestion, "ovf财神");
        return;
    }
    if (tooLow)
        ShowNotice("对不起，您的银子不够啦！", 10, kBoxStyleNotice, "ovf没钱");
    else
        ShowNotice("客官，您的银子也太多了，快去存起来吧！", 10, kBoxStyleNotice, "ovf财神");
}

void CGameApp::OnSilverTooLow(const uint8_t* reply, size_t length) { ShowSilverLimit(reply, length, true, false); }

void CGameApp::OnSilverTooHigh(const uint8_t* reply, size_t length) { ShowSilverLimit(reply, length, false, false); }

void CGameApp::OnSubsidyConfig(int result, const std::string& error, int, const uint8_t*) {
    if (result == 0) SendSystemLine(error.empty() ? "获取低保活动配置失败!" : error);
}

void CGameApp::OnSubsidyResult(int result, const std::string& error, int, int, int amount) {
    if (result == 0) {
        SendSystemLine(error.empty() ? "领取银子失败!" : error);
        return;
    }
    MessageBox(FormatMarkup("已赠送银子%d两到%s中!", amount, Markup("游戏")), BoxAction{}, BoxAction{}, 10,
               kBoxStyleInfo, "ovf财神");
}

void CGameApp::OpenUrlInBrowser(const std::string& url, int signFlag) {
    BeginWaitCursor();
    ShowWaitTextFor("正在打开" + CutText(url, 32) + "...", 15);
    const std::string target = CutText(GetSignedUrl(url, signFlag), kBrowserUrlMax);
    GameFrameServices* frame = GetMainFrame();
    const plat::WindowId window = frame ? frame->GetWindowId() : 0;
    if (!m_browserJobs) m_browserJobs = std::make_shared<BrowserJobs>();
    ReapBrowserJobs();
    {
        std::lock_guard<std::mutex> guard(m_browserJobs->lock);
        BrowserJobs::Job& job = m_browserJobs->jobs.emplace_back();
        BrowserJobs::Job* jobPointer = &job;
        // Only http/https reaches the browser; anything else is refused, never opened as a path
        // (and is no failure to tell).
        const bool web = plat::IsWebUrl(target);
        job.thread = std::thread([target, window, jobPointer, web] {
            if (!plat::OpenUrl(target) && web) jobPointer->failed.store(true);
            jobPointer->done.store(true);
            if (window) plat::PostToWindow(window, WM_GAME_URL_OPENED, 0, 0);
        });
    }
    EndWaitCursor();
}

void CGameApp::OpenPayPage() { OpenPageOrSayWhyNot(GetPayUrl(), kNoPayAddressText); }

void CGameApp::OpenPageOrSayWhyNot(const std::string& url, const Markup& missingText) {
    if (url.empty()) {
        // The buttons are always there: a press without an address says why nothing opens.
        MessageBox(missingText, BoxAction{}, BoxAction{}, 5, 0, nullptr);
        return;
    }
    if (IsOffline())
        OpenUrlInBrowser(url, 0);  // a page no program opens is told when its job is freed
    else if (!OpenUrlInHall(url, 1))
        MessageBox(Markup(kNoHallForPageText), BoxAction{}, BoxAction{}, 5, 0, nullptr);
}

void CGameApp::ShowPageNotOpened(const std::string& reason) {
    // As a button without an address: the box says why nothing opened.
    MessageBox(reason.empty() ? Markup(kPageNotOpenedText) : EscapeRichText(reason), BoxAction{}, BoxAction{}, 5, 0,
               nullptr);
}

void CGameApp::ReapBrowserJobs() {
    // One box however many pages failed since the last look.
    if (m_browserJobs && m_browserJobs->Reap(false) > 0)
        MessageBox(Markup(kNoBrowserText), BoxAction{}, BoxAction{}, 5, 0, nullptr);
}

size_t CGameApp::PendingBrowserJobs() {
    if (!m_browserJobs) return 0;
    ReapBrowserJobs();
    std::lock_guard<std::mutex> guard(m_browserJobs->lock);
    return m_browserJobs->jobs.size();
}

// ---- this game's layer ----

void CKwzpApp::ShowMessageBox(const Markup& text, const BoxAction& ok, const BoxAction& cancel, int seconds, int style,
                              const char* face) {
    if (MainViewServices* view = GetMainView()) view->ShowGameMessageBox(text, ok, cancel, seconds, style, face);
}

void CKwzpApp::OnSilverTooLow(const uint8_t* reply, size_t length) { ShowSilverLimit(reply, length, true, true); }

void CKwzpApp::OnSubsidyConfig(int result, const std::string& error, int value, const uint8_t* config) {
    GameBoardServices* board = GetGameBoard();
    const bool automatic = board && board->IsAutoSubsidyCheck();
    if (result == 0) {
        if (!automatic) SendSystemLine(error.empty() ? "获取低保活动配置失败!" : error);
        return;
    }
    if (!board) return;
    switch (board->CheckDibao(config)) {
    case 0:
        if (automatic) {
            board->TakeDibao(value, 0);
        } else {
            BoxAction ok{Wire(BoardCommand::SubsidyTake), BoxTarget::GameBoard, 0};
            BoxAction cancel{Wire(BoardCommand::SubsidyDecline), BoxTarget::GameBoard, 0};
            ShowMessageBox("亲，您快没银子啦，现在领取补助金吗？", ok, cancel, 10, kBoxStyleQuestion, "ovf财神");
        }
        break;
    case -1:
        if (!automatic)
            ShowMessageBox("亲，抱歉额，领取低保活动暂时关闭,请在其它时间段尝试领取！(详情请查游戏官网)", BoxAction{},
                           BoxAction{}, 10, kBoxStyleInfo, "ovf财神");
        break;
    case -2:
        if (!automatic)
            ShowMessageBox("亲，您身上和保险箱里还有银子呢，等变成穷光蛋了再来领银子吧！O(∩_∩)O~", BoxAction{},
                           BoxAction{}, 10, kBoxStyleInfo, "ovf财神");
        break;
    default:
        break;
    }
}

void CKwzpApp::OnSubsidyResult(int result, const std::string& error, int, int destination, int amount) {
    GameBoardServices* board = GetGameBoard();
    const bool automatic = board && board->IsAutoSubsidyCheck();
    if (result == 0 && !automatic) {
        SendSystemLine(error.empty() ? "领取银子失败!" : error);
        return;
    }
    if (automatic) {
        if (amount > 0 && board) board->OnBoardEvent(Wire(BoardCommand::SubsidyOffer), amount);
        return;
    }
    ShowMessageBox(FormatMarkup("已赠送银子%d两到%s中!", amount, destination == 1 ? Markup("后备箱") : Markup("游戏")),
                   BoxAction{}, BoxAction{}, 10, kBoxStyleInfo, "ovf财神");
}
