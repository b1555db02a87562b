// A scene object that usually shows one inner entity (a picture or a surface) attached to it as
// a component: the visual object is the logical element (name, handler, bindings), the inner
// entity is what is drawn and hit. Flags, layer, input and component management go to the
// inner entity; size and position questions answer the inner entity's values where it follows
// the visual object. Every widget is one.
#pragma once
#include <cstdint>
#include "engine/core/scene_object.h"

class VisualObject : public SceneObject {
public:
    VisualObject() = default;

    uint32_t GetType() override { return OBJTYPE_VISUAL; }

    uint32_t AttachComponent(SceneEntity* c, uint32_t follow) override;
    uint32_t GetComponentFlags(uint32_t id) override;
    void SetComponentFlags(uint32_t id, uint32_t follow) override;
    void RemoveComponent(uint32_t id) override;
    void RemoveAllComponents() override;
    void SetInputEnabled(bool on) override;
    void SetDraggable(bool on) override;
    void SetFlags(uint32_t flags) override;
    void AddFlags(uint32_t flags) override;
    void ClearFlags(uint32_t flags) override;
    void SetLayer(uint32_t layer) override;
    void SetTopMost() override;
    bool HitTest(int32_t px, int32_t py) override;
    int32_t IsActive() override;
    bool IsInputEnabled() override;
    bool HasFocusWithin() override;
    uint32_t GetFlags() override;
    uint32_t GetLayer() override;
    double GetX() override;
    double GetY() override;
    double GetZ() override;
    double GetZAbove() override;
    double GetWidth() override;
    double GetHeight() override;
    double GetAlpha() override;
    double GetAngle() override;
    EntityRect GetRect() override;
    double GetLeft() override;
    double GetTop() override;
    double GetRight() override;
    double GetBottom() override;

    // Makes e the inner entity (dropping the previous one's link): attached with
    // follow | CF_INPUT_BINDINGS; the visual object itself is no longer hit.
    virtual void SetInner(SceneEntity* e, uint32_t follow);
    // SetInputEnabled, Refresh, then EVT_ENABLED / EVT_DISABLED to its own handler.
    virtual void SetInputEnabledNotify(bool on);
    // The inner entity, or this object when it has none.
    virtual SceneEntity* GetInner();
    virtual void OnValue(uint32_t) {}
    virtual void OnSignal() {}

protected:
    // The inner entity when its link in this object's list has every bit of `follow`.
    SceneEntity* InnerFollowing(uint32_t follow);
    // The inner entity while it is still one of this object's components, else null.
    SceneEntity* Inner();

private:
    SceneEntity* m_inner = nullptr;
};
