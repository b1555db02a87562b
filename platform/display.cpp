/*
 * Picks one display backend for the process and passes the public display calls on to it. The
 * choice happens on first use, from the environment, or earlier through an explicit selection, and
 * lives in one shared record behind one lock, along with the last error and the text-input flag.
 * Callers fetch the backend under that lock and then use it without the lock. The in-memory
 * backend defined here keeps a pixel surface per window and counts presents, raises and flashes,
 * so tests can read back what a desktop would have shown. Clipboard text is converted between GBK
 * and UTF-8 on its way through.
 */
#include "platform/display.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/display_backend.h"
#include "platform/textcodec.h"

namespace plat {

namespace {

// Window surfaces in memory: what was presented is what a test reads back.
class HeadlessBackend final : public detail::DisplayBackend {
public:
    // Opening an id that already has a surface keeps its pixels and counters and only resizes it.
    // This never fails, so the error text is left unwritten.
    bool Open(WindowId id, const detail::SurfaceInfo& info, std::string*) override {
        std::lock_guard<std::mutex> g(m_lock);
        Surface& s = m_surfaces[id];
        Resize(s, info.width, info.height);
        return true;
    }
    void Close(WindowId id) override {
        std::lock_guard<std::mutex> g(m_lock);
        m_surfaces.erase(id);
    }
    void Update(WindowId id, const detail::SurfaceInfo& info) override {
        std::lock_guard<std::mutex> g(m_lock);
        auto it = m_surfaces.find(id);
        if (it != m_surfaces.end()) Resize(it->second, info.width, info.height);
    }
    void Raise(WindowId id) override {
        std::lock_guard<std::mutex> g(m_lock);
        auto it = m_surfaces.find(id);
        if (it != m_surfaces.end()) ++it->second.raises;
    }
    void Flash(WindowId id) override {
        std::lock_guard<std::mutex> g(m_lock);
        auto it = m_surfaces.find(id);
        if (it != m_surfaces.end()) ++it->second.flashes;
    }
    uint64_t RaiseCount(WindowId id) {
        std::lock_guard<std::mutex> g(m_lock);
        auto it = m_surfaces.find(id);
        return it == m_surfaces.end() ? 0 : it->second.raises;
    }
    uint64_t FlashCount(WindowId id) {
        std::lock_guard<std::mutex> g(m_lock);
        auto it = m_surfaces.find(id);
        return it == m_surfaces.end() ? 0 : it->second.flashes;
    }
    // Copies the part of area that lies inside the given pixels and the surface. With a surface
    // 100 wide, pixels 120 wide and an area from 90 to 120, right becomes 100 and ten pixels per
    // row are copied. The stride is in bytes, hence left * 4. An unknown window is ignored.
    void Present(WindowId id, const uint8_t* bgra, int32_t width, int32_t height, size_t stride,
                 const Rect& area) override {
        std::lock_guard<std::mutex> g(m_lock);
        auto it = m_surfaces.find(id);
        if (it == m_surfaces.end()) return;
        Surface& s = it->second;
        const int32_t right = std::min({area.right, width, s.width}),
                      bottom = std::min({area.bottom, height, s.height});
        for (int32_t y = std::max(area.top, 0); y < bottom; ++y) {
            const int32_t left = std::max(area.left, 0);
            if (right > left)
                std::memcpy(&s.pixels[static_cast<size_t>(y) * s.width + left], bgra + y * stride + left * 4,
                            static_cast<size_t>(right - left) * 4);
        }
        // Counted even when clipping left nothing to copy.
        ++s.presents;
    }
    // Answers a copy of the pixels. For an unknown window the result is empty and width and height
    // are not written.
    std::vector<uint32_t> Read(WindowId id, int32_t* width, int32_t* height) override {
        std::lock_guard<std::mutex> g(m_lock);
        auto it = m_surfaces.find(id);
        if (it == m_surfaces.end()) return {};
        *width = it->second.width;
        *height = it->second.height;
        return it->second.pixels;
    }
    uint64_t PresentCount(WindowId id) override {
        std::lock_guard<std::mutex> g(m_lock);
        auto it = m_surfaces.find(id);
        return it == m_surfaces.end() ? 0 : it->second.presents;
    }
    void SetCursor(CursorId, const std::shared_ptr<const detail::CursorRec>&) override {}
    void ShowCursor(bool) override {}
    void CaptureMouse(bool) override {}
    void ConfineCursor(WindowId, const Rect*) override {}
    Rect Screen() override {
        std::lock_guard<std::mutex> g(m_lock);
        return m_screen;
    }
    std::string GetClipboardUtf8() override {
        std::lock_guard<std::mutex> g(m_lock);
        return m_clipboard;
    }
    bool SetClipboardUtf8(const std::string& text) override {
        std::lock_guard<std::mutex> g(m_lock);
        m_clipboard = text;
        return true;
    }
    void TextInput(bool, WindowId, const Rect&) override {}

    void SetScreen(int32_t w, int32_t h) {
        std::lock_guard<std::mutex> g(m_lock);
        m_screen = Rect{0, 0, w, h};
    }

private:
    struct Surface {
        int32_t width = 0, height = 0;
        std::vector<uint32_t> pixels;
        uint64_t presents = 0;
        uint64_t raises = 0, flashes = 0;
    };
    // A new size keeps the old pixels at the top-left, as a window's content does.
    static void Resize(Surface& s, int32_t w, int32_t h) {
        if (w == s.width && h == s.height) return;
        // New pixels start as zero and negative sizes count as zero. Growing 4x3 to 6x2 copies
        // rows 0 and 1, four pixels each, to offsets 0 and 6; the last two columns stay zero.
        std::vector<uint32_t> px(static_cast<size_t>(std::max(w, 0)) * std::max(h, 0), 0);
        for (int32_t y = 0; y < std::min(h, s.height); ++y)
            std::copy_n(&s.pixels[static_cast<size_t>(y) * s.width], std::min(w, s.width),
                        &px[static_cast<size_t>(y) * w]);
        s.pixels.swap(px);
        s.width = w;
        s.height = h;
    }

    std::mutex m_lock;
    std::map<WindowId, Surface> m_surfaces;
    Rect m_screen{0, 0, 1024, 768};
    std::string m_clipboard;
};

// The process-wide choice and display state; lock guards all the other fields.
struct Selection {
    std::mutex lock;
    std::unique_ptr<detail::DisplayBackend> backend;
    DisplayKind kind = DisplayKind::Headless;
    bool chosen = false;
    std::string error;
    bool textInput = false;
};

Selection& Sel() {
    static Selection* s = new Selection;  // leaked: the display thread may outlive static destruction
    return *s;
}

// Only the exact value "headless" selects memory surfaces; an unset variable or other text means
// SDL.
DisplayKind KindFromEnvironment() {
    const char* v = std::getenv("KWZP_PLATFORM");
    return v && std::strcmp(v, "headless") == 0 ? DisplayKind::Headless : DisplayKind::Sdl;
}

// The caller must hold s.lock. Making the SDL backend only starts its thread and must not wait for
// it: that thread may call SetDisplayError, which needs the same lock.
void EnsureChosen(Selection& s) {
    if (s.chosen) return;
    s.kind = KindFromEnvironment();
    s.backend = s.kind == DisplayKind::Headless ? detail::MakeHeadlessBackend() : detail::MakeSdlBackend();
    s.chosen = true;
}

}  // namespace

namespace detail {

std::unique_ptr<DisplayBackend> MakeHeadlessBackend() { return std::make_unique<HeadlessBackend>(); }

// The reference is used after the lock is released, so don't keep it across a SelectDisplay that
// changes the kind: a headless backend is destroyed there.
DisplayBackend& Backend() {
    Selection& s = Sel();
    std::lock_guard<std::mutex> g(s.lock);
    EnsureChosen(s);
    return *s.backend;
}

void SetDisplayError(const std::string& error) {
    std::lock_guard<std::mutex> g(Sel().lock);
    Sel().error = error;
}

}  // namespace detail

DisplayKind CurrentDisplayKind() {
    Selection& s = Sel();
    std::lock_guard<std::mutex> g(s.lock);
    EnsureChosen(s);
    return s.kind;
}

// Windows already destroyed but still in the table are swept first, so they don't block the
// switch. Both calls come before the lock is taken, because Backend() takes the same lock and it
// is not recursive.
bool SelectDisplay(DisplayKind kind) {
    detail::SweepDestroyedWindows();
    if (detail::TopWindowCount() != 0) return false;
    Selection& s = Sel();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.chosen && s.kind == kind) return true;
    // The old backend is kept alive (leaked) when it is SDL: its thread may still be finishing.
    if (s.chosen && s.kind == DisplayKind::Sdl) (void)s.backend.release();
    s.kind = kind;
    s.backend = kind == DisplayKind::Headless ? detail::MakeHeadlessBackend() : detail::MakeSdlBackend();
    s.chosen = true;
    return true;
}

std::string DisplayError() {
    std::lock_guard<std::mutex> g(Sel().lock);
    return Sel().error;
}

// With SDL the first call waits until the display thread has finished starting up. The error
// pointer may be null.
bool OpenDisplay(std::string* error) {
    std::string why;
    if (detail::Backend().Ready(&why)) return true;
    // One line, whatever the backend's own text holds.
    for (char& c : why)
        if (c == '\n' || c == '\r') c = ' ';
    if (why.empty()) why = "the display cannot be opened";
    if (error) *error = why;
    return false;
}

Rect ScreenRect() { return detail::Backend().Screen(); }

std::string GetClipboardText() { return Utf8ToGbk(detail::Backend().GetClipboardUtf8()); }

bool SetClipboardText(const std::string& gbkText) { return detail::Backend().SetClipboardUtf8(GbkToUtf8(gbkText)); }

// The lock is released before Backend() is called, which locks it again and would otherwise
// deadlock. The empty rectangle leaves the candidate window's place as it was.
void StartTextInput(WindowId window) {
    {
        std::lock_guard<std::mutex> g(Sel().lock);
        Sel().textInput = true;
    }
    detail::Backend().TextInput(true, window, Rect{});
}

void StopTextInput() {
    {
        std::lock_guard<std::mutex> g(Sel().lock);
        Sel().textInput = false;
    }
    detail::Backend().TextInput(false, 0, Rect{});
}

// Ignored while text input is off, so a field that merely moves its caret cannot switch it on.
void SetTextInputRect(WindowId window, const Rect& clientRect) {
    if (IsTextInputActive()) detail::Backend().TextInput(true, window, clientRect);
}

bool IsTextInputActive() {
    std::lock_guard<std::mutex> g(Sel().lock);
    return Sel().textInput;
}

uint64_t PresentCount(WindowId window) { return detail::Backend().PresentCount(window); }

uint64_t RaiseCount(WindowId window) {
    // Raises are counted only by the in-memory backend; with SDL the cast gives null and the
    // answer is 0.
    auto* h = dynamic_cast<HeadlessBackend*>(&detail::Backend());
    return h ? h->RaiseCount(window) : 0;
}

uint64_t FlashCount(WindowId window) {
    auto* h = dynamic_cast<HeadlessBackend*>(&detail::Backend());
    return h ? h->FlashCount(window) : 0;
}

void SetHeadlessScreen(int32_t width, int32_t height) {
    if (auto* h = dynamic_cast<HeadlessBackend*>(&detail::Backend())) h->SetScreen(width, height);
}

}  // namespace plat
