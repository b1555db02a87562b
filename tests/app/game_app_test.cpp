// The application object with fakes of the screens: the launch prompt, the start-up against the
// loopback game server (connect, version, window, relay target), its failure texts and the hall
// status, the network failure and the relaunch line.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <string>
#include <vector>

#include "app/core/kwzp_app.h"
#include "app/core/result_codes.h"
#include "app_test_support.h"
#include "support/loopback_peer.h"
#include "support/net_events.h"
#include "net/qfx_log.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/msgloop.h"
#include "platform/profile.h"
#include "platform/shell.h"
#include "tools/proxies/echo_server.h"
#include "support/test_markup.h"

namespace {

using apptest::Words;
using peer::Bytes;

// Takes the application object through start-up, its failures, the loss of the network and the
// relaunch, against a game server in the same process. LaunchApp replaces the places where the
// application reaches outside: prompts, hall messages and screen calls go into one call log,
// program starts into a list of their own. The fixture gives each test a temporary home folder
// with a key file and a running server that holds the same key. Tests that need a version answer
// set it before InitInstance, which asks for it. The wait text is handled on the relay thread, so
// tests poll for it with a limit.
struct Calls {
    std::vector<std::string> log;
};

class FakeBoard : public GameBoardServices {
public:
    explicit FakeBoard(Calls& c) : m_calls(c) {}
    void OnInitDone() override { m_calls.log.push_back("board.init"); }
    void ClearTable() override { m_calls.log.push_back("board.clear"); }
    void HideTableControls() override { m_calls.log.push_back("board.hide"); }

private:
    Calls& m_calls;
};

class FakeBar : public SystemBarServices {
public:
    explicit FakeBar(Calls& c) : m_calls(c) {}
    void OnInitDone() override { m_calls.log.push_back("bar.init"); }
    void NavigateAdvert() override { m_calls.log.push_back("bar.advert"); }
    void RefreshMatchList() override {}

private:
    Calls& m_calls;
};

class FakeView : public MainViewServices {
public:
    explicit FakeView(Calls& c) : m_calls(c), m_board(c), m_bar(c) {}
    GameBoardServices* GetGameBoard() override { return &m_board; }
    SystemBarServices* GetSystemBar() override { return &m_bar; }
    void OnInitDone() override {}
    // Message boxes leave no trace in the log, unlike the close notice below.
    void ShowMessageBox(const Markup&, const BoxAction&, const BoxAction&, int, int, const char*) override {}
    // Style and face are left out, so an expected line is just "notice", the seconds and the text.
    void ShowCloseNotice(const Markup& text, int seconds, int, const char*) override {
        m_calls.log.push_back("notice " + std::to_string(seconds) + " " + TestText(text));
    }

private:
    Calls& m_calls;
    FakeBoard m_board;
    FakeBar m_bar;
};

// Has a real message window but draws nothing, so messages posted to its id reach the thread's
// queue and the relay thread has a target it can be compared with.
class LaunchFrame : public GameFrameServices {
public:
    explicit LaunchFrame(Calls& c) : m_calls(c), m_view(c) {
        m_window = plat::CreateMessageWindow(plat::DefaultWindowProc);
    }
    ~LaunchFrame() override { plat::DestroyWindow(m_window); }
    uint32_t GetWindowId() override { return m_window; }
    MainViewServices* GetMainView() override { return &m_view; }
    void StartPulse() override { m_calls.log.push_back("pulse"); }
    void PostClose() override { m_calls.log.push_back("close"); }
    void BeginWaitCursor() override { ++cursorDepth; }
    void EndWaitCursor() override { --cursorDepth; }
    // Goes up and down with the wait cursor calls. A value of 0 after start-up shows that each
    // begin was matched by an end.
    int cursorDepth = 0;

private:
    Calls& m_calls;
    FakeView m_view;
    plat::WindowId m_window = 0;
};

class LaunchApp : public CKwzpApp {
public:
    LaunchApp() {
        SetWaitWindowHost(&host);
        // No pauses after a failure, which keeps the failing starts quick.
        SetFailurePauses(0, 0);
    }
    ~LaunchApp() override {
        // Called here, while the overrides, the call log and the wait window host still exist;
        // once the base destructor runs, virtual calls no longer reach this class. A test may have
        // called it already, so it has to bear a second call.
        ExitInstance();
        m_networkLost = 0;  // the test checked the relaunch; do not start this program again
    }
    int AskUser(const std::string& text) override {
        calls.log.push_back("ask " + text);
        return answer;
    }
    // Keeps program and arguments for the test and reports success without starting anything.
    int StartProcess(const std::string& program, const std::vector<std::string>& args) override {
        started.push_back({program, args});
        return 1;
    }
    void SendHallStatus(int code) override { calls.log.push_back("status " + std::to_string(code)); }
    // The cast holds because MakeFrameWindow creates this type of window and no other.
    LaunchFrame* Frame() { return static_cast<LaunchFrame*>(GetMainFrame()); }

    struct Start {
        std::string program;
        std::vector<std::string> args;
    };
    Calls calls;
    // Answering no is the default, so a prompt that a test did not expect does not lead to a
    // start.
    int answer = kAnswerNo;
    std::vector<Start> started;
    MemoryWaitWindowHost host;

protected:
    // The window writes into the application's own call log, so the calls of both appear in one
    // order.
    std::unique_ptr<GameFrameServices> MakeFrameWindow() override { return std::make_unique<LaunchFrame>(calls); }
};

// Starts with "ask " because AskUser puts that in front of the text it logs.
const char* const kHallPrompt = "ask 该程序必须从游戏大厅中启动,是否启动游戏大厅？\r\n\r\n(frame2.0)";

class GameAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::EnsureMessageQueue();
        std::filesystem::create_directories(m_home.Path() / "system");
        // The key file the local server and the client share.
        std::ofstream(m_home.Path() / "connection.ini") << "[Connection]\r\nKey=" << std::string(32, 'a') << "\r\n";
        ::chmod((m_home.Path() / "connection.ini").c_str(), 0600);
        // Sixteen bytes of 0xAA are the 32 letters "a" of the key file read as hex. The two must
        // agree, or client and server would not share a key.
        m_peer = std::make_unique<peer::LoopbackPeer>(Bytes(16, 0xAA));
        ASSERT_TRUE(m_peer->Start());
    }
    void TearDown() override {
        m_peer->Stop();
        // Takes the events still waiting after the server has stopped, so they do not turn up in
        // the next test.
        netevent::TakeNetEvents(1000, 0);
    }
    // Fields are separated by bars: the sixth is the user id 777, the ninth the look-on flag, the
    // eleventh the title and the last one here the server's port.
    std::string LaunchLine(int port) const { return "30|127.0.0.1|2|0|1|777|5|2|0|0|麻将|" + std::to_string(port); }
    void AnswerVersion(uint32_t major, uint32_t minor) {
        // The numbers are captured by value because the handler runs long after this method has
        // returned. Requests other than the version check get no answer, and the reply carries the
        // request's serial so that the client can match it.
        m_peer->SetHandler([major, minor](peer::LoopbackPeer& p, const peer::Request& r) {
            if (r.Id() == REQ_CHECK_VERSION) p.SendReply(r.messageSerial, RC_SUCCESS, Words({major, minor}));
        });
    }

    testutil::TempHome m_home;
    std::unique_ptr<peer::LoopbackPeer> m_peer;
};

TEST_F(GameAppTest, StartedWithoutALaunchLineOffersTheHall) {
    // Records where the hall is installed; the yes answer must start exactly this program.
    plat::WriteProfileString("SYSTEM", "ExePath", "/opt/hall/GameHall", (m_home.Text() + "system/rvtq.ini").c_str());
    for (int answer : {kAnswerNo, kAnswerYes}) {
        LaunchApp app;
        app.answer = answer;
        // The command line holds just the quoted program path, so there is no launch line to read.
        EXPECT_EQ(app.InitInstance("\"/opt/kwzp/kwzp\""), 0);
        ASSERT_EQ(app.calls.log.size(), 1u);
        EXPECT_EQ(app.calls.log[0], kHallPrompt);
        if (answer == kAnswerYes) {
            ASSERT_EQ(app.started.size(), 1u);
            EXPECT_EQ(app.started[0].program, "/opt/hall/GameHall");
            EXPECT_TRUE(app.started[0].args.empty());
        } else {
            EXPECT_TRUE(app.started.empty());
        }
        EXPECT_EQ(app.GetCommThread(), nullptr);  // nothing else started
    }
}

TEST_F(GameAppTest, StartsConnectsChecksTheVersionAndAnnouncesItsWindow) {
    // Version 3.1 is one the client accepts, in contrast to the 4.0 of the refusal test.
    AnswerVersion(3, 1);
    LaunchApp app;
    ASSERT_EQ(app.InitInstance(LaunchLine(m_peer->Port())), 1);
    EXPECT_EQ(app.GetUserId(), 777);
    EXPECT_EQ(app.GetMyChair(), 2);
    EXPECT_STREQ(app.GetGameTitle(), "麻将");
    EXPECT_TRUE(app.GetConnection()->IsConnected());
    ASSERT_EQ(m_peer->Requests().size(), 1u);
    EXPECT_EQ(m_peer->Requests()[0].Id(), REQ_CHECK_VERSION);
    // The wait cursor has been ended as often as it was begun.
    EXPECT_EQ(app.Frame()->cursorDepth, 0);

    // The relay thread sends network events to the game window now; the wait text is gone.
    CGameCommThread* relay = app.GetCommThread();
    ASSERT_NE(relay, nullptr);
    // The target is changed on the relay thread some time after InitInstance returns, so it is
    // polled: at most 5000 rounds of 2 ms, about 10 s, and then the check below fails with the
    // real values.
    for (int i = 0; i < 5000 && relay->Target() != app.Frame()->GetWindowId(); ++i) plat::SleepMs(2);
    EXPECT_EQ(relay->Target(), app.Frame()->GetWindowId());
    for (int i = 0; i < 5000 && app.host.Visible(); ++i) plat::SleepMs(2);
    EXPECT_FALSE(app.host.Visible());
    EXPECT_EQ(app.GetGameBoard() != nullptr, true);
    // Ends the application by hand to see the relay thread go; the destructor calls it once more.
    EXPECT_EQ(app.ExitInstance(), 0);
    EXPECT_EQ(app.GetCommThread(), nullptr);
}

TEST_F(GameAppTest, ConnectFailureShowsItsTextAndTellsTheHall) {
    proxytool::RefusingPort nobody;  // reserved: nothing listens there, now or later in the test
    const uint16_t port = nobody.Port();
    ASSERT_NE(port, 0);
    struct Case {
        bool proxy;
        const char* text;
    } cases[] = {{false, "无法连接游戏服务器，请稍后再试。"},
                 {true, "无法连接代理服务器【127.0.0.1】，请检查设置是否正确。"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // No installed hall is recorded in this home, so the client reads the settings file in the
        // home's own hall folder.
        const std::string hallIni = m_home.Text() + "hall/GameHall.ini";
        plat::MakeDirectories(m_home.Text() + "hall/");
        // The switch is written in both rounds, since the file stays between them and the order of
        // the cases should not matter. Game server and proxy share the refusing port, so just the
        // text tells which connection was tried.
        plat::WriteProfileString("PROXY", "Need", c.proxy ? "1" : "0", hallIni.c_str());
        plat::WriteProfileString("PROXY", "Host", "127.0.0.1", hallIni.c_str());
        plat::WriteProfileString("PROXY", "Port", std::to_string(port).c_str(), hallIni.c_str());
        LaunchApp app;
        EXPECT_EQ(app.InitInstance(LaunchLine(port)), 0);
        ASSERT_EQ(app.calls.log.size(), 1u);
        EXPECT_EQ(app.calls.log[0], "status 0");
        // The start has failed, but the relay thread is still there, as it shows the failure text.
        CGameCommThread* relay = app.GetCommThread();
        ASSERT_NE(relay, nullptr);
        for (int i = 0; i < 5000 && relay->WaitDialog().Text() != c.text; ++i) plat::SleepMs(2);
        // The thread is stopped before the last look at its text, so nothing can change it during
        // the comparison.
        EXPECT_TRUE(relay->Stop(10000));
        EXPECT_EQ(relay->WaitDialog().Text(), c.text);
    }
}

TEST_F(GameAppTest, RefusedVersionKeepsTheServersVersionAndTellsTheHall) {
    AnswerVersion(4, 0);
    LaunchApp app;
    EXPECT_EQ(app.InitInstance(LaunchLine(m_peer->Port())), 0);
    // The server's version is kept although the start failed.
    EXPECT_EQ(app.GetServerVersionMajor(), 4);
    EXPECT_EQ(app.GetServerVersionMinor(), 0);
    ASSERT_EQ(app.calls.log.size(), 1u);
    EXPECT_EQ(app.calls.log[0], "status 0");
    CGameCommThread* relay = app.GetCommThread();
    // Waits for any text at all; which one it is gets checked after the thread has stopped.
    for (int i = 0; i < 5000 && relay->WaitDialog().Text().empty(); ++i) plat::SleepMs(2);
    EXPECT_TRUE(relay->Stop(10000));
    EXPECT_EQ(relay->WaitDialog().Text(), "您的游戏程序太旧了,必须下载新的程序才能玩游戏。");
}

TEST_F(GameAppTest, WithoutADisplayItSaysSoTellsTheHallAndConnectsNowhere) {
    // The desktop backend with a video driver that cannot open, as without DISPLAY.
    ::setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    ASSERT_TRUE(plat::SelectDisplay(plat::DisplayKind::Sdl));
    AnswerVersion(3, 1);
    std::string logFile;
    {
        // The block ends this application before the log file is read and before the headless one
        // below is started.
        LaunchApp app;
        ::testing::internal::CaptureStderr();
        const int started = app.InitInstance(LaunchLine(m_peer->Port()));
        const std::string said = ::testing::internal::GetCapturedStderr();
        logFile = QfxLogFilePath();
        // Back to headless straight after the attempt, so the rest of this test and later ones do
        // not depend on a desktop.
        plat::SelectDisplay(plat::DisplayKind::Headless);
        EXPECT_EQ(started, 0);
        EXPECT_EQ(said.rfind("kwzp: the display cannot be opened", 0), 0u) << said;
        // One newline means that the message is a single line with its end, and that nothing else
        // was written beside it.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_EQ(app.calls.log, (std::vector<std::string>{"status 0"}));
        EXPECT_EQ(app.GetCommThread(), nullptr);
    }
    // The display is tried before the network, so the server has seen no connection at all.
    EXPECT_EQ(m_peer->Connections(), 0);
    std::ifstream log(logFile);
    const std::string lines((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(lines.find("kwzp: the display cannot be opened"), std::string::npos) << logFile;

    // Headless, as asked by KWZP_PLATFORM, it starts.
    LaunchApp headless;
    EXPECT_EQ(headless.InitInstance(LaunchLine(m_peer->Port())), 1);
}

TEST_F(GameAppTest, WithoutADesktopNamedTheDisplayDoesNotOpenInvisibly) {
    // No DISPLAY, no WAYLAND_DISPLAY and no driver asked for: SDL would fall back to a driver that
    // shows nothing, so the display counts as not opened.
    ::unsetenv("SDL_VIDEODRIVER");
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ASSERT_TRUE(plat::SelectDisplay(plat::DisplayKind::Sdl));
    std::string why;
    const bool opened = plat::OpenDisplay(&why);
    // Restored before the checks, so the process goes back to headless whatever they find.
    plat::SelectDisplay(plat::DisplayKind::Headless);
    EXPECT_FALSE(opened);
    EXPECT_EQ(why.rfind("the display cannot be opened", 0), 0u) << why;
    // The reason has to stay on one line, since it is reported as a single line.
    EXPECT_EQ(why.find('\n'), std::string::npos);
}

TEST_F(GameAppTest, KeyFileReadableByOthersIsNotUsed) {
    ::chmod((m_home.Path() / "connection.ini").c_str(), 0644);
    AnswerVersion(3, 1);
    LaunchApp app;
    EXPECT_EQ(app.InitInstance(LaunchLine(m_peer->Port())), 0);
    // The start ends before any connection is made: mode 0644 lets other users read the key, and
    // the client then refuses to use the file.
    EXPECT_EQ(m_peer->Connections(), 0);
    EXPECT_EQ(app.calls.log, (std::vector<std::string>{"status 0"}));
}

TEST_F(GameAppTest, NetworkFailureClearsTheBoardAndRelaunchesAsAPlayer) {
    AnswerVersion(3, 1);
    LaunchApp app;
    // The ninth field is 1, so this start is looking on. The three extra fields at the end check
    // that the relaunch carries them along.
    ASSERT_EQ(app.InitInstance("30|127.0.0.1|2|0|1|777|5|2|1|0|麻将|" + std::to_string(m_peer->Port()) + "|4|5|6"), 1);
    EXPECT_EQ(app.IsLookOn(), 1);
    // Drops what the start-up logged, because the whole list is compared below, order included.
    app.calls.log.clear();
    app.OnNetworkFailure();
    EXPECT_EQ(app.calls.log, (std::vector<std::string>{"board.clear", "board.hide",
                                                       "notice 10 您的网络出现了异常，请重新登录大厅。"}));
    EXPECT_EQ(app.IsNetworkLost(), 1);

    ASSERT_EQ(app.RelaunchGame(), 1);
    ASSERT_EQ(app.started.size(), 1u);
    EXPECT_EQ(app.started[0].program, plat::OwnProgramPath());
    ASSERT_EQ(app.started[0].args.size(), 1u);
    // Two fields differ from the first launch line: the ninth goes from 1 to 0, so the user
    // returns as a player, and the tenth from 0 to 1. The line is one quoted argument, so its bars
    // and title stay together.
    const std::string expected = "\"30|127.0.0.1|2|0|1|777|5|2|0|1|麻将|" + std::to_string(m_peer->Port()) + "|4|5|6\"";
    EXPECT_EQ(app.started[0].args[0], expected);
}

// The program folder (only read: the skin, the installed hall's files) and the data folder (all the
// client writes) are separate: naming a data folder neither hides the skin nor sends a write into
// the program's folders.
TEST_F(GameAppTest, WritesGoToTheDataFolderAndTheSkinIsFoundBesideTheProgram) {
    const std::string program = m_home.Text() + "app/", data = m_home.Text() + "data/";
    m_home.Put("app/skins/skin.ini", "[CommColors]\r\nTitleText=1 2 3\r\n");
    ::setenv("KWZP_PROGRAM_DIR", program.c_str(), 1);
    ::setenv("KWZP_HOME", data.c_str(), 1);
    plat::MakeDirectories(data + "system/");
    plat::WriteProfileString("SYSTEM", "ExePath", "/opt/games/hall/GameHall", (data + "system/rvtq.ini").c_str());
    LaunchApp app;
    app.Launch().userId = 777;
    // Each row pairs a path with the folder it must lie in. The log file is compared by its first
    // characters alone, as just its folder matters here.
    const struct {
        const char* name;
        std::string got, want;
    } paths[] = {
        {"program folder", app.GetExeDir(), program},
        {"skin", app.GetSkinIniPath(), program + "skins/skin.ini"},
        {"settings", app.GetAppIniPath(), data + "kwzp.ini"},
        {"temporary folder", app.GetTempDir(), data + "temp/"},
        {"per-user file", app.GetUserDataFile(), data + "hall/users/777.dat"},
        {"advert whitelist", app.GetAdvertDomainFile(), data + "hall/Share/advert/domain.dat"},
        {"installed hall's ini", app.GetHallIniPath(), "/opt/games/hall/GameHall.ini"},
        {"installed hall's characters", app.GetCharacterDir(3), "/opt/games/hall/Share/Image/Character/3/"},
        {"network log", QfxLogFilePath().substr(0, data.size()), data},
    };
    for (const auto& p : paths) EXPECT_EQ(p.got, p.want) << p.name;
    // The test made no such folder itself, only "system/", so the client has created it by now.
    EXPECT_EQ(plat::GetPathKind(data + "temp/"), plat::PathKind::Directory);
    // "1 2 3" is red, green, blue with red in the lowest byte: 1 + (2 << 8) + (3 << 16) =
    // 0x030201.
    EXPECT_EQ(app.GetColors().titleText, 0x030201u);
    ::setenv("KWZP_PROGRAM_DIR", m_home.Text().c_str(), 1);
    ::setenv("KWZP_HOME", m_home.Text().c_str(), 1);
}

// A minimal resource pack: the header and one record of four bytes.
std::string PackBytes(uint32_t entryOffset = 208, uint32_t entrySize = 4) {
    // The size is exact: the record's data starts at 208 and takes 4 bytes, so it ends at 212. A
    // claimed size of 4000 therefore runs past the end.
    std::string pack(212, '\0');
    auto put = [&pack](size_t at, uint32_t v) {
        // Writes the lowest byte first, whatever the machine's own order: 208 becomes D0 00 00 00.
        for (int i = 0; i < 4; ++i) pack[at + size_t(i)] = char(v >> (8 * i));
    };
    put(100, 1);  // entries claimed
    put(104, 1);  // records stored
    put(176 + 12, entryOffset);
    put(176 + 16, entrySize);
    return pack;
}

class SkinApp : public LaunchApp {
public:
    // Two small packs replace the application's own list. The names use backslashes, yet they must
    // find "skins/a.ovr" and "skins/b.ovr" in the home folder.
    std::vector<std::string> SkinPacks() const override { return {"skins\\a.ovr", "skins\\b.ovr"}; }
};

// Without its skin, or with a damaged pack, the client says so in one line on standard error and
// in the log, tells the hall, and does not start: its window would be empty.
TEST_F(GameAppTest, WithoutItsSkinTheClientSaysSoAndDoesNotStart) {
    AnswerVersion(3, 1);
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        const char* said;  // the start of the line; null: it starts
    };
    const std::string ini = "[CommColors]\r\n";
    // The pack cut to 180 bytes ends inside its record, before the offset and size at 188 and 192.
    // In two cases the first pack is good and the second bad, and in one it is the reverse, so
    // checking a single pack would not be enough.
    const std::vector<Case> cases = {
        {"no skin at all", {}, "kwzp: the skin is missing: no skins/skin.ini in "},
        {"a pack missing",
         {{"skins/skin.ini", ini}, {"skins/a.ovr", PackBytes()}},
         "kwzp: the skin is missing: no skins"},
        {"a pack cut short",
         {{"skins/skin.ini", ini}, {"skins/a.ovr", PackBytes()}, {"skins/b.ovr", PackBytes().substr(0, 180)}},
         "kwzp: the skin is damaged: skins"},
        {"an entry past the pack's end",
         {{"skins/skin.ini", ini}, {"skins/a.ovr", PackBytes()}, {"skins/b.ovr", PackBytes(208, 4000)}},
         "kwzp: the skin is damaged: skins"},
        {"an empty pack",
         {{"skins/skin.ini", ini}, {"skins/a.ovr", ""}, {"skins/b.ovr", PackBytes()}},
         "kwzp: the skin is damaged: skins"},
        {"the whole skin",
         {{"skins/skin.ini", ini}, {"skins/a.ovr", PackBytes()}, {"skins/b.ovr", PackBytes()}},
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the previous case left; otherwise the missing pack could still be found.
        std::filesystem::remove_all(m_home.Path() / "skins");
        for (const auto& [name, bytes] : c.files) m_home.Put(name, bytes);
        // The server counts connections over the whole test, so a case compares with the count
        // from before its own start.
        const int connections = m_peer->Connections();
        SkinApp app;
        ::testing::internal::CaptureStderr();
        const int started = app.InitInstance(LaunchLine(m_peer->Port()));
        const std::string said = ::testing::internal::GetCapturedStderr();
        // For the complete skin, it is enough that the client starts and says nothing about the
        // skin; the checks below are for refused starts.
        if (!c.said) {
            EXPECT_EQ(started, 1);
            EXPECT_EQ(said.find("kwzp: the skin"), std::string::npos) << said;
            continue;
        }
        EXPECT_EQ(started, 0);
        EXPECT_EQ(said.rfind(c.said, 0), 0u) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_EQ(app.calls.log, (std::vector<std::string>{"status 0"}));
        EXPECT_EQ(m_peer->Connections(), connections);
        std::ifstream log(QfxLogFilePath());
        const std::string lines((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        // The last character is the newline, which is cut so that the bare message is looked up in
        // the log.
        EXPECT_NE(lines.find(said.substr(0, said.size() - 1)), std::string::npos);
    }
}

TEST_F(GameAppTest, SettingsPathsAndAdvertAddresses) {
    LaunchApp app;
    EXPECT_EQ(app.GetAppIniPath(), m_home.Text() + "kwzp.ini");
    // With no installed hall recorded, the path falls back to the home's hall folder. After the
    // next write, it follows the recorded program: same folder, same name, with ".ini" added.
    EXPECT_EQ(app.GetHallIniPath(), m_home.Text() + "hall/GameHall.ini");
    plat::WriteProfileString("SYSTEM", "ExePath", "/opt/games/hall/GameHall",
                             (m_home.Text() + "system/rvtq.ini").c_str());
    EXPECT_EQ(app.GetHallIniPath(), "/opt/games/hall/GameHall.ini");
    EXPECT_EQ(app.GetCharacterDir(12), "/opt/games/hall/Share/Image/Character/12/");

    app.Launch().gameId = 30;
    EXPECT_EQ(app.GetAdvertUrl(), "http:///advert/window/30/ov.htm");
    plat::WriteProfileString("ADVERT", "WWW3", "  http://ads.example/a  ", app.GetAppIniPath().c_str());
    // A configured address replaces the one built from the game id, and the blanks around it are
    // cut.
    EXPECT_EQ(app.GetAdvertUrl(), "http://ads.example/a");
    EXPECT_EQ(app.GetPayUrl(), "");

    // The settings are read at start and written back at exit.
    plat::WriteProfileString("GAMESET", "KeepSilence", "1", app.GetAppIniPath().c_str());
    app.LoadGameSettings();
    EXPECT_EQ(app.GetKeepSilence(), 1);
    // With KeepSilence loaded as 1, the call returns 0 and no sound is played.
    EXPECT_EQ(app.PlayAppSound("SndHi", 0), 0);
    app.Settings().voice = 2;
    // The change to voice lives in memory until this call; reading the file afterwards shows that
    // it was written.
    app.ExitInstance();
    EXPECT_EQ(plat::GetProfileInt("GAMESET", "Voice", 0, app.GetAppIniPath().c_str()), 2);
}

}  // namespace

namespace {

TEST_F(GameAppTest, ReplayModeNeedsNeitherLaunchLineNorServer) {
    LaunchApp app;
    app.SetReplayMode(1);
    EXPECT_EQ(app.IsOffline(), 1);
    // Replay mode gets through with an empty command line, which in a normal start would lead to
    // the hall prompt.
    ASSERT_EQ(app.InitInstance(""), 1);
    EXPECT_EQ(m_peer->Connections(), 0);
    EXPECT_TRUE(app.calls.log.empty());  // no prompt, no status to the hall
    EXPECT_EQ(app.EnterGame(), 1);

    // The start-up's end is posted to the game window at once.
    bool initDone = false;
    plat::Message msg;
    // Empties the queue without handing the messages on: it is enough to see that the end of the
    // start-up was posted to this window.
    while (plat::PeekNextMessage(&msg))
        if (msg.window == app.Frame()->GetWindowId() && msg.message == WM_GAME_INIT_DONE) initDone = true;
    EXPECT_TRUE(initDone);
    // The same call that clears the board and shows a notice in a connected game has no effect
    // here, so no relaunch can follow from it.
    app.OnNetworkFailure();  // nothing offline
    EXPECT_EQ(app.IsNetworkLost(), 0);
}

}  // namespace
