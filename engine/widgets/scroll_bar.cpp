/*
 * Builds a scroll bar from a track surface, a thumb surface and optional grip and arrow pictures,
 * and converts between pointer places and content positions. The two surfaces send their mouse
 * events to the bar's own id, so they arrive in OnEvent. A press or drag there becomes a position,
 * which goes through SetScroll and then to the owner by NotifyOwner. SetScroll is the one place
 * that stores the numbers and lays out thumb and arrows, so resizing and adding an arrow call it
 * again with the stored values. Create has to come first: the parts are null until then, and the
 * arrows take their target from the owner id it stores.
 */
#include "engine/widgets/scroll_bar.h"

#include <algorithm>
#include <cmath>
#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/button.h"
#include "engine/widgets/widget_support.h"

namespace {

constexpr uint32_t THUMB_BACKGROUND = 0x808080;
constexpr uint32_t TRACK_BACKGROUND = 0x808040;

// The picture over the whole surface along one axis, its two end caps kept (each as long as
// the anchor offset plus half the picture) and its middle stretched. Parts that the picture
// does not have are not drawn.
void DrawStretched(SurfaceEntity* s, const PictureInfo& pic, bool vertical) {
    // The clamping works on a copy, so the caller's picture keeps its values.
    PictureInfo info = pic;
    if (!widgets::ClampToFrame(&info)) return;
    const int32_t size = vertical ? info.height : info.width;
    const int32_t across = vertical ? info.width : info.height;
    const int32_t anchor = vertical ? info.image->anchorY : info.image->anchorX;
    const int32_t length = vertical ? s->GetSurfaceHeight() : s->GetSurfaceWidth();
    const int32_t thick = vertical ? s->GetSurfaceWidth() : s->GetSurfaceHeight();
    // A picture 20 long with anchor -4 gets caps of 6 and leaves 8 to stretch. With anchor 0 the
    // cap of 10 is cut to 9 below, which leaves 2.
    int32_t cap = anchor + (size + 1) / 2;
    // Without an anchor offset the two halves would meet and leave no middle to stretch: the track
    // would show its ends only, with nothing between the arrows.
    if (anchor <= 0 && size > 2) cap = std::min(cap, (size - 1) / 2);
    // Takes source start and length, then target start and length, along the bar's axis. Empty or
    // negative lengths are dropped here, so the callers need not check them.
    auto slice = [&](int32_t from, int32_t n, int32_t at, int32_t len) {
        if (n <= 0 || len <= 0) return;
        if (vertical)
            widgets::DrawPicturePart(s, info, info.srcX, info.srcY + from, across, n, 0, at, thick, len);
        else
            widgets::DrawPicturePart(s, info, info.srcX + from, info.srcY, n, across, at, 0, len, thick);
    };
    // With caps of 6 on a surface 100 long, the 8 in the middle are stretched to 88 and the caps
    // stay unscaled.
    if (length > 2 * cap) {
        slice(0, cap, 0, cap);
        slice(cap, size - 2 * cap, cap, length - 2 * cap);
        slice(size - cap, cap, length - cap, cap);
    } else {
        // Too short for both caps: each end is cut instead of squeezed. A length of 9 takes 5 from
        // the picture's start and 4 from its end.
        const int32_t first = (length + 1) / 2, second = length - first;
        slice(0, first, 0, first);
        slice(size - second, second, length - second, second);
    }
}

// A part without a picture shows its background colour with a black frame.
void DrawPart(SurfaceEntity* s, const PictureInfo& pic, bool vertical) {
    if (!s) return;
    s->Clear();
    if (pic.image)
        DrawStretched(s, pic, vertical);
    else
        s->DrawBorder(0x000000, 1);
    s->Refresh();
}

}  // namespace

void ScrollBar::Create(uint32_t owner, int32_t width, int32_t height, int32_t vertical, int32_t spare) {
    m_owner = owner;
    m_vertical = vertical;
    m_spare = spare;
    const uint32_t id = GetId();

    m_thumb = CreateSurface(width, height, SURFACE_KEY_COLOUR);
    if (m_thumb) {
        m_thumb->SetBackground(THUMB_BACKGROUND);
        const uint32_t codes[] = {EVT_MOUSE_ENTER, EVT_MOUSE_LEAVE, EVT_LBUTTON_DOWN, EVT_CLICK, EVT_DRAG};
        // The event code is computed from the index, so this array must keep the order of the
        // UIE_SCROLL_THUMB_ constants and those must stay consecutive: entry 4, EVT_DRAG, gives
        // 80000006.
        for (uint32_t i = 0; i < 5; ++i) m_thumb->BindEvent(codes[i], id, UIE_SCROLL_THUMB_ENTER + i, 0, 0);
    }
    m_track = CreateSurface(width, height, SURFACE_KEY_COLOUR);
    if (m_track) {
        m_track->SetBackground(TRACK_BACKGROUND);
        m_track->BindEvent(EVT_LBUTTON_DOWN, id, UIE_SCROLL_TRACK_PRESS, 0, 0);
        SetInner(m_track, CF_FOLLOW_ALL);
        if (m_thumb) {
            // The thumb lies just above the track and follows it in all but size, since SetScroll
            // works out the thumb's length itself.
            m_thumb->SetZ(m_track->GetZ() + 0.1);
            m_track->AttachComponent(m_thumb, CF_FOLLOW_ALL_BUT_SIZE);
        }
    }
    Redraw();
}

void ScrollBar::SetGripPicture(PictureInfo picture) {
    if (!m_thumb) return;
    // A later call only swaps the picture; the grip is created and attached to the thumb once.
    if (m_grip) {
        m_grip->SetPicture(&picture, true);
        m_grip->Refresh();
        return;
    }
    m_grip = CreatePicture(&picture);
    if (!m_grip) return;
    m_grip->MoveTo(m_thumb->GetX(), m_thumb->GetY());
    m_grip->SetZ(m_thumb->GetZ() + 0.5);
    // The grip takes over the thumb's present state, so adding one to a hidden bar does not make
    // it appear alone.
    if (m_thumb->IsActive()) m_grip->Activate();
    m_grip->Refresh();
    m_thumb->AttachComponent(m_grip, FOLLOW_GRIP);
}

Button* ScrollBar::MakeArrow(PictureInfo picture, uint32_t code) {
    auto* b = new Button;
    AddChild(b);
    if (!b->IsAttached()) {
        delete b;
        return nullptr;
    }
    // The command is addressed to the owner, not to the bar, so an arrow press does not pass
    // through OnEvent and leaves the position unchanged until the owner sets it.
    const ObjectEvent command{m_owner, code, 0, 0};
    b->Create(picture, &command, 0, EF_PIXEL_HIT);
    if (m_track) {
        b->SetZ(m_track->GetZ() + 0.1);
        if (m_track->IsActive()) b->Activate();
        m_track->AttachComponent(b, CF_FOLLOW_ALL_BUT_SIZE);
    }
    return b;
}

void ScrollBar::CreateUpButton(PictureInfo picture) {
    // Up and left share the first slot, down and right the second. A call that does not fit the
    // bar's direction, or whose slot is taken, does nothing.
    if (m_vertical == 0 || m_firstButton) return;
    m_firstButton = MakeArrow(picture, EVT_SCROLL_UP);
    // Repeats the layout with the stored numbers to put the new arrow in its place; -1 keeps the
    // step.
    SetScroll(m_position, m_page, m_total, -1.0);
}

void ScrollBar::CreateDownButton(PictureInfo picture) {
    if (m_vertical == 0 || m_secondButton) return;
    m_secondButton = MakeArrow(picture, EVT_SCROLL_DOWN);
    SetScroll(m_position, m_page, m_total, -1.0);
}

void ScrollBar::CreateLeftButton(PictureInfo picture) {
    if (m_vertical == 1 || m_firstButton) return;
    m_firstButton = MakeArrow(picture, EVT_SCROLL_LEFT);
    SetScroll(m_position, m_page, m_total, -1.0);
}

void ScrollBar::CreateRightButton(PictureInfo picture) {
    if (m_vertical == 1 || m_secondButton) return;
    m_secondButton = MakeArrow(picture, EVT_SCROLL_RIGHT);
    SetScroll(m_position, m_page, m_total, -1.0);
}

void ScrollBar::SetTrackPicture(PictureInfo picture) {
    // The key colour replaces the plain fill, so the picture is not drawn over the default track
    // colour.
    if (m_track) m_track->SetBackground(SURFACE_KEY_COLOUR);
    m_trackPicture = picture;
    Redraw();
}

void ScrollBar::SetThumbPicture(PictureInfo picture) {
    if (m_thumb) {
        const int32_t h = int32_t(m_thumb->GetHeight());
        m_thumb->Resize(picture.width, h);
        m_thumb->SetSize(picture.width, h);
        m_thumb->SetBackground(SURFACE_KEY_COLOUR);
    }
    m_thumbPicture = picture;
    Redraw();
}

int32_t ScrollBar::GetTotalLength() {
    if (!m_track) return 0;
    auto along = [&](SceneEntity* e) { return int32_t(m_vertical ? e->GetHeight() : e->GetWidth()); };
    int32_t n = along(m_track);
    if (m_firstButton) n += along(m_firstButton);
    if (m_secondButton) n += along(m_secondButton);
    return n;
}

int32_t ScrollBar::GetThumbLength() {
    if (!m_thumb) return 0;
    return int32_t(m_vertical ? m_thumb->GetHeight() : m_thumb->GetWidth());
}

void ScrollBar::SetStep(double step) {
    if (step > 0) m_step = step;
}

// The thumb's length is to the track as page is to total, and its place within the remaining
// travel is as position is to total - page. For a track from 100 to 300 with page 50, total 200
// and position 75, the thumb is 50 long, its centre is 150 * 75 / 150 + 100 + 25 = 200, and it
// covers 175 to 225.
void ScrollBar::SetScroll(double position, double page, double total, double step) {
    m_position = position;
    m_page = page;
    m_total = total;
    // The numbers are stored even when nothing can be laid out. A total of 0 would divide by zero
    // below, so the step, the thumb and the arrows all stay as they are.
    if (total == 0 || !m_track || !m_thumb) return;
    SetStep(step);

    const bool vertical = m_vertical != 0;
    const double start = vertical ? m_track->GetTop() : m_track->GetLeft();
    const double end = vertical ? m_track->GetBottom() : m_track->GetRight();
    const double length = vertical ? m_track->GetHeight() : m_track->GetWidth();
    double thumbLength = length * page / total;
    // Long content would shrink the thumb until it could hardly be grabbed.
    if (thumbLength < m_minThumbLength) thumbLength = m_minThumbLength;

    if (vertical) {
        const double w = m_thumb->GetWidth();
        m_thumb->Resize(int32_t(w), int32_t(thumbLength));
        m_thumb->SetSize(w, thumbLength);
    } else {
        const double h = m_thumb->GetHeight();
        m_thumb->Resize(int32_t(thumbLength), int32_t(h));
        m_thumb->SetSize(thumbLength, h);
    }
    Redraw();

    // The real size is read back, so a thumb held at its minimum length still travels exactly from
    // end to end.
    const double along = vertical ? m_thumb->GetHeight() : m_thumb->GetWidth();
    const double half = along / 2;
    double centre = start + half;
    // When the page equals the total there is no travel to divide by; the centre keeps its
    // starting value.
    if (total != page) centre = (length - along) * position / (total - page) + start + half;
    // Keeps a gap of 1 at the start. The check against the end comes second and wins, so a thumb
    // as long as the track does not stick out.
    if (start + 1 > centre - half) centre = start + 1 + half;
    if (end < centre + half || page == total) centre = end - half;

    if (vertical)
        m_thumb->MoveTo(m_track->GetX(), centre);
    else
        m_thumb->MoveTo(centre, m_track->GetY());
    m_thumb->Refresh();
    // The arrows sit outside the track with their inner edges on its ends: a first arrow 16 high
    // has its centre 8 above the track's top.
    if (m_firstButton) {
        if (vertical)
            m_firstButton->MoveTo(m_track->GetX(), start - m_firstButton->GetHeight() / 2);
        else
            m_firstButton->MoveTo(start - m_firstButton->GetWidth() / 2, m_track->GetY());
        m_firstButton->Refresh();
    }
    if (m_secondButton) {
        if (vertical)
            m_secondButton->MoveTo(m_track->GetX(), end + m_secondButton->GetHeight() / 2);
        else
            m_secondButton->MoveTo(end + m_secondButton->GetWidth() / 2, m_track->GetY());
        m_secondButton->Refresh();
    }
}

void ScrollBar::SetSize(double width, double height) {
    if (!m_track) {
        VisualObject::SetSize(width, height);
        return;
    }
    const bool vertical = m_vertical != 0;
    int32_t length = int32_t(vertical ? height : width);
    // The given size includes the arrows: a height of 200 with two arrows of 16 leaves 168 for the
    // track. If nothing is left, the old size stays.
    for (Button* b : {m_firstButton, m_secondButton})
        if (b) length = int32_t(length - (vertical ? b->GetHeight() : b->GetWidth()));
    if (length <= 0) return;
    if (vertical) {
        m_track->Resize(int32_t(width), length);
        m_track->SetSize(width, length);
    } else {
        m_track->Resize(length, int32_t(height));
        m_track->SetSize(length, height);
    }
    m_track->Refresh();
    // The thumb and the arrows depend on the track's ends, so they are laid out again after it
    // changes.
    SetScroll(m_position, m_page, m_total, -1.0);
}

void ScrollBar::NotifyOwner() {
    // The numbers live on the stack, so the owner must copy what it wants to keep.
    ScrollNumbers numbers{m_position, m_page, m_total};
    const ObjectEvent ev{m_owner, EVT_SCROLL_CHANGED, reinterpret_cast<intptr_t>(&numbers), 0};
    SendEvent(&ev);
}

void ScrollBar::Redraw() {
    DrawPart(m_track, m_trackPicture, m_vertical != 0);
    DrawPart(m_thumb, m_thumbPicture, m_vertical != 0);
}

void ScrollBar::SetThumbLook(int32_t look) {
    // The look is the thumb picture's frame: 0 at rest, 1 under the pointer, 2 pressed.
    m_thumbPicture.frame = look;
    Redraw();
}

void ScrollBar::OnTrackPress(const InputState* s) {
    if (!s || !m_track) return;
    const bool vertical = m_vertical != 0;
    const double p = vertical ? widgets::PointerY(this, *s) : widgets::PointerX(this, *s);
    const double start = vertical ? m_track->GetTop() : m_track->GetLeft();
    const double length = vertical ? m_track->GetHeight() : m_track->GetWidth();
    if (length <= 0) return;
    // The pressed point becomes the start of the page, not its middle. On a track 200 long with
    // total 1000, a press 50 from the start gives 250. With page 100, a press at 190 gives 950,
    // which is cut to 900 so that the last page stays full.
    double pos = std::trunc((p - start) * m_total / length);
    if (pos < 0) pos = 0;
    if (pos > m_total - m_page) pos = std::trunc(m_total - m_page);
    SetScroll(pos, m_page, m_total, -1.0);
    NotifyOwner();
}

void ScrollBar::OnThumbDrag(const InputState* s) {
    if (!s || !m_track || !m_thumb) return;
    const bool vertical = m_vertical != 0;
    const double p = vertical ? widgets::PointerY(this, *s) : widgets::PointerX(this, *s);
    const double start = vertical ? m_track->GetTop() : m_track->GetLeft();
    const double end = vertical ? m_track->GetBottom() : m_track->GetRight();
    // Movement is ignored while the pointer is beyond the track's ends.
    if (p < start || p > end) return;
    const double thumbStart = vertical ? m_thumb->GetTop() : m_thumb->GetLeft();
    const double free =
        (vertical ? m_track->GetHeight() - m_thumb->GetHeight() : m_track->GetWidth() - m_thumb->GetWidth());
    double pos = 0.0;
    // A thumb as long as the track leaves nothing to choose.
    if (free != 0) pos = (thumbStart + (vertical ? s->dy : s->dx) - start) * (m_total - m_page) / free;
    if (pos > m_total - m_page) pos = m_total - m_page;
    if (pos < 0 || std::isnan(pos)) pos = 0;
    SetScroll(pos, m_page, m_total, -1.0);
    NotifyOwner();
}

uint32_t ScrollBar::OnEvent(const ObjectEvent* ev) {
    if (!ev) return 1;
    // Only the press and drag cases read this as input state, and their handlers check it for
    // null.
    const auto* s = reinterpret_cast<const InputState*>(ev->p2);
    switch (ev->code) {
    case UIE_SCROLL_THUMB_ENTER:
        SetThumbLook(1);
        return 1;
    case UIE_SCROLL_THUMB_LEAVE:
        SetThumbLook(0);
        return 1;
    case UIE_SCROLL_THUMB_PRESS:
        SetThumbLook(2);
        return 1;
    case UIE_SCROLL_THUMB_CLICK:
        SetThumbLook(1);
        return 1;
    case UIE_SCROLL_TRACK_PRESS:
        OnTrackPress(s);
        return 1;
    case UIE_SCROLL_THUMB_DRAG:
        OnThumbDrag(s);
        return 1;
    default:
        // The base class is named explicitly because this class's HandleEvent calls OnEvent; an
        // unqualified call would recurse without end.
        return VisualObject::HandleEvent(ev);
    }
}
