// RoundActions: the timed actions a round on the table started (the dice's and the deal's timers,
// the ting phase's, the replacement draws' delays, the glides of its tiles, the turn pointer's
// steps). The table they act on can be replaced while they wait: a new round, a restored table, a
// replay rebuilt from its file's start. They are all cancelled then, or they play over the new
// table. A round starts them only through Start, which keeps each one it starts, so that none can
// be left out of the cancel. UI thread only.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/scene_object.h"

class RoundActions {
public:
    explicit RoundActions(SceneObject& owner) : m_owner(owner) {}
    RoundActions(const RoundActions&) = delete;
    RoundActions& operator=(const RoundActions&) = delete;

    // Starts an action through one of the owner's starters (StartTimer, StartDelay, RepeatEvent,
    // GlideTo, ...) and keeps it; answers its id (0, a refused action, is not kept).
    template <class... Params, class... Args>
    uint64_t Start(uint64_t (SceneObject::*starter)(Params...), Args&&... args) {
        return Keep((m_owner.*starter)(std::forward<Args>(args)...));
    }
    // Cancels every kept action at once: none runs again, even later in the update that replaced
    // the table (an action that has finished is no longer found). Forgets them.
    void CancelAll();

private:
    uint64_t Keep(uint64_t id);

    SceneObject& m_owner;
    std::vector<uint64_t> m_ids;
};
