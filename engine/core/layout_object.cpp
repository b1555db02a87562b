/*
 * A null rectangle keeps the stored one; OnLayout still runs.
 */
#include "engine/core/layout_object.h"

void LayoutObject::SetLayoutRect(const EntityRect* rect) {
    if (rect) m_layout = *rect;
    OnLayout();
}
