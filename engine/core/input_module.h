// The input module (1005): the host window hands it every mouse and keyboard message of the
// engine window; it keeps one InputState, decides which scene object gets which input event,
// times hover and double click, notices the pointer entering and leaving the window, keeps the
// keyboard focus, filters input while a modal object is open and answers the window's cursor
// query. Input events go out only through the receivers' bindings, posted to the scene
// (OBJMSG_DELIVER_INPUT) and given back here to be freed; objects are known by id only, so an
// object removed meanwhile is never touched. UI thread only.
#pragma once
#include <cstdint>
#include <memory>
#include "engine/kernel/engine_module.h"
#include "engine/kernel/entity_geometry.h"
#include "engine/kernel/memory_pool.h"
#include "engine/core/object_event.h"

class ObjectModule;
class SceneEntity;

// A cursor of the window system; 0 = none.
using CursorHandle = uintptr_t;

// System cursor ids.
constexpr uint32_t SYSTEM_CURSOR_ARROW = 32512;
constexpr uint32_t SYSTEM_CURSOR_HAND = 32649;

// Messages of the input module (INPUTMSG_FREE_EVENT 1044 is in object_module.h).
constexpr uint32_t INPUTMSG_ENABLE = 1045;
constexpr uint32_t INPUTMSG_DISABLE = 1046;

constexpr const char* CURSOR_OBJECT_NAME = "object_cursor";
constexpr uint32_t DEFAULT_HOVER_DELAY_MS = 500;
constexpr uint32_t DOUBLE_CLICK_TIME_MS = 500;
constexpr uint32_t INPUT_TICK_INTERVAL_MS = 100;

// What the input module and the cursor object need of the window system. The host window
// supplies one over the platform window layer; without one, cursor calls do nothing and the
// window poll finds the pointer outside.
class InputWindowSystem {
public:
    virtual ~InputWindowSystem() = default;
    virtual CursorHandle LoadSystemCursor(uint32_t systemId) = 0;
    // A static or animated cursor file; 0 when it cannot be loaded.
    virtual CursorHandle LoadCursorFile(const char* path) = 0;
    // One of the program's own cursor resources; 0 when there is none.
    virtual CursorHandle LoadCursorResource(uint32_t resourceId) = 0;
    virtual void SetCursor(CursorHandle cursor) = 0;
    // Raises or lowers the display count; answers the new count (shown while >= 0).
    virtual int32_t ShowCursor(bool show) = 0;
    // Screen coordinates.
    virtual bool GetCursorPos(int32_t* x, int32_t* y) = 0;
    virtual bool GetWindowRect(uintptr_t window, EntityRect* out) = 0;
};

class InputModule : public EngineModule {
public:
    InputModule();
    ~InputModule() override;

    bool Init() override;
    void Shutdown() override;
    void Update() override;
    uint32_t GetId() override { return MODULE_INPUT; }
    const char* GetName() override { return "InputModule"; }
    // 1044: FreeInputEvent(p1); 1045 / 1046: input on / off. Answers 1.
    int32_t OnMessage(uint32_t message, intptr_t p1, intptr_t p2) override;
    uint32_t GetQueueLimit() override { return 1024; }
    // Frees the event a dropped 1044 carries.
    void ReleaseMessage(const ModuleMessage& m) override;

    // Not owned; must outlive the module (or be reset to null first).
    void SetWindowSystem(InputWindowSystem* system);
    InputWindowSystem* GetWindowSystem() const { return m_system; }

    // Window messages; points in window client coordinates, keys as the message gives them.
    virtual void OnMouseMove(int32_t x, int32_t y, uint32_t keys);
    virtual void OnMouseWheel(int32_t x, int32_t y, int16_t delta, uint32_t keys);
    virtual void OnLButtonDown(int32_t x, int32_t y, uint32_t keys);
    virtual void OnLButtonUp(int32_t x, int32_t y, uint32_t keys);
    virtual void OnLButtonDblClk(int32_t x, int32_t y, uint32_t keys);
    virtual void OnRButtonDown(int32_t x, int32_t y, uint32_t keys);
    virtual void OnRButtonUp(int32_t x, int32_t y, uint32_t keys);
    virtual void OnMButtonDown(int32_t x, int32_t y, uint32_t keys);
    virtual void OnMButtonUp(int32_t x, int32_t y, uint32_t keys);
    virtual void OnKeyDown(uint32_t vk, uint32_t repeat, uint32_t keyFlags);
    virtual void OnKeyUp(uint32_t vk, uint32_t repeat, uint32_t keyFlags);
    // GBK: a byte of 127 or more waits for the next one to make a two-byte character.
    virtual void OnChar(uint32_t ch, uint32_t repeat, uint32_t keyFlags);
    virtual void OnKillFocus();

    // (x, y) in view coordinates.
    virtual bool IsPointOverObject(int32_t x, int32_t y, uint32_t id);
    // The modal filter: true without a modal object.
    virtual bool IsInputAllowed(uint32_t id);
    virtual void TrackPointerObject(int32_t x, int32_t y);
    // In: a client point; out: the view point. Also stores it and the motion.
    virtual void UpdatePointer(int32_t* x, int32_t* y);
    virtual void FreeInputEvent(ObjectEvent* event);
    // A pointer move at the stored point with no button, so enter and leave follow objects
    // that moved under a still pointer.
    virtual void RefreshPointer();
    virtual void ClearPointerObject();
    // The window asks for the cursor: the object "object_cursor" gets EVT_SET_CURSOR at once,
    // else the default cursor is set. Nothing while the cursor is hidden.
    virtual void UpdateCursor();
    virtual void SetHoverDelay(uint32_t ms) { m_hoverDelay = ms; }
    virtual void SetModalObject(uint32_t id) { m_modal = id; }
    // Answers the previous sink.
    virtual uint32_t SetEventSink(uint32_t id);
    // Answers the previous focus, or 0 when nothing changed.
    virtual uint32_t SetFocusObject(uint32_t id);
    virtual void SetDefaultCursor(CursorHandle cursor);
    virtual void SetCursorShown(bool show);
    // Bindings on the sink object.
    virtual void BindEvent(uint32_t code, const ObjectEvent* event);
    virtual void UnbindEvent(uint32_t code);
    // Input codes go out through the object's bindings (false without one); other codes are
    // posted straight to it. False for id 0 or an object that is gone.
    virtual bool SendInputEvent(uint32_t code, uint32_t id);

    InputState* GetInputState(InputState* out) const;
    const InputState& GetState() const { return m_state; }
    uint32_t GetEventSink() const { return m_sink; }
    uint32_t GetModalObject() const { return m_modal; }
    uint32_t GetFocusObject() const { return m_state.focusObject; }
    uint32_t GetPointerObject() const { return m_state.pointerObject; }
    uint32_t GetHoverDelay() const { return m_hoverDelay; }
    CursorHandle GetDefaultCursor() const { return m_defaultCursor; }
    bool IsCursorShown() const { return m_cursorShown; }
    bool IsPointerInside() const { return m_pointerInside; }
    bool IsWindowActive() const { return m_windowActive; }
    bool IsInputOn() const { return m_inputEnabled; }

private:
    ObjectModule* Scene();
    SceneEntity* FindLiveObject(uint32_t id);
    void SendToBoth(uint32_t code, uint32_t second);
    void PostInput(ObjectEvent* event);
    void ShowCursorUntil(bool show);

    InputWindowSystem* m_system = nullptr;
    uint8_t m_leadByte = 0;
    std::unique_ptr<MemoryPool> m_statePool;
    std::unique_ptr<MemoryPool> m_eventPool;
    InputState m_state;
    uint32_t m_sink = 0;
    uint32_t m_hoverDelay = DEFAULT_HOVER_DELAY_MS;
    uint32_t m_hoverTime = 0;
    uint32_t m_lastPressTime = 0;
    int32_t m_lastPressX = 0, m_lastPressY = 0;
    uint32_t m_doubleClickTime = DOUBLE_CLICK_TIME_MS;
    uint32_t m_previousUpdate = 0;
    CursorHandle m_defaultCursor = 0;
    bool m_cursorShown = true;
    bool m_pointerInside = false;
    bool m_windowActive = false;
    bool m_inputEnabled = true;
    uint32_t m_modal = 0;
};
