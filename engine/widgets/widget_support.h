// What every widget shares: the follow-flag words it attaches its parts with, the event codes
// widgets exchange with their owners, and small helpers (posting an owner's event only when
// it has a receiver, the hand and arrow cursors, button sounds, clipped skin drawing).
#pragma once
#include <cstdint>
#include "engine/core/object_event.h"
#include "engine/graphics/image_descriptor.h"

class SceneObject;
class SceneEntity;
class SurfaceEntity;

// Menu items on the menu; the countdown on the prompt box's OK button; a scroll-bar grip.
constexpr uint32_t FOLLOW_MENU_ITEM = 0x198020;
constexpr uint32_t FOLLOW_COUNTDOWN = 0x180A2;
constexpr uint32_t FOLLOW_GRIP = 1671330;

// Events between widgets and their owners.
constexpr uint32_t EVT_SCROLL_CHANGED = 19840362;  // p1: three doubles {position, page, total}
constexpr uint32_t EVT_SCROLL_RIGHT = 19840363;
constexpr uint32_t EVT_SCROLL_LEFT = 19840364;
constexpr uint32_t EVT_SCROLL_UP = 19840365;
constexpr uint32_t EVT_SCROLL_DOWN = 19840366;
constexpr uint32_t EVT_VALUE_CHOSEN = 19840374;  // p1: a double, the value
constexpr uint32_t EVT_PROMPT_OK = 19840392;
constexpr uint32_t EVT_PROMPT_CANCEL = 19840393;
constexpr uint32_t EVT_PROMPT_TICK = 19840394;

constexpr uint32_t OBJTYPE_CHECKBOX = 6;
constexpr uint32_t OBJTYPE_BUTTON = 8;

// The face every widget text uses unless a caller sets another.
extern const char* const WIDGET_FACE;
// Virtual key of Enter.
constexpr uint32_t VK_ENTER = 13;

namespace widgets {

// Posts a copy when the event has a receiver and a code.
void PostIfSet(SceneEntity* from, const ObjectEvent& ev);

// Whether the entity is a control a player reads or works (a button, check box, text button,
// edit, label, scroll bar or progress bar): nothing laid over the table may cover one.
bool IsControl(SceneEntity* e);
// Sends at once when the event has a receiver and a code.
void SendIfSet(SceneEntity* from, const ObjectEvent& ev);
// The hand or arrow cursor: through "object_cursor" when it exists, else the system cursor.
void ShowHandCursor(SceneObject* from);
void ShowArrowCursor(SceneObject* from);
// Which of the two cursors an object put up, so that it can put the arrow back when it goes
// while its hand is up.
class HandCursorUse {
public:
    void Show(SceneObject* from) {
        m_shown = true;
        ShowHandCursor(from);
    }
    void Hide(SceneObject* from) {
        m_shown = false;
        ShowArrowCursor(from);
    }
    // From the owner's destructor: an object removed under the pointer leaves no hand behind.
    void Release(SceneObject* from);

private:
    bool m_shown = false;
};
// Plays a sound once through the music module (module 1004) when it is loaded; an empty
// name or a missing module plays nothing.
void PlayWidgetSound(SceneObject* from, const char* name);
// The pointer state of the input module (zeroed without one).
InputState CurrentInput(SceneObject* from);
// The pointer of an input state (view coordinates) in scene coordinates, as the scene's own
// hit test takes them.
int32_t PointerX(SceneObject* from, const InputState& s);
int32_t PointerY(SceneObject* from, const InputState& s);

// The pointer events a button binds on its inner entity (enter, leave, press, click) handed to
// the button's own handlers; a click counts only when released over the button while it takes
// input. False for any other event.
template <class ButtonLike>
bool HandleButtonPointer(ButtonLike* b, const ObjectEvent* ev) {
    switch (ev->code) {
    case EVT_MOUSE_ENTER:
        b->OnMouseEnter();
        return true;
    case EVT_MOUSE_LEAVE:
        b->OnMouseLeave();
        return true;
    case EVT_LBUTTON_DOWN:
        b->OnPress();
        return true;
    case EVT_CLICK: {
        if (!ev->p2) return true;
        const auto* s = reinterpret_cast<const InputState*>(ev->p2);
        if (b->HitTest(PointerX(b, *s), PointerY(b, *s)) && b->IsInputEnabled()) b->OnClick();
        return true;
    }
    default:
        return false;
    }
}

// Clips a picture record's used rectangle to its frame; false when nothing of it is left
// (no picture, a frame beyond the picture's frames, or a rectangle outside the frame).
bool ClampToFrame(PictureInfo* info);
// Draws the part (sx, sy, sw, sh) of the picture's frame scaled into (dx, dy, dw, dh) of
// the surface. Whatever of the part lies outside the frame is not drawn: the rest is drawn
// where it would have been.
void DrawPicturePart(SurfaceEntity* target, const PictureInfo& picture, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                     int32_t dx, int32_t dy, int32_t dw, int32_t dh, double alpha = 1.0);

}  // namespace widgets
