/*
 * Shows a small framed text box near an object while the pointer is over it. AttachTo draws the
 * text and binds the target's enter and leave events to this label, so OnEvent later places it and
 * fades it in, or hides it. Drawing goes to m_surface, which OnCreate makes; the text methods draw
 * nothing without it.
 */
#include "engine/widgets/label.h"

#include <algorithm>
#include <cmath>
#include "engine/core/surface_entity.h"
#include "engine/widgets/widget_support.h"

void Label::OnCreate() {
    VisualObject::OnCreate();
    m_surface = CreateSurface(10, 10, LABEL_BACK_COLOUR);
    if (!m_surface) return;
    m_surface->SetTopMost();
    m_surface->SetFont(LABEL_FONT_SIZE, 400, WIDGET_FACE);
    m_surface->SetTextColour(0x000000, 1.0);
    m_surface->Refresh();
    SetInner(m_surface, CF_FOLLOW_ALL);
}

int32_t Label::FitToText(const Markup& markup, int32_t maxWidth) {
    if (!m_surface) return LABEL_MARGIN;
    const auto n = int32_t(markup.size());
    FontState fs;
    m_surface->GetFontState(&fs);
    const int32_t size = fs.height;
    // The width is estimated as half the font height for each unit of markup.size(): at height 14,
    // a size of 20 gives 140. A result above maxWidth is cut to it, and the height is then
    // measured for that width.
    int32_t width = n * size / 2;
    if (width >= maxWidth) width = maxWidth;
    const int32_t height = m_surface->MeasureText(markup, width);
    m_surface->Resize(width + 2 * LABEL_MARGIN, height + 2 * LABEL_MARGIN);
    m_surface->SetSize(width + 2 * LABEL_MARGIN, height + 2 * LABEL_MARGIN);
    m_surface->SetMargins(LABEL_MARGIN, LABEL_MARGIN);
    return LABEL_MARGIN;
}

void Label::DrawBackground() {
    if (!m_surface) return;
    m_surface->Clear();
    m_surface->DrawBorder(LABEL_FRAME_COLOUR, 1);
}

void Label::SetText(const Markup& text, int32_t maxWidth) {
    if (!m_surface) return;
    const int32_t margin = FitToText(text, maxWidth);
    DrawBackground();
    m_surface->DrawTextAt(margin, margin, text);
    m_surface->Refresh();
}

void Label::AttachTo(SceneEntity* target, const Markup& text, int32_t maxWidth) {
    if (!target) return;
    SetText(text, maxWidth);
    const ObjectEvent enter{GetId(), EVT_ACTIVATE, reinterpret_cast<intptr_t>(target), 0};
    const ObjectEvent leave{GetId(), EVT_DEACTIVATE, 0, 0};
    target->AddEventBinding(EVT_MOUSE_ENTER, &enter);
    target->AddEventBinding(EVT_MOUSE_LEAVE, &leave);
    if (std::find(m_targets.begin(), m_targets.end(), target->GetId()) == m_targets.end())
        m_targets.push_back(target->GetId());
}

// Compares p1 as a bare address with the objects still found by id and never dereferences it,
// because it may have gone stale since AttachTo stored it.
SceneEntity* Label::LiveTarget(intptr_t p1) {
    if (!p1) return nullptr;
    for (uint32_t id : m_targets)
        if (SceneEntity* t = FindObject(id); t && reinterpret_cast<intptr_t>(t) == p1) return t;
    return nullptr;
}

void Label::PlaceNear(SceneEntity* target) {
    if (!target) return;
    const double w = GetWidth(), h = GetHeight();
    // The label's left edge starts at the target's centre and its bottom rests on the target's
    // top: a 100 by 20 label with target x 400 and top 300 goes to (450, 290).
    double x = std::trunc(target->GetX() + w / 2);
    double y = std::trunc(target->GetTop() - h / 2);
    const int32_t view = GetViewWidth();
    if (view < x + w / 2) x = std::trunc(view - w / 2);
    // Tested after the right edge, so a label wider than the view keeps its left edge visible.
    if (x - w / 2 < 0) x = std::trunc(w / 2);
    if (y - h / 2 < 0) y = std::trunc(h / 2);
    BringToTop();
    MoveTo(x, y);
    Refresh();
}

void Label::Show(double step, bool hideAfter) {
    // Stops a fade or delayed hide left from an earlier call. A label already active keeps its
    // alpha, so the new fade goes on from there.
    CancelObjectActions(GetId());
    if (!IsActive()) {
        SetAlpha(0.0);
        Activate();
    }
    BeginGroup();
    FadeTo(this, step, 1.0, GetMinActionPeriod(), nullptr);
    if (hideAfter) {
        NextGroup();
        SetActiveLater(this, false, nullptr);
    }
    EndGroup();
}

void Label::Hide() {
    CancelObjectActions(GetId());
    Deactivate();
    Refresh();
}

uint32_t Label::OnEvent(const ObjectEvent* ev) {
    if (!ev) return 1;
    switch (ev->code) {
    case EVT_ACTIVATE:
        // A target that went away meanwhile is never touched; a tip shown without a target
        // stays where it is.
        if (ev->p1) {
            SceneEntity* target = LiveTarget(ev->p1);
            if (!target) return 1;
            PlaceNear(target);
        }
        Show(0.2, false);
        return 1;
    case EVT_DEACTIVATE:
        Hide();
        return 1;
    default:
        return VisualObject::HandleEvent(ev);
    }
}
