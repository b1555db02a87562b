/*
 * Builds a list row from a picture with a label surface fixed over it, and picks the picture's
 * frame from two shared values, the state number and the open flag. Create has to run first, since
 * the drawing and resizing methods work on the picture and label it makes. Pointer enter and leave
 * on the picture come back to the row through OnEvent, while a press goes straight to the owner.
 * Once made, the panel is kept when the row closes and reused when it opens again.
 */
#include "engine/widgets/labelled_object_holder.h"

#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/widget_support.h"

namespace {
constexpr uint32_t FOLLOW_PANEL = 0x11C0A3;
}  // namespace

void LabeledObjectHolder::Create(uint32_t owner, PictureInfo picture, int32_t width, int32_t height) {
    m_owner = owner;
    m_picture = CreatePicture(&picture);
    SetSize(width, height);
    if (m_picture) {
        m_picture->MoveTo(SceneEntity::GetX(), SceneEntity::GetY());
        m_picture->SetZ(SceneEntity::GetZ());
        m_picture->SetSize(width, height);
        SetInner(m_picture, CF_FOLLOW_ALL);
    }
    m_label = CreateSurface(width, height, SURFACE_KEY_COLOUR);
    if (m_label && m_picture) {
        m_label->MoveTo(m_picture->GetX(), m_picture->GetY());
        m_label->SetZ(m_picture->GetZAbove());
        m_picture->AttachComponent(m_label, CF_FOLLOW_ALL);
    }
    if (m_picture) {
        m_picture->BindEvent(EVT_MOUSE_ENTER, GetId(), EVT_MOUSE_ENTER, 0, 0);
        m_picture->BindEvent(EVT_MOUSE_LEAVE, GetId(), EVT_MOUSE_LEAVE, 0, 0);
        // Bound to the owner's id, so the row itself does not see the press. p1 is the raw row
        // pointer, good only while the row lives.
        m_picture->BindEvent(EVT_LBUTTON_DOWN, owner, Wire(ListEvent::RowSelected), reinterpret_cast<intptr_t>(this),
                             0);
    }
}

void LabeledObjectHolder::SetUserData(const void* bytes, size_t size) {
    m_userData.clear();
    // A non-null pointer with size 0 still counts as data, so such a row can open; after a null
    // one, SetExpanded(true) returns before it makes a panel.
    m_hasUserData = bytes != nullptr;
    if (bytes && size) {
        const auto* b = static_cast<const uint8_t*>(bytes);
        m_userData.assign(b, b + size);
    }
}

void LabeledObjectHolder::ShowLook(uint16_t frame) {
    if (!m_picture) return;
    m_picture->SetFrame(frame);
    m_picture->Refresh();
}

void LabeledObjectHolder::OnMouseEnter() {
    if (!m_expanded) ShowLook(3);
}

void LabeledObjectHolder::OnMouseLeave() {
    if (!m_expanded) SetState(m_state);
}

void LabeledObjectHolder::OnClick() {
    ShowLook(4);
    Refresh();
}

void LabeledObjectHolder::SetState(int32_t n) {
    m_state = n;
    // The double modulo keeps the frame at 0 or 1 for negative states too: for n = -3 it goes -1,
    // 1, 1.
    ShowLook(m_expanded ? 4 : static_cast<uint16_t>(((n % 2) + 2) % 2));
    Refresh();
}

void LabeledObjectHolder::DrawLabel(const Markup& text, uint32_t colour, int32_t size) {
    if (!m_label) return;
    if (size == 0) {
        size = GetConfigInt(CFG_LABEL_FONT_SIZE);
        if (size <= 0) size = 12;
    }
    if (colour != SURFACE_KEY_COLOUR) m_label->SetTextColour(colour, 1.0);
    m_label->SetFont(size, 400, WIDGET_FACE);
    m_label->Clear();
    m_label->DrawTextCentred(static_cast<int32_t>(m_label->GetSurfaceWidth() / 2),
                             static_cast<int32_t>(m_label->GetSurfaceHeight() / 2), text);
    m_label->Refresh();
}

void LabeledObjectHolder::SetWidth(int32_t width, int32_t) {
    if (width <= 0) return;
    const double h = m_picture ? m_picture->GetHeight() : GetHeight();
    SetSize(width, h);
    if (m_picture) m_picture->SetSize(width, h);
    if (m_label) {
        m_label->Resize(width, static_cast<int32_t>(h));
        m_label->SetSize(width, h);
    }
    SetState(m_state);
    OnExpanded();
}

void LabeledObjectHolder::SetExpanded(bool on) {
    m_expanded = on ? 1 : 0;
    if (!on) {
        if (m_panel) {
            m_panel->Deactivate();
            m_panel->Refresh();
        }
        SetState(m_state);
        return;
    }
    if (!m_hasUserData) return;
    if (!m_panel) {
        // The hook reports its panel by setting m_panel; if it leaves that null, the row opens
        // with a changed look but nothing below it.
        CreatePanel();
        if (m_panel && m_picture) m_picture->AttachComponent(m_panel, FOLLOW_PANEL);
    }
    SetState(m_state);
    OnExpanded();
    if (m_panel) {
        m_panel->Activate();
        m_panel->Refresh();
    }
}

void LabeledObjectHolder::ShowHolder(int32_t flag) {
    ObjectHolder::ShowHolder(flag);
    if (m_expanded && m_panel) {
        m_panel->Activate();
        m_panel->Refresh();
    }
}

int32_t LabeledObjectHolder::GetHeightInt() {
    if (m_expanded && m_panel) return static_cast<int32_t>(GetHeight() + m_panel->GetHeight());
    return static_cast<int32_t>(GetHeight());
}

void LabeledObjectHolder::MoveTo(double x, double y) {
    if (m_expanded && m_panel) {
        // While open, y is the centre of row and panel together. With a row of 40, a panel of 100
        // and y = 200, half is 70: the row's centre goes to 150 and the panel's to 220, so they
        // meet at 170.
        const int32_t total = static_cast<int32_t>(GetHeight() + m_panel->GetHeight());
        const int32_t half = total / 2;
        ObjectHolder::MoveTo(x, y - half + GetHeight() / 2);
        Refresh();
        m_panel->SetZ(GetZ() + 1e-7);
        m_panel->MoveTo(x, y + half - m_panel->GetHeight() / 2);
        m_panel->Refresh();
        return;
    }
    ObjectHolder::MoveTo(x, y);
}

uint32_t LabeledObjectHolder::OnEvent(const ObjectEvent* ev) {
    switch (ev->code) {
    case EVT_MOUSE_ENTER:
        OnMouseEnter();
        return 1;
    case EVT_MOUSE_LEAVE:
        OnMouseLeave();
        return 1;
    case EVT_CLICK:
        OnClick();
        return 1;
    default:
        return ObjectHolder::OnEvent(ev);
    }
}
