// The stand-in hall's answer to a player query (0x9108) for a user it was not given: the local
// server's naming ("电脑<chair>" for its computer players, "玩家<id>" for others), a character of the
// skin's four, a level and a record, so that every seated user's card can be drawn.
#pragma once
#include <cstdint>

#include "tools/hall/hall_records.h"

namespace halltool {

// The local server's first computer-player id; its players are base + table * 8 + chair.
constexpr int32_t kServerRobotIdBase = 80000000;

// False for ids no user can have (0 and below).
bool IsQueryableUserId(int64_t userId);
HallUser StandInPlayer(int32_t userId);

}  // namespace halltool
