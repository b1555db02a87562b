#include "board/round_actions.h"

#include "engine/core/scene_object.h"

uint64_t RoundActions::Keep(uint64_t id) {
    if (id != 0) m_ids.push_back(id);
    return id;
}

void RoundActions::CancelAll(SceneObject& owner) {
    for (uint64_t id : m_ids) owner.CancelActionNow(id);
    m_ids.clear();
}
