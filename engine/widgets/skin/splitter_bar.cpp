/*
 * Builds the splitter from two surfaces, a background strip and an arrow above it, and keeps the
 * arrow's picture in step with the folded flag. The arrow's mouse events are bound to the
 * splitter's own id and come back through OnMessage. A press flips the flag, hands the host the
 * new panel width and asks it to lay out again. Layout fits the strip to the splitter's box, moves
 * the arrow there and repaints both.
 */
#include "engine/widgets/skin/splitter_bar.h"

#include "engine/core/surface_entity.h"
#include "engine/graphics/image_descriptor.h"
#include "engine/widgets/widget_support.h"
#include "engine/widgets/skin/box_events.h"

namespace {
constexpr const char* kStripPicture = "左右分隔条_bg";
constexpr const char* kArrowFold = "箭头右";    // shown while unfolded: press to fold
constexpr const char* kArrowUnfold = "箭头左";  // shown while folded
}  // namespace

void CSplitterBar::OnCreate() {
    SetName("SplitterBar");
    PictureInfo arrow;
    GetPictureInfo(&arrow, kArrowFold, 0);
    // A missing arrow picture gives 6 by 85, so neither surface starts with a zero size. The
    // strip's height of 10 is a placeholder until Layout.
    const int32_t aw = arrow.width > 0 ? arrow.width : 6;
    const int32_t ah = arrow.height > 0 ? arrow.height : 85;
    m_pStrip = CreateSurface(aw, 10, SURFACE_KEY_COLOUR);
    if (m_pStrip) {
        SetInner(m_pStrip, CF_FOLLOW_ALL);
        m_pStrip->Activate();
        m_pStrip->Refresh();
    }
    m_pArrow = CreateSurface(aw, ah, SURFACE_KEY_COLOUR);
    if (m_pArrow) {
        m_pArrow->BindEvent(EVT_LBUTTON_DOWN, GetId(), Wire(SplitterEvent::Toggle), 0, 0);
        m_pArrow->BindEvent(EVT_MOUSE_ENTER, GetId(), Wire(SplitterEvent::ArrowEnter), 0, 0);
        m_pArrow->BindEvent(EVT_MOUSE_LEAVE, GetId(), Wire(SplitterEvent::ArrowLeave), 0, 0);
        m_pArrow->Activate();
        m_pArrow->Refresh();
    }
}

void CSplitterBar::Layout() {
    if (m_pStrip) {
        m_pStrip->Resize(static_cast<int32_t>(GetWidth()), static_cast<int32_t>(GetHeight()));
        m_pStrip->SetSize(GetWidth(), GetHeight());
        m_pStrip->MoveTo(GetX(), GetY());
    }
    if (m_pArrow) {
        // The strip is the inner entity but the arrow is not, so the arrow is moved here by hand.
        // The small step in Z puts it over the strip.
        m_pArrow->SetZ(GetZ() + 0.001);
        m_pArrow->MoveTo(GetX(), GetY());
    }
    Draw();
}

void CSplitterBar::Draw() {
    if (m_pStrip) {
        m_pStrip->Clear();
        PictureInfo bg;
        GetPictureInfo(&bg, kStripPicture, 0);
        if (bg.image)
            m_pStrip->DrawPicture(&bg, 0, 0, m_pStrip->GetSurfaceWidth(), m_pStrip->GetSurfaceHeight(), 0.0, 1.0);
        m_pStrip->Refresh();
    }
    DrawArrow(0);
}

void CSplitterBar::DrawArrow(int frame) {
    if (!m_pArrow) return;
    m_arrowFrame = frame;
    m_pArrow->Clear();
    PictureInfo pic;
    GetPictureInfo(&pic, m_bCollapsed ? kArrowUnfold : kArrowFold, frame);
    if (pic.image)
        m_pArrow->DrawPicture(&pic, 0, 0, m_pArrow->GetSurfaceWidth(), m_pArrow->GetSurfaceHeight(), 0.0, 1.0);
    m_pArrow->Refresh();
}

int CSplitterBar::SetCollapsed(int collapsed) {
    m_bCollapsed = collapsed;
    return m_bCollapsed;
}

void CSplitterBar::Toggle() {
    if (!m_pArrow) return;
    PlaySound("SndHitButton", 1, nullptr);
    m_bCollapsed = m_bCollapsed ? 0 : 1;
    // Without a host only the flag and the arrow change. The width goes out before LayoutAgain so
    // that the new layout can use it: 0 when folded, the host's own figure when unfolded.
    if (m_host) {
        m_host->SetSidePanelWidth(m_bCollapsed ? 0 : m_host->CalcSidePanelWidth());
        m_host->LayoutAgain();
    }
    DrawArrow(0);
}

uint32_t CSplitterBar::OnMessage(const ObjectEvent* ev) {
    switch (ev->code) {
    case Wire(SplitterEvent::ArrowEnter):
        if (m_pArrow) {
            DrawArrow(1);
            PlaySound("SndTouchButton", 1, nullptr);
        }
        return 1;
    case Wire(SplitterEvent::ArrowLeave):
        if (m_pArrow) DrawArrow(0);
        return 1;
    case Wire(SplitterEvent::Toggle):
        Toggle();
        return 1;
    default:
        return VisualObject::HandleEvent(ev);
    }
}
