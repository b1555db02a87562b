// InputModule: window input to object events.
#include "engine/core/input_module.h"

#include <new>

#include "engine/kernel/game_core.h"
#include "engine/core/object_module.h"
#include "engine/core/scene_entity.h"

namespace {
constexpr uint32_t kInputBlocksPerChunk = 64;
// ShowCursor steps the display count by one; a window system that never reaches the wanted
// side must not hang the engine.
constexpr int kMaxShowCursorSteps = 64;
}  // namespace

InputModule::InputModule() = default;

InputModule::~InputModule() = default;

// Creates the two pools that SendInputEvent allocates from and FreeInputEvent gives back to.
// Before this has run, and after Shutdown, SendInputEvent answers false because it tests for both.
bool InputModule::Init() {
    m_statePool = std::make_unique<MemoryPool>(sizeof(InputState), kInputBlocksPerChunk);
    m_eventPool = std::make_unique<MemoryPool>(sizeof(ObjectEvent), kInputBlocksPerChunk);
    m_state.reserved = 1;  // the state pool is there
    SetInterval(INPUT_TICK_INTERVAL_MS);
    return true;
}

void InputModule::Shutdown() {
    if (m_statePool) m_statePool->Reset();
    if (m_eventPool) m_eventPool->Reset();
    m_statePool.reset();
    m_eventPool.reset();
    m_state.reserved = 0;
}

void InputModule::SetWindowSystem(InputWindowSystem* system) {
    m_system = system;
    // The arrow is loaded only while no default cursor is set, so a later window system, or null,
    // keeps the handle already there.
    if (m_system && !m_defaultCursor) m_defaultCursor = m_system->LoadSystemCursor(SYSTEM_CURSOR_ARROW);
}

int32_t InputModule::OnMessage(uint32_t message, intptr_t p1, intptr_t) {
    switch (message) {
    case INPUTMSG_FREE_EVENT:
        FreeInputEvent(reinterpret_cast<ObjectEvent*>(p1));
        break;
    case INPUTMSG_ENABLE:
        m_inputEnabled = true;
        break;
    case INPUTMSG_DISABLE:
        m_inputEnabled = false;
        break;
    default:
        break;
    }
    return 1;
}

void InputModule::ReleaseMessage(const ModuleMessage& m) {
    // The message owns the event block it carries, so one dropped from the queue has to free it
    // here, just as OnMessage would.
    if (m.message == INPUTMSG_FREE_EVENT) FreeInputEvent(reinterpret_cast<ObjectEvent*>(m.p1));
}

ObjectModule* InputModule::Scene() { return dynamic_cast<ObjectModule*>(FindModule(MODULE_OBJECT)); }

SceneEntity* InputModule::FindLiveObject(uint32_t id) {
    if (id == 0) return nullptr;
    ObjectModule* scene = Scene();
    return scene ? scene->FindObject(id) : nullptr;
}

// Ownership goes with the pointer; the block comes back in INPUTMSG_FREE_EVENT, so the sender must
// not touch it after posting.
void InputModule::PostInput(ObjectEvent* event) {
    PostMessage(MODULE_OBJECT, OBJMSG_DELIVER_INPUT, reinterpret_cast<intptr_t>(event), 0);
}

// For an input code, posts one event per binding, so two bindings for EVT_CLICK give two events.
// OnLButtonDown uses the answer to fall back from a double click to a plain press.
bool InputModule::SendInputEvent(uint32_t code, uint32_t id) {
    SceneEntity* object = FindLiveObject(id);
    if (!object || !m_eventPool || !m_statePool) return false;
    if (!IsInputEventCode(code)) {
        PostInput(new (m_eventPool->Alloc(sizeof(ObjectEvent))) ObjectEvent{id, code, 0, 0});
        return true;
    }
    bool any = false;
    int32_t index = 0;
    // Only posting happens here, so the object and its bindings stay as they are meanwhile.
    while (const ObjectEvent* binding = object->NextEventBinding(code, &index)) {
        auto* ev = new (m_eventPool->Alloc(sizeof(ObjectEvent))) ObjectEvent(*binding);
        // A binding with its own p2 keeps it; otherwise p2 points to a private snapshot. Delivery
        // comes later, when m_state may have moved on, so a pointer to m_state itself could show
        // the wrong moment.
        if (ev->p2 == 0) {
            auto* copy = new (m_statePool->Alloc(sizeof(InputState))) InputState(m_state);
            ev->p2 = reinterpret_cast<intptr_t>(copy);
        }
        PostInput(ev);
        any = true;
    }
    return any;
}

void InputModule::FreeInputEvent(ObjectEvent* event) {
    if (!event) return;
    // The snapshot goes first because its address is read from the event block, which must still
    // be allocated.
    if (m_statePool) m_statePool->Free(reinterpret_cast<void*>(event->p2));
    if (m_eventPool) m_eventPool->Free(event);
}

// The sink gets its event first. Id 0 is ignored by SendInputEvent, and an object that is both
// sink and second gets the event twice.
void InputModule::SendToBoth(uint32_t code, uint32_t second) {
    SendInputEvent(code, m_sink);
    SendInputEvent(code, second);
}

// With view.left 10 and a stored x of 50, client x 70 becomes 60 and dx becomes 10. The hover
// timer restarts even when the pointer has not moved, but EVT_HOVER_END needs real motion.
void InputModule::UpdatePointer(int32_t* x, int32_t* y) {
    if (ObjectModule* scene = Scene()) {
        const EntityRect view = scene->GetViewRect();
        *x -= view.left;
        *y -= view.top;
    }
    m_hoverTime = 0;
    m_state.dx = *x - m_state.x;
    m_state.dy = *y - m_state.y;
    m_state.x = *x;
    m_state.y = *y;
    if ((m_state.dx || m_state.dy) && (m_state.flags & INPUT_FLAG_HOVER)) {
        SendToBoth(EVT_HOVER_END, m_state.pointerObject);
        m_state.flags &= ~INPUT_FLAG_HOVER;
    }
}

// While the modal object is active and shown, only ids it contains pass. Once it is gone, inactive
// or hidden, the first check that notices drops the filter. Without a scene nothing can be
// checked, so a set filter refuses everything.
bool InputModule::IsInputAllowed(uint32_t id) {
    if (!m_modal) return true;
    ObjectModule* scene = Scene();
    if (!scene) return false;
    SceneEntity* modal = scene->FindObject(m_modal);
    if (modal && modal->IsActive() && modal->IsShown()) return modal->ContainsObject(id);
    SetModalObject(0);
    return true;
}

bool InputModule::IsPointOverObject(int32_t x, int32_t y, uint32_t id) {
    SceneEntity* object = FindLiveObject(id);
    // A live object also proves that Scene() found a module, so its result is used below without a
    // null test.
    if (!object) return false;
    // The same view-to-scene step as the scene's own hit test.
    const EntityRect view = Scene()->GetViewRect();
    return object->HitTest(x + view.left, y + view.top);
}

// Moves the pointer object to whatever lies under the view point: leave to the old one, then enter
// and move to the new one. The same object gets just a move, and empty ground gives only a leave.
void InputModule::TrackPointerObject(int32_t x, int32_t y) {
    ObjectModule* scene = Scene();
    if (!scene) return;
    SceneEntity* hit = scene->HitTest(x, y);
    if (hit) {
        const uint32_t hitId = hit->GetId();
        if (hitId == m_state.pointerObject) {
            SendInputEvent(EVT_MOUSE_MOVE, hitId);
            return;
        }
        // While a button is held the pressed object keeps the pointer, so its release still
        // reaches it when the pointer strays over a neighbour.
        if (m_state.flags & (INPUT_FLAG_LBUTTON | INPUT_FLAG_RBUTTON)) return;
        // A first click on the old object must not pair with a press on the new one.
        m_lastPressTime = 0;
        SendInputEvent(EVT_MOUSE_LEAVE, m_state.pointerObject);
        if (IsInputAllowed(hitId)) {
            // Set before the enter event so its snapshot names the new object; the leave above
            // still carries the old one.
            m_state.pointerObject = hitId;
            SendInputEvent(EVT_MOUSE_ENTER, hitId);
            SendInputEvent(EVT_MOUSE_MOVE, hitId);
        } else {
            // Kept, the old object would get the presses the modal object is there to stop,
            // and a leave at every update.
            m_state.pointerObject = 0;
        }
        return;
    }
    if (m_state.pointerObject) {
        SendInputEvent(EVT_MOUSE_LEAVE, m_state.pointerObject);
        m_state.pointerObject = 0;
    }
}

void InputModule::OnMouseMove(int32_t x, int32_t y, uint32_t) {
    if (!m_inputEnabled) return;
    UpdatePointer(&x, &y);
    const bool moved = m_state.dx || m_state.dy;
    // A held button turns motion into drag events and skips tracking; left wins when both are
    // down.
    if (m_state.flags & INPUT_FLAG_LBUTTON) {
        if (moved) SendToBoth(EVT_DRAG, m_state.pointerObject);
        return;
    }
    if (m_state.flags & INPUT_FLAG_RBUTTON) {
        if (moved) SendToBoth(EVT_RDRAG, m_state.pointerObject);
        return;
    }
    SendInputEvent(EVT_MOUSE_MOVE, m_sink);
    TrackPointerObject(x, y);
}

void InputModule::OnLButtonDown(int32_t x, int32_t y, uint32_t) {
    // Activation is noticed before the input switch is tested, so the window counts as active even
    // while input is off. OnKillFocus clears the flag again.
    if (!m_windowActive) {
        SendToBoth(EVT_WINDOW_ACTIVATE, m_state.pointerObject);
        m_windowActive = true;
    }
    if (!m_inputEnabled) return;
    UpdatePointer(&x, &y);
    // UpdatePointer has to run before this clear, since it sends EVT_HOVER_END only while the flag
    // is set.
    m_state.flags &= ~INPUT_FLAG_HOVER;
    m_state.flags |= INPUT_FLAG_LBUTTON;
    // Two presses make a double click at exactly the same point within the time limit: with 500
    // ms, ticks 1000 and 1400 pair, 1000 and 1500 do not. Unsigned subtraction keeps the
    // difference right when the tick count wraps.
    const uint32_t now = GetLastTickTime();
    // A last press time of 0 means no first click is pending.
    if (m_lastPressTime != 0 && now - m_lastPressTime < m_doubleClickTime && m_lastPressX == x && m_lastPressY == y) {
        // Cleared so a third quick press starts a new pair instead of making a second double
        // click.
        m_lastPressTime = 0;
        // Sink and pointer object fall back separately: whichever has no EVT_DBLCLICK binding gets
        // an ordinary press.
        if (!SendInputEvent(EVT_DBLCLICK, m_sink)) SendInputEvent(EVT_LBUTTON_DOWN, m_sink);
        if (!SendInputEvent(EVT_DBLCLICK, m_state.pointerObject))
            SendInputEvent(EVT_LBUTTON_DOWN, m_state.pointerObject);
    } else {
        m_lastPressTime = now;
        m_lastPressX = x;
        m_lastPressY = y;
        SendToBoth(EVT_LBUTTON_DOWN, m_state.pointerObject);
    }
    SetFocusObject(m_state.pointerObject);
}

void InputModule::OnLButtonUp(int32_t x, int32_t y, uint32_t) {
    if (!m_inputEnabled) return;
    UpdatePointer(&x, &y);
    // Cleared before the events go out, so their snapshots show the button up and
    // TrackPointerObject below can switch objects again.
    m_state.flags &= ~(INPUT_FLAG_HOVER | INPUT_FLAG_LBUTTON);
    SendInputEvent(EVT_LBUTTON_UP, m_sink);
    SendInputEvent(EVT_BUTTON_UP, m_sink);
    SendInputEvent(EVT_LBUTTON_UP, m_state.pointerObject);
    // A click needs the release over the object that held the pointer during the press; dragging
    // off it first leaves only EVT_LBUTTON_UP.
    if (IsPointOverObject(m_state.x, m_state.y, m_state.pointerObject)) {
        SendInputEvent(EVT_CLICK, m_state.pointerObject);
        SendInputEvent(EVT_BUTTON_UP, m_state.pointerObject);
    }
    // Catches up with the leave and enter held back during the press.
    TrackPointerObject(x, y);
}

void InputModule::OnLButtonDblClk(int32_t x, int32_t y, uint32_t) {
    if (!m_inputEnabled) return;
    UpdatePointer(&x, &y);
    m_state.flags &= ~(INPUT_FLAG_HOVER | INPUT_FLAG_LBUTTON);
    SendInputEvent(EVT_DBLCLICK, m_sink);
    SendInputEvent(EVT_LBUTTON_DOWN, m_sink);
    SendInputEvent(EVT_DBLCLICK, m_state.pointerObject);
    SendInputEvent(EVT_LBUTTON_DOWN, m_state.pointerObject);
}

void InputModule::OnRButtonDown(int32_t x, int32_t y, uint32_t) {
    if (!m_inputEnabled) return;
    UpdatePointer(&x, &y);
    m_state.flags &= ~INPUT_FLAG_HOVER;
    m_state.flags |= INPUT_FLAG_RBUTTON;
    SendToBoth(EVT_RBUTTON_DOWN, m_state.pointerObject);
}

void InputModule::OnRButtonUp(int32_t x, int32_t y, uint32_t) {
    if (!m_inputEnabled) return;
    UpdatePointer(&x, &y);
    m_state.flags &= ~(INPUT_FLAG_HOVER | INPUT_FLAG_RBUTTON);
    SendInputEvent(EVT_RBUTTON_UP, m_sink);
    SendInputEvent(EVT_BUTTON_UP, m_sink);
    SendInputEvent(EVT_RBUTTON_UP, m_state.pointerObject);
    if (IsPointOverObject(m_state.x, m_state.y, m_state.pointerObject)) {
        SendInputEvent(EVT_RCLICK, m_state.pointerObject);
        SendInputEvent(EVT_BUTTON_UP, m_state.pointerObject);
    }
}

// Press and release share the code EVT_MBUTTON; a receiver can tell them apart by
// INPUT_FLAG_MBUTTON in the snapshot, so the flag must change before sending.
void InputModule::OnMButtonDown(int32_t x, int32_t y, uint32_t) {
    if (!m_inputEnabled) return;
    UpdatePointer(&x, &y);
    m_state.flags &= ~INPUT_FLAG_HOVER;
    m_state.flags |= INPUT_FLAG_MBUTTON;
    SendToBoth(EVT_MBUTTON, m_state.pointerObject);
}

void InputModule::OnMButtonUp(int32_t x, int32_t y, uint32_t) {
    if (!m_inputEnabled) return;
    UpdatePointer(&x, &y);
    m_state.flags &= ~(INPUT_FLAG_HOVER | INPUT_FLAG_MBUTTON);
    SendToBoth(EVT_MBUTTON, m_state.pointerObject);
}

// Wheel turns follow the keyboard focus, not the object under the pointer. Only the sign of delta
// counts; 0 sends no wheel event, though the point is still stored.
void InputModule::OnMouseWheel(int32_t x, int32_t y, int16_t delta, uint32_t) {
    if (!m_inputEnabled) return;
    UpdatePointer(&x, &y);
    if (delta < 0)
        SendToBoth(EVT_WHEEL_DOWN, m_state.focusObject);
    else if (delta > 0)
        SendToBoth(EVT_WHEEL_UP, m_state.focusObject);
}

void InputModule::OnKeyDown(uint32_t vk, uint32_t repeat, uint32_t keyFlags) {
    if (!m_inputEnabled) return;
    m_state.flags |= INPUT_FLAG_KEY;
    m_state.keyFlags = keyFlags;
    m_state.keyPressed = vk;
    // A key pressed again stops being the last released one, so a snapshot does not name it as
    // both; OnKeyUp mirrors this.
    if (m_state.keyReleased == vk) m_state.keyReleased = 0;
    m_state.repeat = repeat;
    SendToBoth(EVT_KEY_DOWN, m_state.focusObject);
}

void InputModule::OnKeyUp(uint32_t vk, uint32_t repeat, uint32_t keyFlags) {
    if (!m_inputEnabled) return;
    m_state.flags &= ~INPUT_FLAG_KEY;
    m_state.keyFlags = keyFlags;
    m_state.keyReleased = vk;
    if (m_state.keyPressed == vk) m_state.keyPressed = 0;
    m_state.repeat = repeat;
    SendToBoth(EVT_KEY_UP, m_state.focusObject);
}

void InputModule::OnChar(uint32_t ch, uint32_t, uint32_t) {
    if (!m_inputEnabled) return;
    // The pending lead byte is tested first, because a second GBK byte may lie in the ASCII range.
    // Bytes 0xD6 and 0xD0 give one event with character {0xD6, 0xD0, 0, 0}; the first call only
    // stores its byte.
    if (m_leadByte) {
        m_state.character[0] = m_leadByte;
        m_state.character[1] = static_cast<uint8_t>(ch & 0xFF);
        m_leadByte = 0;
    } else if (ch >= 127) {
        m_leadByte = static_cast<uint8_t>(ch & 0xFF);
        return;
    } else if (ch >= 32) {
        m_state.character[0] = static_cast<uint8_t>(ch);
        m_state.character[1] = 0;
    } else {
        return;  // control characters reach objects as key events only
    }
    m_state.character[2] = m_state.character[3] = 0;
    SendToBoth(EVT_CHAR, m_state.focusObject);
}

void InputModule::RefreshPointer() { OnMouseMove(m_state.x, m_state.y, 0); }

void InputModule::ClearPointerObject() {
    SendInputEvent(EVT_MOUSE_LEAVE, m_state.pointerObject);
    m_state.pointerObject = 0;
}

// Ends whatever was in progress, since a release made elsewhere may never arrive: held left and
// right buttons get an up event but no click. The events and the focus change must come before
// m_state is reset, because they copy it and take their ids from it.
void InputModule::OnKillFocus() {
    const uint32_t pointer = m_state.pointerObject;
    SendToBoth(EVT_WINDOW_DEACTIVATE, pointer);
    if (m_state.flags & INPUT_FLAG_LBUTTON) SendInputEvent(EVT_LBUTTON_UP, pointer);
    if (m_state.flags & INPUT_FLAG_RBUTTON) SendInputEvent(EVT_RBUTTON_UP, pointer);
    SendInputEvent(EVT_MOUSE_LEAVE, pointer);
    ClearPointerObject();
    SetFocusObject(0);
    ShowCursorUntil(true);
    m_state = InputState{};
    // Half a character must not join with the first byte typed after focus returns.
    m_leadByte = 0;
    m_windowActive = false;
}

uint32_t InputModule::SetEventSink(uint32_t id) {
    const uint32_t previous = m_sink;
    m_sink = id;
    return previous;
}

// FindFocusTarget may answer another id than the one asked for, so everything after it uses its
// answer. The result 0 can also mean that there was no focus before.
uint32_t InputModule::SetFocusObject(uint32_t id) {
    ObjectModule* scene = Scene();
    if (!scene) return 0;
    id = scene->FindFocusTarget(id);
    const uint32_t old = m_state.focusObject;
    if (id == old) return 0;
    if (SceneEntity* o = old ? scene->FindObject(old) : nullptr) {
        o->ClearFlags(EF_FOCUSED);
        SendInputEvent(EVT_FOCUS_LOST, old);
    }
    if (SceneEntity* n = id ? scene->FindObject(id) : nullptr) {
        n->AddFlags(EF_FOCUSED);
        SendInputEvent(EVT_FOCUS_GOT, id);
    }
    // Stored last, so the snapshots of both the lost and the got event still carry the old focus
    // id.
    m_state.focusObject = id;
    return old;
}

void InputModule::UpdateCursor() {
    if (!m_cursorShown) return;
    ObjectModule* scene = Scene();
    SceneEntity* cursor = scene ? scene->FindObjectByName(CURSOR_OBJECT_NAME) : nullptr;
    if (!cursor) {
        if (m_system) m_system->SetCursor(m_defaultCursor);
        return;
    }
    // Lives on the stack and belongs to no pool, so it is delivered directly instead of going
    // through PostInput, whose events are later freed.
    const ObjectEvent ev = MakeObjectEvent(cursor->GetId(), EVT_SET_CURSOR, 0, 0);
    scene->DeliverEvent(&ev);
}

void InputModule::SetDefaultCursor(CursorHandle cursor) {
    if (cursor != m_defaultCursor) {
        m_defaultCursor = cursor;
        SetCursorShown(true);
    }
    UpdateCursor();
}

void InputModule::ShowCursorUntil(bool show) {
    if (!m_system) return;
    for (int i = 0; i < kMaxShowCursorSteps; ++i) {
        // The count may be several steps from the wanted side: from -2, showing takes two calls,
        // to -1 and 0; from 0, hiding takes one.
        const int32_t count = m_system->ShowCursor(show);
        if (show ? count >= 0 : count < 0) return;
    }
}

void InputModule::SetCursorShown(bool show) {
    // Asking for the current state again must not step the display count.
    if (show == m_cursorShown) return;
    m_cursorShown = show;
    ShowCursorUntil(show);
}

void InputModule::BindEvent(uint32_t code, const ObjectEvent* event) {
    // Bindings live on the object that is the sink now; SetEventSink does not carry them over to
    // the next one.
    if (SceneEntity* sink = FindLiveObject(m_sink); sink && event) sink->AddEventBinding(code, event);
}

void InputModule::UnbindEvent(uint32_t code) {
    if (SceneEntity* sink = FindLiveObject(m_sink)) sink->UnbindEvent(code);
}

InputState* InputModule::GetInputState(InputState* out) const {
    if (out) *out = m_state;
    return out;
}

// Does the work that no window message triggers: hover timing, then a recheck of pointer and focus
// against a scene that may have changed, then the window poll.
void InputModule::Update() {
    ProcessMessages();
    const uint32_t now = GetLastTickTime();
    // The first pass only records the time, having nothing to measure from. Later ones add the
    // time elapsed: in steps of 100 ms the fifth reaches a delay of 500. The flag then stops
    // repeats until motion or a button clears it.
    if (m_previousUpdate != 0) {
        m_hoverTime += now - m_previousUpdate;
        if (m_hoverTime >= m_hoverDelay && !(m_state.flags & INPUT_FLAG_HOVER)) {
            SendToBoth(EVT_HOVER, m_state.pointerObject);
            m_state.flags |= INPUT_FLAG_HOVER;
        }
    }
    m_previousUpdate = now;

    if (ObjectModule* scene = Scene()) {
        if (!(m_state.flags & INPUT_FLAG_LBUTTON)) {
            SceneEntity* hit = scene->HitTest(m_state.x, m_state.y);
            const bool live = hit && hit->IsActive() && hit->IsShown() && hit->IsInputEnabled();
            // Refreshes when the pointer object is no longer the live one on top, or when a live
            // object has come under a pointer that had none.
            if (m_state.pointerObject) {
                if (!live || hit->GetId() != m_state.pointerObject) RefreshPointer();
            } else if (live) {
                RefreshPointer();
            }
        }
        if (m_state.focusObject) {
            SceneEntity* focus = scene->FindObject(m_state.focusObject);
            if (!focus)
                m_state.focusObject = 0;  // gone: nobody to tell
            else if (!focus->IsActive() || !focus->IsShown())
                SetFocusObject(0);
        }
    }

    // Window poll: the pointer entering and leaving the window.
    int32_t cx = 0, cy = 0;
    EntityRect window;
    GameCore* core = GetCore();
    // Both calls give screen coordinates, so they compare directly, and a failed call counts as
    // outside. m_pointerInside keeps the last answer, so a crossing is reported once and not on
    // every pass.
    const bool inside = m_system && core && m_system->GetCursorPos(&cx, &cy) &&
                        m_system->GetWindowRect(core->GetWindow(), &window) && window.Contains(cx, cy);
    if (inside && !m_pointerInside) {
        if (m_cursorShown) UpdateCursor();
        SendInputEvent(EVT_WINDOW_MOUSE_ENTER, m_sink);
        m_pointerInside = true;
    } else if (!inside && m_pointerInside) {
        SendToBoth(EVT_WINDOW_MOUSE_LEAVE, m_state.pointerObject);
        m_pointerInside = false;
    }
}
