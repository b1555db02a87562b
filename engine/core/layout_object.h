// A scene object with a layout rectangle: setting the rectangle calls OnLayout, which the
// screens that place children override. The engine's root object is one.
#pragma once
#include <cstdint>
#include "engine/kernel/entity_geometry.h"
#include "engine/core/scene_object.h"

class LayoutObject : public SceneObject {
public:
    LayoutObject() = default;

    // Place the children; called by the host window at engine start and after every resize.
    virtual void OnLayout() {}
    // Called once the visit's start-up data is complete.
    virtual void OnInitDone() {}
    // The host window passes a copy-data record of the window's copy-data message.
    virtual void OnCopyData(const void*) {}
    // Stores the rectangle (left, top, right, bottom), then OnLayout (also when unchanged).
    virtual void SetLayoutRect(const EntityRect* rect);
    virtual EntityRect GetLayoutRect() { return m_layout; }

private:
    EntityRect m_layout;
};
