/*
 * Keeps one value and draws it as the filled part of a surface laid over a background picture,
 * with the thumb at the end of the fill. Create comes first, because the thumb, caption and
 * pointer handling take their places from the fill. Setting, animating, dragging and pressing all
 * change the same value and then call Redraw, which brings it into range and moves the thumb.
 * Timer and pointer events come in through HandleEvent, which passes user choices on to the owner
 * given to SetThumb.
 */
#include "engine/widgets/progress_bar.h"

#include <cmath>
#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/widget_support.h"

void ProgressBar::Create(const PictureInfo& background, const PictureInfo& fill, double value) {
    if (PictureEntity* bg = CreatePicture(&background)) SetInner(bg, CF_FOLLOW_ALL);
    m_fillPicture = fill;
    m_fill = CreateSurface(fill.width, fill.height, SURFACE_KEY_COLOUR);
    if (m_fill) {
        SceneEntity* bg = GetInner();
        m_fill->MoveTo(bg->GetX(), bg->GetY());
        m_fill->SetZ(bg->GetZ() + 0.0000001);
        bg->AttachComponent(m_fill, CF_FOLLOW_ALL);
    }
    SetValue(value);
}

void ProgressBar::StartThumbAnimation() {
    if (!m_thumb) return;
    // One animation at a time, however often the bar is shown.
    CancelObjectActions(m_thumb->GetId());
    Animate(m_thumb, 0, -1, 0, 0, nullptr);
}

void ProgressBar::SetThumb(const PictureInfo& thumb, uint32_t owner) {
    if (!m_thumb) {
        m_thumb = CreatePicture(&thumb);
        if (!m_thumb) return;
    } else {
        m_thumb->SetPicture(&thumb, true);
    }
    if (m_fill) m_thumb->SetZ(m_fill->GetZ() + 0.01);
    if (IsActive()) {
        m_thumb->Activate();
        StartThumbAnimation();
    }
    m_thumb->Refresh();
    GetInner()->AttachComponent(m_thumb, CF_FOLLOW_ALL);
    m_owner = owner;
    Redraw();
}

void ProgressBar::SetValue(double value) {
    if (m_dragging) return;
    // Just the upper end is cut here; a negative value is raised to 0 by the Redraw below.
    if (value > 1.0) value = 1.0;
    m_value = value;
    Redraw();
    m_pending = ObjectEvent{};
}

void ProgressBar::AnimateTo(double target, double step, uint32_t interval, const ObjectEvent* event) {
    m_pending = event ? *event : ObjectEvent{};
    step = std::fabs(step);
    m_step = step == 0.0 ? 0.01 : step;
    m_target = target;
    m_interval = interval;
    // Jumping the serial makes steps still waiting from an earlier animation stale. If one was
    // sent with serial 7, the new run starts at 107 and HandleEvent ignores the 7 when it arrives.
    m_stepSerial += 100;
    const ObjectEvent ev{GetId(), UIE_PROGRESS_STEP, intptr_t(m_stepSerial), 0};
    StartTimer(interval, &ev);
}

void ProgressBar::Redraw() {
    // Clamped before the check for a fill, so the stored value is in range even when nothing can
    // be drawn.
    if (m_value < 0.0) m_value = 0.0;
    if (m_value > 1.0) m_value = 1.0;
    if (!m_fill) return;
    m_fill->Clear();
    // The width is cut down to whole pixels: a fill 200 wide at 0.25 shows 50 pixels, and the
    // thumb goes to the fill's left edge plus 50.
    const int32_t w = int32_t(m_fillPicture.width * m_value);
    if (w > 0 && m_fillPicture.image) {
        // The fill picture's left w pixels, kept inside the picture.
        PictureInfo part = m_fillPicture;
        if (widgets::ClampToFrame(&part)) m_fill->DrawPicture(&part, 0, 0, w, m_fill->GetSurfaceHeight(), 0.0, 1.0);
    }
    m_fill->Refresh();
    if (m_thumb) {
        m_thumb->MoveTo(m_fill->GetLeft() + w, m_fill->GetY());
        m_thumb->Refresh();
    }
}

void ProgressBar::CreateCaption() {
    if (m_caption || !m_fill) return;
    m_caption = CreateSurface(m_fillPicture.width, m_fillPicture.height, SURFACE_KEY_COLOUR);
    if (!m_caption) return;
    m_caption->SetSize(m_fill->GetWidth(), m_fill->GetHeight());
    m_caption->SetZ(m_fill->GetZ() + 0.0000001);
    m_caption->MoveTo(GetX(), GetY());
    int32_t size = GetConfigInt(CFG_TEXT_FONT_SIZE);
    if (size <= 0) size = 14;
    // The text is held to two thirds of the caption's height: on a bar 18 high, a setting of 14
    // becomes 12.
    const int32_t most = int32_t(2 * m_caption->GetHeight() / 3);
    if (size > most) size = most;
    m_caption->SetFont(size, 400, WIDGET_FACE);
    if (m_fill->IsActive()) m_caption->Activate();
    m_fill->AttachComponent(m_caption, CF_FOLLOW_ALL);
}

void ProgressBar::SetCaption(const Markup& text, uint32_t colour, int32_t size) {
    CreateCaption();
    if (!m_caption) return;
    FontState fs;
    m_caption->GetFontState(&fs);
    // A size given here holds for this one drawing. The earlier size is put back afterwards, so
    // that a later call with size 0 finds it again.
    const int32_t remembered = fs.height;
    if (size != 0) m_caption->SetFont(size, 400, WIDGET_FACE);
    m_caption->SetTextColour(colour, 1.0);
    m_caption->Clear();
    m_caption->DrawTextCentred(int32_t(m_caption->GetWidth() / 2), int32_t(m_caption->GetHeight() / 2), text);
    m_caption->SetFont(remembered, 400, WIDGET_FACE);
    m_caption->Refresh();
}

void ProgressBar::SetInteractive(bool on) {
    // Without a thumb this does nothing, so SetThumb has to come first. The bindings target the
    // bar's own id, and HandleEvent turns them into events for the owner.
    if (!m_thumb) return;
    const uint32_t id = GetId();
    const ObjectEvent drag{id, UIE_PROGRESS_DRAG, 0, 0};
    const ObjectEvent release{id, UIE_PROGRESS_RELEASE, 0, 0};
    const ObjectEvent press{id, UIE_PROGRESS_PRESS, 0, 0};
    SceneEntity* inner = GetInner();
    if (on) {
        m_thumb->AddEventBinding(EVT_DRAG, &drag);
        m_thumb->AddEventBinding(EVT_CLICK, &release);
        if (m_fill) m_fill->AddEventBinding(EVT_LBUTTON_DOWN, &press);
        inner->AddEventBinding(EVT_LBUTTON_DOWN, &press);
    } else {
        m_thumb->UnbindEvent(EVT_DRAG);
        m_thumb->UnbindEvent(EVT_CLICK);
        if (m_fill) m_fill->UnbindEvent(EVT_LBUTTON_DOWN);
        inner->UnbindEvent(EVT_LBUTTON_DOWN);
    }
}

void ProgressBar::ChooseAt(double x) {
    if (!m_fill) return;
    const double left = m_fill->GetLeft(), right = m_fill->GetRight(), width = m_fill->GetWidth();
    if (x < left) x = left;
    if (x > right) x = right;
    // With a left edge at 100 and a width of 200, x = 150 gives 0.25, and x = 350 is first pulled
    // back to 300 and gives 1. A fill of no width gives 0.
    m_value = width > 0 ? (x - left) / width : 0.0;
    Redraw();
}

void ProgressBar::Activate() {
    VisualObject::Activate();
    StartThumbAnimation();
}

void ProgressBar::Deactivate() {
    VisualObject::Deactivate();
    if (m_thumb) CancelObjectActions(m_thumb->GetId());
}

uint32_t ProgressBar::HandleEvent(const ObjectEvent* ev) {
    if (!ev) return 1;
    const auto* s = reinterpret_cast<const InputState*>(ev->p2);
    switch (ev->code) {
    case UIE_PROGRESS_DRAG: {
        if (!m_thumb || !m_fill) return 1;
        m_dragging = true;
        const double left = m_fill->GetLeft(), width = m_fill->GetWidth();
        // The drag is relative: the pointer's movement is added to the thumb's present place, or
        // nothing is added when no input state came along.
        double x = m_thumb->GetX() + (s ? s->dx : 0);
        if (x < left) x = left;
        if (x > m_fill->GetRight()) x = m_fill->GetRight();
        m_value = width > 0 ? (x - left) / width : 0.0;
        Redraw();
        // The owner gets the address of this local array (offset, 0, full width), so the numbers
        // must be read before this call returns.
        double numbers[3] = {x - left, 0.0, width};
        const ObjectEvent out{m_owner, EVT_SCROLL_CHANGED, reinterpret_cast<intptr_t>(numbers), 0};
        widgets::SendIfSet(this, out);
        return 1;
    }
    case UIE_PROGRESS_STEP:
        if (uint64_t(ev->p1) != m_stepSerial) return 1;
        // A step is taken only while at least one whole step remains, so it cannot pass the
        // target. From 0 to 0.25 by 0.1 the value goes 0.1, 0.2, then straight to 0.25, and the
        // end event follows.
        if (std::fabs(m_value - m_target) >= m_step) {
            m_value += m_value < m_target ? m_step : -m_step;
            Redraw();
            ++m_stepSerial;
            const ObjectEvent next{GetId(), UIE_PROGRESS_STEP, intptr_t(m_stepSerial), 0};
            StartTimer(m_interval, &next);
        } else {
            m_value = m_target;
            Redraw();
            // Copied and cleared before sending, because the receiver may start a new animation
            // whose own end event would be wiped by clearing afterwards.
            const ObjectEvent pending = m_pending;
            m_pending = ObjectEvent{};
            // Last: the receiver may remove this bar.
            widgets::SendIfSet(this, pending);
        }
        return 1;
    case UIE_PROGRESS_RELEASE: {
        // Ends the hold that makes SetValue ignore its calls.
        m_dragging = false;
        double value = m_value;
        const ObjectEvent out{m_owner, EVT_VALUE_CHOSEN, reinterpret_cast<intptr_t>(&value), 0};
        widgets::SendIfSet(this, out);
        return 1;
    }
    case UIE_PROGRESS_PRESS: {
        // Without an input state the value stays as it is, and the owner is still told of it.
        if (s) ChooseAt(widgets::PointerX(this, *s));
        double value = m_value;
        const ObjectEvent out{m_owner, EVT_VALUE_CHOSEN, reinterpret_cast<intptr_t>(&value), 0};
        widgets::SendIfSet(this, out);
        return 1;
    }
    default:
        VisualObject::HandleEvent(ev);
        return 1;
    }
}
