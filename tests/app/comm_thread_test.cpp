// The relay thread: net events relayed to the target (or freed without one), stopping on request
// in bounded time, and the wait dialog whose bar keeps turning while the UI thread is blocked.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "app/windows/comm_thread.h"
#include "app/windows/wait_dialog.h"
#include "app/requests/game_connection.h"
#include "app/core/result_codes.h"
#include "app_test_support.h"
#include "support/loopback_peer.h"
#include "net/qfx_message.h"
#include "platform/clock.h"
#include "platform/msgloop.h"
#include "platform/display.h"
#include "platform/window.h"

namespace {

using peer::Bytes;

// A manual clock that other threads may read while the test moves it.
class SharedManualClock final : public plat::Clock {
public:
    uint32_t TickCount() override { return m_tick.load(); }
    // Derived from the same tick, so both time sources agree: tick 5000 gives 5000000 counts,
    // which is 5 s at the frequency below. The 64-bit factor keeps the product from wrapping at 32
    // bits.
    uint64_t Counter() override { return m_tick.load() * 1000ull; }
    uint64_t CounterFrequency() override { return 1000000; }
    plat::LocalTime Now() override { return {}; }
    // A constant: moving the clock does not change it.
    int64_t UnixTime() override { return 1767268800; }
    // Returns at once. A thread that sleeps on this clock moves time on for all the others.
    void Sleep(uint32_t ms) override { Advance(ms); }
    void Advance(uint32_t ms) { m_tick.fetch_add(ms); }

private:
    // Atomic because the test or its ticker thread adds to it while the relay thread reads it.
    std::atomic<uint32_t> m_tick{5000};
};

// Installs a clock for the length of a block. Declare it after the clock and before the relay:
// locals are destroyed in reverse order, so the relay goes first and the clock object last.
class ClockScope {
public:
    explicit ClockScope(plat::Clock* clock) { plat::SetClock(clock); }
    ~ClockScope() { plat::SetClock(nullptr); }
};

// Waits (real time) until the condition holds. Never plat::SleepMs: under the manual clock it only
// moves the clock on, and the wait becomes a spin that races the clock ahead.
template <class F>
bool WaitFor(F condition, uint32_t ms) {
    // The deadline uses SteadyMs and the pause uses std::this_thread, so neither depends on a
    // manual clock installed by the test.
    const uint64_t end = plat::SteadyMs() + ms;
    // The condition is tested before the deadline, so one that already holds succeeds even with ms
    // at 0.
    while (!condition()) {
        if (plat::SteadyMs() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Ceiling for a relay thread to end on request: bounded, with room for a loaded machine.
constexpr uint32_t kStopCeilingMs = 10000;

// Advances the clock in steps until the condition holds (real-time limit ms).
template <class F>
bool AdvanceUntil(SharedManualClock& clock, uint32_t step, F condition, uint32_t ms) {
    // Two times run here: the limit is real time, while the manual clock moves by step in each
    // round. With a step of 100, 3 s of manual time take 30 rounds of about 3 ms each.
    const uint64_t end = plat::SteadyMs() + ms;
    while (!condition()) {
        if (plat::SteadyMs() > end) return false;
        clock.Advance(step);
        // Gives the other threads real time to react to the new tick before the condition is
        // looked at again.
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    return true;
}

// Red goes into the low byte and blue into the third, the layout of a COLORREF.
COLORREF RGBOf(int r, int g, int b) { return static_cast<COLORREF>(r | g << 8 | b << 16); }

// Swaps red and blue and sets the top byte: 0x1A462E, which is red 46, green 70, blue 26, becomes
// 0xFF2E461A.
uint32_t PixelOf(COLORREF c) { return 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }

TEST(WaitBar, DefaultRampStepsTowardsTheBackground) {
    CWaitBar bar;
    bar.SetColors(0x1A462E, 0x429473);
    // Each step is a third of the distance between the two colours, cut towards zero. Red is (46 -
    // 115) / 3 = -23, green (70 - 148) / 3 = -26 and blue (26 - 66) / 3 = -13.
    EXPECT_EQ(bar.Step(0), -23);
    EXPECT_EQ(bar.Step(1), -26);
    EXPECT_EQ(bar.Step(2), -13);
    // Band 3 has the pure bar colour. Its neighbours 2 and 4 are one step away, band 5 is two and
    // band 0 is three.
    EXPECT_EQ(bar.Band(3), 0x1A462Eu);
    EXPECT_EQ(bar.Band(2), RGBOf(46 + 23, 70 + 26, 26 + 13));
    EXPECT_EQ(bar.Band(4), bar.Band(2));
    EXPECT_EQ(bar.Band(0), RGBOf(46 + 69, 70 + 78, 26 + 39));
    EXPECT_EQ(bar.Band(5), RGBOf(46 + 46, 70 + 52, 26 + 26));

    // Truncated steps: the far band stops short of the background.
    bar.SetColors(RGBOf(0, 100, 200), RGBOf(10, 100, 190));
    // Red is (0 - 10) / 3 = -3, so three steps reach 9 and not 10; blue is 3 and stops at 191
    // instead of 190.
    EXPECT_EQ(bar.Band(0), RGBOf(9, 100, 191));

    bar.SetColors(0x336699, 0x336699);
    for (int i = 0; i < CWaitBar::kBands; ++i) EXPECT_EQ(bar.Band(i), 0x336699u);
}

TEST(WaitBar, RotatesAndPaintsSixBands) {
    CWaitBar bar;
    bar.SetColors(0x1A462E, 0x429473);
    // The colours are copied out first because Rotate changes the bar in place.
    const COLORREF before[6] = {bar.Band(0), bar.Band(1), bar.Band(2), bar.Band(3), bar.Band(4), bar.Band(5)};
    bar.Rotate();
    // The last band comes round to the front and the others move up by one.
    EXPECT_EQ(bar.Band(0), before[5]);
    for (int i = 1; i < 6; ++i) EXPECT_EQ(bar.Band(i), before[i - 1]);

    std::vector<uint32_t> pixels(40 * 4, 0);
    // The right and bottom edges are outside the bar, so column 37 of row 2 is its last pixel,
    // checked at the end.
    bar.Paint(pixels, 40, {2, 1, 38, 3});  // 36 wide: bands of 6
    EXPECT_EQ(pixels[0], 0u);              // outside the bar
    EXPECT_EQ(pixels[40 + 2], PixelOf(bar.Band(0)));
    EXPECT_EQ(pixels[40 + 2 + 6], PixelOf(bar.Band(1)));
    EXPECT_EQ(pixels[2 * 40 + 37], PixelOf(bar.Band(5)));
}

class CommThreadTest : public ::testing::Test {
protected:
    // The tests create windows and dispatch messages on their own thread, so it needs a queue
    // first.
    void SetUp() override { plat::EnsureMessageQueue(); }
    // The relays keep working with this host through a pointer. As a member of the fixture it
    // outlives every relay declared in a test body.
    MemoryWaitWindowHost m_host;
};

TEST_F(CommThreadTest, RelaysNetEventsToItsTargetAndFreesThemWithoutOne) {
    QfxRegisterSocketWindowClass();
    const Bytes key(16, 0x5A);
    peer::LoopbackPeer server(key);
    ASSERT_TRUE(server.Start());
    CGameCommThread relay(&m_host, "");
    ASSERT_TRUE(relay.Start());

    CKwzpConnection connection;
    ConnectionKey k{};
    // Both ends must hold the same key bytes, so the client's copy is filled from the one given to
    // the peer.
    std::copy(key.begin(), key.end(), k.begin());
    connection.SetConnectionKey(k);
    connection.InitCipher();
    // The relay has to be running by now, since its thread id is where the connection sends its
    // events.
    connection.SetEventThread(relay.ThreadId());
    int proxyFailed = 0;
    ASSERT_EQ(connection.ConnectServer("", "127.0.0.1", server.Port(), proxyFailed), 1);
    ASSERT_TRUE(server.WaitForConnections(1, 5000));

    // No target yet: freed on arrival.
    ASSERT_TRUE(server.SendNotification(211040, Bytes{1, 2, 3}));
    // Wait for the count before setting a target: an event still on its way could otherwise be
    // relayed and spoil both counters.
    ASSERT_TRUE(WaitFor([&] { return relay.FreedEvents() == 1; }, 5000));

    std::vector<std::pair<uint32_t, Bytes>> got;
    std::vector<uint32_t> serials;
    // The window belongs to the test thread, so its handler runs only while this thread dispatches
    // messages, in the loop below.
    const plat::WindowId window =
        plat::CreateMessageWindow([&](plat::WindowId, uint32_t message, plat::WParam wParam, plat::LParam lParam) {
            if (message != WM_QFX_NETEVENT) return plat::LResult{0};
            auto* context = reinterpret_cast<QfxMessageContext*>(wParam);
            auto* request = reinterpret_cast<QfxRequest*>(lParam);
            // The bytes are copied because the request and its data are freed a few lines further
            // on.
            got.emplace_back(request->Id(), Bytes(request->data, request->data + request->dataLength));
            serials.push_back(context->connectionSerial);
            // The receiver of a relayed event owns both the context and the request. The request's
            // data goes first, as it is reached through the request.
            delete context;
            QfxFreeRequestData(request);
            delete request;
            return plat::LResult{0};
        });
    ASSERT_TRUE(plat::PostToThread(relay.ThreadId(), WM_COMM_SET_TARGET, window, 0));
    // The target is set by a message, so it takes effect later. A notification sent before that
    // would be freed instead of relayed.
    ASSERT_TRUE(WaitFor([&] { return relay.Target() == window; }, 5000));
    ASSERT_TRUE(server.SendNotification(211050, Bytes{7, 8}));
    // An event without data must be relayed like any other.
    ASSERT_TRUE(server.SendNotification(211060, Bytes{}));
    const uint64_t end = plat::SteadyMs() + 5000;
    plat::Message msg;
    while (got.size() < 2 && plat::SteadyMs() < end)
        if (plat::PeekNextMessage(&msg))
            plat::DispatchMessage(msg);
        else
            plat::SleepMs(2);
    // ASSERT, because the lines below index both vectors.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].first, 211050u);
    EXPECT_EQ(got[0].second, (Bytes{7, 8}));
    EXPECT_EQ(got[1].first, 211060u);
    // The context carries the serial of the connection that the event came from.
    EXPECT_EQ(serials[0], connection.GetSerial());

    // The target window is gone: freed again.
    plat::DestroyWindow(window);
    ASSERT_TRUE(server.SendNotification(211070, Bytes{9}));
    ASSERT_TRUE(WaitFor([&] { return relay.FreedEvents() == 2; }, 5000));
    // Still two: the event for the destroyed window counts as freed only.
    EXPECT_EQ(relay.RelayedEvents(), 2);

    // The connection goes before the relay, so it has stopped producing events when their
    // receiving thread ends.
    connection.Disconnect();
    server.Stop();
    EXPECT_TRUE(relay.Stop(kStopCeilingMs));
}

TEST_F(CommThreadTest, StopsOnRequestWithinBoundedTime) {
    // Several rounds, because the stop request meets the queue of texts in a different state each
    // time.
    for (int round = 0; round < 3; ++round) {
        CGameCommThread relay(&m_host, "");
        ASSERT_TRUE(relay.Start());
        // Busy with texts when asked to stop.
        for (int i = 0; i < 50; ++i) CGameCommThread::PostWaitText(relay.ThreadId(), "正在连接游戏服务器......", i % 3);
        const uint64_t t0 = plat::SteadyMs();
        EXPECT_TRUE(relay.Stop(kStopCeilingMs));
        // Measured from outside as well, so the limit does not rest on the return value of Stop
        // alone.
        EXPECT_LT(plat::SteadyMs() - t0, kStopCeilingMs);
        EXPECT_FALSE(relay.IsRunning());
    }
}

TEST_F(CommThreadTest, WaitBarAnimatesWhileTheUiThreadIsBlocked) {
    SharedManualClock clock;
    ClockScope scope(&clock);
    QfxRegisterSocketWindowClass();
    const Bytes key(16, 0x11);
    peer::LoopbackPeer server(key);  // never answers
    ASSERT_TRUE(server.Start());
    // The box as the display shows it (headless backend).
    PlatformWaitWindowHost host;
    CGameCommThread relay(&host, "");
    ASSERT_TRUE(relay.Start());
    const plat::WindowId window = host.Window();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(CGameCommThread::PostWaitText(relay.ThreadId(), "正在连接游戏服务器......", 0));
    // The counts below are taken only once the box is visible, so that they start from a window
    // already on show.
    ASSERT_TRUE(WaitFor([&] { return plat::IsWindowVisible(window); }, 5000));
    const uint64_t presentsBefore = plat::PresentCount(window);
    const int rotationsBefore = relay.WaitDialog().Bar().Rotations();

    // The UI thread blocks in a request while the clock moves on.
    std::atomic<bool> blocked{true};
    std::atomic<int> rotationsWhileBlocked{0};
    std::thread ticker([&] {
        while (blocked.load()) {
            // One full period per round makes a turn of the bar due each time.
            clock.Advance(kWaitBarPeriodMs);
            // Moving the clock wakes no one: any message makes the relay look at its timers again.
            plat::PostToThread(relay.ThreadId(), plat::WM_NULL, 0, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // Published through an atomic, because the closer thread polls it while this thread is
            // blocked.
            rotationsWhileBlocked = relay.WaitDialog().Bar().Rotations() - rotationsBefore;
        }
    });
    CKwzpConnection connection;
    ConnectionKey k{};
    k.fill(0x11);
    connection.SetConnectionKey(k);
    connection.InitCipher();
    int proxyFailed = 0;
    // From the request on, this thread dispatches nothing, so whatever turns the bar must run on
    // the relay thread.
    ASSERT_EQ(connection.ConnectServer("", "127.0.0.1", server.Port(), proxyFailed), 1);
    std::string error;
    uint32_t result = 0;
    ServerReply reply;
    // 229000 waits 5 s; the server's silence ends it. Give up sooner by closing from the ticker side.
    std::thread closer([&] {
        // Closes after six turns, or after 4 s without them. Either way the blocked request ends,
        // and the check on the count reports what happened.
        WaitFor([&] { return rotationsWhileBlocked.load() >= 6; }, 4000);
        connection.Close();  // ends the wait at once
    });
    EXPECT_EQ(connection.ProcessRequest(error, 229000, nullptr, 0, result, reply, 1), 0);
    // Must be cleared before the join, as the ticker loops for as long as it is set.
    blocked = false;
    ticker.join();
    closer.join();
    // Six turns take the six bands once round.
    EXPECT_GE(rotationsWhileBlocked.load(), 6);

    // The turns must have reached the window too, not just the bar's own counter.
    EXPECT_GE(plat::PresentCount(window), presentsBefore + 6);
    server.Stop();
    EXPECT_TRUE(relay.Stop(kStopCeilingMs));  // the dialog is idle now: its bar can be read

    // The window shows the bar as it stood at its last turn.
    const CWaitBar& bar = relay.WaitDialog().Bar();
    std::vector<uint32_t> expected(static_cast<size_t>(kWaitDialogWidth) * kWaitDialogHeight, 0);
    // Only the bar is painted into this buffer; everything around it stays 0. That is why the
    // comparison below keeps to the bar's columns in a single row.
    bar.Paint(expected, kWaitDialogWidth, kWaitBarRect);
    const std::vector<uint32_t>& shown = host.LastFrame();
    ASSERT_EQ(shown.size(), expected.size());
    const size_t row = static_cast<size_t>(kWaitBarRect.top + 2) * kWaitDialogWidth;
    for (int x = kWaitBarRect.left; x < kWaitBarRect.right; ++x) ASSERT_EQ(shown[row + x], expected[row + x]) << x;
}

TEST_F(CommThreadTest, TimedTextHidesAfterItsSecondsAndALaterTextDoesNotStopIt) {
    SharedManualClock clock;
    ClockScope scope(&clock);
    CGameCommThread relay(&m_host, "");
    ASSERT_TRUE(relay.Start());
    // The last argument is the time in seconds until the box hides; 0 sets no such time.
    ASSERT_TRUE(CGameCommThread::PostWaitText(relay.ThreadId(), "稍候", 3));
    ASSERT_TRUE(WaitFor([&] { return m_host.Visible(); }, 5000));
    // With the 50 ms added below, the clock has moved 2050 ms, which is short of the 3 s.
    clock.Advance(2000);
    plat::SleepMs(50);
    EXPECT_TRUE(m_host.Visible());
    // A new text without seconds: shown, but the earlier timed hide still fires.
    ASSERT_TRUE(CGameCommThread::PostWaitText(relay.ThreadId(), "新的文字", 0));
    // About 950 ms of the first text's time remain, or some ten steps of 100.
    ASSERT_TRUE(AdvanceUntil(
        clock, 100, [&] { return !m_host.Visible(); }, 5000));

    // Hide on request.
    ASSERT_TRUE(CGameCommThread::PostWaitText(relay.ThreadId(), "再等等", 0));
    // Showing the box again first makes sure that the hide below comes from the request.
    ASSERT_TRUE(WaitFor([&] { return m_host.Visible(); }, 5000));
    ASSERT_TRUE(CGameCommThread::PostHideWaitText(relay.ThreadId()));
    ASSERT_TRUE(WaitFor([&] { return !m_host.Visible(); }, 5000));
    EXPECT_TRUE(relay.Stop(kStopCeilingMs));
}

// A 2 x 1 BMP, 24-bit: a blue pixel then a red one, the row padded to 8 bytes.
void WriteTwoPixelBmp(const std::filesystem::path& file) {
    std::vector<uint8_t> bmp;
    // Writes the low n bytes of v, lowest first, as BMP headers store their numbers.
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) bmp.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    bmp.push_back('B');
    bmp.push_back('M');
    // File header: the size is 54 bytes of headers plus 8 of pixels, 62 in all, and the pixels
    // start at 54.
    put(62, 4), put(0, 4), put(54, 4);
    // Info header of 40 bytes: 2 wide, 1 high, one plane, 24 bits, no compression, 8 bytes of
    // pixels.
    put(40, 4), put(2, 4), put(1, 4), put(1, 2), put(24, 2), put(0, 4), put(8, 4), put(0, 4), put(0, 4), put(0, 4),
        put(0, 4);
    // Pixels are stored blue, green, red. Two of them take 6 bytes, and 2 more fill the row up to
    // a multiple of four.
    const uint8_t row[] = {255, 0, 0, 0, 0, 255, 0, 0};
    bmp.insert(bmp.end(), row, row + sizeof row);
    std::filesystem::create_directories(file.parent_path());
    // Binary mode and an explicit length, since the data is full of zero bytes.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
}

TEST_F(CommThreadTest, SkinGivesBarColoursAndBackground) {
    testutil::TempHome home;
    WriteTwoPixelBmp(home.Path() / "bk.bmp");
    std::ofstream(home.Path() / "skin.ini")
        << "[BitmapResource]\r\nCommDlgBK=bk.bmp\r\n[CommColors]\r\nWaitBarfg=0 0 0\r\nWaitBarbg=90 90 90\r\n";
    CGameCommThread relay(&m_host, home.Text() + "skin.ini");
    ASSERT_TRUE(relay.Start());
    ASSERT_TRUE(CGameCommThread::PostWaitText(relay.ThreadId(), "稍候", 0));
    ASSERT_TRUE(WaitFor([&] { return m_host.Visible(); }, 5000));
    EXPECT_TRUE(relay.Stop(kStopCeilingMs));  // the dialog is idle now

    const std::vector<uint32_t> frame = m_host.Frame();
    EXPECT_EQ(frame[0], 0xFF0000FFu);                     // left half: the blue pixel
    EXPECT_EQ(frame[kWaitDialogWidth - 1], 0xFFFF0000u);  // right half: the red one
    const CWaitBar& bar = relay.WaitDialog().Bar();
    // (0 - 90) / 3 = -30, so the colours come from the skin and not from the defaults.
    EXPECT_EQ(bar.Step(0), -30);
    EXPECT_EQ(bar.Band(3), 0u);
}

TEST_F(CommThreadTest, SkinPicturesComeOnlyFromTheSkinFolder) {
    testutil::TempHome home;
    // This picture really exists at the place the first three names lead to, so an undrawn one was
    // refused and not merely missing.
    WriteTwoPixelBmp(home.Path() / "outside" / "x.bmp");
    WriteTwoPixelBmp(home.Path() / "skins" / "green" / "pics" / "bk.bmp");
    const struct {
        const char* name;
        bool drawn;
    } cases[] = {
        {"..\\..\\outside\\x.bmp", false},
        {"../../outside/x.bmp", false},
        {"pics\\..\\..\\..\\outside\\x.bmp", false},
        {"pics\\.\\bk.bmp", true},
        {"pics\\..\\pics\\bk.bmp", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Opening the file for writing empties it, so each round has just its own name in it.
        std::ofstream(home.Path() / "skins" / "green" / "skin.ini")
            << "[BitmapResource]\r\nCommDlgBK=" << c.name << "\r\n";
        // A host for each round, so a frame left by an earlier picture cannot be taken for this
        // one.
        MemoryWaitWindowHost host;
        CGameCommThread relay(&host, home.Text() + "skins/green/skin.ini");
        ASSERT_TRUE(relay.Start());
        ASSERT_TRUE(CGameCommThread::PostWaitText(relay.ThreadId(), "稍候", 0));
        ASSERT_TRUE(WaitFor([&] { return host.Visible(); }, 5000));
        EXPECT_TRUE(relay.Stop(kStopCeilingMs));
        // The first pixel tells the cases apart: blue from the picture, or the plain button face
        // when no picture was drawn.
        EXPECT_EQ(host.Frame()[0], c.drawn ? 0xFF0000FFu : PixelOf(kButtonFaceColor));
    }
}

// Both kinds of slash separate folders, and "." and ".." are worked out within the name. A name
// that climbs out of the folder, starts at a root or drive, is empty, or ends at the folder itself
// gives an empty result.
TEST(SkinFile, NamesAreTakenInsideTheSkinFolder) {
    const struct {
        const char* name;
        const char* file;
    } cases[] = {
        {"bk.bmp", "/s/skin/bk.bmp"},
        {"a\\b/c.bmp", "/s/skin/a/b/c.bmp"},
        {".\\a\\..\\c.bmp", "/s/skin/c.bmp"},
        {"\xB0\x5C.bmp", "/s/skin/\xB0\x5C.bmp"},  // a GBK pair whose second byte is '\\'
        {"..\\x.bmp", ""},
        {"a\\..\\..\\x.bmp", ""},
        {"/etc/x.bmp", ""},
        {"\\x.bmp", ""},
        {"C:\\x.bmp", ""},
        {"", ""},
        {"a\\..", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ResolveSkinFile("/s/skin/skin.ini", c.name), c.file) << c.name;
}

TEST_F(CommThreadTest, WithoutSkinTheBoxHasTheButtonFaceAndDefaultBar) {
    CGameCommThread relay(&m_host, "");
    ASSERT_TRUE(relay.Start());
    ASSERT_TRUE(CGameCommThread::PostWaitText(relay.ThreadId(), "稍候", 0));
    ASSERT_TRUE(WaitFor([&] { return m_host.Visible(); }, 5000));
    EXPECT_TRUE(relay.Stop(kStopCeilingMs));
    const std::vector<uint32_t> frame = m_host.Frame();
    EXPECT_EQ(frame[0], PixelOf(kButtonFaceColor));
    // The green step of the default colours, the same -26 as in the ramp test above.
    EXPECT_EQ(relay.WaitDialog().Bar().Step(1), -26);
}

}  // namespace

namespace {

TEST(WaitWindow, IsATopMostWindowOfTheRelayThreadShowingTheBox) {
    // This test does not use the fixture, so it makes the queue itself.
    plat::EnsureMessageQueue();
    PlatformWaitWindowHost host;
    CGameCommThread relay(&host, "");
    ASSERT_TRUE(relay.Start());
    const plat::WindowId window = host.Window();
    ASSERT_NE(window, 0u);
    // Start has already made the window, on the relay's own thread. It stays hidden until the
    // first text arrives.
    EXPECT_EQ(plat::WindowThread(window), relay.ThreadId());
    EXPECT_FALSE(plat::IsWindowVisible(window));

    ASSERT_TRUE(CGameCommThread::PostWaitText(relay.ThreadId(), "正在连接游戏服务器......", 0));
    ASSERT_TRUE(WaitFor([&] { return plat::IsWindowVisible(window); }, 5000));
    EXPECT_TRUE(plat::IsTopMost(window));
    const plat::Rect client = plat::GetClientRect(window);
    EXPECT_EQ(client.Width(), kWaitDialogWidth);
    EXPECT_EQ(client.Height(), kWaitDialogHeight);
    std::vector<uint32_t> pixels;
    // Polled, because a window can be visible before its first frame is there to read. The top
    // byte is masked out, so only the colour is compared.
    ASSERT_TRUE(WaitFor(
        [&] {
            int32_t w = 0, h = 0;
            pixels = plat::ReadWindowPixels(window, &w, &h);
            return !pixels.empty() && (pixels[0] & 0xFFFFFF) == (PixelOf(kButtonFaceColor) & 0xFFFFFF);
        },
        5000));

    ASSERT_TRUE(CGameCommThread::PostHideWaitText(relay.ThreadId()));
    ASSERT_TRUE(WaitFor([&] { return !plat::IsWindowVisible(window); }, 5000));
    EXPECT_TRUE(relay.Stop(kStopCeilingMs));
    // The window ends with the relay that made it, so its id is no longer valid after Stop.
    EXPECT_FALSE(plat::IsWindow(window));
}

}  // namespace
