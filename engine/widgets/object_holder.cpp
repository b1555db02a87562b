/*
 * Wraps one picture as a scene object in three forms: still, animated or button. Each Host method
 * builds the picture through MakePicture and then makes it the inner object; the button form also
 * binds pointer events to the holder. Those events arrive in OnEvent, which changes the frame and,
 * on a click, sends the stored value to the target view.
 */
#include "engine/widgets/object_holder.h"

#include "engine/core/picture_entity.h"
#include "engine/widgets/rich_text_view.h"
#include "engine/widgets/widget_support.h"

void ObjectHolder::MakePicture(const PictureInfo& info, int32_t width, int32_t height) {
    // Each side falls back on its own, with no scaling in proportion: a 100 by 80 picture asked
    // for at width 50 and height 0 becomes 50 by 80.
    const int32_t w = width > 0 ? width : info.width;
    const int32_t h = height > 0 ? height : info.height;
    m_picture = CreatePicture(&info);
    SetSize(w, h);
    if (m_picture) {
        m_picture->MoveTo(SceneEntity::GetX(), SceneEntity::GetY());
        m_picture->SetZ(SceneEntity::GetZ());
        m_picture->SetSize(w, h);
        m_picture->Refresh();
    }
}

uint32_t ObjectHolder::HostPicture(PictureInfo info, int32_t width, int32_t height) {
    MakePicture(info, width, height);
    if (m_picture) SetInner(m_picture, CF_FOLLOW_ALL);
    m_description = "[图片]";
    return GetId();
}

uint32_t ObjectHolder::HostAnimation(const char* name, int32_t width, int32_t height) {
    PictureInfo info;
    GetPictureInfo(&info, name ? name : "", 0);
    MakePicture(info, width, height);
    if (m_picture) {
        SetInner(m_picture, CF_FOLLOW_ALL);
        Animate(m_picture, 0, -1, 0, GetMinActionPeriod(), nullptr);
    }
    m_description = "[动画]";
    return GetId();
}

uint32_t ObjectHolder::HostButton(const char* name, uint32_t targetViewId, int32_t width, int32_t height) {
    m_targetViewId = targetViewId;
    PictureInfo info;
    GetPictureInfo(&info, name ? name : "", 0);
    MakePicture(info, width, height);
    if (m_picture) SetInner(m_picture, CF_FOLLOW_ALL);
    // Bound after the picture is inner, so that the bindings reach it.
    BindEventToSelf(EVT_MOUSE_ENTER);
    BindEventToSelf(EVT_MOUSE_LEAVE);
    BindEventToSelf(EVT_LBUTTON_DOWN);
    BindEventToSelf(EVT_CLICK);
    m_description = "[按钮]";
    return GetId();
}

void ObjectHolder::ShowHolder(int32_t) {
    Activate();
    Refresh();
}

void ObjectHolder::Hide() {
    Deactivate();
    Refresh();
}

void ObjectHolder::SetClipRect(EntityRect r) {
    SetRect(r.left, r.top, r.right, r.bottom);
    if (m_picture) m_picture->SetRect(r.left, r.top, r.right, r.bottom);
    Refresh();
}

uint32_t ObjectHolder::GetInnerId() { return m_picture ? m_picture->GetId() : 0; }

void ObjectHolder::SetFrame(uint16_t frame) {
    if (!m_picture) return;
    const uint32_t count = m_picture->GetFrameCount();
    // Wrapping lets pictures with fewer frames serve as buttons: frame 3 of a two-frame picture
    // shows frame 1. A count of 0 is tested first, since a modulo by zero is undefined.
    m_picture->SetFrame(static_cast<uint16_t>(count ? frame % count : 0));
    m_picture->Refresh();
}

uint32_t ObjectHolder::OnEvent(const ObjectEvent* ev) {
    switch (ev->code) {
    case EVT_MOUSE_ENTER:
        widgets::ShowHandCursor(this);
        SetFrame(1);
        return 0;
    case EVT_MOUSE_LEAVE:
        widgets::ShowArrowCursor(this);
        SetFrame(0);
        return 0;
    case EVT_LBUTTON_DOWN:
        SetFrame(2);
        return 0;
    case EVT_CLICK: {
        SetFrame(1);
        // Sent at once: the value text lives in this holder, which may be gone by a later tick.
        ObjectEvent open =
            MakeObjectEvent(m_targetViewId, UIE_RICHTEXT_OPEN_LINK, reinterpret_cast<intptr_t>(m_value.c_str()), 0);
        SendEvent(&open);
        return 0;
    }
    case EVT_ENABLED:
        SetFrame(1);
        SetInputEnabled(true);
        return 0;
    case EVT_DISABLED:
        SetFrame(3);
        SetInputEnabled(false);
        return 0;
    // Size changes of the view reach subclasses through OnResize, with p1 as the width and p2 as
    // the height; the base does nothing with them.
    case RICHTEXT_EVT_RESIZE:
        OnResize(static_cast<int32_t>(ev->p1), static_cast<int32_t>(ev->p2));
        return 0;
    default:
        return VisualObject::HandleEvent(ev);
    }
}
