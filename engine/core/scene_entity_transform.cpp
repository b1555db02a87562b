// Moves, turns, scaling, depth, layers, components and the hit test of SceneEntity.
#include <cmath>
#include "engine/core/scene_entity.h"
#include "engine/core/scene_host.h"
#include "engine/graphics/picture_handle.h"
#include "engine/graphics/placement_geometry.h"

namespace {
// Drops the fraction towards zero, so 1.7 gives 1 and -1.7 gives -1. The value must fit an
// int32_t, since converting a larger double is undefined.
int32_t TruncToInt(double v) { return static_cast<int32_t>(std::trunc(v)); }
// Rounds to the nearest whole number with halves going away from zero: 2.5 becomes 3.0 and gives
// 3, -2.5 becomes -3.0 and gives -3.
int32_t RoundAway(double r) { return r > 0 ? TruncToInt(r + 0.5) : TruncToInt(r - 0.5); }
}  // namespace

// Works through the difference, so components that follow moves keep their offset to this entity
// instead of all landing on the same point.
void SceneEntity::MoveTo(double x, double y) { MoveBy(x - m_g.x, y - m_g.y); }

void SceneEntity::MoveBy(double dx, double dy) {
    m_g.x += dx;
    m_g.y += dy;
    // The clip rectangle travels along only when it is in force and also marked as following;
    // otherwise it stays where it was on the screen.
    if ((m_g.flags & EF_RECT_FOLLOWS) && (m_g.flags & EF_CLIP_RECT)) {
        m_g.clip.left = TruncToInt(m_g.clip.left + dx);
        m_g.clip.right = TruncToInt(m_g.clip.right + dx);
        m_g.clip.top = TruncToInt(m_g.clip.top + dy);
        m_g.clip.bottom = TruncToInt(m_g.clip.bottom + dy);
    }
    for (size_t i = 0; i < m_components.size(); ++i)
        if (m_components[i].follow & CF_MOVE) m_components[i].entity->MoveBy(dx, dy);
}

// Hands the absolute size down, so a following component ends up exactly w by h. Scale and SetSize
// keep proportions instead.
void SceneEntity::SetExtent(double w, double h) {
    m_g.width = w;
    m_g.height = h;
    for (size_t i = 0; i < m_components.size(); ++i)
        if (m_components[i].follow & CF_EXTENT) m_components[i].entity->SetExtent(w, h);
}

void SceneEntity::SetZ(double z) { MoveZ(z - m_g.z); }

void SceneEntity::MoveZ(double dz) {
    m_g.z += dz;
    if (m_g.z > MAX_DEPTH) m_g.z = MAX_DEPTH;
    for (size_t i = 0; i < m_components.size(); ++i)
        if (m_components[i].follow & CF_DEPTH) m_components[i].entity->MoveZ(dz);
}

// Goes one above the layer's greatest depth: with a top of 7.0 the entity gets 8.0. MoveZ still
// caps the result at MAX_DEPTH. An entity without a scene has no layer to compare with and is left
// alone.
void SceneEntity::BringToTop() {
    if (!IsAttached()) return;
    double top = m_scene->GetTopDepth(m_g.layer);
    if (top < 0.0) top = 0.0;
    SetZ(top + 1.0);
}

// Counterpart of Deactivate. A component with CF_ACTIVATE is switched on every time; one with
// CF_KEEP_ACTIVE_STATE only when Deactivate found it active and marked it.
void SceneEntity::Activate() {
    m_g.active = 1;
    for (size_t i = 0; i < m_components.size(); ++i) {
        ComponentLink& link = m_components[i];
        if (link.follow & CF_ACTIVATE) {
            link.entity->Activate();
        } else if ((link.follow & CF_KEEP_ACTIVE_STATE) && (link.follow & CF_WAS_ACTIVE)) {
            // The mark is used up here, so a later Activate does not revive a component that was
            // switched off on its own in the meantime.
            link.follow &= ~CF_WAS_ACTIVE;
            link.entity->Activate();
        }
    }
}

void SceneEntity::Deactivate() {
    m_g.active = 0;
    for (size_t i = 0; i < m_components.size(); ++i) {
        ComponentLink& link = m_components[i];
        if (link.follow & CF_DEACTIVATE) {
            link.entity->Deactivate();
        } else if ((link.follow & CF_KEEP_ACTIVE_STATE) && link.entity->IsActive()) {
            // Remembers that the component was on before its owner switched it off. A second
            // Deactivate finds it inactive and leaves the mark as it is.
            link.follow |= CF_WAS_ACTIVE;
            link.entity->Deactivate();
        }
    }
}

void SceneEntity::SetAlpha(double a) {
    m_g.alpha = a;
    for (size_t i = 0; i < m_components.size(); ++i)
        if (m_components[i].follow & CF_ALPHA) m_components[i].entity->SetAlpha(a);
}

void SceneEntity::SetAngle(double a) { Rotate(a - m_g.angle); }

// Following components do not just add the angle: they circle around this entity's centre and turn
// by the same amount, so the group turns as one rigid body.
void SceneEntity::Rotate(double d) {
    m_g.angle += d;
    for (size_t i = 0; i < m_components.size(); ++i)
        if (m_components[i].follow & CF_ROTATE) m_components[i].entity->RotateAround(m_g.x, m_g.y, d);
}

// Turns the centre around (px, py) by d degrees. Screen y grows downwards, so y differences are
// negated on the way in and out, which makes positive angles counter-clockwise. With pivot (0, 0),
// centre (10, 0) and d = 90, rx is 0 and ry is 10, so the centre moves to (0, -10), straight above
// the pivot.
void SceneEntity::RotateAround(double px, double py, double d) {
    if (d == 0.0) return;
    double theta = d * ENGINE_PI / 180.0;
    double c = std::cos(theta), s = std::sin(theta);
    double ux = m_g.x - px, uy = py - m_g.y;
    double rx = ux * c - uy * s;
    double ry = uy * c + ux * s;
    // The move comes first because Rotate turns the components around the centre as it stands at
    // that moment.
    MoveTo(px + rx, py - ry);
    Rotate(d);
}

void SceneEntity::Scale(double sx, double sy) {
    m_g.width *= sx;
    m_g.height *= sy;
    for (size_t i = 0; i < m_components.size(); ++i)
        if (m_components[i].follow & CF_SIZE) m_components[i].entity->Scale(sx, sy);
}

// Components are resized by the ratio of new to old size: going from 100 x 50 to 200 x 25 calls
// Scale(2, 0.5) on them. Negative sizes count as 0.
void SceneEntity::SetSize(double w, double h) {
    if (w < 0) w = 0;
    if (h < 0) h = 0;
    // With an old side of 0 there is no ratio to divide by, so the components get the absolute
    // size instead.
    bool scale = m_g.width != 0.0 && m_g.height != 0.0;
    for (size_t i = 0; i < m_components.size(); ++i) {
        if (!(m_components[i].follow & CF_SIZE)) continue;
        if (scale)
            m_components[i].entity->Scale(w / m_g.width, h / m_g.height);
        else
            m_components[i].entity->SetSize(w, h);
    }
    // Written only after the loop, which still needs the old size for its ratios.
    m_g.width = w;
    m_g.height = h;
}

void SceneEntity::SetRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    m_g.clip = EntityRect{left, top, right, bottom};
    AddFlags(EF_CLIP_RECT);
    for (size_t i = 0; i < m_components.size(); ++i)
        if (m_components[i].follow & CF_CLIP_RECT) m_components[i].entity->SetRect(left, top, right, bottom);
}

// The hidden flag is set on this entity alone; components only get the Refresh, and only those
// with CF_REFRESH.
void SceneEntity::Show(bool show) {
    if (show)
        m_g.flags &= ~EF_HIDDEN;
    else
        m_g.flags |= EF_HIDDEN;
    Refresh();
}

void SceneEntity::SetLayer(uint32_t layer) { m_g.layer = layer < MAX_LAYER ? layer : MAX_LAYER; }

// Writes the layer directly, past the cap in SetLayer, and takes all components along whatever
// their follow flags say.
void SceneEntity::SetTopMost() {
    m_g.layer = TOPMOST_LAYER;
    m_g.flags |= EF_TOPMOST;
    for (size_t i = 0; i < m_components.size(); ++i) m_components[i].entity->SetTopMost();
}

void SceneEntity::Refresh() {
    if (IsAttached()) m_scene->OnMessage(OBJMSG_INVALIDATE, reinterpret_cast<intptr_t>(this), 0);
    for (size_t i = 0; i < m_components.size(); ++i)
        if (m_components[i].follow & CF_REFRESH) m_components[i].entity->Refresh();
}

// Answers the new number of components, or 0 when nothing was added: for null, for the entity
// itself, and for a component already linked, whose follow flags are replaced.
uint32_t SceneEntity::AttachComponent(SceneEntity* c, uint32_t follow) {
    if (!c || c == this) return 0;
    for (ComponentLink& link : m_components) {
        // Id 0 does not identify an object, so two entities with id 0 are told apart by pointer
        // only.
        if (link.entity == c || (c->GetId() != 0 && link.entity->GetId() == c->GetId())) {
            link.follow = follow;
            return 0;
        }
    }
    // Takes c out of its previous owner's list first, so an entity is not left linked under two
    // owners.
    c->SetOwner(this);
    if ((m_g.flags & EF_TOPMOST) && m_g.layer == TOPMOST_LAYER) c->SetTopMost();
    m_components.push_back(ComponentLink{c, follow});
    return static_cast<uint32_t>(m_components.size());
}

// Answers 0 both for an unknown id and for a link without flags; HasComponent tells the two apart.
uint32_t SceneEntity::GetComponentFlags(uint32_t id) {
    for (const ComponentLink& link : m_components)
        if (link.entity->GetId() == id) return link.follow;
    return 0;
}

void SceneEntity::SetComponentFlags(uint32_t id, uint32_t follow) {
    for (ComponentLink& link : m_components) {
        if (link.entity->GetId() == id) {
            // Replaces the whole mask, including a CF_WAS_ACTIVE mark left by Deactivate, unless
            // the caller passes that bit again.
            link.follow = follow;
            return;
        }
    }
}

void SceneEntity::RemoveComponent(uint32_t id) {
    for (auto it = m_components.begin(); it != m_components.end(); ++it) {
        if (it->entity->GetId() == id) {
            // Kept aside because erase invalidates the iterator. The component is only unlinked,
            // not destroyed.
            SceneEntity* c = it->entity;
            m_components.erase(it);
            c->ClearOwner();
            return;
        }
    }
}

void SceneEntity::RemoveComponentEntity(SceneEntity* c) {
    for (auto it = m_components.begin(); it != m_components.end(); ++it) {
        if (it->entity == c) {
            m_components.erase(it);
            c->ClearOwner();
            return;
        }
    }
}

bool SceneEntity::HasComponent(uint32_t id) {
    for (const ComponentLink& link : m_components)
        if (link.entity->GetId() == id) return true;
    return false;
}

// Searches the whole tree below this entity and counts the entity itself, whereas HasComponent
// looks at direct components only.
bool SceneEntity::ContainsObject(uint32_t id) {
    if (m_id == id) return true;
    for (const ComponentLink& link : m_components)
        if (link.entity->ContainsObject(id)) return true;
    return false;
}

void SceneEntity::RemoveAllComponents() {
    std::vector<ComponentLink> links;
    // The list is emptied before the owners are cleared, so no link is left in it while the loop
    // runs.
    links.swap(m_components);
    for (const ComponentLink& link : links) link.entity->ClearOwner();
}

void SceneEntity::ClearOwner() { m_owner = nullptr; }

// Sets only the back pointer; AttachComponent adds the matching link. The new owner is stored
// last, because RemoveComponentEntity calls ClearOwner on this entity and would wipe it.
void SceneEntity::SetOwner(SceneEntity* owner) {
    if (m_owner) {
        SceneEntity* old = m_owner;
        m_owner = nullptr;
        old->RemoveComponentEntity(this);
    }
    m_owner = owner;
}

void SceneEntity::PassEventToComponents(const ObjectEvent* ev) {
    for (size_t i = 0; i < m_components.size(); ++i)
        if (m_components[i].follow & CF_EVENTS) m_components[i].entity->HandleEvent(ev);
}

// Tests the clip rectangle against the untouched screen point first, then turns the point back
// into the entity's own frame and tests the rectangle or, with EF_PIXEL_HIT, the picture's pixel.
bool SceneEntity::HitTest(int32_t px, int32_t py) {
    if ((m_g.flags & EF_CLIP_RECT) && !m_g.clip.Contains(px, py)) return false;
    EntityRect bounds = GetTransformedBounds(m_g);

    // The point in the entity's own frame, the rotation undone.
    int32_t qx = px, qy = py;
    // Applies the opposite turn of RotateAround. For a centre at (100, 100) and an angle of 90,
    // the screen point (100, 80) has ux = 0 and uy = 20, giving rx = 20 and ry = 0, so it is
    // tested as (120, 100).
    if (m_g.angle != 0.0) {
        int32_t cx = TruncToInt(m_g.x), cy = TruncToInt(m_g.y);
        int32_t ux = px - cx, uy = cy - py;
        double theta = m_g.angle * ENGINE_PI / 180.0;
        double c = std::cos(theta), s = std::sin(theta);
        double rx = ux * c + uy * s;
        double ry = uy * c - ux * s;
        qx = cx + RoundAway(rx);
        qy = cy - RoundAway(ry);
    }
    // Distance from the left edge. With x = 100 and width 20, point 90 gives 0.5 and point 109
    // gives 19.5, while 89 and 110 fall outside 0 to 20: exactly 20 columns hit.
    double lx = (qx - m_g.x) + (m_g.width + 1) / 2;
    double ly = (qy - m_g.y) + (m_g.height + 1) / 2;

    if (m_g.flags & EF_PIXEL_HIT) {
        PictureHandle* picture = GetPicture();
        if (!picture) return false;
        if (m_g.angle == 0.0 && !bounds.Contains(px, py)) return false;
        int32_t pw = picture->GetWidth(), ph = picture->GetHeight();
        if (pw == 0 || ph == 0) return false;
        // Screen pixels per picture pixel. A 40-pixel picture shown 20 wide has sx = 0.5, so lx =
        // 10.5 falls on picture column 21.
        double sx = m_g.width / pw, sy = m_g.height / ph;
        if (sx == 0.0 || sy == 0.0) return false;
        double fx = lx / sx, fy = ly / sy;
        // Out-of-range values would not fit an int; they are outside the picture anyway.
        if (!(fx > -1.0 && fy > -1.0 && fx < pw && fy < ph)) return false;
        // Values between -1 and 0 pass the check above and truncate to column or row 0. The
        // negated form of that check also refuses NaN.
        return picture->HitTestPixel(TruncToInt(fx), TruncToInt(fy));
    }
    if (m_g.angle == 0.0) return bounds.Contains(px, py);
    return lx >= 0 && lx < m_g.width && ly >= 0 && ly < m_g.height;
}
