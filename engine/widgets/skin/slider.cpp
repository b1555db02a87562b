/*
 * Runs a slider over the positions 0 to 100, built from a track, a thumb and a small number label.
 * The parts send their mouse events to the slider, where HandleEvent turns a drag or a press on
 * the track into a position and passes it to Commit, which stores it, redraws and tells the owner.
 * SetPos stores and redraws without telling the owner. CMahjongSlider adds a fill that rises from
 * the track's bottom to the current position.
 */
#include "engine/widgets/skin/slider.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/surface_entity.h"
#include "engine/widgets/widget_support.h"

namespace {

constexpr uint32_t kLabelBack = 0xF7F2F1;
constexpr uint32_t kLabelText = 0x575757;
constexpr int32_t kLabelW = 25, kLabelH = 20;
constexpr int32_t kStep = 20;

// Takes 64 bits so that a caller's sum or difference is clamped before it is narrowed.
int32_t ClampPos(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, 100)); }

}  // namespace

void CSlider::Create(const PictureInfo& track, const PictureInfo& thumb, int32_t orientation, const ObjectEvent* change,
                     int32_t position, int32_t enabled) {
    m_trackPicture = track;
    m_thumbPicture = thumb;
    m_orientation = orientation;
    m_enabled = enabled ? 1 : 0;
    // A starting position out of range becomes 0; it is not moved to the nearer end.
    m_pos = position >= 0 && position <= 100 ? position : 0;
    if (change) m_change = *change;

    // A picture that is missing still gives the parts a pixel, so the slider stays usable.
    m_track = CreateSurface(std::max(1, track.width), std::max(1, track.height), SURFACE_KEY_COLOUR);
    m_thumb = CreateSurface(std::max(1, thumb.width), std::max(1, thumb.height), SURFACE_KEY_COLOUR);
    m_label = CreateSurface(kLabelW, kLabelH, SURFACE_KEY_COLOUR);
    const uint32_t id = GetId();
    if (m_thumb) {
        // The parts' events carry the slider's id as target, so they all arrive in HandleEvent
        // under the slider's own codes.
        m_thumb->BindEvent(EVT_MOUSE_ENTER, id, UIE_SLIDER_THUMB_ENTER, 0, 0);
        m_thumb->BindEvent(EVT_MOUSE_LEAVE, id, UIE_SLIDER_THUMB_LEAVE, 0, 0);
        m_thumb->BindEvent(EVT_LBUTTON_DOWN, id, UIE_SLIDER_THUMB_PRESS, 0, 0);
        m_thumb->BindEvent(EVT_CLICK, id, UIE_SLIDER_THUMB_CLICK, 0, 0);
        m_thumb->BindEvent(EVT_DRAG, id, UIE_SLIDER_THUMB_DRAG, 0, 0);
    }
    if (m_track) {
        m_track->MoveTo(SceneEntity::GetX(), SceneEntity::GetY());
        m_track->SetZ(SceneEntity::GetZ());
        m_track->BindEvent(EVT_LBUTTON_DOWN, id, UIE_SLIDER_TRACK_PRESS, 0, 0);
        SetInner(m_track, CF_FOLLOW_ALL);
    }
    if (m_label) {
        m_label->SetBackground(kLabelBack);
        m_label->SetFont(12, 400, WIDGET_FACE);
        m_label->SetTextColour(kLabelText, 1.0);
        if (m_track) m_label->SetZ(m_track->GetZ() + 0.2);
        m_label->Deactivate();
    }
    if (m_thumb && m_track) {
        // The thumb lies above the track and the label above both; CMahjongSlider puts its fill
        // between track and thumb at + 0.05.
        m_thumb->SetZ(m_track->GetZ() + 0.1);
        // The label shows only while the pointer is on the thumb, not whenever the slider does.
        if (m_label) m_thumb->AttachComponent(m_label, CF_FOLLOW_ALL & ~CF_ACTIVATE);
        m_track->AttachComponent(m_thumb, CF_FOLLOW_ALL);
    }
    Redraw();
}

void CSlider::DrawTrack() {
    if (!m_track) return;
    m_track->Clear();
    m_track->DrawPicture(&m_trackPicture, 0, 0, -1, -1, 0.0, 1.0);
    if (!m_enabled) m_track->Tint(0x000000, 0.2);
    m_track->Refresh();
}

void CSlider::DrawThumb() {
    if (!m_thumb) return;
    m_thumb->Clear();
    m_thumb->DrawPicture(&m_thumbPicture, 0, 0, -1, -1, 0.0, 1.0);
    // Disabled wins over hover, so a disabled thumb looks the same with the pointer on it.
    if (!m_enabled)
        m_thumb->Tint(0x000000, 0.2);
    else if (m_hover)
        m_thumb->Tint(HoverTint(), HoverAmount());
    m_thumb->Refresh();
}

// Centres the thumb on the position, so at either end half of it reaches past the track. GetPos
// serves as a fraction of the track: a quarter of a track 200 high puts the thumb 50 above the
// bottom.
void CSlider::PlaceThumb() {
    if (!m_thumb) return;
    const double x = m_orientation == SLIDER_VERTICAL ? GetX() : GetLeft() + GetPos() * m_trackPicture.width;
    const double y = m_orientation == SLIDER_VERTICAL ? GetBottom() - GetPos() * m_trackPicture.height : GetY();
    m_thumb->MoveTo(x, y);
    // The label is also placed by its centre. Beside a vertical slider 18 pixels leave about 5
    // between the label, 25 wide, and the thumb; above a horizontal one the gap is 2.
    if (m_label && m_orientation == SLIDER_VERTICAL)
        m_label->MoveTo(m_thumb->GetLeft() - 18, m_thumb->GetY());
    else if (m_label)
        m_label->MoveTo(m_thumb->GetX(), m_thumb->GetTop() - kLabelH / 2 - 2);
    m_thumb->Refresh();
}

void CSlider::DrawLabel() {
    if (!m_label) return;
    m_label->Clear();
    m_label->DrawRect(1, 1, 23, 18, false);
    m_label->DrawTextCentred(12, 10, FormatMarkup("%d", m_pos));
    m_label->Refresh();
}

void CSlider::ShowLabel(bool show) {
    if (!m_label) return;
    // The number is drawn before the label appears, so an outdated one never shows. If any
    // condition fails, the label is hidden even when show is true.
    if (show && m_enabled && ShowsLabel()) {
        DrawLabel();
        m_label->Activate();
    } else {
        m_label->Deactivate();
    }
    m_label->Refresh();
}

void CSlider::Redraw() {
    DrawTrack();
    DrawThumb();
    PlaceThumb();
    Refresh();
    if (!m_label) return;
    if (!m_enabled) ShowLabel(false);
    // Keeps the number in step while the thumb is dragged with the label showing.
    if (m_label->IsActive()) DrawLabel();
}

void CSlider::SetPos(int32_t value) {
    // A value out of range is ignored and not clamped, unlike in Commit.
    if (value < 0 || value > 100) return;
    m_pos = value;
    Redraw();
}

void CSlider::NotifyChanged() {
    if (m_change.target == 0) return;
    ObjectEvent ev = m_change;
    // Parameter 1 is the address of the position, not its value, and replaces what the owner put
    // there. The receiver reads an int32_t through it while the slider exists.
    ev.p1 = reinterpret_cast<intptr_t>(&m_pos);
    SendEvent(&ev);
}

int32_t CSlider::DragPosition(int32_t px, int32_t py) {
    if (!m_track || !m_thumb) return m_pos;
    const bool vertical = m_orientation == SLIDER_VERTICAL;
    const double c = vertical ? m_thumb->GetY() : m_thumb->GetX();
    const double lo = vertical ? m_track->GetTop() : m_track->GetLeft();
    const double hi = vertical ? m_track->GetBottom() : m_track->GetRight();
    // While the thumb's centre is off the track, the drag leaves the position alone.
    if (c < lo || c > hi) return m_pos;
    // A track of no length has no positions to choose from.
    const int32_t length = static_cast<int32_t>(vertical ? m_track->GetHeight() : m_track->GetWidth());
    if (length <= 0) return m_pos;
    // Vertical positions count up from the bottom: with the bottom at 300 and a length of 200, a
    // pointer at 250 gives 25. A pointer past an end gives 0 or 100 through the clamp.
    const double v =
        vertical ? (m_track->GetBottom() - py) * 100.0 / length : (px - m_track->GetLeft()) * 100.0 / length;
    if (!std::isfinite(v)) return m_pos;
    // The inner clamp keeps the number within what an integer can hold, since converting a larger
    // double is undefined.
    return ClampPos(static_cast<int64_t>(std::trunc(std::clamp(v, -1e6, 1e6))));
}

// Moves one step of 20 towards the pointer and stops at the ends: 90 becomes 100. Upwards is more
// on a vertical slider. A press level with the thumb changes nothing.
int32_t CSlider::TrackPressPosition(int32_t px, int32_t py) {
    if (!m_thumb) return m_pos;
    if (m_orientation == SLIDER_VERTICAL) {
        if (py < m_thumb->GetTop()) return ClampPos(int64_t(m_pos) + kStep);
        if (py > m_thumb->GetBottom()) return ClampPos(int64_t(m_pos) - kStep);
    } else {
        if (px < m_thumb->GetLeft()) return ClampPos(int64_t(m_pos) - kStep);
        if (px > m_thumb->GetRight()) return ClampPos(int64_t(m_pos) + kStep);
    }
    return m_pos;
}

void CSlider::Commit(int32_t value) {
    value = ClampPos(value);
    // Drag events repeat while the pointer stays within one position, so the owner hears only of
    // real changes. The redraw precedes the event, so the slider already shows the value when the
    // owner reacts.
    if (value == m_pos) return;
    m_pos = value;
    Redraw();
    NotifyChanged();
}

uint32_t CSlider::HandleEvent(const ObjectEvent* ev) {
    if (!ev) return 1;
    // Points to an InputState only for the drag and track press codes; the other cases must not
    // read it.
    const auto* s = reinterpret_cast<const InputState*>(ev->p2);
    switch (ev->code) {
    case UIE_SLIDER_THUMB_ENTER:
        if (!m_enabled) return 1;
        m_hover = 1;
        DrawThumb();
        ShowLabel(true);
        return 1;
    case UIE_SLIDER_THUMB_LEAVE:
        if (!m_enabled) return 1;
        m_hover = 0;
        DrawThumb();
        ShowLabel(false);
        return 1;
    case UIE_SLIDER_THUMB_PRESS:
        if (m_enabled) ShowLabel(true);
        return 1;
    case UIE_SLIDER_THUMB_CLICK:
        ShowLabel(false);
        return 1;
    case UIE_SLIDER_THUMB_DRAG:
        if (m_enabled && s) Commit(DragPosition(widgets::PointerX(this, *s), widgets::PointerY(this, *s)));
        return 1;
    case UIE_SLIDER_TRACK_PRESS:
        if (m_enabled && s) Commit(TrackPressPosition(widgets::PointerX(this, *s), widgets::PointerY(this, *s)));
        return 1;
    default:
        return VisualObject::HandleEvent(ev);
    }
}

// ---- CMahjongSlider ----

void CMahjongSlider::Create(const PictureInfo& track, const PictureInfo& thumb, int32_t orientation,
                            const ObjectEvent* change, int32_t position, int32_t enabled) {
    GetPictureInfo(&m_fillPicture, "slider_fill", 0);
    m_fill = CreateSurface(std::max(1, m_fillPicture.width), std::max(1, m_fillPicture.height), SURFACE_KEY_COLOUR);
    CSlider::Create(track, thumb, orientation, change, position, enabled);
    // The fill can hang on the track only after the base Create has made it. The Redraw that
    // follows gives the fill its first size and place.
    if (m_fill && m_track) {
        m_fill->SetZ(m_track->GetZ() + 0.05);
        m_track->AttachComponent(m_fill, CF_FOLLOW_ALL);
        Redraw();
    }
}

void CMahjongSlider::Redraw() {
    CSlider::Redraw();
    if (m_fill && m_track) {
        const int32_t h = static_cast<int32_t>(m_track->GetHeight());
        // The fill works on the height alone, whatever the orientation. At a quarter of 200 rows f
        // is 50: the picture's rows 150 to 199 are drawn, centred 25 above the bottom. The picture
        // is thus expected to be as tall as the track.
        const int32_t f = std::clamp(static_cast<int32_t>(GetPos() * h), 0, std::max(0, h));
        m_fillHeight = f;
        const int32_t w = std::max(1, m_fillPicture.width);
        // At 0 the fill is one clear row: it still shows and hides with the track.
        const int32_t rows = std::max(1, f);
        m_fill->Resize(w, rows);
        m_fill->SetSize(w, rows);
        m_fill->Clear();
        if (f > 0) widgets::DrawPicturePart(m_fill, m_fillPicture, 0, h - f, m_fillPicture.width, f, 0, 0, w, f);
        m_fill->MoveTo(GetX(), GetBottom() - rows / 2);
        m_fill->SetZ(m_track->GetZ() + 0.05);
        m_fill->Refresh();
    }
    // Every redraw ends with the label hidden; entering or pressing the thumb shows it again.
    ShowLabel(false);
}

uint32_t CMahjongSlider::HandleEvent(const ObjectEvent* ev) { return CSlider::HandleEvent(ev); }
