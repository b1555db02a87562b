/*
 * Keeps one process-wide table of top-level windows, with the focus, capture, cursor and key state
 * beside it, and turns what happens to them into window messages. A typical change edits the
 * record under the lock, drops the lock, and only then delivers messages and tells the display
 * backend, so a message handler can call back into these functions. Painting runs as a cycle:
 * InvalidateRect gathers an area and posts one WM_PAINT, BeginPaint takes the area, and
 * PresentPixels hands the finished pixels to the backend. Mouse and key events first pick a target
 * from capture or focus, then are posted to it. Windows enter the table through CreateTopWindow
 * and leave it in SweepDestroyedWindows.
 */
#include "platform/window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <map>
#include <mutex>

#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/display_backend.h"
#include "platform/files.h"
#include "platform/images.h"
#include "platform/textcodec.h"

namespace plat {

namespace {

// The title is kept in GBK and converted when handed to the backend. Position is in screen
// coordinates; width and height serve as both the client size and the window size.
struct WinState {
    ThreadId owner = 0;
    std::string title;
    int32_t x = 0, y = 0, width = 0, height = 0;
    uint32_t style = 0;
    bool visible = false;
    bool minimised = false;
    bool topMost = false;
    bool disabled = false;
    WindowId ownerWindow = 0;
    // Union of the invalidated areas in client coordinates; empty means nothing waits to be
    // painted.
    Rect update;
    // Set when WM_PAINT is posted and cleared by BeginPaint, so at most one paint request is
    // outstanding for the window.
    bool paintPending = false;
};

// The last single press, kept so that the next press can be judged a double click.
struct LastClick {
    WindowId window = 0;
    MouseButton button = MouseButton::Left;
    uint32_t time = 0;
    int32_t x = 0, y = 0;  // screen
    bool valid = false;
};

// One lock over everything below. Never held while a backend or a procedure is called.
struct State {
    // Not recursive: Find, GetFocus, InvalidateRect and the like take it themselves and would
    // deadlock if called with it held.
    std::mutex lock;
    std::map<WindowId, WinState> windows;
    WindowId focus = 0;
    WindowId capture = 0;
    CursorId cursor = 0;
    // The pointer is shown while this is zero or more; see ShowCursor.
    int32_t cursorCount = 0;
    Point cursorPos;
    // Shared ownership lets SetCursor pass a record to the backend after the lock is dropped.
    std::map<CursorId, std::shared_ptr<const detail::CursorRec>> cursors;
    // Picture cursors count up from here, while system cursors use 1 plus their enum value; the
    // two ranges must not meet.
    CursorId nextCursor = 100;
    // Indexed by virtual key code; the mouse buttons have their entries here too.
    bool keys[256] = {};
    bool capsLock = false;
    LastClick lastClick;
};

State& S() {
    static State* s = new State;  // leaked: windows may be touched during exit
    return *s;
}

// Works on a copied record, so no lock is needed here.
detail::SurfaceInfo InfoOf(const WinState& w) {
    detail::SurfaceInfo i;
    i.titleUtf8 = GbkToUtf8(w.title);
    i.x = w.x;
    i.y = w.y;
    i.width = w.width;
    i.height = w.height;
    i.style = w.style;
    i.visible = w.visible;
    i.minimised = w.minimised;
    i.topMost = w.topMost;
    i.owner = w.ownerWindow;
    return i;
}

// Sent on the owner thread (at once), posted from any other: a thread never waits on another here.
void Deliver(WindowId window, ThreadId owner, uint32_t message, WParam wParam, LParam lParam) {
    if (owner == CurrentThreadId())
        SendToWindow(window, message, wParam, lParam);
    else
        PostToWindow(window, message, wParam, lParam);
}

// A window destroyed by msgloop (or whose thread ended) is gone at once, before the next sweep.
bool Find(WindowId id, WinState* out) {
    // The message loop is asked first, because a record can outlive its window until the next
    // sweep.
    if (!IsWindow(id)) return false;
    std::lock_guard<std::mutex> g(S().lock);
    auto it = S().windows.find(id);
    if (it == S().windows.end()) return false;
    // The caller gets a snapshot to use without the lock. It can be out of date as soon as the
    // lock is released, so changes must go to the map entry, not to the copy.
    if (out) *out = it->second;
    return true;
}

// Reads the record afresh, so the backend gets the state as it is after any handlers have run, not
// as the caller last saw it.
void PushUpdate(WindowId id) {
    WinState w;
    if (!Find(id, &w)) return;
    detail::Backend().Update(id, InfoOf(w));
}

// Rectangles that don't meet give crossed edges: 0..10 and 20..30 yield left 20, right 10. Those
// become the all-zero rectangle, so callers see one form of empty.
Rect Intersect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.IsEmpty()) return Rect{};
    return r;
}

// An empty side is left out of the union. Otherwise joining an all-zero rectangle with
// 50,50..60,60 would grow the area to 0,0..60,60.
Rect Union(const Rect& a, const Rect& b) {
    if (a.IsEmpty()) return b;
    if (b.IsEmpty()) return a;
    return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// The caller must hold the lock, since the key table is read directly.
WParam MouseKeys() {
    State& s = S();
    WParam k = 0;
    if (s.keys[VK_LBUTTON]) k |= MK_LBUTTON;
    if (s.keys[VK_RBUTTON]) k |= MK_RBUTTON;
    if (s.keys[VK_MBUTTON]) k |= MK_MBUTTON;
    if (s.keys[VK_SHIFT]) k |= MK_SHIFT;
    if (s.keys[VK_CONTROL]) k |= MK_CONTROL;
    return k;
}

}  // namespace

namespace detail {

// Drops the records of windows the message loop no longer knows. The ids are collected first
// because the backend may only be called once the lock is free.
void SweepDestroyedWindows() {
    std::vector<WindowId> gone;
    {
        std::lock_guard<std::mutex> g(S().lock);
        for (auto it = S().windows.begin(); it != S().windows.end();) {
            if (!IsWindow(it->first)) {
                gone.push_back(it->first);
                // Focus and capture are cleared silently: the window that would be told is already
                // gone.
                if (S().focus == it->first) S().focus = 0;
                if (S().capture == it->first) S().capture = 0;
                it = S().windows.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (WindowId id : gone) Backend().Close(id);
}

// Counts records, so a destroyed window is included until the next sweep removes it.
size_t TopWindowCount() {
    std::lock_guard<std::mutex> g(S().lock);
    return S().windows.size();
}

// An unchanged position ends the call, so a backend that reports back a move made through
// MoveWindow causes no second WM_MOVE.
void NotifyMoved(WindowId id, int32_t x, int32_t y) {
    ThreadId owner;
    {
        std::lock_guard<std::mutex> g(S().lock);
        auto it = S().windows.find(id);
        if (it == S().windows.end() || (it->second.x == x && it->second.y == y)) return;
        it->second.x = x;
        it->second.y = y;
        owner = it->second.owner;
    }
    Deliver(id, owner, WM_MOVE, 0, MakePointLParam(x, y));
}

// Zero or negative sizes are ignored, which keeps every stored size positive. A real change sends
// WM_SIZE first and then invalidates the whole client area at its new size.
void NotifyResized(WindowId id, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return;
    ThreadId owner;
    {
        std::lock_guard<std::mutex> g(S().lock);
        auto it = S().windows.find(id);
        if (it == S().windows.end() || (it->second.width == width && it->second.height == height)) return;
        it->second.width = width;
        it->second.height = height;
        owner = it->second.owner;
    }
    Deliver(id, owner, WM_SIZE, SIZE_RESTORED, MakePointLParam(width, height));
    InvalidateRect(id, nullptr);
}

// The stored size survives minimising, so the restoring WM_SIZE can carry the full size again.
// Repeating the current state sends nothing.
void NotifyMinimised(WindowId id, bool minimised) {
    ThreadId owner;
    int32_t w, h;
    {
        std::lock_guard<std::mutex> g(S().lock);
        auto it = S().windows.find(id);
        if (it == S().windows.end() || it->second.minimised == minimised) return;
        it->second.minimised = minimised;
        owner = it->second.owner;
        w = it->second.width;
        h = it->second.height;
    }
    if (minimised)
        Deliver(id, owner, WM_SIZE, SIZE_MINIMIZED, 0);
    else
        Deliver(id, owner, WM_SIZE, SIZE_RESTORED, MakePointLParam(w, h));
    if (!minimised) InvalidateRect(id, nullptr);
}

void NotifyExposed(WindowId id) { InvalidateRect(id, nullptr); }

void NotifyPointerOutside(int32_t screenX, int32_t screenY) {
    std::lock_guard<std::mutex> g(S().lock);
    // While a window holds the capture, MouseTarget keeps the position up to date instead.
    if (S().capture == 0) S().cursorPos = Point{screenX, screenY};
}

}  // namespace detail

// Creates the message window, opens it in the backend, records it, then sends WM_CREATE and
// WM_SIZE before showing it. Returns 0 for a size that isn't positive, for a failed step, or when
// a handler destroys the window on the way. The calling thread becomes the owner.
WindowId CreateTopWindow(const WindowParams& p) {
    if (p.width <= 0 || p.height <= 0) return 0;
    detail::SweepDestroyedWindows();
    // A procedure given directly wins over the class name.
    WindowId id = p.proc ? CreateMessageWindow(p.proc, p.userData) : CreateMessageWindow(p.className, p.userData);
    if (id == 0) return 0;
    WinState w;
    w.owner = CurrentThreadId();
    w.title = p.title;
    w.width = p.width;
    w.height = p.height;
    w.style = p.style;
    w.topMost = (p.style & WINDOW_TOPMOST) != 0;
    w.ownerWindow = p.owner;
    Rect screen = detail::Backend().Screen();
    // The default position centres the window: 800 wide on a screen from 0 to 1920 gives x = 0 +
    // (1920 - 800) / 2 = 560.
    w.x = p.x == kDefaultPosition ? screen.left + (screen.Width() - p.width) / 2 : p.x;
    w.y = p.y == kDefaultPosition ? screen.top + (screen.Height() - p.height) / 2 : p.y;
    std::string error;
    // The record is stored only after the backend has opened the window, so a failure leaves just
    // the message window to destroy.
    if (!detail::Backend().Open(id, InfoOf(w), &error)) {
        DestroyWindow(id);
        return 0;
    }
    {
        std::lock_guard<std::mutex> g(S().lock);
        S().windows[id] = w;
    }
    // The record must be in the table by now, or calls such as GetClientRect made by the WM_CREATE
    // handler would not find the window.
    SendToWindow(id, WM_CREATE, 0, 0);
    // The handler may have destroyed the window.
    if (!IsWindow(id)) return 0;
    SendToWindow(id, WM_SIZE, SIZE_RESTORED, MakePointLParam(w.width, w.height));
    if (p.style & WINDOW_VISIBLE)
        ShowWindow(id, (p.style & WINDOW_NO_ACTIVATE) ? ShowCommand::ShowNoActivate : ShowCommand::Show);
    return IsWindow(id) ? id : 0;
}

bool IsTopWindow(WindowId window) { return IsWindow(window) && Find(window, nullptr); }

// Every command but Hide makes the window visible. Only Minimise and Restore change the minimised
// state; the others keep it, so Show on a minimised window leaves it minimised.
bool ShowWindow(WindowId window, ShowCommand command) {
    WinState before;
    if (!Find(window, &before)) return false;
    bool visible = command != ShowCommand::Hide;
    bool minimised = command == ShowCommand::Minimise  ? true
                     : command == ShowCommand::Restore ? false
                                                       : before.minimised;
    {
        std::lock_guard<std::mutex> g(S().lock);
        auto it = S().windows.find(window);
        if (it == S().windows.end()) return false;
        it->second.visible = visible;
    }
    if (before.visible != visible) Deliver(window, before.owner, WM_SHOWWINDOW, visible ? 1 : 0, 0);
    // NotifyMinimised sets the flag itself and sends the matching WM_SIZE; storing the flag
    // earlier would make it see no change and stay silent.
    if (minimised != before.minimised) detail::NotifyMinimised(window, minimised);
    PushUpdate(window);
    // Only a window that has just come into view is repainted and activated; Show on one already
    // in view does neither. Either the command or the window's style can hold back activation.
    if (visible && !minimised && (!before.visible || before.minimised)) {
        InvalidateRect(window, nullptr);
        if (command != ShowCommand::ShowNoActivate && !(before.style & WINDOW_NO_ACTIVATE)) {
            detail::Backend().Raise(window);
            SetFocus(window);
        }
    }
    // A window out of sight must not keep receiving keys.
    if ((!visible || minimised) && GetFocus() == window) SetFocus(0);
    return true;
}

bool IsWindowVisible(WindowId window) {
    WinState w;
    return Find(window, &w) && w.visible;
}

bool IsWindowMinimised(WindowId window) {
    WinState w;
    return Find(window, &w) && w.minimised;
}

// Each half sends its message only if it changed something, so a pure move causes no WM_SIZE and
// no repaint. The backend is updated once, after both.
bool MoveWindow(WindowId window, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0 || !Find(window, nullptr)) return false;
    detail::NotifyMoved(window, x, y);
    detail::NotifyResized(window, width, height);
    PushUpdate(window);
    return true;
}

Rect GetClientRect(WindowId window) {
    WinState w;
    if (!Find(window, &w)) return Rect{};
    return Rect{0, 0, w.width, w.height};
}

// The same width and height as the client area, with no frame added.
Rect GetWindowRect(WindowId window) {
    WinState w;
    if (!Find(window, &w)) return Rect{};
    return Rect{w.x, w.y, w.x + w.width, w.y + w.height};
}

// For an unknown window the point comes back unchanged, just as in ScreenToClient.
Point ClientToScreen(WindowId window, Point p) {
    WinState w;
    if (Find(window, &w)) {
        p.x += w.x;
        p.y += w.y;
    }
    return p;
}

Point ScreenToClient(WindowId window, Point p) {
    WinState w;
    if (Find(window, &w)) {
        p.x -= w.x;
        p.y -= w.y;
    }
    return p;
}

// Returns whether the window was disabled before, so false means either enabled or unknown. The
// flag stops mouse, wheel, key and text input in MouseTarget and KeyTarget; focus and painting
// don't look at it.
bool EnableWindow(WindowId window, bool enable) {
    std::lock_guard<std::mutex> g(S().lock);
    auto it = S().windows.find(window);
    if (it == S().windows.end()) return false;
    bool was = it->second.disabled;
    it->second.disabled = !enable;
    return was;
}

bool IsWindowEnabled(WindowId window) {
    WinState w;
    return Find(window, &w) && !w.disabled;
}

bool RaiseWindow(WindowId window) {
    if (!Find(window, nullptr)) return false;
    detail::Backend().Raise(window);
    SetFocus(window);
    return true;
}

// Refused for the window that already has the focus.
bool FlashWindow(WindowId window) {
    if (!Find(window, nullptr) || GetFocus() == window) return false;
    detail::Backend().Flash(window);
    return true;
}

bool SetTopMost(WindowId window, bool topMost) {
    {
        std::lock_guard<std::mutex> g(S().lock);
        auto it = S().windows.find(window);
        if (it == S().windows.end()) return false;
        it->second.topMost = topMost;
    }
    PushUpdate(window);
    return true;
}

bool IsTopMost(WindowId window) {
    WinState w;
    return Find(window, &w) && w.topMost;
}

bool SetWindowTitle(WindowId window, const std::string& gbkTitle) {
    {
        std::lock_guard<std::mutex> g(S().lock);
        auto it = S().windows.find(window);
        if (it == S().windows.end()) return false;
        it->second.title = gbkTitle;
    }
    PushUpdate(window);
    return true;
}

std::string GetWindowTitle(WindowId window) {
    WinState w;
    return Find(window, &w) ? w.title : std::string();
}

// Window 0 takes the focus away from all windows. An unknown window changes nothing, and the
// current focus is returned.
WindowId SetFocus(WindowId window) {
    WindowId old;
    ThreadId oldOwner = 0, newOwner = 0;
    {
        std::lock_guard<std::mutex> g(S().lock);
        if (window != 0) {
            auto it = S().windows.find(window);
            if (it == S().windows.end()) return S().focus;
            newOwner = it->second.owner;
        }
        old = S().focus;
        if (old == window) return old;
        auto o = S().windows.find(old);
        if (o != S().windows.end()) oldOwner = o->second.owner;
        // Stored before any message goes out, so a handler that calls GetFocus already sees the
        // new window.
        S().focus = window;
    }
    // The loser is told before the winner, and each message carries the other window. An old
    // window whose record is gone has no owner here and is skipped.
    if (old != 0 && oldOwner != 0) Deliver(old, oldOwner, WM_KILLFOCUS, window, 0);
    if (window != 0) Deliver(window, newOwner, WM_SETFOCUS, old, 0);
    return old;
}

WindowId GetFocus() {
    std::lock_guard<std::mutex> g(S().lock);
    return S().focus;
}

// Returns the previous capture window. An id not in the table, 0 included, changes nothing;
// ReleaseCapture is the way to end a capture.
WindowId SetCapture(WindowId window) {
    WindowId old;
    ThreadId oldOwner = 0;
    {
        std::lock_guard<std::mutex> g(S().lock);
        if (!S().windows.count(window)) return S().capture;
        old = S().capture;
        S().capture = window;
        auto o = S().windows.find(old);
        if (o != S().windows.end()) oldOwner = o->second.owner;
    }
    // Taking the capture again for the same window sends no message.
    if (old != window && oldOwner != 0) Deliver(old, oldOwner, WM_CAPTURECHANGED, 0, static_cast<LParam>(window));
    detail::Backend().CaptureMouse(true);
    return old;
}

WindowId GetCapture() {
    std::lock_guard<std::mutex> g(S().lock);
    return S().capture;
}

void ReleaseCapture() {
    WindowId old;
    ThreadId owner = 0;
    {
        std::lock_guard<std::mutex> g(S().lock);
        old = S().capture;
        // Without a capture neither the backend nor a window is told.
        if (old == 0) return;
        S().capture = 0;
        auto o = S().windows.find(old);
        if (o != S().windows.end()) owner = o->second.owner;
    }
    detail::Backend().CaptureMouse(false);
    if (owner != 0) Deliver(old, owner, WM_CAPTURECHANGED, 0, 0);
}

// The record is made on first use and then shared, so loading the same system cursor twice gives
// the same id.
CursorId LoadSystemCursor(SystemCursor cursor) {
    CursorId id = 1 + static_cast<CursorId>(cursor);
    std::lock_guard<std::mutex> g(S().lock);
    if (!S().cursors.count(id)) {
        auto rec = std::make_shared<detail::CursorRec>();
        rec->system = cursor;
        S().cursors[id] = rec;
    }
    return id;
}

// Copies the pixels, which must be tightly packed rows of 4 bytes per pixel. With each side at
// most 1024, a picture stays within 4 MB.
CursorId CreatePictureCursor(const uint8_t* bgra, int32_t width, int32_t height, int32_t hotX, int32_t hotY) {
    if (!bgra || width <= 0 || height <= 0 || width > 1024 || height > 1024) return 0;
    auto rec = std::make_shared<detail::CursorRec>();
    rec->picture = true;
    rec->bgra.assign(bgra, bgra + static_cast<size_t>(width) * height * 4);
    rec->width = width;
    rec->height = height;
    // A hot spot outside the picture is moved to the nearest edge pixel.
    rec->hotX = std::clamp(hotX, 0, width - 1);
    rec->hotY = std::clamp(hotY, 0, height - 1);
    std::lock_guard<std::mutex> g(S().lock);
    CursorId id = S().nextCursor++;
    S().cursors[id] = rec;
    return id;
}

namespace {

// The first "icon" chunk of an animated cursor (RIFF "ACON"), or null.
const uint8_t* FirstAniFrame(const uint8_t* data, size_t size, size_t* frameSize) {
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "ACON", 4) != 0) return nullptr;
    for (size_t at = 12; at + 8 <= size;) {
        const uint32_t len = LoadLe32(data + at + 4);
        // A list's own length isn't needed: stepping over tag, length and type word lands on its
        // first inner chunk, and the walk goes on from there.
        if (std::memcmp(data + at, "LIST", 4) == 0) {
            at += 12;  // into the list: its chunks follow its type word
            continue;
        }
        // The loop condition guarantees at least 8 bytes here, so the subtraction can't wrap. A
        // chunk claiming more than the rest of the data ends the search.
        if (len > size - at - 8) return nullptr;
        if (std::memcmp(data + at, "icon", 4) == 0) {
            *frameSize = len;
            return data + at + 8;
        }
        // RIFF pads chunks to an even length: one of 5 bytes advances 8 + 5 + 1 = 14.
        at += 8 + len + (len & 1);
    }
    return nullptr;
}

}  // namespace

// For an animated cursor only the first frame is used, as a still picture. Other data is taken as
// a plain cursor file.
CursorId LoadCursorFromMemory(const uint8_t* data, size_t size) {
    if (!data) return 0;
    size_t frameSize = 0;
    if (const uint8_t* frame = FirstAniFrame(data, size, &frameSize)) {
        data = frame;
        size = frameSize;
    }
    // 22 bytes are the 6-byte header and one 16-byte entry, so the hot spot reads below stay
    // inside the data.
    if (size < 22 || LoadLe16(data + 2) != 2) return 0;  // a cursor directory
    // In a cursor file the first directory entry holds the hot spot at offsets 4 and 6, where an
    // icon keeps its planes and bit depth.
    const int32_t hotX = static_cast<int32_t>(LoadLe16(data + 6 + 4));
    const int32_t hotY = static_cast<int32_t>(LoadLe16(data + 6 + 6));
    DecodedImage img;
    if (DecodeImage(data, size, ImageFormat::Ico, img) != ImageStatus::Ok || img.indexed) return 0;
    const size_t n = static_cast<size_t>(img.width) * img.height;
    // CreatePictureCursor copies width x height x 4 bytes unchecked, so the buffer must match
    // exactly: 32 x 32 needs 4096.
    if (n == 0 || img.pixels.size() != n * 4) return 0;
    return CreatePictureCursor(img.pixels.data(), static_cast<int32_t>(img.width), static_cast<int32_t>(img.height),
                               hotX, hotY);
}

CursorId LoadCursorFile(const std::string& windowsPath) {
    std::optional<std::string> bytes = ReadWholeFile(windowsPath);
    if (!bytes) return 0;
    return LoadCursorFromMemory(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
}

CursorId SetCursor(CursorId cursor) {
    CursorId old;
    std::shared_ptr<const detail::CursorRec> rec;
    {
        std::lock_guard<std::mutex> g(S().lock);
        old = S().cursor;
        if (old == cursor) return old;
        auto it = S().cursors.find(cursor);
        // Cursor 0 is allowed without a record and reaches the backend with a null one; any other
        // unknown id leaves the current cursor in place.
        if (cursor != 0 && it == S().cursors.end()) return old;
        if (it != S().cursors.end()) rec = it->second;
        S().cursor = cursor;
    }
    detail::Backend().SetCursor(cursor, rec);
    return old;
}

CursorId GetCursor() {
    std::lock_guard<std::mutex> g(S().lock);
    return S().cursor;
}

// Calls nest: from 0, two hides give -2, and one show gives -1, still hidden. The backend is told
// only when the count crosses between -1 and 0.
int32_t ShowCursor(bool show) {
    int32_t count;
    bool was, now;
    {
        std::lock_guard<std::mutex> g(S().lock);
        was = S().cursorCount >= 0;
        S().cursorCount += show ? 1 : -1;
        count = S().cursorCount;
        now = count >= 0;
    }
    if (was != now) detail::Backend().ShowCursor(now);
    return count;
}

Point GetCursorPos() {
    std::lock_guard<std::mutex> g(S().lock);
    return S().cursorPos;
}

void ConfineCursor(WindowId window, const Rect* clientRect) { detail::Backend().ConfineCursor(window, clientRect); }

bool IsKeyDown(uint32_t virtualKey) {
    std::lock_guard<std::mutex> g(S().lock);
    // Caps Lock answers with its toggled state, not with whether the key is held.
    if (virtualKey == VK_CAPITAL) return S().capsLock;
    return virtualKey < 256 && S().keys[virtualKey];
}

// A null rectangle means the whole client area. Returns false only for an unknown window.
bool InvalidateRect(WindowId window, const Rect* rect) {
    ThreadId owner;
    {
        std::lock_guard<std::mutex> g(S().lock);
        auto it = S().windows.find(window);
        if (it == S().windows.end()) return false;
        WinState& w = it->second;
        Rect client{0, 0, w.width, w.height};
        Rect r = rect ? Intersect(*rect, client) : client;
        // An area wholly outside the client area needs no paint, yet counts as success.
        if (r.IsEmpty()) return true;
        w.update = Union(w.update, r);
        // The WM_PAINT already on its way will cover the grown area too.
        if (w.paintPending) return true;
        w.paintPending = true;
        owner = w.owner;
    }
    (void)owner;
    // Posted even on the owner's own thread, so several changes made in one handler are painted
    // together later.
    PostToWindow(window, WM_PAINT, 0, 0);
    return true;
}

// Hands over the gathered area and starts a new cycle. A WM_PAINT handler has to call this or
// ValidateWindow: until paintPending is cleared, InvalidateRect only enlarges the area and posts
// nothing more.
Rect BeginPaint(WindowId window) {
    std::lock_guard<std::mutex> g(S().lock);
    auto it = S().windows.find(window);
    if (it == S().windows.end()) return Rect{};
    Rect r = it->second.update;
    it->second.update = Rect{};
    it->second.paintPending = false;
    return r;
}

void ValidateWindow(WindowId window) { BeginPaint(window); }

// Only looks: the area stays pending.
Rect GetUpdateRect(WindowId window) {
    WinState w;
    return Find(window, &w) ? w.update : Rect{};
}

// The stride is in bytes and may exceed width x 4 for padded rows. The update area is left alone;
// that is BeginPaint's job.
bool PresentPixels(WindowId window, const uint8_t* bgra, int32_t width, int32_t height, size_t stride,
                   const Rect* area) {
    if (!bgra || width <= 0 || height <= 0 || stride < static_cast<size_t>(width) * 4) return false;
    WinState w;
    if (!Find(window, &w)) return false;
    // Limits the shown area to both picture and window: an 800 x 600 picture in a 640 x 480 window
    // shows at most 0,0..640,480.
    Rect shown = Intersect(Rect{0, 0, std::min(width, w.width), std::min(height, w.height)},
                           area ? *area : Rect{0, 0, width, height});
    detail::Backend().Present(window, bgra, width, height, stride, shown);
    return true;
}

std::vector<uint32_t> ReadWindowPixels(WindowId window, int32_t* width, int32_t* height) {
    int32_t w = 0, h = 0;
    std::vector<uint32_t> px;
    // For an unknown window the result is empty and both sizes are reported as 0.
    if (Find(window, nullptr)) px = detail::Backend().Read(window, &w, &h);
    if (width) *width = w;
    if (height) *height = h;
    return px;
}

// ---- input: what the user did, turned into window messages ----

namespace input {

namespace {

// Filled under the lock, so that the messages can be posted after it is released.
struct Target {
    WindowId window = 0;
    ThreadId owner = 0;
    int32_t x = 0, y = 0;    // client point of the target
    int32_t sx = 0, sy = 0;  // screen point
    uint32_t style = 0;
};

// The window that gets a mouse message from a point over `window`: the capture window when
// there is one (the point converted to its client coordinates), else `window` itself.
bool MouseTarget(WindowId window, int32_t x, int32_t y, Target* t) {
    // The caller holds the lock. Example: a point 10,20 in a window at 100,50 is 110,70 on the
    // screen; for a capture window at 200,50 it becomes -90,20. Client coordinates can thus be
    // negative.
    State& s = S();
    auto src = s.windows.find(window);
    // With a capture the source window may be unknown; the last known pointer position then stands
    // in for the event's point.
    if (src == s.windows.end() && s.capture == 0) return false;
    int32_t sx = src != s.windows.end() ? src->second.x + x : s.cursorPos.x;
    int32_t sy = src != s.windows.end() ? src->second.y + y : s.cursorPos.y;
    WindowId id = s.capture ? s.capture : window;
    auto it = s.windows.find(id);
    if (it == s.windows.end() || it->second.disabled) return false;
    t->window = id;
    t->owner = it->second.owner;
    t->sx = sx;
    t->sy = sy;
    t->x = sx - it->second.x;
    t->y = sy - it->second.y;
    t->style = it->second.style;
    s.cursorPos = Point{sx, sy};
    return true;
}

// Keys and text go to the focus window, or to the window the event came from.
bool KeyTarget(WindowId window, Target* t) {
    // The caller holds the lock. Only window and owner are filled in; the points and the style
    // stay zero.
    State& s = S();
    WindowId id = s.focus ? s.focus : window;
    auto it = s.windows.find(id);
    if (it == s.windows.end() || it->second.disabled) return false;
    t->window = id;
    t->owner = it->second.owner;
    return true;
}

uint32_t ButtonKey(MouseButton b) {
    return b == MouseButton::Left ? VK_LBUTTON : b == MouseButton::Right ? VK_RBUTTON : VK_MBUTTON;
}

// Relies on the down, up and double-click codes of a button being consecutive, as they are for the
// WM_ button messages.
uint32_t ButtonMessage(MouseButton b, int kind) {  // kind 0 down, 1 up, 2 double
    uint32_t base = b == MouseButton::Left ? WM_LBUTTONDOWN : b == MouseButton::Right ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
    return base + static_cast<uint32_t>(kind);
}

}  // namespace

void MouseMove(WindowId window, int32_t x, int32_t y) {
    Target t;
    bool captured;
    WParam keys;
    {
        std::lock_guard<std::mutex> g(S().lock);
        if (!MouseTarget(window, x, y, &t)) return;
        captured = S().capture != 0;
        keys = MouseKeys();
    }
    // The cursor question comes first, as long as no window holds the capture.
    if (!captured) PostToWindow(t.window, WM_SETCURSOR, t.window, HTCLIENT | static_cast<LParam>(WM_MOUSEMOVE) << 16);
    PostToWindow(t.window, WM_MOUSEMOVE, keys, MakePointLParam(t.x, t.y));
}

void MouseButtonEvent(WindowId window, MouseButton button, bool down, int32_t x, int32_t y) {
    Target t;
    WParam keys;
    int kind = down ? 0 : 1;
    {
        std::lock_guard<std::mutex> g(S().lock);
        if (!MouseTarget(window, x, y, &t)) return;
        State& s = S();
        // Updated before MouseKeys is read, so a press message includes its own button and a
        // release message doesn't.
        s.keys[ButtonKey(button)] = down;
        keys = MouseKeys();
        if (down) {
            uint32_t now = TickCount();
            LastClick& c = s.lastClick;
            // A double click needs the window's style flag, the same window and button, and a
            // second press near the first in time and place. Screen coordinates are compared, so a
            // window moving under a still pointer doesn't matter. The unsigned time difference
            // survives the tick counter wrapping: from 0xFFFFFFF0 to 0x10 is 32 ms.
            bool dbl = (t.style & WINDOW_DOUBLE_CLICKS) && c.valid && c.window == t.window && c.button == button &&
                       now - c.time <= kDoubleClickTimeMs && std::abs(t.sx - c.x) <= kDoubleClickDistance &&
                       std::abs(t.sy - c.y) <= kDoubleClickDistance;
            if (dbl) {
                kind = 2;
                c.valid = false;  // a third press starts a new pair
            } else {
                c = LastClick{t.window, button, now, t.sx, t.sy, true};
            }
        }
    }
    // The second press of a double click asks no cursor question.
    if (down && kind == 0)
        PostToWindow(t.window, WM_SETCURSOR, t.window, HTCLIENT | static_cast<LParam>(ButtonMessage(button, 0)) << 16);
    PostToWindow(t.window, ButtonMessage(button, kind), keys, MakePointLParam(t.x, t.y));
}

// The wheel follows the focus like a key, not the window under the pointer, and its point is in
// screen coordinates.
void MouseWheel(WindowId window, int32_t delta) {
    Target t;
    WParam keys;
    Point pos;
    {
        std::lock_guard<std::mutex> g(S().lock);
        if (!KeyTarget(window, &t)) return;
        keys = MouseKeys();
        pos = S().cursorPos;
    }
    // The turn goes into the high word as a signed 16-bit value: -120 becomes 0xFF88. Clamping
    // keeps a huge delta from changing sign when it is cut to 16 bits.
    WParam w = keys | static_cast<WParam>(static_cast<uint16_t>(std::clamp(delta, -32768, 32767))) << 16;
    PostToWindow(t.window, WM_MOUSEWHEEL, w, MakePointLParam(pos.x, pos.y));
}

void Key(WindowId window, uint32_t vk, bool down, uint32_t scanCode, bool repeat) {
    if (vk == 0 || vk > 255) return;
    Target t;
    bool wasDown, alt, ctrl;
    {
        std::lock_guard<std::mutex> g(S().lock);
        State& s = S();
        // Read before the table is overwritten; a repeat reported by the backend also counts as
        // held.
        wasDown = s.keys[vk] || repeat;
        // Recorded before a target is sought, so a key released while no window can take it
        // doesn't stay down.
        s.keys[vk] = down;
        // Only a fresh press toggles, so holding the key doesn't flip the state again and again.
        if (down && vk == VK_CAPITAL && !wasDown) s.capsLock = !s.capsLock;
        alt = s.keys[VK_MENU];
        ctrl = s.keys[VK_CONTROL];
        if (!KeyTarget(window, &t)) return;
    }
    // Repeat count 1 in the low word, scan code in bits 16 to 23: scan code 0x1E gives 0x001E0001.
    LParam flags = 1 | static_cast<LParam>(scanCode & 0xFF) << 16;
    if (alt) flags |= KF_ALTDOWN_BIT;
    if (!down || wasDown) flags |= KF_REPEAT_BIT;
    if (!down) flags |= KF_UP_BIT;
    // System keys are those pressed with Alt but without Ctrl, Alt itself, and F10 (nine after
    // F1). Alt needs its own test because on its release the table already says it is up.
    bool sys = (alt && !ctrl) || vk == VK_MENU || vk == VK_F1 + 9;
    uint32_t msg = sys ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    PostToWindow(t.window, msg, vk, flags);
    if (!down || sys) return;
    // The characters that keys themselves type (printable text comes through Text).
    uint32_t ch = 0;
    // Ctrl with a letter gives its control code: Ctrl+C is 'C' - 'A' + 1 = 3. Other keys leave ch
    // at 0 and send no WM_CHAR.
    if (vk == VK_RETURN)
        ch = 0x0D;
    else if (vk == VK_BACK)
        ch = 0x08;
    else if (vk == VK_TAB)
        ch = 0x09;
    else if (vk == VK_ESCAPE)
        ch = 0x1B;
    else if (ctrl && vk >= 'A' && vk <= 'Z')
        ch = vk - 'A' + 1;
    if (ch) PostToWindow(t.window, WM_CHAR, ch, flags);
}

void Text(WindowId window, const std::string& utf8) {
    Target t;
    {
        std::lock_guard<std::mutex> g(S().lock);
        if (!KeyTarget(window, &t)) return;
    }
    std::string gbk = Utf8ToGbk(utf8);
    // Each GBK byte is its own WM_CHAR, so a two-byte character arrives as two messages, lead byte
    // first, and the receiver must join them. The unsigned type keeps bytes from 0x80 up from
    // being sign-extended.
    for (unsigned char b : gbk) PostToWindow(t.window, WM_CHAR, b, 1);
}

void FocusChanged(WindowId window, bool gained) {
    if (gained) {
        SetFocus(window);
        return;
    }
    WindowId focus = GetFocus();
    // If the focus has already passed to another window, a late loss report must not take it away.
    if (focus == window) SetFocus(0);
}

// Only asks: the window stays open unless its WM_CLOSE handling destroys it.
void CloseRequested(WindowId window) {
    if (IsTopWindow(window)) PostToWindow(window, WM_CLOSE, 0, 0);
}

// Forgets held keys, Caps Lock and the pending click; windows, focus, capture and cursors stay as
// they are.
void Reset() {
    std::lock_guard<std::mutex> g(S().lock);
    std::fill(std::begin(S().keys), std::end(S().keys), false);
    S().capsLock = false;
    S().lastClick = LastClick{};
}

}  // namespace input

}  // namespace plat
