/*
 * Lets callers pass optional controls unchecked: each helper returns on null, otherwise changes
 * the entity and then refreshes it.
 */
#include "board/board_visibility.h"

#include "engine/core/scene_entity.h"

void SetShown(SceneEntity* e, bool on) {
    if (!e) return;
    if (on)
        e->Activate();
    else
        e->Deactivate();
    e->Refresh();
}

void PlaceAt(SceneEntity* e, double x, double y) {
    if (!e) return;
    e->MoveTo(x, y);
    e->Refresh();
}
