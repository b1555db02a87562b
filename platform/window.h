// Top-level windows on top of msgloop: a window is a msgloop window (its procedure runs on the
// thread that created it) with a place on the screen, a title, a client surface that the owner
// presents 32-bit pixels into, an update region, focus, capture and a cursor. The display
// module shows them (SDL2 on the desktop, in memory when headless) and turns the user's input
// into the window messages below, posted to the owner thread. Timers are msgloop's StartTimer.
// Every function may be called from any thread unless it says otherwise; coordinates are pixels,
// client coordinates unless named screen coordinates.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/msgloop.h"

namespace plat {

// Window messages (the numbers the client's handlers switch on).
constexpr uint32_t WM_CREATE = 0x0001;
constexpr uint32_t WM_MOVE = 0x0003;       // lParam: client origin, screen coordinates
constexpr uint32_t WM_SIZE = 0x0005;       // wParam: SIZE_*; lParam: MakePointLParam(width, height)
constexpr uint32_t WM_ACTIVATE = 0x0006;   // wParam: 1 active, 0 inactive
constexpr uint32_t WM_SETFOCUS = 0x0007;   // wParam: the window that lost the focus
constexpr uint32_t WM_KILLFOCUS = 0x0008;  // wParam: the window that gets the focus (0: none)
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_CLOSE = 0x0010;  // the user closed the window; DestroyWindow is the owner's call
constexpr uint32_t WM_ERASEBKGND = 0x0014;
constexpr uint32_t WM_SHOWWINDOW = 0x0018;  // wParam: 1 shown, 0 hidden
constexpr uint32_t WM_SETCURSOR = 0x0020;   // wParam: window; lParam: HTCLIENT | mouse message << 16
constexpr uint32_t WM_WINDOWPOSCHANGING = 0x0046;
constexpr uint32_t WM_KEYDOWN = 0x0100;  // wParam: virtual key; lParam: key flags (below)
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR =
    0x0102;  // wParam: one GBK byte (a two-byte character comes as two messages, lead byte first)
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;  // keys pressed with Alt held
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;  // wParam: MK_* flags; lParam: MakePointLParam(client x, y)
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;  // second press of a double click (WINDOW_DOUBLE_CLICKS windows only)
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
constexpr uint32_t WM_MOUSEWHEEL = 0x020A;      // wParam: MK_* | delta << 16 (120 a notch); lParam: SCREEN point
constexpr uint32_t WM_CAPTURECHANGED = 0x0215;  // lParam: the window that takes the capture (0: none)

constexpr WParam SIZE_RESTORED = 0;
constexpr WParam SIZE_MINIMIZED = 1;
constexpr WParam SIZE_MAXIMIZED = 2;
constexpr LParam HTCLIENT = 1;

// Mouse-message key flags.
constexpr WParam MK_LBUTTON = 0x01;
constexpr WParam MK_RBUTTON = 0x02;
constexpr WParam MK_SHIFT = 0x04;
constexpr WParam MK_CONTROL = 0x08;
constexpr WParam MK_MBUTTON = 0x10;
constexpr int32_t WHEEL_DELTA = 120;

// Key flags of WM_KEYDOWN/UP, WM_CHAR: bits 0-15 repeat count, 16-23 scan code, 24 extended key,
// 29 Alt held, 30 key was down before, 31 key is being released.
constexpr LParam KF_EXTENDED_BIT = 1 << 24;
constexpr LParam KF_ALTDOWN_BIT = 1 << 29;
constexpr LParam KF_REPEAT_BIT = 1 << 30;
constexpr LParam KF_UP_BIT = static_cast<LParam>(1u << 31);

// Virtual-key codes. Letters and digits are their upper-case ASCII codes ('A', '0').
constexpr uint32_t VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_MBUTTON = 0x04;
constexpr uint32_t VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D;
constexpr uint32_t VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12, VK_PAUSE = 0x13, VK_CAPITAL = 0x14;
constexpr uint32_t VK_ESCAPE = 0x1B, VK_SPACE = 0x20;
constexpr uint32_t VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24;
constexpr uint32_t VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28;
constexpr uint32_t VK_SNAPSHOT = 0x2C, VK_INSERT = 0x2D, VK_DELETE = 0x2E;
constexpr uint32_t VK_NUMPAD0 = 0x60, VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SEPARATOR = 0x6C;
constexpr uint32_t VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F;
constexpr uint32_t VK_F1 = 0x70;  // VK_F1 + n - 1 for Fn, up to F12
constexpr uint32_t VK_NUMLOCK = 0x90, VK_SCROLL = 0x91;
constexpr uint32_t VK_OEM_1 = 0xBA, VK_OEM_PLUS = 0xBB, VK_OEM_COMMA = 0xBC, VK_OEM_MINUS = 0xBD;
constexpr uint32_t VK_OEM_PERIOD = 0xBE, VK_OEM_2 = 0xBF, VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB;
constexpr uint32_t VK_OEM_5 = 0xDC, VK_OEM_6 = 0xDD, VK_OEM_7 = 0xDE;

// A point in lParam: x in the low 16 bits, y in the next 16, both signed.
constexpr LParam MakePointLParam(int32_t x, int32_t y) {
    return static_cast<LParam>(static_cast<uint32_t>(static_cast<uint16_t>(x)) |
                               static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16);
}
constexpr int32_t LowSigned(uintptr_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF)); }
constexpr int32_t HighSigned(uintptr_t v) { return static_cast<int16_t>(static_cast<uint16_t>((v >> 16) & 0xFFFF)); }

struct Point {
    int32_t x = 0;
    int32_t y = 0;
};

struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// Window style bits.
constexpr uint32_t WINDOW_VISIBLE = 0x1;        // shown at once
constexpr uint32_t WINDOW_TOPMOST = 0x2;        // above every window that is not top-most
constexpr uint32_t WINDOW_BORDERLESS = 0x4;     // no frame or title bar (wait boxes, pop-ups)
constexpr uint32_t WINDOW_DOUBLE_CLICKS = 0x8;  // gets the *DBLCLK messages
constexpr uint32_t WINDOW_RESIZABLE = 0x10;     // the user may resize the frame
constexpr uint32_t WINDOW_NO_ACTIVATE = 0x20;   // showing it takes no focus

// A position the display chooses (centred on the screen).
constexpr int32_t kDefaultPosition = INT32_MIN;

struct WindowParams {
    std::string className;  // a class of msgloop's RegisterWindowClass; used when proc is empty
    WindowProc proc;
    std::string title;             // GBK
    int32_t x = kDefaultPosition;  // client origin, screen coordinates
    int32_t y = kDefaultPosition;
    int32_t width = 640;  // client size
    int32_t height = 480;
    uint32_t style = 0;  // WINDOW_*
    WindowId owner = 0;  // a top window this one stays above (boxes over the game window)
    void* userData = nullptr;
};

// Creates a window owned by the calling thread (any thread; it then needs a message loop).
// The procedure gets WM_CREATE and WM_SIZE (and, when visible, WM_SHOWWINDOW) before this returns.
// 0 when the class is unknown, the size is not positive or the display cannot open a window
// (DisplayError() tells why). Destroy it with msgloop's DestroyWindow on the same thread.
WindowId CreateTopWindow(const WindowParams& params);
// True for a window made by CreateTopWindow that still exists.
bool IsTopWindow(WindowId window);

enum class ShowCommand { Hide, Show, ShowNoActivate, Minimise, Restore };
// Show, hide, minimise (WM_SIZE SIZE_MINIMIZED with size 0) or restore (WM_SIZE with the size).
// False for a window that is not a top window.
bool ShowWindow(WindowId window, ShowCommand command);
bool IsWindowVisible(WindowId window);
bool IsWindowMinimised(WindowId window);

// Moves and sizes the client area (screen coordinates); WM_MOVE and WM_SIZE when they change.
bool MoveWindow(WindowId window, int32_t x, int32_t y, int32_t width, int32_t height);
// (0, 0, width, height); empty for an unknown window. A minimised window answers its normal size.
Rect GetClientRect(WindowId window);
// The client area in screen coordinates.
Rect GetWindowRect(WindowId window);
Point ClientToScreen(WindowId window, Point p);
Point ScreenToClient(WindowId window, Point p);

// A disabled window gets no mouse or keyboard input (the owner of a modal box). Answers whether
// it was disabled before.
bool EnableWindow(WindowId window, bool enable);
bool IsWindowEnabled(WindowId window);

// Brings the window to the front and gives it the focus.
bool RaiseWindow(WindowId window);
// Asks for the user's attention when the window does not have the focus (its task-bar entry
// flashes); answers whether it flashed.
bool FlashWindow(WindowId window);
bool SetTopMost(WindowId window, bool topMost);
bool IsTopMost(WindowId window);
bool SetWindowTitle(WindowId window, const std::string& gbkTitle);
std::string GetWindowTitle(WindowId window);

// Keyboard focus: the window that gets the key and character messages. Setting it sends
// WM_KILLFOCUS to the old window and WM_SETFOCUS to the new one. Answers the previous focus.
WindowId SetFocus(WindowId window);
WindowId GetFocus();

// Mouse capture: every mouse message goes to this window, also outside it (points may be negative).
// Answers the previous capture. ReleaseCapture sends WM_CAPTURECHANGED to the window that had it.
WindowId SetCapture(WindowId window);
WindowId GetCapture();
void ReleaseCapture();

// Cursors: 0 is none. System cursors are made once; picture cursors by the display module.
using CursorId = uint32_t;
enum class SystemCursor { Arrow, Hand, IBeam, Wait, Cross, SizeAll, SizeWE, SizeNS, No, AppStarting };
CursorId LoadSystemCursor(SystemCursor cursor);
// A cursor from 32-bit blue-green-red-alpha pixels (rows top-down, no gaps) with its hot spot;
// 0 for a size that is not positive. The pixels are copied.
CursorId CreatePictureCursor(const uint8_t* bgra, int32_t width, int32_t height, int32_t hotX, int32_t hotY);
// A cursor from a .cur file (or the first frame of an .ani file) with the file's hot spot; the
// path is a Windows-style path of the program (see files.h). 0 when it cannot be read or decoded.
CursorId LoadCursorFile(const std::string& windowsPath);
// The same from the file's bytes.
CursorId LoadCursorFromMemory(const uint8_t* data, size_t size);
// The cursor shown over every window of the program; answers the previous one.
CursorId SetCursor(CursorId cursor);
CursorId GetCursor();
// The display count: shown while it is 0 or more. Answers the new count.
int32_t ShowCursor(bool show);
// The pointer's last known position, screen coordinates.
Point GetCursorPos();
// Keeps the pointer inside a client rectangle of the window (null: free again).
void ConfineCursor(WindowId window, const Rect* clientRect);

// Whether a key (VK_*, or VK_LBUTTON/VK_RBUTTON/VK_MBUTTON) is down as far as the delivered
// input says; VK_CAPITAL answers whether caps lock is on.
bool IsKeyDown(uint32_t virtualKey);

// Painting. InvalidateRect adds a client rectangle (null: the whole client area) to the update
// region and posts WM_PAINT once while the region is not empty. BeginPaint answers the region's
// bounds and empties it; ValidateWindow empties it too.
bool InvalidateRect(WindowId window, const Rect* rect);
Rect BeginPaint(WindowId window);
void ValidateWindow(WindowId window);
Rect GetUpdateRect(WindowId window);
// Shows 32-bit blue-green-red-alpha pixels (rows top-down, `stride` bytes apart) at the client
// origin; what falls outside the client area is cut, what the pixels do not cover keeps its
// old content. With an area, only that rectangle of the pixels (client coordinates) is shown.
// The pixels are copied before it returns. False for an unknown window.
bool PresentPixels(WindowId window, const uint8_t* bgra, int32_t width, int32_t height, size_t stride,
                   const Rect* area = nullptr);

// The window's client pixels as last presented (blue-green-red-alpha), width x height of the
// client area; read back from the screen when the display can. Empty for an unknown window.
std::vector<uint32_t> ReadWindowPixels(WindowId window, int32_t* width, int32_t* height);

}  // namespace plat
