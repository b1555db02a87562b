// What a scene entity needs of the scene it lives in (module 1002). The scene module
// derives from this; entities reach it through their core.
#pragma once
#include <cstdint>
#include "engine/kernel/engine_module.h"

// Messages an entity hands to its scene's OnMessage.
constexpr uint32_t OBJMSG_REMOVE_OBJECT = 1015;  // p1: SceneEntity*; the scene deletes it
constexpr uint32_t OBJMSG_SEND_EVENT = 1017;     // p1: const ObjectEvent*; answers the target's answer
constexpr uint32_t OBJMSG_POST_EVENT = 1018;     // p1: const ObjectEvent*; the scene copies it
constexpr uint32_t OBJMSG_INVALIDATE = 1021;     // p1: SceneEntity*

class SceneEntity;

class SceneHost : public EngineModule {
public:
    // The greatest depth among the scene's objects of the layer, never below 0.0.
    virtual double GetTopDepth(uint32_t layer) = 0;
    // Takes ownership of the object and attaches it under the parent (or none).
    virtual void AddObject(SceneEntity* object, SceneEntity* parent) = 0;
};
