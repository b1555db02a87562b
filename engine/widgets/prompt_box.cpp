/*
 * Runs a message box through its life: build, count down, answer once, fade out. Create makes the
 * canvas, the buttons and the countdown picture. The buttons and the timer then send events to the
 * box's own id, where OnEvent turns the first answer into the caller's stored message and calls
 * Close. A countdown that runs out answers with the cancel message. The m_closing flag is the
 * latch they share: once it is set, further clicks and ticks are dropped, so the fade and the
 * removal are queued once.
 */
#include "engine/widgets/prompt_box.h"

#include <cstdio>
#include "engine/core/surface_entity.h"
#include "engine/widgets/text_button.h"
#include "engine/widgets/widget_support.h"

namespace {

constexpr int32_t BUTTON_WIDTH = 80;
constexpr int32_t BUTTON_HEIGHT = 30;
constexpr int32_t BUTTON_FONT = 18;

}  // namespace

TextButton* PromptBox::MakeButton(const Markup& caption, uint32_t code) {
    auto* b = new TextButton;
    AddChild(b);
    // Until the scene has taken the button it belongs to this method, so one that failed to attach
    // is deleted at once. Callers must accept null, as Create does before it places the countdown.
    if (!b->IsAttached()) {
        delete b;
        return nullptr;
    }
    int32_t colour = GetConfigInt(CFG_PROMPT_BUTTON_COLOUR);
    if (colour < 0) colour = int32_t(PROMPT_BUTTON_COLOUR);
    const ObjectEvent command{GetId(), code, 0, 0};
    b->Create(caption, BUTTON_WIDTH, BUTTON_HEIGHT, BUTTON_FONT, uint32_t(colour), 0, &command);
    b->SetZ(GetZ() + 0.001);
    AttachComponent(b, CF_FOLLOW_ALL_BUT_SIZE);
    return b;
}

// Arms one tick. OnEvent calls here again after a tick that leaves the box open, so the chain
// stops by itself once the box closes.
void PromptBox::ScheduleTick() {
    const ObjectEvent tick{GetId(), EVT_PROMPT_TICK, 0, 0};
    StartTimer(1000, &tick);
}

SurfaceEntity* PromptBox::Create(int32_t width, int32_t height, const ObjectEvent* ok, const ObjectEvent* cancel,
                                 int32_t seconds) {
    m_canvas = CreateSurface(width, height, SURFACE_KEY_COLOUR);
    if (m_canvas) SetInner(m_canvas, CF_FOLLOW_ALL);
    if (ok) {
        m_okButton = MakeButton("确定", EVT_PROMPT_OK);
        m_okMessage = *ok;
    }
    if (cancel) {
        m_cancelButton = MakeButton("取消", EVT_PROMPT_CANCEL);
        m_cancelMessage = *cancel;
    }
    BindEvent(EVT_DRAG, GetId(), EVT_MOVE_BY, 0, 0);
    if (m_canvas) m_canvas->SetInputEnabled(true);

    if (seconds > 0) {
        // With seconds = 3 the picture shows 3, then 2, 1 and 0 on the next three ticks. The
        // fourth tick finds 0 and closes the box, about four seconds after Create.
        m_secondsLeft = seconds < PROMPT_MAX_SECONDS ? seconds : PROMPT_MAX_SECONDS;
        m_countdownPicture = CreateSurface(40, 20, SURFACE_KEY_COLOUR);
        if (m_countdownPicture) {
            SurfaceEntity* c = m_countdownPicture;
            c->SetZ(GetZ() + 0.002);
            c->Activate();
            c->Refresh();
            if (m_okButton) {
                const int32_t w = int32_t(m_okButton->GetWidth());
                // The offset is half the button's width, a gap of 5 and half the picture's width:
                // for 80 and 40 that is 40 + 5 + 20 = 65.
                c->MoveTo(m_okButton->GetX() + w / 2 + 5.0 + c->GetWidth() / 2.0, m_okButton->GetY());
                m_okButton->AttachComponent(c, FOLLOW_COUNTDOWN);
            }
            AttachComponent(c, CF_FOLLOW_ALL_BUT_SIZE);
            DrawCountdown();
        }
        // Stands outside the picture's test, so the countdown still closes the box when its
        // surface could not be made.
        ScheduleTick();
    }
    SetTopMost();
    BringToTop();
    Refresh();
    return m_canvas;
}

void PromptBox::DrawCountdown() {
    SurfaceEntity* c = m_countdownPicture;
    if (!c) return;
    c->SetFont(20, 400, WIDGET_FACE);
    c->SetTextColour(0xFFFFFF, 1.0);
    c->Clear();
    c->DrawTextAt(0, 0, FormatMarkup("%d", m_secondsLeft));
    c->Refresh();
}

void PromptBox::Close() {
    if (m_closing) return;
    m_closing = true;
    if (m_countdownPicture) CancelObjectActions(m_countdownPicture->GetId());
    // A fade-in still running would hold the fade-out at one opacity for ever.
    CancelObjectActions(GetId());
    BeginGroup();
    FadeTo(this, -0.1, 0.0, GetMinActionPeriod(), nullptr);
    // The removal goes into the group after the fade, so the box stays in the scene until it has
    // faded.
    NextGroup();
    RemoveObjectLater(this, nullptr);
    EndGroup();
}

uint32_t PromptBox::OnEvent(const ObjectEvent* ev) {
    if (!ev) return 0;
    switch (ev->code) {
    case EVT_PROMPT_OK:
        // A box already closing answers nothing more: one message per box.
        if (m_closing) return 0;
        widgets::PostIfSet(this, m_okMessage);
        Close();
        return 0;
    case EVT_PROMPT_CANCEL:
        if (m_closing) return 0;
        widgets::PostIfSet(this, m_cancelMessage);
        Close();
        return 0;
    case EVT_DRAG:
        if (ev->p2) {
            const auto* s = reinterpret_cast<const InputState*>(ev->p2);
            MoveBy(s->dx, s->dy);
            Refresh();
        }
        return 0;
    case EVT_PROMPT_TICK:
        if (m_closing) return 0;
        if (m_secondsLeft == 0) {
            widgets::PostIfSet(this, m_cancelMessage);
            Close();
            return 1;
        }
        --m_secondsLeft;
        DrawCountdown();
        ScheduleTick();
        return 0;
    default:
        return VisualObject::HandleEvent(ev);
    }
}
