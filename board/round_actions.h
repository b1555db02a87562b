// RoundActions: the timed actions a round on the table started (the dice's and the deal's timers,
// the ting phase's, the replacement draws' delays, the glides of its tiles). The table they act on
// can be replaced while they wait: a new round, a restored table, a replay rebuilt from its
// file's start. They are all cancelled then, or they play over the new table. UI thread only.
#pragma once
#include <cstdint>
#include <vector>

class SceneObject;

class RoundActions {
public:
    // Keeps the id a starter answered (0, a refused action, is not kept) and answers it.
    uint64_t Keep(uint64_t id);
    // Cancels every kept action through owner at once: none runs again, even later in the update
    // that replaced the table (an action that has finished is no longer found). Forgets them.
    void CancelAll(SceneObject& owner);

private:
    std::vector<uint64_t> m_ids;
};
