// The record by which scene objects talk, and the engine's event codes.
// Who owns a record that p1 or p2 points to is fixed per code by its receiver.
#pragma once
#include <cstdint>

struct ObjectEvent {
    uint32_t target = 0;  // object id of the receiver; 0 = nobody
    uint32_t code = 0;    // event code; 0 = no event
    intptr_t p1 = 0;      // a value or a pointer, as the code defines
    intptr_t p2 = 0;
};

inline ObjectEvent MakeObjectEvent(uint32_t target, uint32_t code, intptr_t p1, intptr_t p2) {
    return ObjectEvent{target, code, p1, p2};
}

// Engine event codes are EVT_BASE + n; the game frame's screens use codes from 80000001 up.
constexpr uint32_t EVT_BASE = 19840323;

// Input codes (n 2..30): raised by the input module only through an entity's bindings.
constexpr uint32_t EVT_MOUSE_ENTER = EVT_BASE + 2;
constexpr uint32_t EVT_MOUSE_LEAVE = EVT_BASE + 3;
constexpr uint32_t EVT_MOUSE_MOVE = EVT_BASE + 4;
constexpr uint32_t EVT_LBUTTON_DOWN = EVT_BASE + 5;
constexpr uint32_t EVT_LBUTTON_UP = EVT_BASE + 6;
constexpr uint32_t EVT_CLICK = EVT_BASE + 7;
constexpr uint32_t EVT_DRAG = EVT_BASE + 8;
constexpr uint32_t EVT_RBUTTON_DOWN = EVT_BASE + 9;
constexpr uint32_t EVT_RBUTTON_UP = EVT_BASE + 10;
constexpr uint32_t EVT_RCLICK = EVT_BASE + 11;
constexpr uint32_t EVT_RDRAG = EVT_BASE + 12;
constexpr uint32_t EVT_BUTTON_UP = EVT_BASE + 13;
constexpr uint32_t EVT_DBLCLICK = EVT_BASE + 14;
constexpr uint32_t EVT_HOVER = EVT_BASE + 15;
constexpr uint32_t EVT_HOVER_END = EVT_BASE + 16;
constexpr uint32_t EVT_MBUTTON = EVT_BASE + 17;
constexpr uint32_t EVT_WHEEL_UP = EVT_BASE + 19;
constexpr uint32_t EVT_WHEEL_DOWN = EVT_BASE + 20;
constexpr uint32_t EVT_KEY_DOWN = EVT_BASE + 22;
constexpr uint32_t EVT_KEY_UP = EVT_BASE + 23;
constexpr uint32_t EVT_CHAR = EVT_BASE + 24;
constexpr uint32_t EVT_WINDOW_ACTIVATE = EVT_BASE + 25;
constexpr uint32_t EVT_WINDOW_DEACTIVATE = EVT_BASE + 26;
constexpr uint32_t EVT_WINDOW_MOUSE_ENTER = EVT_BASE + 27;
constexpr uint32_t EVT_WINDOW_MOUSE_LEAVE = EVT_BASE + 28;
constexpr uint32_t EVT_FOCUS_GOT = EVT_BASE + 29;
constexpr uint32_t EVT_FOCUS_LOST = EVT_BASE + 30;
constexpr uint32_t EVT_INPUT_FIRST = EVT_MOUSE_ENTER;
constexpr uint32_t EVT_INPUT_LAST = EVT_FOCUS_LOST;

constexpr uint32_t EVT_ENABLED = EVT_BASE + 32;
constexpr uint32_t EVT_DISABLED = EVT_BASE + 33;
constexpr uint32_t EVT_CURSOR_HAND = EVT_BASE + 34;
constexpr uint32_t EVT_CURSOR_ARROW = EVT_BASE + 35;
constexpr uint32_t EVT_SET_CURSOR = EVT_BASE + 37;

// Entity-level codes.
constexpr uint32_t EVT_MOVE_BY = EVT_BASE + 49;  // p2: InputState copy; moves by its dx, dy
constexpr uint32_t EVT_ACTIVATE = EVT_BASE + 52;
constexpr uint32_t EVT_DEACTIVATE = EVT_BASE + 53;
constexpr uint32_t EVT_NOTIFY = EVT_BASE + 65;    // p1: heap block from std::malloc; the receiver frees it
constexpr uint32_t EVT_NOTIFY_2 = EVT_BASE + 66;  // as EVT_NOTIFY

inline bool IsInputEventCode(uint32_t code) { return code >= EVT_INPUT_FIRST && code <= EVT_INPUT_LAST; }

// The input module's state record, carried as a copy in p2 of input events.
struct InputState {
    int32_t x = 0, y = 0;    // pointer in view coordinates
    int32_t dx = 0, dy = 0;  // pointer movement at the last pointer message
    uint32_t flags = 0;      // INPUT_FLAG_* bits
    uint32_t pointerObject = 0;
    uint32_t focusObject = 0;
    uint32_t keyFlags = 0;
    uint32_t keyPressed = 0;
    uint32_t keyReleased = 0;
    uint32_t repeat = 0;
    uint8_t character[4] = {0, 0, 0, 0};
    uint32_t reserved = 0;
};

constexpr uint32_t INPUT_FLAG_LBUTTON = 0x10;
constexpr uint32_t INPUT_FLAG_RBUTTON = 0x20;
constexpr uint32_t INPUT_FLAG_HOVER = 0x10000;
constexpr uint32_t INPUT_FLAG_MBUTTON = 0x80000;
constexpr uint32_t INPUT_FLAG_KEY = 0x100000;
