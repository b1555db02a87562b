/*
 * Shows a control through the frames of one picture and turns pointer and key events into a
 * command event. Create binds the picture's pointer events to the button's own id, so they arrive
 * at OnEvent, which offers them to HandleButtonPointer first and treats only what that leaves. The
 * handlers change the frame, play the matching sound and, depending on the bits in m_style, send
 * m_command. Without a picture the drawing calls do nothing, yet command and style still work.
 */
#include "engine/widgets/button.h"

#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/widget_support.h"

Button::~Button() { m_hand.Release(this); }

uint32_t Button::GetType() { return OBJTYPE_BUTTON; }

int32_t Button::Create(const PictureInfo& picture, const ObjectEvent* command, uint32_t style, uint32_t pictureFlags) {
    m_picture = CreatePicture(&picture);
    if (m_picture) {
        m_picture->SetFrame(0);
        m_picture->SetTopMost();
        m_picture->AddFlags(pictureFlags);
        SetInner(m_picture, CF_FOLLOW_ALL);
        const uint32_t id = GetId();
        for (uint32_t code : {EVT_MOUSE_ENTER, EVT_MOUSE_LEAVE, EVT_LBUTTON_DOWN, EVT_CLICK})
            m_picture->BindEvent(code, id, code, 0, 0);
    }
    if (style & BUTTON_STYLE_ENTER_KEY) {
        SetFocusable(true);
        BindEvent(EVT_KEY_DOWN, GetId(), EVT_KEY_DOWN, 0, 0);
    }
    // Bits are added to those already set, so EnableSendOnPress may come before Create; a null
    // command likewise keeps one given earlier through SetCommand.
    m_style |= style;
    if (command) m_command = *command;
    return 1;
}

void Button::SetPicture(const PictureInfo& picture, bool resize) {
    if (m_picture) m_picture->SetPicture(&picture, resize);
}

SurfaceEntity* Button::GetOverlay() {
    // Answers null while there is no picture. A failed CreateSurface leaves m_overlay null, so the
    // next call tries again.
    if (m_overlay || !m_picture) return m_overlay;
    m_overlay = CreateSurface(int32_t(m_picture->GetWidth()), int32_t(m_picture->GetHeight()), SURFACE_KEY_COLOUR);
    if (!m_overlay) return nullptr;
    m_overlay->SetTopMost();
    m_overlay->MoveTo(m_picture->GetX(), m_picture->GetY());
    m_overlay->SetZ(m_picture->GetZ() + 0.01);
    // An overlay made late has missed the picture's activation, so it is brought level here.
    if (m_picture->IsActive()) m_overlay->Activate();
    m_picture->AttachComponent(m_overlay, CF_FOLLOW_ALL);
    m_overlay->Refresh();
    return m_overlay;
}

void Button::SetSound(int32_t index, const char* name) {
    if (index < 0 || index > 3) return;
    m_sounds[index] = name ? name : "";
}

void Button::OnMouseEnter() {
    // A checked button keeps frame 2 while the pointer comes and goes, and a disabled one keeps
    // frame 3.
    if (!IsInputEnabled() || IsChecked()) return;
    SetFrame(1);
    widgets::PlayWidgetSound(this, m_sounds[1].c_str());
    if (m_handCursor) ShowHandCursor();
}

void Button::OnMouseLeave() {
    if (!IsInputEnabled() || IsChecked()) return;
    SetFrame(0);
    widgets::PlayWidgetSound(this, m_sounds[0].c_str());
    if (m_handCursor) ShowArrowCursor();
}

void Button::OnPress() {
    if (!IsInputEnabled()) return;
    SetFrame(2);
    widgets::PlayWidgetSound(this, m_sounds[2].c_str());
    // Last: the command's receiver may remove this button.
    if ((m_style & BUTTON_STYLE_SEND_ON_PRESS) && m_command.code != 0) SendCommand();
}

// Of OnPress and OnClick just one sends the command, chosen by BUTTON_STYLE_SEND_ON_PRESS. Input
// being enabled is not tested here, so the caller has to do it, as the EVT_KEY_DOWN case does.
void Button::OnClick() {
    SetFrame(1);
    // Last: the command's receiver may remove this button.
    if (!(m_style & BUTTON_STYLE_SEND_ON_PRESS) && m_command.code != 0) SendCommand();
}

bool Button::HitTest(int32_t x, int32_t y) { return m_picture ? m_picture->HitTest(x, y) : false; }

void Button::SetFrame(int32_t n) {
    if (!m_picture) return;
    m_picture->SetFrame(uint16_t(n));
    m_picture->Refresh();
}

int32_t Button::GetFrame() { return m_picture ? int32_t(m_picture->GetCurrentFrame()) : 0; }

void Button::SendCommand() { SendEvent(&m_command); }

void Button::DrawCaption(const Markup& text, uint32_t colour, int32_t size, int32_t weight) {
    SurfaceEntity* overlay = GetOverlay();
    if (!overlay) return;
    overlay->SetTextColour(colour, 1.0);
    overlay->SetFont(size, weight, WIDGET_FACE);
    overlay->DrawTextCentred(overlay->GetSurfaceWidth() / 2, overlay->GetSurfaceHeight() / 2, text);
    overlay->Refresh();
}

void Button::SetChecked(bool on) {
    if (on) {
        m_style |= BUTTON_STYLE_CHECKED;
        SetFrame(2);
    } else {
        m_style &= ~BUTTON_STYLE_CHECKED;
        // The pointer may already be over the picture, so its present position decides between
        // hover (1) and normal (0).
        const InputState s = widgets::CurrentInput(this);
        SetFrame(HitTest(widgets::PointerX(this, s), widgets::PointerY(this, s)) ? 1 : 0);
    }
}

void Button::ShowHandCursor() { m_hand.Show(this); }

void Button::ShowArrowCursor() { m_hand.Hide(this); }

uint32_t Button::OnEvent(const ObjectEvent* ev) {
    if (!ev) return 0;
    if (widgets::HandleButtonPointer(this, ev)) return 0;
    switch (ev->code) {
    case EVT_KEY_DOWN: {
        // p2 carries the address of the InputState; without it there is no key to test.
        if (!ev->p2) return 0;
        const auto* s = reinterpret_cast<const InputState*>(ev->p2);
        if (s->keyPressed == VK_ENTER && IsInputEnabled()) OnClick();
        return 0;
    }
    case EVT_ENABLED: {
        const InputState s = widgets::CurrentInput(this);
        if (m_picture) {
            // The test against 0 keeps a picture without an id from matching a pointerObject of 0.
            m_picture->SetFrame(m_picture->GetId() != 0 && s.pointerObject == m_picture->GetId() ? 1 : 0);
            m_picture->SetInputEnabled(true);
            m_picture->Refresh();
        }
        return 0;
    }
    case EVT_DISABLED:
        if (m_picture) {
            m_picture->SetInputEnabled(false);
            m_picture->SetFrame(3);
            m_picture->Refresh();
        }
        return 0;
    default:
        return VisualObject::HandleEvent(ev);
    }
}
