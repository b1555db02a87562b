/*
 * Draws a button on a surface of its own and turns pointer events on that surface into looks and a
 * command. Create makes the surface and binds four pointer codes to the button's id; OnEvent
 * passes them through widgets::HandleButtonPointer to the handlers, which repaint through
 * DrawState. DrawState rebuilds the picture from the stored caption, font size and frame colour,
 * so these must be set before it runs.
 */
#include "engine/widgets/text_button.h"

#include "engine/core/surface_entity.h"
#include "engine/widgets/widget_support.h"

namespace {

uint32_t Inverse(uint32_t c) {
    // Inverts the three low bytes one by one and leaves the top byte 0: 0x102030 becomes 0xEFDFCF.
    return (255 - (c & 0xFF)) | ((255 - ((c >> 8) & 0xFF)) << 8) | ((255 - ((c >> 16) & 0xFF)) << 16);
}

}  // namespace

// Puts the arrow back if this button's hand cursor is still up and the button is still attached.
TextButton::~TextButton() { m_hand.Release(this); }

SurfaceEntity* TextButton::Create(const Markup& caption, int32_t width, int32_t height, int32_t fontSize,
                                  uint32_t backColour, uint32_t frameColour, const ObjectEvent* command) {
    m_backColour = backColour;
    m_frameColour = frameColour;
    m_caption = caption;
    m_fontSize = fontSize;
    m_surface = CreateSurface(width, height, backColour);
    if (m_surface) {
        m_surface->DrawBorder(frameColour, 1);
        m_surface->SetTopMost();
        m_surface->SetInputEnabled(true);
        m_surface->Refresh();
        SetInner(m_surface, CF_FOLLOW_ALL);
        const uint32_t id = GetId();
        // Each event is passed on under its own code, which is what HandleButtonPointer switches
        // on.
        for (uint32_t code : {EVT_MOUSE_ENTER, EVT_MOUSE_LEAVE, EVT_LBUTTON_DOWN, EVT_CLICK})
            m_surface->BindEvent(code, id, code, 0, 0);
    }
    // A null command leaves m_command as it was, so one given earlier through SetCommand stays.
    if (command) m_command = *command;
    DrawState(0);
    return m_surface;
}

void TextButton::OnMouseEnter() {
    if (!IsInputEnabled()) return;
    DrawState(1);
    if (m_handCursor) ShowHandCursor();
}

void TextButton::OnMouseLeave() {
    if (!IsInputEnabled()) return;
    DrawState(0);
    if (m_handCursor) ShowArrowCursor();
}

void TextButton::OnPress() {
    if (IsInputEnabled()) DrawState(2);
}

void TextButton::OnClick() {
    // The hover look, not the normal one: through OnEvent a click gets here only when released
    // over the button.
    DrawState(1);
    // Last: the command's receiver may remove this button.
    if (m_command.code != 0) SendEvent(&m_command);
}

void TextButton::DrawState(int32_t look) {
    // Recorded before the surface check, so GetLook answers even when there is nothing to draw on.
    m_look = look;
    if (!m_surface) return;
    SurfaceEntity* s = m_surface;
    auto caption = [&] { s->DrawFittedText(m_caption, uint32_t(m_fontSize), 0, 0); };
    switch (look) {
    case 0:
        s->Clear();
        s->DrawBorder(m_frameColour, 1);
        caption();
        break;
    case 1:
        s->Clear();
        s->DrawBorder(Inverse(m_frameColour), 1);
        caption();
        break;
    // The order sets what is darkened: here the frame is drawn after the tint and keeps its full
    // colour, while in look 3 the tint comes last and dims the frame too.
    case 2:
        s->Clear();
        caption();
        s->Tint(0x000000, 0.5);
        s->DrawBorder(Inverse(m_frameColour), 1);
        break;
    case 3:
        s->Clear();
        caption();
        s->DrawBorder(m_frameColour, 1);
        s->Tint(0x000000, 0.2);
        break;
    default:
        break;
    }
    s->Refresh();
}

bool TextButton::HitTest(int32_t x, int32_t y) { return m_surface ? m_surface->HitTest(x, y) : false; }

void TextButton::SetTextColour(uint32_t colour) {
    if (m_surface) m_surface->SetTextColour(colour, 1.0);
    DrawState(0);
}

void TextButton::SetCaption(const Markup& text) {
    m_caption = text;
    DrawState(0);
}

void TextButton::ShowHandCursor() { m_hand.Show(this); }

void TextButton::ShowArrowCursor() { m_hand.Hide(this); }

uint32_t TextButton::OnEvent(const ObjectEvent* ev) {
    if (!ev) return 0;
    // Pointer events end here even when their handler ignored them, for example on a disabled
    // button.
    if (widgets::HandleButtonPointer(this, ev)) return 0;
    switch (ev->code) {
    case EVT_ENABLED:
        if (m_surface) {
            const InputState s = widgets::CurrentInput(this);
            m_surface->SetInputEnabled(true);
            // The pointer may already rest on the button when it is enabled, with no new enter
            // event to follow, so the look is chosen from the current input state. Object id 0
            // means the pointer is on nothing.
            DrawState(s.pointerObject != 0 && s.pointerObject == m_surface->GetId() ? 1 : 0);
        }
        return 0;
    case EVT_DISABLED:
        if (m_surface) {
            m_surface->SetInputEnabled(false);
            DrawState(3);
        }
        return 0;
    default:
        return VisualObject::HandleEvent(ev);
    }
}
