/*
 * Collects the nonzero ids of started actions and cancels them together.
 */
#include "board/round_actions.h"

uint64_t RoundActions::Keep(uint64_t id) {
    if (id != 0) m_ids.push_back(id);
    return id;
}

void RoundActions::CancelAll() {
    for (uint64_t id : m_ids) m_owner.CancelActionNow(id);
    m_ids.clear();
}
