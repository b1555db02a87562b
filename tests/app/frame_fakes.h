// Fakes of the screens and the protocol layer for the game window's and the hall link's tests:
// they write what they are asked into one log.
#pragma once
#include <stdexcept>
#include <string>
#include <vector>

#include "app/windows/frame_window.h"
#include "app/core/kwzp_app.h"
#include "support/test_markup.h"

namespace frametest {

// Turns calls into lines of text in one shared log, so that a test can check which calls came,
// with which arguments and in which order. The view owns its board and bar and gives them the same
// log, so their lines mix in call order. The application hands out the window and dispatcher
// pointers that a test sets, null until then, and owns its request fake. The writing fakes hold
// the log by reference, so it must outlive them.
struct Log {
    std::vector<std::string> lines;
    void Add(const std::string& line) { lines.push_back(line); }
    bool Has(const std::string& prefix) const {
        // rfind with position 0 can match at index 0 alone, which makes it a starts-with test:
        // "box" in the middle of a line does not count.
        for (const auto& l : lines)
            if (l.rfind(prefix, 0) == 0) return true;
        return false;
    }
    // The end of the prefix matters: "notice " with its blank leaves out the "noticetext ..."
    // lines, which "notice" would count as well.
    int Count(const std::string& prefix) const {
        int n = 0;
        for (const auto& l : lines)
            if (l.rfind(prefix, 0) == 0) ++n;
        return n;
    }
};

class FakeBoard : public GameBoardServices {
public:
    explicit FakeBoard(Log& log) : m_log(log) {}
    void OnInitDone() override { m_log.Add("board.init"); }
    void ClearTable() override { m_log.Add("board.clear"); }
    void HideTableControls() override { m_log.Add("board.hide"); }

private:
    Log& m_log;
};

class FakeBar : public SystemBarServices {
public:
    explicit FakeBar(Log& log) : m_log(log) {}
    void OnInitDone() override { m_log.Add("bar.init"); }
    void NavigateAdvert() override { m_log.Add("bar.advert"); }
    void RefreshMatchList() override {}
    void AppendChatText(const Markup& markup) override { m_log.Add("chat " + TestText(markup)); }
    void ShowNoticeText(const Markup& text) override { m_log.Add("noticetext " + TestText(text)); }

private:
    Log& m_log;
};

class FakeView : public MainViewServices {
public:
    explicit FakeView(Log& log) : m_log(log), m_board(log), m_bar(log) {}
    GameBoardServices* GetGameBoard() override { return &m_board; }
    SystemBarServices* GetSystemBar() override { return &m_bar; }
    void OnInitDone() override { m_log.Add("view.init"); }
    void ShowMessageBox(const Markup& text, const BoxAction& ok, const BoxAction&, int seconds, int style,
                        const char* face) override {
        // A null face is written as "-", which keeps the number of fields equal: code 0, 5
        // seconds, style 0 and no face give "box 0 5 0 - " and the text. The second action is not
        // logged.
        m_log.Add("box " + std::to_string(ok.code) + " " + std::to_string(seconds) + " " + std::to_string(style) + " " +
                  (face ? face : "-") + " " + TestText(text));
    }
    void ShowCloseNotice(const Markup& text, int seconds, int style, const char* face) override {
        m_log.Add("notice " + std::to_string(seconds) + " " + std::to_string(style) + " " + (face ? face : "-") + " " +
                  TestText(text));
    }
    void ShowExitBoard() override { m_log.Add("exitboard"); }
    void ShowForceQuitBoard() override { m_log.Add("forcequit"); }
    void OnLookerEntered(const GameUserRecord& r) override { m_log.Add("looker " + std::to_string(r.userId)); }
    void ShowPlayerCard(const GameUserRecord& r) override { m_log.Add("card " + std::to_string(r.userId)); }
    void ShowSmallPlayerBoard(int userId, int, int) override { m_log.Add("smallboard " + std::to_string(userId)); }

private:
    Log& m_log;
    FakeBoard m_board;
    FakeBar m_bar;
};

class FakeRequests : public GameFrameRequests {
public:
    explicit FakeRequests(Log& log) : m_log(log) {}
    // The line is written before the refusal is decided, so a refused leave logs "leave 501 2"
    // too. A refusal shows in the result 1 and the filled error text.
    int LeaveGame(std::string& error, int userId, int chair) override {
        m_log.Add("leave " + std::to_string(userId) + " " + std::to_string(chair));
        if (refuseLeave) error = "不能退出";
        return refuseLeave ? 1 : 0;
    }
    // The answer goes out through running; the result is 1 whatever gameRunning holds.
    int QueryGameRunning(std::string&, int& running) override {
        m_log.Add("query");
        running = gameRunning;
        return 1;
    }
    void ReportLatency() override { m_log.Add("latency"); }
    // Logs the length but not the bytes: three bytes under id 210200 give "failure 210200 3".
    void ReportNotifyFailure(uint32_t id, const uint8_t*, uint32_t length) override {
        m_log.Add("failure " + std::to_string(id) + " " + std::to_string(length));
    }
    bool refuseLeave = false;
    int gameRunning = 0;

private:
    Log& m_log;
};

// The application around a game window made by the test.
class TestApp : public CKwzpApp {
public:
    explicit TestApp(Log& log) : m_requests(log) {}
    // The base's destructor would start the client again after a lost connection: not from tests.
    ~TestApp() override { m_networkLost = 0; }
    GameFrameServices* GetMainFrame() override { return frame; }
    GameFrameRequests* GetFrameRequests() override { return &m_requests; }
    GameNotifyDispatch* GetNotifyDispatch() override { return dispatch; }
    int GetExitRequestCount() override { return exitCount; }
    uint32_t GetExitRequestTick() override { return exitTick; }
    void SetMatchProgram(int on) { m_matchProgram = on; }
    void SetOffline(int on) { m_offline = on; }
    // Programs are never started from the tests (a lost connection relaunches the client at exit).
    int StartProcess(const std::string& program, const std::vector<std::string>&) override {
        started.push_back(program);
        return 1;
    }
    std::vector<std::string> started;
    FakeRequests& Requests() { return m_requests; }

    // Set by the test and not owned here. It must be cleared before the window it points to is
    // destroyed.
    GameFrameServices* frame = nullptr;
    GameNotifyDispatch* dispatch = nullptr;
    int exitCount = 0;
    uint32_t exitTick = 0;

private:
    FakeRequests m_requests;
};

// A game window that records its destruction instead of ending the loop.
class TestFrame : public CMainFrame {
public:
    using CMainFrame::CMainFrame;
    bool destroyed = false;

protected:
    // Leaves the window alive, so one frame can go through several close decisions once the test
    // resets the flag.
    void DestroyFrame() override { destroyed = true; }
};

}  // namespace frametest
