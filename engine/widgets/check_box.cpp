/*
 * Keeps a checked state, shows it as a picture frame and posts the event chosen for it. The
 * picture's left press is bound to the box's id and reaches Toggle through OnEvent; as Toggle is
 * virtual, a subclass can change what a press does.
 */
#include "engine/widgets/check_box.h"

#include "engine/core/picture_entity.h"
#include "engine/widgets/widget_support.h"

uint32_t CheckBox::GetType() { return OBJTYPE_CHECKBOX; }

int32_t CheckBox::Create(const PictureInfo& picture, int32_t checked) {
    m_picture = CreatePicture(&picture);
    if (m_picture) {
        m_picture->SetTopMost();
        m_picture->SetInputEnabled(true);
        m_picture->Refresh();
        SetInner(m_picture, CF_FOLLOW_ALL);
        m_picture->BindEvent(EVT_LBUTTON_DOWN, GetId(), EVT_LBUTTON_DOWN, 0, 0);
    }
    m_checked = checked;
    ShowFrame(checked);
    return m_checked;
}

void CheckBox::ShowFrame(int32_t n) {
    if (!m_picture) return;
    m_picture->SetFrame(uint16_t(n));
    m_picture->Refresh();
}

void CheckBox::SetChecked(int32_t on) {
    m_checked = on;
    // Any nonzero value shows frame 1, but m_checked keeps the value itself, and Toggle acts only
    // on exactly 0 or 1.
    ShowFrame(on ? 1 : 0);
    widgets::PostIfSet(this, on ? m_checkedEvent : m_uncheckedEvent);
}

void CheckBox::Toggle() {
    if (m_checked == 1) {
        ShowFrame(0);
        m_checked = 0;
        widgets::PostIfSet(this, m_uncheckedEvent);
    } else if (m_checked == 0) {
        ShowFrame(1);
        m_checked = 1;
        widgets::PostIfSet(this, m_checkedEvent);
    }
}

void CheckBox::SelectOnly() {
    if (m_checked != 0) return;
    ShowFrame(1);
    m_checked = 1;
    widgets::PostIfSet(this, m_checkedEvent);
}

uint32_t CheckBox::OnEvent(const ObjectEvent* ev) {
    if (ev && ev->code == EVT_LBUTTON_DOWN) {
        Toggle();
        return 1;
    }
    return VisualObject::HandleEvent(ev);
}
