/*
 * Gives the widgets common ways to send owner events, switch the cursor, read the pointer in scene
 * coordinates and draw clipped skin pictures. The caller passes the object whose scene services
 * are used, and a null one is tolerated. Apart from HandCursorUse, which remembers whether its
 * hand is up, the helpers keep no state. DrawPicturePart leaves the clipping to ClampToFrame and
 * then fits the destination to what remains.
 */
#include "engine/widgets/widget_support.h"

#include <algorithm>
#include "engine/kernel/game_core.h"
#include "engine/core/input_module.h"
#include "engine/core/scene_object.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/button.h"
#include "engine/widgets/check_box.h"
#include "engine/widgets/label.h"
#include "engine/widgets/progress_bar.h"
#include "engine/widgets/rich_edit.h"
#include "engine/widgets/scroll_bar.h"
#include "engine/widgets/text_button.h"

const char* const WIDGET_FACE = "宋体";

namespace widgets {

// Classes derived from these count as well; null gives false.
bool IsControl(SceneEntity* e) {
    return dynamic_cast<Button*>(e) || dynamic_cast<CheckBox*>(e) || dynamic_cast<TextButton*>(e) ||
           dynamic_cast<RichEdit*>(e) || dynamic_cast<Label*>(e) || dynamic_cast<ScrollBar*>(e) ||
           dynamic_cast<ProgressBar*>(e);
}

void PostIfSet(SceneEntity* from, const ObjectEvent& ev) {
    if (from && ev.target != 0 && ev.code != 0) from->PostEvent(&ev);
}

void SendIfSet(SceneEntity* from, const ObjectEvent& ev) {
    if (from && ev.target != 0 && ev.code != 0) from->SendEvent(&ev);
}

static void ShowCursor(SceneObject* from, uint32_t code, uint32_t systemId) {
    if (!from) return;
    // The scene's own cursor object takes precedence; the system cursor is set only when there is
    // none.
    if (SceneEntity* cursor = from->FindObjectByName(CURSOR_OBJECT_NAME)) {
        const ObjectEvent ev{cursor->GetId(), code, 0, 0};
        from->SendEvent(&ev);
        return;
    }
    InputModule* input = from->GetInputModule();
    if (input && input->GetWindowSystem())
        input->SetDefaultCursor(input->GetWindowSystem()->LoadSystemCursor(systemId));
}

void ShowHandCursor(SceneObject* from) { ShowCursor(from, EVT_CURSOR_HAND, SYSTEM_CURSOR_HAND); }
void ShowArrowCursor(SceneObject* from) { ShowCursor(from, EVT_CURSOR_ARROW, SYSTEM_CURSOR_ARROW); }

void HandCursorUse::Release(SceneObject* from) {
    // Without m_shown, an object that never showed the hand would replace a cursor set by another.
    // A detached object is skipped, as it no longer has a scene to work through.
    if (m_shown && from && from->IsAttached()) ShowArrowCursor(from);
}

void PlayWidgetSound(SceneObject* from, const char* name) {
    if (!from || !name || !*name) return;
    from->PlaySound(name, 1, nullptr);
}

InputState CurrentInput(SceneObject* from) {
    InputState s;
    if (from) from->GetInputState(&s);
    return s;
}

int32_t PointerX(SceneObject* from, const InputState& s) {
    EntityRect view;
    // Adds the view's left edge: pointer x 40 in a view starting at 200 gives 240. PointerY does
    // the same with the top.
    return s.x + (from ? from->GetViewRect(&view)->left : 0);
}

int32_t PointerY(SceneObject* from, const InputState& s) {
    EntityRect view;
    return s.y + (from ? from->GetViewRect(&view)->top : 0);
}

bool ClampToFrame(PictureInfo* info) {
    if (!info || !info->image) return false;
    const ImageDescriptor& d = *info->image;
    // Frames count from 0. A frameCount of 0 or less turns off the upper check.
    if (info->frame < 0 || (d.frameCount > 0 && info->frame >= d.frameCount)) return false;
    // With srcX -5 and width 20 in a frame at least 15 wide, left is 0 and right 15, leaving a
    // width of 15. The record is written only once something is known to remain, so a false return
    // leaves it unchanged.
    const int32_t left = std::max(info->srcX, 0), top = std::max(info->srcY, 0);
    const int32_t right = std::min(info->srcX + info->width, int32_t(d.width));
    const int32_t bottom = std::min(info->srcY + info->height, int32_t(d.height));
    if (right <= left || bottom <= top) return false;
    info->srcX = left;
    info->srcY = top;
    info->width = right - left;
    info->height = bottom - top;
    return true;
}

void DrawPicturePart(SurfaceEntity* target, const PictureInfo& picture, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                     int32_t dx, int32_t dy, int32_t dw, int32_t dh, double alpha) {
    if (!target || !picture.image || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    // Clipping changes the record, so it works on a copy and the caller's picture stays as it was.
    PictureInfo part = picture;
    part.srcX = sx;
    part.srcY = sy;
    part.width = sw;
    part.height = sh;
    if (!ClampToFrame(&part)) return;
    // The destination shrinks with the source, in the same proportion.
    const double kx = double(dw) / sw, ky = double(dh) / sh;
    // Both edges are scaled from the unclipped origin. With sx -10, sw 40, dx 100, dw 80 and a
    // frame at least 30 wide, kx is 2 and ten columns are cut: x0 is 120 and x1 is 180.
    const int32_t x0 = dx + int32_t((part.srcX - sx) * kx);
    const int32_t y0 = dy + int32_t((part.srcY - sy) * ky);
    const int32_t x1 = dx + int32_t((part.srcX + part.width - sx) * kx);
    const int32_t y1 = dy + int32_t((part.srcY + part.height - sy) * ky);
    // When scaling down, a thin remainder can truncate to no pixels at all.
    if (x1 <= x0 || y1 <= y0) return;
    target->DrawPicture(&part, x0, y0, x1 - x0, y1 - y0, 0.0, alpha);
}

}  // namespace widgets
