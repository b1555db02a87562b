// The desktop backend: one display thread owns SDL2 and every SDL call is made on it.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "platform/display_backend.h"
#include "platform/heap.h"
#include "platform/startup_trace.h"

namespace plat {

namespace {

// Set once at the top of ThreadBody. Run checks it to tell a call made on the display thread
// itself from one that has to be queued.
thread_local bool t_displayThread = false;

// Maps physical key positions, so the user's keyboard layout plays no part. The ranges rely on SDL
// numbering these keys consecutively: SDL_SCANCODE_C is A + 2 and gives 'C'. SDL places 0 after 9,
// on the main row and the keypad, so both zeros are handled in the switch. The answer 0 means no
// mapping, and Handle drops such keys.
uint32_t VirtualKeyOf(SDL_Scancode sc) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'A' + (sc - SDL_SCANCODE_A);
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return '1' + (sc - SDL_SCANCODE_1);
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return VK_F1 + (sc - SDL_SCANCODE_F1);
    // Keypad 3 gives VK_NUMPAD0 + 1 + 2, that is VK_NUMPAD0 + 3, whatever the state of Num Lock.
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return VK_NUMPAD0 + 1 + (sc - SDL_SCANCODE_KP_1);
    switch (sc) {
    case SDL_SCANCODE_0:
        return '0';
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
        return VK_RETURN;
    case SDL_SCANCODE_ESCAPE:
        return VK_ESCAPE;
    case SDL_SCANCODE_BACKSPACE:
        return VK_BACK;
    case SDL_SCANCODE_TAB:
        return VK_TAB;
    case SDL_SCANCODE_SPACE:
        return VK_SPACE;
    case SDL_SCANCODE_MINUS:
        return VK_OEM_MINUS;
    case SDL_SCANCODE_EQUALS:
        return VK_OEM_PLUS;
    case SDL_SCANCODE_LEFTBRACKET:
        return VK_OEM_4;
    case SDL_SCANCODE_RIGHTBRACKET:
        return VK_OEM_6;
    case SDL_SCANCODE_BACKSLASH:
        return VK_OEM_5;
    case SDL_SCANCODE_SEMICOLON:
        return VK_OEM_1;
    case SDL_SCANCODE_APOSTROPHE:
        return VK_OEM_7;
    case SDL_SCANCODE_GRAVE:
        return VK_OEM_3;
    case SDL_SCANCODE_COMMA:
        return VK_OEM_COMMA;
    case SDL_SCANCODE_PERIOD:
        return VK_OEM_PERIOD;
    case SDL_SCANCODE_SLASH:
        return VK_OEM_2;
    case SDL_SCANCODE_CAPSLOCK:
        return VK_CAPITAL;
    case SDL_SCANCODE_PRINTSCREEN:
        return VK_SNAPSHOT;
    case SDL_SCANCODE_SCROLLLOCK:
        return VK_SCROLL;
    case SDL_SCANCODE_PAUSE:
        return VK_PAUSE;
    case SDL_SCANCODE_INSERT:
        return VK_INSERT;
    case SDL_SCANCODE_HOME:
        return VK_HOME;
    case SDL_SCANCODE_PAGEUP:
        return VK_PRIOR;
    case SDL_SCANCODE_DELETE:
        return VK_DELETE;
    case SDL_SCANCODE_END:
        return VK_END;
    case SDL_SCANCODE_PAGEDOWN:
        return VK_NEXT;
    case SDL_SCANCODE_RIGHT:
        return VK_RIGHT;
    case SDL_SCANCODE_LEFT:
        return VK_LEFT;
    case SDL_SCANCODE_DOWN:
        return VK_DOWN;
    case SDL_SCANCODE_UP:
        return VK_UP;
    case SDL_SCANCODE_NUMLOCKCLEAR:
        return VK_NUMLOCK;
    case SDL_SCANCODE_KP_DIVIDE:
        return VK_DIVIDE;
    case SDL_SCANCODE_KP_MULTIPLY:
        return VK_MULTIPLY;
    case SDL_SCANCODE_KP_MINUS:
        return VK_SUBTRACT;
    case SDL_SCANCODE_KP_PLUS:
        return VK_ADD;
    case SDL_SCANCODE_KP_0:
        return VK_NUMPAD0;
    case SDL_SCANCODE_KP_PERIOD:
        return VK_DECIMAL;
    // Left and right modifiers share one code, so the window messages don't tell them apart.
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
        return VK_CONTROL;
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT:
        return VK_SHIFT;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
        return VK_MENU;
    default:
        return 0;
    }
}

#if defined(SDL_VIDEO_DRIVER_X11)
// The 8-bit channel of an X pixel under its mask.
uint32_t Channel(unsigned long pixel, unsigned long mask) {
    // __builtin_ctzl is undefined for 0, so an empty mask must leave here. With mask 0xFF00 the
    // pixel 0x123456 is cut to 0x3400 and shifted by 8 to 0x34.
    if (!mask) return 0;
    return static_cast<uint32_t>((pixel & mask) >> __builtin_ctzl(mask));
}
#endif

// Shapes without a case here get the arrow.
SDL_SystemCursor SdlCursorOf(SystemCursor c) {
    switch (c) {
    case SystemCursor::Hand:
        return SDL_SYSTEM_CURSOR_HAND;
    case SystemCursor::IBeam:
        return SDL_SYSTEM_CURSOR_IBEAM;
    case SystemCursor::Wait:
        return SDL_SYSTEM_CURSOR_WAIT;
    case SystemCursor::Cross:
        return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case SystemCursor::SizeAll:
        return SDL_SYSTEM_CURSOR_SIZEALL;
    case SystemCursor::SizeWE:
        return SDL_SYSTEM_CURSOR_SIZEWE;
    case SystemCursor::SizeNS:
        return SDL_SYSTEM_CURSOR_SIZENS;
    case SystemCursor::No:
        return SDL_SYSTEM_CURSOR_NO;
    case SystemCursor::AppStarting:
        return SDL_SYSTEM_CURSOR_WAITARROW;
    default:
        return SDL_SYSTEM_CURSOR_ARROW;
    }
}

class SdlBackend final : public detail::DisplayBackend {
public:
    // The thread starts in the constructor body, when all members exist; starting it from the
    // initialiser list could let it run before the queue and locks are built. It is detached and
    // its loop never ends, so the object has to stay alive as long as the process does.
    // SelectDisplay therefore releases an SDL backend instead of deleting it.
    SdlBackend() {
        m_thread = std::thread([this] { ThreadBody(); });
        m_thread.detach();
    }

    // Commands are served only after the start-up part of ThreadBody, so the first call waits for
    // SDL_Init to succeed or fail and then answers the final result.
    bool Ready(std::string* error) override {
        bool ok = false;
        Run([&] {
            ok = m_ok;
            if (!ok && error) *error = m_error;
        });
        return ok;
    }

    // Creates the window on the display thread and waits for the outcome. The error pointer must
    // not be null: it is written on failure and read again below.
    bool Open(WindowId id, const detail::SurfaceInfo& info, std::string* error) override {
        bool ok = false;
        Run([&] {
            if (!m_ok) {
                *error = m_error;
                return;
            }
            // The window is created hidden, so that Apply can set its title, place and size before
            // it is shown.
            uint32_t flags = SDL_WINDOW_HIDDEN;
            if (info.style & WINDOW_BORDERLESS) flags |= SDL_WINDOW_BORDERLESS;
            if (info.style & WINDOW_RESIZABLE) flags |= SDL_WINDOW_RESIZABLE;
            if (info.topMost) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
            SDL_Window* w = SDL_CreateWindow(info.titleUtf8.c_str(), info.x, info.y, info.width, info.height, flags);
            StartupTrace("window created");
            if (!w) {
                *error = SDL_GetError();
                return;
            }
            // Both maps are filled before Apply runs, so events that SDL raises for the new window
            // can be traced back to its id.
            Win& rec = m_windows[id];
            rec.window = w;
            m_bySdl[SDL_GetWindowID(w)] = id;
            // The owner must already be open in this backend; otherwise the window is created
            // without the modal link.
            auto owner = m_windows.find(info.owner);
            if (info.owner != 0 && owner != m_windows.end()) SDL_SetWindowModalFor(w, owner->second.window);
            Apply(id, rec, info);
            ok = true;
        });
        // A successful open also clears the error of an earlier failure.
        detail::SetDisplayError(ok ? std::string() : *error);
        return ok;
    }

    void Close(WindowId id) override {
        Run([&] {
            auto it = m_windows.find(id);
            if (it == m_windows.end()) return;
            // The SDL id is asked from the window itself, so this entry has to go before the
            // window is destroyed.
            m_bySdl.erase(SDL_GetWindowID(it->second.window));
            SDL_DestroyWindow(it->second.window);
            m_windows.erase(it);
        });
        // The frame goes after the window. A Flush still queued for this id finds no window and
        // returns.
        std::lock_guard<std::mutex> g(m_frameLock);
        m_frames.erase(id);
    }

    void Update(WindowId id, const detail::SurfaceInfo& info) override {
        Run([&] {
            auto it = m_windows.find(id);
            if (it != m_windows.end()) Apply(id, it->second, info);
        });
    }

    void Raise(WindowId id) override {
        Run([&] {
            auto it = m_windows.find(id);
            if (it != m_windows.end()) SDL_RaiseWindow(it->second.window);
        });
    }

    // On X11 this sets the urgency hint until the window gets the focus.
    void Flash(WindowId id) override {
        Run([&] {
            auto it = m_windows.find(id);
            if (it != m_windows.end()) SDL_FlashWindow(it->second.window, SDL_FLASH_UNTIL_FOCUSED);
        });
    }

    // Copies the changed rows into the backend's own frame and returns without waiting for the
    // screen, so the caller's pixels need to live only during the call. Unlike the headless
    // backend it does no clipping: area must lie inside the pixels.
    void Present(WindowId id, const uint8_t* bgra, int32_t width, int32_t height, size_t stride,
                 const Rect& area) override {
        {
            std::lock_guard<std::mutex> g(m_frameLock);
            Frame& f = m_frames[id];
            // A new size starts from a zeroed frame, and only area is filled below. The old pixels
            // are not carried over, so after a resize the caller has to present the whole window
            // to fill it.
            if (f.width != width || f.height != height) {
                f.width = width;
                f.height = height;
                decltype(f.pixels) fresh;  // zeroed by the system, not written again
                fresh.resize(static_cast<size_t>(width) * height);
                f.pixels.swap(fresh);
                f.dirty = Rect{};  // an area not shown yet was the old frame's: it may lie outside this one
            }
            // The frame's rows are packed while the source rows are stride bytes apart. With width
            // 100, row 2 and left 10, the target is pixel 210 and the source is bgra + 2 * stride
            // + 40.
            for (int32_t y = area.top; y < area.bottom; ++y)
                std::memcpy(&f.pixels[static_cast<size_t>(y) * width + area.left], bgra + y * stride + area.left * 4,
                            static_cast<size_t>(area.Width()) * 4);
            // The frame's changed area grows until the display thread shows it.
            if (!area.IsEmpty())
                f.dirty = f.dirty.IsEmpty()
                              ? area
                              : Rect{std::min(f.dirty.left, area.left), std::min(f.dirty.top, area.top),
                                     std::max(f.dirty.right, area.right), std::max(f.dirty.bottom, area.bottom)};
            ++f.presents;
        }
        // Posted once the frame lock is free, as Flush takes it. Presents that arrive before the
        // display thread gets here merge: areas 0,0,10,10 and 50,50,60,60 become 0,0,60,60, shown
        // by the first Flush, and the next one finds nothing dirty.
        Post([this, id] { Flush(id); });
    }

    std::vector<uint32_t> Read(WindowId id, int32_t* width, int32_t* height) override {
        std::vector<uint32_t> out;
        Run([&] {
            auto it = m_windows.find(id);
            if (it == m_windows.end()) return;
            // Shows pixels still waiting in the frame, so the result includes the latest Present.
            // For an unknown window the answer is empty and width and height stay unwritten.
            Flush(id);
            out = ReadBack(it->second.window, width, height);
        });
        return out;
    }

    uint64_t PresentCount(WindowId id) override {
        std::lock_guard<std::mutex> g(m_frameLock);
        auto it = m_frames.find(id);
        return it == m_frames.end() ? 0 : it->second.presents;
    }

    // The record is captured by value, so the shared pointer keeps it alive until the command
    // runs. A null record brings back SDL's default cursor.
    void SetCursor(CursorId id, const std::shared_ptr<const detail::CursorRec>& rec) override {
        Post([this, id, rec] {
            if (!m_ok) return;
            if (!rec) {
                SDL_SetCursor(SDL_GetDefaultCursor());
                return;
            }
            // Cursors are made on first use and kept by id, so a later record under the same id
            // does not change the picture. A failed creation leaves null in the map and is tried
            // again next time.
            SDL_Cursor*& c = m_cursors[id];
            if (!c) c = MakeCursor(*rec);
            if (c) SDL_SetCursor(c);
        });
    }

    void ShowCursor(bool visible) override {
        Post([this, visible] {
            if (m_ok) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
        });
    }

    void CaptureMouse(bool on) override {
        Post([this, on] {
            if (m_ok) SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE);
        });
    }

    void ConfineCursor(WindowId id, const Rect* r) override {
        // The rectangle is copied because the caller's pointer may be gone when the command runs.
        // An empty optional lifts the confinement.
        std::optional<SDL_Rect> rect;
        if (r) rect = SDL_Rect{r->left, r->top, r->Width(), r->Height()};
        Post([this, id, rect] {
            auto it = m_windows.find(id);
            if (it == m_windows.end()) return;
            SDL_SetWindowMouseRect(it->second.window, rect ? &*rect : nullptr);
        });
    }

    // Answers the first display's usable area, which leaves out space the desktop reserves for
    // bars, so the origin need not be 0,0. A place of 0,30 with size 1920x1050 becomes right 1920
    // and bottom 1080. If SDL is not open or the query fails, the answer is 1024x768.
    Rect Screen() override {
        Rect r{0, 0, 1024, 768};
        Run([&] {
            SDL_Rect b;
            if (m_ok && SDL_GetDisplayUsableBounds(0, &b) == 0) r = Rect{b.x, b.y, b.x + b.w, b.y + b.h};
        });
        return r;
    }

    std::string GetClipboardUtf8() override {
        std::string text;
        Run([&] {
            if (!m_ok || !SDL_HasClipboardText()) return;
            // SDL allocates this text, so it is copied and handed back to SDL_free, which accepts
            // null.
            char* t = SDL_GetClipboardText();
            if (t) text = t;
            SDL_free(t);
        });
        return text;
    }

    bool SetClipboardUtf8(const std::string& text) override {
        bool ok = false;
        Run([&] { ok = m_ok && SDL_SetClipboardText(text.c_str()) == 0; });
        return ok;
    }

    void TextInput(bool on, WindowId id, const Rect& r) override {
        Post([this, on, id, r] {
            if (!m_ok) return;
            if (!on) {
                SDL_StopTextInput();
                return;
            }
            auto it = m_windows.find(id);
            // An empty rectangle, as StartTextInput passes, keeps the last place. The rectangle is
            // set before input starts, so the candidate window does not first open elsewhere.
            if (it != m_windows.end() && !r.IsEmpty()) {
                SDL_Rect rect{r.left, r.top, r.Width(), r.Height()};
                SDL_SetTextInputRect(&rect);
            }
            SDL_StartTextInput();
        });
    }

private:
    // One SDL window. shown holds the state last applied by Apply or reported by an SDL event, and
    // Apply compares against it; applied is false until the first Apply.
    struct Win {
        SDL_Window* window = nullptr;
        detail::SurfaceInfo shown;
        bool applied = false;
    };
    // The latest pixels of one window, rows packed without padding. Calling threads write it and
    // the display thread reads it, both under m_frameLock.
    struct Frame {
        int32_t width = 0, height = 0;
        std::vector<uint32_t, LargeBufferAllocator<uint32_t>> pixels;
        Rect dirty;  // not shown yet
        uint64_t presents = 0;
    };

    static bool OnDisplayThread() { return t_displayThread; }

    // Runs fn on the display thread and waits for it.
    void Run(const std::function<void()>& fn) {
        // A command or sweep on the display thread may call back into the backend, for example to
        // close a window. Queuing that call would make the thread wait for itself forever.
        if (OnDisplayThread()) {
            fn();
            return;
        }
        std::promise<void> done;
        auto fut = done.get_future();
        // Capturing by reference is sound here because the wait below keeps these locals alive
        // until the command has run.
        Post([&] {
            fn();
            done.set_value();
        });
        fut.wait();
    }

    // Queues fn for the display thread.
    void Post(std::function<void()> fn) {
        {
            std::lock_guard<std::mutex> g(m_cmdLock);
            m_commands.push_back(std::move(fn));
        }
        m_cmdCv.notify_one();
        // Once SDL runs, the thread sleeps inside SDL_WaitEventTimeout, which the condition
        // variable cannot wake, so an event is pushed; Handle ignores its type. If the push fails,
        // the command still runs when the 20 ms wait ends.
        if (m_ok) {
            SDL_Event e{};
            e.type = m_wakeEvent;
            SDL_PushEvent(&e);
        }
    }

    // A video driver named by SDL_VIDEODRIVER (tests and the screenshot helper ask for "offscreen").
    static bool DriverAsked() {
        // SDL_GetHint also reads the environment variable of that name. After ThreadBody has set
        // the hint to "x11" or "wayland" itself, this answers true as well.
        const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
        return asked && *asked;
    }
    static bool InvisibleDriver(const char* driver) {
        return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
                          std::strcmp(driver, "evdev") == 0);
    }
    // Without a driver asked for and with neither an X nor a Wayland display named, there is no
    // desktop to open (and trying would only fall back to a driver that shows nothing).
    static bool IsSet(const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    }
    static bool HaveRenderNode() {
        // With the error code a missing /dev/dri yields an empty listing instead of an exception,
        // and the answer is false. An entry such as renderD128 matches; card0 does not.
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator("/dev/dri", ec))
            if (e.path().filename().string().rfind("renderD", 0) == 0) return true;
        return false;
    }
    // Answers null when opening a desktop is worth trying, otherwise the reason, which ThreadBody
    // appends to its error text.
    static const char* NoDesktop() {
        if (DriverAsked() || IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY")) return nullptr;
        return "neither DISPLAY nor WAYLAND_DISPLAY is set";
    }

    // Sets hints, starts SDL, then loops for good over events, commands and a periodic sweep. A
    // failed start still enters the loop: callers blocked in Run would otherwise never be
    // answered, and they find m_ok false.
    void ThreadBody() {
        t_displayThread = true;
        // The hints come before SDL_Init, which acts on some of them. This first one keeps SDL
        // from installing its own handlers for SIGINT and SIGTERM.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        // Lets the click that brings a window to the front also arrive as a mouse press; by
        // default SDL swallows it.
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        // The window only receives finished pixels. Without a GPU render node SDL would present them
        // through software OpenGL (tens of MB of compiler pages): use the plain window surface then.
        if (!IsSet("SDL_FRAMEBUFFER_ACCELERATION") && !HaveRenderNode())
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (!DriverAsked()) {
            // With one kind of desktop named, SDL tries only its driver: a desktop that refuses is
            // then a failure, not a fall-back to a driver that shows nothing.
            if (IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
            // With both variables set no hint is given and SDL chooses, which is why the driver is
            // checked again after SDL_Init.
            if (IsSet("WAYLAND_DISPLAY") && !IsSet("DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
        }
        StartupTrace("SDL_Init");
        if (const char* why = NoDesktop()) {
            m_error = std::string("the display cannot be opened: ") + why;
            detail::SetDisplayError(m_error);
        } else if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            // The error text is copied before SDL_Quit, which may clear it.
            m_error = std::string("the display cannot be opened: ") + SDL_GetError();
            SDL_Quit();  // what the failed start left behind
            detail::SetDisplayError(m_error);
        } else if (const char* driver = SDL_GetCurrentVideoDriver(); InvisibleDriver(driver) && !DriverAsked()) {
            // SDL falls back to a driver that shows nothing: windows would exist on no screen.
            m_error = std::string("the display cannot be opened: no desktop answered (only SDL's \"") + driver +
                      "\" driver, which shows nothing)";
            SDL_Quit();
            detail::SetDisplayError(m_error);
        } else {
            // m_wakeEvent has to be stored before m_ok: Post reads it on other threads as soon as
            // it sees m_ok true.
            m_wakeEvent = SDL_RegisterEvents(1);
            StartupTrace("SDL_Init done");
            m_x11 = driver && std::strcmp(driver, "x11") == 0;
            m_ok = true;
        }
        uint32_t lastSweep = SDL_GetTicks();
        for (;;) {
            if (m_ok) {
                SDL_Event e;
                // The 20 ms limit lets commands and the sweep run even when no event comes. After
                // the first event the queue is drained before commands are served.
                if (SDL_WaitEventTimeout(&e, 20)) {
                    Handle(e);
                    while (SDL_PollEvent(&e)) Handle(e);
                }
            } else {
                // Without SDL there is no event queue to sleep on, so the thread waits for
                // commands on the condition variable.
                std::unique_lock<std::mutex> g(m_cmdLock);
                m_cmdCv.wait_for(g, std::chrono::milliseconds(20), [this] { return !m_commands.empty(); });
            }
            RunCommands();
            // The unsigned difference survives the tick counter wrapping: from 0xFFFFFFF0 to 0x60
            // it gives 112, which is over 100, and the sweep runs.
            if (SDL_GetTicks() - lastSweep > 100) {
                lastSweep = SDL_GetTicks();
                detail::SweepDestroyedWindows();
                TrackPointerOutside();
            }
        }
    }

    // Runs commands in the order they were posted until the queue is empty, including those added
    // meanwhile.
    void RunCommands() {
        for (;;) {
            std::function<void()> fn;
            {
                std::lock_guard<std::mutex> g(m_cmdLock);
                if (m_commands.empty()) return;
                // The command is moved out and the lock released before it runs, so it can call
                // Post itself and other threads can keep queuing.
                fn = std::move(m_commands.front());
                m_commands.pop_front();
            }
            fn();
        }
    }

    // Answers 0 for an SDL window that is not, or no longer, in the map.
    WindowId IdOf(uint32_t sdlId) const {
        auto it = m_bySdl.find(sdlId);
        return it == m_bySdl.end() ? 0 : it->second;
    }

    // Turns one SDL event into calls on the input and Notify functions, which post messages to the
    // owner threads. Events not listed, the wake event among them, are dropped.
    void Handle(const SDL_Event& e) {
        switch (e.type) {
        case SDL_MOUSEMOTION:
            input::MouseMove(IdOf(e.motion.windowID), e.motion.x, e.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            MouseButton b = e.button.button == SDL_BUTTON_RIGHT    ? MouseButton::Right
                            : e.button.button == SDL_BUTTON_MIDDLE ? MouseButton::Middle
                                                                   : MouseButton::Left;
            // SDL numbers left, middle and right 1 to 3. The extra side buttons start at 4 and
            // would have been taken for Left above, so they stop here.
            if (e.button.button > SDL_BUTTON_RIGHT) break;
            input::MouseButtonEvent(IdOf(e.button.windowID), b, e.type == SDL_MOUSEBUTTONDOWN, e.button.x, e.button.y);
            break;
        }
        case SDL_MOUSEWHEEL: {
            // Only vertical scrolling is used. Under a flipped ("natural") direction SDL reports
            // the opposite sign, so a y of 1 becomes -1 and is sent as -WHEEL_DELTA.
            int32_t notches = e.wheel.y;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            if (notches) input::MouseWheel(IdOf(e.wheel.windowID), notches * WHEEL_DELTA);
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            uint32_t vk = VirtualKeyOf(e.key.keysym.scancode);
            // The scan code goes out as 0, meaning unknown.
            if (vk) input::Key(IdOf(e.key.windowID), vk, e.type == SDL_KEYDOWN, 0, e.key.repeat != 0);
            break;
        }
        case SDL_TEXTINPUT:
            input::Text(IdOf(e.text.windowID), e.text.text);
            break;
        case SDL_WINDOWEVENT: {
            WindowId id = IdOf(e.window.windowID);
            // Events can still be queued for a window already closed. Without this check
            // m_windows[id] below would create an empty record with a null SDL window.
            if (!id) break;
            switch (e.window.event) {
            // The place the desktop reports is stored in shown as well. When the next Update
            // carries the same place, Apply sees no change and does not move the window again.
            // Size and minimised state are kept the same way.
            case SDL_WINDOWEVENT_MOVED:
                m_windows[id].shown.x = e.window.data1;
                m_windows[id].shown.y = e.window.data2;
                detail::NotifyMoved(id, e.window.data1, e.window.data2);
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                m_windows[id].shown.width = e.window.data1;
                m_windows[id].shown.height = e.window.data2;
                detail::NotifyResized(id, e.window.data1, e.window.data2);
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
                m_windows[id].shown.minimised = true;
                detail::NotifyMinimised(id, true);
                break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED:
                m_windows[id].shown.minimised = false;
                detail::NotifyMinimised(id, false);
                break;
            case SDL_WINDOWEVENT_EXPOSED:
                detail::NotifyExposed(id);
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                input::FocusChanged(id, true);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                input::FocusChanged(id, false);
                break;
            case SDL_WINDOWEVENT_CLOSE:
                input::CloseRequested(id);
                break;
            // Asks for the pointer's place at once instead of waiting for the next sweep, up to
            // about 100 ms later.
            case SDL_WINDOWEVENT_LEAVE:
                TrackPointerOutside();
                break;
            default:
                break;
            }
            break;
        }
        default:
            break;
        }
    }

    // No motion events come while the pointer is outside the program's windows: its place is
    // asked for, so the engine's window poll notices that it left.
    void TrackPointerOutside() {
        // While the pointer is over one of the program's windows, motion events already report it.
        if (!m_ok || SDL_GetMouseFocus() != nullptr) return;
        int x = 0, y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        detail::NotifyPointerOutside(x, y);
    }

    // Makes the SDL window look as the info says, touching only what changed.
    void Apply(WindowId, Win& w, const detail::SurfaceInfo& info) {
        // A reference into w.shown, not a copy, so the assignment of info must stay after the last
        // comparison.
        const detail::SurfaceInfo& old = w.shown;
        bool first = !w.applied;
        if (first || old.titleUtf8 != info.titleUtf8) SDL_SetWindowTitle(w.window, info.titleUtf8.c_str());
        if (first || old.x != info.x || old.y != info.y) SDL_SetWindowPosition(w.window, info.x, info.y);
        if (first || old.width != info.width || old.height != info.height)
            SDL_SetWindowSize(w.window, info.width, info.height);
        if (first || old.topMost != info.topMost)
            SDL_SetWindowAlwaysOnTop(w.window, info.topMost ? SDL_TRUE : SDL_FALSE);
        // Comes after title, place and size, so that a window being shown appears where and as it
        // should.
        if (first || old.visible != info.visible) {
            if (info.visible)
                SDL_ShowWindow(w.window);
            else
                SDL_HideWindow(w.window);
        }
        // Skipped on the first call: a window opened as minimised is recorded so but not minimised
        // here.
        if (!first && old.minimised != info.minimised) {
            if (info.minimised)
                SDL_MinimizeWindow(w.window);
            else
                SDL_RestoreWindow(w.window);
        }
        w.shown = info;
        w.applied = true;
    }

    // Copies the frame's dirty area to the window and shows it. Display thread only, as it uses
    // m_windows and SDL.
    void Flush(WindowId id) {
        auto it = m_windows.find(id);
        if (it == m_windows.end()) return;
        // Fetched anew each time because SDL invalidates the window surface when the window is
        // resized. If there is none, the dirty area stays for a later Flush.
        SDL_Surface* s = SDL_GetWindowSurface(it->second.window);
        if (!s) return;
        std::lock_guard<std::mutex> g(m_frameLock);
        auto f = m_frames.find(id);
        if (f == m_frames.end() || f->second.dirty.IsEmpty()) return;
        Frame& fr = f->second;
        Rect r = fr.dirty;
        fr.dirty = Rect{};
        // The window may have changed size since the Present. A dirty 800x600 area on a 640x480
        // surface is cut to 640x480; an area wholly outside is dropped.
        r.right = std::min({r.right, s->w, fr.width});
        r.bottom = std::min({r.bottom, s->h, fr.height});
        if (r.IsEmpty()) return;
        const int bpp = s->format->BytesPerPixel;
        if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
        // The frame's bytes B, G, R, A read as ARGB8888 on a little-endian machine. SDL converts
        // them to the window's own format, and pitches are given in bytes.
        SDL_ConvertPixels(r.Width(), r.Height(), SDL_PIXELFORMAT_ARGB8888,
                          &fr.pixels[static_cast<size_t>(r.top) * fr.width + r.left], fr.width * 4, s->format->format,
                          static_cast<uint8_t*>(s->pixels) + r.top * s->pitch + r.left * bpp, s->pitch);
        if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
        SDL_Rect rect{r.left, r.top, r.Width(), r.Height()};
        SDL_UpdateWindowSurfaceRects(it->second.window, &rect, 1);
        if (StartupTraceOn()) {
            char what[64];
            std::snprintf(what, sizeof what, "flushed %dx%d", r.Width(), r.Height());
            StartupTrace(what);
        }
    }

    // The window's pixels from the X server when the x11 driver runs (a real screenshot),
    // else from the window surface.
    std::vector<uint32_t> ReadBack(SDL_Window* window, int32_t* width, int32_t* height) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        std::vector<uint32_t> out;
#if defined(SDL_VIDEO_DRIVER_X11)
        if (m_x11) {
            SDL_SysWMinfo info;
            // SDL_GetWindowWMInfo needs the caller's SDL version filled in and fails without it.
            SDL_VERSION(&info.version);
            if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
                Display* dpy = info.info.x11.display;
                // Lets the X server finish the requests sent so far, so the image contains the
                // last flushed pixels.
                XSync(dpy, False);
                XImage* img = XGetImage(dpy, info.info.x11.window, 0, 0, static_cast<unsigned>(w),
                                        static_cast<unsigned>(h), AllPlanes, ZPixmap);
                // When the server gives no image, the code falls through to the window surface
                // below.
                if (img) {
                    out.resize(static_cast<size_t>(w) * h);
                    for (int y = 0; y < h; ++y)
                        for (int x = 0; x < w; ++x) {
                            unsigned long p = XGetPixel(img, x, y);
                            uint32_t r = Channel(p, img->red_mask);
                            uint32_t gr = Channel(p, img->green_mask);
                            uint32_t b = Channel(p, img->blue_mask);
                            // Alpha is forced to opaque: channels 0x12, 0x34 and 0x56 give
                            // 0xFF123456.
                            out[static_cast<size_t>(y) * w + x] =
                                0xFF000000u | (r & 0xFF) << 16 | (gr & 0xFF) << 8 | (b & 0xFF);
                        }
                    XDestroyImage(img);
                    *width = w;
                    *height = h;
                    return out;
                }
            }
        }
#endif
        SDL_Surface* s = SDL_GetWindowSurface(window);
        if (!s) return out;
        out.resize(static_cast<size_t>(s->w) * s->h);
        if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
        SDL_ConvertPixels(s->w, s->h, s->format->format, s->pixels, s->pitch, SDL_PIXELFORMAT_ARGB8888, out.data(),
                          s->w * 4);
        if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
        // A window surface often carries no alpha, so it is set here, and both ways of reading
        // answer opaque pixels.
        for (uint32_t& p : out) p |= 0xFF000000u;
        *width = s->w;
        *height = s->h;
        return out;
    }

    // Makes a system cursor or one from the record's picture, whose bgra must hold width * height
    // * 4 bytes. Answers null on failure; otherwise the caller owns the cursor.
    static SDL_Cursor* MakeCursor(const detail::CursorRec& rec) {
        if (!rec.picture) return SDL_CreateSystemCursor(SdlCursorOf(rec.system));
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, rec.width, rec.height, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!s) return nullptr;
        // Copied row by row because SDL may pad its rows, making the pitch larger than width * 4.
        for (int32_t y = 0; y < rec.height; ++y)
            std::memcpy(static_cast<uint8_t*>(s->pixels) + y * s->pitch,
                        &rec.bgra[static_cast<size_t>(y) * rec.width * 4], static_cast<size_t>(rec.width) * 4);
        SDL_Cursor* c = SDL_CreateColorCursor(s, rec.hotX, rec.hotY);
        // The cursor has its own copy of the picture, so the surface can go.
        SDL_FreeSurface(s);
        return c;
    }

    std::thread m_thread;
    // Turns true once, after a successful start, and never goes back. Atomic because Post reads it
    // on the calling threads.
    std::atomic<bool> m_ok{false};
    // Written during start-up and read only by commands on the display thread, so it needs no
    // lock.
    std::string m_error;
    bool m_x11 = false;
    uint32_t m_wakeEvent = 0;
    // Guards m_commands only, and is not held while a command runs.
    std::mutex m_cmdLock;
    std::condition_variable m_cmdCv;
    std::deque<std::function<void()>> m_commands;
    // Display thread only.
    std::map<WindowId, Win> m_windows;
    // SDL window id to WindowId, for translating events; kept in step with m_windows by Open and
    // Close.
    std::map<uint32_t, WindowId> m_bySdl;
    std::map<CursorId, SDL_Cursor*> m_cursors;
    // Frames handed over by Present, flushed on the display thread.
    std::mutex m_frameLock;
    std::map<WindowId, Frame> m_frames;
};

}  // namespace

namespace detail {
// Returns at once while SDL is still starting on its own thread; the first call that goes through
// Run waits for it.
std::unique_ptr<DisplayBackend> MakeSdlBackend() { return std::make_unique<SdlBackend>(); }
}  // namespace detail

}  // namespace plat
