/*
 * Drives the window layer on the headless display and checks the messages its windows receive.
 * Calls on windows and the simulated input functions produce messages; a recording procedure
 * stores them, and pumping dispatches what is queued and hands the record over. A typical test
 * creates a window, pumps once to drop the creation messages, acts, pumps again and compares.
 * Focus, capture, input state, the clock and the thread's queue outlive a single window, so the
 * fixture puts them into a known state around the tests.
 */
#include "platform/window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/sync.h"

using namespace plat;

namespace {

struct WindowSeen {
    uint32_t message;
    WParam wParam;
    LParam lParam;
};

// A window that records what reaches its procedure.
class RecordingWindow {
public:
    // The default place is the base of the coordinate checks below: client (10, 20) in a window at
    // (100, 50) is screen (110, 70).
    explicit RecordingWindow(uint32_t style = WINDOW_VISIBLE | WINDOW_DOUBLE_CLICKS, int32_t x = 100, int32_t y = 50,
                             int32_t w = 200, int32_t h = 100) {
        WindowParams p;
        // The procedure captures this, so the object must stay at its address until the window is
        // destroyed; copying or moving it would leave the procedure writing to the old one. It
        // also runs inside CreateTopWindow, while id is still 0. Answering 0 without
        // DefaultWindowProc means no default handling adds messages of its own.
        p.proc = [this](WindowId, uint32_t m, WParam wp, LParam lp) -> LResult {
            seen.push_back(WindowSeen{m, wp, lp});
            return 0;
        };
        p.title = "测试";
        p.x = x;
        p.y = y;
        p.width = w;
        p.height = h;
        p.style = style;
        id = CreateTopWindow(p);
    }
    ~RecordingWindow() {
        // The check covers a failed creation and a window already destroyed. Destruction has to
        // happen here in the body, because messages sent by it still append to seen, which is
        // released only after the body ends.
        if (IsWindow(id)) DestroyWindow(id);
    }
    // Dispatches everything queued for the thread; answers what arrived since the last pump
    // (messages sent on this thread arrive at once).
    std::vector<WindowSeen> Pump() {
        Message m;
        while (PeekNextMessage(&m, true)) DispatchMessage(m);
        std::vector<WindowSeen> out;
        // The swap leaves seen empty, so each answer holds only what arrived after the pump before
        // it.
        out.swap(seen);
        return out;
    }
    // Pumps as well, so the messages of other kinds are thrown away. Two calls in a row for
    // different kinds do not work on the same batch: the second sees only what came in after the
    // first.
    std::vector<WindowSeen> Only(uint32_t message) {
        std::vector<WindowSeen> out;
        for (const WindowSeen& s : Pump())
            if (s.message == message) out.push_back(s);
        return out;
    }
    WindowId id = 0;
    std::vector<WindowSeen> seen;
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SelectDisplay(DisplayKind::Headless));
        input::Reset();
        // Time stands still from here unless a test advances it, which makes gaps between clicks
        // exact.
        SetClock(&clock);
        // Capture left by a test before this one would redirect the mouse messages.
        ReleaseCapture();
    }
    void TearDown() override {
        ReleaseCapture();
        // The clock is a member of the fixture and dies with it, so the platform must let go of it
        // first.
        SetClock(nullptr);
        // Nothing of these tests stays queued for the tests after them.
        Message m;
        // Messages are taken out but not dispatched: the test's windows were locals and are
        // already gone.
        while (PeekNextMessage(&m, true)) {}
    }
    ManualClock clock;
};

TEST_F(WindowTest, CreationSendsCreateAndSizeAndKeepsThePlace) {
    RecordingWindow w;
    ASSERT_NE(w.id, 0u);
    // Read without pumping: both messages must have been sent during creation, not queued. The
    // assertion guards the two index accesses below.
    ASSERT_GE(w.seen.size(), 2u);
    EXPECT_EQ(w.seen[0].message, WM_CREATE);
    EXPECT_EQ(w.seen[1].message, WM_SIZE);
    EXPECT_EQ(w.seen[1].lParam, MakePointLParam(200, 100));
    // The window rectangle has the client size, with no frame added: bottom is 50 + 100 = 150.
    Rect r = GetWindowRect(w.id);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.bottom, 150);
    EXPECT_EQ(GetWindowTitle(w.id), "测试");
    EXPECT_TRUE(IsWindowVisible(w.id));
    EXPECT_EQ(GetFocus(), w.id);

    WindowParams bad;
    bad.proc = DefaultWindowProc;
    // The procedure is valid and the other fields keep their defaults, so the zero width alone
    // causes the refusal. A refused creation answers id 0.
    bad.width = 0;
    EXPECT_EQ(CreateTopWindow(bad), 0u);
    WindowParams unknown;
    unknown.className = "no such class";
    EXPECT_EQ(CreateTopWindow(unknown), 0u);
}

TEST_F(WindowTest, ClickArrivesInClientCoordinatesWithButtonFlags) {
    RecordingWindow w;
    w.Pump();
    input::MouseMove(w.id, 10, 20);
    input::MouseButtonEvent(w.id, MouseButton::Left, true, 10, 20);
    input::MouseButtonEvent(w.id, MouseButton::Left, false, 10, 20);
    auto seen = w.Pump();
    std::vector<uint32_t> kinds;
    for (const WindowSeen& s : seen) kinds.push_back(s.message);
    // The move and the press are each preceded by a cursor question; the release is not. This
    // order fixes the indices 3 and 4 used below.
    EXPECT_EQ(kinds, (std::vector<uint32_t>{WM_SETCURSOR, WM_MOUSEMOVE, WM_SETCURSOR, WM_LBUTTONDOWN, WM_LBUTTONUP}));
    // The flags describe the buttons after the event: the press already counts its own button, the
    // release no longer does.
    EXPECT_EQ(seen[3].wParam, MK_LBUTTON);
    EXPECT_EQ(seen[3].lParam, MakePointLParam(10, 20));
    EXPECT_EQ(seen[4].wParam, 0u);
    EXPECT_EQ(GetCursorPos().x, 110);
    EXPECT_EQ(GetCursorPos().y, 70);
}

TEST_F(WindowTest, DoubleClickNeedsTimeDistanceAndTheClassStyle) {
    struct Case {
        const char* name;
        uint32_t style;
        uint32_t gapMs;
        int32_t dx;
        uint32_t expected;
    };
    const Case cases[] = {
        {"quick and close", WINDOW_DOUBLE_CLICKS, 200, 1, WM_LBUTTONDBLCLK},
        {"at the time limit", WINDOW_DOUBLE_CLICKS, kDoubleClickTimeMs, 2, WM_LBUTTONDBLCLK},
        {"too late", WINDOW_DOUBLE_CLICKS, kDoubleClickTimeMs + 1, 0, WM_LBUTTONDOWN},
        {"too far", WINDOW_DOUBLE_CLICKS, 100, 3, WM_LBUTTONDOWN},
        {"window without double clicks", 0, 100, 0, WM_LBUTTONDOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets the last press, so the final press of one case cannot pair with the first press
        // of the next.
        input::Reset();
        RecordingWindow w(WINDOW_VISIBLE | c.style);
        input::MouseButtonEvent(w.id, MouseButton::Left, true, 30, 30);
        input::MouseButtonEvent(w.id, MouseButton::Left, false, 30, 30);
        clock.Advance(c.gapMs);
        // Drops the creation messages and the first click; what the next pump returns belongs to
        // the second press alone.
        w.Pump();
        // Only x changes. Offsets of 1 and 2 still pair and 3 does not, while a gap of exactly
        // kDoubleClickTimeMs still counts and one millisecond more does not.
        input::MouseButtonEvent(w.id, MouseButton::Left, true, 30 + c.dx, 30);
        auto downs = w.Pump();
        ASSERT_FALSE(downs.empty());
        // The press comes last, since a cursor question can precede it.
        EXPECT_EQ(downs.back().message, c.expected);
    }
    // A third quick press starts a new pair.
    RecordingWindow w;
    // The clock does not move, so time and distance hold for all three presses, which arrive as
    // down, double, down. If a double click could also open the next pair, the count below would
    // be 2.
    for (int i = 0; i < 3; ++i) {
        input::MouseButtonEvent(w.id, MouseButton::Left, true, 5, 5);
        input::MouseButtonEvent(w.id, MouseButton::Left, false, 5, 5);
    }
    int doubles = 0;
    for (const WindowSeen& s : w.Pump()) doubles += s.message == WM_LBUTTONDBLCLK;
    EXPECT_EQ(doubles, 1);
}

TEST_F(WindowTest, CaptureTakesMouseMessagesFromOtherWindows) {
    RecordingWindow a(WINDOW_VISIBLE, 100, 100, 100, 100);
    RecordingWindow b(WINDOW_VISIBLE, 300, 100, 100, 100);
    // SetCapture answers the window that held the capture before, here none.
    EXPECT_EQ(SetCapture(a.id), 0u);
    EXPECT_EQ(GetCapture(), a.id);
    a.Pump();
    b.Pump();
    input::MouseMove(b.id, 10, 10);  // screen (310, 110)
    auto seen = a.Pump();
    ASSERT_EQ(seen.size(), 1u);  // no cursor question while captured
    EXPECT_EQ(seen[0].message, WM_MOUSEMOVE);
    // The point is converted to the capturing window: 310 - 100 = 210 and 110 - 100 = 10. It lies
    // outside that window's width of 100, which is allowed under capture.
    EXPECT_EQ(LowSigned(seen[0].lParam), 210);
    EXPECT_EQ(HighSigned(seen[0].lParam), 10);
    EXPECT_TRUE(b.Pump().empty());

    ReleaseCapture();
    // The window losing the capture is told so; after that the same move reaches the window it was
    // reported for.
    EXPECT_EQ(a.Only(WM_CAPTURECHANGED).size(), 1u);
    input::MouseMove(b.id, 10, 10);
    EXPECT_EQ(b.Only(WM_MOUSEMOVE).size(), 1u);
}

TEST_F(WindowTest, WheelCarriesTheDeltaAndTheScreenPoint) {
    RecordingWindow w;
    input::MouseMove(w.id, 7, 8);
    // The wheel call takes no position and uses that of the last move: client (7, 8) becomes
    // screen (107, 58), unlike the client coordinates of clicks.
    input::MouseWheel(w.id, -WHEEL_DELTA);
    auto wheel = w.Only(WM_MOUSEWHEEL);
    ASSERT_EQ(wheel.size(), 1u);
    // The delta sits in the high word and must be read as signed; read unsigned, -120 would be
    // 65416.
    EXPECT_EQ(HighSigned(wheel[0].wParam), -120);
    EXPECT_EQ(LowSigned(wheel[0].lParam), 107);
    EXPECT_EQ(HighSigned(wheel[0].lParam), 58);
}

TEST_F(WindowTest, KeysCarryWindowsFlagsAndTypeTheirCharacters) {
    RecordingWindow w;
    w.Pump();
    input::Key(w.id, 'A', true, 0x1E);
    input::Key(w.id, 'A', true, 0x1E, true);
    input::Key(w.id, 'A', false, 0x1E);
    auto seen = w.Pump();
    // Exactly three: a letter key alone yields no WM_CHAR, because its text is delivered through
    // input::Text.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].message, WM_KEYDOWN);
    EXPECT_EQ(seen[0].wParam, 'A');
    // The low word is the repeat count and the scan code starts at bit 16, so the value is
    // 0x1E0001. The bits for "was already down" and "is being released" are clear on a first
    // press.
    EXPECT_EQ(seen[0].lParam, 1 | 0x1E << 16);
    EXPECT_EQ(seen[1].lParam & KF_REPEAT_BIT, KF_REPEAT_BIT);
    EXPECT_EQ(seen[2].message, WM_KEYUP);
    // A release sets bits 30 and 31, previously down and going up. The cast keeps the low 32 bits,
    // so sign extension of a wider LParam does not matter.
    EXPECT_EQ(static_cast<uint32_t>(seen[2].lParam) & 0xC0000000u, 0xC0000000u);
    EXPECT_FALSE(IsKeyDown('A'));

    struct Case {
        const char* name;
        std::vector<uint32_t> held;
        uint32_t vk;
        uint32_t keyMessage;
        int64_t character;  // -1: none
    };
    const Case cases[] = {
        {"enter", {}, VK_RETURN, WM_KEYDOWN, 0x0D},
        {"backspace", {}, VK_BACK, WM_KEYDOWN, 0x08},
        {"escape", {}, VK_ESCAPE, WM_KEYDOWN, 0x1B},
        {"ctrl+v", {VK_CONTROL}, 'V', WM_KEYDOWN, 0x16},
        {"plain letter (its text comes separately)", {}, 'Q', WM_KEYDOWN, -1},
        {"alt+f", {VK_MENU}, 'F', WM_SYSKEYDOWN, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (uint32_t k : c.held) input::Key(w.id, k, true);
        // Drops the key messages of the held keys, so got[0] is the key under test.
        w.Pump();
        input::Key(w.id, c.vk, true);
        auto got = w.Pump();
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got[0].message, c.keyMessage);
        if (c.character < 0) {
            EXPECT_EQ(got.size(), 1u);
        } else {
            // The character must follow its key message directly. Ctrl+V gives 0x16 because V is
            // the 22nd letter.
            ASSERT_EQ(got.size(), 2u);
            EXPECT_EQ(got[1].message, WM_CHAR);
            EXPECT_EQ(got[1].wParam, static_cast<WParam>(c.character));
        }
        input::Key(w.id, c.vk, false);
        // Held keys are state shared by the cases: a Ctrl left down would turn the later plain
        // letter into a control character.
        for (uint32_t k : c.held) input::Key(w.id, k, false);
        w.Pump();
    }
}

TEST_F(WindowTest, TypedTextArrivesAsGbkBytesLeadByteFirst) {
    RecordingWindow w;
    w.Pump();
    // The literal is split because a hex escape takes as many hex digits as follow it, and 'a' is
    // one. The input is UTF-8: three bytes for the first character.
    input::Text(w.id, "\xE4\xB8\xAD"
                      "a");  // U+4E2D then 'a'
    auto chars = w.Only(WM_CHAR);
    // Two messages for the two GBK bytes D6 D0 and one for the ASCII letter.
    ASSERT_EQ(chars.size(), 3u);
    EXPECT_EQ(chars[0].wParam, 0xD6u);
    EXPECT_EQ(chars[1].wParam, 0xD0u);
    EXPECT_EQ(chars[2].wParam, static_cast<WParam>('a'));
}

TEST_F(WindowTest, InvalidationPostsOnePaintAndPresentShowsThePixels) {
    RecordingWindow w;
    w.Pump();
    // Clears what creation left to be painted, so the rectangle read below comes from a and b
    // alone.
    ValidateWindow(w.id);
    Rect a{10, 10, 20, 20}, b{50, 5, 60, 15}, outside{500, 500, 600, 600};
    InvalidateRect(w.id, &a);
    InvalidateRect(w.id, &b);
    InvalidateRect(w.id, &outside);
    // The procedure neither paints nor validates, yet the pump ends after one message: a paint is
    // posted once and not repeated while the area stays invalid.
    EXPECT_EQ(w.Only(WM_PAINT).size(), 1u);
    // The answer is the bounding box of a and b: left 10 and bottom 20 from a, top 5 and right 60
    // from b. The third rectangle lies outside the 200 x 100 client area and adds nothing. Reading
    // it also empties the update area.
    Rect u = BeginPaint(w.id);
    EXPECT_EQ(u.left, 10);
    EXPECT_EQ(u.top, 5);
    EXPECT_EQ(u.right, 60);
    EXPECT_EQ(u.bottom, 20);
    EXPECT_TRUE(GetUpdateRect(w.id).IsEmpty());

    std::vector<uint32_t> frame(200 * 100, 0xFF102030u);
    // One differing pixel at (7, 5) makes a shifted, flipped or transposed picture fail the
    // comparison. The stride passed below is 200 * 4 = 800 bytes.
    frame[5 * 200 + 7] = 0xFFFFFFFFu;
    uint64_t before = PresentCount(w.id);
    ASSERT_TRUE(PresentPixels(w.id, reinterpret_cast<const uint8_t*>(frame.data()), 200, 100, 800));
    EXPECT_EQ(PresentCount(w.id), before + 1);
    int32_t pw = 0, ph = 0;
    auto px = ReadWindowPixels(w.id, &pw, &ph);
    ASSERT_EQ(pw, 200);
    ASSERT_EQ(ph, 100);
    EXPECT_EQ(px, frame);
    // Only the area named is shown.
    std::vector<uint32_t> other(200 * 100, 0xFF0000FFu);
    // Clipped to the client area this is x 190 to 199 and y 95 to 99. The three pixels checked are
    // the far corner inside it, the one just left of it and the one just above it.
    Rect area{190, 95, 400, 400};
    ASSERT_TRUE(PresentPixels(w.id, reinterpret_cast<const uint8_t*>(other.data()), 200, 100, 800, &area));
    px = ReadWindowPixels(w.id, &pw, &ph);
    EXPECT_EQ(px[99 * 200 + 199], 0xFF0000FFu);
    EXPECT_EQ(px[99 * 200 + 189], 0xFF102030u);
    EXPECT_EQ(px[94 * 200 + 199], 0xFF102030u);
    // A buffer larger than the client area is cut, not overrun.
    std::vector<uint32_t> big(400 * 300, 0xFF00FF00u);
    // The stride is that of the source, 400 * 4 = 1600. Taking the window's 800 would read the
    // wrong rows.
    EXPECT_TRUE(PresentPixels(w.id, reinterpret_cast<const uint8_t*>(big.data()), 400, 300, 1600));
    EXPECT_EQ(ReadWindowPixels(w.id, &pw, &ph)[199 + 99 * 200], 0xFF00FF00u);
}

TEST_F(WindowTest, MinimiseAndRestoreReportTheSize) {
    RecordingWindow w;
    w.Pump();
    ShowWindow(w.id, ShowCommand::Minimise);
    auto sizes = w.Only(WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].wParam, SIZE_MINIMIZED);
    // The message reports size 0, while the client rectangle keeps its 200, which is what the
    // restore reports again.
    EXPECT_EQ(sizes[0].lParam, 0);
    EXPECT_TRUE(IsWindowMinimised(w.id));
    EXPECT_EQ(GetClientRect(w.id).Width(), 200);
    ShowWindow(w.id, ShowCommand::Restore);
    sizes = w.Only(WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].lParam, MakePointLParam(200, 100));

    MoveWindow(w.id, 5, 6, 300, 200);
    auto seen = w.Pump();
    // Flags rather than indices: the test fixes neither the order of the two messages nor what
    // else comes with them.
    bool moved = false, sized = false;
    for (const WindowSeen& s : seen) {
        moved |= s.message == WM_MOVE && s.lParam == MakePointLParam(5, 6);
        sized |= s.message == WM_SIZE && s.lParam == MakePointLParam(300, 200);
    }
    EXPECT_TRUE(moved);
    EXPECT_TRUE(sized);
}

TEST_F(WindowTest, FocusMovesWithKillAndSetMessages) {
    RecordingWindow a, b;
    a.Pump();
    b.Pump();
    // Creation gives a window the focus, so it is set explicitly to start from a known holder; the
    // pump then drops the message this sent to a.
    SetFocus(a.id);
    a.Pump();
    EXPECT_EQ(SetFocus(b.id), a.id);
    auto kill = a.Only(WM_KILLFOCUS);
    ASSERT_EQ(kill.size(), 1u);
    // wParam names the window that gains the focus, and SetFocus itself answers the one that lost
    // it.
    EXPECT_EQ(kill[0].wParam, b.id);
    EXPECT_EQ(b.Only(WM_SETFOCUS).size(), 1u);
    // Keys follow the focus, whichever window the desktop reported them for.
    input::Key(a.id, 'Z', true);
    input::Key(a.id, 'Z', false);
    EXPECT_EQ(b.Only(WM_KEYDOWN).size(), 1u);
}

// The attention request: a window in front is not flashed; one behind, or one the desktop took
// the focus from, is. Raising gives the focus, so a raised window needs no flash.
TEST_F(WindowTest, FlashOnlyWhenNotInFrontAndRaiseIsRecorded) {
    RecordingWindow a, b;
    a.Pump();
    b.Pump();
    SetFocus(a.id);
    EXPECT_FALSE(FlashWindow(a.id));
    EXPECT_EQ(FlashCount(a.id), 0u);
    EXPECT_TRUE(FlashWindow(b.id));
    EXPECT_EQ(FlashCount(b.id), 1u);
    input::FocusChanged(a.id, false);  // the user went to another program
    EXPECT_TRUE(FlashWindow(a.id));
    EXPECT_EQ(FlashCount(a.id), 1u);
    // Compared with a baseline because the count is not 0 at this point.
    const uint64_t raised = RaiseCount(b.id);  // showing a window raises it too
    EXPECT_TRUE(RaiseWindow(b.id));
    EXPECT_EQ(RaiseCount(b.id), raised + 1);
    EXPECT_EQ(GetFocus(), b.id);
    // A refused flash must leave the count as it was.
    EXPECT_FALSE(FlashWindow(b.id));
    EXPECT_EQ(FlashCount(b.id), 1u);
    EXPECT_FALSE(FlashWindow(0));
}

TEST_F(WindowTest, TopMostTitleAndCursorState) {
    RecordingWindow w;
    EXPECT_FALSE(IsTopMost(w.id));
    EXPECT_TRUE(SetTopMost(w.id, true));
    EXPECT_TRUE(IsTopMost(w.id));
    EXPECT_TRUE(SetWindowTitle(w.id, "麻将"));
    EXPECT_EQ(GetWindowTitle(w.id), "麻将");
    CursorId hand = LoadSystemCursor(SystemCursor::Hand);
    // Loading the same system shape again gives the same id.
    EXPECT_EQ(hand, LoadSystemCursor(SystemCursor::Hand));
    SetCursor(hand);
    EXPECT_EQ(GetCursor(), hand);
    uint8_t px[4 * 4 * 4] = {};
    // The hot spot (9, 9) lies outside the 4 x 4 picture and still gives a cursor, whereas a width
    // of 0 gives none.
    CursorId pic = CreatePictureCursor(px, 4, 4, 9, 9);
    EXPECT_NE(pic, 0u);
    EXPECT_EQ(CreatePictureCursor(px, 0, 4, 0, 0), 0u);
    // ShowCursor keeps a counter and answers its new value. The second call brings it back to 0,
    // so later tests find it balanced.
    EXPECT_EQ(ShowCursor(false), -1);
    EXPECT_EQ(ShowCursor(true), 0);
}

// A 2 x 2 cursor file of 32-bit pixels with its hot spot, and an animated cursor around it.
std::vector<uint8_t> MakeCursorFile(uint16_t hotX, uint16_t hotY) {
    std::vector<uint8_t> b;
    // Low byte first, as the format demands; put32 builds on it, low half first.
    auto put16 = [&](uint32_t v) {
        b.push_back(v & 0xFF);
        b.push_back(v >> 8 & 0xFF);
    };
    auto put32 = [&](uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    put16(0);
    put16(2);
    put16(1);  // cursor directory of one image
    b.push_back(2);
    b.push_back(2);
    b.push_back(0);
    b.push_back(0);
    // In a cursor's directory entry these two words are the hot spot; an icon has planes and bit
    // count in the same place.
    put16(hotX);
    put16(hotY);
    // The 40-byte header, four pixels of 4 bytes, and two mask rows, each padded to 4 bytes.
    const uint32_t bytes = 40 + 16 + 8;
    put32(bytes);
    // The image starts after the 6-byte directory header and its one 16-byte entry.
    put32(22);
    put32(40);
    put32(2);
    put32(4);
    put16(1);
    put16(32);  // header: height counts the mask too
    // The header fields written so far take 16 bytes; these 24 complete its 40.
    for (int i = 0; i < 6; ++i) put32(0);
    for (int i = 0; i < 4; ++i) put32(0xFF112233u + i);  // pixels, bottom row first
    put32(0);
    put32(0);  // AND mask rows
    return b;
}

std::vector<uint8_t> WrapAsAni(const std::vector<uint8_t>& cur) {
    std::vector<uint8_t> b;
    // Copies the four characters without the terminating zero.
    auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(v >> (i * 8) & 0xFF);
    };
    tag("RIFF");
    // The size field stays 0 and the test still expects a cursor, so loading must not depend on
    // it.
    put32(0);
    tag("ACON");
    tag("anih");
    put32(4);
    put32(0);
    tag("LIST");
    // Counts the "fram" tag, the "icon" tag and the frame's size word, 12 bytes, plus the cursor.
    // For the 86-byte cursor that is 98; being even, the frame needs no padding byte.
    put32(static_cast<uint32_t>(12 + cur.size()));
    tag("fram");
    tag("icon");
    put32(static_cast<uint32_t>(cur.size()));
    b.insert(b.end(), cur.begin(), cur.end());
    return b;
}

TEST_F(WindowTest, CursorFilesGiveCursorsAndBadFilesNone) {
    auto cur = MakeCursorFile(1, 0);
    EXPECT_NE(LoadCursorFromMemory(cur.data(), cur.size()), 0u);
    auto ani = WrapAsAni(cur);
    EXPECT_NE(LoadCursorFromMemory(ani.data(), ani.size()), 0u);
    auto icon = cur;
    // The low byte of the type word: 2 means cursor, 1 icon.
    icon[2] = 1;  // an icon, not a cursor
    EXPECT_EQ(LoadCursorFromMemory(icon.data(), icon.size()), 0u);
    // Cut to nothing, within the directory entry, and one byte short in the last mask row.
    for (size_t cut : {size_t(0), size_t(10), cur.size() - 1}) EXPECT_EQ(LoadCursorFromMemory(cur.data(), cut), 0u);
    auto badAni = ani;
    // Hits the low byte of the size word just before the frame: 86 becomes 255, with only 86 bytes
    // left.
    badAni[ani.size() - cur.size() - 4] = 0xFF;  // the frame's size points past the file
    EXPECT_EQ(LoadCursorFromMemory(badAni.data(), badAni.size()), 0u);
    EXPECT_EQ(LoadCursorFile("no\\such.cur"), 0u);
}

TEST_F(WindowTest, DestroyedWindowsLeaveTheTable) {
    WindowId id;
    {
        RecordingWindow w;
        id = w.id;
        // The window is destroyed while holding the capture, which must not keep naming it
        // afterwards.
        SetCapture(id);
    }
    EXPECT_FALSE(IsTopWindow(id));
    int32_t pw = 0, ph = 0;
    EXPECT_TRUE(ReadWindowPixels(id, &pw, &ph).empty());
    // pw merely serves as four readable bytes, one pixel; the call has to fail because of the id.
    EXPECT_FALSE(PresentPixels(id, reinterpret_cast<const uint8_t*>(&pw), 1, 1, 4));
    RecordingWindow other;  // creating sweeps the table
    EXPECT_EQ(GetCapture(), 0u);
}

TEST_F(WindowTest, WindowsOfAnotherThreadGetTheirInputOnThatThread) {
    Event created(true), got(true), stop(true);
    WindowId id = 0;
    // Written by the other thread before it sets got and read here after waiting for it; id is
    // handed over the same way through created. Without the events both would be data races.
    ThreadId handler = 0;
    Thread t;
    ASSERT_TRUE(t.Start([&] {
        WindowParams p;
        p.style = WINDOW_VISIBLE | WINDOW_TOPMOST | WINDOW_NO_ACTIVATE;
        // Both lambdas refer to locals of the test, so the thread has to be joined before these go
        // out of scope.
        p.proc = [&](WindowId, uint32_t m, WParam, LParam) -> LResult {
            if (m == WM_LBUTTONDOWN) {
                handler = CurrentThreadId();
                got.Set();
            }
            return 0;
        };
        id = CreateTopWindow(p);
        created.Set();
        Event* evs[1] = {&stop};
        // The press is handled inside this call: it dispatches this thread's messages until stop
        // is set or 5 s pass. The window is then destroyed by the thread that created it.
        PumpUntilEvent(evs, 1, 5000);
        DestroyWindow(id);
    }));
    ASSERT_TRUE(created.Wait(5000));
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(IsTopMost(id));
    input::MouseButtonEvent(id, MouseButton::Left, true, 1, 1);
    EXPECT_TRUE(got.Wait(5000));
    EXPECT_EQ(handler, t.Id());
    input::MouseButtonEvent(id, MouseButton::Left, false, 1, 1);
    stop.Set();
    EXPECT_TRUE(t.Join(5000));
}

TEST_F(WindowTest, ClipboardHoldsGbkInsideAndUtf8Outside) {
    ASSERT_TRUE(SetClipboardText("复制"));
    // Only the round trip shows here: the text must come back byte for byte.
    EXPECT_EQ(GetClipboardText(), "复制");
}

}  // namespace
