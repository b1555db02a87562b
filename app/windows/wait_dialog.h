// The wait dialog of the relay thread: a small always-on-top box with a text and an animated
// colour bar (CWaitBar) that keeps moving while the UI thread waits. It belongs to the thread that
// created it (the relay thread) and draws itself into its own pixels, which its WaitWindowHost
// shows. Colours are COLORREF (0x00BBGGRR); pixels are 32-bit blue-green-red-alpha.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/core/app_settings.h"
#include "platform/msgloop.h"

namespace plat {
class GlyphSource;
}

constexpr uint32_t WM_WAITDLG_SET_SKIN = 0x85B4;  // wParam: heap copy of the skin ini path (owned)

// Client size of the box and the places of its bar and text, in pixels (207 x 45 dialog units of
// a 9-point face; the bar at (5, 32) 197 x 9 units, the text at (17, 12) 174 x 18 units).
constexpr int kWaitDialogWidth = 310;
constexpr int kWaitDialogHeight = 68;
struct WaitRect {
    int left, top, right, bottom;
};
constexpr WaitRect kWaitBarRect = {7, 48, 303, 62};
constexpr WaitRect kWaitTextRect = {25, 18, 286, 45};
constexpr uint32_t kWaitBarTimerId = 1;
constexpr uint32_t kWaitHideTimerId = 100;
constexpr uint32_t kWaitBarPeriodMs = 200;
constexpr COLORREF kButtonFaceColor = 0xF0F0F0;

// A file named in a skin ini file, taken relative to that file's folder: the folder's path and the
// name's parts ('\\' or '/' separated, "." and ".." resolved). Empty when the name is empty,
// absolute (a leading separator or a drive) or climbs out of the skin folder.
std::string ResolveSkinFile(const std::string& skinIniPath, const std::string& name);

// Where the dialog's pixels are shown. Called on the dialog's thread only.
class WaitWindowHost {
public:
    virtual ~WaitWindowHost() = default;
    virtual bool Create(int width, int height) = 0;
    virtual void Show(bool show) = 0;
    virtual void Present(const std::vector<uint32_t>& pixels, int width, int height) = 0;
    virtual void Destroy() = 0;
};

// Keeps the last frame in memory (headless runs and tests). Frame and Visible may be read from
// any thread.
class MemoryWaitWindowHost : public WaitWindowHost {
public:
    bool Create(int width, int height) override;
    void Show(bool show) override { m_visible.store(show); }
    void Present(const std::vector<uint32_t>& pixels, int width, int height) override;
    void Destroy() override {}

    std::vector<uint32_t> Frame(int* width = nullptr, int* height = nullptr) const;
    bool Visible() const { return m_visible.load(); }
    int PresentCount() const { return m_presents.load(); }

private:
    mutable std::mutex m_lock;
    std::vector<uint32_t> m_frame;
    int m_width = 0;
    int m_height = 0;
    std::atomic<bool> m_visible{false};
    std::atomic<int> m_presents{0};
};

// A top-most, borderless window of the platform's display (SDL on the desktop, in memory when
// headless), created on the dialog's thread and centred on the screen.
class PlatformWaitWindowHost : public WaitWindowHost {
public:
    ~PlatformWaitWindowHost() override { Destroy(); }
    bool Create(int width, int height) override;
    void Show(bool show) override;
    void Present(const std::vector<uint32_t>& pixels, int width, int height) override;
    void Destroy() override;
    // The window, 0 before Create (read from any thread).
    plat::WindowId Window() const { return m_window.load(); }
    // The last frame presented; read it only while the dialog's thread is idle.
    const std::vector<uint32_t>& LastFrame() const { return m_last; }

private:
    std::atomic<plat::WindowId> m_window{0};
    std::vector<uint32_t> m_last;  // re-presented on WM_PAINT
    int m_width = 0;
    int m_height = 0;
};

class CWaitBar {
public:
    static constexpr int kBands = 6;

    CWaitBar();
    // Keeps both colours, computes the ramp and the six band colours.
    void SetColors(COLORREF foreground, COLORREF background);
    // The timer on window (id kWaitBarTimerId) restarted with this period; Stop kills it.
    void Start(plat::WindowId window, uint32_t ms);
    void Stop(plat::WindowId window);
    // One timer tick: the colours move by one band.
    void Rotate();
    // Fills rect of the pixels (width pixels a row) with the background, then the six bands.
    void Paint(std::vector<uint32_t>& pixels, int width, const WaitRect& rect) const;

    COLORREF Band(int i) const { return m_bands[i]; }
    int Step(int channel) const { return m_steps[channel]; }
    int Rotations() const { return m_rotations.load(); }
    void SetHorizontal(bool horizontal) { m_horizontal = horizontal ? 1 : 0; }
    void SetDirection(int direction) { m_direction = direction; }

private:
    COLORREF Next(COLORREF colour) const;

    COLORREF m_bands[kBands] = {};
    COLORREF m_foreground = 0;
    COLORREF m_background = 0xFFFFFF;
    int m_horizontal = 1;
    int m_direction = 1;
    int m_foregroundBand = 3;
    int m_steps[3] = {};
    std::atomic<int> m_rotations{0};
};

class CWaitDlg {
public:
    // host: not owned, outlives the dialog. glyphs: the text's font source, or null (no text drawn).
    explicit CWaitDlg(WaitWindowHost* host, plat::GlyphSource* glyphs = nullptr);
    ~CWaitDlg();

    // Creates the (hidden) dialog on the calling thread, starts the bar and loads the skin.
    bool Create(const std::string& skinIniPath);
    void Destroy();
    // Shows the text; with seconds > 0 the dialog hides itself after that time (a running timed
    // hide is replaced).
    void ShowText(const std::string& text, int seconds);
    void Hide();
    // Reads the background picture and the bar colours from the skin ini file.
    void LoadSkin();
    // Draws the whole box and hands it to the host.
    void Redraw();

    plat::WindowId Window() const { return m_window; }
    const CWaitBar& Bar() const { return m_bar; }
    bool IsShown() const { return m_shown; }
    // A copy: other threads (the application waiting on the relay) read what the box says.
    std::string Text() const {
        std::lock_guard<std::mutex> lock(m_textLock);
        return m_text;
    }
    const std::string& SkinPath() const { return m_skinPath; }

private:
    plat::LResult Proc(uint32_t message, plat::WParam wParam, plat::LParam lParam);
    void DrawBackground(std::vector<uint32_t>& pixels) const;
    void DrawText(std::vector<uint32_t>& pixels) const;

    WaitWindowHost* m_host;
    plat::GlyphSource* m_glyphs;
    plat::WindowId m_window = 0;
    uint32_t m_hideTimer = 0;
    bool m_shown = false;
    CWaitBar m_bar;
    std::string m_skinPath;
    mutable std::mutex m_textLock;  // guards m_text's writes and other threads' reads
    std::string m_text;
    // The background picture (BGRA), empty when none.
    std::vector<uint32_t> m_background;
    int m_backgroundWidth = 0;
    int m_backgroundHeight = 0;
};
