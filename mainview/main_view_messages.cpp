// Message boxes, notices, the corner pop-up and the pictures over the table.
#include <algorithm>
#include <vector>

#include "engine/core/picture_entity.h"
#include "engine/graphics/image_descriptor.h"
#include "mainview/game_main_view.h"
#include "app/core/ui_events.h"
#include "engine/widgets/skin/system_message_box.h"

// Turns a box action into an event for a concrete object. A zero code gives the empty event. The
// target is the view itself unless the action names the board or the input bar; if that object
// does not exist, the target id is 0.
ObjectEvent CGameMainView::ToEvent(const BoxAction& action) {
    if (!action.code) return ObjectEvent{};
    uint32_t target = GetId();
    if (action.target == BoxTarget::GameBoard) target = m_pMainGame ? m_pMainGame->GetId() : 0;
    if (action.target == BoxTarget::InputBar) {
        SceneEntity* bar = FindObjectByName("InputBar");
        target = bar ? bar->GetId() : 0;
    }
    return MakeObjectEvent(target, action.code, action.p1, 0);
}

void CGameMainView::ShowMessageBox(const Markup& text, const BoxAction& ok, const BoxAction& cancel, int seconds,
                                   int style, const char* face) {
    // The targets are looked up when the box opens, not when a button is pressed, so a box keeps
    // the ids that were valid at that moment.
    const ObjectEvent okEv = ToEvent(ok), cancelEv = ToEvent(cancel);
    ShowMessageBoxEv(text, &okEv, &cancelEv, seconds, style, face);
}

CSystemMessageBox* CGameMainView::ShowMessageBoxEv(const Markup& text, const ObjectEvent* ok, const ObjectEvent* cancel,
                                                   int seconds, int style, const char* face) {
    // A negative stored count is taken as zero, so the count used here is at least 1. It is
    // written back at once so that the next box gets a higher one.
    const int32_t n = std::max(0, GetConfigInt(CFG_MSGBOX_COUNT)) + 1;
    SetConfigInt(CFG_MSGBOX_COUNT, n);
    auto* box = new CSystemMessageBox;
    AddChild(box);
    box->Setup(text, ok, cancel, seconds, style, face, nullptr, nullptr);
    box->Activate();
    box->SetDraggable(true);
    box->MoveTo(GetViewWidth() / 2.0, GetViewHeight() / 2.0);
    // Later boxes lie above earlier ones: count 3 gives 90006, count 4 gives 90008. PopUpNotice
    // shares the counter but steps by 10.
    box->SetZ(90000.0 + 2.0 * n);
    box->Refresh();
    SceneObject::PlaySound("Snd_msg", 1, nullptr);
    return box;
}

// Both buttons report to the view: OK sends the leave-and-close event, cancel the close-window
// event.
CSystemMessageBox* CGameMainView::ShowNotice(const Markup& text, int seconds, int style, const char* face) {
    const ObjectEvent ok = MakeObjectEvent(GetId(), Wire(UiEvent::ViewLeaveAndClose), 0, 0);
    const ObjectEvent cancel = MakeObjectEvent(GetId(), Wire(UiEvent::ViewCloseWindow), 0, 0);
    return ShowMessageBoxEv(text, &ok, &cancel, seconds, style, face);
}

CSystemMessageBox* CGameMainView::ShowLinkNotice(const Markup& text, const std::string& url, int signedFlag,
                                                 int seconds, int style, const char* face) {
    CSystemMessageBox* box = ShowNotice(text, seconds, style, face);
    if (box) box->SetLink(url, signedFlag);
    return box;
}

// Raises a ready-made box from below the window's edge to its resting place and records it, so
// that PlacePoppedUpNotices and KeepClearOfNotices can find it. Returns false for a null box.
bool CGameMainView::PopUpNotice(SceneEntity* box) {
    if (!box) return false;
    const int32_t n = std::max(0, GetConfigInt(CFG_MSGBOX_COUNT)) + 1;
    SetConfigInt(CFG_MSGBOX_COUNT, n);
    box->SetZ(90000.0 + 10.0 * n);
    const double W = GetViewWidth(), H = GetViewHeight(), w = box->GetWidth(), h = box->GetHeight();
    // Below the window while it rises: no obstacle to its own place.
    box->MoveTo(W - w / 2 - 4, H + h / 2);
    box->Activate();
    box->Refresh();
    int x = 0, y = 0;
    NoticeSpot(box, &x, &y);
    // The box starts at its resting x, so the glide is purely vertical. With a view 600 high and a
    // box 100 high it starts at centre y 650 and by default rests at 550.
    box->MoveTo(x, H + h / 2);
    box->Refresh();
    // The entry holds the box's id, not its pointer, so that a closed box can be detected later,
    // and the resting place, not the current position.
    m_poppedUp.push_back({box->GetId(), GlideTo(box, x, y, 15.0, 0.0, 15.0, nullptr), x, y});
    m_host->FlashWindow();
    return true;
}

// Gives the centre of the resting place. The default is the view's bottom-right corner: in an 800
// by 600 view a 200 by 100 box gets 696, 550. It stands when there are no board services or they
// find no free spot.
void CGameMainView::NoticeSpot(SceneEntity* box, int* x, int* y) {
    const double W = GetViewWidth(), H = GetViewHeight(), w = box->GetWidth(), h = box->GetHeight();
    *x = static_cast<int>(W - w / 2 - 4);
    *y = static_cast<int>(H - h / 2);
    // The board's bottom-right corner lies on the claim row and the hand's last tiles: the box
    // takes the nearest room that leaves them free.
    if (!m_boardServices) return;
    const EntityRect r = GetMainGameRect();
    int bx = static_cast<int>(r.right - w / 2 - 4), by = static_cast<int>(r.bottom - h / 2);
    if (m_boardServices->FindFreeSpot(static_cast<int>(w), static_cast<int>(h), &bx, &by)) {
        *x = bx;
        *y = by;
    }
}

void CGameMainView::PlacePoppedUpNotices() {
    // A new layout moves the claim row and the hand: an open box keeps clear of them as when it
    // rose; a box rising still rises to its new rest.
    std::vector<PoppedUp> open;
    // Rebuilds the list as it goes: boxes that are gone or inactive are dropped, the others are
    // stored with their new glide and resting place.
    for (const PoppedUp& p : m_poppedUp) {
        SceneEntity* box = FindObject(p.id);
        if (!box || !box->IsActive()) continue;
        int x = 0, y = 0;
        NoticeSpot(box, &x, &y);
        // More than one pixel below the new rest counts as rising. A box already at rest therefore
        // also glides if its new place is higher, and jumps if it is level or lower.
        const bool rising = box->GetY() - y > 1.0;
        // The old glide still heads for the old resting place and would pull against the new
        // position.
        if (p.glide) CancelAction(p.glide);
        uint64_t glide = 0;
        if (rising) {
            glide = GlideTo(box, x, y, 15.0, 0.0, 15.0, nullptr);
        } else {
            box->MoveTo(x, y);
            box->Refresh();
        }
        open.push_back({p.id, glide, x, y});
    }
    m_poppedUp = std::move(open);
}

void CGameMainView::KeepClearOfNotices(SceneEntity* box) {
    if (!box) return;
    struct Rect {
        double l, t, r, b;
        // The comparisons are strict, so rectangles that merely touch do not meet.
        bool Meets(const Rect& o) const { return l < o.r && o.l < r && t < o.b && o.t < b; }
    };
    const double w = box->GetWidth(), h = box->GetHeight(), gap = 4;
    auto at = [&](double x, double y) { return Rect{x - w / 2, y - h / 2, x + w / 2, y + h / 2}; };
    std::vector<Rect> notices;
    for (const PoppedUp& p : m_poppedUp) {
        SceneEntity* n = FindObject(p.id);
        if (!n || !n->IsActive()) continue;
        const double nw = n->GetWidth(), nh = n->GetHeight();
        // Built from the resting place, so the box also avoids the spot a notice is still rising
        // to.
        notices.push_back({p.x - nw / 2, p.y - nh / 2, p.x + nw / 2, p.y + nh / 2});
    }
    auto free = [&](const Rect& r) {
        for (const Rect& n : notices)
            if (r.Meets(n)) return false;
        return true;
    };
    const double x0 = box->GetX(), y0 = box->GetY();
    if (free(at(x0, y0))) return;
    const EntityRect area = GetMainGameRect();
    // Beside each notice: left, right, above, below, kept inside the board.
    double bestX = x0, bestY = y0, best = -1;
    for (const Rect& n : notices) {
        const double spots[4][2] = {
            {n.l - gap - w / 2, y0}, {n.r + gap + w / 2, y0}, {x0, n.t - gap - h / 2}, {x0, n.b + gap + h / 2}};
        for (const auto& s : spots) {
            // The upper bound is raised to the lower one because std::clamp needs them in order. A
            // box 900 wide on a board from 0 to 800 has bounds 450 and 350; both become 450 and it
            // lies against the left edge.
            const double x = std::clamp(s[0], area.left + w / 2, std::max(area.left + w / 2, area.right - w / 2));
            const double y = std::clamp(s[1], area.top + h / 2, std::max(area.top + h / 2, area.bottom - h / 2));
            const double d = (x - x0) * (x - x0) + (y - y0) * (y - y0);
            // Clamping can push a spot back onto a notice, so it is tested again. Of the free
            // spots the nearest wins by squared distance; best stays -1 until one is found, and
            // without any the box keeps its position.
            if (free(at(x, y)) && (best < 0 || d < best)) {
                best = d;
                bestX = x;
                bestY = y;
            }
        }
    }
    box->MoveTo(bestX, bestY);
}

void CGameMainView::ShowAutoPlayAnimation(int on) {
    if (!m_pAutoPlayAnim) {
        PictureInfo info;
        GetPictureInfo(&info, "animation_autoplaying", 0);
        m_pAutoPlayAnim = CreatePicture(&info);
        if (!m_pAutoPlayAnim) return;
        m_pAutoPlayAnim->SetZ(52000.0);
    }
    if (on) {
        Animate(m_pAutoPlayAnim, 0, -1, 0, 0, nullptr);
        m_pAutoPlayAnim->Activate();
        // Must follow Activate: the search for a free spot is made only while the picture is
        // active.
        PlaceAutoPlayAnimation();
    } else {
        CancelObjectActions(m_pAutoPlayAnim->GetId());
        m_pAutoPlayAnim->Deactivate();
    }
    m_pAutoPlayAnim->Refresh();
}

void CGameMainView::PlaceAutoPlayAnimation() {
    if (!m_pAutoPlayAnim) return;
    const EntityRect r = GetMainGameRect();
    int x = r.left + (r.right - r.left) / 2;
    // The picture is centred on the board, then raised by the lift for its height.
    int y = r.top + (r.bottom - r.top) / 2 - GetAutoPlayLift(m_pAutoPlayAnim->GetHeight());
    if (m_pAutoPlayAnim->IsActive() && m_boardServices)
        m_boardServices->FindFreeSpot(static_cast<int>(m_pAutoPlayAnim->GetWidth()),
                                      static_cast<int>(m_pAutoPlayAnim->GetHeight()), &x, &y);
    m_pAutoPlayAnim->MoveTo(x, y);
    m_pAutoPlayAnim->Refresh();
}

void CGameMainView::PlayCentreAnimation(const char* picture) {
    PictureInfo info;
    GetPictureInfo(&info, picture, 0);
    if (!m_pCentreAnim) {
        m_pCentreAnim = CreatePicture(&info);
        if (!m_pCentreAnim) return;
        m_pCentreAnim->SetTopMost();
        m_pCentreAnim->SetZ(52000.0);
    } else {
        m_pCentreAnim->SetPicture(&info, 1);
        // The picture is reused between animations, and the match begin sequence fades it; without
        // the reset the next animation could start transparent.
        m_pCentreAnim->SetAlpha(1.0);
    }
    const EntityRect r = GetMainGameRect();
    m_pCentreAnim->MoveTo((r.left + r.right) / 2, r.top + (r.bottom - r.top) / 3);
    m_pCentreAnim->Activate();
    m_pCentreAnim->Refresh();
    Animate(m_pCentreAnim, 0, 1, 0, 0, nullptr);
}

void CGameMainView::HideCentreAnimation() {
    if (!m_pCentreAnim) return;
    // Running actions are cancelled first so that a fade or animation does not go on working on
    // the hidden picture.
    CancelObjectActions(m_pCentreAnim->GetId());
    m_pCentreAnim->SetAlpha(1.0);
    m_pCentreAnim->Deactivate();
    m_pCentreAnim->Refresh();
}
