// Inside the platform layer only: what window.cpp asks of a display backend, and what a backend
// tells window.cpp. window.cpp never holds its own lock while it calls a backend, and backends
// only post (never send) window messages, so the display thread can never wait on a UI thread.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/display.h"

namespace plat::detail {

struct SurfaceInfo {
    std::string titleUtf8;
    int32_t x = 0, y = 0;           // client origin, screen coordinates
    int32_t width = 0, height = 0;  // client size
    uint32_t style = 0;
    bool visible = false;
    bool minimised = false;
    bool topMost = false;
    WindowId owner = 0;  // a top window this one stays above
};

struct CursorRec {
    bool picture = false;
    SystemCursor system = SystemCursor::Arrow;
    std::vector<uint8_t> bgra;
    int32_t width = 0, height = 0, hotX = 0, hotY = 0;
};

class DisplayBackend {
public:
    virtual ~DisplayBackend() = default;
    // Whether windows can be shown at all; when not, why (one line).
    virtual bool Ready(std::string* error) {
        (void)error;
        return true;
    }
    virtual bool Open(WindowId id, const SurfaceInfo& info, std::string* error) = 0;
    virtual void Close(WindowId id) = 0;
    // Title, place, size, visibility or top-most changed.
    virtual void Update(WindowId id, const SurfaceInfo& info) = 0;
    virtual void Raise(WindowId id) = 0;
    // The window asks for the user's attention (its task-bar entry flashes).
    virtual void Flash(WindowId id) = 0;
    // area: the rectangle of the pixels to show, already inside both the pixels and the window.
    virtual void Present(WindowId id, const uint8_t* bgra, int32_t width, int32_t height, size_t stride,
                         const Rect& area) = 0;
    virtual std::vector<uint32_t> Read(WindowId id, int32_t* width, int32_t* height) = 0;
    virtual uint64_t PresentCount(WindowId) { return 0; }
    virtual void SetCursor(CursorId id, const std::shared_ptr<const CursorRec>& cursor) = 0;
    virtual void ShowCursor(bool visible) = 0;
    virtual void CaptureMouse(bool on) = 0;
    virtual void ConfineCursor(WindowId id, const Rect* clientRect) = 0;
    virtual Rect Screen() = 0;
    virtual std::string GetClipboardUtf8() = 0;
    virtual bool SetClipboardUtf8(const std::string& text) = 0;
    virtual void TextInput(bool on, WindowId id, const Rect& clientRect) = 0;
};

DisplayBackend& Backend();
// What DisplayError() answers from now on.
void SetDisplayError(const std::string& error);
std::unique_ptr<DisplayBackend> MakeHeadlessBackend();
std::unique_ptr<DisplayBackend> MakeSdlBackend();

// What a backend reports (called on any thread, typically the display thread).
void NotifyMoved(WindowId id, int32_t x, int32_t y);
void NotifyResized(WindowId id, int32_t width, int32_t height);
void NotifyMinimised(WindowId id, bool minimised);
void NotifyExposed(WindowId id);
// The pointer is at a screen point outside every window of the program.
void NotifyPointerOutside(int32_t screenX, int32_t screenY);
// The ids of top windows that no longer exist are dropped from window.cpp's table and closed
// in the backend; answers nothing. Backends with a thread call it now and then.
void SweepDestroyedWindows();
// The number of top windows in the table.
size_t TopWindowCount();

}  // namespace plat::detail
