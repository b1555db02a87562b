// A scene object that runs what it is handed when the scene delivers its event: inside the update
// that takes the event from the engine's queue, as the window's messages (a reply, a notification,
// a click) are handled, before that update's timed actions.
#pragma once
#include <cstdint>
#include <functional>
#include <utility>

#include "engine/core/scene_object.h"

class Courier : public SceneObject {
public:
    static constexpr uint32_t kHandOver = 80007401;
    // The event to post (through the scene's queue) that makes the courier run `deliver`.
    ObjectEvent HandOver() { return MakeObjectEvent(GetId(), kHandOver, 0, 0); }
    uint32_t HandleEvent(const ObjectEvent* ev) override {
        if (ev && ev->code == kHandOver && deliver) {
            auto run = std::move(deliver);
            deliver = nullptr;
            run();
            return 1;
        }
        return SceneObject::HandleEvent(ev);
    }
    std::function<void()> deliver;
};
