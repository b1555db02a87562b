// VisualObject: forwarding to the inner entity.
#include "engine/core/visual_object.h"

// Compares the stored pointer with the component list by address only, so it is not dereferenced
// until the list has confirmed it. The forwarding methods rely on this call having just run before
// they use m_inner directly.
SceneEntity* VisualObject::Inner() {
    // The inner entity leaves this object's list when it is destroyed or taken by another
    // owner; from then on it is no longer ours to follow.
    if (!m_inner) return nullptr;
    for (const ComponentLink& link : GetComponents())
        if (link.entity == m_inner) return m_inner;
    // Forgetting the pointer once the link is gone keeps an entity attached later as an ordinary
    // component from being taken for the inner one because it has the same address.
    m_inner = nullptr;
    return nullptr;
}

// All bits of `follow` must be set in the link: asked for CF_EXTENT | CF_MOVE, a link that lacks
// one of them gives null, and the caller then answers with this object's own value.
SceneEntity* VisualObject::InnerFollowing(uint32_t follow) {
    SceneEntity* inner = Inner();
    if (!inner) return nullptr;
    for (const ComponentLink& link : GetComponents())
        if (link.entity == inner) return (link.follow & follow) == follow ? inner : nullptr;
    return nullptr;
}

// With an inner entity the component lands in that entity's list, so GetComponents() of this
// object does not show it.
uint32_t VisualObject::AttachComponent(SceneEntity* c, uint32_t follow) {
    return Inner() ? m_inner->AttachComponent(c, follow) : SceneObject::AttachComponent(c, follow);
}

// Asks the inner entity only about ids it holds. Other ids fall back to this object's own list,
// which is where the inner entity's own link is kept.
uint32_t VisualObject::GetComponentFlags(uint32_t id) {
    if (Inner() && m_inner->HasComponent(id)) return m_inner->GetComponentFlags(id);
    return SceneObject::GetComponentFlags(id);
}

// The id is passed to the inner entity without a look at this object's own list, so the follow
// bits of the inner link itself are chosen through SetInner.
void VisualObject::SetComponentFlags(uint32_t id, uint32_t follow) {
    if (Inner())
        m_inner->SetComponentFlags(id, follow);
    else
        SceneObject::SetComponentFlags(id, follow);
}

void VisualObject::RemoveComponent(uint32_t id) {
    if (Inner())
        m_inner->RemoveComponent(id);
    else
        SceneObject::RemoveComponent(id);
}

void VisualObject::RemoveAllComponents() {
    if (Inner())
        m_inner->RemoveAllComponents();
    else
        SceneObject::RemoveAllComponents();
}

void VisualObject::SetInputEnabled(bool on) {
    if (Inner())
        m_inner->SetInputEnabled(on);
    else
        SceneObject::SetInputEnabled(on);
}

void VisualObject::SetDraggable(bool on) {
    if (Inner())
        m_inner->SetDraggable(on);
    else
        SceneObject::SetDraggable(on);
}

// Goes to the inner entity whole, so the EF_NO_HIT that SetInner put on this object's own flags is
// not overwritten here.
void VisualObject::SetFlags(uint32_t flags) {
    if (Inner())
        m_inner->SetFlags(flags);
    else
        SceneObject::SetFlags(flags);
}

void VisualObject::AddFlags(uint32_t flags) {
    if (Inner())
        m_inner->AddFlags(flags);
    else
        SceneObject::AddFlags(flags);
}

void VisualObject::ClearFlags(uint32_t flags) {
    if (Inner())
        m_inner->ClearFlags(flags);
    else
        SceneObject::ClearFlags(flags);
}

void VisualObject::SetLayer(uint32_t layer) {
    if (Inner())
        m_inner->SetLayer(layer);
    else
        SceneObject::SetLayer(layer);
}

void VisualObject::SetTopMost() {
    if (Inner())
        m_inner->SetTopMost();
    else
        SceneObject::SetTopMost();
}

bool VisualObject::HitTest(int32_t px, int32_t py) {
    if (SceneEntity* e = InnerFollowing(CF_EXTENT | CF_MOVE)) return e->HitTest(px, py);
    return SceneObject::HitTest(px, py);
}

// Both directions must be followed before the inner state can stand for this object's; with only
// one of them the two could drift apart.
int32_t VisualObject::IsActive() {
    if (SceneEntity* e = InnerFollowing(CF_ACTIVATE | CF_DEACTIVATE)) return e->IsActive();
    return SceneObject::IsActive();
}

bool VisualObject::IsInputEnabled() { return Inner() ? m_inner->IsInputEnabled() : SceneObject::IsInputEnabled(); }

bool VisualObject::HasFocusWithin() { return Inner() ? m_inner->HasFocusWithin() : SceneObject::HasFocusWithin(); }

uint32_t VisualObject::GetFlags() { return Inner() ? m_inner->GetFlags() : SceneObject::GetFlags(); }

uint32_t VisualObject::GetLayer() { return Inner() ? m_inner->GetLayer() : SceneObject::GetLayer(); }

// Without CF_MOVE in the link the inner entity's position says nothing about this object's, so the
// own value is used. The getters below follow the same pattern with the bit that fits their value.
double VisualObject::GetX() {
    if (SceneEntity* e = InnerFollowing(CF_MOVE)) return e->GetX();
    return SceneObject::GetX();
}

double VisualObject::GetY() {
    if (SceneEntity* e = InnerFollowing(CF_MOVE)) return e->GetY();
    return SceneObject::GetY();
}

double VisualObject::GetZ() {
    if (SceneEntity* e = InnerFollowing(CF_DEPTH)) return e->GetZ();
    return SceneObject::GetZ();
}

double VisualObject::GetZAbove() {
    if (SceneEntity* e = InnerFollowing(CF_DEPTH)) return e->GetZAbove();
    return SceneObject::GetZAbove();
}

double VisualObject::GetWidth() {
    if (SceneEntity* e = InnerFollowing(CF_EXTENT)) return e->GetWidth();
    return SceneObject::GetWidth();
}

double VisualObject::GetHeight() {
    if (SceneEntity* e = InnerFollowing(CF_EXTENT)) return e->GetHeight();
    return SceneObject::GetHeight();
}

double VisualObject::GetAlpha() {
    if (SceneEntity* e = InnerFollowing(CF_ALPHA)) return e->GetAlpha();
    return SceneObject::GetAlpha();
}

double VisualObject::GetAngle() {
    if (SceneEntity* e = InnerFollowing(CF_ROTATE)) return e->GetAngle();
    return SceneObject::GetAngle();
}

EntityRect VisualObject::GetRect() {
    if (SceneEntity* e = InnerFollowing(CF_CLIP_RECT)) return e->GetRect();
    return SceneObject::GetRect();
}

double VisualObject::GetLeft() {
    if (SceneEntity* e = InnerFollowing(CF_SIZE | CF_MOVE)) return e->GetLeft();
    return SceneObject::GetLeft();
}

double VisualObject::GetTop() {
    if (SceneEntity* e = InnerFollowing(CF_SIZE | CF_MOVE)) return e->GetTop();
    return SceneObject::GetTop();
}

double VisualObject::GetRight() {
    if (SceneEntity* e = InnerFollowing(CF_EXTENT | CF_MOVE)) return e->GetRight();
    return SceneObject::GetRight();
}

double VisualObject::GetBottom() {
    if (SceneEntity* e = InnerFollowing(CF_EXTENT | CF_MOVE)) return e->GetBottom();
    return SceneObject::GetBottom();
}

// Passing the present inner entity again is allowed: it is unlinked first, then attached with the
// new follow bits. Null or the object itself only drops the old link.
void VisualObject::SetInner(SceneEntity* e, uint32_t follow) {
    if (SceneEntity* old = Inner()) {
        // Cleared before the unlinking, so that a component call reaching this object meanwhile
        // takes the SceneObject path and is not forwarded to the entity that is leaving.
        m_inner = nullptr;
        old->SetOwner(nullptr);  // unlinks it from this object's list
    }
    if (!e || e == this) return;
    // The qualified calls act on this object itself, even where a derived class overrides them.
    // m_inner is set only after the attach, because Inner() resets a pointer it cannot find in the
    // list.
    SceneObject::AttachComponent(e, follow | CF_INPUT_BINDINGS);
    SceneObject::AddFlags(EF_NO_HIT);
    m_inner = e;
    Refresh();
}

// The present state is not compared, so enabling twice sends EVT_ENABLED twice. The event carries
// this object's id although the switch itself goes to the inner entity.
void VisualObject::SetInputEnabledNotify(bool on) {
    SetInputEnabled(on);
    Refresh();
    const ObjectEvent ev = MakeObjectEvent(GetId(), on ? EVT_ENABLED : EVT_DISABLED, 0, 0);
    HandleEvent(&ev);
}

// Callers find out that there is no inner entity by comparing the result with the object, not by a
// null test.
SceneEntity* VisualObject::GetInner() {
    SceneEntity* inner = Inner();
    return inner ? inner : this;
}
