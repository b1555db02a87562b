/*
 * Keeps an entity's ties to the scene, its flags and its table of event bindings, and gives the
 * default reaction to events. Attach must come first: it stores the id and finds the scene, and
 * sending, posting and adding children do nothing until then. Bindings are only stored and looked
 * up here; adding one for an input code also enables input. Changes to input and to input bindings
 * pass down to the components whose follow flags ask for them.
 */
#include "engine/core/scene_entity.h"
#include <cstdlib>
#include "engine/kernel/game_core.h"
#include "engine/core/scene_host.h"

SceneEntity::SceneEntity() = default;

SceneEntity::~SceneEntity() {
    m_bindings.clear();
    m_name.clear();
    SetOwner(nullptr);
    // The list is emptied before the loop, so a call that comes back to this entity while its
    // components are released finds none and cannot disturb the walk.
    std::vector<ComponentLink> links;
    links.swap(m_components);
    for (const ComponentLink& link : links) {
        link.entity->ClearOwner();
        if ((link.follow & CF_REMOVE_WITH_OWNER) && IsAttached())
            m_scene->OnMessage(OBJMSG_REMOVE_OBJECT, reinterpret_cast<intptr_t>(link.entity), 0);
    }
}

uint32_t SceneEntity::Attach(GameCore* core, uint32_t id) {
    m_core = core;
    // A null core, or a module there that is no SceneHost, leaves m_scene null, and IsAttached
    // then stays false whatever the id.
    m_scene = core ? dynamic_cast<SceneHost*>(core->FindModule(MODULE_OBJECT)) : nullptr;
    m_id = id;
    return id;
}

void SceneEntity::AddChild(SceneEntity* child) {
    if (child && m_scene) m_scene->AddObject(child, this);
}

void SceneEntity::SetGeometry(const EntityGeometry* g) {
    if (g) m_g = *g;
}

EntityGeometry* SceneEntity::GetGeometry(EntityGeometry* out) {
    if (out) *out = m_g;
    return out;
}

void SceneEntity::SetParent(SceneEntity* parent) {
    m_parent = parent;
    if (parent && parent != this) parent->OnChildAdded(this);
}

void SceneEntity::SetName(const char* name) {
    if (!name || !*name) return;
    m_name = name;
}

void SceneEntity::SetInputEnabled(bool on) {
    if (on)
        m_g.flags |= EF_INPUT;
    else
        m_g.flags &= ~EF_INPUT;
    for (size_t i = 0; i < m_components.size(); ++i)
        if (m_components[i].follow & CF_INPUT) m_components[i].entity->SetInputEnabled(on);
}

// The bindings store m_id as it is now, so the entity must be attached first. Turning dragging off
// drops every EVT_DRAG binding, also one made elsewhere, and leaves the button bindings.
void SceneEntity::SetDraggable(bool on) {
    if (on) {
        BindEvent(EVT_LBUTTON_DOWN, m_id, EVT_LBUTTON_DOWN, 0, 0);
        BindEvent(EVT_LBUTTON_UP, m_id, EVT_LBUTTON_UP, 0, 0);
        BindEvent(EVT_DRAG, m_id, EVT_MOVE_BY, 0, 0);
    } else {
        UnbindEvent(EVT_DRAG);
    }
}

void SceneEntity::SetFocusable(bool on) {
    if (on)
        m_g.flags |= EF_FOCUSABLE;
    else
        m_g.flags &= ~EF_FOCUSABLE;
}

void SceneEntity::SetFlags(uint32_t flags) { m_g.flags = flags; }
void SceneEntity::AddFlags(uint32_t flags) { m_g.flags |= flags; }
void SceneEntity::ClearFlags(uint32_t flags) { m_g.flags &= ~flags; }

uint32_t SceneEntity::HandleEvent(const ObjectEvent* ev) {
    if (!ev) return 1;
    switch (ev->code) {
    case EVT_LBUTTON_DOWN:
    case EVT_LBUTTON_UP:
        // Confining the cursor to the clip rectangle needs the host window's cursor clip,
        // which the window layer provides; the entity only keeps the saved rectangle.
        break;
    case EVT_DRAG:
    case EVT_MOVE_BY:
        if (ev->p2) {
            const InputState* state = reinterpret_cast<const InputState*>(ev->p2);
            MoveBy(state->dx, state->dy);
            Refresh();
        }
        break;
    case EVT_ACTIVATE:
        Activate();
        Refresh();
        break;
    case EVT_DEACTIVATE:
        Deactivate();
        Refresh();
        break;
    case EVT_NOTIFY:
    case EVT_NOTIFY_2:
        // The block changes hands with the event: it must come from the malloc family, and the
        // same event must not be handled twice.
        std::free(reinterpret_cast<void*>(ev->p1));
        break;
    default:
        break;
    }
    return 1;
}

bool SceneEntity::HasFocusWithin() {
    if (m_g.flags & EF_FOCUSED) return true;
    for (const ComponentLink& link : m_components)
        if (link.entity->HasFocusWithin()) return true;
    return false;
}

uint32_t SceneEntity::SendEvent(const ObjectEvent* ev) {
    if (!ev || !IsAttached() || ev->target == 0 || ev->code == 0) return 0;
    return static_cast<uint32_t>(m_scene->OnMessage(OBJMSG_SEND_EVENT, reinterpret_cast<intptr_t>(ev), 0));
}

void SceneEntity::PostEvent(const ObjectEvent* ev) {
    if (!ev || !IsAttached() || ev->target == 0 || ev->code == 0) return;
    m_scene->OnMessage(OBJMSG_POST_EVENT, reinterpret_cast<intptr_t>(ev), 0);
}

void SceneEntity::AddEventBinding(uint32_t code, const ObjectEvent* ev) {
    if (!ev) return;
    // The parameters p1 and p2 are not compared: binding the same code, target and event code
    // again with other parameters keeps the first ones.
    for (const EventBinding& b : m_bindings)
        if (b.code == code && b.event.target == ev->target && b.event.code == ev->code) return;
    m_bindings.push_back(EventBinding{code, *ev});
    if (!IsInputEventCode(code)) return;
    SetInputEnabled(true);
    Refresh();
    for (size_t i = 0; i < m_components.size(); ++i)
        if (m_components[i].follow & CF_INPUT_BINDINGS) m_components[i].entity->AddEventBinding(code, ev);
}

void SceneEntity::BindEventToSelf(uint32_t code) {
    ObjectEvent ev = MakeObjectEvent(m_id, code, 0, 0);
    AddEventBinding(code, &ev);
}

void SceneEntity::BindEvent(uint32_t code, uint32_t target, uint32_t eventCode, intptr_t p1, intptr_t p2) {
    ObjectEvent ev = MakeObjectEvent(target, eventCode, p1, p2);
    AddEventBinding(code, &ev);
}

void SceneEntity::UnbindEvent(uint32_t code) {
    std::erase_if(m_bindings, [code](const EventBinding& b) { return b.code == code; });
}

// The pointer leads into the vector, so it holds only until a binding is added or removed.
ObjectEvent* SceneEntity::FindEventBinding(uint32_t code) {
    for (EventBinding& b : m_bindings)
        if (b.code == code) return &b.event;
    return nullptr;
}

ObjectEvent* SceneEntity::NextEventBinding(uint32_t code, int32_t* index) {
    // With matches at positions 0 and 2, the first call returns position 0 and sets *index to 1,
    // the second returns position 2 and sets 3, and the third answers null. Without an index each
    // call gives the first match.
    int32_t start = index ? *index : 0;
    for (size_t i = start < 0 ? 0 : static_cast<size_t>(start); i < m_bindings.size(); ++i) {
        if (m_bindings[i].code == code) {
            if (index) *index = static_cast<int32_t>(i) + 1;
            return &m_bindings[i].event;
        }
    }
    return nullptr;
}
