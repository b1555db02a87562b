/*
 * A scroll bar that paints its track and thumb from skin pictures and turns pointer input into
 * scroll positions. OnEvent routes drags and track presses to handlers that compute a clamped
 * position, store it through SetRange and only then tell the owner, so the owner reads the new
 * numbers. The two pictures are kept in the object, so Redraw can repaint at any length. The
 * functions at the end pick the picture names, from settings or defaults, and assemble a complete
 * bar.
 */
#include "engine/widgets/skin/list_scroll_bar.h"

#include <cmath>

#include "engine/core/surface_entity.h"
#include "engine/graphics/image_descriptor.h"
#include "engine/widgets/widget_support.h"

namespace {
// The order is fixed: five vertical names, then five horizontal, each as track, thumb, pattern,
// and the two end buttons. ScrollBarPictureName indexes it by setting and CreatePanelScrollBar by
// offsets 0 to 4.
constexpr const char* kScrollDefaults[10] = {
    "ScrollBar_VertBack",    "ScrollBar_VertBtn",      "ScrollBar_VertPattern", "ScrollBar_VertUpBtn",
    "ScrollBar_VertDownBtn", "ScrollBar_HorzBack",     "ScrollBar_HorzBtn",     "ScrollBar_HorzPattern",
    "ScrollBar_HorzLeftBtn", "ScrollBar_HorzRightBtn",
};

}  // namespace

void CSkinScrollBar::SetRange(double position, double page, double total, double step) {
    SetScroll(position, page, total, step);
}

void CSkinScrollBar::SetScroll(double position, double page, double total, double step) {
    // The base class sets the numbers and the thumb first; the rest only corrects the case where
    // the page holds everything. A total of 0 keeps the base's result.
    ScrollBar::SetScroll(position, page, total, step);
    SurfaceEntity* track = GetTrack();
    SurfaceEntity* thumb = GetThumb();
    if (total == 0 || !track || !thumb || total - page > 0) return;
    // Nothing to scroll: the thumb fills the track from its start, never beyond its end.
    const bool vertical = IsVertical();
    const double length = vertical ? track->GetHeight() : track->GetWidth();
    const double along = vertical ? thumb->GetHeight() : thumb->GetWidth();
    // A thumb of 16 on a track of 12 is cut to 12. Tracks under one pixel are left alone, since
    // the length is cut to a whole number and would become 0.
    if (along > length && length >= 1) {
        if (vertical) {
            thumb->Resize(static_cast<int32_t>(thumb->GetWidth()), static_cast<int32_t>(length));
            thumb->SetSize(thumb->GetWidth(), length);
        } else {
            thumb->Resize(static_cast<int32_t>(length), static_cast<int32_t>(thumb->GetHeight()));
            thumb->SetSize(length, thumb->GetHeight());
        }
        // The thumb's picture was fitted to the old length, so it is painted again.
        Redraw();
    }
    if (vertical)
        thumb->MoveTo(track->GetX(), track->GetTop() + 1 + thumb->GetHeight() / 2);
    else
        thumb->MoveTo(track->GetLeft() + 1 + thumb->GetWidth() / 2, track->GetY());
    thumb->Refresh();
}

void CSkinScrollBar::SetTrackPicture(PictureInfo picture) {
    m_track = picture;
    ScrollBar::SetTrackPicture(picture);
}

void CSkinScrollBar::SetThumbPicture(PictureInfo picture) {
    m_thumb = picture;
    // The kept copy starts in the normal state; OnEvent changes this frame later. The base class
    // gets the picture as passed.
    m_thumb.frame = 0;
    ScrollBar::SetThumbPicture(picture);
}

// Paints the picture in three parts along the bar, so that its ends keep their shape, and
// stretches it across to the surface's thickness. Without a usable picture a black border stands
// in.
void CSkinScrollBar::DrawSkin(SurfaceEntity* s, const PictureInfo& skin) {
    if (!s) return;
    s->Clear();
    PictureInfo pic = skin;
    if (!pic.image || !widgets::ClampToFrame(&pic)) {
        s->DrawBorder(0x000000, 1);
        s->Refresh();
        return;
    }
    const bool vertical = IsVertical();
    const int32_t size = vertical ? pic.height : pic.width;
    const int32_t across = vertical ? pic.width : pic.height;
    const int32_t length = vertical ? s->GetSurfaceHeight() : s->GetSurfaceWidth();
    const int32_t thick = vertical ? s->GetSurfaceWidth() : s->GetSurfaceHeight();
    // The first two values are a start and length in the picture, the last two on the surface,
    // both along the bar. This lets one set of sums serve both directions.
    auto part = [&](int32_t from, int32_t n, int32_t at, int32_t len) {
        if (n <= 0 || len <= 0) return;
        if (vertical)
            widgets::DrawPicturePart(s, pic, pic.srcX, pic.srcY + from, across, n, 0, at, thick, len);
        else
            widgets::DrawPicturePart(s, pic, pic.srcX + from, pic.srcY, n, across, at, 0, len, thick);
    };
    // Only the two middle pixels stretch. A picture of 21 on a length of 100 gives ends of 9 and
    // 10 with 81 pixels between them.
    if (length >= size) {
        const int32_t left = (size - 2) / 2, right = size - left - 2;
        part(0, left, 0, left);
        part(left, 2, left, length - left - right);
        part(size - right, right, length - right, right);
    } else {
        // Too short for the whole picture: its middle is left out. A length of 15 takes 8 pixels
        // from the start and 7 from the end.
        const int32_t first = (length + 1) / 2, second = length - first;
        part(0, first, 0, first);
        part(size - second, second, length - second, second);
    }
    s->Refresh();
}

void CSkinScrollBar::Redraw() {
    DrawSkin(GetTrack(), m_track);
    DrawSkin(GetThumb(), m_thumb);
}

void CSkinScrollBar::NotifyOwner() {
    // The numbers live on the stack and the event carries their address, so a receiver must copy
    // them and not keep the pointer.
    ScrollNumbers numbers{ScrollBar::GetPosition(), GetPage(), GetTotal()};
    const ObjectEvent ev{GetOwner(), EVT_SCROLL_CHANGED, reinterpret_cast<intptr_t>(&numbers), GetOrientation()};
    SendEvent(&ev);
}

void CSkinScrollBar::OnDrag(const InputState* s) {
    SurfaceEntity* track = GetTrack();
    SurfaceEntity* thumb = GetThumb();
    if (!s || !track || !thumb) return;
    const bool vertical = IsVertical();
    const double p = vertical ? widgets::PointerY(this, *s) : widgets::PointerX(this, *s);
    const double start = vertical ? track->GetTop() : track->GetLeft();
    const double end = vertical ? track->GetBottom() : track->GetRight();
    // A pointer beyond either end of the track is ignored, and the position stays as it was.
    if (p < start || p > end) return;
    const double range = GetTotal() - GetPage();
    // The thumb's free run; none (the minimum thumb fills a short track) leaves only position 0.
    const double run = vertical ? track->GetHeight() - thumb->GetHeight() : track->GetWidth() - thumb->GetWidth();
    double pos = 0.0;
    if (run > 0 && range > 0) {
        const double thumbStart = vertical ? thumb->GetTop() : thumb->GetLeft();
        // Maps the moved thumb's start onto the range. With a track of 100, a thumb of 20, a total
        // of 500 and a page of 100, the run is 80 and the range 400; a thumb at 20 moved by 4
        // gives 400 * 24 / 80 = 120.
        pos = range * (thumbStart + (vertical ? s->dy : s->dx) - start) / run;
    }
    if (pos > range) pos = range;
    // Must follow the upper limit: when the page exceeds the total the range is negative, and this
    // brings the position back to 0. The negated test catches NaN too.
    if (!(pos > 0)) pos = 0;
    SetRange(pos, GetPage(), GetTotal(), -1.0);
    NotifyOwner();
}

void CSkinScrollBar::OnTrackPress(const InputState* s) {
    SurfaceEntity* track = GetTrack();
    if (!s || !track) return;
    const bool vertical = IsVertical();
    const double p = vertical ? widgets::PointerY(this, *s) : widgets::PointerX(this, *s);
    const double start = vertical ? track->GetTop() : track->GetLeft();
    const double length = vertical ? track->GetHeight() : track->GetWidth();
    if (length <= 0) return;
    // Here the whole track stands for the total, not just the thumb's free run. On a track of 100
    // with a total of 500 and a page of 100, a press at 30 gives 150; one at 90 gives 450, cut to
    // 400.
    double pos = std::trunc((p - start) * GetTotal() / length);
    const double range = GetTotal() - GetPage();
    if (pos > range) pos = std::trunc(range);
    if (!(pos > 0)) pos = 0;
    SetRange(pos, GetPage(), GetTotal(), -1.0);
    NotifyOwner();
}

uint32_t CSkinScrollBar::OnEvent(const ObjectEvent* ev) {
    // The thumb's frame is its state: 0 normal, 1 pointer over it, 2 pressed.
    if (ev && ev->code >= UIE_SCROLL_THUMB_ENTER && ev->code <= UIE_SCROLL_THUMB_CLICK) {
        // Indexed by distance from the first code, so the four thumb codes must stay consecutive
        // and in this order. The event still goes on to the base class below.
        static const int32_t frames[] = {1, 0, 2, 1};
        m_thumb.frame = frames[ev->code - UIE_SCROLL_THUMB_ENTER];
    }
    if (ev && ev->code == UIE_SCROLL_THUMB_DRAG) {
        // The event's p2 carries the input state's address. Returning here keeps the base class
        // from handling the same drag as well.
        OnDrag(reinterpret_cast<const InputState*>(ev->p2));
        return 1;
    }
    if (ev && ev->code == UIE_SCROLL_TRACK_PRESS) {
        OnTrackPress(reinterpret_cast<const InputState*>(ev->p2));
        return 1;
    }
    return ScrollBar::OnEvent(ev);
}

std::string ScrollBarPictureName(SceneObject* from, int32_t key) {
    if (key < CFG_SCROLLBAR_VERT_BACK || key > CFG_SCROLLBAR_VERT_BACK + 9) return {};
    const char* set = from ? from->GetConfigString(key) : nullptr;
    // A missing or empty setting falls back to the default, as does a null object. Offset 6, for
    // example, gives ScrollBar_HorzBtn.
    return set && *set ? set : kScrollDefaults[key - CFG_SCROLLBAR_VERT_BACK];
}

// The first setting is the track's; the next four must be the thumb, the pattern and the two end
// buttons of the same direction. Returns null without an owner or when the bar cannot be attached.
CSkinScrollBar* CreatePanelScrollBar(SceneObject* owner, int32_t firstSetting, int vertical) {
    auto* bar = owner ? AddAttachedChild<CSkinScrollBar>(owner) : nullptr;
    if (!bar) return nullptr;
    auto picture = [&](int offset) {
        PictureInfo pic{};
        owner->GetPictureInfo(&pic, ScrollBarPictureName(owner, firstSetting + offset).c_str(), 0);
        return pic;
    };
    const PictureInfo track = picture(0);
    // The track picture decides the bar's thickness, 16 without one. The length of 100 is only a
    // start value.
    const int thick = track.image ? (vertical ? track.width : track.height) : 16;
    if (vertical)
        bar->Create(owner->GetId(), thick, 100, 1, 0);
    else
        bar->Create(owner->GetId(), 100, thick, 0, 0);
    bar->SetTrackSkin(track);
    bar->SetThumbSkin(picture(1));
    bar->SetGrip(picture(2));
    if (vertical) {
        bar->CreateUpButton(picture(3));
        bar->CreateDownButton(picture(4));
    } else {
        bar->CreateLeftButton(picture(3));
        bar->CreateRightButton(picture(4));
    }
    return bar;
}
