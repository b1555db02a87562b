// The window that hosts the engine: owns the GameCore, creates and loads the modules, hands the
// root scene object to the scene, drives GameCore::Tick with a 5 ms timer and forwards its
// paint, size, mouse, keyboard, focus and copy-data messages to the engine. The game window
// derives from it. Everything runs on the thread that created the window (the UI thread).
#pragma once
#include <cstdint>
#include <memory>
#include "engine/kernel/game_core.h"
#include "platform/window.h"

class LayoutObject;
class ResourceModule;
class InputModule;
class InputWindowSystem;
namespace plat {
class GlyphSource;
}

// The first engine timer id; each engine start takes the next one.
constexpr uint32_t ENGINE_TIMER_FIRST_ID = 19840323;
constexpr uint32_t ENGINE_TICK_MS = 5;

class CAurelonWnd {
public:
    CAurelonWnd();
    CAurelonWnd(const CAurelonWnd&) = delete;
    CAurelonWnd& operator=(const CAurelonWnd&) = delete;
    // Destroys the window if it still exists (on its thread), then the core.
    virtual ~CAurelonWnd();

    // A top window on the calling thread: title GBK, style WINDOW_* bits, rect the client area in
    // screen coordinates. False when the window cannot be made (plat::DisplayError tells why).
    virtual bool Create(const char* title, uint32_t style, const plat::Rect& rect, plat::WindowId owner = 0);
    // Loads the five modules: resources (a default ResourceModule when none is given), scene,
    // paint, music and input. Then adds the root (the scene owns it from here on), lays it out,
    // draws everything and starts the timer.
    virtual void StartEngine(LayoutObject* root, ResourceModule* resources = nullptr);
    virtual void Relayout();
    virtual void OnEngineTick();
    virtual int32_t GetViewWidth() const { return m_viewWidth; }
    virtual int32_t GetViewHeight() const { return m_viewHeight; }

    LayoutObject* GetRootObject() const { return m_root; }
    GameCore* GetCore() { return &m_core; }
    plat::WindowId GetWindow() const { return m_window; }
    uint32_t GetEngineTimerId() const { return m_timerId; }

    // The window procedure. A derived window handles its own messages first and hands the rest here.
    virtual plat::LResult WindowProc(uint32_t message, plat::WParam wParam, plat::LParam lParam);
    // WM_SIZE: a new non-zero size is kept and laid out; a minimised window (size 0) changes nothing.
    virtual void OnSize(uint32_t type, int32_t width, int32_t height);
    // WM_COPYDATA: the record goes to the root object, when there is one.
    virtual plat::LResult OnCopyData(plat::WParam from, plat::LParam record);
    // WM_DESTROY: every module unloaded (the root goes with the scene), the timer stopped.
    virtual void OnDestroy();

    // The glyphs for the scene's text (not owned; null: the installed fonts). Before StartEngine.
    void SetGlyphSource(plat::GlyphSource* glyphs) { m_glyphs = glyphs; }

private:
    InputModule* Input();

    GameCore m_core;
    plat::WindowId m_window = 0;
    LayoutObject* m_root = nullptr;
    uint32_t m_timerId = 0;
    int32_t m_viewWidth = 0;
    int32_t m_viewHeight = 0;
    plat::GlyphSource* m_glyphs = nullptr;
    std::unique_ptr<InputWindowSystem> m_inputSystem;
};
