// Root of everything the engine shows: a rectangle with centre, depth, angle, opacity and
// size, flags, a layer, event bindings, components and a name. Entities never hold each
// other's ownership: the scene owns them once added; components are links, not ownership.
// UI thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "engine/kernel/entity_geometry.h"
#include "engine/core/object_event.h"

class GameCore;
class SceneHost;
class PictureHandle;

// Entity flags.
constexpr uint32_t EF_INPUT = 0x1;
constexpr uint32_t EF_CLIP_RECT = 0x2;
constexpr uint32_t EF_PIXEL_HIT = 0x4;
constexpr uint32_t EF_TOPMOST = 0x40;
constexpr uint32_t EF_NO_HIT = 0x80;
constexpr uint32_t EF_FOCUSABLE = 0x100;
constexpr uint32_t EF_FOCUSED = 0x200;
constexpr uint32_t EF_RECT_FOLLOWS = 0x400;
constexpr uint32_t EF_HIDDEN = 0x1000;
constexpr uint32_t EF_CONFINE_CURSOR = 0x8000;

// Component follow flags: which of the owner's changes a component repeats.
constexpr uint32_t CF_REMOVE_WITH_OWNER = 0x1;
constexpr uint32_t CF_ROTATE = 0x2;
constexpr uint32_t CF_ALPHA = 0x8;
constexpr uint32_t CF_INPUT = 0x10;
constexpr uint32_t CF_REFRESH = 0x20;
constexpr uint32_t CF_SIZE = 0x40;
constexpr uint32_t CF_EXTENT = 0x80;
constexpr uint32_t CF_KEEP_ACTIVE_STATE = 0x1000;
constexpr uint32_t CF_WAS_ACTIVE = 0x2000;
constexpr uint32_t CF_CLIP_RECT = 0x4000;
constexpr uint32_t CF_DEPTH = 0x8000;
constexpr uint32_t CF_MOVE = 0x10000;
constexpr uint32_t CF_EVENTS = 0x20000;
constexpr uint32_t CF_INPUT_BINDINGS = 0x40000;
constexpr uint32_t CF_ACTIVATE = 0x80000;
constexpr uint32_t CF_DEACTIVATE = 0x100000;
// What a part usually repeats of its owner: everything but input, the active-state bookkeeping
// and the input bindings.
constexpr uint32_t CF_FOLLOW_ALL = CF_REMOVE_WITH_OWNER | CF_ROTATE | CF_ALPHA | CF_REFRESH | CF_SIZE | CF_EXTENT |
                                   CF_CLIP_RECT | CF_DEPTH | CF_MOVE | CF_EVENTS | CF_ACTIVATE | CF_DEACTIVATE;
static_assert(CF_FOLLOW_ALL == 0x1BC0EB);
// The same without size changes (a part with a size of its own).
constexpr uint32_t CF_FOLLOW_ALL_BUT_SIZE = CF_FOLLOW_ALL & ~CF_SIZE;
static_assert(CF_FOLLOW_ALL_BUT_SIZE == 0x1BC0AB);

constexpr uint32_t OBJTYPE_ENTITY = 1;
constexpr uint32_t OBJTYPE_PICTURE = 2;
constexpr uint32_t OBJTYPE_SURFACE = 3;
constexpr uint32_t OBJTYPE_VISUAL = 4;

constexpr double MAX_DEPTH = 999989.0;
constexpr uint32_t MAX_LAYER = 1000000;
constexpr uint32_t TOPMOST_LAYER = 1000100;
constexpr double ENGINE_PI = 3.14159;

class SceneEntity {
public:
    struct ComponentLink {
        SceneEntity* entity;
        uint32_t follow;
    };
    struct EventBinding {
        uint32_t code;
        ObjectEvent event;
    };

    SceneEntity();
    SceneEntity(const SceneEntity&) = delete;
    SceneEntity& operator=(const SceneEntity&) = delete;
    virtual ~SceneEntity();

    // Called by the scene when it adds the entity; answers the id.
    virtual uint32_t Attach(GameCore* core, uint32_t id);
    // The scene takes ownership of the child; without a scene nothing happens and the
    // caller keeps it.
    virtual void AddChild(SceneEntity* child);
    virtual void OnCreate() {}
    virtual uint32_t GetType() { return OBJTYPE_ENTITY; }

    // Geometry (scene pixels, degrees).
    virtual void MoveTo(double x, double y);
    virtual void MoveBy(double dx, double dy);
    virtual void SetExtent(double w, double h);
    virtual void SetZ(double z);
    virtual void MoveZ(double dz);
    virtual void BringToTop();
    virtual void Activate();
    virtual void Deactivate();
    virtual void SetAlpha(double a);
    virtual void SetAngle(double a);
    virtual void Rotate(double d);
    virtual void RotateAround(double px, double py, double d);
    virtual void Scale(double sx, double sy);
    virtual void SetSize(double w, double h);
    virtual void SetRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    virtual void Show(bool show);
    virtual void SetGeometry(const EntityGeometry* g);
    virtual void SetParent(SceneEntity* parent);

    // Components. AttachComponent answers the new component count, or 0 when c is null,
    // the entity itself, or already a component (its follow flags are then replaced).
    virtual uint32_t AttachComponent(SceneEntity* c, uint32_t follow);
    virtual uint32_t GetComponentFlags(uint32_t id);
    virtual void SetComponentFlags(uint32_t id, uint32_t follow);
    virtual void RemoveComponent(uint32_t id);
    virtual bool HasComponent(uint32_t id);
    virtual bool ContainsObject(uint32_t id);
    virtual void RemoveAllComponents();
    virtual void ClearOwner();
    virtual void SetOwner(SceneEntity* owner);
    virtual void PassEventToComponents(const ObjectEvent* ev);

    // Null or empty leaves the name as it was.
    virtual void SetName(const char* name);
    virtual void SetInputEnabled(bool on);
    virtual void SetDraggable(bool on);
    virtual void SetFocusable(bool on);
    // SetFlags replaces the whole word; AddFlags ORs; ClearFlags clears.
    virtual void SetFlags(uint32_t flags);
    virtual void AddFlags(uint32_t flags);
    virtual void ClearFlags(uint32_t flags);
    virtual void SetLayer(uint32_t layer);
    virtual void SetTopMost();
    virtual void Refresh();

    // Answers 1. The base moves on drag, (de)activates and frees EVT_NOTIFY blocks (std::free).
    virtual uint32_t HandleEvent(const ObjectEvent* ev);
    virtual uint32_t AnswerEvent(const ObjectEvent*) { return 1; }
    virtual SceneEntity* GetParent() { return m_parent; }
    virtual EntityGeometry* GetGeometry(EntityGeometry* out);
    virtual uint32_t GetId() { return m_id; }
    virtual SceneEntity* GetOwner() { return m_owner; }
    virtual uint32_t Probe(uint32_t) { return 0; }
    // Is the scene point on the entity (clip rectangle, rotation, pixel test honoured).
    virtual bool HitTest(int32_t px, int32_t py);
    virtual int32_t IsActive() { return m_g.active; }
    virtual bool IsShown() { return (m_g.flags & EF_HIDDEN) == 0; }
    virtual bool IsInputEnabled() { return (m_g.flags & EF_INPUT) != 0; }
    virtual bool IsHitTransparent() { return (m_g.flags & EF_NO_HIT) != 0; }
    virtual bool HasFocusWithin();
    virtual bool IsFocusable() { return (m_g.flags & EF_FOCUSABLE) != 0; }
    virtual double GetX() { return m_g.x; }
    virtual double GetY() { return m_g.y; }
    virtual double GetZ() { return m_g.z; }
    virtual double GetZAbove() { return m_g.z + 1e-7; }
    virtual double GetWidth() { return m_g.width; }
    virtual double GetHeight() { return m_g.height; }
    virtual double GetAlpha() { return m_g.alpha; }
    virtual double GetAngle() { return m_g.angle; }
    virtual EntityRect GetRect() { return m_g.clip; }
    virtual uint32_t GetFlags() { return m_g.flags; }
    virtual uint32_t GetLayer() { return m_g.layer; }
    virtual double GetLeft() { return m_g.x - m_g.width / 2; }
    virtual double GetRight() { return m_g.x + m_g.width / 2; }
    virtual double GetTop() { return m_g.y - m_g.height / 2; }
    virtual double GetBottom() { return m_g.y + m_g.height / 2; }
    // The picture the pixel-precise hit test asks; null here.
    virtual PictureHandle* GetPicture() { return nullptr; }
    virtual void OnChildAdded(SceneEntity*) {}

    // Through the scene: SendEvent answers the target's answer (0 when not sent).
    uint32_t SendEvent(const ObjectEvent* ev);
    void PostEvent(const ObjectEvent* ev);
    void AddEventBinding(uint32_t code, const ObjectEvent* ev);
    void BindEventToSelf(uint32_t code);
    void BindEvent(uint32_t code, uint32_t target, uint32_t eventCode, intptr_t p1, intptr_t p2);
    void UnbindEvent(uint32_t code);
    ObjectEvent* FindEventBinding(uint32_t code);
    // Walks the bindings of a code: start with *index 0, call until null.
    ObjectEvent* NextEventBinding(uint32_t code, int32_t* index);
    const char* GetName() const { return m_name.empty() ? nullptr : m_name.c_str(); }
    bool IsAttached() const { return m_scene && m_id != 0; }
    GameCore* GetCore() const { return m_core; }
    SceneHost* GetScene() const { return m_scene; }
    const std::vector<ComponentLink>& GetComponents() const { return m_components; }
    const std::vector<EventBinding>& GetBindings() const { return m_bindings; }

protected:
    EntityGeometry m_g;

private:
    // Unlinks a component by identity (ids are 0 for entities not yet in the scene).
    void RemoveComponentEntity(SceneEntity* c);

    GameCore* m_core = nullptr;
    SceneHost* m_scene = nullptr;
    uint32_t m_id = 0;
    SceneEntity* m_owner = nullptr;
    SceneEntity* m_parent = nullptr;
    std::vector<ComponentLink> m_components;
    std::vector<EventBinding> m_bindings;
    std::string m_name;
    EntityRect m_savedCursorClip;
};

// A new T added as a child of parent; null, and no object left, when the scene did not take it.
template <class T>
T* AddAttachedChild(SceneEntity* parent) {
    auto* child = new T;
    parent->AddChild(child);
    if (child->IsAttached()) return child;
    delete child;
    return nullptr;
}
