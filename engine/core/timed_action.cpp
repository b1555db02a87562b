/*
 * Stores an action's target as pointer and id together; id 0 means none.
 */
#include "engine/core/timed_action.h"
#include "engine/core/scene_entity.h"

void SetActionTarget(TimedAction* action, SceneEntity* target) {
    if (!action) return;
    action->target = target;
    action->targetId = target ? target->GetId() : 0;
}
